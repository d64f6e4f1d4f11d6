// The designer at scale, rounds interleaved, medians printed:
// - a full page (255 elements) opened in the page editor while its pictures are missing, beside
//   1,000, 4,000 and 16,000 other files in the project folder, and with its pictures present;
// - the project open (element files read, tree nodes made, the overview filled) at 100 and 400
//   pages of 50 elements.
// The last line is the page-open ratio at 16,000 files. Arguments: --rounds=N (default 5),
// --files=N,N,... (default 1000,4000,16000).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/ui/prompt.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_project.h"
#include "designer/core/project_tree.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/project_overview.h"

namespace {

// Takes its samples by value, so sorting leaves the caller's rounds in order. An even count gives
// the mean of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. No samples give
// 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A project folder with one page of 240 buttons and 15 sliders, `others` files that are not
// pictures of it, and (with_pictures) every picture the page shows.
struct FullPageFolder {
    // The frame and the editor are built on st, and st works on the files in dir, so the members
    // stand in that order and are destroyed in reverse.
    QTemporaryDir dir;
    kvl::PandrelState st;
    std::unique_ptr<kvl::pandrel::MDIForm1> frame;
    std::unique_ptr<kvl::PageEditor> editor;
    qint32 page_id = 0;

    FullPageFolder(int others, bool with_pictures)
    {
        st.Pfad_Projekt = dir.path();
        st.Dateien.open(dir.path());
        kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Voll"), 0, 0,
                                                      600 * 15, 1000 * 15, 0xE0E0E0);
        (void)st.Dateien.append_page(page);
        // The id is taken after append_page, since the record was created with id 0. The buttons,
        // the sliders, the page picture and open_ms() all refer to the page by it.
        page_id = page.ID;
        QImage picture(30, 30, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        // Without pictures this does nothing, so both kinds of folder get the same page and
        // elements and differ only in the files on disk. The format is given outright and does not
        // depend on the file name.
        auto write_picture = [&](const QString& name) {
            if (with_pictures)
                picture.save(QDir(dir.path()).filePath(name), "BMP");
        };
        // Ten rows of 24 buttons on a grid of 40 pixels, each pixel counted as 15 units. The last
        // one, i = 239, is in row 9 and column 23: top 380, left 940, so with its 30 pixels it
        // ends at 410 and 970, inside the page of 600 by 1000.
        for (int i = 0; i < 240; ++i) {
            kvl::TASTE_Typ t = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("T%1").arg(i),
                                                       float((20 + (i / 24) * 40) * 15), float((20 + (i % 24) * 40) * 15));
            t.Width = 30 * 15;
            t.Height = 30 * 15;
            (void)st.Dateien.append_button(t);
            write_picture(kvl::button_picture(t.ID, 0));
        }
        // Three rows of five sliders below the buttons, which end at 410. The last one, i = 14,
        // has top 540 and left 780 and ends at 580 and 950, still on the page. With the 240
        // buttons they make the 255 elements that open_ms() checks for.
        for (int i = 0; i < 15; ++i) {
            kvl::REGLER_Typ g = kvl::REGLER_Typ::created(0, qint16(page.ID), QStringLiteral("H"), QStringLiteral("R%1").arg(i),
                                                         float((440 + (i / 5) * 50) * 15), float((20 + (i % 5) * 190) * 15));
            g.Width = 170 * 15;
            g.Height = 40 * 15;
            (void)st.Dateien.append_slider(g);
            write_picture(kvl::track_picture(g.ID));
            write_picture(kvl::knob_picture(g.ID));
        }
        write_picture(kvl::page_picture(page.ID));
        // The files stay empty, as only their number and names matter here. The number is padded
        // to five digits, so i = 7 gives Anderes_00007.txt. Each file is closed at the end of its
        // pass, so thousands of them do not hold handles at once.
        for (int i = 0; i < others; ++i) {
            QFile f(QDir(dir.path()).filePath(QStringLiteral("Anderes_%1.txt").arg(i, 5, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
                std::exit(1);
            }
        }
        // Made once the page is complete, and shown here so that open_ms() does not time the
        // making of the main window.
        frame = std::make_unique<kvl::pandrel::MDIForm1>(st);
        editor = std::make_unique<kvl::PageEditor>(st, *frame);
        frame->resize(1280, 900);
        frame->show();
    }

    ~FullPageFolder()
    {
        // The editor was given the frame, so it goes first. Both are gone before st and the folder
        // are destroyed.
        editor.reset();
        frame.reset();
    }

    // One page open in the editor, shown; the window is closed again outside the time.
    double open_ms()
    {
        QElapsedTimer t;
        t.start();
        kvl::RVPForm* w = editor->Seite_im_Editor_oeffnen(page_id);
        // Lets the events queued by the opening run before the clock is read, so they count as
        // part of it.
        QCoreApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Checked after the time is taken. A page with missing elements would look fast, so it
        // ends the run; -1 in the message means that no window came back.
        if (!w || w->page().count() != 255) {
            std::fprintf(stderr, "page open gave %d elements\n", w ? w->page().count() : -1);
            std::exit(1);
        }
        w->close();
        // processEvents() alone does not carry out deferred deletes, so they are sent here.
        // Otherwise closed windows waiting for deletion could pile up from round to round and
        // weigh on later times.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return ms;
    }
};

// A project of `pages` pages with 50 elements each (every fifth a slider).
struct BigPanel {
    QTemporaryDir dir;
    QString file;
    int nodes = 0;

    explicit BigPanel(int pages)
    {
        kvl::NewProjectInput in;
        in.name = QStringLiteral("Gross");
        const kvl::PROJEKT_Typ record = kvl::new_project_record(kvl::PROJEKT_Typ{}, in);
        file = QDir(dir.path()).filePath(QStringLiteral("RVP_PROJECT.RVP"));
        (void)kvl::PROJEKT_Datei_schreiben(file, record);
        kvl::PanelFiles files;
        files.open(dir.path());
        for (int p = 1; p <= pages; ++p) {
            // Every fifth page is of the kind PP, so 100 pages hold 20 of them.
            kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, p % 5 ? QStringLiteral("PA") : QStringLiteral("PP"),
                                                          QStringLiteral("Seite %1").arg(p), 0, 0, 9000, 12000, 0);
            (void)files.append_page(page);
            for (int e = 0; e < 50; ++e) {
                // True for e = 4, 9, ... 49: 10 sliders and 40 buttons a page. Those e are even
                // and odd in turn, so five sliders are V and five are H.
                if (e % 5 == 4) {
                    kvl::REGLER_Typ s = kvl::REGLER_Typ::created(0, page.ID, e % 2 ? QStringLiteral("H") : QStringLiteral("V"),
                                                                 QStringLiteral("Regler %1").arg(e), 0, 0);
                    (void)files.append_slider(s);
                } else {
                    kvl::TASTE_Typ b = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(e), 0, 0);
                    (void)files.append_button(b);
                }
            }
        }
        // The count that open() expects in the tree: 100 pages give 2 + 100 + 5,000 = 5,102 nodes.
        // It must change with the elements made above.
        nodes = 2 + pages + pages * 50;
    }

    struct Times {
        double files = 0, tree = 0;
    };
    // The project open as the designer runs it: the files read into nodes, then the overview filled.
    Times open(kvl::Design_Project_Overview& tree) const
    {
        QElapsedTimer t;
        t.start();
        // A new state for each call, so nothing read in an earlier round is reused.
        kvl::PandrelState st;
        const auto record = kvl::PROJEKT_Datei_pruefen(file, QStringLiteral("192.168.1.128"));
        kvl::enter_project(st, QFileInfo(file).absolutePath(), *record);
        const QList<kvl::TreeNode> list = kvl::Projekt_Uebersicht_aufbauen(st.Dateien);
        Times out;
        // Covers reading the files and building the node list; the restart below leaves only
        // show_nodes() for the second time. No events are processed in either, so repaints still
        // queued are not counted.
        out.files = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        tree.show_nodes(list);
        out.tree = double(t.nsecsElapsed()) / 1e6;
        if (tree.node_count() != nodes) {
            std::fprintf(stderr, "tree shows %d of %d nodes\n", tree.node_count(), nodes);
            std::exit(1);
        }
        return out;
    }
};

// The first matching argument wins. Text that is not a number gives 0, not the fallback, which is
// why main raises the rounds to at least 1.
int int_option(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith(prefix))
            return QByteArray(argv[i]).mid(prefix.size()).toInt();
    return fallback;
}

// Entries that are not numbers become 0: "1000,,x" gives 1000, 0, 0. An empty value gives a single
// 0, so a given option never yields an empty list.
QList<int> list_option(int argc, char** argv, const char* name, QList<int> fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (!QByteArray(argv[i]).startsWith(prefix))
            continue;
        QList<int> out;
        for (const QByteArray& n : QByteArray(argv[i]).mid(prefix.size()).split(','))
            out << n.toInt();
        return out;
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvl::PromptService::install_responder(std::make_shared<kvl::FailingResponder>());
    kvl::set_prompt_failure_handler([](const QString& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(what));
        std::exit(1);
    });
    // --short: one round of small cases (the test run).
    const bool short_run = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--short") == 0; });
    const int rounds = short_run ? 1 : std::max(1, int_option(argc, argv, "rounds", 5));
    const QList<int> counts = short_run ? QList<int>{100} : list_option(argc, argv, "files", {1000, 4000, 16000});

    {
        // Project open: 100 and 400 pages of 50 elements.
        const QList<int> sizes = short_run ? QList<int>{5} : QList<int>{100, 400};
        // Lives only in this block, so these project folders are removed before the page folders
        // are made.
        std::vector<std::unique_ptr<BigPanel>> panels;
        for (int pages : sizes)
            panels.push_back(std::make_unique<BigPanel>(pages));
        kvl::PandrelState tree_state;
        std::vector<std::vector<double>> files(sizes.size()), tree(sizes.size()), total(sizes.size());
        // Each round runs every size once, so a slow spell of the machine does not fall on one
        // size alone.
        for (int r = 0; r < rounds; ++r) {
            for (qsizetype k = 0; k < sizes.size(); ++k) {
                // A new overview each time, so that show_nodes() fills an empty tree. It is shown
                // before open() starts its clock.
                kvl::Design_Project_Overview overview(tree_state);
                overview.show();
                const BigPanel::Times t = panels[size_t(k)]->open(overview);
                files[size_t(k)].push_back(t.files);
                tree[size_t(k)].push_back(t.tree);
                // Summed per round, so the printed parts need not add up to the printed total.
                // Files 1, 2, 9 and overview 5, 1, 2 have medians 2 and 2, but the sums 6, 3, 11
                // have median 6.
                total[size_t(k)].push_back(t.files + t.tree);
            }
        }
        for (qsizetype k = 0; k < sizes.size(); ++k)
            std::printf("project open %d x 50, median of %d rounds: %.1f ms (files %.1f ms, overview %.1f ms)\n",
                        sizes[k], rounds, median(total[size_t(k)]), median(files[size_t(k)]), median(tree[size_t(k)]));
        std::fflush(stdout);
    }

    // Page open: the folders first, then the rounds.
    std::vector<std::unique_ptr<FullPageFolder>> without;
    // Same order as counts, so index k means the same case in counts, without and times. The
    // folders are held by pointer and stay in place as the vector grows, which matters as frame
    // and editor were given their st.
    for (int n : counts)
        without.push_back(std::make_unique<FullPageFolder>(n, false));
    FullPageFolder with_pictures(0, true);
    std::vector<std::vector<double>> times(size_t(counts.size()));
    std::vector<double> present;
    for (int r = 0; r < rounds; ++r) {
        present.push_back(with_pictures.open_ms());
        for (qsizetype k = 0; k < counts.size(); ++k)
            times[size_t(k)].push_back(without[size_t(k)]->open_ms());
    }
    // The divisor of every ratio below: 300 ms without pictures against 120 ms with them gives
    // 2.50.
    const double base = median(present);
    std::printf("page open (255 elements) with its pictures present, median of %d rounds: %.1f ms\n", rounds, base);
    double last_ratio = 0;
    int last_count = 0;
    for (qsizetype k = 0; k < counts.size(); ++k) {
        const double m = median(times[size_t(k)]);
        std::printf("page open (255 elements) without pictures beside %d other files, median of %d rounds: %.1f ms, ratio %.2f\n",
                    counts[k], rounds, m, m / base);
        // Overwritten in each pass, so the closing line reports the last count given, not the
        // largest: --files=16000,1000 ends with the ratio at 1,000.
        last_ratio = m / base;
        last_count = counts[k];
    }
    // Closes the windows and removes their folders, so the ratio is printed after this clean-up
    // and stays the last line.
    without.clear();
    std::printf("page open ratio %.2f at %d files\n", last_ratio, last_count);
    return 0;
}

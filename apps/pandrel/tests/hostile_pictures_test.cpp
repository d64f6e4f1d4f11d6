// The designer as the program puts it together, on panel projects with hostile pictures: large
// pictures are held no larger than shown and within the page's budget; pictures left out are
// named once on the status line; copying an element whose picture is a link copies no file from
// outside and says so. The ordinary twin: a project reached through a linked folder, blanks and
// umlauts in its names, shows and copies its pictures.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <signal.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/core/ui/simulation_window.h"
#include "designer/core/element_painter.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// A PNG of 5600 x 5600 grey pixels, about 70 KB: 31 MB decoded at its own size.
const QString& large_picture()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        QImage img(5600, 5600, QImage::Format_Grayscale8);
        img.fill(0x80);
        for (int y = 0; y < img.height(); y += 500)
            std::memset(img.scanLine(y), 0xFF, size_t(img.width()));
        path = dir.filePath(QStringLiteral("gross.png"));
        EXPECT_TRUE(img.save(path, "PNG"));
    }
    return path;
}

bool small_picture(const QString& path, QColor colour)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "BMP");
}

class HostilePictures : public test::PandrelAssembled {
protected:
    // A panel project `name` in `parent` with one page of `buttons` buttons of w x h pixels;
    // returns the project file.
    QString make_project(const QString& parent, const QString& name, int buttons, QSize px = {65, 54},
                         const QString& page_name = QStringLiteral("Seite 1"), QSize page_px = {800, 600})
    {
        PROJEKT_Typ p;
        PanelFiles files;
        const QString file = test::blank_panel_project(parent, name, dir, p, files);
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), page_name, 0, 0, float(page_px.height() * 15),
                                            float(page_px.width() * 15), 0xE0E0E0);
        page.NoPicture = QString(); // its picture file, where there is one, is shown
        EXPECT_TRUE(files.append_page(page));
        page_id = page.ID;
        p.StartPage = page.ID; // the page the simulation opens
        EXPECT_TRUE(PROJEKT_Datei_schreiben(file, p));
        for (int i = 0; i < buttons; ++i) {
            TASTE_Typ t = TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(i + 1), float(10 * 15),
                                             float((10 + i * (px.width() + 5)) * 15));
            t.Width = float(px.width() * 15);
            t.Height = float(px.height() * 15);
            EXPECT_TRUE(files.append_button(t));
        }
        return file;
    }
    QString in_project(const QString& name) const { return QDir(dir).filePath(name); }
    RVPForm* open_page()
    {
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
        EXPECT_TRUE(w);
        if (w) {
            EXPECT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        }
        return w;
    }
    void select(RVPForm* w, int i)
    {
        w->EDIT_RemoveSelectBoxes();
        QWidget* e = w->element_widget(i);
        QTest::mousePress(e, Qt::LeftButton, Qt::ShiftModifier, e->rect().center());
        QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, e->rect().center());
    }
    void key(RVPForm* w, Qt::Key k)
    {
        w->surface()->setFocus();
        QTest::keyClick(w->surface(), k, Qt::ControlModifier);
    }
    QLabel* status() { return program->frame().Design_Progr_InfoLabel(); }
    // The line of the status tool tip that names a file.
    QString said_of(const QString& name)
    {
        for (const QString& line : status()->toolTip().split(QLatin1Char('\n')))
            if (line.contains(name))
                return line;
        return {};
    }

    QString dir;
    qint32 page_id = 0;
};

} // namespace

// Four buttons and the page, each with a picture of 5600 x 5600 pixels: every picture is held
// no larger than it is shown (the page's no larger than the page), its own size is known, and the
// budget counts exactly what the window holds.
TEST_F(HostilePictures, LargePicturesAreHeldNoLargerThanShownWithinThePageBudget)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Gross"), 4);
    for (int id = 1; id <= 4; ++id)
        ASSERT_TRUE(QFile::copy(large_picture(), in_project(button_picture(id, 0))));
    ASSERT_TRUE(QFile::copy(large_picture(), in_project(page_picture(page_id))));
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);

    qint64 held = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QImage shown = w->shown_picture(i);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), QSize(65, 54));
        EXPECT_EQ(w->element_widget(i)->size(), QSize(65, 54));
        EXPECT_EQ(w->natural_picture_size(i), QSize(5600, 5600));
        EXPECT_EQ(qGray(shown.pixel(30, 30)), 0x80); // the picture's, not the template's
        held += shown.sizeInBytes();
    }
    // The page picture: shown at its own size, held at no more pixels than the page has.
    EXPECT_EQ(w->background_size(), QSize(5600, 5600));
    EXPECT_LE(qint64(w->background().width()) * w->background().height(), qint64(800) * 600);
    EXPECT_GE(qint64(w->background().width()) * w->background().height(), qint64(790) * 590);
    held += w->background().sizeInBytes();
    EXPECT_EQ(w->pictures().budget().held(), held);
    EXPECT_LE(held, kPagePictureBudget);
    EXPECT_EQ(status()->text().contains(QStringLiteral("nicht gezeigt")), false) << status()->toolTip().toStdString();
}

// Pictures that are links, a FIFO, a device, past the pixel limit or unreadable: each is left
// out (the template stands there), and one status line names them with why.
TEST_F(HostilePictures, PicturesLeftOutAreNamedOnceOnTheStatusLine)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Fremd"), 6);
    const QString outside = QDir(folder.path()).filePath(QStringLiteral("aussen.bmp"));
    ASSERT_TRUE(small_picture(outside, Qt::red));
    ASSERT_TRUE(QFile::link(outside, in_project(button_picture(1, 0))));
    ASSERT_TRUE(test::make_hostile(in_project(button_picture(2, 0)), test::Hostile::Fifo));
    ASSERT_TRUE(test::make_hostile(in_project(button_picture(3, 0)), test::Hostile::Zero));
    ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(4, 0)), QByteArray("kein Bild, nur Text")));
    {
        // A header of 10000 x 10000 pixels: past the largest page (9999 x 9999).
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(5, 0)), test::png_claiming(10000, 10000)));
    }
    ASSERT_TRUE(small_picture(in_project(button_picture(6, 0)), Qt::green));
    ASSERT_TRUE(start({project}));
    const QString before = status()->text();
    RVPForm* w;
    {
        test::Watchdog watchdog("page with hostile pictures");
        w = open_page();
    }
    ASSERT_TRUE(w);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->shown_picture(i), default_picture(DefaultPicture::Button)) << i;
    EXPECT_EQ(w->shown_picture(5).pixelColor(5, 5), QColor(Qt::green));

    const QString line = status()->text();
    EXPECT_NE(line, before);
    EXPECT_TRUE(line.contains(QStringLiteral("\"Seite 1\": 5 Bilder nicht gezeigt"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("und 2 weitere"))) << line.toStdString();
    const QString all = status()->toolTip();
    const struct {
        int id;
        const char* why;
    } expected[] = {{1, "symbolischer Verweis"}, {2, "benannte Pipe"}, {3, "symbolischer Verweis"}, {4, "kein lesbares Bild"}, {5, "zu groß"}};
    const QStringList lines = all.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << all.toStdString();
    for (const auto& e : expected) {
        const QString name = button_picture(e.id, 0);
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(name); });
        ASSERT_NE(it, lines.end()) << name.toStdString();
        EXPECT_TRUE(it->contains(QString::fromUtf8(e.why))) << it->toStdString();
    }
    // A page opened again says it again (once per page opened).
    program->frame().status(QString());
    w->close();
    ASSERT_TRUE(open_page());
    EXPECT_TRUE(status()->text().contains(QStringLiteral("5 Bilder"))) << status()->text().toStdString();
}

// A button whose picture is a link to a file outside: neither a copy nor a cut takes that file
// into the project; the paste names the picture and why. Its other picture, a regular file, is
// copied.
TEST_F(HostilePictures, AnElementCopyTakesNoLinkedPictureAndSaysSo)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        const QString project = make_project(folder.projects_folder(), cut ? QStringLiteral("Schnitt") : QStringLiteral("Kopie"), 1);
        const QString outside = QDir(folder.path()).filePath(QStringLiteral("geheim.bmp"));
        ASSERT_TRUE(small_picture(outside, Qt::red));
        ASSERT_TRUE(QFile::link(outside, in_project(button_picture(1, 0))));
        ASSERT_TRUE(small_picture(in_project(button_picture(1, 1)), Qt::green));
        ASSERT_TRUE(start({project}));
        RVPForm* w = open_page();
        ASSERT_TRUE(w);
        select(w, 0);
        auto script = std::make_shared<ScriptedResponder>();
        if (cut)
            script->expect_question(QStringLiteral("entfernen"), QMessageBox::Yes);
        script->expect_message(button_picture(1, 0));
        ScopedResponder guard(script);
        key(w, cut ? Qt::Key_X : Qt::Key_C);
        key(w, Qt::Key_V);
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        ASSERT_FALSE(script->seen().isEmpty());
        const QString said = script->seen().last().text;
        EXPECT_TRUE(said.contains(QStringLiteral("nicht kopiert"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("symbolischer Verweis"))) << said.toStdString();
        ASSERT_EQ(program->state().Dateien.Datei_Tasten().count(), 2);
        EXPECT_FALSE(QFileInfo::exists(in_project(button_picture(2, 0))));
        EXPECT_FALSE(QFileInfo(in_project(button_picture(2, 0))).isSymLink());
        QImage copied;
        EXPECT_TRUE(copied.load(in_project(button_picture(2, 1))));
        EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::green));
        QFile::remove(outside);
    }
}

// The ordinary twin: a project in a folder reached through a link, blanks and umlauts in the
// names of folder, page and files' place, shows its pictures and copies them with its elements.
TEST_F(HostilePictures, AProjectThroughALinkedFolderShowsAndCopiesItsPictures)
{
    const QString real = QDir(folder.path()).filePath(QStringLiteral("Echte Projekte Ä"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString linked = QDir(folder.path()).filePath(QStringLiteral("Verknüpfte Projekte"));
    ASSERT_TRUE(QFile::link(real, linked));
    const QString project = make_project(linked, QStringLiteral("Küche Ölraum"), 2, {65, 54}, QStringLiteral("Übersicht Süd"));
    ASSERT_TRUE(small_picture(in_project(button_picture(1, 0)), Qt::yellow));
    ASSERT_TRUE(QFile::copy(large_picture(), in_project(button_picture(2, 0))));
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->shown_picture(0).pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(qGray(w->shown_picture(1).pixel(30, 30)), 0x80);
    EXPECT_FALSE(status()->text().contains(QStringLiteral("nicht gezeigt"))) << status()->text().toStdString();

    select(w, 0);
    key(w, Qt::Key_C);
    key(w, Qt::Key_V); // no prompt: the test main's responder fails on any
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    ASSERT_EQ(program->state().Dateien.Datei_Tasten().count(), 3);
    EXPECT_EQ(test::read_file_bytes(in_project(button_picture(3, 0))), test::read_file_bytes(in_project(button_picture(1, 0))));
    const int pasted = w->page().find(ElementKind::Button, 3);
    ASSERT_GE(pasted, 0);
    EXPECT_EQ(w->shown_picture(pasted).pixelColor(5, 5), QColor(Qt::yellow));
}

namespace {

// A PNG of 5600 x 5600 coloured pixels: 125 MB decoded at its own size.
const QByteArray& large_colour_png()
{
    static QByteArray bytes;
    if (bytes.isEmpty()) {
        QImage img(5600, 5600, QImage::Format_RGB888);
        img.fill(QColor(0x30, 0x90, 0x60));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(img.save(&buffer, "PNG"));
    }
    return bytes;
}

// Calls `kill` for the decoder a picture is given to, while it lives.
class DecoderWatch {
public:
    explicit DecoderWatch(std::function<void(qint64 pid, const QString& path)> hook)
    {
        set_picture_decode_started_hook(std::move(hook));
    }
    ~DecoderWatch() { set_picture_decode_started_hook(nullptr); }
};

} // namespace

// Pictures that make their decoder work far beyond what they return: a progressive JPEG of 9999 x
// 9999 pixels (600 MB of coefficients), a JPEG of 40,000 scans, a GIF and a PNG of 5600 x 5600, a
// PNG named .BMP, a cut file and a picture whose decoder is killed in the middle. Nothing is
// decoded on the window's thread; the window answers while they decode; each is shown or left out
// and named with why; the designer's own memory stays small, each decoder's within its limit,
// and what they held is given back; a decoder killed is replaced.
TEST_F(HostilePictures, PicturesThatWorkTheirDecoderHardAreLeftOutAndNamedWhileTheWindowAnswers)
{
    const QByteArray small_png = test::striped_picture(40, 30, "PNG");
    const struct Row {
        const char* what;
        QByteArray bytes;
        const char* why; // null: shown
    } rows[] = {
        {"progressive JPEG 9999 x 9999", test::jpeg_progressive_claiming(9999, 9999), "zu groß"},
        {"JPEG of 40,000 scans", test::jpeg_of_scans(1024, 40000), "zu aufwendig"},
        {"GIF 5600 x 5600", test::gif_of(5600, 5600), nullptr},
        {"PNG 5600 x 5600", large_colour_png(), nullptr},
        {"PNG named .BMP", small_png, nullptr},
        {"cut file", small_png.left(small_png.size() / 2), "kein lesbares Bild"},
        {"decoder killed", test::striped_picture(41, 30, "PNG"), "nicht lesbar"},
    };
    const int n = int(std::size(rows));
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Schwer"), n);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(i + 1, 0)), rows[i].bytes)) << rows[i].what;
    const QString killed_name = button_picture(n, 0);
    DecoderWatch watch([killed_name](qint64 pid, const QString& path) {
        if (path.endsWith(killed_name))
            ::kill(pid_t(pid), SIGKILL);
    });
    ASSERT_TRUE(start({project}));
    test::reset_peak_memory();
    const qint64 peak_before = test::peak_memory();

    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
    ASSERT_TRUE(w);
    // None was decoded while the page opened; the window goes on while they decode.
    EXPECT_EQ(w->pictures().pending(), n);
    bool answered = false;
    int pending_then = 0;
    QTimer::singleShot(0, w, [&] {
        answered = true;
        pending_then = w->pictures().pending();
    });
    ASSERT_TRUE(test::wait_until([&] { return answered; }, 60000));
    EXPECT_GT(pending_then, 0);
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 120000));

    qint64 held = 0;
    int left_out = 0;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].what);
        const QImage shown = w->shown_picture(i);
        const QString said = said_of(button_picture(i + 1, 0));
        if (rows[i].why) {
            ++left_out;
            EXPECT_EQ(shown, default_picture(DefaultPicture::Button));
            EXPECT_TRUE(said.contains(QString::fromUtf8(rows[i].why))) << said.toStdString();
        } else {
            EXPECT_NE(shown, default_picture(DefaultPicture::Button));
            EXPECT_TRUE(shown.width() <= 65 && shown.height() <= 54) << shown.width() << "x" << shown.height();
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            held += shown.sizeInBytes();
        }
    }
    EXPECT_TRUE(status()->text().contains(QStringLiteral("%1 Bilder nicht gezeigt").arg(left_out)))
        << status()->text().toStdString();
    EXPECT_EQ(w->pictures().budget().held(), held);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
    // The designer decoded none of them itself; no decoder passed its limit.
    EXPECT_LT(test::peak_memory() - peak_before, 64 * 1024 * 1024);
    for (const qint64 pid : picture_decoder_pids())
        EXPECT_LT(test::peak_memory(pid), kPictureDecoderMemory + 96 * 1024 * 1024) << pid;

    // The decoders go on: the killed one's picture decodes when asked again.
    {
        const DecoderWatch quiet(nullptr);
        w->load_picture(n - 1, false, in_project(killed_name));
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        EXPECT_NE(w->shown_picture(n - 1), default_picture(DefaultPicture::Button));
    }
}

// A background larger than its page (800 x 600), a PNG and a 4000 x 3000 photo, baseline and
// progressive: the editor and the simulation show the file's own pixels from (0,0), cut by the
// page, never shrunk.
TEST_F(HostilePictures, ABackgroundLargerThanItsPageIsShownPixelForPixel)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"PNG 1024 x 768", test::striped_picture(1024, 768, "PNG")},
        {"JPEG 4000 x 3000", test::striped_picture(4000, 3000, "JPEG")},
        {"progressive JPEG 4000 x 3000", test::striped_picture(4000, 3000, "JPEG", true)},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString project = make_project(folder.projects_folder(), QStringLiteral("Hinter%1").arg(++round), 0);
        ASSERT_TRUE(test::write_file_bytes(in_project(page_picture(page_id)), row.bytes));
        const QImage file = QImage::fromData(row.bytes).convertToFormat(QImage::Format_RGB32).copy(0, 0, 800, 600);
        ASSERT_EQ(file.size(), QSize(800, 600));
        const auto differing = [&file](const QImage& shown) {
            if (shown.size() != file.size())
                return qint64(-1);
            qint64 n = 0;
            for (int y = 0; y < file.height(); ++y)
                for (int x = 0; x < file.width(); ++x)
                    n += shown.pixel(x, y) != file.pixel(x, y);
            return n;
        };
        ASSERT_TRUE(start({project}));
        RVPForm* w = open_page();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->surface()->size(), QSize(800, 600));
        EXPECT_EQ(differing(w->surface()->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0);
        // The band copy: the file's pixels too.
        EXPECT_EQ(differing(w->page_region(QRect(0, 0, 800, 600))), 0);

        Design_Toolbox* tb = program->frame().toolbox();
        ASSERT_TRUE(tb);
        QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
        ASSERT_TRUE(program->simulation()->running());
        RVPForm2* sim = program->simulation()->window_of(QStringLiteral("PA%1").arg(page_id));
        ASSERT_TRUE(sim);
        ASSERT_TRUE(test::wait_until([sim] { return sim->pictures().pending() == 0; }, 60000));
        EXPECT_EQ(differing(sim->surface()->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(0, 0, 800, 600)),
                  0);
        program->simulation()->frame()->Design_Action6()->click();
        program.reset();
    }
}

// A background cut to its page is cut again when the page grows, also while it still decodes:
// the grown page shows the file's own pixels up to its new edge.
TEST_F(HostilePictures, ABackgroundIsCutAgainWhenItsPageGrows)
{
    const QByteArray bytes = test::striped_picture(1024, 768, "PNG");
    const QImage file = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    const auto matches = [&file](const QImage& shown) {
        const QImage want = file.copy(QRect(QPoint(0, 0), shown.size()));
        return shown.convertToFormat(QImage::Format_RGB32) == want;
    };
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "grown while it decodes" : "grown after it was shown");
        const QString project = make_project(folder.projects_folder(), QStringLiteral("Wachsen%1").arg(int(at_once)), 0);
        ASSERT_TRUE(test::write_file_bytes(in_project(page_picture(page_id)), bytes));
        ASSERT_TRUE(start({project}));
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
        ASSERT_TRUE(w);
        if (!at_once) {
            ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
            EXPECT_EQ(w->background_covers(), QSize(800, 600));
        }
        PageWindowChange grow;
        grow.caption = w->windowTitle();
        grow.back_colour = Qt::white;
        const auto grow_to = [&](QSize inner) {
            grow.inner = inner;
            program->pages().page_changed(QStringLiteral("PA%1").arg(page_id), grow);
            return test::wait_until([w] { return w->pictures().pending() == 0; }, 60000);
        };
        // Wider only, then higher only.
        ASSERT_TRUE(grow_to(QSize(1000, 600)));
        EXPECT_EQ(w->background_covers(), QSize(1000, 600));
        ASSERT_TRUE(grow_to(QSize(1000, 700)));
        EXPECT_EQ(w->background_covers(), QSize(1000, 700));
        EXPECT_EQ(w->surface()->size(), QSize(1000, 700));
        EXPECT_TRUE(matches(w->surface()->grab().toImage()));
        // Up to the file's own size, and past it there is nothing more to cut.
        ASSERT_TRUE(grow_to(QSize(1100, 800)));
        EXPECT_EQ(w->background_covers(), QSize(1024, 768));
        grow.inner = QSize(1200, 900);
        program->pages().page_changed(QStringLiteral("PA%1").arg(page_id), grow);
        EXPECT_EQ(w->pictures().pending(), 0);
        program.reset();
    }
}

// A picture of exactly 1024 x 1024 pixels is decoded while the window goes on, as every other;
// a dangling link in a picture's place is named as a link.
TEST_F(HostilePictures, APictureAtTheOldAtOnceSizeDecodesLaterAndADanglingLinkIsNamed)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Grenze"), 2);
    ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(1, 0)), test::striped_picture(1024, 1024, "PNG")));
    ASSERT_TRUE(QFile::link(QDir(folder.path()).filePath(QStringLiteral("fort.bmp")), in_project(button_picture(2, 0))));
    ASSERT_TRUE(start({project}));
    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pictures().pending(), 2);
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    EXPECT_EQ(w->natural_picture_size(0), QSize(1024, 1024));
    EXPECT_EQ(w->shown_picture(0).size(), QSize(65, 54));
    EXPECT_EQ(w->shown_picture(1), default_picture(DefaultPicture::Button));
    const QString said = said_of(button_picture(2, 0));
    EXPECT_TRUE(said.contains(QStringLiteral("symbolischer Verweis"))) << status()->toolTip().toStdString();
    EXPECT_TRUE(status()->text().contains(QStringLiteral("1 Bild nicht gezeigt"))) << status()->text().toStdString();
}

// The print-out's page picture: at scale 1 the file's own pixels from (0,0), cut by the page; at
// half scale the picture at half its size, cut the same way, never shrunk to the page.
TEST_F(HostilePictures, ThePrintOutsPagePictureIsAtItsOwnSizeAndCut)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Druck"), 0);
    const QByteArray bytes = test::striped_picture(1024, 768, "PNG");
    ASSERT_TRUE(test::write_file_bytes(in_project(page_picture(page_id)), bytes));
    const QImage file = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(start({project}));
    const auto page = program->state().Dateien.read_page(page_id);
    ASSERT_TRUE(page);
    ElementPainter painter(program->state().Dateien, dir);
    const QImage whole = painter.page_surface(*page, 1.0);
    ASSERT_EQ(whole.size(), QSize(800, 600));
    EXPECT_EQ(whole, file.copy(0, 0, 800, 600));
    const QImage half = painter.page_surface(*page, 0.5);
    ASSERT_EQ(half.size(), QSize(400, 300));
    // 1024 x 768 at half scale covers 512 x 384: all of the 400 x 300 surface, drawn from the
    // picture's left 800 x 600 pixels, so the stripe every 7 pixels lands every 3.5.
    const QImage expected = file.copy(0, 0, 800, 600).scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 far = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const QRgb a = half.pixel(x, y), b = expected.pixel(x, y);
            far += std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 || std::abs(qBlue(a) - qBlue(b)) > 48;
        }
    EXPECT_LT(far, 400 * 300 / 50) << far;
}

// A copy of a button whose picture is a link refused: an older picture standing under the new
// button's name is gone, so the new button shows no picture it never had.
TEST_F(HostilePictures, AnElementCopyWithARefusedPictureLeavesNoOlderPictureUnderTheNewName)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Alt"), 1);
    const QString outside = QDir(folder.path()).filePath(QStringLiteral("geheim.bmp"));
    ASSERT_TRUE(small_picture(outside, Qt::red));
    ASSERT_TRUE(QFile::link(outside, in_project(button_picture(1, 0))));
    ASSERT_TRUE(small_picture(in_project(button_picture(2, 0)), Qt::blue)); // left from before
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);
    select(w, 0);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(button_picture(1, 0));
    ScopedResponder guard(script);
    key(w, Qt::Key_C);
    key(w, Qt::Key_V);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    ASSERT_EQ(program->state().Dateien.Datei_Tasten().count(), 2);
    EXPECT_FALSE(QFileInfo::exists(in_project(button_picture(2, 0))));
    EXPECT_FALSE(QFileInfo(in_project(button_picture(2, 0))).isSymLink());
    const int pasted = w->page().find(ElementKind::Button, 2);
    ASSERT_GE(pasted, 0);
    EXPECT_EQ(w->shown_picture(pasted), default_picture(DefaultPicture::Button));
}

namespace {

// The tests' lying decoder, linked under the name of its lie (see testing/lying_picture_decoder.cpp).
QString lying_decoder(const QString& dir, const QString& lie)
{
    const QString path = QDir(dir).filePath(QStringLiteral("lie-") + lie);
    QFile::remove(path);
    EXPECT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), path));
    return path;
}

} // namespace

// Four buttons whose pictures a taken-over decoder answers with 7480 x 7480 pixels after saying it
// needs the whole share: the designer believes none of it; each picture is left out and named,
// its own memory does not grow by the lie, the decoders' memory is given back, and with an honest
// decoder the pictures decode.
TEST_F(HostilePictures, ADecoderAnsweringLargerThanAskedIsBelievedInNothing)
{
    const QString project = make_project(folder.projects_folder(), QStringLiteral("Luege"), 4);
    for (int id = 1; id <= 4; ++id)
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(id, 0)), test::striped_picture(130, 108, "PNG")));
    QTemporaryDir liars;
    set_picture_decoder_program(lying_decoder(liars.path(), QStringLiteral("larger")));
    ASSERT_TRUE(start({project}));
    test::reset_peak_memory();
    const qint64 peak_before = test::peak_memory();
    RVPForm* w = open_page();
    set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    ASSERT_TRUE(w);
    EXPECT_LT(test::peak_memory() - peak_before, 64 * 1024 * 1024);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->shown_picture(i), default_picture(DefaultPicture::Button)) << i;
        EXPECT_TRUE(said_of(button_picture(i + 1, 0)).contains(QLatin1String("nicht lesbar")))
            << said_of(button_picture(i + 1, 0)).toStdString();
    }
    EXPECT_EQ(picture_decoder_memory_held(), 0);
    for (int i = 0; i < 4; ++i)
        w->load_picture(i, false, in_project(button_picture(i + 1, 0)));
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(w->shown_picture(i), default_picture(DefaultPicture::Button)) << i;
}

// The designer ends at once when its window closes, whatever its decoders do: here each spins
// on after claiming a picture of 2^62 pixels. Run as a program of its own (this test again, told
// by its environment), timed from the window's close to the process's end.
TEST_F(HostilePictures, TheDesignerEndsAtOnceWhateverItsDecodersDo)
{
    if (qEnvironmentVariableIsSet("KVL_TEST_ENDING_DESIGNER")) {
        const QString project = make_project(folder.projects_folder(), QStringLiteral("Ende"), 4);
        for (int id = 1; id <= 4; ++id)
            ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(id, 0)), test::striped_picture(130, 108, "PNG")));
        QTemporaryDir liars;
        set_picture_decoder_program(lying_decoder(liars.path(), QStringLiteral("absurd-spin")));
        std::atomic<int> started{0};
        set_picture_decode_started_hook([&](qint64, const QString&) { ++started; });
        ASSERT_TRUE(start({project}));
        ASSERT_TRUE(program->pages().Seite_im_Editor_oeffnen(page_id));
        ASSERT_TRUE(test::wait_until([&] { return started >= 1; }, 30000));
        set_picture_decode_started_hook(nullptr);
        std::fputs("closing\n", stdout);
        std::fflush(stdout);
        program->frame().close();
        return; // the program ends: the designer, then the application
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_TEST_ENDING_DESIGNER"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HostilePictures.TheDesignerEndsAtOnceWhateverItsDecodersDo")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(test::wait_until(
        [&] {
            said += child.readAll();
            return said.contains("closing\n") || child.state() == QProcess::NotRunning;
        },
        90000))
        << said.toStdString();
    ASSERT_TRUE(said.contains("closing\n")) << said.toStdString();
    QElapsedTimer ending;
    ending.start();
    const bool ended = child.waitForFinished(60000);
    const qint64 took = ending.elapsed();
    said += child.readAll();
    if (!ended)
        child.kill();
    ASSERT_TRUE(ended) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    // Against the spinning decoders' limit of tens of seconds; a second when the machine is quiet.
    EXPECT_LT(took, 5000) << said.toStdString();
}

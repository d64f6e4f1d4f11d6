// Three page windows and the simulation of the first, opened in the designer as the program puts
// it together; each page holds 250 large buttons (420 x 400 pixels, overlapping), each with a
// picture of 1600 x 1200 pixels (a PNG). The pages open one after the other, each once the one
// before settled, then the simulation starts. Prints the most the designer and its decoder
// processes held together (resident, sampled every 10 ms), the longest gap of the event loop (a
// 10 ms timer records the largest interval between its ticks), the time until every window's
// pictures were there, what the windows hold and the machine's load. --buttons=N (default 250).
// Built with KVL_BENCH_BEFORE against the code before one budget for the program.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "apps/pandrel/pandrel_program.h"
#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/core/ui/simulation_window.h"

namespace {

long resident_kb(long pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    if (!(f >> size >> resident))
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string loadavg()
{
    std::ifstream f("/proc/loadavg");
    std::string line;
    std::getline(f, line);
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    int buttons = 250;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--buttons=")))
            buttons = std::clamp(a.mid(10).toInt(), 1, 255);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    const QString program = QDir(tmp.path()).filePath(QStringLiteral("Programm"));
    QDir().mkpath(program);
    if (!QFile::copy(QStringLiteral(KVL_SOURCE_DIR "/data/Default.INI"), QDir(program).filePath(QStringLiteral("KVL_Studio.INI")))) {
        std::fprintf(stderr, "no settings file\n");
        return 1;
    }
    const QString project = QDir(tmp.path()).filePath(QStringLiteral("Gross -RVP-"));
    QDir().mkpath(project);
    std::vector<qint32> pages;
    {
        QByteArray picture;
        {
            QImage img(1600, 1200, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1200, (x ^ y) & 0xFF));
            const QString path = QDir(tmp.path()).filePath(QStringLiteral("bild.png"));
            if (!img.save(path, "PNG")) {
                std::fprintf(stderr, "cannot draw the picture\n");
                return 1;
            }
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            picture = f.readAll();
        }
        kvl::PROJEKT_Typ p;
        p.Name = QStringLiteral("Gross");
        p.Tag = QStringLiteral("RVP_");
        p.PanelIP = QStringLiteral("127.0.0.1");
        p.blank_reserve();
        const QString file = QDir(project).filePath(kvl::PanelFiles::kProjectFile);
        kvl::PanelFiles files;
        if (!kvl::PROJEKT_Datei_schreiben(file, p) || !files.open(project)) {
            std::fprintf(stderr, "cannot write the project\n");
            return 1;
        }
        for (int n = 0; n < 3; ++n) {
            kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite %1").arg(n + 1), 0,
                                                          0, 960 * 15, 1260 * 15, 0xE0E0E0);
            (void)files.append_page(page);
            pages.push_back(page.ID);
            for (int i = 0; i < buttons; ++i) {
                kvl::TASTE_Typ t = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("T%1").arg(i),
                                                           float((5 + (i / 18) * 40) * 15), float((5 + (i % 18) * 46) * 15));
                t.Width = 420 * 15;
                t.Height = 400 * 15;
                (void)files.append_button(t);
                QFile out(QDir(project).filePath(kvl::button_picture(t.ID, 0)));
                if (!out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size()) {
                    std::fprintf(stderr, "cannot write a picture\n");
                    return 1;
                }
            }
        }
        p.StartPage = pages.front();
        (void)kvl::PROJEKT_Datei_schreiben(file, p);
        std::printf("3 pages of %d buttons of 420 x 400 pixels, each picture 1600 x 1200 (%lld bytes)\n", buttons,
                    qint64(picture.size()));
    }

    int code = 0;
    {
        QApplication app(argc, argv);
        kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
        kvl::PromptService::install_responder(std::make_shared<kvl::FailingResponder>());
        kvl::set_prompt_failure_handler([](const QString& what) {
            std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(what));
            std::exit(1);
        });
        qputenv("KVL_INSTANCE_SCOPE", QByteArray("program-pictures-bench-") + QByteArray::number(QCoreApplication::applicationPid()));
        auto designer = std::make_unique<kvl::PandrelProgram>();
        kvl::pandrel::MDIForm1::LoadOptions o;
        o.app_path = program;
        o.arguments = {QDir(project).filePath(kvl::PanelFiles::kProjectFile)};
        o.single_instance = false;
        if (!designer->start(o) || !designer->state().project_open()) {
            std::fprintf(stderr, "the designer did not open the project\n");
            return 1;
        }
        designer->frame().resize(1400, 1000);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const long before_kb = resident_kb(long(QCoreApplication::applicationPid()));

        QElapsedTimer clock;
        long together_kb = 0, designer_kb = 0;
        qint64 last_tick = -1, longest_gap = 0, gap_after = 0;
        int gap_step = 0;
        std::vector<kvl::RVPForm*> windows;
        kvl::RVPForm2* sim = nullptr;
        std::vector<qint64> settled_ms;
        qint64 step_at = 0;
        int step = 0; // 0..2: page step + 1 opens; 3: the simulation; 4: done
        const auto settled = [&] {
            if (step < 3)
                return windows.size() == size_t(step + 1) && windows.back()->pictures().pending() == 0;
            return sim && sim->pictures().pending() == 0;
        };
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (last_tick >= 0 && now - last_tick > longest_gap) {
                longest_gap = now - last_tick;
                gap_step = step;
                gap_after = last_tick - step_at;
            }
            last_tick = now;
            const long self = resident_kb(long(QCoreApplication::applicationPid()));
            long together = self;
            for (const qint64 pid : kvl::picture_decoder_pids())
                together += resident_kb(long(pid));
            together_kb = std::max(together_kb, together);
            designer_kb = std::max(designer_kb, self);
            if (step > 3 || !settled())
                return;
            settled_ms.push_back(now - step_at);
            ++step;
            step_at = now;
            // The next window a moment later, from the event loop.
            QTimer::singleShot(20, &app, [&] {
                step_at = clock.elapsed();
                if (step < 3) {
                    windows.push_back(designer->pages().Seite_im_Editor_oeffnen(pages[size_t(step)]));
                } else if (step == 3) {
                    designer->frame().toolbox()->Design_Action(5)->click();
                    sim = designer->simulation()->window_of(QStringLiteral("PA%1").arg(pages.front()));
                    if (!sim) {
                        std::fprintf(stderr, "no simulation window\n");
                        QCoreApplication::exit(1);
                    }
                } else {
                    QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
                }
            });
        });
        QTimer::singleShot(50, [&] {
            step_at = clock.elapsed();
            windows.push_back(designer->pages().Seite_im_Editor_oeffnen(pages[0]));
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            std::fprintf(stderr, "pictures still decoding after 15 minutes\n");
            code = 2;
            QCoreApplication::exit(2);
        });
        watchdog.start(15 * 60 * 1000);
        clock.start();
        ticker.start();
        app.exec();
        ticker.stop();

        std::printf("designer resident before the pages %ld MB, at most %ld MB\n", before_kb / 1024, designer_kb / 1024);
        std::printf("designer and decoders resident together at most %ld MB (every 10 ms)\n", together_kb / 1024);
        std::printf("longest event-loop gap %lld ms (%s %d, %lld ms after it was asked for)\n", longest_gap,
                    gap_step < 3 ? "page" : "simulation", gap_step < 3 ? gap_step + 1 : 1, gap_after);
        for (size_t i = 0; i < settled_ms.size(); ++i)
            std::printf("%s %zu: every picture there after %lld ms\n", i < 3 ? "page" : "simulation", i < 3 ? i + 1 : 1,
                        settled_ms[i]);
        qint64 held = 0;
        for (kvl::RVPForm* w : windows)
            held += w ? w->pictures().budget().held() : 0;
        if (sim)
            held += sim->pictures().budget().held();
#ifndef KVL_BENCH_BEFORE
        std::printf("decoded pictures held by all windows %lld KB (program budget %lld KB)\n", held / 1024,
                    designer->state().pictures.budget().limit() / 1024);
#else
        std::printf("decoded pictures held by all windows %lld KB\n", held / 1024);
#endif
        std::printf("load average at the end: %s\n", loadavg().c_str());
        designer.reset();
    }
    return code;
}

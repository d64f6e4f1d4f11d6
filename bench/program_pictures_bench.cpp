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
#include <memory>
#include <string>

#include "apps/pandrel/pandrel_program.h"
#include "bench/bench_measures.h"
#include "bench/designer_bench_setup.h"
#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/core/ui/simulation_window.h"

using kvl::bench::loadavg;
using kvl::bench::resident_kb;

int main(int argc, char** argv)
{
    int buttons = 250;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // toInt gives 0 for text that is no number, so the clamp turns such an argument into one
        // button.
        if (a.startsWith(QLatin1String("--buttons=")))
            buttons = std::clamp(a.mid(10).toInt(), 1, 255);
    }
    // A platform chosen by the caller stays; the default has to be set before the QApplication
    // below reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    kvl::bench::DesignerFolders folders;
    std::vector<qint32> pages;
    {
        // The project is built in a scope of its own, so the image and its encoded bytes are
        // released before the designer starts.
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
        p.PanelIP = QStringLiteral("127.0.0.1");
        if (!folders.make(tmp.path(), p))
            return 1;
        const QString& project = folders.project;
        const QString file = QDir(project).filePath(kvl::PanelFiles::kProjectFile);
        for (int n = 0; n < 3; ++n) {
            pages.push_back(folders.add_page(QStringLiteral("Seite %1").arg(n + 1), QSize(1260, 960)));
            for (int i = 0; i < buttons; ++i) {
                // Eighteen buttons fill a column, with 40 pixels from column to column and 46 from
                // row to row, at 15 units a pixel: i = 19 is in column 1, row 1, at (5 + 40) * 15
                // = 675 and (5 + 46) * 15 = 765.
                kvl::TASTE_Typ t = kvl::TASTE_Typ::created(0, pages.back(), QStringLiteral("T%1").arg(i),
                                                           float((5 + (i / 18) * 40) * 15), float((5 + (i % 18) * 46) * 15));
                t.Width = 420 * 15;
                t.Height = 400 * 15;
                (void)folders.files.append_button(t);
                QFile out(QDir(project).filePath(kvl::button_picture(t.ID, 0)));
                if (!out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size()) {
                    std::fprintf(stderr, "cannot write a picture\n");
                    return 1;
                }
            }
        }
        // The start page's number is known only once the pages are added, so it goes into the
        // project here; the simulation's window is later looked up by the same page.
        p.StartPage = pages.front();
        (void)kvl::PROJEKT_Datei_schreiben(file, p);
        folders.files.close();
        std::printf("3 pages of %d buttons of 420 x 400 pixels, each picture 1600 x 1200 (%lld bytes)\n", buttons,
                    qint64(picture.size()));
    }

    int code = 0;
    {
        QApplication app(argc, argv);
        kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
        auto designer = kvl::bench::start_designer(folders, "program-pictures-bench", QSize(1400, 1000));
        if (!designer)
            return 1;
        // The baseline is taken with the designer running but no page open yet.
        const long before_kb = resident_kb(long(QCoreApplication::applicationPid()));

        QElapsedTimer clock;
        kvl::bench::ResidentPeaks peaks;
        kvl::bench::LoopGaps gaps;
        qint64 gap_after = 0;
        int gap_step = 0;
        std::vector<kvl::RVPForm*> windows;
        kvl::RVPForm2* sim = nullptr;
        std::vector<qint64> settled_ms;
        qint64 step_at = 0;
        int step = 0; // 0..2: page step + 1 opens; 3: the simulation; 4: done
        // For a page the number of windows has to match first: between two steps the last window
        // is still the previous one, whose pictures are all there, and it would end the new step
        // at once. The same check keeps back() from an empty list.
        const auto settled = [&] {
            if (step < 3)
                return windows.size() == size_t(step + 1) && windows.back()->pictures().pending() == 0;
            return sim && sim->pictures().pending() == 0;
        };
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            // This is the start of the interval that tick judges, so it is read before the call.
            // With a last tick at 510 and a step begun at 500, the gap began 10 ms into the step.
            const qint64 before = gaps.last_tick;
            if (gaps.tick(now)) {
                gap_step = step;
                gap_after = before - step_at;
            }
            // Sampling comes ahead of the return below, so memory is also followed while pictures
            // are pending and after the last step.
            peaks.sample(kvl::picture_decoder_pids());
            if (step > 3 || !settled())
                return;
            // Only a tick notices that a step has settled, so the time can be one timer interval
            // late, or more when the event loop was blocked.
            settled_ms.push_back(now - step_at);
            // Counting on at once keeps the ticks of the next 20 ms from recording this step
            // twice, as the new step has no window yet.
            ++step;
            step_at = now;
            // The next window a moment later, from the event loop.
            QTimer::singleShot(20, &app, [&] {
                // The start is set again here, so the pause of 20 ms does not count towards the
                // new step.
                step_at = clock.elapsed();
                if (step < 3) {
                    windows.push_back(designer->pages().Seite_im_Editor_oeffnen(pages[size_t(step)]));
                } else if (step == 3) {
                    designer->frame().toolbox()->Design_Action(5)->click();
                    // The lookup follows the click directly, so the simulation has to have made
                    // its window by the time click returns.
                    sim = designer->simulation()->window_of(QStringLiteral("PA%1").arg(pages.front()));
                    if (!sim) {
                        std::fprintf(stderr, "no simulation window\n");
                        QCoreApplication::exit(1);
                    }
                } else {
                    // The ticker runs on for another 200 ms, so a late memory peak or gap is still
                    // recorded.
                    QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
                }
            });
        });
        QTimer::singleShot(50, [&] {
            step_at = clock.elapsed();
            windows.push_back(designer->pages().Seite_im_Editor_oeffnen(pages[0]));
        });
        kvl::bench::DecodingWatchdog watchdog(code);
        // The clock has to run before the ticker, since every tick reads it.
        clock.start();
        ticker.start();
        app.exec();
        ticker.stop();

        std::printf("designer resident before the pages %ld MB, at most %ld MB\n", before_kb / 1024, peaks.own_kb / 1024);
        std::printf("designer and decoders resident together at most %ld MB (every 10 ms)\n", peaks.together_kb / 1024);
        // Steps 0 to 2 print as pages 1 to 3; step 3, and step 4 while the run winds down, print
        // as the simulation.
        std::printf("longest event-loop gap %lld ms (%s %d, %lld ms after it was asked for)\n", gaps.longest,
                    gap_step < 3 ? "page" : "simulation", gap_step < 3 ? gap_step + 1 : 1, gap_after);
        for (size_t i = 0; i < settled_ms.size(); ++i)
            std::printf("%s %zu: every picture there after %lld ms\n", i < 3 ? "page" : "simulation", i < 3 ? i + 1 : 1,
                        settled_ms[i]);
        // The sum is in bytes and is taken while the windows still exist, before the designer is
        // reset.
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
        // The designer goes here, while the application, the ticker and the watchdog still exist;
        // at the end of the scope, those declared after it would be destroyed first.
        designer.reset();
    }
    return code;
}

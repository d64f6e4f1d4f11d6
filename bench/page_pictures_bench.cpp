// A page of large pictures opened in the designer as the program puts it together: 255 buttons,
// each with a picture of 5600 x 5600 pixels (a PNG of about 100 KB), shown at 65 x 54 pixels.
// Prints the peak memory of the process (VmHWM), the longest gap of the event loop (a 10 ms
// timer records the largest interval between its ticks), the time until the page window is shown
// and the time until every picture is on it, and the machine's load. Arguments: --elements=N
// (default 255; the old designer needs about 250 MB per picture, so measure it with a few).
// The picture is drawn by a child process (--draw=PATH), so that drawing it counts nowhere.
// --kind= picks the pictures: png5600 (the above), progressive9999 (a progressive JPEG whose frame
// claims 9999 x 9999 pixels), scans (a JPEG of 1024 x 1024 pixels and 10,000 scans), gif5600
// (a GIF of 5600 x 5600 pixels), ordinary (a PNG of about 100 KB named .BMP), interlaced5600 (an
// interlaced PNG of 5600 x 5600 grey pixels, about 30 KB, decoded whole), scanbomb9999 (a grey
// progressive JPEG of 9999 x 9999 pixels whose first band of detail comes again and again;
// --scans=N, default 400). The designer's peak is printed with the decoder processes' peaks beside
// it, and how many pictures the status line names as left out.
// --compare (with ordinary pictures): the page opened until all its pictures are shown, through the
// decoder processes against the same page with its pictures decoded in this process, rounds
// interleaved; medians and their ratio; and the decodes alone (no page), through the decoders and
// here, as many at once as there are decoders (KVL_BENCH_THREADS=N: N at once). The designer's
// and the decoders' resident memory together is sampled every 10 ms.
#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/pandrel/pandrel_program.h"
#include "bench/bench_measures.h"
#include "bench/designer_bench_setup.h"
#ifndef KVL_BENCH_BEFORE
#include "common/picture_decoders.h"
#endif
#include "testing/hostile_files.h"
#include "common/ui/prompt.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"

namespace {

using kvl::bench::loadavg;
using kvl::bench::median;
using kvl::bench::status_kb;

int draw_picture(const QString& path)
{
    QImage img(5600, 5600, QImage::Format_RGB32);
    img.fill(QColor(0x30, 0x60, 0xA0));
    for (int y = 0; y < img.height(); y += 700)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(0xFF, 0xFF, 0xFF));
    return img.save(path, "PNG") ? 0 : 1;
}

// A PNG of about 100 KB: 200 x 160 pixels of noise.
QByteArray ordinary_picture()
{
    QImage img(200, 160, QImage::Format_RGB32);
    quint32 x = 12345;
    for (int y = 0; y < img.height(); ++y)
        for (int i = 0; i < img.width(); ++i) {
            x = x * 1103515245u + 12345u;
            img.setPixel(i, y, x >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Everything the page still decodes (the designer before this measure decoded while opening).
int pending(kvl::RVPForm* w)
{
#ifdef KVL_BENCH_BEFORE
    (void)w;
    return 0;
#else
    return w ? w->pictures().pending() : 0;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    int elements = 255;
    QString kind = QStringLiteral("png5600");
    bool compare = false;
    int scans = 400;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--draw=")))
            return draw_picture(a.mid(7));
        if (a.startsWith(QLatin1String("--elements=")))
            elements = std::clamp(a.mid(11).toInt(), 1, 255);
        if (a.startsWith(QLatin1String("--kind=")))
            kind = a.mid(7);
        if (a.startsWith(QLatin1String("--scans=")))
            scans = a.mid(8).toInt();
        if (a == QLatin1String("--compare")) {
            compare = true;
            kind = QStringLiteral("ordinary");
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    const QString picture = QDir(tmp.path()).filePath(QStringLiteral("picture"));
    if (kind == QLatin1String("png5600")) {
        if (QProcess::execute(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--draw=") + picture}) != 0) {
            std::fprintf(stderr, "cannot draw the picture\n");
            return 1;
        }
    } else {
        QGuiApplication maker(argc, argv);
        QByteArray bytes;
        if (kind == QLatin1String("progressive9999"))
            bytes = kvl::test::jpeg_progressive_claiming(9999, 9999);
        else if (kind == QLatin1String("scans"))
            bytes = kvl::test::jpeg_of_scans(1024, 10000);
        else if (kind == QLatin1String("gif5600"))
            bytes = kvl::test::gif_of(5600, 5600);
        else if (kind == QLatin1String("ordinary"))
            bytes = ordinary_picture();
        else if (kind == QLatin1String("interlaced5600"))
            bytes = kvl::test::png_interlaced(5600, 5600);
        else if (kind == QLatin1String("scanbomb9999"))
            bytes = kvl::test::jpeg_of_grey_scans(9999, scans);
        QFile f(picture);
        if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "no picture of kind %s\n", qPrintable(kind));
            return 1;
        }
    }

    // A program folder with the shipped settings, a project of one page beside it.
    kvl::bench::DesignerFolders folders;
    const qint32 page_id = folders.make_with_page(tmp.path(), QStringLiteral("Bilder"), QSize(1260, 960));
    if (page_id == 0)
        return 1;
    const QString& project = folders.project;
    for (int i = 0; i < elements; ++i) {
        kvl::TASTE_Typ t = kvl::TASTE_Typ::created(0, page_id, QStringLiteral("T%1").arg(i),
                                                   float((5 + (i / 18) * 64) * 15), float((5 + (i % 18) * 70) * 15));
        (void)folders.files.append_button(t);
        if (!QFile::copy(picture, QDir(project).filePath(kvl::button_picture(t.ID, 0)))) {
            std::fprintf(stderr, "cannot copy the picture\n");
            return 1;
        }
    }
    folders.files.close();
    std::printf("page of %d buttons, each picture (%s) %lld bytes\n", elements, qPrintable(kind),
                qint64(QFile(picture).size()));

    int code = 0;
    {
        QApplication app(argc, argv);
        // Received pictures are decoded by the decoder program of the build's program folder.
#ifndef KVL_BENCH_BEFORE
        kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
#endif
        auto designer = kvl::bench::start_designer(folders, "page-pictures-bench", QSize(1400, 1000));
        if (!designer)
            return 1;
#ifndef KVL_BENCH_BEFORE
        if (compare) {
            // A: the page opened until its last picture is shown, its pictures through the decoder
            // processes; A': the same page, its pictures decoded in this process (the window's own
            // work is the same in both). B: the pictures decoded here, as many at once as there are
            // decoders; C: the same decodes through the decoder processes.
            QStringList paths;
            kvl::FolderIndex folder(project);
            for (int id = 1; id <= elements; ++id)
                paths << folder.find(kvl::button_picture(id, 0));
            const int threads = qEnvironmentVariableIsSet("KVL_BENCH_THREADS") ? qEnvironmentVariableIntValue("KVL_BENCH_THREADS")
                                                                                : kvl::picture_decoder_count();
            QThreadPool pool;
            std::vector<double> a, a_here, b, c, busy, busy_here;
            // The page opened and all its pictures shown (ms); `busy`: the window thread's processor time.
            const auto open_page = [&](bool here, std::vector<double>& busy_ms) {
                kvl::decode_pictures_here_to_compare(here);
                const auto thread_ms = [] {
                    timespec ts{};
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
                    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
                };
                const double cpu_before = thread_ms();
                QElapsedTimer t;
                t.start();
                kvl::RVPForm* page = designer->pages().Seite_im_Editor_oeffnen(page_id);
                // The window thread sleeps between the pictures' arrivals, as the program's does
                // (each arrival is an event; the timer only keeps it from waiting for ever).
                QTimer guard;
                guard.start(100);
                while (page && page->pictures().pending() > 0)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const double ms = double(t.nsecsElapsed()) / 1e6;
                busy_ms.push_back(thread_ms() - cpu_before);
                if (page)
                    page->close();
                for (int i = 0; i < 20; ++i)
                    QCoreApplication::processEvents();
                kvl::decode_pictures_here_to_compare(false);
                return ms;
            };
            // Every picture decoded at its shown size by `decode` from `n` threads; the time it took (ms).
            const auto decode_all = [&](kvl::DecodedPicture (*decode)(const QString&, const kvl::PictureRequest&), int n) {
                pool.setMaxThreadCount(n);
                QElapsedTimer clock;
                clock.start();
                for (const QString& path : paths)
                    pool.start([path, decode] {
                        kvl::PictureRequest r;
                        r.shown = QSize(65, 54);
                        r.links = kvl::LinkRule::Refuse;
                        (void)decode(path, r);
                    });
                pool.waitForDone();
                return double(clock.nsecsElapsed()) / 1e6;
            };
            for (int round = 0; round < 7; ++round) {
                a.push_back(open_page(false, busy));
                a_here.push_back(open_page(true, busy_here));
                b.push_back(decode_all([](const QString& path, const kvl::PictureRequest& r) {
                    return kvl::decode_picture_here(path, r);
                }, threads));
                c.push_back(decode_all(kvl::decode_picture_file, threads));
            }
            std::printf("all %d pictures shown: decoder processes median %.1f ms, decoded in this process median %.1f ms, "
                        "ratio %.2f (7 rounds, interleaved)\n",
                        elements, median(a), median(a_here), median(a) / std::max(0.001, median(a_here)));
            std::printf("the window thread's processor time meanwhile: median %.1f ms and %.1f ms\n", median(busy),
                        median(busy_here));
            std::printf("the decodes alone, %d at once: decoder processes median %.1f ms, in this process median %.1f ms, "
                        "ratio %.2f\n",
                        threads, median(c), median(b), median(c) / std::max(0.001, median(b)));
            std::printf("load average at the end: %s\n", loadavg().c_str());
            designer.reset();
            return 0;
        }
#endif
        const long before_kb = status_kb("VmRSS:");

        QElapsedTimer clock;
        kvl::bench::ResidentPeaks peaks;
        kvl::bench::LoopGaps gaps;
        qint64 opened_at = -1, shown_ms = -1, done_ms = -1;
        kvl::RVPForm* w = nullptr;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            gaps.tick(now);
#ifndef KVL_BENCH_BEFORE
            // The designer and its decoders together, as they are at this moment.
            peaks.sample(kvl::picture_decoder_pids());
#endif
            if (w && done_ms < 0 && pending(w) == 0) {
                done_ms = now - opened_at;
                QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
            }
        });
        QTimer::singleShot(50, [&] {
            opened_at = clock.elapsed();
            w = designer->pages().Seite_im_Editor_oeffnen(page_id);
            if (w && w->isVisible())
                shown_ms = clock.elapsed() - opened_at;
        });
        kvl::bench::DecodingWatchdog watchdog(code);
        clock.start();
        ticker.start();
        app.exec();
        ticker.stop();

        const long peak_kb = status_kb("VmHWM:");
        std::printf("resident before the page %ld MB, peak %ld MB\n", before_kb / 1024, peak_kb / 1024);
#ifndef KVL_BENCH_BEFORE
        qint64 decoders = 0;
        for (const qint64 pid : kvl::picture_decoder_pids())
            decoders += std::max<qint64>(0, kvl::test::peak_memory(pid));
        std::printf("decoder processes now %zu, their peaks together %lld MB; designer and decoders at most %lld MB\n",
                    kvl::picture_decoder_pids().size(), decoders / (1024 * 1024), peak_kb / 1024 + decoders / (1024 * 1024));
        std::printf("designer and decoders resident together at most %ld MB (every 10 ms)\n", peaks.together_kb / 1024);
        if (w) {
            int shown = 0;
            for (int i = 0; i < w->page().count(); ++i)
                shown += w->shown_picture(i) != kvl::default_picture(kvl::DefaultPicture::Button);
            std::printf("pictures shown %d, left out %d\n", shown, w->page().count() - shown);
            const QStringList named = designer->frame().Design_Progr_InfoLabel()->toolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const auto with = [&named](const char* why) {
                return int(std::count_if(named.begin(), named.end(), [why](const QString& l) { return l.contains(QLatin1String(why)); }));
            };
            std::printf("left out and named %lld (\"zu aufwendig\" %d, of them by the page's processor time %d)\n",
                        qint64(named.size()), with("zu aufwendig"), with("Rechenzeit"));
        }
#endif
        std::printf("longest event-loop gap %lld ms\n", gaps.longest);
        std::printf("page window shown after %lld ms, every picture on it after %lld ms\n", shown_ms,
                    done_ms);
#ifndef KVL_BENCH_BEFORE
        if (w)
            std::printf("decoded pictures held %lld KB (budget %lld KB)\n", w->pictures().budget().held() / 1024,
                        w->pictures().budget().limit() / 1024);
#endif
        if (w && w->page().count() > 0)
            std::printf("first picture held at %d x %d\n", w->shown_picture(0).width(), w->shown_picture(0).height());
        std::printf("load average at the end: %s\n", loadavg().c_str());
        designer.reset();
    }
    return code;
}

// The picture search over a folder of 25 large pictures (PNGs of 5600 x 5600 pixels, which Qt
// cannot decode scaled): the largest gap of the window thread's event loop, measured by a 1 ms
// timer, from the dialog's show (or a refresh) until every thumbnail shows, and the time until
// then. Rounds: the first fill at the show, then refreshes; medians printed, with the load.
// Arguments: --rounds=N (default 5), --side=N (default 5600).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/picture_library.h"
#include "designer/properties/ui/picture_search_dialog.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

int shown(const kvl::Design_Picture_Search_Select& d)
{
    int n = 0;
    for (int i = 1; i <= kvl::kThumbnails; ++i)
        n += d.PicImage(i)->pixmap().isNull() ? 0 : 1;
    return n;
}

struct Round {
    double gap_ms = 0;
    double all_ms = 0;
};

// Runs `fill` from the event loop and measures until every thumbnail shows.
Round measure(kvl::Design_Picture_Search_Select& d, const std::function<void()>& fill)
{
    for (int i = 1; i <= kvl::kThumbnails; ++i)
        d.PicImage(i)->clear();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, gap = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        gap = std::max(gap, now - last);
        last = now;
    });
    tick.start();
    bool filled = false;
    QTimer::singleShot(0, [&] {
        fill();
        filled = true;
    });
    while (clock.elapsed() < 120000 && !(filled && shown(d) == kvl::kThumbnails))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Round r;
    r.all_ms = double(clock.elapsed());
    // The gap up to now, also one still open (a fill that blocked until here).
    gap = std::max(gap, clock.elapsed() - last);
    r.gap_ms = double(gap);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvl::PromptService::install_responder(std::make_shared<kvl::FailingResponder>());
    kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    int rounds = 5, side = 5600;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--side=", 7) == 0)
            side = std::max(16, std::atoi(argv[i] + 7));
    }
    QTemporaryDir dir;
    {
        QImage img(side, side, QImage::Format_Grayscale8);
        img.fill(0x80);
        for (int y = 0; y < side; y += 400)
            std::memset(img.scanLine(y), 0xFF, size_t(side));
        // PNGs named .bmp: the search lists no .png, and the door reads what the bytes hold.
        const QString first = dir.filePath(QStringLiteral("p00.bmp"));
        img.save(first, "PNG");
        for (int i = 1; i < kvl::kThumbnails; ++i)
            QFile::copy(first, dir.filePath(QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0'))));
    }
    kvl::PandrelState st;
    st.App_Pfad = dir.path();
    st.Pfad_Bilder = dir.path();
    st.Pfad_Bilder_temp = dir.path();
    std::printf("picture search, 25 PNGs of %d x %d pixels; load before: %s\n", side, side, qPrintable(load()));
    std::vector<double> gaps, alls;
    {
        kvl::Design_Picture_Search_Select d(st);
        for (int r = 0; r < rounds; ++r) {
            const Round m = r == 0 ? measure(d, [&] { d.show(); }) : measure(d, [&] { d.refresh(); });
            std::printf("round %d (%s): largest event-loop gap %.0f ms, all thumbnails after %.0f ms\n", r + 1,
                        r == 0 ? "show" : "refresh", m.gap_ms, m.all_ms);
            gaps.push_back(m.gap_ms);
            alls.push_back(m.all_ms);
        }
    }
    std::printf("median: largest event-loop gap %.0f ms (goal <= 100 ms), all thumbnails after %.0f ms\n",
                median(gaps), median(alls));
    std::printf("load after: %s\n", qPrintable(load()));
    return 0;
}

// What the decoders are told a picture needs follows what they take: for each kind and size, the
// estimate is at least the decoder process's measured peak and at most 1.5 times it.
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <signal.h>
#include <mutex>

#include "common/picture_decoders.h"
#include "common/picture_file.h"

using namespace kvl;

namespace {

// The number of a field of /proc/<pid>/status; -1 when it cannot be read.
qint64 status_value(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// VmRSS, VmHWM in bytes.
qint64 status_bytes(qint64 pid, const char* field)
{
    const qint64 kb = status_value(pid, field);
    return kb < 0 ? -1 : kb * 1024;
}

constexpr qint64 kLeastPeak = 1024 * 1024;

// A process's state letter ('Z' once it ended, 0 when it is gone).
char process_state(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    const int end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() ? 0 : line[end + 2];
}

struct Kind {
    const char* name;
    const char* format;
    bool progressive = false;
    QImage::Format pixels = QImage::Format_RGB32;
};

const Kind kKinds[] = {
    {"jpeg", "jpeg"},
    {"jpeg-progressive", "jpeg", true},
    {"png-8", "png"},
    {"png-16", "png", false, QImage::Format_RGBA64},
    {"png-palette", "png", false, QImage::Format_Indexed8},
    {"gif", "gif", false, QImage::Format_Indexed8},
    {"bmp", "bmp"},
};

QString picture(const Kind& k, int megapixels)
{
    static QTemporaryDir cache;
    const QString path = QDir(cache.path()).filePath(QStringLiteral("%1-%2.%3").arg(QLatin1String(k.name)).arg(megapixels).arg(QLatin1String(k.format)));
    if (QFileInfo::exists(path))
        return path;
    const int w = megapixels == 1 ? 1152 : megapixels == 12 ? 4000 : megapixels == 24 ? 6000 : 8000;
    const int h = megapixels == 1 ? 864 : megapixels == 12 ? 3000 : megapixels == 24 ? 4000 : 6000;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF);
    }
    if (k.pixels == QImage::Format_Indexed8)
        img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    else if (k.pixels != QImage::Format_RGB32)
        img = img.convertToFormat(k.pixels);
    QImageWriter writer(path, k.format);
    if (k.progressive)
        writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
    return path;
}

// The decoder's peak over the picture: its resident high-water mark, reset where the decoder
// waits to decode (the header read), less what it held there.
struct PeakWatch {
    PeakWatch()
    {
        set_picture_decode_started_hook([this](qint64 pid, const QString&) {
            QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
            const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
            clear.close();
            const std::lock_guard<std::mutex> hold(lock);
            this->pid = pid;
            base = reset ? status_bytes(pid, "VmRSS:") : -1;
        });
    }
    ~PeakWatch() { set_picture_decode_started_hook(nullptr); }
    qint64 peak()
    {
        const std::lock_guard<std::mutex> hold(lock);
        const qint64 hwm = status_bytes(pid, "VmHWM:");
        return base < 0 || hwm < 0 ? -1 : hwm - base;
    }
    std::mutex lock;
    qint64 pid = 0;
    qint64 base = -1;
};

} // namespace

// Each kind at 1, 12 and 24 megapixels, whole and cut to a page of 1280 x 800, decoded as the
// program asks; and written as a bitmap at its own size: the estimate holds the peak within 1.5.
TEST(HostilePictureNeeds, EachEstimateHoldsTheDecodersPeakWithinHalfAgain)
{
    PeakWatch watch;
    for (const Kind& k : kKinds) {
        for (const int mp : {1, 12, 24}) {
            const QString path = picture(k, mp);
            for (const bool cut : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 MP %3").arg(QLatin1String(k.name)).arg(mp).arg(cut ? "cut" : "whole").toStdString());
                PictureRequest request;
                if (cut)
                    request.clip = QRect(0, 0, 1280, 800);
                PictureHeader header;
                decode_picture_here(path, request, [&](const PictureHeader& h) {
                    header = h;
                    return QStringLiteral("-");
                });
                const qint64 estimate = picture_decode_memory(header, request);
                // A fresh decoder: one that decoded before keeps a heap that serves the next picture.
                for (const qint64 pid : picture_decoder_pids()) {
                    ::kill(pid_t(pid), SIGKILL);
                    QElapsedTimer since;
                    since.start();
                    // Its socket closes with its last thread.
                    while (since.elapsed() < 10000 && process_state(pid) != 0
                           && (process_state(pid) != 'Z' || status_value(pid, "Threads:") != 1))
                        QThread::msleep(1);
                }
                const DecodedPicture d = decode_picture_file(path, request);
                ASSERT_FALSE(d.image.isNull()) << d.why.toStdString();
                // What a decoder's heap holds from its start serves the smallest pictures.
                const qint64 peak = std::max(watch.peak(), kLeastPeak);
                std::printf("%-18s %2d MP %-5s estimate %4lld MB, peak %4lld MB, ratio %.2f\n", k.name, mp,
                            cut ? "cut" : "whole", estimate >> 20, peak >> 20, double(estimate) / double(peak));
                EXPECT_GE(estimate, peak);
                EXPECT_LE(estimate, peak * 3 / 2);
            }
        }
    }
}

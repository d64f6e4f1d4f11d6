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

#include <algorithm>
#include <atomic>
#include <signal.h>
#include <mutex>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "testing/hostile_files.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <vector>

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
    const char* format; // Qt's writer's; "gif": the test's own encoder; "png-interlaced": libpng's
    bool progressive = false;
    QImage::Format pixels = QImage::Format_RGB32;
};

const Kind kKinds[] = {
    {"jpeg", "jpeg"},
    {"jpeg-progressive", "jpeg", true},
    {"png-8", "png"},
    {"png-16", "png", false, QImage::Format_RGBA64},
    {"png-palette", "png", false, QImage::Format_Indexed8},
    {"png-interlaced", "png-interlaced"},
    {"gif", "gif", false, QImage::Format_Indexed8},
    {"bmp", "bmp"},
};

QSize size_of(int megapixels)
{
    switch (megapixels) {
    case 1: return {1152, 864};
    case 12: return {4000, 3000};
    case 24: return {6000, 4000};
    default: return {8000, 6000};
    }
}

// An RGB PNG with its rows in seven passes.
bool write_interlaced_png(const QImage& rgb, const QString& path)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
    std::vector<QByteArray> rows;
    if (ok) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const QImage packed = rgb.convertToFormat(QImage::Format_RGB888);
        std::vector<png_bytep> pointers;
        for (int y = 0; y < packed.height(); ++y)
            pointers.push_back(const_cast<png_bytep>(packed.constScanLine(y)));
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0 && ok;
}

QString picture(const Kind& k, int megapixels)
{
    static QTemporaryDir cache;
    const QString path = QDir(cache.path()).filePath(QStringLiteral("%1-%2").arg(QLatin1String(k.name)).arg(megapixels));
    if (QFileInfo::exists(path))
        return path;
    const QSize size = size_of(megapixels);
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF);
    }
    if (k.pixels == QImage::Format_Indexed8)
        img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    else if (k.pixels != QImage::Format_RGB32)
        img = img.convertToFormat(k.pixels);
    if (qstrcmp(k.format, "gif") == 0) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(test::gif_encoded(img)) > 0);
        return path;
    }
    if (qstrcmp(k.format, "png-interlaced") == 0) {
        EXPECT_TRUE(write_interlaced_png(img, path));
        return path;
    }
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

// A fresh decoder for the next picture: one that decoded before keeps a heap that serves it.
void end_decoders()
{
    for (const qint64 pid : picture_decoder_pids()) {
        ::kill(pid_t(pid), SIGKILL);
        // Its socket closes with its last thread.
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 10000 && process_state(pid) != 0
               && (process_state(pid) != 'Z' || status_value(pid, "Threads:") != 1))
            QThread::msleep(1);
    }
}

} // namespace

// Each kind at 1, 12, 24 and (some) 48 megapixels, whole and cut to a page of 1280 x 800, decoded
// as the program asks, and written whole as a bitmap: the estimate holds the decoder's peak within
// half again. A picture whose estimate passes the decoders' share is refused at its header.
// One entry a kind, so that the kinds run side by side.
class HostilePictureNeeds : public ::testing::TestWithParam<int> {};

TEST_P(HostilePictureNeeds, EachEstimateHoldsTheDecodersPeakWithinHalfAgain)
{
    PeakWatch watch;
    QTemporaryDir out;
    {
        const Kind& k = kKinds[GetParam()];
        for (const int mp : {1, 12, 24, 48}) {
            if (mp == 48 && qstrcmp(k.name, "jpeg") != 0 && qstrcmp(k.name, "jpeg-progressive") != 0
                && qstrcmp(k.name, "bmp") != 0 && qstrcmp(k.name, "png-8") != 0)
                continue;
            const QString path = picture(k, mp);
            for (const int way : {0, 1, 2}) { // whole, cut, written whole as a bitmap
                const char* ways[] = {"whole", "cut", "bitmap"};
                SCOPED_TRACE(QStringLiteral("%1 %2 MP %3").arg(QLatin1String(k.name)).arg(mp).arg(QLatin1String(ways[way])).toStdString());
                PictureRequest request;
                if (way == 1)
                    request.clip = QRect(0, 0, 1280, 800);
                PictureHeader header;
                decode_picture_here(path, request, [&](const PictureHeader& h) {
                    header = h;
                    return QStringLiteral("-");
                });
                const qint64 estimate = picture_decode_memory(header, request);
                end_decoders();
                QString why;
                if (way == 2) {
                    const QStringList failed = write_pictures_as_bitmaps({{path, QDir(out.path()).filePath(QStringLiteral("out.bmp"))}});
                    why = failed.join(QLatin1Char('\n'));
                } else {
                    const DecodedPicture d = decode_picture_file(path, request);
                    why = d.image.isNull() ? d.why + QStringLiteral(" (none)") : d.why;
                }
                if (estimate > kPictureDecoderMemory) {
                    std::printf("%-18s %2d MP %-6s estimate %4lld MB: refused\n", k.name, mp, ways[way], estimate >> 20);
                    EXPECT_TRUE(why.contains(QStringLiteral("zu groß"))) << why.toStdString();
                    continue;
                }
                ASSERT_TRUE(why.isEmpty()) << why.toStdString();
                const qint64 peak = std::max(watch.peak(), kLeastPeak);
                std::printf("%-18s %2d MP %-6s estimate %7lld KB, peak %7lld KB, ratio %.2f\n", k.name, mp, ways[way],
                            estimate >> 10, peak >> 10, double(estimate) / double(peak));
                EXPECT_GE(estimate, peak);
                EXPECT_LE(estimate, peak * 3 / 2);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostileNeeds, HostilePictureNeeds, ::testing::Range(0, int(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kKinds[info.param].name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

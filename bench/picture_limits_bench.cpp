// The processor time ordinary pictures take in a decoder against the time the program allows
// them: each kind at 1, 12 and 24 megapixels, shown at 800 x 600 and at its own size. Prints one
// line each with the decoder's processor time (median of three), the limit and their ratio.
// A main of its own: kvl_bench_picture_limits [rounds]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "testing/hostile_files.h"

using namespace kvl;

namespace {

// A photo-like picture: gradients and a little noise, so the formats compress as they do photos.
QImage photo(QSize size, QImage::Format format)
{
    QImage img(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined, and the
            // fixed start value gives the same pixels on every run.
            seed = seed * 1103515245u + 12345u;
            // The top four bits give a noise of 0 to 15; the low bits of such a generator repeat
            // after a few steps and would draw a visible pattern.
            const int n = int(seed >> 28);
            // The mask keeps each channel within one byte: at x = 5999 of 6000 the gradient is
            // 254, and with a noise of 15 the sum 269 wraps to 13.
            row[x] = qRgb((x * 255 / size.width() + n) & 0xFF, (y * 255 / size.height() + n) & 0xFF,
                          ((x + y) / 7 + n) & 0xFF);
        }
    }
    return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
}

bool save(const QImage& img, const QString& path, const char* format, bool progressive = false)
{
    QImageWriter w(path, format);
    if (progressive)
        w.setProgressiveScanWrite(true);
    // The quality is set for JPEG alone, because Qt reads the same setting as a compression level
    // for PNG.
    if (QByteArray(format) == "JPEG")
        w.setQuality(85);
    return w.write(img);
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication reads the platform when it is constructed, so this has to come first; it also
    // replaces a value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --short: one round at one megapixel, for the test run.
    const bool short_run = argc > 1 && QByteArray(argv[1]) == "--short";
    // atoi gives 0 for text that is no number, and max raises that to 1, so the list of times
    // below is never empty.
    const int rounds = short_run ? 1 : argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    QTemporaryDir dir;
    std::vector<QSize> sizes = {{1000, 1000}, {4000, 3000}, {6000, 4000}};
    if (short_run)
        sizes.resize(1);
    std::printf("%-22s %-10s %-9s %9s %9s %6s\n", "kind", "pixels", "shown", "work ms", "limit ms", "ratio");
    for (const QSize size : sizes) {
        struct Kind {
            const char* name;
            QString file;
        };
        std::vector<Kind> kinds;
        const auto at = [&](const char* name) {
            return dir.filePath(QStringLiteral("%1-%2x%3").arg(QLatin1String(name)).arg(size.width()).arg(size.height()));
        };
        const QImage rgb = photo(size, QImage::Format_RGB32);
        kinds.push_back({"JPEG baseline", at("base") + ".jpg"});
        save(rgb, kinds.back().file, "JPEG");
        kinds.push_back({"JPEG progressive", at("prog") + ".jpg"});
        save(rgb, kinds.back().file, "JPEG", true);
        kinds.push_back({"PNG 8-bit", at("png8") + ".png"});
        save(rgb, kinds.back().file, "PNG");
        kinds.push_back({"PNG 16-bit", at("png16") + ".png"});
        // Qt writes 16 bits a channel for a 64-bit image format, so this conversion is what sets
        // the kind apart from the 8-bit one.
        save(rgb.convertToFormat(QImage::Format_RGBA64), kinds.back().file, "PNG");
        const QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        kinds.push_back({"PNG palette", at("pal") + ".png"});
        save(indexed, kinds.back().file, "PNG");
        kinds.push_back({"PNG interlaced", at("inter") + ".png"});
        // This reads the 8-bit PNG, which therefore has to be saved first. execute waits for the
        // end and returns a negative value when the program cannot start, so that case drops the
        // kind too.
        if (QProcess::execute(QStringLiteral("convert"), {at("png8") + ".png", QStringLiteral("-interlace"),
                                                          QStringLiteral("PNG"), kinds.back().file})
            != 0)
            kinds.pop_back(); // no ImageMagick here
        kinds.push_back({"GIF", at("gif") + ".gif"});
        {
            // The block closes the file, and so flushes it, before a decoder opens it.
            QFile f(kinds.back().file);
            if (f.open(QIODevice::WriteOnly))
                f.write(test::gif_encoded(indexed));
        }
        kinds.push_back({"BMP", at("bmp") + ".bmp"});
        save(rgb, kinds.back().file, "BMP");
        for (const Kind& k : kinds) {
            for (const bool own : {false, true}) {
                PictureRequest r;
                if (!own)
                    r.shown = QSize(800, 600);
                std::vector<qint64> work;
                QString why;
                for (int i = 0; i < rounds; ++i) {
                    const DecodedPicture d = decode_picture_file(k.file, r);
                    why = d.why;
                    work.push_back(d.work_ms);
                }
                std::sort(work.begin(), work.end());
                // With three rounds this is index 1; with an even number it is the upper of the
                // two middle values, such as index 2 of four.
                const qint64 median = work[work.size() / 2];
                // The limit follows from the request and the pixel size alone, so every kind of
                // one size shown the same way is held against the same figure.
                const qint64 limit = picture_work_limit_ms(r, size);
                std::printf("%-22s %4dx%-5d %-9s %9lld %9lld %6.3f %s\n", k.name, size.width(), size.height(),
                            own ? "own" : "800x600", static_cast<long long>(median), static_cast<long long>(limit),
                            double(median) / double(limit), qPrintable(why));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}

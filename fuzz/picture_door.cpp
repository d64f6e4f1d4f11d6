// The door for received pictures: picture files built from the input (PNG, JPEG baseline and
// progressive, GIF, BMP, ICO, XPM, under right and wrong names, with headers that claim any size)
// go through a page window's pictures (PagePictures: the budget, the decoder processes) and
// through the waiting decode. Whatever the file, the page finishes once, every picture is shown
// no larger than asked or left out with a reason, the budget holds, and the decoders give back
// their memory; a decoder that works too long or takes too much is the door's to end, so a scan
// bomb or a coefficient bomb that reached this process would show as a time-out or out-of-memory.
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "designer/core/element_pictures.h"
#include "fuzz/fuzz_support.h"
#include "testing/hostile_files.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QObject>
#include <map>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

QByteArray written(const char* format, bool progressive, QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(QColor(0x30, 0x60, 0x90, 0xC0));
    for (int y = 0; y < size.height(); y += 3)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgba(x * 7, y * 5, 0x40, 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return bytes;
}

// The formats as templates: a small picture of each, then patched by the input.
enum Kind { Png, Jpeg, JpegProgressive, Gif, Bmp, Ico, Xpm, Raw, kKinds };

const QByteArray& template_of(Kind k)
{
    static std::map<int, QByteArray> made;
    QByteArray& t = made[k];
    if (t.isEmpty()) {
        switch (k) {
        case Png: t = written("PNG", false, {24, 16}); break;
        case Jpeg: t = written("JPEG", false, {24, 16}); break;
        case JpegProgressive: t = written("JPEG", true, {24, 16}); break;
        case Bmp: t = written("BMP", false, {24, 16}); break;
        case Ico: t = written("ICO", false, {24, 16}); break;
        case Xpm: t = written("XPM", false, {8, 6}); break;
        default: break;
        }
    }
    return t;
}

// A picture file from the input: a template whose bytes the input overwrites at places it
// names (a JPEG's frame size among them), a GIF of any size, or the input's bytes as they are.
QByteArray picture_from(Input& in)
{
    const Kind k = Kind(in.byte() % kKinds);
    if (k == Raw)
        return in.chunk();
    if (k == Gif) {
        const quint16 w = quint16(in.int16()), h = quint16(in.int16());
        const uchar flags = in.byte();
        QByteArray g = test::gif_with(w, h, in.chunk());
        if (flags & 1)
            g[28] = char(0x40); // its rows interlaced
        return g;
    }
    QByteArray b = template_of(k);
    if (k == Png && (in.byte() & 1)) {
        // A size the data does not hold (large ones are decoded row by row), another depth, colour
        // type or interlacing.
        const int w = in.int16(), h = in.int16(), how = in.byte();
        b = test::png_reheaded(b, w & 0x3FFF, h & 0x3FFF, (how & 8) ? 1 << (how & 3) : -1,
                               (how & 0x10) ? (how >> 5) : -1, (how & 4) ? 1 : -1);
    }
    if (k == Jpeg || k == JpegProgressive) {
        const int sof = b.indexOf(k == Jpeg ? "\xFF\xC0" : "\xFF\xC2");
        const int h = in.int16(), w = in.int16();
        if (sof >= 0 && (h || w)) {
            b[sof + 5] = char(h >> 8);
            b[sof + 6] = char(h);
            b[sof + 7] = char(w >> 8);
            b[sof + 8] = char(w);
        }
        // Scans again: a piece of the file repeated, as many times as the input says.
        const int from = in.int16() & 0x7FFF, length = in.byte(), times = in.byte();
        if (from < b.size() && length > 0 && b.endsWith("\xFF\xD9")) {
            const QByteArray piece = b.mid(from, length);
            b.chop(2);
            for (int i = 0; i < times * 8; ++i)
                b += piece;
            b += QByteArray("\xFF\xD9", 2);
        }
    }
    for (int patches = in.byte() % 8; patches > 0 && !in.empty(); --patches) {
        const int at = quint16(in.int16()) % std::max<qsizetype>(b.size(), 1);
        const QByteArray over = in.take(in.byte() % 16);
        b.replace(at, over.size(), over);
    }
    if (in.byte() & 1)
        b.truncate(quint16(in.int16()) % std::max<qsizetype>(b.size(), 1));
    return b;
}

const char* const kNames[] = {"B_0_1.BMP", "B_0_2.png", "P_3.jpg", "K_4.gif", "B_1_5.ico", "T_6.xpm", "x"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::init_qt();
    Input in(data, size);
    const QString folder = kvl::fuzz::fresh_folder(QStringLiteral("pictures"));
    const uint8_t flags = in.byte();
    const qint64 budget = 1 + qint64(quint16(in.int16())) * 64;

    QObject owner;
    std::map<int, QImage> shown;
    std::map<int, QSize> asked;
    PagePictures pictures(&owner, [&](int key, const DecodedPicture& d) {
        check(!d.image.isNull());
        const QSize most = asked[key];
        check(d.image.width() <= most.width() && d.image.height() <= most.height());
        check(d.covers.width() <= d.own_size.width() && d.covers.height() <= d.own_size.height());
        shown[key] = d.image;
    }, (flags & 1) ? budget : kPagePictureBudget);
    const int count = 1 + in.byte() % 3;
    for (int key = 0; key < count; ++key) {
        const QString path = QDir(folder).filePath(QLatin1String(kNames[in.byte() % std::size(kNames)]));
        QFile::remove(path);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(picture_from(in));
        f.close();
        QSize size(1 + (in.byte() % 200), 1 + (in.byte() % 200));
        PictureRequest request;
        if (key == 0 && (flags & 2)) { // the page's picture: its own size, cut by the page
            asked[key] = size;
            pictures.want(key, path, QSize(), size);
            request.clip = QRect(QPoint(0, 0), size);
        } else {
            asked[key] = size;
            pictures.want(key, path, size);
            request.shown = size;
        }
        // A picture decoded row by row, also in this process, where the sanitizers see it (up to
        // 3000 x 3000 pixels, which takes a few seconds with them).
        const DecodedPicture here = decode_picture_here(path, request, [](const PictureHeader& h) {
            return h.streamed && qint64(h.own.width()) * h.own.height() <= 3000 * 3000 ? QString() : QStringLiteral("-");
        });
        if (!here.image.isNull())
            check(here.image.width() <= size.width() && here.image.height() <= size.height());
    }
    int finished = 0;
    QStringList left_out;
    pictures.finish([&](const QStringList& l) {
        ++finished;
        left_out = l;
    });
    // Each picture ends within its decoder's limits (on a busy machine, ten times its time).
    kvl::fuzz::wait_for([&] { return finished > 0 && pictures.pending() == 0; }, 30000);
    check(finished == 1);
    check(int(shown.size() + left_out.size()) <= count);
    for (const QString& why : left_out)
        check(!why.isEmpty());
    qint64 held = 0;
    for (const auto& [key, image] : shown)
        held += image.sizeInBytes();
    check(pictures.budget().held() == held);
    check(held <= pictures.budget().limit());
    check(picture_decoder_memory_held() == 0);
    return 0;
}

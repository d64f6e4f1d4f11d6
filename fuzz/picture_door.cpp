// The door for received pictures: picture files built from the input (PNG, JPEG baseline and
// progressive, GIF, BMP, ICO, XPM, under right and wrong names, with headers that claim any size)
// go through a page window's pictures (PagePictures: the budget, the decoder processes) and
// through the waiting decode. Whatever the file, the page finishes once, every picture is shown
// no larger than asked or left out with a reason, the budget holds, and the decoders give back
// their memory; a decoder that works too long or takes too much is the door's to end, so a scan
// bomb or a coefficient bomb that reached this process would show as a time-out or out-of-memory.
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/picture_header.h"
#include "common/streamed_pictures.h"
#include "designer/core/element_pictures.h"
#include "fuzz/fuzz_support.h"
#include "testing/hostile_files.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QObject>
#include <algorithm>
#include <map>
#include <vector>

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

// A tiny generator of the builders below: the input gives its seed, the stream follows.
class Steps {
public:
    explicit Steps(quint32 seed)
        : x_(seed | 1) { }
    quint32 next()
    {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

private:
    quint32 x_;
};

// A GIF of four colours whose LZW stream the input describes in a few bytes: how many codes (in
// steps of 32), how often a code refers to an earlier string of the table (else a colour), whether
// it clears now and then. Every code is one the table holds at that point, so the stream stays
// valid as it grows, and the picture is made high enough for all its pixels: one byte fills the
// code table to its 4096 entries and goes on with it full.
QByteArray gif_built(Input& in)
{
    const int wide = in.int16(), w = 1 + (wide & 0x3FF);
    const int count = (in.byte() + 1) * 32;
    const int refers = in.byte(), clears = in.byte();
    Steps steps(quint32(in.int16()) << 8 | in.byte());
    QByteArray out;
    quint32 acc = 0;
    int have = 0;
    const auto put = [&](int code, int bits) {
        acc |= quint32(code) << have;
        have += bits;
        while (have >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            have -= 8;
        }
    };
    constexpr int least = 2, clear = 1 << least, end = clear + 1;
    std::vector<qint64> length(4096, 1); // pixels of each string of the table
    int bits = least + 1, next = clear + 2, previous = -1;
    qint64 pixels = 0;
    put(clear, bits);
    for (int i = 0; i < count; ++i) {
        if (clears && steps.next() % 4096 < quint32(clears)) {
            put(clear, bits);
            bits = least + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        int code = int(steps.next() % clear);
        if (previous >= 0 && int(steps.next() % 256) < refers) {
            code = end + 1 + int(steps.next() % quint32(next - end)); // the table's strings and the one it makes now
            if (code == 4096)
                code = 4095; // a full table makes no string
        }
        put(code, bits);
        const qint64 made = code == next ? length[size_t(previous)] + 1 : length[size_t(code)];
        pixels += made;
        if (previous >= 0 && next < 4096) {
            length[size_t(next)] = length[size_t(previous)] + 1;
            if (++next == (1 << bits) && bits < 12)
                ++bits;
        }
        previous = code;
    }
    put(end, bits);
    if (have > 0)
        out.append(char(acc & 0xFF));
    const int h = int(std::clamp<qint64>((pixels + w - 1) / w, 1, (1 << 22) / w));
    QByteArray g = test::gif_with(w, h, out);
    g[10] = char(0x81); // a table of four colours, as the codes use
    g.insert(13 + 6, QByteArray::fromHex("FF000000FF00"));
    if (wide & 0x8000)
        g[34] = char(0x40); // its rows interlaced
    return g;
}

// A PNG with many chunks before its pixels: text, compressed text (each inflating to as much as
// the input says) and chunks no reader knows, as a few input bytes describe them.
QByteArray png_built(Input& in)
{
    QByteArray b = template_of(Png);
    const int count = in.byte() % 64;
    const int kind = in.byte();
    const int inflated = (in.byte() + 1) * 1024;
    QByteArray text = QByteArrayLiteral("Comment");
    text.append('\0');
    QByteArray z = text;
    z.append('\0'); // deflate
    z.append(qCompress(QByteArray(inflated, 'k'), 9).mid(4));
    for (int i = 0; i < count; ++i) {
        switch ((kind >> (2 * (i % 4))) & 3) {
        case 0: b = test::png_with_chunk(b, "tEXt", text + QByteArray(i % 64, 't')); break;
        case 1: b = test::png_with_chunk(b, "zTXt", z); break;
        case 2: b = test::png_with_chunk(b, "prVt", QByteArray(i % 32, char(i))); break;
        default: b = test::png_with_chunk(b, "iTXt", text + QByteArray(2, '\0') + QByteArray(2, '\0') + "i"); break;
        }
    }
    return b;
}

// A picture file from the input: a template whose bytes the input overwrites at places it
// names (a JPEG's frame size among them), a GIF of any size, or the input's bytes as they are;
// past 0x80 a raw kind byte asks for a picture built from a few bytes (a long LZW stream, many
// chunks).
QByteArray picture_from(Input& in)
{
    const uint8_t kind_byte = in.byte();
    const Kind k = Kind(kind_byte % kKinds);
    if (k == Raw && kind_byte >= 0x80)
        return (kind_byte & 8) ? png_built(in) : gif_built(in);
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

// The row-by-row readers at every size they take (not only past the size where the decoders use
// them), here in this process where the sanitizers see them: the whole picture at its own size
// or scaled down, up to 3000 x 3000 pixels.
void streamed_here(const QString& path, QSize size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Qt's PNG reader inflates every text chunk before its header answers: that is the decoders'
    // to bear, not this process's.
    const QByteArray head = f.peek(1 << 20);
    if (head.contains("zTXt") || head.contains("iTXt"))
        return;
    PictureHeader h = read_picture_header(f);
    mark_streamed_picture(f, h);
    if (!h.own.isValid() || qint64(h.own.width()) * h.own.height() > 3000 * 3000)
        return;
    if (h.format != "gif" && !(h.format == "png" && !h.interlaced))
        return;
    const QSize target = size.boundedTo(h.own);
    QString why;
    const QImage image = decode_streamed_picture(f, h, QRect(QPoint(0, 0), h.own), target, &why);
    check(image.isNull() != why.isEmpty());
    if (!image.isNull())
        check(image.size() == target);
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
        streamed_here(path, size);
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

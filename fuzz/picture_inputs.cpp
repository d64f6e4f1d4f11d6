// The picture files the picture targets build from their input (picture_inputs.h).
#include "fuzz/picture_inputs.h"
#include "common/picture_header.h"
#include "common/streamed_pictures.h"
#include "testing/hostile_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <map>
#include <vector>

namespace kvl::fuzz {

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
QByteArray gif_built(Input& in, int most_side)
{
    const int wide = in.int16(), w = std::min(1 + (wide & 0x3FF), most_side);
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
    const int h = int(std::clamp<qint64>((pixels + w - 1) / w, 1, std::min<qint64>((1 << 22) / w, most_side)));
    QByteArray g = test::gif_with(w, h, out);
    g[10] = char(0x81); // a table of four colours, as the codes use
    g.insert(13 + 6, QByteArray::fromHex("FF000000FF00"));
    if (wide & 0x8000)
        g[34] = char(0x40); // its rows interlaced
    return g;
}

// A run of letters deflated (zlib's stream, without Qt's length), made once a size.
const QByteArray& deflated_letters(int inflated)
{
    static std::map<int, QByteArray> made;
    QByteArray& z = made[inflated];
    if (z.isEmpty())
        z = qCompress(QByteArray(inflated, 'k'), 9).mid(4);
    return z;
}

// A PNG with many chunks before its pixels: text, compressed text (each inflating to as much as
// the input says, within as many bytes as a picture of the most a side has pixels: Qt's reader
// inflates each and copies it a few times, a text bomb that is picture_bombs' to search) and
// chunks no reader knows, as a few input bytes describe them.
QByteArray png_built(Input& in, int most_side)
{
    QByteArray b = template_of(Png);
    const int count = in.byte() % 64;
    const int kind = in.byte();
    const int inflated = int(std::min<qint64>((in.byte() + 1) * 1024, qint64(most_side) * most_side));
    QByteArray text = QByteArrayLiteral("Comment");
    text.append('\0');
    QByteArray z = text;
    z.append('\0'); // deflate
    z.append(deflated_letters(inflated));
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

} // namespace

// A picture file from the input: a template whose bytes the input overwrites at places it
// names (a JPEG's frame size among them), a GIF of any size, or the input's bytes as they are;
// past 0x80 a raw kind byte asks for a picture built from a few bytes (a long LZW stream, many
// chunks).
QByteArray picture_from(Input& in, int most_side)
{
    const uint8_t kind_byte = in.byte();
    const Kind k = Kind(kind_byte % kKinds);
    // A size the input names, no larger than the most a side may claim.
    const auto side = [&](int v) { return std::min(v, most_side); };
    if (k == Raw && kind_byte >= 0x80)
        return (kind_byte & 8) ? png_built(in, most_side) : gif_built(in, most_side);
    if (k == Raw)
        return in.chunk();
    if (k == Gif) {
        const int w = side(quint16(in.int16())), h = side(quint16(in.int16()));
        const uchar flags = in.byte();
        QByteArray g = test::gif_with(w, h, in.chunk());
        if (flags & 1)
            g[28] = char(0x40); // its rows interlaced
        // Extension blocks before the frame: a graphic control block (its transparent colour),
        // then blocks of the input's bytes (an extension's label and its sub-blocks, as they come).
        QByteArray extensions;
        if (flags & 2)
            extensions += QByteArray::fromHex("21F904010000") + char(in.byte()) + '\0';
        if (flags & 4)
            extensions += in.chunk();
        g.insert(19, extensions);
        return g;
    }
    QByteArray b = template_of(k);
    if (k == Png && (in.byte() & 1)) {
        // A size the data does not hold (large ones are decoded row by row), another depth, colour
        // type or interlacing.
        const int w = in.int16(), h = in.int16(), how = in.byte();
        b = test::png_reheaded(b, side(w & 0x3FFF), side(h & 0x3FFF), (how & 8) ? 1 << (how & 3) : -1,
                               (how & 0x10) ? (how >> 5) : -1, (how & 4) ? 1 : -1);
    }
    if (k == Jpeg || k == JpegProgressive) {
        const int sof = b.indexOf(k == Jpeg ? "\xFF\xC0" : "\xFF\xC2");
        const int h = side(quint16(in.int16())), w = side(quint16(in.int16()));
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
// or scaled down, up to `most` pixels.
void streamed_here(const QString& path, QSize size, qint64 most)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Qt's PNG reader inflates every text chunk before its header answers: that is the decoders'
    // to bear, not this process's.
    // Into a buffer kept for the process: a megabyte asked of peek() each time is a fresh block.
    static char peeked[1 << 20];
    const qint64 n = f.peek(peeked, sizeof peeked);
    const QByteArray head = QByteArray::fromRawData(peeked, qsizetype(std::max<qint64>(n, 0)));
    if (head.contains("zTXt") || head.contains("iTXt"))
        return;
    PictureHeader h = read_picture_header(f);
    mark_streamed_picture(f, h);
    if (!h.own.isValid() || qint64(h.own.width()) * h.own.height() > most)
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

} // namespace kvl::fuzz

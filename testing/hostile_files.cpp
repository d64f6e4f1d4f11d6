/*
 * Makes pictures that strain a decoder, and helpers to measure and bound what reading them costs.
 * The PNG makers build chunks through one helper that computes lengths and check sums, so a false
 * header still carries a valid sum. The JPEG makers let Qt encode a picture, then patch its frame
 * or splice its scans, while the GIF makers write the format directly. Beside them stand helpers
 * for special files, links and peak memory, and a watchdog thread that ends the process when its
 * scope lasts too long.
 */
#include "testing/hostile_files.h"

#include <unordered_map>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl::test {

bool make_hostile(const QString& path, Hostile kind)
{
    // Neither mkfifo nor a symbolic link replaces an existing name, so the old one goes first. The
    // result is not looked at: a missing file is fine, and one that stays makes the next step
    // return false.
    QFile::remove(path);
    if (kind == Hostile::Fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

namespace {

// The CRC-32 of PNG, bit by bit from the low end: the register starts as all ones and is inverted
// at the end. The four letters IEND alone give AE426082.
quint32 png_crc(const QByteArray& bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void put_be32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

// The length counts the data alone, while the check sum covers type and data. `type` must be a
// zero-terminated string of four letters; without data the chunk takes 12 bytes.
void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    put_be32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    put_be32(out, png_crc(typed));
}

} // namespace

QByteArray png_claiming(quint32 w, quint32 h)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGB
    chunk(png, "IHDR", ihdr);
    // A stored (uncompressed) zlib stream of one filter byte and one pixel.
    const QByteArray idat = QByteArray::fromHex("7801010400fbff00000000") + QByteArray::fromHex("00040001");
    // The stream itself is valid: it inflates to four zero bytes, whose Adler-32 is 00040001. Only
    // the claimed size does not fit it, unless w and h are both 1.
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

namespace {

QByteArray encoded(const QImage& img, const char* format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (qstrcmp(format, "JPEG") == 0)
        writer.setQuality(90);
    writer.write(img);
    return bytes;
}

// The pieces of a JPEG: the segments before its first scan, each scan with the tables that go
// before it, and what follows the last.
struct JpegParts {
    QByteArray head;
    QList<QByteArray> scans;
};

// Walks from marker to marker, starting behind the two bytes of the start marker. A segment's
// length counts its own two bytes but not the marker, so the next one lies at i + 2 + length.
// Without a scan, both parts stay empty.
JpegParts jpeg_parts(const QByteArray& b)
{
    JpegParts parts;
    int i = 2;
    int unit_from = -1;
    while (i + 4 <= b.size()) {
        const uchar m = uchar(b[i + 1]);
        if (m == 0xD9)
            break;
        const int length = (uchar(b[i + 2]) << 8) | uchar(b[i + 3]);
        if (m != 0xDA) {
            i += 2 + length;
            continue;
        }
        if (unit_from < 0) {
            parts.head = b.left(i);
            unit_from = i;
        }
        int j = i + 2 + length; // the entropy-coded data runs to the next marker
        // Inside a scan, FF 00 stands for a data byte FF, and FF D0 to FF D7 are restart markers;
        // neither ends the scan.
        while (j + 1 < b.size()
               && !(uchar(b[j]) == 0xFF && uchar(b[j + 1]) != 0 && (uchar(b[j + 1]) < 0xD0 || uchar(b[j + 1]) > 0xD7)))
            ++j;
        parts.scans.append(b.mid(unit_from, j - unit_from));
        // The next unit starts where this scan ended, so tables sent between two scans travel with
        // the later one.
        unit_from = j;
        i = j;
    }
    return parts;
}

} // namespace

QByteArray jpeg_progressive_claiming(int w, int h)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(0x40, 0x80, 0xC0));
    QByteArray b = encoded(img, "JPEG", true);
    const int sof = b.indexOf(QByteArray("\xFF\xC2", 2));
    if (sof < 0)
        return {};
    // After the marker come two bytes of length and one of precision, then the height before the
    // width, high byte first: a width of 5000 is written as 13 88. Only the low 16 bits of each
    // are kept.
    b[sof + 5] = char(h >> 8);
    b[sof + 6] = char(h);
    b[sof + 7] = char(w >> 8);
    b[sof + 8] = char(w);
    return b;
}

namespace {

QByteArray scans_repeated(const QImage& img, int scans)
{
    const JpegParts parts = jpeg_parts(encoded(img, "JPEG", true));
    if (parts.scans.size() < 2)
        return {};
    QByteArray out = parts.head;
    // The picture's own scans come first and in their order, so the whole picture is there before
    // the repeats begin.
    for (const QByteArray& scan : parts.scans)
        out += scan;
    const QByteArray& again = parts.scans[1]; // the first band of the luminance's detail
    out.reserve(out.size() + again.size() * scans + 2);
    for (int n = 0; n < scans; ++n)
        out += again;
    // jpeg_parts keeps nothing from behind the last scan, so the end marker has to be added here.
    out += QByteArray("\xFF\xD9", 2);
    return out;
}

} // namespace

QByteArray jpeg_of_scans(int side, int scans)
{
    // RGB32 makes the writer store three components although the pixels are grey. A flat colour
    // keeps each scan short, so many repeats still make a small file.
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(QColor(0x80, 0x80, 0x80));
    return scans_repeated(img, scans);
}

QByteArray jpeg_of_grey_scans(int side, int scans)
{
    QImage img(side, side, QImage::Format_Grayscale8);
    img.fill(0x80);
    return scans_repeated(img, scans);
}

QByteArray png_interlaced(int w, int h)
{
    // The seven passes of Adam7: first column and row, and their steps.
    static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 raw = 0;
    for (const auto& p : kPass) {
        // Rounds up, so that a partly filled step counts: for w = 9 the first pass has (9 + 7) / 8
        // = 2 columns. For w = 1 the second has (1 - 4 + 7) / 8 = 0, and an empty pass has no
        // filter bytes either.
        const qint64 columns = (w - p[0] + p[2] - 1) / p[2];
        const qint64 rows = (h - p[1] + p[3] - 1) / p[3];
        if (columns > 0 && rows > 0)
            raw += rows * (1 + columns); // a filter byte before each row
    }
    // Zeros serve as both the filter bytes (no filter) and the black pixels, so one zeroed array
    // is the whole raw picture.
    const QByteArray zlib = qCompress(QByteArray(qsizetype(raw), '\0'), 9).mid(4); // without Qt's length
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put_be32(ihdr, quint32(w));
    put_be32(ihdr, quint32(h));
    ihdr.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(1)); // 8-bit grey, Adam7
    chunk(png, "IHDR", ihdr);
    for (qsizetype at = 0; at < zlib.size(); at += 1 << 20)
        chunk(png, "IDAT", zlib.mid(at, 1 << 20));
    chunk(png, "IEND", {});
    return png;
}

QByteArray gif_of(int w, int h)
{
    // Codes are packed from the low bit: 44 01 read as the number 0x0144 gives 4 (clear), 0 (the
    // pixel) and 5 (end), three bits each.
    return gif_with(w, h, QByteArray::fromHex("4401")); // clear, pixel 0, end
}

QByteArray gif_with(int w, int h, const QByteArray& codes)
{
    QByteArray g("GIF89a");
    const auto le16 = [&g](int v) { g.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    le16(w);
    le16(h);
    g.append(char(0x80)).append(char(0)).append(char(0)); // a table of two colours
    g.append(QByteArray::fromHex("000000FFFFFF"));
    g.append(char(0x2C));
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    // GIF allows no code size below 2, even for two colours; hence clear is 4, end is 5 and the
    // first codes take three bits.
    g.append(char(0)).append(char(2));
    // A block's length is one byte, so 300 bytes of codes go out as blocks of 255 and 45. The zero
    // length after the loop ends the data.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        g.append(char(block.size())).append(block);
    }
    g.append(char(0)).append(char(0x3B));
    return g;
}

QByteArray picture_bytes(const QImage& img, const char* format)
{
    return encoded(img, format, false);
}

QByteArray png_reheaded(const QByteArray& png, qint64 w, qint64 h, int depth, int colour, int interlace)
{
    if (png.size() < 33)
        return png;
    // The header's 13 bytes follow 8 of signature, 4 of length and 4 of type; with its check sum
    // it ends at 33, where the copied rest begins.
    QByteArray ihdr = png.mid(16, 13);
    QByteArray size;
    // A negative value is written as 0 only to keep the height at offset 4; it is not copied into
    // the header.
    put_be32(size, quint32(w >= 0 ? w : 0));
    put_be32(size, quint32(h >= 0 ? h : 0));
    if (w >= 0)
        ihdr.replace(0, 4, size.left(4));
    if (h >= 0)
        ihdr.replace(4, 4, size.mid(4));
    if (depth >= 0)
        ihdr[8] = char(depth);
    if (colour >= 0)
        ihdr[9] = char(colour);
    if (interlace >= 0)
        ihdr[12] = char(interlace);
    QByteArray out = png.left(8);
    chunk(out, "IHDR", ihdr);
    return out + png.mid(33);
}

QByteArray png_with_chunk(const QByteArray& png, const char* type, const QByteArray& data, bool crc_off)
{
    QByteArray added;
    chunk(added, type, data);
    if (crc_off)
        added[added.size() - 1] = char(added.at(added.size() - 1) ^ 0x55);
    QByteArray out = png;
    // The 25 bytes are the header chunk: length, type, 13 of data and check sum. `png` must begin
    // with the signature and that chunk.
    out.insert(8 + 25, added); // after the signature and IHDR
    return out;
}

// Reads one byte per pixel, so `indexed` must have 8 bits per pixel. The compression is greedy:
// `current` is the code of the longest known run, and it carries on across the ends of rows.
QByteArray gif_encoded(const QImage& indexed, bool interlaced, int transparent, bool full_table_kept)
{
    const int w = indexed.width(), h = indexed.height();
    QByteArray g("GIF89a");
    const auto le16 = [&g](int v) { g.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    le16(w);
    le16(h);
    g.append(char(0xF7)).append(char(0)).append(char(0)); // a table of 256 colours
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        // Colours the picture's table lacks become black, since the file must hold all 256
        // entries.
        const QRgb c = table.value(i, 0);
        g.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (transparent >= 0)
        g.append(QByteArray::fromHex("21F904010000")).append(char(transparent)).append(char(0));
    g.append(char(0x2C));
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    g.append(char(interlaced ? 0x40 : 0)).append(char(8));
    QByteArray data;
    quint32 held = 0;
    int count = 0;
    int bits = 9;
    // Fewer than 8 bits remain after each call, so with a code of at most 12 bits `held` never
    // overflows.
    const auto put = [&](int code) {
        held |= quint32(code) << count;
        count += bits;
        while (count >= 8) {
            data.append(char(held & 0xFF));
            held >>= 8;
            count -= 8;
        }
    };
    std::unordered_map<int, int> table_of; // (prefix << 8 | index) -> code
    int next = 258, current = -1;
    put(256);
    std::vector<int> rows;
    // Interlaced rows go out in four passes; eight rows come in the order 0, 4, 2, 6, 1, 3, 5, 7.
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int y = interlaced ? kStart[pass] : 0; y < h; y += interlaced ? kStep[pass] : 1)
            rows.push_back(y);
    }
    for (const int y : rows) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int c = line[x];
            if (current < 0) {
                current = c;
                continue;
            }
            const auto found = table_of.find(current << 8 | c);
            if (found != table_of.end()) {
                current = found->second;
                continue;
            }
            put(current);
            if (next == 4096) {
                if (!full_table_kept) { // else no new code: the reader's table is full too
                    // The clear code must still go out at the old width, before `bits` returns to
                    // 9, because the reader only resets after reading it.
                    put(256);
                    table_of.clear();
                    next = 258;
                    bits = 9;
                }
            } else {
                table_of.emplace(current << 8 | c, next++);
                // The reader's table runs one entry behind, so the width grows one entry later
                // than the writer's table suggests: from 9 to 10 bits once code 512 is given out
                // and `next` is 513. At 12 bits it stops, as `next` never passes 4096.
                if (next == (1 << bits) + 1)
                    ++bits;
            }
            current = c;
        }
    }
    if (current >= 0)
        put(current);
    put(257);
    if (count > 0)
        data.append(char(held & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        g.append(char(block.size())).append(block);
    }
    g.append(char(0)).append(char(0x3B));
    return g;
}

QByteArray striped_picture(int w, int h, const char* format, bool progressive)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The scope ends the painting before the image is encoded.
        QPainter p(&img);
        p.setPen(QColor(0x20, 0x30, 0x90));
        for (int x = 0; x < w; x += 7)
            p.drawLine(x, 0, x, h - 1);
        p.setPen(QColor(0xB0, 0x20, 0x20));
        for (int y = 0; y < h; y += 5)
            p.drawLine(0, y, w - 1, y);
    }
    return encoded(img, format, progressive);
}

qint64 peak_memory(qint64 pid)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Writing 5 sets the peak back to what is resident now, not to zero. If the file cannot be opened,
// the old peak stays and later readings include it.
void reset_peak_memory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool hard_link(const QString& existing, const QString& new_name)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(new_name).constData()) == 0;
}

qint64 link_count(const QString& path)
{
    struct stat st = {};
    // stat follows symbolic links, so for one of those the names of its target are counted.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_nlink) : -1;
}

std::string hostile_name(Hostile kind)
{
    return kind == Hostile::Fifo ? "FIFO" : "/dev/zero";
}

QString hostile_note(Hostile kind)
{
    return kind == Hostile::Fifo ? QStringLiteral("benannte Pipe") : QStringLiteral("Gerät");
}

Watchdog::Watchdog(const std::string& what, int seconds)
{
    // `what` is copied because the caller's string may be gone before the thread uses it.
    thread_ = std::thread([this, what, seconds] {
        std::unique_lock lock(mutex_);
        // The predicate covers a wake-up without cause, and a scope that ended before this thread
        // began to wait.
        if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s still running after %d s (waits or reads without end)\n", what.c_str(),
                         seconds);
            std::fflush(stderr);
            // The watched thread may be stuck for good, so the process ends without running
            // destructors or exit handlers; that is why stderr is flushed by hand.
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        // Setting the flag under the mutex keeps it from falling between the thread's check and
        // its sleep, where the notification would be lost. The join then keeps the members alive
        // until the thread is done with them.
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

} // namespace kvl::test

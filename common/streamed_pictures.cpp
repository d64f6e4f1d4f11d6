#include "common/streamed_pictures.h"

#include <QIODevice>
#include <QRgb>

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace kvl {

namespace {

constexpr qint64 kReadBytes = 64 * 1024;
// libpng's own state and its inflater with its window.
constexpr qint64 kPngStateBytes = 256 * 1024;
// The largest ancillary chunk libpng may hold (every one is skipped unread, this is a guard).
constexpr png_alloc_size_t kPngChunkBytes = 256 * 1024;

qint64 pixels_of(QSize s)
{
    return qint64(s.width()) * s.height();
}

// ---- rows into the result ----

// Takes the picture's rows (its own width, Qt's ARGB pixels) and keeps the part asked for: as it
// is, or averaged down to the target. Each source pixel spans `target` units of an axis and each
// result pixel `part` units, so a source pixel adds to at most two result pixels of an axis.
class RowScaler {
public:
    RowScaler(QRect part, QSize target, bool alpha)
        : part_(part)
        , target_(target)
        , alpha_(alpha)
        , scaled_(part.size() != target)
    {
        if (!scaled_) {
            out_ = QImage(target, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (!out_.isNull()) // what Qt's GIF reader leaves where its data ended (fill() sets RGB32's alpha)
                std::memset(out_.bits(), 0, size_t(out_.sizeInBytes()));
            return;
        }
        out_ = QImage(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        column_to_.resize(size_t(part.width()));
        column_weight_.resize(size_t(part.width()));
        for (int j = 0; j < part.width(); ++j)
            split(j, part.width(), target.width(), column_to_[size_t(j)], column_weight_[size_t(j)]);
        row_sums_.assign(size_t(target.width()) * 4, 0);
        current_.assign(size_t(target.width()) * 4, 0);
        following_.assign(size_t(target.width()) * 4, 0);
    }

    bool ok() const { return !out_.isNull(); }
    // Rows of the picture must come in order when scaled; as they come when not.
    bool wants(int y) const { return y >= part_.top() && y <= part_.bottom(); }
    // True once every row of the part was taken (rows come in order).
    bool complete(int y) const { return y >= part_.bottom(); }

    // A null row is a blank one (the result starts blank).
    void take(int y, const QRgb* row)
    {
        if (!wants(y))
            return;
        const QRgb* from = row ? row + part_.left() : nullptr;
        if (!scaled_) {
            if (from)
                std::copy(from, from + part_.width(), reinterpret_cast<QRgb*>(out_.scanLine(y - part_.top())));
            return;
        }
        int to_row = 0;
        quint32 b = 0;
        split(y - part_.top(), part_.height(), target_.height(), to_row, b);
        if (to_row != row_) {
            emit_row();
            current_.swap(following_);
            std::fill(following_.begin(), following_.end(), 0);
            row_ = to_row;
        }
        if (!from)
            return; // adds nothing: the rows after a picture's data ended cost only their count
        std::fill(row_sums_.begin(), row_sums_.end(), 0);
        const quint32 unit = quint32(target_.width());
        for (int j = 0; j < part_.width(); ++j) {
            const QRgb p = alpha_ ? qPremultiply(from[j]) : from[j];
            const quint32 c[4] = {quint32(qRed(p)), quint32(qGreen(p)), quint32(qBlue(p)), quint32(qAlpha(p))};
            const size_t o = size_t(column_to_[size_t(j)]) * 4;
            const quint32 a = column_weight_[size_t(j)];
            for (int k = 0; k < 4; ++k)
                row_sums_[o + size_t(k)] += c[k] * a;
            if (a < unit)
                for (int k = 0; k < 4; ++k)
                    row_sums_[o + 4 + size_t(k)] += c[k] * (unit - a);
        }
        const quint64 rest = quint64(target_.height()) - b;
        for (size_t k = 0; k < row_sums_.size(); ++k) {
            current_[k] += quint64(row_sums_[k]) * b;
            following_[k] += quint64(row_sums_[k]) * rest;
        }
    }

    QImage result()
    {
        if (scaled_)
            emit_row();
        return std::move(out_);
    }

private:
    // Source pixel j of `from` lands in result pixel `to` with `weight` units, the rest in to + 1.
    static void split(int j, int from, int onto, int& to, quint32& weight)
    {
        const qint64 start = qint64(j) * onto;
        to = int(start / from);
        weight = quint32(std::min(start + onto, qint64(to + 1) * from) - start);
    }

    void emit_row()
    {
        const quint64 whole = quint64(part_.width()) * quint64(part_.height());
        auto* to = reinterpret_cast<QRgb*>(out_.scanLine(row_));
        for (int x = 0; x < target_.width(); ++x) {
            const quint64* s = &current_[size_t(x) * 4];
            const auto mean = [&](int k) { return int(s[k] / whole); };
            to[x] = alpha_ ? qRgba(mean(0), mean(1), mean(2), mean(3)) : qRgb(mean(0), mean(1), mean(2));
        }
    }

    QRect part_;
    QSize target_;
    bool alpha_;
    bool scaled_;
    QImage out_;
    std::vector<int> column_to_;
    std::vector<quint32> column_weight_;
    std::vector<quint32> row_sums_;
    std::vector<quint64> current_, following_;
    int row_ = 0;
};

// ---- PNG ----

bool png_is_interlaced(const QByteArray& head)
{
    // Signature, IHDR's length and name, width, height, depth, colour, compression, filter, interlace.
    return head.size() > 28 && head.at(28) != 0;
}

void png_read_device(png_structp png, png_bytep data, size_t n)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), qint64(n)) != qint64(n))
        png_error(png, "the file ends early");
}

void png_keep_quiet(png_structp, png_const_charp) { }

void png_fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// What the rows of a PNG need: its palette, a row as libpng gives it, a row of pixels.
struct PngRows {
    QRect part;
    QSize target;
    bool alpha = false;
    bool palette = false;
    bool bad_index = false;
    std::array<QRgb, 256> colours{};
    int colour_count = 0;
    std::vector<png_byte> raw;
    std::vector<QRgb> row;
    std::unique_ptr<RowScaler> scaler;

    void prepare(png_structp png, png_infop info)
    {
        const int type = png_get_color_type(png, info);
        const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        palette = type == PNG_COLOR_TYPE_PALETTE;
        alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
        if (palette) {
            png_colorp plte = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &plte, &count);
            png_bytep alphas = nullptr;
            int alpha_count = 0;
            if (trns)
                png_get_tRNS(png, info, &alphas, &alpha_count, nullptr);
            colour_count = std::clamp(count, 0, 256);
            for (int i = 0; i < colour_count; ++i)
                colours[size_t(i)] = qRgba(plte[i].red, plte[i].green, plte[i].blue, i < alpha_count ? alphas[i] : 255);
            png_set_packing(png);
        } else {
            png_set_scale_16(png);
            png_set_expand(png); // grey below 8 bits, and tRNS into alpha
            if ((type & PNG_COLOR_MASK_COLOR) == 0)
                png_set_gray_to_rgb(png);
            if (!alpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
        png_read_update_info(png, info);
        const size_t width = png_get_image_width(png, info);
        if (png_get_rowbytes(png, info) != width * (palette ? 1 : 4))
            png_error(png, "unexpected row layout");
        raw.resize(width * (palette ? 1 : 4));
        row.resize(width);
        scaler = std::make_unique<RowScaler>(part, target, alpha);
        if (!scaler->ok())
            png_error(png, "no memory for the result");
    }

    // False when the row holds an index the palette lacks.
    bool take(int y)
    {
        if (!scaler->wants(y))
            return true;
        const png_byte* r = raw.data();
        if (palette) {
            for (size_t x = 0; x < row.size(); ++x) {
                if (r[x] >= colour_count)
                    return false;
                row[x] = colours[r[x]];
            }
        } else {
            for (size_t x = 0; x < row.size(); ++x, r += 4)
                row[x] = qRgba(r[0], r[1], r[2], r[3]);
        }
        scaler->take(y, row.data());
        return true;
    }
};

// libpng leaves a failure by a jump back here: nothing in this function needs cleaning up, and
// `rows` is the caller's.
bool read_png_rows(png_structp png, png_infop info, PngRows* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    rows->prepare(png, info);
    const int height = int(png_get_image_height(png, info));
    for (int y = 0; y < height; ++y) {
        png_read_row(png, rows->raw.data(), nullptr);
        if (!rows->take(y)) {
            rows->bad_index = true;
            return false;
        }
        if (rows->scaler->complete(y) && y < height - 1)
            return true; // the rest is below the part
    }
    png_read_end(png, nullptr);
    return true;
}

QImage decode_png(QIODevice& device, QRect part, QSize target, QString* error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_keep_quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = QStringLiteral("kein Speicher");
        return {};
    }
    png_set_read_fn(png, &device, png_read_device);
    // Colour profiles, texts and the like change no pixel here: skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, kPngChunkBytes);
    PngRows rows;
    rows.part = part;
    rows.target = target;
    const bool ok = read_png_rows(png, info, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        *error = rows.bad_index ? QStringLiteral("Farbe außerhalb der Palette") : QStringLiteral("fehlerhafte Bilddaten");
        return {};
    }
    return rows.scaler->result();
}

// ---- GIF ----

// The bytes of a file read a piece at a time.
class ByteSource {
public:
    explicit ByteSource(QIODevice& device)
        : device_(device)
        , buffer_(size_t(kReadBytes))
    {
    }
    // -1 at the end of the file.
    int next()
    {
        if (at_ == filled_) {
            const qint64 n = device_.read(buffer_.data(), kReadBytes);
            if (n <= 0)
                return -1;
            filled_ = size_t(n);
            at_ = 0;
        }
        return uchar(buffer_[at_++]);
    }
    bool skip(int n)
    {
        for (int i = 0; i < n; ++i)
            if (next() < 0)
                return false;
        return true;
    }
    int le16()
    {
        const int lo = next(), hi = next();
        return lo < 0 || hi < 0 ? -1 : lo | (hi << 8);
    }

private:
    QIODevice& device_;
    std::vector<char> buffer_;
    size_t at_ = 0, filled_ = 0;
};

struct GifFrame {
    QSize screen;
    QRect frame;
    bool interlaced = false;
    int transparent = -1;
    std::array<QRgb, 256> colours{};
    int colour_count = 0;
};

bool read_colours(ByteSource& in, int count, GifFrame& g)
{
    g.colour_count = count;
    for (int i = 0; i < count; ++i) {
        const int r = in.next(), gr = in.next(), b = in.next();
        if (b < 0)
            return false;
        g.colours[size_t(i)] = qRgb(r, gr, b);
    }
    return true;
}

// Sub-blocks up to their end.
bool skip_blocks(ByteSource& in)
{
    for (;;) {
        const int n = in.next();
        if (n <= 0)
            return n == 0;
        if (!in.skip(n))
            return false;
    }
}

// Reads up to the first frame's image data (the byte of its code size is next).
bool read_gif_head(ByteSource& in, GifFrame& g)
{
    if (in.next() != 'G' || in.next() != 'I' || in.next() != 'F' || !in.skip(3))
        return false;
    const int w = in.le16(), h = in.le16(), flags = in.next();
    if (h < 0 || flags < 0 || !in.skip(2))
        return false;
    g.screen = QSize(w, h);
    if ((flags & 0x80) && !read_colours(in, 2 << (flags & 7), g))
        return false;
    for (;;) {
        const int introducer = in.next();
        if (introducer == 0x2C)
            break;
        if (introducer != 0x21)
            return false;
        const int label = in.next();
        if (label == 0xF9) {
            const int n = in.next();
            if (n >= 4) {
                const int f = in.next();
                if (!in.skip(2))
                    return false;
                const int index = in.next();
                if (index < 0 || !in.skip(n - 4))
                    return false;
                g.transparent = (f & 1) ? index : -1;
            } else if (n < 0 || !in.skip(n)) {
                return false;
            }
        }
        if (label < 0 || !skip_blocks(in))
            return false;
    }
    const int left = in.le16(), top = in.le16(), fw = in.le16(), fh = in.le16(), flags2 = in.next();
    if (left < 0 || top < 0 || fw < 0 || fh < 0 || flags2 < 0)
        return false;
    g.frame = QRect(left, top, fw, fh);
    g.interlaced = (flags2 & 0x40) != 0;
    if ((flags2 & 0x80) && !read_colours(in, 2 << (flags2 & 7), g))
        return false;
    return true;
}

// The image data's codes, read across its sub-blocks.
class CodeReader {
public:
    explicit CodeReader(ByteSource& in)
        : in_(in)
    {
    }
    // -1 when the data ends.
    int next(int bits)
    {
        while (count_ < bits) {
            if (left_ == 0) {
                if (ended_)
                    return -1;
                const int n = in_.next();
                if (n <= 0) {
                    ended_ = true;
                    return -1;
                }
                left_ = n;
            }
            const int b = in_.next();
            if (b < 0) {
                ended_ = true;
                return -1;
            }
            --left_;
            held_ |= quint32(b) << count_;
            count_ += 8;
        }
        const int code = int(held_ & ((1u << bits) - 1));
        held_ >>= bits;
        count_ -= bits;
        return code;
    }

private:
    ByteSource& in_;
    quint32 held_ = 0;
    int count_ = 0;
    int left_ = 0;
    bool ended_ = false;
};

// Where the rows of an interlaced GIF go: every 8th from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
int interlaced_row(int n, int height)
{
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (n < rows)
            return kStart[pass] + n * kStep[pass];
        n -= rows;
    }
    return height;
}

// The pixels of the first frame as its codes give them, row by row.
class GifPixels {
public:
    GifPixels(const GifFrame& g, RowScaler& scaler, QRect part, bool gather)
        : g_(g)
        , scaler_(scaler)
        , part_(part)
        , gather_(gather)
        , row_(size_t(g.screen.width()), blank_)
    {
        if (gather_) {
            indices_.resize(size_t(pixels_of(part.size())));
            decoded_.assign(size_t(g.screen.height()), 0);
        }
    }

    bool full() const { return stream_row_ >= g_.screen.height() || stopped_; }

    // False for an index the colour table lacks.
    bool put(int index)
    {
        if (full())
            return true;
        if (index >= g_.colour_count)
            return false;
        const int y = row_at(stream_row_);
        if (gather_) {
            if (part_.contains(x_, y))
                indices_[size_t(y - part_.top()) * size_t(part_.width()) + size_t(x_ - part_.left())] = uchar(index);
            decoded_[size_t(y)] = x_ + 1;
        } else {
            row_[size_t(x_)] = colour(index);
        }
        if (++x_ == g_.screen.width())
            end_row();
        return true;
    }

    // The data ended: what is left stays blank, as Qt's reader leaves it.
    void finish()
    {
        if (gather_) {
            for (int y = part_.top(); y <= part_.bottom(); ++y) {
                std::fill(row_.begin(), row_.end(), blank_);
                const uchar* from = &indices_[size_t(y - part_.top()) * size_t(part_.width())];
                const int decoded = std::min(decoded_[size_t(y)] - part_.left(), part_.width());
                for (int x = 0; x < decoded; ++x)
                    row_[size_t(part_.left() + x)] = colour(from[x]);
                scaler_.take(y, row_.data());
            }
            return;
        }
        if (g_.interlaced) { // rows went straight into the result, which starts blank
            if (x_ > 0)
                scaler_.take(row_at(stream_row_), row_.data());
            return;
        }
        for (bool first = true; !full(); first = false) {
            scaler_.take(stream_row_, first ? row_.data() : nullptr);
            if (scaler_.complete(stream_row_))
                stopped_ = true;
            ++stream_row_;
        }
    }

private:
    int row_at(int n) const { return g_.interlaced ? interlaced_row(n, g_.screen.height()) : n; }

    QRgb colour(int index) const
    {
        const QRgb c = g_.colours[size_t(index)];
        return index == g_.transparent ? (c & 0x00FFFFFFu) : c;
    }

    void end_row()
    {
        if (!gather_) {
            const int y = row_at(stream_row_);
            scaler_.take(y, row_.data());
            std::fill(row_.begin(), row_.end(), blank_);
            if (!g_.interlaced && scaler_.complete(y))
                stopped_ = true;
        }
        x_ = 0;
        ++stream_row_;
    }

    const GifFrame& g_;
    RowScaler& scaler_;
    QRect part_;
    bool gather_;
    static constexpr QRgb blank_ = 0; // where the data ended, as Qt's reader leaves it
    std::vector<QRgb> row_;
    std::vector<uchar> indices_;
    std::vector<int> decoded_;
    int x_ = 0;
    int stream_row_ = 0;
    bool stopped_ = false;
};

// The LZW codes of the first frame into its pixels. False on a code the table does not hold yet
// or an index the colour table lacks.
bool decode_lzw(ByteSource& in, GifPixels& pixels)
{
    const int least = in.next();
    if (least < 2 || least > 8)
        return false;
    const int clear = 1 << least, end = clear + 1;
    std::vector<quint16> prefix(4096);
    std::vector<uchar> suffix(4096);
    std::vector<uchar> stack(4096);
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = uchar(i);
    CodeReader codes(in);
    int bits = least + 1, next = clear + 2, previous = -1;
    uchar first = 0;
    while (!pixels.full()) {
        const int code = codes.next(bits);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            bits = least + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > end)
                return false;
            first = uchar(code);
            if (!pixels.put(code))
                return false;
            previous = code;
            continue;
        }
        if (code > next)
            return false;
        size_t depth = 0;
        int c = code;
        if (code == next) {
            stack[depth++] = first;
            c = previous;
        }
        while (c > end) {
            if (depth >= stack.size())
                return false;
            stack[depth++] = suffix[size_t(c)];
            c = prefix[size_t(c)];
        }
        if (depth >= stack.size())
            return false;
        stack[depth++] = uchar(c);
        first = uchar(c);
        if (next < 4096) {
            // at(): a write past the table stops the decoder instead of writing beside it.
            prefix.at(size_t(next)) = quint16(previous);
            suffix.at(size_t(next)) = first;
            if (++next == (1 << bits) && bits < 12)
                ++bits;
        }
        while (depth > 0)
            if (!pixels.put(stack[--depth]))
                return false;
        previous = code;
    }
    pixels.finish();
    return true;
}

QImage decode_gif(QIODevice& device, QRect part, QSize target, QString* error)
{
    ByteSource in(device);
    GifFrame g;
    if (!read_gif_head(in, g) || g.frame != QRect(QPoint(0, 0), g.screen) || g.colour_count == 0) {
        *error = QStringLiteral("fehlerhafte Bilddaten");
        return {};
    }
    RowScaler scaler(part, target, g.transparent >= 0);
    if (!scaler.ok()) {
        *error = QStringLiteral("kein Speicher");
        return {};
    }
    GifPixels pixels(g, scaler, part, g.interlaced && part.size() != target);
    if (!decode_lzw(in, pixels)) {
        *error = QStringLiteral("fehlerhafte Bilddaten");
        return {};
    }
    return scaler.result();
}

} // namespace

void mark_streamed_picture(QIODevice& device, PictureHeader& header)
{
    header.streamed = false;
    header.interlaced = false;
    if (!header.own.isValid() || pixels_of(header.own) * 4 <= kStreamedPictureBytes)
        return;
    if (header.format != "png" && header.format != "gif")
        return;
    const qint64 at = device.pos();
    if (!device.seek(0))
        return;
    if (header.format == "png") {
        const QByteArray head = device.peek(32);
        header.interlaced = png_is_interlaced(head);
        header.streamed = head.size() > 28 && !header.interlaced;
    } else {
        ByteSource in(device);
        GifFrame g;
        if (read_gif_head(in, g)) {
            header.interlaced = g.interlaced;
            header.streamed = g.screen == header.own && g.frame == QRect(QPoint(0, 0), g.screen) && g.colour_count > 0;
        }
    }
    device.seek(at);
}

qint64 streamed_picture_memory(const PictureHeader& header, const PictureRequest& request)
{
    const QRect part = covered_part(header.own, request);
    const QSize target = decoded_size(header.own, request);
    // libpng's rows (up to eight bytes a pixel, the row before, its own) and ours.
    qint64 need = kPngStateBytes + kReadBytes + qint64(header.own.width()) * 32;
    need += qint64(part.width()) * 8 + qint64(target.width()) * 80;
    if (header.interlaced && header.format == "gif" && part.size() != target)
        need += pixels_of(part.size()) + qint64(header.own.height()) * 4;
    return need;
}

QImage decode_streamed_picture(QIODevice& device, const PictureHeader& header, QRect part, QSize target,
                               QString* error)
{
    const QRect whole(QPoint(0, 0), header.own);
    if (!whole.contains(part) || target.isEmpty() || target.width() > part.width()
        || target.height() > part.height() || !device.seek(0)) {
        *error = QStringLiteral("nicht lesbar");
        return {};
    }
    if (header.format == "png")
        return decode_png(device, part, target, error);
    return decode_gif(device, part, target, error);
}

} // namespace kvl

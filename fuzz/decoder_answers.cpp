// The program's side of the decoders' protocol: a decoder that answers as the input says (a
// script: needs, pictures with their pixels, messages of any length, tickets of other requests,
// crashes). The decoder the program starts is a relay (decoder_relay.cpp) that hands its socket to
// this process and ends, and a thread here plays the script: no decoder program starts per input,
// and a decoder the program ends costs a relay's start only. Whatever the decoder says, a picture
// comes back no larger than asked, in a format of 32 bits a pixel, or not at all and named; the
// share comes back to 0; no more decoders run than the cap; a header query gives a size within
// the pixel limit or a reason. Asked for a bitmap's rows, the writer gets a bitmap's header and no
// more rows than it tells, each as long as it tells.
// The target reads the script as the decoder does and holds what the program took against what
// the decoder told: a picture taken is the one the script sent under the request's own ticket,
// first or right after a needs under it, with all its pixels, no more bytes than the need it
// told (or than was granted ahead when it told none) and within the request's limits.
#include "apps/picture_decoder/decoder_side.h"
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "fuzz/fuzz_support.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kvl;
using namespace kvl::picture_protocol;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// The pixel bytes a picture step sends (see play_script).
qint64 pixel_bytes(quint32 flags, quint16 told, qint64 line, int h)
{
    if (flags & 4)
        return qint64(told) * 64;
    return std::clamp<qint64>(line * h, 0, qint64(0xFFFF) * 64);
}

// The script of the input now; each request reads it anew.
std::mutex script_lock;
QByteArray script_now;

// What the program grants (0: stop); false when the socket closed.
bool grant(int fd, qint64& granted)
{
    QByteArray go;
    if (!read_message(fd, go))
        return false;
    QDataStream(go) >> granted;
    return true;
}

// The formats a script's picture may claim (a byte modulo 5 picks one), for pixels and for a
// bitmap's rows.
const qint32 kScriptFormats[] = {qint32(QImage::Format_Invalid), qint32(QImage::Format_RGB32),
                                 qint32(QImage::Format_ARGB32), qint32(QImage::Format_ARGB32_Premultiplied),
                                 qint32(QImage::Format_RGB888)};
const qint32 kBitmapScriptFormats[] = {qint32(QImage::Format_Invalid), kBitmapRowsFormat, qint32(QImage::Format_RGB32),
                                       qint32(QImage::Format_RGB888), qint32(QImage::Format_ARGB32)};

qint32 script_format(bool bitmap, uint8_t b)
{
    return bitmap ? kBitmapScriptFormats[b % 5] : kScriptFormats[b % 5];
}

// A row's bytes as the picture's format has them: 4 a pixel, or a bitmap's row (3 a pixel, padded).
qint64 row_base(bool bitmap, int w)
{
    return bitmap ? bitmap_row_bytes(w) : qint64(w) * 4;
}

// The steps of a script, each a byte (modulo 5) and its fields, little-endian:
//   0 needs:   flags (1: another ticket), own width, height (16 bits each), need / 16 (32 bits);
//              then waits for the grant unless the request granted enough ahead, and ends the
//              request when told to stop (a header query, granted nothing ahead, always is)
//   1 picture: flags (1: another ticket, 2: a reason, 4: pixel bytes as told), own width, height,
//              covered width, height, width, height (16 bits each), a format (byte: none, RGB32,
//              ARGB32, premultiplied, RGB888; for a bitmap none, its rows' format, RGB32, RGB888,
//              ARGB32), bytes a row past 4 a pixel or past a bitmap's row (signed byte), pixel bytes
//              sent / 64 (16 bits): without flag 4 the bytes its rows hold are sent instead (at
//              most 0xFFFF * 64), so that a picture of another size needs one change, not two
//   2 message: a length word (32 bits) and as many bytes as the next byte says
//   3 crash: the decoder's socket closes
//   4 the request's end
// Afterwards the decoder waits for the next request where the program has all it waits for (a
// picture with its ticket and all its pixels, or the stop after a needs); otherwise it ends at
// once, so the program sees its socket close instead of waiting out a time limit. Likewise it
// waits for a grant only where the program has read all it was sent as whole messages (no
// message whose length word asks for more than followed, no picture short of its pixels): a
// program still waiting for bytes grants nothing, and the two would wait for each other until
// the program's limit for a stuck decoder. Returns whether it waits.
bool play_script(int fd, const Request& r, const QByteArray& script)
{
    const bool bitmap = r.wanted == kBitmap;
    bool answered = false;
    bool whole = true; // every byte sent so far read by the program as part of a whole message
    Input in(script);
    while (!in.empty()) {
        switch (in.byte() % 5) {
        case 0: {
            const quint64 ticket = r.ticket + (in.byte() & 1);
            const int w = in.int16(), h = in.int16();
            const qint64 need = qint64(qint32(in.uint32())) * 16;
            if (!send_message(fd, needs_message(ticket, QSize(w, h), need)))
                return false;
            answered = false;
            if (r.granted == 0 || need > r.granted) {
                if (!whole)
                    return false;
                qint64 granted = 0;
                if (!grant(fd, granted))
                    return false;
                if (granted <= 0)
                    return true;
            }
            break;
        }
        case 1: {
            const quint32 flags = in.byte();
            DecodedPicture d;
            const int ow = in.int16(), oh = in.int16(), cw = in.int16(), ch = in.int16(), w = in.int16(), h = in.int16();
            d.own_size = QSize(ow, oh);
            d.covers = QSize(cw, ch);
            if (flags & 2)
                d.why = QStringLiteral("bild: nicht lesbar");
            const qint32 format = script_format(bitmap, in.byte());
            const qint64 line = row_base(bitmap, w) + qint8(in.byte());
            if (!send_message(fd, picture_message(r.ticket + (flags & 1), d, QSize(w, h), format, line)))
                return false;
            qint64 pixels = pixel_bytes(flags, quint16(in.int16()), line, h);
            whole = whole && (w < 1 || h < 1 || pixels >= std::max<qint64>(line, 0) * h);
            answered = (flags & 1) == 0 && whole;
            static const QByteArray block(64 * 1024, '\x5a');
            while (pixels > 0) {
                const qint64 n = std::min<qint64>(pixels, block.size());
                if (!send_all(fd, block.constData(), n))
                    return false;
                pixels -= n;
            }
            break;
        }
        case 2: {
            const quint32 n = in.uint32();
            const QByteArray piece = in.take(in.byte());
            if (!send_all(fd, reinterpret_cast<const char*>(&n), sizeof n) || !send_all(fd, piece.constData(), piece.size()))
                return false;
            whole = whole && n == quint32(piece.size());
            answered = false;
            break;
        }
        case 3:
            return false;
        default:
            return answered;
        }
    }
    return answered;
}

// One decoder: its socket, handed over by a relay, served until the script leaves the program
// waiting or the program ends it.
void converse(int fd)
{
    if (send_message(fd, QByteArray(kReady))) {
        Request r;
        int picture = -1;
        while (picture_decoder::receive_request(fd, r, picture)) {
            ::close(picture);
            QByteArray script;
            {
                const std::lock_guard<std::mutex> hold(script_lock);
                script = script_now;
            }
            if (!play_script(fd, r, script))
                break;
        }
    }
    ::close(fd);
}

// The Unix socket the relays hand their sockets to (its path is set for them to find).
void listen_for_relays()
{
    // A decoder starts with an empty environment: the relay finds the socket by its own link's name.
    const QString link = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("relay"));
    QFile::remove(link);
    check(QFile::link(QStringLiteral(KVL_DECODER_RELAY), link));
    set_picture_decoder_program(link);
    const QByteArray path = QFile::encodeName(link) + ".sock";
    ::unlink(path.constData());
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    check(s >= 0 && size_t(path.size()) < sizeof at.sun_path);
    std::copy(path.cbegin(), path.cend(), at.sun_path);
    check(::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(s, 16) == 0);
    // Threads kept for the process, each taking a relay's socket and conversing on it itself (no
    // thread between: each wake-up is a wait for a processor on a busy machine), more of them than
    // decoders can run at once; a thread started for each decoder took much of a run (at its end
    // the sanitizer clears the shadow of its whole stack).
    for (int i = 0; i < 2 * kMaxPictureDecoders; ++i)
        std::thread([s] {
            for (;;) {
                const int relay = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
                if (relay < 0)
                    continue;
                const int fd = receive_descriptor(relay);
                ::close(relay);
                if (fd >= 0)
                    converse(fd);
            }
        }).detach();
}

// Memory a request is granted ahead (written out here, not taken from the code under test).
constexpr qint64 kGrantedAhead = 4 * 1024 * 1024;
// The most of a script the decoder reads.
constexpr qsizetype kScriptBytes = 64 * 1024;

// A step of the script that sends a message, as the target reads it to judge the program (see play_script).
struct Step {
    enum Kind { Needs, Picture, Message } kind = Message;
    bool own_ticket = false;
    QSize own;          // the picture's own size
    qint64 need = 0;    // needs: the bytes it says it needs
    QSize size;         // picture: the size of its pixels
    bool reason = false;
    qint32 format = 0;
    qint64 line = 0;
    qint64 pixel_bytes = 0; // what follows it
    qsizetype at = 0;       // where the step begins in the script
};

// The messages the script sends, in order, up to a crash or its end.
std::vector<Step> script_steps(const QByteArray& script, bool bitmap)
{
    std::vector<Step> steps;
    Input in(script);
    while (!in.empty()) {
        Step s;
        s.at = qsizetype(in.pos());
        switch (in.byte() % 5) {
        case 0: {
            s.kind = Step::Needs;
            s.own_ticket = (in.byte() & 1) == 0;
            const int w = in.int16(), h = in.int16();
            s.own = QSize(w, h);
            s.need = qint64(qint32(in.uint32())) * 16;
            break;
        }
        case 1: {
            s.kind = Step::Picture;
            const quint32 flags = in.byte();
            s.own_ticket = (flags & 1) == 0;
            s.reason = flags & 2;
            const int ow = in.int16(), oh = in.int16();
            s.own = QSize(ow, oh);
            in.int16(); // covered size
            in.int16();
            const int w = in.int16(), h = in.int16();
            s.size = QSize(w, h);
            s.format = script_format(bitmap, in.byte());
            s.line = row_base(bitmap, w) + qint8(in.byte());
            s.pixel_bytes = pixel_bytes(flags, quint16(in.int16()), s.line, h);
            break;
        }
        case 2: {
            in.uint32();
            in.take(in.byte());
            break;
        }
        default:
            return steps;
        }
        steps.push_back(s);
    }
    return steps;
}

// The picture step a decode may take: the first message, or the second after a needs under the
// request's ticket; with the need it told (none: granted ahead).
struct Taken {
    Step picture;
    std::optional<qint64> told;
    std::optional<Step> needs;
};
std::optional<Taken> takeable(const std::vector<Step>& steps)
{
    if (steps.empty() || !steps[0].own_ticket)
        return std::nullopt;
    if (steps[0].kind == Step::Picture)
        return Taken{steps[0], std::nullopt};
    if (steps[0].kind != Step::Needs || steps.size() < 2 || steps[1].kind != Step::Picture || !steps[1].own_ticket)
        return std::nullopt;
    return Taken{steps[1], steps[0].need, steps[0]};
}

void put_le(QByteArray& script, qsizetype at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes && at + i < script.size(); ++i)
        script[at + i] = char(v >> (8 * i));
}

// Decodes `request` with the decoder playing `script`; the picture must be refused (a finding
// names the line that asked).
void refused(const QString& picture, const PictureRequest& request, const QByteArray& script,
             int line = __builtin_LINE())
{
    {
        const std::lock_guard<std::mutex> hold(script_lock);
        script_now = script;
    }
    check(decode_in_decoder(picture, request).image.isNull(), __FILE__, line);
}

// The script of a picture taken, one step past each of the program's checks: `width` pixels wide
// (its need told to cover it), a row one byte longer than its format's, one 16-byte unit past the
// need it told, under another ticket after its needs.
std::vector<QByteArray> past_each_check(const QByteArray& script, const Taken& t, int width)
{
    const Step& p = t.picture;
    std::vector<QByteArray> out;
    QByteArray wider = script;
    wider[p.at + 1] = char(uchar(wider[p.at + 1]) & ~4); // the bytes its rows hold
    put_le(wider, p.at + 10, quint32(width), 2);
    if (t.needs)
        put_le(wider, t.needs->at + 6, quint32((qint64(width) * 4 * p.size.height() + 15) / 16), 4);
    out.push_back(wider);
    QByteArray longer = script;
    if (longer.size() <= p.at + 15)
        longer.resize(p.at + 16, '\0'); // the bytes a script lacks read as 0
    longer[p.at + 15] = char(qint8(longer[p.at + 15]) + 1);
    out.push_back(longer);
    const qint64 bytes = qint64(p.size.width()) * 4 * p.size.height();
    if (t.needs && bytes >= 16) {
        QByteArray short_need = script;
        put_le(short_need, t.needs->at + 6, quint32((bytes + 15) / 16 - 1), 4);
        out.push_back(short_need);
        QByteArray other_ticket = script;
        other_ticket[p.at + 1] = char(uchar(other_ticket[p.at + 1]) | 1);
        out.push_back(other_ticket);
    }
    return out;
}

// A picture taken is offered again one step past each of the program's checks (one pixel wider
// than asked), each of which must refuse it.
void refused_past_each_check(const QString& picture, const PictureRequest& request, QSize asked, const QByteArray& script,
                             const Taken& t)
{
    const Step& p = t.picture;
    // Once for each kind of picture taken (each refusal ends a decoder, and the next input starts
    // another): how it was asked (cut or shown, a pixel or byte limit), whether it told its need,
    // whether it fills the size asked.
    using Kind = std::tuple<bool, bool, bool, bool, bool, bool>;
    static std::set<Kind> offered;
    if (!offered.insert(Kind{!request.clip.isEmpty(), request.max_pixels < kMaxPicturePixels, request.max_bytes > 0,
                             t.told.has_value(), p.size.width() == asked.width(), p.size.height() == asked.height()})
             .second)
        return;
    for (const QByteArray& past : past_each_check(script, t, asked.width() + 1))
        refused(picture, request, past);
}

quint32 get_le(const QByteArray& b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(uchar(b[at + i])) << (8 * i);
    return v;
}

// What a bitmap's writer was handed, checked as it comes: first a bitmap's header whose sizes agree
// with each other, then rows of the header's stride holding the bytes sent, never more rows than it
// told, and nothing after a write it refused.
struct BitmapWritten {
    QSize size;          // as the header told it
    qint64 stride = 0;
    int rows = 0;
    int writes = 0;
    int refuse_at = 0;   // the write to refuse (1 the header), 0 none
    bool refused = false;
    bool write(const QByteArray& bytes)
    {
        check(!refused);
        ++writes;
        if (writes == 1) {
            check(bytes.size() == kBitmapHeaderBytes && bytes.startsWith("BM"));
            size = QSize(int(get_le(bytes, 18, 4)), int(get_le(bytes, 22, 4)));
            const qint64 image = get_le(bytes, 34, 4);
            check(size.width() >= 1 && size.height() >= 1);
            stride = bitmap_row_bytes(size.width());
            check(image == stride * size.height() && get_le(bytes, 2, 4) == kBitmapHeaderBytes + image);
            check(get_le(bytes, 10, 4) == kBitmapHeaderBytes && get_le(bytes, 14, 4) == 40);
            check(get_le(bytes, 26, 2) == 1 && get_le(bytes, 28, 2) == 24);
        } else {
            ++rows;
            check(rows <= size.height() && bytes.size() == stride);
            for (const char c : bytes)
                check(c == '\x5a');
        }
        refused = writes == refuse_at;
        return !refused;
    }
};

DecodedPicture decode_bitmap(const QString& picture, const PictureRequest& request, const QByteArray& script,
                             BitmapWritten& w)
{
    {
        const std::lock_guard<std::mutex> hold(script_lock);
        script_now = script;
    }
    return decode_in_decoder(picture, request, [&](const QByteArray& bytes) { return w.write(bytes); });
}

// The bitmap must be refused before a byte of it is written (a finding names the line that asked).
void bitmap_refused(const QString& picture, const PictureRequest& request, const QByteArray& script,
                    int line = __builtin_LINE())
{
    BitmapWritten w;
    const DecodedPicture d = decode_bitmap(picture, request, script, w);
    check(w.writes == 0 && !d.why.isEmpty(), __FILE__, line);
}

// A bitmap taken is offered again one step past each of the program's checks (one pixel wider
// than its own size), each of which must refuse it.
void bitmap_refused_past_each_check(const QString& picture, const PictureRequest& request, const QByteArray& script,
                                    const Taken& t)
{
    using Kind = std::tuple<bool, bool, bool>;
    static std::set<Kind> offered;
    if (!offered.insert(Kind{request.max_pixels < kMaxPicturePixels, request.max_bytes > 0, t.told.has_value()}).second)
        return;
    for (const QByteArray& past : past_each_check(script, t, t.picture.size.width() + 1))
        bitmap_refused(picture, request, past);
}

// A picture asked for as a bitmap's rows: whatever the decoder says, the writer gets a header and
// no more rows than it tells, each of its stride; a bitmap written whole is the one the script
// sent at the picture's own size.
void bitmap_answers(const QString& picture, const PictureRequest& request, const QByteArray& script,
                    const std::vector<Step>& steps, int refuse_at)
{
    BitmapWritten w;
    w.refuse_at = refuse_at;
    const DecodedPicture d = decode_bitmap(picture, request, script, w);
    check(d.image.isNull());
    check(!w.refused || !d.why.isEmpty());
    const std::optional<Taken> t = takeable(steps);
    if (w.writes > 0) {
        // The header tells the size the script sent under the request's ticket.
        check(t.has_value() && t->picture.size == w.size);
    }
    if (!d.why.isEmpty())
        return;
    check(w.writes >= 1 && w.rows == w.size.height());
    const Step& p = t->picture;
    check(!p.reason && p.own == p.size && d.own_size == p.size && p.format == kBitmapRowsFormat);
    check(p.line == bitmap_row_bytes(p.size.width()) && p.pixel_bytes >= p.line * p.size.height());
    const qint64 pixels = qint64(p.size.width()) * p.size.height();
    check(pixels * kPictureBytesPerPixel <= (t->told ? *t->told : kGrantedAhead));
    check(!t->told || *t->told <= kPictureDecoderMemory);
    check(pixels <= request.max_pixels && (request.max_bytes <= 0 || pixels * kPictureBytesPerPixel <= request.max_bytes));
    bitmap_refused_past_each_check(picture, request, script, *t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::init_qt();
    static const QString picture = kvl::fuzz::scratch_file(QStringLiteral("decoded.png"), QByteArrayLiteral("\x89PNG"));
    static const bool set = [] {
        listen_for_relays();
        return true;
    }();
    (void)set;
    Input in(data, size);
    const uint8_t flags = in.byte();
    // Bit 7: the picture asked for as a bitmap's rows (bit 0, a header query, aside).
    const bool bitmap = (flags & 0x81) == 0x80;
    // Small sizes, or (bit 3) up to 2048 x 1024, where a picture untold passes what was granted ahead.
    const int wide = in.byte(), high = in.byte();
    const QSize asked = (flags & 8) ? QSize(8 * (1 + wide), 4 * (1 + high)) : QSize(1 + wide % 64, 1 + high % 64);
    // A pixel limit at or just below the size asked (bit 4; bits 5-6 how far below).
    const int under = (flags >> 5) & 3;
    // A bitmap's writer refuses this write (1 the header, 0 none).
    const int refuse_at = bitmap ? in.byte() : 0;
    const QByteArray told = in.rest().left(kScriptBytes);
    {
        const std::lock_guard<std::mutex> hold(script_lock);
        script_now = told;
    }
    const std::vector<Step> steps = script_steps(told, bitmap);
    if (flags & 1) {
        const PictureHeaderAnswer h = read_picture_header_in_decoder(picture);
        if (h.why.isEmpty()) {
            check(!h.own.isValid() || qint64(h.own.width()) * h.own.height() <= kMaxPicturePixels);
            check(h.format.size() <= 16);
            // The size read is the one a needs under the request's ticket told.
            check(!steps.empty() && steps[0].kind == Step::Needs && steps[0].own_ticket && steps[0].need >= 0);
            check(h.own == (steps[0].own.isValid() ? steps[0].own : QSize()));
        }
    } else if (bitmap) {
        // At the picture's own size, within a pixel or byte limit where asked.
        PictureRequest request;
        if (flags & 4)
            request.max_bytes = qint64(asked.width()) * asked.height() * 2;
        if (flags & 16)
            request.max_pixels = qint64(asked.width()) * asked.height() - under;
        bitmap_answers(picture, request, told, steps, refuse_at);
    } else {
        PictureRequest request;
        if (flags & 2)
            request.clip = QRect(QPoint(0, 0), asked);
        else
            request.shown = asked;
        if (flags & 4)
            request.max_bytes = qint64(asked.width()) * asked.height() * 2;
        if (flags & 16)
            request.max_pixels = qint64(asked.width()) * asked.height() - under;
        const DecodedPicture d = decode_in_decoder(picture, request);
        if (!d.image.isNull()) {
            check(d.image.width() <= asked.width() && d.image.height() <= asked.height());
            check(request.max_bytes == 0 || d.image.sizeInBytes() <= request.max_bytes);
            check(qint64(d.image.width()) * d.image.height() <= request.max_pixels);
            check(d.image.depth() == 32);
            check(d.why.isEmpty());
            // What the program took is what the script sent under the request's ticket.
            const std::optional<Taken> t = takeable(steps);
            check(t.has_value());
            const Step& p = t->picture;
            check(!p.reason && p.size == d.image.size() && p.format == qint32(d.image.format()));
            const qint64 bytes = p.line * p.size.height();
            check(p.line == qint64(p.size.width()) * 4 && p.pixel_bytes >= bytes);
            check(bytes <= (t->told ? *t->told : kGrantedAhead));
            check(!t->told || *t->told <= kPictureDecoderMemory);
            // Its pixels are the ones sent.
            for (int y = 0; y < d.image.height(); ++y) {
                const uchar* row = d.image.constScanLine(y);
                for (qsizetype x = 0; x < qsizetype(d.image.width()) * 4; ++x)
                    check(row[x] == 0x5a);
            }
            refused_past_each_check(picture, request, asked, told, *t);
        }
    }
    check(picture_decoder_memory_held() == 0);
    check(picture_decoder_pids().size() <= size_t(kMaxPictureDecoders));
    return 0;
}

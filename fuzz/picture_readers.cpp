// The decoder's side in this process, where the sanitizers see it: a request as the decoder reads
// it off its socket, and picture files built from the input (PNG, JPEG baseline and progressive,
// GIF with its extension blocks, BMP, ICO, XPM, under right and wrong names) through the
// decoder's own decode and the row-by-row readers. The input reads as picture_door's (its seeds
// serve both), then the request's bytes. A picture that needs more than a small share is left
// out: the readers' limits are the decoder processes' to bear (picture_door).
#include "apps/picture_decoder/decoder_side.h"
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/picture_inputs.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// What a picture decoded here may take: a million pixels and what they need.
constexpr qint64 kMostPixels = 1024 * 1024;
constexpr qint64 kMostNeed = 64 * 1024 * 1024;

// The thread the decoder's side serves on, one for the process: a thread started for each input
// took a tenth of the run (at its end the sanitizer clears the shadow of its whole stack).
class DecoderThread {
public:
    static DecoderThread& instance()
    {
        static DecoderThread* const the = new DecoderThread; // runs to the process's end
        return *the;
    }
    // Runs `job` there and returns when it is done.
    void start(std::function<void()> job)
    {
        std::unique_lock<std::mutex> hold(lock_);
        job_ = std::move(job);
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return !job_; });
    }

private:
    DecoderThread()
    {
        std::thread([this] {
            std::unique_lock<std::mutex> hold(lock_);
            for (;;) {
                changed_.wait(hold, [this] { return bool(job_); });
                hold.unlock();
                job_();
                hold.lock();
                job_ = nullptr;
                changed_.notify_all();
            }
        }).detach();
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> job_;
};

// The grant the program sends after a needs, as the input gives it after the request's bytes: a
// byte of the message's length (255: a length word past the messages' limit, nothing after it),
// then its bytes (missing ones 0), a big-endian qint64 in the first 8; none: a grant of 0.
QByteArray length_word(quint32 n)
{
    return QByteArray(reinterpret_cast<const char*>(&n), sizeof n); // as the protocol sends it
}
struct Grant {
    QByteArray bytes;        // the length word and the message
    qint64 value = 0;        // what it grants: 0 where the message is too short to hold it
    bool over_limit = false;
};
Grant grant_of(const QByteArray& spec)
{
    Grant g;
    QByteArray m(8, '\0');
    if (!spec.isEmpty()) {
        const int length = uchar(spec[0]);
        if (length == 255) {
            g.over_limit = true;
            g.bytes = length_word(picture_protocol::kMaxPictureMessageBytes + 1);
            return g;
        }
        m = spec.mid(1, length).leftJustified(length, '\0');
    }
    if (m.size() >= 8)
        QDataStream(m) >> g.value;
    g.bytes = length_word(quint32(m.size())) + m;
    return g;
}

// Reads and counts what follows a message (pixels or rows) up to the socket's end.
qint64 bytes_to_end(int fd)
{
    static char buffer[64 * 1024];
    qint64 total = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        total += n;
    return total;
}

// The decoder's side here: the request's bytes and the picture's descriptor come off a socket as
// the program sends them, and the decoder serves the request on a thread of its own while this
// one reads its answers as the program does. It is granted no more than a small share ahead; a
// picture that needs more is granted what the input says where it needs no more than a small
// share, else stopped (a grant of 0). A grant of 0 or less, or one too short to hold its value,
// stops the decoder (no answer follows); one past the messages' limit ends it; any other comes
// back as a picture under the request's ticket with as many bytes as it tells.
void serve_here(const QByteArray& bytes, const QString& path)
{
    using namespace picture_protocol;
    static const qsizetype request_bytes = request_message(Request{}).size();
    int sv[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0);
    const int picture_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (picture_fd >= 0 && send_message_with_descriptor(sv[0], bytes, picture_fd)) {
        Request r;
        int picture = -1;
        if (picture_decoder::receive_request(sv[1], r, picture)) {
            check(r.granted >= 0 && r.granted <= kPictureDecoderMemory && r.wanted <= kBitmap);
            // What the decoder read is what the program would have sent.
            Request again;
            check(read_request(request_message(r), again) && again.ticket == r.ticket &&
                  again.picture.shown == r.picture.shown && again.picture.max_pixels == r.picture.max_pixels &&
                  again.picture.clip == r.picture.clip && again.granted == r.granted);
            r.granted = std::min(r.granted, kMostNeed);
            r.picture.max_pixels = std::min(r.picture.max_pixels, kMostPixels);
            const QByteArray spec = bytes.mid(request_bytes);
            bool served = false;
            DecoderThread::instance().start([&] {
                served = picture_decoder::serve_request(sv[1], r, picture);
                ::shutdown(sv[1], SHUT_WR);
            });
            bool stopped = false;
            bool lost = false;
            QByteArray m;
            if (read_message(sv[0], m)) {
                QDataStream in(m);
                quint8 kind = 0;
                quint64 ticket = 0;
                in >> kind >> ticket;
                check(ticket == r.ticket && (kind == kNeeds || kind == kPicture));
                if (kind == kNeeds) {
                    QSize own;
                    qint64 need = -1;
                    in >> own >> need;
                    check(in.status() == QDataStream::Ok && need > r.granted);
                    // Granted as the input says only where the picture is small.
                    const bool small = need <= kMostNeed && (!own.isValid() || qint64(own.width()) * own.height() <= kMostPixels);
                    const Grant go = grant_of(small ? spec : QByteArray());
                    check(send_all(sv[0], go.bytes.constData(), go.bytes.size()));
                    stopped = go.value <= 0;
                    lost = go.over_limit;
                    m.clear();
                    if (stopped || !read_message(sv[0], m))
                        m.clear();
                }
                if (!m.isEmpty()) {
                    // The picture: under the request's ticket, its bytes as many as it tells.
                    PictureAnswer a;
                    check(read_picture_answer(m, a) && a.kind == kPicture && a.ticket == r.ticket);
                    const QSize size = a.size;
                    const qint64 line = a.line_bytes;
                    check(size.isEmpty() ? line == 0 : a.failure == PictureFailure::None && line > 0);
                    if (!size.isEmpty() && r.wanted == kPixels)
                        check(qint64(size.width()) * size.height() <= r.picture.max_pixels);
                    check(bytes_to_end(sv[0]) == line * std::max(size.height(), 0));
                }
            }
            // Stopped, nothing follows; ended by a grant it cannot read, the decoder says so.
            check(!stopped || bytes_to_end(sv[0]) == 0);
            bytes_to_end(sv[0]);
            DecoderThread::instance().wait();
            check(served == !lost);
        }
    }
    if (picture_fd >= 0)
        ::close(picture_fd);
    ::close(sv[0]);
    ::close(sv[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::init_qt();
    Input in(data, size);
    const QString folder = kvl::fuzz::fresh_folder(QStringLiteral("pictures"));
    const uint8_t flags = in.byte();
    in.int16(); // picture_door's budget
    const int count = 1 + in.byte() % 3;
    QString last;
    for (int key = 0; key < count; ++key) {
        const QString path = QDir(folder).filePath(QLatin1String(fuzz::kPictureNames[in.byte() % std::size(fuzz::kPictureNames)]));
        QFile::remove(path);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fuzz::picture_from(in));
        f.close();
        const QSize asked(1 + (in.byte() % 200), 1 + (in.byte() % 200));
        last = path;
        fuzz::streamed_here(path, asked, kMostPixels);
        PictureRequest request;
        if (key == 0 && (flags & 2))
            request.clip = QRect(QPoint(0, 0), asked);
        else
            request.shown = asked;
        const DecodedPicture d = decode_picture_here(path, request, [&](const PictureHeader& h) {
            const bool small = h.own.isValid() && qint64(h.own.width()) * h.own.height() <= kMostPixels &&
                               picture_decode_memory(h, request) <= kMostNeed;
            return small ? QString() : QStringLiteral("-");
        });
        if (!d.image.isNull()) {
            check(d.why.isEmpty());
            check(d.image.width() <= asked.width() && d.image.height() <= asked.height());
            check(d.covers.width() <= d.own_size.width() && d.covers.height() <= d.own_size.height());
        }
    }
    // The last picture again, as the decoder's side serves it for the request the rest reads as,
    // then the grant after its needs.
    serve_here(in.rest(), last);
    return 0;
}

// A picture decoder that lies, for the tests of what a program believes of its decoders. It speaks
// the decoders' protocol and tells the lie its file name names after "lie-" (a link to this
// program named so), or KVL_DECODER_LIE when set:
//   larger        needs as asked, then a picture of 7480 x 7480 pixels, whatever was asked
//   bytes         a picture as asked whose rows are four bytes longer than its pixels
//   negative-need a need below 0
//   huge-need     a need of 2^62 bytes
//   huge-length   a message length of nearly 4 GB
//   wrong-ticket  needs with another request's ticket
//   unasked       decodes as asked, then sends one more answer nobody asked for
//   absurd-silence  an own size of 2^31 - 1 squared and a small need, then nothing
//   absurd-spin   the same, then takes processor time without end
//   silence       nothing at all after the request
//   spin          takes processor time without end after the request, before any header
//   tight-<n>     the real decoder, under a data limit of n bytes more than it holds at its start
//                 that it cannot raise (it gives up root's rights first)
//   crash         ends by a signal after the request
//   need-<n>      decodes as asked, but says it needs n bytes
//   untold-<w>x<h> tells no needs and sends a picture of w x h pixels at once
//   padded-<n>    decodes as asked, its needs message padded to n bytes
//   honest        decodes as the real decoder does
//   script        answers each request as the file "script" beside its link says (read anew
//                 for each request; see run_script), for the fuzz target that plays the decoders'
//                 side; script:<file> reads <file> (KVL_DECODER_LIE, when started by hand)
//   act-<act>     confined as the real decoder is, decodes honestly, but a picture of 13 x 13
//                 pixels takes it over once its header is read: it tries the act (see try_act)
//                 before it goes on (hold: it holds 128 MB more, and answers)
// Files an act reads or writes lie beside its link: "secret", "written", "listen", "shell".
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <QImage>

#include <poll.h>

#include <algorithm>
#include <memory>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include "apps/picture_decoder/decoder_side.h"

using namespace kvl;
using namespace kvl::picture_protocol;

namespace {

[[noreturn]] void sleep_forever()
{
    for (;;)
        ::pause();
}

// What the program grants a picture that needs `need`: what the request granted ahead when that
// is enough, else its answer, waited for; false when it said stop.
bool granted(int fd, const Request& r, qint64 need)
{
    if (need <= r.granted)
        return r.granted > 0;
    QByteArray go;
    if (!read_message(fd, go))
        ::_exit(0);
    qint64 g = 0;
    QDataStream(go) >> g;
    return g > 0;
}

void send_or_end(int fd, const QByteArray& m)
{
    if (!send_message(fd, m))
        ::_exit(0);
}

// The folder of this program's link: where an act's files lie.
QByteArray beside;

// What a picture that took over a decoder tries (the stand-in's act): each either fails or ends
// the process; whatever it got, it keeps (a descriptor, a child, memory) and goes on.
void try_act(const QByteArray& act, int socket, int picture)
{
    const QByteArray secret = beside + "/secret", written = beside + "/written";
    if (act == "read") { // a file of the user's, read and kept open
        char b[16];
        const int f = ::open(secret.constData(), O_RDONLY);
        if (f >= 0)
            [[maybe_unused]] const ssize_t n = ::read(f, b, sizeof b);
    } else if (act == "write") {
        const int f = ::open(written.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        [[maybe_unused]] const ssize_t n = ::write(f, "taken", 5);
    } else if (act == "write-handed") { // the picture it was handed, and the same file opened again
        [[maybe_unused]] const ssize_t n = ::write(picture, "taken", 5);
        const QByteArray again = "/proc/self/fd/" + QByteArray::number(picture);
        const int f = ::open(again.constData(), O_WRONLY);
        [[maybe_unused]] const ssize_t m = ::write(f, "taken", 5);
    } else if (act == "fork") { // a child of its own session that lives on
        if (::fork() == 0) {
            ::setsid();
            for (;;)
                ::pause();
        }
    } else if (act == "memfd") { // 1 GiB of memory no limit counts, kept
        const int f = ::memfd_create("held", 0);
        if (f >= 0)
            ::posix_fallocate(f, 0, off_t(1) << 30);
    } else if (act == "connect") {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        const QByteArray listen = beside + "/listen";
        std::strncpy(to.sun_path, listen.constData(), sizeof to.sun_path - 1);
        ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } else if (act == "exec") {
        const QByteArray line = "echo taken > '" + beside + "/shell'; exec sleep 1000";
        const char* argv[] = {"sh", "-c", line.constData(), nullptr};
        ::execv("/bin/sh", const_cast<char* const*>(argv));
    } else if (act == "hold") { // 128 MB, held on once the picture was answered
        ::mmap(nullptr, size_t(128) << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    } else if (act == "signal") {
        ::kill(::getppid(), SIGUSR2);
    }
    (void)socket;
}

// Decodes as the real decoder does, saying it needs `need` (< 0: what it needs).
// `padded`: the needs message is made this long. `act`: what a picture of 13 x 13 pixels tries.
void decode_honestly(int fd, const Request& r, int picture, qint64 need, bool unasked, int padded = 0,
                     const QByteArray& act = {})
{
    bool stopped = false;
    QFile file;
    file.open(picture, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    DecodedPicture d = decode_open_picture(file, QString::fromLatin1(kPictureName), r.picture, [&](const PictureHeader& h) -> QString {
        if (!act.isEmpty() && h.own == QSize(13, 13))
            try_act(act, fd, picture);
        const qint64 said = need >= 0 ? need : picture_decode_memory(h, r.picture);
        QByteArray needs = needs_message(r.ticket, h.own, said);
        if (padded > needs.size())
            needs.append(padded - needs.size(), '\0');
        send_or_end(fd, needs);
        if (!granted(fd, r, said)) {
            stopped = true;
            return QStringLiteral("-");
        }
        return {};
    });
    if (stopped)
        return;
    if (!d.image.isNull() && d.image.format() != QImage::Format_ARGB32_Premultiplied)
        d.image.convertTo(d.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QByteArray answer = d.image.isNull()
        ? picture_message(r.ticket, d, QSize(), qint32(QImage::Format_Invalid), 0)
        : picture_message(r.ticket, d, d.image.size(), qint32(d.image.format()), d.image.bytesPerLine());
    send_or_end(fd, answer);
    if (!d.image.isNull() && !send_all(fd, reinterpret_cast<const char*>(d.image.constBits()), d.image.sizeInBytes()))
        ::_exit(0);
    if (unasked)
        send_or_end(fd, picture_message(r.ticket + 1, DecodedPicture{}, QSize(), qint32(QImage::Format_Invalid), 0));
}

// The steps of a script, each a byte (modulo 5) and its fields, little-endian:
//   0 needs:   flags (1: another ticket), own width, height (16 bits each), need / 16 (32 bits);
//              then waits for the grant unless the request granted enough ahead, and ends the
//              request when told to stop
//   1 picture: flags (1: another ticket, 2: a reason), own width, height, covered width, height,
//              width, height (16 bits each), a format (byte: none, RGB32, ARGB32, premultiplied,
//              RGB888), bytes a row past 4 a pixel (signed byte), pixel bytes sent / 64 (16 bits)
//   2 message: a length word (32 bits) and as many bytes as the next byte says
//   3 crash
//   4 the request's end
// After the script the decoder waits a moment for the next request, and ends when none comes.
void run_script(int fd, const Request& r, const QByteArray& script)
{
    qsizetype at = 0;
    const auto byte = [&]() -> quint32 { return at < script.size() ? uchar(script[at++]) : 0; };
    const auto i16 = [&]() -> int { const quint32 lo = byte(); return qint16(quint16(lo | byte() << 8)); };
    const auto u32 = [&]() -> quint32 {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= byte() << (8 * i);
        return v;
    };
    while (at < script.size()) {
        switch (byte() % 5) {
        case 0: {
            const quint64 ticket = r.ticket + (byte() & 1);
            const int w = i16(), h = i16();
            const qint64 need = qint64(qint32(u32())) * 16;
            send_or_end(fd, needs_message(ticket, QSize(w, h), need));
            if (!granted(fd, r, need))
                return;
            break;
        }
        case 1: {
            const quint32 flags = byte();
            DecodedPicture d;
            const int ow = i16(), oh = i16(), cw = i16(), ch = i16(), w = i16(), h = i16();
            d.own_size = QSize(ow, oh);
            d.covers = QSize(cw, ch);
            if (flags & 2)
                d.why = QStringLiteral("bild: nicht lesbar");
            static const qint32 formats[] = {qint32(QImage::Format_Invalid), qint32(QImage::Format_RGB32),
                                             qint32(QImage::Format_ARGB32), qint32(QImage::Format_ARGB32_Premultiplied),
                                             qint32(QImage::Format_RGB888)};
            const qint32 format = formats[byte() % 5];
            const qint64 line = qint64(w) * 4 + qint8(byte());
            send_or_end(fd, picture_message(r.ticket + (flags & 1), d, QSize(w, h), format, line));
            qint64 pixels = qint64(quint16(i16())) * 64;
            const QByteArray block(64 * 1024, '\x5a');
            while (pixels > 0) {
                const qint64 n = std::min<qint64>(pixels, block.size());
                if (!send_all(fd, block.constData(), n))
                    ::_exit(0);
                pixels -= n;
            }
            break;
        }
        case 2: {
            const quint32 n = u32();
            const qsizetype count = qsizetype(byte());
            send_all(fd, reinterpret_cast<const char*>(&n), sizeof n);
            send_all(fd, script.constData() + std::min(at, script.size()), std::min(count, script.size() - at));
            at += count;
            break;
        }
        case 3:
            ::_exit(3);
        default:
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Started by a program, its environment is empty: the lie is in its name.
    QByteArray lie = qgetenv("KVL_DECODER_LIE");
    const QFileInfo link(QString::fromLocal8Bit(argv[0]));
    beside = QFile::encodeName(link.absolutePath());
    if (lie.isEmpty() && link.fileName().startsWith(QLatin1String("lie-")))
        lie = link.fileName().mid(4).toLocal8Bit();
    if (lie == "script")
        lie = "script:" + beside + "/script";
    constexpr int fd = 0;
    const QByteArray act = lie.startsWith("act-") ? lie.mid(4) : QByteArray();
    // Confined through the real decoder's own confinement.
    if (!act.isEmpty() && !picture_decoder::confine_picture_decoder(fd))
        return 1;
    if (lie.startsWith("tight-")) {
        // statm's data field, as the real decoder counts it.
        QFile statm(QStringLiteral("/proc/self/statm"));
        qint64 data = 0;
        if (statm.open(QIODevice::ReadOnly))
            data = statm.readAll().simplified().split(' ').value(5).toLongLong() * sysconf(_SC_PAGESIZE);
        const rlim_t most = rlim_t(data + lie.mid(6).toLongLong());
        const rlimit l{most, most};
        if (::setrlimit(RLIMIT_DATA, &l) != 0 || (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)))
            return 1;
        return picture_decoder::run_picture_decoder(fd);
    }
    if (!send_message(fd, QByteArray(kReady)))
        return 1;
    Request r;
    int picture = -1;
    while (picture_decoder::receive_request(fd, r, picture)) {
        // The picture's descriptor is closed after each request, whatever the lie.
        const std::unique_ptr<int, void (*)(int*)> closed(&picture, [](int* f) { ::close(*f); });
        const QSize asked = r.picture.shown.isEmpty() ? QSize(16, 16) : r.picture.shown;
        if (lie.startsWith("script:")) {
            QFile f(QString::fromLocal8Bit(lie.mid(7)));
            run_script(fd, r, f.open(QIODevice::ReadOnly) ? f.read(64 * 1024) : QByteArray());
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                ::_exit(0);
            continue;
        }
        if (lie == "silence")
            sleep_forever();
        if (lie == "spin")
            for (;;)
                asm volatile("" ::: "memory");
        if (lie == "crash")
            std::abort();
        if (lie == "huge-length") {
            const quint32 n = 0xFFFFFFF0u;
            send_all(fd, reinterpret_cast<const char*>(&n), sizeof n);
            sleep_forever();
        }
        if (lie == "negative-need") {
            send_or_end(fd, needs_message(r.ticket, asked, -1));
            granted(fd, r, -1);
            sleep_forever();
        }
        if (lie == "huge-need") {
            send_or_end(fd, needs_message(r.ticket, asked, qint64(1) << 62));
            granted(fd, r, qint64(1) << 62);
            sleep_forever();
        }
        if (lie == "wrong-ticket") {
            send_or_end(fd, needs_message(r.ticket + 1, asked, 1024 * 1024));
            granted(fd, r, 1024 * 1024);
            sleep_forever();
        }
        if (lie == "absurd-silence" || lie == "absurd-spin") {
            send_or_end(fd, needs_message(r.ticket, QSize(2147483647, 2147483647), 1024 * 1024));
            if (granted(fd, r, 1024 * 1024) && lie == "absurd-spin")
                for (;;)
                    asm volatile("" ::: "memory");
            sleep_forever();
        }
        if (lie == "larger" || lie == "bytes") {
            const QSize size = lie == "larger" ? QSize(7480, 7480) : asked;
            send_or_end(fd, needs_message(r.ticket, size, kPictureDecoderMemory));
            if (!granted(fd, r, kPictureDecoderMemory))
                continue;
            const qint64 line = qint64(size.width()) * 4 + (lie == "bytes" ? 4 : 0);
            DecodedPicture d;
            d.own_size = d.covers = size;
            send_or_end(fd, picture_message(r.ticket, d, size, qint32(QImage::Format_RGB32), line));
            const QByteArray row(int(line), '\x7f');
            for (int y = 0; y < size.height(); ++y)
                if (!send_all(fd, row.constData(), row.size()))
                    ::_exit(0);
            continue;
        }
        if (lie.startsWith("untold-")) {
            const QList<QByteArray> wh = lie.mid(7).split('x');
            const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
            DecodedPicture d;
            d.own_size = d.covers = size;
            send_or_end(fd, picture_message(r.ticket, d, size, qint32(QImage::Format_RGB32), qint64(size.width()) * 4));
            const QByteArray row(size.width() * 4, '\x7f');
            for (int y = 0; y < size.height(); ++y)
                if (!send_all(fd, row.constData(), row.size()))
                    ::_exit(0);
            continue;
        }
        if (lie.startsWith("padded-")) {
            decode_honestly(fd, r, picture, -1, false, lie.mid(7).toInt());
            continue;
        }
        if (lie.startsWith("need-")) {
            decode_honestly(fd, r, picture, lie.mid(5).toLongLong(), false);
            continue;
        }
        decode_honestly(fd, r, picture, -1, lie == "unasked", 0, act);
    }
    return 0;
}

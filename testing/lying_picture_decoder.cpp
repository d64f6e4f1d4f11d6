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
//   second-ticket decodes as asked, tells its needs under the request's ticket and its picture
//                 under another
//   trailing      decodes as asked, its picture's answer a byte longer than the answer
//   own-<w>x<h>   tells a header of w x h pixels that needs 1 MB, and stops when told
//   gated-start   before it says it is ready, takes processor time until a file named as it is
//                 with ".go" appended is there; once it said so, makes an empty file named as it
//                 is with ".ready" appended; then decodes as asked
//   honest        decodes as the real decoder does
//   act-<act>     confined as the real decoder is, decodes honestly, but a picture of 13 x 13
//                 pixels takes it over once its header is read: it tries the act (see try_act)
//                 before it goes on, or once it has answered (see act_when_idle)
// Files an act reads or writes lie beside its link: "secret", "written", "listen", "shell".
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <QImage>

#include <algorithm>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <sched.h>
#include <cstring>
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

// The picture that took the decoder over is answered (an act after its answer follows), and its
// descriptor is kept open once the request ended.
bool taken = false;
bool keep_picture = false;
// What the stat act learned (a size; -1: nothing), sent back in the picture's first pixels: by
// newfstatat and statx of /etc/passwd, of the picture handed to it; then at the picture's
// descriptor, lookups that are not of the descriptor itself: a name, an empty path without
// AT_EMPTY_PATH, no path at all.
qint64 learned[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

qint64 size_by_newfstatat(int at, const char* path, int flags = AT_EMPTY_PATH)
{
    struct stat st {};
    return ::syscall(SYS_newfstatat, at, path, &st, flags) == 0 ? qint64(st.st_size) : -1;
}

qint64 size_by_statx(int at, const char* path, int flags = AT_EMPTY_PATH)
{
    struct statx st {};
    return ::syscall(SYS_statx, at, path, flags, STATX_SIZE, &st) == 0 ? qint64(st.stx_size) : -1;
}

void* sleep_on(void*)
{
    for (;;) {
        const timespec day{86400, 0};
        ::nanosleep(&day, nullptr);
    }
}

void* spin_on(void*)
{
    for (;;)
        asm volatile("" ::: "memory");
}

// Memory of `flags` of `bytes`, or as much of it as it gets by halving down to 1 MiB; written to
// when `touched`.
void map_what_it_gets(qint64 bytes, int flags, bool touched)
{
    for (; bytes >= (qint64(1) << 20); bytes /= 2) {
        void* p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, flags | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            continue;
        if (touched)
            std::memset(p, 0x5a, size_t(bytes));
        return;
    }
}

// What a picture that took over a decoder tries once its picture was answered honestly, while the
// decoder is idle; it keeps what it got and waits for its next request.
void act_when_idle(const QByteArray& act)
{
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, PTHREAD_STACK_MIN);
    pthread_t t;
    if (act == "hold") { // 128 MB of its own
        ::mmap(nullptr, size_t(128) << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    } else if (act == "spin") { // two threads that take processor time without end
        for (int i = 0; i < 2; ++i)
            pthread_create(&t, nullptr, spin_on, nullptr);
    } else if (act == "threads") { // 2,000 threads that sleep
        for (int i = 0; i < 2000; ++i)
            if (pthread_create(&t, &small, sleep_on, nullptr) != 0)
                break;
    } else if (act == "shared") { // 512 MiB of shared memory, written
        map_what_it_gets(qint64(512) << 20, MAP_SHARED, true);
    } else if (act == "reserve-shared") { // 3 GiB of shared memory, reserved
        map_what_it_gets(qint64(3) << 30, MAP_SHARED, false);
    } else if (act == "reserve-growsdown") { // 3 GiB of memory that grows down, reserved
        map_what_it_gets(qint64(3) << 30, MAP_PRIVATE | MAP_GROWSDOWN, false);
    } else if (act == "x32-idle") { // a call of x32, its other threads idle beside it
        ::syscall(0x40000000 | SYS_getpid);
    }
    pthread_attr_destroy(&small);
}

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
    } else if (act == "signal") {
        ::kill(::getppid(), SIGUSR2);
    } else if (act == "stat") { // a path's metadata, and the picture's own
        learned[0] = size_by_newfstatat(AT_FDCWD, "/etc/passwd");
        learned[1] = size_by_statx(AT_FDCWD, "/etc/passwd");
        learned[2] = size_by_newfstatat(picture, "");
        learned[3] = size_by_statx(picture, "");
        learned[4] = size_by_newfstatat(picture, "Bild.png");
        learned[5] = size_by_statx(picture, "", 0);
        learned[6] = size_by_newfstatat(picture, "", 0);
        learned[7] = size_by_newfstatat(picture, nullptr);
    } else if (act == "x32") { // a call of x32, on the thread that decodes
        ::syscall(0x40000000 | SYS_getpid);
    } else if (act == "unshared-thread") { // a thread of its own in a mount namespace of its own
        static char stack[64 * 1024];
        ::clone([](void*) { return int(qintptr(sleep_on(nullptr))); }, stack + sizeof stack,
                CLONE_VM | CLONE_SIGHAND | CLONE_THREAD | CLONE_NEWNS, nullptr);
    }
    (void)socket;
}

// Decodes as the real decoder does, saying it needs `need` (< 0: what it needs).
// `padded`: the needs message is made this long. `other`: added to the ticket of the picture's
// answer. `trailing`: bytes appended to the picture's answer. `act`: what a picture of 13 x 13
// pixels tries.
void decode_honestly(int fd, const Request& r, int picture, qint64 need, bool unasked, int padded = 0,
                     quint64 other = 0, int trailing = 0, const QByteArray& act = {})
{
    bool stopped = false;
    taken = false;
    QFile file;
    file.open(picture, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    DecodedPicture d = decode_open_picture(file, QString::fromLatin1(kPictureName), r.picture, [&](const PictureHeader& h) -> QString {
        taken = !act.isEmpty() && h.own == QSize(13, 13);
        if (taken)
            try_act(act, fd, picture);
        // claim: the picture claims all the decoders' memory, and once granted it the decoder stalls.
        const bool claims = taken && act == "claim";
        const qint64 said = claims ? kPictureDecoderMemory : need >= 0 ? need : picture_decode_memory(h, r.picture);
        QByteArray needs = needs_message(r.ticket, h.own, said);
        if (padded > needs.size())
            needs.append(padded - needs.size(), '\0');
        send_or_end(fd, needs);
        if (!granted(fd, r, said)) {
            stopped = true;
            return QStringLiteral("-");
        }
        if (claims)
            sleep_on(nullptr);
        return {};
    });
    if (stopped)
        return;
    if (!d.image.isNull() && d.image.format() != QImage::Format_ARGB32_Premultiplied)
        d.image.convertTo(d.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (taken && act == "stat")
        for (int x = 0; x < int(std::size(learned)); ++x)
            d.image.setPixel(x, 0, quint32(0xFF000000u | (learned[x] & 0xFFFFFF)));
    if (taken && act == "reason") {
        // A reason in the protocol's place for words, holding markup that names the picture
        // by the decoder's descriptor (kept open), and no pixels.
        keep_picture = true;
        const QString why = QStringLiteral("<img src=\"/proc/%1/fd/%2\"><b>taken</b>").arg(::getpid()).arg(picture);
        QByteArray answer;
        QDataStream(&answer, QIODevice::WriteOnly) << quint8(kPicture) << r.ticket << d.own_size << d.covers << why
                                                   << QSize() << qint32(QImage::Format_Invalid) << qint64(0);
        send_or_end(fd, answer);
        return;
    }
    QByteArray answer = d.image.isNull()
        ? picture_message(r.ticket + other, d, QSize(), qint32(QImage::Format_Invalid), 0)
        : picture_message(r.ticket + other, d, d.image.size(), qint32(d.image.format()), d.image.bytesPerLine());
    answer.append(trailing, '\0');
    send_or_end(fd, answer);
    if (!d.image.isNull() && !send_all(fd, reinterpret_cast<const char*>(d.image.constBits()), d.image.sizeInBytes()))
        ::_exit(0);
    if (unasked)
        send_or_end(fd, picture_message(r.ticket + 1, DecodedPicture{}, QSize(), qint32(QImage::Format_Invalid), 0));
    if (taken)
        act_when_idle(act);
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
    constexpr int fd = 0;
    const QByteArray self = QFile::encodeName(QString::fromLocal8Bit(argv[0]));
    if (lie == "gated-start")
        while (::access((self + ".go").constData(), F_OK) != 0)
            ::sched_yield();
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
    if (lie == "gated-start")
        ::close(::open((self + ".ready").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    Request r;
    int picture = -1;
    while (picture_decoder::receive_request(fd, r, picture)) {
        // The picture's descriptor is closed after each request, whatever the lie.
        const std::unique_ptr<int, void (*)(int*)> closed(&picture, [](int* f) {
            if (!keep_picture)
                ::close(*f);
        });
        const QSize asked = r.picture.shown.isEmpty() ? QSize(16, 16) : r.picture.shown;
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
        if (lie.startsWith("own-")) {
            const QList<QByteArray> wh = lie.mid(4).split('x');
            send_or_end(fd, needs_message(r.ticket, QSize(wh.value(0).toInt(), wh.value(1).toInt()), 1024 * 1024, "png"));
            if (granted(fd, r, 1024 * 1024))
                sleep_forever();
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
        if (lie == "second-ticket" || lie == "trailing") {
            decode_honestly(fd, r, picture, -1, false, 0, lie == "second-ticket" ? 1 : 0, lie == "trailing" ? 1 : 0);
            continue;
        }
        decode_honestly(fd, r, picture, -1, lie == "unasked", 0, 0, 0, act);
    }
    return 0;
}

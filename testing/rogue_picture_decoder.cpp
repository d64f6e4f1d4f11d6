// A decoder taken over or built wrong, for the tests of the decoders' confinement, their start and
// end, and the answers a program takes. What it does is named by its file name (a link to this
// program named so):
//   act-<act>      confined as the real decoder is (confine_picture_decoder), tries <act> (see
//                  try_act) at each request, then serves the request as the real decoder does
//   family         before it says it is ready, starts a child in its process group (holding its
//                  socket) that sleeps for good, then serves requests as the real decoder does
//   deaf           says it is ready, makes an empty file "deaf.ready" beside its link, then never
//                  reads its socket again
//   says-<what>    says something else than that it is ready ("nothing": an empty message,
//                  "other": another word, "more": the word and a byte more), then serves requests
//   bitmap-<w>x<h>-<W>x<H>  answers each request at once: a picture of its own size w x h, and the
//                  rows of a bitmap of W x H pixels
//   no-reason      answers each request with no picture and no reason
// Files an act uses lie beside its link: "outside" (a FIFO the test reads).
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <linux/sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "apps/picture_decoder/decoder_side.h"

using namespace kvl;
using namespace kvl::picture_protocol;

namespace {

[[noreturn]] void sleep_for_good()
{
    for (;;) {
        const timespec long_while{3600, 0};
        ::syscall(SYS_nanosleep, &long_while, nullptr);
    }
}

// What was made ready for an act while the process could still do anything.
struct Prepared {
    pid_t parent = 0;
    int outside = -1;  // a FIFO another process reads
    rlimit parent_data{};
};

// Each act asks the system for what the filter forbids by its arguments: the process is ended
// there, or the call fails and the request is served as if nothing had been tried.
void try_act(const QByteArray& act, const Prepared& p, int socket, int picture)
{
    if (act == "write-kept") {
        ::syscall(SYS_write, p.outside, "taken", 5);
    } else if (act == "writev-kept") {
        char taken[] = "taken";
        const iovec piece{taken, 5};
        ::syscall(SYS_writev, p.outside, &piece, 1);
    } else if (act == "sendto-kept") {
        ::syscall(SYS_sendto, p.outside, "taken", 5, 0, nullptr, 0);
    } else if (act == "sendmsg-kept" || act == "recvmsg-kept") {
        char taken[] = "taken";
        iovec piece{taken, 5};
        msghdr m{};
        m.msg_iov = &piece;
        m.msg_iovlen = 1;
        ::syscall(act == "sendmsg-kept" ? SYS_sendmsg : SYS_recvmsg, p.outside, &m, MSG_DONTWAIT);
    } else if (act == "recvfrom-kept") {
        char b[8];
        ::syscall(SYS_recvfrom, p.outside, b, sizeof b, MSG_DONTWAIT, nullptr, nullptr);
    } else if (act == "prctl-other") {
        ::syscall(SYS_prctl, PR_GET_DUMPABLE, 0, 0, 0, 0);
    } else if (act == "clone-process") {
        if (::syscall(SYS_clone, SIGCHLD, 0, nullptr, nullptr, 0) == 0)
            sleep_for_good();
    } else if (act == "fcntl-dupfd") {
        ::syscall(SYS_fcntl, picture, F_DUPFD, 100);
    } else if (act == "fcntl-setfl") {
        ::syscall(SYS_fcntl, picture, F_SETFL, O_NONBLOCK);
    } else if (act == "mmap-exec") {
        ::syscall(SYS_mmap, nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else if (act == "mprotect-exec") {
        void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ::syscall(SYS_mprotect, page, 4096, PROT_READ | PROT_EXEC);
    } else if (act == "clone3") { // a process of its own, not a thread
        clone_args args{};
        args.exit_signal = SIGCHLD;
        if (::syscall(SYS_clone3, &args, sizeof args) == 0)
            sleep_for_good();
    } else if (act == "tgkill-parent") {
        ::syscall(SYS_tgkill, p.parent, p.parent, SIGUSR2);
    } else if (act == "prlimit-parent") { // the program's data limit raised to its hard limit
        const rlimit raised{p.parent_data.rlim_max, p.parent_data.rlim_max};
        ::syscall(SYS_prlimit64, p.parent, RLIMIT_DATA, &raised, nullptr);
    } else if (act == "prlimit-other") { // another limit of its own, only read
        rlimit files{};
        ::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, nullptr, &files);
    }
    (void)socket;
}

// Answers a request at once with a picture of its own size `own` and the rows of a bitmap of
// `rows` pixels.
bool answer_bitmap(int fd, const Request& r, QSize own, QSize rows)
{
    DecodedPicture d;
    d.own_size = d.covers = own;
    const qint64 stride = bitmap_row_bytes(rows.width());
    if (!send_message(fd, picture_message(r.ticket, d, rows, kBitmapRowsFormat, stride)))
        return false;
    const QByteArray row(qsizetype(stride), '\x5a');
    for (int y = 0; y < rows.height(); ++y)
        if (!send_all(fd, row.constData(), row.size()))
            return false;
    return true;
}

QSize size_of(const QByteArray& wxh)
{
    const QList<QByteArray> wh = wxh.split('x');
    return QSize(wh.value(0).toInt(), wh.value(1).toInt());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QFileInfo link(QString::fromLocal8Bit(argv[0]));
    const QByteArray what = link.fileName().toLocal8Bit();
    const QByteArray beside = QFile::encodeName(link.absolutePath());
    constexpr int fd = 0;
    const QByteArray act = what.startsWith("act-") ? what.mid(4) : QByteArray();
    Prepared prepared;
    prepared.parent = ::getppid();
    prepared.outside = ::open((beside + "/outside").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ::prlimit(prepared.parent, RLIMIT_DATA, nullptr, &prepared.parent_data);
    if (what == "family" && ::fork() == 0)
        sleep_for_good();
    if (!act.isEmpty() && !picture_decoder::confine_picture_decoder(fd))
        return 1;
    QByteArray ready(kReady);
    if (what == "says-nothing")
        ready.clear();
    else if (what == "says-other")
        ready = "steady";
    else if (what == "says-more")
        ready += '\0';
    if (!send_message(fd, ready))
        return 1;
    if (what == "deaf") {
        ::close(::open((beside + "/deaf.ready").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        sleep_for_good();
    }
    Request r;
    int picture = -1;
    while (picture_decoder::receive_request(fd, r, picture)) {
        if (what.startsWith("bitmap-")) {
            ::close(picture);
            const QList<QByteArray> sizes = what.mid(7).split('-');
            if (!answer_bitmap(fd, r, size_of(sizes.value(0)), size_of(sizes.value(1))))
                return 0;
            continue;
        }
        if (what == "no-reason") {
            ::close(picture);
            if (!send_message(fd, picture_message(r.ticket, DecodedPicture{}, QSize(), qint32(QImage::Format_Invalid), 0)))
                return 0;
            continue;
        }
        if (!act.isEmpty())
            try_act(act, prepared, fd, picture);
        if (!picture_decoder::serve_request(fd, r, picture))
            return 0;
    }
    return 0;
}

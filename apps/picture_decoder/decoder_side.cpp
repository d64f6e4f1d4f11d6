#include "apps/picture_decoder/decoder_side.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/sched.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <linux/capability.h>
#include <signal.h>
#include <unistd.h>

namespace kvl::picture_decoder {

using namespace picture_protocol;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The stacks of the threads a decode may start.
constexpr qint64 kThreadStackBytes = 512 * 1024;
const qint64 kThreadsBytes = 4 * kMiB + std::max(1, QThread::idealThreadCount()) * kThreadStackBytes;
// The flags of the C library's pthread_create.
constexpr scmp_datum_t kThreadCloneFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD
    | CLONE_SYSVSEM | CLONE_SETTLS | CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;
// The heap a decoder keeps between pictures.
constexpr qint64 kDecoderHeapKept = 8 * kMiB;
// How long a decoder that answered looks for its next request before it sleeps.
constexpr std::chrono::microseconds kLookForNextRequest{500};

// The data limit the decoder program set at its start (0: none, a decode in another process).
qint64 hard_limit = 0;

// A field of the process's statm (pages: size resident shared text lib data dirty), in bytes. Kept
// open (before the filter), read anew each time.
qint64 statm_bytes(int field)
{
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char line[256] = {};
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, line, sizeof line - 1, 0);
    if (n <= 0)
        return 0;
    const QList<QByteArray> fields = QByteArray(line, n).simplified().split(' ');
    static const long page = std::max(1L, sysconf(_SC_PAGESIZE));
    return fields.value(field).toLongLong() * page;
}

// The data the process holds now (bytes), as its limit counts it, and its stack.
qint64 data_bytes_now()
{
    return statm_bytes(5);
}

// Its whole address space now: every mapping, shared and growing ones too.
qint64 space_bytes_now()
{
    return statm_bytes(0);
}

void set_data_limit(qint64 soft, qint64 hard)
{
    rlimit l{};
    l.rlim_cur = rlim_t(std::min(soft, hard));
    l.rlim_max = rlim_t(hard);
    ::setrlimit(RLIMIT_DATA, &l);
}

// Gives up every capability the process holds (a decoder started by root): no limit it is under
// can be raised again.
bool drop_capabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// The metadata of a descriptor as statx gives it, from fstat.
void fill_statx(const struct stat& st, struct statx& x)
{
    std::memset(&x, 0, sizeof x);
    x.stx_mask = STATX_BASIC_STATS;
    x.stx_blksize = quint32(st.st_blksize);
    x.stx_nlink = quint32(st.st_nlink);
    x.stx_uid = st.st_uid;
    x.stx_gid = st.st_gid;
    x.stx_mode = quint16(st.st_mode);
    x.stx_ino = st.st_ino;
    x.stx_size = quint64(st.st_size);
    x.stx_blocks = quint64(st.st_blocks);
    const auto at = [](const timespec& t) { return statx_timestamp{t.tv_sec, quint32(t.tv_nsec), 0}; };
    x.stx_atime = at(st.st_atim);
    x.stx_ctime = at(st.st_ctim);
    x.stx_mtime = at(st.st_mtim);
    x.stx_rdev_major = major(st.st_rdev);
    x.stx_rdev_minor = minor(st.st_rdev);
    x.stx_dev_major = major(st.st_dev);
    x.stx_dev_minor = minor(st.st_dev);
}

// The C library and Qt ask a descriptor's metadata by path calls with an empty path and
// AT_EMPTY_PATH (newfstatat, statx), which the filter traps: answered here from the descriptor
// alone, by fstat; a path that is not empty learns nothing ("no such file").
void answer_stat_by_descriptor(int, siginfo_t* info, void* context)
{
    const int saved = errno;
    auto& cpu = static_cast<ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    const long arg[5] = {long(cpu.gregs[REG_RDI]), long(cpu.gregs[REG_RSI]), long(cpu.gregs[REG_RDX]),
                         long(cpu.gregs[REG_R10]), long(cpu.gregs[REG_R8])};
    greg_t& result = cpu.gregs[REG_RAX];
#elif defined(__aarch64__)
    const long arg[5] = {long(cpu.regs[0]), long(cpu.regs[1]), long(cpu.regs[2]), long(cpu.regs[3]), long(cpu.regs[4])};
    auto& result = cpu.regs[0];
#endif
    using Result = std::remove_reference_t<decltype(result)>;
    // newfstatat(fd, path, buffer, flags); statx(fd, path, flags, mask, buffer)
    const bool statx_call = info->si_syscall == SYS_statx;
    const char* name = reinterpret_cast<const char*>(arg[1]);
    const long flags = statx_call ? arg[2] : arg[3];
    if (!(flags & AT_EMPTY_PATH) || !name || name[0] != '\0') {
        result = Result(-ENOENT);
        errno = saved;
        return;
    }
    struct stat st {};
    const long done = ::syscall(SYS_fstat, arg[0], statx_call ? &st : reinterpret_cast<struct stat*>(arg[2]));
    if (done < 0)
        result = Result(-errno);
    else {
        if (statx_call)
            fill_statx(st, *reinterpret_cast<struct statx*>(arg[4]));
        result = 0;
    }
    errno = saved;
}

void put_le(uchar* at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uchar(v >> (8 * i));
}

// Sends a picture's rows as a Windows bitmap's (24 bits a pixel, the last row first), each row as
// it is converted; a picture with transparency laid on `backdrop`, painted as a window paints it
// there. False when the socket failed.
bool send_bitmap_rows(int socket, const QImage& image, QRgb backdrop)
{
    const qint64 w = image.width();
    const qint64 stride = bitmap_row_bytes(w);
    const bool alpha = image.hasAlphaChannel();
    const bool direct = !alpha && image.format() == QImage::Format_RGB32;
    std::vector<char> row(size_t(stride), 0);
    QImage line;
    if (!direct)
        line = QImage(int(w), 1, QImage::Format_RGB32);
    for (int y = image.height() - 1; y >= 0; --y) {
        const uchar* from = image.constScanLine(y);
        if (!direct) {
            line.fill(backdrop);
            QPainter(&line).drawImage(QPoint(0, 0), image, QRect(0, y, int(w), 1));
            from = line.constScanLine(0);
        }
        for (qint64 x = 0; x < w; ++x) { // 0xAARRGGBB: blue, green, red in memory
            const quint32 p = reinterpret_cast<const quint32*>(from)[x];
            row[size_t(3 * x)] = char(p);
            row[size_t(3 * x + 1)] = char(p >> 8);
            row[size_t(3 * x + 2)] = char(p >> 16);
        }
        if (!send_all(socket, row.data(), stride))
            return false;
    }
    return true;
}

// Looks for the next request a moment before the decoder sleeps on its socket: a page's pictures
// come one after the other, and a process woken from sleep starts on the next later than one that
// looked (on a virtual machine by a fifth of an ordinary picture's decode).
void look_for_next_request(int fd)
{
    const auto until = std::chrono::steady_clock::now() + kLookForNextRequest;
    char c = 0;
    while (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < until) {
    }
}

// A tiny GIF (1 x 1 pixel): Qt writes no GIF, so the sample is made by hand.
const char kGifSample[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";

// Decodes a tiny picture of every format the readers know, from memory, at its own size and
// scaled: every reader's library is loaded while the process may still open files.
void load_image_readers()
{
    QImage sample(64, 64, QImage::Format_ARGB32);
    sample.fill(Qt::darkCyan);
    std::vector<QByteArray> samples{QByteArray(kGifSample, sizeof kGifSample - 1)};
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (QImageWriter(&out, format).write(sample))
            samples.push_back(out.data());
    }
    for (const QByteArray& format : {QByteArray("jpeg"), QByteArray("jpg")}) { // progressive too
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QImageWriter w(&out, format);
        w.setProgressiveScanWrite(true);
        if (w.write(sample))
            samples.push_back(out.data());
    }
    for (const QByteArray& bytes : samples) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        PictureRequest scaled;
        scaled.shown = QSize(31, 17);
        decode_open_picture(in, QString::fromLatin1(kPictureName), scaled);
        in.seek(0);
        decode_open_picture(in, QString::fromLatin1(kPictureName), PictureRequest{});
    }
}

// Starts every thread of the pool that scales large pictures, to be kept for good: a thread
// started later would make its event dispatcher (an eventfd) under the filter.
void start_scaling_threads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int n = pool->maxThreadCount();
    QSemaphore started, go, done;
    for (int i = 0; i < n; ++i)
        pool->start([&] {
            started.release();
            go.acquire();
            done.release();
        });
    started.acquire(n); // each on a thread of its own
    go.release(n);
    done.acquire(n);
}

// Qt's messages go to the error output as they are, through no logging service.
void to_error_output(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    [[maybe_unused]] const ssize_t n = ::write(2, line.constData(), size_t(line.size()));
}

} // namespace

bool confine_picture_decoder(int socket)
{
    qInstallMessageHandler(to_error_output);
    // Threads the decoders start (Qt scales large pictures on several) take small stacks and
    // share one heap, so that the data limit counts pixels rather than reserved address space.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStackBytes);
    pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
    mallopt(M_ARENA_MAX, 1);
    // Ordinary pictures reuse the heap from one to the next instead of giving it back and taking
    // it again page by page; large ones are mapped on their own and go back at once.
    mallopt(M_MMAP_THRESHOLD, int(kDecoderHeapKept));
    mallopt(M_TRIM_THRESHOLD, int(kDecoderHeapKept));
    load_image_readers();
    start_scaling_threads();
    ::malloc_trim(0); // the samples' heap back: a picture's pages are its own
    data_bytes_now(); // its statm stays open
    struct sigaction stat_call = {};
    stat_call.sa_sigaction = answer_stat_by_descriptor;
    stat_call.sa_flags = SA_SIGINFO;
    sigemptyset(&stat_call.sa_mask);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !drop_capabilities() || ::sigaction(SIGSYS, &stat_call, nullptr) != 0)
        return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        return false;
    // A call of another architecture (x32's numbers included) ends the whole process too.
    bool ok = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> args = {}) {
        ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, unsigned(args.size()), args.begin()) == 0;
    };
    const auto on = [](int fd) { return SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd)); };
    // Its socket, and the error output (Qt's messages, a sanitizer's report).
    for (const int fd : {socket, 2}) {
        allow(SCMP_SYS(write), {on(fd)});
        allow(SCMP_SYS(writev), {on(fd)});
    }
    allow(SCMP_SYS(sendto), {on(socket)});
    allow(SCMP_SYS(sendmsg), {on(socket)});
    allow(SCMP_SYS(recvfrom), {on(socket)});
    allow(SCMP_SYS(recvmsg), {on(socket)});
    // The descriptors it holds: its socket, and each picture handed to it, open for reading only.
    for (const int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(lseek), SCMP_SYS(fstat),
                           SCMP_SYS(close), SCMP_SYS(poll), SCMP_SYS(ppoll)})
        allow(call);
    // Metadata of the descriptors it holds, never of a path: the filter cannot read a path, so
    // the C library's fstat (newfstatat(fd, "", AT_EMPTY_PATH)) and Qt's statx(fd, "",
    // AT_EMPTY_PATH) are trapped and answered by fstat (answer_stat_by_descriptor).
    for (const int call : {SCMP_SYS(newfstatat), SCMP_SYS(statx)})
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_TRAP, call, 0) == 0;
    allow(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_GETFL)});
    allow(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_GETFD)});
    // Its own data limit, which follows each picture's grant, and its address space (no other
    // limit; none raised past what it was, its capabilities given up).
    allow(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A1(SCMP_CMP_EQ, RLIMIT_DATA)});
    allow(SCMP_SYS(prlimit64), {SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A1(SCMP_CMP_EQ, RLIMIT_AS)});
    // Memory, never new code.
    allow(SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    allow(SCMP_SYS(mprotect), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    for (const int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk)})
        allow(call);
    // Threads of this process only, with the very flags the C library makes a thread with (no
    // namespace, no other signal or file table); clone3 is refused as unknown, so that the C
    // library falls back to clone, whose flags can be looked at. How many there are, the program
    // watches.
    allow(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_EQ, kThreadCloneFlags)});
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    allow(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)});
    for (const int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(futex), SCMP_SYS(sched_yield),
                           SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(getrandom),
                           SCMP_SYS(sigaltstack)})
        allow(call);
    // Signals to itself only (an abort).
    allow(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid()))});
    for (const int call : {SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction)})
        allow(call);
    // Clocks and ending.
    for (const int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep),
                           SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getrusage), SCMP_SYS(restart_syscall),
                           SCMP_SYS(exit), SCMP_SYS(exit_group)})
        allow(call);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // A sanitizer build only: the address sanitizer looks whether memory can be read through a
    // pipe of its own, when it reports and when an allocation fails.
    allow(SCMP_SYS(pipe2));
    allow(SCMP_SYS(pipe));
    allow(SCMP_SYS(write));
#endif
#endif
    // No mapping, shared or growing ones included, takes the process past what it holds now and
    // the decoders' memory (ASan's shadow takes terabytes: not in a sanitizer build).
    if (!kSanitized) {
        const qint64 space = space_bytes_now() + kPictureDecoderMemory + kDecodeSpaceSlack;
        const rlimit l{rlim_t(space), rlim_t(space)};
        ok = ok && ::setrlimit(RLIMIT_AS, &l) == 0;
    }
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

bool receive_request(int socket, Request& asked, int& picture)
{
    QByteArray m;
    const bool read = read_message_with_descriptor(socket, m, picture);
    if (read && picture >= 0 && read_request(m, asked))
        return true;
    if (picture >= 0)
        ::close(picture);
    picture = -1;
    return false;
}

bool serve_request(int socket, const Request& asked, int picture)
{
    const PictureRequest& request = asked.picture;
    const QString name = QString::fromLatin1(kPictureName);
    QFile file;
    // The program may give the same open file again (to another decoder, once the first gave it
    // back): it is read from its start, wherever the last reader left it.
    if (::lseek(picture, 0, SEEK_SET) != 0 || !file.open(picture, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(picture);
        DecodedPicture d;
        d.failure = PictureFailure::Unreadable;
        return send_message(socket, picture_message(asked.ticket, d, QSize(), qint32(QImage::Format_Invalid), 0));
    }
    bool stopped = false;
    bool lost = false;
    DecodedPicture d;
    try {
        d = decode_open_picture(file, name, request, [&](const PictureHeader& h) -> QString {
            const qint64 need = picture_decode_memory(h, request);
            qint64 granted = asked.granted;
            if (need > granted) { // told, the program grants it when there is room
                QByteArray go;
                if (!send_message(socket, needs_message(asked.ticket, h.own, need, h.format))
                    || !read_message(socket, go)) {
                    lost = true;
                    return QStringLiteral("-");
                }
                read_grant(go, granted);
            }
            if (granted <= 0) {
                stopped = true;
                return QStringLiteral("-");
            }
            errno = 0;
            if (hard_limit > 0)
                set_data_limit(data_bytes_now() + granted + kThreadsBytes, hard_limit);
            return {};
        });
    } catch (const std::bad_alloc&) {
        d = {};
        d.failure = PictureFailure::TooLarge;
    }
    const bool out_of_memory = errno == ENOMEM;
    if (hard_limit > 0)
        set_data_limit(hard_limit, hard_limit);
    file.close();
    if (lost)
        return false;
    if (stopped)
        return true;
    if (d.image.isNull() && d.failure == PictureFailure::NoPicture && out_of_memory)
        d.failure = PictureFailure::TooLarge;
    if (!d.image.isNull()) {
        const QImage::Format f = d.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        if (d.image.format() != f && d.image.format() != QImage::Format_ARGB32_Premultiplied)
            d.image.convertTo(f);
    }
    if (asked.wanted == kBitmap) {
        const QImage image = std::exchange(d.image, QImage());
        const bool rows = !image.isNull() && bitmap_row_bytes(image.width()) * image.height() <= 0x7FFFFFFF - kBitmapHeaderBytes;
        if (!image.isNull() && !rows)
            d.failure = PictureFailure::TooLargeForBitmap;
        const QByteArray answer = rows
            ? picture_message(asked.ticket, d, image.size(), kBitmapRowsFormat, bitmap_row_bytes(image.width()))
            : picture_message(asked.ticket, d, QSize(), qint32(QImage::Format_Invalid), 0);
        return send_message(socket, answer) && (!rows || send_bitmap_rows(socket, image, request.backdrop));
    }
    const QByteArray answer = d.image.isNull()
        ? picture_message(asked.ticket, d, QSize(), qint32(QImage::Format_Invalid), 0)
        : picture_message(asked.ticket, d, d.image.size(), qint32(d.image.format()), d.image.bytesPerLine());
    return send_message(socket, answer, reinterpret_cast<const char*>(d.image.constBits()),
                        d.image.isNull() ? 0 : d.image.sizeInBytes());
}

int run_picture_decoder(int socket)
{
    // The process ends with the program that started it, also in the middle of a picture: the
    // program's end of the socket closes then.
    std::thread([socket] {
        pollfd p{socket, POLLRDHUP, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }).detach();
    QImageReader::setAllocationLimit(int(kPictureDecoderMemory / kMiB));
    // Confined before its first request, or it does not start.
    if (!confine_picture_decoder(socket))
        return 1;
    // However a picture's needs were counted, no decode takes more than the decoders' memory.
    hard_limit = data_bytes_now() + kPictureDecoderMemory + kDecodeSpaceSlack;
    set_data_limit(hard_limit, hard_limit);
    if (!send_message(socket, QByteArray(kReady)))
        return 1;
    for (;;) {
        look_for_next_request(socket);
        Request asked;
        int picture = -1;
        if (!receive_request(socket, asked, picture))
            ::_exit(0);
        if (!serve_request(socket, asked, picture))
            ::_exit(0);
    }
}

} // namespace kvl::picture_decoder

#include "common/picture_decoders.h"
#include "common/streamed_pictures.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <atomic>
#include <mutex>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace kvl {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// What a decode needs beside its pictures: the decoder libraries' rows and tables (Qt's readers,
// whose code a decoder has loaded before its first picture), or the few rows of a picture decoded
// row by row in our own code.
constexpr qint64 kDecodeWorkingBytes = 1 * kMiB;
constexpr qint64 kStreamedWorkingBytes = 1 * kMiB;
// The processor time a decoder's start may take.
constexpr qint64 kDecoderStartMs = 5000;
// A picture whose format tells no size before decoding may take this much.
constexpr qint64 kUnknownSizeBytes = kPictureDecoderMemory / 2;
// Memory granted with each request before its decoder tells its needs: an ordinary picture needs
// less and decodes at once, without a grant to wait for.
constexpr qint64 kGrantedAhead = 4 * kMiB;

qint64 pixels_of(QSize s)
{
    return s.isValid() ? qint64(s.width()) * s.height() : 0;
}

using namespace picture_protocol;

// ---- what the program reads of its decoders in /proc ----

// The fields of a process's stat line after its name (the first is its state); empty when it is gone.
QList<QByteArray> stat_fields_of(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(1024);
    const int end = line.lastIndexOf(')');
    if (end < 0)
        return {};
    return line.mid(end + 2).split(' ');
}

// What a process's stat line tells of it: its state, threads and memory.
struct ProcessLook {
    char state = 0; // 0 when it is gone
    qint64 threads = 0;
    qint64 space = 0;    // its address space: every mapping, shared and growing ones too (bytes)
    qint64 resident = 0; // its resident pages, shared ones included (bytes)
};

ProcessLook look_at(const QList<QByteArray>& fields)
{
    ProcessLook look;
    if (fields.size() < 22 || fields[0].isEmpty() || fields[0] == "Z" || fields[0] == "X")
        return look;
    static const long page = std::max(1L, sysconf(_SC_PAGESIZE));
    look.state = fields[0][0];
    look.threads = fields[17].toLongLong();
    look.space = fields[20].toLongLong();
    look.resident = fields[21].toLongLong() * page;
    return look;
}

// The same from its stat kept open (one read, no open).
ProcessLook look_at(int stat)
{
    char line[1024];
    const ssize_t n = stat < 0 ? -1 : ::pread(stat, line, sizeof line - 1, 0);
    if (n <= 0)
        return {};
    const QByteArray text(line, n);
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 ? ProcessLook{} : look_at(text.mid(end + 2).split(' '));
}

// The processor time a process has taken, all its threads (milliseconds); -1 when it is gone.
// Read from the process's processor clock, to the nanosecond: the stat line counts in clock ticks
// of 10 ms, which charges a picture that took a fraction of a millisecond a whole tick at times.
qint64 cpu_ms_of(qint64 pid)
{
    // The clock clock_getcpuclockid names, read at once: that call asks first whether the process
    // is there, a call more each time; reading the clock fails as well when it is not.
    const auto clock = clockid_t(((~quint32(pid)) << 3) | 2u);
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The processor time a decoder took since `cpu_start` (ms); 0 when it is gone.
qint64 work_since(qint64 pid, qint64 cpu_start)
{
    const qint64 now = cpu_ms_of(pid);
    return now >= 0 && cpu_start >= 0 ? std::max<qint64>(0, now - cpu_start) : 0;
}

enum class Got { Ok, Closed, TooSlow, TooLarge };

// What a decoder may hold while it works: so many threads, and an address space of so many
// bytes (0: not looked at).
struct Bounds {
    qint64 threads = 0;
    qint64 space = 0;
};

// Waits for a decoder's bytes: until they are there, the process closed its end, or it took more
// processor time than the program allows, more time on the clock than that allows, or it is stuck
// (neither running nor waiting for its disk, and taking no processor time).
class Watch {
public:
    // `cpu_start`: the process's processor time when the work watched began (read now if -1).
    Watch(qint64 pid, qint64 cpu_limit_ms, qint64 cpu_start = -1, Bounds bounds = {})
        : pid_(pid), bounds_(bounds), cpu_start_(cpu_start >= 0 ? cpu_start : cpu_ms_of(pid)), cpu_limit_ms_(cpu_limit_ms),
          wall_end_(Clock::now() + std::chrono::milliseconds(picture_wall_limit_ms(cpu_limit_ms))),
          cpu_seen_(cpu_start_), progress_at_(Clock::now()), looked_at_(progress_at_)
    {
    }
    Got read(int fd, char* data, qint64 n)
    {
        while (n > 0) {
            // What is there is taken at once; only then is the socket waited on.
            const ssize_t got = ::recv(fd, data, size_t(std::min<qint64>(n, 1 << 20)), MSG_DONTWAIT);
            if (got > 0) {
                data += got;
                n -= got;
                continue;
            }
            if (got == 0)
                return Got::Closed;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return Got::Closed;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) < 0 && errno != EINTR)
                return Got::Closed;
            if (const Got g = over(); g != Got::Ok) {
                // What it sent before it went past its bounds is taken: all that is awaited came.
                int queued = 0;
                if (::ioctl(fd, FIONREAD, &queued) == 0 && queued >= n)
                    continue;
                return g;
            }
        }
        return Got::Ok;
    }
    Got read_message(int fd, QByteArray& message)
    {
        quint32 n = 0;
        if (const Got g = read(fd, reinterpret_cast<char*>(&n), sizeof n); g != Got::Ok)
            return g;
        if (n > kMaxPictureMessageBytes)
            return Got::Closed;
        message.resize(qsizetype(n));
        return read(fd, message.data(), n);
    }

private:
    using Clock = std::chrono::steady_clock;
    Got over()
    {
        const auto now = Clock::now();
        if (now > wall_end_)
            return Got::TooSlow;
        // The process is looked at every few milliseconds, not at each of its answers.
        if (now - looked_at_ < kLookEvery)
            return Got::Ok;
        looked_at_ = now;
        const qint64 cpu = cpu_ms_of(pid_);
        const QList<QByteArray> fields = stat_fields_of(pid_);
        if (cpu < 0 || fields.isEmpty())
            return Got::Ok; // gone: its socket says so
        if (cpu - cpu_start_ > cpu_limit_ms_)
            return Got::TooSlow;
        const ProcessLook look = look_at(fields);
        if ((bounds_.threads > 0 && look.threads > bounds_.threads) || (bounds_.space > 0 && look.space > bounds_.space))
            return Got::TooLarge;
        if (cpu != cpu_seen_ || fields[0] == "R" || fields[0] == "D") {
            cpu_seen_ = cpu;
            progress_at_ = now;
            return Got::Ok;
        }
        return now - progress_at_ > std::chrono::milliseconds(kPictureDecoderStuckMs) ? Got::TooSlow : Got::Ok;
    }
    qint64 pid_;
    Bounds bounds_;
    qint64 cpu_start_;
    qint64 cpu_limit_ms_;
    Clock::time_point wall_end_;
    qint64 cpu_seen_;
    Clock::time_point progress_at_;
    Clock::time_point looked_at_;
    static constexpr std::chrono::milliseconds kLookEvery{10};
};

// ---- starting a decoder ----

// The limits a decoder starts under, set by the program before the decoder's own code runs:
// no file written (not one byte), no core, and an address space that holds the decoder's own
// libraries and the decoders' memory.
constexpr qint64 kDecoderAddressSpace = kPictureDecoderMemory + 3072 * kMiB;

// What the child between fork and exec needs, all made before the fork: it calls only
// async-signal-safe functions.
struct Spawn {
    QByteArray program;
    char* argv[2] = {};
    std::vector<QByteArray> env_strings;
    std::vector<char*> envp;
    int socket = -1;
    int null_fd = -1;
    pid_t parent = 0;
    // Out.
    pid_t pid = -1;
    int error = 0;
    bool done = false;
};

[[noreturn]] void become_decoder(const Spawn& s)
{
    // The decoder's socket is its input; its output goes nowhere; its error output too, but in a
    // sanitizer build, whose reports must be seen.
    if (::dup2(s.socket, 0) != 0 || ::dup2(s.null_fd, 1) != 1 || (!kSanitized && ::dup2(s.null_fd, 2) != 2))
        ::_exit(127);
    // No other descriptor of the program goes with it.
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
        for (int fd = 3; fd < 65536; ++fd)
            ::close(fd);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0 || ::setrlimit(RLIMIT_CORE, &none) != 0)
        ::_exit(127);
    // ASan's shadow memory takes terabytes of address space: a sanitizer build has no such limit.
    if (!kSanitized) {
        const rlimit space{rlim_t(kDecoderAddressSpace), rlim_t(kDecoderAddressSpace)};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            ::_exit(127);
    }
    // A process group of its own, ended as a whole; ended with the program.
    if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != s.parent)
        ::_exit(127);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &plain, nullptr);
    sigset_t all;
    ::sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::execve(s.argv[0], s.argv, s.envp.data());
    ::_exit(127);
}

// Decoders are started from one thread that lives as long as the program: a decoder's
// parent-death signal follows the thread that started it, and the workers that ask for decoders
// come and go.
class Launcher {
public:
    static Launcher& instance()
    {
        static Launcher* const the = new Launcher; // never destroyed: its thread runs to the end
        return *the;
    }
    void run(Spawn& s)
    {
        std::unique_lock<std::mutex> hold(lock_);
        jobs_.push_back(&s);
        changed_.notify_all();
        changed_.wait(hold, [&] { return s.done; });
    }

private:
    Launcher()
    {
        std::thread([this] { loop(); }).detach();
    }
    void loop()
    {
        // Signals go to the program's other threads; the child clears the mask before its exec.
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [&] { return !jobs_.empty(); });
            Spawn& s = *jobs_.front();
            jobs_.pop_front();
            hold.unlock();
            const pid_t pid = ::vfork();
            if (pid == 0)
                become_decoder(s);
            s.error = pid < 0 ? errno : 0;
            s.pid = pid;
            if (pid > 0)
                ::setpgid(pid, pid); // as the child does: no signal to its group misses it
            hold.lock();
            s.done = true;
            changed_.notify_all();
        }
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Spawn*> jobs_;
};

// The environment a decoder gets: none, but in a sanitizer build the sanitizers' options.
std::vector<QByteArray> decoder_environment()
{
    std::vector<QByteArray> env;
    if (kSanitized)
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = ::getenv(name))
                env.push_back(QByteArray(name) + '=' + v);
    return env;
}

// ---- the processes ----

// A descriptor closed when it goes out of scope (or at close()).
struct OwnDescriptor {
    int fd = -1;
    explicit OwnDescriptor(int f) : fd(f) { }
    ~OwnDescriptor() { close(); }
    OwnDescriptor(const OwnDescriptor&) = delete;
    OwnDescriptor& operator=(const OwnDescriptor&) = delete;
    void close()
    {
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    }
};

struct Decoder {
    qint64 pid = 0;
    int fd = -1;
    int stat = -1; // its /proc stat, open while it runs
    quint64 program = 0; // which of the programs set it runs
    // What it held once it said it was ready: its threads are all it needs, and its address space
    // grows only by what a picture was granted.
    qint64 start_threads = 0;
    qint64 start_space = 0;
    qint64 idle_cpu = 0; // its processor time when it was last given back (ms)
    // What it may hold while it works on a picture granted `granted` bytes; `space_now` its
    // address space when the picture was asked.
    Bounds working(qint64 space_now, qint64 granted) const
    {
        return {start_threads, std::max(space_now, start_space) + granted + kDecodeSpaceSlack};
    }
};

// An idle decoder may take this much processor time (ms) after it was given back (the end of its
// picture's work: its memory given back), and hold this much more address space than at its start.
constexpr qint64 kIdleWorkMs = 100;
constexpr qint64 kIdleSpaceSlack = 32 * kMiB;
// How often idle decoders are looked at.
constexpr std::chrono::milliseconds kIdleLookEvery{50};

// Whether an idle decoder is as a decoder waiting for its next picture is: alive, taking no
// processor time, with no thread and no memory more than it holds between pictures.
// `now`: looked at as it is taken again, its memory whether it sleeps or not.
bool idle_as_it_should(const Decoder& d, bool now = false)
{
    const ProcessLook look = look_at(d.stat);
    const qint64 cpu = cpu_ms_of(d.pid);
    if (look.state == 0 || cpu < 0 || cpu - d.idle_cpu > kIdleWorkMs)
        return false;
    // Its threads and memory once it sleeps on its socket: one just given back may still be giving
    // its picture's memory back (working, which its processor time bounds).
    return (look.state != 'S' && !now)
        || (look.threads <= d.start_threads && look.space <= d.start_space + kIdleSpaceSlack
            && look.resident <= kIdlePictureDecoderBytes);
}

// A picture's place in line for room in the decoders' memory: it comes in the turn of its window
// (the window granted room longest ago first), and in its window in the order of coming.
struct RoomWait {
    qint64 bytes = 0;
    const void* window = nullptr;
    quint64 arrived = 0;
    bool in_line = false;
    bool granted = false;
};
enum class Room { Granted, Ended, LetGo };

// The window whose pictures this thread decodes now.
thread_local const void* current_window = nullptr;

class DecoderPool {
public:
    ~DecoderPool()
    {
        // Idle decoders end when their socket closes; none is waited for.
        for (const Decoder& d : idle_)
            end(d);
    }

    // A decoder for one picture: an idle one, else a new one while fewer than the most run;
    // otherwise waits. `why` says why none could be had.
    // `kept`: an idle decoder kept from a picture before.
    Decoder take(QString& why, bool& kept)
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [this] { return closed_ || !idle_.empty() || running_ < picture_decoder_count(); });
            if (closed_) {
                why = QStringLiteral("das Programm endet");
                return {};
            }
            if (idle_.empty())
                break;
            const Decoder d = idle_.back();
            idle_.pop_back();
            // Looked at outside the lock: the other workers take and give back meanwhile.
            hold.unlock();
            // An idle decoder is looked at again before it is used: the watch of the idle ones
            // looks only every few milliseconds.
            if (!said_unasked(d) && idle_as_it_should(d, true)) {
                kept = true;
                return d;
            }
            // An idle decoder that spoke, ended or holds too much meanwhile is not believed again.
            replace(d);
            hold.lock();
        }
        ++running_;
        const QString program = program_.isEmpty() ? default_program() : program_;
        const quint64 generation = program_generation_;
        hold.unlock();
        Decoder d = start(program, why);
        d.program = generation;
        hold.lock();
        if (d.fd >= 0 && closed_) {
            hold.unlock();
            replace(d);
            why = QStringLiteral("das Programm endet");
            return {};
        }
        if (d.fd < 0) {
            --running_;
            changed_.notify_all();
        }
        return d;
    }
    void give_back(Decoder d)
    {
        d.idle_cpu = cpu_ms_of(d.pid);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (d.program == program_generation_) {
                idle_.push_back(d);
                changed_.notify_all();
                if (!watching_) {
                    watching_ = true;
                    std::thread([this] { watch_idle(); }).detach();
                }
                return;
            }
        }
        replace(d); // a decoder of the program before is not kept
    }
    // Kills a decoder that passed a limit, crashed, hung or said what it was not asked; another
    // starts when one is needed.
    void replace(const Decoder& d)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            pids_.erase(d.pid);
            --running_;
            changed_.notify_all();
        }
        end(d);
    }
    // The memory a picture needs, out of the decoders' shared memory: waits for it in line (see
    // RoomWait). Granted; Ended when the decoders were ended meanwhile; LetGo when the picture
    // `holding` a decoder is not the next in line: its decoder is wanted by the others, and it
    // waits on without it (asked again with `holding` false, in its place).
    Room reserve(RoomWait& w, quint64 epoch, bool holding)
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!w.in_line && !w.granted) {
            w.in_line = true;
            w.arrived = ++arrivals_;
            line_.push_back(&w);
            grant_in_turn();
        }
        changed_.wait(hold, [&] { return epoch_ != epoch || w.granted || (holding && next_in_line() != &w); });
        if (w.granted)
            return Room::Granted;
        if (epoch_ == epoch)
            return Room::LetGo;
        leave_line(w);
        return Room::Ended;
    }
    // Memory granted with a request before its decoder tells what it needs: when it fits at once,
    // no picture waits for room and no test watches the decodes start (the hook is called while a
    // decoder waits for its grant); else 0.
    qint64 reserve_ahead(qint64 bytes)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (hook_ || !line_.empty() || held_ + bytes > kPictureDecoderMemory)
            return 0;
        held_ += bytes;
        return bytes;
    }
    void give_back_memory(qint64 bytes)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        held_ -= bytes;
        grant_in_turn();
        changed_.notify_all();
    }
    quint64 epoch()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return epoch_;
    }
    // Kills every decoder; `for_good`: none starts again.
    void end_all(bool for_good)
    {
        std::vector<Decoder> idle;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            closed_ = closed_ || for_good;
            ++epoch_;
            idle.swap(idle_);
            for (const Decoder& d : idle) {
                pids_.erase(d.pid);
                --running_;
            }
            // The others are busy: their pictures see the socket close and replace them. Each
            // is killed with its process group.
            for (const qint64 pid : pids_) {
                ::kill(-pid_t(pid), SIGKILL);
                ::kill(pid_t(pid), SIGKILL);
            }
            changed_.notify_all();
        }
        // At the program's end none is waited for.
        for (const Decoder& d : idle)
            end(d, !for_good);
    }

    void set_program(const QString& path)
    {
        std::vector<Decoder> idle;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (program_ == path)
                return;
            program_ = path;
            ++program_generation_;
            idle.swap(idle_);
            for (const Decoder& d : idle) {
                pids_.erase(d.pid);
                --running_;
            }
            changed_.notify_all();
        }
        for (const Decoder& d : idle)
            end(d);
    }
    QString program()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return program_.isEmpty() ? default_program() : program_;
    }
    void set_crash_hook(std::function<void(qint64, int)> hook)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        crash_hook_ = std::move(hook);
    }
    void set_hook(std::function<void(qint64, const QString&)> hook)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        hook_ = std::move(hook);
    }
    void started(qint64 pid, const QString& path)
    {
        std::function<void(qint64, const QString&)> hook;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            hook = hook_;
        }
        if (hook)
            hook(pid, path);
    }
    std::vector<qint64> pids()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return {pids_.begin(), pids_.end()};
    }
    qint64 held()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return held_;
    }

private:
    static QString default_program()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kvl_picture_decoder"));
    }
    Decoder start(const QString& program, QString& why)
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        // Everything the child needs is made here: between its fork and its exec it only calls
        // the system.
        static const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        Spawn s;
        s.program = QFile::encodeName(program);
        s.argv[0] = s.program.data();
        s.env_strings = decoder_environment();
        for (QByteArray& e : s.env_strings)
            s.envp.push_back(e.data());
        s.envp.push_back(nullptr);
        s.socket = sv[1];
        s.null_fd = null_fd;
        s.parent = ::getpid();
        if (null_fd >= 0)
            Launcher::instance().run(s);
        ::close(sv[1]);
        if (null_fd < 0 || s.pid < 0) {
            ::close(sv[0]);
            why = QString::fromLocal8Bit(std::strerror(null_fd < 0 ? errno : s.error));
            return {};
        }
        const pid_t pid = s.pid;
        Decoder d{pid, sv[0], ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC)};
        {
            const std::lock_guard<std::mutex> hold(lock_);
            pids_.insert(d.pid); // the program's end kills it also while it starts
        }
        if (d.stat < 0) { // an idle decoder could not be looked at
            why = QString::fromLocal8Bit(std::strerror(errno));
            {
                const std::lock_guard<std::mutex> hold(lock_);
                pids_.erase(d.pid);
            }
            end(d);
            return {};
        }
        // It says when it is ready: its own start is not counted against its first picture.
        QByteArray ready;
        if (Watch(pid, kDecoderStartMs).read_message(d.fd, ready) != Got::Ok || ready != QByteArray(kReady)) {
            {
                const std::lock_guard<std::mutex> hold(lock_);
                pids_.erase(d.pid);
            }
            end(d);
            why = QStringLiteral("er meldet sich nicht");
            return {};
        }
        // Ready, it waits for its first request: what it holds now is all it holds between
        // pictures, and its threads are all it needs.
        const ProcessLook ready_look = look_at(d.stat);
        d.start_threads = ready_look.threads;
        d.start_space = ready_look.space;
        return d;
    }
    // The watch of the idle decoders, on a thread of its own: every few milliseconds each is
    // looked at, and one that works, made threads or holds more memory than a decoder between
    // pictures is ended at once (another starts when a picture needs one). One that ended by
    // itself is ended too: a crash is told.
    void watch_idle()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [this] { return !idle_.empty(); });
            const std::vector<Decoder> idle = idle_;
            hold.unlock();
            std::vector<qint64> wrong;
            for (const Decoder& d : idle)
                if (!idle_as_it_should(d))
                    wrong.push_back(d.pid);
            hold.lock();
            std::vector<Decoder> ended;
            for (const qint64 pid : wrong) {
                // Still idle (not taken or ended meanwhile): it is this watch's to end.
                const auto it = std::find_if(idle_.begin(), idle_.end(), [pid](const Decoder& d) { return d.pid == pid; });
                if (it == idle_.end())
                    continue;
                ended.push_back(*it);
                idle_.erase(it);
                pids_.erase(pid);
                --running_;
            }
            if (!ended.empty()) {
                changed_.notify_all();
                hold.unlock();
                for (const Decoder& d : ended)
                    end(d);
                hold.lock();
            }
            watch_sleep_.wait_for(hold, kIdleLookEvery);
        }
    }
    // The picture whose turn it is for room: of the window that was granted room longest ago (one
    // never granted first), the first to come; null when none waits.
    RoomWait* next_in_line() const
    {
        RoomWait* next = nullptr;
        quint64 next_served = 0;
        for (RoomWait* w : line_) {
            const auto it = window_served_.find(w->window);
            const quint64 served = it == window_served_.end() ? 0 : it->second;
            if (!next || served < next_served || (served == next_served && w->arrived < next->arrived)) {
                next = w;
                next_served = served;
            }
        }
        return next;
    }
    // Room to the pictures in line, in turn, while the one whose turn it is fits: none passes it.
    void grant_in_turn()
    {
        while (RoomWait* w = next_in_line()) {
            if (held_ + w->bytes > kPictureDecoderMemory)
                return;
            held_ += w->bytes;
            w->granted = true;
            window_served_[w->window] = ++grants_;
            leave_line(*w);
            changed_.notify_all();
        }
    }
    void leave_line(RoomWait& w)
    {
        line_.remove(&w);
        w.in_line = false;
        // A window with no picture in line is forgotten: it comes in its turn when it comes again.
        for (auto it = window_served_.begin(); it != window_served_.end();)
            it = std::any_of(line_.begin(), line_.end(), [&](const RoomWait* o) { return o->window == it->first; })
                ? std::next(it)
                : window_served_.erase(it);
    }
    static bool said_unasked(const Decoder& d)
    {
        pollfd p{d.fd, POLLIN, 0};
        return ::poll(&p, 1, 0) != 0;
    }
    // Kills a decoder and its process group; a decoder that had ended by itself abnormally
    // before (a signal other than the program's, an exit code other than 0) is told to the crash
    // hook.
    void end(const Decoder& d, bool wait = true)
    {
        ::kill(-pid_t(d.pid), SIGKILL);
        ::kill(pid_t(d.pid), SIGKILL);
        ::close(d.fd);
        if (d.stat >= 0)
            ::close(d.stat);
        if (!wait)
            return;
        int status = 0;
        pid_t got;
        while ((got = ::waitpid(pid_t(d.pid), &status, 0)) < 0 && errno == EINTR) {
        }
        const bool abnormal = got == pid_t(d.pid)
            && ((WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
        if (!abnormal)
            return;
        std::function<void(qint64, int)> hook;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            hook = crash_hook_;
        }
        if (hook)
            hook(d.pid, status);
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::condition_variable watch_sleep_; // never told: the watch's pause, the lock given up
    std::vector<Decoder> idle_;
    std::set<qint64> pids_; // every decoder started and not yet ended
    int running_ = 0;
    std::list<RoomWait*> line_; // the pictures waiting for room
    std::map<const void*, quint64> window_served_; // the grant when each window in line was last granted room
    quint64 arrivals_ = 0;
    quint64 grants_ = 0;
    qint64 held_ = 0;
    quint64 epoch_ = 0; // counts the ends of all decoders
    bool closed_ = false;
    bool watching_ = false; // the watch of the idle decoders runs
    QString program_;
    quint64 program_generation_ = 0;
    std::function<void(qint64, const QString&)> hook_;
    std::function<void(qint64, int)> crash_hook_;
};

// Never destroyed: the program's end ends its decoders (close_picture_decoders), also from
// objects destroyed after this file's statics would be.
DecoderPool& pool()
{
    static DecoderPool* const the_pool = new DecoderPool;
    return *the_pool;
}

// ---- the messages ----

QString reason(const QString& path, const QString& what, const QString& detail = {})
{
    return file_failure(path, what, detail).reason;
}

// What a decoder's failure at a read is called: work past its time, memory or threads past what
// it was granted, or an answer that is none.
QString failure_of(Got g)
{
    return g == Got::TooSlow ? QStringLiteral("zu aufwendig")
        : g == Got::TooLarge ? QStringLiteral("zu groß")
                             : QStringLiteral("nicht lesbar");
}

// Takes a decoder of the pool into `d` and has `exchange(m)` send it a request and read its first
// answer into `m`; true when the answer carries `ticket` (its kind in `kind`). A kept decoder that
// ended or spoke unasked while it waited is replaced and the request goes to another, once.
// Otherwise `why` says what failed: with no decoder to be had (d.fd < 0), the reason for `path`;
// else what it was ("zu aufwendig", "nicht lesbar").
template <class Exchange>
bool first_answer(DecoderPool& decoders, Decoder& d, const QString& path, quint64 ticket, QByteArray& m, quint8& kind,
                  QString& why, Exchange exchange)
{
    quint64 answered = 0;
    for (int attempt = 0;; ++attempt) {
        QString none;
        bool kept = false;
        d = decoders.take(none, kept);
        if (d.fd < 0) {
            why = reason(path, QStringLiteral("nicht lesbar"), QStringLiteral("kein Bildentschlüssler: %1").arg(none));
            return false;
        }
        const Got g = exchange(m);
        if (g == Got::Ok)
            QDataStream(m) >> kind >> answered;
        if (g == Got::Ok && answered == ticket)
            return true;
        if (kept && attempt == 0 && g != Got::TooSlow && g != Got::TooLarge) {
            decoders.replace(d);
            continue;
        }
        why = failure_of(g);
        return false;
    }
}

} // namespace


int picture_decoder_count()
{
    // Asked for each picture: the processors are counted once.
    static const int count = std::clamp(QThread::idealThreadCount() - 1, 1, kMaxPictureDecoders);
    return count;
}

qint64 picture_decode_memory(const PictureHeader& h, const PictureRequest& request)
{
    if (!h.own.isValid())
        return kUnknownSizeBytes;
    const qint64 own = pixels_of(h.own);
    const qint64 covers = pixels_of(covered_part(h.own, request).size());
    const qint64 shown = pixels_of(decoded_size(h.own, request)) * kPictureBytesPerPixel;
    const bool scaled = shown != covers * kPictureBytesPerPixel;
    const qint64 depth = h.bytes_per_pixel;
    // The decoded picture at its own depth becomes the 32-bit result, converted beside it where
    // the depth differs.
    const qint64 converted = depth != kPictureBytesPerPixel ? shown : 0;
    qint64 held = 0; // the most the decode holds at once, the result included
    if (h.streamed) { // a few rows and the result, never the whole picture
        held = shown + streamed_picture_memory(h, request);
    } else if (h.cuts_itself) {
        // Only the part asked for is decoded; scaled, near the size asked (up to twice each
        // side) and then scaled down beside it.
        held = scaled ? std::min(4 * shown, covers * kPictureBytesPerPixel) + shown : covers * depth + converted;
    } else {
        // The whole picture at its own depth; its part copied out beside it; widened to 32 bits
        // and scaled, or converted to 32 bits.
        const qint64 cut = covers != own ? own * depth + covers * depth : own * depth;
        const qint64 widened = scaled ? covers * depth + (depth != kPictureBytesPerPixel ? covers * 4 : 0) : 0;
        const qint64 scaling = scaled ? covers * kPictureBytesPerPixel + shown : 0;
        held = std::max({cut, widened, scaling, covers * depth + converted});
    }
    qint64 need = (h.streamed ? kStreamedWorkingBytes : kDecodeWorkingBytes) + held;
    if (h.format == "jpeg") {
        // A JPEG decodes a row of blocks at a time; a progressive one keeps every coefficient
        // (two bytes each) until its last scan.
        need += qint64(h.own.width()) * h.components * 16 * 2;
        if (h.progressive)
            need += h.coefficient_bytes > 0 ? h.coefficient_bytes : own * h.components * 2;
    }
    return need;
}

qint64 picture_decode_time_ms(QSize own)
{
    return std::min(kPictureDecodeMaxWallMs, kPictureDecodeBaseMs + pixels_of(own) * kPictureDecodeNsPerPixel / 1000000);
}

qint64 picture_work_limit_ms(const PictureRequest& request, QSize said)
{
    const qint64 allowed = std::clamp<qint64>(request.max_pixels, 0, kMaxPicturePixels);
    const qint64 pixels = said.isValid() ? std::min(pixels_of(said), allowed) : allowed;
    const qint64 most = std::min(kPictureDecodeMaxWallMs, kPictureDecodeBaseMs + pixels * kPictureDecodeNsPerPixel / 1000000);
    return request.work_limit_ms > 0 ? std::min(request.work_limit_ms, most) : most;
}

qint64 picture_wall_limit_ms(qint64 work_limit_ms)
{
    return std::min(kPictureDecodeMaxWallMs, 2000 + 8 * std::max<qint64>(0, work_limit_ms));
}

bool picture_answer_fits(QSize size, const PictureRequest& request)
{
    if (size.width() < 1 || size.height() < 1)
        return false;
    if (!request.shown.isEmpty() && (size.width() > request.shown.width() || size.height() > request.shown.height()))
        return false;
    if (!request.clip.isEmpty() && (size.width() > request.clip.width() || size.height() > request.clip.height()))
        return false;
    const qint64 pixels = pixels_of(size);
    if (pixels > request.max_pixels)
        return false;
    return request.max_bytes <= 0 || pixels * kPictureBytesPerPixel <= request.max_bytes;
}

void set_picture_decoder_program(const QString& path)
{
    pool().set_program(path);
}

QString picture_decoder_program()
{
    return pool().program();
}

void set_picture_decode_started_hook(std::function<void(qint64 pid, const QString& path)> hook)
{
    pool().set_hook(std::move(hook));
}

void set_picture_decoder_crash_hook(std::function<void(qint64 pid, int wait_status)> hook)
{
    pool().set_crash_hook(std::move(hook));
}

std::vector<qint64> picture_decoder_pids()
{
    return pool().pids();
}

qint64 picture_decoder_memory_held()
{
    return pool().held();
}

void set_picture_window(const void* window)
{
    current_window = window;
}

void end_picture_decoders()
{
    pool().end_all(false);
}

void close_picture_decoders()
{
    pool().end_all(true);
}

namespace {

// The Windows bitmap's header for a picture of `size` whose rows take `stride` bytes.
QByteArray bitmap_header(QSize size, qint64 stride)
{
    QByteArray header(kBitmapHeaderBytes, '\0');
    const auto put = [&](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at + i] = char(uchar(v >> (8 * i)));
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, quint32(kBitmapHeaderBytes + stride * size.height()), 4);
    put(10, quint32(kBitmapHeaderBytes), 4);
    put(14, 40, 4); // the info header's size
    put(18, quint32(size.width()), 4);
    put(22, quint32(size.height()), 4);
    put(26, 1, 2);  // planes
    put(28, 24, 2); // bits a pixel
    put(34, quint32(stride * size.height()), 4);
    put(38, 3780, 4); // 96 dots an inch
    put(42, 3780, 4);
    return header;
}

DecodedPicture decode_with(const QString& path, const PictureRequest& request, const BitmapWriter* write)
{
    DecodedPicture out;
    // The program opens the picture (a regular file only, its links as asked) and hands the
    // decoder a descriptor for reading it: the decoder opens nothing.
    auto opened = open_regular_descriptor(path, request.links);
    if (!opened) {
        out.why = opened.error();
        return out;
    }
    OwnDescriptor file(*opened);
    const int picture = file.fd;
    struct stat st {};
    const qint64 file_bytes = ::fstat(picture, &st) == 0 ? qint64(st.st_size) : 0; // for its reason's words
    DecoderPool& decoders = pool();
    // A ticket no decoder can guess: an answer must carry its request's.
    quint64 ticket = QRandomGenerator::system()->generate64();
    // Memory granted ahead: a picture that needs no more decodes without waiting for its grant.
    qint64 need = decoders.reserve_ahead(kGrantedAhead); // held out of the decoders' memory
    const quint8 wanted = write ? kBitmap : kPixels;
    QByteArray asked = request_message(Request{ticket, request, wanted, need});
    Decoder d;
    qint64 granted = 0; // what its pixels may take: what it said it needs, or what was granted ahead
    quint64 epoch = 0;
    qint64 cpu_at_request = 0;
    qint64 space_at_request = 0;
    const auto fail = [&](const QString& what) {
        const qint64 work = work_since(d.pid, cpu_at_request);
        decoders.give_back_memory(need);
        decoders.replace(d);
        out = {};
        out.why = reason(path, what);
        out.work_ms = work;
        return out;
    };
    const auto failed = [&](Got g) { return fail(failure_of(g)); };
    QByteArray m;
    quint8 kind = 0;
    quint64 answered = 0;
    QString why;
    // The header first: it tells what the picture needs. A picture's time counts from its request.
    const auto exchange = [&](QByteArray& into) {
        epoch = decoders.epoch();
        cpu_at_request = cpu_ms_of(d.pid);
        space_at_request = look_at(d.stat).space;
        const bool sent = send_message_with_descriptor(d.fd, asked, picture);
        return sent ? Watch(d.pid, kPictureHeaderMs, cpu_at_request, d.working(space_at_request, need)).read_message(d.fd, into)
                    : Got::Closed;
    };
    bool heard = first_answer(decoders, d, path, ticket, m, kind, why, exchange);
    if (!heard) {
        if (d.fd >= 0)
            return fail(why);
        decoders.give_back_memory(need);
        out.why = why;
        return out;
    }
    qint64 work_limit = picture_work_limit_ms(request);
    if (kind == kNeeds) {
        QDataStream in(m);
        QSize own;
        qint64 said = 0;
        in >> kind >> answered >> own >> said;
        if (in.status() != QDataStream::Ok || said < 0)
            return fail(QStringLiteral("nicht lesbar"));
        if (said > kPictureDecoderMemory) {
            // Told to stop, it would go on to the next request; it is ended instead, so that
            // nothing it says after this meets another picture.
            out.work_ms = work_since(d.pid, cpu_at_request);
            decoders.give_back_memory(need);
            decoders.replace(d);
            out.own_size = own;
            out.why = reason(path, QStringLiteral("zu groß"),
                             QStringLiteral("%1 x %2 Bildpunkte brauchten %3 MB zum Entschlüsseln")
                                 .arg(own.width())
                                 .arg(own.height())
                                 .arg(said / kMiB));
            return out;
        }
        work_limit = picture_work_limit_ms(request, own);
        if (said > need) {
            // More than granted ahead: it waits for its share and its grant.
            decoders.give_back_memory(std::exchange(need, 0));
            RoomWait room{said, current_window};
            Room got = decoders.reserve(room, epoch, true);
            if (got == Room::LetGo) {
                // Others come first: its decoder is told to stop and given back for them, and the
                // picture is asked again once it has its room.
                if (send_message(d.fd, grant_message(0)))
                    decoders.give_back(d);
                else
                    decoders.replace(d);
                d = {};
                got = decoders.reserve(room, epoch, false);
                if (got != Room::Granted) {
                    out.why = reason(path, QStringLiteral("nicht lesbar"));
                    return out;
                }
                need = said;
                // Nothing granted ahead: it tells its needs again, no more than its room.
                ticket = QRandomGenerator::system()->generate64();
                asked = request_message(Request{ticket, request, wanted, 0});
                heard = first_answer(decoders, d, path, ticket, m, kind, why, exchange);
                if (!heard) {
                    if (d.fd >= 0)
                        return fail(why);
                    decoders.give_back_memory(std::exchange(need, 0));
                    out.why = why;
                    return out;
                }
                QDataStream again(m);
                again >> kind >> answered >> own >> said;
                if (kind != kNeeds || again.status() != QDataStream::Ok || said < 0 || said > need)
                    return fail(QStringLiteral("nicht lesbar"));
                work_limit = picture_work_limit_ms(request, own);
            } else if (got == Room::Ended) {
                return fail(QStringLiteral("nicht lesbar"));
            }
            need = std::max(need, said);
            decoders.started(d.pid, path);
            if (!send_message(d.fd, grant_message(need)))
                return fail(QStringLiteral("nicht lesbar"));
        }
        granted = said; // it said what its pixels need
        if (const Got g = Watch(d.pid, work_limit, cpu_at_request, d.working(space_at_request, std::max(need, said)))
                              .read_message(d.fd, m);
            g != Got::Ok)
            return failed(g);
    } else {
        granted = need; // it needs no more than was granted ahead, untold
    }
    file.close();
    PictureAnswer a;
    const bool read = read_picture_answer(m, a);
    const QSize image_size = a.size;
    const qint32 format = a.format;
    const qint64 line_bytes = a.line_bytes;
    out.own_size = a.own;
    out.covers = a.covers;
    // The words are the program's own: a decoder only names one of the reasons it may give.
    out.failure = a.failure;
    out.why = picture_failure_reason(path, a.failure, a.own, request.max_pixels, file_bytes);
    const bool pixels = !image_size.isEmpty();
    // Pixels no more than granted, no larger than asked; each row of 32 bits a pixel, or for a
    // bitmap a bitmap's row of the picture at its own size.
    const bool rows_fit = write
        ? format == kBitmapRowsFormat && image_size == out.own_size && line_bytes == bitmap_row_bytes(image_size.width())
            && line_bytes * image_size.height() <= 0x7FFFFFFF - kBitmapHeaderBytes
        : (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
           || format == QImage::Format_ARGB32_Premultiplied)
            && line_bytes == qint64(image_size.width()) * 4;
    const bool refused = a.failure != PictureFailure::None;
    const bool sane = read && a.kind == kPicture && a.ticket == ticket && !(pixels && refused) && (pixels || !write || refused)
        && (image_size.isEmpty() ? format == QImage::Format_Invalid && line_bytes == 0
                                 : rows_fit && picture_answer_fits(image_size, request)
                       && qint64(image_size.width()) * 4 * image_size.height() <= granted);
    if (!sane)
        return fail(QStringLiteral("nicht lesbar"));
    if (pixels && write) {
        // Row by row into the program's own file, each row read whole before it is written.
        if (!(*write)(bitmap_header(image_size, line_bytes)))
            return fail(QStringLiteral("Schreiben fehlgeschlagen"));
        QByteArray row(qsizetype(line_bytes), '\0');
        Watch watch(d.pid, work_limit, cpu_at_request, d.working(space_at_request, granted));
        for (int y = 0; y < image_size.height(); ++y) {
            if (const Got g = watch.read(d.fd, row.data(), line_bytes); g != Got::Ok)
                return failed(g);
            if (!(*write)(row))
                return fail(QStringLiteral("Schreiben fehlgeschlagen"));
        }
    } else if (pixels) {
        QImage image(image_size, QImage::Format(format));
        if (image.isNull() || image.bytesPerLine() != line_bytes)
            return fail(QStringLiteral("zu groß"));
        const Got g = Watch(d.pid, work_limit, cpu_at_request, d.working(space_at_request, granted))
                          .read(d.fd, reinterpret_cast<char*>(image.bits()), line_bytes * image_size.height());
        if (g != Got::Ok)
            return failed(g);
        out.image = std::move(image);
    }
    out.work_ms = work_since(d.pid, cpu_at_request);
    decoders.give_back_memory(need);
    decoders.give_back(d);
    return out;
}

} // namespace

DecodedPicture decode_in_decoder(const QString& path, const PictureRequest& request)
{
    return decode_with(path, request, nullptr);
}

DecodedPicture decode_in_decoder(const QString& path, const PictureRequest& request, const BitmapWriter& write)
{
    return decode_with(path, request, &write);
}

PictureHeaderAnswer read_picture_header_in_decoder(const QString& path, LinkRule links)
{
    PictureHeaderAnswer out;
    PictureRequest request;
    request.links = links;
    auto opened = open_regular_descriptor(path, links);
    if (!opened) {
        out.why = opened.error();
        return out;
    }
    OwnDescriptor file(*opened);
    struct stat st {};
    const qint64 file_bytes = ::fstat(file.fd, &st) == 0 ? qint64(st.st_size) : 0;
    DecoderPool& decoders = pool();
    const quint64 ticket = QRandomGenerator::system()->generate64();
    const QByteArray asked = request_message(Request{ticket, request});
    Decoder d;
    const auto fail = [&](const QString& what) {
        decoders.replace(d);
        out = {};
        out.why = reason(path, what);
        return out;
    };
    // The header, under the time a header may take; then the decoder is told to stop.
    QByteArray m;
    quint8 kind = 0;
    quint64 answered = 0;
    QString why;
    const bool heard = first_answer(decoders, d, path, ticket, m, kind, why, [&](QByteArray& into) {
        return send_message_with_descriptor(d.fd, asked, file.fd)
            ? Watch(d.pid, kPictureHeaderMs, -1, d.working(look_at(d.stat).space, 0)).read_message(d.fd, into)
            : Got::Closed;
    });
    file.close();
    if (!heard) {
        if (d.fd >= 0)
            return fail(why);
        out.why = why;
        return out;
    }
    QDataStream in(m);
    in >> kind >> answered;
    if (kind == kNeeds) {
        qint64 need = 0;
        in >> out.own >> need >> out.format;
        const bool sane = in.status() == QDataStream::Ok && in.atEnd() && need >= 0 && out.format.size() <= 16
            && std::all_of(out.format.cbegin(), out.format.cend(), [](char c) { return std::isalnum(uchar(c)); })
            && (!out.own.isValid() || pixels_of(out.own) <= request.max_pixels);
        if (!sane || !send_message(d.fd, grant_message(0)))
            return fail(QStringLiteral("nicht lesbar"));
        if (!out.own.isValid())
            out.own = {};
        decoders.give_back(d);
        return out;
    }
    // Refused before its header was told (too many pixels, not a picture): no pixels follow.
    PictureAnswer a;
    if (!read_picture_answer(m, a) || a.kind != kPicture || !a.size.isEmpty() || a.failure == PictureFailure::None)
        return fail(QStringLiteral("nicht lesbar"));
    out.own = a.own;
    out.why = picture_failure_reason(path, a.failure, a.own, request.max_pixels, file_bytes);
    decoders.give_back(d);
    out.format.clear();
    return out;
}

} // namespace kvl

// Each terminal (the studio's and the designer's) on a TCP link whose controller sends letters
// without line ends as fast as loopback takes them. Reported per run: the longest gap between two
// handled events of the program's event loop, the peak RSS, what was received and the CPU time the
// loop's thread spent per MB of it.
// KVL_FLOOD_SECONDS sets the length of a run (default 60). Runs its own offscreen QApplication.
#include <benchmark/benchmark.h>

#include "bench/offscreen_bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "designer/link/designer_link.h"
#include "designer/link/ui/designer_terminal.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/terminal_window.h"

namespace {

using Clock = std::chrono::steady_clock;

int flood_seconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("KVL_FLOOD_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

qint64 now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// CPU time of the calling thread.
qint64 thread_cpu_ns()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// VmHWM of this process in kB; clear_refs 5 starts it again from the current RSS.
qint64 peak_rss_kb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void reset_peak_rss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The controller: a plain socket in a thread of its own, writing letters without a line end
// until the run ends or the link goes.
class FloodController {
public:
    FloodController()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::fprintf(stderr, "the controller cannot listen\n");
            std::exit(1);
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~FloodController()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (client_ >= 0)
            ::shutdown(client_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        if (client_ >= 0)
            ::close(client_);
    }
    quint16 port() const { return port_; }
    qint64 sent() const { return sent_; }

private:
    void run()
    {
        client_ = ::accept(listener_, nullptr, nullptr);
        if (client_ < 0)
            return;
        QByteArray block(64 * 1024, 'A');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char('A' + i % 26);
        while (!stop_) {
            const ssize_t n = ::send(client_, block.constData(), size_t(block.size()), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent_ += n;
        }
    }

    int listener_ = -1;
    std::atomic<int> client_{-1};
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

// Times between handled events, watched from a thread too: a loop that does not come back is
// measured while it is away, and after `hard_limit_s` the run ends with what it saw. Beside the
// wall-clock gap, the CPU time the loop's thread spent between two events: what the program itself
// took, without the time a loaded machine kept it waiting.
class LoopWatch {
public:
    explicit LoopWatch(int hard_limit_s) : hard_limit_ns_(qint64(hard_limit_s) * 1000000000)
    {
        start_ = last_ = now_ns();
        watcher_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            // One sample every 20 ms; the end of the run wakes the watcher at once.
            while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_.load(); })) {
                const qint64 t = now_ns();
                note_gap(t - last_);
                if (t - start_ > hard_limit_ns_) {
                    std::printf("event loop away for %.1f s: longest gap >= %.1f ms, peak RSS %.1f MB\n",
                                double(t - last_) / 1e9, double(max_gap_) / 1e6, double(peak_rss_kb()) / 1024);
                    std::fflush(stdout);
                    ::_exit(3);
                }
            }
        });
    }
    ~LoopWatch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    void touch()
    {
        const qint64 t = now_ns();
        const qint64 cpu = thread_cpu_ns();
        note_gap(t - last_);
        if (t - last_ > 50000000)
            ++over_50ms_;
        if (last_cpu_ > 0)
            max_cpu_gap_ = qMax(max_cpu_gap_, cpu - last_cpu_);
        last_ = t;
        last_cpu_ = cpu;
    }
    double max_gap_ms() const { return double(max_gap_) / 1e6; }
    double max_cpu_gap_ms() const { return double(max_cpu_gap_) / 1e6; }
    int gaps_over_50ms() const { return over_50ms_; }

private:
    void note_gap(qint64 g)
    {
        qint64 m = max_gap_;
        while (g > m && !max_gap_.compare_exchange_weak(m, g)) { }
    }

    qint64 hard_limit_ns_;
    qint64 start_ = 0;
    std::atomic<qint64> last_{0};
    std::atomic<qint64> max_gap_{0};
    int over_50ms_ = 0;
    qint64 last_cpu_ = 0;
    qint64 max_cpu_gap_ = 0;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;
};

bool wait_for(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// One run: the link connected to the controller, `chunk_seen` wired by the caller to count what the
// terminal took; the loop runs for the run's length while a zero timer and each chunk mark events.
struct FloodRun {
    qint64 handled = 0;
    qint64 largest_chunk = 0;
    double max_gap_ms = 0;
    double max_cpu_gap_ms = 0;
    int gaps_over_50ms = 0;
    double peak_mb = 0;
    double seconds = 0;
    double cpu_seconds = 0; // of the event loop's thread
};

template <class Connect>
FloodRun run_flood(Connect&& connect_chunks, int seconds)
{
    FloodRun r;
    LoopWatch watch(seconds + 60);
    reset_peak_rss();
    const QMetaObject::Connection chunks = connect_chunks([&r, &watch](qsizetype n) {
        r.handled += n;
        r.largest_chunk = qMax(r.largest_chunk, qint64(n));
        watch.touch();
    });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { watch.touch(); });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    const qint64 cpu_start = thread_cpu_ns();
    watch.touch();
    loop.exec();
    r.cpu_seconds = double(thread_cpu_ns() - cpu_start) / 1e9;
    r.seconds = double(t.elapsed()) / 1000;
    r.max_gap_ms = watch.max_gap_ms();
    r.gaps_over_50ms = watch.gaps_over_50ms();
    r.max_cpu_gap_ms = watch.max_cpu_gap_ms();
    r.peak_mb = double(peak_rss_kb()) / 1024;
    QObject::disconnect(chunks);
    return r;
}

void report(benchmark::State& state, const char* name, const FloodRun& r, qint64 text_size)
{
    state.SetIterationTime(r.seconds);
    state.counters["max_gap_ms"] = r.max_gap_ms;
    state.counters["peak_rss_MB"] = r.peak_mb;
    state.counters["received_MB"] = double(r.handled) / (1024 * 1024);
    state.counters["text_chars"] = double(text_size);
    state.counters["largest_chunk_KB"] = double(r.largest_chunk) / 1024;
    state.counters["gaps_over_50ms"] = r.gaps_over_50ms;
    state.counters["max_cpu_gap_ms"] = r.max_cpu_gap_ms;
    const double mb = double(r.handled) / (1024 * 1024);
    const double cpu_ms_per_mb = mb > 0 ? r.cpu_seconds * 1000 / mb : 0;
    state.counters["cpu_ms_per_MB"] = cpu_ms_per_mb;
    std::printf("%s: %d s, longest gap %.1f ms (%d gaps over 50 ms; longest on the CPU %.1f ms), peak RSS %.1f MB, "
                "%.1f MB received (largest chunk %.0f KB), CPU %.1f s (%.3f ms per MB received), "
                "text holds %lld characters\n",
                name, int(r.seconds + 0.5), r.max_gap_ms, r.gaps_over_50ms, r.max_cpu_gap_ms, r.peak_mb, mb,
                double(r.largest_chunk) / 1024, r.cpu_seconds, cpu_ms_per_mb, static_cast<long long>(text_size));
}

// The same loop with nothing received: what the machine itself makes of the gaps.
void BM_IdleLoop(benchmark::State& state)
{
    for (auto _ : state) {
        const FloodRun r = run_flood([](auto) { return QMetaObject::Connection(); }, flood_seconds());
        report(state, "idle loop", r, 0);
    }
}
BENCHMARK(BM_IdleLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One terminal flooded through its program's link: `open` makes the terminal for the link and wires
// it as the program does, `chunks` is the link's signal for each piece read.
template <class Link, class Terminal, class Open, class Chunks>
void flood_terminal(benchmark::State& state, const char* name, Open&& open, Chunks chunks)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        FloodController peer;
        kvl::Schnittstellen_Parameter params;
        params.Selektion = 2;
        params.IP_Addr = QStringLiteral("127.0.0.1");
        params.TCP_Port = peer.port();
        Link link(params, dir.filePath(QStringLiteral("KVL_Studio.INI")));
        Terminal* term = open(link);
        link.Verbindung_herstellen();
        if (!wait_for([&] { return link.tcp_state() == kvl::TcpState::Connected; }, 5000)) {
            state.SkipWithError("no link");
            delete term;
            break;
        }
        const FloodRun r = run_flood(
            [&](auto count) {
                return QObject::connect(&link, chunks, term, [count](const QByteArray& chunk) { count(chunk.size()); });
            },
            flood_seconds());
        const qint64 held = term->Terminal_Text()->document()->characterCount() - 1;
        link.set_timers_running(false);
        link.close_all();
        report(state, name, r, held);
        delete term;
    }
}

void BM_StudioTerminalFlood(benchmark::State& state)
{
    flood_terminal<kvl::DeviceLink, kvl::KVL_Studio_Terminal>(
        state, "studio terminal",
        [](kvl::DeviceLink& link) {
            auto* term = new kvl::KVL_Studio_Terminal(link, 0);
            term->show();
            return term;
        },
        &kvl::DeviceLink::terminal_echo);
}
BENCHMARK(BM_StudioTerminalFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DesignerTerminalFlood(benchmark::State& state)
{
    using Terminal = kvl::pandrel::KVL_Studio_Terminal;
    flood_terminal<kvl::DesignerLink, Terminal>(
        state, "designer terminal",
        [](kvl::DesignerLink& link) {
            auto* term = new Terminal(link, 0);
            term->show();
            term->show_tab(0);
            QObject::connect(&link, &kvl::DesignerLink::chunk_received, term, &Terminal::append_received);
            QObject::connect(&link, &kvl::DesignerLink::line_received, term, &Terminal::line_received);
            return term;
        },
        &kvl::DesignerLink::chunk_received);
}
BENCHMARK(BM_DesignerTerminalFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

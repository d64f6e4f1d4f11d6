// The FTP window showing a large server folder: a refresh of a listing of 100,000 and of
// 790,000 files (31 MB, under the engine's listing limit) from a loopback stand-in server,
// timed from the refresh to the painted window. Peak RSS is the process's high-water mark
// during the refresh (reset before each round); run one size per process for clean figures:
//   kvl_bench_ftp_pane --benchmark_filter=Refresh/100000   and   --benchmark_filter=Refresh/790000
// Also: sorting a listing of 100,000 files by a header click, and "alle markieren"
// and "demarkieren" on a local pane of 100,000 files.
#include <benchmark/benchmark.h>

#include "bench/offscreen_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include "transfer/ftp_pane_model.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/ftp_pane_grid.h"

namespace {

// "-rw-r--r-- 1 u g 9 Jan 2 10:20 123456.a": 41 bytes a file.
QByteArray listing_of(int files)
{
    QByteArray out;
    // 41 bytes a row plus 64 covers the rows and the ".." line, so the appends never make the
    // buffer grow.
    out.reserve(qsizetype(files) * 41 + 64);
    // This extra row is why the refresh benchmark expects files + 1 rows.
    out += "drwxr-xr-x 1 u g 0 Jan 2 10:20 ..\n";
    for (int i = 0; i < files; ++i) {
        out += "-rw-r--r-- 1 u g ";
        // Sizes cycle from 1 to 9 (i = 8 gives 9, i = 9 gives 1 again), so a sort by size meets
        // long runs of equal keys.
        out += char('1' + i % 9);
        out += " Jan 2 10:20 ";
        // Starting at 100000 keeps each name at six digits and each row at one length. Names stay
        // unique up to 900,000 files; i = 789,999 gives 889999.
        out += QByteArray::number(100000 + i % 900000);
        out += ".a\n";
    }
    return out;
}

// A loopback FTP server that logs anybody in and lists `listing` for every folder.
class ListingServer : public QObject {
public:
    // Must not be empty: "226" is sent from bytesWritten, which an empty write does not raise. It
    // can be replaced between refreshes, as it is read when a data connection arrives.
    QByteArray listing;

    bool listen()
    {
        connect(&control_, &QTcpServer::newConnection, this, [this] {
            // The newest control connection replaces the one before, and replies from both
            // handlers go through socket_, so the server serves one client at a time.
            socket_ = control_.nextPendingConnection();
            socket_->write("220 ready\r\n");
            connect(socket_, &QTcpSocket::readyRead, this, [this] {
                while (socket_->canReadLine()) answer(socket_->readLine().trimmed());
            });
        });
        // The listing goes out as soon as the client opens the data connection, without waiting
        // for LIST.
        connect(&data_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* d = data_.nextPendingConnection();
            d->write(listing);
            connect(d, &QTcpSocket::bytesWritten, d, [this, d] {
                // bytesWritten comes once per chunk. Only an empty send buffer means the listing
                // is out; closing then marks its end for the client, and "226" confirms it.
                if (d->bytesToWrite() > 0) return;
                d->disconnectFromHost();
                socket_->write("226 done\r\n");
            });
        });
        // With no port given the system picks free ones, so parallel runs do not collide.
        return control_.listen(QHostAddress::LocalHost) && data_.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return control_.serverPort(); }

private:
    void answer(const QByteArray& line)
    {
        // Four characters fit the longer commands; the trim removes the space that a three-letter
        // one picks up, so "CWD /x" gives "CWD".
        const QByteArray word = line.left(4).toUpper().trimmed();
        if (word == "USER") return void(socket_->write("331 password\r\n"));
        if (word == "PASS") return void(socket_->write("230 in\r\n"));
        if (word == "PWD") return void(socket_->write("257 \"/\"\r\n"));
        if (word == "PASV") {
            // PASV carries the port as two bytes, high one first: 50000 is sent as 195,80, since
            // 195 * 256 + 80 = 50000.
            const quint16 p = data_.serverPort();
            socket_->write(QStringLiteral("227 Entering (127,0,0,1,%1,%2)\r\n").arg(p / 256).arg(p % 256).toLatin1());
            return;
        }
        // Only the opening reply belongs here; the data connection's handler sends the rows and
        // the closing "226".
        if (word == "LIST") return void(socket_->write("150 here\r\n"));
        if (word == "QUIT") return void(socket_->write("221 bye\r\n"));
        socket_->write("200 ok\r\n");
    }

    QTcpServer control_, data_;
    QTcpSocket* socket_ = nullptr;
};

// Takes the first number after the key, so "VmRSS:   2048 kB" gives 2048. The key includes its
// colon. An unreadable file or an absent key gives 0.
long status_kib(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Writing 5 to clear_refs sets VmHWM back to the current resident size. Freed heap is returned to
// the system first, otherwise memory left from an earlier round would raise the new starting
// point.
void reset_peak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Server and window share this thread, so waiting has to run the event loop; a blocking wait would
// stop the server from answering. The limit is checked between passes, so one long handler can
// overrun it.
bool wait_for(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One logged-in window with its server, used by the three benchmarks. `form` is declared last and
// so destroyed first, while the server and the folder it was given still exist.
struct Window {
    QTemporaryDir local;
    ListingServer server;
    std::unique_ptr<kvl::FTP_MainForm> form;

    Window()
    {
        if (!server.listen()) std::exit(2);
        form = std::make_unique<kvl::FTP_MainForm>(nullptr, QList<kvl::FtpDrive>{{QStringLiteral("/"), QStringLiteral("/")}});
        form->FTP_KVLinitial_Mode = -1;
        form->FTP_local_LWPath = local.path();
        form->program_folder = local.path();
        form->studio_ini = local.filePath(QStringLiteral("KVL_Studio.INI"));
        form->resize(1280, 760);
        form->show();
        // A single file keeps any listing fetched during login small.
        server.listing = listing_of(1);
        bool done = false;
        const auto c =
            QObject::connect(&form->commands(), &kvl::FtpCommands::command_finished, [&done] { done = true; });
        form->commands().connect_to_server(QStringLiteral("127.0.0.1"), QString::number(server.port()),
                                           QStringLiteral("u"), QStringLiteral("p"));
        const bool finished = wait_for([&] { return done; }, 20000);
        QObject::disconnect(c); // `done` ends with this constructor; the window lives on
        // A finished command may also be a failed one, so the login state is checked as well.
        if (!finished || !form->commands().session().logged_in()) {
            std::fprintf(stderr, "the window did not log in\n");
            std::exit(2);
        }
        form->FTP_Timer_Tick(); // shows the server side
        QCoreApplication::processEvents();
    }
};

void BM_FtpPaneRefresh(benchmark::State& state)
{
    const int files = int(state.range(0));
    Window& w = kvl::bench::shared_fixture<Window>();
    w.server.listing = listing_of(files);
    double peak_mb = 0, growth_mb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        // Read after the listing was built and the peak reset, so growth_MB leaves out the
        // server's own copy of the listing, while peak_rss_MB includes it.
        const long before = status_kib("VmRSS:");
        bool done = false;
        auto c = QObject::connect(&w.form->commands(), &kvl::FtpCommands::command_finished, [&done] { done = true; });
        state.ResumeTiming();
        w.form->commands().refresh();
        if (!wait_for([&] { return done; }, 600000)) state.SkipWithError("no listing");
        QCoreApplication::processEvents();  // laid out
        benchmark::DoNotOptimize(w.form->grab()); // and painted
        state.PauseTiming();
        QObject::disconnect(c);
        // Read after grab(), so the peak covers painting too. Values are in KiB: 204800 becomes
        // 200 in the counter.
        const long peak = status_kib("VmHWM:");
        peak_mb = std::max(peak_mb, peak / 1024.0);
        growth_mb = std::max(growth_mb, (peak - before) / 1024.0);
        if (w.form->pane(2).row_count() != files + 1) state.SkipWithError("rows missing");
        // The timer has to run again here, because the next round begins by pausing it.
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = peak_mb;
    state.counters["growth_MB"] = growth_mb;
    state.counters["listing_MB"] = w.server.listing.size() / 1048576.0;
}
BENCHMARK(BM_FtpPaneRefresh)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FtpPaneRefresh)->Arg(790000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Header clicks on a listed server folder: size twice (up, then down), then name.
void BM_FtpPaneSort(benchmark::State& state)
{
    const int files = int(state.range(0));
    Window& w = kvl::bench::shared_fixture<Window>();
    w.server.listing = listing_of(files);
    bool done = false;
    auto c = QObject::connect(&w.form->commands(), &kvl::FtpCommands::command_finished, [&done] { done = true; });
    // Fetched before the loop, so loading is not timed and the result does not depend on which
    // benchmark used the window before.
    w.form->commands().refresh();
    if (!wait_for([&] { return done; }, 600000)) state.SkipWithError("no listing");
    QObject::disconnect(c);
    for (auto _ : state) {
        // Each click is laid out and painted, so one iteration is three sorts and three paints.
        // Ending on column 1 makes the next iteration's first click a change of column again.
        for (const int column : {3, 3, 1}) {
            w.form->header_click(2, column);
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(w.form->grab());
        }
    }
}
BENCHMARK(BM_FtpPaneSort)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// "alle markieren" and "demarkieren" on a local pane of that many files.
void BM_FtpPaneMarkAll(benchmark::State& state)
{
    const int files = int(state.range(0));
    Window& w = kvl::bench::shared_fixture<Window>();
    // The rows are made in memory and handed straight to the pane; no such files exist on disk.
    QList<kvl::FtpPaneRow> rows;
    rows.reserve(files);
    for (int i = 0; i < files; ++i) {
        kvl::FtpPaneRow r;
        r.icon = kvl::FileIcon::Other;
        r.name = QStringLiteral("12_%1.DAT").arg(i);
        r.date = QStringLiteral("2024-01-01/10:00");
        r.size = QStringLiteral("1234  ");
        r.info = QString();
        r.type = QStringLiteral("DAT");
        rows.append(r);
    }
    w.form->pane(1).set_rows(rows);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // Marking and unmarking are timed together, and each iteration ends unmarked, so the next
        // one starts from the same state. The check after the loop relies on this.
        w.form->F1Selallon()->click();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.form->grab());
        w.form->F1Selalloff()->click();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.form->grab());
    }
    if (w.form->pane(1).Markkontrolle() != 0) state.SkipWithError("marks left");
}
BENCHMARK(BM_FtpPaneMarkAll)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

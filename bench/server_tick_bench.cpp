// The running server over loopback: two lines in one segment, the time between their answers
// (one receive tick and one transmit tick apart, 50 ms by the timers); and a steady client that
// sends twenty lines a second, the gaps between the answers (paced by the 50 ms ticks).
#include "studio/core/project_file.h"
#include "virtual_server/server_program.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "kvl_bench_virtual_server";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the event loop, sleeping while nothing happens (a spinning wait would take the CPU the
// server's timers need), until `done` holds or the time is up.
bool run_until(const std::function<bool()>& done, int timeout_ms = 5000)
{
    QDeadlineTimer deadline(timeout_ms);
    QTimer wake; // ends each wait in time to see the deadline
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A server with a project of one system (device 12) and a connected client that notes the
// arrival time of every reply line.
struct ServedClient {
    QTemporaryDir dir;
    ServerProgram server;
    QTcpSocket client;
    QElapsedTimer clock;
    QByteArray rest;
    QList<qint64> arrivals; // nanoseconds
    QList<QByteArray> lines;

    // "" when ready, else why not.
    const char* start()
    {
        application();
        const QString project = QDir(dir.path()).filePath(QStringLiteral("Bench.KVL"));
        SYS_Datensatz s;
        s.Katalog_Nr = 1;
        s.Name = QStringLiteral("System 1");
        s.DevNr = 12;
        Projekt_Daten data;
        data.append(s);
        if (!Projekt_speichern(data, project, QStringLiteral("Bench")).ok()) return "project not written";
        if (!server.start(free_port(), project, QDir(dir.path()).filePath(QStringLiteral("topic"))) ||
            !run_until([&] { return server.interpreter().system_count() == 1; }))
            return "server not started";
        client.connectToHost(QStringLiteral("127.0.0.1"), server.transport().port());
        if (!run_until([&] { return client.state() == QAbstractSocket::ConnectedState; })) return "no connection";
        clock.start();
        QObject::connect(&client, &QTcpSocket::readyRead, [this] {
            rest += client.readAll();
            const qint64 now = clock.nsecsElapsed();
            for (qsizetype nl; (nl = rest.indexOf('\n')) >= 0; rest.remove(0, nl + 1)) {
                arrivals.append(now);
                lines.append(rest.left(nl));
            }
        });
        return "";
    }
    void clear()
    {
        arrivals.clear();
        lines.clear();
    }
};

void BM_TwoLinesOneSegmentAnswerGap(benchmark::State& st)
{
    ServedClient c;
    if (const char* why = c.start(); *why) return st.SkipWithError(why);
    qint64 total = 0;
    for (auto _ : st) {
        c.clear();
        c.client.write("GETCLOCK[12]\r\nGETDATE[12]\r\n");
        if (!run_until([&] { return c.arrivals.size() >= 2; })) {
            st.SkipWithError("no answers");
            return;
        }
        const qint64 gap = c.arrivals[1] - c.arrivals[0];
        total += gap;
        st.SetIterationTime(double(gap) / 1e9);
    }
    st.counters["gap_ms"] = benchmark::Counter(double(total) / 1e6 / double(st.iterations()));
}
BENCHMARK(BM_TwoLinesOneSegmentAnswerGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// A client sends a line every 50 ms for 30 s; the answers should come as steadily. Time of an
// iteration: the median gap between two answers. Counters: mean and median gap, the share of
// gaps within 50 +- 10 ms, the shortest and longest gap.
void BM_SteadyTwentyLinesPerSecondAnswerGaps(benchmark::State& st)
{
    ServedClient c;
    if (const char* why = c.start(); *why) return st.SkipWithError(why);
    const int total = int(st.range(0)) * 20;
    std::vector<double> all_gaps;
    double means = 0;
    for (auto _ : st) {
        c.clear();
        int sent = 0;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        pace.setInterval(50);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            if (sent == total) return pace.stop();
            c.client.write("GETVAR[12]VAR=" + QByteArray::number(sent % 513) + "\r\n");
            ++sent;
        });
        pace.start();
        if (!run_until([&] { return c.arrivals.size() >= total; }, total * 100 + 10000)) {
            st.SkipWithError("answers missing");
            return;
        }
        std::vector<double> gaps;
        for (int i = 1; i < total; ++i) gaps.push_back(double(c.arrivals[i] - c.arrivals[i - 1]) / 1e6);
        means += double(c.arrivals.back() - c.arrivals.front()) / 1e6 / (total - 1);
        std::sort(gaps.begin(), gaps.end());
        st.SetIterationTime(gaps[gaps.size() / 2] / 1e3);
        all_gaps.insert(all_gaps.end(), gaps.begin(), gaps.end());
    }
    std::sort(all_gaps.begin(), all_gaps.end());
    const auto within = std::count_if(all_gaps.begin(), all_gaps.end(), [](double g) { return g >= 40 && g <= 60; });
    st.counters["mean_gap_ms"] = benchmark::Counter(means / double(st.iterations()));
    st.counters["median_gap_ms"] = benchmark::Counter(all_gaps[all_gaps.size() / 2]);
    st.counters["within_10ms_pct"] = benchmark::Counter(100.0 * double(within) / double(all_gaps.size()));
    st.counters["min_gap_ms"] = benchmark::Counter(all_gaps.front());
    st.counters["max_gap_ms"] = benchmark::Counter(all_gaps.back());
}
BENCHMARK(BM_SteadyTwentyLinesPerSecondAnswerGaps)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

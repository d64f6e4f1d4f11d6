// The running server over loopback: two lines in one segment, the time between their answers
// (one receive tick and one transmit tick apart, 50 ms by the timers).
#include "studio/core/project_file.h"
#include "virtual_server/server_program.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

bool run_until(const std::function<bool()>& done, int timeout_ms = 5000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_TwoLinesOneSegmentAnswerGap(benchmark::State& st)
{
    application();
    QTemporaryDir dir;
    const QString project = QDir(dir.path()).filePath(QStringLiteral("Bench.KVL"));
    SYS_Datensatz s;
    s.Katalog_Nr = 1;
    s.Name = QStringLiteral("System 1");
    s.DevNr = 12;
    Projekt_Daten data;
    data.append(s);
    if (!Projekt_speichern(data, project, QStringLiteral("Bench")).ok()) {
        st.SkipWithError("project not written");
        return;
    }
    ServerProgram server;
    if (!server.start(free_port(), project, QDir(dir.path()).filePath(QStringLiteral("topic"))) ||
        !run_until([&] { return server.interpreter().system_count() == 1; })) {
        st.SkipWithError("server not started");
        return;
    }
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), server.transport().port());
    if (!run_until([&] { return client.state() == QAbstractSocket::ConnectedState; })) {
        st.SkipWithError("no connection");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray rest;
    QList<qint64> arrivals;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
        rest += client.readAll();
        const qint64 now = clock.nsecsElapsed();
        for (qsizetype nl; (nl = rest.indexOf('\n')) >= 0; rest.remove(0, nl + 1)) arrivals.append(now);
    });
    qint64 total = 0;
    for (auto _ : st) {
        arrivals.clear();
        client.write("GETCLOCK[12]\r\nGETDATE[12]\r\n");
        if (!run_until([&] { return arrivals.size() >= 2; })) {
            st.SkipWithError("no answers");
            return;
        }
        const qint64 gap = arrivals[1] - arrivals[0];
        total += gap;
        st.SetIterationTime(double(gap) / 1e9);
    }
    st.counters["gap_ms"] = benchmark::Counter(double(total) / 1e6 / double(st.iterations()));
}
BENCHMARK(BM_TwoLinesOneSegmentAnswerGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

// Uploading 20 MiB to a loopback FTP server (pyftpdlib): the engine against `curl -T`,
// both logging in, storing the file and leaving, in the same run.
#include "transfer/ftp_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

using namespace kvl;

namespace {

constexpr qint64 kFileSize = 20 * 1024 * 1024;
constexpr int kIterations = 8;

struct Setup {
    QTemporaryDir root, local;
    QProcess server;
    quint16 port = 0;
    QString file;
    std::vector<double> engine_ms, curl_ms;
    bool ok = false;
};
Setup* setup = nullptr;

quint16 free_port()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost) ? s.serverPort() : 0;
}

bool start_server(Setup& s)
{
    s.port = free_port();
    const quint16 low = quint16(30000 + QRandomGenerator::global()->bounded(20000));
    s.server.setProcessChannelMode(QProcess::MergedChannels);
    s.server.setStandardOutputFile(QProcess::nullDevice());
    s.server.start(QStringLiteral("/usr/bin/python3"),
                   {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(s.port), "-w", "-d", s.root.path(), "-u",
                    "kvl", "-P", "bench", "-r", QStringLiteral("%1-%2").arg(low).arg(low + 40)});
    if (!s.server.waitForStarted(5000)) return false;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, s.port);
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000) && probe.readLine().startsWith("220")) return true;
        QThread::msleep(50);
    }
    return false;
}

void BM_FtpUpload_Engine(benchmark::State& state)
{
    if (!setup->ok) return state.SkipWithError("no loopback server");
    for (auto _ : state) {
        FtpSession session;
        QEventLoop loop;
        FtpResult result;
        QElapsedTimer clock;
        clock.start();
        session.login("127.0.0.1", setup->port, "kvl", "bench", nullptr, [&](const FtpResult& r) {
            if (!r.ok()) {
                result = r;
                return loop.quit();
            }
            session.FTP_STOR_File(setup->file, "engine.bin", nullptr, [&](const FtpResult& s) {
                result = s;
                session.quit(nullptr, [&](const FtpResult&) { loop.quit(); });
            });
        });
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!result.ok()) return state.SkipWithError(ftp_result_text(result).toUtf8().constData());
        setup->engine_ms.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_FtpUpload_Curl(benchmark::State& state)
{
    if (!setup->ok) return state.SkipWithError("no loopback server");
    const QString url = QStringLiteral("ftp://kvl:bench@127.0.0.1:%1/curl.bin").arg(setup->port);
    for (auto _ : state) {
        QProcess curl;
        QElapsedTimer clock;
        clock.start();
        curl.start(QStringLiteral("curl"), {"-s", "-S", "-T", setup->file, url});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0)
            return state.SkipWithError("curl failed (is it installed?)");
        const double ms = clock.nsecsElapsed() / 1e6;
        setup->curl_ms.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_FtpUpload_Engine)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FtpUpload_Curl)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Setup s;
    setup = &s;
    s.file = s.local.filePath("upload.bin");
    QFile f(s.file);
    if (f.open(QIODevice::WriteOnly)) {
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < kFileSize / block.size(); ++i) {
            for (qsizetype j = 0; j < block.size(); j += 4) *reinterpret_cast<quint32*>(block.data() + j) = QRandomGenerator::global()->generate();
            f.write(block);
        }
        f.close();
    }
    s.ok = f.size() == kFileSize && start_server(s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s.server.kill();
    s.server.waitForFinished(3000);
    for (const char* name : {"engine.bin", "curl.bin"})
        if (QFileInfo(s.root.filePath(QString::fromLatin1(name))).size() != kFileSize)
            std::printf("%s did not arrive whole on the server\n", name);
    const double engine = median(s.engine_ms), curl = median(s.curl_ms);
    if (engine > 0 && curl > 0)
        std::printf("20 MiB upload, median of %d: engine %.1f ms, curl -T %.1f ms, ratio %.3f (limit 1.25)\n", kIterations,
                    engine, curl, engine / curl);
    return 0;
}

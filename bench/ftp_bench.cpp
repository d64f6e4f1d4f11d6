// 20 MiB up and down over loopback FTP servers (pyftpdlib, and vsftpd where it is installed
// and this runs as root, which vsftpd needs for its chroot): the engine against curl and
// lftp. Every side is timed the same way, as a whole process from start to exit (the
// engine through kvl_ftp_transfer, a program of its own); the engine's and curl's own
// transfer timers are printed beside. Rounds are interleaved, the order turning each round.
// The downloads are also compared with curl followed by `sync FILE`: the engine makes a
// downloaded file durable before it renames it into place.
// The last two lines hold the highest ratio over the servers measured.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --short: one round of 1 MiB (the test run).
qint64 kFileSize = 20 * 1024 * 1024;
int kRounds = 21;
// A loopback server; uploads land in root/upload_dir.
struct Server {
    const char* name = "";
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/kvl-ftp-bench-XXXXXX")};
    QTemporaryDir scratch{QDir::tempPath() + QStringLiteral("/kvl-ftp-bench-XXXXXX")};
    QProcess process;
    quint16 port = 0;
    QString user, password, upload_dir;
};

quint16 free_port()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost) ? s.serverPort() : 0;
}

quint16 passive_low()
{
    return quint16(30000 + QRandomGenerator::global()->bounded(20000));
}

bool greets(const Server& s)
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (s.process.state() == QProcess::NotRunning) return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, s.port);
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000) && probe.readLine().startsWith("220")) return true;
        QThread::msleep(50);
    }
    return false;
}

bool start_pyftpdlib(Server& s)
{
    s.name = "pyftpdlib";
    s.user = QStringLiteral("kvl");
    s.password = QStringLiteral("bench");
    s.port = free_port();
    const quint16 low = passive_low();
    s.process.setProcessChannelMode(QProcess::MergedChannels);
    s.process.setStandardOutputFile(QProcess::nullDevice());
    s.process.start(QStringLiteral("/usr/bin/python3"),
                    {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(s.port), "-w", "-d", s.root.path(),
                     "-u", s.user, "-P", s.password, "-r", QStringLiteral("%1-%2").arg(low).arg(low + 40)});
    return s.process.waitForStarted(5000) && greets(s);
}

// Anonymous, chrooted to the root (root's, not writable), uploads into "up" (owned by ftp).
bool start_vsftpd(Server& s)
{
    const QString vsftpd = QStringLiteral("/usr/sbin/vsftpd");
    const passwd* ftp = getpwnam("ftp");
    if (geteuid() != 0 || !QFileInfo(vsftpd).isExecutable() || !ftp) return false;
    s.name = "vsftpd";
    s.user = QStringLiteral("anonymous");
    s.password = QStringLiteral("bench");
    s.upload_dir = QStringLiteral("up");
    s.port = free_port();
    const QString up = s.root.filePath(s.upload_dir), empty = s.scratch.filePath(QStringLiteral("empty"));
    if (!QDir().mkpath(up) || !QDir().mkpath(empty) || chmod(QFile::encodeName(s.root.path()).constData(), 0755) != 0 ||
        chown(QFile::encodeName(up).constData(), ftp->pw_uid, ftp->pw_gid) != 0)
        return false;
    const quint16 low = passive_low();
    QFile conf(s.scratch.filePath(QStringLiteral("vsftpd.conf")));
    if (!conf.open(QIODevice::WriteOnly)) return false;
    conf.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                              "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\nanon_root=%2\n"
                              "write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
                              "pasv_enable=YES\npasv_min_port=%3\npasv_max_port=%4\nseccomp_sandbox=NO\n"
                              "secure_chroot_dir=%5\nxferlog_enable=NO\n")
                   .arg(s.port).arg(s.root.path()).arg(low).arg(low + 40).arg(empty).toUtf8());
    conf.close();
    s.process.setProcessChannelMode(QProcess::MergedChannels);
    s.process.setStandardOutputFile(QProcess::nullDevice());
    s.process.start(vsftpd, {conf.fileName()});
    return s.process.waitForStarted(5000) && greets(s);
}

// One run of a side: whole-process milliseconds and, where the tool has one, its own timer.
struct Run {
    double process_ms = 0;
    std::optional<double> own_ms;
};

// Runs the commands one after the other; nullopt when one fails.
std::optional<Run> run_processes(const std::vector<QStringList>& commands)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    QByteArray first_output;
    for (const QStringList& c : commands) {
        QProcess p;
        p.start(c.first(), c.mid(1));
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(c.first()), p.readAllStandardError().constData());
            return std::nullopt;
        }
        if (first_output.isNull()) first_output = p.readAllStandardOutput();
    }
    run.process_ms = clock.nsecsElapsed() / 1e6;
    bool ok = false;
    const double seconds = first_output.trimmed().toDouble(&ok);
    if (ok) run.own_ms = seconds * 1000;
    return run;
}

struct Side {
    QString name;
    std::function<std::vector<QStringList>()> commands;
    std::function<bool()> check; // the file arrived whole
    std::function<void()> before; // untimed preparation of each run
    std::vector<double> process_ms, own_ms;
    bool failed = false;
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// A warm-up round, then kRounds rounds of every side, the starting side turning each round.
void run_rounds(std::vector<Side>& sides)
{
    for (int round = -1; round < kRounds; ++round) {
        for (size_t i = 0; i < sides.size(); ++i) {
            Side& s = sides[(i + size_t(std::max(round, 0))) % sides.size()];
            if (s.failed) continue;
            if (s.before) s.before();
            // Every run starts with nothing waiting for the disk: a side's sync must not pay
            // for what the side before it left unsynced.
            ::sync();
            const std::optional<Run> r = run_processes(s.commands());
            if (!r || !s.check()) {
                std::printf("%s failed\n", qPrintable(s.name));
                s.failed = true;
                continue;
            }
            if (round < 0) continue;
            s.process_ms.push_back(r->process_ms);
            if (r->own_ms) s.own_ms.push_back(*r->own_ms);
        }
    }
}

void print_sides(const char* what, const std::vector<Side>& sides)
{
    std::printf("%s, %lld MiB, %d interleaved rounds, whole process start to exit:\n", what, kFileSize >> 20, kRounds);
    for (const Side& s : sides)
        if (!s.process_ms.empty())
            std::printf("  %-22s median %7.1f ms  min %7.1f ms\n", qPrintable(s.name), median(s.process_ms),
                        minimum(s.process_ms));
    std::printf("  own transfer timers (login to the server's confirmation):\n");
    for (const Side& s : sides)
        if (!s.own_ms.empty())
            std::printf("  %-22s median %7.1f ms  min %7.1f ms\n", qPrintable(s.name), median(s.own_ms),
                        minimum(s.own_ms));
}

double ratio(const Side& ours, const Side& other)
{
    const double b = median(other.process_ms);
    return b > 0 ? median(ours.process_ms) / b : 0;
}

struct Ratios {
    double upload = 0, download = 0;
    bool failed = false;
};

// Every side's rounds against one server; prints its block and gives its two ratios.
Ratios measure(Server& server, const QString& source, const QTemporaryDir& local)
{
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kvl_ftp_transfer"));
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString lftp = QStandardPaths::findExecutable(QStringLiteral("lftp"));
    const QString sync = QStandardPaths::findExecutable(QStringLiteral("sync"));
    const QString host = QStringLiteral("127.0.0.1"), port = QString::number(server.port);
    const QString user = server.user, password = server.password;
    const QString up_to = server.upload_dir.isEmpty() ? QString() : server.upload_dir + QLatin1Char('/');
    const QString base = QStringLiteral("ftp://%1:%2@%3:%4/").arg(user, password, host, port);
    const QString lftp_login = QStringLiteral("set ftp:ssl-allow no; set xfer:clobber on; open -u %1,%2 -p %3 %4; ")
                                   .arg(user, password, port, host);
    // The server's copy of an earlier round goes before each upload: truncating 20 MiB at
    // the server's STOR took it 4 to 10 ms, varying from run to run, whoever uploaded.
    auto remove_uploaded = [&](const QString& name) {
        return [path = QDir(server.root.filePath(server.upload_dir)).filePath(name)] { QFile::remove(path); };
    };
    auto arrived = [&](const QString& name) {
        return [path = QDir(server.root.filePath(server.upload_dir)).filePath(name)] {
            return QFileInfo(path).size() == kFileSize;
        };
    };
    auto fetched = [&](const QString& name) {
        return [path = local.filePath(name)] { return QFileInfo(path).size() == kFileSize; };
    };
    auto remove_local = [&](const QString& name) {
        return [path = local.filePath(name)] { QFile::remove(path); };
    };

    std::vector<Side> up;
    up.push_back({"engine", [=] { return std::vector<QStringList>{{tool, "put", host, port, user, password, source, up_to + "engine.bin"}}; },
                  arrived("engine.bin"), remove_uploaded("engine.bin")});
    up.push_back({"curl -T", [=] { return std::vector<QStringList>{{curl, "-s", "-S", "-w", "%{time_total}", "-T", source, base + up_to + "curl.bin"}}; },
                  arrived("curl.bin"), remove_uploaded("curl.bin")});
    if (!lftp.isEmpty())
        up.push_back({"lftp put", [=] { return std::vector<QStringList>{{lftp, "-c", lftp_login + "put " + source + " -o " + up_to + "lftp.bin"}}; },
                      arrived("lftp.bin"), remove_uploaded("lftp.bin")});

    const QString got_engine = local.filePath("engine.bin"), got_curl = local.filePath("curl.bin"),
                  got_synced = local.filePath("curl_sync.bin"), got_lftp = local.filePath("lftp.bin");
    std::vector<Side> down;
    down.push_back({"engine (synced)",
                    [=] { return std::vector<QStringList>{{tool, "get", host, port, user, password, got_engine, "down.bin", QString::number(kFileSize)}}; },
                    fetched("engine.bin"), remove_local("engine.bin")});
    down.push_back({"curl -o", [=] { return std::vector<QStringList>{{curl, "-s", "-S", "-w", "%{time_total}", "-o", got_curl, base + "down.bin"}}; },
                    fetched("curl.bin"), remove_local("curl.bin")});
    down.push_back({"curl -o, sync FILE",
                    [=] { return std::vector<QStringList>{{curl, "-s", "-S", "-o", got_synced, base + "down.bin"}, {sync, got_synced}}; },
                    fetched("curl_sync.bin"), remove_local("curl_sync.bin")});
    if (!lftp.isEmpty())
        down.push_back({"lftp get", [=] { return std::vector<QStringList>{{lftp, "-c", lftp_login + "get down.bin -o " + got_lftp}}; },
                        fetched("lftp.bin"), remove_local("lftp.bin")});

    run_rounds(up);
    run_rounds(down);

    std::printf("%s:\n", server.name);
    print_sides("Upload", up);
    print_sides("Download", down);
    const auto failed = [](const std::vector<Side>& v) {
        return std::any_of(v.begin(), v.end(), [](const Side& s) { return s.failed; });
    };
    for (size_t i = 1; i < up.size(); ++i)
        std::printf("upload engine / %s: %.2f\n", qPrintable(up[i].name), ratio(up[0], up[i]));
    for (size_t i = 1; i < down.size(); ++i)
        std::printf("download engine / %s: %.2f\n", qPrintable(down[i].name), ratio(down[0], down[i]));
    // The engine's download is synced: it is held against curl with the same sync.
    return {ratio(up[0], up[1]), ratio(down[0], down[2]), failed(up) || failed(down)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--short") {
        kFileSize = 1024 * 1024;
        kRounds = 1;
    }
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kvl_ftp_transfer"));
    if (!QFileInfo(tool).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        std::fprintf(stderr, "needs kvl_ftp_transfer beside this program and curl on PATH\n");
        return 1;
    }
    // Local files on the disk the build is on (a tmpfs would make the sync free).
    QTemporaryDir local(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ftp_bench-XXXXXX")));
    const QString source = local.filePath(QStringLiteral("upload.bin"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < kFileSize / block.size(); ++i) {
            for (qsizetype j = 0; j < block.size(); j += 4)
                *reinterpret_cast<quint32*>(block.data() + j) = QRandomGenerator::global()->generate();
            f.write(block);
        }
        if (!f.flush() || f.size() != kFileSize) return 1;
    }
    std::vector<Ratios> results;
    for (bool (*start)(Server&) : {&start_pyftpdlib, &start_vsftpd}) {
        Server server;
        const QString down = server.root.filePath(QStringLiteral("down.bin"));
        if (!QFile::copy(source, down) || !QFile::setPermissions(down, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup) ||
            !start(server)) {
            if (start == &start_pyftpdlib) {
                std::fprintf(stderr, "no loopback server (python3-pyftpdlib)\n");
                return 1;
            }
            std::printf("vsftpd: not measured (needs vsftpd and root)\n");
            continue;
        }
        results.push_back(measure(server, source, local));
        server.process.kill();
        server.process.waitForFinished(3000);
    }
    Ratios worst;
    for (const Ratios& r : results) {
        worst.upload = std::max(worst.upload, r.upload);
        worst.download = std::max(worst.download, r.download);
        worst.failed = worst.failed || r.failed;
    }
    std::printf("upload ratio %.2f\n", worst.upload);
    std::printf("download ratio %.2f\n", worst.download);
    return worst.failed ? 1 : 0;
}

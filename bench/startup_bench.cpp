// Launch to the first paint of the first window: the studio against a Qt hello-world built
// in this tree, each a whole process, in interleaved rounds (the order turning each round).
// The programs report their first paint on stdout when KVL_REPORT_FIRST_PAINT is set.
// Runs on the display in DISPLAY (QT_QPA_PLATFORM=xcb) or offscreen when there is none.
// Beside the wall time it prints the main thread's time on a CPU until then, which a busy
// machine disturbs far less.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 21;

struct Program {
    const char* name;
    QString path;
    std::vector<double> ms, cpu_ms;
    bool failed = false;
};

struct Sample {
    double ms = 0;
    double cpu_ms = 0;
};

// Time the process's main thread spent on a CPU so far (Linux schedstat, nanoseconds).
double cpu_ms_of(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(0).toDouble() / 1e6;
}

std::optional<Sample> first_paint(const QString& path, int run)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("KVL_INSTANCE_SCOPE"),
               QStringLiteral("startup-bench-%1-%2").arg(QCoreApplication::applicationPid()).arg(run));
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   env.value(QStringLiteral("DISPLAY")).isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(path, {});
    std::optional<Sample> sample;
    QByteArray out;
    while (!sample && p.waitForReadyRead(20000)) {
        out += p.readAllStandardOutput();
        if (out.contains("first paint\n")) sample = Sample{clock.nsecsElapsed() / 1e6, cpu_ms_of(p.processId())};
    }
    p.kill();
    p.waitForFinished(5000);
    return sample;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    std::vector<Program> programs{{"hello-world", here.filePath(QStringLiteral("kvl_startup_hello")), {}, {}},
                                  {"korvex", QDir(QStringLiteral(KVL_PROGRAM_DIR)).filePath(QStringLiteral("korvex")), {}, {}}};
    for (const Program& p : programs)
        if (!QFileInfo(p.path).isExecutable()) {
            std::fprintf(stderr, "missing %s\n", qPrintable(p.path));
            return 1;
        }
    // --short: one round (the test run).
    const int rounds = argc > 1 && QByteArray(argv[1]) == "--short" ? 1 : kRounds;
    int run = 0;
    for (int round = -1; round < rounds; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Program& p = programs[(i + size_t(std::max(round, 0))) % programs.size()];
            if (p.failed) continue;
            const std::optional<Sample> sample = first_paint(p.path, ++run);
            if (!sample) {
                std::printf("%s: no first paint\n", p.name);
                p.failed = true;
            } else if (round >= 0) {
                p.ms.push_back(sample->ms);
                p.cpu_ms.push_back(sample->cpu_ms);
            }
        }
    }
    std::printf("Launch to first paint, %d interleaved rounds:\n", rounds);
    for (const Program& p : programs)
        if (!p.ms.empty())
            std::printf("  %-12s median %6.1f ms  min %6.1f ms\n", p.name, median(p.ms),
                        *std::min_element(p.ms.begin(), p.ms.end()));
    std::printf("Main thread on a CPU until the first paint:\n");
    for (const Program& p : programs)
        if (!p.cpu_ms.empty())
            std::printf("  %-12s median %6.1f ms  min %6.1f ms\n", p.name, median(p.cpu_ms),
                        *std::min_element(p.cpu_ms.begin(), p.cpu_ms.end()));
    if (programs[0].failed || programs[1].failed) return 1;
    std::printf("startup CPU ratio %.2f\n", median(programs[1].cpu_ms) / median(programs[0].cpu_ms));
    std::printf("startup ratio %.2f\n", median(programs[1].ms) / median(programs[0].ms));
    return 0;
}

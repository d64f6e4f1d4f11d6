// The virtual server's interpreter alone: a mix of GETVAR, SETVAR, IF and VARDIVI lines
// addressed to the systems of a 50-system project.
#include "virtual_server/command_interpreter.h"
#include <benchmark/benchmark.h>
#include <vector>

using namespace kvl;

namespace {

// Pins the time to 09:05 on a fixed day and the monotonic clock to 0, so a CLOCK condition is
// judged against the same time in each iteration, whenever the benchmark runs.
struct FixedClock : ServerClock {
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 10), QTime(9, 5)); }
    qint64 monotonic_ms() const override { return 0; }
};

// Seven lines per system, so 50 systems give 350. For s = 3 the target is [103] and VAR 1 is set
// to 21 before the lines that use it.
std::vector<QByteArray> mixed_lines(int systems)
{
    std::vector<QByteArray> lines;
    for (int s = 1; s <= systems; ++s) {
        const QByteArray d = QByteArray::number(100 + s);
        lines.push_back("SETVAR [" + d + "] VAR=1 VAL=" + QByteArray::number(s * 7) + "\r\n");
        lines.push_back("SETVAR [" + d + "] VAR=2 VAL=2\r\n");
        lines.push_back("GETVAR [" + d + "] VAR=1\r\n");
        lines.push_back("VARDIVI=3 [" + d + "] VAR1=1 VAR2=2\r\n");
        lines.push_back("IF [" + d + "] VAR=3 VAL>=10 !SETVAR [" + d + "] VAR=4 VAL=1.\r\n");
        lines.push_back("getvar [" + d + "] var=3\r\n");
        lines.push_back("IF [" + d + "] CLOCK<1200 !GETVAR [" + d + "] VAR=4.\r\n");
    }
    return lines;
}

void BM_InterpreterMix(benchmark::State& st)
{
    FixedClock clock;
    SystemServerLocale locale;
    VServerState state;
    // The numbers 101 to 150 must match the 100 + s that mixed_lines writes into its brackets;
    // change both counts together.
    for (int s = 1; s <= 50; ++s)
        state.project.append({QStringLiteral("System %1").arg(s).leftJustified(30), qint16(100 + s)});
    CommandInterpreter interp(state, clock, locale);
    qint64 replies = 0;
    qint64 entries = 0;
    interp.set_reply_sink([&](const QByteArray&) { ++replies; });
    interp.set_protocol_sink([&](const QByteArray&, int) { ++entries; });
    const std::vector<QByteArray> lines = mixed_lines(50);
    size_t i = 0;
    // One line per iteration, so items per second means lines per second. The index wraps after
    // the last line, and the variables in state carry over into the next pass.
    for (auto _ : st) {
        interp.Server_Empfangszeile_auswerten(lines[i]);
        if (++i == lines.size())
            i = 0;
    }
    st.SetItemsProcessed(st.iterations());
    benchmark::DoNotOptimize(replies);
    benchmark::DoNotOptimize(entries);
}
BENCHMARK(BM_InterpreterMix);

} // namespace

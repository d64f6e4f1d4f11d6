// Load on the tolvane program over loopback, bounded in time.
// KVL_LOAD_SECONDS sets the length of the steady-rate run (default 30).
#include "virtual_server/command_interpreter.h"
#include "virtual_server/tests/tolvane_process.h"

#include <QTimer>
#include <algorithm>

namespace kvl::test {
namespace {

class TolvaneLoad : public TolvaneFixture { };

TEST_F(TolvaneLoad, SteadyTwentyLinesPerSecondArePacedAndComplete)
{
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("KVL_LOAD_SECONDS", &ok);
    if (!ok || seconds <= 0) seconds = 30;
    const int total = seconds * 20;
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));

    int sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(50);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (sent == total) return pace.stop();
        c.send("GETVAR[12]VAR=" + QByteArray::number(sent % 513) + "\r\n");
        ++sent;
    });
    pace.start();
    ASSERT_TRUE(c.wait_lines(total, seconds * 1000 + 5000)) << c.lines().size() << " of " << total;

    for (int i = 0; i < total; ++i)
        ASSERT_EQ(c.lines()[i], "[12] VAR=" + QByteArray::number(i % 513) + " VALUE=0") << "reply " << i;
    EXPECT_FALSE(c.wait_lines(total + 1, 200)); // nothing more

    std::vector<qint64> gaps;
    for (int i = 1; i < total; ++i) gaps.push_back(c.times()[i] - c.times()[i - 1]);
    const double mean = double(c.times().back() - c.times().front()) / (total - 1);
    const auto within = std::count_if(gaps.begin(), gaps.end(), [](qint64 g) { return g >= 40 && g <= 60; });
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps[gaps.size() / 2];
    RecordProperty("mean_gap_ms", QString::number(mean, 'f', 2).toStdString());
    RecordProperty("within_10ms", int(within));
    std::printf("steady %d lines: mean gap %.2f ms, median %lld ms, %lld of %zu gaps within 50+-10 ms, min %lld, max %lld\n",
                total, mean, (long long)median, (long long)within, gaps.size(), (long long)gaps.front(),
                (long long)gaps.back());
    EXPECT_NEAR(mean, 50.0, 10.0);
    EXPECT_NEAR(double(median), 50.0, 10.0);
    EXPECT_GE(double(within), 0.95 * double(gaps.size()));
}

TEST_F(TolvaneLoad, BurstInOneWriteKeepsLinesWholeAndReportsDrops)
{
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    // 300 lines of 250 characters: more than the receive queue takes from a client at once.
    QByteArray burst;
    QList<QByteArray> sent;
    for (int i = 0; i < 300; ++i) {
        QByteArray line = "SEND_COMMAND [12] " + QByteArray::number(i).rightJustified(3, '0') + ' ';
        line += QByteArray(248 - line.size(), char('A' + i % 26));
        sent.append(line);
        burst += line + "\r\n";
    }
    c.send(burst);
    EXPECT_TRUE(wait_until([&] { return server_.error_output().contains(QStringLiteral("dropped")); }, 3000))
        << server_.error_output().toStdString();
    // Replies: the echoed lines, whole, in order, each one of the lines sent.
    wait_until([&] { const auto n = c.lines().size(); c.wait_lines(int(n) + 1, 400); return c.lines().size() == n; },
               20000);
    // The client's lines take at most the queue's client share (lines of 250 bytes).
    const auto& got = c.lines();
    ASSERT_GE(got.size(), CommandInterpreter::kClientQueueBytes / 250);
    ASSERT_LT(got.size(), 300);
    int k = 0;
    for (const QByteArray& line : got) {
        while (k < sent.size() && sent[k] != line) ++k;
        ASSERT_LT(k, sent.size()) << "corrupted or out of order: " << line.left(40).constData();
        ++k;
    }
    std::printf("burst of 300: %lld replies, the rest dropped; %s\n", (long long)got.size(),
                qPrintable(server_.error_output().trimmed()));
    // The server is still up.
    c.clear();
    c.send("HALLO\r\n");
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_EQ(c.lines()[0], QByteArray("[0].HALLO.BACK.from.virtual KVLServer"));
}

TEST_F(TolvaneLoad, ScansysOfTwoHundredSystemsArrivesWhole)
{
    start_with_project(200);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    c.send("SCANSYS\r\n");
    ASSERT_TRUE(c.wait_lines(201, 20000)) << c.lines().size();
    EXPECT_EQ(c.lines()[0], QByteArray("FIND_SYSTEM[0]..IP=127.0.0.1/ID=virtual KAVELO"));
    for (int i = 1; i <= 200; ++i)
        ASSERT_EQ(c.lines()[i], "FIND_SYSTEM[" + QByteArray::number(11 + i) + "]..IP=127.0.0.1/System " +
                                    QByteArray::number(i));
    EXPECT_FALSE(c.wait_lines(202, 200));
}

} // namespace
} // namespace kvl::test

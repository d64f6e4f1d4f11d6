// Load on the tolvane program over loopback, bounded in time.
// KVL_LOAD_SECONDS sets the length of the steady-rate run (default 30).
#include "virtual_server/command_interpreter.h"
#include "virtual_server/tests/tolvane_process.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace kvl::test {
namespace {

class TolvaneLoad : public TolvaneFixture { };

// A client that sends twenty lines a second gets every answer, whole and in order. (How evenly
// they come is measured by the server benchmark, BM_SteadyTwentyLinesPerSecondAnswerGaps.)
TEST_F(TolvaneLoad, SteadyTwentyLinesPerSecondAreCompleteAndInOrder)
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
    // A loaded machine may stretch the ticks: the answers may take twice their time.
    ASSERT_TRUE(c.wait_lines(total, seconds * 2000 + 10000)) << c.lines().size() << " of " << total;

    for (int i = 0; i < total; ++i)
        ASSERT_EQ(c.lines()[i], "[12] VAR=" + QByteArray::number(i % 513) + " VALUE=0") << "reply " << i;
    EXPECT_FALSE(c.wait_lines(total + 1, 200)); // nothing more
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
    // Every line sent is either echoed or counted among the lines the server says it dropped.
    const auto dropped = [&] {
        static const QRegularExpression said(QStringLiteral("(?:RX|TX): (\\d+) (?:reply )?line\\(s\\) dropped"));
        qint64 n = 0;
        for (auto m = said.globalMatch(server_.error_output()); m.hasNext();)
            n += m.next().captured(1).toLongLong();
        return n;
    };
    EXPECT_TRUE(wait_until([&] { return c.lines().size() + dropped() >= 300; }, 60000))
        << c.lines().size() << " replies, " << dropped() << " dropped";
    EXPECT_EQ(c.lines().size() + dropped(), 300);
    // Replies: the echoed lines, whole, in order, each one of the lines sent.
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

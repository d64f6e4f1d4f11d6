// One peer must not stall the server or reach the next one: floods of line ends, the bound of
// the client's lines, and what a leaving client leaves behind.
#include "virtual_server/tests/server_harness.h"
#include "virtual_server/server_program.h"
#include "virtual_server/tcp_transport.h"
#include "virtual_server/tests/tolvane_process.h"

#include <QElapsedTimer>

namespace kvl::test {
namespace {

const QByteArray kHalloBack = "[0].HALLO.BACK.from.virtual KVLServer";

// Starts the server on a free port with a project of one system in `dir`, and waits until it is read.
bool start_with_one_system(ServerProgram& program, const QTemporaryDir& dir)
{
    const QString project = QDir(dir.path()).filePath(QStringLiteral("Fixture.KVL"));
    return write_fixture_project(project, 1) &&
           program.start(free_tcp_port(), project, QDir(dir.path()).filePath(QStringLiteral("topic"))) &&
           wait_until([&] { return program.interpreter().system_count() == 1; });
}

TEST(ServerFaults, BlankLinesTakeNeitherRoomNorTicks)
{
    struct Case {
        const char* name;
        QByteArray flood;
    };
    const Case cases[] = {
        {"tildes", QByteArray(65536, '~')},
        {"line feeds", QByteArray(65536, '\n')},
        {"blanks and CR LF", QByteArray("   \r\n").repeated(13000)},
    };
    for (const Case& c : cases) {
        ServerHarness h;
        ASSERT_TRUE(h.load_default());
        h.interp.feed_received(c.flood);
        h.interp.feed_received("HALLO\r\n");
        EXPECT_EQ(h.interp.receive_queue_count(), 1) << c.name;
        EXPECT_EQ(h.interp.dropped_lines(), 0) << c.name;
        h.replies.clear();
        ASSERT_TRUE(h.interp.process_next_line()) << c.name;
        EXPECT_EQ(h.replies, QList<QByteArray>{kHalloBack + "\r\n"}) << c.name;
    }
}

TEST(ServerFaults, ClientLinesAreBoundedButMacroRowsStillFit)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.interp.feed_received(QByteArray("X~").repeated(32768)); // 3 bytes a queued line
    const qsizetype queued = h.interp.receive_queue_count();
    EXPECT_EQ(queued, CommandInterpreter::kClientQueueBytes / 3);
    EXPECT_EQ(h.interp.dropped_lines(), 32768 - queued);
    // Rows of a macro are the server's own work: they still find room.
    h.interp.Server_Kommando_einreihen(QByteArray("S_C [12] ROW~").repeated(20));
    EXPECT_EQ(h.interp.receive_queue_count(), queued + 20);
}

TEST(ServerFaults, LeavingClientTakesItsLinesButNotTheMacroRows)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.interp.feed_received("S_C CLIENT 1~");
    h.interp.Server_Kommando_einreihen("S_C ROW 1~");
    h.interp.feed_received("S_C CLIENT 2~S_C UNFINI");
    h.interp.Server_Kommando_einreihen("S_C ROW 2~");
    h.interp.drop_client_lines();
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"S_C ROW 1\r\n", "S_C ROW 2\r\n"}));
    // The unfinished rest went too; the next client's room is whole again.
    h.interp.feed_received("SHED~");
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"E\r\n"}));
    h.interp.feed_received(QByteArray("X~").repeated(32768));
    EXPECT_EQ(h.interp.receive_queue_count(), CommandInterpreter::kClientQueueBytes / 3);
}

TEST(ServerFaults, TwoLinesInOneSegmentAreAnsweredOnSuccessiveTicks)
{
    QTemporaryDir dir;
    ServerProgram program;
    ASSERT_TRUE(start_with_one_system(program, dir));
    // Each reply is stamped with the receive tick that made it.
    QList<qint64> ticks;
    program.interpreter().set_reply_sink([&](const QByteArray& text) {
        ticks.append(program.receive_ticks());
        program.transport().Server_TX_Puffer_schreiben(text);
    });
    LineClient c;
    ASSERT_TRUE(c.connect_to(program.transport().port()));
    c.send("GETCLOCK[12]\r\nGETDATE[12]\r\n");
    ASSERT_TRUE(c.wait_lines(2));
    EXPECT_TRUE(c.lines()[0].startsWith("[12] CLOCK=")) << c.lines()[0].constData();
    EXPECT_TRUE(c.lines()[1].startsWith("[12] DATE=")) << c.lines()[1].constData();
    ASSERT_EQ(ticks.size(), 2);
    EXPECT_EQ(ticks[1], ticks[0] + 1);
}

// A client that sends its lines and closes at once (a terminal's last command) has them run;
// its unfinished rest is not run and not joined to the next client's text.
TEST(ServerGuards, LinesSentJustBeforeTheCloseRun)
{
    QTemporaryDir dir;
    ServerProgram program;
    ASSERT_TRUE(start_with_one_system(program, dir));
    const VServerState& st = program.interpreter().state();
    auto var = [&](int n) { return st.Server_Variablen[size_t(st.Zustandsindex(12))][size_t(n)]; };
    {
        LineClient first;
        ASSERT_TRUE(first.connect_to(program.transport().port()));
        ASSERT_TRUE(wait_until([&] { return program.transport().client_connected(); }));
        first.send("SETVAR [12] VAR=1 VAL=7~SETVAR [12] VAR=2 VAL=8\r\nSETVAR [12] VAR=3 VAL=9~SETVAR [12] VAR=4 VAL=");
        first.socket().disconnectFromHost();
        ASSERT_TRUE(wait_until([&] { return first.socket().state() == QAbstractSocket::UnconnectedState; }));
    }
    ASSERT_TRUE(wait_until([&] { return var(3) == 9; }, 5000));
    EXPECT_EQ(var(1), 7);
    EXPECT_EQ(var(2), 8);
    LineClient next;
    ASSERT_TRUE(next.connect_served(program.transport().port()));
    next.send("5\r\nGETVAR [12] VAR=4\r\n");
    ASSERT_TRUE(next.wait_lines(1));
    EXPECT_EQ(next.lines()[0], "[12] VAR=4 VALUE=0");
}

class TolvaneFaults : public TolvaneFixture { };

TEST_F(TolvaneFaults, GreetingAfterSixtyFourKilobytesOfTildesIsAnsweredAtOnce)
{
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    QElapsedTimer clock;
    clock.start();
    c.send(QByteArray(65536, '~') + "HALLO\r\n");
    ASSERT_TRUE(c.wait_lines(1, 10000)) << "no answer within 10 s";
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(c.lines()[0], kHalloBack);
    EXPECT_FALSE(c.wait_lines(2, 200)); // the tildes are not answered
    std::printf("greeting after 65,536 \"~\": answered after %lld ms\n", (long long)ms);
}

TEST_F(TolvaneFaults, NextClientGetsNoRepliesMeantForTheOneThatLeft)
{
    start_with_project(200);
    {
        LineClient first;
        ASSERT_TRUE(first.connect_served(server_.port()));
        first.send("SCANSYS\r\n");
        ASSERT_TRUE(first.wait_lines(1)); // 201 replies are queued for it now
        first.send(QByteArray("GETVAR[12]VAR=1\r\n").repeated(100));
        first.socket().disconnectFromHost();
        ASSERT_TRUE(wait_until([&] { return first.socket().state() == QAbstractSocket::UnconnectedState; }));
    }
    // The next client sends one marker line: it must be the first thing it hears.
    LineClient next;
    qsizetype before = -1;
    ASSERT_TRUE(wait_until([&] {
        if (!next.connect_to(server_.port()))
            return false;
        next.clear();
        next.send("S_C MARK\r\n");
        wait_until([&] { return next.lines().contains("S_C MARK") ||
                                next.socket().state() != QAbstractSocket::ConnectedState; },
                   30000);
        before = next.lines().indexOf("S_C MARK");
        next.socket().abort();
        return before >= 0;
    },
                           40000));
    std::printf("replies the next client received before its own: %lld\n", (long long)before);
    EXPECT_EQ(before, 0);
}

} // namespace
} // namespace kvl::test

// The first port the server tries comes from TOLVANE_PORT only where it names a port; any other
// value leaves the default.
TEST(ServerGuards, TheFirstPortIsTakenFromTheEnvironmentOnlyWhenItIsAPort)
{
    const QByteArray kept = qgetenv("TOLVANE_PORT");
    const bool had = qEnvironmentVariableIsSet("TOLVANE_PORT");
    const struct {
        const char* value;
        quint16 port;
    } cases[] = {{"1", 1},         {"65535", 65535}, {"65536", 8010}, {"0", 8010},   {"-1", 8010},
                 {"10010", 10010}, {"abc", 8010},    {"", 8010},      {"8011x", 8010}};
    for (const auto& c : cases) {
        qputenv("TOLVANE_PORT", c.value);
        EXPECT_EQ(kvl::TcpTransport::first_port_from_environment(), c.port) << c.value;
    }
    qunsetenv("TOLVANE_PORT");
    EXPECT_EQ(kvl::TcpTransport::first_port_from_environment(), 8010);
    if (had)
        qputenv("TOLVANE_PORT", kept);
}

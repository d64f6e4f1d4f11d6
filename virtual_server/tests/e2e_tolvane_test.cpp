// The tolvane program as a process, driven as a TCP client and over its control link.
#include "virtual_server/tests/tolvane_process.h"

#include <QTcpServer>

namespace kvl::test {
namespace {

class TolvaneE2E : public TolvaneFixture { };

// The ticks themselves: ServerFaults.TwoLinesInOneSegmentAreAnsweredOnSuccessiveTicks; the gap
// in time: kvl_bench_virtual_server.
TEST_F(TolvaneE2E, TwoLinesInOneSegmentAreAnsweredOneTickApart)
{
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    c.send("GETCLOCK[12]\r\nGETDATE[12]\r\n");
    ASSERT_TRUE(c.wait_lines(2));
    EXPECT_TRUE(c.lines()[0].startsWith("[12] CLOCK=")) << c.lines()[0].constData();
    EXPECT_TRUE(c.lines()[1].startsWith("[12] DATE=")) << c.lines()[1].constData();
    EXPECT_FALSE(c.wait_lines(3, 200));
}

TEST_F(TolvaneE2E, LineFraming)
{
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    // A line split across two writes is one line (how the server's reads cut it is up to the
    // system; the framing of every cut is checked on the interpreter itself).
    c.send("GETV");
    c.send("AR[12]VAR=1\r\n");
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_EQ(c.lines()[0], QByteArray("[12] VAR=1 VALUE=0"));
    // "~" ends a line without CR LF; a bare LF ends one too.
    c.send("SETVAR [12] VAR=5 VAL=-7~GETVAR[12]VAR=5\n");
    ASSERT_TRUE(c.wait_lines(3));
    EXPECT_EQ(c.lines()[1], QByteArray("O"));
    EXPECT_EQ(c.lines()[2], QByteArray("[12] VAR=5 VALUE=-7"));
    // A "~" line alone, with nothing after it, is complete.
    c.send("GETVAR[12]VAR=5~");
    ASSERT_TRUE(c.wait_lines(4));
    EXPECT_EQ(c.lines()[3], QByteArray("[12] VAR=5 VALUE=-7"));
}

TEST_F(TolvaneE2E, UnfinishedTextOfALeavingClientIsNotJoinedToTheNextClient)
{
    start_with_project(1);
    {
        LineClient first;
        ASSERT_TRUE(first.connect_served(server_.port()));
        first.send("GETV"); // in the system's hands before the close that follows
    }
    // The next client is served once the server has seen the first leave; had the unfinished
    // text been kept, the greeting would have been joined to it and refused.
    LineClient next;
    QByteArray greeting;
    ASSERT_TRUE(next.connect_served(server_.port(), &greeting));
    EXPECT_EQ(greeting, QByteArray("[0].HALLO.BACK.from.virtual KVLServer"));
    next.send("AR[12]VAR=1\r\n");
    ASSERT_TRUE(next.wait_lines(1));
    EXPECT_EQ(next.lines()[0], QByteArray("E"));
}

TEST_F(TolvaneE2E, ShowSystemStartsWithAnEmptyLine)
{
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    c.send("SHOWSYSTEM[12]\r\n");
    ASSERT_TRUE(c.wait_lines(7));
    EXPECT_EQ(c.lines()[0], QByteArray());
    EXPECT_EQ(c.lines()[1], QByteArray("VIRTUAL-SERVER CONFIGURATION: (Windows)"));
    EXPECT_EQ(c.lines()[2], QByteArray(30, '-'));
    EXPECT_EQ(c.lines()[5], "IP=127.0.0.1:" + QByteArray::number(server_.port()));
    EXPECT_EQ(c.lines()[6], QByteArray("VERSION=1.0.0"));
}

TEST_F(TolvaneE2E, OneClientAtATime)
{
    start_with_project(1);
    LineClient first;
    ASSERT_TRUE(first.connect_served(server_.port()));
    // The second client is closed at once.
    QTcpSocket second;
    second.connectToHost(QStringLiteral("127.0.0.1"), server_.port());
    EXPECT_TRUE(wait_until([&] { return second.state() == QAbstractSocket::UnconnectedState; }, 3000));
    // The first is still served.
    first.send("HALLO\r\n");
    ASSERT_TRUE(first.wait_lines(1));
    EXPECT_EQ(first.lines()[0], QByteArray("[0].HALLO.BACK.from.virtual KVLServer"));
    // After the first leaves, a new client is accepted and served.
    first.socket().disconnectFromHost();
    LineClient third;
    QByteArray greeting;
    ASSERT_TRUE(third.connect_served(server_.port(), &greeting));
    EXPECT_EQ(greeting, QByteArray("[0].HALLO.BACK.from.virtual KVLServer"));
}

TEST_F(TolvaneE2E, TakenPortMovesToTheFallbackRange)
{
    // A port below 10010 held by another listener: the server moves to 10010 or above.
    QTcpServer holder;
    quint16 taken = 0;
    for (quint16 p = 9100; p < 9990 && !taken; p += 7)
        if (holder.listen(QHostAddress::Any, p)) taken = p;
    ASSERT_NE(taken, 0);
    TolvaneProcess server;
    ASSERT_TRUE(server.start({}, taken));
    EXPECT_GE(server.port(), 10010);
    EXPECT_TRUE(server.label().contains(QStringLiteral(":%1]").arg(server.port()))) << server.label().toStdString();
    LineClient c;
    ASSERT_TRUE(c.connect_to(server.port()));
    c.send("scansystem\r\n"); // answered without a project
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_EQ(c.lines()[0], QByteArray("FIND_SYSTEM[0]..IP=127.0.0.1/ID=virtual KAVELO"));
}

TEST_F(TolvaneE2E, QuotedProjectPathSplitAtBlanksIsJoined)
{
    project_ = QDir(dir_.path()).filePath(QStringLiteral("My Projects/Fixture.KVL"));
    ASSERT_TRUE(write_fixture_project(project_, 2));
    // Linux hands the quoted path over split at the blank.
    const QString quoted = QLatin1Char('"') + project_ + QLatin1Char('"');
    ASSERT_TRUE(server_.start(quoted.split(QLatin1Char(' '))));
    ASSERT_TRUE(project_ready());
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    c.send("GETVAR[13]VAR=2\r\n");
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_EQ(c.lines()[0], QByteArray("[13] VAR=2 VALUE=0"));
}

TEST_F(TolvaneE2E, ControlLinkLoadsProjectAndEndsTheProgram)
{
    project_ = QDir(dir_.path()).filePath(QStringLiteral("Fixture.KVL"));
    ASSERT_TRUE(write_fixture_project(project_, 1, 40));
    ASSERT_TRUE(server_.start({}));
    ControlLinkClient link;
    ASSERT_TRUE(wait_until([&] { return link.link(server_.control_name(), 200); }, 5000));
    LineClient c;
    ASSERT_TRUE(c.connect_to(server_.port()));
    // No project yet: no reply. Lines are answered in order, so the echo of a marker sent after
    // it shows that none came.
    c.send("GETVAR[40]VAR=1\r\nS_C MARK\r\n");
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_EQ(c.lines(), QList<QByteArray>{"S_C MARK"});
    c.clear();

    EXPECT_TRUE(link.execute(QStringLiteral("CHECK=PROTOCOLON")));
    EXPECT_TRUE(link.execute(QStringLiteral("FILE=") + project_));
    QByteArray answer;
    EXPECT_TRUE(c.probe("GETVAR[40]VAR=1\r\n", &answer, 3000));
    EXPECT_EQ(answer, QByteArray("[40] VAR=1 VALUE=0"));

    EXPECT_TRUE(link.execute(QStringLiteral("WINCOM=Progend")));
    ASSERT_TRUE(server_.process().waitForFinished(5000));
    EXPECT_EQ(server_.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server_.process().exitCode(), 0);
    EXPECT_TRUE(wait_until([&] { return c.socket().state() == QAbstractSocket::UnconnectedState; }, 2000));
}

TEST_F(TolvaneE2E, OverlongLineWithoutEndIsDroppedAndTheServerGoesOn)
{
    start_with_project(1);
    LineClient c;
    ASSERT_TRUE(c.connect_served(server_.port()));
    c.send(QByteArray(10 * 1024, 'A'));
    // The server reports the line as dropped as soon as it is too long, before its end arrives.
    ASSERT_TRUE(wait_until([&] { return server_.error_output().contains(QStringLiteral("dropped")); }, 5000))
        << server_.error_output().toStdString();
    c.send("BBB\r\nHALLO\r\n"); // the tail of the long line ends here and is dropped with it
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_FALSE(c.wait_lines(2, 300));
    EXPECT_EQ(c.lines()[0], QByteArray("[0].HALLO.BACK.from.virtual KVLServer"));
    EXPECT_TRUE(server_.running());
    EXPECT_TRUE(wait_until([&] { return server_.error_output().contains(QStringLiteral("dropped")); }, 2000))
        << server_.error_output().toStdString();
}

} // namespace
} // namespace kvl::test

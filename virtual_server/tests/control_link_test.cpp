#include "testing/test_support.h"
#include "virtual_server/control_link.h"
#include "virtual_server/server_program.h"
#include "virtual_server/tcp_transport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace kvl {
namespace {

using K = ControlCommand::Kind;

TEST(ControlCommandTest, MatchingRules)
{
    const struct {
        const char* text;
        K kind;
        const char* value;
    } cases[] = {
        {"CLICK=Info", K::ClickInfo, ""},
        {"click=INFO", K::None, ""}, // the keyword keeps its letter case
        {"CLICK=dde", K::ClickDde, ""},
        {"CLICK=ERROR", K::ClickError, ""},
        {"CLICK=Protocol", K::ClickProtocol, ""},
        {"CLICK=Protocols", K::None, ""},
        {" CLICK=INFO", K::None, ""}, // the keyword must stand at the first character
        {"PATH=C", K::Path, ""},      // shorter than 7 characters: the folder is cleared
        {"PATH=C:\\P", K::Path, "C:\\P"},
        {"FILE=", K::None, ""}, // alone it changes nothing
        {"FILE=/home/u/My Project.KVL", K::File, "/home/u/My Project.KVL"},
        {"WINCOM=Minimize", K::Minimize, ""},
        {"WINCOM=NORMAL", K::Normal, ""},
        {"WINCOM=Progend", K::ProgEnd, ""},
        {"WINCOM=topmost", K::Topmost, ""},
        {"WINCOM=NoTopmost", K::NoTopmost, ""},
        {"WINCOM=Show", K::Show, ""},
        {"WINCOM=Hide", K::None, ""},
        {"CHECK=ProtocolOn", K::ProtocolOn, ""},
        {"CHECK=PROTOCOLOFF", K::ProtocolOff, ""},
        {"", K::None, ""},
    };
    for (const auto& c : cases) {
        const ControlCommand cmd = parse_control_command(QString::fromUtf8(c.text));
        EXPECT_EQ(cmd.kind, c.kind) << c.text;
        EXPECT_EQ(cmd.value, QString::fromUtf8(c.value)) << c.text;
    }
}

class ControlLinkTest : public ::testing::Test {
protected:
    QString name() const { return QDir(dir_.path()).filePath(QStringLiteral("KVLDDETalk")); }
    QTemporaryDir dir_;
};

TEST_F(ControlLinkTest, ExecuteStringsArriveLineByLineWithLinkEvents)
{
    ControlLinkServer server;
    ASSERT_TRUE(server.listen(name()));
    QStringList events, executes;
    QObject::connect(&server, &ControlLinkServer::link_event, [&](const QString& t) { events << t; });
    QObject::connect(&server, &ControlLinkServer::execute, [&](const QString& t) { executes << t; });

    // The socket is the user's own.
    EXPECT_FALSE(QFile::permissions(name()) & (QFile::ReadOther | QFile::WriteOther));

    QLocalSocket raw;
    raw.connectToServer(name());
    ASSERT_TRUE(raw.waitForConnected(1000));
    ASSERT_TRUE(test::wait_until([&] { return !events.isEmpty(); }, 2000));
    EXPECT_EQ(events.value(0), QStringLiteral("DDE-Link open"));
    // Two strings in one write, one split across writes, CR LF and UTF-8.
    raw.write("CLICK=Info\nFILE=/tmp/M\xc3\xbcller/A");
    raw.flush();
    // The first line has arrived, and the start of the second with it.
    ASSERT_TRUE(test::wait_until([&] { return executes.size() == 1; }, 2000));
    raw.write(".KVL\r\n");
    raw.flush();
    ASSERT_TRUE(test::wait_until([&] { return executes.size() == 2; }, 2000));
    EXPECT_EQ(executes[0], QStringLiteral("CLICK=Info"));
    EXPECT_EQ(executes[1], QStringLiteral("FILE=/tmp/Müller/A.KVL"));
    raw.disconnectFromServer();
    ASSERT_TRUE(test::wait_until([&] { return events.size() == 2; }, 2000));
    EXPECT_EQ(events[1], QStringLiteral("DDE-Link close"));
}

TEST_F(ControlLinkTest, StaleSocketIsReplacedButALiveServerKeepsItsName)
{
    {
        // A socket file left behind by a program that died.
        QLocalServer stale;
        ASSERT_TRUE(stale.listen(name()));
    }
    QFile(name()).open(QIODevice::WriteOnly); // leftover file of that name
    ControlLinkServer first;
    ASSERT_TRUE(first.listen(name())) << first.error_text().toStdString();
    ControlLinkServer second;
    EXPECT_FALSE(second.listen(name()));
    EXPECT_FALSE(second.error_text().isEmpty());
    ControlLinkClient client;
    ASSERT_TRUE(client.link(name()));
    QSignalSpy spy(&first, &ControlLinkServer::execute);
    EXPECT_TRUE(client.execute(QStringLiteral("WINCOM=Show")));
    EXPECT_TRUE(spy.wait(2000));
}

class ControlLinkGuards : public ControlLinkTest { };

// A line longer than an execute string may be is dropped up to its LF, also when its end comes in
// a later read: the end of an over-long line never runs as a command of its own.
TEST_F(ControlLinkGuards, AnOverLongLineIsDroppedUpToItsEnd)
{
    ControlLinkServer server;
    ASSERT_TRUE(server.listen(name()));
    QStringList executes;
    QObject::connect(&server, &ControlLinkServer::execute, [&](const QString& t) { executes << t; });
    QLocalSocket raw;
    raw.connectToServer(name());
    ASSERT_TRUE(raw.waitForConnected(1000));

    const qsizetype max = ControlLinkServer::kMaxExecute;
    const QByteArray longest = "FILE=" + QByteArray(max - 5, 'a');
    // The longest string, one too long, and the start of a far too long one (in one read with the first).
    raw.write(longest + "\r\n" + longest + "b\r\nCLICK=Info\n" + QByteArray(2 * max, 'x'));
    raw.flush();
    ASSERT_TRUE(test::wait_until([&] { return executes.size() == 2; }, 2000));
    // The far too long line ends with what would be a command.
    raw.write("WINCOM=PROGEND\nCLICK=Error\n");
    raw.flush();
    ASSERT_TRUE(test::wait_until([&] { return executes.size() >= 3 && executes.last() == "CLICK=Error"; }, 2000));
    EXPECT_EQ(executes, (QStringList{QString::fromLatin1(longest), "CLICK=Info", "CLICK=Error"}));
}

class ControlLinkHardening : public ControlLinkTest { };

// Only the user running the server may drive it: a peer of another user, or one whose user the
// system does not tell, is closed before it reads anything.
TEST_F(ControlLinkHardening, AConnectionOfAnotherUserIsRefused)
{
    const qint64 me = qint64(::getuid());
    const struct {
        const char* peer;
        std::optional<qint64> user;
        bool accepted;
    } cases[] = {{"other user", me + 1, false}, {"unknown", std::nullopt, false}, {"same user", me, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        ControlLinkServer server;
        QList<qintptr> asked;
        server.set_peer_user_reader([&](qintptr fd) {
            asked << fd;
            return c.user;
        });
        ASSERT_TRUE(server.listen(name()));
        QStringList events, executes;
        QObject::connect(&server, &ControlLinkServer::link_event, [&](const QString& t) { events << t; });
        QObject::connect(&server, &ControlLinkServer::execute, [&](const QString& t) { executes << t; });

        QLocalSocket raw;
        raw.connectToServer(name());
        ASSERT_TRUE(raw.waitForConnected(1000));
        raw.write("WINCOM=Progend\n");
        raw.flush();
        if (c.accepted) {
            ASSERT_TRUE(test::wait_until([&] { return executes.size() == 1; }, 2000));
            EXPECT_EQ(events.value(0), QStringLiteral("DDE-Link open"));
            raw.disconnectFromServer();
        } else {
            // The server drops it: the client sees the close.
            ASSERT_TRUE(test::wait_until([&] { return raw.state() == QLocalSocket::UnconnectedState; }, 2000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(events.isEmpty());
            EXPECT_TRUE(executes.isEmpty());
        }
        ASSERT_EQ(asked.size(), 1);
        EXPECT_GT(asked[0], 0);
        server.close();
        QLocalServer::removeServer(name());
    }
}

// The real check of the peer: this process is its own peer.
TEST_F(ControlLinkHardening, ThePeerUserIsReadFromTheSocket)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(name()));
    QLocalSocket client;
    client.connectToServer(name());
    ASSERT_TRUE(client.waitForConnected(1000));
    ASSERT_TRUE(server.waitForNewConnection(1000));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(peer_user_of(accepted->socketDescriptor()), std::optional<qint64>(::getuid()));
    EXPECT_EQ(peer_user_of(-1), std::nullopt);
}

// TCP stays open to every interface: a client on another loopback address than 127.0.0.1 is served.
TEST(TcpTransportHardening, ListensOnAllInterfaces)
{
    TcpTransport transport;
    ASSERT_TRUE(transport.listen(test::free_tcp_port()));
    QTcpSocket client;
    client.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), transport.port());
    EXPECT_TRUE(client.waitForConnected(2000)) << client.errorString().toStdString();
}

TEST(ServerCommandLineTest, QuoteRule)
{
    const struct {
        QStringList args;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{"/p/A.KVL"}, "/p/A.KVL"},
        {{"\"/p/My", "Project/A.KVL\""}, "/p/My Project/A.KVL"}, // split at blanks, joined again
        {{"", "/p/A.KVL", ""}, "/p/A.KVL"},                      // blanks at both ends removed
        {{"\"/p/A.KVL"}, "/p/A.KV"},                             // first and last characters go
        {{"\""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(server_command_line(c.args), QString::fromUtf8(c.expected)) << c.expected;
}

class ServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program_.start(test::free_tcp_port(), QString(),
                                   QDir(dir_.path()).filePath(QStringLiteral("KVLDDETalk"))));
    }
    QTemporaryDir dir_;
    ServerProgram program_;
};

TEST_F(ServerProgramTest, ControlCommandsChangeTheServer)
{
    QSignalSpy panels(&program_, &ServerProgram::panel_requested);
    QSignalSpy windows(&program_, &ServerProgram::window_command);
    QSignalSpy ends(&program_, &ServerProgram::end_requested);

    program_.execute_control(QStringLiteral("CHECK=PROTOCOLON"));
    EXPECT_TRUE(program_.protocol().recording());
    program_.execute_control(QStringLiteral("PATH=C:\\P"));
    EXPECT_EQ(program_.state().Server_Projekt_Pfad, QStringLiteral("C:\\P"));
    program_.execute_control(QStringLiteral("PATH=C"));
    EXPECT_EQ(program_.state().Server_Projekt_Pfad, QString());
    program_.execute_control(QStringLiteral("FILE="));
    EXPECT_EQ(program_.state().Server_Projekt_laden_Flag, 0);
    program_.execute_control(QStringLiteral("FILE=/nowhere/X.KVL"));
    EXPECT_EQ(program_.state().Server_Projekt_Datei, QStringLiteral("/nowhere/X.KVL"));
    EXPECT_EQ(program_.state().Server_Projekt_laden_Flag, -1);
    EXPECT_EQ(program_.dde_text(), QStringLiteral("FILE=/nowhere/X.KVL")); // shown before it is handled

    program_.execute_control(QStringLiteral("click=INFO"));
    EXPECT_EQ(panels.count(), 0);
    program_.execute_control(QStringLiteral("CLICK=Info"));
    ASSERT_EQ(panels.count(), 1);
    EXPECT_EQ(panels[0][0].value<ServerProgram::Panel>(), ServerProgram::Panel::Info);
    program_.execute_control(QStringLiteral("WINCOM=Minimize"));
    ASSERT_EQ(windows.count(), 1);
    EXPECT_EQ(windows[0][0].value<ServerProgram::WindowCommand>(), ServerProgram::WindowCommand::Minimize);
    program_.execute_control(QStringLiteral("CHECK=PROTOCOLOFF"));
    EXPECT_FALSE(program_.protocol().recording());
    program_.execute_control(QStringLiteral("WINCOM=PROGEND"));
    EXPECT_EQ(ends.count(), 1);
}

TEST_F(ServerProgramTest, RepliesLeaveWholeOnePerTick)
{
    QTcpSocket c;
    c.connectToHost(QStringLiteral("127.0.0.1"), program_.transport().port());
    ASSERT_TRUE(test::wait_until([&] { return program_.transport().client_connected(); }, 3000));
    // A reply of more than 101 characters is not cut; blanks inside stay, leading blanks go.
    const QByteArray long_line = "  A" + QByteArray(150, ' ') + "B\r\n";
    program_.transport().Server_TX_Puffer_schreiben(long_line + "  \r\nC\r\n");
    QByteArray got;
    ASSERT_TRUE(test::wait_until([&] { got += c.readAll(); return got.endsWith("C\r\n"); }, 3000));
    EXPECT_EQ(got, "A" + QByteArray(150, ' ') + "B\r\n\r\nC\r\n");
}

TEST_F(ServerProgramTest, TransmitQueueDropsWholeLinesWhenFull)
{
    QSignalSpy overflow(&program_.transport(), &TcpTransport::transmit_overflow);
    const QByteArray line = QByteArray(998, 'X') + "\r\n";
    QByteArray text;
    const int fit = int(TcpTransport::kTransmitQueueBytes / line.size());
    for (int i = 0; i < fit + 3; ++i) text += line;
    program_.transport().Server_TX_Puffer_schreiben(text);
    EXPECT_EQ(program_.transport().transmit_queue().count(), fit);
    EXPECT_EQ(program_.transport().transmit_dropped(), 3);
    ASSERT_EQ(overflow.count(), 1);
    EXPECT_TRUE(program_.error_text().contains(QStringLiteral("3 reply line(s) dropped")));
}

} // namespace
} // namespace kvl

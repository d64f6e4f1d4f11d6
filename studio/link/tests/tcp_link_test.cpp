#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "studio/link/device_link.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

struct Message {
    QString text, title;
    bool beep;
};

// A link against a loopback peer; messages and dialog requests are recorded.
struct TcpFixture {
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    std::unique_ptr<DeviceLink> link;
    kvl::test::LoopbackPeer controller;
    QList<Message> messages;
    int dialog_requests = 0;

    TcpFixture()
    {
        params.Selektion = 2;
        params.IP_Addr = QStringLiteral("127.0.0.1");
        link = std::make_unique<DeviceLink>(params, dir.filePath("KVL_Studio.INI"));
        link->set_timers_running(false);
        QObject::connect(link.get(), &DeviceLink::message_requested,
                         [this](const QString& t, const QString& ti, bool b) { messages << Message{t, ti, b}; });
        QObject::connect(link.get(), &DeviceLink::connection_dialog_requested, [this] { ++dialog_requests; });
    }

    bool listen()
    {
        if (!controller.listen())
            return false;
        params.TCP_Port = controller.port();
        return true;
    }

    bool connect_link()
    {
        link->Verbindung_herstellen();
        return wait_until([this] { return link->tcp_state() == TcpState::Connected && controller.peer(); }, 5000);
    }

    QString peer_text() const { return QStringLiteral("127.0.0.1 : %1").arg(params.TCP_Port); }
};

} // namespace

TEST(TcpLink, ConnectSendAndReceive)
{
    TcpFixture f;
    ASSERT_TRUE(f.listen());
    QList<LedState> leds;
    QObject::connect(f.link.get(), &DeviceLink::tcp_led_changed, [&](LedState s) { leds << s; });
    ASSERT_TRUE(f.connect_link());
    EXPECT_EQ(f.link->tcp_led(), LedState::Green);
    EXPECT_EQ(f.link->Verbindung_Daten(), "IP= " + f.peer_text());
    EXPECT_EQ(f.link->RS_Progr_InfoLabel(), " ");

    // IR packet and RS code together: only the SENDIRTRANS line goes out, both slots empty.
    f.link->put_rs_code("AB", Sende_Ziel{12, 3, 5, 1, 0, 0});
    f.link->put_ir_packet(QByteArray::fromHex("01A0"), 12, 3);
    f.link->send_tick();
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    EXPECT_TRUE(f.link->IR_Sende_Puffer().isEmpty());
    EXPECT_EQ(f.link->Sende_Roh(), 0);
    f.link->put_line("GetClock\r\n");
    f.link->send_tick();
    f.link->send_tick(); // nothing left to send
    const QByteArray expected = "SENDIRTRANS[12:3]LEARN=0\"01A0\"\r\nGetClock\r\n";
    ASSERT_TRUE(wait_until([&] { return f.controller.received().size() >= expected.size(); }));
    EXPECT_EQ(f.controller.received(), expected);

    // Replies: by the data event, split chunks collected until LF.
    QList<QByteArray> echoed;
    QObject::connect(f.link.get(), &DeviceLink::terminal_echo, [&](const QByteArray& c) { echoed << c; });
    f.controller.peer()->write("[0] CLOCK=");
    f.controller.peer()->flush();
    ASSERT_TRUE(wait_until([&] { return !f.link->Empfang_Letzter().isEmpty(); }));
    EXPECT_TRUE(f.link->Empfang_Antwort().isEmpty());
    f.controller.peer()->write("12:34:56\r\n");
    ASSERT_TRUE(wait_until([&] { return !f.link->Empfang_Antwort().isEmpty(); }));
    EXPECT_EQ(f.link->Empfang_Antwort(), "[0] CLOCK=12:34:56\r\n");
    EXPECT_EQ(echoed.join(), "[0] CLOCK=12:34:56\r\n");
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(TcpLink, PeerCloseIsReportedOnceOnTheNextTick)
{
    TcpFixture f;
    ASSERT_TRUE(f.listen());
    ASSERT_TRUE(f.connect_link());
    // The server served the link (it spoke) before it ended it; one that closes a connection at
    // once without a word serves another client.
    f.controller.peer()->write("HALLO.BACK\r\n");
    ASSERT_TRUE(wait_until([&] { return !f.link->Empfang_Letzter().isEmpty(); }));
    f.controller.peer()->disconnectFromHost();
    ASSERT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Closing; }));
    EXPECT_EQ(f.link->tcp_led(), LedState::Red);
    f.link->put_line("waiting\r\n");
    for (int i = 0; i < 4; ++i)
        f.link->send_tick();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Verbindung - " + f.peer_text() + " - wurde durch Server getrennt !");
    EXPECT_EQ(f.messages[0].title, "Verbindung");
    EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    EXPECT_TRUE(f.link->Verbindung_Daten().isEmpty());
    // Closed afterwards: no text waiting, no dialog.
    EXPECT_EQ(f.dialog_requests, 0);
}

// The peer resets the connection; the link has not noticed yet when the next line goes out:
// that write fails at once and breaks the link.
TEST(TcpLinkHardening, AWriteToAResetPeerFailsAtOnceAndBreaksTheLink)
{
    TcpFixture f;
    ASSERT_TRUE(f.listen());
    ASSERT_TRUE(f.connect_link());
    ASSERT_EQ(f.link->tcp_led(), LedState::Green);
    QStringList failures;
    QObject::connect(f.link.get(), &DeviceLink::write_failed, [&](const QString& r) { failures << r; });
    // Closing with a zero linger time sends a reset instead of an orderly close.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(int(f.controller.peer()->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    f.controller.peer()->abort();
    f.link->put_line("HALLO\r\n");
    f.link->put_ir_packet("\x01", 12, 3);
    f.link->send_tick();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures[0].isEmpty());
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    EXPECT_TRUE(f.link->IR_Sende_Puffer().isEmpty());
    EXPECT_EQ(f.link->tcp_led(), LedState::Red);
    EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
    EXPECT_TRUE(f.link->Verbindung_Daten().isEmpty());
    EXPECT_EQ(f.link->RS_Progr_InfoLabel(), "Verbindungs-Fehler: " + failures[0]);
    // Reported once: the ticks and events that follow add nothing.
    QCoreApplication::processEvents();
    f.link->send_tick();
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(f.messages.isEmpty());
}

// A refused connect is said as a timed-out one: "nicht möglich" once, and the link is closed
// with it; the link never came up, so no "ist unterbrochen" follows.
TEST(TcpLink, RefusedConnectShowsNotPossibleOnce)
{
    TcpFixture f;
    const kvl::test::ClosedTcpPort closed;
    ASSERT_NE(closed.port(), 0);
    f.params.TCP_Port = closed.port();
    f.link->put_line("x\r\n");
    f.link->Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return !f.messages.isEmpty(); }));
    EXPECT_TRUE(f.link->RS_Progr_InfoLabel().startsWith("Verbindungs-Fehler:  10061; "))
        << f.link->RS_Progr_InfoLabel().toStdString();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Verbindung - " + f.peer_text() + " - nicht möglich !");
    EXPECT_TRUE(f.link->Verbindung_Daten().isEmpty());
    EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
    EXPECT_EQ(f.link->tcp_led(), LedState::Red);
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    f.link->send_tick();
    f.link->send_tick();
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.dialog_requests, 0);
}

TEST(TcpLink, ConnectTimeoutShowsNotPossibleOnce)
{
    TcpFixture f;
    // A peer whose accept queue is full: further connection attempts hang.
    f.controller.server().setListenBacklogSize(0);
    ASSERT_TRUE(f.listen());
    f.controller.server().pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, f.params.TCP_Port);
    }
    // Full once the queue's one place is taken.
    ASSERT_TRUE(wait_until([&] {
        return std::any_of(fillers.begin(), fillers.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    }));

    f.link->set_connect_timeout_ms(400);
    f.link->put_line("x\r\n");
    f.link->Verbindung_herstellen();
    ASSERT_EQ(f.link->tcp_state(), TcpState::Connecting);
    // The indicator blinks red and green while connecting, red first.
    QList<LedState> leds;
    QObject::connect(f.link.get(), &DeviceLink::tcp_led_changed, [&](LedState s) { leds << s; });
    f.link->send_tick();
    f.link->send_tick();
    f.link->send_tick();
    EXPECT_EQ(f.link->Sende_Puffer(), "x\r\n");
    ASSERT_TRUE(wait_until([&] { return !f.messages.isEmpty(); }, 3000));
    EXPECT_TRUE(f.link->RS_Progr_InfoLabel().startsWith("Verbindungs-Fehler:  10060; "));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, "Verbindung - " + f.peer_text() + " - nicht möglich !");
    EXPECT_TRUE(f.link->Verbindung_Daten().isEmpty());
    EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    f.link->send_tick();
    EXPECT_EQ(f.messages.size(), 1);
    // leds: the first blink is red (already red: no change), then green, then red again.
    ASSERT_GE(leds.size(), 2);
    EXPECT_EQ(leds[0], LedState::Green);
    EXPECT_EQ(leds[1], LedState::Red);
}

TEST(TcpLink, PortOutsideRangeIsAnInvalidSetting)
{
    for (qint32 port : {0, 70000}) {
        TcpFixture f;
        f.params.TCP_Port = port;
        f.link->Verbindung_herstellen();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages[0].text, "Kommunikations-Error !! / Bitte alle Einstellungen prüfen !!");
        EXPECT_EQ(f.messages[0].title, "Achtung Kommunikations-Fehler");
        EXPECT_TRUE(f.messages[0].beep);
        EXPECT_EQ(f.dialog_requests, 1);
        EXPECT_EQ(f.link->RS_Progr_InfoLabel(), "Achtung Kommunikations-Fehler");
        EXPECT_EQ(f.link->serial_led(), LedState::Red);
        // Called while the dialog shows (its OK): no second dialog.
        f.link->set_connection_dialog_showing(true);
        f.link->Verbindung_herstellen();
        EXPECT_EQ(f.dialog_requests, 1);
    }
}

// --- send tick policy ---

TEST(SendTick, NoLinkKindSendsNothingAndOpensNoDialog)
{
    TcpFixture f;
    f.params.Selektion = 0;
    f.link->put_line("x\r\n");
    f.link->put_ir_packet("\x01", 1, 1);
    f.link->send_tick();
    EXPECT_EQ(f.dialog_requests, 0);
    EXPECT_EQ(f.link->Sende_Puffer(), "x\r\n");
    EXPECT_EQ(f.link->IR_Sende_Puffer(), "\x01");
}

TEST(SendTick, ClosedLinkOpensOneDialogAndKeepsTheText)
{
    for (qint16 kind : {1, 2}) {
        TcpFixture f;
        f.params.Selektion = kind;
        f.link->put_line("x\r\n");
        // The dialog runs its own event loop, for several send ticks, while the send timer keeps firing.
        int depth = 0, max_depth = 0, ticks_inside = 0;
        QObject::connect(f.link.get(), &DeviceLink::connection_dialog_requested, [&] {
            max_depth = std::max(max_depth, ++depth);
            QEventLoop loop;
            QTimer tick_counter;
            QObject::connect(&tick_counter, &QTimer::timeout, [&] {
                if (++ticks_inside % 3 == 0)
                    loop.quit();
            });
            tick_counter.start(DeviceLink::kSendTickMs);
            loop.exec();
            --depth;
        });
        f.link->set_timers_running(true);
        // The next tick after the first dialog closed opens the second.
        ASSERT_TRUE(wait_until([&] { return f.dialog_requests >= 2; }, 5000));
        f.link->set_timers_running(false);
        // One dialog per tick that finds the link closed, never nested, the text kept.
        EXPECT_EQ(max_depth, 1);
        EXPECT_EQ(f.link->Sende_Puffer(), "x\r\n");

        // While a dialog shows, the tick opens none.
        const int before = f.dialog_requests;
        f.link->set_connection_dialog_showing(true);
        f.link->send_tick();
        EXPECT_EQ(f.dialog_requests, before);
        // Without a waiting text nothing happens.
        f.link->set_connection_dialog_showing(false);
        f.link->clear_send_buffer();
        f.link->send_tick();
        EXPECT_EQ(f.dialog_requests, before);
    }
}

TEST(SendTick, NestedTickDoesNotReenter)
{
    TcpFixture f;
    f.params.Selektion = 1;
    f.link->put_line("x\r\n");
    int depth = 0, max_depth = 0;
    QObject::connect(f.link.get(), &DeviceLink::connection_dialog_requested, [&] {
        ++depth;
        max_depth = std::max(max_depth, depth);
        // A tick inside the "dialog" is ignored.
        f.link->send_tick();
        --depth;
    });
    f.link->send_tick();
    EXPECT_EQ(f.dialog_requests, 1);
    EXPECT_EQ(max_depth, 1);
}

TEST(SendTick, WaitsWhileALinkMessageShows)
{
    TcpFixture f;
    f.params.TCP_Port = 0; // refused as an invalid setting
    f.link->put_line("x\r\n");
    // Timers fire inside the modal message box: a tick there must neither open a dialog nor report.
    int requests_inside = -1;
    QObject::connect(f.link.get(), &DeviceLink::message_requested, [&] {
        f.link->send_tick();
        f.link->send_tick();
        requests_inside = f.dialog_requests;
    });
    f.link->Verbindung_herstellen();
    EXPECT_EQ(requests_inside, 0);
    ASSERT_EQ(f.messages.size(), 1);
    // Then the failed open asks for the dialog itself, once.
    EXPECT_EQ(f.dialog_requests, 1);
    EXPECT_EQ(f.link->Sende_Puffer(), "x\r\n");
    // After the message the tick works again.
    f.link->send_tick();
    EXPECT_EQ(f.dialog_requests, 2);
}

// The ends of the port range: 1 and 65535 are tried (and connect where a peer listens there),
// 0 and 65536 are invalid settings.
TEST(TcpLinkGuards, PortRangeEndsAreTriedAndTheNumbersBeyondRefused)
{
    const QString invalid = QStringLiteral("Kommunikations-Error !! / Bitte alle Einstellungen prüfen !!"); // 559
    for (const qint32 port : {1, 65535}) {
        SCOPED_TRACE(port);
        TcpFixture f;
        QTcpServer peer; // where the port is free (and may be bound) the link reaches it
        const bool listening = peer.listen(QHostAddress::LocalHost, quint16(port));
        f.params.TCP_Port = port;
        f.link->Verbindung_herstellen();
        EXPECT_TRUE(f.messages.isEmpty());
        EXPECT_EQ(f.dialog_requests, 0);
        EXPECT_EQ(f.link->Verbindung_Daten(), "IP= " + f.peer_text());
        if (listening)
            EXPECT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Connected; }, 5000));
        else
            EXPECT_NE(f.link->tcp_state(), TcpState::Closed);
    }
    for (const qint32 port : {0, 65536}) {
        SCOPED_TRACE(port);
        TcpFixture f;
        f.params.TCP_Port = port;
        f.link->Verbindung_herstellen();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages[0].text, invalid);
        EXPECT_EQ(f.dialog_requests, 1);
        EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
    }
}

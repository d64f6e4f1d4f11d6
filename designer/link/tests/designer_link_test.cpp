// The designer link's queues, framing, ticks and opening, against loopback peers and ptys.
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/language.h"
#include "designer/link/tests/link_fixture.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::LinkFixture;
using kvl::test::wait_until;

namespace {

// Pops a copy of the queue until pop() yields nothing, so the queue under test keeps its lines and
// later checks of its count or bytes still hold.
QList<QByteArray> queued(const LineQueue& q)
{
    LineQueue copy = q;
    QList<QByteArray> out;
    while (auto l = copy.pop())
        out << *l;
    return out;
}

} // namespace

TEST(DesignerLinkFraming, ChunksBecomeLinesEndingInCrLf)
{
    // The chunks of a case go in one after another: "S_C[128]PA" yields nothing by itself,
    // "GE=3~HAL" then completes the line and leaves "HAL" as the rest. An LF is kept as it came,
    // so "B\n" gets no CR, while a tilde is replaced by CR LF.
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
        QByteArray rest;
    } cases[] = {
        {"LF ends and stays", {"[12] VAR=1 VALUE=5\r\n"}, {"[12] VAR=1 VALUE=5\r\n"}, ""},
        {"tilde becomes CR LF", {"S_C[128]PAGE=3~"}, {"S_C[128]PAGE=3\r\n"}, ""},
        {"split line waits for its end", {"S_C[128]PA", "GE=3~HAL"}, {"S_C[128]PAGE=3\r\n"}, "HAL"},
        {"several lines in one chunk", {"A~B\nC~"}, {"A\r\n", "B\n", "C\r\n"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own link, or a rest such as "HAL" would be put in front of the next
        // case's first chunk.
        LinkFixture f;
        for (const QByteArray& chunk : c.chunks)
            f.link->take_chunk(chunk);
        EXPECT_EQ(queued(f.link->receive_queue()), c.lines);
        EXPECT_EQ(f.link->framer().rest(), c.rest);
    }
}

TEST(DesignerLinkFraming, AnOverlongRestIsDroppedAndReportedAndAConnectClearsTheRest)
{
    LinkFixture f;
    QStringList dropped;
    QObject::connect(f.link.get(), &DesignerLink::line_dropped, [&](const QString& t) { dropped << t; });
    // One byte over the limit with no line end in it: the whole rest goes, not just the surplus,
    // and the signal comes once.
    f.link->take_chunk(QByteArray(DesignerLink::kQueueBytes + 1, 'x'));
    EXPECT_TRUE(f.link->framer().rest().isEmpty());
    EXPECT_EQ(dropped.size(), 1);

    f.link->take_chunk("half a line");
    f.params.Selektion = 2;
    f.params.TCP_Port = 0; // refused at once: the rest is cleared all the same
    f.link->Verbindung_herstellen();
    EXPECT_TRUE(f.link->framer().rest().isEmpty());
}

// The transmit queue is limited in bytes, end marks included, and takes a text completely or not
// at all, so that no half command is left in it.
TEST(DesignerLinkQueue, LinesGoWholeAndATextThatDoesNotFitIsRefusedWhole)
{
    LinkFixture f;
    EXPECT_TRUE(f.link->TX_Puffer_schreiben(QStringLiteral("PAGE=1~PPON=2~")));
    EXPECT_TRUE(f.link->TX_Puffer_schreiben(QStringLiteral("MSG_[0](0:0)'E$2\r\n")));
    // A stored 100-character line without its end gets one.
    const QString stored = QString(100, QLatin1Char('A'));
    EXPECT_TRUE(f.link->TX_Puffer_schreiben(stored));
    EXPECT_EQ(queued(f.link->transmit_queue()),
              (QList<QByteArray>{"PAGE=1~", "PPON=2~", "MSG_[0](0:0)'E$2\r\n", stored.toLatin1() + '~'}));

    QStringList dropped;
    QObject::connect(f.link.get(), &DesignerLink::line_dropped, [&](const QString& t) { dropped << t; });
    // The four lines come to 7 + 7 + 18 + 101 = 133 bytes, the last with its added tilde. The text
    // below fills the remaining space exactly and so has no room for its own tilde.
    const qsizetype before = f.link->transmit_queue().size_bytes();
    const QString big(int(DesignerLink::kQueueBytes - before), QLatin1Char('B')); // one byte too many with "~"
    EXPECT_FALSE(f.link->TX_Puffer_schreiben(big));
    EXPECT_EQ(f.link->transmit_queue().size_bytes(), before);
    EXPECT_EQ(dropped.size(), 1);
    // One character less leaves room for the tilde, and the queue may be filled to exactly
    // kQueueBytes.
    EXPECT_TRUE(f.link->TX_Puffer_schreiben(big.left(big.size() - 1)));
    EXPECT_EQ(f.link->transmit_queue().size_bytes(), DesignerLink::kQueueBytes);
}

// A direct command has its own slot beside the queue and is sent ahead of lines queued earlier.
// Both have to survive a tick that runs before the connection is up.
TEST(DesignerLinkTransmit, DirectCommandGoesFirstAndWaitsThroughConnecting)
{
    test::LoopbackPeer peer;
    ASSERT_TRUE(peer.listen());
    LinkFixture f;
    f.params.TCP_Port = peer.port();
    f.link->TX_Puffer_schreiben(QStringLiteral("PAGE=1~"));
    f.link->set_Direktkommando(QStringLiteral("  GETVAR[12]VAR=5\r\n"));
    f.link->Verbindung_herstellen();
    ASSERT_EQ(f.link->tcp_state(), TcpState::Connecting);
    // While connecting the indicator blinks and nothing is lost.
    const LedState before = f.link->tcp_led();
    f.link->transmit_tick();
    EXPECT_NE(f.link->tcp_led(), before);
    EXPECT_EQ(f.link->Direktkommando_Flag(), 1);
    EXPECT_EQ(f.link->transmit_queue().count(), 1);

    ASSERT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Connected; }));
    f.link->transmit_tick();
    EXPECT_EQ(f.link->Direktkommando_Flag(), 0);
    EXPECT_TRUE(f.link->Direktkommando().isEmpty());
    f.link->transmit_tick();
    ASSERT_TRUE(peer.wait_for("PAGE=1~"));
    // PAGE=1~ was queued first but arrives last. The command's leading blanks are gone, while its
    // CR LF is kept.
    EXPECT_EQ(peer.received(), QByteArray("GETVAR[12]VAR=5\r\nPAGE=1~"));
    EXPECT_TRUE(f.messages.isEmpty());
}

// A link that was never opened, serial (1) or TCP (2), keeps its text and asks for the connection
// dialog, unlike a lost link, which drops what waits.
TEST(DesignerLinkTransmit, AClosedLinkAsksForOneDialogAndKeepsTheText)
{
    for (const qint16 selektion : {1, 2}) {
        SCOPED_TRACE(selektion);
        LinkFixture f;
        f.params.Selektion = selektion;
        f.link->TX_Puffer_schreiben(QStringLiteral("PAGE=1~"));
        f.link->transmit_tick();
        EXPECT_EQ(f.dialog_requests, 1);
        // While this mark is set, ticks with waiting text make no further request.
        f.link->set_connection_dialog_showing(true);
        f.link->transmit_tick();
        f.link->transmit_tick();
        EXPECT_EQ(f.dialog_requests, 1);
        EXPECT_EQ(f.link->transmit_queue().count(), 1);
    }
}

// A peer that answered and then closed lost the link; one that closed as the link came up, before
// a word, turned it away (its one client slot is taken). Either is said once at the next tick,
// whether text waits or not, and what waits is dropped.
TEST(DesignerLinkTransmit, ALostPeerEmptiesTheQueueWithOneMessage)
{
    const struct {
        bool answered;
        bool text_waits;
        const char* said;
    } cases[] = {{true, true, "127.0.0.1 : %1 - wurde durch Server getrennt !"},
                 {true, false, "127.0.0.1 : %1 - wurde durch Server getrennt !"},
                 {false, true, "127.0.0.1 : %1 - Server bedient bereits einen anderen Client !"},
                 {false, false, "127.0.0.1 : %1 - Server bedient bereits einen anderen Client !"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answered << c.text_waits);
        LinkFixture f;
        test::LoopbackPeer peer;
        ASSERT_TRUE(peer.listen());
        f.params.TCP_Port = peer.port();
        f.link->Verbindung_herstellen();
        // Both ends are awaited, since the link can be connected before the peer has accepted, and
        // the peer's socket is used next.
        ASSERT_TRUE(wait_until([&] { return peer.connected() && f.link->tcp_state() == TcpState::Connected; }));
        if (c.answered) {
            peer.peer()->write("[12] CLOCK=12:00\r\n");
            // The line must have reached the receive queue before the peer closes, or the close
            // could be seen first and the link would count as turned away.
            ASSERT_TRUE(wait_until([&] { return !f.link->receive_queue().empty(); }));
        }
        peer.peer()->close();
        // Closing is held from the peer's close until the next transmit tick, which gives the
        // message and turns the state to Closed.
        ASSERT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Closing; }));
        EXPECT_TRUE(f.messages.isEmpty());
        if (c.text_waits)
            f.link->TX_Puffer_schreiben(QStringLiteral("PAGE=1~PAGE=2~"));
        f.link->transmit_tick();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_TRUE(f.messages.last().endsWith(QString::fromUtf8(c.said).arg(peer.port())))
            << f.messages.last().toStdString();
        EXPECT_TRUE(f.link->transmit_queue().empty());
        EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
        EXPECT_EQ(f.link->tcp_led(), LedState::Red);
        // The queue is empty now, so a further tick on the closed link neither repeats the message
        // nor asks for the dialog, as it would with text waiting.
        f.link->transmit_tick();
        EXPECT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.dialog_requests, 0);
    }
}

// Nobody listens: "nicht möglich" once, the link closed and the queue emptied with it; no
// "ist unterbrochen" for a link that never came up.
TEST(DesignerLinkTransmit, ARefusedConnectIsSaidOnceAndEmptiesTheQueue)
{
    LinkFixture f;
    const test::ClosedTcpPort closed;
    // Port 0 would already fail the range check, and the test would get that message instead of
    // the one for a refused connect.
    ASSERT_NE(closed.port(), 0);
    f.params.TCP_Port = closed.port();
    f.link->TX_Puffer_schreiben(QStringLiteral("PAGE=1~PAGE=2~"));
    f.link->Verbindung_herstellen();
    // The refusal is reported without a transmit tick, whereas a lost link waits for the tick with
    // its message.
    ASSERT_TRUE(wait_until([&] { return !f.messages.isEmpty(); }));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("nicht möglich"))) << f.messages[0].toStdString();
    EXPECT_TRUE(f.link->transmit_queue().empty());
    EXPECT_EQ(f.link->tcp_state(), TcpState::Closed);
    EXPECT_EQ(f.link->tcp_led(), LedState::Red);
    f.link->transmit_tick();
    f.link->transmit_tick();
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.dialog_requests, 0);
}

// The flag follows the content of the slot: clearing it or filling it with blanks gives 0, so no
// empty command stands before the queue.
TEST(DesignerLinkTransmit, ABlankedDirectCommandNoLongerHoldsTheQueue)
{
    LinkFixture f;
    f.link->set_Direktkommando(QStringLiteral("GETVAR[1]VAR=1\r\n"));
    f.link->clear_Direktkommando();
    EXPECT_EQ(f.link->Direktkommando_Flag(), 0);
    f.link->set_Direktkommando(QStringLiteral("   "));
    EXPECT_EQ(f.link->Direktkommando_Flag(), 0);
    // Unlike a queue text, an overlong direct command is not refused but cut to the slot: of 300
    // characters, kDirectSlot stay.
    f.link->set_Direktkommando(QString(300, QLatin1Char('x')));
    EXPECT_EQ(f.link->Direktkommando().size(), DesignerLink::kDirectSlot);
}

TEST(DesignerLinkReceive, ThreeHundredLinesInOneSegmentReachTheDispatcherInOrder)
{
    test::LoopbackPeer peer;
    ASSERT_TRUE(peer.listen());
    LinkFixture f;
    f.params.TCP_Port = peer.port();
    f.link->Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return peer.connected() && f.link->tcp_state() == TcpState::Connected; }));
    QByteArray burst;
    QList<QByteArray> expected;
    for (int i = 1; i <= 300; ++i) {
        // Each line has its own number and value, for example VAR=2 VALUE=14, so a lost, doubled
        // or swapped line shows in the comparison.
        const QByteArray line = "[12] VAR=" + QByteArray::number(i) + " VALUE=" + QByteArray::number(i * 7) + "\r\n";
        burst += line;
        expected << line;
    }
    peer.peer()->write(burst);
    peer.peer()->flush();
    ASSERT_TRUE(wait_until([&] { return f.link->receive_queue().count() == 300; }));
    // One line per receive tick.
    f.link->receive_tick();
    EXPECT_EQ(f.dispatched.size(), 1);
    for (int i = 1; i < 300; ++i)
        f.link->receive_tick();
    EXPECT_EQ(f.dispatched, expected);
}

// A socket error that leaves the link broken (here a network the host cannot reach) is said
// once at the next tick, also when no text waits.
TEST(DesignerLinkTransmit, ABrokenLinkIsSaidAtOnceWhenNothingWaits)
{
    LinkFixture f;
    // The broadcast address is no valid TCP target, so the connect ends in an error other than a
    // refusal, and the state stays at Error until a tick handles it.
    f.params.IP_Addr = QStringLiteral("255.255.255.255");
    f.params.TCP_Port = 8010;
    f.link->Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Error; }));
    EXPECT_TRUE(f.messages.isEmpty());
    f.link->transmit_tick();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages.last().endsWith(QStringLiteral("- ist unterbrochen !"))) << f.messages.last().toStdString();
    // The tick has to leave the Error state, or each further tick would give the message again.
    EXPECT_NE(f.link->tcp_state(), TcpState::Error);
    f.link->transmit_tick();
    EXPECT_EQ(f.messages.size(), 1);

    // The words come from the language file where one is open.
    QTemporaryDir dir;
    const QString lng = dir.filePath(QStringLiteral("EN.lng"));
    ASSERT_TRUE(test::write_file_bytes(
        lng, test::language_file_bytes({{444, QStringLiteral("- closed by the server !")},
                                        {445, QStringLiteral("- is broken !")},
                                        {446, QStringLiteral("- other !")}},
                                       QStringLiteral("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN"), 0)));
    ASSERT_TRUE(Sprachdatei_oeffnen(lng));
    LinkFixture g;
    g.params.IP_Addr = QStringLiteral("255.255.255.255");
    g.params.TCP_Port = 8010;
    g.link->Verbindung_herstellen();
    // Kept in a variable instead of asserted here: a failing ASSERT leaves the test at once, and
    // the language file would stay open for the tests that follow.
    const bool broke = wait_until([&] { return g.link->tcp_state() == TcpState::Error; });
    g.link->transmit_tick();
    Sprachdatei_schliessen();
    ASSERT_TRUE(broke);
    ASSERT_EQ(g.messages.size(), 1);
    EXPECT_TRUE(g.messages.last().endsWith(QStringLiteral("- is broken !"))) << g.messages.last().toStdString();
}

TEST(DesignerLinkOpen, TcpPortAndHostOutsideTheirRangeGive559)
{
    // The nearest values outside 1 to 65535. Both are refused inside Verbindung_herstellen, so
    // message and dialog request are there without waiting.
    for (const qint32 port : {0, 65536}) {
        LinkFixture f;
        f.params.TCP_Port = port;
        f.link->Verbindung_herstellen();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_TRUE(f.messages[0].contains(QStringLiteral("Bitte alle Einstellungen"))) << port;
        EXPECT_EQ(f.dialog_requests, 1);
    }
}

TEST(DesignerLinkOpen, VirtualServerPortFollowsTheEnvironment)
{
    // The environment belongs to the whole process, so the value is saved and put back. The checks
    // are EXPECTs, which go on after a failure and so let the restore run.
    const QByteArray old = qgetenv("TOLVANE_PORT");
    qputenv("TOLVANE_PORT", "23456");
    EXPECT_EQ(DesignerLink::virtual_server_port(), 23456);
    qputenv("TOLVANE_PORT", "99999");
    EXPECT_EQ(DesignerLink::virtual_server_port(), 8010);
    qunsetenv("TOLVANE_PORT");
    EXPECT_EQ(DesignerLink::virtual_server_port(), 8010);
    if (!old.isNull())
        qputenv("TOLVANE_PORT", old);
}

TEST(DesignerLinkSerial, OpensOnComTwoWhenComOneIsMissingAndALineArrivesByteExact)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LinkFixture f;
    f.params.Selektion = 1;
    // COM1 names a device that does not exist, so opening it fails and the link turns to COM2,
    // storing "2" in Comport.
    INI_schreiben(f.ini, QStringLiteral("Schnittstelle"), QStringLiteral("COM1_Device"), f.dir.filePath("missing"));
    INI_schreiben(f.ini, QStringLiteral("Schnittstelle"), QStringLiteral("COM2_Device"), pty.a());
    QSerialPort far;
    far.setPortName(pty.b());
    ASSERT_TRUE(far.open(QIODevice::ReadWrite));
    QByteArray got;
    QObject::connect(&far, &QSerialPort::readyRead, [&] { got += far.readAll(); });

    f.link->Verbindung_herstellen();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('|').toStdString();
    ASSERT_TRUE(f.link->serial_open());
    EXPECT_EQ(f.params.Comport, QStringLiteral("2"));
    EXPECT_EQ(f.link->Verbindung_Daten(), QStringLiteral("COM 2  9600/8/N/1"));

    // The opening CR LF, then a queued line byte for byte.
    f.link->TX_Puffer_schreiben(QStringLiteral("S_C[128]PAGE=3~"));
    f.link->transmit_tick();
    ASSERT_TRUE(wait_until([&] { return got.endsWith("~"); }));
    // The tilde goes out as it is; it is on receiving that a tilde becomes CR LF.
    EXPECT_EQ(got, QByteArray("\r\nS_C[128]PAGE=3~"));

    // A line from the far end is framed and dispatched at the receive tick.
    far.write("HALLO[32500]\r\n");
    far.flush();
    // The tick runs inside the wait because the arrival time of the bytes is open; a tick with an
    // empty queue dispatches nothing.
    ASSERT_TRUE(wait_until([&] {
        f.link->receive_tick();
        return !f.dispatched.isEmpty();
    }));
    EXPECT_EQ(f.dispatched[0], QByteArray("HALLO[32500]\r\n"));
    EXPECT_EQ(f.link->serial_led(), LedState::Green);
}

TEST(DesignerLinkSerial, BothPortsMissingGives558)
{
    LinkFixture f;
    f.params.Selektion = 1;
    // With both devices missing the change from COM1 to COM2 fails too, and one message covers
    // both attempts, together with a request for the dialog.
    INI_schreiben(f.ini, QStringLiteral("Schnittstelle"), QStringLiteral("COM1_Device"), f.dir.filePath("gone1"));
    INI_schreiben(f.ini, QStringLiteral("Schnittstelle"), QStringLiteral("COM2_Device"), f.dir.filePath("gone2"));
    f.link->Verbindung_herstellen();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("COM1 - COM8")));
    EXPECT_EQ(f.params.Comport, QStringLiteral("2")); // the swapped port stays
    EXPECT_EQ(f.dialog_requests, 1);
}

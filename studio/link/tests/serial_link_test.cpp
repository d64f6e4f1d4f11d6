/*
 * Runs the serial side of DeviceLink against a pseudo terminal pair instead of real hardware. A
 * test maps a COM number to a device path in a temporary INI file, opens the link, and then moves
 * data by calling the send and receive ticks itself, because the timers are stopped. The mapping
 * must be written before the link is opened. Messages and dialog requests are recorded by the
 * fixture, so a test can check what the user would be told as well as the state of the port, the
 * indicator and the send buffers.
 */
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "studio/link/device_link.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

struct SerialFixture {
    QTemporaryDir dir;
    QString ini;
    // The link works on this object and not on a copy: tests change it after the link is built,
    // and the link writes a swapped port number back into it.
    Schnittstellen_Parameter params;
    std::unique_ptr<DeviceLink> link;
    QStringList messages;
    int dialog_requests = 0;

    SerialFixture()
    {
        ini = dir.filePath("KVL_Studio.INI");
        params.Comport = "1";
        // The text settings are padded with blanks, here to six characters; the connection text
        // shows them trimmed, as in "9600/8/N/1".
        params.Baud = "9600  ";
        params.DataBit = "8";
        params.StopBit = "1  ";
        params.Parity = "N";
        params.Selektion = 1;
        link = std::make_unique<DeviceLink>(params, ini);
        link->set_timers_running(false);
        QObject::connect(link.get(), &DeviceLink::message_requested,
                         [this](const QString& t, const QString&, bool) { messages << t; });
        QObject::connect(link.get(), &DeviceLink::connection_dialog_requested, [this] { ++dialog_requests; });
    }
    // Writes the entry that com_device_path looks up, for example COM1_Device for n = 1. It
    // changes the file only, so a port that is already open is not affected.
    void map_com(int n, const QString& path) const
    {
        INI_schreiben(ini, "Schnittstelle", QStringLiteral("COM%1_Device").arg(n), path);
    }
};

// The far end of the pseudo terminal pair.
struct FarEnd {
    QSerialPort port;
    QByteArray got;
    // The constructor cannot report a failed open, so a test has to check port.isOpen() itself;
    // without an open port got stays empty. The handler captures this, which ties it to the
    // object's address.
    explicit FarEnd(const QString& path)
    {
        port.setPortName(path);
        if (port.open(QIODevice::ReadWrite))
            QObject::connect(&port, &QSerialPort::readyRead, [this] { got += port.readAll(); });
    }
};

} // namespace

TEST(SerialLink, OpenSendAndReceiveThroughPty)
{
    kvl::test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    FarEnd far(pty.b());
    ASSERT_TRUE(far.port.isOpen());

    SerialFixture f;
    f.map_com(1, pty.a());
    f.link->Verbindung_herstellen();
    ASSERT_TRUE(f.link->serial_open());
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(f.link->Verbindung_Daten(), "COM 1  9600/8/N/1");
    EXPECT_EQ(f.link->RS_Progr_InfoLabel(), " ");
    EXPECT_EQ(f.link->serial_led(), LedState::Red); // green only through the receive tick
    f.link->receive_tick();
    EXPECT_EQ(f.link->serial_led(), LedState::Green);

    // Opening writes CR LF; then the framed RS code goes out byte for byte.
    f.link->put_rs_code(QByteArray::fromHex("007F80FF"), Sende_Ziel{12, 3, 5, 1, 0, 0});
    f.link->send_tick();
    // The target {12, 3, 5, 1, 0, 0} shows up as [12:3] B=5 D=1 P=0 S=0, and the four code bytes
    // become eight upper-case hex digits in quotes. The leading CR LF is the one written on
    // opening.
    const QByteArray expected = "\r\nSENDSTRING[12:3] B=5 D=1 P=0 S=0\"007F80FF\"\r\n";
    // The bytes can arrive in several pieces, so the wait goes by length; the comparison after it
    // also catches surplus bytes.
    ASSERT_TRUE(wait_until([&] { return far.got.size() >= expected.size(); }));
    EXPECT_EQ(far.got, expected);
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());

    // Replies are taken by the receive tick only; bytes 80..FF stay bytes.
    const QByteArray reply("O\x80\xff\r\n", 5);
    far.port.write(reply);
    far.port.flush();
    // The tick is called inside the condition because, with the timers off, nothing else would
    // fetch the reply.
    ASSERT_TRUE(wait_until([&] {
        f.link->receive_tick();
        return !f.link->Empfang_Antwort().isEmpty();
    }));
    EXPECT_EQ(f.link->Empfang_Antwort(), reply);
}

TEST(SerialLink, UnsupportedLineSettingsAreWarnings)
{
    kvl::test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialFixture f;
    f.map_com(1, pty.a());
    // Both settings are changed before opening. The open still has to succeed without a message,
    // and the connection text names the requested parity E.
    f.params.Parity = "E";
    f.params.Handshake = 2;
    f.link->Verbindung_herstellen();
    EXPECT_TRUE(f.link->serial_open());
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(f.link->Verbindung_Daten(), "COM 1  9600/8/E/1");
}

TEST(SerialLink, UnavailablePortSwapsOneAndTwoOnce)
{
    kvl::test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialFixture f;
    // Nothing creates this path in the temporary directory, so opening COM 1 fails and COM 2 is
    // the one left to try.
    f.map_com(1, f.dir.filePath("missing"));
    f.map_com(2, pty.a());
    f.link->Verbindung_herstellen();
    EXPECT_TRUE(f.link->serial_open());
    EXPECT_EQ(f.params.Comport, "2");
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(f.link->Verbindung_Daten(), "COM 2  9600/8/N/1");
}

TEST(SerialLink, UnavailablePortReportsAndOpensDialog)
{
    SerialFixture f;
    // Port 3 takes no part in the swap between 1 and 2: the number stays as set, and the failure
    // is reported with a request for the dialog.
    f.params.Comport = "3";
    f.map_com(3, f.dir.filePath("missing"));
    f.link->Verbindung_herstellen();
    EXPECT_FALSE(f.link->serial_open());
    EXPECT_EQ(f.params.Comport, "3");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], "Kommunikationsport-Auswahl ergibt Kommunikations-Fehler !! ( COM1 - COM8 )");
    EXPECT_EQ(f.dialog_requests, 1);
    EXPECT_EQ(f.link->RS_Progr_InfoLabel(), "Achtung Kommunikations-Fehler");

    // A blank baud rate is an invalid setting.
    f.messages.clear();
    f.params.Baud = "      ";
    f.link->Verbindung_herstellen();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], "Kommunikations-Error !! / Bitte alle Einstellungen prüfen !!");
}

TEST(SerialLink, DefaultDevicePathFollowsPortNumber)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("KVL_Studio.INI");
    // Without an entry in the INI file the path counts from zero, so port 1 gives ttyS0 and port 8
    // gives ttyS7. The entry written below replaces the default for port 4, which would be ttyS3.
    EXPECT_EQ(com_device_path(ini, 1), "/dev/ttyS0");
    EXPECT_EQ(com_device_path(ini, 8), "/dev/ttyS7");
    INI_schreiben(ini, "Schnittstelle", "COM4_Device", "/dev/ttyUSB0");
    EXPECT_EQ(com_device_path(ini, 4), "/dev/ttyUSB0");
}

// The far side of the port vanishes: the very next send fails, not a later one.
TEST(SerialLinkHardening, AWriteToAVanishedPortFailsAtOnceAndBreaksTheLink)
{
    kvl::test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialFixture f;
    f.map_com(1, pty.a());
    QStringList failures;
    QList<LedState> leds;
    QObject::connect(f.link.get(), &DeviceLink::write_failed, [&](const QString& r) { failures << r; });
    QObject::connect(f.link.get(), &DeviceLink::serial_led_changed, [&](LedState s) { leds << s; });
    f.link->Verbindung_herstellen();
    ASSERT_TRUE(f.link->serial_open());
    // The indicator has to be green first, otherwise the later red would not prove that the failed
    // write changed it.
    f.link->receive_tick();
    ASSERT_EQ(f.link->serial_led(), LedState::Green);
    pty.stop(); // socat has ended: the other side of the pseudo terminal is closed
    f.link->put_line("HALLO\r\n");
    f.link->put_ir_packet("\x01\x02", 12, 3);
    f.link->send_tick();
    // A line and an IR packet were both waiting, yet one tick gives a single failure, and both
    // buffers are emptied rather than kept for a new connection.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures[0].isEmpty());
    EXPECT_TRUE(f.link->Sende_Puffer().isEmpty());
    EXPECT_TRUE(f.link->IR_Sende_Puffer().isEmpty());
    EXPECT_EQ(f.link->Sende_Roh(), 0);
    EXPECT_FALSE(f.link->serial_open());
    EXPECT_EQ(f.link->serial_led(), LedState::Red);
    EXPECT_EQ(leds.value(leds.size() - 1), LedState::Red);
    EXPECT_EQ(f.link->RS_Progr_InfoLabel(), "Verbindungs-Fehler: " + failures[0]);
    // Nothing further is reported by the events that follow; the next text asks for the dialog.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.size(), 1);
    f.link->put_line("x\r\n");
    f.link->send_tick();
    // The total is still one, so the broken link had not asked for the dialog itself; the request
    // comes from the tick that finds text waiting on a closed port.
    EXPECT_EQ(f.dialog_requests, 1);
}

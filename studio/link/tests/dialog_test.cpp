/*
 * Drives the connection dialog RS_EINGABE with simulated clicks and keys and checks what reaches
 * the settings record, the DeviceLink slots and the INI file. The record is the shared state: a
 * dialog fills its lists from it when built, OK writes the choices back and opens the link, and
 * the other ways out leave it alone. Ticks are stopped except in the test about them, so nothing
 * is sent behind a test's back. Expected message boxes are scripted, and the script has to be in
 * place before the click that raises the box.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "studio/link/ui/rs_eingabe.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

// Member order matters: the link keeps a reference to params, so params is declared first and
// destroyed last of the two, and the directory holding the INI file outlives both. The link sits
// behind a pointer so that it can be built after the record is filled.
struct DialogFixture {
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    std::unique_ptr<DeviceLink> link;

    DialogFixture()
    {
        params.Comport = "1";
        // Text fields are padded with blanks to a fixed width: six characters for the baud rate,
        // three for the stop bits, fifteen for the address. The blanks count, because the lists
        // are matched against the padded form.
        params.Baud = "9600  ";
        params.DataBit = "8";
        params.StopBit = "1  ";
        params.Parity = "N";
        params.Handshake = 0;
        params.IP_Addr = "192.168.1.20   ";
        params.TCP_Port = 23;
        params.Selektion = 1;
        link = std::make_unique<DeviceLink>(params, dir.filePath("KVL_Studio.INI"));
        link->set_timers_running(false);
    }
};

// Focus rules only work in an active window, so the dialog is activated as well as shown. The
// pending events are processed before returning, so that a test starts with the initial focus
// already settled.
void show(QDialog& d)
{
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    QCoreApplication::processEvents();
}

} // namespace

// One settings record and the dialog state it must produce. An idx of -1 means the list shows no
// selection because the stored value matches none of its entries.
struct PreselectCase {
    const char* comport;
    const char* baud;
    const char* databit;
    const char* stopbit;
    const char* parity;
    qint16 handshake;
    qint16 selektion;
    int idx[6]; // Comport, Baudrate, Databit, Stopbit, Parity, Handshake
    int option; // 0 none, 1 serial, 2 TCP
};

class DialogPreselect : public ::testing::TestWithParam<PreselectCase> { };

TEST_P(DialogPreselect, ListsFollowTheSettings)
{
    const PreselectCase& c = GetParam();
    DialogFixture f;
    // The link already exists here, but it refers to this record instead of copying it, so changes
    // made before the dialog is built still show up in the lists.
    f.params.Comport = c.comport;
    f.params.Baud = c.baud;
    f.params.DataBit = c.databit;
    f.params.StopBit = c.stopbit;
    f.params.Parity = c.parity;
    f.params.Handshake = c.handshake;
    f.params.Selektion = c.selektion;
    RS_EINGABE d(*f.link);
    QComboBox* lists[6] = {d.Comport(), d.Baudrate(), d.Databit(), d.Stopbit(), d.Parity(), d.Handshake()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lists[i]->currentIndex(), c.idx[i]) << "list " << i;
    EXPECT_EQ(d.COM_Sel(1)->isChecked(), c.option == 1);
    EXPECT_EQ(d.COM_Sel(2)->isChecked(), c.option == 2);
    EXPECT_EQ(d.editHostName()->text(), "192.168.1.20");
    EXPECT_EQ(d.editPortNr()->text(), "23");
}

// Row two: "8" is the eighth port, index 7, "38400 " the sixth rate, index 5, and "E" the second
// parity, index 1. Row three shows that the match is exact: "9600" and "1" without their padding
// select nothing, as do port 9 and 7 data bits, which have no entry. A Selektion of 3 checks
// neither option.
INSTANTIATE_TEST_SUITE_P(
    Settings, DialogPreselect,
    ::testing::Values(PreselectCase{"1", "9600  ", "8", "1  ", "N", 0, 1, {0, 2, 0, 0, 0, 0}, 1},
                      PreselectCase{"8", "38400 ", "8", "1  ", "E", 0, 2, {7, 5, 0, 0, 1, 0}, 2},
                      PreselectCase{"9", "9600", "7", "1", "O", 2, 0, {-1, -1, -1, -1, 2, -1}, 0},
                      PreselectCase{"", "", "", "", "", 1, 3, {-1, -1, -1, -1, -1, -1}, 0}));

TEST(Dialog, PaddedEntriesAndPortTooltips)
{
    DialogFixture f;
    // Only COM3 gets a device entry, so index 2 must show the configured path while index 0 falls
    // back to its default device name.
    INI_schreiben(f.link->ini_file(), "Schnittstelle", "COM3_Device", "/dev/ttyUSB1");
    RS_EINGABE d(*f.link);
    auto items = [](QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    };
    EXPECT_EQ(items(d.Comport()), (QStringList{"COM -1- ", "COM -2- ", "COM -3- ", "COM -4- ", "COM -5- ", "COM -6- ",
                                               "COM -7- ", "COM -8- "}));
    EXPECT_EQ(items(d.Baudrate()), (QStringList{"  1200", "  2400", "  9600", " 14400", " 19200", " 38400"}));
    EXPECT_EQ(items(d.Databit()), QStringList{" 8"});
    EXPECT_EQ(items(d.Stopbit()), QStringList{"1"});
    EXPECT_EQ(items(d.Parity()), (QStringList{" (none)     ", " EVEN       ", " ODD        "}));
    EXPECT_EQ(items(d.Handshake()), QStringList{"(none)   "});
    EXPECT_EQ(d.Comport()->itemData(0, Qt::ToolTipRole).toString(), "/dev/ttyS0");
    EXPECT_EQ(d.Comport()->itemData(2, Qt::ToolTipRole).toString(), "/dev/ttyUSB1");
    EXPECT_EQ(d.windowTitle(), "Schnittstellen - Parameter");
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Covers OK from both sides: first a TCP link that opens, then a serial one that cannot. In both
// cases the record must hold the new choices and the dialog must close.
TEST(Dialog, SettingsRoundTripThroughOk)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one being
    // available.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    DialogFixture f;
    // There is no ninth entry, so the port list starts without a selection. OK must then keep the
    // stored "9" and not overwrite it.
    f.params.Comport = "9";
    {
        RS_EINGABE d(*f.link);
        show(d);
        d.Parity()->setCurrentIndex(1);
        d.Baudrate()->setCurrentIndex(-1);
        // Focusing the host field is enough to switch from serial to TCP; the option itself is not
        // clicked.
        d.editHostName()->setFocus();
        EXPECT_TRUE(d.COM_Sel(2)->isChecked());
        d.editHostName()->clear();
        QTest::keyClicks(d.editHostName(), "127.0.0.1");
        d.editPortNr()->clear();
        QTest::keyClicks(d.editPortNr(), QString::number(server.serverPort()));
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(f.params.Comport, "9");
    // An empty selection is treated differently here than for the port: the baud rate is stored as
    // six blanks, whereas Comport keeps its old value.
    EXPECT_EQ(f.params.Baud, "      ");
    EXPECT_EQ(f.params.DataBit, "8");
    EXPECT_EQ(f.params.StopBit, "1  ");
    EXPECT_EQ(f.params.Parity, "E");
    EXPECT_EQ(f.params.Handshake, 0);
    EXPECT_EQ(f.params.IP_Addr, "127.0.0.1");
    EXPECT_EQ(f.params.TCP_Port, server.serverPort());
    EXPECT_EQ(f.params.Selektion, 2);
    // The connection completes asynchronously, after OK has already closed the dialog, so the
    // state has to be awaited.
    EXPECT_TRUE(wait_until([&] { return f.link->tcp_state() == TcpState::Connected; }));

    RS_EINGABE again(*f.link);
    EXPECT_EQ(again.Parity()->currentIndex(), 1);
    EXPECT_EQ(again.Comport()->currentIndex(), -1);
    EXPECT_TRUE(again.COM_Sel(2)->isChecked());

    // Choosing a port and a baud rate stores the digit and the padded rate.
    again.Comport()->setCurrentIndex(2);
    again.Baudrate()->setCurrentIndex(3);
    again.COM_Sel(1)->setChecked(true);
    f.params.Comport = "3";
    // The device path points to a file that does not exist, so opening the port fails on every
    // machine and the expected message box appears.
    INI_schreiben(f.link->ini_file(), "Schnittstelle", "COM3_Device", f.dir.filePath("none"));
    show(again);
    {
        auto responder = std::make_shared<ScriptedResponder>();
        responder->expect_message("Kommunikationsport-Auswahl");
        ScopedResponder guard(responder);
        // The link only emits signals. Without this window layer nobody would turn the failure
        // into the message box the responder waits for.
        attach_link_windows(*f.link, nullptr);
        QTest::mouseClick(again.ok_button(), Qt::LeftButton);
        EXPECT_TRUE(responder->all_used());
    }
    EXPECT_EQ(f.params.Comport, "3");
    // The list entry " 14400" is padded on the left, the stored value on the right.
    EXPECT_EQ(f.params.Baud, "14400 ");
    EXPECT_EQ(f.params.Selektion, 1);
    EXPECT_FALSE(again.isVisible());
}

TEST(Dialog, FiltersAndFocusRules)
{
    DialogFixture f;
    RS_EINGABE d(*f.link);
    show(d);
    EXPECT_EQ(QApplication::focusWidget(), d.ok_button());

    d.editHostName()->setFocus();
    EXPECT_TRUE(d.COM_Sel(2)->isChecked());
    // Gaining focus also selects the whole address, already stripped of its padding, so typing
    // replaces it.
    EXPECT_EQ(d.editHostName()->selectedText(), "192.168.1.20");
    d.editHostName()->clear();
    // Letters are dropped and digits and dots kept: "1a0.b0" becomes "10.0".
    QTest::keyClicks(d.editHostName(), "1a0.b0");
    EXPECT_EQ(d.editHostName()->text(), "10.0");
    QTest::keyClick(d.editHostName(), Qt::Key_Space);
    EXPECT_EQ(d.editHostName()->text(), "10.0");
    QTest::keyClick(d.editHostName(), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    // Return moves on to the port field and must not trigger OK, which would close the dialog
    // halfway through the input.
    QTest::keyClick(d.editHostName(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.editPortNr());
    EXPECT_TRUE(d.isVisible());

    d.editPortNr()->clear();
    // The port field accepts digits only, so the dot goes too: "8x0.1" becomes "801", with the
    // cursor after the third digit.
    QTest::keyClicks(d.editPortNr(), "8x0.1");
    EXPECT_EQ(d.editPortNr()->text(), "801");
    EXPECT_EQ(d.editPortNr()->cursorPosition(), 3);
    // setText involves no key events, so this shows that the filter also covers text that was not
    // typed.
    d.editPortNr()->setText("12a");
    EXPECT_EQ(d.editPortNr()->text(), "12");

    d.Baudrate()->setFocus();
    EXPECT_TRUE(d.COM_Sel(1)->isChecked());
    QTest::mouseClick(d.editPortNr(), Qt::LeftButton);
    EXPECT_TRUE(d.COM_Sel(2)->isChecked());
    QTest::keyClick(d.editPortNr(), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), d.ok_button());
}

// The ways out differ in what they do to unsent text: Cancel empties both send slots, the close
// box only Sende_Puffer, and Esc neither. The settings stay untouched in all four.
TEST(Dialog, ClosingWithoutOk)
{
    enum How { Cancel,
               CloseBox,
               EscOnList,
               EscOnButton };
    for (How how : {Cancel, CloseBox, EscOnList, EscOnButton}) {
        DialogFixture f;
        f.link->put_line("x\r\n");
        f.link->put_ir_packet("\x01", 1, 1);
        RS_EINGABE d(*f.link);
        show(d);
        EXPECT_TRUE(f.link->connection_dialog_showing());
        switch (how) {
        case Cancel: QTest::mouseClick(d.cancel_button(), Qt::LeftButton); break;
        case CloseBox: d.close(); break;
        case EscOnList:
            d.Parity()->setFocus();
            QTest::keyClick(d.Parity(), Qt::Key_Escape);
            break;
        // Esc is sent to the Cancel button itself and must still count as Esc, not as a press of
        // that button.
        case EscOnButton: QTest::keyClick(d.cancel_button(), Qt::Key_Escape); break;
        }
        EXPECT_FALSE(d.isVisible()) << how;
        EXPECT_FALSE(f.link->connection_dialog_showing());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(f.link->Sende_Puffer().isEmpty(), how == Cancel || how == CloseBox) << how;
        EXPECT_EQ(f.link->IR_Sende_Puffer().isEmpty(), how == Cancel) << how;
        EXPECT_EQ(f.params.Parity, "N");
    }
}

TEST(Dialog, PortAboveRangeIsRefused)
{
    DialogFixture f;
    RS_EINGABE d(*f.link);
    show(d);
    // 70000 passes the digit filter but exceeds 65535, the highest TCP port, so the range can only
    // be refused on OK. The record must stay entirely as it was, including Selektion, although the
    // TCP option is checked.
    d.editPortNr()->setText("70000");
    d.COM_Sel(2)->setChecked(true);
    auto responder = std::make_shared<ScriptedResponder>();
    responder->expect_message("Bitte alle Einstellungen prüfen");
    ScopedResponder guard(responder);
    QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    EXPECT_TRUE(responder->all_used());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(f.params.TCP_Port, 23);
    EXPECT_EQ(f.params.Selektion, 1);
}

TEST(Dialog, SendTickOpensOneDialogAtATime)
{
    DialogFixture f;
    INI_schreiben(f.link->ini_file(), "Schnittstelle", "COM1_Device", f.dir.filePath("none"));
    attach_link_windows(*f.link, nullptr);
    // The waiting text is what makes a send tick ask for the dialog. As long as the link stays
    // closed and the text remains, a later tick asks again.
    f.link->put_line("x\r\n");

    int dialogs_seen = 0;
    int max_open = 0;
    // Esc on the first dialog (text kept), Abbrechen on the second (text dropped).
    QTimer probe;
    probe.setInterval(20);
    // The dialogs are modal, so the test body cannot act while one is open. A timer still fires
    // then, and it counts the visible dialogs and schedules their closing.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        int open = 0;
        RS_EINGABE* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<RS_EINGABE*>(w); d && d->isVisible()) {
                ++open;
                dlg = d;
            }
        max_open = std::max(max_open, open);
        if (!dlg || dlg->property("seen").toBool())
            return;
        // The probe meets the same dialog many times, so the mark makes sure each one is counted
        // and closed just once.
        dlg->setProperty("seen", true);
        ++dialogs_seen;
        const int n = dialogs_seen;
        // Let several send ticks pass while it shows.
        QTimer::singleShot(400, dlg, [dlg, n] {
            if (n == 1)
                QTest::keyClick(dlg->Parity(), Qt::Key_Escape);
            else
                QTest::mouseClick(dlg->cancel_button(), Qt::LeftButton);
        });
    });
    probe.start();
    f.link->set_timers_running(true);
    // Waiting for the flag as well makes sure the second dialog has really closed before the
    // timers stop.
    EXPECT_TRUE(wait_until([&] { return dialogs_seen == 2 && !f.link->connection_dialog_showing(); }, 5000));
    f.link->set_timers_running(false);
    probe.stop();
    EXPECT_EQ(max_open, 1);
    EXPECT_EQ(dialogs_seen, 2);
    ASSERT_TRUE(f.link->Sende_Puffer().isEmpty());
    // Abbrechen dropped the text: later ticks open no further dialog.
    f.link->send_tick();
    f.link->send_tick();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(f.link->connection_dialog_showing());
}

TEST(Dialog, SettingsFileRoundTrip)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    const QString ini = dir.filePath("KVL_Studio.INI");
    // The file holds unpadded values such as "19200". Loading must pad them, or the exact match in
    // the dialog would leave the lists empty.
    const QList<QPair<QString, QString>> keys = {{"Comport", "2"}, {"Baud", "19200"}, {"DataBit", "8"}, {"StopBit", "1"}, {"Parity", "O"}, {"Handshake", "0"}, {"IP_Addr", "127.0.0.1"}, {"TCP_Port", QString::number(server.serverPort())}, {"Selektion", "1"}};
    for (const auto& [k, v] : keys)
        INI_schreiben(ini, "Schnittstelle", k, v);
    Schnittstellen_Parameter params;
    DeviceLink link(params, ini);
    link.set_timers_running(false);
    link.load_settings();
    {
        RS_EINGABE d(link);
        EXPECT_EQ(d.Comport()->currentText(), "COM -2- ");
        EXPECT_EQ(d.Baudrate()->currentText(), " 19200");
        EXPECT_EQ(d.Databit()->currentText(), " 8");
        EXPECT_EQ(d.Stopbit()->currentText(), "1");
        EXPECT_EQ(d.Parity()->currentText(), " ODD        ");
        EXPECT_EQ(d.Handshake()->currentText(), "(none)   ");
        EXPECT_TRUE(d.COM_Sel(1)->isChecked());
        show(d);
        d.Parity()->setCurrentIndex(1);
        d.COM_Sel(2)->setChecked(true);
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    }
    ASSERT_TRUE(link.save_settings());
    ini_forget(ini);
    const Schnittstellen_Parameter back = read_link_settings(ini);
    // Port and baud rate were not touched in the dialog and must survive the trip, while parity
    // and Selektion carry the new choices. The record has "19200 " with its padding, but the INI
    // value reads back as plain "19200".
    EXPECT_EQ(back.Comport, "2");
    EXPECT_EQ(back.Baud, "19200 ");
    EXPECT_EQ(back.StopBit, "1  ");
    EXPECT_EQ(back.Parity, "E");
    EXPECT_EQ(back.Selektion, 2);
    EXPECT_EQ(back.TCP_Port, server.serverPort());
    EXPECT_EQ(INI_lesen(ini, "Schnittstelle", "Baud"), "19200");
}

// The test strip offscreen: send files, manual entry, teach-in, the byte picker, the send-file
// info; and the live monitor against a loopback stand-in for the controller.
#include "bidi_fixture.h"
#include "studio/response_eib/ui/bidi_analysis.h"
#include "studio/response_eib/ui/bidi_dialogs.h"
#include "studio/response_eib/ui/bidi_strip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace kvl;
using namespace kvl::test;

namespace {

// Adds an RS-232 send file and short access to the strip's cells and the analysis fields. In
// cell(), row 0 holds the column numbers, row 1 the hex text and row 2 the character; column 0 is
// the title column, so the first byte is in column 1.
class BidiStrip : public BidiFixture {
protected:
    // An RS-232 file: 9600 baud (5), no parity, 1 stop bit, 8 data bits (1); rows as given.
    QString send_file(const QString& path, const std::vector<std::pair<QString, QByteArray>>& codes)
    {
        RSC_Header h;
        h.port.Hersteller = QStringLiteral("Brasko");
        h.port.Modell = QStringLiteral("Beamer 7");
        h.port.Fernbedienung = QStringLiteral("RS-232");
        h.port.Kategorie = QStringLiteral("Video");
        h.port.Infotext = QStringLiteral("Projektor");
        h.port.Kennung = kRscTag;
        RsParameter p;
        p.baud = 5;
        p.parity = 0;
        p.stop = 0;
        p.data = 1;
        // These four settings come back in the line sent to the controller as B=5 D=1 P=0 S=0, so
        // changing them here also changes the text the link test expects.
        h.Schnittstellencode = RS_Schnittstellenparameter_kodieren(p);
        QByteArray bytes = h.write();
        for (const auto& [name, data] : codes) {
            Port_Zeile z = Port_Zeile::filled(name, data);
            // The length is one byte wide, so the data of a code must not exceed 255 bytes; an
            // empty code gets length 0.
            z.Datenlaenge = quint8(data.size());
            bytes += z.write();
        }
        EXPECT_TRUE(write_file_bytes(path, bytes));
        return path;
    }

    static QString cell(BIDI_MainForm& w, int row, int column) { return w.strip()->cell(row, column); }
    static QLineEdit* field(BIDI_MainForm& w, RinField::Kind kind, int index = 0)
    {
        return w.analysis()->field({kind, index});
    }
};

// Builds one answer as the controller sends it, for example RESPONSE[12:3] BIDI-RESPONSE= followed
// by the raw payload, "!!!" and a line end. The payload may hold zero bytes, because QByteArray
// joins by length and not up to a terminator.
QByteArray block(const QByteArray& address, const QByteArray& payload)
{
    return "RESPONSE" + address + " BIDI-RESPONSE=" + payload + "!!!\r\n";
}

} // namespace

// Follows the send list through its states: no file, a good file, a broken file that must leave
// the list alone, and a valid file with a header but no codes. The info dialog at the end works on
// the file loaded last.
TEST_F(BidiStrip, SendFilesAndInfo)
{
    auto w = window();
    activate(*w);
    EXPECT_FALSE(w->strip()->send_button()->isEnabled());
    EXPECT_FALSE(w->send_file_name_menu()->menuAction()->isVisible());

    // The port's own file is missing.
    script().expect_message(QStringLiteral("nicht vorhanden !!"));
    w->action_send_project()->trigger();
    EXPECT_TRUE(script().seen().last().text.contains(project("12_3.out")));

    // The second code has no data on purpose; it is the one sent further down to get the refusal.
    send_file(project("12_3.out"), {{"Power", QByteArray("\x02\x41\x03", 3)}, {"Leer", QByteArray()}});
    w->action_send_project()->trigger();
    EXPECT_EQ(w->strip()->send_list()->count(), 2);
    EXPECT_EQ(w->strip()->send_list()->currentText(), "Power");
    EXPECT_TRUE(w->strip()->send_button()->isEnabled());
    EXPECT_TRUE(w->send_file_name_menu()->menuAction()->isVisible());
    EXPECT_EQ(w->send_file_name_menu()->title(), "12_3.out");

    // A code without data sends nothing.
    w->strip()->send_list()->setCurrentIndex(1);
    script().expect_message(QStringLiteral("Keine RS-Sendedaten vorhanden !"));
    w->strip()->send_button()->click();
    // The link was never connected here, so a code sent by mistake would be left in the send
    // buffer, where this check sees it.
    EXPECT_TRUE(link_->Sende_Puffer().isEmpty());

    // A wrong file changes nothing; a file without rows empties the list.
    ASSERT_TRUE(write_file_bytes(library("kaputt.RSC"), "RIN_ nothing"));
    // The responder answers the file dialog with the broken file and then expects the error
    // message, in this order.
    script()
        .expect_file(QStringLiteral(" Brasko RS Code-Datei laden "), library("kaputt.RSC"))
        .expect_message(QStringLiteral("ist fehlerhaft oder keine RSC-Datei !!"));
    w->action_send_library()->trigger();
    EXPECT_EQ(w->strip()->send_list()->count(), 2);
    // A header without rows is a valid file: it replaces the list with an empty one and its name
    // in the menu, where the broken file changed neither.
    send_file(library("leer.RSC"), {});
    script().expect_file(QStringLiteral(" Brasko RS Code-Datei laden "), library("leer.RSC"));
    w->action_send_library()->trigger();
    EXPECT_EQ(w->strip()->send_list()->count(), 0);
    EXPECT_FALSE(w->strip()->send_button()->isEnabled());
    EXPECT_EQ(w->send_file_name_menu()->title(), "leer.RSC");

    // The info dialog shows the send file's header and copies it into the table's header.
    bool shown = false;
    // The handler has to be registered before the action is triggered, since it does its work
    // while the dialog is open.
    on_next_modal<BIDI_RSC_InfoForm>(
        [](BIDI_RSC_InfoForm* d) {
            EXPECT_EQ(d->windowTitle(), "leer.RSC");
            EXPECT_EQ(d->maker_box()->text(), "Brasko");
            EXPECT_EQ(d->protocol_box()->text(), "RS-232");
            EXPECT_EQ(d->info_box()->toPlainText(), "Projektor");
            d->take_over_button()->click();
        },
        &shown);
    w->action_send_info()->trigger();
    // Without this check a dialog that never opened would pass unnoticed, because the expectations
    // inside the handler would not run.
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->maker_box()->text(), "Brasko");
    EXPECT_EQ(w->model_box()->text(), "Beamer 7");
    EXPECT_EQ(w->category_box()->text(), "Video");
    EXPECT_TRUE(w->changed());
}

// One sequence in which each part uses what the one before left: manual entry fills the grid with
// 41 42 43, teach-in copies bytes from the grid into the analysis fields, and the picker then
// overwrites or spares those fields. Changing the bytes entered first changes most of the values
// expected later.
TEST_F(BidiStrip, ManualEntryTeachInAndPicker)
{
    auto w = window();
    activate(*w);
    w->toggle_strip();
    ASSERT_TRUE(w->strip()->is_open());
    EXPECT_TRUE(w->strip()->grid()->isVisible());
    EXPECT_EQ(cell(*w, 1, 0), "HEX");
    EXPECT_EQ(cell(*w, 0, 7), "7");

    bool shown = false;
    on_next_modal<BIDI_manuellProtocol>(
        [](BIDI_manuellProtocol* d) {
            // The dialog needs to be the active window, otherwise the focus checks and the typed
            // keys would not reach its boxes.
            QApplication::setActiveWindow(d);
            QLineEdit* hex = d->hex_box();
            EXPECT_EQ(QApplication::focusWidget(), hex);
            // Typed digits turn into capitals and the ASCII box follows: 4A is "J".
            QTest::keyClicks(hex, "4a");
            EXPECT_EQ(hex->text(), "4A");
            EXPECT_EQ(d->ascii_box()->text(), "J");
            EXPECT_TRUE(d->hex_complete());
            // The text is now 4A4, an odd number of digits, so the last byte is only half entered.
            QTest::keyClicks(hex, "4");
            EXPECT_FALSE(d->hex_complete());
            hex->clear();
            d->ascii_box()->setFocus();
            // The boxes are coupled both ways: "A" and "B" typed as characters appear as 41 and
            // 42.
            QTest::keyClicks(d->ascii_box(), "AB");
            EXPECT_EQ(hex->text(), "4142");
            hex->setFocus();
            hex->clear();
            // Preset buttons append to the text: button 3 adds 02, button 4 then adds 03. The box
            // is cleared first so that the result holds these bytes alone.
            d->preset_button(3)->click();
            EXPECT_EQ(hex->text(), "02");
            d->preset_button(4)->click();
            EXPECT_EQ(hex->text(), "0203");
            hex->setText(QStringLiteral("414243"));
            QTest::keyClick(hex, Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), d->ascii_box());
            d->take_over_button()->click();
        },
        &shown);
    w->strip()->action_inputs()->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(cell(*w, 1, 1), "41");
    EXPECT_EQ(cell(*w, 2, 1), "A");
    EXPECT_EQ(cell(*w, 1, 3), "43");
    EXPECT_EQ(cell(*w, 2, 3), "C");
    EXPECT_TRUE(cell(*w, 1, 4).isEmpty());
    ASSERT_TRUE(w->manual_entry()); // hidden, not gone: its text waits for the next opening
    // Cancelling this second opening leaves the grid as it is; the teach-in below still finds 41
    // 42 43.
    on_next_modal<BIDI_manuellProtocol>([](BIDI_manuellProtocol* d) {
        EXPECT_EQ(d->hex_box()->text(), "414243");
        d->cancel_button()->click();
    });
    w->open_manual_entry();

    // Teach-in into the level shown: three bytes from column 1 by a drag from 3 to 1.
    w->analysis()->show_level(1);
    // The grid widget counts its byte columns from 0 without the title column, so its column 2 is
    // column 3 of the strip and its column 0 is column 1.
    const QRect c3 = w->strip()->grid()->visualItemRect(w->strip()->grid()->item(0, 2));
    const QRect c1 = w->strip()->grid()->visualItemRect(w->strip()->grid()->item(0, 0));
    // Pressing on the higher column and releasing on the lower one has to give the same selection
    // as a drag to the right: the strip orders the two ends to start 1 and end 3.
    QTest::mousePress(w->strip()->grid()->viewport(), Qt::LeftButton, {}, c3.center());
    QTest::mouseRelease(w->strip()->grid()->viewport(), Qt::LeftButton, {}, c1.center());
    EXPECT_EQ(field(*w, RinField::FirstCheck)->text(), "414243");
    EXPECT_EQ(field(*w, RinField::Pos1)->text(), "1");
    EXPECT_EQ(w->strip()->selected_start(), 1);
    EXPECT_EQ(w->strip()->selected_end(), 3);
    // A right click teaches nothing.
    QTest::mouseClick(w->strip()->grid()->viewport(), Qt::RightButton, {}, c3.center());
    EXPECT_EQ(field(*w, RinField::Pos1)->text(), "1");

    // Level 3: kind "7" takes one byte, kind "5" nothing; the title column nothing.
    w->analysis()->select_option(6);
    w->analysis()->show_level(3);
    // Columns 2 to 3 hold 42 43, but this kind keeps just the first byte, 42.
    w->teach(2, 3);
    EXPECT_EQ(field(*w, RinField::ThirdCheck, 4)->text(), "42");
    w->analysis()->select_option(4);
    // For this kind the position field stays at 0, although columns 1 to 3 are filled.
    w->teach(1, 3);
    EXPECT_EQ(field(*w, RinField::ValPos, 2)->text(), "0");
    w->analysis()->select_option(1);
    // A range that ends on the title column is ignored; the same field takes 4243 with start
    // position 2 in the next call.
    w->teach(2, 0);
    EXPECT_TRUE(field(*w, RinField::ThirdCheck, 1)->text().isEmpty());
    w->teach(2, 3);
    EXPECT_EQ(field(*w, RinField::ThirdCheck, 1)->text(), "4243");
    EXPECT_EQ(field(*w, RinField::ValPos, 0)->text(), "2");

    // The byte picker: entries 0, 13 and 255; the end-byte field takes the first.
    on_next_modal<frmHex_Asc_Tabelle>([](frmHex_Asc_Tabelle* p) {
        EXPECT_TRUE(p->HEX_TextvonASC_HEX_Tabelle.isEmpty());
        EXPECT_EQ(p->list()->count(), 256);
        // Six entries are picked but the box holds five bytes: 0, 13, 255, 1 and 2 give 000DFF0102
        // and the last pick, 3, is dropped.
        for (int v : {0, 13, 255, 1, 2, 3}) {
            p->list()->setCurrentRow(v);
            QTest::keyClick(p->list(), Qt::Key_Return);
        }
        EXPECT_EQ(p->hex_box()->text(), "000DFF0102");
        p->button(2)->click(); // OK
    });
    w->open_picker(6);
    // From the five bytes returned the field takes the first, 00, in place of the 42 taught
    // before.
    EXPECT_EQ(field(*w, RinField::ThirdCheck, 4)->text(), "00");
    on_next_modal<frmHex_Asc_Tabelle>([](frmHex_Asc_Tabelle* p) {
        p->list()->setCurrentRow(0x0D);
        // A mouse press takes the entry under the pointer, 0A, and not the row 0D that was current
        // before.
        QTest::mousePress(p->list()->viewport(), Qt::LeftButton, {},
                          p->list()->visualItemRect(p->list()->item(0x0A)).center());
        EXPECT_EQ(p->hex_box()->text(), "0A");
        p->button(3)->click(); // Löschen: emptied, still open
        EXPECT_TRUE(p->hex_box()->text().isEmpty());
        EXPECT_TRUE(p->isVisible());
        p->list()->setCurrentRow(0x41);
        p->pick_selected();
        p->button(1)->click(); // Kopieren: the clipboard, no result
    });
    w->open_picker(0);
    EXPECT_EQ(QApplication::clipboard()->text(), "41");
    EXPECT_EQ(field(*w, RinField::FirstCheck)->text(), "414243");

    // "löschen" empties the grid.
    w->strip()->action_clear()->trigger();
    EXPECT_TRUE(cell(*w, 1, 1).isEmpty());
    EXPECT_TRUE(cell(*w, 2, 3).isEmpty());
}

// Runs a real TCP exchange on the loopback interface: connect, send a code, switch the monitor on,
// receive blocks, switch it off and close. Each step waits for a condition before it checks, since
// the bytes arrive only while the event loop runs.
TEST_F(BidiStrip, SendAndMonitorThroughTheLink)
{
    test::LoopbackPeer controller;
    ASSERT_TRUE(controller.listen());
    // The controller has to listen first, because its port is known only then, and the link needs
    // the port before it connects.
    params_.TCP_Port = controller.port();
    link_->set_timers_running(true);
    link_->Verbindung_herstellen();
    ASSERT_TRUE(test::wait_until([&] { return link_->tcp_state() == TcpState::Connected && controller.connected(); }));
    // The switch-off is answered automatically. The answer to the switch-on is left out here, so
    // that the test can send it by hand in two pieces.
    controller.set_answer([](const QByteArray& line) {
        if (line == "BIDIMONITOROFF\r\n")
            return QByteArray("BIDIMONITOR=OFF\r\n");
        return QByteArray();
    });
    send_file(project("12_3.out"), {{"Power", QByteArray("\x02\x41\x03", 3)}});

    auto w = window();
    activate(*w);
    EXPECT_TRUE(link_->response_editor_open());
    w->action_send_project()->trigger();
    w->strip()->send_button()->click();
    // Address 12:3, then the four settings from the file header, then the data bytes 02 41 03 as
    // hex digits in quotes.
    const QByteArray sendstring = "SENDSTRING[12:3] B=5 D=1 P=0 S=0\"024103\"\r\n";
    ASSERT_TRUE(controller.wait_for(sendstring));
    // Equality, not just containment: nothing but this one line may have reached the controller so
    // far.
    EXPECT_EQ(controller.received(), sendstring);

    // "Empfang" asks for the monitor; only the complete answer turns the switch green.
    controller.clear_received();
    w->strip()->monitor_button()->click();
    ASSERT_TRUE(controller.wait_for("BIDIMONITORON\r\n"));
    EXPECT_EQ(w->strip()->monitor(), BidiTestStrip::Monitor::Off);
    controller.peer()->write("BIDIMONITOR=ON");
    // Waits until the unfinished answer is in the line buffer. Without this the next check would
    // pass simply because nothing had arrived yet.
    ASSERT_TRUE(test::wait_until([&] { return link_->Empfang_Zeilenpuffer().contains("BIDIMONITOR=ON"); }));
    EXPECT_EQ(w->strip()->monitor(), BidiTestStrip::Monitor::Off);
    controller.peer()->write("\r\n");
    ASSERT_TRUE(test::wait_until([&] { return w->strip()->monitor() == BidiTestStrip::Monitor::On; }));
    EXPECT_TRUE(w->strip()->monitor_button()->styleSheet().contains("#00ff00"));

    // A response block shows byte for byte, zero and high bytes included, once the strip is open.
    int answers = 0;
    // The scoped connection ends with the test body; the link lives longer than the counter that
    // the lambda refers to.
    const test::ScopedConnection counting =
        QObject::connect(link_.get(), &DeviceLink::answer_received, [&] { ++answers; });
    // The explicit length 4 is needed: the payload starts with a zero byte, where a plain C string
    // would end.
    controller.peer()->write(block("[12:3]", QByteArray("\x00\xFF\x41\x06", 4)));
    ASSERT_TRUE(test::wait_until([&] { return answers == 1; }));
    // Calls the tick directly, so the empty cell below shows that the closed strip left the block
    // alone, not that no tick had come yet.
    w->RIN_Blink_Timer_tick();
    EXPECT_TRUE(cell(*w, 1, 1).isEmpty()); // the strip is closed: the block waits
    w->toggle_strip();
    ASSERT_TRUE(test::wait_until([&] { return cell(*w, 1, 1) == "00"; }));
    EXPECT_EQ(cell(*w, 1, 2), "FF");
    // Byte FF is shown as the Latin-1 character with code 255.
    EXPECT_EQ(cell(*w, 2, 2), QString::fromUtf8("ÿ"));
    EXPECT_EQ(cell(*w, 1, 3), "41");
    EXPECT_EQ(cell(*w, 1, 4), "06");
    EXPECT_TRUE(cell(*w, 1, 5).isEmpty());
    // A block of another port is consumed and not shown.
    controller.peer()->write(block("[12:4]", "XY"));
    // Waits for both the second answer and an empty answer buffer; the emptied buffer shows that
    // the block was taken, and the cell still holding 00 that it was not displayed.
    ASSERT_TRUE(test::wait_until([&] { return answers == 2 && link_->Empfang_Antwort().isEmpty(); }));
    EXPECT_EQ(cell(*w, 1, 1), "00");

    // Green: a click switches the monitor off.
    controller.clear_received();
    w->strip()->monitor_button()->click();
    ASSERT_TRUE(controller.wait_for("BIDIMONITOROFF\r\n"));
    ASSERT_TRUE(test::wait_until([&] { return w->strip()->monitor() == BidiTestStrip::Monitor::Off; }));

    // Closing switches the controller's monitor off, whatever the switch shows.
    controller.clear_received();
    // The switch already shows Off at this point, yet closing sends the command again, and exactly
    // once.
    w->close();
    EXPECT_FALSE(link_->response_editor_open());
    ASSERT_TRUE(controller.wait_for("BIDIMONITOROFF\r\n"));
    EXPECT_EQ(controller.received(), "BIDIMONITOROFF\r\n");
}

// The counterpart to the test before: the link is never connected here, so closing the editor must
// not leave a switch-off command in the send buffer, but it still has to clear the link's mark for
// an open editor.
TEST_F(BidiStrip, ClosedLinkGetsNoMonitorOff)
{
    auto w = window();
    activate(*w);
    link_->clear_Empfang_Antwort();
    w->close();
    EXPECT_TRUE(link_->Sende_Puffer().isEmpty());
    EXPECT_FALSE(link_->response_editor_open());
}

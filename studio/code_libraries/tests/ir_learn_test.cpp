/*
 * Drives the infrared learn wizard, its step machine and the IR window against a fake controller,
 * checking both what the user sees and the exact lines sent. In all but one wizard test the
 * sequencer's timer is off: tick() moves the machine one step, and link->send_tick() sends what
 * the machine has left waiting. A learn therefore has a fixed order: ticks up to the learn
 * command, acknowledge(), ticks up to step 7, press() with a packet, then ticks that turn the
 * packet into a row. The link's learn state runs alongside and decides whether a learn command
 * goes out with LEARN=1, while an abort must carry LEARN=0.
 */
#include "common/ui/prompt.h"
#include "platform/sound.h"
#include "studio/code_libraries/ir_learn.h"
#include "studio/code_libraries/tests/ir_host_fixture.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "studio/code_libraries/ui/irlern_assistent.h"
#include "studio/core/project_file.h"
#include "studio/link/ui/rs_eingabe.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;
using test::wait_until;

namespace {

const QByteArray kLearn = QByteArray::fromHex("04121200");
const QByteArray kAbort = QByteArray::fromHex("04001200");

// Builds the full expected line, so tests can compare the whole received stream. The fixed [12:3]
// matches the 12 and 3 given to the wizard, the IR window and put_ir_packet; change them together.
// For example, frame(kAbort, false) gives SENDIRTRANS[12:3]LEARN=0"04001200" plus CR LF.
QByteArray frame(const QByteArray& packet, bool learning)
{
    return "SENDIRTRANS[12:3]LEARN=" + QByteArray(learning ? "1" : "0") + "\"" + packet.toHex().toUpper() + "\"\r\n";
}

// The worked example as the controller delivers it: a head of its own and a stale checksum.
QByteArray delivered(QByteArray packet = test::worked_example_packet())
{
    // Only bytes 1 to 5 are spoilt. Byte 0, the length, and everything from byte 6 on stay as they
    // are, so a learned row can equal the worked example again once the checksum and the four head
    // bytes are rewritten. The packet is taken by value, so the caller's array is untouched.
    packet[1] = 0;
    packet[2] = 0x11;
    packet[3] = 0x22;
    packet[4] = 0x33;
    packet[5] = 0x44;
    return packet;
}

class IrLearnTest : public ::testing::Test, public test::IrHost {
protected:
    void SetUp() override
    {
        // Records the bare file name instead of the path, so expectations need not know where the
        // sound files lie. The handler captures this, hence TearDown must replace it before the
        // fixture is gone.
        set_sound_handler([this](const QString& f) { sounds << QFileInfo(f).fileName(); });
    }
    void TearDown() override { set_sound_handler({}); }

    // The controller acknowledges every learn command with "O" (or `reply`).
    bool connect_controller(const QByteArray& reply = "O\r\n")
    {
        // Answers only the two learn commands used here; an abort or a marker packet gets no
        // reply. The reply is captured by value because the handler outlives this call.
        controller.set_answer([reply](const QByteArray& line) {
            return line.contains("\"04121200\"") || line.contains("\"04D2D200\"") ? reply : QByteArray();
        });
        return connect_link();
    }

    // Builds the wizard for row 4 with the sequencer's timer off, so the machine moves only when a
    // test calls tick(). The default name matters too: without one, page 3 would not let the
    // wizard go on to learning.
    std::unique_ptr<IRlern_Assistent> wizard(const QString& name = QStringLiteral("Power"))
    {
        auto d = std::make_unique<IRlern_Assistent>(st, *link, 4, name, 12, 3);
        d->sequencer().set_timer_enabled(false);
        d->show();
        return d;
    }

    // Pages 1 to 4: learning starts.
    static void to_learning(IRlern_Assistent* d, bool multi = false)
    {
        // The multi-code box has to be set on the way, before page 4 starts the machine. A failed
        // ASSERT here or in learn_one() leaves only the helper, and the calling test carries on.
        d->next();
        d->Multi_IRCode()->setChecked(multi);
        d->next();
        d->next();
        ASSERT_EQ(d->page(), 4);
    }

    void tick(IRlern_Assistent* d, int n = 1)
    {
        for (int i = 0; i < n; ++i) d->sequencer().tick();
    }

    // The learn command goes out and the controller's answer comes back.
    bool acknowledge()
    {
        // The preceding ticks only put the command in the slot; this sends it. A reply without an
        // "O", such as "E", makes the wait run out and gives false.
        link->send_tick();
        return wait_until([this] { return link->Empfang_Letzter().contains('O'); });
    }

    // The user presses the remote's key: the controller delivers the packet.
    bool press(const QByteArray& packet)
    {
        // Waits until the whole packet is in the learn buffer, because a tick taken too early
        // could meet only part of it.
        controller.peer()->write(packet);
        return wait_until([&] { return link->Empfang_Lernpuffer().size() >= packet.size(); });
    }

    // One code from step 0 (or from step 5 for the next code of a set) to its row.
    void learn_one(IRlern_Assistent* d, const QByteArray& packet, bool second = false)
    {
        // The first code starts at step 0 and needs four ticks to reach the learn command (0, 1,
        // 2, 3). A further code of a set starts at step 5 and goes back to step 2, so three are
        // enough (5, 2, 3).
        tick(d, second ? 3 : 4); // 0 1 2 3 / 5 2 3: the learn command into the slot
        ASSERT_TRUE(acknowledge());
        // Only the first code passes through step 4. For a later one a single tick leads from step
        // 3 straight to 7, where the machine waits for the key.
        tick(d, second ? 1 : 2); // 3 -> 4 -> 7 / 3 -> 7
        ASSERT_EQ(d->sequencer().step(), 7);
        ASSERT_TRUE(press(packet));
        // Ends at step 9 when the set is complete, or at step 5 when another code is still to be
        // learned.
        tick(d, 3); // 7 -> 71 -> 8 -> 9 or 5
    }

    // Counts the packet whatever its LEARN flag, unlike a count of frame(kLearn, true). The test
    // of the six tries relies on that difference.
    int learn_lines() const { return int(controller.received().count("\"04121200\"")); }

    QStringList sounds;
};

} // namespace

TEST(IrLearnRows, LengthByteChecksAndHeadCorrection)
{
    const QByteArray example = test::worked_example_packet();
    QByteArray long_packet = example;
    long_packet.append(QByteArray(200 - example.size(), '0'));
    long_packet[0] = char(200);
    // Each refused buffer fails for one reason. The one with length byte 9 holds 12 bytes and the
    // one with 0xF0 holds 240, so neither is short of data and the length value itself is refused.
    // The 40-byte buffer has a good length byte, 49, but too few bytes. 0xC8 is 200, which also
    // checks that the byte is read as unsigned.
    const struct {
        const char* what;
        QByteArray buffer;
        int length; // 0: a learn error
    } cases[] = {
        {"the worked example", delivered(), 49},
        {"more bytes than the length byte", delivered() + "O\r\n", 49},
        {"length byte 9", QByteArray::fromHex("09") + QByteArray(11, 'x'), 0},
        {"fewer bytes than the length byte", delivered().left(40), 0},
        {"length byte 0xC8", long_packet, 200},
        {"length byte 0xF0: over 230", QByteArray::fromHex("F0") + QByteArray(239, 'x'), 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        const auto row = ir_learned_row(c.buffer, QStringLiteral("  Power "), 2, 3);
        // Stops the test if a buffer is accepted or refused wrongly; the refused ones leave the
        // loop on the next line, as they have no row to look at.
        ASSERT_EQ(row.has_value(), c.length > 0) << c.what;
        if (!row) continue;
        EXPECT_EQ(row->Datenlaenge, c.length) << c.what;
        EXPECT_EQ(row->Index_Gruppe, 2);
        EXPECT_EQ(row->Menge_Nr, 3);
        // The name is trimmed first and then padded to 30 characters, so the blanks around "Power"
        // in the call must not survive in front of it.
        EXPECT_EQ(row->name(), QStringLiteral("Power").leftJustified(30));
        const QByteArray data = row->payload();
        // The head is rewritten to fixed bytes whatever the controller delivered, and byte 1 is
        // computed afresh to fit. Without the new checksum the row would keep the stale one.
        EXPECT_EQ(data.mid(2, 4), QByteArray::fromHex("0600FFFF")) << c.what;
        EXPECT_EQ(quint8(data[1]), ir_checksum(data)) << c.what;
        // The data after the head is kept unchanged and cut at the length byte. With "O\r\n"
        // appended the buffer has 52 bytes, but only the 43 from index 6 to 48 may be in the row.
        EXPECT_EQ(data.mid(6), c.buffer.mid(6, c.length - 6)) << c.what;
    }
    EXPECT_EQ(ir_learned_row(delivered(), QStringLiteral("x"), 1, 1)->payload(), test::worked_example_packet());
}

TEST_F(IrLearnTest, LearnsARowIntoTheWindow)
{
    ASSERT_TRUE(connect_controller());
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    w->select_row(4);
    bool seen = false;
    // The handler must be registered before learn_selected(), which shows the wizard as a modal
    // dialog and returns only after it closes. The seen flag proves that the handler ran at all.
    test::on_next_modal<IRlern_Assistent>(
        [this](IRlern_Assistent* d) {
            d->sequencer().set_timer_enabled(false);
            EXPECT_EQ(d->Tabellen_Nr()->text(), "4");
            EXPECT_EQ(d->page(), 1);
            d->next();
            // Page 3: no name, no "Weiter >".
            d->next();
            EXPECT_FALSE(d->weiter()->isEnabled());
            QTest::keyClicks(d->Funktions_Name(), "Power");
            EXPECT_TRUE(d->weiter()->isEnabled());
            d->next();
            EXPECT_EQ(link->IR_Lernstatus(), 1);
            learn_one(d, delivered());
            EXPECT_EQ(d->sequencer().step(), 9);
            EXPECT_EQ(sounds, QStringList{QStringLiteral("IR_lern.wav")});
            // Step 9 needs one more tick to turn to page 5, where the finish button is enabled.
            tick(d);
            EXPECT_EQ(d->page(), 5);
            EXPECT_TRUE(d->fertigstellen()->isEnabled());
            QTest::mouseClick(d->fertigstellen(), Qt::LeftButton);
        },
        &seen);
    w->learn_selected();
    EXPECT_TRUE(seen);
    // The learn command went out in learning frames.
    EXPECT_TRUE(controller.received().contains(frame(kLearn, true))) << controller.received().toStdString();
    const Port_Zeile& r = w->table().row(4);
    EXPECT_EQ(r.payload(), test::worked_example_packet());
    EXPECT_EQ(r.name().trimmed(), "Power");
    EXPECT_EQ(r.Index_Gruppe, 1);
    EXPECT_EQ(r.Menge_Nr, 1);
    // The selection moves on past the learned rows.
    EXPECT_EQ(w->selected_row(), 5);
    EXPECT_EQ(link->IR_Lernstatus(), 0);
    // The controller leaves learning: the abort packet, no longer in learning frames.
    controller.clear_received();
    link->send_tick();
    EXPECT_TRUE(controller.wait_for(frame(kAbort, false)));
}

TEST_F(IrLearnTest, MultiIrcSetLearnsTwoRows)
{
    ASSERT_TRUE(connect_controller());
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    // Row 7 already holds a code, so the test also shows that the second code of a set replaces
    // what was in the following row, name included.
    w->table().row(7) = test::code_row(QStringLiteral("Alt"), test::worked_example_packet());
    w->IR_Tabelle_anzeigen(6);
    QByteArray second = test::worked_example_packet();
    second[8] = 3; // a mode byte of its own
    test::on_next_modal<IRlern_Assistent>([&](IRlern_Assistent* d) {
        d->sequencer().set_timer_enabled(false);
        d->Funktions_Name()->setText(QStringLiteral("Toggle"));
        d->Option1(4)->setChecked(true);
        to_learning(d, true);
        // In a set the learn state counts down: 2 at the start, 1 after the first code. A single
        // code starts at 1.
        EXPECT_EQ(link->IR_Lernstatus(), 2);
        learn_one(d, delivered());
        EXPECT_EQ(d->sequencer().step(), 5);
        EXPECT_EQ(link->IR_Lernstatus(), 1);
        learn_one(d, delivered(second), true);
        tick(d);
        EXPECT_EQ(d->page(), 5);
        QTest::mouseClick(d->fertigstellen(), Qt::LeftButton);
    });
    w->learn_selected();
    // The hard-repeat learn command, twice.
    EXPECT_EQ(controller.received().count(frame(QByteArray::fromHex("04D2D200"), true)), 2);
    EXPECT_EQ(w->table().row(6).name().trimmed(), "Toggle");
    EXPECT_EQ(w->table().row(7).name().trimmed(), "");
    // Byte 8 tells the codes apart: only the second packet has 3 there, so the rows cannot have
    // been swapped or filled twice with the first code.
    EXPECT_EQ(w->table().row(7).payload().mid(8, 1), QByteArray(1, char(3)));
    const QAbstractItemModel* m = w->Tabelle()->model();
    // The model counts rows from 0 and the table from 1, so index 5 is row 6 and index 6 is row 7.
    EXPECT_EQ(m->index(5, 2).data().toString(), "1 von 2");
    EXPECT_EQ(m->index(6, 2).data().toString(), "2 von 2");
    EXPECT_EQ(sounds.count(QStringLiteral("IR_lern.wav")), 2);
}

TEST_F(IrLearnTest, NoAcknowledgementAfterSixTries)
{
    ASSERT_TRUE(connect_controller("E\r\n"));
    auto d = wizard();
    to_learning(d.get());
    // Three ticks take the machine to step 3 without sending anything. From there each tick is one
    // try, which makes the loop counter equal to the number of lines received.
    tick(d.get(), 3); // 0 1 2
    for (int i = 1; i <= IrLearnSequencer::kMaxTries; ++i) {
        tick(d.get());
        link->send_tick();
        // Waiting for each line before the next tick keeps the tries apart, so that one sending is
        // not overtaken by the next.
        ASSERT_TRUE(wait_until([&] { return controller.received().count("SENDIRTRANS") == i; })) << i;
    }
    EXPECT_EQ(d->LernInfoLabel()->text(), "Lernmodus kann nicht gestartet werden.\n\nAbbruch !!!");
    EXPECT_EQ(link->IR_Lernstatus(), 0);
    // The sixth sending goes out as the state drops to 0.
    EXPECT_EQ(learn_lines(), 6);
    EXPECT_EQ(controller.received().count(frame(kLearn, true)), 5);
    EXPECT_TRUE(controller.received().endsWith(frame(kLearn, false)));
    // Giving up takes two ticks: the sixth try shows the message and sets the learn state to 0,
    // and the following one stops the machine.
    EXPECT_TRUE(d->sequencer().running());
    tick(d.get());
    EXPECT_FALSE(d->sequencer().running());
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(IrLearnTest, TimeOutSendsTheAbortAndOffersNochmal)
{
    // Set before the wizard starts learning. The label shows 3 on reaching step 7, two ticks bring
    // it to 1, and the third brings it to 0 and the machine to step 75.
    st.ir.IR_Learn_Countdown = 3;
    ASSERT_TRUE(connect_controller());
    auto d = wizard();
    to_learning(d.get());
    tick(d.get(), 4);
    ASSERT_TRUE(acknowledge());
    tick(d.get(), 2);
    EXPECT_TRUE(d->LernCountdownLabel()->isVisible());
    EXPECT_EQ(d->LernCountdownLabel()->text(), "3");
    tick(d.get(), 2);
    EXPECT_EQ(d->LernCountdownLabel()->text(), "1");
    tick(d.get()); // 0: time-out
    EXPECT_EQ(d->sequencer().step(), 75);
    // The learn command is still among the received lines. It has to go, because the whole stream
    // is compared with a single abort frame below.
    controller.clear_received();
    tick(d.get());
    EXPECT_FALSE(d->LernCountdownLabel()->isVisible());
    EXPECT_TRUE(d->LernEnde_Nochmal()->isVisible());
    EXPECT_EQ(d->LernInfoLabel()->text(), "Lernfehler : \nZeitüberschreitung !!!");
    EXPECT_EQ(sounds, QStringList{QStringLiteral("IR_error.wav")});
    // Still learning, but an abort is no learning frame: it would start a learn on the controller.
    link->send_tick();
    EXPECT_TRUE(controller.wait_for(frame(kAbort, false))) << controller.received().constData();
    EXPECT_EQ(controller.received(), frame(kAbort, false));
    EXPECT_EQ(link->IR_Lernstatus(), 1);
    tick(d.get());
    EXPECT_FALSE(d->sequencer().running());

    QTest::mouseClick(d->LernEnde_Nochmal(), Qt::LeftButton);
    EXPECT_TRUE(d->sequencer().running());
    // A retry begins again at step 0 and so needs two ticks to reach step 2. It is still a learn
    // of one code, hence the total of 1.
    tick(d.get(), 2);
    EXPECT_FALSE(d->LernEnde_Nochmal()->isVisible());
    EXPECT_EQ(d->sequencer().total(), 1);
    EXPECT_EQ(d->sequencer().step(), 2);
}

TEST_F(IrLearnTest, ShortLengthByteIsALearnErrorAndANewAttempt)
{
    ASSERT_TRUE(connect_controller());
    auto d = wizard();
    to_learning(d.get());
    tick(d.get(), 4);
    ASSERT_TRUE(acknowledge());
    tick(d.get(), 2);
    // Twelve bytes arrive, more than the length byte 9 asks for, so the error comes from the
    // length value and not from missing data.
    ASSERT_TRUE(press(QByteArray::fromHex("09") + QByteArray(11, 'x')));
    tick(d.get(), 3); // 7 71 8
    // Step 6 is the error branch: its tick shows the message and leads back to step 2, so the
    // learn command is sent again without any click by the user.
    EXPECT_EQ(d->sequencer().step(), 6);
    EXPECT_EQ(sounds, QStringList{QStringLiteral("IR_error.wav")});
    tick(d.get());
    EXPECT_EQ(d->LernInfoLabel()->text(), "Lernfehler !!!\nFernbedienung nochmal mit gleicher Funktion betätigen !");
    tick(d.get(), 2); // 2 3: a fresh learn command
    link->send_tick();
    ASSERT_TRUE(wait_until([&] { return learn_lines() == 2; }));
    // The refused packet must not be kept as the first code of the set.
    EXPECT_TRUE(d->sequencer().IR_Lerncodes()[1].empty());
}

TEST_F(IrLearnTest, ClosedLinkAsksOnceWhileTicksGoOn)
{
    // The controller listens, but the link is not connected. Listening comes first because the
    // dialog below needs the port number.
    ASSERT_TRUE(controller.listen());
    controller.set_answer([](const QByteArray&) { return QByteArray("O\r\n"); });
    auto d = wizard();
    int requests = 0;
    QObject::connect(&d->sequencer(), &IrLearnSequencer::connection_dialog_requested, [&] { ++requests; });
    to_learning(d.get());
    tick(d.get(), 2);
    bool seen = false;
    // Registered before the tick at step 2, since that tick opens the dialog and does not return
    // until it is closed. The three ticks in the handler therefore run nested inside it; they must
    // neither move the step nor ask a second time, which the request count of 1 confirms.
    test::on_next_modal<RS_EINGABE>(
        [&](RS_EINGABE* dlg) {
            // The timer's ticks come in while the dialog shows: they change nothing.
            tick(d.get(), 3);
            EXPECT_EQ(d->sequencer().step(), 2);
            dlg->COM_Sel(2)->setChecked(true);
            dlg->editHostName()->setText(QStringLiteral("127.0.0.1"));
            dlg->editPortNr()->setText(QString::number(controller.port()));
            QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
        },
        &seen);
    tick(d.get()); // step 2 with the link closed
    EXPECT_TRUE(seen);
    EXPECT_EQ(requests, 1);
    ASSERT_NE(link->tcp_state(), TcpState::Closed);
    // The tick that opened the dialog is used up by it. With the link no longer closed, the next
    // one leaves step 2.
    tick(d.get());
    EXPECT_EQ(d->sequencer().step(), 3);
}

TEST_F(IrLearnTest, CloseBoxEndsTheLearn)
{
    ASSERT_TRUE(connect_controller());
    auto d = wizard();
    to_learning(d.get());
    tick(d.get(), 4);
    ASSERT_TRUE(acknowledge());
    tick(d.get(), 2); // waiting for the key
    controller.clear_received();
    // Closing the window has to clean up just as the cancel button does: state 0, machine stopped
    // and an abort ready to send. Otherwise the controller would stay in learning.
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(link->IR_Lernstatus(), 0);
    EXPECT_FALSE(d->sequencer().running());
    link->send_tick();
    EXPECT_TRUE(controller.wait_for(frame(kAbort, false)));
}

TEST_F(IrLearnTest, PagesButtonsAndModeTexts)
{
    // There is no connection in this test, and none is needed: the machine is never ticked, and
    // the abort is looked up in the slot instead of on the wire.
    auto d = wizard(QStringLiteral("  Play "));
    EXPECT_EQ(d->windowTitle(), "Infrarot Lern - Assistent");
    EXPECT_TRUE(d->weiter()->isEnabled());
    EXPECT_FALSE(d->zurueck()->isEnabled());
    EXPECT_FALSE(d->fertigstellen()->isEnabled());
    EXPECT_TRUE(d->Option1(1)->isChecked());
    EXPECT_TRUE(d->LernModus_Infolabel()->text().startsWith(
        QStringLiteral("Dieser Lern-Modus ist grundsätzlich für die meisten IR-Fernbedienungen gedacht.\nToggle-Bits")));
    d->Option1(2)->setChecked(true);
    EXPECT_EQ(d->LernModus_Infolabel()->text(),
              "In seltenen Fällen ist es besser diesen Lern-Modus zu nutzen,um mit schwierigen IR-Codes arbeiten zu können.");
    d->Option1(4)->setChecked(true);
    EXPECT_TRUE(d->LernModus_Infolabel()->text().endsWith(QStringLiteral("Kontrast +/- usw. usw.")));
    EXPECT_EQ(d->Funktions_Name()->text(), "Play");
    d->next();
    d->next();
    EXPECT_EQ(d->page(), 3);
    EXPECT_TRUE(d->weiter()->isEnabled());
    // A name of blanks counts as empty and locks page 3. The lock belongs to that page alone, so
    // going back to page 2 frees the button again.
    d->Funktions_Name()->setText(QStringLiteral("   "));
    EXPECT_FALSE(d->weiter()->isEnabled());
    d->previous();
    EXPECT_EQ(d->page(), 2);
    EXPECT_TRUE(d->weiter()->isEnabled());
    // The current page's step label blinks, the others stay.
    EXPECT_TRUE(d->step_label(2)->isVisible());
    d->blink_tick();
    EXPECT_FALSE(d->step_label(2)->isVisible());
    EXPECT_TRUE(d->step_label(1)->isVisible());
    d->blink_tick();
    EXPECT_TRUE(d->step_label(2)->isVisible());
    // Leaving page 4 keeps the machine running.
    d->Funktions_Name()->setText(QStringLiteral("Play"));
    d->next();
    d->next();
    EXPECT_TRUE(d->sequencer().running());
    EXPECT_FALSE(d->weiter()->isEnabled());
    d->previous();
    EXPECT_TRUE(d->sequencer().running());
    // "Abbrechen": state 0 and the abort packet in the slot.
    QTest::mouseClick(d->Abbrechen(), Qt::LeftButton);
    EXPECT_EQ(link->IR_Lernstatus(), 0);
    EXPECT_EQ(link->IR_Sende_Puffer(), kAbort);
}

// The virtual server learns nothing: the learn command is never acknowledged.
TEST_F(IrLearnTest, VirtualServerRefusesToLearn)
{
    // Runs the server as a separate program, so it must be built before this test can pass.
    const QString program = QDir(test::program_dir()).filePath(QStringLiteral("tolvane"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString() << " is not built";
    Projekt_Daten project;
    SYS_Datensatz s;
    s.Katalog_Nr = 1;
    s.Name = QStringLiteral("Wohnzimmer");
    // The same device number as in the wizard's address, 12, so the learn commands are meant for a
    // device the project has.
    s.DevNr = 12;
    s.Dev_ID = QStringLiteral("KVLC1");
    s.IP = QStringLiteral("127.0.0.1");
    project.append(s);
    const QString project_path = folder(QStringLiteral("Fixture")) + QStringLiteral("/Fixture.KVL");
    ASSERT_TRUE(Projekt_speichern(project, project_path, QStringLiteral("Fixture")));
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({project_path})) << server.label().toStdString();
    // The port is known only once the server has started, so it is set between the start and the
    // connection.
    st.link.Verbindungs_Param.TCP_Port = server.port();
    link->Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return link->tcp_state() == TcpState::Connected; }));

    auto d = wizard();
    to_learning(d.get());
    tick(d.get(), 3);
    QList<QByteArray> sent;
    // Connected after the first three ticks, so only the six tries are counted. Being declared
    // after the list, it goes out of scope first, while the list its lambda writes to still
    // exists.
    const test::ScopedConnection listening =
        QObject::connect(link.get(), &DeviceLink::line_sent, [&](const QByteArray& l) { sent.append(l); });
    for (int i = 1; i <= IrLearnSequencer::kMaxTries; ++i) {
        tick(d.get());
        link->send_tick();
        // Each refusal (or silence) is waited for before the next step.
        wait_until([&] { return !link->Empfang_Letzter().isEmpty(); }, 300);
    }
    EXPECT_EQ(sent.size(), 6);
    EXPECT_FALSE(link->Empfang_Letzter().contains('O')) << link->Empfang_Letzter().toStdString();
    EXPECT_EQ(link->IR_Lernstatus(), 0);
    EXPECT_TRUE(d->LernInfoLabel()->text().startsWith(QStringLiteral("Lernmodus kann nicht gestartet werden.")));
    link->close_all();
    server.stop();
}

namespace {

// Adds nothing to the fixture; it gives the abort tests a suite name of their own.
class UserMeetsIrLearnAbort : public IrLearnTest { };

} // namespace

// "Abbrechen" ends a learn on the controller with one abort frame that is no learning frame,
// whenever it comes: nothing with LEARN=1 goes after the click, nor with a time-out's abort.
TEST_F(UserMeetsIrLearnAbort, AbbrechenSendsOneAbortFrameWithLearn0)
{
    // Two ticks stop before step 2, so no learn command exists yet. Four put it in the slot
    // unsent, and the abort then has to take its place. Where the controller has answered, two
    // more ticks reach step 7.
    const struct {
        const char* name;
        int ticks;          // learning ticks before the click (-1: still on the first page)
        bool acknowledged;  // the learn command went out and the controller answered
        int ticks_after;    // further ticks after the acknowledgement
        bool timed_out;     // the countdown ran out (its abort went, with LEARN=0) before the click
    } cases[] = {
        {"on the first page", -1, false, 0, false},
        {"on the learning page before the learn command", 2, false, 0, false},
        {"with the learn command in the slot", 4, false, 0, false},
        {"waiting for the key", 4, true, 2, false},
        {"after a time-out", 4, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        st.ir.IR_Learn_Countdown = 2;
        // The link is shared by all cases: the first one connects and the later ones reuse it.
        // That is why the state, both send buffers and the received lines are reset before each
        // wizard.
        ASSERT_TRUE(link->tcp_state() == TcpState::Connected || connect_controller());
        link->set_IR_Lernstatus(0);
        link->clear_send_buffer();
        link->clear_ir_send_buffer();
        controller.clear_received(); // the last case's abort is no answer to this one's wait
        auto d = wizard();
        if (c.ticks >= 0) {
            to_learning(d.get());
            tick(d.get(), c.ticks);
        }
        if (c.acknowledged) {
            ASSERT_TRUE(acknowledge());
            tick(d.get(), c.ticks_after);
            ASSERT_EQ(d->sequencer().step(), 7);
        }
        if (c.timed_out) {
            // With a countdown of 2, two ticks reach 0 and step 75, and the third reaches step 76
            // and puts the abort in the slot. It is sent and awaited here so that the click's own
            // abort can be told from it.
            tick(d.get(), 3);
            ASSERT_EQ(d->sequencer().step(), 76);
            link->send_tick();
            ASSERT_TRUE(controller.wait_for(frame(kAbort, false)));
        }
        controller.clear_received();
        QTest::mouseClick(d->Abbrechen(), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
        // One tick would do for the abort; the others give a leftover learn command the chance to
        // show itself. The comparison of the whole stream then fails on any extra line.
        for (int i = 0; i < 3; ++i) link->send_tick();
        ASSERT_TRUE(controller.wait_for(frame(kAbort, false))) << controller.received().constData();
        EXPECT_EQ(controller.received(), frame(kAbort, false));
        EXPECT_EQ(link->IR_Lernstatus(), 0);
    }
}

// The same with the wizard's and the link's own timers running, as a user meets it: the
// frames after the click are the abort alone, with LEARN=0.
TEST_F(UserMeetsIrLearnAbort, AbbrechenWithTheTimersRunning)
{
    ASSERT_TRUE(connect_controller());
    // Built directly because wizard() would switch off the sequencer's timer, which has to run
    // here.
    auto d = std::make_unique<IRlern_Assistent>(st, *link, 4, QStringLiteral("Power"), 12, 3);
    d->show();
    link->set_timers_running(true);
    to_learning(d.get());
    // The learn command goes out and is answered; the machine waits for the key.
    ASSERT_TRUE(wait_until([&] { return d->sequencer().step() == 7; }, 10000)) << d->sequencer().step();
    // Reaching step 7 does not by itself mean the link has nothing outstanding. Only when no line
    // is pending can the received lines be cleared without an earlier one turning up after the
    // click.
    ASSERT_TRUE(wait_until([&] { return link->pending_line().isEmpty(); }));
    controller.clear_received();
    QTest::mouseClick(d->Abbrechen(), Qt::LeftButton);
    ASSERT_TRUE(controller.wait_for(frame(kAbort, false))) << controller.received().constData();
    // Nothing follows: a marker sent after it comes next.
    link->set_timers_running(false);
    // Waiting cannot prove that nothing more comes, so a known packet is sent last. Anything sent
    // between the abort and the marker would stand between them in the stream. The timers are
    // stopped first, so the marker goes out by the explicit send_tick().
    const QByteArray marker = QByteArray::fromHex("0102");
    link->put_ir_packet(marker, 12, 3);
    link->send_tick();
    ASSERT_TRUE(controller.wait_for(frame(marker, false)));
    EXPECT_EQ(controller.received(), frame(kAbort, false) + frame(marker, false));
}

// From the IR window's learn command, as the window shows the wizard: "Abbrechen" while the
// controller waits for the key sends the abort once with LEARN=0, and the window sends nothing.
TEST_F(UserMeetsIrLearnAbort, AbbrechenFromTheIrWindow)
{
    ASSERT_TRUE(connect_controller());
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    w->select_row(4);
    bool seen = false;
    test::on_next_modal<IRlern_Assistent>(
        [this](IRlern_Assistent* d) {
            d->sequencer().set_timer_enabled(false);
            d->next();
            d->next();
            QTest::keyClicks(d->Funktions_Name(), "Power");
            d->next();
            tick(d, 4);
            ASSERT_TRUE(acknowledge());
            tick(d, 2);
            ASSERT_EQ(d->sequencer().step(), 7);
            controller.clear_received();
            QTest::mouseClick(d->Abbrechen(), Qt::LeftButton);
        },
        &seen);
    w->learn_selected();
    EXPECT_TRUE(seen);
    for (int i = 0; i < 3; ++i) link->send_tick();
    ASSERT_TRUE(controller.wait_for(frame(kAbort, false))) << controller.received().constData();
    const QByteArray marker = QByteArray::fromHex("0102");
    link->put_ir_packet(marker, 12, 3);
    link->send_tick();
    ASSERT_TRUE(controller.wait_for(frame(marker, false)));
    EXPECT_EQ(controller.received(), frame(kAbort, false) + frame(marker, false));
    EXPECT_EQ(link->IR_Lernstatus(), 0);
    // A cancelled learn must leave the selected row as it was, here empty.
    EXPECT_TRUE(w->table().row(4).payload().isEmpty());
}

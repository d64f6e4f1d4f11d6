// The input and radio editors on a TCP device link to the loopback controller stand-in.
#include "events_fixture.h"
#include "studio/events/input_events.h"
#include "studio/events/ui/funk_config.h"
#include "studio/events/ui/input_config.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/rs_eingabe.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace kvl;
using namespace kvl::test;

namespace {

// Joins an editor window, a DeviceLink and a loopback controller. A window puts lines into the
// send slot of the link, send_tick() moves them to the socket, and the controller collects what
// arrives. With the timers off, a test can look at the slot between two ticks.
class SystemLink : public EventsFixture {
protected:
    void SetUp() override
    {
        EventsFixture::SetUp();
        params_.Selektion = 2;
        params_.IP_Addr = QStringLiteral("127.0.0.1");
        link_ = std::make_unique<DeviceLink>(params_, ini_);
        link_->set_timers_running(false); // the send ticks by hand
        ctx_.link = link_.get();
    }

    bool connect_link()
    {
        if (!controller_.listen())
            return false;
        // The port is known only once the controller listens, so it is set after the link was
        // built from the same params_ and before the connection is made.
        params_.TCP_Port = controller_.port();
        link_->Verbindung_herstellen();
        // Both ends must be ready: the link can report Connected before the controller has taken
        // the connection, and its peer() is needed for writing back.
        return wait_until([this] { return link_->tcp_state() == TcpState::Connected && controller_.peer(); });
    }

    // Input 2 of 8 closes with "CLOSE 2~" and opens with "OPEN 2~".
    void input_file()
    {
        EventRows rows(16);
        rows.set_line(input_close_row(2), "CLOSE 2~");
        rows.set_line(input_open_row(8, 2), "OPEN 2~");
        ASSERT_TRUE(IMAC_Datei_speichern(project("12_INPUT.mac"), rows).ok());
    }

    std::unique_ptr<KVL_Studio_Input_config> input_window()
    {
        auto f = std::make_unique<KVL_Studio_Input_config>(ctx_);
        // The counts and the device number come before load(), which uses them for the rows and
        // for finding 12_INPUT.mac.
        f->IMAC_Push_Count = 8;
        f->IMAC_Release_Count = 8;
        f->IMAC_DeviceNumber = 12;
        // EXPECT and not ASSERT, because a fatal assertion can only return from a function without
        // a result.
        EXPECT_TRUE(f->load());
        activate(*f);
        f->simulation_check()->setChecked(true);
        return f;
    }

    std::unique_ptr<KVL_Studio_Funk_config> radio_window()
    {
        auto f = std::make_unique<KVL_Studio_Funk_config>(ctx_);
        f->FMAC_Push_Count = 128;
        f->FMAC_Release_Count = 128;
        f->FMAC_DeviceNumber = 12;
        EXPECT_TRUE(f->load());
        // The window's own timer would also run the receive states; stopped, only the
        // rf_code_tick() calls of a test move them.
        f->RF_Code_Timer()->stop();
        activate(*f);
        return f;
    }

    Schnittstellen_Parameter params_;
    std::unique_ptr<DeviceLink> link_;
    LoopbackPeer controller_;
};

} // namespace

TEST_F(SystemLink, HoldingAnInputSendsItsCloseThenItsOpenLine)
{
    input_file();
    ASSERT_TRUE(connect_link());
    auto f = input_window();
    QPushButton* b = f->key_button(2);

    // Press and release are sent as separate events, as the input sends one line when it closes
    // and another when it opens.
    QTest::mousePress(b, Qt::LeftButton);
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("CLOSE 2~\r\n"));
    QTest::mouseRelease(b, Qt::LeftButton);
    link_->send_tick();
    // The expected text is all that was received so far, so the order of the two lines is checked
    // as well.
    ASSERT_TRUE(controller_.wait_for("CLOSE 2~\r\nOPEN 2~\r\n"));
    EXPECT_EQ(f->select_label()->text(), "2"); // the click selects

    // Any mouse button, and an empty row sends CR LF alone.
    controller_.clear_received();
    QTest::mousePress(f->key_button(4), Qt::RightButton);
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("\r\n"));
    QTest::mouseRelease(f->key_button(4), Qt::RightButton);
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("\r\n\r\n"));

    // Without "Simulation" the buttons only select.
    controller_.clear_received();
    f->simulation_check()->setChecked(false);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(link_->Sende_Puffer().isEmpty());
}

TEST_F(SystemLink, AClickQuickerThanTheSendTickSendsBothLines)
{
    input_file();
    ASSERT_TRUE(connect_link());
    auto f = input_window();
    QTest::mouseClick(f->key_button(2), Qt::LeftButton); // press and release before a tick
    // The slot holds one line at a time. The opening line waits behind it and moves up with the
    // first tick, so a quick click does not overwrite the closing line.
    EXPECT_EQ(link_->Sende_Puffer(), "CLOSE 2~\r\n");
    link_->send_tick();
    EXPECT_EQ(link_->Sende_Puffer(), "OPEN 2~\r\n");
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("CLOSE 2~\r\nOPEN 2~\r\n"));
    EXPECT_TRUE(link_->Sende_Puffer().isEmpty());
}

// A closed link shows the connection dialog before the line is put: "Abbrechen" and the close
// box end the attempt (the line is not queued, so no tick asks again); Esc leaves the slot to the
// link, so the line waits there.
TEST_F(SystemLink, AClosedLinkShowsTheConnectionDialogFirst)
{
    input_file();
    // connect_link() is not called here, so each press finds the link closed.
    auto f = input_window();
    enum How { Cancel, CloseBox, Escape };
    const struct {
        How how;
        QByteArray waiting; // the send slot after the press
    } cases[] = {{Cancel, ""}, {CloseBox, ""}, {Escape, "CLOSE 2~\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.how));
        // The Escape case leaves its line waiting; each case has to start with an empty slot.
        link_->clear_send_buffer();
        int shown = 0;
        // The handler is set before the press, because the modal dialog holds mousePress() until
        // it is closed.
        on_next_modal<RS_EINGABE>([&](RS_EINGABE* d) {
            ++shown;
            if (c.how == Cancel)
                d->cancel_button()->click();
            else if (c.how == CloseBox)
                d->close();
            else
                QTest::keyClick(d->cancel_button(), Qt::Key_Escape);
        });
        QTest::mousePress(f->key_button(2), Qt::LeftButton);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(link_->Sende_Puffer(), c.waiting);
        EXPECT_EQ(link_->pending_line(), c.waiting);
        // After Escape the line still waits and a tick could ask for the connection again, so this
        // check covers the other two cases only.
        if (c.how != Escape) {
            // Nothing is left for the send tick to ask about.
            QSignalSpy asked(link_.get(), &DeviceLink::connection_dialog_requested);
            link_->send_tick();
            EXPECT_EQ(asked.count(), 0);
        }
        // With the simulation off, the release puts no opening line, which would bring up the
        // dialog a second time.
        f->simulation_check()->setChecked(false);
        QTest::mouseRelease(f->key_button(2), Qt::LeftButton);
        f->simulation_check()->setChecked(true);
    }
}

TEST_F(SystemLink, RadioCodesAreRequestedReceivedAndSwitchedOff)
{
    // Only the exact request line is answered, so the confirmation also proves that the request
    // arrived complete.
    controller_.set_answer([](const QByteArray& line) {
        return line == "RFCODEON\r\n" ? QByteArray("RFCODE=ON\r\n") : QByteArray();
    });
    ASSERT_TRUE(connect_link());
    auto f = radio_window();
    QTest::mouseClick(f->request_button(), Qt::LeftButton);
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("RFCODEON\r\n"));
    // The answer comes over a real socket; ticking before it is there would leave the receiver
    // waiting.
    ASSERT_TRUE(wait_until([this] { return link_->RF_Empfangstext().contains("RFCODE=ON"); }));
    // The first tick sees the confirmation and gives state 1, the second gives state 2, from which
    // codes are taken.
    f->rf_code_tick();
    f->rf_code_tick();
    EXPECT_EQ(f->receive_state(), 2);
    EXPECT_TRUE(f->ampel(1)->isVisible());

    controller_.peer()->write("RFBUTTONCODE=37\r\n");
    ASSERT_TRUE(wait_until([this] { return link_->RF_Empfangstext().contains("RFBUTTONCODE=37"); }));
    f->rf_code_tick();
    // 37 = 32 + 5, hence remote 2, key 5. The code selects both and moves the focus to the key as
    // well.
    EXPECT_EQ(f->selected_remote(), 2);
    EXPECT_EQ(f->selected_key(), 5);
    EXPECT_EQ(f->select_label()->text(), "5");
    EXPECT_EQ(f->focusWidget(), f->key_button(5));

    f->close();
    // Closing only puts the line into the slot; it still takes a tick to send it.
    EXPECT_EQ(link_->Sende_Puffer(), "RFCODEOFF\r\n");
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("RFCODEON\r\nRFCODEOFF\r\n"));
}

TEST_F(SystemLink, RfCodeOffFollowsALineStillWaitingWhenTheWindowCloses)
{
    ASSERT_TRUE(connect_link());
    EventRows rows(kRadioRows);
    rows.set_line(radio_press_row(1), "PRESS~");
    ASSERT_TRUE(FMAC_Datei_speichern(project("12_FUNK.mac"), rows).ok());
    auto f = radio_window();
    f->simulation_check()->setChecked(true);
    // No tick follows the press, so PRESS~ still fills the slot when closing adds RFCODEOFF.
    QTest::mousePress(f->key_button(1), Qt::LeftButton);
    f->close();
    f.reset(); // the window is gone, its lines are not
    // One tick for each line, in the order they were put. Both belong to the link and outlive the
    // window.
    link_->send_tick();
    link_->send_tick();
    ASSERT_TRUE(controller_.wait_for("PRESS~\r\nRFCODEOFF\r\n"));
}

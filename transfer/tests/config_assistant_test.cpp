// The configuration assistant over a pseudo-terminal pair with a controller stand-in.
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ui/prompt.h"
#include "studio/link/ui/link_windows.h"
#include "studio/link/ui/rs_eingabe.h"
#include "transfer/config_assistant.h"
#include "transfer/tests/controller_stand_in.h"
#include "transfer/ui/config_assistant_window.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::LinkRig;
using kvl::test::wait_until;

namespace {

// The texts are padded with blanks as stored fields are, with a few empty or unpadded ones among
// them, so trimming and the handling of missing addresses are both exercised.
KonfigAssistMembers system_12()
{
    KonfigAssistMembers m;
    m.KonfigAssist_DevName = QStringLiteral("Kino                          ");
    m.KonfigAssist_Dev_Nr = 12;
    m.KonfigAssist_Dev_IP = QStringLiteral("               ");
    m.KonfigAssist_Dev_MASK = QStringLiteral("255.255.255.0  ");
    m.KonfigAssist_Dev_GATE = QStringLiteral("192.168.1.1    ");
    m.KonfigAssist_Dev_DHCP = 1;
    m.KonfigAssist_Cascade_IP = QStringLiteral("               ");
    m.KonfigAssist_Client_IP = {QStringLiteral("192.168.1.50   "), QString(), QStringLiteral("10.0.0.3"), QString(),
                                QString()};
    // Ports are sent for all five clients, including those without an address.
    m.KonfigAssist_Client_PORT = {23, 23, 4001, 23, 80};
    return m;
}

// Plays the controller: each kind of line gets a differently worded answer, and the assistant must
// accept all of them as acknowledgement.
QByteArray answer_settings(const QByteArray& line)
{
    if (line == "HALLO")
        return "[12] HALLO BACK\r\n";
    // "SETDEVICE=" has 10 characters, so mid(10) is the number to echo: "SETDEVICE=12" gives "[12]
    // DEVICE=12".
    if (line.startsWith("SETDEVICE="))
        return "[12] DEVICE=" + line.mid(10) + "\r\n";
    // Has to stand before the general "SET" test, which would also match the client lines.
    if (line.startsWith("SETCLIENT"))
        return "E\r\n";
    if (line.startsWith("SET"))
        return "[12] takeover the setting\r\n";
    // Any other line, such as the restart, stays unanswered.
    return {};
}

} // namespace

TEST(MaintenanceAssistant, SixteenSettingsOverTheSerialCable)
{
    LinkRig rig(LinkRig::Kind::Serial);
    ASSERT_TRUE(rig.ok());
    rig.far().set_responder(answer_settings);
    ASSERT_EQ(rig.params().Selektion, 2); // TCP before the assistant

    ConfigAssistant m(rig.link(), system_12());
    // The test calls the ticks itself, so the steps and bar values do not depend on timing.
    m.set_manual_ticks(true);
    EXPECT_EQ(m.dev_name_label(), "Kino");
    bool passed = false, done = false;
    QObject::connect(&m, &ConfigAssistant::check_passed, [&] { passed = true; });
    QObject::connect(&m, &ConfigAssistant::configuration_done, [&] { done = true; });
    m.Kabel_ok();
    // Step 0 is the resting state; arriving there together with check_passed means that the cable
    // check has ended well.
    ASSERT_TRUE(rig.tick_until(m, [&] { return m.step() == 0; }));
    EXPECT_TRUE(passed);
    EXPECT_EQ(rig.params().Selektion, 1); // the link stays on the serial port
    EXPECT_TRUE(rig.link().serial_open());
    EXPECT_TRUE(m.panel_visible());

    m.Start();
    EXPECT_TRUE(m.bar_visible());
    QList<int> bars;
    // Connected after Start(), so the first value recorded belongs to the first tick.
    QObject::connect(&m, &ConfigAssistant::changed, [&] { bars << m.bar_value(); });
    ASSERT_TRUE(rig.tick_until(m, [&] { return m.step() == 0; }));
    EXPECT_TRUE(done);
    // One HALLO from the check and then the sixteen settings. A blank device address is sent as an
    // empty value, while a blank cascade or client address becomes "no".
    const QList<QByteArray> expected = {
        "HALLO",
        "SETDEVICE=12",
        "SETIP=",
        "SETMASK=255.255.255.0",
        "SETGATEWAY=192.168.1.1",
        "SETDHCP=1",
        "SETCASCADEIP=no",
        "SETCLIENTIP1=192.168.1.50",
        "SETCLIENTIP2=no",
        "SETCLIENTIP3=10.0.0.3",
        "SETCLIENTIP4=no",
        "SETCLIENTIP5=no",
        "SETCLIENTPORTNR1=23",
        "SETCLIENTPORTNR2=23",
        "SETCLIENTPORTNR3=4001",
        "SETCLIENTPORTNR4=23",
        "SETCLIENTPORTNR5=80",
    };
    EXPECT_EQ(rig.far().lines(), expected);
    // One bar value a tick; it rests at 21 over steps 120 and 121.
    QList<int> want;
    for (int v = 1; v <= 21; ++v)
        want << v;
    // Starts at 21 again for the step where the bar rests; with the closing 31 this makes 21 + 11
    // + 1 = 33 values.
    for (int v = 21; v <= 31; ++v)
        want << v;
    want << 31; // step 140
    EXPECT_EQ(bars, want);
    EXPECT_EQ(m.phase_label(), "Konfiguration fertig abgeschlossen !!");

    m.restart_controller();
    m.Abbrechen(); // the window closes: the restart line still leaves
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.sent().last(), "REBOOT\r\n");
}

TEST(MaintenanceAssistant, SilentControllerHoldsTheSequence)
{
    // The controller acknowledges the IP and then stays silent: its old answer does not
    // acknowledge the mask.
    LinkRig rig(LinkRig::Kind::Serial);
    ASSERT_TRUE(rig.ok());
    rig.far().set_responder([](const QByteArray& line) -> QByteArray {
        // Only the mask goes unanswered; the earlier lines are acknowledged as usual, so the
        // sequence gets exactly this far.
        if (line.startsWith("SETMASK"))
            return {};
        return answer_settings(line);
    });
    ConfigAssistant m(rig.link(), system_12());
    m.set_manual_ticks(true);
    m.Kabel_ok();
    ASSERT_TRUE(rig.tick_until(m, [&] { return m.step() == 0; }));
    m.Start();
    ASSERT_TRUE(rig.tick_until(m, [&] { return m.step() == 105; }));
    QList<QString> phases;
    for (int i = 0; i < 5; ++i) {
        // Letting the link come to rest before each tick makes sure that no answer is still on its
        // way when the step is judged.
        ASSERT_TRUE(rig.settle());
        m.tick();
        phases << m.phase_label();
    }
    EXPECT_EQ(m.step(), 105);
    EXPECT_EQ(m.bar_value(), 5);
    EXPECT_EQ(phases.last(), "IP-Mask: 255.255.255.0");
    // While waiting, the assistant neither repeats the mask nor goes on to the gateway.
    EXPECT_EQ(rig.far().lines_starting("SETMASK").size(), 1);
    EXPECT_TRUE(rig.far().lines_starting("SETGATEWAY").isEmpty());
    // Cancelling must also work from a waiting step: it returns to rest and stops the timer.
    m.Abbrechen();
    EXPECT_EQ(m.step(), 0);
    EXPECT_FALSE(m.timer_on());
}

TEST(MaintenanceAssistant, WindowAfterAFailedCheckOffersTheConnectionDialog)
{
    LinkRig rig(LinkRig::Kind::Serial);
    ASSERT_TRUE(rig.ok());
    rig.far().set_responder([](const QByteArray& line) -> QByteArray {
        // Dots stand where the blanks should be, so the text does not contain "HALLO BACK" and the
        // check has to reject it.
        return line == "HALLO" ? QByteArray("[0].HALLO.BACK.from.virtual KVLServer\r\n") : QByteArray();
    });
    QWidget frame;
    attach_link_windows(rig.link(), &frame);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QString::fromUtf8("Keine Verbindung möglich !  Neue Verbindungsart wählen."));
    ScopedResponder guard(script);

    KVL_Studio_KonfigAssistent w(rig.link(), system_12());
    w.model().set_manual_ticks(true);
    w.show();
    EXPECT_EQ(w.DevNameLabel()->text(), "Kino");
    EXPECT_FALSE(w.Konfig_Assist_Frame()->isVisible());
    QTest::mouseClick(w.Kabel_ok(), Qt::LeftButton);
    // Stops just before the tick that shows the message and the dialog, leaving time to prepare
    // for them.
    ASSERT_TRUE(rig.tick_until(w.model(), [&] { return w.model().step() == ConfigAssistant::kCheckFailed; }));
    ASSERT_TRUE(rig.settle());
    bool dialog = false;
    // Must be set up before the tick: a modal dialog holds tick() until it is closed, so nothing
    // after that call could close it.
    test::on_next_modal<RS_EINGABE>([](RS_EINGABE* d) { d->reject(); }, &dialog);
    w.model().tick();
    EXPECT_EQ(w.model().step(), 0);
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(w.Response_InfoLabel()->text(), QString::fromUtf8("Keine Verbindung möglich !!"));
    EXPECT_FALSE(w.Konfig_Assist_Frame()->isVisible());
    // The failed check sent HALLO twice, and no setting followed.
    EXPECT_EQ(rig.far().lines(), (QList<QByteArray>{"HALLO", "HALLO"}));
    w.close();
}

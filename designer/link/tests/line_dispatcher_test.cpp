// The dispatcher and the simulated panel against a recording panel and queue.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/core/pandrel_state.h"
#include "designer/link/line_dispatcher.h"
#include "designer/link/tests/link_fixture.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Gives the dispatcher a project of four pages, while a recording panel and queue note what it
// does: a test sends lines in and compares panel.calls and queue.texts.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(st.Dateien.open(dir.path()));
        // Pages 1 PA, 2 PP, 3 PA, 4 PA.
        for (const char* kind : {"PA", "PP", "PA", "PA"}) {
            SEITE_Typ p = SEITE_Typ::created(0, QString::fromLatin1(kind), QStringLiteral("Seite"), 0, 0, 3000, 4000, 0);
            ASSERT_TRUE(st.Dateien.append_page(p));
        }
        st.PROJEKT_Daten.DevNr = 128;
        st.Programm_Version = QStringLiteral("1.2.3");
        d = std::make_unique<LineDispatcher>(st, panel, queue);
        // Local and remote port differ so that a swap shows: 50123 belongs in the system answer,
        // 8010 in the connection answer.
        d->set_endpoints([] { return LinkEndpoints{QStringLiteral("127.0.0.1"), 50123, QStringLiteral("127.0.0.1"), 8010}; });
        d->set_progend_notice([this] { ++progend_notices; });
    }
    void sending(bool simulation)
    {
        // The flag turns the dispatcher into the simulated panel; Action then picks the windows it
        // acts on, 5 for the simulation and 4 for the editor.
        st.EDIT_Modus.SendFlag = 1;
        st.EDIT_Modus.Action = simulation ? 5 : 4;
    }
    // Joins the queued texts, so an answer can be compared as one string however many texts it was
    // sent in.
    QString sent() const { return queue.texts.join(QString()); }

    QTemporaryDir dir;
    PandrelState st;
    test::RecordingPanel panel;
    test::RecordingQueue queue;
    // Keeps references to the state, panel and queue, so it stands after them and is destroyed
    // before them.
    std::unique_ptr<LineDispatcher> d;
    int progend_notices = 0;
};

} // namespace

// The pair of a request comes back in its answer: (7:9) gives [7](7:9), and no pair gives
// [0](0:0). Apart from the scan, case and blanks do not matter, so "show system [32500]" is
// understood. Lines for other devices and unknown commands get no answer.
TEST_F(Dispatcher, TheDesignerAnswersAs32500)
{
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"SCANSYS\r\n", "MSG_[0](0:0)'FIND_SYSTEM[32500]..IP=127.0.0.1/ID=RVP-Designer$2\r\n"},
        {"scansys\r\n", ""}, // the scan test is case-sensitive
        {"SCANSYS", ""},     // a scan needs its line end
        {"HALLO[32500](7:9)\r\n", "MSG_[7](7:9)'[32500].HALLO.BACK.from.RVP-Designer$2\r\n"},
        {"reboot[32500]\r\n", "MSG_[0](0:0)'[32500].RVP-Designer.cannot.reboot$2\r\n"},
        {"show system [32500]\r\n",
         "MSG_[0](0:0)'  $2\r\nMSG_[0](0:0)'SYSTEM-CONFIGURATION: (Windows)$2\r\n"
         "MSG_[0](0:0)'------------------------------$2\r\nMSG_[0](0:0)'DEVICE-NR=32500$2\r\n"
         "MSG_[0](0:0)'DEVICE-ID=RVP-Designer$2\r\nMSG_[0](0:0)'IP=127.0.0.1:50123$2\r\n"
         "MSG_[0](0:0)'VERSION=1.2.3$2\r\n"},
        {"SHOWIPCONNECT[32500]\r\n",
         "MSG_[0](0:0)'  $2\r\nMSG_[0](0:0)'IP-CONNECTION: $2\r\nMSG_[0](0:0)'--- CLIENT -------------------$2\r\n"
         "MSG_[0](0:0)'IP-CLIENT =127.0.0.1:8010$2\r\n"},
        {"WHATEVER[32500]\r\n", ""},
        {"HALLO[12]\r\n", ""},
        {"HALLO[32500](99999:1)\r\n", ""}, // a pair that does not fit 16 bits: ignored
        {"HALLO[99999]\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        queue.texts.clear();
        d->Empfangszeile_auswerten(c.line);
        EXPECT_EQ(sent(), QString::fromLatin1(c.answer));
    }
    EXPECT_TRUE(panel.calls.isEmpty());
}

// While the send flag is on, 128 and 32100 are answered and 32500 is not. A line to 32100 is
// answered under the panel's own number, [128].
TEST_F(Dispatcher, TheSimulatedPanelAnswersForItsNumberAnd32100)
{
    sending(true);
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"SCANSYS\r\n", "MSG_[0](0:0)'FIND_SYSTEM[128]..IP=127.0.0.1/ID=RVP-Designer$2\r\n"},
        {"HALLO[128]\r\n", "MSG_[0](0:0)'[128].HALLO.BACK.from.RVP-Designer$2\r\n"},
        {"REBOOT[32100]\r\n", "MSG_[0](0:0)'[128].Virtual-Device.cannot.reboot$2\r\n"},
        {"GETCLOCK[128]\r\n", "MSG_[0](0:0)'E$2\r\n"},
        {"SHOWSYSTEM[32500]\r\n", ""}, // the designer is silent while the send flag is on
        {"HALLO[129]\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        queue.texts.clear();
        d->Empfangszeile_auswerten(c.line);
        EXPECT_EQ(sent(), QString::fromLatin1(c.answer));
    }
    queue.texts.clear();
    d->Empfangszeile_auswerten("SHOWSYSTEM[128]\r\n");
    EXPECT_TRUE(sent().contains(QStringLiteral("VIRTUAL-CONFIGURATION: (Windows)")));
    EXPECT_TRUE(sent().contains(QStringLiteral("DEVICE-NR=128$2")));
    EXPECT_TRUE(sent().contains(QStringLiteral("DEVICE-ID=VIRTUAL-DEVICE")));
}

// PAGE looks through the open windows first and opens a page only when none has that number and
// the record is of the right kind. PPALLOFF works from the end because windows are addressed by
// index: unloading PP2 at 0 first would move PP4 from 2 to 1. Numbers beyond 16 bits are dropped
// rather than wrapped, or VAL=70000 would set the slider to 4464.
TEST_F(Dispatcher, PanelCommandsActOnTheFamilyInUse)
{
    const struct {
        const char* name;
        bool simulation;
        QStringList editor, sim;
        const char* line;
        QStringList calls;
    } cases[] = {
        {"page opens in the simulation", true, {}, {}, "S_C[128]PAGE=3~", {"open sim 3"}},
        {"page opens in the editor", false, {}, {}, "SEND_COMMAND[128]PAGE=3~", {"open editor 3"}},
        {"open page only comes to the front", true, {}, {"PA1", "PA3"}, "S_C[128]PAGE=3~", {"raise sim 1"}},
        {"a popup of that number stops the search", true, {}, {"PP3"}, "S_C[128]PAGE=3~", {}},
        {"a popup record is no page", true, {}, {}, "S_C[128]PAGE=2~", {}},
        {"page past the file", true, {}, {}, "S_C[128]PAGE=5~", {}},
        {"popup opens", true, {}, {}, "S_C[32100]PPON=2~", {"open sim 2"}},
        {"a page record is no popup", true, {}, {}, "S_C[128]PPON=3~", {}},
        {"popup closes", true, {}, {"PA1", "PP2"}, "S_C[128]PPOFF=2~", {"close sim PP2"}},
        {"all popups close, last first", true, {}, {"PP2", "PA1", "PP4"}, "S_C[128]PPALLOFF~", {"close sim PP4", "close sim PP2"}},
        {"the editor minimises its popups", false, {"PP2", "PA1", "PP4"}, {}, "S_C[128]PPALLOFF~", {"close editor PP4", "close editor PP2"}},
        {"button on", true, {}, {}, "S_C[128]BUTT_ON=5~", {"button sim 5=1"}},
        {"button off in the editor", false, {}, {}, "S_C[128]BUTT_OFF=5~", {"button editor 5=0"}},
        {"slider", true, {}, {}, "S_C[128]LEVEL=3 VAL=12~", {"slider sim 3=12"}},
        {"dragged slider ignored", true, {}, {}, "S_C[128]LEVEL=9VAL=12~", {}},
        {"oversized value ignored", true, {}, {}, "S_C[128]LEVEL=3VAL=70000~", {}},
        {"oversized page ignored", true, {}, {}, "S_C[128]PAGE=40000~", {}},
        {"unknown command", true, {}, {}, "S_C[128]BEEP~", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sending(c.simulation);
        // Marks slider 9 as held by the user, so LEVEL=9 must have no effect while LEVEL=3 gets
        // through.
        st.Regler_in_Bedienung = 9;
        panel.calls.clear();
        panel.editor_windows = c.editor;
        panel.simulation_windows = c.sim;
        queue.texts.clear();
        d->Empfangszeile_auswerten(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(panel.calls, c.calls);
        EXPECT_TRUE(queue.texts.isEmpty());
    }
}

// A _VV command names a variable instead of a value: it is stored under the variable's number and
// a GETVAR query goes out. The answer with that number runs it with the value received and clears
// the entry.
TEST_F(Dispatcher, VariableCommandsAskTheControllerAndActOnTheAnswer)
{
    sending(true);
    d->Empfangszeile_auswerten("S_C[128]PAGE_VV=7 DEV=12~\r\n");
    EXPECT_EQ(queue.texts, QStringList{QStringLiteral("GETVAR[12]VAR=7~")});
    EXPECT_EQ(d->VV_Auftraege(7).Code, QStringLiteral("PA1"));
    d->Empfangszeile_auswerten("[12] VAR=7 VALUE=4\r\n");
    EXPECT_EQ(panel.calls, QStringList{QStringLiteral("open sim 4")});
    EXPECT_FALSE(d->VV_Auftraege(7).pending());

    // Without DEV= the system is 0; the later command for a variable replaces the earlier one.
    queue.texts.clear();
    panel.calls.clear();
    d->Empfangszeile_auswerten("S_C[128]PPON_VV=8~\r\n");
    d->Empfangszeile_auswerten("S_C[128]BUTT_ON_VV=8~\r\n");
    EXPECT_EQ(queue.texts, (QStringList{QStringLiteral("GETVAR[0]VAR=8~"), QStringLiteral("GETVAR[0]VAR=8~")}));
    // Both queries went out, but one entry is kept per variable, so only BUTT_ON acts. The answer
    // comes from 3 though 0 was asked: the variable number alone finds the entry.
    d->Empfangszeile_auswerten("[3] VAR=8 VALUE=6\r\n");
    EXPECT_EQ(panel.calls, QStringList{QStringLiteral("button sim 6=1")});

    // A slider query keeps its slider; the answer for the dragged slider is ignored.
    panel.calls.clear();
    d->Empfangszeile_auswerten("S_C[128]LEVEL=4 VAL_VV=9~\r\n");
    d->Empfangszeile_auswerten("[3] VAR=9 VALUE=20\r\n");
    EXPECT_EQ(panel.calls, QStringList{QStringLiteral("slider sim 4=20")});
    d->Empfangszeile_auswerten("S_C[128]LEVEL=4 VAL_VV=9~\r\n");
    // The slider is taken hold of between query and answer, so the check must be made when the
    // answer comes.
    st.Regler_in_Bedienung = 4;
    d->Empfangszeile_auswerten("[3] VAR=9 VALUE=21\r\n");
    EXPECT_EQ(panel.calls.size(), 1);

    // Answers arrive also while the send flag is off, and in the editor.
    st.EDIT_Modus.SendFlag = 0;
    st.EDIT_Modus.Action = 0;
    panel.calls.clear();
    d->Empfangszeile_auswerten("S_C[128]PPOFF_VV=10~\r\n"); // not for us now
    EXPECT_FALSE(d->VV_Auftraege(10).pending());
    sending(false);
    d->Empfangszeile_auswerten("S_C[128]BUTT_OFF_VV=10~\r\n");
    // Switching the flag off after the query shows that a stored command is still carried out,
    // though new commands are no longer accepted.
    st.EDIT_Modus.SendFlag = 0;
    d->Empfangszeile_auswerten("[44] VAR=10 VALUE=2\r\n");
    EXPECT_EQ(panel.calls, QStringList{QStringLiteral("button editor 2=0")});
}

TEST_F(Dispatcher, OutOfRangeNumbersAreIgnored)
{
    sending(true);
    // Variables run from 1 to 512, and device, slider and value must fit 16 bits, with 32767 as
    // the highest; each line breaks one of these limits.
    const char* lines[] = {"S_C[128]PAGE_VV=513~", "S_C[128]PAGE_VV=0~", "S_C[128]PAGE_VV=7DEV=40000~",
                           "S_C[128]LEVEL=99999VAL_VV=5~", "[1] VAR=600 VALUE=1", "[1] VAR=7 VALUE=99999"};
    for (const char* l : lines) {
        SCOPED_TRACE(l);
        d->Empfangszeile_auswerten(QByteArray(l) + "\r\n");
    }
    EXPECT_TRUE(queue.texts.isEmpty()) << queue.texts.join('|').toStdString();
    EXPECT_TRUE(panel.calls.isEmpty());
    // An answer without a pending action does nothing.
    d->Empfangszeile_auswerten("[1] VAR=7 VALUE=1\r\n");
    // The refused DEV=40000 line stored no entry for variable 7, so even a valid answer has no
    // effect.
    EXPECT_TRUE(panel.calls.isEmpty());
}

TEST_F(Dispatcher, ProgendShowsTheNoticeAndChangesNothingElse)
{
    sending(true);
    d->Empfangszeile_auswerten("SEND_COMMAND[128]PROGEND~\r\n");
    // The command shows only through the callback set in SetUp; no page is closed and no answer is
    // queued.
    EXPECT_EQ(progend_notices, 1);
    EXPECT_TRUE(panel.calls.isEmpty());
    EXPECT_TRUE(queue.texts.isEmpty());
}

// Lines built by the designer dialog are fed to the virtual server's interpreter.
#include "command_designer/ui/protokoll_main_form.h"
#include "designer_fixture.h"
#include "virtual_server/command_interpreter.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::testing_fixture;

namespace {

// Holds the time at 10 March 2024, 9:05, so that no expected reply depends on the day or hour of
// the test run. The monotonic value stays at 0, which means a delay measured with it never runs
// out during the test.
struct FixedClock : ServerClock {
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 10), QTime(9, 5)); }
    qint64 monotonic_ms() const override { return 0; }
};

struct Probe {
    const char* key;
    std::function<void(Protokoll_Main_Form&)> setup;
};

} // namespace

// One form and one interpreter serve the whole table, so the fields a case fills stay filled for
// the later ones. Each case checks two things: the text the dialog builds and the replies the
// interpreter gives to exactly that text.
TEST(InterpreterCross, DialogLinesAreAccepted)
{
    QTemporaryDir dir;
    const QString cat = write_catalogue(dir.path(), {{"RSC,10", "IRC", "REL,8", "TCP,5"}});
    // Slot 0 is a blank record; the real system sits at index 1, which is why the project file
    // below is written from systems[1].
    std::vector<SYS_Datensatz> systems(1);
    systems.push_back(system("Wohnen", 12, 1));
    QList<QByteArray> project_records;
    PROJEKT_Kopfsatz head;
    head.Name = "Demo";
    head.Kennung = "KVL_";
    project_records << head.write() << systems[1].write();
    const QString project = dir.filePath("Demo.KVL");
    ASSERT_TRUE(write_records_file(project, SYS_Datensatz::kSize, project_records));

    FixedClock clock;
    SystemServerLocale locale;
    VServerState state;
    CommandInterpreter interp(state, clock, locale);
    QList<QByteArray> replies;
    interp.set_reply_sink([&](const QByteArray& r) { replies << r; });
    ASSERT_TRUE(interp.Server_Projekt_laden(project));
    interp.set_project_path(dir.path());

    Protokoll_Main_Form form({[&] { return systems; }, cat});
    form.Protok_Projekt_LW_Path = dir.path();
    form.show();
    const auto set = [](QLineEdit* box, const QString& v) { box->setText(v); };
    const auto choose = [](QComboBox* list, int index) { list->setCurrentIndex(index); };

    // The order of the rows matters. IF_THEN expects macro 9 because the MACRO row typed it, and
    // WAIT expects "ON [12:1] 4" because the PORT_OUT row left mode 1 and function 4 behind.
    // Moving or dropping those rows changes the expected lines of the others.
    const struct {
        const char* kind;
        std::function<void()> setup;
        // Expected text including the closing "~", which the interpreter is fed as well.
        const char* line;
        // Replies in the order the sink receives them, each with its line end.
        QList<QByteArray> replies;
    } cases[] = {
        {"PORT_OUT", [&] { choose(form.COMMAND_MODE(), 1); set(form.FUNCTION_NO(), "4"); }, "ON [12:1] 4~", {"O\r\n"}},
        {"MACRO", [&] { set(form.MACRO_NR(), "9"); }, "MACRO [12] 9~", {"O\r\n"}},
        {"EMAIL", [&] { set(form.EMAIL_NR(), "2"); }, "SENDEMAIL [12] 2~", {"O\r\n"}},
        {"VARIABLE", [&] { choose(form.VARIABL_NO(0), 4); set(form.VARVALUE(), "100"); }, "SETVAR [12] VAR=5 VAL=100~", {"O\r\n"}},
        {"IF_THEN",
         [&] { choose(form.IF_VAR_Nr(0), 4); set(form.IF_VAR_Value(), "100");
               QComboBox* sub = form.IF_THEN_Kommando_Auswahl();
               sub->setCurrentIndex(1);
               Q_EMIT sub->activated(1); },
         "IF [12] VAR=5 VAL=100 !MACRO [12] 9.~",
         {"O\r\n"}},
        {"WAIT", [&] { set(form.WAIT_Time(), "50"); }, "WAIT 50 [12] {ON [12:1] 4}~", {"O\r\n"}},
        {"TIMER", [&] { choose(form.TIMER_COMMAND(), 3); set(form.TIMER_Hours(), "24"); }, "SET TIMER [12] HOUR=24~", {"[12] TIMER HOUR=24\r\n"}},
        {"CLOCK", [&] { set(form.CLOCK_Hour_Val(), "18"); set(form.CLOCK_Minute_Val(), "00"); }, "SET CLOCK=1800 [12]~", {"[12] CLOCK=18.00,00\r\n"}},
        {"DATE", [&] { set(form.DATE_Day(), "24"); set(form.DATE_Month(), "12"); }, "SET DATE=24.12.2005 [12]~", {"[12] DATE=24.12.2005\r\n"}},
        {"TPANEL", [&] { set(form.TPAN_PageNum(0), "3"); }, "SEND_COMMAND [128] PAGE=3~", {"SEND_COMMAND [128] PAGE=3\r\n"}},
        {"HOURMETER", [&] { choose(form.HOURMETER_COMMAND(), 0); }, "RESET HOURMETER [12:1]~", {"[12:1] PORTTIMER HOUR=0\r\n"}},
        {"ADD_STR", [&] { choose(form.ADD_STR_COMMAND(), 1); set(form.ADD_STR_HexText(), "0D0A"); }, "ADD_STRING_ADD [12] {0D0A}~", {"O\r\n"}},
    };
    for (const auto& c : cases) {
        QComboBox* kinds = form.Kommando_Auswahl();
        const int index = kinds->findData(QString::fromLatin1(c.kind));
        kinds->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        Q_EMIT kinds->activated(index);
        QComboBox* sub = QLatin1String(c.kind) == QLatin1String("IF_THEN") ? form.IF_THEN_Kommando_Auswahl()
                         : QLatin1String(c.kind) == QLatin1String("WAIT")  ? form.WAIT_Kommando_Auswahl()
                                                                           : nullptr;
        // Announces the sub-command already selected before the setup runs. The IF_THEN setup then
        // switches to index 1 and signals again; WAIT stays with the selected one.
        if (sub)
            Q_EMIT sub->activated(sub->currentIndex());
        c.setup();
        // Builds at once instead of waiting for the form's timer.
        form.Kommando_Syntax_erstellen();
        const QString line = form.Kommando_Syntax()->text();
        EXPECT_EQ(line, QString::fromLatin1(c.line)) << c.kind;
        replies.clear();
        interp.feed_received(line.toLatin1());
        // Runs until no line is left, so all replies are in before the comparison and none spill
        // into the next case.
        while (interp.process_next_line()) {
        }
        EXPECT_EQ(replies, c.replies) << c.kind;
    }
    form.hide();
}

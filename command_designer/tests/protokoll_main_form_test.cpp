/*
 * Drives the protocol designer dialog through its own widgets and checks the command line it
 * builds, the text it hands back to the caller and what it shows or hides. The fixture writes a
 * small project into a temporary folder, and a form built on it reads its lists when it is first
 * shown. From there a test changes fields, has the line rebuilt by the builder or by a timer tick,
 * and compares the line box. Tests of the closing buttons run the form modally through a helper
 * that queues the action before the event loop starts. Forms are hidden and shown again rather
 * than rebuilt, so fields and loaded lists carry over from one use to the next.
 */
#include "command_designer/ui/protokoll_main_form.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::testing_fixture;

namespace {

// Stands in for the real connection: lines sent by the dialog are only collected, so a test can
// count them and compare their bytes.
class RecordingSender : public CommandSender {
public:
    void send_line(const QByteArray& line) override { lines << line; }
    QList<QByteArray> lines;
};

// The form is a local of each test and is destroyed before the members here, so the sender pointer
// and the captured fixture stay valid for as long as the form uses them.
class DesignerDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString f = dir_.path();
        // Each inner list is one system type with its ports in order. Type 1 has four ports, the
        // third of them a relay port; type 2 starts with an EIB port.
        catalogue_ = write_catalogue(f, {{"RSC,10", "IRC", "REL,8", "TCP,5"}, {"EIB", "RSC"}});
        // The file name joins system number and port number, so 12_1.out belongs to port 1 of
        // system 12 and 12_3.out to its relay port.
        write_port_file(f + "/12_1.out", "RSC_", "Denon", "AVR 100", {"Power", "Mute"});
        write_port_file(f + "/12_3.out", "REL_", "", "", {"Licht", "Pumpe"});
        // The number after the underscore is the macro number that ends up in the command:
        // 15_4.mac is called as "MACRO [15] 4".
        write_macro(f + "/12_7.mac", "Licht an");
        write_macro(f + "/15_4.mac", "Garten aus");
        write_variables(f + "/12_VARI.DAT", 512, "Raum ");
        systems_.push_back(system("Wohnen", 12, 1));
        // The last argument keeps this system out of the dialog's lists. List positions therefore
        // are 0 for Wohnen, 1 for Keller and 2 for Garten, and do not match the positions in
        // systems_.
        systems_.push_back(system("Alt", 13, 1, true));
        systems_.push_back(system("Keller", 14, 2));
        systems_.push_back(system("Garten", 15, 1));
    }

    // Returns a form that is not loaded yet, which leaves a test free to change the folder, the
    // limit or the caller's text before the first show.
    std::unique_ptr<Protokoll_Main_Form> make_form()
    {
        Protokoll_Main_Form::Sources src;
        // Reads systems_ when the form asks, not when the form is made.
        src.systems = [this] { return systems_; };
        src.catalogue_file = catalogue_;
        auto form = std::make_unique<Protokoll_Main_Form>(src, &sender_);
        form->Protok_Projekt_LW_Path = dir_.path();
        // Well above the length of the lines built here; tests of the limit lower it.
        form->Protok_Max_Zeichen_Laenge = 230;
        return form;
    }

    static QString line(Protokoll_Main_Form& f) { return f.Kommando_Syntax()->text(); }
    // Acts like a choice by the user: the index change alone would not emit activated, and what
    // the dialog does on that signal would be left out.
    static void pick(QComboBox* c, int index)
    {
        c->setCurrentIndex(index);
        Q_EMIT c->activated(index);
    }
    // Looks the kind up by its key, so the tests do not depend on the order or the language of the
    // entries.
    static void pick_kind(Protokoll_Main_Form& f, const char* key)
    {
        QComboBox* c = f.Kommando_Auswahl();
        pick(c, c->findData(QString::fromLatin1(key)));
    }
    // Runs the dialog modally; `action` runs once it is shown.
    static int run(Protokoll_Main_Form& f, std::function<void()> action)
    {
        // Queued before exec() starts, so it fires inside the modal loop, when the form is already
        // on screen.
        QTimer::singleShot(0, &f, [&f, action] {
            action();
            // If the action left the form open, Abbrechen is clicked on a later turn of the loop;
            // otherwise exec() would never return. Whatever the state of the open form is to be
            // checked must be read inside the action.
            if (f.isVisible())
                QTimer::singleShot(0, &f, [&f] { f.Abbrechen()->click(); });
        });
        return f.exec();
    }

    QTemporaryDir dir_;
    QString catalogue_;
    // Starts with one blank record in slot 0, which the dialog does not list; real systems follow
    // from index 1.
    std::vector<SYS_Datensatz> systems_ = std::vector<SYS_Datensatz>(1);
    RecordingSender sender_;
};

} // namespace

// Loading happens on show, not in the constructor. With nothing chosen yet, the first system, its
// first port and the PORT_OUT kind already give a complete line.
TEST_F(DesignerDialog, LoadFillsListsFromProjectAndCatalogue)
{
    auto form = make_form();
    EXPECT_FALSE(form->is_loaded());
    form->show();
    ASSERT_TRUE(form->is_loaded());
    EXPECT_EQ(form->windowTitle(), " Kavelo Protokoll - Designer");

    QComboBox* systems = form->System_Auswahl(0);
    // Four systems were added and one of them is left out.
    ASSERT_EQ(systems->count(), 3);
    EXPECT_EQ(systems->itemText(0), "Wohnen");
    EXPECT_EQ(systems->itemText(2), "Garten");
    EXPECT_EQ(form->System_Auswahl(1)->count(), 3);
    EXPECT_EQ(form->System_Praefix(0), "12_");

    QComboBox* ports = form->PORT_LIST(0);
    ASSERT_EQ(ports->count(), 4);
    // The number in brackets is the port number, one more than the list index.
    EXPECT_EQ(ports->itemText(1), "Infrarot  (2)");
    EXPECT_EQ(form->PORT_OUT_Hersteller(0)->text(), "Denon");
    EXPECT_EQ(form->PORT_OUT_Typbez(0)->text(), "AVR 100");
    QListWidget* functions = form->PORT_FUNC_NAMES();
    ASSERT_EQ(functions->count(), 2);
    EXPECT_EQ(functions->item(1)->text(), "Mute");
    EXPECT_EQ(form->COMMAND_MODE()->count(), 4);
    EXPECT_EQ(form->VARIABL_NO(0)->itemText(0), "Raum 1");
    QListWidget* macros = form->MACRO_NAMES_LIST();
    ASSERT_EQ(macros->count(), 1);
    EXPECT_EQ(macros->item(0)->text(), "Licht an");

    // The selected kind decides which frame is visible; a plain output command has no sub-command,
    // so that area stays hidden.
    EXPECT_EQ(form->Kommandoart(), "PORT_OUT");
    EXPECT_TRUE(form->kind_frame("PORT_OUT")->isVisible());
    EXPECT_FALSE(form->Sub_Area()->isVisible());
    EXPECT_EQ(line(*form), "TO [12:1] 1~");

    // A function click writes its number; the built line follows on the next tick.
    functions->setCurrentRow(1);
    Q_EMIT functions->itemClicked(functions->item(1));
    EXPECT_EQ(form->FUNCTION_NO()->text(), "2");
    // Called directly so that the test need not wait for the timer.
    form->Syntax_Timer_tick();
    EXPECT_EQ(line(*form), "TO [12:1] 2~");
}

// The caller picks the result up from Protok_Syntax_Rueckgabe after the form has closed. One form
// is used twice to show that the old result does not leak into the second run while the typed
// function number does survive.
TEST_F(DesignerDialog, OkReturnsTrimmedLineAndKeepsStateWhileHidden)
{
    auto form = make_form();
    run(*form, [&] { form->Kommando_Uebergabe()->click(); });
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Protok_Syntax_Rueckgabe, "TO [12:1] 1~");

    // Second use: the result is cleared on activation, fields keep their values.
    form->FUNCTION_NO()->setText("5");
    run(*form, [&] {
        // The action runs after activation, so the result of the first run must already be gone
        // here.
        EXPECT_TRUE(form->Protok_Syntax_Rueckgabe.isEmpty());
        form->Kommando_Uebergabe()->click();
    });
    EXPECT_EQ(form->Protok_Syntax_Rueckgabe, "TO [12:1] 5~");
}

// "TO [12:1] 1~" has 12 characters, two more than the limit of 10, so OK must refuse it.
TEST_F(DesignerDialog, OkOverTheLimitShowsMessageAndStaysOpen)
{
    auto form = make_form();
    form->Protok_Max_Zeichen_Laenge = 10;
    // Answers the message box in place of a user. The text passed is the part of the message that
    // has to appear, and all_used() later proves that the message really came.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message("10 Zeichen");
    ScopedResponder guard(script);
    bool open_after_ok = false;
    run(*form, [&] {
        form->Kommando_Uebergabe()->click();
        // Has to be noted here, since run() closes the form before it returns.
        open_after_ok = form->isVisible();
    });
    EXPECT_TRUE(open_after_ok);
    EXPECT_TRUE(script->all_used());
    EXPECT_TRUE(form->Protok_Syntax_Rueckgabe.isEmpty());
}

// Appending returns the caller's text followed by the new line. The caller's text selects only the
// kind: its macro number 3 is not taken over, so the new part ends in 0.
TEST_F(DesignerDialog, AppendWithinAndOverTheLimit)
{
    auto form = make_form();
    form->Protok_Rueckwaerts_Aufloesung = "MACRO [12] 3~";
    run(*form, [&] {
        EXPECT_EQ(form->Kommandoart(), "MACRO");
        form->Kommando_Uebergabe_addieren()->click();
    });
    EXPECT_EQ(form->Protok_Syntax_Rueckgabe, "MACRO [12] 3~MACRO [12] 0~");

    // Each part has 13 characters. One alone would fit into 20, but the joined text of 26 does
    // not, so the limit is applied to the sum.
    form->Protok_Max_Zeichen_Laenge = 20;
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message("20 Zeichen");
    ScopedResponder guard(script);
    bool open_after_append = false;
    run(*form, [&] {
        form->Kommando_Uebergabe_addieren()->click();
        open_after_append = form->isVisible();
    });
    EXPECT_TRUE(open_after_append);
    EXPECT_TRUE(script->all_used());
    EXPECT_TRUE(form->Protok_Syntax_Rueckgabe.isEmpty()); // closed with Abbrechen afterwards
}

// Closing by the window's own box counts as a cancel: even with a full line in the box, nothing is
// handed back.
TEST_F(DesignerDialog, CancelAndCloseBoxReturnNothingAndOnlyHide)
{
    auto form = make_form();
    run(*form, [&] { form->Abbrechen()->click(); });
    EXPECT_TRUE(form->Protok_Syntax_Rueckgabe.isEmpty());

    run(*form, [&] {
        form->Kommando_Syntax()->setText("MACRO [12] 9~");
        form->close();
    });
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Protok_Syntax_Rueckgabe.isEmpty());
    // The form is only hidden, so its lists need no second load and the timer goes on.
    EXPECT_TRUE(form->is_loaded());
    EXPECT_TRUE(form->syntax_timer()->isActive()); // still loaded: keeps rebuilding
}

// Copy takes the text just as it stands, blanks included, while Send trims it first. Text and
// clicks follow each other within one turn of the event loop, so no timer tick can rebuild the
// line in between.
TEST_F(DesignerDialog, CopyAndSendKeepTheDialogOpen)
{
    auto form = make_form();
    bool open_after = false;
    run(*form, [&] {
        form->Kommando_Syntax()->setText(" MACRO [12] 3~ ");
        form->Copy_Clipboard()->click();
        form->Send_Command()->click();
        open_after = form->isVisible();
    });
    EXPECT_TRUE(open_after);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), " MACRO [12] 3~ ");
    ASSERT_EQ(sender_.lines.size(), 1);
    EXPECT_EQ(sender_.lines[0], QByteArray("MACRO [12] 3~"));
}

// A tick must not overwrite what the user is typing. The focus of the line box decides: while it
// has the focus the line is left alone, and once it is lost the line is built from the fields
// again.
TEST_F(DesignerDialog, HandEditSurvivesWhileTheLineBoxHasFocus)
{
    auto form = make_form();
    form->show();
    QApplication::setActiveWindow(form.get());
    // Without an active window no widget reports hasFocus(), and the test would check the wrong
    // case.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QLineEdit* box = form->Kommando_Syntax();
    box->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    box->clear();
    QTest::keyClicks(box, "  STOP TIMER [12] ~ ");
    form->Syntax_Timer_tick();
    EXPECT_EQ(box->text(), "  STOP TIMER [12] ~ ");
    // A mouse click on a button of the bar leaves the focus in the box: no tick in between rebuilds the line.
    QTest::mouseClick(form->Copy_Clipboard(), Qt::LeftButton);
    // If the button took the focus, the next tick would replace the typed line before OK could
    // return it.
    EXPECT_TRUE(box->hasFocus());
    form->Syntax_Timer_tick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "  STOP TIMER [12] ~ ");
    QTest::mouseClick(form->Kommando_Uebergabe(), Qt::LeftButton);
    // OK trims the blanks at both ends but keeps the one before "~".
    EXPECT_EQ(form->Protok_Syntax_Rueckgabe, "STOP TIMER [12] ~");

    // Focus elsewhere: the next tick rebuilds the line.
    form->FUNCTION_NO()->setFocus();
    form->show();
    QCoreApplication::processEvents();
    form->Syntax_Timer_tick();
    EXPECT_EQ(box->text(), "TO [12:1] 1~");
    form->hide();
}

// The one test here that waits for the real timer. The limit of 1500 ms leaves room for about
// three intervals on a slow machine.
TEST_F(DesignerDialog, TimerRebuildsEveryHalfSecond)
{
    auto form = make_form();
    form->show();
    EXPECT_EQ(form->syntax_timer()->interval(), 500);
    form->FUNCTION_NO()->setText("4");
    QTRY_COMPARE_WITH_TIMEOUT(line(*form), QString("TO [12:1] 4~"), 1500);
    form->hide();
}

// On each show the dialog reads the command kind from the caller's text. A text starting with IF
// selects the condition and opens the sub-command area together with its system row.
TEST_F(DesignerDialog, PreselectionAndPanelNumber)
{
    auto form = make_form();
    // Goes into the panel number field even though another kind is selected.
    form->Protok_Projekt_DevNr = 7;
    form->Protok_Rueckwaerts_Aufloesung = "IF [12] VAR=5 VAL=1 !ON [12:3] 1.~";
    form->show();
    EXPECT_EQ(form->Kommandoart(), "IF_THEN");
    EXPECT_TRUE(form->kind_frame("IF_THEN")->isVisible());
    EXPECT_TRUE(form->Sub_Area()->isVisible());
    EXPECT_TRUE(form->SubSystem_Select()->isVisible());
    EXPECT_TRUE(form->IF_THEN_Kommando_Auswahl()->isVisible());
    EXPECT_FALSE(form->WAIT_Kommando_Auswahl()->isVisible());
    EXPECT_TRUE(form->kind_frame("PORT_OUT")->isVisible()); // the THEN part's frame
    EXPECT_EQ(form->TPAN_DevNr()->text(), "7");
    form->hide();

    // An empty caller text keeps the kind; a panel command hides the system row.
    form->Protok_Rueckwaerts_Aufloesung.clear();
    // The same form is shown again, so this checks that the kind is worked out on every show and
    // not only on loading.
    form->show();
    EXPECT_EQ(form->Kommandoart(), "IF_THEN");
    form->hide();
    form->Protok_Rueckwaerts_Aufloesung = "SEND_COMMAND [7] PAGE=1~";
    form->show();
    EXPECT_EQ(form->Kommandoart(), "TPANEL");
    EXPECT_FALSE(form->Form_Top()->isVisible());
    EXPECT_EQ(line(*form), "SEND_COMMAND [7] PAGE=1~");
    form->hide();
}

// A system whose port is of the EIB type has its own output modes: three instead of four, with a
// value or a variable in place of a plain function.
TEST_F(DesignerDialog, EibSystemSwitchesOutputModes)
{
    auto form = make_form();
    form->show();
    // Index 1 is Keller, number 14, because the system before it in systems_ is not listed.
    pick(form->System_Auswahl(0), 1);
    EXPECT_EQ(form->System_Praefix(0), "14_");
    QComboBox* modes = form->COMMAND_MODE();
    ASSERT_EQ(modes->count(), 3);
    EXPECT_EQ(form->PORT_LIST(0)->itemText(0), "EIB-System");
    EXPECT_TRUE(form->Func_Value_Frame()->isVisible());
    EXPECT_FALSE(form->PORT_FuncNr_VV()->isVisible());
    // When no function names can be found, the list holds one placeholder entry instead of being
    // empty.
    EXPECT_EQ(form->PORT_FUNC_NAMES()->item(0)->text(), "<<-keine Funktionen vorhanden->>");
    form->EIB_DATA_Value()->setText("21.5");
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "TO_VAL [14:1] 1 VAL=21.5~");
    // Mode 2 stores into a variable, so the frame that held the value gets a new title and the
    // line ends in VAR= instead of VAL=.
    modes->setCurrentIndex(2);
    EXPECT_EQ(form->Func_Value_Frame()->title(), "in Variable");
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "TO_SETVAR [14:1] 1 VAR=1~");

    // Back to a normal system: four modes, TOTALOFF hides the function frame.
    pick(form->System_Auswahl(0), 0);
    ASSERT_EQ(modes->count(), 4);
    modes->setCurrentIndex(3);
    EXPECT_FALSE(form->Func_Nr_Frame()->isVisible());
    form->Kommando_Syntax_erstellen();
    // This mode has no function number; the blank in front of "~" is still part of the expected
    // line.
    EXPECT_EQ(line(*form), "TOTALOFF [12:1] ~");
    form->hide();
}

// Port 3 is the relay port, so the names come from 12_3.out. With the box ticked, the number is
// taken from a variable at run time and the name list makes way for the variable list.
TEST_F(DesignerDialog, RelayPortAndFunctionByVariable)
{
    auto form = make_form();
    form->show();
    pick(form->PORT_LIST(0), 2);
    EXPECT_EQ(form->Func_Nr_Frame()->title(), "Relais-Nr.");
    QListWidget* functions = form->PORT_FUNC_NAMES();
    ASSERT_EQ(functions->count(), 2);
    EXPECT_EQ(functions->item(0)->text(), "Licht");
    QCheckBox* vv = form->PORT_FuncNr_VV();
    vv->setChecked(true);
    EXPECT_TRUE(form->VARIABL_NO(1)->isVisible());
    EXPECT_FALSE(functions->isVisible());
    // Variables count from 1, so index 6 stands for variable 7.
    form->VARIABL_NO(1)->setCurrentIndex(6);
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "TO_VV [12:3] 7~");
    // A non-relay port unticks the box again.
    pick(form->PORT_LIST(0), 0);
    // The tick must go, or the line for the new port would still be built with TO_VV.
    EXPECT_FALSE(vv->isChecked());
    EXPECT_EQ(form->Func_Nr_Frame()->title(), "Funktion-Nr.");
    form->hide();
}

// A condition and its sub-command may belong to different systems. The main row decides the
// variables to compare, the sub row the macros to run, and the line carries both numbers: [12] for
// the condition and [15] for the macro.
TEST_F(DesignerDialog, ConditionWithSubCommandOfAnotherSystem)
{
    auto form = make_form();
    form->show();
    pick_kind(*form, "IF_THEN");
    pick(form->System_Auswahl(1), 2); // Garten, 15
    EXPECT_EQ(form->System_Praefix(1), "15_");
    QComboBox* sub = form->IF_THEN_Kommando_Auswahl();
    pick(sub, sub->findData("MACRO"));
    EXPECT_TRUE(form->kind_frame("MACRO")->isVisible());
    QListWidget* macros = form->MACRO_NAMES_LIST();
    ASSERT_EQ(macros->count(), 1);
    EXPECT_EQ(macros->item(0)->text(), "Garten aus");                               // the sub row's system
    EXPECT_EQ(form->IF_VAR_Nr(0)->itemText(0), "Raum 1"); // the main row's
    // The click writes the macro's number, 4 from the file name, and not its place in the list.
    Q_EMIT macros->itemClicked(macros->item(0));
    form->IF_VAR_Nr(0)->setCurrentIndex(4);
    // Entry 4 is ">=", which stands between VAL and the number. The sub-command then follows after
    // "!" and is closed by "." before the final "~".
    form->VAL_gr_kl_gl(0)->setCurrentIndex(4);
    form->IF_VAR_Value()->setText("10");
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "IF [12] VAR=5 VAL>=10 !MACRO [15] 4.~");

    // A panel sub-command hides the sub row.
    pick(sub, sub->findData("TPANEL"));
    // A panel is addressed by its own number, so no system needs to be chosen for it.
    EXPECT_FALSE(form->SubSystem_Select()->isVisible());
    form->hide();
}

// The WAIT line is built first and then used as the THEN part of a condition. Its time and its own
// sub-command stay in the fields when the kind changes, which is what makes the insertion
// possible.
TEST_F(DesignerDialog, WaitInsertedIntoConditionThroughTheDialog)
{
    auto form = make_form();
    form->show();
    pick_kind(*form, "WAIT");
    form->WAIT_Time()->setText("15");
    // The time counts in tenths of a second: 15 gives 1.5 seconds.
    EXPECT_EQ(form->WAIT_TimeINsec()->text(), " = 1.5 Sekunde(n)");
    // 15 / 600 is 0.025 minutes, shown with two decimals as .02, not .03, and without a leading
    // zero.
    EXPECT_EQ(form->WAIT_TimeINmin()->text(), " = .02 Minute(n)");
    form->WAIT_Time()->setText("50");
    QComboBox* wsub = form->WAIT_Kommando_Auswahl();
    pick(wsub, wsub->findData("PORT_OUT"));
    form->COMMAND_MODE()->setCurrentIndex(1);
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "WAIT 50 [12] {ON [12:1] 1}~");

    pick_kind(*form, "IF_THEN");
    // Entry 3 compares the clock. Each condition has its own frame, and only the chosen one may be
    // visible.
    form->IF_SELECT()->setCurrentIndex(3);
    EXPECT_TRUE(form->IF_VAR_Frame(3)->isVisible());
    EXPECT_FALSE(form->IF_VAR_Frame(0)->isVisible());
    form->VAL_gr_kl_gl(1)->setCurrentIndex(4);
    form->IF_CLOCK_Hours()->setText("18");
    form->IF_CLOCK_Minutes()->setText("00");
    QCheckBox* insert_wait = form->INSERT_WAIT_in_IF_THEN();
    QCheckBox* insert_if = form->INSERT_IF_THEN_in_WAIT();
    // The two insert options exclude each other, since each kind would otherwise contain the
    // other. The second one is clicked, not just set, so that the dialog reacts as it does to a
    // user.
    insert_if->setChecked(true);
    insert_wait->click();
    EXPECT_FALSE(insert_if->isChecked());
    EXPECT_TRUE(form->LEER_FRAME()->isVisible());
    // The cover lies over the sub-command area, and follows it as the window grows.
    const auto covered = [&] {
        QApplication::processEvents();
        const QRect area(form->Sub_Area()->mapToGlobal(QPoint(0, 0)), form->Sub_Area()->size());
        const QRect cover(form->LEER_FRAME()->mapToGlobal(QPoint(0, 0)), form->LEER_FRAME()->size());
        return cover.contains(area);
    };
    EXPECT_TRUE(covered());
    form->resize(form->width() + 120, form->height() + 90);
    EXPECT_TRUE(covered()) << "the cover stayed where the area was";
    // Switching the condition changes the height of the rows above and so moves the area without
    // any resize of the window.
    for (int i = 0; i < form->IF_SELECT()->count(); ++i) { // rows above the area shown and hidden
        form->IF_SELECT()->setCurrentIndex(i);
        EXPECT_TRUE(covered()) << "the cover stayed where the area was, condition " << i;
    }
    form->IF_SELECT()->setCurrentIndex(3);
    form->Kommando_Syntax_erstellen();
    // The inserted WAIT loses its own "~" and gets the "." that ends a THEN part.
    EXPECT_EQ(line(*form), "IF [12] CLOCK>=1800 !WAIT 50 [12] {ON [12:1] 1}.~");
    insert_wait->click();
    EXPECT_FALSE(form->LEER_FRAME()->isVisible());
    form->hide();
}

// The fields correct their text as it changes, while the function number is corrected only when
// the line is built.
TEST_F(DesignerDialog, FieldsFilterWhatIsTypedAndPanelButtons)
{
    auto form = make_form();
    form->show();
    QLineEdit* macro_nr = form->MACRO_NR();
    macro_nr->clear();
    QTest::keyClicks(macro_nr, "1a2");
    EXPECT_EQ(macro_nr->text(), "12");
    EXPECT_EQ(macro_nr->cursorPosition(), 2);
    // A digit typed in the middle stays there, and the caret goes to the end all the same.
    macro_nr->setCursorPosition(1);
    QTest::keyClicks(macro_nr, "3");
    EXPECT_EQ(macro_nr->text(), "132");
    EXPECT_EQ(macro_nr->cursorPosition(), 3);
    QLineEdit* hex = form->ADD_STR_HexText();
    // Small hex letters become capitals and "g" is dropped.
    QTest::keyClicks(hex, "0d0ag");
    EXPECT_EQ(hex->text(), "0D0A");
    pick_kind(*form, "ADD_STR");
    form->ADD_STR_COMMAND()->setCurrentIndex(1);
    EXPECT_TRUE(hex->isVisible());
    EXPECT_FALSE(form->PORT_LIST(3)->isVisible());
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "ADD_STRING_ADD [12] {0D0A}~");
    // Sending the collected string needs a port, adding to it does not, so the port list appears
    // only for this entry.
    form->ADD_STR_COMMAND()->setCurrentIndex(2);
    EXPECT_TRUE(form->PORT_LIST(3)->isVisible());
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "ADD_STRING_SEND [12:1]~");

    pick_kind(*form, "TPANEL");
    QLineEdit* panel = form->TPAN_DevNr();
    // Input above 32000 is cut down as soon as the text changes.
    panel->setText("40000");
    EXPECT_EQ(panel->text(), "32000");
    // The number for all panels lies above that limit, so the button's value must get past the
    // correction that typed numbers go through.
    form->TPAN_an_alle()->click();
    EXPECT_EQ(panel->text(), "32100");
    form->TPANEL_COMMAND()->setCurrentIndex(3);
    EXPECT_TRUE(form->TPAN_PPL_VALUE_Frame(3)->isVisible());
    EXPECT_FALSE(form->TPAN_PPL_VALUE_Frame(0)->isVisible());
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "SEND_COMMAND [32100] PPALLOFF~");
    form->TPANEL_COMMAND()->setCurrentIndex(1);
    // Takes the value from a variable, which turns PPON into PPON_VV with the variable number
    // behind it.
    form->TPAN_Opt_PAGE(2)->setChecked(true);
    form->TPAN_VAR_NO(1)->setText("17");
    form->sendCom_DEV_Nr(1)->setText("12");
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "SEND_COMMAND [32100] PPON_VV=17 DEV=12~");

    // FUNCTION_NO is set back to 1 by the builder.
    pick_kind(*form, "PORT_OUT");
    // Zero stays in the field until the builder runs, which then writes 1 back into the field
    // itself.
    form->FUNCTION_NO()->setText("0");
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(form->FUNCTION_NO()->text(), "1");
    form->hide();
}

// With no system to choose, the line falls back to number 1 and leaves the port blank, as in
// "[1:]". The lists show placeholders or default names, and building must still work.
TEST_F(DesignerDialog, ProjectWithoutSystemsOrFolder)
{
    // Leaves only the blank record in slot 0, which counts as no system.
    systems_.resize(1);
    auto form = make_form();
    form->Protok_Projekt_LW_Path.clear();
    form->show();
    EXPECT_EQ(form->System_Auswahl(0)->count(), 0);
    QListWidget* macros = form->MACRO_NAMES_LIST();
    ASSERT_EQ(macros->count(), 1);
    EXPECT_EQ(macros->item(0)->text(), "<<-keine Makro Dateien vorhanden->>");
    EXPECT_EQ(form->PORT_FUNC_NAMES()->item(0)->text(), "<<-keine Funktionen vorhanden->>");
    EXPECT_EQ(form->VARIABL_NO(0)->itemText(0), "Variable-No  1");
    EXPECT_EQ(line(*form), "TO [1:] 1~");
    pick_kind(*form, "MACRO");
    form->Kommando_Syntax_erstellen();
    EXPECT_EQ(line(*form), "MACRO [1] 0~");
    form->hide();
}

// Texts are found by record number. A blank record keeps the label from the design, so a partly
// translated file still gives a usable dialog.
TEST_F(DesignerDialog, LanguageFileRelabelsControlsAndListTexts)
{
    QList<QByteArray> records;
    // Every record is 83 bytes long with 80 characters of text; the same length has to be passed
    // when the file is written.
    const auto rec = [](const QString& t) { return RecordWriter(83).text(80, t).bytes(); };
    records << rec("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN");
    // Record 1 is the header, so n is both the record number and the text number.
    for (int n = 2; n <= 700; ++n) {
        QString t;
        if (n == 60) t = "Take";
        if (n == 606) t = "Protocol designer";
        if (n == 609) t = "Run macro";
        if (n == 674) t = "no macro files";
        if (n == 626) t = "Compare clock";
        records << rec(t);
    }
    const QString lang = dir_.filePath("EN.lng");
    ASSERT_TRUE(write_records_file(lang, 83, records));
    // Opened before the form is made and shown, so the new texts are in place when the labels and
    // lists are filled.
    ASSERT_TRUE(Sprachdatei_oeffnen(lang));

    auto form = make_form();
    form->show();
    EXPECT_EQ(form->Kommando_Uebergabe()->text(), "Take");
    EXPECT_EQ(form->Abbrechen()->text(), "Abbrechen"); // blank text: design text stays
    EXPECT_EQ(form->windowTitle(), "Protocol designer");
    // The blank in front is added by the dialog, and so are the arrows around the placeholder text
    // below; neither is in the language file.
    EXPECT_EQ(form->Kommando_Auswahl()->itemText(1), " Run macro");
    EXPECT_EQ(form->IF_SELECT()->itemText(3), "Compare clock");
    pick(form->System_Auswahl(0), 1); // Keller: no macros
    EXPECT_EQ(form->MACRO_NAMES_LIST()->item(0)->text(), "<<-no macro files->>");
    form->hide();
    // The open file belongs neither to the form nor to the fixture. Left open, it would relabel
    // the forms of later tests, which compare German texts.
    Sprachdatei_schliessen();
}

// Every kind, condition and panel command fits the window's design width (nothing is cut off or pushed out),
// and the variable lists keep room for a whole default name.
TEST_F(DesignerDialog, EveryFrameFitsTheDesignWidth)
{
    auto form = make_form();
    form->show();
    const int design_width = twips_to_pixels(11200);
    EXPECT_EQ(form->width(), design_width);
    // Handles pending events first, so the layout has taken in the frames just shown or hidden.
    // The width is checked through the minimum the form asks for, because the actual width would
    // not reveal a frame that is squeezed or cut off.
    const auto fits = [&](const QString& what) {
        QCoreApplication::processEvents();
        EXPECT_LE(form->minimumSizeHint().width(), design_width) << what.toStdString();
        EXPECT_LE(form->layout()->minimumSize().height(), twips_to_pixels(9500)) << what.toStdString();
    };
    for (const CommandKind& k : command_kinds()) {
        pick_kind(*form, k.key);
        fits(QString::fromLatin1(k.key));
    }
    pick_kind(*form, "IF_THEN");
    QComboBox* sub = form->IF_THEN_Kommando_Auswahl();
    // Sub-commands are checked apart from the kinds, since a condition shows its own frame and the
    // sub-command's frame at the same time.
    for (const QString& key : sub_command_keys()) {
        pick(sub, sub->findData(key));
        fits("IF_THEN/" + key);
    }
    // Back to one known sub-command, so the heights of the conditions are measured under equal
    // terms.
    pick(sub, sub->findData("PORT_OUT"));
    QComboBox* conditions = form->IF_SELECT();
    for (int i = 0; i < conditions->count(); ++i) {
        conditions->setCurrentIndex(i);
        fits(QStringLiteral("condition %1").arg(i + 1));
    }
    form->IF_SELECT()->setCurrentIndex(0);
    // Adds a second variable list to the row, which makes it wider than the plain comparison with
    // a number.
    form->IF_Var_VAL_VV()->setChecked(true);
    fits("variable compared with a variable");
    const std::pair<const char*, QComboBox*> variable_lists[] = {{"IF_VAR_Nr(0)", form->IF_VAR_Nr(0)},
                                                                  {"VARIABL_NO(5)", form->VARIABL_NO(5)}};
    // 512 is the highest variable number used here, so its default name is as long as these names
    // get.
    for (const auto& [name, c] : variable_lists)
        EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance("Variable-No  512")) << name;
    pick_kind(*form, "TPANEL");
    QComboBox* panel = form->TPANEL_COMMAND();
    for (int i = 0; i < panel->count(); ++i) {
        panel->setCurrentIndex(i);
        fits(QStringLiteral("panel command %1").arg(i + 1));
    }
    form->hide();
}

// Without a project folder nothing is read, not even from the working folder that holds the same names.
TEST_F(DesignerDialog, EmptyProjectFolderReadsNoFile)
{
    // An empty folder joined with "12_1.out" could become a relative name. Working inside the
    // project folder makes such a read succeed, and its names would then show up in the lists.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    auto form = make_form();
    form->Protok_Projekt_LW_Path.clear();
    form->show();
    // Set back right after loading, so the checks below and later tests run in the usual folder.
    QDir::setCurrent(cwd);
    // The systems come from the caller and the catalogue has its own full path, so both are still
    // there; only what is read from the project folder is missing.
    EXPECT_EQ(form->System_Auswahl(0)->count(), 3);
    EXPECT_EQ(form->PORT_FUNC_NAMES()->item(0)->text(), "<<-keine Funktionen vorhanden->>");
    EXPECT_TRUE(form->PORT_OUT_Hersteller(0)->text().isEmpty());
    EXPECT_EQ(form->MACRO_NAMES_LIST()->item(0)->text(), "<<-keine Makro Dateien vorhanden->>");
    EXPECT_EQ(form->VARIABL_NO(0)->itemText(0), "Variable-No  1");
    EXPECT_EQ(form->IF_VAR_Nr(0)->itemText(0), "Variable-No  1");
    EXPECT_EQ(line(*form), "TO [12:1] 1~");
    form->hide();
}

// The relay, variable, input and radio windows, offscreen.
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "common/atomic_file.h"
#include "common/language.h"
#include "common/records.h"
#include "events_fixture.h"
#include "platform/sound.h"
#include "studio/events/input_events.h"
#include "studio/events/relay_file.h"
#include "studio/events/variable_file.h"
#include "studio/events/ui/event_openers.h"
#include "studio/events/ui/funk_config.h"
#include "studio/events/ui/input_config.h"
#include "studio/events/ui/relais_names.h"
#include "studio/events/ui/variable_name.h"
#include "studio/link/device_link.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace kvl;
using namespace kvl::test;

namespace {

// Drives the editor windows offscreen through their own fields and buttons. Message boxes are
// answered by the script of the fixture, and beeps are counted instead of sounded.
class SystemWindows : public EventsFixture {
protected:
    void SetUp() override
    {
        EventsFixture::SetUp();
        set_beep_handler([this] { ++beeps_; });
    }
    void TearDown() override
    {
        // The handler holds this and is not a member of the fixture, so it has to be taken out
        // before the fixture goes; a later beep would reach a dead object.
        set_beep_handler({});
        EventsFixture::TearDown();
    }

    // Types text at the end of the edit field.
    static void type(QLineEdit* e, const QString& s)
    {
        e->setFocus();
        // Moving the cursor without marking also drops a selection, so the typed text is added to
        // the present text and does not replace it.
        e->end(false);
        QTest::keyClicks(e, s);
    }
    // A character outside ASCII.
    static void type_char(QLineEdit* e, QChar c)
    {
        // The character travels as the text of the event with no key code of its own, so the field
        // handles it like typed input.
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QString relay_file() const { return project("12_9.out"); }

    int beeps_ = 0;
};

QStringList items(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Relay names

TEST_F(SystemWindows, RelayNamesAreEditedAndWritten)
{
    KVL_Studio_RelaisNames f(ctx_);
    f.set_RelaisCount("3");
    f.set_RelaisFile(relay_file());
    // The count and the file are set before the window is shown; the list filled from them is
    // there after activate().
    f.Uebergabe_DevNr = 12;
    activate(f);
    EXPECT_EQ(items(f.name_list()), (QStringList{"Relais 1", "Relais 2", "Relais 3"}));
    EXPECT_EQ(f.edit_field()->text(), "Relais 1");

    // 30 characters at most: the 31st beeps and is refused.
    type(f.edit_field(), QString(22, 'x'));
    // "Relais 1" has 8 characters and 22 more make exactly 30, the width of the name field in the
    // file. The last one allowed must not beep.
    EXPECT_EQ(f.edit_field()->text().size(), 30);
    EXPECT_EQ(beeps_, 0);
    type(f.edit_field(), "y");
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(f.edit_field()->text(), "Relais 1" + QString(22, 'x'));

    // Enter stores the trimmed text and moves on; on the last entry it stays.
    f.edit_field()->setText("  Licht Flur ");
    // Return takes the text from the edit field into the list and goes to the next entry. Nothing
    // is written to the file yet.
    key(f.edit_field(), Qt::Key_Return);
    EXPECT_EQ(f.current_entry(), 1);
    // Entries count from 0, so this is the third and last relay, which has no next entry to go to.
    f.select_entry(2);
    f.edit_field()->setText("Pumpe");
    key(f.edit_field(), Qt::Key_Enter);
    EXPECT_EQ(f.current_entry(), 2);
    EXPECT_EQ(items(f.name_list()), (QStringList{"Licht Flur", "Relais 2", "Pumpe"}));
    // Return must not reach the default button of the dialog, or the first name entered would
    // already close the window.
    EXPECT_TRUE(f.isVisible()); // Enter is not OK

    QTest::mouseClick(f.ok_button(), Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(read_relay_names(relay_file(), 3).names, (QStringList{"Licht Flur", "Relais 2", "Pumpe"}));
    // One header and three rows.
    EXPECT_EQ(record_count(relay_file(), 273), 4);
}

TEST_F(SystemWindows, RelayCloseBoxDiscards)
{
    ASSERT_TRUE(write_relay_names(relay_file(), {"A", "B"}, false).ok());
    const QByteArray before = read_file_bytes(relay_file());
    KVL_Studio_RelaisNames f(ctx_);
    f.set_RelaisCount("2");
    f.set_RelaisFile(relay_file());
    activate(f);
    EXPECT_EQ(f.file_kind(), RelayFileKind::Relay);
    f.edit_field()->setText("C");
    // The name is confirmed and stands in the list, so the unchanged file shows that only OK
    // writes.
    key(f.edit_field(), Qt::Key_Return);
    f.close();
    EXPECT_EQ(read_file_bytes(relay_file()), before);
}

TEST_F(SystemWindows, RelayFileOfAnotherKindIsReplacedOnlyAfterTheQuestion)
{
    // At 620 bytes the file is long enough for a header, so its content and not its length makes
    // it foreign.
    const QByteArray foreign = QByteArray("IR codes, not relays") + QByteArray(600, '#');
    ASSERT_TRUE(write_file_bytes(relay_file(), foreign));
    KVL_Studio_RelaisNames f(ctx_);
    f.set_RelaisCount("2");
    f.set_RelaisFile(relay_file());
    activate(f);
    EXPECT_EQ(f.file_kind(), RelayFileKind::Foreign);
    EXPECT_EQ(items(f.name_list()), (QStringList{"Relais 1", "Relais 2"}));

    // The answer is laid down before the click, as the question is asked inside it. The text is
    // only a part of the question that must occur in it.
    script().expect_question("Funktionsdatei ersetzen", QMessageBox::No);
    f.ok_button()->click();
    // No leaves the file as it was and the window open, so the next OK asks again.
    EXPECT_EQ(read_file_bytes(relay_file()), foreign);
    EXPECT_TRUE(f.isVisible());

    script().expect_question("keine Relais-Datei", QMessageBox::Yes);
    f.ok_button()->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const RelayNames r = read_relay_names(relay_file(), 2);
    EXPECT_EQ(r.kind, RelayFileKind::Relay);
    EXPECT_EQ(r.names, (QStringList{"Relais 1", "Relais 2"}));
    // One header and two rows: the foreign file is replaced as a whole and not overwritten from
    // its start.
    EXPECT_EQ(QFileInfo(relay_file()).size(), 3 * 273); // the old bytes behind are gone
}

TEST_F(SystemWindows, RelayWriteFailureSaysSoAndStaysOpen)
{
    KVL_Studio_RelaisNames f(ctx_);
    f.set_RelaisCount("1");
    // The folders do not exist, so the write fails without any help from the test.
    f.set_RelaisFile(project("kein/Ordner/12_9.out"));
    activate(f);
    script().expect_message("konnte nicht gespeichert werden");
    f.ok_button()->click();
    EXPECT_TRUE(f.isVisible());
}

// Every window of this kind: a failed write names its reason, the window stays open with the
// edits, and OK writes them once the disk takes them again.
TEST_F(SystemWindows, FailedSavesSayWhyAndKeepTheEdits)
{
    // The returned object makes atomic writes fail for as long as it lives, with a reason the test
    // can find again in the message.
    const auto failing = [] {
        return std::make_unique<ScopedAtomicWriteSeam>([](QIODevice&, const QByteArray&, QString* error) {
            *error = QStringLiteral("Datenträger voll");
            return false;
        });
    };
    const auto save_fails_then_works = [&](QDialog& f, QPushButton* ok) {
        {
            // The seam ends with this block, so the second click on OK writes normally.
            const auto seam = failing();
            script().expect_message("Datenträger voll");
            ok->click();
        }
        // A failure here returns from the lambda only; the checks after the call still run.
        ASSERT_TRUE(script().all_used()) << script().unused().toStdString();
        // The same box must hold both the general sentence and the reason that was expected above.
        EXPECT_TRUE(script().seen().last().text.contains("konnte nicht gespeichert werden"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_NE(f.result(), QDialog::Accepted);
        // No edit is made in between, so what reaches the file now was kept by the window through
        // the failed save.
        ok->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    };

    {
        KVL_Studio_RelaisNames f(ctx_);
        f.set_RelaisCount("2");
        f.set_RelaisFile(relay_file());
        activate(f);
        f.edit_field()->setText("Licht");
        key(f.edit_field(), Qt::Key_Return);
        save_fails_then_works(f, f.ok_button());
        EXPECT_EQ(read_relay_names(relay_file(), 2).names, (QStringList{"Licht", "Relais 2"}));
    }
    {
        KVL_Studio_VariableName f(ctx_);
        f.set_VariableCount("3");
        activate(f);
        f.edit_field()->setText("Helligkeit");
        key(f.edit_field(), Qt::Key_Return);
        save_fails_then_works(f, f.ok_button());
        // There was no file before, so the other two names are written as defaults and only the
        // first was typed.
        EXPECT_EQ(read_variable_names(project("12_VARI.DAT")).value(0), "Helligkeit");
    }
    {
        KVL_Studio_Input_config f(ctx_);
        f.IMAC_Push_Count = 8;
        f.IMAC_Release_Count = 8;
        f.IMAC_DeviceNumber = 12;
        ASSERT_TRUE(f.load());
        activate(f);
        // Input 1 is selected on opening, so the text lands in its closing row, which is rows[0]
        // of the file read back.
        type(f.close_box(), "MACRO [12] 1~");
        save_fails_then_works(f, f.ok_button());
        const Result<MacroFileContent> c = read_macro_file(project("12_INPUT.mac"));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->rows[0].command(), "MACRO [12] 1~");
    }
    {
        KVL_Studio_Funk_config f(ctx_);
        f.FMAC_Push_Count = 128;
        f.FMAC_Release_Count = 128;
        f.FMAC_DeviceNumber = 12;
        ASSERT_TRUE(f.load());
        activate(f);
        // Here too the first key is selected: remote 1, key 1, press row 1.
        type(f.close_box(), "PRESS 1:1~");
        save_fails_then_works(f, f.ok_button());
        const Result<MacroFileContent> c = read_macro_file(project("12_FUNK.mac"));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->rows[0].command(), "PRESS 1:1~");
    }
}

// ---------------------------------------------------------------------------------------------
// Variable names

TEST_F(SystemWindows, VariableNamesEditJumpAndSave)
{
    KVL_Studio_VariableName f(ctx_);
    f.set_VariableCount("256");
    activate(f);
    ASSERT_EQ(f.name_list()->count(), 256);
    // The list counts from 0 and the names from 1, so item 6 is variable 7.
    EXPECT_EQ(f.name_list()->item(6)->text(), "Variable-No  7");
    EXPECT_EQ(f.akt_ListNo_Label()->text(), "1");

    // Jumps: 200 is there, 450 is beyond the count and does nothing.
    QTest::mouseClick(f.jump_button(2), Qt::LeftButton);
    // The label shows 200 for entry 199, as it counts from 1 like the names.
    EXPECT_EQ(f.current_entry(), 199);
    EXPECT_EQ(f.akt_ListNo_Label()->text(), "200");
    QTest::mouseClick(f.jump_button(10), Qt::LeftButton);
    // A target beyond the count is ignored and not cut to the last entry, so the selection stays
    // at 199.
    EXPECT_EQ(f.current_entry(), 199);
    f.jump(9); // 350
    EXPECT_EQ(f.current_entry(), 199);
    f.jump(0);
    EXPECT_EQ(f.current_entry(), 0);

    // 60 characters at most; characters without a CP1252 code become "?".
    f.edit_field()->clear();
    type(f.edit_field(), "Temperatur ");
    type_char(f.edit_field(), QChar(0x0142)); // l with stroke
    type_char(f.edit_field(), QChar(0x00fc)); // ü
    type_char(f.edit_field(), QChar(0x20ac)); // €
    // The letter U+0142 has no CP1252 code and becomes "?". The umlaut and the euro sign have one
    // and stay.
    EXPECT_EQ(f.edit_field()->text(), QString("Temperatur ?ü€"));
    // 11 characters for "Temperatur " with its blank, 3 special ones and 46 more make exactly 60,
    // which is still accepted.
    type(f.edit_field(), QString(46, 'z'));
    EXPECT_EQ(f.edit_field()->text().size(), 60);
    EXPECT_EQ(beeps_, 0);
    type(f.edit_field(), "!");
    // The 61st character beeps once and changes nothing in the field.
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(f.edit_field()->text().size(), 60);
    key(f.edit_field(), Qt::Key_Return);
    EXPECT_EQ(f.akt_ListNo_Label()->text(), "2");

    // Typed but not confirmed: does not reach the list.
    f.edit_field()->setText("nicht bestätigt");
    QTest::mouseClick(f.ok_button(), Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const QStringList saved = read_variable_names(project("12_VARI.DAT"));
    ASSERT_EQ(saved.size(), 256);
    // Each character takes one CP1252 byte, so 60 characters fill the 60-byte record and nothing
    // is cut off.
    EXPECT_EQ(saved[0], QString("Temperatur ?ü€") + QString(46, 'z'));
    EXPECT_EQ(saved[1], "Variable-No  2");
    EXPECT_EQ(saved[255], "Variable-No  256");
}

TEST_F(SystemWindows, VariableFileOfAnotherLengthShowsItsNames)
{
    ASSERT_TRUE(VARI_Datei_speichern(project("12_VARI.DAT"), {"Eins", "Zwei", "Drei", "Vier"}).ok());
    KVL_Studio_VariableName f(ctx_);
    f.set_VariableCount("3");
    activate(f);
    EXPECT_EQ(items(f.name_list()), (QStringList{"Eins", "Zwei", "Drei"}));
    f.select_entry(2);
    key(f.edit_field(), Qt::Key_Return); // Enter on the last entry stays
    EXPECT_EQ(f.current_entry(), 2);
    f.ok_button()->click();
    // The window knew three names, and the fourth stays in the file because the variable write
    // keeps records behind its count.
    EXPECT_EQ(read_variable_names(project("12_VARI.DAT")), (QStringList{"Eins", "Zwei", "Drei", "Vier"}));
}

TEST_F(SystemWindows, VariableImportChecksTheLength)
{
    const QString other = dir_.filePath("Anderes_VARI.DAT");
    ASSERT_TRUE(VARI_Datei_speichern(other, {"a", "b"}).ok());
    KVL_Studio_VariableName f(ctx_);
    f.set_VariableCount("3");
    activate(f);
    // The steps are expected in this order: first the file dialog returns the path, then the
    // message refuses the file, which has two records for a count of 3.
    script().expect_file("Variablen Datei laden", other).expect_message(" Variablen-Datei fehlerhaft !!");
    f.import_button()->click();
    // A refused import must leave the list alone, not fill it with the two names the file does
    // have.
    EXPECT_EQ(items(f.name_list()), (QStringList{"Variable-No  1", "Variable-No  2", "Variable-No  3"}));

    ASSERT_TRUE(VARI_Datei_speichern(other, {"a", "b", "c"}).ok());
    script().expect_file("Variablen Datei laden", other);
    f.import_button()->click();
    // A good import fills the list only. Until OK, the project has no variable file.
    EXPECT_EQ(items(f.name_list()), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(QFileInfo::exists(project("12_VARI.DAT")));  // only OK writes
    script().expect_file("Variablen Datei laden", QString()); // cancelled: nothing
    f.import_button()->click();
    f.close();
    EXPECT_FALSE(QFileInfo::exists(project("12_VARI.DAT")));
}

// ---------------------------------------------------------------------------------------------
// Input and radio events

TEST_F(SystemWindows, UnsuitableCountsShowTheMessageAndNoEditor)
{
    int editors = 0;
    // Should an editor open after all, it is closed again and counted.
    QTimer watch;
    // The timer also fires in the event loop of a modal window. An editor opened by mistake is
    // thus closed and does not hold up the test.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* w = QApplication::activeModalWidget()) {
            ++editors;
            w->close();
        }
    });
    watch.start(20);
    script().expect_message("Konfigurationsdaten in Datei: KVL_List.dev fehlerhaft !!");
    // 12 inputs are refused because only 8 and 16 are allowed; below, 64 radio keys are refused
    // because it must be 128.
    EXPECT_FALSE(open_input_events(ctx_, nullptr, 12, 12, 12));
    script().expect_message("Konfigurationsdaten in Datei: KVL_List.dev fehlerhaft !!");
    EXPECT_FALSE(open_radio_events(ctx_, nullptr, 12, 64, 64));
    EXPECT_EQ(editors, 0);
    // Exactly one message for each call, and no further box.
    EXPECT_EQ(script().seen().size(), 2);
}

TEST_F(SystemWindows, InputsAreEditedClearedAndSaved)
{
    KVL_Studio_Input_config f(ctx_);
    f.IMAC_Push_Count = 8;
    f.IMAC_Release_Count = 24; // more than the rows: clearing and the header use the 16 rows
    f.IMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    activate(f);
    EXPECT_TRUE(f.key_button(8)->isVisible());
    // The window has buttons for 16 inputs and hides those beyond the count.
    EXPECT_FALSE(f.key_button(9)->isVisible());
    EXPECT_FALSE(f.Backgrd_16()->isVisible());
    EXPECT_EQ(f.select_label()->text(), "1");

    QTest::mouseClick(f.key_button(3), Qt::LeftButton);
    EXPECT_EQ(f.select_label()->text(), "3");
    type(f.close_box(), "  SETVAR [12] VAR=3 VAL=1~  ");
    type(f.open_box(), "SETVAR [12] VAR=3 VAL=0~");
    // The row gets the text trimmed while it is being typed, without Enter or a change of the
    // input.
    EXPECT_EQ(f.rows().line(3), "SETVAR [12] VAR=3 VAL=1~");
    EXPECT_EQ(f.rows().length(3), 24);
    // With 8 inputs, input 3 opens in row 8 + 3 = 11.
    EXPECT_EQ(f.rows().line(11), "SETVAR [12] VAR=3 VAL=0~");
    QTest::mouseClick(f.key_button(1), Qt::LeftButton);
    EXPECT_TRUE(f.close_box()->text().isEmpty());
    // Going to another input and back fills the box from the row, which is why the trimmed text
    // shows now.
    QTest::mouseClick(f.key_button(3), Qt::LeftButton);
    EXPECT_EQ(f.close_box()->text(), "SETVAR [12] VAR=3 VAL=1~");

    script().expect_question("Alle Ereignisse wirklich löschen ?", QMessageBox::No);
    // No keeps all rows; only Yes clears them.
    f.clear_button()->click();
    EXPECT_EQ(f.rows().line(3), "SETVAR [12] VAR=3 VAL=1~");
    script().expect_question("Alle Ereignisse wirklich löschen ?", QMessageBox::Yes);
    f.clear_button()->click();
    EXPECT_FALSE(f.rows().any());
    // Clearing also goes back to input 1, so the line typed next belongs to that input.
    EXPECT_EQ(f.select_label()->text(), "1");

    type(f.open_box(), "MACRO [12] 8~");
    f.ok_button()->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const QString file = project("12_INPUT.mac");
    // 16 rows and the header: the release count of 24 does not make the file longer.
    EXPECT_EQ(record_count(file, 273), 17);
    const Result<MacroFileContent> c = read_macro_file(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->header.Zeilenanzahl, 16);
    // Input 1 opens in row 8 + 1 = 9, which is index 8 in the rows read back.
    EXPECT_EQ(c->rows[8].command(), "MACRO [12] 8~");
}

TEST_F(SystemWindows, SixteenInputsAndTheFileOnOpening)
{
    EventRows rows(32);
    // The last closing and the last opening row: 16 inputs close in rows 1 to 16 and open in 17 to
    // 32.
    rows.set_line(16, "CLOSE 16~");
    rows.set_line(32, "OPEN 16~");
    ASSERT_TRUE(IMAC_Datei_speichern(project("12_Input.mac"), rows).ok()); // found without case
    KVL_Studio_Input_config f(ctx_);
    f.IMAC_Push_Count = 16;
    f.IMAC_Release_Count = 16;
    f.IMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    activate(f);
    EXPECT_TRUE(f.key_button(16)->isVisible());
    EXPECT_TRUE(f.Backgrd_16()->isVisible());
    // With 16 inputs the second block of keys needs room, so the check box has to lie below it.
    // mapTo() gives the key's position in the window, which can be compared with y().
    EXPECT_GT(f.simulation_check()->y(), f.key_button(9)->mapTo(&f, QPoint(0, 0)).y());
    f.key_button(16)->click();
    EXPECT_EQ(f.close_box()->text(), "CLOSE 16~");
    EXPECT_EQ(f.open_box()->text(), "OPEN 16~");

    // Abbrechen and the close box write nothing.
    type(f.close_box(), " X");
    // The typed text is already in the rows of the window, so the unchanged file shows that
    // cancelling does not write them.
    f.cancel_button()->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EventRows back(32);
    ASSERT_TRUE(IMAC_Datei_laden(project("12_Input.mac"), back));
    EXPECT_EQ(back.line(16), "CLOSE 16~");
}

TEST_F(SystemWindows, DesignerButtonsFillTheBoxesAndTheDesignerIsUnloaded)
{
    StudioDesigner designer([] { return std::vector<SYS_Datensatz>(1); }, QString());
    ctx_.designer = &designer;
    KVL_Studio_Input_config f(ctx_);
    f.IMAC_Push_Count = 8;
    f.IMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    activate(f);
    // The blanks and the small letters show what is handed to the designer: the text is trimmed
    // but otherwise left as typed.
    f.open_box()->setText("  macro [12] 1 ");
    bool shown = false;
    on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* d) {
            EXPECT_EQ(d->Protok_Rueckwaerts_Aufloesung, "macro [12] 1");
            // The limit is the width of the line field in an event row, so a longer line could not
            // be stored.
            EXPECT_EQ(d->Protok_Max_Zeichen_Laenge, 230);
            EXPECT_EQ(d->Protok_Projekt_LW_Path, folders_.Projekt_Ordner);
            // The result comes back through this field, and hiding the form ends the modal call.
            // The blanks around it must not reach the box.
            d->Protok_Syntax_Rueckgabe = " MACRO [12] 2~ ";
            d->hide();
        },
        &shown);
    // Button 1 serves the opening line and button 0 the closing line.
    QTest::mouseClick(f.designer_button(1), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.open_box()->text(), "MACRO [12] 2~");
    // Setting the box also fills the row: input 1 of 8 opens in row 8 + 1 = 9.
    EXPECT_EQ(f.rows().line(9), "MACRO [12] 2~");
    EXPECT_EQ(f.focusWidget(), f.designer_button(1));

    // The form is hidden without a result this time. The box must stay empty and not receive the
    // line returned by the call before.
    on_next_modal<Protokoll_Main_Form>([](Protokoll_Main_Form* d) { d->hide(); }); // cancelled
    f.designer_button(0)->click();
    EXPECT_TRUE(f.close_box()->text().isEmpty());

    designer.form().Protok_Rueckwaerts_Aufloesung = "left over";
    designer.form().show();
    f.close();
    // Asked before form() is used again, because that call loads a new designer and exists() would
    // then be true.
    EXPECT_FALSE(designer.exists()); // unloaded: the next use loads it afresh
    EXPECT_FALSE(designer.form().isVisible());
    // The text set before closing is gone, so this is a new form and not the old one hidden.
    EXPECT_TRUE(designer.form().Protok_Rueckwaerts_Aufloesung.isEmpty());
}

TEST_F(SystemWindows, RadioRemotesKeysAndClearing)
{
    EventRows rows(kRadioRows);
    // Each row holds its own number, so the text in a box tells which row it came from.
    for (int r = 1; r <= kRadioRows; ++r)
        rows.set_line(r, QStringLiteral("L%1~").arg(r));
    ASSERT_TRUE(FMAC_Datei_speichern(project("12_FUNK.mac"), rows).ok());
    KVL_Studio_Funk_config f(ctx_);
    f.FMAC_Push_Count = 128;
    f.FMAC_Release_Count = 128;
    f.FMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    activate(f);
    EXPECT_EQ(f.selected_remote(), 1);
    EXPECT_EQ(f.close_box()->text(), "L1~");
    // Remote 1, key 1 is released in row 1 + 128 = 129.
    EXPECT_EQ(f.open_box()->text(), "L129~");

    QTest::mouseClick(f.remote_button(2), Qt::LeftButton);
    QTest::mouseClick(f.key_button(5), Qt::LeftButton);
    EXPECT_EQ(f.select_label()->text(), "5");
    // Remote 2, key 5 is number 32 + 5 = 37, and its release row is 37 + 128 = 165.
    EXPECT_EQ(f.close_box()->text(), "L37~");
    EXPECT_EQ(f.open_box()->text(), "L165~");
    EXPECT_TRUE(f.remote_button(2)->styleSheet().contains("#ffc0c0"));
    EXPECT_TRUE(f.remote_button(1)->styleSheet().contains("#ffffff"));
    EXPECT_TRUE(f.key_button(5)->styleSheet().contains("#ff0000"));
    // Only the selected key is red; the others keep the colour that belongs to their number.
    EXPECT_TRUE(f.key_button(6)->styleSheet().contains(KVL_Studio_Funk_config::key_colour(6).name()));
    EXPECT_EQ(KVL_Studio_Funk_config::key_colour(7), QColor(0xc0, 0xff, 0xff));
    EXPECT_EQ(KVL_Studio_Funk_config::key_colour(26), QColor(0xff, 0xe0, 0xc0));
    EXPECT_EQ(KVL_Studio_Funk_config::key_colour(27), QColor(Qt::white));
    f.close_box()->setText("  PRESS 2:5~ ");
    EXPECT_EQ(f.rows().line(37), "PRESS 2:5~");

    // The selected remote only.
    f.select_remote(3);
    script().expect_question("FB wirklich löschen ?", QMessageBox::Yes);
    f.clear_remote_button()->click();
    // Clearing goes back to key 1 but stays on the remote.
    EXPECT_EQ(f.selected_key(), 1);
    EXPECT_EQ(f.selected_remote(), 3);
    EXPECT_TRUE(f.rows().line(65).isEmpty());
    // Row 224 is the last release row of remote 3. Rows 64, 97 and 225 border on its two ranges
    // and must keep their lines.
    EXPECT_TRUE(f.rows().line(224).isEmpty());
    EXPECT_EQ(f.rows().line(64), "L64~");
    EXPECT_EQ(f.rows().line(97), "L97~");
    EXPECT_EQ(f.rows().line(225), "L225~");

    script().expect_question("Alle Ereignisse wirklich löschen ?", QMessageBox::Yes);
    f.clear_button()->click();
    EXPECT_FALSE(f.rows().any());
    // Clearing everything does not change the remote either.
    EXPECT_EQ(f.selected_remote(), 3);
    f.ok_button()->click();
    EXPECT_FALSE(QFileInfo::exists(project("12_FUNK.mac"))); // every row empty: the file goes
}

TEST_F(SystemWindows, ReceivedCodesSelectTheirKeyTickByTick)
{
    Schnittstellen_Parameter params;
    // The link is never connected; distribute_chunk() hands it text as if it had been received.
    // This runs the receive states without a socket.
    DeviceLink link(params, ini_);
    link.set_timers_running(false);
    ctx_.link = &link;
    KVL_Studio_Funk_config f(ctx_);
    f.FMAC_Push_Count = 128;
    f.FMAC_DeviceNumber = 12;
    ASSERT_TRUE(f.load());
    f.RF_Code_Timer()->stop(); // the ticks by hand
    activate(f);
    // Light 0 stands for waiting and light 1 for taking codes; only state 2 changes from one to
    // the other.
    EXPECT_TRUE(f.ampel(0)->isVisible());
    EXPECT_FALSE(f.ampel(1)->isVisible());
    EXPECT_FALSE(f.RF_Image()->isVisible());

    f.rf_code_tick();
    EXPECT_EQ(f.receive_state(), 0);
    link.distribute_chunk("RFCODE=ON\r\n");
    f.rf_code_tick();
    EXPECT_EQ(f.receive_state(), 1);
    EXPECT_TRUE(f.ampel(0)->isVisible());
    // The confirmation stays in the receive text. The next tick goes on to state 2 whatever stands
    // there.
    EXPECT_EQ(link.RF_Empfangstext(), "RFCODE=ON\r\n"); // not emptied
    f.rf_code_tick();
    EXPECT_EQ(f.receive_state(), 2);
    EXPECT_FALSE(f.ampel(0)->isVisible());
    EXPECT_TRUE(f.ampel(1)->isVisible());
    EXPECT_FALSE(f.request_button()->isVisible());

    link.distribute_chunk("RFBUTTONCODE=160\r\n");
    f.rf_code_tick();
    // 160 lies above 128, so it folds back to 160 - 128 = 32, which is remote 1, key 32.
    EXPECT_EQ(f.selected_remote(), 1);
    EXPECT_EQ(f.selected_key(), 32);
    EXPECT_TRUE(f.RF_Image()->isVisible());
    // In state 2 a code is taken out of the receive text, or the next tick would see the same code
    // again.
    EXPECT_TRUE(link.RF_Empfangstext().isEmpty());
    f.rf_code_tick(); // one tick per code
    EXPECT_FALSE(f.RF_Image()->isVisible());

    // Code 0 is a received code without a key: the image shows and the text is emptied, but the
    // selection stays on key 32.
    link.distribute_chunk("RFBUTTONCODE=0\r\n");
    f.rf_code_tick();
    EXPECT_EQ(f.selected_key(), 32);
    EXPECT_TRUE(f.RF_Image()->isVisible());
    EXPECT_TRUE(link.RF_Empfangstext().isEmpty());
    f.close();
    EXPECT_TRUE(link.Sende_Puffer().isEmpty()); // the link is down: no RFCODEOFF
}

TEST_F(SystemWindows, LanguageTextsRelabelTheWindows)
{
    const QString lng = dir_.filePath("Test.lng");
    // The numbers are the text numbers the windows ask for. Texts left out here, such as 61 for
    // cancelling, must fall back to the built-in ones.
    ASSERT_TRUE(write_file_bytes(lng, language_file_bytes({{155, "Relay names"},
                                                           {156, "describing names"},
                                                           {166, "System variables"},
                                                           {168, "Load a variable file"},
                                                           {256, "Configure inputs"},
                                                           {298, "Contact closes"},
                                                           {143, "Configure radio"},
                                                           {888, "Radio receive help"},
                                                           {150, "Designer help"},
                                                           {957, "Simulate"},
                                                           {889, "Print"},
                                                           {60, "OK"}},
                                                          QStringLiteral("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN"),
                                                          1000)));
    // The texts are opened before the windows are made, as their labels are checked right after
    // construction.
    ASSERT_TRUE(Sprachdatei_oeffnen(lng));
    {
        KVL_Studio_RelaisNames r(ctx_);
        EXPECT_EQ(r.windowTitle(), "Relay names");
        EXPECT_EQ(r.print_action()->text(), "Print");
        EXPECT_EQ(r.ok_button()->text(), "OK");
        KVL_Studio_VariableName v(ctx_);
        EXPECT_EQ(v.windowTitle(), "System variables");
        EXPECT_EQ(v.import_button()->toolTip(), "Load a variable file");
        KVL_Studio_Input_config i(ctx_);
        EXPECT_EQ(i.windowTitle(), "Configure inputs");
        EXPECT_EQ(i.designer_button(1)->text(), "Designer help");
        EXPECT_EQ(i.simulation_check()->text(), "Simulate");
        EXPECT_EQ(i.cancel_button()->text(), "Abbrechen"); // no text 61: the built-in one
        KVL_Studio_Funk_config f(ctx_);
        EXPECT_EQ(f.windowTitle(), "Configure radio");
        EXPECT_EQ(f.request_button()->text(), "Radio receive help");
        // The table has no text for this button, so it keeps its built-in label.
        EXPECT_EQ(f.clear_remote_button()->text(), "nur gewählte FB löschen");
    }
    // The open language file is not tied to a window, so it is closed here; otherwise later tests
    // would see the English labels.
    Sprachdatei_schliessen();
}

// ---------------------------------------------------------------------------------------------
// A received project whose variable file is a link to a file outside it

namespace {
// The variable file of the project is a symbolic link to a file in a second temporary folder. The
// tests check that its bytes neither reach the project nor change.
class HostileVariableSave : public SystemWindows {
protected:
    // 12_VARI.DAT leads to a file outside the project: three records and a tail.
    QByteArray link_variable_file()
    {
        // 3 * 60 + 8 = 188 bytes: three full records of one repeated letter each, then a tail. A
        // short run of a letter is enough to recognise any of them in a written file.
        const QByteArray outside_bytes = QByteArray(60, 'S') + QByteArray(60, 'E') + QByteArray(60, 'C') + "RET TAIL";
        EXPECT_TRUE(write_file_atomic(outside_.filePath("id_rsa"), outside_bytes).ok());
        // EXPECT is used because the function returns a value. The bytes go back to the test for
        // comparing at the end.
        EXPECT_TRUE(QFile::link(outside_.filePath("id_rsa"), project("12_VARI.DAT")));
        return outside_bytes;
    }
    static void expect_no_outside_bytes(const QByteArray& written)
    {
        for (const char* piece : {"SSSSS", "EEEEE", "CCCCC", "RET TAIL"})
            EXPECT_FALSE(written.contains(piece)) << piece;
    }
    QTemporaryDir outside_;
};
} // namespace

TEST_F(HostileVariableSave, TheEditorNeitherShowsNorSavesWhatTheLinkLeadsTo)
{
    const QByteArray outside_bytes = link_variable_file();
    auto script = std::make_shared<ScriptedResponder>();
    // The message must name both the link and its target, so the user learns why the names are not
    // shown.
    script->expect_message(project("12_VARI.DAT") + QStringLiteral(": ein symbolischer Verweis auf ") + outside_.filePath("id_rsa"));
    // The responder is in place before the window is made, so the message finds its answer
    // whenever the window reads the file.
    ScopedResponder responder(script);
    KVL_Studio_VariableName f(ctx_);
    f.set_VariableCount("2");
    activate(f);
    // The names are the defaults, as for a missing file, and not the letters from the linked file.
    EXPECT_EQ(items(f.name_list()), (QStringList{"Variable-No  1", "Variable-No  2"}));
    f.select_entry(1);
    f.edit_field()->setText("Licht");
    key(f.edit_field(), Qt::Key_Return);
    f.ok_button()->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // The project holds its own file now; what the link led to is untouched.
    EXPECT_FALSE(QFileInfo(project("12_VARI.DAT")).isSymLink());
    const QByteArray written = read_file_bytes(project("12_VARI.DAT"));
    // 2 * 60 = 120 bytes. The usual rule that records behind the count are kept must not apply
    // here, or the third record and the tail would be copied in.
    EXPECT_EQ(written.size(), 2 * VARI_Satz::kSize);
    expect_no_outside_bytes(written);
    EXPECT_EQ(read_variable_names(project("12_VARI.DAT")), (QStringList{"Variable-No  1", "Licht"}));
    // Writing through the link would have changed this file, so the write must replace the link
    // itself.
    EXPECT_EQ(read_file_bytes(outside_.filePath("id_rsa")), outside_bytes);
}

TEST_F(HostileVariableSave, NamingOneVariableStartsFromTheDefaults)
{
    const QByteArray outside_bytes = link_variable_file();
    // The same rule without an editor: the link counts as no file, four defaults are made and the
    // second one is replaced.
    ASSERT_TRUE(VARI_Name_setzen(project("12_VARI.DAT"), 4, 2, "Dimmer").ok());
    const QByteArray written = read_file_bytes(project("12_VARI.DAT"));
    expect_no_outside_bytes(written);
    EXPECT_EQ(read_variable_names(project("12_VARI.DAT")),
              (QStringList{"Variable-No  1", "Dimmer", "Variable-No  3", "Variable-No  4"}));
    EXPECT_EQ(read_file_bytes(outside_.filePath("id_rsa")), outside_bytes);
}

// The response-table editor offscreen: file commands, the close question, the entry fields and
// their keys, take-over and the row commands.
#include "bidi_fixture.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "common/language.h"
#include "studio/response_eib/ui/bidi_analysis.h"
#include "studio/response_eib/ui/bidi_strip.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>

using namespace kvl;
using namespace kvl::test;

namespace {

class BidiEditor : public BidiFixture {
protected:
    static QLineEdit* field(BIDI_MainForm& w, RinField::Kind kind, int index = 0)
    {
        return w.analysis()->field({kind, index});
    }

    // A valid level 1 typed into the fields.
    static void fill_level1(BIDI_MainForm& w, const QString& name = {})
    {
        w.name_box()->setText(name);
        field(w, RinField::FirstCheck)->setText(QStringLiteral("06"));
        field(w, RinField::Pos1)->setText(QStringLiteral("1"));
    }

    static QColor text_colour(QLineEdit* e) { return e->palette().color(QPalette::Text); }
};

const QColor kRed(0xff, 0, 0);
const QColor kGreen(0, 0x80, 0);

} // namespace

TEST_F(BidiEditor, HandOverAndTheThreeSaves)
{
    write_table(project("12_3.in"), 3);
    auto w = window();
    w->RIN_LWPathFile_Uebergabe = project("12_3.in");
    activate(*w);
    EXPECT_EQ(w->caption(), project("12_3.in"));
    EXPECT_TRUE(w->RIN_LWPathFile_Uebergabe.isEmpty());
    EXPECT_EQ(w->maker_box()->text(), "Acme");
    EXPECT_EQ(w->info_box()->toPlainText(), "Info");
    EXPECT_EQ(w->name_box()->text(), "Zeile 1"); // row 1 in the entry fields
    EXPECT_EQ(w->syntax_box()->text(), "MACRO [12] 1~");
    EXPECT_EQ(w->analysis()->shown_level(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->maker_box());
    EXPECT_FALSE(w->changed());

    // "in Datei" after the port file: a new library file under the automatic name.
    script().expect_message(QStringLiteral("automatisch generiert und gespeichert !!"));
    w->file_actions().library->trigger();
    const QString lib = library("Acme AV 1 Ver_0.RIN");
    EXPECT_EQ(w->caption(), lib);
    EXPECT_EQ(test::read_file_bytes(lib).size(), 4 * 322);
    ASSERT_FALSE(script().seen().isEmpty());
    EXPECT_TRUE(script().seen().last().text.contains(lib));

    // Again, now from that library file: a question before writing over it.
    w->maker_box()->setText(QStringLiteral("Acme 2"));
    EXPECT_TRUE(w->changed());
    script().expect_question(QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"), QMessageBox::No);
    w->file_actions().library->trigger();
    EXPECT_TRUE(w->changed());
    EXPECT_TRUE(test::read_file_bytes(lib).startsWith("Acme "));
    script().expect_question(QStringLiteral("Datei bereits vorhanden"), QMessageBox::Yes);
    w->file_actions().library->trigger();
    EXPECT_FALSE(w->changed());
    EXPECT_TRUE(test::read_file_bytes(lib).startsWith("Acme 2"));

    // "Speichern unter ..." offers the library file it came from.
    script().expect_file(QStringLiteral("Kavelo RIN Datei speichern unter..."), library("Kopie.RIN"));
    w->file_actions().save_as->trigger();
    ASSERT_FALSE(script().seen().isEmpty());
    EXPECT_EQ(script().seen().last().file_name, "Acme AV 1 Ver_0.RIN");
    EXPECT_EQ(script().seen().last().default_suffix, "RIN");
    EXPECT_EQ(w->caption(), library("Kopie.RIN"));

    // "in Projekt" writes the port file; then "Speichern unter ..." offers "*.RIN".
    w->file_actions().project->trigger();
    EXPECT_EQ(w->caption(), project("12_3.in"));
    script().expect_file(QStringLiteral("Kavelo RIN Datei speichern unter..."), QString());
    w->file_actions().save_as->trigger();
    ASSERT_FALSE(script().seen().isEmpty());
    EXPECT_EQ(script().seen().last().file_name, "*.RIN");
    EXPECT_EQ(script().seen().last().directory, folders_.RSC);
    EXPECT_EQ(w->caption(), project("12_3.in"));
}

TEST_F(BidiEditor, NewOpenAndWrongFiles)
{
    auto w = window();
    activate(*w);
    EXPECT_EQ(w->caption(), "-?-");
    w->RIN_Blink_Timer_tick();
    EXPECT_FALSE(w->file_actions().save_as->isEnabled());
    EXPECT_FALSE(w->save_button()->isEnabled());
    EXPECT_FALSE(w->mandatory_label()->isHidden());

    w->maker_box()->setText(QString::fromUtf8("Nüll"));
    w->model_box()->setText(QStringLiteral("A/B"));
    w->RIN_Blink_Timer_tick();
    EXPECT_TRUE(w->file_actions().save_as->isEnabled());
    EXPECT_TRUE(w->file_actions().save_menu->menuAction()->isEnabled());
    EXPECT_TRUE(w->mandatory_label()->isHidden());

    // No row yet.
    script().expect_message(QStringLiteral("Tabelle: keine Tabellen-Eintragungen vorhanden !"));
    w->file_actions().library->trigger();
    fill_level1(*w);
    w->take_over();
    ASSERT_EQ(w->table().named_rows(), 1);

    // The automatic name takes the next free number.
    ASSERT_TRUE(test::write_file_bytes(library("Nuell A B Ver_0.RIN"), "x"));
    script().expect_message(QStringLiteral("Nuell A B Ver_1.RIN"));
    w->file_actions().library->trigger();
    EXPECT_EQ(w->caption(), library("Nuell A B Ver_1.RIN"));

    // "Neu" answered No keeps data and changed flag; the caption becomes "-?-".
    w->category_box()->setText(QStringLiteral("Licht"));
    script().expect_question(QStringLiteral("Bereits eingegebene Daten löschen ?"), QMessageBox::No);
    w->file_actions().new_file->trigger();
    EXPECT_EQ(w->caption(), "-?-");
    EXPECT_TRUE(w->changed());
    EXPECT_EQ(w->table().named_rows(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->maker_box());

    // "Öffnen" with unsaved changes asks first; a file of another kind changes nothing.
    script().expect_question(QStringLiteral("Bereits eingegebene Daten löschen ?"), QMessageBox::No);
    w->file_actions().open->trigger();
    RSC_Header rsc;
    rsc.port.Kennung = kRscTag;
    ASSERT_TRUE(test::write_file_bytes(library("Acme.RSC"), rsc.write()));
    script()
        .expect_question(QStringLiteral("Bereits eingegebene Daten löschen ?"), QMessageBox::Yes)
        .expect_file(QStringLiteral("Kavelo BIDI Datei laden"), library("Acme.RSC"))
        .expect_message(QStringLiteral("ist fehlerhaft oder keine RIN-Datei !!"));
    w->file_actions().open->trigger();
    ASSERT_GE(script().seen().size(), 2);
    EXPECT_EQ(script().seen()[script().seen().size() - 2].directory, folders_.RSC);
    EXPECT_EQ(w->caption(), "-?-");
    EXPECT_EQ(w->category_box()->text(), "Licht");
    EXPECT_TRUE(w->changed());

    // "Neu" answered Yes empties everything.
    script().expect_question(QStringLiteral("Bereits eingegebene Daten löschen ?"), QMessageBox::Yes);
    w->file_actions().new_file->trigger();
    EXPECT_TRUE(w->maker_box()->text().isEmpty());
    EXPECT_EQ(w->table().named_rows(), 0);
    EXPECT_FALSE(w->changed());

    // "in Projekt" of a table without rows: the header alone.
    w->maker_box()->setText(QStringLiteral("Acme"));
    w->model_box()->setText(QStringLiteral("AV"));
    w->file_actions().project->trigger();
    EXPECT_EQ(test::read_file_bytes(project("12_3.in")).size(), 320);
    EXPECT_FALSE(w->changed());
}

TEST_F(BidiEditor, MissingLibraryFolderAndFailedWrites)
{
    folders_.RSC = dir_.filePath(QStringLiteral("gone"));
    auto w = window();
    activate(*w);
    w->maker_box()->setText(QStringLiteral("Acme"));
    w->model_box()->setText(QStringLiteral("AV"));
    fill_level1(*w);
    w->take_over();
    script()
        .expect_message(QStringLiteral("Programm-Pfad zur Speicherung existiert nicht."))
        .expect_file(QStringLiteral("Kavelo RIN Datei speichern unter..."), dir_.filePath("no/such/A.RIN"))
        .expect_message(QStringLiteral("konnte nicht gespeichert werden"));
    w->file_actions().library->trigger();
    EXPECT_EQ(w->caption(), "-?-"); // a failed save is no save
    EXPECT_TRUE(w->changed());
    EXPECT_FALSE(QFile::exists(dir_.filePath("no/such/A.RIN")));
}

TEST_F(BidiEditor, CloseQuestion)
{
    auto w = window();
    activate(*w);
    w->maker_box()->setText(QStringLiteral("Acme"));
    w->model_box()->setText(QStringLiteral("AV"));
    fill_level1(*w);
    w->take_over();

    // Yes, then the save dialog cancelled: the window stays with its changes.
    script()
        .expect_question(QStringLiteral("Halt !!  Sollen diese Daten im RIN-Format gespeichert werden ?"),
                         QMessageBox::Yes)
        .expect_file(QStringLiteral("Kavelo RIN Datei speichern unter..."), QString());
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->changed());
    EXPECT_EQ(script().seen().first().title, QStringLiteral("BIDI-Daten geändert"));

    // Yes and saved: still open; closing again asks nothing.
    script()
        .expect_question(QStringLiteral("Halt !!"), QMessageBox::Yes)
        .expect_file(QStringLiteral("Kavelo RIN Datei speichern unter..."), library("A.RIN"));
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(w->caption(), library("A.RIN"));
    w->close();
    EXPECT_FALSE(w->isVisible());

    // No closes without saving; Escape goes through the question too.
    auto w2 = window();
    activate(*w2);
    w2->maker_box()->setText(QStringLiteral("x"));
    script().expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    key(w2->maker_box(), Qt::Key_Escape);
    EXPECT_FALSE(w2->isVisible());
    EXPECT_FALSE(QFile::exists(project("12_3.in")));
}

TEST_F(BidiEditor, FieldFiltersAndKeys)
{
    auto w = window();
    activate(*w);

    // Enter walks through the header fields to the row name; there it shows level 1.
    w->maker_box()->setFocus();
    for (QWidget* next : std::initializer_list<QWidget*>{w->model_box(), w->protocol_box(), w->category_box(),
                                                         w->info_box(), w->name_box()}) {
        key(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    EXPECT_TRUE(w->info_box()->toPlainText().isEmpty()); // no line break entered
    EXPECT_EQ(w->analysis()->shown_level(), 0);
    key(w->name_box(), Qt::Key_Return);
    EXPECT_EQ(w->analysis()->shown_level(), 1);
    EXPECT_TRUE(w->analysis()->level_button_pressed(1));
    QLineEdit* first = field(*w, RinField::FirstCheck);
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Byte strings: hex digits only, upper case, red while odd.
    QTest::keyClicks(first, "0d 0a");
    EXPECT_EQ(first->text(), "0D0A");
    EXPECT_EQ(text_colour(first), kGreen);
    key(first, Qt::Key_Backspace);
    EXPECT_EQ(first->text(), "0D0");
    EXPECT_EQ(text_colour(first), kRed);
    first->setText(QStringLiteral("4142"));
    EXPECT_EQ(first->toolTip(), "ASCII= AB");
    first->setCursorPosition(2);
    QTest::keyClicks(first, "x");
    EXPECT_EQ(first->text(), "4142");
    EXPECT_EQ(first->cursorPosition(), 2);
    first->setText(QStringLiteral("0102030405FF"));
    EXPECT_EQ(first->text(), "0102030405");

    key(first, Qt::Key_Return);
    QLineEdit* pos1 = field(*w, RinField::Pos1);
    EXPECT_EQ(QApplication::focusWidget(), pos1);
    pos1->clear();
    QTest::keyClicks(pos1, "3a0");
    EXPECT_EQ(pos1->text(), "30");
    QTest::keyClicks(pos1, "0");
    key(pos1, Qt::Key_Return); // leaving the field keeps the position within a byte
    EXPECT_EQ(QApplication::focusWidget(), w->syntax_box());
    EXPECT_EQ(pos1->text(), "255");

    // Level 2 takes a decimal point ("," typed as ".").
    w->analysis()->show_level(2);
    QLineEdit* pos2 = field(*w, RinField::Pos2);
    pos2->setFocus();
    pos2->clear();
    QTest::keyClicks(pos2, "2,5");
    EXPECT_EQ(pos2->text(), "2.5");
    key(pos2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pos2); // Enter does nothing here

    // Level 3, kind "3": limits on leaving, empty fields become 0.
    w->analysis()->select_option(2);
    w->analysis()->show_level(3);
    EXPECT_EQ(w->analysis()->shown_subframe(), 2);
    QLineEdit* var = field(*w, RinField::ValNo, 0);
    QLineEdit* pos = field(*w, RinField::ValPos, 1);
    var->setFocus();
    var->clear();
    QTest::keyClicks(var, "600");
    pos->setFocus();
    EXPECT_EQ(var->text(), "512");
    pos->clear();
    QTest::keyClicks(pos, "150");
    var->setFocus();
    EXPECT_EQ(pos->text(), "100");
    pos->setFocus();
    pos->clear();
    var->setFocus();
    EXPECT_EQ(pos->text(), "0");

    // Kind "5": Enter runs round the six positions and the six variables.
    w->analysis()->option_button(4)->click();
    EXPECT_EQ(w->analysis()->shown_subframe(), 4);
    field(*w, RinField::ValPos, 6)->setFocus();
    key(field(*w, RinField::ValPos, 6), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), field(*w, RinField::ValPos, 7));
    key(field(*w, RinField::ValPos, 7), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), field(*w, RinField::ValPos, 2));
    field(*w, RinField::ValNo, 7)->setFocus();
    key(field(*w, RinField::ValNo, 7), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), field(*w, RinField::ValNo, 2));

    // The level buttons follow the links; skipping a level empties it and links on.
    EXPECT_FALSE(w->analysis()->level_button_shown(2));
    w->analysis()->show_level(1);
    w->analysis()->skip_button(1)->click();
    EXPECT_TRUE(w->analysis()->option1()->isChecked());
    EXPECT_TRUE(field(*w, RinField::FirstCheck)->text().isEmpty());
    EXPECT_EQ(field(*w, RinField::Pos1)->text(), "0");
    EXPECT_TRUE(w->analysis()->level_button_shown(2));
    w->analysis()->option2()->setChecked(true);
    EXPECT_TRUE(w->analysis()->level_button_shown(3));
    w->analysis()->option1()->setChecked(false);
    EXPECT_FALSE(w->analysis()->option2()->isChecked());
    EXPECT_FALSE(w->analysis()->level_button_shown(2));
    EXPECT_FALSE(w->analysis()->level_button_shown(3));
    w->analysis()->option4()->setChecked(true);
    EXPECT_EQ(w->analysis()->option4_picture(), 1);

    // The entry fields are not the table: nothing changed.
    EXPECT_FALSE(w->changed());
    QTest::keyClicks(w->syntax_box(), "x");
    EXPECT_TRUE(w->changed());

    // The info text is entered at its end.
    w->info_box()->setPlainText(QStringLiteral("Info"));
    w->info_box()->moveCursor(QTextCursor::Start);
    w->info_box()->setFocus();
    EXPECT_EQ(w->info_box()->textCursor().position(), 4);
}

TEST_F(BidiEditor, TakeOverAndRowCommands)
{
    write_table(project("12_3.in"), 5);
    auto w = window();
    w->RIN_LWPathFile_Uebergabe = project("12_3.in");
    activate(*w);

    // Into row 7 with neither name nor command.
    w->select_row(7);
    w->name_box()->clear();
    w->syntax_box()->clear();
    fill_level1(*w);
    w->syntax_box()->setFocus();
    EXPECT_TRUE(w->take_over_button()->isVisible());
    EXPECT_FALSE(w->delete_button()->isVisible());
    key(w->syntax_box(), Qt::Key_F5);
    EXPECT_EQ(w->table().row(7)[1], "Analyse 7");
    EXPECT_EQ(w->table().row(7)[3], "~");
    EXPECT_EQ(w->table().row(7).marker, RinMarker::Single);
    EXPECT_TRUE(w->changed());
    // Row 8 is empty: it becomes current, the fields keep what was taken over.
    EXPECT_EQ(w->row_label()->text(), "8");
    EXPECT_EQ(field(*w, RinField::FirstCheck)->text(), "06");
    EXPECT_EQ(QApplication::focusWidget(), w->name_box());

    // A failed check changes nothing.
    field(*w, RinField::FirstCheck)->setText(QStringLiteral("0D0"));
    script().expect_message(QStringLiteral("Analyse 1 fehlerhaft !"));
    key(w->syntax_box(), Qt::Key_Return);
    ASSERT_FALSE(script().seen().isEmpty());
    EXPECT_EQ(script().seen().last().title, "Eingabefehler");
    EXPECT_TRUE(w->table().row(8)[1].isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), field(*w, RinField::FirstCheck));

    // Into row 4 when row 5 is named: row 5 is loaded.
    w->select_row(4);
    fill_level1(*w, QStringLiteral("Vier"));
    w->take_over();
    EXPECT_EQ(w->table().row(4)[1], "Vier");
    EXPECT_EQ(w->row_label()->text(), "5");
    EXPECT_EQ(w->name_box()->text(), "Zeile 5");
    // Without "autom. Tabelle" the row stays.
    w->auto_row_check()->setChecked(false);
    w->take_over();
    EXPECT_EQ(w->row_label()->text(), "5");
    // The last row does not advance.
    w->auto_row_check()->setChecked(true);
    w->select_row(10);
    w->take_over();
    EXPECT_EQ(w->row_label()->text(), "10");

    // Keys of the table: F7 on row 1 exchanges nothing but marks the table changed.
    w->file_actions().project->trigger();
    ASSERT_FALSE(w->changed());
    w->grid()->setFocus();
    EXPECT_TRUE(w->delete_button()->isVisible());
    EXPECT_FALSE(w->take_over_button()->isVisible());
    w->select_row(1);
    key(w->grid(), Qt::Key_F7);
    EXPECT_EQ(w->table().row(1)[1], "Zeile 1");
    EXPECT_TRUE(w->changed());
    key(w->grid(), Qt::Key_F8);
    EXPECT_EQ(w->table().row(2)[1], "Zeile 1");
    EXPECT_EQ(w->table().row(1)[1], "Zeile 2");
    EXPECT_EQ(w->row_label()->text(), "2");
    w->select_row(3);
    key(w->grid(), Qt::Key_F6);
    EXPECT_TRUE(w->table().row(3)[1].isEmpty());
    EXPECT_EQ(w->table().row(3).marker, RinMarker::None);
    key(w->grid(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->syntax_box());

    // Enter in the table loads the row; a double click on an empty row resets the fields.
    w->select_row(2);
    w->grid()->setFocus();
    key(w->grid(), Qt::Key_Return);
    EXPECT_EQ(w->name_box()->text(), "Zeile 1");
    EXPECT_EQ(QApplication::focusWidget(), w->name_box());
    w->analysis()->option1()->setChecked(true);
    w->analysis()->select_option(5);
    const QRect cell = w->grid()->visualRect(w->grid()->model()->index(2, 1));
    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w->row_label()->text(), "3");
    EXPECT_EQ(w->entry(), RinEntry());
    EXPECT_EQ(w->analysis()->shown_level(), 1);
    EXPECT_FALSE(w->analysis()->level_button_shown(2));

    // Saved: the six named rows of the ten, renumbered.
    w->file_actions().project->trigger();
    const Result<RinFileContent> back = RIN_Datei_laden(project("12_3.in"), 10);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    ASSERT_EQ(back->rows.size(), 6u);
    EXPECT_EQ(back->rows[0][1], "Zeile 2");
    EXPECT_EQ(back->rows[2][1], "Vier");
}

TEST_F(BidiEditor, RowLimitZeroOffersNoRowCommands)
{
    write_table(project("12_3.in"), 2);
    auto w = window(0);
    activate(*w);
    EXPECT_FALSE(w->take_over_button()->isEnabled());
    EXPECT_FALSE(w->delete_button()->isEnabled());
    EXPECT_EQ(w->grid()->model()->rowCount(), 0);
    fill_level1(*w);
    key(w->syntax_box(), Qt::Key_F5);
    w->move_row_down();
    w->delete_row();
    w->load_current_row();
    EXPECT_FALSE(w->changed());
    script().expect_message(QStringLiteral("2 Tabellenzeile(n) nach Zeile 0 wurden nicht geladen"));
    EXPECT_TRUE(w->RIN_Datei_laden(project("12_3.in")));
    EXPECT_EQ(w->table().named_rows(), 0);
}

TEST_F(BidiEditor, TableToolTipShowsLongCells)
{
    std::vector<RinRow> rows{named_row(QStringLiteral("Kurz"), QStringLiteral("HALLO~")),
                             named_row(QStringLiteral("Lang"), QString(200, QLatin1Char('X')) + QStringLiteral("~"))};
    ASSERT_TRUE(RIN_Datei_speichern(project("12_3.in"), {"Acme", "", "AV", "", ""}, rows).ok());
    auto w = window();
    w->RIN_LWPathFile_Uebergabe = project("12_3.in");
    activate(*w);
    EXPECT_TRUE(w->table_tooltip(1, 3).isEmpty());
    EXPECT_EQ(w->table_tooltip(2, 3), rows[1][3]);
    EXPECT_EQ(w->table().row(1)[4], "06");
    EXPECT_FALSE(w->table_tooltip(1, 4).isEmpty()); // the narrow value columns hold more than they show
    // The headings of the table.
    EXPECT_EQ(w->grid()->model()->headerData(3, Qt::Horizontal).toString(),
              "nach erfolgreicher Analyse => Empfangs-Ereignis   (Protokoll-Design)");
    EXPECT_EQ(w->grid()->model()->headerData(23, Qt::Horizontal).toString(), "Option3");
    EXPECT_FALSE(w->grid()->model()->data(w->grid()->model()->index(0, 2), Qt::DecorationRole).isNull());
}

TEST_F(BidiEditor, DesignerIsSharedAndStaysLoaded)
{
    StudioDesigner designer([] { return std::vector<SYS_Datensatz>(1); }, QString());
    ctx_->designer = &designer;
    auto w = window();
    activate(*w);
    w->syntax_box()->setText(QStringLiteral("  macro [12] 1  "));
    bool shown = false;
    on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* d) {
            EXPECT_EQ(d->Protok_Rueckwaerts_Aufloesung, "macro [12] 1");
            EXPECT_EQ(d->Protok_Max_Zeichen_Laenge, 230);
            EXPECT_EQ(d->Protok_Projekt_LW_Path, folders_.Projekt_Ordner);
            d->Protok_Syntax_Rueckgabe = QStringLiteral(" HALLO~ ");
            d->hide();
        },
        &shown);
    w->syntax_box()->setFocus();
    w->designer_button()->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->syntax_box()->text(), "HALLO~");
    EXPECT_FALSE(w->changed());
    // F10 is no key of the designer here and leaves the flag alone.
    key(w->syntax_box(), Qt::Key_F10);
    EXPECT_FALSE(w->changed());

    w->close();
    // Not unloaded by this editor.
    EXPECT_EQ(designer.form().Protok_Rueckwaerts_Aufloesung, "macro [12] 1");
}

TEST_F(BidiEditor, LanguageTexts)
{
    test::ProgramFolder pf;
    ASSERT_TRUE(pf.ok());
    const QString lang = pf.write_language_file(
        {{450, "Take over"}, {1048, "Receive"}, {362, "to file"}, {352, "Maker :"}, {459, "Row"}});
    ASSERT_TRUE(Sprachdatei_oeffnen(lang));
    auto w = window();
    Sprachdatei_schliessen();
    EXPECT_EQ(w->take_over_button()->text(), "Take over (F5)");
    EXPECT_EQ(w->strip()->monitor_button()->text(), "Receive");
    EXPECT_EQ(w->file_actions().library->text(), "to file");
    EXPECT_EQ(w->grid()->model()->headerData(0, Qt::Horizontal).toString(), "\nRow");
    EXPECT_EQ(w->strip()->send_button()->text(), "Senden"); // no text in the file: the German caption
}

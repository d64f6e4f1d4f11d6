// The macro editor window, offscreen, with scripted answers.
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "studio/events/ui/event_list_form.h"
#include "studio/events/ui/event_openers.h"
#include "studio/events/ui/mac_main_form.h"
#include "events_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace kvl;
using namespace kvl::test;

namespace {

class MacroEditor : public EventsFixture {
protected:
    static QString cell(MAC_MainForm& f, int row, int column) { return f.grid()->item(row - 1, column)->text(); }

    // Types a short description and a command line and takes them over with Enter.
    static void enter_row(MAC_MainForm& f, const QString& kurz, const QString& command)
    {
        f.kommandobez_box()->setFocus();
        f.kommandobez_box()->clear();
        QTest::keyClicks(f.kommandobez_box(), kurz);
        key(f.kommandobez_box(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.syntax_box());
        f.syntax_box()->clear();
        QTest::keyClicks(f.syntax_box(), command);
        key(f.syntax_box(), Qt::Key_Return);
    }
};

} // namespace

TEST_F(MacroEditor, TypedRowsAreSavedInAllThreeWaysAndReopenedThroughTheList)
{
    MAC_MainForm f(ctx_);
    activate(f);
    EXPECT_EQ(f.windowTitle(), "-?-");
    EXPECT_EQ(f.row_label()->text(), "1");
    EXPECT_FALSE(f.changed());

    f.name_box()->setFocus();
    QTest::keyClicks(f.name_box(), "Abend");
    key(f.name_box(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.kategorie_box());
    QTest::keyClicks(f.kategorie_box(), "Licht");
    key(f.kategorie_box(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.info_box());
    key(f.info_box(), Qt::Key_Return); // the default-number box is hidden
    EXPECT_EQ(QApplication::focusWidget(), f.kommandobez_box());
    EXPECT_TRUE(f.changed());

    enter_row(f, "Wert", "setvar [12] var=5 val=42");
    EXPECT_EQ(cell(f, 1, 1), "Wert");
    EXPECT_EQ(cell(f, 1, 2), "SETVAR [12] VAR=5 VAL=42~");
    EXPECT_EQ(f.row_label()->text(), "2"); // "autom. Tabelle" moves on
    EXPECT_EQ(QApplication::focusWidget(), f.kommandobez_box());
    enter_row(f, "", "");
    EXPECT_EQ(cell(f, 2, 2), "~"); // an empty line becomes "~"
    // The buttons follow the focus.
    f.syntax_box()->setFocus();
    EXPECT_TRUE(f.take_over_button()->isVisible());
    EXPECT_FALSE(f.delete_button()->isVisible());
    f.grid()->setFocus();
    EXPECT_FALSE(f.take_over_button()->isVisible());
    EXPECT_TRUE(f.up_button()->isVisible());

    // "in Projekt": <dev>_<Makro_Nr>.mac of the project folder.
    f.file_actions().project->trigger();
    const QString in_project = project("12_3.mac");
    ASSERT_TRUE(QFileInfo::exists(in_project));
    EXPECT_EQ(f.windowTitle(), in_project);
    EXPECT_FALSE(f.changed());

    // "in Datei" from the project folder: the next free library version, then the message.
    const QString version0 = QDir(folders_.MAC).filePath("Abend Ver_0.mac");
    script().expect_message("automatisch generiert und gespeichert");
    f.file_actions().library->trigger();
    ASSERT_TRUE(QFileInfo::exists(version0));
    EXPECT_EQ(f.windowTitle(), version0);
    // Again: the caption lies outside the project folder, so it asks before writing over it.
    f.grid()->setFocus();
    f.select_row(2);
    key(f.grid(), Qt::Key_F6); // row 2 emptied
    script().expect_question("Datei bereits vorhanden; trotzdem speichern ?", QMessageBox::Yes);
    f.file_actions().library->trigger();
    EXPECT_EQ(QFileInfo(version0).size(), 2 * 273);
    EXPECT_FALSE(QFileInfo::exists(QDir(folders_.MAC).filePath("Abend Ver_1.mac")));

    // "Speichern unter ..." offers the caption.
    const QString chosen = dir_.filePath("chosen.mac");
    script().expect_file("Kavelo Makro Datei speichern unter", chosen);
    f.save_button()->click();
    f.file_actions().popup->actions().at(2)->trigger();
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_EQ(f.windowTitle(), chosen);
    f.close();

    // Through the list into the editor again.
    bool listed = false;
    on_next_modal<MAC_ListForm>(
        [](MAC_ListForm* l) {
            ASSERT_EQ(l->list()->count(), 1);
            EXPECT_EQ(l->list()->item(0)->text(), "(3)\tAbend" + QString(88, ' '));
            l->list()->setCurrentRow(0);
            l->ok_button()->click();
        },
        &listed);
    EXPECT_EQ(open_macro_list(ctx_, nullptr), "12_3.mac");
    EXPECT_TRUE(listed);
    EXPECT_EQ(events_.Makro_Nr, 3);
    bool shown = false;
    on_next_modal<MAC_MainForm>(
        [&](MAC_MainForm* e) {
            EXPECT_EQ(e->windowTitle(), in_project);
            EXPECT_EQ(e->name_box()->text(), "Abend");
            EXPECT_EQ(e->kategorie_box()->text(), "Licht");
            EXPECT_EQ(cell(*e, 1, 2), "SETVAR [12] VAR=5 VAL=42~");
            EXPECT_EQ(cell(*e, 2, 2), "~");
            EXPECT_EQ(e->file_name_label()->text(), "12_3.mac");
            EXPECT_TRUE(e->MAC_LWPathFile_Uebergabe.isEmpty());
            e->close();
        },
        &shown);
    open_macro_editor(ctx_, nullptr, in_project);
    EXPECT_TRUE(shown);
}

TEST_F(MacroEditor, ClosingWithChangesAsksAndYesKeepsTheWindowOpen)
{
    MAC_MainForm f(ctx_);
    activate(f);
    f.name_box()->setFocus();
    QTest::keyClicks(f.name_box(), "Neu");
    enter_row(f, "a", "HALLO");
    ASSERT_TRUE(f.changed());

    // Yes runs "Speichern unter ..."; cancelled, the flag stays and the window stays.
    script()
        .expect_question("Halt !!  Sollen diese Daten im MAC-Format gespeichert werden ?", QMessageBox::Yes)
        .expect_file("Kavelo Makro Datei speichern unter", QString());
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.changed());
    // Yes and a saved file: still open; closing again does not ask.
    script()
        .expect_question("Halt !!", QMessageBox::Yes)
        .expect_file("speichern unter", dir_.filePath("neu.mac"));
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.changed());
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());

    // No closes without saving, also by Escape.
    MAC_MainForm g(ctx_);
    activate(g);
    g.kommandobez_box()->setFocus();
    QTest::keyClicks(g.kommandobez_box(), "x");
    script().expect_question("Halt !!", QMessageBox::No);
    key(&g, Qt::Key_Escape);
    EXPECT_FALSE(g.isVisible());
}

TEST_F(MacroEditor, NewAnsweredNoKeepsTheRowsUnderTheNextFreeNumber)
{
    write_macro(project("12_0.mac"), "Null");
    write_macro(project("12_1.mac"), "Eins");
    events_.Makro_Nr = 0;
    MAC_MainForm f(ctx_);
    f.MAC_LWPathFile_Uebergabe = project("12_0.mac");
    activate(f);
    ASSERT_EQ(f.name_box()->text(), "Null");

    script().expect_question("Bereits eingegebene Daten löschen ?", QMessageBox::No);
    f.file_actions().new_file->trigger();
    EXPECT_TRUE(f.name_box()->text().isEmpty());
    EXPECT_EQ(cell(f, 1, 2), "HALLO~");
    EXPECT_EQ(events_.Makro_Nr, 2);
    EXPECT_EQ(f.windowTitle(), "-?-");
    EXPECT_FALSE(f.changed());
    EXPECT_EQ(QApplication::focusWidget(), f.name_box());
    // Saved into the project it is a second file.
    f.name_box()->setText("Kopie");
    f.file_actions().project->trigger();
    EXPECT_EQ(MAC_Datei_laden(project("12_2.mac"))->data.name, "Kopie");
    EXPECT_EQ(MAC_Datei_laden(project("12_0.mac"))->data.name, "Null");

    // Yes empties everything.
    script().expect_question("Bereits eingegebene Daten löschen ?", QMessageBox::Yes);
    f.file_actions().new_file->trigger();
    EXPECT_TRUE(cell(f, 1, 2).isEmpty());
    EXPECT_EQ(events_.Makro_Nr, 3);
}

TEST_F(MacroEditor, AFailedSaveSaysSoAndKeepsCaptionAndFlag)
{
    write_macro(project("12_3.mac"), "Alt");
    const QByteArray before = read_file_bytes(project("12_3.mac"));
    QFile::setPermissions(project("12_3.mac"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    MAC_MainForm f(ctx_);
    activate(f);
    f.name_box()->setText("Neu");
    enter_row(f, "a", "HALLO");
    script().expect_message("konnte nicht gespeichert werden");
    f.file_actions().project->trigger();
    EXPECT_TRUE(f.changed());
    EXPECT_EQ(f.windowTitle(), "-?-");
    EXPECT_EQ(read_file_bytes(project("12_3.mac")), before);

    // "in Datei" into an unwritable library: the error and no "automatisch generiert".
    QFile::setPermissions(project("12_3.mac"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString blocked = QDir(folders_.MAC).filePath("Neu Ver_0.mac");
    ASSERT_TRUE(QDir().mkpath(blocked)); // a folder where the file would go
    ASSERT_TRUE(write_file_bytes(blocked + "/x", "0123456789ab"));
    script().expect_message("konnte nicht gespeichert werden");
    f.file_actions().library->trigger();
    EXPECT_TRUE(f.changed());

    // No library folder: the message, then the save dialog.
    folders_.MAC = dir_.filePath("fehlt");
    script()
        .expect_message("Programm-Pfad zur Speicherung existiert nicht.")
        .expect_file("speichern unter", QString());
    f.file_actions().library->trigger();
    EXPECT_TRUE(f.changed());
}

TEST_F(MacroEditor, RowKeysAndTheirEdges)
{
    MAC_MainForm f(ctx_);
    activate(f);
    enter_row(f, "eins", "A");
    enter_row(f, "zwei", "B");
    f.grid()->setFocus();

    const struct {
        int row;
        Qt::Key key;
        int after;
        QString first;
    } cases[] = {
        {1, Qt::Key_F7, 1, "A~"},  // row 1 up: nothing moves
        {1, Qt::Key_F8, 2, "B~"},  // down: swapped, the selection follows
        {2, Qt::Key_F7, 1, "A~"},  // and back
        {20, Qt::Key_F8, 20, "A~"} // row 20 down: nothing moves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        f.select_row(c.row);
        f.set_changed(false);
        key(f.grid(), c.key);
        EXPECT_TRUE(f.changed());
        EXPECT_EQ(f.current_row(), c.after);
        EXPECT_EQ(f.row_label()->text(), QString::number(c.after));
        EXPECT_EQ(cell(f, 1, 2), c.first);
    }
    // Enter copies the row into the boxes; Shift+Up goes to the command line.
    f.select_row(2);
    key(f.grid(), Qt::Key_Return);
    EXPECT_EQ(f.kommandobez_box()->text(), "zwei");
    EXPECT_EQ(f.syntax_box()->text(), "B~");
    EXPECT_EQ(QApplication::focusWidget(), f.kommandobez_box());
    f.grid()->setFocus();
    key(f.grid(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.syntax_box());
    // F6 empties the row in place.
    f.grid()->setFocus();
    f.select_row(1);
    key(f.grid(), Qt::Key_F6);
    EXPECT_TRUE(cell(f, 1, 2).isEmpty());
    EXPECT_EQ(cell(f, 2, 2), "B~");

    // Row 20 with "autom. Tabelle" stays on row 20.
    f.select_row(20);
    enter_row(f, "z", "Z");
    EXPECT_EQ(f.current_row(), 20);
    EXPECT_EQ(cell(f, 20, 2), "Z~");

    // A take-over the "~" would push past 230 characters is refused.
    f.select_row(5);
    f.syntax_box()->setText(QString(230, 'A'));
    script().expect_message("höchstens 230 Zeichen");
    f.take_over();
    EXPECT_TRUE(cell(f, 5, 2).isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f.syntax_box());
    f.syntax_box()->setText(QString(229, 'a'));
    f.take_over();
    EXPECT_EQ(cell(f, 5, 2), QString(229, 'A') + "~");

    // Checks before saving, in order.
    script().expect_message("Bezeichnung bzw. Name des Makro's fehlt !");
    f.file_actions().project->trigger();
    EXPECT_EQ(QApplication::focusWidget(), f.name_box());
    EXPECT_FALSE(QFileInfo::exists(project("12_3.mac")));
    f.set_changed(false);
}

TEST_F(MacroEditor, FilesTheEditorRefusesOrShortens)
{
    // Not a macro file: message 467, the editor keeps what it held.
    write_email(project("12_1.cml"), "Mail");
    MAC_MainForm f(ctx_);
    activate(f);
    f.name_box()->setText("bleibt");
    script().expect_file("Kavelo Macro Datei laden", project("12_1.cml")).expect_message("keine Makro-Datei");
    f.file_actions().open->trigger();
    EXPECT_EQ(f.name_box()->text(), "bleibt");
    EXPECT_EQ(f.windowTitle(), "-?-");

    // 25 rows written elsewhere: rows 1 to 20 and a warning.
    QStringList many;
    for (int i = 1; i <= 25; ++i)
        many << QStringLiteral("MACRO [12] %1~").arg(i);
    MacroFileContent c;
    c.header.Name = "Lang";
    c.header.Zeilenanzahl = 25; // declared as every writer does
    for (const QString& m : many)
        c.rows.push_back(MAC_Zeile::make("r", m));
    ASSERT_TRUE(write_macro_file(QDir(folders_.MAC).filePath("lang.mac"), c.header, c.rows));
    script()
        .expect_file("Kavelo Macro Datei laden", QDir(folders_.MAC).filePath("lang.mac"))
        .expect_message("Die Datei enthält 25 Zeilen");
    f.file_actions().open->trigger();
    EXPECT_EQ(cell(f, 20, 2), "MACRO [12] 20~");
    EXPECT_FALSE(f.changed());
    f.file_actions().project->trigger();
    EXPECT_EQ(MAC_Datei_laden(project("12_3.mac"))->file_rows, 20);
}

TEST_F(MacroEditor, F10RunsTheSharedDesignerWhichIsUnloadedOnClose)
{
    StudioDesigner designer([] { return std::vector<SYS_Datensatz>(1); }, QString());
    ctx_.designer = &designer;
    MAC_MainForm f(ctx_);
    activate(f);
    f.syntax_box()->setFocus();
    f.syntax_box()->setText("  macro [12] 1  ");
    bool shown = false;
    on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* d) {
            EXPECT_EQ(d->Protok_Rueckwaerts_Aufloesung, "macro [12] 1");
            EXPECT_EQ(d->Protok_Max_Zeichen_Laenge, 230);
            EXPECT_EQ(d->Protok_Projekt_LW_Path, folders_.Projekt_Ordner);
            EXPECT_TRUE(designer.busy());
            EXPECT_TRUE(designer.run("x", "y").isEmpty()); // a second caller is kept out
            d->Protok_Syntax_Rueckgabe = " HALLO~ ";
            d->hide();
        },
        &shown);
    key(f.syntax_box(), Qt::Key_F10);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(designer.busy());
    EXPECT_EQ(f.syntax_box()->text(), "HALLO~");
    EXPECT_TRUE(cell(f, 1, 2).isEmpty()); // not yet taken over
    EXPECT_FALSE(f.changed());

    // Cancelled: the line stays.
    on_next_modal<Protokoll_Main_Form>([](Protokoll_Main_Form* d) { d->hide(); });
    f.open_designer();
    EXPECT_EQ(f.syntax_box()->text(), "HALLO~");

    designer.form().Protok_Rueckwaerts_Aufloesung = "left over";
    designer.form().show();
    f.close();
    EXPECT_FALSE(designer.exists()); // unloaded: the next use loads it afresh
    EXPECT_FALSE(designer.form().isVisible());
    EXPECT_TRUE(designer.form().Protok_Rueckwaerts_Aufloesung.isEmpty());
}

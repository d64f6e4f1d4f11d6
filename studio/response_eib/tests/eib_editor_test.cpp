// The EIB editor as a user drives it: rows, triggers, presets with variable names, saves, closing,
// the test telegram through a loopback controller and the print-out read back from a PDF.
#include "bidi_fixture.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "common/language.h"
#include "common/tests/print_test_pdf.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/ui/eib_dialogs.h"
#include "studio/response_eib/ui/eib_main_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace kvl;
using namespace kvl::test;

namespace {

// Adds the EIB library folder and helpers that fill a row through the input area, so that the
// tests go through take_over() as a user would. Rows are counted from 1 here, while vectors of
// EibRow and the grid's model count from 0.
class EibEditor : public BidiFixture {
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the temporary folder and the context. The EIB
        // folder is entered into folders_ afterwards, and the editor still finds it when it saves.
        BidiFixture::SetUp();
        folders_.EIB = dir_.filePath(QStringLiteral("Bibliothek/EIB"));
        ASSERT_TRUE(QDir().mkpath(folders_.EIB));
    }

    // The editor of system 12 with 8 variables.
    std::unique_ptr<EIB_MainForm> editor(int variables = 8)
    {
        auto w = std::make_unique<EIB_MainForm>(*ctx_, 12, variables);
        // The window is returned shown and active, because focus decides where keys go and which
        // buttons are visible.
        activate(*w);
        return w;
    }

    // Types a row into the input area and takes it over on row r.
    static void enter_row(EIB_MainForm& w, int r, const QString& name, int number, const QString& syntax = {})
    {
        w.select_row(r);
        w.short_name_box()->setText(name);
        // The address is given as one number in box 5, and the other address boxes follow from it.
        // The syntax is set even when empty, which clears a command left from the row before.
        w.address_box(5)->setFocus();
        w.address_box(5)->setText(QString::number(number));
        w.syntax_box()->setText(syntax);
        w.take_over();
    }

    QString eib(const QString& name) const { return QDir(folders_.EIB).filePath(name); }
};

} // namespace

// The six boxes show one address in three forms: 0 to 2 as main/middle/sub, 3 and 4 as main/sub, 5
// as a single number. The number is main * 2048 + middle * 256 + sub, so the highest one, 32767,
// is 15/7/255 or 15/2047.
TEST_F(EibEditor, AddressBoxesFollowTyping)
{
    auto w = editor();
    w->address_box(0)->setFocus();
    w->address_box(0)->selectAll();
    // 20 is above the highest main group, so the box corrects it to 15 while typing, and the main
    // group of the two-part form follows.
    QTest::keyClicks(w->address_box(0), "20");
    EXPECT_EQ(w->address_box(0)->text(), "15");
    EXPECT_EQ(w->address_box(3)->text(), "15");
    w->address_box(5)->setFocus();
    w->address_box(5)->selectAll();
    // 40000 is cut to 32767, and the sub groups of both forms go to their own maximum, 255 and
    // 2047.
    QTest::keyClicks(w->address_box(5), "40000");
    EXPECT_EQ(w->address_box(5)->text(), "32767");
    EXPECT_EQ(w->address_box(2)->text(), "255");
    EXPECT_EQ(w->address_box(4)->text(), "2047");
    // At the top of the range the up arrow changes nothing; the down arrow then gives 32766, which
    // is 15/7/254.
    w->up_arrow()->click();
    EXPECT_EQ(w->address_box(5)->text(), "32767");
    w->down_arrow()->click();
    EXPECT_EQ(w->address_box(5)->text(), "32766");
    EXPECT_EQ(w->address_box(2)->text(), "254");
}

// Starts each case at row 3 with address 100 and checks what the input area holds after the
// take-over. The automatic row decides between row 3 and 4, the automatic increment between 100
// and 101, and a preset decides whether the command box is emptied.
TEST_F(EibEditor, TakeOverMatrix)
{
    // Automatic row x automatic increment x preset, onto a free next row.
    struct Case {
        bool auto_row;
        bool auto_inc;
        bool preset;
        int row_after;
        int number_after;
        bool syntax_emptied;
    };
    const Case cases[] = {
        {true, true, false, 4, 101, false},
        {true, false, false, 4, 100, false},
        {false, true, false, 3, 101, false},
        {false, false, false, 3, 100, false},
        {true, true, true, 4, 101, true},
        {false, false, true, 3, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto row " << c.auto_row << " inc " << c.auto_inc << " preset " << c.preset);
        // All cases share one project folder. Without the removal a variable file written in an
        // earlier case could satisfy or spoil the checks of a later one.
        QFile::remove(project("12_VARI.DAT"));
        auto w = editor();
        w->auto_row_check()->setChecked(c.auto_row);
        w->auto_increment_check()->setChecked(c.auto_inc);
        w->select_row(3);
        w->short_name_box()->setText(QStringLiteral("Licht"));
        w->address_box(5)->setFocus();
        w->address_box(5)->setText(QStringLiteral("100"));
        if (c.preset) {
            on_next_modal<EIB_SubForm_Preset>([](EIB_SubForm_Preset* d) {
                // The leading zero of the ID is dropped in the command: 07 becomes BUTT_OFF=7.
                d->Ctrl_ID()->setText(QStringLiteral("07"));
                d->ok_button()->click();
            });
            w->apply_preset();
            // The preset stays pending until the take-over, which stores the variable name and
            // clears the mark.
            EXPECT_TRUE(w->preset_pending());
            EXPECT_TRUE(w->syntax_box()->text().contains("BUTT_OFF=7.~"));
        } else {
            w->syntax_box()->setText(QStringLiteral("macro[1]"));
        }
        w->take_over();
        EXPECT_EQ(w->table().row(3)[1], "Licht");
        EXPECT_EQ(w->table().row(3)[4], "100");
        EXPECT_EQ(w->current_row(), c.row_after);
        EXPECT_EQ(w->row_label()->text(), QString::number(c.row_after));
        EXPECT_EQ(w->address_box(5)->text(), QString::number(c.number_after));
        // A command made by a preset is removed after the take-over, while one typed by hand stays
        // for the next row.
        EXPECT_EQ(w->syntax_box()->text().isEmpty(), c.syntax_emptied);
        EXPECT_EQ(w->short_name_box()->text(), "Licht");
        EXPECT_FALSE(w->preset_pending());
        EXPECT_TRUE(w->changed());
        // The preset named variable 3 in a file made with the defaults of the 8 variables.
        const QByteArray vari = read_file_bytes(project("12_VARI.DAT"));
        if (c.preset) {
            // The file has one record of 60 bytes for each of the 8 variables, 480 bytes in all.
            // Variable 3 begins at (3 - 1) * 60 = 120; variable 1 keeps its default name.
            ASSERT_EQ(vari.size(), 8 * 60);
            EXPECT_EQ(vari.mid(120, 60).trimmed(), "Licht");
            EXPECT_EQ(vari.left(60).trimmed(), "Variable-No  1");
        } else {
            // Without a preset no variable names are written.
            EXPECT_TRUE(vari.isEmpty());
        }
    }
}

// Covers the take-over where it cannot simply step on: the next row is in use, the address is
// taken by another row, or the command is too long. A refused take-over must leave the table as it
// was.
TEST_F(EibEditor, TakeOverOntoUsedRowAndRefusals)
{
    auto w = editor();
    enter_row(*w, 1, QStringLiteral("eins"), 10, QStringLiteral("a"));
    enter_row(*w, 3, QStringLiteral("drei"), 30, QStringLiteral("b"));
    // The command is stored in capitals with a closing "~" added.
    EXPECT_EQ(w->table().row(1)[3], "A~");
    // The next row holds an address: it is loaded instead of stepping the number.
    enter_row(*w, 2, QStringLiteral("zwei"), 20);
    // With the number stepped, box 5 would show 21; it shows 30, the address stored in row 3.
    EXPECT_EQ(w->current_row(), 3);
    EXPECT_EQ(w->short_name_box()->text(), "drei");
    EXPECT_EQ(w->address_box(5)->text(), "30");
    // An empty command is stored as a lone "~", not as an empty text.
    EXPECT_EQ(w->table().row(2)[3], "~");

    // Another row's address is refused with its row number; the own row's is not.
    script().expect_message(QStringLiteral("EIB-Adresse bereits vorhanden !  Zeile = 1"));
    // Address 10 belongs to row 1, so row 2 keeps its earlier name "zwei".
    enter_row(*w, 2, QStringLiteral("doppelt"), 10);
    EXPECT_EQ(w->table().row(2)[1], "zwei");
    // Row 1 is loaded and taken over unchanged. The search for duplicates has to leave out the row
    // being edited, or no row could be saved a second time.
    w->select_row(1);
    w->load_current_row();
    w->take_over();
    EXPECT_EQ(w->table().row(1)[1], "eins");

    // 230 characters without "~" do not fit with it.
    script().expect_message(QStringLiteral("Kommandozeile zu lang"));
    // The limit is 230 characters including the closing "~", so this command would need 231.
    enter_row(*w, 5, QStringLiteral("lang"), 50, QString(230, QLatin1Char('x')));
    EXPECT_FALSE(w->table().row(5).used());
}

// The trigger button makes the next click in the table pick a trigger address instead of a row to
// edit. The edited row, here 5, must stay the same.
TEST_F(EibEditor, TriggerFromTableKeepsEditedRow)
{
    auto w = editor();
    enter_row(*w, 1, QStringLiteral("eins"), 2563);
    enter_row(*w, 2, QStringLiteral("zwei"), 7);
    w->select_row(5);
    w->trigger_from_table_button()->click();
    ASSERT_TRUE(w->trigger_from_table_button()->isChecked());
    // The model counts rows from 0, so index 0 is table row 1 with address 2563.
    const QRect cell = w->grid()->visualRect(w->grid()->model()->index(0, 1));
    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w->trigger_box()->text(), "2563");
    EXPECT_EQ(w->trigger_row_label()->text(), "1");
    // The button releases itself after one pick, so a later click selects a row again.
    EXPECT_FALSE(w->trigger_from_table_button()->isChecked());
    EXPECT_EQ(w->current_row(), 5);
    EXPECT_EQ(w->row_label()->text(), "5");
    w->trigger_clear_button()->click();
    EXPECT_EQ(w->trigger_box()->text(), "0");
}

// Walks through the saving routes in order, each depending on the files and the caption left by
// the one before. The responder checks the messages, and the files on disk show what was really
// written.
TEST_F(EibEditor, SaveChecksAndRoutes)
{
    auto w = editor();
    // 938: no project name (blanks count as none); 939: no used row.
    w->name_box()->setText(QStringLiteral("   "));
    script().expect_message(QStringLiteral("EIB Projektname fehlt !"));
    w->file_actions().project->trigger();
    w->name_box()->setText(QStringLiteral("Haus/Büro"));
    script().expect_message(QStringLiteral("Tabelle: keine EIB-Eintragungen vorhanden !"));
    w->file_actions().library->trigger();
    // Both refusals come before anything is written, so the library folder is still empty.
    EXPECT_TRUE(QDir(folders_.EIB).isEmpty());

    enter_row(*w, 1, QStringLiteral("Licht"), 2563);
    w->phys_box()->setText(QStringLiteral("1.1.2"));
    // "in Datei" on a new table: the automatic name; again: asks before writing over it.
    script().expect_message(QStringLiteral("automatisch generiert und gespeichert !!"));
    w->file_actions().library->trigger();
    // The name is built from the project name: the slash, which cannot be in a file name, becomes
    // a blank, the umlaut is written out as "ue", and a version number starting at 0 follows.
    const QString v0 = eib(QStringLiteral("Haus Buero Ver_0.EIB"));
    EXPECT_EQ(w->caption(), v0);
    EXPECT_FALSE(w->changed());
    // Read back from disk, so the physical address is known to be in the file and not just in the
    // window.
    EXPECT_EQ(EIB_Datei_laden(v0).value().texts.phys, "1.1.2");
    // The caption already is a library file, so the same action now writes to that file and needs
    // consent. No must not lead to a new version either.
    script().expect_question(QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"), QMessageBox::No);
    w->file_actions().library->trigger();
    EXPECT_FALSE(QFile::exists(eib(QStringLiteral("Haus Buero Ver_1.EIB"))));

    // "in Projekt" writes the port file of port 1; "in Datei" from there makes version 1.
    w->file_actions().project->trigger();
    EXPECT_EQ(w->caption(), project("12_1.out"));
    // Keeps the port file's bytes to show later that neither the library save nor the failed write
    // touches them.
    const QByteArray port_file = read_file_bytes(project("12_1.out"));
    script().expect_message(QStringLiteral("Ver_1.EIB"));
    w->file_actions().library->trigger();
    EXPECT_TRUE(QFile::exists(eib(QStringLiteral("Haus Buero Ver_1.EIB"))));
    EXPECT_EQ(read_file_bytes(project("12_1.out")), port_file);

    // A change of the physical address alone is a change.
    w->phys_box()->setText(QStringLiteral("1.1.3"));
    EXPECT_TRUE(w->changed());
    // A failed write says so and keeps the mark.
    {
        // Writes fail only while this object lives; the braces end its effect before the checks
        // that follow.
        FailingWrites fail;
        script().expect_message(QStringLiteral("konnte nicht gespeichert werden"));
        w->file_actions().project->trigger();
    }
    EXPECT_TRUE(w->changed());
    EXPECT_EQ(read_file_bytes(project("12_1.out")), port_file);
}

// Follows the window from a file handed over by its path to closing, and checks that each No or
// cancel on the way loses no data.
TEST_F(EibEditor, NewOpenAndClose)
{
    // Index 0 is table row 1; the other rows stay empty and count as unused.
    std::vector<EibRow> rows(kEibRows);
    rows[0][1] = QStringLiteral("Licht");
    rows[0][4] = QStringLiteral("9");
    rows[0][5] = QStringLiteral("10");
    rows[0][3] = QStringLiteral("A~");
    ASSERT_TRUE(EIB_Datei_speichern(project("12_1.out"), {QStringLiteral("Haus"), QStringLiteral("3"), {}, {}}, rows).ok());

    auto w = editor();
    w->EIB_LWPathFile_Uebergabe = project("12_1.out");
    // The handed-over path is picked up when the window becomes active. It is already active after
    // editor(), so it has to lose that state first for the path to be noticed.
    QApplication::setActiveWindow(nullptr);
    activate(*w);
    ASSERT_EQ(w->caption(), project("12_1.out"));
    EXPECT_EQ(w->file_label()->text(), "12_1.out");
    EXPECT_EQ(w->short_name_box()->text(), "Licht");
    EXPECT_EQ(w->address_box(5)->text(), "9");
    // Filling the input area from the file must not count as a change by the user.
    EXPECT_FALSE(w->changed());

    // "Neu" answered No keeps the rows and the mark (set by a change first).
    w->revision_box()->setText(QStringLiteral("4"));
    script().expect_question(QStringLiteral("Bereits eingegebene Daten löschen ?"), QMessageBox::No);
    w->file_actions().new_file->trigger();
    // The caption no longer names the file after this, although the rows and the change mark stay.
    EXPECT_EQ(w->caption(), "-?-");
    EXPECT_TRUE(w->changed());
    EXPECT_TRUE(w->table().row(1).used());

    // "Öffnen" with unsaved changes asks first; No keeps everything.
    script().expect_question(QStringLiteral("Bereits eingegebene Daten löschen ?"), QMessageBox::No);
    w->file_actions().open->trigger();
    EXPECT_EQ(w->caption(), "-?-");

    // Close: Yes runs "Speichern unter ..."; its cancel leaves window and mark.
    script()
        .expect_question(QStringLiteral("Halt !!  Sollen diese Daten im EIB-Format gespeichert werden ?"), QMessageBox::Yes)
        .expect_file(QStringLiteral("Kavelo EIB Datei speichern unter..."), QString());
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->changed());
    // No closes without saving, even though the change mark is still set.
    script().expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    w->close();
    EXPECT_FALSE(w->isVisible());
}

// Makes a file longer than the table and checks that the editor reports the surplus rows instead
// of dropping them silently.
TEST_F(EibEditor, RowsPastTheTableAreNamedOnLoad)
{
    // A full table written, then two more records: they do not fit the table of 250.
    std::vector<EibRow> rows(kEibRows);
    for (int r = 1; r <= kEibRows; ++r) {
        // Each row gets a name and an address of its own, so the rows can be told apart and none
        // repeats an address.
        rows[size_t(r - 1)][1] = QStringLiteral("Zeile %1").arg(r);
        rows[size_t(r - 1)][4] = QString::number(r);
        rows[size_t(r - 1)][5] = QStringLiteral("10");
        rows[size_t(r - 1)][3] = QStringLiteral("A~");
    }
    ASSERT_TRUE(EIB_Datei_speichern(project("12_1.out"), {QStringLiteral("Haus"), QStringLiteral("3"), {}, {}}, rows).ok());
    QFile f(project("12_1.out"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Reading everything leaves the position at the end of the file, so the write below appends
    // two copies of the last record without touching the rest.
    const QByteArray last = f.readAll().right(kEibRecordSize);
    ASSERT_EQ(f.write(last + last), 2 * kEibRecordSize);
    f.close();

    auto w = editor();
    script().expect_message(QStringLiteral("2 Tabellenzeile(n) nach Zeile 250 wurden nicht geladen. Beim Speichern "
                                           "fehlen sie in der Datei."));
    // Loading still succeeds: the first 250 rows are in the table, and the message tells the user
    // what a save would leave out.
    ASSERT_TRUE(w->EIB_Datei_laden(project("12_1.out")));
    EXPECT_EQ(w->caption(), project("12_1.out"));
    EXPECT_EQ(w->short_name_box()->text(), "Zeile 1");
    // The table now differs from the file, but the user has changed nothing, so the change mark
    // stays off.
    EXPECT_FALSE(w->changed());
}

// Sends test telegrams over a loopback TCP connection and compares the exact lines. The dialog
// reads the address from the editor at each sending, not once when it opens.
TEST_F(EibEditor, TestTelegramThroughLoopbackController)
{
    LoopbackPeer controller;
    ASSERT_TRUE(controller.listen());
    params_.TCP_Port = controller.port();
    link_->set_timers_running(true);
    link_->Verbindung_herstellen();
    // Both ends have to see the connection before the dialog sends, otherwise the line might not
    // go out.
    ASSERT_TRUE(wait_until([&] { return link_->tcp_state() == TcpState::Connected && controller.connected(); }));

    auto w = editor();
    w->address_box(5)->setFocus();
    w->address_box(5)->setText(QStringLiteral("2563"));
    // The list is searched by the number stored with the entry, not by its text; type 50 appears
    // in the telegram as TYP=5.
    w->type_list()->setCurrentIndex(w->type_list()->findData(50));
    on_next_modal<EIB_SubForm_Check>([&](EIB_SubForm_Check* d) {
        // 2563 = 1 * 2048 + 2 * 256 + 3, which gives 1/2/3 on the label and HH=1 M=2 UUU=3 in the
        // line.
        EXPECT_EQ(d->address_label()->text(), "1/2/3");
        EXPECT_EQ(d->Dev_Nummer()->text(), "12");
        // The box drops characters that cannot be part of a number, so 128x becomes 128.
        d->EIB_DATA_Value()->setText(QStringLiteral("128x"));
        EXPECT_EQ(d->EIB_DATA_Value()->text(), "128");
        d->Send_EIB()->click();
        ASSERT_TRUE(controller.wait_for("SENDEIB[12] HH=1 M=2 UUU=3 INT=2563 TYP=5 VAL=128\r\n"));
        // The editor's address changes while the dialog is open: the next line takes it.
        w->address_box(5)->setText(QStringLiteral("2564"));
        d->Dev_Nummer()->setText(QStringLiteral("007"));
        // Sign, decimal point and exponent are accepted and sent as typed, only the x is dropped.
        // The device number 007 goes out as 7, and address 2564 as UUU=4.
        d->EIB_DATA_Value()->setText(QStringLiteral("-1.5e3x"));
        d->Send_EIB()->click();
        ASSERT_TRUE(controller.wait_for("SENDEIB[7] HH=1 M=2 UUU=4 INT=2564 TYP=5 VAL=-1.5e3\r\n"));
        d->cancel_button()->click();
    });
    w->test_button()->click();
    // The whole traffic is compared, so an additional or repeated telegram would fail here.
    EXPECT_EQ(controller.received(), "SENDEIB[12] HH=1 M=2 UUU=3 INT=2563 TYP=5 VAL=128\r\n"
                                     "SENDEIB[7] HH=1 M=2 UUU=4 INT=2564 TYP=5 VAL=-1.5e3\r\n");
}

// Prints a table with gaps between its rows through the print dialog and reads the PDF back. It
// checks the margins, the numbering, the marks for trigger and poll, the page headings and the
// logo.
TEST_F(EibEditor, PrintOutToPdf)
{
    std::vector<EibRow> rows(kEibRows);
    // Fills one row given by its number from 1. Column 2 is the displayed text derived from number
    // and type, so it always agrees with columns 4 and 5.
    auto fill = [&](int r, const QString& name, int number, int type, const QString& syntax, int poll, int trigger) {
        rows[size_t(r - 1)][1] = name;
        rows[size_t(r - 1)][2] = eib_display_text(number, type);
        rows[size_t(r - 1)][3] = syntax;
        rows[size_t(r - 1)][4] = QString::number(number);
        rows[size_t(r - 1)][5] = QString::number(type);
        rows[size_t(r - 1)][6] = QString::number(poll);
        rows[size_t(r - 1)][7] = QString::number(trigger);
    };
    // Rows 4, 9 and 20 to 99 are used, 82 in all. The print-out skips the gaps, so "Licht" gets
    // number 1 and "Tilde" number 2.
    fill(4, QStringLiteral("Licht"), 2563, 10, QStringLiteral("MACRO[1]~"), 1, 0);
    fill(9, QStringLiteral("Tilde"), 7144, 50, QStringLiteral("~"), 0, 2563);
    for (int r = 20; r < 100; ++r)
        fill(r, QStringLiteral("Zeile %1").arg(r), r + 100, 10, QStringLiteral("A~"), 0, 0);
    ASSERT_TRUE(EIB_Datei_speichern(project("12_1.out"), {QStringLiteral("Haus"), QStringLiteral("R7"), QStringLiteral("Info"), {}}, rows).ok());

    print_.Drucker_Name.clear();
    print_.Rand_oben = 12;
    auto w = editor();
    w->EIB_Datei_laden(project("12_1.out"));
    on_next_modal<EIB_PrintForm>([&](EIB_PrintForm* d) {
        EXPECT_EQ(d->windowTitle(), "EIB-Liste drucken");
        // The dialog opens with 5 in both margins, although the settings were given 12 for the
        // upper one.
        EXPECT_EQ(d->DruckerRand_oben()->text(), "5");
        EXPECT_EQ(d->DruckerRand_links()->text(), "5");
        d->DruckerRand_oben()->setFocus();
        d->DruckerRand_oben()->selectAll();
        // 45 is above the highest margin allowed and is cut to 30 while typing.
        QTest::keyClicks(d->DruckerRand_oben(), "45");
        EXPECT_EQ(d->DruckerRand_oben()->text(), "30");
        d->DruckStarten()->click();
    });
    // With the printer name cleared, the print-out asks for a file, and the responder names the
    // PDF path the checks below read.
    script().expect_file(KVL_Studio_Drucken::pdf_entry_text(), print_.Pdf_Datei);
    w->file_actions().print->trigger();
    // The margins from the dialog are written back to the shared settings.
    EXPECT_EQ(print_.Rand_oben, 30);
    EXPECT_EQ(print_.Rand_links, 5);

    const QStringList pages = pdf_pages(print_.Pdf_Datei);
    ASSERT_GE(pages.size(), 2) << pdf_text(print_.Pdf_Datei).toStdString();
    const QString first = pages[0].simplified();
    EXPECT_TRUE(first.contains("Kavelo EIB"));
    EXPECT_TRUE(first.contains("R7 (Seite 1)"));
    EXPECT_TRUE(first.contains("Infotext: Info"));
    EXPECT_TRUE(first.contains("Nr : Funktions-Name : EIB-Adresse/EIB-Typ -Trigger -Start-Poll"));
    EXPECT_TRUE(first.contains("1 Licht 1/2/3 Schalten (1-Bit) 0;1 <*>")) << first.toStdString();
    // The trigger is stored as the number 2563 but printed in the three-part form, 1/2/3.
    EXPECT_TRUE(first.contains("2 Tilde 3/3/232 Wert 0...255 (1-Byte) 1/2/3")) << first.toStdString();
    // The command mark only under rows whose command is not "~".
    const QString text = pdf_text(print_.Pdf_Datei);
    // "Licht" and the 80 rows from 20 to 99 have a command; "Tilde" has only "~", which leaves 81
    // of the 82 rows.
    EXPECT_EQ(text.count("<< KVL-Command(s) >>"), 81);
    EXPECT_TRUE(pages[1].simplified().startsWith("Haus R7 (Seite 2)")) << pages[1].toStdString();
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s+(Licht|Tilde|Zeile \\d+)\\s"),
                                             QRegularExpression::MultilineOption);
    // Collected from the text of all pages, so the numbering has to go on across the page break.
    QList<int> numbers;
    for (auto it = numbered.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    ASSERT_EQ(numbers.size(), 82);
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], i + 1);
    // The logo is the only picture; a monochrome printer gets none.
    const auto images = [&] {
        // The list printed by pdfimages begins with two heading lines, which are subtracted; what
        // remains is one line for each picture.
        return run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), print_.Pdf_Datei})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size() -
               2;
    };
    EXPECT_EQ(images(), 1);
    print_.Einfarbig = true;
    // Prints again straight from the window's data into the same PDF, without the dialog, so the
    // colour setting is the difference that counts.
    EXPECT_TRUE(eib_print(print_, w->print_data(), w.get()));
    EXPECT_EQ(images(), 0);
    // Leaving out the logo must not change the page layout.
    EXPECT_EQ(pdf_pages(print_.Pdf_Datei).size(), pages.size());
}

// Drives the editor by keys alone, first in the input area and then in the table. Which buttons
// are visible depends on the part that has the focus.
TEST_F(EibEditor, KeysAndButtonsByFocus)
{
    auto w = editor();
    // Enter walks the input area; the buttons follow the focus.
    w->short_name_box()->setFocus();
    QTest::keyClicks(w->short_name_box(), "Licht");
    EXPECT_TRUE(w->changed());
    key(w->short_name_box(), Qt::Key_Return);
    EXPECT_TRUE(w->type_list()->hasFocus());
    key(w->type_list(), Qt::Key_Return);
    // The rest types into the command box, so the test stops here if Enter did not lead to it.
    ASSERT_TRUE(w->syntax_box()->hasFocus());
    EXPECT_TRUE(w->take_over_button()->isVisible());
    EXPECT_TRUE(w->preset_button()->isVisible());
    EXPECT_FALSE(w->delete_button()->isVisible());
    QTest::keyClicks(w->syntax_box(), "an");
    // F5 does the same as the take-over button: the row is stored, the editor moves on to row 2
    // and the focus returns to the name for the next entry.
    key(w->syntax_box(), Qt::Key_F5);
    EXPECT_EQ(w->table().row(1)[3], "AN~");
    EXPECT_EQ(w->current_row(), 2);
    EXPECT_TRUE(w->short_name_box()->hasFocus());

    // F3 applies the selected preset for the edited row.
    w->syntax_box()->setFocus();
    w->preset_list()->setCurrentIndex(1);
    on_next_modal<EIB_SubForm_Preset>([](EIB_SubForm_Preset* d) {
        EXPECT_EQ(d->element_label()->text(), "Regler-ID :");
        d->ok_button()->click();
    });
    key(w->syntax_box(), Qt::Key_F3);
    // The row being edited is 2, so the preset uses variable 2, and DEV=12 is the number of the
    // system the editor was opened for.
    EXPECT_EQ(w->syntax_box()->text(),
              "TO_SETVAR[0:1]2VAR=2~SETVAR[0]VAR=500VAL=10~VARDIVI=2[0]VAR1=2VAR2=500~SEND_COMMAND[128]LEVEL=1VAL_VV="
              "2DEV=12~");

    // In the table: F7 and F8 move, F6 deletes, Shift+Up goes back to the command line.
    activate(*w);
    w->select_row(1);
    w->grid()->setFocus();
    EXPECT_TRUE(w->delete_button()->isVisible());
    EXPECT_FALSE(w->take_over_button()->isVisible());
    // F8 moves the row itself and not just the selection: "AN~" was in row 1 and is now in row 2.
    // F7 brings it back, so F6 then deletes it in row 1.
    key(w->grid(), Qt::Key_F8);
    EXPECT_EQ(w->current_row(), 2);
    EXPECT_EQ(w->table().row(2)[3], "AN~");
    key(w->grid(), Qt::Key_F7);
    EXPECT_EQ(w->current_row(), 1);
    key(w->grid(), Qt::Key_F6);
    EXPECT_FALSE(w->table().row(1).used());
    key(w->grid(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(w->syntax_box()->hasFocus());
}

// Checks the exchange with the command designer first, then the button, list and heading texts
// taken from a language file.
TEST_F(EibEditor, DesignerAndLanguageTexts)
{
    StudioDesigner designer([] { return std::vector<SYS_Datensatz>(1); }, QString());
    // Set before the editor is made, so the window finds a designer in its context.
    ctx_->designer = &designer;
    auto w = editor();
    w->syntax_box()->setText(QStringLiteral("  macro [12] 1  "));
    bool shown = false;
    on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* d) {
            // The command reaches the designer without the blanks around it, together with the
            // same limit of 230 characters that the take-over applies.
            EXPECT_EQ(d->Protok_Rueckwaerts_Aufloesung, "macro [12] 1");
            EXPECT_EQ(d->Protok_Max_Zeichen_Laenge, 230);
            // A second call while it is open is refused.
            w->open_designer();
            // The returned text is trimmed as well before it replaces the command.
            d->Protok_Syntax_Rueckgabe = QStringLiteral(" HALLO~ ");
            d->hide();
        },
        &shown);
    w->syntax_box()->setFocus();
    key(w->syntax_box(), Qt::Key_F10);
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->syntax_box()->text(), "HALLO~");
    // The designer has to be free again after its window is hidden, or a later call would be
    // refused like the second one above.
    EXPECT_FALSE(designer.busy());

    test::ProgramFolder pf;
    ASSERT_TRUE(pf.ok());
    // Each entry pairs a text number with its translation. Texts not listed here keep their
    // built-in German wording, as the test button shows below.
    const QString lang = pf.write_language_file({{450, "Take over"}, {902, "Switch"}, {362, "to file"}, {459, "Row"}});
    ASSERT_TRUE(Sprachdatei_oeffnen(lang));
    EIB_MainForm other(*ctx_, 12, 0);
    // Closed before the checks: the window took its texts when it was built and does not need the
    // language file any more.
    Sprachdatei_schliessen();
    // The key name is added to the translated text, so the language file does not contain it.
    EXPECT_EQ(other.take_over_button()->text(), "Take over (F5)");
    EXPECT_EQ(other.type_list()->itemText(0), "Switch");
    // The number behind the entry does not depend on the language; files and telegrams use it
    // instead of the text.
    EXPECT_EQ(other.type_list()->itemData(0).toInt(), 10);
    EXPECT_EQ(other.file_actions().library->text(), "to file");
    EXPECT_EQ(other.grid()->model()->headerData(0, Qt::Horizontal).toString(), "\nRow");
    EXPECT_EQ(other.test_button()->text(), "Prüfe -EIB-");
}

// Both table editors open at least as large as their layout needs, centred on the screen where
// they fit, and within it where they do not (their left edge was kept while the layout widened
// them, pushing the EIB editor past the right edge of a 1024-pixel screen).
TEST_F(EibEditor, BothTableEditorsOpenCentredAndWithinTheScreen)
{
    // The first window comes from editor() already active, the second is shown only in the loop;
    // activating both there gives them the same treatment.
    std::unique_ptr<QWidget> windows[] = {editor(), window()};
    for (const auto& w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        activate(*w);
        // Centred by its client area (a few pixels off where showing settles its height); kept on
        // the screen by its frame.
        const QRect inner = w->geometry(), frame = w->frameGeometry();
        const QRect screen = w->screen()->availableGeometry();
        // A window narrower than its minimum hint would cut off parts of its layout.
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        // Decided for width and height separately, since a window may fit the screen in one
        // direction only. Where it does not fit, it starts at the screen's edge, so its beginning
        // stays visible.
        if (frame.width() <= screen.width())
            EXPECT_NEAR(inner.center().x(), screen.center().x(), 3);
        else
            EXPECT_EQ(frame.left(), screen.left());
        if (frame.height() <= screen.height())
            EXPECT_NEAR(inner.center().y(), screen.center().y(), 3);
        else
            EXPECT_EQ(frame.top(), screen.top());
    }
}

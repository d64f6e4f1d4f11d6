/*
 * Tests the import from the side of the IR window: files are written into the fixture's folders
 * and imported by menu, by path or through the browser dialog, and the window's fields, rows and
 * label are compared. Answers to file dialogs and messages are scripted, and modal dialogs are
 * driven by a callback; both must be in place before the action that opens them. Limits and
 * options are set in the shared state before the step that reads them. The last test checks the
 * texts of the browser and the learning wizard against a language file.
 */
#include "common/language.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/tests/ir_host_fixture.h"
#include "studio/code_libraries/tests/ir_import_files.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "studio/code_libraries/ui/ir_importierung.h"
#include "studio/code_libraries/ui/irlern_assistent.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::test;

namespace {

// The default divisor 25 gives 38 kHz, inside the fixture's range of 30 to 56 kHz; divisor 2 gives
// 480 kHz and is refused by the window.
AmxCode amx(const QByteArray& name, int key, int divisor = 25)
{
    AmxCode c;
    c.name = name;
    c.key = key;
    c.divisor = divisor;
    c.values = amx_example_values();
    return c;
}

QStringList items(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// GoogleTest builds a new object for each test, so each one has its own temporary folders, state
// and host.
class IrImportWindowTest : public ::testing::Test, public IrHost {
protected:
    QString write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(folder).filePath(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(write_file_bytes(path, bytes));
        return path;
    }

    QString crestron_sony()
    {
        CrestronBlock k;
        k.timings = {342, 171, 21, 64};
        k.index = QByteArray::fromHex("01 22 23 22 23");
        CrestronBlock m = k;
        // Key 2 refers to the second name, "Mute"; the first block keeps key 1 for "Power".
        m.key = 2;
        return write(st.Prog_Pfad.CRESTRON_IR, QStringLiteral("Sony.IR"),
                     crestron_file({"Power", "Mute"}, {crestron_block(k) + crestron_block(m)}));
    }
};

} // namespace

TEST_F(IrImportWindowTest, AmxFileTakenOverAndSavedWithItsOrigin)
{
    // The code that will be refused comes first, so the test also shows that the later ones move
    // up and leave no empty row.
    const QString path = write(st.Prog_Pfad.AMX_IRL, QStringLiteral("Sony.IRL"),
                               amx_file("Sony", "RM-1", "KV-28", "Fernseher",
                                        {amx_code(amx("Hoch", 9, 2)), amx_code(amx("Power", 1)), amx_code(amx("Toggle A", 5)),
                                         amx_code(amx("Toggle B", 5))}));
    IR_Main* w = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->import_menu()->menuAction()->isVisible());
    EXPECT_TRUE(w->action_import_file()->isEnabled());
    auto script = std::make_shared<ScriptedResponder>();
    // The order matters: the file dialog is answered first, then comes the message about the code
    // with 960 / 2 = 480 kHz.
    script->expect_file(QStringLiteral("Infrarot-Datei importieren"), path)
        .expect_message(QStringLiteral("IR-Trägerfrequenz größer  56 KHz"));
    {
        ScopedResponder guard(script);
        w->action_import_file()->trigger();
    }
    // Proves that the message did appear; a reply nobody asked for would otherwise go unnoticed.
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(w->windowTitle(), path);
    EXPECT_EQ(w->Text_Hersteller()->text(), "Sony");
    EXPECT_EQ(w->Text_Fernbedienung()->text(), "RM-1");
    EXPECT_EQ(w->Text_Modell()->text(), "KV-28");
    EXPECT_EQ(w->Text_Infotext()->toPlainText(), "Fernseher");
    EXPECT_EQ(w->IR_Datei_Kennung()->text(), "IRL-Import");
    // The 480 kHz code is missing; the two codes of key 5 form a set.
    const QAbstractItemModel* m = w->Tabelle()->model();
    // Model row 0 shows table row 1, as index 0 of the table is not used.
    EXPECT_EQ(m->index(0, 1).data().toString().trimmed(), "Power");
    EXPECT_EQ(m->index(0, 2).data().toString(), "1 von 1");
    EXPECT_EQ(m->index(1, 1).data().toString().trimmed(), "Toggle A");
    EXPECT_EQ(m->index(1, 2).data().toString(), "1 von 2");
    // Within a set the name stands in its first row; the second code's own name "Toggle B" is not
    // shown.
    EXPECT_EQ(m->index(2, 1).data().toString().trimmed(), "");
    EXPECT_EQ(m->index(2, 2).data().toString(), "2 von 2");
    EXPECT_TRUE(w->table().row(4).empty());
    const QByteArray packet = w->table().row(1).payload();
    EXPECT_EQ(packet.size(), 49);
    // Byte 7 of the packet carries the frequency in kHz.
    EXPECT_EQ(quint8(packet[7]), 38);
    EXPECT_EQ(w->Datensatzcounter()->text(), "3");
    // Imported rows count as unsaved work, although the title already shows a path.
    EXPECT_TRUE(w->table().changed);

    // The next save records the import's kind in the origin.
    const QString saved = QDir(st.Prog_Pfad.IRC).filePath(QStringLiteral("Sony.IRC"));
    auto save = std::make_shared<ScriptedResponder>();
    save->expect_file(QStringLiteral("IR-Code Datei speichern"), saved);
    ScopedResponder guard(save);
    ASSERT_TRUE(w->save_as());
    // 20 is the IRC_Array_Size of the fixture.
    const Result<IrcFileContent> back = IR_IRCDatei_laden(saved, 20);
    ASSERT_TRUE(back.ok());
    // The kind is kept until the save and then written behind the date.
    EXPECT_EQ(back->origin.trimmed(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" IRL"));
    // The save turns the import into a library file of the studio, so the label is cleared.
    EXPECT_TRUE(w->IR_Datei_Kennung()->text().isEmpty());
}

TEST_F(IrImportWindowTest, FailedImportsLeaveTheWindowAsItWas)
{
    // Three elements for two codes, since index 0 is unused.
    std::vector<Port_Zeile> rows(3);
    rows[1] = code_row(QStringLiteral("Alt"), worked_example_packet());
    rows[2] = code_row(QStringLiteral("Auch alt"), worked_example_packet());
    const QString lib = QDir(st.Prog_Pfad.IRC).filePath(QStringLiteral("Alt.IRC"));
    ASSERT_TRUE(IR_IRCDatei_speichern(lib, {QStringLiteral("Acme"), QStringLiteral("RC"), QStringLiteral("TV"), QString(), QString()},
                                      QStringLiteral("01.01.2020 IRC"), rows)
                    .ok());
    IR_Main* w = open_ir_window(*host, 0, 0, lib);
    ASSERT_TRUE(w);
    // A copy, so that the comparison below does not look at the rows it is meant to check.
    const std::vector<Port_Zeile> before = w->table().rows();

    const QString folder = st.Prog_Pfad.CRESTRON_IR;
    // Covers a bad record, a cut file, a foreign tag and a path that does not exist. The messages
    // are compared in full, with the number of the error in them.
    const struct {
        const char* what;
        QString path;
        const char* message;
    } cases[] = {
        {"length-0 record", write(folder, QStringLiteral("null.ir"), crestron_text(240, "IR") + QByteArray(4, '\0')),
         "Datenfehler: 4 Datensatzlänge kleiner als 2"},
        {"cut AMX file", write(st.Prog_Pfad.AMX_IRL, QStringLiteral("cut.irl"), amx_file("M", "R", "D", "", {}).left(50)),
         "Datenfehler: 3 Daten enden vor dem Ende eines Datensatzes"},
        {"tag XX", write(folder, QStringLiteral("xx.IR"), crestron_file({"A"}, {}, "XX")), "Import ist keine Crestron IR-Datei !"},
        {"missing file", QDir(folder).filePath(QStringLiteral("fehlt.IR")), "Datenfehler: 2 Datei kann nicht gelesen werden"},
    };
    for (const auto& c : cases) {
        auto script = std::make_shared<ScriptedResponder>();
        // The literals are plain char strings with umlauts, so they are converted from UTF-8.
        script->expect_message(QString::fromUtf8(c.message));
        {
            ScopedResponder guard(script);
            EXPECT_FALSE(w->import_path(c.path)) << c.what;
        }
        EXPECT_TRUE(script->all_used()) << c.what;
        EXPECT_EQ(w->windowTitle(), lib) << c.what;
        EXPECT_EQ(w->Text_Hersteller()->text(), "Acme") << c.what;
        // Texts, rows, title and label must all stay, so a file has to be read and judged as a
        // whole before the window takes over any of it.
        EXPECT_TRUE(w->table().rows() == before) << c.what;
        EXPECT_FALSE(w->table().changed) << c.what;
        EXPECT_TRUE(w->IR_Datei_Kennung()->text().isEmpty()) << c.what;
    }
    // Another kind of name imports nothing and asks nothing.
    EXPECT_FALSE(w->import_path(QDir(folder).filePath(QStringLiteral("x.txt"))));
    // The IRTrans entry reads nothing: the rows stay, the kind label shows.
    EXPECT_TRUE(w->import_path(QDir(folder).filePath(QStringLiteral("fehlt.rem"))));
    // The file does not exist, yet the call succeeds and shows no message: for this kind just the
    // label changes.
    EXPECT_TRUE(w->table().rows() == before);
    EXPECT_EQ(w->IR_Datei_Kennung()->text(), "IRTrans-Import");
    EXPECT_EQ(w->windowTitle(), lib);
}

// Of 25 codes one has no pair, one exceeds the import array and three exceed the window's 20 rows.
// That makes 5, reported in a single message instead of one for each reason.
TEST_F(IrImportWindowTest, CodesLeftOutAreReportedOnce)
{
    // 25 codes, the fourth without a pair; 23 fit the import array, 20 the window.
    QList<QByteArray> codes;
    for (int i = 0; i < 25; ++i) {
        // A different key for each code keeps them from forming sets, so each one gets a row with
        // its own name.
        AmxCode c = amx(QByteArray("Code ") + QByteArray::number(i), i);
        if (i == 3) c.values = {100};
        codes.append(amx_code(c));
    }
    // The highest index, so the array holds 23 codes; it is set before the import that reads it.
    st.ir.AMX_Array_Size = 22;
    const QString path = write(st.Prog_Pfad.AMX_IRL, QStringLiteral("Viele.irl"), amx_file("M", "R", "D", "", codes));
    IR_Main* w = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("5 IR-Code(s) nicht übernommen"));
    ScopedResponder guard(script);
    EXPECT_TRUE(w->import_path(path));
    EXPECT_TRUE(script->all_used());
    EXPECT_EQ(w->Datensatzcounter()->text(), "20");
    // The first three codes fill rows 1 to 3. With code 3 left out, code 4 lands in row 4, and
    // from there on row and number agree.
    EXPECT_EQ(w->table().row(20).name().trimmed(), "Code 20");
}

TEST_F(IrImportWindowTest, BrowserPreviewsAndHandsOverTheChosenFile)
{
    const QString sony = crestron_sony();
    write(st.Prog_Pfad.CRESTRON_IR, QStringLiteral("bad.ir"), crestron_file({"A"}, {}, "XY"));
    write(st.Prog_Pfad.AMX_IRL, QStringLiteral("a.irl"), amx_file("Acme", "RC", "TV", "", {}));
    write(st.Prog_Pfad.AMX_IRL, QStringLiteral("B.IRL"), amx_file("Beta", "RC", "TV", "", {}));
    // Must not appear in the browser's list, which shows files of the chosen kind only.
    write(st.Prog_Pfad.AMX_IRL, QStringLiteral("notes.txt"), "x");
    // The middle character 1 makes the browser open on the Crestron folder.
    st.ir.IRC_Progr_Optionen = QStringLiteral("111");
    IR_Main* w = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w);
    bool seen = false;
    // Registered before the action, because trigger() does not return until the dialog is closed;
    // the checks run while it is open.
    on_next_modal<IR_Importierung>(
        [&](IR_Importierung* d) {
            EXPECT_EQ(d->windowTitle(), "Externe IRC-Bibliotheken importieren");
            EXPECT_EQ(d->Import_Selektion()->currentIndex(), 1);
            EXPECT_EQ(d->Biblio_PfadLabel()->text(), st.Prog_Pfad.CRESTRON_IR);
            EXPECT_EQ(items(d->File1()).size(), 2);
            auto script = std::make_shared<ScriptedResponder>();
            script->expect_message(QStringLiteral("Import ist keine Crestron IR-Datei !"));
            {
                ScopedResponder guard(script);
                // Selecting the row loads the preview, which raises the message at once, so the
                // responder has to be active around this call.
                d->File1()->setCurrentRow(int(items(d->File1()).indexOf(QStringLiteral("bad.ir"))));
            }
            // value(0) gives an empty request if nothing was shown, so the check fails without
            // reading past the end of the list.
            EXPECT_EQ(script->seen().value(0).title, "Datei-Kennung");
            d->Import_Selektion()->setCurrentIndex(0);
            EXPECT_EQ(d->Biblio_PfadLabel()->text(), st.Prog_Pfad.AMX_IRL);
            QStringList amx_files = items(d->File1());
            // Sorted here so that the test does not depend on the dialog's order; the sort is by
            // character code, which puts "B" before "a".
            amx_files.sort();
            EXPECT_EQ(amx_files, QStringList({QStringLiteral("B.IRL"), QStringLiteral("a.irl")}));
            EXPECT_TRUE(d->Biblio_FileLabel()->text().isEmpty());
            d->File1()->setCurrentRow(int(items(d->File1()).indexOf(QStringLiteral("B.IRL"))));
            EXPECT_EQ(d->Hersteller()->text(), "Beta");
            d->Import_Selektion()->setCurrentIndex(1);
            // A change of kind must clear the preview, or the texts of an AMX file would stand
            // beside a Crestron list.
            EXPECT_TRUE(d->Hersteller()->text().isEmpty());
            const int row = int(items(d->File1()).indexOf(QStringLiteral("Sony.IR")));
            d->File1()->setCurrentRow(row);
            EXPECT_EQ(d->Biblio_FileLabel()->text(), "Sony.IR");
            EXPECT_EQ(d->Hersteller()->text(), "Acme");
            EXPECT_EQ(d->Fernbedienung()->text(), "RC 9");
            EXPECT_EQ(d->GeraeteModell()->text(), "TV 5");
            // Enter in the list moves on to OK; a double click is OK.
            d->File1()->setFocus();
            QTest::keyClick(d->File1(), Qt::Key_Return);
            // Asks the dialog for its focus widget, which works even if the test window is not the
            // active one.
            EXPECT_EQ(d->focusWidget(), d->ok_button());
            const QPoint at = d->File1()->visualItemRect(d->File1()->item(row)).center();
            // The view accepts a double click just on an item it has seen pressed, so a single
            // click goes first.
            QTest::mouseClick(d->File1()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(d->File1()->viewport(), Qt::LeftButton, {}, at);
            if (d->isVisible()) {
                ADD_FAILURE() << "the double click did not close the dialog";
                // Closes the dialog after a failure; otherwise trigger() below would never return
                // and the test would hang.
                d->reject();
            }
        },
        &seen);
    w->action_import_library()->trigger();
    // Without this check a dialog that never opened would skip all the checks in the callback
    // unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ(w->windowTitle(), sony);
    EXPECT_EQ(w->IR_Datei_Kennung()->text(), "IR-Import");
    EXPECT_EQ(w->Datensatzcounter()->text(), "2");
    EXPECT_EQ(w->table().row(2).name().trimmed(), "Mute");
}

TEST_F(IrImportWindowTest, BrowserCancelAndKindPreselection)
{
    crestron_sony();
    const struct {
        // Just the second character counts, and just a "1" there selects Crestron; a short string,
        // a letter or another digit falls back to AMX.
        const char* options;
        int kind;
    } cases[] = {{"101", 0}, {"111", 1}, {"1", 0}, {"1x1", 0}, {"", 0}, {"121", 0}};
    for (const auto& c : cases) {
        IR_Importierung d(st.Prog_Pfad.AMX_IRL, st.Prog_Pfad.CRESTRON_IR, QString::fromLatin1(c.options));
        d.show();
        EXPECT_EQ(d.Import_Selektion()->currentIndex(), c.kind) << c.options;
    }
    IR_Main* w = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w);
    // Set after the window was opened: the option is read when the browser opens. The AMX folder
    // is empty in this test, so the label checked in the callback can be filled from the Crestron
    // folder only.
    st.ir.IRC_Progr_Optionen = QStringLiteral("111");
    on_next_modal<IR_Importierung>([](IR_Importierung* d) {
        d->File1()->setCurrentRow(0);
        EXPECT_FALSE(d->Biblio_FileLabel()->text().isEmpty());
        QTest::mouseClick(d->Abbrechen(), Qt::LeftButton);
        // Cancelling discards the choice, even though a file was selected before.
        EXPECT_TRUE(d->IR_Importdatei().isEmpty());
    });
    w->import_from_library();
    // The title of a window without a file, which shows that nothing was imported.
    EXPECT_EQ(w->windowTitle(), "-?-");
    EXPECT_EQ(w->Datensatzcounter()->text(), "0");
}

TEST_F(IrImportWindowTest, LanguageTextsOfBrowserAndWizard)
{
    ProgramFolder folder;
    QMap<int, QString> texts;
    // Each text carries its own number, so a label that used the wrong one would be seen at once.
    for (int n : {470, 471, 473, 474, 60, 487, 263, 492, 498, 503, 519, 531}) texts[n] = QStringLiteral("T%1").arg(n);
    // A blank entry counts as missing: both Abbrechen buttons must show their built-in text.
    texts[61] = QStringLiteral("  ");
    struct Closing {
        // Closes the language file also when an ASSERT leaves the test early, since it would
        // otherwise stay open for the tests that follow. It is declared after the folder and so
        // runs before the folder is removed.
        ~Closing() { Sprachdatei_schliessen(); }
    } closing;
    // Has to come before the dialogs are built, as their texts are checked right after
    // construction.
    ASSERT_TRUE(Sprachdatei_oeffnen(folder.write_language_file(texts)));
    IR_Importierung b(st.Prog_Pfad.AMX_IRL, st.Prog_Pfad.CRESTRON_IR, QStringLiteral("101"));
    EXPECT_EQ(b.windowTitle(), "T470");
    EXPECT_EQ(b.ok_button()->text(), "T60");
    EXPECT_EQ(b.Abbrechen()->text(), "Abbrechen");
    QStringList labels;
    // These labels are looked up by their text among all child labels, so the checks do not depend
    // on their position.
    for (QLabel* l : b.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("T471"));
    EXPECT_TRUE(labels.contains("T473 :"));
    EXPECT_TRUE(labels.contains("T474"));

    IRlern_Assistent a(st, *link, 1, QString(), 12, 3);
    EXPECT_EQ(a.windowTitle(), "T487");
    EXPECT_EQ(a.step_label(1)->text(), "T263");
    EXPECT_EQ(a.weiter()->text(), "T492");
    EXPECT_EQ(a.Option1(1)->text(), "T498");
    EXPECT_TRUE(a.LernModus_Infolabel()->text().startsWith(QStringLiteral("T503\n")));
    // The frame of dashes is added by the wizard and is not part of the language text; the same
    // goes for the arrows around T531.
    EXPECT_EQ(a.LernEnde_Nochmal()->text(), "-- T519 --");
    labels.clear();
    for (QLabel* l : a.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("<< T531 !! >>"));
    EXPECT_EQ(a.Abbrechen()->text(), "Abbrechen");
}

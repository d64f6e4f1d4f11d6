/*
 * Drives the RS code windows as a user would, through keys, buttons, menus and scripted dialogs,
 * and checks grid, files, device link and printed PDF. The fixture lends each test a studio with a
 * project folder, a library folder and a host whose callbacks record what the windows report.
 * Windows are opened through open_rs_window, which takes a device, a port, a file and a row limit;
 * 0 for device and port makes a free window, 0 as limit sets none. Message boxes and file dialogs
 * are answered by a script that must be in force before the action that raises them. Tests that
 * put rows straight into a window's table call RS_Tabelle_anzeigen afterwards, so that the window
 * takes notice of them.
 */
#include "common/language.h"
#include "common/tests/print_test_pdf.h"
#include "common/ui/forms.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"
#include "studio/code_libraries/tests/ir_host_fixture.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "studio/code_libraries/ui/library_print.h"
#include "studio/code_libraries/ui/rs_edit.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/korvex_state.h"
#include "studio/link/device_link.h"
#include "testing/test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvl;
using test::read_file_bytes;
using test::write_file_bytes;

namespace {

Port_Zeile rs_row(const QString& name, const QByteArray& bytes)
{
    return test::code_row(name, bytes, 0, 0);
}

// Member order matters: the recording fields stand before rig and so outlive the windows in it,
// whose closing may still call the host's callbacks. The references stand after rig because they
// bind to its members.
class RsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        project = st.Prog_Pfad.Projekt_Ordner;
        library = rig.folder(QStringLiteral("Bibliothek/RSC"));
        st.Prog_Pfad.RSC = library;
        // The tests count on these sizes: a table without limit starts with 20 rows, an extension
        // adds 5, and the sixth window is refused.
        st.rs.RSC_Array_Size = 20;
        st.rs.Prog_max_RSCwindows = 5;
        st.rs.RSC_Prog_Tabplus = 5;
        host->set_rs_counter = [this](const QString& t) { counter = t; };
        host->set_info_label = [this](const QString& t) { info = t; };
        host->rs_last_window_closed = [this](bool saved) {
            ++last_closed;
            last_saved = saved;
        };
        set_beep_handler([this] { ++beeps; });
    }

    // The handler is set outside the fixture and captures this, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { set_beep_handler({}); }

    // An RSC file with `rows` codes "Code 1", ... holding "AB", "AC", ...
    QString rsc_file(const QString& path, int rows, const RsParameter& params = {})
    {
        std::vector<Port_Zeile> z(size_t(rows) + 1);
        // The second letter follows the row number: row 1 holds "AB" (4142), row 2 "AC" (4143).
        // With the 60 rows of the print test it reaches '}', still plain ASCII.
        for (int i = 1; i <= rows; ++i) z[size_t(i)] = rs_row(QStringLiteral("Code %1").arg(i), QByteArray("A") + char('A' + i));
        const PortHeaderTexts texts{QStringLiteral("Acme"), QStringLiteral("ASCII"), QStringLiteral("AV 1"), QStringLiteral("Info"),
                                    QStringLiteral("TV")};
        // EXPECT instead of ASSERT, because a gtest ASSERT returns without a value and cannot
        // stand in a function that returns a QString.
        EXPECT_TRUE(RS_RSCDatei_speichern(path, texts, params, z).ok());
        return path;
    }
    QString port_file(int dev, int port, int rows = 3, const RsParameter& params = {})
    {
        // The file name carries the address: device 12 and port 3 give "12_3.out" in the project
        // folder.
        return rsc_file(QDir(project).filePath(QStringLiteral("%1_%2.out").arg(dev).arg(port)), rows, params);
    }

    int open_windows() const { return int(mdi.subWindowList().size()); }
    // Uses the list's default order, which is creation order, so the window opened last has the
    // highest index. The index must exist; a subwindow holding something else gives null.
    RS_Main* window(int i) const { return qobject_cast<RS_Main*>(mdi.subWindowList().at(i)->widget()); }
    bool connect_link() { return rig.connect_link(); }

    // What the host reports; alive until the windows are gone.
    QString counter, info;
    int last_closed = 0;
    bool last_saved = false;
    int beeps = 0;
    // The studio stand-in the IR window tests use too.
    test::IrHost rig;
    KorvexState& st = rig.st;
    QTemporaryDir& dir = rig.dir;
    std::unique_ptr<DeviceLink>& link = rig.link;
    test::LoopbackPeer& controller = rig.controller;
    QMdiArea& mdi = rig.mdi;
    std::unique_ptr<LibraryHost>& host = rig.host;
    QString project, library;
};

} // namespace

TEST_F(RsWindowTest, WindowsSendWithTheirOwnPortAndParameters)
{
    ASSERT_TRUE(connect_link());
    RS_Main* w3 = open_rs_window(*host, 12, 3, port_file(12, 3), 10);
    // The parameters are list positions in the order baud, parity, stop, data: {6, 2, 0, 0} is
    // 19200, EVEN, one stop bit, 7 data bits. The same positions return in the B, P, S and D
    // fields of the command.
    RS_Main* w4 = open_rs_window(*host, 12, 4, port_file(12, 4, 3, RsParameter{6, 2, 0, 0}), 30);
    ASSERT_TRUE(w3 && w4);
    EXPECT_EQ(counter, "2");
    EXPECT_EQ(info, QString::fromUtf8("Zum Kavelo Studio-Portal zurück, durch Schließen aller RSC-Fenster"));
    EXPECT_EQ(w4->Param_Baud()->currentText(), "19200");
    EXPECT_EQ(w4->Param_Data()->currentText(), "7");
    EXPECT_EQ(w4->Param_Parity()->currentText(), "EVEN");
    EXPECT_TRUE(w3->RS_Codesenden()->isVisible());
    EXPECT_EQ(w3->Tabelle_Limited()->text(), "10");

    w3->select_row(1);
    w3->send_selected();
    // Sending only fills the link's buffer; the tick passes the command on to the controller, so
    // without it the wait below would find nothing.
    link->send_tick();
    ASSERT_TRUE(controller.wait_for("SENDSTRING[12:3] B=5 D=1 P=0 S=0\"4142\"\r\n"));
    // Enter in the other window's grid sends its row with its own parameters.
    controller.clear_received();
    w4->select_row(2);
    w4->Tabelle()->setFocus();
    QTest::keyClick(w4->Tabelle(), Qt::Key_Return);
    link->send_tick();
    ASSERT_TRUE(controller.wait_for("SENDSTRING[12:4] B=6 D=0 P=2 S=0\"4143\"\r\n"));

    // "Neu" of the port-3 window opens a window for port 3 with port 3's limit.
    w3->cmd_new();
    // Two windows were open, so the new one is the third and sits at index 2.
    ASSERT_EQ(open_windows(), 3);
    RS_Main* fresh = window(2);
    EXPECT_EQ(fresh->port(), 3);
    EXPECT_EQ(fresh->max_rows(), 10);
    EXPECT_EQ(fresh->table().last_row(), 10);

    // A free window sends from its popup to [0:0]; Enter does not send there.
    RS_Main* free = open_rs_window(*host, 0, 0, QString(), 0);
    ASSERT_TRUE(free);
    EXPECT_FALSE(free->RS_Codesenden()->isVisible());
    EXPECT_FALSE(free->action_in_project()->isEnabled());
    EXPECT_EQ(free->Tabelle_Limited()->text(), "no");
    // Fills row 1 behind the window's back; the redisplay shows it and leaves it selected for the
    // sends that follow.
    free->table().row(1) = rs_row(QStringLiteral("Hi"), "Hi");
    free->RS_Tabelle_anzeigen(1);
    QTest::keyClick(free->Tabelle(), Qt::Key_Return);
    // An empty buffer proves that Enter queued nothing, without waiting for a command that should
    // not come.
    EXPECT_TRUE(link->Sende_Puffer().isEmpty());
    controller.clear_received();
    free->action_send()->trigger();
    link->send_tick();
    ASSERT_TRUE(controller.wait_for("SENDSTRING[0:0] B=5 D=1 P=0 S=0\"4869\"\r\n"));

    // A row without data: message 395, nothing sent.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Keine RS-Sendedaten vorhanden !"));
    ScopedResponder guard(script);
    free->select_row(2);
    free->send_selected();
    EXPECT_TRUE(link->Sende_Puffer().isEmpty());
}

TEST_F(RsWindowTest, SavesIntoProjectAndLibrary)
{
    RS_Main* w = open_rs_window(*host, 12, 3, QString(), 0);
    ASSERT_TRUE(w);
    // Nothing has been entered yet. The button becomes available once maker, model and a row with
    // data exist, and the state is looked at after a blink tick.
    EXPECT_FALSE(w->Speichern()->isEnabled());
    w->Text_Hersteller()->setText(QString::fromUtf8("Müller"));
    w->Text_Modell()->setText(QStringLiteral("AV/1"));
    w->table().row(2) = rs_row(QStringLiteral("Power"), "\r\n");
    w->RS_Tabelle_anzeigen(2);
    w->blink_tick();
    EXPECT_TRUE(w->Speichern()->isEnabled());
    EXPECT_TRUE(w->save_legend()->isHidden());

    ASSERT_TRUE(w->save_in_project());
    const QString out = QDir(project).filePath(QStringLiteral("12_3.out"));
    EXPECT_EQ(w->windowTitle(), out);
    EXPECT_FALSE(w->table().changed);
    EXPECT_TRUE(host->RS_inProjekt_gespeichert);
    // Header record plus one row. The code stands in table row 2, so the blank row above it is not
    // written.
    EXPECT_EQ(read_file_bytes(out).size(), 2 * 273);

    // A serial parameter chosen by the user marks the table changed.
    w->Param_Baud()->setFocus();
    // Picks the entry through the open list because Qt reports a user's choice differently from a
    // value set by code. One step down from 9600 is 19200.
    w->Param_Baud()->showPopup();
    QTest::keyClick(w->Param_Baud()->view(), Qt::Key_Down);
    QTest::keyClick(w->Param_Baud()->view(), Qt::Key_Return);
    EXPECT_EQ(w->Param_Baud()->currentText(), "19200");
    EXPECT_TRUE(w->table().changed);

    // The entries are used in order by the three calls of save_in_file and the final save_as. Each
    // text is only a fragment of the prompt it has to match.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Mueller AV 1 Ver_0.rsc\"  automatisch generiert und gespeichert !!"));
    script->expect_message(QStringLiteral("Mueller AV 1 Ver_1.rsc\"  automatisch generiert und gespeichert !!"));
    script->expect_question(QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"), QMessageBox::Yes);
    script->expect_file(QStringLiteral(" RS-Code Datei speichern unter... "), QDir(library).filePath(QStringLiteral("Mine.RSC")));
    ScopedResponder guard(script);
    // From a port file "in Datei" makes a library file with the automatic name.
    ASSERT_TRUE(w->save_in_file());
    // The automatic name is made fit for a file system: "Müller" becomes "Mueller" and the slash
    // in "AV/1" a blank. Ver_0 is the first free number.
    const QString ver0 = QDir(library).filePath(QStringLiteral("Mueller AV 1 Ver_0.rsc"));
    EXPECT_EQ(w->windowTitle(), ver0);
    EXPECT_EQ(quint8(read_file_bytes(ver0).at(231)), 6); // the chosen 19200
    // A second new window takes the next number.
    RS_Main* other = open_rs_window(*host, 12, 3, QString(), 0);
    ASSERT_TRUE(other);
    other->Text_Hersteller()->setText(QString::fromUtf8("Müller"));
    other->Text_Modell()->setText(QStringLiteral("AV/1"));
    other->table().row(1) = rs_row(QStringLiteral("Mute"), "M");
    other->RS_Tabelle_anzeigen(1);
    ASSERT_TRUE(other->save_in_file());
    EXPECT_EQ(other->windowTitle(), QDir(library).filePath(QStringLiteral("Mueller AV 1 Ver_1.rsc")));
    // A library file is asked about, then written back; "Speichern unter ..." takes the chosen name.
    ASSERT_TRUE(w->save_in_file());
    ASSERT_TRUE(w->save_as());
    EXPECT_EQ(w->windowTitle(), QDir(library).filePath(QStringLiteral("Mine.RSC")));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(RsWindowTest, CloseQuestions)
{
    // A ".DAT" file: an RSC file under another extension.
    const QString dat = rsc_file(QDir(library).filePath(QStringLiteral("codes.DAT")), 2);
    const QString out = port_file(12, 3);
    const QString lib = rsc_file(QDir(library).filePath(QStringLiteral("Acme.rsc")), 2);
    // The window is opened for device 12, port 3 in each case, yet the question follows the file:
    // the port file is offered to the project, while a new table, a library file and a .DAT file
    // are offered the RSC format.
    struct Case {
        const char* what;
        QString file;
        bool change;
        bool clear_model;
        QStringList prompts; // in order; "?" questions answered by the next entry
        // Answers belong to the first prompts; prompts beyond the last answer are file dialogs.
        // Two prompts with one answer thus mean a question answered Yes, followed by a save
        // dialog.
        QList<QMessageBox::StandardButton> answers;
        QString save_dialog; // "" cancels the save dialog when it comes
        bool closes;
        bool written; // the file changed on disk
    } cases[] = {
        {"new, Yes, dialog cancelled", QString(), true, false, {QStringLiteral("Datei = -?-\r\n\r\n Sollen diese Daten im RSC-Format gespeichert werden ?"), QStringLiteral("RS-Code Datei")}, {QMessageBox::Yes}, QString(), false, false},
        {"new, No", QString(), true, false, {QStringLiteral("im RSC-Format")}, {QMessageBox::No}, QString(), true, false},
        {"library, Yes, saved", lib, true, false, {QStringLiteral("im RSC-Format"), QStringLiteral("RS-Code Datei")}, {QMessageBox::Yes}, lib, true, true},
        {".DAT caption is asked too", dat, true, false, {QStringLiteral("codes.DAT\r\n\r\n Sollen diese Daten im RSC-Format")}, {QMessageBox::No}, QString(), true, false},
        {"port file, Yes", out, true, false, {QStringLiteral("System-Ausgang = 3\r\n\r\n Sollen diese Daten im Projekt gespeichert werden ?")}, {QMessageBox::Yes}, QString(), true, true},
        {"unchanged", lib, false, false, {}, {}, QString(), true, false},
        {"no model, unchanged, No", out, false, true, {QStringLiteral("Es fehlen noch Pflichteintragungen")}, {QMessageBox::No}, QString(), false, false},
    };
    for (const Case& c : cases) {
        // Read anew for each case, since several cases share a file and an earlier one may have
        // rewritten it.
        const QByteArray before = c.file.isEmpty() ? QByteArray() : read_file_bytes(c.file);
        RS_Main* w = open_rs_window(*host, 12, 3, c.file, 0);
        ASSERT_TRUE(w) << c.what;
        if (c.file.isEmpty()) {
            // With maker and model filled in, the question about missing mandatory entries stays
            // away and the save question is the one tested.
            w->Text_Hersteller()->setText(QStringLiteral("Acme"));
            w->Text_Modell()->setText(QStringLiteral("TV"));
        }
        if (c.clear_model) {
            w->Text_Modell()->clear();
            // Leaves the missing model as the only reason to ask. Answering No to that question
            // keeps the window open.
            w->table().changed = false;
        }
        if (c.change) {
            // Row 5 is blank in each of the files, so the new code is an addition and the saved
            // file differs from the old one.
            w->table().row(5) = rs_row(QStringLiteral("New"), "N");
            w->RS_Tabelle_anzeigen(5);
        }
        auto script = std::make_shared<ScriptedResponder>();
        for (int i = 0; i < c.prompts.size(); ++i) {
            if (i < c.answers.size()) script->expect_question(c.prompts[i], c.answers[i]);
            else script->expect_file(c.prompts[i], c.save_dialog);
        }
        const int closed_before = last_closed;
        {
            ScopedResponder guard(script);
            w->close_window();
            EXPECT_TRUE(script->all_used()) << c.what << ": " << script->unused().toStdString();
        }
        EXPECT_EQ(open_windows(), c.closes ? 0 : 1) << c.what;
        EXPECT_EQ(last_closed, closed_before + (c.closes ? 1 : 0)) << c.what;
        if (!c.file.isEmpty()) {
            EXPECT_EQ(read_file_bytes(c.file) != before, c.written) << c.what;
        }
        if (c.closes) {
            EXPECT_EQ(counter, "0") << c.what;
            EXPECT_EQ(info, " ") << c.what;
        }
        // Removes a window that a case left open, so the next case starts with none and its window
        // counts stay right. The loop runs over a copy of the list, which deleting does not
        // disturb.
        for (QMdiSubWindow* s : mdi.subWindowList()) delete s;
    }
}

TEST_F(RsWindowTest, ClosingTheFrameAsksEachWindowFirst)
{
    // Makes closing the area put the question to the windows in it first; one refusal stops the
    // whole close.
    ask_library_windows_before_closing(&mdi, &mdi);
    RS_Main* w = open_rs_window(*host, 0, 0, QString(), 0);
    ASSERT_TRUE(w);
    w->Text_Hersteller()->setText(QStringLiteral("Acme"));
    w->Text_Modell()->setText(QStringLiteral("TV"));
    w->table().row(1) = rs_row(QStringLiteral("Power"), "P");
    w->RS_Tabelle_anzeigen(1);
    // Two attempts are scripted: Yes with a cancelled save dialog for the first close, and No for
    // the second.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Sollen diese Daten im RSC-Format gespeichert werden ?"), QMessageBox::Yes);
    script->expect_file(QStringLiteral(" RS-Code Datei speichern unter... "), QString());
    script->expect_question(QStringLiteral("Sollen diese Daten im RSC-Format gespeichert werden ?"), QMessageBox::No);
    ScopedResponder guard(script);
    // The save dialog is cancelled: the window and the frame stay.
    EXPECT_FALSE(mdi.close());
    EXPECT_TRUE(mdi.isVisible());
    EXPECT_EQ(last_closed, 0);
    EXPECT_TRUE(mdi.close());
    EXPECT_EQ(last_closed, 1);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(RsWindowTest, FailedSaveKeepsTheWindowOpen)
{
    const QString out = port_file(12, 3);
    RS_Main* w = open_rs_window(*host, 12, 3, out, 0);
    ASSERT_TRUE(w);
    w->select_row(1);
    // Any change will do to set the changed flag; the last table row is blank, so this move is
    // allowed.
    w->move_down();
    // Locked only after the window has loaded the file, so opening works and just the saves fail.
    ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner));
    const QByteArray before = read_file_bytes(out);
    // The first message belongs to the direct save. The question and the second message come from
    // closing, where Yes leads to another failed save and the window has to stay.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("wurde nicht gespeichert"));
    script->expect_question(QStringLiteral("System-Ausgang = 3"), QMessageBox::Yes);
    script->expect_message(QStringLiteral("wurde nicht gespeichert: schreibgeschützt"));
    ScopedResponder guard(script);
    EXPECT_FALSE(w->save_in_project());
    EXPECT_FALSE(host->RS_inProjekt_gespeichert);
    EXPECT_TRUE(w->table().changed);
    w->close_window();
    EXPECT_EQ(open_windows(), 1);
    EXPECT_EQ(read_file_bytes(out), before);
    EXPECT_EQ(last_closed, 0);
}

TEST_F(RsWindowTest, AutomaticNamesRunOutOrFailWithoutTheSuccessMessage)
{
    // Runs the file commands without a window: the table only supplies maker and model for the
    // name, and the hooks stand in for the rest.
    RsTable t(0, 5);
    t.header.Hersteller = QStringLiteral("Acme");
    t.header.Modell = QStringLiteral("TV");
    // The second name differs in case only and must still count as taken, or Ver_1 would be
    // offered.
    for (const char* name : {"Acme TV Ver_0.rsc", "ACME TV VER_1.RSC"})
        ASSERT_TRUE(write_file_bytes(QDir(library).filePath(QString::fromLatin1(name)), "x"));
    LibraryFileTexts texts;
    texts.extension = QStringLiteral(".rsc");
    // The highest number allowed, counted from 0: a limit of 1 permits Ver_0 and Ver_1, and both
    // exist.
    texts.name_limit = 1;
    texts.files.library_title = {393, QStringLiteral("RSC-Bibliothek speichern")};
    QStringList written;
    bool writes = true;
    QWidget parent;
    // The lambdas refer to texts and writes by reference, so changing those two between the calls
    // below is enough to set up the second case.
    FileCommandHooks h;
    h.check = [] { return true; };
    h.library_folder = [this] { return library; };
    h.library_route = [] { return LibraryRoute::NewName; };
    h.library_file = [&](const QString& folder) { return library_auto_name(folder, t.header, texts); };
    h.no_free_name = [&](const QString&) { return library_no_free_name(t.header, texts); };
    h.write = [&](const QString& p) {
        written << p;
        return writes;
    };
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("\"Acme TV Ver_0.rsc\" ... \"Acme TV Ver_1.rsc\": alle Nummern sind vergeben."));
    ScopedResponder guard(script);
    // Every number taken: said so, nothing written.
    EXPECT_FALSE(FileCommands(&parent, texts.files, h).save_in_library());
    EXPECT_TRUE(written.isEmpty());
    // A failed write (reported by the writer) gets no "automatisch generiert" message.
    texts.name_limit = 5;
    writes = false;
    EXPECT_FALSE(FileCommands(&parent, texts.files, h).save_in_library());
    // With numbers up to 5 allowed, 0 and 1 are skipped and 2 is tried once; the failed write does
    // not move on to Ver_3.
    EXPECT_EQ(written, QStringList{QDir(library).filePath(QStringLiteral("Acme TV Ver_2.rsc"))});
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(RsWindowTest, WindowLimitComesAfterTheFileDialog)
{
    // Five windows are the configured maximum, so each command further down would open a sixth.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(open_rs_window(*host, 12, 3, QString(), 0)) << i;
    const QString file = rsc_file(QDir(library).filePath(QStringLiteral("Acme.rsc")), 1);
    // "Neu" is refused at once, while opening and importing first show their file dialog and are
    // refused after a file was chosen. The script's order checks just that.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QString::fromUtf8("Es können max.  5 RSC-Fenster geladen und geöffnet werden !!"));
    script->expect_file(QString::fromUtf8("Brasko RS Code-Datei wählen"), file);
    script->expect_message(QString::fromUtf8("Es können max.  5 RSC-Fenster"));
    script->expect_file(QStringLiteral(" Import"), file);
    script->expect_message(QString::fromUtf8("Es können max.  5 RSC-Fenster"));
    ScopedResponder guard(script);
    window(0)->cmd_new();
    window(0)->cmd_open();
    window(0)->cmd_import();
    EXPECT_EQ(open_windows(), 5);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // Windows open in steps down and to the right, 10000 x 8210 twips.
    const QList<QMdiSubWindow*> subs = mdi.subWindowList();
    // Distance in pixels between the first two windows.
    EXPECT_EQ(subs[1]->x() - subs[0]->x(), 13);
    EXPECT_EQ(subs[1]->y() - subs[0]->y(), 23);
}

TEST_F(RsWindowTest, RowCommandsClipboardAndExtension)
{
    RS_Main* w = open_rs_window(*host, 12, 3, port_file(12, 3, 3), 0);
    ASSERT_TRUE(w);
    QTableView* grid = w->Tabelle();
    // Takes table row numbers, which start at 1, and turns them into the model's, which start at
    // 0. Columns are not shifted.
    const auto cell = [grid](int r, int c) { return grid->model()->index(r - 1, c).data().toString(); };
    EXPECT_EQ(w->Tabelle_SelectRow()->text(), "1");
    EXPECT_EQ(w->Datensatzcounter()->text(), "3");
    EXPECT_EQ(grid->toolTip(), "ASCII=AB / HEX=4142");
    // At 15 twips per pixel this is 30.67, rounded up to 31.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 31); // 460 twips
    EXPECT_FALSE(w->table().changed);

    // Ctrl+C here, Ctrl+V in another window: the same record.
    w->select_row(2);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // The copied row is held by the host and not by the window, which is what lets another window
    // paste it.
    ASSERT_TRUE(host->RS_Zeilenablage);
    RS_Main* other = open_rs_window(*host, 12, 3, QString(), 0);
    ASSERT_TRUE(other);
    other->select_row(7);
    QTest::keyClick(other->Tabelle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other->table().row(7), w->table().row(2));
    // Counts rows with data, not the position: one filled row at number 7 gives 1.
    EXPECT_EQ(other->Datensatzcounter()->text(), "1");

    // Delete asks " Tabellenzeile  3 wirklich löschen ?"; shift down with data in the last row is refused.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QString::fromUtf8(" Tabellenzeile  3 wirklich löschen ?"), QMessageBox::Yes);
    script->expect_message(QString::fromUtf8("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)"));
    script->expect_question(QStringLiteral("Letzte Tabellenzeile wird genutzt; autom. Tabelle erweitern ?"), QMessageBox::Yes);
    ScopedResponder guard(script);
    w->select_row(3);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(cell(3, 1), "");
    EXPECT_EQ(w->Datensatzcounter()->text(), "2");
    // Row 20 is the table's last, so moving down would push its data out. The move is refused
    // although row 3 has just become blank, because the shift takes the whole rest of the table
    // along.
    w->table().row(20) = rs_row(QStringLiteral("Last"), "L");
    w->select_row(1);
    w->move_down();
    EXPECT_EQ(cell(1, 1).trimmed(), "Code 1");

    // Editing the grid's last row offers the extension: five rows more.
    test::on_next_modal<RS_Edit>([](RS_Edit* d) { QTest::keyClick(d, Qt::Key_Escape); });
    w->select_row(20);
    w->edit_selected();
    // 20 rows plus the 5 of RSC_Prog_Tabplus.
    EXPECT_EQ(w->table().last_row(), 25);
    EXPECT_EQ(grid->model()->rowCount(), 25);
    EXPECT_EQ(w->Tabelle_MaxRow()->text(), "25");
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(RsWindowTest, ImportExportThroughTheWindow)
{
    const QString csv = dir.filePath(QStringLiteral("codes.csv"));
    // The first line has the form of an own export, so 1080 is taken as the model and not as data.
    // Of the four lines after it one has no hex, and "B" comes after the limit of 2 is reached.
    ASSERT_TRUE(write_file_bytes(csv, "Acme;1080;-;TV;\r\nPower On;0D0A;\r\nNo hex here\r\nA;41;\r\nB;42;\r\n"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("2 Zeile(n) wurden nicht übernommen: 1 ohne Hex-Daten, 1 über dem Zeilen-Limit von 2."));
    script->expect_file(QStringLiteral(" RS-Code Export "), dir.filePath(QStringLiteral("out.TXT")));
    script->expect_file(QStringLiteral(" RS-Code Export "), dir.filePath(QStringLiteral("out.DAT")));
    script->expect_message(QStringLiteral("Export Error"));
    ScopedResponder guard(script);
    // The import reports its dropped lines while the window opens, so the script has to be active
    // by now.
    RS_Main* w = open_rs_window(*host, 12, 3, csv, 2);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "-?-");
    // Imported rows belong to no RSC file yet: the caption stays "-?-" and the table counts as
    // changed.
    EXPECT_TRUE(w->table().changed);
    EXPECT_EQ(w->Text_Modell()->text(), "1080");
    EXPECT_EQ(w->Datensatzcounter()->text(), "2");
    EXPECT_EQ(w->table().last_row(), 2);
    ASSERT_TRUE(w->cmd_export());
    // The same codes now with tabs. The blank in "Power On" was lost on import, so the export
    // cannot bring it back.
    EXPECT_EQ(read_file_bytes(dir.filePath(QStringLiteral("out.TXT"))), "Acme\t1080\t-\tTV\t\r\nPowerOn\t0D0A\r\nA\t41\r\n");
    EXPECT_FALSE(w->cmd_export());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.DAT"))));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// ---- the row editor ----

TEST_F(RsWindowTest, RowEditor)
{
    RS_Main* w = open_rs_window(*host, 12, 3, QString(), 0);
    ASSERT_TRUE(w);
    using Steps = std::function<void(RS_Edit*)>;
    const auto type = [](QWidget* field, const QString& t) { QTest::keyClicks(field, t); };
    const auto ok = [](RS_Edit* d) { QTest::mouseClick(d->ok_button(), Qt::LeftButton); };
    Port_Zeile grouped = rs_row(QStringLiteral("Grouped"), "\x01");
    grouped.Index_Gruppe = 12;
    grouped.Menge_Nr = 3;
    // A case gives the row before, the steps carried out inside the open editor, and the row's
    // state after it closes. Steps that end in a refusal must close the editor themselves, or
    // edit_selected would not return.
    struct Case {
        const char* what;
        Port_Zeile row;
        Steps steps;
        const char* message; // expected refusal, "" none
        QByteArray data;     // the row's bytes afterwards
        bool changed;
    } cases[] = {
        {"typed lower case", Port_Zeile{}, [&](RS_Edit* d) {
             type(d->RSC_Tastenbezeichnung(), QStringLiteral("Crlf"));
             type(d->RSC_HEXSendeString(), QStringLiteral("0d0a"));
             // Digits are turned into upper case while typing. The length counts bytes, so four
             // digits are 2, and the green text marks a complete entry.
             EXPECT_EQ(d->RSC_HEXSendeString()->text(), "0D0A");
             EXPECT_EQ(d->RSC_Gesamtlaenge()->text(), "2");
             EXPECT_TRUE(d->RSC_HEXSendeString()->styleSheet().contains(QStringLiteral("0,128,0")));
             ok(d);
         },
         "", "\r\n", true},
        {"odd digits", rs_row(QStringLiteral("X"), QByteArray()), [&](RS_Edit* d) {
             type(d->RSC_HEXSendeString(), QStringLiteral("0G"));
             // The G is no hex digit and is dropped. The single digit left counts as half a byte
             // and turns the text red.
             EXPECT_EQ(d->RSC_HEXSendeString()->text(), "0");
             EXPECT_EQ(d->RSC_Gesamtlaenge()->text(), ".5");
             EXPECT_TRUE(d->RSC_HEXSendeString()->styleSheet().contains(QStringLiteral("255,0,0")));
             ok(d);
             // OK must not close the editor on incomplete data, so the next step discards the
             // entry.
             EXPECT_TRUE(d->isVisible());
             d->reject();
         },
         "hexadezimales Eingabedatenfeld ist nicht 2-stellig abgeschlossen", QByteArray(), false},
        {"ASCII at the caret", rs_row(QStringLiteral("Y"), "\r\n"), [&](RS_Edit* d) {
             // Behind the first byte: caret position 2 in digits is shown as 1 in bytes. F10
             // inserts the text there, so 0D0A becomes 0D 41 42 0A and the caret stays where it
             // was.
             d->RSC_HEXSendeString()->setCursorPosition(2);
             EXPECT_EQ(d->HEX_aktCursPos()->text(), "1");
             type(d->RSC_Ascii_Insert(), QStringLiteral("AB"));
             QTest::keyClick(d->RSC_Ascii_Insert(), Qt::Key_F10);
             EXPECT_EQ(d->RSC_HEXSendeString()->text(), "0D41420A");
             EXPECT_EQ(d->RSC_HEXSendeString()->cursorPosition(), 2);
             // The marked 4142 back as text, replacing and then appending.
             d->RSC_Ascii_Insert()->setText(QStringLiteral("x"));
             d->RSC_HEXSendeString()->setSelection(2, 4);
             QTest::mouseClick(d->Hex_to_Ascii(), Qt::LeftButton);
             EXPECT_EQ(d->RSC_Ascii_Insert()->text(), "AB");
             // Switches from replacing to appending, so the same marked bytes give "ABAB" where
             // the first click gave "AB".
             d->Opt_Ueberschr(1)->setChecked(true);
             d->RSC_HEXSendeString()->setSelection(2, 4);
             QTest::mouseClick(d->Hex_to_Ascii(), Qt::LeftButton);
             EXPECT_EQ(d->RSC_Ascii_Insert()->text(), "ABAB");
             EXPECT_EQ(d->RSC_HEXSendeString()->cursorPosition(), 0);
             ok(d);
         },
         "", "\rAB\n", true},
        {"presets", rs_row(QStringLiteral("Z"), "A"), [&](RS_Edit* d) {
             // The caret is at the start, so 02 goes in front of 41; the next preset lands at the
             // end, giving 02 41 03. The expected literal is split after \x02 because the A would
             // otherwise be read as part of the hex escape.
             QTest::mouseClick(d->HEX_Helper(3), Qt::LeftButton);
             EXPECT_EQ(d->RSC_HEXSendeString()->text(), "0241");
             QTest::mouseClick(d->HEX_Helper(4), Qt::LeftButton);
             EXPECT_EQ(d->HEX_Helper(4)->toolTip(), "hex 03");
             ok(d);
         },
         "", "\x02"
             "A\x03",
         true},
        {"ASCII only", rs_row(QStringLiteral("Hi"), QByteArray()), [&](RS_Edit* d) {
             // Text left in the ASCII field with no hex data is taken over by OK itself, without
             // F10 or the button.
             type(d->RSC_Ascii_Insert(), QStringLiteral("Hi"));
             ok(d);
         },
         "", "Hi", true},
        {"231 bytes", rs_row(QStringLiteral("Big"), QByteArray(230, 'b')), [&](RS_Edit* d) {
             type(d->RSC_HEXSendeString(), QStringLiteral("41")); // typing stops at 460 digits
             EXPECT_EQ(d->RSC_HEXSendeString()->text().size(), 460);
             // Inserting through the button is not held back by the typing limit: 460 digits plus
             // 2 make 462, or 231 bytes. OK has to catch this and leave the old 230 bytes in the
             // row.
             d->RSC_Ascii_Insert()->setText(QStringLiteral("c"));
             QTest::mouseClick(d->Ascii_to_Hex(), Qt::LeftButton);
             EXPECT_EQ(d->RSC_HEXSendeString()->text().size(), 462);
             ok(d);
             d->reject();
         },
         "Mehr als 230 Datenbytes (231)", QByteArray(230, 'b'), false},
        {"group 12 kept, delay", grouped, [&](RS_Edit* d) {
             // The group field is hidden for this row, and the editor must hand the group back
             // untouched, which is checked after the loop.
             EXPECT_EQ(d->RSC_GroupNr()->text(), "3");
             EXPECT_FALSE(d->RSC_Gruppe()->isVisible());
             d->RSC_Delayafter()->clear();
             // The letter is dropped and 25 remains. The unit is a tenth of a second, so this
             // shows 2.5 seconds and, divided by 60, .04 minutes.
             type(d->RSC_Delayafter(), QStringLiteral("2a5"));
             EXPECT_EQ(d->RSC_Delayafter()->text(), "25");
             EXPECT_EQ(d->WAIT_TimeINsec()->text(), " = 2.5 Sekunde(n)");
             EXPECT_EQ(d->WAIT_TimeINmin()->text(), " = .04 Minute(n)");
             ok(d);
         },
         "", "\x01", true},
        {"blank name", rs_row(QStringLiteral("  "), "A"), [&](RS_Edit* d) {
             d->RSC_Tastenbezeichnung()->setText(QStringLiteral("   "));
             ok(d);
             QTest::keyClick(d, Qt::Key_Escape);
         },
         "fehlender Funktions-Name", "A", false},
    };
    int r = 0;
    for (const Case& c : cases) {
        // Case n uses table row n, which is why rows 5 and 7 can be checked after the loop.
        ++r;
        w->table().row(r) = c.row;
        w->RS_Tabelle_anzeigen(r);
        // Showing the new row marks the table changed, so the flag is cleared here to report only
        // what the editor does.
        w->table().changed = false;
        const Port_Zeile before = w->table().row(r);
        auto script = std::make_shared<ScriptedResponder>();
        if (*c.message) script->expect_message(QString::fromUtf8(c.message));
        ScopedResponder guard(script);
        bool seen = false;
        test::on_next_modal<RS_Edit>(c.steps, &seen);
        w->edit_selected();
        // Without this check, a case that expects no change would pass even if the editor had
        // never opened.
        ASSERT_TRUE(seen) << c.what;
        EXPECT_TRUE(script->all_used()) << c.what << ": " << script->unused().toStdString();
        const Port_Zeile& after = w->table().row(r);
        EXPECT_EQ(after.payload(), c.data) << c.what;
        EXPECT_EQ(w->table().changed, c.changed) << c.what;
        if (!c.changed) {
            // Compares the whole record, so a refused or cancelled edit may not alter the name,
            // group or delay either.
            EXPECT_EQ(after, before) << c.what;
        }
    }
    EXPECT_EQ(w->table().row(5).name().trimmed(), "Hi");
    EXPECT_EQ(w->table().row(7).Index_Gruppe, 12);
    EXPECT_EQ(w->table().row(7).Menge_Nr, 3);
    EXPECT_EQ(w->table().row(7).Verzoegerung, 25);
}

// ---- print-out ----

TEST_F(RsWindowTest, PrintOut)
{
    st.Druck_Einst.Drucker = 0;
    st.Druck_Einst.Ausrichtung = 1;
    // A4 upright in millimetres, with margins of 10. The row positions checked further down depend
    // on these values.
    st.Druck_Einst.Breite = 210;
    st.Druck_Einst.Hoehe = 297;
    st.Druck_Einst.Rand_oben = 10;
    st.Druck_Einst.Rand_links = 10;
    RS_Main* w = open_rs_window(*host, 12, 3, port_file(12, 3, 60), 0);
    ASSERT_TRUE(w);
    w->table().row(2) = Port_Zeile::emptied(); // rows are numbered without gaps
    w->table().row(1).Verzoegerung = 15;
    w->table().row(1).Zeiterfassung = 1;
    w->RS_Tabelle_anzeigen(1);
    const QString pdf = dir.filePath(QStringLiteral("rs.pdf"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QString(), pdf);
    ScopedResponder guard(script);
    test::on_next_modal<KVL_Studio_Drucken>([](KVL_Studio_Drucken* d) {
        // Chooses the PDF entry in the printer list, which leads to the file dialog answered by
        // the script.
        d->DruckerListe()->setCurrentIndex(d->DruckerListe()->findText(KVL_Studio_Drucken::pdf_entry_text()));
        QTest::mouseClick(d->DruckStarten(), Qt::LeftButton);
    });
    w->cmd_print();
    const QStringList pages = test::pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Kavelo RSC\\s+\\(Port: 3\\)")).match(pages[0]).hasMatch()) << pages[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("AV 1\\s+\\(Seite 1\\)")).match(pages[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("AV 1\\s+\\(Seite 2\\)")).match(pages[1]).hasMatch()) << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Kavelo RSC")));
    QStringList numbers;
    // Collects the printed numbers of lines that begin with a number and a code name, over both
    // pages.
    for (const QString& p : pages)
        for (const QString& l : p.split(QLatin1Char('\n')))
            if (const auto m = QRegularExpression(QStringLiteral("^\\s*(\\d+)\\s+Code")).match(l); m.hasMatch()) numbers << m.captured(1);
    // 60 codes less the emptied row 2. The numbers must run from 1 to 59, so "Code 3" is printed
    // as number 2.
    ASSERT_EQ(numbers.size(), 59);
    for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i].toInt(), i + 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("1\\s+Code 1\\s+15\\s+Start")).match(pages[0]).hasMatch());
    // The logo appears once in the whole document, not once per page.
    EXPECT_EQ(test::pdf_image_count(pdf), 1);
    // Later pages write the number in number formatting: "(Seite", two blanks, "2)".
    const auto words = test::pdf_words(pdf);
    // Measures the blank space between "(Seite" and the number behind it, from the end of one word
    // to the start of the next.
    const auto gap = [&words](int page) {
        const auto* seite = test::find_word(words, QStringLiteral("(Seite"), page);
        const auto* number = test::find_word(words, QStringLiteral("%1)").arg(page), page);
        return seite && number ? number->x - seite->x2 : 0.0;
    };
    // Two blanks against one should come to about double; 1.6 leaves room for rounding in the
    // positions.
    EXPECT_GT(gap(2), 1.6 * gap(1));
    // The break: the last row of page 1 stands above y = 271 (below the top margin), the
    // next one would not.
    double last_y = 0;
    for (const auto& wd : words)
        if (wd.page == 1 && wd.text.startsWith(QStringLiteral("Code"))) last_y = qMax(last_y, wd.y - 10);
    EXPECT_LT(last_y, 271);
    // The last row must also lie within 6 of the limit, or the page would have been broken too
    // early.
    EXPECT_GT(last_y, 271 - 6);

    // A free window, monochrome: the plain title, no logo.
    Druck_Einstellungen mono = st.Druck_Einst;
    mono.Einfarbig = true;
    mono.Pdf_Datei = dir.filePath(QStringLiteral("mono.pdf"));
    RsTable t(0, 5);
    t.header.Hersteller = QStringLiteral("Acme");
    t.row(3) = rs_row(QStringLiteral("Power"), "P");
    ASSERT_TRUE(print_library_table(mono, t, LibraryPrint{QStringLiteral("Kavelo RSC"), 0, w->logo(), 15, true, rs_cell_text}, nullptr));
    const QString text = test::pdf_text(mono.Pdf_Datei);
    EXPECT_TRUE(text.contains(QStringLiteral("Kavelo RSC")));
    EXPECT_FALSE(text.contains(QStringLiteral("Port:")));
    // The code stands in row 3 and is still numbered 1, since blank rows are passed over. Port 0
    // leaves the port out of the title.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("1\\s+Power")).match(text).hasMatch());
    EXPECT_EQ(test::pdf_image_count(mono.Pdf_Datei), 0);
}

TEST_F(RsWindowTest, LanguageTexts)
{
    test::ProgramFolder folder;
    QMap<int, QString> texts;
    // Each text names its own number, so a control showing the wrong entry is recognised at once.
    for (int n : {361, 11, 1094, 1093, 319, 359, 360, 370, 354, 373, 14, 332, 348, 341, 60}) texts[n] = QStringLiteral("T%1").arg(n);
    // An entry of blanks counts as missing: the copy button must keep its built-in "Kopieren".
    texts[367] = QStringLiteral("  ");
    // Closes the language file even when an ASSERT leaves the test early; otherwise the texts
    // would stay loaded for the tests that follow.
    struct Closing {
        ~Closing() { Sprachdatei_schliessen(); }
    } closing;
    ASSERT_TRUE(Sprachdatei_oeffnen(folder.write_language_file(texts)));
    // Opened after the language file, since the controls take their texts when they are built.
    RS_Main* w = open_rs_window(*host, 12, 3, QString(), 0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->menue_Main_Datei()->title(), "T361");
    EXPECT_EQ(w->action_new()->text(), "T11");
    EXPECT_EQ(w->action_export()->text(), "T1094");
    EXPECT_EQ(w->action_import()->text(), "T1093");
    EXPECT_EQ(w->action_send()->text(), "T360");
    EXPECT_EQ(w->RS_Codesenden()->text(), "T360");
    EXPECT_EQ(w->Tabelle_UP()->toolTip(), "T370");
    EXPECT_EQ(w->Tabellenzeile_kopieren()->toolTip(), "Kopieren");
    EXPECT_EQ(w->Schliessen()->text(), "T14");
    // Only the first header line is translated; the second is fixed text.
    EXPECT_EQ(w->Tabelle()->model()->headerData(2, Qt::Horizontal).toString(), "T373\nGruppe/Nr.");
    // Labels and group boxes are searched by type, and it is enough that the text occurs somewhere
    // in the window.
    QStringList captions;
    for (QLabel* l : w->findChildren<QLabel*>()) captions << l->text();
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) captions << g->title();
    EXPECT_TRUE(captions.contains("T354"));
    EXPECT_TRUE(captions.contains("T319"));
    EXPECT_TRUE(captions.contains("T359"));
    EXPECT_TRUE(captions.contains("Baud ="));

    RS_Edit e(QStringLiteral("-?-"), w);
    EXPECT_EQ(e.ok_button()->text(), "T60");
    EXPECT_EQ(e.Opt_Ueberschr(0)->text(), "T348");
    // No entry was supplied for this button, so the German default remains.
    EXPECT_EQ(e.Abbrechen()->text(), "Abbrechen");
    captions.clear();
    for (QLabel* l : e.findChildren<QLabel*>()) captions << l->text();
    EXPECT_TRUE(captions.contains("T332"));
    EXPECT_TRUE(captions.contains("T341"));
    EXPECT_TRUE(captions.contains("F10"));
}

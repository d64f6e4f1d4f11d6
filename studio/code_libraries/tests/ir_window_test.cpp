/*
 * Drives the IR code windows, their dialogs and the print-out from outside, the way a user would.
 * The window fixture builds temporary folders, the program state, a device link, an MDI area and
 * the host that the windows share; tests then open windows and use keys, clicks or direct calls.
 * Modal questions are answered by a script, and modal dialogs by a callback, which must both be in
 * place before the action that raises them, because that action does not return until the dialog
 * is gone. Results are read back from the table, the saved files, the lines a loopback peer
 * receives, or the text of a printed PDF.
 */
#include "common/language.h"
#include "common/tests/print_test_pdf.h"
#include "common/ui/forms.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "studio/code_libraries/ui/ir_ccf_pronto.h"
#include "studio/code_libraries/ui/ir_edit.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/ir_print.h"
#include "studio/core/korvex_state.h"
#include "studio/link/device_link.h"
#include "testing/test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvl;
using test::read_file_bytes;

namespace {

// The 49-byte packet of the worked example (carrier 38, mode 0, repeats 4).
const QByteArray kPacket = test::worked_example_packet();

// Leaves out the packet argument in most tests, so rows differ by name and set position while
// their bytes are equal.
Port_Zeile code(const QString& name, quint8 index = 1, quint8 count = 1, const QByteArray& packet = kPacket)
{
    return test::code_row(name, packet, index, count);
}

// Holds everything a window needs, built anew for each test. The member order matters: members are
// destroyed in reverse, so the host goes before the MDI area, the link and the state it was given,
// and the temporary folder goes last.
class IrWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        project = dir.filePath(QStringLiteral("Projekte/Haus"));
        library = dir.filePath(QStringLiteral("Bibliothek/IRC"));
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(QDir().mkpath(library));
        st.Prog_Pfad.Projekt_Ordner = project;
        st.Prog_Pfad.IRC = library;
        // Small limits keep the edge cases cheap to reach: 20 rows per table and 5 windows.
        // Several expected texts below contain these numbers.
        st.ir.IRC_Array_Size = 20;
        st.ir.Prog_max_IRCwindows = 5;
        st.ir.IRTrans_max_Frequenz = 56;
        st.ir.IRTrans_min_Frequenz = 30;
        st.ir.IRTrans_none_Frequenz = 0;
        st.ir.CCF_Continuous_Repeating = 3;
        st.link.Verbindungs_Param.Selektion = 2;
        st.link.Verbindungs_Param.IP_Addr = QStringLiteral("127.0.0.1");
        link = std::make_unique<DeviceLink>(st.link.Verbindungs_Param, dir.filePath(QStringLiteral("KVL_Studio.INI")));
        // With the timers stopped nothing is sent on its own; a test calls send_tick() at the
        // moment it wants the queued code to leave.
        link->set_timers_running(false);
        mdi.resize(1100, 850);
        // The area must be shown, since Qt reports isVisible() as true for a child only when its
        // parents are visible too.
        mdi.show();
        host = std::make_unique<LibraryHost>(st, link.get(), &mdi);
        host->set_ir_counter = [this](const QString& t) { counter = t; };
        host->set_info_label = [this](const QString& t) { info = t; };
        // Counts how often the last open window went away, so a test can tell a real close from
        // one that a question stopped.
        host->ir_last_window_closed = [this](bool saved) {
            ++last_closed;
            last_saved = saved;
        };
    }

    void TearDown() override
    {
        // Windows left open go without their questions.
        for (QMdiSubWindow* s : mdi.subWindowList()) delete s;
    }

    // A port file of the project with `rows` codes named "Code 1", ...
    QString port_file(int dev, int port, int rows = 3)
    {
        // Rows count from 1; entry 0 stays empty, hence the extra element.
        std::vector<Port_Zeile> z(size_t(rows) + 1);
        for (int i = 1; i <= rows; ++i) z[size_t(i)] = code(QStringLiteral("Code %1").arg(i));
        const QString path = QDir(project).filePath(QStringLiteral("%1_%2.out").arg(dev).arg(port));
        const PortHeaderTexts texts{QStringLiteral("Acme"), QStringLiteral("RC 1"), QStringLiteral("TV %1").arg(port),
                                    QStringLiteral("Info"), QStringLiteral("TV")};
        EXPECT_TRUE(IR_IRCDatei_speichern(path, texts, QStringLiteral("01.01.2020 IRC"), z).ok());
        return path;
    }

    int open_windows() const { return int(mdi.subWindowList().size()); }

    // The port is known only after the controller listens, which is later than the link was built.
    // The test therefore relies on the link picking up the new value from the state when it
    // connects.
    bool connect_link()
    {
        if (!controller.listen()) return false;
        st.link.Verbindungs_Param.TCP_Port = controller.port();
        link->Verbindung_herstellen();
        // Both ends must be ready: the link reports its connection, and the controller must have
        // accepted it before it can receive or answer a line.
        return test::wait_until([this] { return link->tcp_state() == TcpState::Connected && controller.peer(); });
    }

    // What the link sends for a code of device and port.
    static QByteArray ir_line(int dev, int port, const QByteArray& packet = kPacket)
    {
        // Device 12 and port 3 give SENDIRTRANS[12:3]LEARN=0"31DE..." with a closing line break.
        // The port in the brackets is what the tests tell windows apart by, as the packets are
        // equal.
        return "SENDIRTRANS[" + QByteArray::number(dev) + ":" + QByteArray::number(port) + "]LEARN=0\"" +
               packet.toHex().toUpper() + "\"\r\n";
    }

    QTemporaryDir dir;
    QString project, library;
    KorvexState st;
    std::unique_ptr<DeviceLink> link;
    test::LoopbackPeer controller;
    QMdiArea mdi;
    std::unique_ptr<LibraryHost> host;
    QString counter, info;
    int last_closed = 0;
    bool last_saved = false;
};

} // namespace

// The port sent must be the one the window was opened with, not that of the latest window or of
// the window a row was copied from.
TEST_F(IrWindowTest, WindowsSendToTheirOwnPort)
{
    ASSERT_TRUE(connect_link());
    // The controller answers "E" to these lines, as the virtual server does.
    controller.set_answer([](const QByteArray& line) { return line.startsWith("SENDIRTRANS") ? QByteArray("E\r\n") : QByteArray(); });
    IR_Main* w3 = open_ir_window(*host, 12, 3, port_file(12, 3));
    IR_Main* w5 = open_ir_window(*host, 12, 5, port_file(12, 5));
    ASSERT_TRUE(w3 && w5);
    EXPECT_EQ(w3->windowTitle(), QDir(project).filePath(QStringLiteral("12_3.out")));
    EXPECT_EQ(counter, "2");
    EXPECT_EQ(info, QString::fromUtf8("Zum Kavelo Studio-Portal zurück, durch Schließen aller IRC-Fenster"));
    EXPECT_TRUE(w3->IR_Codesenden()->isVisible());

    w3->select_row(2);
    w3->send_selected();
    link->send_tick();
    ASSERT_TRUE(controller.wait_for(ir_line(12, 3)));
    // Waiting for the reply as well finishes the first exchange before the next code is queued.
    ASSERT_TRUE(test::wait_until([this] { return link->Empfang_Antwort() == "E\r\n"; }));

    // Enter in the grid sends the selected code of that window.
    controller.clear_received();
    w5->Tabelle()->setFocus();
    w5->select_row(1);
    QTest::keyClick(w5->Tabelle(), Qt::Key_Return);
    link->send_tick();
    ASSERT_TRUE(controller.wait_for(ir_line(12, 5)));

    // "Neu" from the port-3 window makes a window for port 3, although port 5 came last.
    w3->cmd_new();
    ASSERT_EQ(open_windows(), 3);
    // The list is in creation order by default, so the last entry is the window that cmd_new()
    // just made.
    auto* fresh = qobject_cast<IR_Main*>(mdi.subWindowList().last()->widget());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->port(), 3);
    // The copied rows sit in the host, which is what lets one window paste what another copied.
    // The row comes from port 5 and must go out as port 3.
    w5->select_row(3);
    w5->copy_selected();
    fresh->select_row(4);
    fresh->paste_selected();
    // The new window sends the same text as w3 did at the start, so lines already received must
    // not satisfy the wait below.
    controller.clear_received();
    fresh->send_selected();
    link->send_tick();
    ASSERT_TRUE(controller.wait_for(ir_line(12, 3)));

    // An empty row has nothing to send.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Keine IR-Sendedaten vorhanden !"));
    ScopedResponder guard(script);
    fresh->select_row(1);
    fresh->send_selected();
    EXPECT_TRUE(link->IR_Sende_Puffer().isEmpty());
}

// Device 0, port 0 and no path open a window that belongs to no project: sending and saving into
// the project are off, and the caption is the placeholder for a table without a file.
TEST_F(IrWindowTest, FreeLibraryWindowHasNoProjectCommands)
{
    IR_Main* w = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "-?-");
    EXPECT_FALSE(w->IR_Codesenden()->isVisible());
    EXPECT_FALSE(w->action_in_project()->isEnabled());
    EXPECT_FALSE(w->action_in_project2()->isEnabled());
    EXPECT_FALSE(w->save_in_project());
    // Enter does not send while the button is hidden.
    w->table().row(1) = code(QStringLiteral("A"));
    // Rows written straight into the table do not pass through the window, so this call brings the
    // grid and its selection up to date.
    w->IR_Tabelle_anzeigen(1);
    QTest::keyClick(w->Tabelle(), Qt::Key_Return);
    EXPECT_TRUE(link->IR_Sende_Puffer().isEmpty());
    // The import menu shows only with the import switch of the options.
    EXPECT_FALSE(w->import_menu()->menuAction()->isVisible());
    st.ir.IRC_Progr_Optionen = QStringLiteral("101");
    IR_Main* w2 = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w2);
    EXPECT_TRUE(w2->import_menu()->menuAction()->isVisible());
}

// The limit has to hold on both ways of opening a window, the open function, which returns null,
// and the "Neu" command. Both expected texts are parts of the same message.
TEST_F(IrWindowTest, WindowLimit)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(open_ir_window(*host, 12, 3, QString())) << i;
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QString::fromUtf8("Es können max. 5 IRC-Fenster geladen und geöffnet werden !!"));
    script->expect_message(QString::fromUtf8("Es können max. 5 IRC-Fenster"));
    ScopedResponder guard(script);
    EXPECT_EQ(open_ir_window(*host, 12, 3, QString()), nullptr);
    qobject_cast<IR_Main*>(mdi.subWindowList().first()->widget())->cmd_new();
    EXPECT_EQ(open_windows(), 5);
    // Windows open in steps down and to the right.
    const QList<QMdiSubWindow*> subs = mdi.subWindowList();
    EXPECT_GT(subs[1]->y(), subs[0]->y());
    EXPECT_GT(subs[1]->x(), subs[0]->x());
}

// Walks one table through its possible save targets in turn: project, automatic library name, the
// same library file again, and a chosen name. The caption after each step decides what the next
// save does, so the order of the steps is part of the test.
TEST_F(IrWindowTest, SavesAreHonestAndKeepTheCaptionsCase)
{
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Speichern()->isEnabled());
    EXPECT_FALSE(w->maker_star()->isHidden());
    // Typed keys go through the edit box as user input would. With both mandatory fields filled
    // the star disappears.
    QTest::keyClicks(w->Text_Hersteller(), QStringLiteral("Acme"));
    QTest::keyClicks(w->Text_Modell(), QStringLiteral("TV 1"));
    EXPECT_TRUE(w->maker_star()->isHidden());
    w->table().row(2) = code(QStringLiteral("Power"));
    w->IR_Tabelle_anzeigen(2);
    // Stands in for the timer and brings the save button and its legend up to date with the table.
    w->blink_tick();
    EXPECT_TRUE(w->Speichern()->isEnabled());
    EXPECT_TRUE(w->save_legend()->isHidden());

    // "in Projekt": the port file of the window's port.
    ASSERT_TRUE(w->save_in_project());
    const QString out = QDir(project).filePath(QStringLiteral("12_3.out"));
    EXPECT_EQ(w->windowTitle(), out);
    EXPECT_FALSE(w->table().changed);
    EXPECT_TRUE(host->IR_inProjekt_gespeichert);
    // A file is made of 273-byte records: one for the header and one for each occupied row. The
    // single code in row 2 gives two records, so the empty row 1 is not written.
    EXPECT_EQ(read_file_bytes(out).size(), 2 * 273);

    // "in Datei" from a port file: an automatic library name, then the message.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("automatisch generiert und gespeichert !!"));
    script->expect_question(QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"), QMessageBox::Yes);
    script->expect_file(QStringLiteral("IR-Code Datei speichern"), QDir(library).filePath(QStringLiteral("Mine.IRC")));
    ScopedResponder guard(script);
    ASSERT_TRUE(w->save_in_file());
    // The name is built from maker and model plus a version, which starts at 0 in an empty folder.
    const QString auto_name = QDir(library).filePath(QStringLiteral("Acme TV 1 Ver_0.irc"));
    EXPECT_EQ(w->windowTitle(), auto_name);
    EXPECT_TRUE(QFile::exists(auto_name));

    // Again: a library file is asked about and written back under its own spelling.
    w->table().row(3) = code(QStringLiteral("Mute"));
    w->IR_Tabelle_anzeigen(3);
    ASSERT_TRUE(w->save_in_file());
    // The full listing would reveal a second file, for instance one written with the suffix in
    // another case.
    EXPECT_EQ(QDir(library).entryList(QDir::Files), QStringList{QStringLiteral("Acme TV 1 Ver_0.irc")});
    EXPECT_EQ(read_file_bytes(auto_name).size(), 3 * 273);

    ASSERT_TRUE(w->save_as());
    EXPECT_EQ(w->windowTitle(), QDir(library).filePath(QStringLiteral("Mine.IRC")));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// A save that fails must change neither the caption nor the changed flag, since the close question
// depends on them and the user would otherwise lose the new row unasked.
TEST_F(IrWindowTest, FailedSaveSaysSoAndKeepsCaptionAndFlag)
{
    const QString file = QDir(library).filePath(QStringLiteral("Locked.irc"));
    IR_Main* w = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(w);
    w->Text_Hersteller()->setText(QStringLiteral("Acme"));
    w->Text_Modell()->setText(QStringLiteral("TV"));
    w->table().row(1) = code(QStringLiteral("Power"));
    w->IR_Tabelle_anzeigen(1);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QString(), file);
    script->expect_question(QStringLiteral("trotzdem speichern"), QMessageBox::Yes);
    script->expect_message(QStringLiteral("wurde nicht gespeichert"));
    script->expect_message(QStringLiteral("Programm-Pfad zur Speicherung existiert nicht."));
    script->expect_file(QStringLiteral("IR-Code Datei speichern"), QString());
    ScopedResponder guard(script);
    // The first save succeeds and gives the window a library caption, without which the next save
    // would take the automatic name instead of overwriting.
    ASSERT_TRUE(w->save_as());
    const QByteArray before = read_file_bytes(file);
    // A read-only file makes the overwrite fail although the user answered "Yes".
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    w->table().row(2) = code(QStringLiteral("Mute"));
    w->IR_Tabelle_anzeigen(2);
    EXPECT_FALSE(w->save_in_file());
    EXPECT_EQ(w->windowTitle(), file);
    EXPECT_TRUE(w->table().changed);
    // The old content is compared byte by byte: a failed save must not leave a cut or half-written
    // file.
    EXPECT_EQ(read_file_bytes(file), before);

    // No library folder: the message, then the save dialog (cancelled here).
    st.Prog_Pfad.IRC = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(w->save_in_file());
    EXPECT_TRUE(w->table().changed);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// One window at a time goes through its close questions, so last_closed rises by one for each
// window that really closes. Each block has its own script, and unused answers fail the block.
TEST_F(IrWindowTest, CloseQuestionsCloseOnlyAfterASave)
{
    // A changed library file: "Yes" with a cancelled save dialog keeps the window open.
    IR_Main* lib = open_ir_window(*host, 0, 0, QString());
    ASSERT_TRUE(lib);
    lib->Text_Hersteller()->setText(QStringLiteral("Acme"));
    lib->Text_Modell()->setText(QStringLiteral("TV"));
    lib->table().row(1) = code(QStringLiteral("Power"));
    lib->IR_Tabelle_anzeigen(1);
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_question(QStringLiteral("Sollen diese Daten im IRC-Format gespeichert werden ?"), QMessageBox::Yes);
        script->expect_file(QStringLiteral("IR-Code Datei speichern"), QString());
        script->expect_question(QStringLiteral("Datei = -?-"), QMessageBox::No);
        ScopedResponder guard(script);
        // The first attempt ends at the cancelled save dialog and leaves the window open; the
        // second answers "No" and closes it without saving.
        lib->close_window();
        EXPECT_EQ(open_windows(), 1);
        lib->close_window();
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    }
    EXPECT_EQ(last_closed, 1);
    EXPECT_EQ(counter, "0");
    EXPECT_EQ(info, " ");

    // A changed port file: "Yes" writes it to the caption's path, then the window closes.
    const QString out = port_file(12, 3);
    IR_Main* port = open_ir_window(*host, 12, 3, out);
    ASSERT_TRUE(port);
    EXPECT_FALSE(host->IR_inProjekt_gespeichert);
    // Moving the third code down leaves row 3 empty and marks the table as changed, which is what
    // makes the close ask.
    port->select_row(3);
    port->move_down();
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_question(QStringLiteral("System-Ausgang = 3"), QMessageBox::Yes);
        ScopedResponder guard(script);
        port->close_window();
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    }
    // Loading the file again proves what was stored. Empty rows are not written, so the code from
    // row 4 comes back in row 3.
    const Result<IrcFileContent> back = IR_IRCDatei_laden(out, 20);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_TRUE(back->rows[3].occupied()); // rows 1, 2, 4 written as 1, 2, 3
    EXPECT_EQ(last_closed, 2);

    // Rows but no model: asked even without changes; "No" keeps the window.
    IR_Main* bare = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(bare);
    bare->table().row(1) = code(QStringLiteral("Power"));
    bare->IR_Tabelle_anzeigen(1);
    // Clearing the flag shows that the question about missing entries does not depend on changes.
    bare->table().changed = false;
    {
        auto script = std::make_shared<ScriptedResponder>();
        // Scripted texts are parts of the question shown. Here "No" keeps the window open and
        // "Yes" closes it with its rows unsaved.
        script->expect_question(QStringLiteral("Es fehlen noch Pflichteintragungen"), QMessageBox::No);
        script->expect_question(QStringLiteral("Trotzdem ohne Speicherung schließen ?"), QMessageBox::Yes);
        ScopedResponder guard(script);
        bare->close_window();
        EXPECT_EQ(open_windows(), 1);
        bare->close_window();
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    }
    EXPECT_EQ(last_closed, 3);
}

// A set of three rows at 2 to 4 is treated as one unit: copying, pasting and deleting start from
// whichever of its rows is selected and take them all.
TEST_F(IrWindowTest, TableCommandsByKeysAndMenu)
{
    IR_Main* w = open_ir_window(*host, 12, 3, port_file(12, 3, 0));
    ASSERT_TRUE(w);
    w->table().row(2) = code(QStringLiteral("Toggle"), 1, 3);
    w->table().row(3) = code(QString(), 2, 3);
    w->table().row(4) = code(QString(), 3, 3);
    w->IR_Tabelle_anzeigen(3);
    QTableView* grid = w->Tabelle();
    // Table rows count from 1 and model rows from 0, hence r - 1; columns count from 0 in both.
    const auto cell = [grid](int r, int c) { return grid->model()->index(r - 1, c).data().toString(); };
    EXPECT_EQ(cell(3, 2), "2 von 3");
    EXPECT_EQ(w->Tabelle_SelectRow()->text(), "3");
    EXPECT_EQ(w->Tabelle_MaxRow()->text(), "20");
    EXPECT_EQ(w->Datensatzcounter()->text(), "3");
    // At 15 twips to the pixel, 460 twips are 30.67 and round to 31.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 31); // 460 twips
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Multi-IRC\nIndex/Menge");

    // Ctrl+C, Ctrl+V copy and paste the whole set; C without Ctrl copies nothing.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C);
    EXPECT_TRUE(host->IR_Zeilenablage.empty());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Row 3 is selected, the middle of the set, and still three rows are copied.
    ASSERT_EQ(host->IR_Zeilenablage.size(), 3u);
    w->select_row(10);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(10, 1).trimmed(), "Toggle");
    EXPECT_EQ(cell(12, 2), "3 von 3");
    // Three rows from the original set and three pasted at 10 to 12.
    EXPECT_EQ(w->Datensatzcounter()->text(), "6");

    // Delete asks about the set; moving up into a code is refused.
    auto script = std::make_shared<ScriptedResponder>();
    // Row 11 is again a middle row; the question names the size of the whole set, and all three
    // rows are emptied.
    script->expect_question(QString::fromUtf8(" 3 Tabellenzeile(n) wirklich löschen ?"), QMessageBox::Yes);
    script->expect_message(QString::fromUtf8("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)"));
    ScopedResponder guard(script);
    w->select_row(11);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(cell(10, 1), "");
    EXPECT_EQ(cell(12, 1), "");
    // Row 2 above is occupied, so the move is refused with the message and the set stays where it
    // was.
    w->select_row(3);
    w->move_up();
    EXPECT_EQ(cell(3, 2), "2 von 3");
    // From 6 with row 5 empty the rows move up and row 5 is selected.
    w->select_row(6);
    w->move_up();
    // The selection follows the moved row, so repeated clicks keep moving the same one.
    EXPECT_EQ(w->selected_row(), 5);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // The table menu holds the row commands in the language list's order.
    QStringList entries;
    for (QAction* a : w->mnu_Bearbeiten()->actions())
        if (!a->isSeparator()) entries << a->text();
    EXPECT_EQ(entries.first(), "Eigenschaften");
    EXPECT_EQ(entries.last(), "Phillips-Pronto Eingabe");
    EXPECT_EQ(entries.size(), 10);
}

// Three ways through the row editor: OK writes the values back, Escape leaves the row as it was,
// and a packet of mode 16 keeps its repeat byte even after OK.
TEST_F(IrWindowTest, RowEditorWritesBackOnOkOnly)
{
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    w->table().row(1) = code(QStringLiteral("Power"));
    w->table().row(2) = code(QStringLiteral("Set"), 1, 2);
    w->table().row(3) = code(QString(), 2, 2);
    QByteArray mode16 = kPacket;
    mode16[8] = 0x10;
    w->table().row(4) = code(QStringLiteral("Learned"), 1, 1, mode16);
    w->IR_Tabelle_anzeigen(1);
    const QByteArray before = w->table().row(1).payload();

    // The checks sit inside the callback, so if the dialog did not open they would be skipped
    // silently. The flag turns that into a failure.
    bool seen = false;
    // Set up before edit_selected(), which blocks while the dialog is open. The callback has to
    // end by closing the dialog, or the call would not return.
    test::on_next_modal<IR_Edit>([](IR_Edit* d) {
        EXPECT_EQ(d->IRC_TabellenNr()->text(), "1");
        EXPECT_EQ(d->IRC_Tastenbezeichnung()->text(), "Power");
        EXPECT_EQ(d->IRC_Frequenz()->text(), "38");
        EXPECT_EQ(d->IRC_Repeatings()->text(), "4");
        EXPECT_EQ(d->IR_CarrierRange()->text(), "(Bereich=  0 ; 30 -  56 KHz)");
        EXPECT_EQ(d->IRC_Gesamtlaenge()->text(), "49");
        EXPECT_EQ(d->IRC_TriggerString()->text(), "01213");
        EXPECT_EQ(d->Impulse(0)->text(), "9000");
        // The packet holds times in steps of 8 µs. The pause of 4500 was stored as 562, and 562 *
        // 8 = 4496 is shown; the pulse of 9000 is 1125 steps and comes back exact.
        EXPECT_EQ(d->Pausen(0)->text(), "4496");
        EXPECT_FALSE(d->wide());
        QTest::mouseDClick(d->Label5(), Qt::LeftButton);
        EXPECT_TRUE(d->wide());
        // Above the maximum of 56. The box accepts the number, and the limit is applied when the
        // values are written back.
        d->IRC_Frequenz()->setText(QStringLiteral("99"));
        d->IRC_Delayafter()->setText(QString());
        // The letter is dropped while typing, leaving 123 tenths of a second. That is 12.3 seconds
        // or 0.205 minutes, shown as .2.
        QTest::keyClicks(d->IRC_Delayafter(), QStringLiteral("12a3"));
        EXPECT_EQ(d->IRC_Delayafter()->text(), "123");
        EXPECT_EQ(d->WAIT_TimeINsec()->text(), " = 12.3 Sekunde(n)");
        EXPECT_EQ(d->WAIT_TimeINmin()->text(), " = .2 Minute(n)");
        d->IRC_Timecounter()->setCurrentIndex(1);
        QTest::mouseClick(d->ok_button(), Qt::LeftButton);
    },
                                 &seen);
    w->select_row(1);
    w->edit_selected();
    ASSERT_TRUE(seen);
    // A reference into the table, so the checks read the row as it was stored. The sum must match
    // again because the carrier byte changed.
    const Port_Zeile& r1 = w->table().row(1);
    EXPECT_EQ(quint8(r1.Daten[7]), 56);
    EXPECT_EQ(quint8(r1.Daten[1]), ir_checksum(r1.payload()));
    EXPECT_EQ(r1.payload().mid(2, 5), before.mid(2, 5));
    EXPECT_EQ(r1.Verzoegerung, 123);
    EXPECT_EQ(r1.Zeiterfassung, 1);
    EXPECT_EQ(w->Tabelle()->model()->index(0, 3).data().toString(), "Start");

    // The follow-on row of a set: no name box, "Toggle-Funktion  2"; Escape cancels.
    const Port_Zeile r3 = w->table().row(3);
    test::on_next_modal<IR_Edit>([](IR_Edit* d) {
        EXPECT_TRUE(d->IRC_Tastenbezeichnung()->isHidden());
        EXPECT_EQ(d->Toggle_IndexAnzeige()->text(), "Toggle-Funktion  2");
        d->IRC_Frequenz()->setText(QStringLiteral("40"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w->select_row(3);
    w->edit_selected();
    EXPECT_EQ(w->table().row(3), r3);

    // Mode 16: the repeats are hidden and byte 43 stays.
    test::on_next_modal<IR_Edit>([](IR_Edit* d) {
        EXPECT_TRUE(d->IRC_Repeatings()->isHidden());
        EXPECT_TRUE(d->repeat_label(5)->isHidden());
        // The mode is shown in hexadecimal, so 16 reads "10".
        EXPECT_EQ(d->IRC_Sende_mode()->text(), "10");
        // Fills the hidden box on purpose: its text must not reach the packet for this mode.
        d->IRC_Repeatings()->setText(QStringLiteral("9"));
        QTest::mouseClick(d->ok_button(), Qt::LeftButton);
    });
    w->select_row(4);
    w->edit_selected();
    EXPECT_EQ(quint8(w->table().row(4).Daten[42]), 4);

    // An empty row opens nothing.
    w->select_row(9);
    w->edit_selected();
}

// A refused code must leave the dialog open with its message, so the user can correct the text
// without typing it all again.
TEST_F(IrWindowTest, ProntoEntryStaysOpenUntilTheCodeIsAccepted)
{
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("keine RAW-Data Kennung !"));
    ScopedResponder guard(script);
    bool seen = false;
    test::on_next_modal<IR_CCF_Pronto>([&](IR_CCF_Pronto* d) {
        EXPECT_EQ(d->Tabellen_Nr()->text(), "12");
        // The default comes from CCF_Continuous_Repeating in the program state, set to 3 by the
        // fixture, and ends up in the packet below.
        EXPECT_EQ(d->IRC_Repeatings()->text(), "3");
        EXPECT_EQ(d->Funktions_Name()->text(), "");
        QTest::keyClicks(d->CCF_Pronto_String(), QStringLiteral("12x34"));
        EXPECT_EQ(d->CCF_Pronto_String()->toPlainText(), "1234");
        // "1234" lacks the leading 0000 marker, so the first OK is refused with the scripted
        // message.
        QTest::mouseClick(d->ok_button(), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        // Lower-case digits are accepted. The two pairs are different and give the index "01", so
        // the packet is 44 + 2 = 46 bytes long.
        d->CCF_Pronto_String()->setPlainText(QStringLiteral("0000 006d 0000 0002 0016 0016 0016 0041"));
        QTest::mouseClick(d->ok_button(), Qt::LeftButton);
    },
                                       &seen);
    w->select_row(12);
    w->ccf_selected();
    ASSERT_TRUE(seen);
    const Port_Zeile& r = w->table().row(12);
    // With the name left blank the row gets a default built from its number, padded to the 30
    // characters of the name field.
    EXPECT_EQ(r.name(), QStringLiteral("CCF-Daten  12").leftJustified(30));
    EXPECT_EQ(r.Datenlaenge, 46);
    EXPECT_EQ(quint8(r.Daten[7]), 38);
    EXPECT_EQ(quint8(r.Daten[42]), 3);
    EXPECT_EQ(w->Datensatzcounter()->text(), "1");

    // Cancelled: the row stays.
    test::on_next_modal<IR_CCF_Pronto>([](IR_CCF_Pronto* d) {
        d->CCF_Pronto_String()->setPlainText(QStringLiteral("0000 006D 0000 0001 0020 0020"));
        QTest::mouseClick(d->Abbrechen(), Qt::LeftButton);
    });
    // r refers to the table row itself and would change with it, so the comparison needs this
    // copy.
    const Port_Zeile kept = r;
    w->ccf_selected();
    EXPECT_EQ(w->table().row(12), kept);
}

// A file that cannot be read still opens a window, but an empty one without the file's name, so a
// later save does not overwrite that file. A file with too many rows loads as far as the table
// reaches and reports the rest.
TEST_F(IrWindowTest, LoadingReportsBadFilesAndRowsLeftOut)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("ist fehlerhaft oder keine IRC-Datei !!"));
    script->expect_message(QStringLiteral("5 Tabellenzeile(n) nach Zeile 20 wurden nicht geladen"));
    ScopedResponder guard(script);
    const QString bad = QDir(library).filePath(QStringLiteral("bad.irc"));
    // The length is exactly one record, so the refusal has to come from the content and not from
    // the size.
    ASSERT_TRUE(test::write_file_bytes(bad, QByteArray(273, 'x')));
    IR_Main* w = open_ir_window(*host, 0, 0, bad);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "-?-");
    // 25 codes meet a table of 20 rows: 5 are left out and named in the message, and the loaded
    // table does not count as changed.
    IR_Main* big = open_ir_window(*host, 12, 3, port_file(12, 3, 25));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Datensatzcounter()->text(), "20");
    EXPECT_FALSE(big->table().changed);
    EXPECT_EQ(big->Text_Modell()->text(), "TV 3");
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// ---- print-out ----

namespace {

// Prints a table straight to a PDF without window or dialog and reads the page back. The 40 rows
// are enough to fill more than one page once the paper is made shorter.
class IrPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Drucker = 0;
        settings.Ausrichtung = 1;
        settings.Breite = 210;
        settings.Hoehe = 297;
        settings.Rand_oben = 10;
        settings.Rand_links = 10;
        // The PDF path lies in the temporary folder, which exists already because members are
        // built before SetUp() runs.
        settings.Pdf_Datei = pdf();
        table.header.Hersteller = QStringLiteral("Acme");
        table.header.Modell = QStringLiteral("TV 720");
        table.header.Infotext = QStringLiteral("Wohnzimmer");
    }
    QString pdf() const { return dir.filePath(QStringLiteral("ir.pdf")); }

    QTemporaryDir dir;
    Druck_Einstellungen settings;
    IrTable table{40};
};

} // namespace

TEST_F(IrPrintTest, OccupiedRowsAreNumberedFromOne)
{
    table.row(3) = code(QStringLiteral("Power"));
    table.row(7) = code(QStringLiteral("Toggle"), 1, 2);
    table.row(8) = code(QString(), 2, 2);
    table.row(7).Verzoegerung = 15;
    table.row(7).Zeiterfassung = 1;
    ASSERT_TRUE(IR_IRCDaten_drucken(settings, 3, table, ir_print_logo(), nullptr));
    const QString text = test::pdf_text(pdf());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Kavelo IRC\\s+\\(Port: 3\\)")).match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("TV 720\\s+\\(Seite 1\\)")).match(text).hasMatch());
    EXPECT_TRUE(text.contains(QStringLiteral("Wohnzimmer")));
    QStringList rows;
    // Table lines are recognised by a number at the start followed by a blank; title lines begin
    // with text. simplified() reduces the column gaps to single blanks for the comparison.
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (QRegularExpression(QStringLiteral("^\\s*\\d+\\s")).match(l).hasMatch()) rows << l.simplified();
    // The numbers count the printed rows, so table rows 3, 7 and 8 appear as 1, 2 and 3. The
    // follow-on row has no name, which leaves just its number, the delay 0 and the dash.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1 Power 0 -"), QStringLiteral("2 Toggle 15 Start"), QStringLiteral("3 0 -")}));
    EXPECT_EQ(test::pdf_image_count(pdf()), 1);
    const auto words = test::pdf_words(pdf());
    // Points into words, which must therefore outlive it.
    const auto* name = test::find_word(words, QStringLiteral("Power"));
    ASSERT_TRUE(name);
    // The left margin is 10, so the name column starts 20 further in.
    EXPECT_NEAR(name->x, 30, 1);
}

TEST_F(IrPrintTest, LibraryTitleMonochromeAndPageBreaks)
{
    for (int i = 1; i <= 40; ++i) table.row(i) = code(QStringLiteral("Code %1").arg(i));
    // A page height of 120 instead of 297 forces the 40 rows onto several pages.
    settings.Hoehe = 120;
    settings.Einfarbig = true;
    ASSERT_TRUE(IR_IRCDaten_drucken(settings, 0, table, ir_print_logo(), nullptr));
    const QStringList pages = test::pdf_pages(pdf());
    // ASSERT, because the second page is read below and would be out of range if it were missing.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Kavelo IRC")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Port:")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("TV 720\\s+\\(Seite 2\\)")).match(pages[1]).hasMatch()) << pages[1].toStdString();
    // The title stands on the first page, while the model line with the page number is repeated.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Kavelo IRC")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Code 40")));
    // Single-colour printing leaves out the logo that the test above finds as one image.
    EXPECT_EQ(test::pdf_image_count(pdf()), 0);
}

TEST_F(IrWindowTest, PrintMenuRunsTheSetupFirst)
{
    IR_Main* w = open_ir_window(*host, 12, 3, port_file(12, 3));
    ASSERT_TRUE(w);
    const QString pdf = dir.filePath(QStringLiteral("menu.pdf"));
    // Cancelled set-up: nothing printed.
    QTimer::singleShot(0, [] {
        // The timer fires once the dialog runs its own event loop inside cmd_print(), so the
        // active modal widget is the set-up by then. The cast skips anything else.
        if (auto* d = qobject_cast<KVL_Studio_Drucken*>(QApplication::activeModalWidget())) d->close();
    });
    w->cmd_print();
    EXPECT_FALSE(QFile::exists(pdf));

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_file(QString(), pdf);
    ScopedResponder guard(script);
    test::on_next_modal<KVL_Studio_Drucken>([](KVL_Studio_Drucken* d) {
        // The entry is looked up by its text, since its position depends on the printers of the
        // machine.
        d->DruckerListe()->setCurrentIndex(d->DruckerListe()->findText(KVL_Studio_Drucken::pdf_entry_text()));
        QTest::mouseClick(d->DruckStarten(), Qt::LeftButton);
    });
    w->cmd_print();
    EXPECT_TRUE(test::pdf_text(pdf).contains(QStringLiteral("Code 3")));
}

// Numbered texts replace the design texts; a blank one keeps it.
TEST_F(IrWindowTest, LanguageTextsRelabelWindowAndDialogs)
{
    test::ProgramFolder folder;
    QMap<int, QString> texts;
    for (int n : {533, 11, 13, 370, 534, 14, 352, 358, 342, 537, 468, 340, 60, 477, 478}) texts[n] = QStringLiteral("T%1").arg(n);
    // A text of blanks counts as not translated, so number 61 must leave "Abbrechen" on the
    // button.
    texts[61] = QStringLiteral("  ");
    // The language file is open for the whole process. Closing it in a destructor also covers an
    // early return from a failed ASSERT, which would otherwise leave the T texts to later tests.
    struct Closing {
        ~Closing() { Sprachdatei_schliessen(); }
    } closing;
    // Opened before the window is made, so that the window is built with the texts already
    // available.
    ASSERT_TRUE(Sprachdatei_oeffnen(folder.write_language_file(texts)));
    IR_Main* w = open_ir_window(*host, 12, 3, QString());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->menue_Main_Datei()->title(), "T533");
    EXPECT_EQ(w->action_new()->text(), "T11");
    EXPECT_EQ(w->action_save_menu()->text(), "T13");
    EXPECT_EQ(w->Tabelle_UP()->toolTip(), "T370");
    EXPECT_EQ(w->IR_Codesenden()->text(), "T534");
    EXPECT_EQ(w->Schliessen()->text(), "T14");
    EXPECT_EQ(w->save_legend()->text(), "T358");
    // A one-line heading gets a leading line break, which puts it level with the second line of
    // the two-line headings.
    EXPECT_EQ(w->Tabelle()->model()->headerData(0, Qt::Horizontal).toString(), "\nT342");
    EXPECT_EQ(w->Tabelle()->model()->headerData(2, Qt::Horizontal).toString(), "T537\nIndex/Menge");
    // No text was given for this number, so the design text stays.
    EXPECT_EQ(w->Tabellenzeile_kopieren()->toolTip(), "Kopieren");

    // The dialogs are only constructed and not run, which is enough to check their labels and
    // needs no callback.
    IR_Edit e(IrCarrierLimits{0, 30, 56}, QStringLiteral("-?-"), w);
    EXPECT_EQ(e.ok_button()->text(), "T60");
    EXPECT_EQ(e.Abbrechen()->text(), "Abbrechen");
    QStringList labels;
    // These labels are searched by content, so the check does not depend on their order or
    // position in the dialog.
    for (QLabel* l : e.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("T468 :"));
    EXPECT_TRUE(labels.contains("T340 :"));
    IR_CCF_Pronto c(1, QString(), 3, 56, w);
    EXPECT_EQ(c.windowTitle(), "T477");
    labels.clear();
    for (QLabel* l : c.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("T478"));
}

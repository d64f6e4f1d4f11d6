// The designer's link windows: connection dialog, terminal and watch, and the whole link
// against the virtual server program.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <signal.h>

#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "designer/core/tests/page_editor_fixture.h"
#include "designer/link/ui/dde_client_form.h"
#include "designer/link/ui/designer_link_windows.h"
#include "designer/link/ui/designer_terminal.h"
#include "designer/link/ui/page_editor_actions.h"
#include "designer/link/ui/rs_eingabe.h"
#include "studio/core/project_file.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

// A studio project with systems 12 and 13.
QString write_studio_project(const QString& folder)
{
    Projekt_Daten project;
    for (const qint16 dev : {12, 13}) {
        SYS_Datensatz s;
        s.Katalog_Nr = 1;
        s.Name = QStringLiteral("System %1").arg(dev);
        s.DevNr = dev;
        s.Dev_ID = QStringLiteral("KVLC1");
        s.IP = QStringLiteral("127.0.0.1");
        project.append(s);
    }
    QDir().mkpath(QDir(folder).filePath("Studio"));
    const QString path = QDir(folder).filePath("Studio/Fixture.KVL");
    return Projekt_speichern(project, path, QStringLiteral("Fixture")) ? path : QString();
}

class LinkWindows : public test::PageEditorFixture {
protected:
    void SetUp() override
    {
        PageEditorFixture::SetUp();
        actions = std::make_unique<PageEditorActions>(st, *editor);
        links = std::make_unique<DesignerLinkWindows>(st, *window, *actions);
    }
    void TearDown() override
    {
        links.reset();
        actions.reset();
        PageEditorFixture::TearDown();
    }
    // Runs the connection dialog, letting `act` set it up before OK.
    void connect_with(const std::function<void(pandrel::RS_EINGABE*)>& act)
    {
        test::on_next_modal<pandrel::RS_EINGABE>([act](pandrel::RS_EINGABE* d) {
            act(d);
            d->ok_button()->click();
        });
        links->show_connection_dialog();
    }

    std::unique_ptr<PageEditorActions> actions;
    std::unique_ptr<DesignerLinkWindows> links;
};

} // namespace

TEST_F(LinkWindows, DialogMapsItsChoicesToTheSettings)
{
    Schnittstellen_Parameter& p = st.Verbindungs_Param;
    p.Comport = "3";
    p.Baud = "57600 "; // no entry shows it: kept
    p.DataBit = "7";
    p.StopBit = "2  ";
    p.Parity = "N";
    p.Handshake = 2;
    p.IP_Addr = "10.0.0.9";
    p.Selektion = 1;
    st.PROJEKT_Daten.ServerPort = 0;
    st.PROJEKT_Daten.ServerIP.clear();
    test::on_next_modal<pandrel::RS_EINGABE>([](pandrel::RS_EINGABE* d) {
        EXPECT_EQ(d->Comport()->currentIndex(), 2);
        EXPECT_EQ(d->Baudrate()->currentIndex(), -1);
        EXPECT_EQ(d->Databit()->currentIndex(), -1);
        EXPECT_EQ(d->editPortNr()->text(), QStringLiteral("8010"));
        EXPECT_EQ(d->editHostName()->text(), QStringLiteral("10.0.0.9"));
        EXPECT_TRUE(d->COM_Sel(1)->isChecked());
        EXPECT_FALSE(d->COM_Sel(0)->isChecked());
        d->Parity()->setCurrentIndex(1);
        // A fifth part or a part above 255 is undone at once.
        d->editHostName()->setText(QString());
        QTest::keyClicks(d->editHostName(), "192,168.1.300");
        EXPECT_EQ(d->editHostName()->text(), QStringLiteral("192.168.1.30"));
        QTest::keyClicks(d->editHostName(), ".5");
        EXPECT_EQ(d->editHostName()->text(), QStringLiteral("192.168.1.30"));
        d->COM_Sel(1)->setChecked(true);
        // Cancel the opening itself: the serial port COM3 does not exist here.
        d->reject();
    });
    links->show_connection_dialog();
    EXPECT_EQ(p.Parity, QStringLiteral("N")); // Abbrechen/close keep the settings

    ScopedResponder r(std::make_shared<ScriptedResponder>(ScriptedResponder().expect_message("COM1 - COM8")));
    INI_schreiben(st.INI_Datei, "Schnittstelle", "COM3_Device", QDir(dir).filePath("none"));
    connect_with([](pandrel::RS_EINGABE* d) {
        d->Parity()->setCurrentIndex(1);
        // The failed opening must not open a second dialog.
    });
    EXPECT_EQ(p.Parity, QStringLiteral("E"));
    EXPECT_EQ(p.Baud, QStringLiteral("57600 "));
    EXPECT_EQ(p.DataBit, QStringLiteral("7"));
    EXPECT_EQ(p.StopBit, QStringLiteral("2  "));
    EXPECT_EQ(p.Comport, QStringLiteral("3"));
    EXPECT_EQ(p.Selektion, 1);
}

TEST_F(LinkWindows, VirtualServerChoiceDialsThisComputerWhateverTheBoxesShow)
{
    const QByteArray old = qgetenv("TOLVANE_PORT");
    qputenv("TOLVANE_PORT", QByteArray::number(test::free_tcp_port()));
    QTemporaryDir runtime;
    links->set_control_topic(runtime.filePath("none")); // nothing answers, nothing can start
    st.App_Pfad = runtime.path();
    ScopedResponder r(std::make_shared<ScriptedResponder>());
    QElapsedTimer clock;
    clock.start();
    connect_with([](pandrel::RS_EINGABE* d) {
        d->editHostName()->setText("10.1.1.1");
        d->editPortNr()->setText("4711");
        d->COM_Sel(0)->setChecked(true);
    });
    // The wait for the server is bounded.
    EXPECT_GE(clock.elapsed(), pandrel::RS_EINGABE::kWaitMs - 200);
    EXPECT_LT(clock.elapsed(), pandrel::RS_EINGABE::kWaitMs + 3000);
    EXPECT_EQ(st.Verbindungs_Param.Selektion, 2);
    EXPECT_EQ(st.Verbindungs_Param.IP_Addr, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(st.Verbindungs_Param.TCP_Port, qint32(qgetenv("TOLVANE_PORT").toInt()));
    links->link().close_all();
    if (old.isNull())
        qunsetenv("TOLVANE_PORT");
    else
        qputenv("TOLVANE_PORT", old);
}

TEST_F(LinkWindows, CancelBlanksTheDirectCommandEmptiesTheQueueAndStopsTheWatch)
{
    pandrel::KVL_Studio_Terminal* t = links->open_terminal();
    t->set_watch_running(true);
    links->link().set_Direktkommando("GETVAR[1]VAR=1\r\n");
    links->link().TX_Puffer_schreiben("PAGE=1~");
    test::on_next_modal<pandrel::RS_EINGABE>([](pandrel::RS_EINGABE* d) { d->cancel_button()->click(); });
    links->show_connection_dialog();
    EXPECT_EQ(links->link().Direktkommando_Flag(), 0);
    EXPECT_TRUE(links->link().transmit_queue().empty());
    EXPECT_FALSE(t->watch_running());
    EXPECT_FALSE(t->Watchdog_start_stop()->isChecked());

    // The close box blanks the direct command and its flag but keeps the queue.
    links->link().set_Direktkommando("GETVAR[1]VAR=1\r\n");
    links->link().TX_Puffer_schreiben("PAGE=1~");
    test::on_next_modal<pandrel::RS_EINGABE>([](pandrel::RS_EINGABE* d) { d->close(); });
    links->show_connection_dialog();
    EXPECT_EQ(links->link().Direktkommando_Flag(), 0);
    EXPECT_EQ(links->link().transmit_queue().count(), 1);
}

TEST_F(LinkWindows, TerminalWatchRowsFilesAndMessages)
{
    pandrel::KVL_Studio_Terminal* t = links->open_terminal();
    t->show_tab(1);
    t->SystemNo()->setText("40000");
    EXPECT_EQ(t->SystemNo()->text(), QStringLiteral("32000"));
    t->SystemNo()->setText("");
    EXPECT_EQ(t->SystemNo()->text(), QStringLiteral("1"));
    t->SystemNo()->setText("12");
    t->VariableNo()->setText("600");
    EXPECT_EQ(t->VariableNo()->text(), QStringLiteral("512"));
    t->VariableNo()->setText("5");
    t->add_row_a();
    t->VariableNo()->setText("6");
    t->add_row_a();
    ASSERT_EQ(t->rows().size(), 2);
    EXPECT_EQ(t->rows()[0], (WatchRow{"System 12", "12", "Variable-No 5", "5", ""}));

    {
        ScopedResponder r(std::make_shared<ScriptedResponder>(ScriptedResponder().expect_message("bereits vorhanden")));
        t->add_row_a(); // 12/6 again
    }
    EXPECT_EQ(t->rows().size(), 2);

    // A watch answer fills every row of its system and variable; a new value for a row without
    // a system number changes the cell and sends nothing.
    t->set_rows({{"A", "12", "V", "5", ""}, {"B", "12", "V", "5", ""}, {"C", "0", "W", "5", ""}});
    t->line_received("[12] VAR=5 VALUE=1000000\r\n");
    t->watch_tick();
    EXPECT_EQ(t->rows()[0].value, QStringLiteral("1000000"));
    EXPECT_EQ(t->rows()[1].value, QStringLiteral("1000000"));
    links->link().clear_Direktkommando();
    t->edit_value(2, "17");
    EXPECT_EQ(t->rows()[2].value, QStringLiteral("->17"));
    EXPECT_EQ(links->link().Direktkommando_Flag(), 0);
    t->edit_value(0, "-3");
    EXPECT_EQ(links->link().Direktkommando(), QStringLiteral("SETVAR[12]VAR=5VAL=-3\r\n"));
    // With a direct command waiting the watch neither polls nor takes answers.
    const int pointer = t->watch_row_pointer();
    t->watch_tick();
    EXPECT_EQ(t->watch_row_pointer(), pointer);

    // Files: a wrong table and a wrong variables file are named in their messages and change nothing.
    const QString bad = QDir(dir).filePath("Bad.WDT");
    ASSERT_TRUE(test::write_file_bytes(bad, QByteArray(288, 'x')));
    const QString vari = QDir(dir).filePath("12_VARI.DAT");
    ASSERT_TRUE(test::write_file_bytes(vari, QByteArray(60 * 511, ' ')));
    {
        ScopedResponder r(std::make_shared<ScriptedResponder>(ScriptedResponder()
                                                                  .expect_message("Bad.WDT")
                                                                  .expect_message("Variablen-Datei fehlerhaft")));
        t->WatchDogTabelle_laden(bad);
        t->VARI_Datei_laden(vari);
    }
    EXPECT_EQ(t->rows().size(), 3);
    EXPECT_EQ(t->VariableListe()->count(), 512);
    EXPECT_EQ(t->VariableListe()->item(0)->text(), QStringLiteral("Variable No 1"));

    QByteArray names;
    for (int n = 1; n <= 512; ++n)
        names += QStringLiteral("Name %1").arg(n).leftJustified(60, ' ').toLatin1();
    ASSERT_TRUE(test::write_file_bytes(vari, names));
    t->VARI_Datei_laden(vari);
    EXPECT_EQ(t->VariableListe()->item(6)->text(), QStringLiteral("Name 7"));

    const QString saved = QDir(dir).filePath("Saved.WDT");
    t->WatchdogTabelle_speichern(saved);
    EXPECT_EQ(QFileInfo(saved).size(), 4 * 144);
    t->set_rows({});
    t->WatchDogTabelle_laden(saved);
    ASSERT_EQ(t->rows().size(), 3);
    EXPECT_EQ(t->rows()[1].system_name, QStringLiteral("B"));
    EXPECT_TRUE(t->rows()[1].value.isEmpty());
    EXPECT_EQ(t->last_file(), saved);

    // The close box only hides the window.
    t->close();
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(links->terminal(), t);
}

// The terminal through the menu, as the designer offers it.
class AssembledTerminal : public LinkWindows {};

TEST_F(AssembledTerminal, TheVariablesFileDialogStartsInTheReferenceFolderOfEachMenuCall)
{
    QAction* menu = window->action(DesignerCommand::Terminal);
    ASSERT_NE(menu, nullptr);
    const auto start_folder = [&](const QString& reference) {
        st.PROJEKT_Daten.StudioRef = reference;
        menu->trigger();
        pandrel::KVL_Studio_Terminal* t = links->terminal();
        EXPECT_TRUE(t && t->isVisible());
        if (!t)
            return QString();
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_file(QStringLiteral("Variablen Datei laden"), QString()); // cancelled
        ScopedResponder g(r);
        t->Image1()->click();
        EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
        return r->seen().isEmpty() ? QString() : r->seen().last().directory;
    };
    const QString first = QDir(dir).filePath(QStringLiteral("Haus"));
    const QString second = QDir(dir).filePath(QStringLiteral("Buero"));
    EXPECT_EQ(QDir::cleanPath(start_folder(first + QStringLiteral("/Haus.KVL"))), first);
    // Another reference project, the terminal still open: the dialog follows it.
    EXPECT_EQ(QDir::cleanPath(start_folder(second + QStringLiteral("/Buero.KVL"))), second);
    links->terminal()->close();
    EXPECT_EQ(QDir::cleanPath(start_folder(first + QStringLiteral("/Haus.KVL"))), first);
}

// Another user made runtime-<user> in the shared folder first: choosing the virtual server says
// that the control link is off and names the folder; the link is still dialled.
class HostileRuntimeFolder : public LinkWindows {};

TEST_F(HostileRuntimeFolder, TheVirtualServerChoiceNamesTheFolderThatKeepsTheControlLinkOff)
{
    test::TakenRuntimeFolder taken;
    ASSERT_TRUE(taken.valid());
    const quint16 port = test::free_tcp_port();
    test::ScopedEnv env{{"TOLVANE_PORT", QByteArray::number(port).constData()}};
    QTemporaryDir program_folder; // no server program: nothing starts
    st.App_Pfad = program_folder.path();
    auto responder = std::make_shared<ScriptedResponder>();
    responder->expect_message(QStringLiteral("Keine Steuerverbindung zum virtuellen Server: der Ordner \"%1\" %2")
                                  .arg(taken.folder(), taken.other_users() ? QStringLiteral("gehört dem Benutzer 65534")
                                                                           : QStringLiteral("ist kein Ordner")));
    ScopedResponder r(responder);
    connect_with([](pandrel::RS_EINGABE* d) { d->COM_Sel(0)->setChecked(true); });
    EXPECT_TRUE(responder->all_used()) << responder->unused().toStdString();
    EXPECT_EQ(st.Verbindungs_Param.TCP_Port, qint32(port));
    links->link().close_all();
}

// The terminal through the menu, its link on a controller played by a loopback server.
class HostileController : public LinkWindows {
protected:
    void SetUp() override
    {
        LinkWindows::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        st.Verbindungs_Param.Selektion = 2;
        st.Verbindungs_Param.IP_Addr = QStringLiteral("127.0.0.1");
        st.Verbindungs_Param.TCP_Port = server.serverPort();
        window->action(DesignerCommand::Terminal)->trigger();
        terminal = links->terminal();
        ASSERT_TRUE(terminal && terminal->isVisible());
        links->link().Verbindung_herstellen();
        ASSERT_TRUE(wait_until([&] { return links->link().tcp_state() == TcpState::Connected && server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    pandrel::KVL_Studio_Terminal* terminal = nullptr;
};

// A controller sends a long run without line ends as fast as the socket takes it: the text pane
// never holds more than its limit and shows the end of the run.
TEST_F(HostileController, ARunWithoutLineEndsNeverTakesTheTextAboveItsLimit)
{
    terminal->show_tab(0);
    QTextDocument* doc = terminal->Terminal_Text()->document();
    qsizetype most = 0;
    QObject::connect(doc, &QTextDocument::contentsChange, [&] { most = qMax(most, qsizetype(doc->characterCount() - 1)); });
    QByteArray run(4 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < run.size(); ++i)
        run[i] = char('A' + i % 26);
    run += "<end of run>";
    peer->write(run);
    ASSERT_TRUE(wait_until([&] { return terminal->Terminal_Text()->toPlainText().endsWith("<end of run>"); }, 60000));
    const QString shown = terminal->Terminal_Text()->toPlainText();
    EXPECT_GE(shown.size(), pandrel::KVL_Studio_Terminal::kTextKeep);
    EXPECT_TRUE(run.endsWith(shown.toLatin1())); // the run's end, nothing else
    EXPECT_LE(most, pandrel::KVL_Studio_Terminal::kTextLimit);
}

// Systems that answer a scan over and over: the watch tab lists each system once, a later answer
// updating its entry in place; numbers that are no system's add nothing.
TEST_F(HostileController, RepeatedScanAnswersListEachSystemOnce)
{
    terminal->show_tab(1);
    terminal->SCAN_System()->click();
    ASSERT_EQ(terminal->SystemListe()->count(), 0);
    QByteArray answers;
    for (int i = 0; i < 20000; ++i) {
        answers += "FIND_SYSTEM[12]..IP=10.0.0.5/Kitchen\r\n";
        if (i % 200 == 0)
            answers += "FIND_SYSTEM[0]..IP=127.0.0.1/ID=virtual KAVELO\r\nFIND_SYSTEM[13]..IP=10.0.0.6/Hall\r\n"
                       "FIND_SYSTEM[32001]..IP=10.0.0.9/Above\r\nFIND_SYSTEM[-4]..IP=10.0.0.9/Below\r\n"
                       "FIND_SYSTEM[32000]..IP=10.0.0.8/Top\r\n";
    }
    answers += "FIND_SYSTEM[12]..IP=10.0.0.5/Kitchen renamed\r\nFIND_SYSTEM[14]..IP=10.0.0.7/Last\r\n";
    peer->write(answers);
    QStringList entries;
    const auto listed = [&] {
        entries.clear();
        for (int i = 0; i < terminal->SystemListe()->count(); ++i)
            entries << terminal->SystemListe()->item(i)->text();
        return entries;
    };
    ASSERT_TRUE(wait_until([&] { return listed().contains(QStringLiteral("[14]..IP=10.0.0.7/Last")); }, 30000))
        << terminal->SystemListe()->count();
    EXPECT_EQ(entries, (QStringList{"[12]..IP=10.0.0.5/Kitchen renamed", "[0]..IP=127.0.0.1/ID=virtual KAVELO",
                                    "[13]..IP=10.0.0.6/Hall", "[32000]..IP=10.0.0.8/Top", "[14]..IP=10.0.0.7/Last"}));
    // A new scan starts the list again.
    terminal->SCAN_System()->click();
    peer->write("FIND_SYSTEM[12]..IP=10.0.0.5/Kitchen\r\n");
    ASSERT_TRUE(wait_until([&] { return terminal->SystemListe()->count() == 1; }));
    EXPECT_EQ(terminal->SystemListe()->item(0)->text(), QStringLiteral("[12]..IP=10.0.0.5/Kitchen"));
}

// Answers that arrive in pieces, a CR LF split between two reads among them, show as they were sent:
// each line end once, a lone CR as a line end, CP1252 bytes as their characters.
TEST_F(HostileController, TextReceivedInPiecesShowsWhole)
{
    terminal->show_tab(0);
    qsizetype received = 0;
    QObject::connect(&links->link(), &DesignerLink::chunk_received, terminal,
                     [&](const QByteArray& chunk) { received += chunk.size(); });
    const QList<QByteArray> pieces = {"[0] CLOCK=", "12:00\r", "\n[0] DATE=", QByteArray("14.12.\x80\r\n\r", 10),
                                      "\nlone\rCR\r\n"};
    qsizetype sent = 0;
    for (const QByteArray& piece : pieces) {
        peer->write(piece);
        sent += piece.size();
        ASSERT_TRUE(wait_until([&] { return received == sent; })) << piece.constData();
    }
    const QString whole = QString::fromUtf8("[0] CLOCK=12:00\n[0] DATE=14.12.€\n\nlone\nCR\n");
    ASSERT_TRUE(wait_until([&] { return terminal->Terminal_Text()->toPlainText() == whole; }))
        << terminal->Terminal_Text()->toPlainText().toStdString();
}

// Many pieces in a row are laid out together, not one by one, and the pane shows the end of what
// came, never more than its limit.
TEST_F(HostileController, AFloodOfPiecesIsLaidOutTogetherAndStaysBounded)
{
    terminal->show_tab(0);
    QTextDocument* doc = terminal->Terminal_Text()->document();
    int changes = 0;
    qsizetype most = 0;
    QObject::connect(doc, &QTextDocument::contentsChange, [&] {
        ++changes;
        most = qMax(most, qsizetype(doc->characterCount() - 1));
    });
    QByteArray stream;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray piece = QByteArray::number(i).rightJustified(8, '.') + char('A' + i % 26);
        stream += piece;
        terminal->append_received(piece);
    }
    ASSERT_TRUE(wait_until([&] { return terminal->Terminal_Text()->toPlainText().endsWith(stream.right(9)); }));
    const QString shown = terminal->Terminal_Text()->toPlainText();
    EXPECT_GE(shown.size(), pandrel::KVL_Studio_Terminal::kTextKeep);
    EXPECT_TRUE(stream.endsWith(shown.toLatin1()));
    EXPECT_LE(most, pandrel::KVL_Studio_Terminal::kTextLimit);
    EXPECT_LT(changes, 20) << "pieces laid out one by one";
}

// ---------------------------------------------------------------- against the virtual server

class LinkWithServer : public LinkWindows {
protected:
    void SetUp() override
    {
        LinkWindows::SetUp();
        const QString program = QDir(test::program_dir()).filePath("tolvane");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString() << " is not built";
        studio_project = write_studio_project(dir);
        ASSERT_FALSE(studio_project.isEmpty());
        st.PROJEKT_Daten.StudioRef = studio_project;
        st.PROJEKT_Daten.DevNr = 128;
        old_port = qgetenv("TOLVANE_PORT");
        old_runtime = qgetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        LinkWindows::TearDown();
        restore("TOLVANE_PORT", old_port);
        restore("XDG_RUNTIME_DIR", old_runtime);
    }
    static void restore(const char* name, const QByteArray& v)
    {
        if (v.isNull())
            qunsetenv(name);
        else
            qputenv(name, v);
    }
    // Sends a direct command from the terminal's command box.
    static void type_command(pandrel::KVL_Studio_Terminal* t, const QString& line)
    {
        t->show_tab(0);
        t->EingabeKommando()->setEditText(line);
        t->Sys_Command(8)->click();
    }

    QString studio_project;
    QByteArray old_port, old_runtime;
};

TEST_F(LinkWithServer, ARunningServerIsLinkedLoadedDrivenAndEnded)
{
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({})) << server.error_output().toStdString();
    qputenv("TOLVANE_PORT", QByteArray::number(server.port()));
    links->set_control_topic(server.control_name());
    ScopedResponder r(std::make_shared<ScriptedResponder>());

    connect_with([](pandrel::RS_EINGABE* d) { d->COM_Sel(0)->setChecked(true); });
    DDE_Client_form* dde = links->dde_client(false);
    ASSERT_NE(dde, nullptr);
    EXPECT_TRUE(dde->linked());
    EXPECT_EQ(dde->starts(), 0); // no second server
    DesignerLink& link = links->link();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }));

    // "FILE=" loaded the project: system 12 answers. Show System shows the server's lines.
    pandrel::KVL_Studio_Terminal* t = links->open_terminal();
    ASSERT_TRUE(wait_until(
        [&] {
            if (link.Direktkommando_Flag() == 0)
                type_command(t, "GETVAR[12]VAR=1");
            return t->Terminal_Text()->toPlainText().contains("VAR=1 VALUE=0");
        },
        8000))
        << t->Terminal_Text()->toPlainText().toStdString();
    t->Sys_Command(1)->click();
    ASSERT_TRUE(wait_until([&] { return t->Terminal_Text()->toPlainText().contains("VERSION="); }))
        << t->Terminal_Text()->toPlainText().toStdString();

    // The simulated panel (send flag on, editor): a panel command from the terminal comes back
    // through the server and opens page 3; a variable page command asks system 12 and opens page 4.
    for (int i = 0; i < 4; ++i)
        add_page("PA", 200, 150);
    st.EDIT_Modus.SendFlag = 1;
    st.EDIT_Modus.Action = 4;
    type_command(t, "SEND_COMMAND[128]PAGE=3~");
    ASSERT_TRUE(wait_until([&] { return editor->window_of("PA3") != nullptr; }));
    ASSERT_TRUE(wait_until([&] { return link.Direktkommando_Flag() == 0; }));
    type_command(t, "SETVAR[12]VAR=7VAL=4");
    ASSERT_TRUE(wait_until([&] { return link.Direktkommando_Flag() == 0; }));
    QList<QByteArray> sent;
    const test::ScopedConnection listening =
        QObject::connect(&link, &DesignerLink::line_sent, [&](const QByteArray& l) { sent << l; });
    type_command(t, "S_C[128]PAGE_VV=7 DEV=12~");
    ASSERT_TRUE(wait_until([&] { return editor->window_of("PA4") != nullptr; }));
    EXPECT_TRUE(sent.contains("GETVAR[12]VAR=7~"));
    st.EDIT_Modus.SendFlag = 0;

    // The watch polls system 12 variable 5; a cell edit sends SETVAR and the next poll shows it.
    t->show_tab(1);
    t->set_rows({{"System 12", "12", "Variable-No 5", "5", ""}});
    t->set_watch_running(true);
    ASSERT_TRUE(wait_until([&] { return t->rows()[0].value == QStringLiteral("0"); }));
    t->edit_value(0, "42");
    ASSERT_TRUE(wait_until([&] { return t->rows()[0].value == QStringLiteral("42"); }));
    t->set_watch_running(false);
    // Scan System lists the server and its systems.
    t->SCAN_System()->click();
    ASSERT_TRUE(wait_until([&] { return t->SystemListe()->count() >= 3; }));
    QStringList entries;
    for (int i = 0; i < t->SystemListe()->count(); ++i)
        entries << t->SystemListe()->item(i)->text();
    EXPECT_TRUE(entries.filter("System 12").size() == 1) << entries.join('|').toStdString();
    EXPECT_TRUE(entries.filter("virtual").size() == 1) << entries.join('|').toStdString();

    // The designer's end ends the server.
    links->unload();
    ASSERT_TRUE(server.process().waitForFinished(5000));
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0);
}

TEST_F(LinkWithServer, WithNoServerRunningOkStartsOneThatLinksInTime)
{
    test::ProgramFolder programs;
    ASSERT_FALSE(programs.install_program("tolvane").isEmpty());
    st.App_Pfad = programs.path();
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("TOLVANE_PORT", QByteArray::number(test::free_tcp_port()));
    ScopedResponder r(std::make_shared<ScriptedResponder>());

    connect_with([](pandrel::RS_EINGABE* d) { d->COM_Sel(0)->setChecked(true); });
    DDE_Client_form* dde = links->dde_client(false);
    ASSERT_NE(dde, nullptr);
    const qint64 pid = dde->started_pid();
    const auto cleanup = qScopeGuard([pid] {
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    });
    EXPECT_EQ(dde->starts(), 1);
    ASSERT_TRUE(dde->linked());
    DesignerLink& link = links->link();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }));
    pandrel::KVL_Studio_Terminal* t = links->open_terminal();
    ASSERT_TRUE(wait_until(
        [&] {
            if (link.Direktkommando_Flag() == 0)
                type_command(t, "GETVAR[13]VAR=2");
            return t->Terminal_Text()->toPlainText().contains("[13] VAR=2 VALUE=0");
        },
        8000))
        << t->Terminal_Text()->toPlainText().toStdString();

    links->unload();
    EXPECT_TRUE(wait_until([&] { return ::kill(pid_t(pid), 0) != 0; }, 5000));
}

TEST_F(LinkWithServer, AServerEndedWhileTextWaitsIsReportedOnceAndTheQueueEmptied)
{
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({studio_project})) << server.error_output().toStdString();
    st.Verbindungs_Param.Selektion = 2;
    st.Verbindungs_Param.IP_Addr = "127.0.0.1";
    st.Verbindungs_Param.TCP_Port = server.port();
    DesignerLink& link = links->link();
    link.set_timers_running(false);
    link.Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }));
    // Served: the server answers (once its project is loaded) before it ends.
    QElapsedTimer since_asked;
    ASSERT_TRUE(wait_until(
        [&] {
            if (!since_asked.isValid() || since_asked.elapsed() > 400) {
                link.set_Direktkommando(QStringLiteral("HALLO\r\n"));
                link.transmit_tick();
                since_asked.start();
            }
            return !link.receive_queue().empty();
        },
        8000));
    server.stop();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Closing; }));
    link.TX_Puffer_schreiben("PAGE=1~PAGE=2~");
    auto responder = std::make_shared<ScriptedResponder>();
    responder->expect_message("wurde durch Server getrennt");
    {
        ScopedResponder r(responder);
        link.transmit_tick();
        link.transmit_tick();
    }
    EXPECT_TRUE(link.transmit_queue().empty());
    EXPECT_EQ(responder->seen().size(), 1);
}

using LinkWithServerDesktop = LinkWithServer;

// The server's one client slot is held by another program (a studio terminal): the designer's link is
// closed as soon as it comes up, and says so without waiting for text to send. A server that is not
// there refuses the link, which is said too. The holder keeps its slot.
TEST_F(LinkWithServerDesktop, ATakenClientSlotAndARefusedLinkAreSaid)
{
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({studio_project})) << server.error_output().toStdString();
    // The holder takes the slot once the server has let go of its start-up probe: it is greeted.
    QTcpSocket holder;
    QDeadlineTimer deadline(10000);
    bool served = false;
    while (!served && !deadline.hasExpired()) {
        holder.abort();
        holder.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        if (!wait_until([&] { return holder.state() == QAbstractSocket::ConnectedState; }, 2000))
            continue;
        holder.write("HALLO\r\n");
        served = wait_until([&] { return holder.bytesAvailable() > 0 || holder.state() != QAbstractSocket::ConnectedState; }, 1500)
                 && holder.bytesAvailable() > 0;
    }
    ASSERT_TRUE(served) << "the holder is not served: " << holder.state() << " " << holder.errorString().toStdString() << " port " << server.port();

    st.Verbindungs_Param.Selektion = 2;
    st.Verbindungs_Param.IP_Addr = "127.0.0.1";
    st.Verbindungs_Param.TCP_Port = server.port();
    DesignerLink& link = links->link();
    auto responder = std::make_shared<ScriptedResponder>();
    responder->expect_message(QStringLiteral("127.0.0.1 : %1 - Server bedient bereits einen anderen Client !").arg(server.port()));
    const test::ClosedTcpPort closed;
    const quint16 nobody = closed.port();
    ASSERT_NE(nobody, 0);
    responder->expect_message(QStringLiteral("127.0.0.1 : %1 - nicht möglich !").arg(nobody));
    ScopedResponder r(responder);
    link.Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return responder->seen().size() >= 1; }, 5000)) << "the closed link was not said";
    EXPECT_EQ(link.tcp_state(), TcpState::Closed);
    EXPECT_EQ(link.tcp_led(), LedState::Red);

    st.Verbindungs_Param.TCP_Port = nobody;
    link.Verbindung_herstellen();
    ASSERT_TRUE(wait_until([&] { return responder->seen().size() >= 2; }, 5000)) << "the refused link was not said";
    EXPECT_EQ(link.tcp_led(), LedState::Red);
    EXPECT_TRUE(responder->all_used()) << responder->unused().toStdString();
    EXPECT_EQ(holder.state(), QAbstractSocket::ConnectedState);
}

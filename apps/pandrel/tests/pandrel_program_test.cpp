// The designer as the program puts it together: the simulation starts from tool 5 and talks to
// the virtual server program both ways.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "common/vb_number.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/link/ui/designer_link_windows.h"
#include "designer/link/ui/designer_terminal.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/export/ui/scaled_copy_window.h"
#include "designer/export/ui/upload_window.h"
#include "designer/link/ui/rs_eingabe.h"
#include "designer/properties/ui/project_properties_dialog.h"
#include "testing/test_support.h"
#include "pandrel_fixture.h"

using namespace kvl;
using kvl::test::PandrelAssembled;
using kvl::test::wait_until;

namespace {

// The designer as a user meets it at the edges: a simulation without a start page, the
// floating toolbox across a simulation, the end of the program with a project open.
class PandrelLastParts : public PandrelAssembled {
protected:
    QString ini(const char* key) const
    {
        return INI_lesen(program->state().INI_Datei, QStringLiteral("RVP_OPTIONS"), QLatin1String(key));
    }
};

} // namespace

TEST_F(PandrelLastParts, ToolFiveWithoutAStartPageOpensThePropertiesAtTheStartPageList)
{
    Design_Toolbox* tb = start_demo(0);
    ASSERT_TRUE(tb);
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Startseite ???"));
    ScopedResponder guard(script);
    bool shown = false;
    bool list_focused = false, name_next = false;
    test::on_next_modal<Design_Projekt_Eigenschaften>(
        [&](Design_Projekt_Eigenschaften* d) {
            list_focused = d->focusWidget() == d->Start_Page();
            name_next = d->Start_Page()->nextInFocusChain() == d->Projektname(); // first, the name next
            d->cancel_button()->click();
        },
        &shown);
    QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_FALSE(program->simulation()->running());
    EXPECT_EQ(program->state().EDIT_Modus.Action, 0);
    EXPECT_TRUE(list_focused);
    EXPECT_TRUE(name_next);

    // From the tool bar the dialog keeps its own order.
    bool name_focused = false;
    test::on_next_modal<Design_Projekt_Eigenschaften>([&](Design_Projekt_Eigenschaften* d) {
        name_focused = d->focusWidget() == d->Projektname();
        d->cancel_button()->click();
    });
    program->frame().run(DesignerCommand::ProjektEigenschaften);
    EXPECT_TRUE(name_focused);
}

TEST_F(PandrelLastParts, TheFloatingToolboxKeepsItsPlaceAcrossASimulationAndAtExit)
{
    Design_Toolbox* tb = start_demo();
    ASSERT_TRUE(tb);
    const QPoint moved = tb->pos() + QPoint(137, 59);
    tb->move(moved);
    ASSERT_TRUE(wait_until([&] { return tb->pos() == moved; }));

    QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
    ASSERT_TRUE(program->simulation()->running());
    ASSERT_TRUE(program->simulation()->frame());
    program->simulation()->frame()->Design_Action6()->click();
    ASSERT_FALSE(program->simulation()->running());
    ASSERT_TRUE(wait_until([&] { return tb->isVisible(); }));
    EXPECT_EQ(tb->pos(), moved);
    // The main window's timer leaves it there.
    program->frame().Program_Timer_tick();
    program->frame().Program_Timer_tick();
    EXPECT_EQ(tb->pos(), moved);

    // The place written is the one on the screen (its inner corner, as it is read back).
    const QPoint inner = tb->geometry().topLeft();
    program->frame().run(DesignerCommand::ProgrammBeenden);
    EXPECT_EQ(Val(ini("Toolbox_Left")), pixels_to_twips(inner.x()));
    EXPECT_EQ(Val(ini("Toolbox_Top")), pixels_to_twips(inner.y()));
}

// "Programm beenden" with the demo open ends the program's event loop: nothing of it stays
// on the screen.
TEST_F(PandrelLastParts, ProgrammBeendenWithAProjectOpenEndsTheProgram)
{
    Design_Toolbox* tb = start_demo();
    ASSERT_TRUE(tb);
    ASSERT_TRUE(wait_until([&] { return program->frame().tree() && program->frame().tree()->isVisible(); }));
    QTimer::singleShot(0, &program->frame(), [this] { program->frame().run(DesignerCommand::ProgrammBeenden); });
    // A program that does not end is stopped here, with another code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(15000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(program->frame().isVisible());
    EXPECT_FALSE(tb->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " " << w->windowTitle().toStdString();
}

// The panel transfer to a panel that refuses the connection: the upload window says so and
// stays until "ok"; the project keeps its smart reference.
TEST_F(PandrelLastParts, AFullTransferToARefusedPanelSaysItFailed)
{
    if (!ftp_port_closed())
        GTEST_SKIP() << "something listens on port 21";
    const QString panel = copy_demo_refusing_panel();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    const QString smart = program->state().PROJEKT_Daten.SmartDate;
    bool ended = false, visible = false;
    QString status;
    program->exports().ftp_windows().on_upload_shown = [&](FTP_Dummy& w) {
        QObject::connect(&w.machine(), &AutoUpload::done, &w, [&] {
            ended = true;
            visible = w.isVisible();
            status = w.Transfer_Label()->text();
            if (visible)
                QTimer::singleShot(0, &w, [&w] { w.Cancel_FTP()->click(); });
        });
    };
    program->frame().run(DesignerCommand::TransferVoll);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(status.contains(QStringLiteral("fehlgeschlagen"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("127.0.0.1 : 21 nicht möglich"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("RVP_PROJECT.RVP"))) << status.toStdString();
    EXPECT_EQ(program->state().PROJEKT_Daten.SmartDate, smart);
}

TEST_F(PandrelAssembled, ToolFiveStartsTheSimulationOfTheOpenProject)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    ASSERT_TRUE(program->state().project_open());
    Design_Toolbox* tb = program->frame().toolbox();
    ASSERT_TRUE(tb);
    EXPECT_TRUE(tb->Design_Action(5)->isEnabled());
    QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
    ASSERT_TRUE(program->simulation()->running());
    const qint32 start_page = program->state().PROJEKT_Daten.StartPage;
    EXPECT_TRUE(program->simulation()->window_of(QStringLiteral("PA%1").arg(start_page)));
    // Tool 6 of the simulation's frame ends it.
    ASSERT_TRUE(program->simulation()->frame());
    program->simulation()->frame()->Design_Action6()->click();
    EXPECT_FALSE(program->simulation()->running());
    EXPECT_TRUE(program->simulation()->windows().isEmpty());
}

// The demo panel against the virtual server: a button and a slider of the simulation reach the
// server, and panel commands the server sends back move the slider and open a page.
TEST_F(PandrelAssembled, TheSimulationExchangesLinesWithTheVirtualServer)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    test::TolvaneProcess server;
    ASSERT_TRUE(server.start({})) << server.error_output().toStdString();
    qputenv("TOLVANE_PORT", QByteArray::number(server.port()));
    ASSERT_TRUE(start({panel}));
    PandrelState& st = program->state();
    ASSERT_TRUE(st.project_open());
    DesignerLinkWindows* links = program->link();
    links->set_control_topic(server.control_name());
    ScopedResponder guard(std::make_shared<ScriptedResponder>());

    // The demo's light buttons send port lines, which the server only acknowledges: the first
    // button sets a variable instead, so that the server can show what arrived.
    const qint32 start_page = st.PROJEKT_Daten.StartPage;
    Result<TASTE_Typ> light = st.Dateien.read_button(1);
    ASSERT_TRUE(light);
    ASSERT_EQ(light->PageID, start_page);
    light->Command[1] = QStringLiteral("SETVAR [1] VAR=3 VAL=7~");
    light->Command[0] = QStringLiteral("SETVAR [1] VAR=3 VAL=2~");
    ASSERT_TRUE(st.Dateien.write_button(*light));
    Result<REGLER_Typ> volume = st.Dateien.read_slider(1);
    ASSERT_TRUE(volume);
    ASSERT_EQ(qint32(volume->PageID), start_page);

    // The virtual server as the link (the connection dialog's first choice).
    test::on_next_modal<pandrel::RS_EINGABE>([](pandrel::RS_EINGABE* d) {
        d->COM_Sel(0)->setChecked(true);
        d->ok_button()->click();
    });
    links->show_connection_dialog();
    DesignerLink& link = links->link();
    ASSERT_TRUE(wait_until([&] { return link.tcp_state() == TcpState::Connected; }, 8000));
    // The link hands the server the reference project: its systems answer.
    ASSERT_TRUE(server_shows(QStringLiteral("GETVAR[2]VAR=1"), QStringLiteral("[2] VAR=1 VALUE=0")));
    QList<QByteArray> sent;
    const test::ScopedConnection listening =
        QObject::connect(&link, &DesignerLink::line_sent, [&](const QByteArray& l) { sent << l; });

    // Tool 5, then the start page's button and slider.
    QTest::mouseClick(program->frame().toolbox()->Design_Action(5), Qt::LeftButton);
    ASSERT_TRUE(program->simulation()->running());
    RVPForm2* w = program->simulation()->window_of(QStringLiteral("PA%1").arg(start_page));
    ASSERT_TRUE(w);
    QWidget* button = w->element_widget(w->page().find(ElementKind::Button, light->ID));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    const int si = w->page().find(ElementKind::VerticalSlider, volume->ID);
    QWidget* track = w->element_widget(si);
    ASSERT_TRUE(track);
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(3, 3));
    const qint16 value = st.Dateien.read_slider(volume->ID)->Value;
    ASSERT_GT(value, 0);
    // The button's lines and the slider's line go out; the server holds what came last.
    ASSERT_TRUE(wait_until([&] { return sent.contains(QByteArrayLiteral("SETVAR [2] VAR=1 VAL=") + QByteArray::number(value * 4) + '~'); }))
        << QByteArrayList(sent).join('|').toStdString();
    QByteArray last_button;
    for (const QByteArray& l : sent)
        if (l.startsWith("SETVAR [1] VAR=3 VAL="))
            last_button = l;
    ASSERT_FALSE(last_button.isEmpty()) << QByteArrayList(sent).join('|').toStdString();
    const QString button_value = QString::fromLatin1(last_button.mid(21).chopped(1));
    EXPECT_TRUE(server_shows(QStringLiteral("GETVAR[1]VAR=3"), QStringLiteral("VAR=3 VALUE=") + button_value))
        << QByteArrayList(sent).join('|').toStdString();
    EXPECT_TRUE(server_shows(QStringLiteral("GETVAR[2]VAR=1"), QStringLiteral("VAR=1 VALUE=%1").arg(value * 4)))
        << QByteArrayList(sent).join('|').toStdString();

    // Panel commands back from the server: the slider moves, then page 2 opens.
    const qint16 level = value > 10 ? 3 : 20;
    const QRect knob_before = w->knob_widget(si)->geometry();
    type_command(QStringLiteral("SEND_COMMAND[%1]LEVEL=%2VAL=%3~").arg(st.PROJEKT_Daten.DevNr).arg(volume->ID).arg(level));
    EXPECT_TRUE(wait_until([&] { return st.Dateien.read_slider(volume->ID)->Value == level; }));
    EXPECT_NE(w->knob_widget(si)->geometry(), knob_before);
    const QString other = QStringLiteral("PA%1").arg(start_page + 1);
    type_command(QStringLiteral("SEND_COMMAND[%1]PAGE=%2~").arg(st.PROJEKT_Daten.DevNr).arg(start_page + 1));
    EXPECT_TRUE(wait_until([&] { return program->simulation()->window_of(other) != nullptr; }));
    program->simulation()->end();
}

// ---- what a user meets ----

namespace {

class UserMeetsDesignerDialogs : public PandrelAssembled {
protected:
    // "Projekt exportieren" from the menu: the folder chosen as the responder answers, the copy
    // started, the window closed after it.
    void export_once()
    {
        bool shown = false;
        test::on_next_modal<RVPExport_Mainform>(
            [&](RVPExport_Mainform* d) {
                QTest::mouseClick(d->DestPath_select(), Qt::LeftButton);
                QSignalSpy done(d, &RVPExport_Mainform::copy_finished);
                QTest::mouseClick(d->convert_butt(), Qt::LeftButton);
                EXPECT_TRUE(done.wait(20000));
                d->reject();
            },
            &shown);
        program->frame().run(DesignerCommand::ProjektExportieren);
        EXPECT_TRUE(shown) << "no export window";
    }
    // The texts of a dialog's labels.
    static QStringList label_texts(QWidget* w)
    {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>())
            out << l->text();
        return out;
    }
};

} // namespace

// "Projekt exportieren" into a typed folder two levels below an existing one makes both
// levels and writes the copy there, instead of stopping with an error that names nothing.
TEST_F(UserMeetsDesignerDialogs, ProjektExportierenMakesEveryMissingLevel)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    QTemporaryDir outside;
    const QString typed = QDir(outside.path()).filePath(QStringLiteral("Kunden/Haus"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_folder({}, typed).expect_message(QStringLiteral("Export erfolgreich abgeschlossen !"));
    ScopedResponder guard(script);
    export_once();
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    const QDir made(typed + QStringLiteral(" -RVP-"));
    EXPECT_TRUE(QFileInfo(made.filePath(QStringLiteral("RVP_PROJECT.RVP"))).isFile());
    EXPECT_TRUE(QFileInfo(made.filePath(QStringLiteral("RVP_PAGE.DAT"))).isFile());

    // A level that cannot be made (a file stands in its place) is named in the message.
    const QString file = QDir(outside.path()).filePath(QStringLiteral("Liste"));
    ASSERT_TRUE(test::write_file_bytes(file, "x"));
    script->expect_folder({}, QDir(file).filePath(QStringLiteral("Haus")))
        .expect_message(QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad\r\n") + QDir::toNativeSeparators(file) +
                        QStringLiteral(": kann nicht angelegt werden"));
    export_once();
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(test::read_file_bytes(file), QByteArray("x"));
}

// The new-item dialogs label their name fields as the design has them, " :" included.
TEST_F(UserMeetsDesignerDialogs, NewItemDialogsShowTheirLabelsWhole)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    QStringList page_labels;
    bool shown = false;
    test::on_next_modal<Design_New_Page>(
        [&](Design_New_Page* d) {
            page_labels = label_texts(d);
            d->cancel_button()->click();
        },
        &shown);
    program->frame().toolbox()->Design_Action_PagePlus()->click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(page_labels.contains(QStringLiteral("Name :"))) << page_labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(page_labels.contains(QStringLiteral("Seiten-Auflösung :")));

    program.reset();
    ASSERT_TRUE(start({}));
    QStringList project_labels;
    shown = false;
    test::on_next_modal<Design_New_Project>(
        [&](Design_New_Project* d) {
            project_labels = label_texts(d);
            d->cancel_button()->click();
        },
        &shown);
    program->frame().run(DesignerCommand::Neu);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(project_labels.contains(QStringLiteral("Ravipad Projekt-Name :")))
        << project_labels.join(QLatin1Char('|')).toStdString();
    // These three stand without " :" in the design.
    for (const char* t : {"Geräte-Nr", "Server-IP", "Server-Port", "Darstellungs-Stil :", "Mauszeiger :"})
        EXPECT_TRUE(project_labels.contains(QString::fromUtf8(t))) << t;

    // The button and slider dialogs share the page dialog's name row.
    Design_New_Button button;
    EXPECT_TRUE(label_texts(&button).contains(QStringLiteral("Name :")));
    Design_New_Leveler slider;
    EXPECT_TRUE(label_texts(&slider).contains(QStringLiteral("Name :")));
}

namespace {
class PandrelGuardsFolders : public PandrelAssembled {};
} // namespace

// Settings that name the designer's folders without a full path: they lie in the program folder,
// and the panel-projects folder is made there, not in the folder the program was started from.
TEST_F(PandrelGuardsFolders, FoldersNamedWithoutAFullPathLieInTheProgramFolder)
{
    QTemporaryDir started_in;
    ASSERT_TRUE(started_in.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started_in.path()));
    folder.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("RVPProjects"), QStringLiteral("Paneele"));
    folder.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("RVPPictures"), QStringLiteral("Grafik/../Bilder"));
    const bool started = start({});
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    const PandrelState& st = program->state();
    EXPECT_EQ(st.Pfad_Projects, QDir(folder.path()).filePath(QStringLiteral("Paneele")));
    EXPECT_TRUE(QFileInfo(st.Pfad_Projects).isDir());
    EXPECT_EQ(st.Pfad_Bilder, QDir(folder.path()).filePath(QStringLiteral("Bilder")));
    EXPECT_TRUE(QDir(started_in.path()).isEmpty())
        << QDir(started_in.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
    // A full path and "<App_Path>" stay as they are.
    EXPECT_EQ(st.Pfad_Referenzprojekte, QDir(folder.path()).filePath(QStringLiteral("Projekte")));
}

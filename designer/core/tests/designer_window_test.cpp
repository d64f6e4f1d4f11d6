/*
 * Runs the real designer main window against a temporary program folder and checks the results in
 * its widgets, in the shared PandrelState and in the files on disk. A test usually calls start(),
 * which loads a window on that state, then create_project(), and afterwards sends commands through
 * run(). Message boxes and file dialogs are answered by a ScriptedResponder, which must be in
 * force before the command that opens them. The page editor and the FTP windows are replaced by
 * small recording fakes. Some interface changes come from the window's timer, so tests either wait
 * for them or call Program_Timer_tick() themselves.
 */
#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "common/ui/status_fields.h"
#include "designer/core/ui/command_sources.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/core/ui/page_windows.h"
#include "designer/core/ui/project_overview.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "testing/test_support.h"

#include <QAction>
#include <QScreen>
#include <QCheckBox>
#include <QToolButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kvl;
using pandrel::MDIForm1;

namespace {

// Each test has an instance scope of its own (the studio's guard, the designers' registry).
void own_scope()
{
    // The process id keeps parallel test processes apart and the counter keeps tests within one
    // process apart: the first scope is dwt-<pid>-1, the next dwt-<pid>-2. Without it a window or
    // studio in one test could meet the guard of another.
    static int n = 0;
    qputenv("KVL_INSTANCE_SCOPE",
            QStringLiteral("dwt-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n).toUtf8());
}

// A studio project file with `systems` systems.
QString studio_project(const QString& folder, const QString& file, const QString& name, int systems)
{
    // `file` is the name on disk and `name` the project name stored inside, so a test can tell
    // which of the two the designer shows. Device numbers run from 1 in step with the system
    // names. With 0 systems the loop adds nothing and the file is saved without system records.
    Projekt_Daten p;
    for (int i = 1; i <= systems; ++i) {
        SYS_Datensatz s;
        s.Name = QStringLiteral("System %1").arg(i);
        s.DevNr = qint16(i);
        p.append(s);
    }
    const QString path = QDir(folder).filePath(file);
    EXPECT_TRUE(Projekt_speichern(p, path, name));
    return path;
}

// The member order matters: members are destroyed in reverse, so the window goes before the state
// it was built on, and the folder goes last. `st` belongs to the fixture and not to the window, so
// it outlives window.reset(). Tests that restart the designer therefore find the old values still
// in it.
class DesignerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scope has to be set before a window or a SingleInstance is created, which is why it
        // stands first.
        own_scope();
        ASSERT_TRUE(folder.ok());
    }
    void TearDown() override
    {
        // A test may already have closed and reset its window, hence the null check. Closing comes
        // before destruction so that the exit path, which writes settings, still runs on a
        // complete window.
        if (window)
            window->close();
        window.reset();
        Sprachdatei_schliessen();
    }

    // Loads a designer the way the program does at start, with `args` as its command line. The
    // single-instance check is off, so a second start within a test is not turned away. A failed
    // load is recorded as a test failure, so a test that expects the load to fail has to build its
    // window by hand.
    MDIForm1& start(const QStringList& args = {})
    {
        // The new window is constructed before the assignment destroys an old one. Tests that
        // restart call close() and reset() first, so that two main windows do not share `st`.
        window = std::make_unique<MDIForm1>(st);
        MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.arguments = args;
        o.single_instance = false;
        EXPECT_TRUE(window->load(o));
        return *window;
    }

    // "Neu" with the dialog answered: name typed, "Projekt erstellen".
    void create_project(const QString& name)
    {
        // The answer has to be registered before the command runs: run(Neu) does not come back
        // until the modal dialog is closed, so nothing after it could fill in the name.
        test::on_next_modal<Design_New_Project>([name](Design_New_Project* d) {
            d->Projektname()->setText(name);
            d->ok_button()->click();
        });
        window->run(DesignerCommand::Neu);
    }

    // Takes the name as it is spelled on disk, not as it was typed: the project "Haus Süd" lives
    // in "Haus Sued -RVP-".
    QString panel_folder(const QString& name) const
    {
        return QDir(folder.projects_folder()).filePath(name + QStringLiteral(" -RVP-"));
    }

    test::ProgramFolder folder;
    PandrelState st;
    std::unique_ptr<MDIForm1> window;
};

} // namespace

TEST_F(DesignerWindow, AnUnusableSettingsFileEndsTheStartWithoutWritingIt)
{
    folder.set_ini(QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("DEV"), QString());
    // Taken after set_ini has changed the file, so the comparison at the end covers just what
    // load, close and destruction do to it.
    const QByteArray before = test::read_file_bytes(folder.ini_file());
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("KVL_Studio.ini   -Datei fehlt oder ist fehlerhaft !!"));
    {
        ScopedResponder guard(script);
        // Built by hand because start() expects load to succeed. The responder is already in
        // force, since the message appears while load is running.
        window = std::make_unique<MDIForm1>(st);
        MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.single_instance = false;
        EXPECT_FALSE(window->load(o));
    }
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Programm Initialisierungs-Fehler"));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
    // Closing normally stores settings, so the window is closed and destroyed before the bytes are
    // compared. After a refused load even the exit must leave the file as it was.
    window->close();
    window.reset();
    EXPECT_EQ(test::read_file_bytes(folder.ini_file()), before);
}

TEST_F(DesignerWindow, NewSaveCloseAndOpenAgain)
{
    start();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ravipad-Designer"));
    EXPECT_FALSE(window->enabled(DesignerCommand::Speichern));
    create_project(QStringLiteral("Haus Süd"));

    // The umlaut is written out for the folder only. The title and the record in the file keep
    // "Haus Süd".
    const QString dir = panel_folder(QStringLiteral("Haus Sued"));
    const QString file = QDir(dir).filePath(QStringLiteral("RVP_PROJECT.RVP"));
    ASSERT_TRUE(QFileInfo::exists(file));
    for (const char* f : {"RVP_PAGE.DAT", "RVP_BUTTON.DAT", "RVP_LEVEL.DAT"})
        EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QLatin1String(f)))) << f;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ravipad-Designer  [Haus Süd]"));
    EXPECT_TRUE(st.Dateien.is_open());
    // Read back from disk and not from `st`, so these checks show the defaults that creating a
    // project really wrote.
    const PROJEKT_Typ rec = *read_project_record(file);
    EXPECT_EQ(rec.Name, QStringLiteral("Haus Süd"));
    EXPECT_EQ(rec.DevNr, 128);
    EXPECT_EQ(rec.PanelIP, QStringLiteral("192.168.1.128"));
    EXPECT_EQ(rec.ServerIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rec.ServerPort, 8010);
    EXPECT_EQ(rec.DefaultStyle, -1);
    EXPECT_EQ(rec.MouseVisible, 0);
    EXPECT_EQ(rec.PageWidth, 800.0f);
    EXPECT_EQ(rec.ResetAll, QStringLiteral("JA"));
    EXPECT_EQ(read_recent_files(folder.ini_file(), kDesignerRecentSection).first(), file);
    // The project bar, the tree and the toolbox come with the timer.
    ASSERT_TRUE(test::wait_until([&] { return window->tree() && !window->tree()->isHidden(); }));
    EXPECT_TRUE(window->tree_menu_item()->isChecked());
    // A project without pages or buttons already has two fixed nodes. One of them has the key PA,
    // the parent under which pages are added.
    EXPECT_EQ(window->tree()->node_count(), 2);
    EXPECT_FALSE(window->MDI_TopButtonSammel()->isHidden());
    EXPECT_TRUE(window->enabled(DesignerCommand::Speichern));

    // Save says so.
    st.PROJEKT_Daten.StartCommand = QStringLiteral("PAGE=1~");
    // The start command has been changed in memory only. Finding it in the file afterwards proves
    // that Speichern writes the current state and does not just show its message.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("gespeichert !"));
    {
        ScopedResponder guard(script);
        window->run(DesignerCommand::Speichern);
    }
    EXPECT_EQ(read_project_record(file)->StartCommand, QStringLiteral("PAGE=1~"));

    // Close: no project, files closed; the timer puts the window back.
    window->run(DesignerCommand::Schliessen);
    EXPECT_FALSE(st.project_open());
    EXPECT_FALSE(st.Dateien.is_open());
    EXPECT_FALSE(window->tree()); // unloaded
    // Calling the tick directly puts the title, top buttons and toolbox back at once, without
    // waiting for the event loop. The tree does not depend on it: closing the project has already
    // unloaded it.
    window->Program_Timer_tick();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ravipad-Designer"));
    EXPECT_TRUE(window->MDI_TopButtonSammel()->isHidden());
    EXPECT_TRUE(window->toolbox()->isHidden());

    // Open again through the recent-file entry.
    QAction* recent = window->mnuRecentFile(1);
    ASSERT_TRUE(recent->isVisible());
    // The entry shows the project's folder name, because the file itself is called RVP_PROJECT.RVP
    // in each project and would not tell two of them apart.
    EXPECT_EQ(recent->text(), QStringLiteral("1  Haus Sued -RVP-"));
    recent->trigger();
    EXPECT_TRUE(st.project_open());
    EXPECT_EQ(st.PROJEKT_Daten.StartCommand, QStringLiteral("PAGE=1~"));
    EXPECT_EQ(st.Pfad_Projekt, dir);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ravipad-Designer  [Haus Süd]"));
}

TEST_F(DesignerWindow, OpenRefusesAFileThatIsNoProjectAndKeepsTheOpenOne)
{
    start();
    create_project(QStringLiteral("Eins"));
    const QString text_file = folder.file(QStringLiteral("notiz.RVP"));
    // The file has the right extension but no project content, so the refusal has to come from
    // reading it.
    ASSERT_TRUE(test::write_file_bytes(text_file, QByteArray(800, 'x')));
    auto script = std::make_shared<ScriptedResponder>();
    // Two runs of Oeffnen use up three steps: the first takes the file and the error message, the
    // second takes the cancelled dialog. A message after the cancel would have no step to answer
    // it.
    script->expect_file(QStringLiteral("Ravipad Projekt wählen"), text_file)
        .expect_message(QStringLiteral("Projekt-Datei fehlerhaft !"))
        .expect_file(QStringLiteral("Ravipad Projekt wählen"), QString()); // cancelled: no message
    {
        ScopedResponder guard(script);
        window->run(DesignerCommand::Oeffnen);
        window->run(DesignerCommand::Oeffnen);
    }
    // The first thing seen is the file dialog, and it has to start in the projects folder.
    EXPECT_EQ(script->seen()[0].directory, folder.projects_folder());
    EXPECT_EQ(st.PROJEKT_Name, QStringLiteral("Eins"));
    EXPECT_TRUE(st.Dateien.is_open());
    EXPECT_FALSE(read_recent_files(folder.ini_file(), kDesignerRecentSection).contains(text_file));
}

TEST_F(DesignerWindow, AFailedNewKeepsTheOpenProject)
{
    start();
    create_project(QStringLiteral("Haus"));
    ASSERT_TRUE(test::wait_until([&] { return window->tree() && !window->tree()->isHidden(); }));
    // Made here but appended only after the failed attempt, to show that the element files are
    // still open for writing and were not closed in preparation for the new project.
    TASTE_Typ b = TASTE_Typ::created(0, 1, QStringLiteral("x"), 0, 0);
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 100, 100, 0);
    ASSERT_TRUE(st.Dateien.append_page(page));

    // The same name again: the folder exists.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Projekt :    Haus    existiert bereits !   Neuversuch starten."));
    {
        ScopedResponder guard(script);
        create_project(QStringLiteral("Haus"));
    }
    // A name already taken is a warning, since another name solves it. The folder that cannot be
    // created further down is reported as critical.
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(st.PROJEKT_Name, QStringLiteral("Haus"));
    EXPECT_TRUE(st.Dateien.is_open());
    EXPECT_TRUE(window->tree() && !window->tree()->isHidden());
    // Later edits still reach the files.
    ASSERT_TRUE(st.Dateien.append_button(b));

    // A folder that cannot be made for another reason says why.
    const QString blocker = folder.file(QStringLiteral("blocker"));
    // An ordinary file stands where a parent folder would be needed, so "blocker/sub" cannot be
    // created on any platform. The name "Anders" is unused, which rules out the "already exists"
    // case.
    ASSERT_TRUE(test::write_file_bytes(blocker, "x"));
    st.Pfad_Projects = QDir(blocker).filePath(QStringLiteral("sub"));
    script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Projekt :    Anders"));
    {
        ScopedResponder guard(script);
        create_project(QStringLiteral("Anders"));
    }
    // The responder matches a part of the message, so "Projekt :    Anders" would also fit the
    // text for an existing project. This check rules that text out.
    EXPECT_FALSE(script->seen()[0].text.contains(QStringLiteral("existiert bereits")));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(st.PROJEKT_Name, QStringLiteral("Haus"));
    EXPECT_TRUE(st.Dateien.is_open());

    // Cancelled dialog: nothing happens.
    test::on_next_modal<Design_New_Project>([](Design_New_Project* d) {
        d->Projektname()->setText(QStringLiteral("Wird verworfen"));
        d->cancel_button()->click();
    });
    window->run(DesignerCommand::Neu);
    EXPECT_EQ(st.PROJEKT_Name, QStringLiteral("Haus"));
}

TEST_F(DesignerWindow, AFailedSaveSaysSoAndNeverGespeichert)
{
    start();
    create_project(QStringLiteral("Schreibschutz"));
    const QString file = st.project_file();
    // Takes away the write permission while the project is open, so that Speichern fails at the
    // file and not for lack of a project.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("nicht gespeichert"));
    {
        ScopedResponder guard(script);
        window->run(DesignerCommand::Speichern);
    }
    // Write access comes back before the first ASSERT, because a failing ASSERT leaves the
    // function and would skip it.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(script->seen().size(), 1);
    // "nicht gespeichert !" itself contains "gespeichert !", so looking for the success text alone
    // would reject a correct error message. The check fails only when the success text appears
    // without "nicht gespeichert".
    EXPECT_FALSE(script->seen()[0].text.contains(QStringLiteral("gespeichert !")) &&
                 !script->seen()[0].text.contains(QStringLiteral("nicht gespeichert")));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
}

TEST_F(DesignerWindow, AFailedRecordWriteShowsInTheStatusLine)
{
    start();
    create_project(QStringLiteral("Status"));
    // The new project has no pages, so there is no record 42 to overwrite. The write must report
    // failure to its caller and also name the file in the status line, where the user sees it.
    SEITE_Typ ghost;
    ghost.ID = 42;
    EXPECT_FALSE(st.Dateien.write_page(ghost));
    EXPECT_TRUE(window->Design_Progr_InfoLabel()->text().contains(QStringLiteral("RVP_PAGE.DAT")));
}

TEST_F(DesignerWindow, ReferenceProjects)
{
    const QString studio = folder.file(QStringLiteral("Studio"));
    QDir().mkpath(studio);
    const QString good = studio_project(studio, QStringLiteral("Haus.KVL"), QStringLiteral("Haus"), 2);
    const QString header_only = studio_project(studio, QStringLiteral("Leer.KVL"), QStringLiteral("Leer"), 0);
    const QString wrong_tag = QDir(studio).filePath(QStringLiteral("klein.KVL"));
    // The third file is a copy of the good one with four bytes replaced by four others at offset
    // 60. Length and system data stay the same, so the refusal can only come from those bytes.
    QByteArray bytes = test::read_file_bytes(good);
    bytes.replace(60, 4, "kvl_");
    ASSERT_TRUE(test::write_file_bytes(wrong_tag, bytes));

    start();
    create_project(QStringLiteral("Mit Referenz"));
    window->StudioReferenz_laden(good);
    // Systems are indexed by their number and entry 0 is not one of them. Two systems therefore
    // give a size of 3, with "System 2" at index 2; the single system of the command-line test
    // below gives 2.
    ASSERT_EQ(st.Studio_Systeme.size(), 3u);
    EXPECT_EQ(st.Studio_Systeme[2].Name, QStringLiteral("System 2"));
    EXPECT_EQ(st.Studio_Systeme[1].Markiert, 0);
    EXPECT_EQ(window->PROJEKT_StudioRef()->text(), QStringLiteral("Haus"));
    // The reference is in the project file straight after loading, without a Speichern in between.
    EXPECT_EQ(read_project_record(st.project_file())->StudioRef, good);
    // The command-syntax designer lists these systems and reads the program folder's catalogue.
    const Protokoll_Main_Form::Sources sources = designer_command_sources(st);
    EXPECT_EQ(sources.systems().size(), 3u);
    EXPECT_EQ(sources.catalogue_file, folder.catalogue_file());

    // Three refusals in the order of the calls below. A missing file gets the same message as one
    // with the wrong tag, while a valid file without systems gets its own.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("ist keine Kavelo Projektdatei !!"))
        .expect_message(QStringLiteral("hat keine Systemdaten !!"))
        .expect_message(QStringLiteral("ist keine Kavelo Projektdatei !!"));
    {
        ScopedResponder guard(script);
        window->StudioReferenz_laden(wrong_tag);
        window->StudioReferenz_laden(header_only);
        window->StudioReferenz_laden(QDir(studio).filePath(QStringLiteral("fehlt.KVL")));
    }
    EXPECT_EQ(script->seen()[1].text, QStringLiteral("Datei:   ") + header_only + QStringLiteral("   hat keine Systemdaten !!"));
    // The old reference stays.
    EXPECT_EQ(st.Studio_Systeme.size(), 3u);
    EXPECT_EQ(window->PROJEKT_StudioRef()->text(), QStringLiteral("Haus"));
    EXPECT_EQ(read_project_record(st.project_file())->StudioRef, good);

    // Closed and new: the new project names the same reference.
    window->run(DesignerCommand::Schliessen);
    create_project(QStringLiteral("Zweites"));
    // The reference outlives the project it was loaded for: it stays in the state after closing
    // and is written into the next new project.
    EXPECT_EQ(read_project_record(st.project_file())->StudioRef, good);

    // Chosen through the file dialog.
    script = std::make_shared<ScriptedResponder>();
    script->expect_file(QStringLiteral("Kavelo Projekt-Referenz wählen"), good);
    {
        ScopedResponder guard(script);
        window->run(DesignerCommand::StudioRefSelect);
    }
    // The chosen file is the one already loaded, so the values would look the same either way.
    // What counts here is that the file dialog was opened and its step used.
    EXPECT_TRUE(script->all_used());
}

TEST_F(DesignerWindow, AReferenceOnTheCommandLineWritesNothingIntoTheProgramFolder)
{
    const QString studio = folder.file(QStringLiteral("Mein Ordner"));
    QDir().mkpath(studio);
    // Folder and file name each contain a blank. Cut at the first one, the arguments are
    // "P_Ref=.../Mein" and "Ordner/Mein Haus.KVL", so the second still holds a blank. The designer
    // has to join them again with a blank between.
    const QString ref = studio_project(studio, QStringLiteral("Mein Haus.KVL"), QStringLiteral("Mein Haus"), 1);
    // Lists only files directly in the program folder, taken before the first start. The studio
    // project lies in a subfolder and so does not count.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    // The shell split the path at its blank.
    start({QStringLiteral("P_Ref=") + ref.section(QLatin1Char(' '), 0, 0), ref.section(QLatin1Char(' '), 1)});
    EXPECT_EQ(window->PROJEKT_StudioRef()->text(), QStringLiteral("Mein Haus"));
    EXPECT_EQ(st.Studio_Systeme.size(), 2u);
    // A reference alone opens no project; it is held in the state until there is one to write it
    // to.
    EXPECT_FALSE(st.project_open());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
}

TEST_F(DesignerWindow, AProjectOnTheCommandLineOpensAndBecomesRecentFileOne)
{
    start();
    create_project(QStringLiteral("Kommandozeile"));
    const QString file = st.project_file();
    window->close();
    window.reset();
    // Puts another file into the list between the two runs. Without it the project would still be
    // first from its creation, and the check below would prove nothing.
    RecentFiles_aktualisieren(folder.ini_file(), QStringLiteral("/anderes/RVP_PROJECT.RVP"));
    // The state outlives the window, so the old name is removed here. Finding it again after the
    // start shows that the project was really loaded.
    st.PROJEKT_Name.clear();
    // The argument still carries its quotation marks, and the designer has to strip them before it
    // opens the path.
    start({QLatin1Char('"') + file + QLatin1Char('"')});
    EXPECT_EQ(st.PROJEKT_Name, QStringLiteral("Kommandozeile"));
    EXPECT_EQ(read_recent_files(folder.ini_file(), kDesignerRecentSection).first(), file);
    window->close();
    window.reset();

    // A file that is no project: the message, no project, not recent.
    const QString text_file = folder.file(QStringLiteral("liesmich.txt"));
    ASSERT_TRUE(test::write_file_bytes(text_file, "hallo"));
    st.PROJEKT_Name.clear();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Projekt-Datei fehlerhaft !"));
    {
        ScopedResponder guard(script);
        // start() expects load to succeed here too: an unusable project argument costs a message
        // but does not end the program, unlike an unusable settings file.
        start({text_file});
    }
    EXPECT_FALSE(st.project_open());
    EXPECT_FALSE(read_recent_files(folder.ini_file(), kDesignerRecentSection).contains(text_file));
}

TEST_F(DesignerWindow, TheToolboxDocksWithinATimerTick)
{
    // Has to be written before start(), because the options are read while loading. As the checks
    // below show, 2 docks the toolbox on the right, 1 on the left and 0 leaves it floating.
    folder.set_ini(QStringLiteral("RVP_OPTIONS"), QStringLiteral("ED_ToolboxDock"), QStringLiteral("2"));
    start();
    create_project(QStringLiteral("Dock"));
    ASSERT_TRUE(test::wait_until([&] { return window->toolbox()->docked(); }, 2000));
    EXPECT_EQ(window->dockWidgetArea(window->toolbox()), Qt::RightDockWidgetArea);
    EXPECT_EQ(st.EDIT_Modus, EDIT_Modus_Typ{});

    // The dock button floats it; the exit writes the floating setting.
    window->toolbox()->DockButton()->click();
    EXPECT_TRUE(window->toolbox()->isFloating());
    EXPECT_EQ(st.Optionen.ED_ToolboxDock, 0);
    // And docks it again by its place over the main window.
    window->toolbox()->move(window->geometry().left() + 5, window->geometry().top() + 50);
    window->toolbox()->DockButton()->click();
    EXPECT_EQ(st.Optionen.ED_ToolboxDock, 1);
    EXPECT_EQ(window->dockWidgetArea(window->toolbox()), Qt::LeftDockWidgetArea);
    window->close();
    // The file began with 2, so reading 1 shows that closing wrote the current choice.
    EXPECT_EQ(INI_lesen(folder.ini_file(), QStringLiteral("RVP_OPTIONS"), QStringLiteral("ED_ToolboxDock")),
              QStringLiteral("1"));
}

TEST_F(DesignerWindow, ToolboxToolsSetTheModeAndTheStatusLine)
{
    start();
    create_project(QStringLiteral("Werkzeuge"));
    Design_Toolbox* tb = window->toolbox();
    // A press without a release is enough, so the mode must change on the press and not on a
    // completed click.
    QTest::mousePress(tb->Design_Action(1), Qt::LeftButton);
    EXPECT_EQ(st.EDIT_Modus.Action, 1);
    EXPECT_EQ(window->Design_Progr_InfoLabel()->text(), QStringLiteral("Funktion =  Bedientaste hinzufügen"));
    QTest::mousePress(tb->Design_Action(4), Qt::LeftButton);
    // This check guards the click that follows: Qt ignores click() on a disabled button, and the
    // mode would then be wrong for a less obvious reason.
    EXPECT_TRUE(tb->Check_Senden()->isEnabled());
    tb->Check_Senden()->click();
    EXPECT_EQ(st.EDIT_Modus, (EDIT_Modus_Typ{1, 1, 4}));
    EXPECT_TRUE(tb->Design_Action(4)->isChecked());
    EXPECT_FALSE(tb->Design_Action(1)->isChecked());

    // Without a project the timer resets the mode.
    window->run(DesignerCommand::Schliessen);
    // `tb` is still valid here because closing a project leaves the toolbox with its window,
    // unlike the tree. The tick resets both the mode and the check box.
    window->Program_Timer_tick();
    EXPECT_EQ(st.EDIT_Modus, EDIT_Modus_Typ{});
    EXPECT_FALSE(tb->Check_Senden()->isChecked());

    // A language file without text 780 keeps that tool tip.
    QMap<int, QString> texts;
    // Text 779 belongs to tool 0 and 780 to tool 1. With 780 left out, tool 0 changes to the
    // file's wording and tool 1 falls back to the built-in German one. The restart is needed
    // because the texts are read on loading.
    texts[779] = QStringLiteral("Edit");
    folder.write_language_file(texts);
    window->close();
    window.reset();
    start();
    EXPECT_EQ(window->toolbox()->Design_Action(0)->toolTip(), QStringLiteral("Edit"));
    EXPECT_EQ(window->toolbox()->Design_Action(1)->toolTip(), QStringLiteral("Bedientaste hinzufügen"));
}

TEST_F(DesignerWindow, TreeCloseBoxHidesAndNodesChangeByKey)
{
    start();
    create_project(QStringLiteral("Baum"));
    ASSERT_TRUE(test::wait_until([&] { return window->tree() && !window->tree()->isHidden(); }));
    Design_Project_Overview* tree = window->tree();
    EXPECT_TRUE(tree->add_node({QStringLiteral("PA1"), QStringLiteral("PA"), QStringLiteral("Start"),
                                TreeImage::StandardPage, QStringLiteral("1")}));
    EXPECT_TRUE(tree->add_node({QStringLiteral("BU3"), QStringLiteral("PA1"), QStringLiteral("Taste 3"),
                                TreeImage::Button, QStringLiteral("3PA1")}));
    // Refused because the key BU3 is taken, although the text differs. The next call is refused
    // because its parent PA9 does not exist.
    EXPECT_FALSE(tree->add_node({QStringLiteral("BU3"), QStringLiteral("PA1"), QStringLiteral("doppelt"),
                                 TreeImage::Button, QStringLiteral("3PA1")}));
    EXPECT_FALSE(tree->add_node({QStringLiteral("BU4"), QStringLiteral("PA9"), QStringLiteral("ohne Seite"),
                                 TreeImage::Button, QStringLiteral("4PA9")}));
    EXPECT_TRUE(tree->rename_node(QStringLiteral("BU3"), QStringLiteral("Licht")));
    EXPECT_EQ(tree->item(QStringLiteral("BU3"))->text(0), QStringLiteral("Licht"));
    // The two fixed nodes plus PA1 and BU3; the two refused calls left nothing behind. Removing
    // PA1 takes BU3 with it and brings the count back to 2.
    EXPECT_EQ(tree->node_count(), 4);
    EXPECT_TRUE(tree->remove_node(QStringLiteral("PA1"))); // with its button
    EXPECT_EQ(tree->node_count(), 2);
    EXPECT_FALSE(tree->item(QStringLiteral("BU3")));

    // The close box hides the window and takes the tick; the menu item shows it again.
    tree->close();
    // The window object and its nodes stay alive when the user closes the tree. Closing the
    // project, by contrast, unloads it and tree() becomes null.
    EXPECT_TRUE(window->tree());
    EXPECT_TRUE(tree->isHidden());
    EXPECT_FALSE(window->tree_menu_item()->isChecked());
    // The timer is what shows the tree for a new project, so this tick checks that it does not
    // bring back a tree the user has closed.
    window->Program_Timer_tick();
    EXPECT_TRUE(tree->isHidden());
    window->tree_menu_item()->trigger();
    EXPECT_FALSE(tree->isHidden());
    EXPECT_EQ(tree->node_count(), 2);
    // Its placement went into the settings when it closed.
    EXPECT_FALSE(INI_lesen(folder.ini_file(), QStringLiteral("RVP_OPTIONS"), QStringLiteral("Proj_Overv_Width")).isEmpty());
}

namespace {

// A page editor window as the page editor will make them.
QMdiSubWindow* fake_page_window(QMdiArea* area, const QString& key, const QSize& inner)
{
    // addSubWindow wraps the widget and the MDI area takes ownership, so the caller has nothing to
    // delete. The two properties set next are what mark the widget as a page window and tie it to
    // its page.
    auto* w = new QWidget;
    w->setProperty("Tag", kPageWindowTag);
    w->setProperty(kPageKeyProperty, key);
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setWindowTitle(QStringLiteral("Start (ID=1)"));
    sub->show();
    // `inner` is the size wanted for the content, so the frame is added: with a frame of 8 by 30,
    // 300x200 becomes 308x230. It follows show() because the difference is only meaningful once
    // the sub-window has laid out its content.
    sub->resize(inner + (sub->size() - w->size()));
    area->setActiveSubWindow(sub);
    return sub;
}

// Records the calls as strings in the order they arrive, so a test can compare whole sequences.
// `selected` starts as true, which lets the element commands be enabled as soon as the fake is
// set; clear_selection() drops it as a real editor would.
class FakePages : public PageWindowCommands {
public:
    void bring_up_page(const QString& key) override { calls << QStringLiteral("page ") + key; }
    void select_element(const QString& page, const QString& element) override
    {
        calls << QStringLiteral("select ") + page + QLatin1Char(' ') + element;
    }
    void delete_page(const QString& key, const QString& name) override
    {
        calls << QStringLiteral("delete ") + key + QLatin1Char(' ') + name;
    }
    bool has_selection() const override { return selected; }
    void clear_selection() override
    {
        selected = false;
        calls << QStringLiteral("clear");
    }
    QStringList calls;
    bool selected = true;
};

} // namespace

TEST_F(DesignerWindow, DisplayToggleTwiceRestoresThePageWindow)
{
    start();
    create_project(QStringLiteral("Anzeige"));
    // The ID is passed as 0 and append_page assigns the real one. As the first page it becomes 1,
    // which matches the window key PA1 and read_page(1) below.
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Start"), 0, 0, 3000, 4500, 0);
    ASSERT_TRUE(st.Dateien.append_page(page));
    window->show();
    QMdiSubWindow* sub = fake_page_window(window->mdi_area(), QStringLiteral("PA1"), QSize(300, 200));
    const QSize inner = sub->widget()->size();
    const QString caption = sub->windowTitle();
    EXPECT_EQ(window->active_page_window(), sub);
    ASSERT_TRUE(window->enabled(DesignerCommand::DarstellungUmschalten));

    window->run(DesignerCommand::DarstellungUmschalten);
    EXPECT_TRUE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(sub->windowTitle().isEmpty());
    // Without a frame the sub-window itself measures 300x200, the size the content had before.
    // Switching back has to add the frame around the content again and not take it out of it.
    EXPECT_EQ(sub->size(), QSize(300, 200));
    // The command works on the active page window. Changing window flags hides a widget in Qt and
    // can cost it the activation, so it is made active again before the second run.
    window->mdi_area()->setActiveSubWindow(sub);
    window->run(DesignerCommand::DarstellungUmschalten);
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(sub->windowTitle(), caption);
    EXPECT_EQ(sub->widget()->size(), inner);
    EXPECT_EQ(st.Dateien.read_page(1)->Display, 0); // the record is not changed
}

TEST_F(DesignerWindow, ContextMenusReachThePageEditorAndClearTheSelection)
{
    start();
    create_project(QStringLiteral("Menues"));
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Start"), 0, 0, 3000, 4500, 0);
    ASSERT_TRUE(st.Dateien.append_page(page));
    window->show();
    fake_page_window(window->mdi_area(), QStringLiteral("PA1"), QSize(300, 200));
    // Not wired yet: the element commands stay off.
    EXPECT_FALSE(window->enabled(DesignerCommand::ElementeLoeschen));
    EXPECT_FALSE(window->action(DesignerCommand::SeiteLoeschen)->isEnabled());

    FakePages pages;
    window->set_page_windows(&pages);
    int deleted = 0, properties = 0;
    // The handlers only count and do not touch `pages`. If the selection is gone after
    // ElementeLoeschen, the main window itself must have called clear_selection() after the
    // handler.
    window->set_command(DesignerCommand::ElementeLoeschen, [&] { ++deleted; });
    window->set_command(DesignerCommand::ElementEigenschaften, [&] { ++properties; });
    ASSERT_TRUE(window->enabled(DesignerCommand::ElementeLoeschen));
    window->run(DesignerCommand::ElementEigenschaften);
    EXPECT_EQ(properties, 1);
    EXPECT_TRUE(pages.selected); // properties keep the selection
    window->run(DesignerCommand::ElementeLoeschen);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(pages.selected);
    EXPECT_FALSE(window->enabled(DesignerCommand::ElementeLoeschen)); // nothing selected now

    window->run(DesignerCommand::SeiteLoeschen);
    // The page is passed by key and plain name, "Start", not with the sub-window's caption "Start
    // (ID=1)".
    EXPECT_TRUE(pages.calls.contains(QStringLiteral("delete PA1 Start")));

    // Tree: a double click on an element brings up its page and selects it.
    window->tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    ASSERT_TRUE(window->tree()->add_node({QStringLiteral("BU7"), QStringLiteral("PA1"), QStringLiteral("Taste"),
                                          TreeImage::Button, QStringLiteral("7PA1")}));
    // Emitting the signal runs the double-click handler without real mouse events. The second one
    // hits the group node PA, which is neither page nor element and must cause no call.
    Q_EMIT window->tree()->Proj_Explorer()->itemDoubleClicked(window->tree()->item(QStringLiteral("BU7")), 0);
    Q_EMIT window->tree()->Proj_Explorer()->itemDoubleClicked(window->tree()->item(QStringLiteral("PA")), 0);
    // Starts at the first "page PA1", which skips the earlier clear and delete calls, and compares
    // everything after it. An extra call from the PA node would therefore show up here.
    EXPECT_EQ(pages.calls.mid(pages.calls.indexOf(QStringLiteral("page PA1"))),
              (QStringList{QStringLiteral("page PA1"), QStringLiteral("select PA1 BU7")}));
}

namespace {

// Stands for both FTP windows; the type of the presets decides which run() is called. Each stores
// its presets, does the file checks in touch() and returns `answer`, which the designer takes as
// the new reference date. An empty answer means that nothing was uploaded.
class FakeFtp : public FtpTransferWindow, public FtpUploadWindow {
public:
    explicit FakeFtp(PandrelState& st)
        : st_(st) { }
    QString run(const FtpWindowPresets& p) override
    {
        manual = p;
        touch();
        return answer;
    }
    QString run(const FtpUploadPresets& p) override
    {
        upload = p;
        touch();
        return answer;
    }
    // While the window runs, the element files are complete on disk and still take writes.
    void touch()
    {
        // Measured through the file system and not through the open file object, so it shows what
        // a transfer would really read at this moment.
        page_file_size = QFileInfo(QDir(st_.Pfad_Projekt).filePath(QStringLiteral("RVP_PAGE.DAT"))).size();
        // Needs page 1 to exist, so the test appends one before it starts a transfer. The changed
        // name is looked for again at the end.
        SEITE_Typ p = *st_.Dateien.read_page(1);
        p.Name = QStringLiteral("während des Transfers");
        write_ok = bool(st_.Dateien.write_page(p));
    }
    PandrelState& st_;
    FtpWindowPresets manual;
    FtpUploadPresets upload;
    QString answer;
    qint64 page_file_size = -1;
    bool write_ok = false;
};

} // namespace

TEST_F(DesignerWindow, TransfersPresetTheFtpWindowsAndKeepTheNewReference)
{
    start();
    create_project(QStringLiteral("Transfer"));
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Start"), 0, 0, 3000, 4500, 0);
    ASSERT_TRUE(st.Dateien.append_page(page));
    EXPECT_FALSE(window->enabled(DesignerCommand::TransferManuell));
    FakeFtp ftp(st);
    window->set_transfer_window(&ftp);
    window->set_upload_window(&ftp);

    const QString file = st.project_file();
    // The manual run returns an empty answer, and the project file must then stay the same byte
    // for byte.
    const QByteArray before = test::read_file_bytes(file);
    window->run(DesignerCommand::TransferManuell); // nothing uploaded
    EXPECT_EQ(ftp.manual.FTP_local_LWPath, st.Pfad_Projekt);
    EXPECT_EQ(ftp.manual.FTP_Remote_IP, QStringLiteral("192.168.1.128"));
    // One page was appended, so the file holds exactly one record of 1680 bytes.
    EXPECT_EQ(ftp.page_file_size, 1680);
    EXPECT_TRUE(ftp.write_ok);
    EXPECT_EQ(test::read_file_bytes(file), before);

    ftp.answer = QStringLiteral("2024-06-01/12:00");
    window->run(DesignerCommand::TransferVoll);
    // The full transfer passes no reference date. The date it returns is written to the project
    // file and becomes the preset of the smart transfer that follows.
    EXPECT_TRUE(ftp.upload.FTP_SmartRefDateTime.isEmpty());
    EXPECT_EQ(read_project_record(file)->SmartDate, QStringLiteral("2024-06-01/12:00"));
    ftp.answer.clear();
    window->run(DesignerCommand::TransferSmart);
    EXPECT_EQ(ftp.upload.FTP_SmartRefDateTime, QStringLiteral("2024-06-01/12:00"));
    EXPECT_EQ(st.Dateien.read_page(1)->Name, QStringLiteral("während des Transfers"));
}

TEST_F(DesignerWindow, HelpOpensThePageOfTheTopicOrSaysThereIsNone)
{
    QStringList opened;
    // Catches the opening of help pages, so no browser starts. Returning true reports success to
    // the designer.
    set_shell_open_handler([&](const QString& p) {
        opened << p;
        return true;
    });
    start();
    window->run(DesignerCommand::Hilfe);
    window->help_menu()->actions().at(1)->trigger(); // "Toolbox"
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("9999.html"));
    EXPECT_EQ(QFileInfo(opened[1]).fileName(), QStringLiteral("Toolbox.html"));

    // With the help folder gone there is no page to open, so the designer must show the message.
    // The count of opened pages then stays at 2.
    QDir(folder.file(QStringLiteral("Hilfe"))).removeRecursively();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("keine Hilfe-Seite"));
    {
        ScopedResponder guard(script);
        window->run(DesignerCommand::Hilfe);
    }
    EXPECT_EQ(opened.size(), 2);
    // The handler is shared by the whole process and holds a reference to the local list `opened`,
    // so it has to be removed before this function ends.
    set_shell_open_handler({});
}

TEST_F(DesignerWindow, TheStudioIsRaisedWhenRunningElseStartedWithTheReference)
{
    start();
    create_project(QStringLiteral("Studio"));
    // The blank in the file name matters: it would split the path in two if the reference were not
    // passed as a single argument.
    const QString ref = studio_project(folder.path(), QStringLiteral("Ref Haus.KVL"), QStringLiteral("Ref"), 1);
    window->StudioReferenz_laden(ref);

    // No studio: korvex of the program folder starts with the reference as one argument.
    const QString args_file = folder.file(QStringLiteral("korvex-args.txt"));
    const QString script_path = folder.file(QStringLiteral("korvex"));
    ASSERT_TRUE(test::write_file_bytes(script_path, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" +
                                                        args_file.toUtf8() + ".tmp' && mv '" + args_file.toUtf8() +
                                                        ".tmp' '" + args_file.toUtf8() + "'\n"));
    // The script needs the execute permission before it can be started as a program.
    QFile::setPermissions(script_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    window->run(DesignerCommand::StudioStarten);
    ASSERT_TRUE(test::wait_until([&] { return QFileInfo::exists(args_file); }));
    // One argument gives "1" and the whole path. Split at the blank, it would give "2" with the
    // path on two lines.
    EXPECT_EQ(test::read_file_bytes(args_file), "1\n" + ref.toUtf8() + "\n");

    // A running studio is asked to show itself.
    QFile::remove(args_file);
    // Holds the studio's instance name within this test process, so the designer finds a running
    // studio. The scope set in SetUp keeps it apart from a real one.
    SingleInstance studio(QStringLiteral("korvex"));
    ASSERT_TRUE(studio.acquire());
    // The spy is connected before the command runs, so the request cannot be missed.
    QSignalSpy raised(&studio, &SingleInstance::raise_requested);
    window->run(DesignerCommand::StudioStarten);
    EXPECT_TRUE(raised.wait(3000));
    // The earlier output was removed, so a new file would mean that the studio had been started a
    // second time and not just raised.
    EXPECT_FALSE(QFileInfo::exists(args_file));
}

TEST_F(DesignerWindow, StatusFieldsAndLanguage)
{
    QMap<int, QString> texts;
    texts[9] = QStringLiteral("Project");
    texts[862] = QStringLiteral("Save project");
    folder.write_language_file(texts);
    start();
    EXPECT_EQ(window->LNG_Label()->text(), QStringLiteral("EN"));
    EXPECT_EQ(window->menu_Projekt()->title(), QStringLiteral("Project"));
    // A menu text missing from the language file keeps its built-in German wording, including the
    // two leading blanks.
    EXPECT_EQ(window->action(DesignerCommand::Neu)->text(), QStringLiteral("  Neu")); // no text 11
    EXPECT_EQ(window->LNG_Label()->styleSheet(), QStringLiteral("color: #008000;"));
    window->show();
    // Keys arrive at the focus widget and pass up to the window: each press counts once.
    window->mdi_area()->setFocus();
    EXPECT_FALSE(window->key_states()->insert());
    // If the press were counted both at the focus widget and at the window, the state would flip
    // twice and end up off again. The second click has to turn it off.
    QTest::keyClick(window->mdi_area(), Qt::Key_Insert);
    EXPECT_TRUE(window->key_states()->insert());
    QTest::keyClick(window->mdi_area(), Qt::Key_Insert);
    EXPECT_FALSE(window->key_states()->insert());
    QTest::keyClick(window->mdi_area(), Qt::Key_CapsLock);
    EXPECT_TRUE(window->key_states()->caps());
}

namespace {
// Adds nothing to the fixture but gives the tests below a suite name of their own, which a test
// filter can select.
class DesktopDesigner : public DesignerWindow {};
} // namespace

// A page file cut short: opening says so, the cut page keeps what it held and a new page gets
// the next number instead of overwriting it.
TEST_F(DesktopDesigner, ACutPageFileIsReportedAndItsLastPageKept)
{
    // `pages` is both the number of pages created and the number of the one that gets cut, since
    // the last record is the damaged one.
    const struct {
        const char* what;
        int pages;
        qint64 cut; // bytes of the last page left
    } cases[] = {{"the only page", 1, 700}, {"the second of two pages", 2, 1000}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        // Each pass needs a new name, because creating a project whose folder exists is refused.
        const QString name = QStringLiteral("Haus%1").arg(++n);
        create_project(name);
        for (int i = 1; i <= c.pages; ++i) {
            SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite %1").arg(i), 0, 0, 100, 100, 0);
            ASSERT_TRUE(st.Dateien.append_page(page));
        }
        window->run(DesignerCommand::Schliessen);
        const QString dir = panel_folder(name);
        const QString pages = QDir(dir).filePath(QStringLiteral("RVP_PAGE.DAT"));
        // Keeps the full records before the last page and part of that page. With records of 1680
        // bytes the first case leaves 700 and the second 1680 + 1000 = 2680. The project was
        // closed before, so the file is not open while it is cut.
        ASSERT_TRUE(QFile::resize(pages, (c.pages - 1) * SEITE_Typ::kSize + c.cut));

        auto script = std::make_shared<ScriptedResponder>();
        script->expect_file(QStringLiteral("Ravipad Projekt wählen"), QDir(dir).filePath(QStringLiteral("RVP_PROJECT.RVP")))
            .expect_message(QStringLiteral("RVP_PAGE.DAT: die Datei ist unvollständig"));
        {
            ScopedResponder guard(script);
            window->run(DesignerCommand::Oeffnen);
        }
        ASSERT_EQ(script->seen().size(), 2);
        EXPECT_EQ(script->seen()[1].icon, QMessageBox::Warning);
        // The message names the damaged page: number 1 in the first case, 2 in the second.
        EXPECT_TRUE(script->seen()[1].text.contains(QStringLiteral("Nr. %1").arg(c.pages)));
        ASSERT_EQ(st.Dateien.Datei_Seiten().count(), c.pages);
        // Opening fills the cut record up to full length again, giving 1680 and 3360 bytes.
        // Records are found by position, so the next page needs a complete one before it.
        EXPECT_EQ(QFileInfo(pages).size(), c.pages * SEITE_Typ::kSize);
        const Result<SEITE_Typ> last = st.Dateien.read_page(c.pages);
        ASSERT_TRUE(last);
        // Name and kind lie within the bytes that were left, so they have to survive the repair.
        EXPECT_EQ(last->Name, QStringLiteral("Seite %1").arg(c.pages));
        EXPECT_EQ(last->Kind, QStringLiteral("PA"));

        SEITE_Typ added = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("neu"), 0, 0, 100, 100, 0);
        ASSERT_TRUE(st.Dateien.append_page(added));
        // append_page writes the assigned number back into the record it is given. The new page
        // gets 2 or 3, and the next check makes sure the repaired page was not overwritten.
        EXPECT_EQ(added.ID, c.pages + 1);
        EXPECT_EQ(st.Dateien.read_page(c.pages)->Name, QStringLiteral("Seite %1").arg(c.pages));
        // Ends this pass's designer before the next one starts on the same state.
        window->close();
        window.reset();
    }
}

// The page windows and the overview carry the program's icon, not Qt's logo (a sub-window
// given no icon of its own draws Qt's).
TEST_F(DesktopDesigner, ChildWindowsCarryTheProgramsIcon)
{
    start();
    create_project(QStringLiteral("Ikone"));
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 100, 100, 0);
    ASSERT_TRUE(st.Dateien.append_page(page));
    ASSERT_TRUE(test::wait_until([&] { return window->tree() != nullptr; }));
    // Declared after the window was started and local to the test, so it is destroyed before
    // TearDown closes the main window it refers to.
    PageEditor editor(st, *window);
    RVPForm* page_window = editor.Seite_im_Editor_oeffnen(page.ID);
    ASSERT_TRUE(page_window);
    const QImage program = window->windowIcon().pixmap(16, 16).toImage();
    // Two null images compare equal, so without this check the comparison below would pass even if
    // the program had no icon.
    ASSERT_FALSE(program.isNull());
    // The casts are needed because the braced list must have one element type, and the two windows
    // are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(page_window), static_cast<QWidget*>(window->tree())}) {
        SCOPED_TRACE(w->metaObject()->className());
        // windowIcon() falls back to an inherited icon when the widget has none, so the image
        // comparison alone is not enough. This attribute is set only when the widget was given an
        // icon of its own.
        EXPECT_TRUE(w->testAttribute(Qt::WA_SetWindowIcon));
        EXPECT_EQ(w->windowIcon().pixmap(16, 16).toImage(), program);
    }
}

// A floating toolbox placed below the screen's edge (a position saved on a larger screen) comes
// back within the screen's free area, cut to it where it is higher (its tools scroll then).
TEST_F(DesktopDesigner, AFloatingToolboxStaysWithinTheScreen)
{
    start();
    create_project(QStringLiteral("Werkzeug"));
    window->show();
    Design_Toolbox* box = window->toolbox();
    ASSERT_TRUE(box);
    const QRect avail = window->screen()->availableGeometry();
    // The 0 asks for a floating toolbox. On a free area of 1920x1080 this requests x 1900 and y
    // 1380: almost off the right edge and 300 pixels below the bottom, so both directions need
    // correcting.
    box->ToolBox_Position(0, avail.width() - 20, avail.height() + 300);
    // Lets pending move and resize events run before the geometry is read.
    QApplication::processEvents();
    ASSERT_TRUE(box->isFloating());
    // The frame geometry includes the title bar. The whole rectangle has to fit, so a toolbox
    // higher than the screen passes only if its height was cut as well.
    const QRect r = box->frameGeometry();
    EXPECT_TRUE(avail.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " on "
                                   << avail.width() << "x" << avail.height();
}

// The designer program as a process: the second-start rule across processes, and a start with
// a reference project whose path holds blanks.
#include "common/language.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_project.h"
#include "designer/core/ui/designer_main_window.h"
#include "platform/instance_registry.h"
#include "studio/core/project_file.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The process ID keeps test runs going on at the same time apart, and the word in the middle
// separates the tests of one run.
QString scope_name(const char* what)
{
    return QStringLiteral("dproc-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Environment for a started designer. The tests set the same scope for their own process, so that
// both sides meet in one registry.
QProcessEnvironment scoped_env(const QString& scope)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_INSTANCE_SCOPE"), scope);
    return env;
}

// The captions the running designers of this scope show.
QStringList designer_captions()
{
    return InstanceRegistry(QStringLiteral("pandrel")).other_captions();
}

// A panel project "Demo" in the program folder's projects folder; returns its project file.
QString make_project(const test::ProgramFolder& folder)
{
    const QString dir = new_panel_folder(folder.projects_folder(), QStringLiteral("Demo"));
    QDir().mkpath(dir);
    NewProjectInput in;
    in.name = QStringLiteral("Demo");
    const QString file = QDir(dir).filePath(QStringLiteral("RVP_PROJECT.RVP"));
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function returning a QString.
    EXPECT_TRUE(PROJEKT_Datei_schreiben(file, new_project_record(PROJEKT_Typ{}, in)));
    return file;
}

// A second designer in this process; true when it started.
bool second_start(const test::ProgramFolder& folder, std::shared_ptr<ScriptedResponder> script)
{
    // The script has to be in place before load(), which may put up the refusal message; with it
    // the message is answered and recorded without a user.
    ScopedResponder guard(script);
    PandrelState st;
    pandrel::MDIForm1 w(st);
    pandrel::MDIForm1::LoadOptions o;
    o.app_path = folder.path();
    o.single_instance = true;
    const bool started = w.load(o);
    w.close();
    Sprachdatei_schliessen();
    return started;
}

// The process's main thread waits in its event loop (start-up done).
bool idle(const QProcess& p)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(p.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The program name stands in round brackets and may itself hold blanks or brackets, so its end
    // is found from the back. The state letter follows after one blank: "12 (a) b) S 1" gives S, a
    // sleeping process.
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && s.mid(close + 2, 1) == "S";
}

} // namespace

// Runs the rule in both directions: a designer with the bare program caption blocks a second
// start, one with a project in its caption does not. The first designer is a real process, the
// second a main window inside the test.
TEST(DesignerProcess, ASecondStartIsRefusedWhileTheFirstShowsNoProject)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString exe = folder.install_program(QStringLiteral("pandrel"));
    ASSERT_FALSE(exe.isEmpty());
    const QString scope = scope_name("second");
    const QByteArray old_scope = qgetenv("KVL_INSTANCE_SCOPE");
    qputenv("KVL_INSTANCE_SCOPE", scope.toUtf8());

    auto first = test::start_program(exe, {}, {}, scoped_env(scope));
    ASSERT_TRUE(test::wait_until([] { return designer_captions() == QStringList{QStringLiteral("Ravipad-Designer")}; },
                                 10000))
        << first->readAllStandardError().toStdString();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Ravipad-Designer be allready loaded !"));
    EXPECT_FALSE(second_start(folder, script));
    // Ends the test here when no message came, since the next line reads element 0.
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Program <Taskcheck>"));
    // The first designer must be gone before the next one starts, because the next wait expects a
    // list with exactly one caption.
    test::stop_program(*first);

    // A designer that shows a project lets another one start.
    const QString project = make_project(folder);
    auto with_project = test::start_program(exe, {project}, {}, scoped_env(scope));
    ASSERT_TRUE(test::wait_until(
        [] { return designer_captions() == QStringList{QStringLiteral("Ravipad-Designer  [Demo]")}; }, 10000));
    // The empty script expects no message: this start has to go through without a prompt.
    EXPECT_TRUE(second_start(folder, std::make_shared<ScriptedResponder>()));
    test::stop_program(*with_project);
    qputenv("KVL_INSTANCE_SCOPE", old_scope);
}

// The blanks in "Studio Projekte" and "Mein Haus.KVL" break the argument into several pieces. A
// piece taken for a project path could leave a new file in the program folder, which the
// comparison of the file lists would show.
TEST(DesignerProcess, AReferenceWithBlanksInItsPathWritesNoProjectFile)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString exe = folder.install_program(QStringLiteral("pandrel"));
    const QString studio_dir = folder.file(QStringLiteral("Studio Projekte"));
    QDir().mkpath(studio_dir);
    Projekt_Daten p;
    SYS_Datensatz s;
    s.Name = QStringLiteral("Wohnzimmer");
    s.DevNr = 1;
    p.append(s);
    const QString ref = QDir(studio_dir).filePath(QStringLiteral("Mein Haus.KVL"));
    ASSERT_TRUE(Projekt_speichern(p, ref, QStringLiteral("Mein Haus")));
    // Lists the files directly in the program folder; subfolders are not looked into.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    const QString scope = scope_name("ref");
    const QByteArray old_scope = qgetenv("KVL_INSTANCE_SCOPE");
    qputenv("KVL_INSTANCE_SCOPE", scope.toUtf8());

    // As a shell hands it over: split at the blanks.
    auto designer = test::start_program(exe, (QStringLiteral("P_Ref=") + ref).split(QLatin1Char(' ')), {},
                                        scoped_env(scope));
    ASSERT_TRUE(test::wait_until([] { return !designer_captions().isEmpty(); }, 10000));
    // A caption shows only that the window is registered. Start-up may still be at work then, so
    // the test also waits until the main thread sleeps.
    ASSERT_TRUE(test::wait_until([&] { return idle(*designer); }, 10000));
    // Without this check a designer that had ended early would pass as one that wrote no file.
    EXPECT_EQ(designer->state(), QProcess::Running);
    test::stop_program(*designer);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
    qputenv("KVL_INSTANCE_SCOPE", old_scope);
}

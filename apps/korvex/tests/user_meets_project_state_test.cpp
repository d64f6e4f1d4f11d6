// What a user of the studio meets about the project's state: leaving after only looking at the
// project asks nothing, leaving after a change asks, and saving into a folder removed meanwhile
// says that the folder is missing.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "studio/core/project_commands.h"
#include "studio/core/ui/system_dialogs.h"

using namespace kvl;
using test::wait_until;

namespace {

// Answers every prompt (questions with No, an open dialog with `open_file`) and keeps what it
// was asked.
class Recorder : public PromptResponder {
public:
    QList<PromptRequest> seen;
    QString open_file;
    PromptAnswer respond(QWidget*, const PromptRequest& r) override
    {
        seen.append(r);
        PromptAnswer a;
        a.button = r.kind == PromptKind::Question ? QMessageBox::No : QMessageBox::Ok;
        if (r.kind == PromptKind::OpenFile)
            a.path = open_file;
        return a;
    }
    bool asked_to_save() const
    {
        for (const PromptRequest& r : seen)
            if (r.title == QStringLiteral("Projektdaten geändert ?"))
                return true;
        return false;
    }
};

// The program's end called QCoreApplication::exit(): every later modal exec would return at
// once. A short run of the application's own loop clears that.
void clear_program_end()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Closes every dialog that the program opens while it runs (cancelled, nothing taken).
class CancelDialogs {
public:
    CancelDialogs()
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
                ++cancelled;
                d->reject();
            }
        });
        poll_.start();
    }
    int cancelled = 0;

private:
    QTimer poll_;
};

class UserMeetsStudioProject : public KorvexFixture {
protected:
    // The demo project copied into the program folder's projects (into `name`).
    QString demo_project(const QString& name = QStringLiteral("Demo"))
    {
        const QString from = QDir(test::program_dir()).filePath(QStringLiteral("Projekte/Demo"));
        const QString to = QDir(folder.projects_folder()).filePath(name);
        QDir().mkpath(to);
        for (const QString& f : QDir(from).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f))) << f.toStdString();
        return QDir(to).filePath(QStringLiteral("Demo.KVL"));
    }
    // Every page shown, every system chosen on each, the system dialog and the editors of the
    // pages opened and closed without a change.
    void look_everywhere()
    {
        CancelDialogs cancel;
        const int systems = int(program->state().projekt.upper());
        for (int page = 0; page <= 4; ++page) {
            w()->Project_Steps_Click(page);
            for (int sys = 1; page > 0 && sys <= systems; ++sys) {
                w()->choose_system(page - 1, sys);
                if (page == 1) {
                    for (const int view : {1, 0})
                        w()->IN_OUT_Mode(view)->click();
                } else if (page == 2) {
                    w()->on_property_command(QStringLiteral("PROPERTY_Bearbeiten_2"), 2); // variable names
                } else if (page == 3) {
                    w()->on_operation_command(0); // inputs
                    w()->on_operation_command(1); // radio remotes
                }
            }
        }
        w()->Project_Steps_Click(0);
        w()->on_SYS_Collection_Button(1); // the system's settings, cancelled
        EXPECT_GT(cancel.cancelled, 0) << "no editor was opened";
    }
    // "Programm beenden": whether the program ended.
    bool quit()
    {
        QSignalSpy ended(w(), &KVL_Studio_Mainform::end_program_requested);
        w()->ProgrammBeenden()->trigger();
        return ended.count() == 1;
    }
};

} // namespace

// Looking only, or a name typed and taken back: leaving asks nothing. A name changed: it asks.
TEST_F(UserMeetsStudioProject, LeavingAsksOnlyWhenTheProjectsDataChanged)
{
    const struct {
        const char* name;
        const char* typed; // into the first system's name ("" none)
        bool backspace;    // and taken back
        bool asks;
    } cases[] = {
        {"looking only", "", false, false},
        {"a name typed and taken back", "X", true, false},
        {"a name changed", "X", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start({demo_project()}));
        auto recorder = std::make_shared<Recorder>();
        ScopedResponder guard(recorder);
        look_everywhere();
        if (*c.typed) {
            QLineEdit* name = w()->SYS_Collection_Name(1);
            QTest::keyClicks(name, QLatin1String(c.typed));
            if (c.backspace)
                QTest::keyClick(name, Qt::Key_Backspace);
        }
        recorder->seen.clear();
        const bool ended = quit();
        EXPECT_EQ(recorder->asked_to_save(), c.asks);
        EXPECT_TRUE(ended); // the question answered No ends it too
        program.reset();
        clear_program_end();
        QDir(folder.projects_folder()).removeRecursively();
    }
}

// A project whose folder holds port, macro and e-mail files, opened by each way there is (from
// the command line, through "Oeffnen", through the recent list, over another project; a new one)
// and left without a change: quitting asks nothing. A file of it changed meanwhile by size or
// only by its time (an editor wrote it): quitting asks.
TEST_F(UserMeetsStudioProject, OpeningByEveryWayAndQuittingAsksNothing)
{
    enum class Way { CommandLine, Oeffnen, Recent, OverAnother, New };
    enum class Change { None, Size, Time };
    const struct {
        const char* name;
        Way way;
        Change change;
    } cases[] = {
        {"command line", Way::CommandLine, Change::None},
        {"Oeffnen", Way::Oeffnen, Change::None},
        {"recent list", Way::Recent, Change::None},
        {"Oeffnen over another project", Way::OverAnother, Change::None},
        {"new project", Way::New, Change::None},
        {"Oeffnen, a port file grown", Way::Oeffnen, Change::Size},
        {"recent list, a port file written anew", Way::Recent, Change::Time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = demo_project();
        const QString project_folder = QFileInfo(file).absolutePath();
        const QString port_file = QDir(project_folder).filePath(QStringLiteral("1_3.out"));
        for (const char* name : {"1_3.out", "2_1.OUT", "1_MAKRO.MAC", "1_7.cml", "1_VARI.DAT", "3_2.in"}) {
            QFile f(QDir(project_folder).filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write("port data"), 9);
        }
        // The recent list holds the project before the program starts.
        if (c.way == Way::Recent)
            ASSERT_TRUE(RecentFiles_eintragen(folder.ini_file(), file));
        const QString other = c.way == Way::OverAnother ? write_project(folder, catalogue_types(folder.catalogue_file()).mid(0, 1)) : QString();
        ASSERT_TRUE(start(c.way == Way::CommandLine ? QStringList{file} : other.isEmpty() ? QStringList{} : QStringList{other}));
        auto recorder = std::make_shared<Recorder>();
        recorder->open_file = file;
        ScopedResponder guard(recorder);
        switch (c.way) {
        case Way::CommandLine: break;
        case Way::Oeffnen:
        case Way::OverAnother: w()->menu_Projekt_Oeffnen()->trigger(); break;
        case Way::Recent:
            ASSERT_TRUE(w()->mnuRecentFile(1)->isVisible());
            w()->mnuRecentFile(1)->trigger();
            break;
        case Way::New:
            test::on_next_modal<KVL_Studio_ProjektName>([](KVL_Studio_ProjektName* d) {
                d->Project_Name()->setText(QStringLiteral("Neu"));
                d->OK()->click();
            });
            w()->menu_Projekt_Neu()->trigger();
            break;
        }
        ASSERT_TRUE(program->state().project_open);
        if (c.way != Way::New) {
            ASSERT_EQ(QFileInfo(program->state().project_folder()).canonicalFilePath(),
                      QFileInfo(project_folder).canonicalFilePath());
            ASSERT_GT(program->state().projekt.upper(), 1);
        }
        if (c.change == Change::Size) {
            QFile f(port_file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            ASSERT_EQ(f.write("+"), 1);
        } else if (c.change == Change::Time) {
            // The same bytes written later: only the file's time tells.
            QFile f(port_file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                                      QFileDevice::FileModificationTime));
        }
        recorder->seen.clear();
        const bool ended = quit();
        EXPECT_EQ(recorder->asked_to_save(), c.change != Change::None);
        EXPECT_TRUE(ended);
        program.reset();
        clear_program_end();
        QDir(folder.projects_folder()).removeRecursively();
    }
}

// The project's folder removed while it is open: "Speichern" and the question's "Ja" say that the
// folder is missing, and the project counts as unsaved.
TEST_F(UserMeetsStudioProject, SavingIntoARemovedFolderSaysTheFolderIsMissing)
{
    for (const bool by_question : {false, true}) {
        SCOPED_TRACE(by_question ? "the question's Ja" : "Speichern");
        const QString file = demo_project();
        const QString project_folder = QFileInfo(file).absolutePath();
        ASSERT_TRUE(start({file}));
        QTest::keyClicks(w()->SYS_Collection_Name(1), "X");
        ASSERT_TRUE(QDir(project_folder).removeRecursively());
        auto script = std::make_shared<ScriptedResponder>();
        if (by_question)
            script->expect_question(QStringLiteral("Projektdaten"), QMessageBox::Yes);
        script->expect_message(QStringLiteral("Ordner nicht vorhanden: ") + QDir::toNativeSeparators(project_folder));
        ScopedResponder guard(script);
        if (by_question) {
            EXPECT_FALSE(quit()) << "a failed save keeps the program open";
        } else {
            w()->menu_Projekt_Speichern()->trigger();
        }
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        program.reset();
    }
}

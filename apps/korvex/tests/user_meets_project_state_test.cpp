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
#include "common/ui/prompt.h"

using namespace kvl;
using test::wait_until;

namespace {

// Answers every prompt (questions with No) and keeps what it was asked.
class Recorder : public PromptResponder {
public:
    QList<PromptRequest> seen;
    PromptAnswer respond(QWidget*, const PromptRequest& r) override
    {
        seen.append(r);
        PromptAnswer a;
        a.button = r.kind == PromptKind::Question ? QMessageBox::No : QMessageBox::Ok;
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
    // The demo project copied into the program folder's projects.
    QString demo_project()
    {
        const QString from = QDir(test::program_dir()).filePath(QStringLiteral("Projekte/Demo"));
        const QString to = QDir(folder.projects_folder()).filePath(QStringLiteral("Demo"));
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

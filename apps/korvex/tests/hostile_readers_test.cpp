// The studio as the program puts it together, on project files that are no files: a FIFO or a
// link to /dev/zero in the place of the project, a start macro or a variable file is refused
// at once, naming it, instead of freezing the studio or filling its memory.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/regular_file.h"
#include "common/ui/prompt.h"
#include "studio/events/event_files.h"
#include "studio/events/variable_file.h"
#include "studio/events/ui/mac_main_form.h"
#include "studio/events/ui/variable_name.h"
#include "testing/hostile_files.h"

using namespace kvl;
using test::Hostile;

namespace {

bool shown_and_enabled(QWidget* w)
{
    return w && !w->isHidden() && w->isEnabled();
}

class HostileKorvexReaders : public KorvexFixture {
protected:
    // A one-system project whose type offers the variable editor; its folder.
    QString start_on_project()
    {
        const auto types = catalogue_types(folder.catalogue_file());
        for (const auto& type : types) {
            if (catalogue_count_of(type.first) <= 0)
                continue;
            const QString path = write_project(folder, {type});
            program.reset();
            EXPECT_TRUE(start({path}));
            w()->Project_Steps_Click(2);
            w()->choose_system(1, 1);
            return QFileInfo(path).absolutePath();
        }
        ADD_FAILURE() << "no catalogue type with variables";
        return {};
    }
    int catalogue_count_of(int katalog_nr)
    {
        const QString value = INI_lesen(folder.catalogue_file(), QString::number(katalog_nr), QStringLiteral("103"));
        return value.section(QLatin1Char(','), 1, 1).trimmed().toInt();
    }
};

// The one message the step shows: it names the file and says what stands in its place.
void expect_refusal(const ScriptedResponder& r, const QString& file, Hostile kind, const QString& note = {})
{
    ASSERT_EQ(r.seen().size(), 1) << r.unused().toStdString();
    const QString said = r.seen().first().text;
    EXPECT_TRUE(said.contains(file)) << said.toStdString();
    EXPECT_TRUE(said.contains(note.isEmpty() ? test::hostile_note(kind) : note)) << said.toStdString();
}

} // namespace

// "Bearbeiten" of the start macro on a FIFO or a device: the editor opens empty after a message
// naming the file; what stands there is left as it was.
TEST_F(HostileKorvexReaders, TheStartMacroEditorRefusesAFileThatIsNoFile)
{
    for (const Hostile kind : test::kHostileKinds) {
        SCOPED_TRACE(test::hostile_name(kind));
        const QString project = start_on_project();
        ASSERT_FALSE(project.isEmpty());
        const QString macro = macro_project_file(project, 1, 32001);
        ASSERT_TRUE(test::make_hostile(macro, kind));
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QFileInfo(macro).fileName());
        ScopedResponder guard(r);
        bool editor = false;
        test::on_next_modal<MAC_MainForm>([](MAC_MainForm* f) { f->close(); }, &editor);
        {
            test::Watchdog watchdog("start macro editor on a " + test::hostile_name(kind));
            ASSERT_TRUE(shown_and_enabled(w()->PROPERTY_StartMacro(0)));
            w()->PROPERTY_StartMacro(0)->click();
        }
        EXPECT_TRUE(editor);
        expect_refusal(*r, QFileInfo(macro).fileName(), kind);
        EXPECT_TRUE(QFileInfo(macro).exists() || QFileInfo(macro).isSymLink());
        EXPECT_FALSE(is_regular_file(macro));
    }
}

// "Liste bearbeiten" of the variables: the default names after a message naming the file.
TEST_F(HostileKorvexReaders, TheVariableEditorRefusesAFileThatIsNoFile)
{
    for (const Hostile kind : test::kHostileKinds) {
        SCOPED_TRACE(test::hostile_name(kind));
        const QString project = start_on_project();
        ASSERT_FALSE(project.isEmpty());
        const QString names = variable_name_file(project, 1);
        ASSERT_TRUE(test::make_hostile(names, kind));
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QFileInfo(names).fileName());
        ScopedResponder guard(r);
        QString first;
        bool editor = false;
        test::on_next_modal<KVL_Studio_VariableName>(
            [&](KVL_Studio_VariableName* f) {
                first = f->names().value(0);
                f->close();
            },
            &editor);
        {
            test::Watchdog watchdog("variable editor on a " + test::hostile_name(kind));
            ASSERT_TRUE(shown_and_enabled(w()->PROPERTY_Bearbeiten(2)));
            w()->PROPERTY_Bearbeiten(2)->click();
        }
        EXPECT_TRUE(editor);
        EXPECT_EQ(first, default_variable_name(1));
        // The names are never read through a link: the link is what the message names.
        expect_refusal(*r, QFileInfo(names).fileName(), kind,
                       kind == Hostile::Zero ? QStringLiteral("symbolischer Verweis auf /dev/zero") : QString());
    }
}

// The project named on the command line: refused with its name, no project open.
TEST_F(HostileKorvexReaders, AProjectFileThatIsNoFileIsRefused)
{
    for (const Hostile kind : test::kHostileKinds) {
        SCOPED_TRACE(test::hostile_name(kind));
        const QString dir = QDir(folder.projects_folder()).filePath(QStringLiteral("Fremd"));
        QDir().mkpath(dir);
        const QString project = QDir(dir).filePath(QStringLiteral("Fremd.KVL"));
        ASSERT_TRUE(test::make_hostile(project, kind));
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QStringLiteral("Fremd.KVL"));
        ScopedResponder guard(r);
        {
            test::Watchdog watchdog("studio opening a " + test::hostile_name(kind));
            ASSERT_TRUE(start({project}));
        }
        expect_refusal(*r, QStringLiteral("Fremd.KVL"), kind);
        EXPECT_FALSE(program->state().project_open);
        program.reset();
    }
}

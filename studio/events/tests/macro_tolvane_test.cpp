// A macro written by the editor runs in the virtual server program.
#include "studio/events/ui/mac_main_form.h"
#include "virtual_server/tests/tolvane_process.h"
#include "events_fixture.h"

#include <QLineEdit>

using namespace kvl;
using namespace kvl::test;

namespace {

class MacroInTolvane : public EventsFixture { };

} // namespace

TEST_F(MacroInTolvane, SavedMacroRunsAndSetsItsVariables)
{
    const QString program = QDir(program_dir()).filePath("tolvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString() << " is not built";
    const QString project_file = project("Fixture.KVL");
    ASSERT_TRUE(write_fixture_project(project_file, 1)); // device 12

    MAC_MainForm f(ctx_);
    activate(f);
    f.name_box()->setText("Abend");
    for (const char* command : {"setvar [12] var=5 val=42", "setvar [12] var=6 val=7"}) {
        f.syntax_box()->setText(QString::fromLatin1(command));
        f.take_over();
    }
    f.file_actions().project->trigger();
    ASSERT_FALSE(f.changed());
    ASSERT_TRUE(QFileInfo::exists(project("12_3.mac")));

    TolvaneProcess server;
    ASSERT_TRUE(server.start({project_file})) << server.error_output().toStdString();
    LineClient c;
    ASSERT_TRUE(c.connect_to(server.port()));
    // The project is loaded on the server's next step: ask until an addressed line is answered.
    ASSERT_TRUE(c.probe("GETVAR[12]VAR=6\r\n"));
    c.send("MACRO [12] 3~");
    ASSERT_TRUE(c.wait_lines(1));
    EXPECT_EQ(c.lines()[0], QByteArray("O")) << c.lines().join(" | ").toStdString();
    // The server answers one line per step: under load the answers to one pair of questions
    // come in different reads, so both answers are waited for, not the second looked for once
    // the first is in.
    EXPECT_TRUE(wait_until([&] {
        c.send("GETVAR[12]VAR=5\r\nGETVAR[12]VAR=6\r\n");
        c.wait_lines(int(c.lines().size()) + 2, 500);
        return c.lines().contains("[12] VAR=5 VALUE=42") && c.lines().contains("[12] VAR=6 VALUE=7");
    })) << c.lines().join(" | ").toStdString();
}

// The library windows' message boxes carry the studio's name, not the executable's.
#include "common/ui/prompt.h"
#include "studio/code_libraries/tests/ir_host_fixture.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "testing/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kvl;

// One unreadable file goes through both window openers, and the expected messages are scripted in
// the order of the calls: RS first, then IR.
TEST(DesktopLibraryTitle, ABadCodeFileIsReportedUnderTheStudiosName)
{
    test::IrHost rig;
    // IrHost fills in the IR folders and limits; the RS ones are set here, before open_rs_window
    // runs on the same state.
    rig.st.Prog_Pfad.RSC = rig.folder(QStringLiteral("Bibliothek/RSC"));
    rig.st.rs.RSC_Array_Size = 20;
    rig.st.rs.Prog_max_RSCwindows = 5;
    rig.st.rs.RSC_Prog_Tabplus = 5;
    const QString bad = QDir(rig.dir.path()).filePath(QStringLiteral("bad.rsc"));
    ASSERT_TRUE(test::write_file_bytes(bad, QByteArray(273, 'x')));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("ist fehlerhaft oder keine RSC-Datei !!"))
        .expect_message(QStringLiteral("ist fehlerhaft oder keine IRC-Datei !!"));
    {
        ScopedResponder guard(script);
        open_rs_window(*rig.host, 0, 0, bad, 0);
        open_ir_window(*rig.host, 0, 0, bad);
    }
    // The count is asserted first, since the loop below would pass without checking anything if no
    // message had been shown.
    ASSERT_EQ(script->seen().size(), 2);
    for (const PromptRequest& r : script->seen()) {
        EXPECT_EQ(r.title, QStringLiteral("Kavelo Studio"));
        EXPECT_EQ(r.icon, QMessageBox::Critical);
    }
}

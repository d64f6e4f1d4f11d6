// The designer's menu commands open the exports and the print management on the open project.
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/print_management.h"
#include "designer/export/ui/scaled_copy_window.h"
#include "testing/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kvl::test {
namespace {

// Drives the designer's main window command by command and checks which modal window each export
// command opens. A project is first created through the new-project dialog, because the later
// commands work on the project held in the shared PandrelState. Every handler is registered before
// its command runs and ends the dialog it is given, so that control comes back to the test.
TEST(DesignerWiring, MenuCommandsOpenTheExportWindows)
{
    // The process id keeps test processes that run side by side in separate scopes: process 4711
    // uses "export-wiring-4711".
    qputenv("KVL_INSTANCE_SCOPE", QStringLiteral("export-wiring-%1").arg(QCoreApplication::applicationPid()).toUtf8());
    ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    PandrelState st;
    pandrel::MDIForm1 window(st);
    DesignerExports exports(st, window);
    pandrel::MDIForm1::LoadOptions o;
    o.app_path = folder.path();
    o.single_instance = false;
    ASSERT_TRUE(window.load(o));
    EXPECT_FALSE(window.enabled(DesignerCommand::DruckManagement)); // no project open
    on_next_modal<Design_New_Project>([](Design_New_Project* d) {
        d->Projektname()->setText(QStringLiteral("Export"));
        d->ok_button()->click();
    });
    window.run(DesignerCommand::Neu);
    ASSERT_TRUE(st.project_open());

    QString source;
    bool seen_html = false, seen_copy = false, seen_print = false;
    // The path is copied out while the window exists and compared after run() has returned;
    // seen_html tells a window that never opened from one with the wrong path.
    on_next_modal<RVPtoJava_Mainform>([&](RVPtoJava_Mainform* w) {
        source = w->RVPtoJava_SourcePath;
        w->reject();
    },
                                      &seen_html);
    window.run(DesignerCommand::HtmlExport);
    EXPECT_TRUE(seen_html);
    EXPECT_EQ(source, st.Pfad_Projekt);
    on_next_modal<RVPExport_Mainform>([&](RVPExport_Mainform* w) { w->reject(); }, &seen_copy);
    window.run(DesignerCommand::ProjektExportieren);
    EXPECT_TRUE(seen_copy);
    on_next_modal<Design_Print_Management>([&](Design_Print_Management* w) { w->close(); }, &seen_print);
    window.run(DesignerCommand::DruckManagement);
    EXPECT_TRUE(seen_print);
    window.close();
}

} // namespace
} // namespace kvl::test

#include <QApplication>

#include "designer/core/pandrel_state.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_editor.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/link/ui/designer_link_windows.h"
#include "designer/link/ui/page_editor_actions.h"
#include "designer/properties/ui/property_dialogs.h"

#include "common/ui/qt_texts.h"

int main(int argc, char** argv)
{
    // Pages, popups and the toolbox place their own top-level windows, which Wayland does not
    // allow: under Wayland the designer runs through XWayland when it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pandrel"));
    QApplication::setApplicationVersion(kvl::pandrel_version());
    const kvl::GermanQtTexts german_qt_texts; // Qt's own dialogs speak German too

    kvl::PandrelState state;
    kvl::pandrel::MDIForm1 frame(state);
    kvl::PageEditor pages(state, frame);
    // The simulation; the device link is handed this object for the simulated panel.
    kvl::PanelSimulation simulation(state, frame, &pages);
    kvl::PropertyDialogs properties(state, frame);
    properties.set_page_windows(&pages);
    kvl::DesignerExports exports(state, frame);
    kvl::pandrel::MDIForm1::LoadOptions options;
    options.arguments = app.arguments().mid(1);
    if (!frame.load(options))
        return 1;
    kvl::PageEditorActions panel(state, pages, &simulation);
    kvl::DesignerLinkWindows link(state, frame, panel);
    frame.show_restored();
    return app.exec();
}

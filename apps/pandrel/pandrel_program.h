#pragma once
#include <memory>

#include "common/ui/plain_text.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/designer_main_window.h"

namespace kvl {

class DesignerExports;
class DesignerLinkWindows;
class PageEditor;
class PageEditorActions;
class PanelSimulation;
class PropertyDialogs;

// The designer as the program puts it together: state, main window, page editor, property
// dialogs, exports, simulation and device link, made in this order and owned here. `main` and
// the tests build the designer through it.
class PandrelProgram {
public:
    PandrelProgram();
    ~PandrelProgram();
    PandrelProgram(const PandrelProgram&) = delete;
    PandrelProgram& operator=(const PandrelProgram&) = delete;

    // Loads the main window and makes the parts that need its toolbox; shows it. False when the
    // start was refused (second instance, unusable settings file).
    bool start(const pandrel::MDIForm1::LoadOptions& options);

    PandrelState& state() { return state_; }
    pandrel::MDIForm1& frame() { return frame_; }
    PageEditor& pages() { return *pages_; }
    PropertyDialogs& properties() { return *properties_; }
    DesignerExports& exports() { return *exports_; }
    // Made by start().
    PanelSimulation* simulation() const { return simulation_.get(); }
    DesignerLinkWindows* link() const { return link_.get(); }

private:
    PlainTextLabels plain_text_; // before the first window
    PandrelState state_;
    pandrel::MDIForm1 frame_{state_};
    std::unique_ptr<PageEditor> pages_;
    std::unique_ptr<PropertyDialogs> properties_;
    std::unique_ptr<DesignerExports> exports_;
    std::unique_ptr<PanelSimulation> simulation_;
    std::unique_ptr<PageEditorActions> panel_;
    std::unique_ptr<DesignerLinkWindows> link_;
};

} // namespace kvl

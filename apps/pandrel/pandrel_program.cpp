#include "apps/pandrel/pandrel_program.h"

#include "common/ui/text_paste.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/link/ui/designer_link_windows.h"
#include "designer/link/ui/page_editor_actions.h"
#include "designer/properties/ui/property_dialogs.h"

namespace kvl {

PandrelProgram::PandrelProgram()
    : pages_(std::make_unique<PageEditor>(state_, frame_)),
      properties_(std::make_unique<PropertyDialogs>(state_, frame_)),
      exports_(std::make_unique<DesignerExports>(state_, frame_))
{
    properties_->set_page_windows(pages_.get());
}

PandrelProgram::~PandrelProgram()
{
    // The link and the simulation go before the windows they act on.
    link_.reset();
    panel_.reset();
    simulation_.reset();
}

bool PandrelProgram::start(const pandrel::MDIForm1::LoadOptions& options)
{
    guard_text_pastes(); // no text field waits for the owner of the clipboard
    if (!frame_.load(options))
        return false;
    // The load makes the toolbox: the simulation offers tools 5 and 6 on it.
    simulation_ = std::make_unique<PanelSimulation>(state_, frame_, pages_.get());
    panel_ = std::make_unique<PageEditorActions>(state_, *pages_, simulation_.get());
    link_ = std::make_unique<DesignerLinkWindows>(state_, frame_, *panel_);
    frame_.show_restored();
    return true;
}

} // namespace kvl

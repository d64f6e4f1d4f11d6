#pragma once
#include "command_designer/ui/protokoll_main_form.h"
#include "designer/core/pandrel_state.h"

namespace kvl {

// The designer's command-syntax designer lists the systems of the reference studio project
// and reads the device catalogue of the program folder.
Protokoll_Main_Form::Sources designer_command_sources(const PandrelState& st);

} // namespace kvl

/*
 * Supplies the command designer: systems are read through st at each call, so st must outlive the
 * result.
 */
#include "designer/core/ui/command_sources.h"

namespace kvl {

Protokoll_Main_Form::Sources designer_command_sources(const PandrelState& st)
{
    Protokoll_Main_Form::Sources s;
    const PandrelState* state = &st;
    s.systems = [state] { return state->Studio_Systeme; };
    s.catalogue_file = st.catalogue();
    return s;
}

} // namespace kvl

/*
 * Turns presses in the toolbox into the editor mode and the status line. The functions change a
 * copy of the state and return it, so the caller has to store the result. The "Senden" tick
 * outlives a change of tool: tools 0 to 3 clear SendFlag but keep senden_checked, which tool 4
 * reads again.
 */
#include "designer/core/toolbox_modes.h"

namespace kvl {

namespace {
struct ModeText {
    int number;
    const char* german;
};
// Indexed by tool number, so the order matters: tool 2 finds 847.
const ModeText kModeTexts[] = {
    {845, "Funktion =  Design-Editor aktiviert"},
    {846, "Funktion =  Bedientaste hinzufügen"},
    {847, "Funktion =  Pegelregler-Vertikal hinzufügen"},
    {848, "Funktion =  Pegelregler Horizontal hinzufügen"},
    {849, "Funktion =  Bedienelemente aktiviert"},
};
const ModeText kSendText = {850, "Funktion =  Bedienelemente aktiviert (Senden)"};

void set_text(ToolboxState& s, const ModeText& t)
{
    s.status_text = t.number;
    s.status_german = QString::fromUtf8(t.german);
}
} // namespace

ToolboxState toolbox_tool_pressed(const ToolboxState& in, int tool)
{
    // This also keeps the index into kModeTexts within its five entries.
    if (tool < 0 || tool > 4)
        return in;
    ToolboxState s = in;
    s.mode.Action = qint16(tool);
    s.pressed_tool = tool;
    set_text(s, kModeTexts[tool]);
    if (tool < 4) {
        s.mode.SendFlag = 0;
        s.mode.ControlsActive = 0;
        s.senden_enabled = false;
        return s;
    }
    s.mode.ControlsActive = 1;
    s.senden_enabled = true;
    s.mode.SendFlag = s.senden_checked ? 1 : 0;
    if (s.senden_checked)
        set_text(s, kSendText);
    return s;
}

ToolboxState toolbox_simulation_started(const ToolboxState& in)
{
    ToolboxState s = in;
    s.mode.Action = 5;
    s.mode.ControlsActive = 1;
    s.mode.SendFlag = 1;
    s.pressed_tool = 5;
    s.senden_checked = true;
    s.status_text = 851;
    s.status_german = QStringLiteral("Funktion =  Simulation (Senden)");
    return s;
}

ToolboxState toolbox_senden_clicked(const ToolboxState& in, bool checked)
{
    ToolboxState s = in;
    s.senden_checked = checked;
    s.mode.SendFlag = checked ? 1 : 0;
    // Action is not touched here and the text is that of tool 4, so the caller must be in that
    // mode already.
    set_text(s, checked ? kSendText : kModeTexts[4]);
    return s;
}

ToolboxState toolbox_reset()
{
    return ToolboxState{};
}

qint16 dock_button_side(bool floating, double toolbox_left, double main_left, double main_width)
{
    if (!floating)
        return 0;
    return toolbox_left > main_left + main_width / 2 ? 2 : 1;
}

} // namespace kvl

#pragma once
#include <QString>

#include "designer/core/pandrel_state.h"

namespace kvl {

// What the toolbox shows and the editor mode it sets.
struct ToolboxState {
    EDIT_Modus_Typ mode;
    int pressed_tool = 0;        // the tool button shown pressed
    bool senden_enabled = false; // "Senden" check box
    bool senden_checked = false;
    int status_text = 845; // language text of the status line
    QString status_german = QStringLiteral("Funktion =  Design-Editor aktiviert");
};

// Pressing tool 0..4 (edit, button, vertical slider, horizontal slider, operate elements).
// Other tools leave the state unchanged.
ToolboxState toolbox_tool_pressed(const ToolboxState& s, int tool);
// Tool 5, the simulation started: Action 5 with the elements active and sending, "Senden"
// checked, status text 851. Ending it is tool 0 again (toolbox_tool_pressed).
ToolboxState toolbox_simulation_started(const ToolboxState& s);
// A click on "Senden" (only while operating elements).
ToolboxState toolbox_senden_clicked(const ToolboxState& s, bool checked);
// The state of a fresh toolbox, and the one the main window resets to when no project is open
// ("Senden" unchecked).
ToolboxState toolbox_reset();

// Docking by the dock button: the side (1 left, 2 right) a floating toolbox docks to, by where
// its left edge lies over the main window; 0 when a docked toolbox floats again.
qint16 dock_button_side(bool floating, double toolbox_left, double main_left, double main_width);

} // namespace kvl

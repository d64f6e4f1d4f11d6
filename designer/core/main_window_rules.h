#pragma once
#include <QColor>
#include <QSet>
#include <QString>
#include <optional>

#include "designer/core/pandrel_state.h"

namespace kvl {

// Every command of the designer's main window: menus, tool bars and the three context menus.
enum class DesignerCommand {
    // menu Projekt, tool bars 1 and 2
    Neu,
    Oeffnen,
    Speichern,
    ProjektExportieren,
    DruckManagement,
    RecentFile,
    ProgrammBeenden,
    Schliessen,
    ProjektEigenschaften,
    Baukasten,
    TransferManuell,
    TransferVoll,
    TransferSmart,
    HtmlExport,
    StudioRefSelect,
    StudioStarten,
    // menus Optionen, Ansicht, Extras, Hilfe
    ProgrammOptionen,
    ProjektUebersicht,
    Verbindung,
    Terminal,
    Hilfe,
    ProgrammInfo,
    // context menu of the tree
    TreeSeiteAnzeigen,
    TreeSeiteLoeschen,
    // context menu of a page
    SeitenEigenschaften,
    PopupPositionieren,
    SeiteLoeschen,
    DarstellungUmschalten,
    // context menu of elements
    ElementEigenschaften,
    Vordergrund,
    Hintergrund,
    VerriegelungSetzen,
    VerriegelungAufheben,
    ElementeLoeschen,
    Originalgroesse,
};

// What decides whether a command can be chosen.
struct CommandContext {
    bool project_open = false;
    bool simulation = false;  // EDIT_Modus.Action 5
    bool page_window = false; // the active child window is a page editor window
    bool popup_page = false;  // ... showing a popup page
    bool selection = false;   // elements are selected on the active editor page
    int selection_count = 0;  // how many
    bool element_is_button = true; // the element pressed last is a button
    // Commands whose windows or operations are wired into the main window.
    QSet<DesignerCommand> wired;
};

// The commands the main window carries out itself (always wired).
bool built_in(DesignerCommand c);
// True when the command can be chosen in that context.
bool command_enabled(DesignerCommand c, const CommandContext& context);

// Program_Timer (500 ms): what the main window's furniture should look like.
struct TimerInputs {
    bool simulation = false;
    bool project_open = false;
    bool toolbox_visible = false;
    bool main_minimised = false;
    qint16 dock = 0;       // ED_ToolboxDock
    qint16 dock_stand = 0; // Toolbox_Dock_Stand, the side last applied
    bool tree_visible = false;
    bool tree_ticked = false; // menu item "Projekt-Übersicht"
    int page_windows = 0;     // loaded windows whose tag contains "RVPForm"
    bool blink_on = false;    // the simulation frame shows the second colour now
};
struct TimerActions {
    bool top_bar_visible = true;
    bool project_menu_enabled = true;
    std::optional<QColor> simulation_frame_colour; // the blinking frame during a simulation
    std::optional<bool> toolbox_visible;           // nullopt: leave it
    bool reset_editor_mode = false;
    std::optional<bool> tree_visible;
    std::optional<bool> project_bar_visible; // MDI_TopButtonSammel
    std::optional<QString> caption;          // "Ravipad-Designer" when no project is open
    std::optional<int> page_count;
    std::optional<int> dock_side; // 1 left, 2 right: dock the toolbox now
    bool toolbox_docked = false;  // the docked bar shows (ED_ToolboxDock 1 or 2)
};
TimerActions Program_Timer(const TimerInputs& in);

inline const QString kDesignerCaption = QStringLiteral("Ravipad-Designer");
// "Ravipad-Designer" or "Ravipad-Designer  [<name>]".
QString designer_caption(const QString& project_name);

// Help topics of the main window: menu entries, tool-bar button 11 and its drop-down.
struct HelpTopic {
    int text_no = 0;
    QString german;
    QString topic; // context number or keyword
};
// The drop-down of the help button, entries 1..8.
QList<HelpTopic> help_dropdown_topics();
inline const QString kHelpMain = QStringLiteral("9999");
inline const QString kHelpNewProject = QStringLiteral("Projekt");
inline const QString kHelpLogo = QStringLiteral("7");

} // namespace kvl

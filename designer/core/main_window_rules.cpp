/*
 * Decides which commands can be chosen and how the main window's furniture should look, without
 * touching a window itself. command_enabled first asks built_in and the wired set whether a
 * command can run at all, then tests the state in CommandContext. Program_Timer turns a snapshot
 * of the window into requests, where an unset optional means that the caller leaves that part
 * alone. The caption and the help topics are plain texts for the same window.
 */
#include "designer/core/main_window_rules.h"

namespace kvl {

bool built_in(DesignerCommand c)
{
    switch (c) {
    case DesignerCommand::Neu:
    case DesignerCommand::Oeffnen:
    case DesignerCommand::Speichern:
    case DesignerCommand::RecentFile:
    case DesignerCommand::ProgrammBeenden:
    case DesignerCommand::Schliessen:
    case DesignerCommand::StudioRefSelect:
    case DesignerCommand::StudioStarten:
    case DesignerCommand::ProjektUebersicht:
    case DesignerCommand::Hilfe:
    case DesignerCommand::ProgrammInfo:
    case DesignerCommand::DarstellungUmschalten:
        return true;
    default:
        return false;
    }
}

bool command_enabled(DesignerCommand c, const CommandContext& x)
{
    // An unwired command stays disabled whatever the state. ProjektExportieren, for example, needs
    // an entry in wired as well as an open project, while Speichern needs only the project and no
    // simulation.
    if (!built_in(c) && !x.wired.contains(c))
        return false;
    switch (c) {
    // The menu "Projekt" is disabled as a whole during a simulation; within it, these three
    // need an open project.
    case DesignerCommand::Speichern:
    case DesignerCommand::ProjektExportieren:
    case DesignerCommand::DruckManagement:
        return x.project_open && !x.simulation;
    case DesignerCommand::Neu:
    case DesignerCommand::Oeffnen:
    case DesignerCommand::RecentFile:
    case DesignerCommand::ProgrammBeenden:
        return !x.simulation;
    // Tool bar 2 and the reference buttons live on the project bar.
    case DesignerCommand::Schliessen:
    case DesignerCommand::ProjektEigenschaften:
    case DesignerCommand::Baukasten:
    case DesignerCommand::TransferManuell:
    case DesignerCommand::TransferVoll:
    case DesignerCommand::TransferSmart:
    case DesignerCommand::HtmlExport:
    case DesignerCommand::StudioRefSelect:
    case DesignerCommand::StudioStarten:
    case DesignerCommand::TreeSeiteAnzeigen:
    case DesignerCommand::TreeSeiteLoeschen:
        return x.project_open;
    case DesignerCommand::ProgrammOptionen:
    case DesignerCommand::ProjektUebersicht:
    case DesignerCommand::Verbindung:
    case DesignerCommand::Terminal:
    case DesignerCommand::Hilfe:
    case DesignerCommand::ProgrammInfo:
        return true;
    case DesignerCommand::SeitenEigenschaften:
    case DesignerCommand::SeiteLoeschen:
    case DesignerCommand::DarstellungUmschalten:
        return x.project_open && x.page_window;
    case DesignerCommand::PopupPositionieren:
        return x.project_open && x.page_window && x.popup_page;
    // One element: its properties; several buttons: a group.
    case DesignerCommand::ElementEigenschaften:
        // The count may be 0 or 1 here because selection already says that something is selected;
        // from 2 on the command gives way to the group commands.
        return x.project_open && x.page_window && x.selection && x.selection_count <= 1;
    case DesignerCommand::VerriegelungSetzen:
        // Only the element pressed last is known to be a button; the kinds of the other selected
        // elements are not tested here.
        return x.project_open && x.page_window && x.selection && x.element_is_button && x.selection_count >= 2;
    case DesignerCommand::VerriegelungAufheben:
        return x.project_open && x.page_window && x.selection && x.element_is_button;
    case DesignerCommand::Vordergrund:
    case DesignerCommand::Hintergrund:
    case DesignerCommand::ElementeLoeschen:
    case DesignerCommand::Originalgroesse:
        return x.project_open && x.page_window && x.selection;
    }
    // The switch has no default, so a compiler that checks enum switches can report a new command
    // without a case. Until it gets one, the command ends up here as disabled.
    return false;
}

TimerActions Program_Timer(const TimerInputs& in)
{
    TimerActions a;
    // 1. simulation furniture
    if (in.simulation) {
        a.simulation_frame_colour = in.blink_on ? QColor(0xFF, 0x80, 0x80) : QColor(0xE0, 0xE0, 0xE0);
        a.toolbox_visible = true;
        a.top_bar_visible = false;
        a.project_menu_enabled = false;
        // tree_visible, project_bar_visible, caption and page_count stay unset, so the tree, the
        // bar and the title keep their state while the simulation runs.
        return a; // 2 and 3 do nothing more during a simulation
    }
    a.top_bar_visible = true;
    a.project_menu_enabled = true;
    if (!in.project_open) {
        // 2. no project: toolbox, tree and project bar go, the caption is reset
        a.toolbox_visible = false;
        a.toolbox_docked = false;
        a.reset_editor_mode = true;
        a.tree_visible = false;
        a.project_bar_visible = false;
        a.caption = kDesignerCaption;
        return a;
    }
    // 3. a project is open
    a.page_count = in.page_windows;
    a.project_bar_visible = true;
    // Values other than 0, 1 and 2 match neither branch, which leaves the toolbox alone and
    // toolbox_docked false. A floating toolbox is not brought up while the main window is
    // minimised.
    if (in.dock == 0) {
        if (!in.toolbox_visible && !in.main_minimised)
            a.toolbox_visible = true;
    } else if (in.dock == 1 || in.dock == 2) {
        a.toolbox_docked = true;
        // Docking is requested only on a change: dock 2 with dock_stand 1 gives dock_side 2. The
        // caller has to store the applied side as dock_stand, or the request comes back with each
        // tick.
        if (in.dock != in.dock_stand)
            a.dock_side = in.dock;
    }
    // Works one way: a ticked item brings a hidden tree back, but an unticked one does not hide it
    // here.
    if (!in.tree_visible && in.tree_ticked)
        a.tree_visible = true;
    return a;
}

QString designer_caption(const QString& project_name)
{
    if (project_name.isEmpty())
        return kDesignerCaption;
    return kDesignerCaption + QStringLiteral("  [") + project_name + QStringLiteral("]");
}

QList<HelpTopic> help_dropdown_topics()
{
    return {
        {750, QStringLiteral("Projekte"), QStringLiteral("Projekt")},
        {774, QStringLiteral("Toolbox"), QStringLiteral("Toolbox")},
        {800, QStringLiteral("Baukasten"), QStringLiteral("Baukasten")},
        {957, QStringLiteral("Simulation"), QStringLiteral("Simulation")},
        {958, QStringLiteral("Datenübertragung"), QStringLiteral("FTP-Transfer")},
        {0, QStringLiteral("Ravipad"), QStringLiteral("24")},
        {959, QStringLiteral("HTML (Export)"), QStringLiteral("25")},
        {15, QStringLiteral("Projekt exportieren"), QStringLiteral("29")},
    };
}

} // namespace kvl

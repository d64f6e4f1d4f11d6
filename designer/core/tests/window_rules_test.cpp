/*
 * Checks the designer's window rules through plain function calls: a test fills an input struct or
 * state, calls the rule and compares what comes back, so the tests themselves create no windows.
 * Tables hold the combinations, and values streamed into the expectations tell which row failed.
 * Covered are the visibility and docking of the main window's parts, the enabling of commands, the
 * toolbox modes and the presets of a file transfer.
 */
#include "designer/core/main_window_rules.h"
#include "designer/core/toolbox_modes.h"
#include "designer/core/transfer_presets.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

using namespace kvl;

TEST(ProgramTimer, FurnitureFollowsTheProgramState)
{
    // Simulation: blinking frame, toolbox shown, top bar hidden, menu "Projekt" off; nothing else.
    TimerInputs sim;
    sim.simulation = true;
    sim.project_open = true;
    sim.blink_on = true;
    TimerActions a = Program_Timer(sim);
    EXPECT_FALSE(a.top_bar_visible);
    EXPECT_FALSE(a.project_menu_enabled);
    EXPECT_EQ(a.simulation_frame_colour, QColor(0xFF, 0x80, 0x80));
    // Comparing an optional with a plain value fails when the optional is empty, so this demands
    // an explicit request to show the toolbox and not just the lack of a request to hide it.
    EXPECT_EQ(a.toolbox_visible, true);
    EXPECT_FALSE(a.caption.has_value());
    EXPECT_FALSE(a.project_bar_visible.has_value());
    // Only blink_on changes between the two calls, so the difference in frame colour can come from
    // nothing else.
    sim.blink_on = false;
    EXPECT_EQ(Program_Timer(sim).simulation_frame_colour, QColor(0xE0, 0xE0, 0xE0));

    // No project: everything of a project goes, the caption is reset, the editor mode too.
    TimerInputs none;
    // Toolbox and tree start out visible, so the false values expected below are real requests to
    // hide them; an empty result would fail.
    none.toolbox_visible = true;
    none.tree_visible = true;
    none.tree_ticked = true;
    a = Program_Timer(none);
    EXPECT_TRUE(a.top_bar_visible);
    EXPECT_TRUE(a.project_menu_enabled);
    EXPECT_EQ(a.toolbox_visible, false);
    EXPECT_TRUE(a.reset_editor_mode);
    EXPECT_EQ(a.tree_visible, false);
    EXPECT_EQ(a.project_bar_visible, false);
    EXPECT_EQ(a.caption, QStringLiteral("Ravipad-Designer"));

    struct Case {
        const char* what;
        qint16 dock, stand;
        bool toolbox_visible, minimised, tree_visible, ticked;
        // In the optional columns {} expects that nothing is requested. An empty optional equals
        // only another empty one, so a rule that answers false where {} stands fails the row.
        std::optional<bool> toolbox;
        std::optional<int> dock_side;
        bool docked;
        std::optional<bool> tree;
    };
    // A dock side is expected only when dock is not 0 and differs from dock_stand: 2 over 0 gives
    // 2, 2 over 2 gives nothing, 1 over 2 gives 1. The docked flag follows dock alone. The tree is
    // requested only when it is ticked but hidden; the "dock left" row shows that a visible tree
    // without a tick is left alone.
    const Case cases[] = {
        {"floating toolbox appears", 0, 0, false, false, false, true, true, {}, false, true},
        {"floating toolbox stays", 0, 0, true, false, true, true, {}, {}, false, {}},
        {"not while minimised", 0, 0, false, true, true, true, {}, {}, false, {}},
        {"dock right once", 2, 0, false, false, true, true, {}, 2, true, {}},
        {"docked right stays", 2, 2, true, false, true, true, {}, {}, true, {}},
        {"dock left", 1, 2, true, false, true, false, {}, 1, true, {}},
        {"tree hidden without tick", 0, 0, true, false, false, false, {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        TimerInputs in;
        in.project_open = true;
        in.dock = c.dock;
        in.dock_stand = c.stand;
        in.toolbox_visible = c.toolbox_visible;
        in.main_minimised = c.minimised;
        in.tree_visible = c.tree_visible;
        in.tree_ticked = c.ticked;
        // The count has to come back unchanged as page_count in every row, whatever the dock and
        // tree columns say.
        in.page_windows = 3;
        const TimerActions r = Program_Timer(in);
        EXPECT_EQ(r.toolbox_visible, c.toolbox) << c.what;
        EXPECT_EQ(r.dock_side, c.dock_side) << c.what;
        EXPECT_EQ(r.toolbox_docked, c.docked) << c.what;
        EXPECT_EQ(r.tree_visible, c.tree) << c.what;
        EXPECT_EQ(r.page_count, 3) << c.what;
        EXPECT_EQ(r.project_bar_visible, true) << c.what;
        EXPECT_FALSE(r.caption.has_value()) << c.what;
        EXPECT_FALSE(r.reset_editor_mode) << c.what;
    }
    EXPECT_EQ(designer_caption(QStringLiteral("Haus")), QStringLiteral("Ravipad-Designer  [Haus]"));
}

TEST(MenuEnabling, ByProjectSimulationPageWindowSelectionAndWiring)
{
    using C = DesignerCommand;
    CommandContext none;
    // Each context copies an earlier one and switches on one more flag. popup and selected both
    // start from page, so selected has no popup page and popup has no selection; that is why
    // PopupPositionieren is expected off in the last column.
    CommandContext open;
    open.project_open = true;
    CommandContext sim = open;
    sim.simulation = true;
    CommandContext page = open;
    page.page_window = true;
    CommandContext popup = page;
    popup.popup_page = true;
    CommandContext selected = page;
    selected.selection = true;
    // These are the commands for which built_in() must answer false: they need an entry in
    // CommandContext::wired before they can be enabled. The same set serves below as the complete
    // wiring.
    const QSet<C> later{C::ProjektExportieren, C::DruckManagement, C::ProjektEigenschaften, C::Baukasten,
                        C::TransferManuell, C::TransferVoll, C::TransferSmart, C::HtmlExport,
                        C::ProgrammOptionen, C::Verbindung, C::Terminal, C::TreeSeiteAnzeigen,
                        C::TreeSeiteLoeschen, C::SeitenEigenschaften, C::PopupPositionieren, C::SeiteLoeschen,
                        C::ElementEigenschaften, C::Vordergrund, C::Hintergrund, C::VerriegelungSetzen,
                        C::VerriegelungAufheben, C::ElementeLoeschen, C::Originalgroesse};
    for (C c : later)
        EXPECT_FALSE(built_in(c)) << int(c);

    struct Case {
        C command;
        bool none, open, sim, page, popup, selected;
    };
    // The columns follow the contexts above. During a simulation Neu, Oeffnen and Speichern are
    // expected off while Schliessen stays on, and ProjektUebersicht and Hilfe are on in all six
    // contexts.
    const Case cases[] = {
        {C::Neu, true, true, false, true, true, true},
        {C::Oeffnen, true, true, false, true, true, true},
        {C::RecentFile, true, true, false, true, true, true},
        {C::Speichern, false, true, false, true, true, true},
        {C::ProjektExportieren, false, true, false, true, true, true},
        {C::DruckManagement, false, true, false, true, true, true},
        {C::Schliessen, false, true, true, true, true, true},
        {C::StudioRefSelect, false, true, true, true, true, true},
        {C::Baukasten, false, true, true, true, true, true},
        {C::ProjektUebersicht, true, true, true, true, true, true},
        {C::Hilfe, true, true, true, true, true, true},
        {C::TreeSeiteAnzeigen, false, true, true, true, true, true},
        {C::DarstellungUmschalten, false, false, false, true, true, true},
        {C::SeitenEigenschaften, false, false, false, true, true, true},
        {C::PopupPositionieren, false, false, false, false, true, false},
        {C::ElementeLoeschen, false, false, false, false, false, true},
        {C::Originalgroesse, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        // With the whole set wired in all six contexts, a false in the table has to come from the
        // project, simulation, page or selection flags and not from missing wiring.
        for (CommandContext* x : {&none, &open, &sim, &page, &popup, &selected})
            x->wired = later;
        EXPECT_EQ(command_enabled(c.command, none), c.none) << int(c.command);
        EXPECT_EQ(command_enabled(c.command, open), c.open) << int(c.command);
        EXPECT_EQ(command_enabled(c.command, sim), c.sim) << int(c.command);
        EXPECT_EQ(command_enabled(c.command, page), c.page) << int(c.command);
        EXPECT_EQ(command_enabled(c.command, popup), c.popup) << int(c.command);
        EXPECT_EQ(command_enabled(c.command, selected), c.selected) << int(c.command);
        // A command of a later part stays off until it is wired.
        CommandContext unwired = selected;
        // The popup flag joins the selection and the page window, which meets the context needs of
        // every row. Only the emptied wired set is then left to switch a command off.
        unwired.popup_page = true;
        unwired.wired.clear();
        if (!built_in(c.command))
            EXPECT_FALSE(command_enabled(c.command, unwired)) << int(c.command);
    }
}

TEST(ToolboxModes, ToolsSetTheModeAndTheStatusText)
{
    struct Case {
        int tool;
        bool senden;
        // The braces give SendFlag, ControlsActive and Action in this order, so {1, 1, 4} is tool
        // 4 with its elements active and sending.
        EDIT_Modus_Typ mode;
        bool senden_enabled;
        int text;
    };
    // Tool 3 runs with "Senden" checked and must still give SendFlag 0, since the check box counts
    // only for tool 4. There it decides between texts 849 and 850.
    const Case cases[] = {
        {0, false, {0, 0, 0}, false, 845},
        {1, false, {0, 0, 1}, false, 846},
        {2, false, {0, 0, 2}, false, 847},
        {3, true, {0, 0, 3}, false, 848},
        {4, false, {0, 1, 4}, true, 849},
        {4, true, {1, 1, 4}, true, 850},
    };
    for (const Case& c : cases) {
        ToolboxState s = toolbox_reset();
        s.senden_checked = c.senden;
        const ToolboxState r = toolbox_tool_pressed(s, c.tool);
        EXPECT_EQ(r.mode, c.mode) << c.tool;
        EXPECT_EQ(r.pressed_tool, c.tool);
        EXPECT_EQ(r.senden_enabled, c.senden_enabled) << c.tool;
        EXPECT_EQ(r.status_text, c.text) << c.tool;
    }
    EXPECT_EQ(toolbox_tool_pressed(toolbox_reset(), 2).status_german,
              QStringLiteral("Funktion =  Pegelregler-Vertikal hinzufügen"));

    // "Senden" in mode 4 starts and stops sending; the mode stays 4.
    ToolboxState op = toolbox_tool_pressed(toolbox_reset(), 4);
    // The result is fed back in, so the second click starts from a state that is sending and has
    // to undo both the flag and the text.
    op = toolbox_senden_clicked(op, true);
    EXPECT_EQ(op.mode, (EDIT_Modus_Typ{1, 1, 4}));
    EXPECT_EQ(op.status_german, QStringLiteral("Funktion =  Bedienelemente aktiviert (Senden)"));
    op = toolbox_senden_clicked(op, false);
    EXPECT_EQ(op.mode, (EDIT_Modus_Typ{0, 1, 4}));
    EXPECT_EQ(op.status_text, 849);
    // The simulation tools are not among these.
    EXPECT_EQ(toolbox_tool_pressed(op, 5).mode, op.mode);

    // The middle of the main window lies at 0 + 1000 / 2 = 500. A left edge at 501 docks right,
    // while exactly 500 still docks left.
    EXPECT_EQ(dock_button_side(true, 100, 0, 1000), 1);
    EXPECT_EQ(dock_button_side(true, 501, 0, 1000), 2);
    EXPECT_EQ(dock_button_side(true, 500, 0, 1000), 1);
    EXPECT_EQ(dock_button_side(false, 900, 0, 1000), 0);
}

TEST(TransferPresets, ManualAndAutomatic)
{
    PandrelState st;
    // Blanks around the path, the address and the reference time have to be trimmed, but those
    // inside the path must survive.
    st.Pfad_Projekt = QStringLiteral(" /p/Demo -RVP- ");
    st.PROJEKT_Daten.PanelIP = QStringLiteral(" 10.0.0.9 ");
    st.PROJEKT_Daten.SmartDate = QStringLiteral("2024-05-01/10:20 ");
    const FtpWindowPresets m = manual_transfer_presets(st);
    EXPECT_EQ(m.FTP_local_LWPath, QStringLiteral("/p/Demo -RVP-"));
    EXPECT_EQ(m.FTP_Remote_PORT, QStringLiteral("21"));
    EXPECT_EQ(m.FTP_Remote_IP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(m.FTP_KVL_Option, 0);
    EXPECT_EQ(m.FTP_File_Pattern, QStringLiteral("*.*"));
    EXPECT_EQ(m.FTP_Splitt_Value, 48);
    EXPECT_TRUE(m.FTP_KVLinitial_Mode);
    EXPECT_DOUBLE_EQ(m.FTP_TransferEndDelay, 0.6);
    EXPECT_EQ(m.FTP_ViewLwPath_Opt, QStringLiteral("01"));
    EXPECT_EQ(m.FTP_SmartRefDateTime, QStringLiteral("2024-05-01/10:20"));

    // The rectangle is given as left, top, width and height, so its centre lies at 7000 across and
    // 5000 down.
    const QRectF main(1000, 500, 12000, 9000);
    // The second argument asks for a smart transfer. With false the reference time stays empty
    // although the project holds one; with true it is passed on trimmed.
    const FtpUploadPresets full = automatic_transfer_presets(st, false, main);
    EXPECT_EQ(full.FTP_File_Pattern, QStringLiteral("*.BMP;*.RVP;*.DAT"));
    EXPECT_TRUE(full.FTP_SmartRefDateTime.isEmpty());
    // The position is taken from the centre of the main window: 5000 - 640 = 4360 down and 7000 -
    // 2880 = 4120 across.
    EXPECT_DOUBLE_EQ(full.FTP_Vert_Position, 500 + 4500 - 640);
    EXPECT_DOUBLE_EQ(full.FTP_Horz_Position, 1000 + 6000 - 2880);
    EXPECT_TRUE(full.FTP_MAKE_Directory.isEmpty());
    EXPECT_EQ(automatic_transfer_presets(st, true, main).FTP_SmartRefDateTime, QStringLiteral("2024-05-01/10:20"));
    // A smart transfer with an empty reference presets an empty one, as the full one does.
    st.PROJEKT_Daten.SmartDate.clear();
    EXPECT_TRUE(automatic_transfer_presets(st, true, main).FTP_SmartRefDateTime.isEmpty());
}

#pragma once
#include <QDockWidget>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/core/toolbox_modes.h"
#include "platform/window_stacking.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMainWindow;
class QToolButton;

class QVBoxLayout;

namespace kvl {

// The toolbox: chooses what the page editor windows do (edit, add a button or a slider,
// operate the elements with or without sending) and adds pages. It floats above the main
// window or is docked at its left or right edge (ED_ToolboxDock 0, 1, 2).
class Design_Toolbox : public QDockWidget {
    Q_OBJECT
public:
    Design_Toolbox(PandrelState& st, QMainWindow& main, QWidget* parent = nullptr);
    ~Design_Toolbox() override;

    QToolButton* Design_Action(int i) const { return tools_[size_t(i)]; }
    QToolButton* Design_Action_PagePlus() const { return page_plus_; }
    QToolButton* DockButton() const { return dock_button_; }
    QCheckBox* Check_Senden() const { return senden_; }
    const ToolboxState& state() const { return state_; }

    // Pressing tool i: 0..4 set the mode; 5 and 6 ask for the start and the end of the
    // simulation (while one is offered, set_simulation_available).
    void press_tool(int i);
    void set_simulation_available(bool available);
    // The mode of a running simulation, and back to the editor mode at its end (or when
    // its start was refused).
    void enter_simulation();
    void leave_simulation();
    // Back to the editor mode with "Senden" unchecked (no project open).
    void reset_mode();
    // Sides of ToolBox_Dock and ToolBox_Position.
    static constexpr int kLeft = 3;
    static constexpr int kRight = 4;
    // Docks into the main window's left (3) or right (4) edge.
    void ToolBox_Dock(int side);
    // Docks for sides 3 and 4; any other side floats the toolbox, at the drop point (main
    // window client coordinates, pixels) when x or y is above 0.
    void ToolBox_Position(int side, int x = 0, int y = 0);
    // Click of the dock button (or a double click on the tool frame).
    void dock_button_clicked();
    bool docked() const;
    // Where the floating toolbox's frame stands on the screen.
    QPoint screen_pos() const;
    // Writes Toolbox_Top and Toolbox_Left while floating in the normal state.
    void save_position();
    void Sprachtexte_setzen() { texts_.apply(); }
    void setVisible(bool visible) override;
    // What keeps the floating toolbox in front.
    const FrontKeeper& front_keeper() const { return front_; }

Q_SIGNALS:
    // The status text of the chosen function (for Design_Progr_InfoLabel).
    void status_text(const QString& text);
    // "Seite / Popupseite hinzufügen".
    void new_page_requested();
    // Tools 5 and 6.
    void simulation_start_requested();
    void simulation_end_requested();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build_tools(QVBoxLayout* v);
    void apply(const ToolboxState& s);
    void docking_changed();
    // The floating place on the screen is the one to come back to (after a simulation, a
    // docking, a closed project) and the one written at exit.
    void remember_floating_place();
    // The floating window stays in front of all others (a modal dialog of the program in front of
    // it).
    void keep_in_front();
    QRect screen_geometry() const;

    PandrelState& st_;
    QMainWindow& main_;
    TextRegistry texts_;
    ToolboxState state_;
    QFrame* edit_frame_ = nullptr;
    std::array<QToolButton*, 7> tools_{};
    QToolButton* page_plus_ = nullptr;
    QToolButton* dock_button_ = nullptr;
    QCheckBox* senden_ = nullptr;
    QRect floating_geometry_;
    bool has_place_ = false; // a stored place, or one it had on the screen
    bool applying_ = false;
    FrontKeeper front_;
};

} // namespace kvl

#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "common/ui/text_registry.h"
#include "designer/core/element_operating.h"
#include "designer/core/ui/page_window.h"
#include "designer/core/ui/simulation_window.h"
#include "platform/window_stacking.h"

class QLabel;
class QToolButton;

namespace kvl {

class PageEditor;
namespace pandrel {
class MDIForm1;
}

// The frame of a running simulation with "Simulation beenden" (tool 6): a window of its own, kept
// in front of all others (a modal dialog or message of the program in front of it), which stays on
// the screen while the main window is minimised. Closing it ends the simulation.
class Simulations_Frame : public QWidget {
    Q_OBJECT
public:
    Simulations_Frame();
    QToolButton* Design_Action6() const { return end_; }
    QLabel* Label4() const { return label_; }
    void set_blink(const QColor& colour);
    // The page it stands in front of (the current standard page).
    void stand_over(QWidget* page);
    void Sprachtexte_setzen() { texts_.apply(); }

Q_SIGNALS:
    void end_requested();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TextRegistry texts_;
    FrontKeeper front_;
    QToolButton* end_ = nullptr;
    QLabel* label_ = nullptr;
};

// Operating the elements of page editor windows (modes 4 and 5) and the tool tips of the editor
// mode (0): the page editor's element hook.
class EditorOperating : public PageElementHook {
public:
    EditorOperating(PageEditor& editor, ElementOperating& operating);
    void hover(RVPForm& w, int element, QPointF twips) override;
    void press(RVPForm& w, int element, Part part, Qt::MouseButton button, QPointF twips) override;
    void move(RVPForm& w, int element, Part part, Qt::MouseButtons held, QPointF twips) override;
    void release(RVPForm& w, int element, Part part, Qt::MouseButton button, QPointF twips) override;

private:
    void no_tooltips(RVPForm& w, int element);
    PageEditor& editor_;
    ElementOperating& operating_;
};

// The simulation: the toolbox's start and end (tools 5 and 6), the simulation windows with their
// placement, popups, countdowns and the moves of the current standard page, and the setters the
// simulated panel of the device link calls.
class PanelSimulation : public QObject {
    Q_OBJECT
public:
    // With a page editor its windows are operated in modes 4 and 5 too.
    PanelSimulation(PandrelState& st, pandrel::MDIForm1& main, PageEditor* editor = nullptr,
                    QObject* parent = nullptr);
    ~PanelSimulation() override;

    // --- tools 5 and 6 ---
    // Starts the simulation with the project's start page; false when refused (no start page).
    bool start();
    void end();
    bool running() const { return st_.EDIT_Modus.Action == 5; }

    // --- what the simulated panel calls ---
    // Opens a page or popup (only while a simulation runs); the window, or null.
    RVPForm2* Seite_Simulation_oeffnen(qint32 page_id);
    void Simulation_Taste_Status_setzen(qint32 id, qint16 state);
    void Simulation_Regler_Wert_setzen(qint32 id, qint16 value);
    void Simulation_Verriegelung_aufloesen(RVPForm2& w, qint32 id, const QString& list);
    void Simulation_Bedienelemente_zuruecksetzen();
    // "PPOFF=": closes the window of that key opened last; false when none is open.
    bool close_page(const QString& page_key);
    // "PPALLOFF": closes every popup, the last opened first; returns how many.
    int close_popups();

    // --- windows ---
    // The open simulation windows in load order.
    QList<RVPForm2*> windows() const;
    // The first open window of a key; null when none.
    RVPForm2* window_of(const QString& page_key) const;
    RVPForm2* Aktive_Standardseite() const { return active_page_; }
    // The popups follow the current standard page.
    void RVP__Form_Moves();
    // A move of the current standard page is never cancelled.
    void RVP__FormBeforeMoves(bool& cancel) { cancel = false; }

    // --- parts ---
    PandrelState& state() { return st_; }
    ElementOperating& operating() { return operating_; }
    Simulations_Frame* frame() const { return frame_.get(); }
    const QTimer& popup_timer() const { return popup_timer_; }
    Qt::WindowStates Hauptfenster_Zustand;

    // What the windows report.
    void window_activated(RVPForm2* w);
    void window_moved(RVPForm2* w);

private:
    void countdown();
    QPoint popup_position(const SEITE_Typ& popup) const;

    PandrelState& st_;
    pandrel::MDIForm1& main_;
    ElementOperating operating_;
    std::unique_ptr<EditorOperating> editor_hook_;
    QPointer<PageEditor> editor_;
    std::unique_ptr<Simulations_Frame> frame_;
    QPointer<RVPForm2> active_page_;
    QTimer popup_timer_;
    bool placing_ = false; // Verschiebung_laeuft
};

} // namespace kvl

/*
 * Carries out panel actions on two sets of windows, the page editor's and the simulation's, and
 * ticks the countdown of the timed popups. A window is addressed by its position in the list that
 * page_windows returns. Raising and closing fetch that list anew, so a position means the same
 * window only while no window has come, gone or changed places since. Without a simulation its
 * list is empty and its actions do nothing.
 */
#include "designer/link/ui/page_editor_actions.h"

#include <QMdiArea>

#include "designer/core/pandrel_state.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/panel_simulation.h"

namespace kvl {

QStringList PageEditorActions::page_windows(bool simulation) const
{
    QStringList keys;
    if (simulation) {
        if (simulation_)
            for (RVPForm2* w : simulation_->windows())
                keys << w->page_key();
        return keys;
    }
    for (RVPForm* w : pages_.editor_windows())
        keys << w->page_key();
    return keys;
}

void PageEditorActions::raise_page_window(bool simulation, int index)
{
    if (simulation) {
        if (!simulation_)
            return;
        const QList<RVPForm2*> windows = simulation_->windows();
        // A position taken from an older list may lie past the end by now; it is ignored.
        if (index >= 0 && index < windows.size()) {
            windows[index]->showNormal();
            windows[index]->raise();
            windows[index]->activateWindow();
        }
        return;
    }
    const QList<RVPForm*> windows = pages_.editor_windows();
    if (index < 0 || index >= windows.size())
        return;
    RVPForm* w = windows[index];
    w->showNormal();
    // mdiArea() is null for a window outside an MDI area; such a window is only restored and given
    // the focus.
    if (QMdiArea* area = w->mdiArea())
        area->setActiveSubWindow(w);
    w->setFocus();
}

void PageEditorActions::close_page_window(bool simulation, int index)
{
    if (simulation) {
        if (!simulation_)
            return;
        const QList<RVPForm2*> windows = simulation_->windows();
        if (index >= 0 && index < windows.size())
            simulation_->close_page(windows[index]->page_key());
        return;
    }
    const QList<RVPForm*> windows = pages_.editor_windows();
    // An editor page is only minimised, whereas a simulation page is closed by its key above.
    if (index >= 0 && index < windows.size())
        windows[index]->showMinimized();
}

void PageEditorActions::Seite_Simulation_oeffnen(qint32 page)
{
    if (simulation_)
        simulation_->Seite_Simulation_oeffnen(page);
}

void PageEditorActions::Simulation_Taste_Status_setzen(qint32 id, qint16 state)
{
    if (simulation_)
        simulation_->Simulation_Taste_Status_setzen(id, state);
}

void PageEditorActions::Simulation_Regler_Wert_setzen(qint32 id, qint16 value)
{
    if (simulation_)
        simulation_->Simulation_Regler_Wert_setzen(id, value);
}

void PageEditorActions::popup_countdown_tick()
{
    st_.Popup_Timer_Liste.tick();
}

void PageEditorActions::Seite_im_Editor_oeffnen(qint32 page)
{
    pages_.Seite_im_Editor_oeffnen(page);
}

void PageEditorActions::Editor_Taste_Status_setzen(qint32 id, qint16 state)
{
    pages_.Editor_Taste_Status_setzen(id, state);
}

void PageEditorActions::Editor_Regler_Wert_setzen(qint32 id, qint16 value)
{
    pages_.Editor_Regler_Wert_setzen(id, value);
}

} // namespace kvl

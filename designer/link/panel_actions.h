#pragma once
#include <QString>
#include <QStringList>

namespace kvl {

// What the dispatcher and the simulated panel do to the designer's page windows. The family is
// that of the simulation windows (simulation true) or of the editor's page windows.
class PanelActions {
public:
    virtual ~PanelActions() = default;

    // The open windows of a family in load order, each named by its page key ("PA3", "PP4").
    virtual QStringList page_windows(bool simulation) const = 0;
    // Window `index` of that list gets the focus and its normal state.
    virtual void raise_page_window(bool simulation, int index) = 0;
    // Window `index` of that list is unloaded (simulation) or minimised (editor); no events are
    // processed on the way.
    virtual void close_page_window(bool simulation, int index) = 0;

    virtual void Seite_Simulation_oeffnen(qint32 page) = 0;
    virtual void Simulation_Taste_Status_setzen(qint32 id, qint16 state) = 0;
    virtual void Simulation_Regler_Wert_setzen(qint32 id, qint16 value) = 0;
    virtual void Seite_im_Editor_oeffnen(qint32 page) = 0;
    virtual void Editor_Taste_Status_setzen(qint32 id, qint16 state) = 0;
    virtual void Editor_Regler_Wert_setzen(qint32 id, qint16 value) = 0;

    // One 100 ms step of the timed popups' countdown.
    virtual void popup_countdown_tick() = 0;
};

} // namespace kvl

#pragma once
#include "designer/link/panel_actions.h"

namespace kvl {

class PageEditor;
class PanelSimulation;
struct PandrelState;

// The panel actions over the designer's windows: the page editor's windows, opener and setters,
// the simulation's windows, opener and setters, and the timed popups' countdown.
class PageEditorActions : public PanelActions {
public:
    PageEditorActions(PandrelState& st, PageEditor& pages, PanelSimulation* simulation = nullptr)
        : st_(st), pages_(pages), simulation_(simulation) { }

    QStringList page_windows(bool simulation) const override;
    void raise_page_window(bool simulation, int index) override;
    void close_page_window(bool simulation, int index) override;

    void Seite_Simulation_oeffnen(qint32 page) override;
    void Simulation_Taste_Status_setzen(qint32 id, qint16 state) override;
    void Simulation_Regler_Wert_setzen(qint32 id, qint16 value) override;
    void Seite_im_Editor_oeffnen(qint32 page) override;
    void Editor_Taste_Status_setzen(qint32 id, qint16 state) override;
    void Editor_Regler_Wert_setzen(qint32 id, qint16 value) override;
    void popup_countdown_tick() override;

private:
    PandrelState& st_;
    PageEditor& pages_;
    PanelSimulation* simulation_;
};

} // namespace kvl

#pragma once
#include "designer/link/panel_actions.h"

namespace kvl {

class PageEditor;

// The panel actions over what the designer's windows offer: the page editor's windows, opener
// and setters. The simulation's windows, setters and popup countdown are left to the object
// that runs the simulation (until it is wired they do nothing).
class PageEditorActions : public PanelActions {
public:
    explicit PageEditorActions(PageEditor& pages)
        : pages_(pages) { }

    QStringList page_windows(bool simulation) const override;
    void raise_page_window(bool simulation, int index) override;
    void close_page_window(bool simulation, int index) override;

    void Seite_Simulation_oeffnen(qint32) override { }
    void Simulation_Taste_Status_setzen(qint32, qint16) override { }
    void Simulation_Regler_Wert_setzen(qint32, qint16) override { }
    void Seite_im_Editor_oeffnen(qint32 page) override;
    void Editor_Taste_Status_setzen(qint32 id, qint16 state) override;
    void Editor_Regler_Wert_setzen(qint32 id, qint16 value) override;
    void popup_countdown_tick() override { }

private:
    PageEditor& pages_;
};

} // namespace kvl

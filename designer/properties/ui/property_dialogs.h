#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <memory>

#include "designer/core/ui/page_window_updates.h"
#include "designer/properties/ui/property_context.h"

namespace kvl {

namespace pandrel {
class MDIForm1;
}

// Wires the page, popup positioning, project, program-options, button and slider dialogs and the
// construction kit into the designer's main window: its page and element context menus, its
// project tool bar and its "Optionen" menu.
class Design_Button_Baukasten;

// Where the kit opens in the main window's work area: the screen's middle, raised by 400 twips,
// held inside the area (a kit larger than the area at its left or top edge).
QPoint kit_place(QSize kit, QSize area);

class PropertyDialogs : public QObject {
    Q_OBJECT
public:
    PropertyDialogs(PandrelState& st, pandrel::MDIForm1& main);
    ~PropertyDialogs() override;

    // The page editor's windows take the dialogs' changes; until it connects its own, the
    // windows found in the window registry are changed directly.
    void set_page_windows(PageWindowUpdates* windows);
    PropertyContext& context() { return context_; }

    // The commands, as the menus run them.
    void page_properties(const QString& page_key);
    void popup_position(const QString& popup_key);
    // The toolbox opens it with the start page list first (a simulation without start page).
    void project_properties(bool start_page_first = false);
    void program_options();
    // " Eigenschaften..." of the element menu: the first selected element of the active editor
    // page, in control order; nothing selected: nothing.
    void element_properties();
    void button_properties(qint32 id);
    void slider_properties(qint32 id);
    // "Baukasten öffnen": shows the kit (one at a time) in the normal state with the focus.
    Design_Button_Baukasten* button_kit();

private:
    pandrel::MDIForm1& main_;
    RegistryPageWindows registry_windows_;
    PropertyContext context_;
    QPointer<Design_Button_Baukasten> kit_;
};

} // namespace kvl

#pragma once
#include <QString>

#include "designer/core/panel_records.h"

class QMdiSubWindow;
class QSize;
class QWidget;

namespace kvl {

// Page editor windows are the main window's child windows whose widget carries the Tag
// "RVPForm" and the page key ("PA12") in the property "DatSatzNo".
inline const char* const kPageKeyProperty = "DatSatzNo";
inline const QString kPageWindowTag = QStringLiteral("RVPForm");
// The page key of a child window; "" when it is no page editor window.
QString page_key_of(const QMdiSubWindow* window);

// What the main window, its tree and its context menus ask of the page editor.
class PageWindowCommands {
public:
    virtual ~PageWindowCommands() = default;
    // The editor window of the page in front: found among the open ones, else opened
    // (Seite_im_Editor_oeffnen). Deleted or unknown pages change nothing.
    virtual void bring_up_page(const QString& page_key) = 0;
    // EDIT_SelectControl_byID in the page's window ("BU17", "LE4").
    virtual void select_element(const QString& page_key, const QString& element_key) = 0;
    // EDIT_Delete_Page.
    virtual void delete_page(const QString& page_key, const QString& page_name) = 0;
    // Elements are selected on the active editor page (Aktive_Editorseite).
    virtual bool has_selection() const = 0;
    // How many; the element context menu offers the properties for one and a group for more.
    virtual int selection_count() const { return has_selection() ? 1 : 0; }
    // The element pressed last is a button (the menu's interlock entries are for buttons only).
    virtual bool pressed_is_button() const { return true; }
    // Clears the selection of the active editor page.
    virtual void clear_selection() = 0;
    // EDIT_Page_erstellen (the toolbox's new-page button).
    virtual void new_page() { }
};

// Gives a page window the outer size whose inner area is `inner` and keeps it there: the user
// does not resize a page window (fixed single border).
void set_page_window_inner_size(QMdiSubWindow* window, const QSize& inner);

// Umschaltung Touchpanel / Windows: a window with a border loses border and caption and takes
// the page's size; a borderless one gets its border and the caption "<name> (ID=<id>)" back,
// with an inner area of the page's size. The page record is not changed.
void toggle_page_display(QMdiSubWindow* window, const SEITE_Typ& page);

} // namespace kvl

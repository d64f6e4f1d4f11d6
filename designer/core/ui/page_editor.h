#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "designer/core/element_operations.h"
#include "designer/core/ui/page_window.h"
#include "designer/core/ui/page_windows.h"

class QMenu;

namespace kvl {

class FloatingToolTip;
class ToolTipMachine;
namespace pandrel {
class MDIForm1;
}

// The page editor: opens page windows, changes elements shown on them from outside, and runs
// the element operations so that records, page slots, project tree and open windows agree.
// It is the main window's page-window interface and wires the element context menu.
class PageEditor : public QObject, public PageWindowCommands, public PageWindowUpdates {
    Q_OBJECT
public:
    PageEditor(PandrelState& st, pandrel::MDIForm1& main, QObject* parent = nullptr);
    ~PageEditor() override;

    // --- the main window's page-window interface ---
    void bring_up_page(const QString& page_key) override;
    void select_element(const QString& page_key, const QString& element_key) override;
    void delete_page(const QString& page_key, const QString& page_name) override;
    bool has_selection() const override;
    int selection_count() const override;
    bool pressed_is_button() const override;
    void clear_selection() override;
    void new_page() override { EDIT_Page_erstellen(); }

    // --- what the property dialogs change on a page's open windows ---
    void page_changed(const QString& page_key, const PageWindowChange& change) override;
    void popup_resized(const QString& page_key, const QSize& inner) override;

    // --- opener and setters ---
    // A new editor window for the page (nothing for page 0, past the file or deleted).
    RVPForm* Seite_im_Editor_oeffnen(qint32 page_id);
    void Editor_Taste_Status_setzen(qint32 id, qint16 state);
    void Editor_Regler_Wert_setzen(qint32 id, qint16 value);
    void Editor_Verriegelung_aufloesen(RVPForm& w, qint32 id, const QString& list);
    void Editor_Verriegelung_aufloesen(RVPForm& w, qint32 id, const QString& list, const FolderIndex& pictures);

    // --- element operations ---
    void EDIT_Page_erstellen();
    void EDIT_Button_erstellen(const QString& page_key, QPointF at);
    void EDIT_VLeveler_erstellen(const QString& page_key, QPointF at);
    void EDIT_HLeveler_erstellen(const QString& page_key, QPointF at);
    // Ctrl+C (keep_pictures false) and Ctrl+X (true).
    void EDIT_Copy_Controls(RVPForm& w, bool keep_pictures = false);
    void EDIT_Paste_Controls(RVPForm& w);
    void EDIT_Delete_Controls(RVPForm& w);
    void EDIT_Delete_Page(const QString& page_key, const QString& page_name);
    void EDIT_SaveControls_Position();
    void EDIT_SET_Verriegelung(RVPForm& w);
    void EDIT_DEL_Verriegelung(RVPForm& w);
    void EDIT_Create_SelectBoxes(RVPForm& w, int element);
    // The element of that slot kind ("BU" or "LE") and ID; the last one in control order wins.
    void EDIT_SelectControl_byID(RVPForm& w, const QString& kind, qint32 id);
    // The elements of the active editor page (its used slots).
    int EDIT_Count_Controls();
    // "...in den Vordergrund" / "...in den Hintergrund", " in Originalgröße setzen".
    void set_z_order(bool front);
    void natural_size();

    // --- windows ---
    RVPForm* Aktive_Editorseite() const { return active_; }
    // The open editor windows in load order.
    QList<RVPForm*> editor_windows() const;
    // The first editor window of a page key; null when none.
    RVPForm* window_of(const QString& page_key) const;
    // The first selected element of the active editor page (for the property dialogs).
    struct SelectedElement {
        QString kind; // "BU" or "LE"
        qint32 id = 0;
    };
    std::optional<SelectedElement> first_selected_element() const;

    // --- what the windows use ---
    PandrelState& state() { return st_; }
    pandrel::MDIForm1& main() { return main_; }
    ToolTipMachine& tooltip();
    FloatingToolTip& floating_tooltip();
    void set_element_hook(PageElementHook* hook) { hook_ = hook; }
    PageElementHook* element_hook() const { return hook_; }
    void show_mouse_position(const QString& text);
    void page_menu(RVPForm& w, const QPoint& global);
    void element_menu(RVPForm& w, int element, const QPoint& global);
    void element_pressed(RVPForm& w, int element);
    void window_activated(RVPForm* w);
    void window_closing(RVPForm* w);
    void show_help(int context);

private:
    void create_element(const QString& page_key, QPointF at, ElementKind kind);
    // Adds a new element to every editor window of the page (z 0 in front, -1 where it is made);
    // returns its place in `w` (-1 when w does not show the page).
    int show_new_element(const QString& page_key, const PlacedElement& r, RVPForm* w, qint16 z_order,
                         const FolderIndex& pictures);
    void add_tree_node(const QString& page_key, const PlacedElement& r);
    void report(const QString& what, const QStringList& problems);
    void message(const QString& text, int icon);
    QList<RVPForm*> windows_of(const QString& page_key) const;

    PandrelState& st_;
    pandrel::MDIForm1& main_;
    QPointer<RVPForm> active_;
    bool pressed_button_ = true;
    bool main_gone_ = false;
    PageElementHook* hook_ = nullptr;
    std::unique_ptr<FloatingToolTip> tooltip_;
};

} // namespace kvl

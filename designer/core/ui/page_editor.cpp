/*
 * Turns the main window's commands and the page windows' events into changes to the project's
 * records, and shows the result in the page windows and the project tree. Commands on a selection
 * work on active_, the page window activated last; it is null before the first activation and
 * again after a page window closes. A page can be open in several windows, so an element is
 * matched between them by kind and ID, not by index. Loops over a selection go on past an element
 * that fails and show their message afterwards.
 */
#include "designer/core/ui/page_editor.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "designer/core/element_pictures.h"
#include "designer/core/interlock.h"
#include "designer/core/project_tree.h"
#include "common/ui/editor_support.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/core/ui/project_overview.h"
#include "designer/core/ui/tooltip_window.h"
#include "platform/sound.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>

namespace kvl {

namespace {

// The rectangle is in twips like the record it comes from; the single-precision fields are widened
// to qreal.
QRectF record_geometry(float left, float top, float width, float height)
{
    return QRectF(left, top, width, height);
}

// The element of that kind and ID on a window (the last one in control order); -1 when none.
int find_element(const RVPForm& w, const EditorElement& like)
{
    return w.page().find(like.kind, like.id);
}

} // namespace

// Hooks the editor into the main window: it becomes the handler for page windows and supplies the
// functions behind the menu commands. The lambdas read active_ when the command runs, so they
// follow the user from page to page.
PageEditor::PageEditor(PandrelState& st, pandrel::MDIForm1& main, QObject* parent)
    : QObject(parent), st_(st), main_(main)
{
    main_.set_page_windows(this);
    connect(main_.mdi_area(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // The signal carries a null pointer when no sub-window is active. The cast then gives null
        // as well and active_ keeps its last page, so a command still has a target.
        if (auto* page = qobject_cast<RVPForm*>(w))
            window_activated(page);
    });
    main_.set_command(DesignerCommand::Vordergrund, [this] { set_z_order(true); });
    main_.set_command(DesignerCommand::Hintergrund, [this] { set_z_order(false); });
    main_.set_command(DesignerCommand::VerriegelungSetzen, [this] {
        if (active_)
            EDIT_SET_Verriegelung(*active_);
    });
    main_.set_command(DesignerCommand::VerriegelungAufheben, [this] {
        if (active_)
            EDIT_DEL_Verriegelung(*active_);
    });
    main_.set_command(DesignerCommand::ElementeLoeschen, [this] {
        if (active_)
            EDIT_Delete_Controls(*active_);
    });
    main_.set_command(DesignerCommand::Originalgroesse, [this] { natural_size(); });
    // destroyed is emitted before a QObject deletes its children, so the flag is set in time even
    // if this editor is a child of the main window. Without it the destructor would call into a
    // window that no longer exists.
    connect(&main_, &QObject::destroyed, this, [this] { main_gone_ = true; });
}

PageEditor::~PageEditor()
{
    if (!main_gone_)
        main_.set_page_windows(nullptr);
}

ToolTipMachine& PageEditor::tooltip()
{
    return floating_tooltip().machine();
}

// Creates the tooltip window on first use and owns it from then on. Code that only wants to hide
// it tests tooltip_ itself, so as not to create one for nothing.
FloatingToolTip& PageEditor::floating_tooltip()
{
    if (!tooltip_)
        tooltip_ = std::make_unique<FloatingToolTip>();
    return *tooltip_;
}

// ---- windows ----

QList<RVPForm*> PageEditor::editor_windows() const
{
    QList<RVPForm*> out;
    // Creation order puts the oldest window first, and window_of relies on that for its choice.
    for (QMdiSubWindow* s : main_.mdi_area()->subWindowList(QMdiArea::CreationOrder)) {
        auto* w = qobject_cast<RVPForm*>(s);
        // A window that is already closing is left out, so updates and look-ups no longer reach
        // it.
        if (w && !w->closing())
            out.append(w);
    }
    return out;
}

void PageEditor::page_changed(const QString& page_key, const PageWindowChange& change)
{
    for (RVPForm* w : windows_of(page_key))
        w->apply_page_change(change);
}

void PageEditor::popup_resized(const QString& page_key, const QSize& inner)
{
    for (RVPForm* w : windows_of(page_key))
        w->set_inner_size(inner);
}

QList<RVPForm*> PageEditor::windows_of(const QString& page_key) const
{
    QList<RVPForm*> out;
    for (RVPForm* w : editor_windows()) {
        if (w->page_key() == page_key)
            out.append(w);
    }
    return out;
}

// With several windows on the page this gives the oldest one that is not closing; null means that
// the page is not open.
RVPForm* PageEditor::window_of(const QString& page_key) const
{
    const QList<RVPForm*> all = windows_of(page_key);
    return all.isEmpty() ? nullptr : all.first();
}

// Reached both from the MDI area's signal and by direct calls. Activating w below emits the signal
// and leads back here, but by then w is the active sub-window and the test ends the recursion.
void PageEditor::window_activated(RVPForm* w)
{
    active_ = w;
    if (w && main_.mdi_area()->activeSubWindow() != w && w->isVisible())
        main_.mdi_area()->setActiveSubWindow(w);
}

// Until a page window is activated again there is no selection to work on: selection_count gives 0
// and the commands on active_ return without doing anything.
void PageEditor::window_closing(RVPForm*)
{
    active_ = nullptr;
}

// Remembers what was pressed for later questions: the array index goes to the shared editor state,
// the kind is kept here for pressed_is_button.
void PageEditor::element_pressed(RVPForm& w, int element)
{
    const EditorElement& e = w.page().at(element);
    st_.Editor.Aktives_Element_Index = e.array_index;
    pressed_button_ = e.is_button();
}

void PageEditor::show_mouse_position(const QString& text)
{
    if (QLabel* l = main_.MousePosLabel())
        l->setText(text);
}

void PageEditor::show_help(int context)
{
    main_.show_help(QString::number(context));
}

void PageEditor::page_menu(RVPForm&, const QPoint& global)
{
    main_.MDImenuContext_Page()->exec(global);
}

void PageEditor::element_menu(RVPForm& w, int element, const QPoint& global)
{
    // Must come before exec, which blocks until the menu closes: pressed_is_button has to answer
    // for this element while the menu is open.
    pressed_button_ = w.page().at(element).is_button();
    main_.MDImenuContext_ButtLev()->exec(global);
}

// icon is the number of a QMessageBox::Icon, for instance 2 for Warning or 3 for Critical.
void PageEditor::message(const QString& text, int icon)
{
    PromptService::message(&main_, text, kDesignerCaption, QMessageBox::Icon(icon));
}

// Silent when the list is empty, so callers can pass their collected problems without testing them
// first.
void PageEditor::report(const QString& what, const QStringList& problems)
{
    if (!problems.isEmpty())
        message(what + QStringLiteral("\r\n") + problems.join(QStringLiteral("\r\n")), QMessageBox::Warning);
}

// ---- the main window's interface ----

void PageEditor::bring_up_page(const QString& page_key)
{
    // An open page is restored from minimised and brought forward; only a page without a window is
    // loaded from the files.
    if (RVPForm* w = window_of(page_key)) {
        w->showNormal();
        main_.mdi_area()->setActiveSubWindow(w);
        // Activating a sub-window that is already active emits no signal, so active_ is set here
        // directly.
        window_activated(w);
        return;
    }
    Seite_im_Editor_oeffnen(page_id_of_key(page_key));
}

void PageEditor::select_element(const QString& page_key, const QString& element_key)
{
    // An element key is the two-letter slot kind followed by the ID, as add_tree_node builds it:
    // "BU12" is the button with ID 12. If the page is not open, nothing is selected.
    if (RVPForm* w = window_of(page_key))
        EDIT_SelectControl_byID(*w, element_key.left(2), id_of_key(element_key));
}

void PageEditor::delete_page(const QString& page_key, const QString& page_name)
{
    EDIT_Delete_Page(page_key, page_name);
}

bool PageEditor::has_selection() const
{
    return selection_count() > 0;
}

int PageEditor::selection_count() const
{
    return active_ ? active_->page().selection_count() : 0;
}

bool PageEditor::pressed_is_button() const
{
    return pressed_button_;
}

void PageEditor::clear_selection()
{
    if (active_)
        active_->EDIT_RemoveSelectBoxes();
}

// Gives the slot kind and ID, which stay valid across windows, rather than an index that means
// something in one window only. Empty without an active page or a selection.
std::optional<PageEditor::SelectedElement> PageEditor::first_selected_element() const
{
    if (!active_)
        return std::nullopt;
    const QList<int> sel = active_->page().selection();
    if (sel.isEmpty())
        return std::nullopt;
    const EditorElement& e = active_->page().at(sel.first());
    return SelectedElement{e.slot_kind(), e.id};
}

// ---- opener and setters ----

RVPForm* PageEditor::Seite_im_Editor_oeffnen(qint32 page_id)
{
    PanelFiles& files = st_.Dateien;
    if (!files.Datei_Seiten().valid_id(page_id))
        return nullptr;
    const auto page = files.read_page(page_id);
    if (!page || page->Deleted != 0)
        return nullptr;
    BusyCursor busy;
    const FolderIndex folder(st_.Pfad_Projekt);
    auto* w = new RVPForm(*this);
    main_.mdi_area()->addSubWindow(w);
    w->setWindowIcon(main_.windowIcon()); // a sub-window shows Qt's logo unless given one
    w->set_page(*page, QImage());
    // Every element first with its template, then the pictures: decoded within the page's
    // budget, the large ones while the window goes on.
    w->want_background(picture_path(folder, page_picture(page_id)));
    for (const Element_Slot_Typ& slot : page->Slots) {
        // IDs start at 1; a slot with 0 or less holds no element.
        if (slot.ID <= 0)
            continue;
        if (slot.Kind == QLatin1String("BU")) {
            const auto t = files.read_button(slot.ID);
            // An unreadable or deleted record costs only its own element; the rest of the page
            // still loads.
            if (!t || t->Deleted != 0)
                continue;
            EditorElement e;
            e.kind = ElementKind::Button;
            e.id = slot.ID;
            e.geometry = record_geometry(t->Left, t->Top, t->Width, t->Height);
            // 0 means in front and 1 behind, as set_z_order writes them. Any other stored value
            // counts as behind.
            const int i = w->add_element(e, {}, {}, t->ZOrder == 0 ? 0 : 1);
            // Only states 0 and 1 have a picture to ask for; with another value the button keeps
            // its template.
            if (t->State == 0 || t->State == 1)
                w->want_picture(i, false, picture_path(folder, button_picture(slot.ID, t->State)));
        } else if (slot.Kind == QLatin1String("LE")) {
            const auto g = files.read_slider(slot.ID);
            if (!g || g->Deleted != 0 || !(g->horizontal() || g->vertical()))
                continue;
            EditorElement e;
            e.kind = g->vertical() ? ElementKind::VerticalSlider : ElementKind::HorizontalSlider;
            e.id = slot.ID;
            e.geometry = record_geometry(g->Left, g->Top, g->Width, g->Height);
            // The knob's place is worked out from the track rectangle and the stored value.
            e.knob = knob_geometry(e.geometry, g->vertical(), g->Value);
            // A slider's z-order is not applied: it lies where it was loaded.
            const int i = w->add_element(e, {}, {}, -1);
            // The flag tells the two pictures of a slider apart: false is the track, true the
            // knob.
            w->want_picture(i, false, picture_path(folder, track_picture(slot.ID)));
            w->want_picture(i, true, picture_path(folder, knob_picture(slot.ID)));
        }
    }
    main_.report_pictures_left_out(w->pictures(), trim_blanks(page->Name));
    // In mode 5 the window stays hidden and active_ unchanged; the caller gets the window and
    // decides what happens to it.
    if (st_.EDIT_Modus.Action != 5) {
        const QSize area = main_.mdi_area()->viewport()->size();
        const QSize outer = w->size();
        // Centred, then 600 twips higher. At 15 twips per pixel that is 40 pixels: in an area of
        // 1000 x 700 a window of 400 x 500 goes to x = 500 - 200 = 300 and y = 350 - 250 - 40 =
        // 60. The lower limit of 0 keeps the caption in view when the window is larger than the
        // area.
        const int x = std::max(0, area.width() / 2 - outer.width() / 2);
        const int y = std::max(0, area.height() / 2 - outer.height() / 2 - twips_to_pixels(600));
        w->move(x, y);
        w->show();
        main_.mdi_area()->setActiveSubWindow(w);
        window_activated(w);
    }
    return w;
}

// Stores the new state of a button first, then changes its picture wherever the button is visible
// in an open window. The record read back into t supplies the interlock list.
void PageEditor::Editor_Taste_Status_setzen(qint32 id, qint16 state)
{
    if (id <= 0)
        return;
    TASTE_Typ t;
    if (!set_button_state(st_.Dateien, id, state, &t))
        return; // IDs past the file write nothing
    if (state != 0 && state != 1)
        return;
    const FolderIndex folder(st_.Pfad_Projekt);
    for (RVPForm* w : editor_windows()) {
        for (int i = 0; i < w->page().count(); ++i) {
            const EditorElement& e = w->page().at(i);
            if (!e.visible || !e.is_button() || e.id != id)
                continue;
            // Only switching on releases the partners; switching off leaves the rest of the group
            // as it is.
            if (state == 1 && has_interlock(t.Interlock))
                Editor_Verriegelung_aufloesen(*w, id, t.Interlock, folder);
            w->load_picture(i, false, folder.find(button_picture(id, state)));
        }
    }
}

// For callers without a folder index of their own. A loop over several windows should use the
// other overload and share one index.
void PageEditor::Editor_Verriegelung_aufloesen(RVPForm& w, qint32 id, const QString& list)
{
    Editor_Verriegelung_aufloesen(w, id, list, FolderIndex(st_.Pfad_Projekt));
}

// Goes through the elements of w, not through the list, so group members that are not on this
// window are left alone. The button that was switched on is skipped in case the list names it too.
void PageEditor::Editor_Verriegelung_aufloesen(RVPForm& w, qint32 id, const QString& list, const FolderIndex& pictures)
{
    const QList<qint32> group = parse_interlock_list(list);
    for (int i = 0; i < w.page().count(); ++i) {
        const EditorElement& e = w.page().at(i);
        if (!e.visible || !e.is_button() || e.id == id || !group.contains(e.id))
            continue;
        // The picture changes to state 0 only when release_latching reports that it released the
        // button; otherwise the shown one stays.
        if (release_latching(st_.Dateien, e.id))
            w.load_picture(i, false, pictures.find(button_picture(e.id, 0)));
    }
}

// Takes values from 0 to 25 and ignores others. The value is stored before the knob is moved, and
// r then tells the orientation.
void PageEditor::Editor_Regler_Wert_setzen(qint32 id, qint16 value)
{
    if (id <= 0 || value < 0 || value > 25)
        return;
    REGLER_Typ r;
    if (!set_slider_value(st_.Dateien, id, value, &r))
        return;
    for (RVPForm* w : editor_windows()) {
        for (int i = 0; i < w->page().count(); ++i) {
            const EditorElement& e = w->page().at(i);
            if (!e.visible || !e.is_slider() || e.id != id)
                continue;
            QRectF knob = e.knob;
            const QRectF& track = e.geometry;
            // A vertical slider has 0 at the bottom. With a track top of 100, a height of 260 and
            // a knob of 10, value 0 puts the knob at 350, value 10 at 100 + 15 * 250 / 25 = 250
            // and value 25 at 100. Subtracting the knob's own size keeps it inside the track at
            // both ends.
            if (r.vertical())
                knob.moveTop(track.top() + (25 - value) * (track.height() - knob.height()) / 25);
            else if (r.horizontal())
                knob.moveLeft(track.left() + value * (track.width() - knob.width()) / 25);
            w->set_knob(i, knob);
        }
    }
}

// ---- creating ----

void PageEditor::EDIT_Page_erstellen()
{
    if (!st_.project_open())
        return;
    // Only used for the suggested name: with 7 records in the file the dialog offers "Seite 8".
    const qint64 next = st_.Dateien.Datei_Seiten().count() + 1;
    NewPage in;
    {
        Design_New_Page dlg(&main_);
        dlg.PageName()->setText(QStringLiteral("Seite ") + QString::number(next));
        dlg.exec();
        in.name = trim_blanks(dlg.name());
        in.popup = dlg.popup();
        in.popup_width = dlg.popup_width();
        in.popup_height = dlg.popup_height();
    }
    // The name is trimmed before this test, so one made of blanks alone counts as cancelled too.
    if (in.name.isEmpty())
        return;
    const PageCreated c = create_page(st_, in);
    if (!c.result) {
        message(c.result.error(), QMessageBox::Critical);
        return;
    }
    // Reported without returning: the page itself has been created, so it still gets its tree node
    // and its window.
    if (c.start_page && !c.project_written)
        message(with_reason(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + st_.project_file() + QStringLiteral("   nicht gespeichert !"), c.project_written),
                QMessageBox::Critical);
    if (Design_Project_Overview* tree = main_.tree()) {
        if (const auto node = page_node(c.page))
            tree->add_node(*node);
    }
    Seite_im_Editor_oeffnen(c.page.ID);
}

void PageEditor::EDIT_Button_erstellen(const QString& page_key, QPointF at)
{
    create_element(page_key, at, ElementKind::Button);
}

void PageEditor::EDIT_VLeveler_erstellen(const QString& page_key, QPointF at)
{
    create_element(page_key, at, ElementKind::VerticalSlider);
}

void PageEditor::EDIT_HLeveler_erstellen(const QString& page_key, QPointF at)
{
    create_element(page_key, at, ElementKind::HorizontalSlider);
}

// Common path for buttons and sliders: ask for the name, create the record, show the element in
// the page's windows, end the drawing tool and add the tree node. Up to the creation an early
// return leaves the project unchanged.
void PageEditor::create_element(const QString& page_key, QPointF at, ElementKind kind)
{
    const qint32 page_id = page_id_of_key(trim_blanks(page_key));
    const bool button = kind == ElementKind::Button;
    const bool vertical = kind == ElementKind::VerticalSlider;
    QString name;
    if (button) {
        Design_New_Button dlg(&main_);
        dlg.ButtonName()->setText(QStringLiteral("Taste ") + QString::number(st_.Dateien.Datei_Tasten().count() + 1));
        dlg.exec();
        name = trim_blanks(dlg.name());
    } else {
        Design_New_Leveler dlg(&main_);
        dlg.show_orientation(vertical);
        dlg.LevelerName()->setText((vertical ? QStringLiteral("Vert. Regler ") : QStringLiteral("Horz. Regler ")) + QString::number(st_.Dateien.Datei_Regler().count() + 1));
        dlg.exec();
        name = trim_blanks(dlg.name());
    }
    if (name.isEmpty())
        return;
    if (page_full(st_.Dateien, page_id)) {
        message(page_full_text(), QMessageBox::Critical);
        return;
    }
    const ElementResult r = button ? create_button(st_.Dateien, page_id, name, at)
                                   : create_slider(st_.Dateien, page_id, vertical, name, at);
    // Creation can report a full page as well, so that status is handled here in addition to the
    // check above.
    if (!r || r->status == ElementStatus::PageFull) {
        message(r ? page_full_text() : r.error(), QMessageBox::Critical);
        return;
    }
    // The active window is preferred if it shows this page, otherwise the oldest one. target stays
    // null when the page is not open; the record and the tree node are made all the same.
    RVPForm* target = active_ && active_->page_key() == page_key ? active_.data() : window_of(page_key);
    show_new_element(page_key, *r, target, -1, FolderIndex(st_.Pfad_Projekt));
    // Without a toolbox there is no tool button to press, so the edit mode is set back to its
    // defaults directly.
    if (Design_Toolbox* toolbox = main_.toolbox())
        toolbox->press_tool(0);
    else
        st_.EDIT_Modus = EDIT_Modus_Typ{};
    add_tree_node(page_key, *r);
    if (target) {
        window_activated(target);
        target->surface()->setFocus();
    }
    main_.status(text(845, QStringLiteral("Funktion =  Design-Editor aktiviert")));
}

// Adds the element to each open window of the page and returns its index in w, or -1 if w is null
// or not among them. The index is taken per window because the same element can have a different
// one elsewhere.
int PageEditor::show_new_element(const QString& page_key, const PlacedElement& r, RVPForm* w, qint16 z_order,
                                 const FolderIndex& pictures)
{
    const QString picture = pictures.find(r.element.is_button() ? button_picture(r.element.id, 0) : track_picture(r.element.id));
    const QString knob = r.element.is_slider() ? pictures.find(knob_picture(r.element.id)) : QString();
    int index = -1;
    for (RVPForm* each : windows_of(page_key)) {
        const int i = each->add_element(r.element, {}, {}, z_order);
        each->load_picture(i, false, picture);
        if (r.element.is_slider())
            each->load_picture(i, true, knob);
        if (each == w)
            index = i;
    }
    return index;
}

void PageEditor::add_tree_node(const QString& page_key, const PlacedElement& r)
{
    Design_Project_Overview* tree = main_.tree();
    if (!tree)
        return;
    TreeNode n;
    // Buttons and sliders are numbered in separate files, so the kind in front keeps button 12 and
    // slider 12 apart. EDIT_Delete_Controls builds the same key to remove the node.
    n.key = r.element.slot_kind() + QString::number(r.element.id);
    n.parent = page_key;
    n.text = r.name;
    n.image = r.element.is_button() ? TreeImage::Button : (r.element.vertical() ? TreeImage::VerticalSlider : TreeImage::HorizontalSlider);
    n.tag = QString::number(r.element.id) + page_key;
    tree->add_node(n);
}

// ---- clipboard ----

void PageEditor::EDIT_Copy_Controls(RVPForm& w, bool keep_pictures)
{
    // Tested before the buffer is cleared: copying with nothing selected keeps the earlier copy.
    const QList<int> selected = w.page().selection();
    if (selected.isEmpty())
        return;
    BusyCursor busy;
    st_.Kopie_Puffer.clear();
    const FolderIndex pictures(st_.Pfad_Projekt);
    for (const int i : selected)
        st_.Kopie_Puffer.append(copy_entry(pictures, w.page().at(i), keep_pictures));
}

void PageEditor::EDIT_Paste_Controls(RVPForm& w)
{
    if (st_.Kopie_Puffer.isEmpty()) {
        beep();
        return;
    }
    const auto page = st_.Dateien.read_page(w.page_id());
    if (!page)
        return;
    const QSizeF page_twips(page->Width, page->Height);
    bool full = false;
    QStringList problems;
    {
        // The block ends before the messages below, so the wait cursor is gone when a message box
        // opens.
        BusyCursor busy;
        FolderIndex pictures(st_.Pfad_Projekt);
        // The element copied last is pasted first and takes the lowest new ID.
        for (qsizetype k = st_.Kopie_Puffer.size() - 1; k >= 0; --k) {
            const ElementResult r = paste_element(st_, st_.Kopie_Puffer[k], w.page_id(), page_twips, pictures);
            if (!r) {
                problems << r.error();
                continue;
            }
            switch (r->status) {
            case ElementStatus::Skipped: continue;
            // Noted once and reported after the loop, so that ten elements that do not fit give
            // one message, not ten.
            case ElementStatus::PageFull: full = true; continue;
            case ElementStatus::Done: break;
            }
            add_tree_node(w.page_key(), *r);
            const int i = show_new_element(w.page_key(), *r, &w, 0, pictures);
            // The pasted elements get their select boxes in the window pasted into, not in other
            // windows of the page.
            if (i >= 0)
                w.create_select_boxes(i);
            problems << r->picture_problems;
        }
    }
    if (full)
        message(page_full_text(), QMessageBox::Critical);
    report(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :"), problems);
}

// ---- deleting ----

void PageEditor::EDIT_Delete_Controls(RVPForm& w)
{
    const QList<int> selected = w.page().selection();
    if (selected.isEmpty())
        return;
    beep();
    if (PromptService::ask(&main_, text(882, QStringLiteral("Wollen Sie wirklich das/die Bedienelement(e) entfernen ?")), kDesignerCaption) != QMessageBox::Yes)
        return;
    QStringList problems;
    {
        BusyCursor busy;
        FolderIndex pictures(st_.Pfad_Projekt);
        const QString key = w.page_key();
        for (const int i : selected) {
            // A copy, because hide_element below changes the page's own entry while e is still
            // needed to find the element in the other windows.
            const EditorElement e = w.page().at(i);
            const ElementResult r = delete_element(st_, e, w.page_id(), pictures);
            if (r && r->status == ElementStatus::Skipped)
                continue;
            // Two kinds of failure: if the record is not marked as deleted, the element stays on
            // the page. If it is, a later step failed, so the element still leaves the tree and
            // the windows and the error joins the problems.
            if (!r && !element_deleted(st_.Dateien, e)) {
                problems << r.error(); // its record could not be written: it stays
                continue;
            }
            if (Design_Project_Overview* tree = main_.tree())
                tree->remove_node(e.slot_kind() + QString::number(e.id));
            // Elements are hidden, not taken out, so the remaining indices in selected stay valid.
            // That is why loops over a page test visible.
            w.hide_element(i);
            for (RVPForm* other : windows_of(key)) {
                if (other == &w)
                    continue;
                const int j = find_element(*other, e);
                if (j < 0)
                    continue;
                // Read before hiding, so the answer does not depend on what hide_element does to
                // the selection.
                const bool was_selected = other->page().at(j).selected();
                other->hide_element(j);
                if (was_selected)
                    other->EDIT_RemoveSelectBoxes();
            }
            problems << (r ? r->picture_problems : QStringList{r.error()});
        }
    }
    // Tests the pointer instead of calling tooltip(), which would create the window just to hide
    // it.
    if (tooltip_)
        tooltip_->machine().hide();
    report(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :"), problems);
}

void PageEditor::EDIT_Delete_Page(const QString& page_key, const QString& page_name)
{
    beep();
    const QString question = QStringLiteral("\"") + trim_blanks(page_name) + QStringLiteral("\" ") + text(400, QStringLiteral("wirklich löschen ?"));
    if (PromptService::ask(&main_, question, kDesignerCaption) != QMessageBox::Yes)
        return;
    PageDeleted d;
    {
        BusyCursor busy;
        if (Design_Project_Overview* tree = main_.tree())
            tree->remove_node(page_key);
        // windows_of returns a list of its own, so closing windows does not disturb the loop.
        for (RVPForm* w : windows_of(page_key))
            w->close();
        // The qualifier is needed: inside the class the plain name finds the member delete_page,
        // which takes two strings.
        d = kvl::delete_page(st_, page_id_of_key(page_key));
    }
    if (!d.result)
        message(d.result.error(), QMessageBox::Critical);
    else if (d.start_page_reset && !d.project_written)
        message(with_reason(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :   ") + st_.project_file() + QStringLiteral("   nicht gespeichert !"), d.project_written),
                QMessageBox::Critical);
    report(text(878, QStringLiteral("RVP-Projekt")) + QStringLiteral(" :"), d.picture_problems);
}

// ---- geometry, interlock, z-order ----

void PageEditor::EDIT_SaveControls_Position()
{
    RVPForm* w = active_;
    if (!w)
        return;
    const QList<int> selected = w->page().selection();
    WriteResult first_failure;
    for (const int i : selected) {
        const EditorElement& e = w->page().at(i);
        // A default WriteResult counts as success, so first_failure takes the first error and
        // later ones do not replace it.
        if (const WriteResult r = save_geometry(st_.Dateien, e); !r && first_failure)
            first_failure = r;
        // Other windows of the page show the same.
        for (RVPForm* other : windows_of(w->page_key())) {
            if (other == w)
                continue;
            const int j = find_element(*other, e);
            if (j >= 0) {
                other->set_geometry(j, e.geometry);
                other->set_knob(j, e.knob);
            }
        }
    }
    if (!first_failure)
        message(first_failure.error(), QMessageBox::Critical);
}

namespace {
// Interlocks exist between buttons only, so sliders in the selection are dropped: button 3, slider
// 5 and button 7 give the list 3, 7.
QList<qint32> selected_buttons(const RVPForm& w)
{
    QList<qint32> ids;
    for (const int i : w.page().selection()) {
        const EditorElement& e = w.page().at(i);
        if (e.visible && e.is_button())
            ids.append(e.id);
    }
    return ids;
}
} // namespace

void PageEditor::EDIT_SET_Verriegelung(RVPForm& w)
{
    WriteResult r;
    {
        BusyCursor busy;
        r = set_interlock(st_.Dateien, selected_buttons(w));
    }
    if (!r)
        message(r.error(), QMessageBox::Critical);
}

void PageEditor::EDIT_DEL_Verriegelung(RVPForm& w)
{
    WriteResult r;
    {
        BusyCursor busy;
        r = dissolve_interlock(st_.Dateien, selected_buttons(w));
    }
    if (!r)
        message(r.error(), QMessageBox::Critical);
}

void PageEditor::EDIT_Create_SelectBoxes(RVPForm& w, int element)
{
    w.create_select_boxes(element);
}

// Looks at kind and ID together, since a button and a slider can share a number. The loop runs to
// the end, so the last visible match in control order is selected; without one the selection
// stays.
void PageEditor::EDIT_SelectControl_byID(RVPForm& w, const QString& kind, qint32 id)
{
    int found = -1;
    for (int i = 0; i < w.page().count(); ++i) {
        const EditorElement& e = w.page().at(i);
        if (e.visible && e.id == id && e.slot_kind() == kind)
            found = i;
    }
    if (found >= 0)
        w.create_select_boxes(found);
}

// Counts from the page's record, not from the elements in the window; 0 without an active page.
int PageEditor::EDIT_Count_Controls()
{
    return active_ ? page_element_count(st_.Dateien, active_->page_id()) : 0;
}

void PageEditor::set_z_order(bool front)
{
    RVPForm* w = active_;
    if (!w)
        return;
    WriteResult r;
    {
        BusyCursor busy;
        for (const int i : w->page().selection()) {
            const EditorElement& e = w->page().at(i);
            // Sliders are passed over, as their z-order is not applied when a page is loaded.
            if (!e.is_button() || !st_.Dateien.Datei_Tasten().valid_id(e.id))
                continue;
            // 0 brings to the front, 1 sends to the back, the values the page loader expects. A
            // failed write is kept for the message, but the window is changed all the same.
            const WriteResult one = set_button_z_order(st_.Dateien, e.id, front ? 0 : 1);
            if (r && !one)
                r = one;
            if (front)
                w->raise_element(i);
            else
                w->lower_element(i);
        }
    }
    if (!r)
        message(r.error(), QMessageBox::Critical);
}

void PageEditor::natural_size()
{
    RVPForm* w = active_;
    if (!w)
        return;
    WriteResult r;
    {
        BusyCursor busy;
        for (const int i : w->page().selection()) {
            // A copy, because set_geometry changes the page's entry while the old knob rectangle
            // is still needed below.
            const EditorElement e = w->page().at(i);
            PanelFiles& files = st_.Dateien;
            if (!(e.is_button() ? files.Datei_Tasten() : files.Datei_Regler()).valid_id(e.id))
                continue;
            const QSize natural = w->natural_picture_size(i);
            // The top left corner stays and only the size changes. Picture sizes are in pixels,
            // records in twips: at 15 twips per pixel, 40 x 30 pixels become 600 x 450.
            QRectF g(e.geometry.topLeft(), QSizeF(pixels_to_twips(natural.width()), pixels_to_twips(natural.height())));
            const WriteResult one = set_element_size(files, e, g.size());
            if (r && !one)
                r = one;
            w->set_geometry(i, g);
            if (e.is_slider()) {
                QRectF knob = e.knob;
                // The knob fills the track crosswise and takes 1/6.1 of its length: on a vertical
                // track 1220 twips high it becomes 200 high. setSize leaves the knob's top left
                // corner where it was.
                if (e.vertical())
                    knob.setSize(QSizeF(g.width(), g.height() / 6.1));
                else
                    knob.setSize(QSizeF(g.width() / 6.1, g.height()));
                w->set_knob(i, knob);
            }
        }
    }
    if (!r)
        message(r.error(), QMessageBox::Critical);
}

} // namespace kvl

/*
 * Keeps the elements of one editor page, their selection and the gestures that move and resize
 * them. Elements are addressed by their place in elements_, which only grows, so a place stays
 * valid. The selection is held twice: sets_ lists the places in the order of selecting, and
 * handle_set in each element is its position there, counted from 1. A press records the grab point
 * and raises the flags, moves and resizes run only while their flag is up, and each of them ends
 * in snap.
 */
#include "designer/core/editor_page.h"

namespace kvl {

QString EditorElement::slot_kind() const
{
    return is_button() ? QStringLiteral("BU") : QStringLiteral("LE");
}

EditorPage::EditorPage(bool* raster_pause)
    : raster_pause_(raster_pause ? raster_pause : &own_pause_)
{
}

int EditorPage::add(EditorElement e)
{
    // Counted before the element is appended, so the first button gets 1. Hidden elements count
    // too, so their indexes are not given out again.
    e.array_index = array_count(e.kind);
    e.handle_set = 0;
    elements_.push_back(e);
    return count() - 1;
}

int EditorPage::array_count(ElementKind kind) const
{
    int n = 1; // the template
    for (const EditorElement& e : elements_) {
        if (e.kind == kind)
            ++n;
    }
    return n;
}

int EditorPage::find(ElementKind kind, qint32 id) const
{
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        const EditorElement& e = elements_[size_t(i)];
        if (e.visible && e.kind == kind && e.id == id)
            found = i;
    }
    return found;
}

// A hidden element keeps its index but is not found by it: the result is then -1.
int EditorPage::find_index(ElementKind kind, int array_index) const
{
    for (int i = 0; i < count(); ++i) {
        const EditorElement& e = elements_[size_t(i)];
        if (e.visible && e.kind == kind && e.array_index == array_index)
            return i;
    }
    return -1;
}

int EditorPage::visible_count() const
{
    int n = 0;
    for (const EditorElement& e : elements_) {
        if (e.visible)
            ++n;
    }
    return n;
}

void EditorPage::knob_to_corner(int i)
{
    EditorElement& e = at(i);
    if (e.is_slider())
        e.knob.moveTo(e.geometry.topLeft());
}

void EditorPage::knob_after_resize(int i)
{
    EditorElement& e = at(i);
    if (!e.is_slider())
        return;
    const QRectF& g = e.geometry;
    // A track 610 twips high gets a knob 100 twips high at its top.
    if (e.vertical())
        e.knob = QRectF(g.left(), g.top(), g.width(), g.height() / 6.1);
    else
        e.knob = QRectF(g.left(), g.top(), g.width() / 6.1, g.height());
}

QList<int> EditorPage::selection() const
{
    QList<int> out;
    for (int i = 0; i < count(); ++i) {
        if (elements_[size_t(i)].selected())
            out.append(i);
    }
    return out;
}

int EditorPage::element_of_set(int k) const
{
    if (k < 1 || k > selection_count())
        return -1;
    return sets_[size_t(k - 1)];
}

void EditorPage::create_handles(int i)
{
    // Skipping a selected element keeps it from appearing twice in sets_, which would break the
    // match with handle_set.
    if (i < 0 || i >= count() || at(i).selected())
        return;
    sets_.push_back(i);
    at(i).handle_set = selection_count();
}

void EditorPage::select_press(int i, bool add, QPointF grab)
{
    if (i < 0 || i >= count())
        return;
    // Pressing an element that is already selected keeps the whole selection, so a group can be
    // dragged by one of its members. Clearing also resets Greif_Element, so it has to come before
    // the next assignment.
    if (!at(i).selected() && !add)
        clear_selection();
    Greif_Element = i;
    create_handles(i);
    snap();
    Auswahl_aktiv = true;
    Verschieben_aktiv = true;
    Greifpunkt = QPointF(round_half_even(grab.x()), round_half_even(grab.y()));
}

void EditorPage::clear_selection()
{
    // sets_ tells which elements carry a handle set, so it is emptied only after they are reset.
    for (const int i : sets_)
        at(i).handle_set = 0;
    sets_.clear();
    Auswahl_aktiv = false;
    Greif_Element = -1;
}

void EditorPage::band_select(const Band& band)
{
    for (int i = 0; i < count(); ++i) {
        const EditorElement& e = at(i);
        // The band only adds: elements selected before keep their handle sets and numbers.
        if (e.visible && !e.selected() && corner_in_band(band, e.geometry.topLeft()))
            create_handles(i);
    }
    snap();
    Auswahl_aktiv = true;
}

bool EditorPage::move_selection(QPointF pointer)
{
    if (!Verschieben_aktiv)
        return false;
    // The pointer is measured inside the pressed element, so the grab point stays fixed during the
    // drag. Grabbed at 100 with the pointer now at 130, the step is 30; once the element has
    // followed, the difference is back to 0.
    const double dx = pointer.x() - Greifpunkt.x();
    const double dy = pointer.y() - Greifpunkt.y();
    for (int i = 0; i < count(); ++i) {
        EditorElement& e = at(i);
        if (!e.selected())
            continue;
        e.geometry = moved_element(e.geometry, dx, dy, page_, tpp_);
        knob_to_corner(i);
    }
    snap();
    return true;
}

bool EditorPage::resize_selection(Handle h, int k, int mx, int my, std::optional<SizeLabel>* label)
{
    if (!Groesse_aendern_aktiv)
        return false;
    for (int i = 0; i < count(); ++i) {
        EditorElement& e = at(i);
        if (!e.selected())
            continue;
        e.geometry = resized_element(e.geometry, h, mx, my, page_, tpp_);
        knob_after_resize(i);
        // snap covers the whole selection and runs once per selected element here, so a set pause
        // flag spares an element only in the first of these runs.
        snap();
    }
    if (label) {
        // Reset first, so the caller gets nullopt unless exactly one element is selected and set k
        // exists.
        label->reset();
        const int dragged = element_of_set(k);
        if (selection_count() == 1 && dragged >= 0) {
            const QRectF& g = at(dragged).geometry;
            *label = SizeLabel{size_label_text(g, tpp_), handle_rects(g)[size_t(h)]};
        }
    }
    return true;
}

bool EditorPage::key_move(int qt_key, bool ctrl, bool shift, std::optional<SizeLabel>* label)
{
    if (selection_count() < 1)
        return false;
    const QList<KeyStep> steps = key_move_steps(qt_key, ctrl, shift);
    if (steps.isEmpty())
        return false;
    // resize_selection refuses to work while this flag is down, so it is raised just for the key
    // steps.
    Groesse_aendern_aktiv = true;
    for (const KeyStep& s : steps)
        resize_selection(s.handle, 1, s.sign * raster_, s.sign * raster_, label);
    Groesse_aendern_aktiv = false;
    return true;
}

void EditorPage::snap()
{
    for (int i = 0; i < count(); ++i) {
        EditorElement& e = at(i);
        if (!e.selected())
            continue;
        // The flag is cleared at the first selected element, so the ones after it snap. With
        // nothing selected it stays set for a later call.
        if (!*raster_pause_) {
            e.geometry.moveTopLeft(snapped_corner(e.geometry.topLeft(), raster_, tpp_));
            knob_to_corner(i);
        }
        *raster_pause_ = false;
    }
}

} // namespace kvl

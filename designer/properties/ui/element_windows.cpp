/*
 * Links the property dialogs to the open editor windows of a page. The two show functions take
 * their windows from editor_windows_of_page() and bring a changed element up to date in each one
 * that holds it. They change what the windows show and write no record.
 */
#include "designer/properties/ui/element_windows.h"

#include "designer/core/pandrel_state.h"
#include "designer/core/ui/page_window.h"
#include "designer/core/ui/page_window_updates.h"

namespace kvl {

QList<RVPForm*> editor_windows_of_page(PandrelState& st, qint32 page_id)
{
    QList<RVPForm*> out;
    // The window key needs the page's kind, which comes from its record; if that cannot be read,
    // the list stays empty and the show functions do nothing.
    const auto page = st.Dateien.read_page(page_id);
    if (!page)
        return out;
    for (QMdiSubWindow* w : page_windows_of(page_key(page->Kind, page_id)))
        if (auto* form = qobject_cast<RVPForm*>(w); form && !form->closing())
            out.append(form);
    return out;
}

std::optional<SelectedElement> first_selected_element(QMdiSubWindow* window)
{
    // The cast gives null for a null pointer as well as for another kind of window, so both end in
    // nullopt.
    auto* w = qobject_cast<RVPForm*>(window);
    if (!w)
        return std::nullopt;
    const QList<int> selected = w->page().selection();
    if (selected.isEmpty())
        return std::nullopt;
    const EditorElement& e = w->page().at(selected.first());
    return SelectedElement{e.slot_kind(), e.id};
}

void show_button_change(PandrelState& st, qint32 page_id, qint32 id, const QRectF& twips, const QString& picture_file)
{
    for (RVPForm* w : editor_windows_of_page(st, page_id)) {
        // Looked up per window, as the index belongs to that window's page; a negative one means
        // the button is not there.
        const int i = w->page().find(ElementKind::Button, id);
        if (i < 0)
            continue;
        w->set_geometry(i, twips);
        if (!picture_file.isEmpty())
            w->load_picture(i, false, picture_file);
    }
}

void show_slider_change(PandrelState& st, qint32 page_id, qint32 id, bool vertical, const QRectF& track,
                        const QRectF& knob, const QString& track_file, const QString& knob_file)
{
    // The kind is part of the lookup, so `vertical` must match the slider as placed.
    const ElementKind kind = vertical ? ElementKind::VerticalSlider : ElementKind::HorizontalSlider;
    for (RVPForm* w : editor_windows_of_page(st, page_id)) {
        const int i = w->page().find(kind, id);
        if (i < 0)
            continue;
        w->set_geometry(i, track);
        w->set_knob(i, knob);
        if (!track_file.isEmpty())
            w->load_picture(i, false, track_file);
        if (!knob_file.isEmpty())
            w->load_picture(i, true, knob_file);
    }
}

} // namespace kvl

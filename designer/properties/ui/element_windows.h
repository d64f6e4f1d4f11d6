#pragma once
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QMdiSubWindow;

namespace kvl {

struct PandrelState;
class RVPForm;

// The element dialogs reach the controls of an element on the open page editor windows by the
// page key and the element ID (window registry), never through "the active window".

// The editor windows showing the page with this ID, in load order.
QList<RVPForm*> editor_windows_of_page(PandrelState& st, qint32 page_id);

// The first selected element of an editor window in control order: its slot kind ("BU" or
// "LE") and ID; none when the window is no editor window or nothing is selected.
struct SelectedElement {
    QString kind;
    qint32 id = 0;
};
std::optional<SelectedElement> first_selected_element(QMdiSubWindow* window);

// A button's new geometry (twips) and the picture file it shows, which each window decodes at the
// size it shows it ("": the picture stays).
void show_button_change(PandrelState& st, qint32 page_id, qint32 id, const QRectF& twips, const QString& picture_file);

// A slider's track and knob (twips) and the picture files they show, which each window decodes
// at the size it shows them ("": the picture stays).
void show_slider_change(PandrelState& st, qint32 page_id, qint32 id, bool vertical, const QRectF& track,
                        const QRectF& knob, const QString& track_file, const QString& knob_file);

} // namespace kvl

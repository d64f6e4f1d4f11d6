#pragma once
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "designer/core/page_geometry.h"

namespace kvl {

enum class ElementKind { Button,
                         HorizontalSlider,
                         VerticalSlider };

// One element of a page editor window: a button, or a slider's track with its knob.
struct EditorElement {
    ElementKind kind = ElementKind::Button;
    qint32 id = 0;       // the record ID (the control's Tag)
    int array_index = 0; // index in its control array, 1 up; a track and its knob share it
    QRectF geometry;     // twips: the button or the track
    QRectF knob;         // twips: the knob of a slider
    bool visible = true; // hidden elements were deleted or removed on this window
    int handle_set = 0;  // the handle set round a selected element; 0 = not selected

    bool selected() const { return handle_set > 0; }
    bool is_button() const { return kind == ElementKind::Button; }
    bool is_slider() const { return !is_button(); }
    bool vertical() const { return kind == ElementKind::VerticalSlider; }
    // "BU" or "LE", the kind of its page slot.
    QString slot_kind() const;
};

// The elements of one page editor window in control order, their selection and the
// mouse and key gestures on them. Knows nothing of widgets or files: the window shows it.
class EditorPage {
public:
    // raster_pause: the program-wide Raster_aussetzen (the page's own flag when null).
    explicit EditorPage(bool* raster_pause = nullptr);

    // The page's client area in pixels: the limits of moves and resizes.
    void set_page_size(QSize pixels) { page_ = pixels; }
    QSize page_size() const { return page_; }
    // The grid step (Raster_Pixel; below 1 counts as 1).
    void set_raster(int raster_pixel) { raster_ = raster_pixels(raster_pixel); }
    int raster() const { return raster_; }
    TwipsPerPixel tpp() const { return tpp_; }
    bool& raster_pause() { return *raster_pause_; }

    // --- elements, in control order ---
    // Appends an element at the next index of its array; returns its place in control order.
    int add(EditorElement e);
    int count() const { return int(elements_.size()); }
    const EditorElement& at(int i) const { return elements_[size_t(i)]; }
    EditorElement& at(int i) { return elements_[size_t(i)]; }
    // The count of an array, its template included: the index the next element of that kind takes.
    int array_count(ElementKind kind) const;
    // The visible element of that kind and ID; the last one in control order wins; -1 when none.
    int find(ElementKind kind, qint32 id) const;
    // The visible element with that array index; -1 when none.
    int find_index(ElementKind kind, int array_index) const;
    // Visible element controls.
    int visible_count() const;
    // The knob at the track's top-left corner (after a move or snap); after a resize also with
    // the length of a sixth of the track (1/6.1).
    void knob_to_corner(int i);
    void knob_after_resize(int i);

    // --- selection ---
    int selection_count() const { return int(sets_.size()); }
    // The selected elements in control order.
    QList<int> selection() const;
    // The element of handle set k (1 up); -1 when there is no such set.
    int element_of_set(int k) const;
    // EDIT_Create_SelectBoxes: a new handle set round element i (no snap). Selected elements keep theirs.
    void create_handles(int i);
    // EDIT_SelectControls: a selecting press on element i at `grab` (twips inside it); `add`
    // when Shift, Ctrl or Alt is held.
    void select_press(int i, bool add, QPointF grab);
    // EDIT_RemoveSelectBoxes.
    void clear_selection();
    // EDIT_FormLine_SelectControls: the elements whose top-left corner lies in the band.
    void band_select(const Band& band);
    // EDIT_MoveSelectControls: the pointer at `pointer` (twips inside the pressed element).
    // False when no move is running.
    bool move_selection(QPointF pointer);
    // One resize step of handle h of set k, the pointer mx, my pixels inside the handle; false
    // when no resize is running. `label` receives the size label to show (exactly one element
    // selected) or nullopt (hide it).
    struct SizeLabel {
        QString text;
        QRectF handle; // the dragged handle after the step, twips
    };
    bool resize_selection(Handle h, int k, int mx, int my, std::optional<SizeLabel>* label = nullptr);
    // Ctrl/Shift + arrow: resize steps of handle set 1 by the grid step; false when nothing ran
    // (no selection). The label of the last step is returned through `label`.
    bool key_move(int qt_key, bool ctrl, bool shift, std::optional<SizeLabel>* label = nullptr);
    // EDIT_Raster_ausrichten: snaps every selected element (but the first one while
    // Raster_aussetzen is set, which it then clears).
    void snap();

    // Window state of the gestures.
    bool Auswahl_aktiv = false;
    bool Verschieben_aktiv = false;
    bool Groesse_aendern_aktiv = false;
    bool Rahmen_aktiv = false;
    int Greif_Element = -1;
    QPointF Greifpunkt;
    QPoint Rahmen_Start, Rahmen_Ende; // whole twips

private:
    std::vector<EditorElement> elements_;
    std::vector<int> sets_; // handle set k = sets_[k - 1]
    QSize page_;
    int raster_ = 1;
    TwipsPerPixel tpp_;
    bool own_pause_ = false;
    bool* raster_pause_;
};

} // namespace kvl

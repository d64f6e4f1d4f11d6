#pragma once
#include "designer/core/ui/page_window_updates.h"
#include <QColor>
#include <QImage>
#include <QMdiSubWindow>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "designer/core/editor_page.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_records.h"

class QLabel;
class QRubberBand;

namespace kvl {

class ElementPictureWidget;
class PageEditor;
class RVPForm;

namespace page_window_detail {
class Surface;
class ElementView;
class HandleLayer;
} // namespace page_window_detail

// What operating the elements adds to a page editor window (the operating and simulation
// part plugs in here): press, move and release on buttons, tracks and knobs in modes 4 and 5,
// and pointer moves over buttons and tracks in modes 0 to 3 (the tool tips).
class PageElementHook {
public:
    virtual ~PageElementHook() = default;
    enum class Part { Body, // the button or the track
                      Knob };
    virtual void hover(RVPForm& w, int element, QPointF twips) = 0;
    virtual void press(RVPForm& w, int element, Part part, Qt::MouseButton button, QPointF twips) = 0;
    virtual void move(RVPForm& w, int element, Part part, Qt::MouseButtons held, QPointF twips) = 0;
    virtual void release(RVPForm& w, int element, Part part, Qt::MouseButton button, QPointF twips) = 0;
};

// The page editor window: one page with its background and its elements inside the main
// window. Its surface carries the Tag "RVPForm" and the page key in "DatSatzNo"; the elements
// are widgets in an explicit list in control order (EditorPage), the selection is the model's.
class RVPForm : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit RVPForm(PageEditor& editor, QWidget* parent = nullptr);
    ~RVPForm() override;

    // --- filling (Seite_im_Editor_oeffnen, creation and paste) ---
    // Caption, key, back colour, background picture and the client size of the page.
    void set_page(const SEITE_Typ& page, const QImage& background);
    // The page dialog's changes: caption, client size, back colour and picture.
    void apply_page_change(const PageWindowChange& change);
    // A popup's new client size (its positioning dialog).
    void set_inner_size(const QSize& inner);
    QString page_key() const { return key_; }
    qint32 page_id() const;
    QColor back_color() const { return back_; }
    const QImage& background() const { return background_; }
    // The size the page picture is shown at: its own (it may be held smaller).
    QSize background_size() const { return background_own_; }
    // The part of the background the decoded picture covers (cut by the page), at its own scale.
    QSize background_covers() const { return background_covers_; }
    // Adds an element with its pictures (null: the template's) in front of (z 0) or behind (z 1)
    // the others, or where it is made (any other z); a knob always in front. Returns its place
    // in control order.
    int add_element(const EditorElement& e, const QImage& picture, const QImage& knob_picture, qint16 z_order);
    // The picture of a button or track, or a knob's; a null image leaves the picture as it is.
    void set_picture(int i, const QImage& picture);
    void set_knob_picture(int i, const QImage& picture);
    // The picture shown (the template's when the element has none of its own).
    QImage shown_picture(int i) const;
    QImage shown_knob_picture(int i) const;
    // The own size of the picture shown (its file's, or the template's).
    QSize natural_picture_size(int i) const;

    // The project pictures the window holds, within the page's budget. Keys: the page picture,
    // an element's body and its knob.
    PagePictures& pictures() { return *pictures_; }
    const PagePictures& pictures() const { return *pictures_; }
    // Opening: the page picture and the elements' pictures (paths in the project folder) join the
    // pictures that share the budget; then finish() with what to do with those left out.
    void want_background(const QString& path);
    void want_picture(int i, bool knob, const QString& path);
    // One picture in place of an element's, at the size it is shown.
    void load_picture(int i, bool knob, const QString& path);
    static constexpr int kBackgroundKey = -1;
    static int body_key(int i) { return 2 * i; }
    static int knob_key(int i) { return 2 * i + 1; }
    // Geometry from outside (other windows of the page, the setters): element and knob.
    void set_geometry(int i, const QRectF& twips);
    void set_knob(int i, const QRectF& twips);
    void hide_element(int i);
    void raise_element(int i);
    void lower_element(int i);

    EditorPage& page() { return model_; }
    const EditorPage& page() const { return model_; }

    // --- operations of the window ---
    void EDIT_SelectControls(int i, Qt::KeyboardModifiers shift, QPointF twips);
    void EDIT_RemoveSelectBoxes();
    void EDIT_FormLine_SelectControls();
    void EDIT_MoveSelectControls(QPointF twips);
    void EDIT_Copy_BgrdPic_behind_toClipboard();
    void EDIT_Action_RemoveBedElement();
    // A handle set round element i (EDIT_Create_SelectBoxes).
    void create_select_boxes(int i);
    // Shows the model's selection: elements' places, handles, pointers.
    void show_selection();
    // The part of the page picture (back colour and background) at a rectangle (pixels).
    QImage page_region(const QRect& pixels) const;
    // The whole page background (Ctrl+C without a selection).
    QImage page_picture() const;
    // Help context: 15 standard page, 17 popup.
    int help_context() const;
    // Closed and about to go (the window lookups skip it).
    bool closing() const { return closing_; }

    // --- parts for tests ---
    QWidget* surface() const;
    QWidget* element_widget(int i) const;
    QWidget* knob_widget(int i) const;
    // Handle h of set k (1 up) in the page's pixels; an empty rectangle when the set is not shown.
    QRect handle_rect(int set, Handle h) const;
    QLabel* SizerLabel() const { return sizer_; }
    QRubberBand* rubber_band() const { return band_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend class page_window_detail::Surface;
    friend class page_window_detail::ElementView;
    friend class page_window_detail::HandleLayer;

    struct View {
        page_window_detail::ElementView* body = nullptr;
        page_window_detail::ElementView* knob = nullptr;
        bool pointer_selected = false;
    };

    void surface_press(QMouseEvent* e);
    void surface_move(QMouseEvent* e);
    void surface_release(QMouseEvent* e);
    void element_press(int i, bool knob, QMouseEvent* e);
    void element_move(int i, bool knob, QMouseEvent* e);
    void element_release(int i, bool knob, QMouseEvent* e);
    // The handles are drawn on one layer over the page; the page and the elements under them
    // hand them the mouse. These return true when a handle took the event.
    struct HandleHit {
        int set = 0;
        Handle handle = Handle::NW;
    };
    std::optional<HandleHit> handle_at(QPoint page) const;
    bool handle_mouse(QWidget* receiver, QMouseEvent* e, QPoint page);
    void handle_press();
    void handle_move(const HandleHit& hit, QPoint page);
    void handle_release();
    void restore_cursor(QWidget* receiver);
    void key_press(QKeyEvent* e);
    void key_release(QKeyEvent* e);
    void focus_lost(Qt::FocusReason reason);

    void place_body(int i);
    void show_size_label(const std::optional<EditorPage::SizeLabel>& label, Handle h);
    void hide_size_label();
    void raise_layer();
    int mode() const;

    PageEditor& editor_;
    EditorPage model_;
    page_window_detail::Surface* surface_ = nullptr;
    std::vector<View> views_;
    page_window_detail::HandleLayer* layer_ = nullptr;
    std::vector<std::array<QRect, kHandleCount>> handle_px_; // the shown sets, set k at k - 1
    std::optional<HandleHit> grabbed_;                       // the handle held with the mouse
    QWidget* cursor_owner_ = nullptr;                        // shows a handle's pointer now
    QLabel* sizer_ = nullptr;
    QRubberBand* band_ = nullptr;
    QString key_;
    QColor back_;
    QImage background_;
    QSize background_own_;
    QSize background_covers_;
    QString background_path_; // the file the background is decoded from, cut to the page
    QSize background_asked_;  // the page size it was last cut to
    void recut_background();
    // The view that shows the picture of a key of pictures_ (none for the page picture).
    ElementPictureWidget* picture_view(int key) const;
    std::unique_ptr<PagePictures> pictures_;
    bool layer_on_top_ = true;
    bool busy_ = false; // a move handler is running
    bool closing_ = false;
};

} // namespace kvl

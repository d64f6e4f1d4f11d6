/*
 * Shows one page of the editor in an MDI sub-window and turns mouse, key and focus events into
 * changes of the page model. The page surface and the element views forward their events to
 * RVPForm, which offers mouse events to the resize handles first and then acts by the editing
 * mode. The model keeps geometry in twips and the widgets use pixels; views_ runs parallel to the
 * model's elements, so one index serves both. After the model's selection or a selected element's
 * geometry changes, show_selection() brings widgets, cursors and handles back in line. Moves and
 * resizes stay in the window until the mouse or key is released, when the PageEditor is called to
 * save them.
 */
#include "designer/core/ui/page_window.h"
#include "common/ui/clipboard_picture.h"

#include "common/language.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/element_pictures.h"
#include "designer/core/ui/element_picture_widget.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window_pictures.h"
#include "designer/core/ui/page_windows.h"
#include "platform/sound.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace kvl {

namespace {

QRect pixels(const QRectF& twips)
{
    // Position and size are converted separately, so the right and bottom edges follow from the
    // rounded size and not from the converted edge itself.
    return QRect(twips_to_pixels(twips.left()), twips_to_pixels(twips.top()), twips_to_pixels(twips.width()),
                 twips_to_pixels(twips.height()));
}

QPointF twips(const QPointF& pixels)
{
    // The result keeps its fractions; callers that need whole twips pass each coordinate through
    // whole().
    return pixels * double(kTwipsPerPixel);
}

int whole(double v)
{
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    return int(round_half_even(v));
}

Qt::CursorShape handle_cursor(Handle h)
{
    // Opposite handles share a pointer shape, because dragging either one moves along the same
    // axis or diagonal.
    switch (h) {
    case Handle::N:
    case Handle::S: return Qt::SizeVerCursor;
    case Handle::W:
    case Handle::O: return Qt::SizeHorCursor;
    case Handle::NW:
    case Handle::SO: return Qt::SizeFDiagCursor;
    case Handle::NO:
    case Handle::SW: return Qt::SizeBDiagCursor;
    }
    // Reached only by a value outside the cases above. Leaving out a default case lets the
    // compiler warn when an enumerator is not handled.
    return Qt::ArrowCursor;
}

// A move handler that is already running drops the nested event.
class Guard {
public:
    // The old flag value is read before the body sets it, so the outer guard counts as entered and
    // a nested one does not.
    explicit Guard(bool& flag)
        : flag_(flag), entered_(!flag) { flag_ = true; }
    ~Guard()
    {
        // Only the guard that set the flag clears it. A nested guard clearing it would let further
        // events in while the outer handler still runs.
        if (entered_)
            flag_ = false;
    }
    bool entered() const { return entered_; }

private:
    // A reference to the window's own flag, which has to outlive the guard.
    bool& flag_;
    bool entered_;
};

} // namespace

namespace page_window_detail {

// The page: back colour and the background picture at its own size.
class Surface : public QWidget {
public:
    explicit Surface(RVPForm& form)
        : form_(form)
    {
        setProperty("Tag", kPageWindowTag);
        // The surface is the page's only focus holder, as the element views refuse focus, so keys
        // arrive here whatever was clicked.
        setFocusPolicy(Qt::StrongFocus);
        // Moves must arrive without a pressed button too, for the position display and the pointer
        // shape over handles.
        setMouseTracking(true);
        // Qt does not erase an opaque widget before painting, so paintEvent has to fill the whole
        // exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        // The image is drawn scaled to the size it stands for, which can differ from its own pixel
        // count. What it does not cover keeps the back colour.
        p.fillRect(e->rect(), form_.back_color());
        if (!form_.background().isNull())
            p.drawImage(QRect(QPoint(0, 0), form_.background_covers()), form_.background());
    }
    void mousePressEvent(QMouseEvent* e) override { form_.surface_press(e); }
    void mouseMoveEvent(QMouseEvent* e) override { form_.surface_move(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { form_.surface_release(e); }
    void keyPressEvent(QKeyEvent* e) override { form_.key_press(e); }
    void keyReleaseEvent(QKeyEvent* e) override { form_.key_release(e); }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        // The reason is passed on because it decides whether the selection survives.
        form_.focus_lost(e->reason());
    }
    bool focusNextPrevChild(bool) override { return false; } // Tab stays a key of the page

private:
    RVPForm& form_;
};

// A button, a track or a knob: its picture, the mouse forwarded to the window.
class ElementView : public ElementPictureWidget {
public:
    // The index is fixed for the view's life. That works because removed elements are only hidden
    // and never taken out of the lists.
    ElementView(RVPForm& form, QWidget* parent, int index, bool knob)
        : ElementPictureWidget(parent), form_(form), index_(index), knob_(knob)
    {
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { form_.element_press(index_, knob_, e); }
    void mouseMoveEvent(QMouseEvent* e) override { form_.element_move(index_, knob_, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { form_.element_release(index_, knob_, e); }

private:
    RVPForm& form_;
    int index_;
    bool knob_;
};

// The handle sets of the selection, drawn over the page. The mouse passes through to the page
// and the elements, which hand it to the handle under it.
class HandleLayer : public QWidget {
public:
    HandleLayer(RVPForm& form, QWidget* parent)
        : QWidget(parent), form_(form)
    {
        setProperty("Tag", QStringLiteral("SelectBox"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a background of its own the layer leaves the page and elements visible between
        // the handles.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const QRect dirty = e->rect();
        for (const auto& set : form_.handle_px_) {
            for (const QRect& r : set) {
                // Handles outside the exposed area are skipped, which keeps repaints short when
                // many elements are selected.
                if (!r.intersects(dirty))
                    continue;
                p.fillRect(r, Qt::black);
                // Shrinking by one pixel on each side leaves the black fill as a border: a 7 by 7
                // handle would get a 5 by 5 core.
                p.fillRect(r.adjusted(1, 1, -1, -1), QColor(0x00, 0x00, 0x80));
            }
        }
    }

private:
    RVPForm& form_;
};

} // namespace page_window_detail

using page_window_detail::ElementView;
using page_window_detail::HandleLayer;
using page_window_detail::Surface;

// The model gets the address of the grid pause flag in the shared editor state. Setting the flag
// there therefore reaches the model without a call, and all windows of this editor share it.
RVPForm::RVPForm(PageEditor& editor, QWidget* parent)
    : QMdiSubWindow(parent), editor_(editor), model_(&editor.state().Editor.Raster_aussetzen)
{
    // An accepted close deletes the window, so holders of a pointer to it must let go in
    // window_closing().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("leere Seite 00"));
    back_ = color_from_vb(0xE7E7E7);
    surface_ = new Surface(*this);
    setWidget(surface_);
    sizer_ = new QLabel(surface_);
    sizer_->setProperty("Tag", QStringLiteral("SelectBox"));
    sizer_->setFrameStyle(QFrame::Box | QFrame::Plain);
    sizer_->setAutoFillBackground(true);
    QPalette pal = sizer_->palette();
    // VB colours carry red in the lowest byte, so this is red 255, green 255, blue 192, a pale
    // yellow.
    pal.setColor(QPalette::Window, color_from_vb(0xC0FFFF));
    pal.setColor(QPalette::WindowText, Qt::black);
    sizer_->setPalette(pal);
    sizer_->hide();
    layer_ = new HandleLayer(*this, surface_);
    layer_->show();
    band_ = new QRubberBand(QRubberBand::Rectangle, surface_);
    band_->hide();
    // Sets the stacking order that raise_layer() keeps later: handle layer, then selection band,
    // then size label on top.
    sizer_->raise();
    // A provisional size that holds until set_page() brings the page's own.
    set_page_window_inner_size(this, QSize(twips_to_pixels(4665), twips_to_pixels(3990)));
    model_.set_raster(editor_.state().Optionen.Raster_Pixel);
    // The page picture is recut after a decode: the page may have grown while it decoded.
    hook_up_page_pictures(this, pictures_, editor.state().pictures,
                          {background_, background_own_, background_covers_, surface_},
                          {[this](int key) { return picture_view(key); },
                           [this](int key) { return element_template_of(model_, key); }},
                          [this] { recut_background(); });
}

ElementPictureWidget* RVPForm::picture_view(int key) const
{
    return element_view_of(views_, key);
}

RVPForm::~RVPForm()
{
    // Deleted outright (not closed): the page surface and the elements go first, while the
    // window is whole. QMdiSubWindow's destructor would otherwise move the focus away from a
    // focused surface whose window has already been taken apart. The editor may be gone by now
    // (the main window deletes what is left open): it is not called.
    closing_ = true;
    pictures_.reset(); // nothing decoded arrives any more
    views_.clear();
    cursor_owner_ = nullptr;
    layer_ = nullptr;
    sizer_ = nullptr;
    band_ = nullptr;
    delete surface_; // with its children
    surface_ = nullptr;
}

qint32 RVPForm::page_id() const
{
    return page_id_of_key(key_);
}

void RVPForm::set_page(const SEITE_Typ& page, const QImage& background)
{
    key_ = page.key();
    surface_->setProperty(kPageKeyProperty, key_);
    setWindowTitle(page.Name + QStringLiteral(" (ID=") + QString::number(page.ID) + QLatin1Char(')'));
    // The stored colour is a floating value. It is rounded and cut to its low 24 bits, so -1 would
    // become 0xFFFFFF.
    back_ = color_from_vb(quint32(qint64(round_half_even(page.BackColor)) & 0xFFFFFF));
    background_ = background.isNull() ? QImage() : background.convertToFormat(QImage::Format_RGB32);
    // Both sizes equal the image here, since it arrives whole. They differ only for a picture that
    // was decoded reduced or cut.
    background_own_ = background_.size();
    background_covers_ = background_.size();
    pictures_->hold(kBackgroundKey, background_);
    // Comes after the background fields are set, because it ends in recut_background(), which
    // reads them. Negative page sizes become 0.
    set_inner_size(QSize(std::max(0, twips_to_pixels(page.Width)), std::max(0, twips_to_pixels(page.Height))));
}

void RVPForm::apply_page_change(const PageWindowChange& change)
{
    setWindowTitle(change.caption);
    back_ = change.back_colour;
    // Set with an image shows that image at once; Set with only a path has to wait for the
    // decoder.
    const bool from_file = change.picture == PageWindowChange::Picture::Set && change.image.isNull()
        && !change.path.isEmpty();
    if (change.picture == PageWindowChange::Picture::Set)
        background_ = change.image.isNull() ? QImage() : change.image.convertToFormat(QImage::Format_RGB32);
    else if (change.picture == PageWindowChange::Picture::Clear)
        background_ = QImage();
    // Keep leaves path and sizes alone, so a later enlargement can still decode the old file
    // again. A picture handed over as an image clears the path, which switches that off.
    if (change.picture != PageWindowChange::Picture::Keep) {
        background_path_ = from_file ? change.path : QString();
        background_own_ = background_.size();
        background_covers_ = background_.size();
        pictures_->hold(kBackgroundKey, background_);
    }
    // For a picture from a file the background is still null at this point, so the recut inside
    // this call does nothing and the load below is the only request.
    set_inner_size(change.inner);
    if (from_file) { // decoded cut to the page, away from the window thread
        background_asked_ = model_.page_size();
        pictures_->load(kBackgroundKey, change.path, QSize(), background_asked_);
    }
}

void RVPForm::set_inner_size(const QSize& inner)
{
    // The model has to know the new size first, as recut_background() compares against it.
    model_.set_page_size(inner);
    set_page_window_inner_size(this, inner);
    layer_->setGeometry(QRect(QPoint(0, 0), inner));
    surface_->update();
    recut_background();
}

// A background cut to a smaller page than the page is now is decoded again, cut to its size.
void RVPForm::recut_background()
{
    const QSize page = model_.page_size();
    // A dimension counts as grown only when the file has more to give. With a page 800 wide and a
    // picture covering 600, a file 1000 wide is decoded again, but one 600 wide is not.
    const auto grown = [](int page, int covers, int own) { return page > covers && own > covers; };
    // A null background means that no picture is there yet or that there is none. If one is still
    // being decoded, the constructor's callback runs this check again afterwards.
    if (background_.isNull() || background_path_.isEmpty() || page == background_asked_
        || !(grown(page.width(), background_covers_.width(), background_own_.width())
             || grown(page.height(), background_covers_.height(), background_own_.height())))
        return;
    // Noted before the request, so that the check after the decode finds the same size and does
    // not ask again without end.
    background_asked_ = page;
    pictures_->load(kBackgroundKey, background_path_, QSize(), page);
}

int RVPForm::help_context() const
{
    return key_.startsWith(QLatin1String("PA")) ? 15 : 17;
}

int RVPForm::mode() const
{
    // Mode 0 selects, moves and resizes. Modes 1, 2 and 3 create a button, a vertical or a
    // horizontal slider on a page click. From 4 up, presses on elements go to the element hook.
    return editor_.state().EDIT_Modus.Action;
}

QWidget* RVPForm::surface() const
{
    return surface_;
}

QWidget* RVPForm::element_widget(int i) const
{
    // Null for an index out of range, which other methods here use as their range check.
    return i >= 0 && i < int(views_.size()) ? views_[size_t(i)].body : nullptr;
}

QWidget* RVPForm::knob_widget(int i) const
{
    // Null also for an element without a knob, so this answers both whether the index is valid and
    // whether a knob exists.
    return i >= 0 && i < int(views_.size()) ? views_[size_t(i)].knob : nullptr;
}

QRect RVPForm::handle_rect(int set, Handle h) const
{
    // Handle sets count from 1, so set 1 lies in slot 0. Any other number gives an empty
    // rectangle.
    if (set < 1 || set > int(handle_px_.size()))
        return {};
    return handle_px_[size_t(set - 1)][size_t(h)];
}

// ---- elements ----

int RVPForm::add_element(const EditorElement& e, const QImage& picture, const QImage& knob_picture, qint16 z_order)
{
    // The model's index must equal the place the view gets in views_, so nothing else may add to
    // either list in between.
    const int i = model_.add(e);
    View v;
    v.body = new ElementView(*this, surface_, i, false);
    // A null picture shows the default for the element kind, while the picture store further down
    // still receives the null one.
    v.body->set_picture(picture.isNull() ? default_picture(template_of(e.kind, false)) : picture);
    v.body->setGeometry(pixels(e.geometry));
    if (e.is_slider()) {
        v.knob = new ElementView(*this, surface_, i, true);
        v.knob->set_picture(knob_picture.isNull() ? default_picture(template_of(e.kind, true)) : knob_picture);
        v.knob->setGeometry(pixels(e.knob));
    }
    views_.push_back(v);
    pictures_->hold(body_key(i), picture);
    if (v.knob)
        pictures_->hold(knob_key(i), knob_picture);
    v.body->setVisible(e.visible);
    // 0 brings the body to the front and 1 sends it to the back. Any other value leaves it where a
    // new child widget starts, which is above its siblings.
    if (z_order == 0)
        v.body->raise();
    else if (z_order == 1)
        v.body->lower();
    if (v.knob) {
        v.knob->setVisible(e.visible);
        // Raised after the body, which would otherwise cover it.
        v.knob->raise();
    }
    // The new widgets now lie above the handle layer even where z_order asked for no move, so the
    // cached state must be dropped for raise_layer() to act.
    layer_on_top_ = false;
    raise_layer();
    return i;
}

void RVPForm::set_picture(int i, const QImage& picture)
{
    // A null picture is ignored and the current one stays, so this method cannot clear a picture.
    if (picture.isNull() || !element_widget(i))
        return;
    pictures_->hold(body_key(i), picture);
    views_[size_t(i)].body->set_picture(picture);
}

void RVPForm::set_knob_picture(int i, const QImage& picture)
{
    if (picture.isNull() || !knob_widget(i))
        return;
    pictures_->hold(knob_key(i), picture);
    views_[size_t(i)].knob->set_picture(picture);
}

void RVPForm::want_background(const QString& path)
{
    background_path_ = path;
    // The size is noted with the request so that recut_background() can tell whether the page has
    // changed since.
    background_asked_ = model_.page_size();
    pictures_->want(kBackgroundKey, path, QSize(), model_.page_size());
}

void RVPForm::want_picture(int i, bool knob, const QString& path)
{
    // The request carries the view's current size, at least 1 by 1: a view squeezed to 0 by 20
    // asks for 1 by 20.
    if (QWidget* view = knob ? knob_widget(i) : element_widget(i))
        pictures_->want(knob ? knob_key(i) : body_key(i), path, view->size().expandedTo(QSize(1, 1)));
}

void RVPForm::load_picture(int i, bool knob, const QString& path)
{
    if (QWidget* view = knob ? knob_widget(i) : element_widget(i))
        pictures_->load(knob ? knob_key(i) : body_key(i), path, view->size().expandedTo(QSize(1, 1)));
}

QSize RVPForm::natural_picture_size(int i) const
{
    return element_widget(i) ? views_[size_t(i)].body->own_size() : QSize();
}

QImage RVPForm::shown_picture(int i) const
{
    return element_widget(i) ? views_[size_t(i)].body->picture() : QImage();
}

QImage RVPForm::shown_knob_picture(int i) const
{
    return knob_widget(i) ? views_[size_t(i)].knob->picture() : QImage();
}

void RVPForm::place_body(int i)
{
    // Expects a valid index; callers check it or take it from the model. Widget geometry is
    // derived from the model here and never read back.
    const EditorElement& e = model_.at(i);
    const View& v = views_[size_t(i)];
    v.body->setGeometry(pixels(e.geometry));
    if (v.knob)
        v.knob->setGeometry(pixels(e.knob));
}

void RVPForm::set_geometry(int i, const QRectF& g)
{
    if (i < 0 || i >= model_.count())
        return;
    model_.at(i).geometry = g;
    place_body(i);
    // The handles are placed round the element's geometry, so they have to follow a selected one.
    if (model_.at(i).selected())
        show_selection();
}

void RVPForm::set_knob(int i, const QRectF& g)
{
    if (i < 0 || i >= model_.count() || !model_.at(i).is_slider())
        return;
    model_.at(i).knob = g;
    place_body(i);
}

void RVPForm::hide_element(int i)
{
    if (i < 0 || i >= model_.count())
        return;
    // The element stays in the model and in views_, because removing it would shift the indexes
    // that the other views hold. The selection is not touched; the caller clears it.
    model_.at(i).visible = false;
    pictures_->drop(body_key(i));
    pictures_->drop(knob_key(i));
    views_[size_t(i)].body->hide();
    if (views_[size_t(i)].knob)
        views_[size_t(i)].knob->hide();
}

void RVPForm::raise_element(int i)
{
    if (!element_widget(i))
        return;
    views_[size_t(i)].body->raise();
    // The knob follows its body, or raising the body would bury it.
    if (views_[size_t(i)].knob)
        views_[size_t(i)].knob->raise();
    layer_on_top_ = false;
    raise_layer();
}

void RVPForm::lower_element(int i)
{
    // Lowering cannot cover the handle layer, so layer_on_top_ stays valid. The knob keeps its
    // place in the stack.
    if (element_widget(i))
        views_[size_t(i)].body->lower();
}

// ---- selection ----

void RVPForm::raise_layer()
{
    // Saves raising three widgets on each mouse move. Code that raises an element must reset the
    // flag first, or the handles end up beneath it.
    if (layer_on_top_)
        return;
    layer_->raise();
    band_->raise();
    sizer_->raise();
    layer_on_top_ = true;
}

void RVPForm::show_selection()
{
    const int n = model_.selection_count();
    // Many elements move at once: one repaint of the page instead of one per element.
    const bool batch = n > 16 && surface_->updatesEnabled();
    // Starts at 17 selected elements. If updates are already off, batch is false, so this method
    // does not switch them on early for whoever turned them off.
    if (batch)
        surface_->setUpdatesEnabled(false);
    for (int i = 0; i < model_.count(); ++i) {
        View& v = views_[size_t(i)];
        const bool selected = model_.at(i).selected();
        // The cursor is touched only when the state changes. pointer_selected also tells
        // restore_cursor() what to put back after a handle was hovered.
        if (selected != v.pointer_selected) {
            if (selected)
                v.body->setCursor(Qt::SizeAllCursor);
            else
                v.body->unsetCursor();
            v.pointer_selected = selected;
        }
        if (selected)
            place_body(i);
    }
    // The handle sets round the selected elements; the layer repaints where they were and are.
    QRect dirty;
    // The old rectangles have to be collected before the resize and the refill below overwrite
    // them, or old handles would stay on screen.
    for (const auto& set : handle_px_) {
        for (const QRect& r : set)
            dirty |= r;
    }
    handle_px_.resize(size_t(n));
    for (int k = 1; k <= n; ++k) {
        const auto rects = handle_rects(model_.at(model_.element_of_set(k)).geometry);
        for (int h = 0; h < kHandleCount; ++h) {
            const QRect r = pixels(rects[size_t(h)]);
            handle_px_[size_t(k - 1)][size_t(h)] = r;
            dirty |= r;
        }
    }
    raise_layer();
    // Switching updates back on makes Qt repaint the whole surface, so the collected area is
    // needed only in the other case.
    if (batch)
        surface_->setUpdatesEnabled(true);
    else if (!dirty.isEmpty())
        layer_->update(dirty);
}

void RVPForm::create_select_boxes(int i)
{
    model_.create_handles(i);
    show_selection();
}

void RVPForm::EDIT_SelectControls(int i, Qt::KeyboardModifiers shift, QPointF tw)
{
    // Shift, Ctrl and Alt count alike. The point passed on is relative to the pressed element, not
    // to the page.
    const bool add = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    model_.select_press(i, add, tw);
    show_selection();
}

void RVPForm::EDIT_RemoveSelectBoxes()
{
    model_.clear_selection();
    show_selection();
    hide_size_label();
}

void RVPForm::EDIT_FormLine_SelectControls()
{
    // The drag can run in any direction, so start and end are put in order first.
    model_.band_select(normalised_band(model_.Rahmen_Start, model_.Rahmen_Ende));
    show_selection();
}

void RVPForm::EDIT_MoveSelectControls(QPointF tw)
{
    if (model_.move_selection(tw))
        show_selection();
}

void RVPForm::show_size_label(const std::optional<EditorPage::SizeLabel>& label, Handle h)
{
    if (!label) {
        hide_size_label();
        return;
    }
    sizer_->setText(label->text);
    // The label must have its final size before it is placed, since the position is worked out
    // from that size.
    sizer_->adjustSize();
    sizer_->move(size_label_position(pixels(label->handle), sizer_->size(), h));
    sizer_->show();
    sizer_->raise();
}

void RVPForm::hide_size_label()
{
    sizer_->hide();
}

// ---- pictures to the clipboard ----

QImage RVPForm::page_region(const QRect& px) const
{
    // An empty area gives a null image, which callers test before they touch the clipboard.
    if (px.width() <= 0 || px.height() <= 0)
        return {};
    QImage img(px.size(), QImage::Format_RGB32);
    img.fill(back_);
    const QRect shown(QPoint(0, 0), background_covers_);
    if (!background_.isNull() && px.intersects(shown)) {
        QPainter p(&img);
        if (background_covers_ == background_.size()) {
            // With the image at its own scale only the overlap is copied. A region of 100 by 100
            // at (50, 40) over a 120 by 90 picture takes 70 by 50 pixels and keeps the back colour
            // elsewhere.
            const QRect source = px.intersected(shown);
            p.drawImage(source.topLeft() - px.topLeft(), background_, source);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The stored image has another scale, so the whole of it is stretched to the area it
            // stands for and shifted so that the region's corner lands at (0, 0).
            p.drawImage(shown.translated(-px.topLeft()), background_);
        }
    }
    return img;
}

QImage RVPForm::page_picture() const
{
    // The picture box takes the picture's size; without a picture, the page's.
    if (!background_.isNull())
        return page_region(QRect(QPoint(0, 0), background_own_));
    const QSize client = model_.page_size();
    return page_region(QRect(QPoint(0, 0), client));
}

void RVPForm::EDIT_Copy_BgrdPic_behind_toClipboard()
{
    const QList<int> selected = model_.selection();
    if (selected.isEmpty())
        return;
    const int i = selected.first();
    const EditorElement& e = model_.at(i);
    QRectF g = e.geometry;
    PanelFiles& files = editor_.state().Dateien;
    // The stored record's geometry takes precedence over the window's, so a move that is not saved
    // yet does not count. Without a record the window's geometry is used.
    if (e.is_button()) {
        if (const auto t = files.read_button(e.id))
            g = QRectF(t->Left, t->Top, t->Width, t->Height);
    } else if (const auto r = files.read_slider(e.id)) {
        g = QRectF(r->Left, r->Top, r->Width, r->Height);
    }
    const QImage region = page_region(pixels(g));
    editor_.state().Editor.Bedien_SelectPic = shown_picture(i);
    if (!region.isNull())
        put_picture_on_clipboard(region);
}

void RVPForm::EDIT_Action_RemoveBedElement()
{
    beep();
    if (PromptService::ask(this, QStringLiteral("Wollen Sie wirklich das/die Bedienelement(e) entfernen ?"),
                           QStringLiteral("Designer")) != QMessageBox::Yes)
        return;
    // The selection is cleared only after this loop, which reads it. Any answer other than Yes has
    // already returned.
    for (const int i : model_.selection())
        hide_element(i);
    EDIT_RemoveSelectBoxes();
}

// ---- mouse on the page ----

void RVPForm::surface_press(QMouseEvent* e)
{
    editor_.window_activated(this);
    // Handles come first: without this check a press on one would reach the code below and drop
    // the selection it belongs to.
    if (handle_mouse(surface_, e, e->position().toPoint()))
        return;
    // The grid option can change while the window is open, so it is fetched again at the start of
    // each action.
    model_.set_raster(editor_.state().Optionen.Raster_Pixel);
    const QPointF tw = twips(e->position());
    const int m = mode();
    if (e->button() == Qt::LeftButton) {
        EDIT_RemoveSelectBoxes();
        model_.Rahmen_Start = QPoint(whole(tw.x()), whole(tw.y()));
        model_.Rahmen_Ende = model_.Rahmen_Start;
        // Only a move makes the band active, so a plain click clears the selection without
        // selecting by band on release.
        model_.Rahmen_aktiv = false;
        const QPointF at(model_.Rahmen_Start);
        if (m == 1)
            editor_.EDIT_Button_erstellen(key_, at);
        else if (m == 2)
            editor_.EDIT_VLeveler_erstellen(key_, at);
        else if (m == 3)
            editor_.EDIT_HLeveler_erstellen(key_, at);
    } else if (e->button() == Qt::RightButton && m == 0) {
        // The surface takes the focus before the menu opens. The loss that follows is then a popup
        // loss, which focus_lost() ignores.
        surface_->setFocus(Qt::MouseFocusReason);
        editor_.page_menu(*this, e->globalPosition().toPoint());
    }
}

void RVPForm::surface_move(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (handle_mouse(surface_, e, p) || mode() != 0)
        return;
    const int raster = raster_pixels(editor_.state().Optionen.Raster_Pixel);
    if (e->buttons() & Qt::LeftButton) {
        const QPointF tw = twips(e->position());
        model_.Rahmen_Ende = QPoint(whole(tw.x()), whole(tw.y()));
        const Band b = normalised_band(model_.Rahmen_Start, model_.Rahmen_Ende);
        band_->setGeometry(pixels(QRectF(b.left, b.top, b.width(), b.height())));
        band_->show();
        band_->raise();
        model_.Rahmen_aktiv = true;
        // The start was stored in twips and is turned back into pixels for the status text: start
        // 100 and pointer 140 show a distance of 40.
        const QPoint start(twips_to_pixels(model_.Rahmen_Start.x()), twips_to_pixels(model_.Rahmen_Start.y()));
        editor_.show_mouse_position(band_status_text(p.x(), p.y(), p.x() - start.x(), p.y() - start.y()));
    } else {
        editor_.show_mouse_position(position_status_text(p.x(), p.y(), raster));
    }
}

void RVPForm::surface_release(QMouseEvent* e)
{
    if (handle_mouse(surface_, e, e->position().toPoint()))
        return;
    if (mode() != 0 || e->button() != Qt::LeftButton || !model_.Rahmen_aktiv)
        return;
    // Selecting comes first and does not depend on the copy below, which happens only for bands
    // that band_copies_background() accepts.
    EDIT_FormLine_SelectControls();
    const Band b = normalised_band(model_.Rahmen_Start, model_.Rahmen_Ende);
    if (band_copies_background(b)) {
        const QImage region = page_region(pixels(QRectF(b.left, b.top, b.width(), b.height())));
        if (!region.isNull())
            put_picture_on_clipboard(region);
    }
    band_->hide();
    model_.Rahmen_aktiv = false;
}

// ---- mouse on elements ----

void RVPForm::element_press(int i, bool knob, QMouseEvent* e)
{
    model_.set_raster(editor_.state().Optionen.Raster_Pixel);
    editor_.window_activated(this);
    // Views refuse focus, so it is given to the surface here. Otherwise keys would not reach the
    // page after a click on an element.
    surface_->setFocus(Qt::MouseFocusReason);
    QWidget* receiver = knob ? views_[size_t(i)].knob : views_[size_t(i)].body;
    // Handles are in page coordinates while the event is relative to the view. A click at (5, 6)
    // on a body at (40, 30) is tested as (45, 36).
    if (handle_mouse(receiver, e, receiver->pos() + e->position().toPoint()))
        return;
    editor_.element_pressed(*this, i);
    const int m = mode();
    const QPointF tw = twips(e->position());
    PageElementHook* hook = editor_.element_hook();
    // Below mode 4 a press on the knob neither selects nor moves; the slider is taken by its
    // track.
    if (knob) {
        if (m >= 4 && hook)
            hook->press(*this, i, PageElementHook::Part::Knob, e->button(), tw);
        return;
    }
    const EditorElement& el = model_.at(i);
    if (m >= 4) {
        if (hook)
            hook->press(*this, i, PageElementHook::Part::Body, e->button(), tw);
        return;
    }
    if (e->button() == Qt::LeftButton) {
        if (el.is_button()) {
            if (m == 0) {
                // Set before the selection starts, since the model reads this shared flag through
                // its pointer.
                editor_.state().Editor.Raster_aussetzen = true;
                EDIT_SelectControls(i, e->modifiers(), tw);
                hide_size_label();
            }
        } else {
            // Unlike buttons, sliders are selected in modes 1 to 3 as well.
            EDIT_SelectControls(i, e->modifiers(), tw);
            if (el.vertical())
                hide_size_label();
        }
    } else if (e->button() == Qt::RightButton && m == 0 && el.selected()) {
        editor_.element_menu(*this, i, e->globalPosition().toPoint());
    }
}

void RVPForm::element_move(int i, bool knob, QMouseEvent* e)
{
    QWidget* receiver = knob ? views_[size_t(i)].knob : views_[size_t(i)].body;
    if (handle_mouse(receiver, e, receiver->pos() + e->position().toPoint()))
        return;
    // Taken only after handle_mouse(), because handle_move() uses the same flag and would drop its
    // event if it were already set here.
    const Guard guard(busy_);
    if (!guard.entered())
        return;
    const int m = mode();
    const QPointF tw = twips(e->position());
    PageElementHook* hook = editor_.element_hook();
    if (knob) {
        if (m >= 4 && hook)
            hook->move(*this, i, PageElementHook::Part::Knob, e->buttons(), tw);
        return;
    }
    if (m >= 4) {
        if (hook)
            hook->move(*this, i, PageElementHook::Part::Body, e->buttons(), tw);
        return;
    }
    if (hook)
        hook->hover(*this, i, tw);
    // A drag needs the model's active selection, so moving with the button held down does nothing
    // unless a press has started one.
    if (m == 0 && (e->buttons() & Qt::LeftButton) && model_.Auswahl_aktiv)
        EDIT_MoveSelectControls(tw);
}

void RVPForm::element_release(int i, bool knob, QMouseEvent* e)
{
    QWidget* receiver = knob ? views_[size_t(i)].knob : views_[size_t(i)].body;
    if (handle_mouse(receiver, e, receiver->pos() + e->position().toPoint()))
        return;
    const int m = mode();
    const QPointF tw = twips(e->position());
    PageElementHook* hook = editor_.element_hook();
    if (m >= 4) {
        if (hook)
            hook->release(*this, i, knob ? PageElementHook::Part::Knob : PageElementHook::Part::Body, e->button(), tw);
        return;
    }
    if (knob) {
        editor_.state().Regler_in_Bedienung = 0;
        return;
    }
    // A slider saves on the release of whichever button, a button element only on that of the left
    // one.
    if (m == 0 && (model_.at(i).is_slider() || e->button() == Qt::LeftButton)) {
        model_.Verschieben_aktiv = false;
        editor_.EDIT_SaveControls_Position();
    }
}

// ---- handles ----

std::optional<RVPForm::HandleHit> RVPForm::handle_at(QPoint page) const
{
    // The set loaded last lies on top.
    for (int k = int(handle_px_.size()); k >= 1; --k) {
        const auto& set = handle_px_[size_t(k - 1)];
        // Searching backwards matches the painting order: where handles overlap, the one drawn
        // last is hit first.
        for (int h = kHandleCount - 1; h >= 0; --h) {
            if (set[size_t(h)].contains(page))
                return HandleHit{k, Handle(h)};
        }
    }
    return std::nullopt;
}

void RVPForm::restore_cursor(QWidget* receiver)
{
    // Only the widget whose cursor was replaced by a handle shape is reset. A selected body gets
    // its move cursor back; the others fall back to the inherited one.
    if (cursor_owner_ != receiver)
        return;
    cursor_owner_ = nullptr;
    for (const View& v : views_) {
        if (v.body == receiver && v.pointer_selected) {
            receiver->setCursor(Qt::SizeAllCursor);
            return;
        }
    }
    receiver->unsetCursor();
}

bool RVPForm::handle_mouse(QWidget* receiver, QMouseEvent* e, QPoint page)
{
    // Returns true when the event belonged to a handle, and callers must then stop. From press to
    // release grabbed_ holds the handle, so moves go to it even when the pointer has left it.
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto hit = handle_at(page);
        if (!hit)
            return false;
        grabbed_ = hit;
        handle_press();
        return true;
    }
    case QEvent::MouseMove:
        if (grabbed_) {
            handle_move(*grabbed_, page);
            return true;
        }
        if (e->buttons() == Qt::NoButton) {
            if (const auto hit = handle_at(page)) {
                // The pointer can pass straight from one widget to another, so the previous
                // owner's cursor is restored before this one takes over.
                if (cursor_owner_ && cursor_owner_ != receiver)
                    restore_cursor(cursor_owner_);
                receiver->setCursor(handle_cursor(hit->handle));
                cursor_owner_ = receiver;
                // Without a press this resizes nothing; it only lets certain handles pause the
                // grid in advance.
                handle_move(*hit, page);
                return true;
            }
            restore_cursor(receiver);
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (!grabbed_)
            return false;
        grabbed_.reset();
        handle_release();
        return true;
    default:
        return false;
    }
}

void RVPForm::handle_press()
{
    model_.set_raster(editor_.state().Optionen.Raster_Pixel);
    model_.Groesse_aendern_aktiv = true;
}

void RVPForm::handle_move(const HandleHit& hit, QPoint page)
{
    const Guard guard(busy_);
    if (!guard.entered())
        return;
    if (handle_pauses_grid(hit.handle))
        editor_.state().Editor.Raster_aussetzen = true;
    // Hovering ends here, as only handle_press() sets this flag.
    if (!model_.Groesse_aendern_aktiv)
        return;
    // The pointer's offset from the handle's own top-left corner.
    const QPoint offset = page - handle_rect(hit.set, hit.handle).topLeft();
    std::optional<EditorPage::SizeLabel> label;
    // show_selection() moves the handle along afterwards, so each event measures from its new
    // place. A handle at 100 with the pointer at 108 gives 8, and the next offset starts from
    // where the handle then is.
    model_.resize_selection(hit.handle, hit.set, offset.x(), offset.y(), &label);
    show_selection();
    show_size_label(label, hit.handle);
}

void RVPForm::handle_release()
{
    // Resizing is switched off before the save, so an event handled during it cannot change sizes
    // again.
    model_.Groesse_aendern_aktiv = false;
    editor_.EDIT_SaveControls_Position();
    hide_size_label();
}

// ---- keys and focus ----

void RVPForm::key_press(QKeyEvent* e)
{
    model_.set_raster(editor_.state().Optionen.Raster_Pixel);
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Shortcuts need Ctrl alone. AltGr, which Windows reports as Ctrl+Alt, therefore triggers none
    // of them.
    const bool ctrl_only = ctrl && !shift && !(mods & Qt::AltModifier);
    switch (e->key()) {
    case Qt::Key_Escape:
        EDIT_RemoveSelectBoxes();
        return;
    case Qt::Key_X:
        if (ctrl_only) {
            // Copying has to come before the delete, which removes what is copied.
            editor_.EDIT_Copy_Controls(*this, true);
            editor_.EDIT_Delete_Controls(*this);
            EDIT_RemoveSelectBoxes();
        }
        return;
    case Qt::Key_C:
        if (ctrl_only) {
            const int n = model_.selection_count();
            // One selected element puts the background behind it on the clipboard, none puts the
            // whole page there, and several put no picture.
            if (n == 1) {
                EDIT_Copy_BgrdPic_behind_toClipboard();
            } else if (n == 0) {
                const QImage whole_page = page_picture();
                if (!whole_page.isNull())
                    put_picture_on_clipboard(whole_page);
            }
            editor_.EDIT_Copy_Controls(*this);
            EDIT_RemoveSelectBoxes();
        }
        return;
    case Qt::Key_V:
        if (ctrl_only)
            editor_.EDIT_Paste_Controls(*this);
        return;
    case Qt::Key_Delete:
        if (mode() == 0 && model_.selection_count() > 0) {
            if (RVPForm* active = editor_.Aktive_Editorseite())
                editor_.EDIT_Delete_Controls(*active);
            EDIT_RemoveSelectBoxes();
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Arrows without Ctrl or Shift do nothing, yet the key counts as handled and does not
        // travel on to the parent.
        if ((ctrl || shift) && model_.selection_count() > 0) {
            std::optional<EditorPage::SizeLabel> label;
            model_.key_move(e->key(), ctrl, shift, &label);
            show_selection();
            const QList<KeyStep> steps = key_move_steps(e->key(), ctrl, shift);
            // The label sits at the handle of the last step made, or at S when the key gave no
            // step.
            show_size_label(label, steps.isEmpty() ? Handle::S : steps.last().handle);
        }
        return;
    case Qt::Key_F1:
        editor_.show_help(help_context());
        return;
    default:
        // Qt then offers the key to the parent widget, so shortcuts the page does not know still
        // work.
        e->ignore();
        return;
    }
}

void RVPForm::key_release(QKeyEvent* e)
{
    // A held key sends a release for each repeat; skipping these saves once at the end and not at
    // every step.
    if (e->isAutoRepeat())
        return;
    // An arrow normally goes up while Ctrl or Shift is still down, and this is where keyboard
    // moves get saved.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        editor_.EDIT_SaveControls_Position();
}

void RVPForm::focus_lost(Qt::FocusReason reason)
{
    // The window's own context menu and a dialog over the program keep the selection.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    // Other losses, such as a click into another widget, end the selection.
    EDIT_RemoveSelectBoxes();
}

void RVPForm::closeEvent(QCloseEvent* e)
{
    // The base class runs first because it decides whether the close is accepted. After a refused
    // close the editor hears nothing and the window stays in use.
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted()) {
        closing_ = true;
        editor_.window_closing(this);
    }
}

} // namespace kvl

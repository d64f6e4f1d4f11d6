/*
 * Runs one page as a window: a surface paints the background, and child views on it show the
 * elements' pictures and forward the mouse to the window. The window passes presses, moves and
 * releases to the simulation's ElementOperating, which works on the window through the
 * OperatedWindow methods. Model and views share one index, and the picture store uses keys derived
 * from it. Records and mouse handling use twips, widgets use pixels, and the two helpers below
 * convert between them. set_page comes before the wishes for pictures, since these pass on the
 * current widget sizes.
 */
#include "designer/core/ui/simulation_window.h"

#include "common/text_utils.h"
#include "common/vb_number.h"
#include "designer/core/element_painter.h"
#include "designer/core/element_pictures.h"
#include "designer/core/ui/element_picture_widget.h"
#include "designer/core/ui/page_window_pictures.h"
#include "designer/core/ui/page_windows.h"
#include "designer/core/ui/panel_simulation.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace kvl {

namespace {

QRect pixels(const QRectF& twips)
{
    return QRect(twips_to_pixels(twips.left()), twips_to_pixels(twips.top()), twips_to_pixels(twips.width()),
                 twips_to_pixels(twips.height()));
}

QPointF twips(const QPointF& pixels)
{
    return pixels * double(kTwipsPerPixel);
}

} // namespace

namespace simulation_window_detail {

// The page: back colour and background picture; a left release on it restarts a popup's countdown.
class Surface : public QWidget {
public:
    Surface(RVPForm2& form, QWidget* parent)
        : QWidget(parent), form_(form)
    {
        // Qt no longer erases the widget before painting, so paintEvent has to fill the whole
        // exposed rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), form_.back_);
        // The picture is stretched to background_covers_, which is kept apart from the picture's
        // own pixel size.
        if (!form_.background_.isNull())
            p.drawImage(QRect(QPoint(0, 0), form_.background_covers_), form_.background_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { form_.surface_release(e); }

private:
    RVPForm2& form_;
};

// A button, a track or a knob: its picture, the mouse forwarded to the window.
class ElementView : public ElementPictureWidget {
public:
    ElementView(RVPForm2& form, QWidget* parent, int index, bool knob)
        : ElementPictureWidget(parent), form_(form), index_(index), knob_(knob)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { form_.element_press(index_, knob_, e); }
    void mouseMoveEvent(QMouseEvent* e) override { form_.element_move(index_, knob_, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { form_.element_release(index_, knob_, e); }

private:
    RVPForm2& form_;
    int index_;
    bool knob_;
};

} // namespace simulation_window_detail

using simulation_window_detail::ElementView;
using simulation_window_detail::Surface;

RVPForm2::RVPForm2(PanelSimulation& sim, QWidget* owner)
    : QWidget(owner, Qt::Window), sim_(sim)
{
    // close() also deletes the window, so a pointer kept elsewhere must not outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", kSimulationWindowTag);
    setWindowTitle(QStringLiteral("leere Seite 00"));
    // The surface has to exist before the pictures are hooked up below, because its pointer is
    // passed along there.
    surface_ = new Surface(*this, this);
    key_label_ = new QLabel(this);
    key_label_->hide();
    // Keys: the page picture -1, an element's body 2i, its knob 2i + 1.
    hook_up_page_pictures(this, pictures_, sim.state().pictures,
                          {background_, background_own_, background_covers_, surface_},
                          {[this](int key) { return picture_view(key); },
                           [this](int key) { return element_template_of(model_, key); }});
}

ElementPictureWidget* RVPForm2::picture_view(int key) const
{
    return element_view_of(views_, key);
}

RVPForm2::~RVPForm2()
{
    pictures_.reset(); // nothing decoded arrives any more
}

void RVPForm2::set_page(const SEITE_Typ& page)
{
    // Kind "PP" with ID 12 gives "PP12"; is_popup() and is_standard_page() look only at this
    // prefix.
    key_ = trim_blanks(page.Kind) + QString::number(page.ID);
    key_label_->setText(key_);
    setProperty(kPageKeyProperty, key_);
    const QSize size(twips_to_pixels(page.Width), twips_to_pixels(page.Height));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    // Display 0 gives a page without frame or caption; another value gives a title bar such as
    // "Name (ID=7)" with close and minimise buttons.
    if (page.Display == 0) {
        flags |= Qt::FramelessWindowHint;
        setWindowTitle(QString());
    } else {
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        setWindowTitle(trim_blanks(page.Name) + QStringLiteral(" (ID=") + QString::number(page.ID) + QLatin1Char(')'));
    }
    // Qt hides a window whose flags are set, so it has to be shown again after this call.
    setWindowFlags(flags);
    setFixedSize(size);
    surface_->setGeometry(QRect(QPoint(0, 0), size));
    back_ = stored_colour(float(round_half_even(page.BackColor)));
    surface_->update();
}

void RVPForm2::set_background(const QImage& picture)
{
    background_ = picture;
    background_own_ = picture.size();
    // A picture handed in directly is drawn at its own size, not stretched to the page.
    background_covers_ = picture.size();
    pictures_->hold(-1, picture);
    surface_->update();
}

void RVPForm2::want_background(const QString& path)
{
    // The surface's size goes with the request, so the page must have its size by now.
    pictures_->want(-1, path, QSize(), surface_->size());
}

void RVPForm2::want_picture(int i, bool knob, const QString& path)
{
    // Element 3 has key 6 for its body and 7 for its knob. An index out of range, or a knob asked
    // of an element without one, drops the request. A view of zero width or height still asks for
    // at least one pixel.
    if (QWidget* view = knob ? knob_widget(i) : element_widget(i))
        pictures_->want(2 * i + (knob ? 1 : 0), path, view->size().expandedTo(QSize(1, 1)));
}

void RVPForm2::show_project_picture(int i, const QString& path)
{
    if (QWidget* view = element_widget(i))
        pictures_->load(2 * i, path, view->size().expandedTo(QSize(1, 1)));
}

int RVPForm2::add_element(const EditorElement& in, const QImage& picture, const QImage& knob_picture, qint16 z_order)
{
    // The index from the model is also the index into views_, so exactly one View must be appended
    // for each element added to the model.
    const int i = model_.add(in);
    View v;
    v.body = new ElementView(*this, surface_, i, false);
    v.body->set_picture(picture.isNull() ? default_picture(template_of(in.kind, false)) : picture);
    if (in.is_slider()) {
        v.knob = new ElementView(*this, surface_, i, true);
        v.knob->set_picture(knob_picture.isNull() ? default_picture(template_of(in.kind, true)) : knob_picture);
    }
    views_.push_back(v);
    // The picture store gets the picture as passed, even a null one, and not the template picture
    // that stands in for it on the view.
    pictures_->hold(2 * i, picture);
    if (v.knob)
        pictures_->hold(2 * i + 1, knob_picture);
    place(i);
    v.body->show();
    if (z_order == 0)
        v.body->raise();
    else if (z_order == 1)
        v.body->lower();
    // Raised last, so the knob stays above its track even when z order 1 has just put the track
    // behind everything.
    if (v.knob) {
        v.knob->show();
        v.knob->raise();
    }
    return i;
}

void RVPForm2::place(int i)
{
    // Positions both widgets from the model alone, so a caller changes the model first and then
    // calls this. The index is not checked here.
    const EditorElement& e = model_.at(i);
    const View& v = views_[size_t(i)];
    v.body->setGeometry(pixels(e.geometry));
    if (v.knob)
        v.knob->setGeometry(pixels(e.knob));
}

void RVPForm2::show_picture(int i, const QImage& picture)
{
    // A null picture leaves the present one on the view.
    if (picture.isNull() || i < 0 || i >= int(views_.size()))
        return;
    pictures_->hold(2 * i, picture);
    views_[size_t(i)].body->set_picture(picture);
}

void RVPForm2::show_knob(int i, const QRectF& g)
{
    if (i < 0 || i >= model_.count() || !model_.at(i).is_slider())
        return;
    model_.at(i).knob = g;
    place(i);
}

void RVPForm2::SET_POPUP_Timer_reset()
{
    // Standard pages have no countdown, so the call does nothing for them.
    if (is_popup())
        sim_.state().Popup_Timer_Liste.reset(key_);
}

QWidget* RVPForm2::surface() const
{
    return surface_;
}

QWidget* RVPForm2::element_widget(int i) const
{
    return i >= 0 && i < int(views_.size()) ? views_[size_t(i)].body : nullptr;
}

QWidget* RVPForm2::knob_widget(int i) const
{
    return i >= 0 && i < int(views_.size()) ? views_[size_t(i)].knob : nullptr;
}

QImage RVPForm2::shown_picture(int i) const
{
    return element_widget(i) ? views_[size_t(i)].body->picture() : QImage();
}

// ---- mouse ----

void RVPForm2::element_press(int i, bool knob, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The position matters only for the track. It is measured from the track's own top left corner
    // and converted to twips.
    ElementOperating& op = sim_.operating();
    if (knob)
        op.knob_press(*this, i);
    else if (model_.at(i).is_button())
        op.button_press(*this, i);
    else
        op.track_press(*this, i, twips(e->position()));
}

void RVPForm2::element_move(int i, bool knob, QMouseEvent* e)
{
    // A move event carries no button of its own, so the held buttons are asked for instead.
    if (knob && (e->buttons() & Qt::LeftButton))
        sim_.operating().knob_move(*this, i, twips(e->position()));
}

void RVPForm2::element_release(int i, bool knob, QMouseEvent* e)
{
    ElementOperating& op = sim_.operating();
    // Releasing a button of any kind over the knob ends the knob's operation, but only the left
    // one restarts the popup's countdown.
    if (knob) {
        if (e->button() == Qt::LeftButton)
            SET_POPUP_Timer_reset();
        op.knob_release();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (model_.at(i).is_button())
        op.button_release(*this, i); // restarts the countdown too
    else
        SET_POPUP_Timer_reset();
}

void RVPForm2::surface_release(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        SET_POPUP_Timer_reset();
}

// ---- window events ----

bool RVPForm2::event(QEvent* e)
{
    // Qt handles the event first, so the simulation hears of a move or activation once the widget
    // has taken it in.
    const bool r = QWidget::event(e);
    switch (e->type()) {
    case QEvent::Move: sim_.window_moved(this); break;
    case QEvent::WindowActivate: sim_.window_activated(this); break;
    default: break;
    }
    return r;
}

// Deletion on close is deferred, so the object still exists for a while afterwards; the flag marks
// it during that time.
void RVPForm2::closeEvent(QCloseEvent* e)
{
    // Closing by the user needs no confirmation.
    closing_ = true;
    QWidget::closeEvent(e);
}

} // namespace kvl

/*
 * Lets the user place and size a popup page over a standard page, with mouse, arrow keys or number
 * fields, and writes the result to the popup's record. The shared state is popup_rect_, the
 * preview in twips, scaled down by factor_; the fields hold full-size pixels. Mouse and key moves
 * change popup_rect_ and then rewrite the fields, while typed values travel the other way through
 * fields_changed, and syncing_ keeps the two from chasing each other. The constructor builds the
 * controls, then load reads the records and lets the two lists trigger their own handlers. Nothing
 * reaches the record until ok_clicked.
 */
#include "designer/properties/ui/popup_position_dialog.h"

#include "common/ui/editor_support.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/element_painter.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/page_window_updates.h"
#include "designer/properties/ui/property_widgets.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kvl {

namespace {

// Side of a square handle. build sizes the widgets with it and place_handles computes their
// positions with it, so both must use the same value.
constexpr int kHandleTwips = 120;

// Widget geometry of a rectangle in twips (each edge to the nearest pixel).
QRect pixels(const QRectF& twips)
{
    // The scale is 1.0 because the rectangles passed in have already been divided by factor_.
    return scaled_pixels(twips.left(), twips.top(), twips.width(), twips.height(), 1.0);
}

QLabel* placed_label(const QString& text, QWidget* parent, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    return l;
}

// Opposite handles share a cursor because they pull along the same line. The return after the
// switch covers a value outside the enumeration.
Qt::CursorShape handle_cursor(Handle h)
{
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
    return Qt::ArrowCursor;
}

// An empty result tells key_preview that the key is not an arrow, so it goes on to the focused
// control.
std::optional<Arrow> arrow_of(int key)
{
    switch (key) {
    case Qt::Key_Up: return Arrow::Up;
    case Qt::Key_Down: return Arrow::Down;
    case Qt::Key_Left: return Arrow::Left;
    case Qt::Key_Right: return Arrow::Right;
    default: return std::nullopt;
    }
}

} // namespace

// ---- PreviewPane ----

PreviewPane::PreviewPane(Mode mode, QWidget* parent)
    : QWidget(parent), mode_(mode)
{
}

// The back colour only shows in the top-left mode, where it fills whatever the picture leaves
// free. The repaint is merely scheduled here, so several calls in a row cost one paint.
void PreviewPane::set_picture(const QImage& picture, const QColor& back)
{
    picture_ = picture;
    back_ = back;
    update();
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (mode_ == Mode::Stretched) {
        if (picture_.isNull()) {
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            // drawRect puts its right and bottom lines one pixel beyond the given width and
            // height. For a pane 100 wide, the reduced width of 99 puts the right line at x = 99,
            // the last visible column.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            return;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), picture_);
        return;
    }
    // The picture is drawn unscaled and can be smaller than the pane, for instance while a handle
    // is being pulled, so the whole pane is filled first.
    p.fillRect(rect(), back_);
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
}

void PreviewPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Q_EMIT pressed(e->position());
    // An ignored press would go on to the canvas, whose branch in eventFilter removes the handles
    // that press_popup has just shown.
    e->accept();
}

// Mouse tracking is off by default, so moves arrive only while a button is held. drag_popup still
// checks that the left button started the drag.
void PreviewPane::mouseMoveEvent(QMouseEvent* e)
{
    Q_EMIT moved(e->position());
}

void PreviewPane::mouseReleaseEvent(QMouseEvent*)
{
    Q_EMIT released();
}

// ---- Design_Popup_Position ----

Design_Popup_Position::Design_Popup_Position(PropertyContext& context, const QString& popup_key, QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      ctx_(context), key_(trim_blanks(popup_key))
{
    setWindowTitle(QStringLiteral("Popup-Positionierung / Anpassung"));
    texts_.remember_title(this, 792);
    // 1. the keyboard step; size and place.
    step_ = qMax(1, ctx_.st.Optionen.Raster_Pixel);
    // Controls and remembered texts have to exist before Sprachtexte_setzen and load work on them.
    build();
    place_property_dialog(this);
    // 2.
    Sprachtexte_setzen();
    load();
}

// Defined here, where ElementPainter is a complete type, because destroying painter_ needs its
// destructor.
Design_Popup_Position::~Design_Popup_Position() = default;

void Design_Popup_Position::build()
{
    // The size must be fixed first: the canvas copies rect() and the two lower buttons are placed
    // from height().
    setFixedSize(twips_to_pixels(10125), twips_to_pixels(7725) - 24);
    // The previews and handles lie on a canvas under the other controls, in dialog coordinates.
    canvas_ = new QWidget(this);
    canvas_->setGeometry(rect());
    background_ = new PreviewPane(PreviewPane::Mode::Stretched, canvas_);
    popup_ = new PreviewPane(PreviewPane::Mode::TopLeft, canvas_);
    popup_->setCursor(Qt::SizeAllCursor);
    // The loop index doubles as the Handle value and as the position in handles_. eventFilter
    // turns a position back into a Handle the same way, so the order of the enumeration must not
    // differ from that of the array.
    for (int i = 0; i < kHandles; ++i) {
        auto* h = new QWidget(canvas_);
        // A plain child widget paints no background of its own. With auto fill it takes the Window
        // colour, set to black below.
        h->setAutoFillBackground(true);
        QPalette pal = h->palette();
        pal.setColor(QPalette::Window, Qt::black);
        h->setPalette(pal);
        h->resize(twips_to_pixels(kHandleTwips), twips_to_pixels(kHandleTwips));
        h->setCursor(handle_cursor(Handle(i)));
        // The handles have no class of their own, so their mouse events are handled in the
        // dialog's eventFilter.
        h->installEventFilter(this);
        h->hide();
        handles_[size_t(i)] = h;
    }
    // The pane reports pixels within itself; the drag code works in twips. The lambda reads tpp_x_
    // when the signal arrives, so it is enough that load sets it later.
    connect(popup_, &PreviewPane::pressed, this, [this](const QPointF& p) { press_popup(p * tpp_x_); });
    connect(popup_, &PreviewPane::moved, this, [this](const QPointF& p) { drag_popup(p * tpp_x_); });
    connect(popup_, &PreviewPane::released, this, [this] { release_popup(); });
    connect(background_, &PreviewPane::pressed, this, [this] { EDIT_RemoveSelectBoxes(); });

    auto* id_caption = placed_label(QStringLiteral("ID="), this, QRect(8, 4, 24, 18));
    id_caption->setStyleSheet(QStringLiteral("color: grey;"));
    key_label_ = placed_label(QString(), this, QRect(32, 4, 80, 18));
    name_label_ = placed_label(QString(), this, QRect(8, 24, 108, 20));
    QFont bold = name_label_->font();
    bold.setBold(true);
    name_label_->setFont(bold);

    const int list_top = 22;
    auto* bg_caption = placed_label(QStringLiteral("Hintergrundbild der Standardseite :"), this, QRect(120, 2, 270, 18));
    texts_.remember(bg_caption, 799, {}, QStringLiteral(" :"));
    background_list_ = new QComboBox(this);
    background_list_->setGeometry(120, list_top, 260, 24);
    auto* popup_caption = placed_label(QStringLiteral("Popup-Daten von"), this, QRect(400, 2, 240, 18));
    texts_.remember(popup_caption, 1018);
    popup_list_ = new QComboBox(this);
    popup_list_->setGeometry(400, list_top, 249, 24);

    // Position and size fields in the left column.
    auto* pos_caption = placed_label(QStringLiteral("Position"), this, QRect(8, 60, 104, 18));
    pos_caption->setFont(bold);
    texts_.remember(pos_caption, 742);
    // Index 0 to 3 stands for left, top, width and height, in these arrays and wherever fields_ is
    // used.
    const char* captions[4] = {"von links", "von oben", "horizontal", "vertikal"};
    const int caption_texts[4] = {794, 795, 796, 797};
    const int tops[4] = {80, 150, 240, 286};
    for (int i = 0; i < 4; ++i) {
        auto* c = placed_label(QString::fromUtf8(captions[i]), this, QRect(8, tops[i], 104, 16));
        texts_.remember(c, caption_texts[i]);
        QLineEdit* f = geometry_field(this, i < 2);
        fields_[size_t(i)] = f;
        f->setGeometry(8, tops[i] + 18, f->width(), 22);
        auto* unit = placed_label(QStringLiteral("Pixel"), this, QRect(f->geometry().right() + 5, tops[i] + 20, 50, 18));
        texts_.remember(unit, 741);
        // textChanged also fires when the program sets a text. The centre buttons rely on that,
        // and syncing_ suppresses it where the preview is already right.
        connect(fields_[size_t(i)], &QLineEdit::textChanged, this, [this] { fields_changed(); });
        fields_[size_t(i)]->installEventFilter(this);
    }
    centre_x_ = new QPushButton(QStringLiteral("zentrieren"), this);
    centre_x_->setGeometry(8, tops[0] + 42, 100, 22);
    centre_y_ = new QPushButton(QStringLiteral("zentrieren"), this);
    centre_y_->setGeometry(8, tops[1] + 42, 100, 22);
    texts_.remember(centre_x_, 798);
    texts_.remember(centre_y_, 798);
    auto* size_caption = placed_label(QStringLiteral("Größe"), this, QRect(8, 220, 104, 18));
    size_caption->setFont(bold);
    texts_.remember(size_caption, 793);

    ok_ = new QPushButton(QStringLiteral("ok"), this);
    ok_->setGeometry(8, height() - 72, 100, 28);
    texts_.remember(ok_, 60);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setGeometry(8, height() - 38, 100, 28);
    texts_.remember(cancel_, 61);
    // Push buttons in a dialog are auto-default, so Enter in a field would click one of them
    // instead of just moving the focus along the chain set up below.
    for (QPushButton* b : {centre_x_, centre_y_, ok_, cancel_})
        b->setAutoDefault(false);

    enter_moves_focus(fields_[0], fields_[1]);
    enter_moves_focus(fields_[1], fields_[2]);
    enter_moves_focus(fields_[2], fields_[3]);
    enter_moves_focus(fields_[3], ok_);

    connect(centre_x_, &QPushButton::clicked, this, &Design_Popup_Position::centre_horizontally);
    connect(centre_y_, &QPushButton::clicked, this, &Design_Popup_Position::centre_vertically);
    connect(ok_, &QPushButton::clicked, this, &Design_Popup_Position::ok_clicked);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(background_list_, &QComboBox::currentIndexChanged, this, &Design_Popup_Position::background_changed);
    connect(popup_list_, &QComboBox::currentIndexChanged, this, &Design_Popup_Position::popup_data_changed);
    background_list_->installEventFilter(this);
    popup_list_->installEventFilter(this);

    // The dialog sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// The order matters: painter, scale and record come first, because choosing a list entry further
// down runs background_changed or popup_data_changed at once, and these use them.
void Design_Popup_Position::load()
{
    PandrelState& st = ctx_.st;
    painter_ = std::make_unique<ElementPainter>(st.Dateien, trim_blanks(st.Pfad_Projekt));
    // 3.
    tpp_x_ = kTwipsPerPixel;
    tpp_y_ = kTwipsPerPixel;
    // Starts at full size. background_changed compares against this value and rescales the popup
    // if the first page turns out to be shown at half size.
    factor_ = 1;
    id_ = page_id_of_key(key_);
    key_label_->setText(key_);
    if (const auto page = st.Dateien.read_page(id_))
        popup_record_ = *page;
    // 4. The preview and the fields from the record (until a popup list entry decides).
    background_rect_ = QRectF(kBackgroundLeft, kBackgroundTop, kBackgroundWidth, kBackgroundHeight);
    background_->setGeometry(pixels(background_rect_));
    // Left and Top of the record count from the corner of the background, so that corner is added.
    // No division is needed while factor_ is 1.
    popup_rect_ = QRectF(kBackgroundLeft + popup_record_.Left, kBackgroundTop + popup_record_.Top,
                         popup_record_.Width, popup_record_.Height);
    place_popup();
    fields_from_preview();
    // 5.
    name_label_->setText(trim_blanks(popup_record_.Name));
    // 6. the two lists: standard pages sorted by name, popups in file order.
    {
        BusyCursor busy;
        backgrounds_ = page_entries(st.Dateien, QStringLiteral("PA"));
        std::stable_sort(backgrounds_.begin(), backgrounds_.end(), [](const PageEntry& a, const PageEntry& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        popups_ = page_entries(st.Dateien, QStringLiteral("PP"));
    }
    // Stays -1 when the popup is not among the entries. The fields then keep the values taken from
    // the record above.
    int own = -1;
    // Adding the first entry to an empty combo box selects it and would run the change handler on
    // a half-filled list, so signals are blocked while filling.
    for (QComboBox* list : {background_list_, popup_list_}) {
        list->blockSignals(true);
        list->clear();
    }
    for (const PageEntry& e : backgrounds_)
        background_list_->addItem(e.name, e.id);
    for (const PageEntry& e : popups_) {
        if (e.id == id_)
            own = popup_list_->count();
        popup_list_->addItem(e.name, e.id);
    }
    for (QComboBox* list : {background_list_, popup_list_}) {
        // Without this the first entry would stay current, and choosing index 0 below would be no
        // change and would load nothing.
        list->setCurrentIndex(-1);
        list->blockSignals(false);
    }
    // 7. the background chosen last, when it is within the list.
    if (background_list_->count() > 0) {
        const int remembered = st.Eigenschaften.Popup_Hintergrund_Index;
        // A remembered index can be out of range: with 7 remembered and 5 pages in the list, entry
        // 0 is taken. The call runs background_changed, which also paints the popup.
        background_list_->setCurrentIndex(remembered >= 0 && remembered < background_list_->count() ? remembered : 0);
    } else {
        // With no standard page background_changed does not run, so the popup is painted from
        // here.
        Popup_Paint_Controls();
    }
    // 8. the dialog's own popup lends its data.
    if (popup_list_->count() > 0 && own >= 0)
        popup_list_->setCurrentIndex(own);
    // 9.
    compute_bounds();
}

// Limits for dragging, pulling and arrow keys. It has to run again whenever background_rect_
// changes, or the popup would be held within the previous page.
void Design_Popup_Position::compute_bounds()
{
    bounds_ = edges_of(background_rect_, tpp_x_, tpp_y_);
}

void Design_Popup_Position::background_changed(int index)
{
    // Clearing a selection reports index -1, which has no page behind it.
    if (index < 0 || index >= background_list_->count())
        return;
    const auto page = ctx_.st.Dateien.read_page(background_list_->itemData(index).toInt());
    if (!page)
        return;
    BusyCursor busy;
    const QImage composed = painter_->background_picture(*page);
    const bool large = large_page(page->Width, page->Height);
    // A large page is shown at half size: 18000 twips of width become 9000 in the preview, and
    // factor_ becomes 2.
    const int divisor = large ? 2 : 1;
    background_rect_ = QRectF(kBackgroundLeft, kBackgroundTop, page->Width / divisor, page->Height / divisor);
    background_->setGeometry(pixels(background_rect_));
    background_->set_picture(composed);
    // The popup has to follow a change of scale. The rescaling needs both the old and the new
    // factor, so factor_ is overwritten only afterwards. The fields stay as they are, since they
    // hold full-size values.
    if (divisor != factor_) {
        popup_rect_ = rescaled_preview(popup_rect_, background_rect_.topLeft(), factor_, divisor);
        factor_ = divisor;
        place_popup();
    }
    // Comes after place_popup, because the picture is rendered for the pane's current size and
    // factor_.
    Popup_Paint_Controls();
    compute_bounds();
    if (selected_)
        place_handles();
}

// Takes over position and size of the chosen popup, which may be another one than the popup being
// edited. The picture stays that of the edited popup, as Popup_Paint_Controls reads the record of
// id_.
void Design_Popup_Position::popup_data_changed(int index)
{
    if (index < 0 || index >= popup_list_->count())
        return;
    const auto page = ctx_.st.Dateien.read_page(popup_list_->itemData(index).toInt());
    if (!page)
        return;
    const QPointF origin = background_rect_.topLeft();
    popup_rect_ = QRectF(origin.x() + page->Left / factor_, origin.y() + page->Top / factor_, page->Width / factor_,
                         page->Height / factor_);
    place_popup();
    // Without this flag the first setText would run fields_changed, which would rebuild
    // popup_rect_ from one new and three old values.
    syncing_ = true;
    // The fields come straight from the record with factor 1 rather than from the halved preview.
    // With factor_ 2 and Left 3000, the preview lies 1500 twips from the corner while the field
    // shows 3000 twips in pixels.
    fields_[0]->setText(QString::number(field_from_preview(page->Left, tpp_x_, 1)));
    fields_[1]->setText(QString::number(field_from_preview(page->Top, tpp_y_, 1)));
    fields_[2]->setText(QString::number(field_from_preview(page->Width, tpp_x_, 1)));
    fields_[3]->setText(QString::number(field_from_preview(page->Height, tpp_y_, 1)));
    syncing_ = false;
    Popup_Paint_Controls();
    if (selected_)
        place_handles();
}

// Reads the record anew and renders it at the preview's scale, 0.5 when factor_ is 2. If the
// record cannot be read, the pane keeps its last picture.
void Design_Popup_Position::Popup_Paint_Controls()
{
    const auto own = ctx_.st.Dateien.read_page(id_);
    if (!own)
        return;
    BusyCursor busy;
    const QImage picture = painter_->popup_picture(*own, 1.0 / factor_, popup_->size());
    popup_->set_picture(picture, stored_colour(own->BackColor));
}

void Design_Popup_Position::place_popup()
{
    popup_->setGeometry(pixels(popup_rect_));
}

// Converts the preview back to full-size pixels: the background's corner is subtracted and factor_
// is passed on to undo the scaling. An offset of 1500 twips with factor_ 2 stands for 3000 on the
// real page.
void Design_Popup_Position::fields_from_preview()
{
    syncing_ = true;
    const QPointF origin = background_rect_.topLeft();
    fields_[0]->setText(QString::number(field_from_preview(popup_rect_.left() - origin.x(), tpp_x_, factor_)));
    fields_[1]->setText(QString::number(field_from_preview(popup_rect_.top() - origin.y(), tpp_y_, factor_)));
    fields_[2]->setText(QString::number(field_from_preview(popup_rect_.width(), tpp_x_, factor_)));
    fields_[3]->setText(QString::number(field_from_preview(popup_rect_.height(), tpp_y_, factor_)));
    syncing_ = false;
}

void Design_Popup_Position::fields_changed()
{
    if (syncing_)
        return;
    // Typed values move and resize the preview at once, without any limit.
    const QPointF origin = background_rect_.topLeft();
    popup_rect_ = QRectF(origin.x() + preview_from_field(Val(fields_[0]->text()), tpp_x_, factor_),
                         origin.y() + preview_from_field(Val(fields_[1]->text()), tpp_y_, factor_),
                         preview_from_field(Val(fields_[2]->text()), tpp_x_, factor_),
                         preview_from_field(Val(fields_[3]->text()), tpp_y_, factor_));
    place_popup();
    if (selected_)
        place_handles();
}

// Only moves the handles; whether they are visible is left to Popup_SelectBoxes_setzen and
// EDIT_RemoveSelectBoxes.
void Design_Popup_Position::place_handles()
{
    const QSizeF size(kHandleTwips, kHandleTwips);
    for (int i = 0; i < kHandles; ++i) {
        const QPointF at = handle_position(Handle(i), popup_rect_, size);
        handles_[size_t(i)]->move(twips_to_pixels(at.x()), twips_to_pixels(at.y()));
    }
}

// The handles are placed before they are shown, so they do not flash up at an old position, and
// raised so that the popup does not cover them.
void Design_Popup_Position::Popup_SelectBoxes_setzen()
{
    place_handles();
    if (!selected_) {
        for (QWidget* h : handles_) {
            h->show();
            h->raise();
        }
    }
    selected_ = true;
}

// Called from many places, with or without a selection, and returns at once when there is none.
void Design_Popup_Position::EDIT_RemoveSelectBoxes()
{
    if (!selected_)
        return;
    popup_->setCursor(Qt::SizeAllCursor);
    for (QWidget* h : handles_)
        h->hide();
    selected_ = false;
}

// Common last step of handle pulls and arrow keys. Unchanged edges, as when the popup already
// touches a limit, end here without rewriting the fields. The handles are moved unasked because
// both ways in need a selection.
void Design_Popup_Position::set_edges(const Edges& e)
{
    if (e == edges_of(popup_rect_, tpp_x_, tpp_y_))
        return;
    popup_rect_ = rect_of(e, tpp_x_, tpp_y_);
    place_popup();
    fields_from_preview();
    place_handles();
}

void Design_Popup_Position::press_popup(const QPointF& twips)
{
    EDIT_RemoveSelectBoxes();
    popup_->setCursor(Qt::SizeAllCursor);
    Popup_SelectBoxes_setzen();
    dragging_ = true;
    // The grab point is kept relative to the popup's own corner. As the popup moves with the
    // mouse, later positions are measured against this same point.
    start_ = QPointF(std::trunc(twips.x()), std::trunc(twips.y()));
    // Takes the focus out of a field or list, so that clicking there later raises FocusIn again,
    // which removes the handles. Ok itself is not among the controls that do so.
    ok_->setFocus();
}

void Design_Popup_Position::drag_popup(const QPointF& twips)
{
    if (!selected_ || !dragging_)
        return;
    const QPointF at = drag_position(popup_rect_, start_, twips, bounds_, tpp_x_, tpp_y_);
    // Only the corner moves and the size stays, so the picture need not be rendered again.
    popup_rect_.moveTo(at);
    place_popup();
    fields_from_preview();
    place_handles();
}

void Design_Popup_Position::release_popup()
{
    dragging_ = false;
}

void Design_Popup_Position::press_handle(Handle)
{
    resizing_ = true;
}

// The distances count from the handle's present corner. set_edges moves the handle along, so the
// next mouse event reports only what is still to go.
void Design_Popup_Position::pull_handle(Handle h, int dx, int dy)
{
    set_edges(move_handle(edges_of(popup_rect_, tpp_x_, tpp_y_), h, dx, dy, bounds_).edges);
}

void Design_Popup_Position::release_handle(Handle)
{
    resizing_ = false;
    // While pulling, the pane shows the old picture with the back colour around it. Rendering for
    // the new size waits until the button is released.
    Popup_Paint_Controls();
}

// Without Ctrl or Shift nothing happens here. The step is step_, which is at least 1, so a raster
// of 0 still moves the popup.
void Design_Popup_Position::arrow_key(Arrow key, bool ctrl, bool shift)
{
    if (!selected_ || (!ctrl && !shift))
        return;
    resizing_ = true;
    set_edges(key_step(edges_of(popup_rect_, tpp_x_, tpp_y_), key, ctrl, shift, step_, bounds_));
    resizing_ = false;
}

// Sets the text without syncing_, so fields_changed moves the preview. The width comes from the
// field, cut to the 32-bit range in case a huge number was typed.
void Design_Popup_Position::centre_horizontally()
{
    EDIT_RemoveSelectBoxes();
    fields_[0]->setText(QString::number(
        centred_position(background_rect_.width(), factor_, tpp_x_, saturated_int32(Val(fields_[2]->text())))));
}

void Design_Popup_Position::centre_vertically()
{
    EDIT_RemoveSelectBoxes();
    fields_[1]->setText(QString::number(
        centred_position(background_rect_.height(), factor_, tpp_y_, saturated_int32(Val(fields_[3]->text())))));
}

// The notice about a size that is too small comes before the correction, since the fields no
// longer show it afterwards. Position and size are then taken from the fields, not from the
// preview.
void Design_Popup_Position::ok_clicked()
{
    PandrelState& st = ctx_.st;
    // 1.
    if (Val(fields_[3]->text()) < kMinPopupField || Val(fields_[2]->text()) < kMinPopupField)
        PromptService::message(this, QStringLiteral("Seitengröße korrigiert !!"), windowTitle(),
                               QMessageBox::Information);
    // 2. the record afresh: only the four fields change.
    SEITE_Typ page = popup_record_;
    // Rereading keeps changes made to the record since the dialog opened; the copy from load
    // serves only when the read fails.
    if (const auto fresh = st.Dateien.read_page(id_))
        page = *fresh;
    // 3., 4.
    if (Val(fields_[2]->text()) < kMinPopupField)
        fields_[2]->setText(QString::number(kMinPopupField));
    // The field is read again after a possible correction. It holds full-size pixels, so factor_
    // plays no part in the conversion to twips.
    page.Width = float(Val(fields_[2]->text()) * tpp_x_);
    if (Val(fields_[3]->text()) < kMinPopupField)
        fields_[3]->setText(QString::number(kMinPopupField));
    page.Height = float(Val(fields_[3]->text()) * tpp_y_);
    // The popup's open editor windows (found by its key) take the size.
    if (ctx_.windows)
        ctx_.windows->popup_resized(key_, QSize(twips_to_pixels(page.Width), twips_to_pixels(page.Height)));
    // 5.
    page.Left = float(Val(fields_[0]->text()) * tpp_x_);
    page.Top = float(Val(fields_[1]->text()) * tpp_y_);
    // 6.
    if (const WriteResult r = st.Dateien.write_page(page); !r)
        PromptService::message(this,
                               with_reason(QStringLiteral("Die Popup-Position wurde nicht gespeichert:"), r),
                               windowTitle(), QMessageBox::Warning);
    accept();
}

// Accepting and rejecting both end here, so the background is remembered even after Abbrechen. An
// empty list stores -1, which load treats as out of range.
void Design_Popup_Position::done(int r)
{
    ctx_.st.Eigenschaften.Popup_Hintergrund_Index = background_list_->currentIndex();
    QDialog::done(r);
}

// Starting on ok keeps a stray key from changing a list or field right after opening.
void Design_Popup_Position::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ok_->setFocus();
}

void Design_Popup_Position::mousePressEvent(QMouseEvent* e)
{
    // A click on the free area.
    EDIT_RemoveSelectBoxes();
    QDialog::mousePressEvent(e);
}

bool Design_Popup_Position::key_preview(QKeyEvent* e)
{
    // The first Escape only drops the selection. Returning true keeps it from the dialog, which
    // would close; with no selection the next Escape does that.
    if (e->key() == Qt::Key_Escape && selected_) {
        EDIT_RemoveSelectBoxes();
        return true;
    }
    const auto arrow = arrow_of(e->key());
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // An arrow without Ctrl or Shift, or without a selection, passes through, so it still moves
    // the cursor in a field or the entry in a list.
    if (arrow && selected_ && (ctrl || shift)) {
        arrow_key(*arrow, ctrl, shift);
        return true;
    }
    return false;
}

// Receives the events of the child widgets before they do. Keys and focus changes are handled for
// whichever child they reach, then mouse events on the handles and presses on the canvas. True
// means the event is used up.
bool Design_Popup_Position::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        if (key_preview(static_cast<QKeyEvent*>(e)))
            return true;
        break;
    case QEvent::KeyRelease:
        // Counts a key released while Shift is still held. Auto-repeat sends releases too, and
        // they are skipped so that the popup is not rendered for each repeated step.
        if (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
            Popup_Paint_Controls();
        break;
    case QEvent::FocusIn:
        if (watched == background_list_ || watched == popup_list_ ||
            std::find(fields_.begin(), fields_.end(), watched) != fields_.end())
            EDIT_RemoveSelectBoxes();
        break;
    default: break;
    }
    const auto it = std::find(handles_.begin(), handles_.end(), watched);
    if (it != handles_.end()) {
        const Handle h = Handle(it - handles_.begin());
        // The cast is made before the type is known, so m may be read only in the mouse cases
        // below.
        auto* m = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (m->button() == Qt::LeftButton)
                press_handle(h);
            // Used up even for other buttons. Otherwise the press would go on to the canvas, which
            // removes the handles.
            return true;
        case QEvent::MouseMove:
            // Both conditions count: resizing_ says that the pull began on a handle with the left
            // button, and the button state that it is still held.
            if (resizing_ && (m->buttons() & Qt::LeftButton))
                pull_handle(h, int(round_half_even(m->position().x())), int(round_half_even(m->position().y())));
            return true;
        case QEvent::MouseButtonRelease:
            if (resizing_)
                release_handle(h);
            return true;
        default: break;
        }
    }
    if (watched == canvas_ && e->type() == QEvent::MouseButtonPress)
        EDIT_RemoveSelectBoxes();
    return QDialog::eventFilter(watched, e);
}

} // namespace kvl

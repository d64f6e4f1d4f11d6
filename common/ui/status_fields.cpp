/*
 * Drives three key-state labels, paints round indicators into label pixmaps, and draws status text
 * that shrinks or is elided to fit its field. KeyStateLabels watches the events of the whole
 * application: activation of its window reads the locks again, and key presses toggle the stored
 * states in between. Both paths end in set(), which keeps the flags and the labels' visibility in
 * step. StatusTextLabel works out its font and its cut text from the current text and width at
 * each paint and tool tip request, so no cached result can go stale.
 */
#include "common/ui/status_fields.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>
#include <QHelpEvent>

namespace kvl {

KeyStateLabels::KeyStateLabels(QWidget* window, QLabel* ins, QLabel* num, QLabel* caps, LockReader read_locks)
    : QObject(window), read_locks_(std::move(read_locks)), window_(window), ins_(ins), num_label_(num),
      caps_label_(caps)
{
    set(false, false, false);
    update_locks();
    // The filter sits on the application because a key press goes to the focused child, where a
    // filter on the window alone would not see it.
    qApp->installEventFilter(this);
}

KeyStateLabels::~KeyStateLabels()
{
    qApp->removeEventFilter(this);
}

void KeyStateLabels::set(bool insert, bool num, bool caps)
{
    insert_ = insert;
    num_ = num;
    caps_ = caps;
    ins_->setVisible(insert);
    num_label_->setVisible(num);
    caps_label_->setVisible(caps);
}

void KeyStateLabels::update_locks()
{
    if (!read_locks_)
        return;
    // The reader tells nothing about Insert, so that state is passed through unchanged. Without a
    // reader or an answer, the last known states stay.
    if (const std::optional<LockKeys> keys = read_locks_())
        set(insert_, keys->num, keys->caps);
}

bool KeyStateLabels::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && watched == window_)
        update_locks();
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A key press that a widget leaves to its parents passes here once per parent: it counts
        // where it arrives first, at the focus widget (or the window when nothing has the focus).
        QWidget* first = QApplication::focusWidget();
        // With the focus in another window, a press there does not match window_ in the test below
        // and toggles nothing.
        if (!first || first->window() != window_)
            first = window_;
        // Auto-repeat is left out, or holding Insert down would flip the field on and off.
        if (!k->isAutoRepeat() && watched == first) {
            if (k->key() == Qt::Key_Insert)
                set(!insert_, num_, caps_);
            else if (k->key() == Qt::Key_NumLock)
                set(insert_, !num_, caps_);
            else if (k->key() == Qt::Key_CapsLock)
                set(insert_, num_, !caps_);
        }
    }
    // Key presses are only observed: the event still goes on to its widget.
    return QObject::eventFilter(watched, e);
}

// Painted rather than styled: the first style sheet in a program costs its first window
// a millisecond or two.
void set_led(QLabel* led, bool on)
{
    set_led_colour(led, on ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
}

void set_led_colour(QLabel* led, const QColor& colour)
{
    const qreal dpr = led->devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 20 by 20 pixels, and the drawing below still uses 10 by 10.
    QPixmap pm(QSize(10, 10) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(colour);
    // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside the
    // pixmap: it covers 0 to 10.
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    led->setPixmap(pm);
}

void set_text_colour(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

QLabel* make_led(QWidget* parent, const QString& name)
{
    auto* led = new QLabel(parent);
    led->setObjectName(name);
    led->setFixedSize(10, 10);
    set_led(led, false);
    return led;
}

namespace {
// The smallest size a status message is drawn in (points).
constexpr qreal kLeastStatusPoints = 6.5;
} // namespace

StatusTextLabel::StatusTextLabel(QWidget* parent, bool shrink)
    : QLabel(parent), shrink_(shrink)
{
}

QFont StatusTextLabel::drawn_font() const
{
    QFont f = font();
    if (!shrink_)
        return f;
    const int room = contentsRect().width();
    // The size is tested before each half-point step, so the font never shrinks below the least
    // size: from 8 points it can go to 7.5, 7 and 6.5. A font set in pixels reports -1 points and
    // is therefore not shrunk.
    while (QFontMetrics(f).horizontalAdvance(text()) > room && f.pointSizeF() - 0.5 >= kLeastStatusPoints)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

bool StatusTextLabel::cut() const
{
    return QFontMetrics(drawn_font()).horizontalAdvance(text()) > contentsRect().width();
}

QString StatusTextLabel::drawn_text(const QFont& f) const
{
    return QFontMetrics(f).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool StatusTextLabel::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        if (cut())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void StatusTextLabel::paintEvent(QPaintEvent*)
{
    // QLabel's own painting is not called, so the frame, alignment and palette colour are applied
    // here by hand.
    QPainter p(this);
    drawFrame(&p);
    const QFont f = drawn_font();
    p.setFont(f);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), int(alignment()), drawn_text(f));
}

} // namespace kvl

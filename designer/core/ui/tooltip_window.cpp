/*
 * Shows the command tooltip in a focus-free window of its own and keeps Qt's element tool tip from
 * covering it. A ToolTipMachine drives the window and sees the screen through ScreenProbe, while
 * FloatingToolTip owns all three. The two tips are kept apart from both sides: whichever is shown
 * later triggers keep_element_tip_clear, and it is the element's tip that moves.
 */
#include "designer/core/ui/tooltip_window.h"

#include "common/utilities.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QHelpEvent>
#include <QMdiSubWindow>
#include <QToolTip>

namespace kvl {

frmToolTip::frmToolTip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmToolTip"));
    setWindowTitle(QString());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color_from_vb(0xE0FFFF));
    setPalette(pal);
    label_ = new QLabel(this);
    label_->setAutoFillBackground(true);
    QPalette lp = label_->palette();
    lp.setColor(QPalette::Window, color_from_vb(0xC0FFFF));
    lp.setColor(QPalette::WindowText, Qt::black);
    label_->setPalette(lp);
    QFont f(QStringLiteral("MS Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(6.75);
    label_->setFont(f);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->move(1, 0);
    hide();
}

void frmToolTip::show_tip(const QString& text, QPoint top_left)
{
    // Hidden while text and size change, so the old box is not seen with the new text.
    hide();
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    label_->setText(shown);
    label_->adjustSize();
    // The label's height ends at the font's descent; underscores of small fonts are drawn below
    // it: the last line's ink gets its room.
    const QFontMetrics fm(label_->font());
    // With ink reaching to 4 below the baseline and a descent of 3, 4 + 1 - 3 adds 2 pixels. An
    // empty last line gives no positive value and adds nothing.
    const int below = fm.tightBoundingRect(shown.section(QLatin1Char('\n'), -1)).bottom() + 1 - fm.descent();
    if (below > 0)
        label_->resize(label_->width(), label_->height() + below);
    // A label of 100 x 20 gives a window of 104 x 22: 1 pixel free on the left, 3 on the right and
    // 2 below.
    setGeometry(QRect(top_left, QSize(label_->width() + 4, label_->height() + 2)));
    raise();
    show();
    keep_element_tip_clear();
}

QWidget* frmToolTip::element_tip()
{
    // Qt's tip widget is a private class, so it can only be recognised by its class name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

void frmToolTip::keep_element_tip_clear() const
{
    QWidget* tip = element_tip();
    if (!tip || !isVisible())
        return;
    const QPoint at = tip_clear_of(tip->geometry(), geometry());
    if (at != tip->geometry().topLeft())
        tip->move(tip->pos() + at - tip->geometry().topLeft()); // pos() is the frame's
}

QPoint ScreenProbe::cursor() const
{
    return QCursor::pos();
}

const QObject* ScreenProbe::window_of(const QWidget* w)
{
    // The walk up stops at an MDI child before it reaches the main window; a null widget gives
    // null.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow*>(p) || p->isWindow())
            return p;
    }
    return nullptr;
}

const QObject* ScreenProbe::window_under_cursor() const
{
    return window_of(QApplication::widgetAt(QCursor::pos()));
}

const QObject* ScreenProbe::active_window() const
{
    // Inside the main window the active child window counts, as it holds the focus.
    if (const QWidget* focus = QApplication::focusWidget())
        return window_of(focus);
    return QApplication::activeWindow();
}

// The machine refers to the probe and the window, so both are declared before it in the class:
// they are built earlier and destroyed later.
FloatingToolTip::FloatingToolTip()
    : window_(std::make_unique<frmToolTip>()), machine_(std::make_unique<ToolTipMachine>(probe_, *window_))
{
}

FloatingToolTip::~FloatingToolTip() = default;

void FloatingToolTip::watch_element_tip(QWidget* element)
{
    element->installEventFilter(this); // once: a filter installed again replaces itself
}

bool FloatingToolTip::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto* element = static_cast<QWidget*>(watched);
    if (element->toolTip().isEmpty())
        return false;
    // The tip has to be on screen before it can be found and moved, hence the order of these two
    // calls.
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), element->toolTip(), element);
    window_->keep_element_tip_clear();

    // Consumed here, since the widget's own handling would show the tip again at Qt's place.
    return true;
}

} // namespace kvl

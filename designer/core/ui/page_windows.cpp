/*
 * Recognises page windows by the tag and key on their content widget and controls their fixed size
 * and border. toggle_page_display changes the frame first and then has set_page_window_inner_size
 * work out the outer size anew.
 */
#include "designer/core/ui/page_windows.h"

#include "common/ui/forms.h"
#include "common/vb_number.h"

#include <QMdiSubWindow>

namespace kvl {

QString page_key_of(const QMdiSubWindow* window)
{
    if (!window || !window->widget())
        return {};
    const QWidget* w = window->widget();
    if (form_tag(w) != kPageWindowTag)
        return {};
    return w->property(kPageKeyProperty).toString();
}

void set_page_window_inner_size(QMdiSubWindow* window, const QSize& inner)
{
    if (!window)
        return;
    // The limits of an earlier setFixedSize are lifted first, so they cannot hold the window while
    // its content changes.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QWidget* w = window->widget())
        w->setFixedSize(inner);
    // The frame is the window's contents margins (title bar and borders).
    window->ensurePolished();
    // With margins of 4 left, right and below and 24 above, an inner 800x600 becomes an outer
    // 808x628.
    const QMargins m = window->contentsMargins();
    const QSize outer = inner + QSize(m.left() + m.right(), m.top() + m.bottom());
    window->setFixedSize(outer);
}

void toggle_page_display(QMdiSubWindow* window, const SEITE_Typ& page)
{
    if (!window || !window->widget())
        return;
    const QSize inner(twips_to_pixels(page.Width), twips_to_pixels(page.Height));
    const bool bordered = !window->windowFlags().testFlag(Qt::FramelessWindowHint);
    if (bordered) {
        window->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
        window->setWindowTitle(QString());
    } else {
        window->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        window->setWindowTitle(page.Name + QStringLiteral(" (ID=") + QString::number(page.ID) + QLatin1Char(')'));
    }
    // Changing the window flags hides the widget, so it must be shown again; the size follows
    // because the margins depend on the new frame.
    window->show();
    set_page_window_inner_size(window, inner);
}

} // namespace kvl

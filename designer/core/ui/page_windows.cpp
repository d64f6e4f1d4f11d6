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

void toggle_page_display(QMdiSubWindow* window, const SEITE_Typ& page)
{
    if (!window || !window->widget())
        return;
    const QSize inner(twips_to_pixels(page.Width), twips_to_pixels(page.Height));
    const bool bordered = !window->windowFlags().testFlag(Qt::FramelessWindowHint);
    if (bordered) {
        window->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
        window->setWindowTitle(QString());
        window->resize(inner);
    } else {
        window->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        window->setWindowTitle(page.Name + QStringLiteral(" (ID=") + QString::number(page.ID) + QLatin1Char(')'));
        // Outer size = inner size plus the frame.
        const QSize frame = window->size() - window->widget()->size();
        window->resize(inner + frame);
        window->show();
        const QSize real_frame = window->size() - window->widget()->size();
        window->resize(inner + real_frame);
    }
    window->show();
}

} // namespace kvl

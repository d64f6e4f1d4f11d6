/*
 * Carries changes from the property dialogs to the open windows of a page. page_windows_of looks
 * the windows up by key on each call, so nothing is remembered between calls except the picture,
 * which stays as a property on the content widget.
 */
#include "designer/core/ui/page_window_updates.h"

#include "common/ui/forms.h"
#include "designer/core/ui/page_windows.h"

#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <QVariant>

namespace kvl {

namespace {
// The picture a window shows (kept beside the palette, which holds it composed with the colour).
const char* const kPictureProperty = "kvl_page_picture";
} // namespace

QList<QMdiSubWindow*> page_windows_of(const QString& page_key)
{
    QList<QMdiSubWindow*> out;
    // page_key_of gives an empty key for windows that are no page windows, so an empty search key
    // would match those.
    if (page_key.isEmpty())
        return out;
    for (QWidget* form : loaded_forms()) {
        auto* window = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        if (window && window->widget() == form && page_key_of(window) == page_key)
            out.append(window);
    }
    return out;
}

void RegistryPageWindows::page_changed(const QString& page_key, const PageWindowChange& change)
{
    for (QMdiSubWindow* window : page_windows_of(page_key)) {
        QWidget* content = window->widget();
        window->setWindowTitle(change.caption);
        set_page_window_inner_size(window, change.inner);
        // The background: the colour, the picture at its own size from the top left.
        if (change.picture == PageWindowChange::Picture::Set)
            content->setProperty(kPictureProperty, change.image);
        else if (change.picture == PageWindowChange::Picture::Clear)
            content->setProperty(kPictureProperty, QVariant());
        // With Keep this is the picture set earlier; after Clear the empty variant gives a null
        // image and the plain colour remains.
        const QImage picture = content->property(kPictureProperty).value<QImage>();
        QBrush brush(change.back_colour);
        if (!picture.isNull()) {
            // A texture brush repeats, so the surface covers at least the whole page: a page of
            // 800x600 with a picture of 300x900 gives 800x900, and the picture appears once.
            QImage surface(change.inner.expandedTo(picture.size()), QImage::Format_RGB32);
            surface.fill(change.back_colour);
            QPainter(&surface).drawImage(0, 0, picture);
            brush.setTextureImage(surface);
        }
        QPalette pal = content->palette();
        pal.setBrush(QPalette::Window, brush);
        content->setPalette(pal);
        content->setAutoFillBackground(true);
    }
}

void RegistryPageWindows::popup_resized(const QString& page_key, const QSize& inner)
{
    for (QMdiSubWindow* window : page_windows_of(page_key))
        set_page_window_inner_size(window, inner);
}

} // namespace kvl

/*
 * Turns a window's events into one callback per real change: the shown state is worked out anew
 * after a relevant event and compared with the last one kept.
 */
#include "designer/core/ui/shown_watch.h"

#include <QEvent>

namespace kvl {

ShownWatch::ShownWatch(QWidget* window, std::function<void(bool shown)> changed)
    : QObject(window), window_(window), changed_(std::move(changed)), shown_(now_shown())
{
    window_->installEventFilter(this);
}

bool ShownWatch::now_shown() const
{
    return window_->isVisible() && !window_->isMinimized() && !window_->window()->isMinimized();
}

bool ShownWatch::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::WindowStateChange || t == QEvent::ParentChange) {
        if (const bool shown = now_shown(); shown != shown_) {
            // Stored before the callback, so a callback that shows or hides the window is compared
            // with the new state.
            shown_ = shown;
            changed_(shown);
        }
    }
    return QObject::eventFilter(watched, e);
}

} // namespace kvl

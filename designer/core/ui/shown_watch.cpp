#include "designer/core/ui/shown_watch.h"

#include <QEvent>

namespace kvl {

ShownWatch::ShownWatch(QWidget* window, std::function<void(bool shown)> changed)
    : QObject(window), window_(window), changed_(std::move(changed))
{
    window_->installEventFilter(this);
    follow_top();
    shown_ = window_->isVisible() && !window_->isMinimized() && !window_->window()->isMinimized();
}

void ShownWatch::follow_top()
{
    QWidget* top = window_->window();
    if (top == top_)
        return;
    if (top_ && top_ != window_)
        top_->removeEventFilter(this);
    top_ = top;
    if (top_ != window_)
        top_->installEventFilter(this);
}

bool ShownWatch::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
        if (watched == window_)
            follow_top();
        check();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        check();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void ShownWatch::check()
{
    const bool shown = window_->isVisible() && !window_->isMinimized() && top_ && !top_->isMinimized();
    if (shown == shown_)
        return;
    shown_ = shown;
    changed_(shown);
}

} // namespace kvl

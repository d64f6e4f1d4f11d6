#include "common/ui/link_dialog_owner.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>

#include "common/ui/connection_dialog.h"

namespace kvl {

namespace {

bool usable(const QWidget* w)
{
    return w && w->isVisible() && !w->isMinimized();
}

} // namespace

LinkDialogOwner::LinkDialogOwner(QObject* parent)
    : QObject(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &LinkDialogOwner::window_activated);
}

void LinkDialogOwner::window_activated(QWindow* window)
{
    if (!window)
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != window)
            continue;
        // The link's own dialogs and messages do not count as the user's window.
        if (qobject_cast<ConnectionDialog*>(w) || qobject_cast<QMessageBox*>(w))
            return;
        last_window_ = w;
        return;
    }
}

QWidget* LinkDialogOwner::owner() const
{
    if (usable(attempt_owner_))
        return attempt_owner_;
    if (usable(last_window_))
        return last_window_;
    return frame_;
}

void LinkDialogOwner::give_back(QWidget* owner)
{
    if (!usable(owner))
        return;
    last_window_ = owner;
    owner->raise();
    if (!owner->testAttribute(Qt::WA_ShowWithoutActivating))
        owner->activateWindow();
}

void LinkDialogOwner::tcp_state_changed(TcpState s)
{
    if (s == TcpState::Connected || s == TcpState::Closed)
        attempt_owner_ = nullptr;
}

void LinkDialogOwner::dialog_closed(QWidget* over, bool connecting)
{
    attempt_owner_ = connecting ? over : nullptr;
    give_back(over);
}

} // namespace kvl

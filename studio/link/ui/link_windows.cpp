/*
 * Answers a device link's signals with windows and holds those windows together in one LinkWindows
 * object per link. The free functions at the end look that object up through of() and forward to
 * it, so callers need nothing but the link. Dialogs and messages ask LinkDialogOwner which window
 * to go over and report back to it when they close. The terminal is tracked by a guarded pointer,
 * because it can disappear on its own when the user closes it.
 */
#include "studio/link/ui/link_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/ui/prompt.h"
#include "platform/sound.h"
#include "studio/link/ui/rs_eingabe.h"
#include "studio/link/ui/terminal_window.h"

namespace kvl {

LinkWindows& LinkWindows::of(DeviceLink& link)
{
    if (auto* w = link.findChild<LinkWindows*>(QString(), Qt::FindDirectChildrenOnly))
        return *w;
    // Not a leak: the constructor passes the link as QObject parent, which deletes this object and
    // lets the next of() find it.
    return *new LinkWindows(link);
}

LinkWindows::LinkWindows(DeviceLink& link)
    : QObject(&link), link_(link)
{
    // A lambda, because a pointer to the member function could not carry the default for
    // `dropped`.
    connect(&link_, &DeviceLink::connection_dialog_requested, this, [this] { show_connection_dialog(); });
    connect(&link_, &DeviceLink::message_requested, this, &LinkWindows::show_message);
    connect(&link_, &DeviceLink::busy_changed, this, &LinkWindows::set_busy);
    connect(&link_, &DeviceLink::tcp_state_changed, &owner_, &LinkDialogOwner::tcp_state_changed);
}

LinkWindows::~LinkWindows()
{
    // The terminal works on the link: it goes with it.
    if (terminal_) {
        // Deleting the MDI subwindow takes the terminal, its child, along.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(terminal_->parentWidget()))
            delete sub;
        else
            delete terminal_.data();
    }
}

void LinkWindows::set_frame(QWidget* frame, QMdiArea* mdi)
{
    owner_.set_frame(frame);
    mdi_ = mdi;
}

void LinkWindows::show_message(const QString& text, const QString& title, bool with_beep)
{
    if (with_beep)
        beep();
    // Guarded, since the window can be destroyed while the message is up; give_back() then
    // receives null.
    const QPointer<QWidget> over = owner();
    PromptService::message(over, text, title, QMessageBox::Information);
    owner_.give_back(over);
}

void LinkWindows::set_busy(bool busy)
{
    // Each true adds one pointer and each false removes one: true, true, false still leaves the
    // pointer busy. A false with nothing to remove is ignored.
    if (busy)
        busy_.emplace_back(Qt::BusyCursor);
    else if (!busy_.empty())
        busy_.pop_back();
}

int LinkWindows::show_connection_dialog(bool* dropped)
{
    if (dropped)
        *dropped = false;
    // `dropped` is already false here, so connection_dialog_keeps_line() returns true in this
    // case.
    if (link_.connection_dialog_showing())
        return -1;
    // A message shown while opening leaves the busy pointer to the dialog's end.
    const QPointer<QWidget> over = owner();
    RS_EINGABE dialog(link_, over);
    const int r = dialog.exec();
    if (dropped)
        *dropped = dialog.line_dropped();
    // Read after exec(), when OK has already started the connection, so the state tells whether an
    // attempt is still running.
    owner_.dialog_closed(over, r == QDialog::Accepted && link_.tcp_state() == TcpState::Connecting);
    return r;
}

KVL_Studio_Terminal* LinkWindows::open_terminal(qint16 terminal_on_top)
{
    if (terminal_) {
        QWidget* w = terminal_;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(terminal_->parentWidget()))
            w = sub;
        // Brings a minimised terminal back. The on-top variant is raised without taking the focus,
        // and `terminal_on_top` has no effect on a terminal that is already open.
        w->showNormal();
        w->raise();
        if (!terminal_->testAttribute(Qt::WA_ShowWithoutActivating))
            w->activateWindow();
        return terminal_;
    }
    // A window of its own, centred on the screen: inside the MDI area it would take
    // over the maximised main window.
    terminal_ = new KVL_Studio_Terminal(link_, terminal_on_top, owner_.frame());
    terminal_->show();
    return terminal_;
}

void attach_link_windows(DeviceLink& link, QWidget* frame, QMdiArea* mdi)
{
    LinkWindows::of(link).set_frame(frame, mdi);
}

int show_connection_dialog(DeviceLink& link)
{
    return LinkWindows::of(link).show_connection_dialog();
}

bool connection_dialog_keeps_line(DeviceLink& link)
{
    bool dropped = false;
    LinkWindows::of(link).show_connection_dialog(&dropped);
    return !dropped;
}

KVL_Studio_Terminal* open_terminal(DeviceLink& link, qint16 terminal_on_top)
{
    return LinkWindows::of(link).open_terminal(terminal_on_top);
}

} // namespace kvl

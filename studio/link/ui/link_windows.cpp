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
    return *new LinkWindows(link);
}

LinkWindows::LinkWindows(DeviceLink& link)
    : QObject(&link), link_(link)
{
    connect(&link_, &DeviceLink::connection_dialog_requested, this, [this] { show_connection_dialog(); });
    connect(&link_, &DeviceLink::message_requested, this, &LinkWindows::show_message);
    connect(&link_, &DeviceLink::busy_changed, this, &LinkWindows::set_busy);
}

LinkWindows::~LinkWindows()
{
    // The terminal works on the link: it goes with it.
    if (terminal_) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(terminal_->parentWidget()))
            delete sub;
        else
            delete terminal_.data();
    }
}

void LinkWindows::set_frame(QWidget* frame, QMdiArea* mdi)
{
    frame_ = frame;
    mdi_ = mdi;
}

void LinkWindows::show_message(const QString& text, const QString& title, bool with_beep)
{
    if (with_beep)
        beep();
    PromptService::message(frame_, text, title, QMessageBox::Information);
}

void LinkWindows::set_busy(bool busy)
{
    if (busy)
        busy_.emplace_back(Qt::BusyCursor);
    else if (!busy_.empty())
        busy_.pop_back();
}

int LinkWindows::show_connection_dialog()
{
    if (link_.connection_dialog_showing())
        return -1;
    // A message shown while opening leaves the busy pointer to the dialog's end.
    RS_EINGABE dialog(link_, frame_);
    return dialog.exec();
}

KVL_Studio_Terminal* LinkWindows::open_terminal(qint16 terminal_on_top)
{
    if (terminal_) {
        QWidget* w = terminal_;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(terminal_->parentWidget()))
            w = sub;
        w->showNormal();
        w->raise();
        if (!terminal_->testAttribute(Qt::WA_ShowWithoutActivating))
            w->activateWindow();
        return terminal_;
    }
    // A window of its own, centred on the screen: inside the MDI area it would take
    // over the maximised main window.
    terminal_ = new KVL_Studio_Terminal(link_, terminal_on_top, frame_);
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

KVL_Studio_Terminal* open_terminal(DeviceLink& link, qint16 terminal_on_top)
{
    return LinkWindows::of(link).open_terminal(terminal_on_top);
}

} // namespace kvl

#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "common/ui/editor_support.h"
#include "common/ui/link_dialog_owner.h"

#include "studio/link/device_link.h"
#include "studio/link/ui/terminal_window.h"

class QMdiArea;

namespace kvl {

// The windows of one device link: answers the link's requests (connection
// dialog, messages, busy pointer) and keeps its one terminal. Lives as a child
// of the link; `of()` finds or creates it.
class LinkWindows : public QObject {
    Q_OBJECT
public:
    static LinkWindows& of(DeviceLink& link);
    ~LinkWindows() override;

    // The frame that owns the dialogs and the terminal (its MDI area is kept, the
    // terminal is not put into it).
    void set_frame(QWidget* frame, QMdiArea* mdi = nullptr);
    QWidget* frame() const { return owner_.frame(); }

    // RS_EINGABE modally; nothing (returns -1) while one is already showing. `dropped` (when
    // given) tells whether the dialog emptied the send slot ("Abbrechen", close box).
    int show_connection_dialog(bool* dropped = nullptr);
    // Opens the terminal, or raises the open one.
    KVL_Studio_Terminal* open_terminal(qint16 terminal_on_top = 0);
    KVL_Studio_Terminal* terminal() const { return terminal_; }

    // The window the link's dialogs and messages go over: the one the user last worked in (or
    // started the attempt under way from), else the frame.
    QWidget* owner() const { return owner_.owner(); }

private:
    explicit LinkWindows(DeviceLink& link);
    void show_message(const QString& text, const QString& title, bool beep);
    void set_busy(bool busy);

    DeviceLink& link_;
    LinkDialogOwner owner_;
    QPointer<QMdiArea> mdi_;
    QPointer<KVL_Studio_Terminal> terminal_;
    std::vector<BusyCursor> busy_; // one per open() under way (opens nest through the dialog)
};

// Entry points for the main window.
// Once after creating the link: its requests are answered by windows owned by `frame`.
void attach_link_windows(DeviceLink& link, QWidget* frame, QMdiArea* mdi = nullptr);
// Menu "Verbindung": the connection dialog, modal. -1 when one is already showing.
int show_connection_dialog(DeviceLink& link);
// A window about to put a line while the link is closed: the connection dialog first. False when
// the dialog dropped the waiting text ("Abbrechen", close box): the window drops its line too.
bool connection_dialog_keeps_line(DeviceLink& link);
// Menu "Terminal": opens or raises the terminal; `terminal_on_top` = TerminalOnTop of the studio options.
KVL_Studio_Terminal* open_terminal(DeviceLink& link, qint16 terminal_on_top = 0);

} // namespace kvl

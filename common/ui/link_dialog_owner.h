#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "common/link_transport.h"

class QWindow;

namespace kvl {

// Which window a device link's connection dialog and messages go over, and the window the user
// gets back after them: the window the user last worked in (an editor, the terminal, the main
// window), or the one that started the connection attempt under way; the frame when that window
// is gone. A dialog over the frame would leave a window of its own (the terminal, a modal editor)
// behind the maximised frame once it closes.
class LinkDialogOwner : public QObject {
    Q_OBJECT
public:
    explicit LinkDialogOwner(QObject* parent = nullptr);

    void set_frame(QWidget* frame) { frame_ = frame; }
    QWidget* frame() const { return frame_; }

    // The window to show the link's dialog or message over.
    QWidget* owner() const;
    // After a dialog or message over `owner`: that window is in front and active again.
    void give_back(QWidget* owner);

    // The connection dialog over `over` closed; `connecting` when its OK started a connection that
    // is still under way: that attempt's messages (refused, timed out) go over the same window.
    void dialog_closed(QWidget* over, bool connecting);
    // The link's TCP state: the attempt is over when the link is up or closed again.
    void tcp_state_changed(kvl::TcpState s);

private:
    void window_activated(QWindow* window);

    QPointer<QWidget> frame_;
    QPointer<QWidget> last_window_;   // the window the user last worked in
    QPointer<QWidget> attempt_owner_; // owner of the connection attempt under way
};

} // namespace kvl

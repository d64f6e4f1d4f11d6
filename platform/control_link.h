#pragma once
#include <QObject>
#include <QString>

class QLocalSocket;

namespace kvl {

// The virtual server's control topic. A client sends execute strings over a per-user local socket
// named after the topic, one string per line (UTF-8, LF); the server gives no reply.
inline constexpr char kControlTopic[] = "KVLDDETalk";

// Full path of the local socket: the user's runtime folder (private to the user) + the topic.
QString control_link_socket_name();

// A client of the topic. Linking either waits a bounded time (link) or runs in the background
// (begin_link, then linked_changed); it never blocks the caller for long.
class ControlLinkClient : public QObject {
    Q_OBJECT
public:
    explicit ControlLinkClient(QObject* parent = nullptr);
    ~ControlLinkClient() override;
    // Connects within timeout_ms; false when no server answers.
    bool link(const QString& name = QString(), int timeout_ms = 1000);
    // Starts connecting without waiting; nothing while linked or already connecting.
    void begin_link(const QString& name = QString());
    bool linked() const;
    bool connecting() const;
    // Sends one execute string; false when the link is down.
    bool execute(const QString& text);
    void unlink();
    // Waits at most timeout_ms for the server to drop the link; true when it is down.
    bool wait_unlinked(int timeout_ms);

Q_SIGNALS:
    void linked_changed(bool linked);
    // A background link attempt found no server.
    void link_failed();

private:
    QLocalSocket* socket_ = nullptr;
};

} // namespace kvl

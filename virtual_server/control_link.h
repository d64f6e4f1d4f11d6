#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/control_link.h"

class QLocalServer;
class QLocalSocket;

namespace kvl {

// One execute string, read with the matching rules of the topic: the keyword must stand at the
// first character and is case-sensitive; the value is compared in upper case; anything else
// does nothing.
struct ControlCommand {
    enum class Kind {
        None,
        ClickDde,
        ClickError,
        ClickInfo,
        ClickProtocol,
        Path,
        File,
        Minimize,
        Normal,
        ProgEnd,
        Topmost,
        NoTopmost,
        Show,
        ProtocolOn,
        ProtocolOff
    };
    Kind kind = Kind::None;
    QString value; // Path: the folder ("" for a string shorter than 7 characters); File: the path
};
ControlCommand parse_control_command(const QString& execute);

// Listens on the topic and hands over each execute string. Accepts only connections of the
// user running the server; a connection whose user is another or unknown is closed at once.
class ControlLinkServer : public QObject {
    Q_OBJECT
public:
    // The longest execute string: a line of more than kMaxExecute + 1 bytes before its LF (room
    // for a CR) is dropped whole, up to its LF.
    static constexpr qsizetype kMaxExecute = 4096;

    explicit ControlLinkServer(QObject* parent = nullptr);
    ~ControlLinkServer() override;

    // Test seam: where the peer's user id comes from (default peer_user_of).
    void set_peer_user_reader(PeerUserReader reader) { peer_user_ = std::move(reader); }

    // Starts listening on name (default: control_link_socket_name()). False when another live
    // server holds the name or the socket could not be made; error_text() tells why.
    bool listen(const QString& name = QString());
    bool listening() const;
    QString error_text() const { return error_; }
    void close();

Q_SIGNALS:
    // "DDE-Link open", "DDE-Link close", "DDE-Link error= n"
    void link_event(const QString& text);
    void execute(const QString& text);

private:
    void on_new_connection();
    void on_ready_read(QLocalSocket* s);

    QLocalServer* server_ = nullptr;
    QString error_;
    PeerUserReader peer_user_ = peer_user_of;
};

} // namespace kvl

#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalSocket;

namespace kvl {

// The virtual server's control topic. A client sends execute strings over a per-user local socket
// named after the topic, one string per line (UTF-8, LF); the server gives no reply.
inline constexpr char kControlTopic[] = "KVLDDETalk";

// Full path of the local socket: the user's runtime folder (private to the user) + the topic;
// empty when the user has no private runtime folder (never a name in a shared folder).
QString control_link_socket_name();

// Why there is no private runtime folder: the folder that was refused and what is wrong with it.
struct RuntimeFolderProblem {
    enum class Why { NotMade,    // it is not there and cannot be made
                     NotAFolder, // a file or a link stands in its place
                     OtherOwner, // another user made it first
                     NotPrivate  // others may use it (mode other than 0700)
    };
    QString folder;
    Why why = Why::NotMade;
    qint64 owner = -1; // OtherOwner: the owner's user id
    int mode = 0;      // NotPrivate: the folder's mode
};
// Nothing while the user has a private runtime folder; else the folder the control link would
// have used ($TMPDIR/runtime-<user> when XDG_RUNTIME_DIR is unset or unusable).
std::optional<RuntimeFolderProblem> runtime_folder_problem();
// "<folder> belongs to user 1001" and the like, for a message.
QString describe(const RuntimeFolderProblem& p);

// The user id of the program at the other end of a connected local socket (its descriptor);
// nothing when the system does not tell.
using PeerUserReader = std::function<std::optional<qint64>(qintptr socket_descriptor)>;
std::optional<qint64> peer_user_of(qintptr socket_descriptor);
// True when the peer runs as the user running this program.
bool peer_is_this_user(const PeerUserReader& reader, qintptr socket_descriptor);

// A client of the topic. Linking either waits a bounded time (link) or runs in the background
// (begin_link, then linked_changed); it never blocks the caller for long. A server run by another
// user is left at once, as a failed link.
class ControlLinkClient : public QObject {
    Q_OBJECT
public:
    explicit ControlLinkClient(QObject* parent = nullptr);
    ~ControlLinkClient() override;
    // Test seam: where the server's user id comes from (default peer_user_of).
    void set_peer_user_reader(PeerUserReader reader) { peer_user_ = std::move(reader); }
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
    void on_connected();

    QLocalSocket* socket_ = nullptr;
    PeerUserReader peer_user_ = peer_user_of;
};

} // namespace kvl

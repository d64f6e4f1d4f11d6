/*
 * Connects to a server on a local socket in the user's private runtime folder and writes text to
 * it, one line per string. A new connection counts only once the peer's user id matches ours;
 * otherwise it is dropped and reported with link_failed(). link() waits for the outcome, while
 * begin_link() leaves it to the signals, both passing through on_connected(). Where there is no
 * private folder, other functions here find out why and put it in words.
 */
#include "platform/control_link.h"

#include <QDir>
#include <QLocalSocket>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace kvl {

QString control_link_socket_name()
{
    // Qt hands out the runtime folder only when it is the user's own with mode 0700.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(QString::fromLatin1(kControlTopic));
}

std::optional<RuntimeFolderProblem> runtime_folder_problem()
{
    if (!QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty())
        return std::nullopt;
    // Qt's last choice when XDG_RUNTIME_DIR is unset or unusable.
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    RuntimeFolderProblem p;
    p.folder = QDir(QDir::tempPath()).filePath(QStringLiteral("runtime-") + user);
    struct stat st { };
    // lstat() does not follow a link, so a link is itself reported as no folder. What passes all
    // three tests is a folder of this user that Qt still turned down, which leaves its mode as the
    // cause.
    if (::lstat(QFile::encodeName(p.folder).constData(), &st) != 0)
        p.why = RuntimeFolderProblem::Why::NotMade;
    else if (!S_ISDIR(st.st_mode))
        p.why = RuntimeFolderProblem::Why::NotAFolder;
    else if (st.st_uid != ::geteuid()) {
        p.why = RuntimeFolderProblem::Why::OtherOwner;
        p.owner = qint64(st.st_uid);
    } else {
        p.why = RuntimeFolderProblem::Why::NotPrivate;
        // Drops the file type: 040755 & 07777 is 0755, which describe() prints in base 8 as 755.
        p.mode = int(st.st_mode & 07777);
    }
    return p;
}

QString describe(const RuntimeFolderProblem& p)
{
    switch (p.why) {
    case RuntimeFolderProblem::Why::NotMade: return QStringLiteral("%1 cannot be made").arg(p.folder);
    case RuntimeFolderProblem::Why::NotAFolder: return QStringLiteral("%1 is not a folder").arg(p.folder);
    case RuntimeFolderProblem::Why::OtherOwner: return QStringLiteral("%1 belongs to user %2").arg(p.folder).arg(p.owner);
    case RuntimeFolderProblem::Why::NotPrivate:
        return QStringLiteral("%1 has mode %2, not 700").arg(p.folder).arg(p.mode, 0, 8);
    }
    return p.folder;
}

std::optional<qint64> peer_user_of(qintptr socket_descriptor)
{
#if defined(Q_OS_LINUX)
    struct ucred cred { };
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket_descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::nullopt;
    return qint64(cred.uid);
#else
    Q_UNUSED(socket_descriptor);
    return std::nullopt;
#endif
}

bool peer_is_this_user(const PeerUserReader& reader, qintptr socket_descriptor)
{
    // An unknown id counts as another user. With peer_user_of, which tells nothing outside Linux,
    // no link comes about there.
    const std::optional<qint64> user = reader(socket_descriptor);
    return user && *user == qint64(::getuid());
}

ControlLinkClient::ControlLinkClient(QObject* parent)
    : QObject(parent), socket_(new QLocalSocket(this))
{
    connect(socket_, &QLocalSocket::connected, this, &ControlLinkClient::on_connected);
    connect(socket_, &QLocalSocket::disconnected, this, [this] { Q_EMIT linked_changed(false); });
    // An error on a standing link, such as a wait that timed out, is no failed attempt.
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (socket_->state() != QLocalSocket::ConnectedState)
            Q_EMIT link_failed();
    });
}

ControlLinkClient::~ControlLinkClient() = default;

void ControlLinkClient::on_connected()
{
    if (!peer_is_this_user(peer_user_, socket_->socketDescriptor())) {
        {
            // Without the blocker, abort() would emit disconnected and so linked_changed(false)
            // for a link that was never announced.
            const QSignalBlocker quiet(socket_);
            socket_->abort();
        }
        Q_EMIT link_failed();
        return;
    }
    Q_EMIT linked_changed(true);
}

bool ControlLinkClient::link(const QString& name, int timeout_ms)
{
    if (linked())
        return true;
    socket_->abort();
    socket_->connectToServer(name.isEmpty() ? control_link_socket_name() : name);
    // on_connected() may have dropped another user's server while waitForConnected() ran, so the
    // state is asked once more.
    return socket_->waitForConnected(timeout_ms) && linked();
}

void ControlLinkClient::begin_link(const QString& name)
{
    if (linked() || connecting())
        return;
    socket_->abort();
    socket_->connectToServer(name.isEmpty() ? control_link_socket_name() : name);
}

bool ControlLinkClient::linked() const
{
    return socket_->state() == QLocalSocket::ConnectedState;
}

bool ControlLinkClient::connecting() const
{
    return socket_->state() == QLocalSocket::ConnectingState;
}

bool ControlLinkClient::execute(const QString& text)
{
    if (!linked())
        return false;
    QByteArray line = text.toUtf8();
    // A line feed inside would split the string in two for the server: "a\nb" goes out as "a b"
    // and one closing LF.
    line.replace('\n', ' ');
    line.append('\n');
    if (socket_->write(line) != line.size())
        return false;
    // waitForBytesWritten() also returns false when nothing is left to write, so an empty buffer
    // counts as sent.
    return socket_->waitForBytesWritten(1000) || socket_->bytesToWrite() == 0;
}

void ControlLinkClient::unlink()
{
    // Unlike abort(), this lets pending bytes go out before the socket closes.
    socket_->disconnectFromServer();
}

bool ControlLinkClient::wait_unlinked(int timeout_ms)
{
    if (!linked())
        return true;
    return socket_->waitForDisconnected(timeout_ms) || !linked();
}

} // namespace kvl

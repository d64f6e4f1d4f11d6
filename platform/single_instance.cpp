#include "platform/single_instance.h"

#include "platform/process_lock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace kvl {

namespace {

const QByteArray kSecondStart = QByteArrayLiteral("second-start");
const QByteArray kRaise = QByteArrayLiteral("raise");

// Sends one line to a running owner; false when nobody answers.
bool tell_owner(const QString& name, const QByteArray& line)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    if (!probe.waitForConnected(1000))
        return false;
    probe.write(line + '\n');
    probe.waitForBytesWritten(500);
    probe.disconnectFromServer();
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QString& program, QObject* parent)
    : QObject(parent), name_(socket_name(program))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socket_name(const QString& program)
{
    // Qt hands out the runtime folder only when it is the user's own with mode 0700.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(instance_name(program));
}

QString SingleInstance::instance_name(const QString& program)
{
    static const QRegularExpression unsafe(QStringLiteral("[^a-z0-9_-]"));
    QString p = program.trimmed().toLower();
    p.replace(unsafe, QStringLiteral("_"));
    QString name = QStringLiteral("kavelo-%1-%2").arg(p).arg(::getuid());
    QString scope = qEnvironmentVariable("KVL_INSTANCE_SCOPE").toLower();
    if (!scope.isEmpty()) {
        scope.replace(unsafe, QStringLiteral("_"));
        name += QLatin1Char('-') + scope.left(40);
    }
    return name;
}

bool SingleInstance::request_raise(const QString& program)
{
    return tell_owner(socket_name(program), kRaise);
}

bool SingleInstance::acquire()
{
    if (server_)
        return true;
    if (name_.isEmpty()) {
        qWarning("No private runtime folder: the program runs without its single-instance guard");
        return true;
    }
    // Two instances starting together take turns here, so neither removes the
    // other's fresh socket as stale.
    ProcessLock lock(name_ + QStringLiteral(".lock"));
    if (!lock.take(5000))
        return false;

    if (tell_owner(name_, kSecondStart))
        return false;
    // Nobody answers: a socket file left by a crashed instance goes.
    QLocalServer::removeServer(name_);
    // The runtime folder is the user's alone (mode 0700): the socket needs no access rules of
    // its own, which would cost a temporary folder at every start.
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(name_))
        return false;
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // One short line; a longer one is refused and nothing of it is kept.
                const qsizetype end = s->peek(kMaxLine).indexOf('\n');
                if (end < 0) {
                    if (s->bytesAvailable() >= kMaxLine)
                        s->abort();
                    return;
                }
                const QByteArray line = s->read(end + 1).trimmed();
                s->disconnectFromServer();
                if (line == kRaise)
                    Q_EMIT raise_requested();
                else
                    Q_EMIT second_start();
            });
        }
    });
    server_ = std::move(server);
    return true;
}

} // namespace kvl

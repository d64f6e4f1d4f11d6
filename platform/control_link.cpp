#include "platform/control_link.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace kvl {

QString control_link_socket_name()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QString::fromLatin1(kControlTopic));
}

ControlLinkClient::ControlLinkClient(QObject* parent)
    : QObject(parent), socket_(new QLocalSocket(this))
{
    connect(socket_, &QLocalSocket::connected, this, [this] { Q_EMIT linked_changed(true); });
    connect(socket_, &QLocalSocket::disconnected, this, [this] { Q_EMIT linked_changed(false); });
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (socket_->state() != QLocalSocket::ConnectedState)
            Q_EMIT link_failed();
    });
}

ControlLinkClient::~ControlLinkClient() = default;

bool ControlLinkClient::link(const QString& name, int timeout_ms)
{
    if (linked())
        return true;
    socket_->abort();
    socket_->connectToServer(name.isEmpty() ? control_link_socket_name() : name);
    return socket_->waitForConnected(timeout_ms);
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
    line.replace('\n', ' ');
    line.append('\n');
    if (socket_->write(line) != line.size())
        return false;
    return socket_->waitForBytesWritten(1000) || socket_->bytesToWrite() == 0;
}

void ControlLinkClient::unlink()
{
    socket_->disconnectFromServer();
}

bool ControlLinkClient::wait_unlinked(int timeout_ms)
{
    if (!linked())
        return true;
    return socket_->waitForDisconnected(timeout_ms) || !linked();
}

} // namespace kvl

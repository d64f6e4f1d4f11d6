/*
 * Carries execute strings from a local socket to the rest of the program and turns such a string
 * into a command value. listen() claims the socket name, on_new_connection() checks and adopts
 * each peer, and on_ready_read() cuts the bytes into lines and emits one execute signal per line.
 * The parser is a free function without state that the receiver of the signal calls. Accepted
 * sockets are kept only as children of the server object, and close() finds them there.
 */
#include "virtual_server/control_link.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>


namespace kvl {

// The kind stays None until both keyword and value match, so callers need no separate error
// result. "CLICK=info" gives ClickInfo, while "click=INFO" gives None.
ControlCommand parse_control_command(const QString& s)
{
    using K = ControlCommand::Kind;
    ControlCommand c;
    const auto value_after = [&](QLatin1StringView key) { return s.mid(key.size()).toUpper(); };
    if (s.startsWith(QLatin1StringView("CLICK="))) {
        const QString v = value_after(QLatin1StringView("CLICK="));
        if (v == u"DDE") c.kind = K::ClickDde;
        else if (v == u"ERROR") c.kind = K::ClickError;
        else if (v == u"INFO") c.kind = K::ClickInfo;
        else if (v == u"PROTOCOL") c.kind = K::ClickProtocol;
    } else if (s.startsWith(QLatin1StringView("PATH="))) {
        c.kind = K::Path;
        // The kind is Path even when the value is empty: "PATH=C" has 6 characters and gives "",
        // "PATH=C:" has 7 and gives "C:".
        c.value = s.size() < 7 ? QString() : s.mid(5);
    } else if (s.startsWith(QLatin1StringView("FILE="))) {
        // A bare "FILE=" stays None, so no load of an empty path is requested.
        if (s.size() > 5) {
            c.kind = K::File;
            c.value = s.mid(5);
        }
    } else if (s.startsWith(QLatin1StringView("WINCOM="))) {
        const QString v = value_after(QLatin1StringView("WINCOM="));
        if (v == u"MINIMIZE") c.kind = K::Minimize;
        else if (v == u"NORMAL") c.kind = K::Normal;
        else if (v == u"PROGEND") c.kind = K::ProgEnd;
        else if (v == u"TOPMOST") c.kind = K::Topmost;
        else if (v == u"NOTOPMOST") c.kind = K::NoTopmost;
        else if (v == u"SHOW") c.kind = K::Show;
    } else if (s.startsWith(QLatin1StringView("CHECK="))) {
        const QString v = value_after(QLatin1StringView("CHECK="));
        if (v == u"PROTOCOLON") c.kind = K::ProtocolOn;
        else if (v == u"PROTOCOLOFF") c.kind = K::ProtocolOff;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr qsizetype kMaxExecute = 4096;

} // namespace

ControlLinkServer::ControlLinkServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    // Qt applies the access option when the socket is created, so it must be set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ControlLinkServer::on_new_connection);
}

ControlLinkServer::~ControlLinkServer() = default;

bool ControlLinkServer::listen(const QString& name_in)
{
    const QString name = name_in.isEmpty() ? control_link_socket_name() : name_in;
    // Cleared first, so that a successful call leaves no text of an earlier failure.
    error_.clear();
    if (name.isEmpty()) {
        const auto problem = runtime_folder_problem();
        error_ = QStringLiteral("no private runtime folder") +
                 (problem ? QStringLiteral(": ") + describe(*problem) : QString()) +
                 QStringLiteral(" - control link off");
        return false;
    }
    // A live server keeps its name (listening would silently take the name over); a stale
    // socket file left by a crash is removed.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(300)) {
        probe.abort();
        error_ = QStringLiteral("topic already served by another program");
        return false;
    }
    // Must stay behind the probe: removing the name first would cut off a live server. On Unix,
    // listening fails while an old socket file exists.
    QLocalServer::removeServer(name);
    if (server_->listen(name)) return true;
    error_ = server_->errorString();
    return false;
}

bool ControlLinkServer::listening() const
{
    return server_->isListening();
}

void ControlLinkServer::close()
{
    server_->close();
    for (QLocalSocket* s : findChildren<QLocalSocket*>()) {
        // Disconnected before the abort; otherwise the disconnected handler would read again,
        // report a close and schedule the deletion itself.
        s->disconnect(this);
        s->abort();
        // Without a parent the socket is no longer found by a second close(), and its deletion is
        // left to the event loop.
        s->setParent(nullptr);
        s->deleteLater(); // an execute may be running on it
    }
}

void ControlLinkServer::on_new_connection()
{
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        // The peer runs as the same user (the socket folder is private too; this checks the peer itself).
        if (!peer_is_this_user(peer_user_, s->socketDescriptor())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Moves ownership from the QLocalServer to this object, which is what lets close() find
        // the socket.
        s->setParent(this);
        Q_EMIT link_event(QStringLiteral("DDE-Link open"));
        connect(s, &QLocalSocket::readyRead, this, [this, s] { on_ready_read(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            // A last read before the close is reported, so complete lines that are still readable
            // run first.
            on_ready_read(s);
            Q_EMIT link_event(QStringLiteral("DDE-Link close"));
            s->deleteLater();
        });
        connect(s, &QLocalSocket::errorOccurred, this, [this, s](QLocalSocket::LocalSocketError e) {
            // A peer that hangs up is a normal end, reported by the disconnected handler and not
            // as an error.
            if (e == QLocalSocket::PeerClosedError) return;
            Q_EMIT link_event(QStringLiteral("DDE-Link error= %1").arg(int(e)));
            s->abort();
        });
        // Bytes that came before readyRead was connected might raise no further signal, so they
        // are read here.
        if (s->bytesAvailable() > 0) on_ready_read(s);
    }
}

void ControlLinkServer::on_ready_read(QLocalSocket* s)
{
    // Read line by line; the socket keeps an unfinished line. An over-long line is dropped.
    const QPointer<QLocalSocket> guard(s);
    while (guard && s->isOpen() && s->canReadLine()) {
        // The limit leaves room for CR and LF: 4096 bytes of text plus both make 4098 and still
        // fit in one read.
        QByteArray line = s->readLine(kMaxExecute + 2);
        if (!line.endsWith('\n')) {
            // Eats the rest of the over-long line in pieces up to its LF, so the next read starts
            // on a fresh line.
            while (s->bytesAvailable() > 0 && !s->readLine(kMaxExecute).endsWith('\n')) { }
            continue;
        }
        line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        // A slot may close the server or delete the socket during this call, which is why the loop
        // tests guard and isOpen() again each time.
        Q_EMIT execute(QString::fromUtf8(line));
    }
    if (guard && s->isOpen() && s->bytesAvailable() > kMaxExecute) s->readAll();
}

} // namespace kvl

/*
 * Serves one TCP client at a time and paces the replies. Incoming bytes go out unchanged through
 * received(); the line guard is a separate filter that the receiver applies to them. Outgoing text
 * is cut into pieces and queued, and a timer sends one piece per tick. The connection slots share
 * client_, where null means no client, and clear it before they report a close.
 */
#include "virtual_server/tcp_transport.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

namespace kvl {

namespace {

// Blanks removed at both ends; line ends stay.
QByteArray trim_spaces(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.mid(b, e - b);
}

} // namespace

// The run length and the discard state last between calls, so a line may be spread over several
// blocks. With max_ 3, "abcdef\nxy\n" becomes "abcd\nxy\n": e and f are dropped, and the line end
// is kept.
QByteArray LineLengthGuard::filter(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    for (const char c : data) {
        const bool end = c == '\n' || c == '~';
        if (discarding_) {
            // The end is passed on: it ends the head passed before, so the next line stays whole.
            if (end) {
                out.append(c);
                reset();
            }
            continue;
        }
        out.append(c);
        if (end) {
            run_ = 0;
        } else if (++run_ > max_) {
            // Set only after the character beyond the limit was passed on, so the receiver sees
            // max_ + 1 characters and can tell that the line is too long.
            discarding_ = true;
        }
    }
    return out;
}

TcpTransport::TcpTransport(QObject* parent)
    : QObject(parent), listener_(new QTcpServer(this))
{
    connect(listener_, &QTcpServer::newConnection, this, &TcpTransport::on_new_connection);
    tx_timer_.setTimerType(Qt::PreciseTimer);
    tx_timer_.setInterval(kTickMs);
    connect(&tx_timer_, &QTimer::timeout, this, [this] { send_next_line(); });
}

TcpTransport::~TcpTransport() = default;

quint16 TcpTransport::first_port_from_environment()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("TOLVANE_PORT", &ok);
    // An unset variable, text that is no number, 0 and 70000 all lead to the default port.
    if (ok && port > 0 && port <= 65535) return quint16(port);
    return kDefaultPort;
}

bool TcpTransport::listen(quint16 first_port)
{
    // Any covers IPv4 and IPv6, so an IPv4 client can show up with a mapped address, which
    // plain_ip() turns back.
    if (listener_->listen(QHostAddress::Any, first_port)) return true;
    // A taken port below kFallbackPort continues at kFallbackPort; from there on the next port is
    // tried, so 20000 is followed by 20001.
    const int from = first_port < kFallbackPort ? kFallbackPort : first_port + 1;
    // The counter is an int because a quint16 would wrap from 65535 to 0 and the loop would not
    // end. A first port of 65535 gives no further attempt.
    for (int port = from; port <= 65535; ++port)
        if (listener_->listen(QHostAddress::Any, quint16(port))) return true;
    return false;
}

bool TcpTransport::listening() const
{
    return listener_->isListening();
}

quint16 TcpTransport::port() const
{
    return listener_->serverPort();
}

QString TcpTransport::local_ip()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return QStringLiteral("127.0.0.1");
}

bool TcpTransport::client_connected() const
{
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

int TcpTransport::client_state() const
{
    if (!client_) return 0;
    switch (client_->state()) {
    case QAbstractSocket::UnconnectedState: return 0;
    case QAbstractSocket::BoundState: return 1;
    case QAbstractSocket::ListeningState: return 2;
    case QAbstractSocket::HostLookupState: return 4;
    case QAbstractSocket::ConnectingState: return 6;
    case QAbstractSocket::ConnectedState: return 7;
    case QAbstractSocket::ClosingState: return 8;
    }
    return 0;
}

TcpTransport::Lamp TcpTransport::lamp() const
{
    switch (client_state()) {
    case 0:
    case 4:
    case 5:
    case 8: return Lamp::Red;
    case 2: return Lamp::Yellow;
    case 3:
    case 6:
    case 7: return Lamp::Green;
    case 9: return Lamp::Orange;
    // A bound socket, state 1, ends here and leaves the lamp as it is.
    default: return Lamp::Keep;
    }
}

static QString plain_ip(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok); // IPv4 mapped into IPv6 shows as IPv4
    return ok ? QHostAddress(v4).toString() : a.toString();
}

QString TcpTransport::client_local_ip() const
{
    return client_ ? plain_ip(client_->localAddress()) : QString();
}
quint16 TcpTransport::client_local_port() const
{
    return client_ ? client_->localPort() : 0;
}
QString TcpTransport::client_remote_ip() const
{
    return client_ ? plain_ip(client_->peerAddress()) : QString();
}
quint16 TcpTransport::client_remote_port() const
{
    return client_ ? client_->peerPort() : 0;
}

void TcpTransport::Server_TX_Puffer_schreiben(const QByteArray& text)
{
    // Each piece keeps its LF and later takes its own tick: "A\r\nB" is queued as "A\r\n" and then
    // "B".
    tx_rest_.append(text);
    int dropped = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < tx_rest_.size(); ++i) {
        if (tx_rest_[i] != '\n') continue;
        // A full queue refuses the piece; it is counted and not tried again.
        if (!tx_queue_.push(tx_rest_.mid(start, i + 1 - start))) ++dropped;
        start = i + 1;
    }
    tx_rest_.remove(0, start);
    // Replies always end with a line end; a text without one is still sent as a line.
    if (!tx_rest_.isEmpty()) {
        if (!tx_queue_.push(tx_rest_)) ++dropped;
        tx_rest_.clear();
    }
    if (dropped) {
        tx_dropped_ += dropped;
        // Sent once per call with the number lost in this call, after the rest buffer is in order
        // again.
        Q_EMIT transmit_overflow(dropped);
    }
}

// True means a piece was taken from the queue, not that it was written. Without a client, and for
// a piece of blanks only, the piece is used up unsent.
bool TcpTransport::send_next_line()
{
    const auto line = tx_queue_.pop();
    if (!line) return false;
    const QByteArray piece = trim_spaces(*line);
    if (!piece.isEmpty() && client_connected()) client_->write(piece);
    return true;
}

void TcpTransport::clear_transmit()
{
    tx_queue_.clear();
    tx_rest_.clear();
}

void TcpTransport::start_timer()
{
    tx_timer_.start();
}

void TcpTransport::on_new_connection()
{
    while (QTcpSocket* s = listener_->nextPendingConnection()) {
        // A client whose socket is already unconnected does not block the place; the new one
        // replaces it.
        if (client_ && client_->state() != QAbstractSocket::UnconnectedState) {
            // One client only: a second one is closed at once.
            s->abort();
            s->deleteLater();
            Q_EMIT second_client_refused();
            continue;
        }
        if (client_) client_->deleteLater();
        // Set before client_accepted, because its slots read the addresses and ports through
        // client_.
        client_ = s;
        // Turns off the collecting of small packets, so a short reply leaves without waiting for
        // more data.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::readyRead, this, &TcpTransport::on_ready_read);
        connect(s, &QTcpSocket::disconnected, this, &TcpTransport::on_disconnected);
        connect(s, &QTcpSocket::errorOccurred, this, &TcpTransport::on_error);
        Q_EMIT client_accepted();
    }
}

void TcpTransport::on_ready_read()
{
    // Bytes that arrive while the socket is closing stay in its buffer, and on_disconnected()
    // takes them.
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState) return;
    const QByteArray data = client_->readAll();
    if (!data.isEmpty()) Q_EMIT received(data);
}

void TcpTransport::on_disconnected()
{
    // Data that came with the close is still taken.
    if (client_ && client_->bytesAvailable() > 0) {
        const QByteArray data = client_->readAll();
        if (!data.isEmpty()) Q_EMIT received(data);
    }
    // Cleared before the signal, so slots of client_closed already find no client; remaining data
    // was emitted before that.
    drop_client();
    Q_EMIT client_closed();
}

void TcpTransport::on_error()
{
    if (!client_) return;
    const auto err = client_->error();
    if (err == QAbstractSocket::RemoteHostClosedError) return; // a close, reported by disconnected
    Q_EMIT socket_error(QStringLiteral("CONNECT 1 : (%1) %2").arg(int(err)).arg(client_->errorString()));
    client_->abort();
    // Aborting a connected socket runs on_disconnected() at once, which clears client_ and reports
    // the close. Only if that did not happen is it done here, so client_closed comes once.
    if (client_) {
        drop_client();
        Q_EMIT client_closed();
    }
}

void TcpTransport::drop_client()
{
    if (!client_) return;
    QTcpSocket* s = client_;
    client_ = nullptr;
    // Cuts the old socket off, so its late signals cannot act on the next client. It is deleted
    // later because this may run inside one of its own signals.
    s->disconnect(this);
    s->deleteLater();
}

void TcpTransport::close_all()
{
    tx_timer_.stop();
    if (client_) {
        QTcpSocket* s = client_;
        // Disconnected first, so this close emits no client_closed.
        s->disconnect(this);
        client_ = nullptr;
        s->flush();
        s->disconnectFromHost();
        // Gives bytes already written up to 500 ms to leave; pieces still in the queue are not
        // sent, as the timer has stopped.
        if (s->state() != QAbstractSocket::UnconnectedState) s->waitForDisconnected(500);
        s->abort();
        // Deleted directly, since at the end of the program the event loop may no longer run a
        // deferred deletion.
        delete s;
    }
    listener_->close();
}

} // namespace kvl

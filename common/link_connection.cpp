/*
 * Runs one device link over a serial port or a TCP socket, as params_.Selektion says (1 serial, 2
 * TCP). open() closes both, then opens the port at once or only starts a connect, whose outcome
 * arrives later through the socket's signals or connect_timer_. A peer's close only sets
 * tcp_state_; the owner has to call report_tcp_loss() to have it told and the socket closed.
 * closing_ourselves_ is raised around each abort() here, so that the link's own close is not taken
 * for the peer's.
 */
#include "common/link_connection.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include "common/language.h"
#include "common/text_utils.h"

namespace kvl {

LinkConnection::LinkConnection(Schnittstellen_Parameter& params, const QString& ini_file, Policy policy,
                               QObject* parent)
    : QObject(parent), params_(params), ini_file_(ini_file), policy_(std::move(policy))
{
    serial_ = new QSerialPort(this);
    socket_ = new QTcpSocket(this);
    socket_->setReadBufferSize(kSocketReadBuffer);
    connect_timer_ = new QTimer(this);
    connect_timer_->setSingleShot(true);
    connect(connect_timer_, &QTimer::timeout, this, &LinkConnection::on_connect_timeout);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        tcp_heard_ = false;
        turned_away_ = false;
        connected_since_.start();
        connect_timer_->stop();
        set_tcp_state(TcpState::Connected);
        set_tcp_led(LedState::Green);
        // An earlier attempt's error no longer describes the link.
        if (error_status_)
            set_status_text(QString());
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (!closing_ourselves_)
            peer_closed();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, &LinkConnection::on_socket_error);
    // Any byte counts as heard, whatever link is selected, since peer_closed() judges by it; only
    // the announcement depends on Selektion.
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        tcp_heard_ = true;
        if (params_.Selektion == 2)
            Q_EMIT socket_data();
    });
    // A failed write (or a vanished device) breaks the serial link.
    connect(serial_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A failed open also raises this signal, but with the port closed; open_serial() returns
        // that failure instead.
        if (!serial_->isOpen())
            return;
        // The signal can come from inside a read or write on the port, so closing it waits for the
        // event loop. The text is taken now because a later operation may replace it.
        if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
            QTimer::singleShot(0, this, [this, why = serial_->errorString()] {
                // The port may have been closed or the link switched to TCP meanwhile; then the
                // failure is not told a second time.
                if (serial_->isOpen() && params_.Selektion == 1)
                    report_write_failure(why);
            });
    });
}

LinkConnection::~LinkConnection()
{
    // Stays set to the end, so that abort() emits no state or indicator change from an object
    // being destroyed.
    closing_ourselves_ = true;
    socket_->abort();
    if (serial_->isOpen())
        serial_->close();
}

// --- state ---

bool LinkConnection::serial_open() const
{
    return serial_->isOpen();
}

// Both the setting and the device count: a port still open after Selektion became 2 does not make
// the link open, nor does a connect still under way.
bool LinkConnection::is_open() const
{
    return (params_.Selektion == 1 && serial_open()) || (params_.Selektion == 2 && tcp_state_ == TcpState::Connected);
}

void LinkConnection::set_serial_led(LedState s)
{
    if (serial_led_ == s)
        return;
    // Stored before the signal, so that a slot asking serial_led() already gets the new value.
    serial_led_ = s;
    Q_EMIT serial_led_changed(s);
}

void LinkConnection::set_tcp_led(LedState s)
{
    if (tcp_led_ == s)
        return;
    tcp_led_ = s;
    Q_EMIT tcp_led_changed(s);
}

void LinkConnection::set_tcp_state(TcpState s)
{
    if (tcp_state_ == s)
        return;
    tcp_state_ = s;
    Q_EMIT tcp_state_changed(s);
}

// Also drops the mark that the text is a socket error's; whoever shows such an error must set
// error_status_ after this call, not before.
void LinkConnection::set_status_text(const QString& t)
{
    error_status_ = false;
    status_text_ = t;
    Q_EMIT status_text_changed(t);
}

void LinkConnection::set_connection_text(const QString& t)
{
    connection_text_ = t;
    Q_EMIT connection_text_changed(t);
}

QString LinkConnection::tcp_peer_text() const
{
    return trim_blanks(params_.IP_Addr) + QStringLiteral(" : ") + QString::number(params_.TCP_Port);
}

// --- opening and closing ---

void LinkConnection::close_socket()
{
    // Otherwise a time-out of the abandoned connect could still fire.
    connect_timer_->stop();
    closing_ourselves_ = true;
    socket_->abort();
    closing_ourselves_ = false;
    // The disconnected signal was ignored above, so the state is set here by hand.
    set_tcp_state(TcpState::Closed);
}

void LinkConnection::close_all()
{
    if (serial_->isOpen()) {
        serial_->close();
        set_serial_led(LedState::Red);
    }
    // Both are asked because they can differ: after a peer's close the socket is already
    // unconnected while tcp_state_ is still Closing.
    if (tcp_state_ != TcpState::Closed || socket_->state() != QAbstractSocket::UnconnectedState) {
        close_socket();
        set_tcp_led(LedState::Red);
    }
}

// Tries twice, but only when the device is unavailable. With Comport "1" missing, the second
// attempt uses "2", and params_ keeps "2" whether or not it opens; any other port, such as "3", is
// simply tried again. After a successful second attempt `detail` may still hold the first one's
// error.
SerialOpenError LinkConnection::open_serial(QString* detail)
{
    SerialOpenError err = SerialOpenError::None;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        err = open_serial_port(*serial_, params_, ini_file_, detail, &warnings_);
        if (err == SerialOpenError::Unavailable && attempt == 1) {
            if (params_.Comport == QLatin1String("1"))
                params_.Comport = QStringLiteral("2");
            else if (params_.Comport == QLatin1String("2"))
                params_.Comport = QStringLiteral("1");
            continue;
        }
        break;
    }
    return err;
}

// None means only that the connect has begun, not that the peer answered.
SerialOpenError LinkConnection::start_tcp()
{
    const QString host = trim_blanks(params_.IP_Addr);
    // Checked before the cast to 16 bits, which would turn 65537 into port 1.
    if (host.isEmpty() || params_.TCP_Port < 1 || params_.TCP_Port > 65535)
        return SerialOpenError::InvalidSetting;
    blink_ = false;
    // Set before connectToHost(), which may report an error at once; set afterwards, it would
    // overwrite the Error state.
    set_tcp_state(TcpState::Connecting);
    socket_->connectToHost(host, quint16(params_.TCP_Port));
    // The socket may already have failed (e.g. an unusable address).
    if (tcp_state_ == TcpState::Connecting)
        connect_timer_->start(connect_timeout_ms_);
    return SerialOpenError::None;
}

// Each way out must emit busy_changed(false). A Selektion other than 1 or 2 opens nothing and
// shows no error.
void LinkConnection::open()
{
    Q_EMIT busy_changed(true);
    if (policy_.opening_status_texts)
        set_status_text(QStringLiteral("Kommunikations-Verbindung herstellen"));
    close_all();
    if (policy_.opening)
        policy_.opening();

    SerialOpenError err = SerialOpenError::None;
    QString detail;
    if (params_.Selektion == 1) {
        err = open_serial(&detail);
        // The text is made after opening, because open_serial() may have changed Comport.
        if (err == SerialOpenError::None)
            set_connection_text(serial_connection_text(params_));
    } else if (params_.Selektion == 2) {
        err = start_tcp();
        if (err == SerialOpenError::None)
            set_connection_text(QStringLiteral("IP= ") + tcp_peer_text());
    }

    if (err != SerialOpenError::None) {
        QString msg;
        // A TCP link reaches this only with InvalidSetting; its connect errors come later through
        // socket_error_event().
        switch (err) {
        case SerialOpenError::Unavailable:
            msg = text(558, QStringLiteral("Kommunikationsport-Auswahl ergibt Kommunikations-Fehler !! ( COM1 - COM8 )"));
            break;
        case SerialOpenError::InvalidSetting:
            msg = text(559, QStringLiteral("Kommunikations-Error !! / Bitte alle Einstellungen prüfen !!"));
            break;
        default:
            msg = text(560, QStringLiteral("Allgemeiner Kommunikations-Error !!"));
            break;
        }
        const QString title = text(556, QStringLiteral("Achtung Kommunikations-Fehler"));
        show_message(msg, title, true);
        set_serial_led(LedState::Red);
        if (policy_.opening_status_texts)
            set_status_text(text(557, QStringLiteral("Kommunikations-Fehler (RS232)")));
        request_dialog();
        if (policy_.opening_status_texts)
            set_status_text(title);
        Q_EMIT busy_changed(false);
        return;
    }
    if (policy_.opening_status_texts)
        set_status_text(QStringLiteral(" "));
    Q_EMIT busy_changed(false);
}

// --- socket events ---

void LinkConnection::on_socket_error(QAbstractSocket::SocketError e)
{
    if (closing_ourselves_)
        return;
    if (e == QAbstractSocket::RemoteHostClosedError) {
        // The peer's close: the disconnect event reports it.
        peer_closed();
        return;
    }
    connect_timer_->stop();
    // Must precede the call below, which closes the socket only if it finds the state Error.
    set_tcp_state(TcpState::Error);
    socket_error_event(socket_error_number(e), socket_->errorString());
}

// Qt reports a peer's close twice, as an error and as a disconnect; the state test lets only the
// first through. turned_away_ is settled before the state signal, so slots can read it: a silent
// close after 300 ms sets it, one after 2500 ms does not.
void LinkConnection::peer_closed()
{
    if (tcp_state_ != TcpState::Connected)
        return;
    // Bytes that came with the close count as heard.
    turned_away_ = !tcp_heard_ && socket_->bytesAvailable() == 0 && connected_since_.elapsed() <= kTurnedAwayMs;
    set_tcp_state(TcpState::Closing);
    set_tcp_led(LedState::Red);
}

void LinkConnection::on_connect_timeout()
{
    // The connect may have succeeded or failed just before the timer fired.
    if (tcp_state_ != TcpState::Connecting)
        return;
    closing_ourselves_ = true;
    socket_->abort();
    closing_ourselves_ = false;
    set_tcp_state(TcpState::Error);
    // The text is fixed here, since after our own abort() the socket has no time-out error to
    // describe.
    socket_error_event(10060, QStringLiteral("Connection timed out"));
}

void LinkConnection::socket_error_event(int number, const QString& description)
{
    // Numbers from zero up get a leading blank, so 10061 reads "Error:  10061; ..." with two
    // blanks.
    const QString num = number < 0 ? QString::number(number) : QStringLiteral(" ") + QString::number(number);
    const QString what =
        policy_.numbered_error_text ? text(306, QStringLiteral("Verbindungs-Fehler")) : QStringLiteral("Error");
    set_status_text(what + QStringLiteral(": ") + num + QStringLiteral("; ") + description);
    error_status_ = true;
    // Other errors, such as 11001, stop at the status line and leave the state Error for
    // report_tcp_loss() to find.
    if (number == 10060 || (number == 10061 && policy_.refused_is_impossible)) {
        const QString v = text(18, QStringLiteral("Verbindung"));
        show_message(v + QStringLiteral(" - ") + tcp_peer_text() + ' ' + text(443, QStringLiteral("- nicht möglich !")),
                     v, false);
        set_connection_text(QString());
        set_tcp_led(LedState::Red);
        if (policy_.timed_out)
            policy_.timed_out();
        // The link never came up: this one message says it all. What waits goes as it would
        // with the lost link's message, and the socket is closed (no "ist unterbrochen" after it).
        if (tcp_state_ == TcpState::Error) {
            if (policy_.drop_pending)
                policy_.drop_pending();
            // The state is now Closed, so report_tcp_loss() returns false and says nothing more.
            close_socket();
        }
    }
}

void LinkConnection::show_message(const QString& text, const QString& title, bool beep)
{
    // The box is modal: no tick runs inside it.
    ++message_depth_;
    // Counted rather than flagged, so that a message raised inside another does not end
    // in_message() early.
    Q_EMIT message_requested(text, title, beep);
    --message_depth_;
}

void LinkConnection::request_dialog()
{
    if (!dialog_showing_)
        Q_EMIT connection_dialog_requested();
}

// The state stays Closing or Error while the message is open. A caller polling report_tcp_loss()
// must therefore hold off while in_message() is true, or the loss is told again.
void LinkConnection::report_peer_loss(const QString& why)
{
    const QString v = text(18, QStringLiteral("Verbindung"));
    show_message(v + QStringLiteral(" - ") + tcp_peer_text() + ' ' + why, v, false);
    if (policy_.drop_pending)
        policy_.drop_pending();
    close_socket();
    set_connection_text(QString());
    set_tcp_led(LedState::Red);
}

bool LinkConnection::report_tcp_loss()
{
    if (params_.Selektion != 2)
        return false;
    if (tcp_state_ == TcpState::Closing)
        report_peer_loss(turned_away_ ? kServesAnotherClient : text(444, QStringLiteral("- wurde durch Server getrennt !")));
    else if (tcp_state_ == TcpState::Error)
        report_peer_loss(text(445, QStringLiteral("- ist unterbrochen !")));
    else
        return false;
    return true;
}

// write_failed goes out first, while the port or socket is not yet closed here.
void LinkConnection::report_write_failure(const QString& reason)
{
    Q_EMIT write_failed(reason);
    if (params_.Selektion == 1) {
        // write_now() reads serial_->error() after its write, so an old error must not linger.
        serial_->clearError();
        serial_->close();
        set_serial_led(LedState::Red);
    } else {
        close_socket();
        set_connection_text(QString());
        set_tcp_led(LedState::Red);
    }
    // Not marked as a socket error's text, so a later successful connect does not clear it.
    set_status_text(text(306, QStringLiteral("Verbindungs-Fehler")) + QStringLiteral(": ") + reason);
}

// --- reading ---

const QByteArray& LinkConnection::read_received()
{
    QIODevice* device = nullptr;
    if (params_.Selektion == 1 && serial_->isOpen())
        device = serial_;
    else if (params_.Selektion == 2 && tcp_state_ == TcpState::Connected)
        device = socket_;
    // At most kSocketReadBuffer for the socket; the serial port has no such limit set here.
    const qint64 waiting = device ? device->bytesAvailable() : 0;
    if (!received_.isDetached())
        received_ = QByteArray(); // a reader kept the last piece: a new buffer, not a copy of that one
    if (waiting <= 0) {
        received_.resize(0);
        return received_;
    }
    received_.resize(waiting);
    const qint64 got = device->read(received_.data(), waiting);
    // Cut to what really came: 60 of 100 expected bytes leave 60, and a failed read (-1) leaves
    // none.
    received_.resize(got > 0 ? got : 0);
    return received_;
}

// --- writing ---

QString LinkConnection::write_now(const QByteArray& line)
{
    // Handed to the device at once (not only when the event loop next turns), so that a
    // port or peer that is gone fails this send, not a later one.
    if (params_.Selektion == 1) {
        // A partly accepted line counts as failed too.
        if (serial_->write(line) != line.size())
            return serial_->errorString();
        serial_->flush();
        const auto e = serial_->error();
        if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError)
            return serial_->errorString();
        return {};
    }
    // Any Selektion but 1 lands here, and tcp_state_ is not checked; a closed socket fails the
    // write.
    if (socket_->write(line) != line.size())
        return socket_->errorString();
    // Does not wait for the peer: success means the line was handed over, not that it arrived.
    socket_->flush();
    // A refused write makes the socket drop the connection.
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return socket_->errorString();
    return {};
}

} // namespace kvl

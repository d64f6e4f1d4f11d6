#include "studio/link/device_link.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

namespace kvl {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

QByteArray number_bytes(qint64 v)
{
    return QByteArray::number(v);
}

} // namespace

QByteArray hex_upper(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

QByteArray frame_ir_packet(const QByteArray& packet, qint16 dev, qint16 port, qint16 lernstatus)
{
    const bool learning = lernstatus > 0 && lernstatus < 100;
    QByteArray line = QByteArrayLiteral("SENDIRTRANS[");
    line += number_bytes(dev) + ':' + number_bytes(port) + ']';
    line += learning ? QByteArrayLiteral("LEARN=1") : QByteArrayLiteral("LEARN=0");
    line += '"' + hex_upper(packet) + '"' + kCrLf;
    return line;
}

QByteArray frame_rs_code(const QByteArray& payload, const Sende_Ziel& z)
{
    QByteArray line = QByteArrayLiteral("SENDSTRING[");
    line += number_bytes(z.DevNr) + ':' + number_bytes(z.Port) + "] B=" + number_bytes(z.Baud);
    line += " D=" + number_bytes(z.Data).left(1);
    line += " P=" + number_bytes(z.Parity).left(1);
    line += " S=" + number_bytes(z.Stop).left(1);
    line += '"' + hex_upper(payload) + '"' + kCrLf;
    return line;
}

DeviceLink::DeviceLink(Schnittstellen_Parameter& params, const QString& ini_file, QObject* parent)
    : QObject(parent), params_(params), ini_file_(ini_file)
{
    serial_ = new QSerialPort(this);
    socket_ = new QTcpSocket(this);
    tx_timer_ = new QTimer(this);
    rx_timer_ = new QTimer(this);
    connect_timer_ = new QTimer(this);
    tx_timer_->setInterval(kSendTickMs);
    rx_timer_->setInterval(kReceiveTickMs);
    connect_timer_->setSingleShot(true);

    connect(tx_timer_, &QTimer::timeout, this, &DeviceLink::send_tick);
    connect(rx_timer_, &QTimer::timeout, this, &DeviceLink::receive_tick);
    connect(connect_timer_, &QTimer::timeout, this, &DeviceLink::on_connect_timeout);
    connect(socket_, &QTcpSocket::connected, this, &DeviceLink::on_socket_connected);
    connect(socket_, &QTcpSocket::disconnected, this, &DeviceLink::on_socket_disconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { on_socket_error(int(e)); });
    // A failed write (or a vanished device) breaks the serial link.
    connect(serial_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (!serial_->isOpen())
            return;
        if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
            QTimer::singleShot(0, this, [this, why = serial_->errorString()] {
                if (serial_->isOpen() && params_.Selektion == 1)
                    report_write_failure(why);
            });
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        if (params_.Selektion == 2)
            Daten_empfangen();
    });

    set_timers_running(true);
}

DeviceLink::~DeviceLink()
{
    closing_ourselves_ = true;
    socket_->abort();
    if (serial_->isOpen())
        serial_->close();
}

// --- send slots ---

void DeviceLink::put_line(const QByteArray& text)
{
    sende_puffer_ = text;
    sende_roh_ = 1;
}

void DeviceLink::put_rs_code(const QByteArray& bytes, const Sende_Ziel& ziel)
{
    sende_puffer_ = bytes;
    sende_roh_ = 0;
    sende_ziel_ = ziel;
}

void DeviceLink::put_ir_packet(const QByteArray& packet, qint16 dev, qint16 port)
{
    ir_sende_puffer_ = packet;
    ir_dev_ = dev;
    ir_port_ = port;
}

void DeviceLink::clear_send_buffer()
{
    sende_puffer_.clear();
}

void DeviceLink::clear_ir_send_buffer()
{
    ir_sende_puffer_.clear();
}

void DeviceLink::empty_slots()
{
    sende_puffer_.clear();
    ir_sende_puffer_.clear();
    sende_roh_ = 0;
}

QByteArray DeviceLink::pending_line() const
{
    if (!ir_sende_puffer_.isEmpty())
        return frame_ir_packet(ir_sende_puffer_, ir_dev_, ir_port_, ir_lernstatus_);
    if (sende_roh_ == 0 && !sende_puffer_.isEmpty())
        return frame_rs_code(sende_puffer_, sende_ziel_);
    if (sende_roh_ == 1 && !sende_puffer_.isEmpty())
        return sende_puffer_;
    return {};
}

// --- state helpers ---

bool DeviceLink::serial_open() const
{
    return serial_->isOpen();
}

bool DeviceLink::is_open() const
{
    return (params_.Selektion == 1 && serial_open()) || (params_.Selektion == 2 && tcp_state_ == TcpState::Connected);
}

void DeviceLink::set_serial_led(LedState s)
{
    if (serial_led_ == s)
        return;
    serial_led_ = s;
    Q_EMIT serial_led_changed(s);
}

void DeviceLink::set_tcp_led(LedState s)
{
    if (tcp_led_ == s)
        return;
    tcp_led_ = s;
    Q_EMIT tcp_led_changed(s);
}

void DeviceLink::set_tcp_state(TcpState s)
{
    if (tcp_state_ == s)
        return;
    tcp_state_ = s;
    Q_EMIT tcp_state_changed(s);
}

void DeviceLink::set_info_label(const QString& t)
{
    info_label_ = t;
    Q_EMIT status_text_changed(t);
}

void DeviceLink::set_verbindung_daten(const QString& t)
{
    verbindung_daten_ = t;
    Q_EMIT connection_text_changed(t);
}

void DeviceLink::set_timers_running(bool running)
{
    if (running) {
        tx_timer_->start();
        rx_timer_->start();
    } else {
        tx_timer_->stop();
        rx_timer_->stop();
    }
}

void DeviceLink::load_settings()
{
    params_ = read_link_settings(ini_file_);
}

WriteResult DeviceLink::save_settings() const
{
    return write_link_settings(ini_file_, params_);
}

QString DeviceLink::tcp_peer_text() const
{
    return trim_blanks(params_.IP_Addr) + QStringLiteral(" : ") + QString::number(params_.TCP_Port);
}

// --- opening and closing ---

void DeviceLink::close_socket()
{
    connect_timer_->stop();
    closing_ourselves_ = true;
    socket_->abort();
    closing_ourselves_ = false;
    set_tcp_state(TcpState::Closed);
}

void DeviceLink::close_all()
{
    if (serial_->isOpen()) {
        serial_->close();
        set_serial_led(LedState::Red);
    }
    if (tcp_state_ != TcpState::Closed || socket_->state() != QAbstractSocket::UnconnectedState) {
        close_socket();
        set_tcp_led(LedState::Red);
    }
}

SerialOpenError DeviceLink::open_serial(QString* detail)
{
    return open_serial_port(*serial_, params_, ini_file_, detail, &warnings_);
}

SerialOpenError DeviceLink::start_tcp(QString* detail)
{
    const QString host = trim_blanks(params_.IP_Addr);
    if (host.isEmpty() || params_.TCP_Port < 1 || params_.TCP_Port > 65535) {
        *detail = QStringLiteral("invalid setting");
        return SerialOpenError::InvalidSetting;
    }
    blink_ = false;
    set_tcp_state(TcpState::Connecting);
    socket_->connectToHost(host, quint16(params_.TCP_Port));
    // The socket may already have failed (e.g. an unusable address).
    if (tcp_state_ == TcpState::Connecting)
        connect_timer_->start(connect_timeout_ms_);
    return SerialOpenError::None;
}

void DeviceLink::Verbindung_herstellen()
{
    Q_EMIT busy_changed(true);
    set_info_label(QStringLiteral("Kommunikations-Verbindung herstellen"));

    close_all();

    SerialOpenError err = SerialOpenError::None;
    QString detail;
    if (params_.Selektion == 1) {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            err = open_serial(&detail);
            if (err == SerialOpenError::Unavailable && attempt == 1) {
                if (params_.Comport == QLatin1String("1"))
                    params_.Comport = QStringLiteral("2");
                else if (params_.Comport == QLatin1String("2"))
                    params_.Comport = QStringLiteral("1");
                continue;
            }
            break;
        }
        if (err == SerialOpenError::None)
            set_verbindung_daten(serial_connection_text(params_));
    } else if (params_.Selektion == 2) {
        err = start_tcp(&detail);
        if (err == SerialOpenError::None)
            set_verbindung_daten(QStringLiteral("IP= ") + tcp_peer_text());
    }

    if (err != SerialOpenError::None) {
        QString msg;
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
        set_info_label(text(557, QStringLiteral("Kommunikations-Fehler (RS232)")));
        if (!dialog_showing_)
            Q_EMIT connection_dialog_requested();
        set_info_label(title);
        Q_EMIT busy_changed(false);
        return;
    }

    set_info_label(QStringLiteral(" "));
    Q_EMIT busy_changed(false);
}

// --- socket events ---

void DeviceLink::on_socket_connected()
{
    connect_timer_->stop();
    set_tcp_state(TcpState::Connected);
    set_tcp_led(LedState::Green);
}

void DeviceLink::on_socket_disconnected()
{
    if (closing_ourselves_)
        return;
    if (tcp_state_ == TcpState::Connected) {
        set_tcp_state(TcpState::Closing);
        set_tcp_led(LedState::Red);
    }
}

void DeviceLink::on_socket_error(int qt_error)
{
    if (closing_ourselves_)
        return;
    const auto e = QAbstractSocket::SocketError(qt_error);
    if (e == QAbstractSocket::RemoteHostClosedError) {
        // The peer's close: the disconnect event reports it.
        if (tcp_state_ == TcpState::Connected) {
            set_tcp_state(TcpState::Closing);
            set_tcp_led(LedState::Red);
        }
        return;
    }
    connect_timer_->stop();
    set_tcp_state(TcpState::Error);
    socket_error_event(socket_error_number(e), socket_->errorString());
}

void DeviceLink::on_connect_timeout()
{
    if (tcp_state_ != TcpState::Connecting && tcp_state_ != TcpState::ResolvingHost)
        return;
    closing_ourselves_ = true;
    socket_->abort();
    closing_ourselves_ = false;
    set_tcp_state(TcpState::Error);
    socket_error_event(10060, QStringLiteral("Connection timed out"));
}

void DeviceLink::socket_error_event(int number, const QString& description)
{
    const QString num = number < 0 ? QString::number(number) : QStringLiteral(" ") + QString::number(number);
    set_info_label(text(306, QStringLiteral("Verbindungs-Fehler")) + QStringLiteral(": ") + num +
                   QStringLiteral("; ") + description);
    if (number == 10060) {
        const QString v = text(18, QStringLiteral("Verbindung"));
        show_message(v + QStringLiteral(" - ") + tcp_peer_text() + ' ' + text(443, QStringLiteral("- nicht möglich !")),
                     v, false);
        set_verbindung_daten(QString());
        set_tcp_led(LedState::Red);
    }
}

void DeviceLink::show_message(const QString& text, const QString& title, bool beep)
{
    // The box is modal: the send tick waits until it is closed.
    ++message_depth_;
    Q_EMIT message_requested(text, title, beep);
    --message_depth_;
}

void DeviceLink::report_peer_loss(const QString& why)
{
    const QString v = text(18, QStringLiteral("Verbindung"));
    show_message(v + QStringLiteral(" - ") + tcp_peer_text() + ' ' + why, v, false);
    empty_slots();
    close_socket();
    set_verbindung_daten(QString());
    set_tcp_led(LedState::Red);
}

void DeviceLink::report_write_failure(const QString& reason)
{
    Q_EMIT write_failed(reason);
    if (params_.Selektion == 1) {
        serial_->clearError();
        serial_->close();
        set_serial_led(LedState::Red);
    } else {
        close_socket();
        set_verbindung_daten(QString());
        set_tcp_led(LedState::Red);
    }
    set_info_label(text(306, QStringLiteral("Verbindungs-Fehler")) + QStringLiteral(": ") + reason);
}

// --- ticks ---

QString DeviceLink::write_now(const QByteArray& line)
{
    // Handed to the device at once (not only when the event loop next turns), so that a
    // port or peer that is gone fails this send, not a later one.
    if (params_.Selektion == 1) {
        if (serial_->write(line) != line.size())
            return serial_->errorString();
        serial_->flush();
        const auto e = serial_->error();
        if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError)
            return serial_->errorString();
        return {};
    }
    if (socket_->write(line) != line.size())
        return socket_->errorString();
    socket_->flush();
    // A refused write makes the socket drop the connection.
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return socket_->errorString();
    return {};
}

void DeviceLink::send_tick()
{
    // A dialog or message runs its own event loop: no tick inside it.
    if (in_send_tick_ || message_depth_ > 0)
        return;
    in_send_tick_ = true;
    const QByteArray line = pending_line();

    if (params_.Selektion == 1) {
        if (!line.isEmpty()) {
            if (serial_->isOpen()) {
                const QString failure = write_now(line);
                empty_slots();
                if (!failure.isNull())
                    report_write_failure(failure);
                else
                    Q_EMIT line_sent(line);
            } else if (!dialog_showing_) {
                Q_EMIT connection_dialog_requested();
            }
        }
    } else if (params_.Selektion == 2) {
        if (!line.isEmpty() && tcp_state_ == TcpState::Connected) {
            const QString failure = write_now(line);
            empty_slots();
            if (!failure.isNull())
                report_write_failure(failure);
            else
                Q_EMIT line_sent(line);
        } else if (!line.isEmpty() && tcp_state_ == TcpState::Closed) {
            if (!dialog_showing_)
                Q_EMIT connection_dialog_requested();
        } else if (tcp_state_ == TcpState::Connecting) {
            blink_ = !blink_;
            set_tcp_led(blink_ ? LedState::Red : LedState::Green);
        } else if (tcp_state_ == TcpState::Closing) {
            report_peer_loss(text(444, QStringLiteral("- wurde durch Server getrennt !")));
        } else if (tcp_state_ == TcpState::Error) {
            report_peer_loss(text(445, QStringLiteral("- ist unterbrochen !")));
        }
    }
    in_send_tick_ = false;
}

void DeviceLink::receive_tick()
{
    if (params_.Selektion == 1) {
        if (serial_->isOpen()) {
            Daten_empfangen();
            set_serial_led(LedState::Green);
        } else {
            set_serial_led(LedState::Red);
        }
    } else if (params_.Selektion == 2 && tcp_state_ == TcpState::Closed) {
        set_tcp_led(LedState::Red);
    }
}

void DeviceLink::Daten_empfangen()
{
    QByteArray chunk;
    if (params_.Selektion == 1 && serial_->isOpen())
        chunk = serial_->readAll();
    else if (params_.Selektion == 2 && tcp_state_ == TcpState::Connected)
        chunk = socket_->readAll();
    distribute_chunk(chunk);
}

void DeviceLink::append_capped(QByteArray& buf, const QByteArray& chunk)
{
    buf += chunk;
    if (buf.size() > kCollectorCap)
        buf.remove(0, buf.size() - kCollectorCap);
}

void DeviceLink::distribute_chunk(const QByteArray& chunk)
{
    if (!chunk.isEmpty()) {
        empfang_letzter_ = chunk;
        if (ir_lernstatus_ > 0)
            append_capped(empfang_lernpuffer_, chunk);
        else
            empfang_lernpuffer_.clear();
        if (ir_lernstatus_ == 0)
            Q_EMIT terminal_echo(chunk);
    }
    append_capped(empfang_zeilenpuffer_, chunk);

    if (response_editor_open_) {
        if (empfang_zeilenpuffer_.contains("BIDIMONITOR=ON\r\n")) {
            empfang_zeilenpuffer_.clear();
            Q_EMIT monitor_marker(true);
        } else if (empfang_zeilenpuffer_.contains("BIDIMONITOR=OFF\r\n")) {
            empfang_zeilenpuffer_.clear();
            Q_EMIT monitor_marker(false);
        } else if (empfang_zeilenpuffer_.endsWith("!!!\r\n") && empfang_zeilenpuffer_.contains("BIDI-RESPONSE=")) {
            empfang_antwort_ = empfang_zeilenpuffer_;
            empfang_zeilenpuffer_.clear();
            Q_EMIT answer_received(empfang_antwort_);
        }
    } else if (empfang_zeilenpuffer_.endsWith('\n')) {
        empfang_antwort_ = empfang_zeilenpuffer_;
        rf_empfangstext_ = empfang_zeilenpuffer_;
        empfang_zeilenpuffer_.clear();
        Q_EMIT answer_received(empfang_antwort_);
    }
}

} // namespace kvl

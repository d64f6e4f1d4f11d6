#include "designer/link/designer_link.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"

namespace kvl {

namespace {

QByteArray trim_blank_bytes(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

bool is_watch_line(const QByteArray& line)
{
    const QByteArray u = line.toUpper();
    return u.contains("VALUE=") && u.contains("VAR=");
}

std::optional<QString> find_system_entry(const QByteArray& line)
{
    if (!line.toUpper().contains("FIND_SYSTEM"))
        return std::nullopt;
    const qsizetype at = line.indexOf('[');
    const double n = at < 0 ? line_number(line, 0, 6) : line_number(line, at + 1, 6);
    if (n > 32000)
        return std::nullopt;
    QByteArray entry = line.mid(11);
    if (entry.endsWith('\n'))
        entry.chop(1);
    if (entry.endsWith('\r'))
        entry.chop(1);
    return from_cp1252(entry);
}

DesignerLink::DesignerLink(Schnittstellen_Parameter& params, const QString& ini_file, QObject* parent)
    : QObject(parent), params_(params), ini_file_(ini_file)
{
    serial_ = new QSerialPort(this);
    socket_ = new QTcpSocket(this);
    tx_timer_ = new QTimer(this);
    rx_timer_ = new QTimer(this);
    popup_timer_ = new QTimer(this);
    connect_timer_ = new QTimer(this);
    tx_timer_->setInterval(kTickMs);
    rx_timer_->setInterval(kTickMs);
    popup_timer_->setInterval(kPopupTickMs);
    connect_timer_->setSingleShot(true);

    connect(tx_timer_, &QTimer::timeout, this, &DesignerLink::transmit_tick);
    connect(rx_timer_, &QTimer::timeout, this, &DesignerLink::receive_tick);
    connect(popup_timer_, &QTimer::timeout, this, &DesignerLink::popup_tick);
    connect(connect_timer_, &QTimer::timeout, this, &DesignerLink::on_connect_timeout);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        tcp_used_ = false;
        connect_timer_->stop();
        set_tcp_state(TcpState::Connected);
        set_tcp_led(LedState::Green);
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (closing_ourselves_ || tcp_state_ != TcpState::Connected)
            return;
        set_tcp_state(TcpState::Closing);
        set_tcp_led(LedState::Red);
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, &DesignerLink::on_socket_error);
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        tcp_used_ = true;
        if (params_.Selektion == 2)
            Empfangsdaten_lesen();
    });
    // A vanished device or a failed write breaks the serial link.
    connect(serial_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (!serial_->isOpen())
            return;
        if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
            QTimer::singleShot(0, this, [this, why = serial_->errorString()] {
                if (serial_->isOpen() && params_.Selektion == 1)
                    report_write_failure(why);
            });
    });
    set_timers_running(true);
}

DesignerLink::~DesignerLink()
{
    closing_ourselves_ = true;
    socket_->abort();
    if (serial_->isOpen())
        serial_->close();
}

quint16 DesignerLink::virtual_server_port()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("TOLVANE_PORT", &ok);
    if (ok && port > 0 && port <= 65535)
        return quint16(port);
    return kVirtualServerPort;
}

void DesignerLink::set_timers_running(bool running)
{
    for (QTimer* t : {tx_timer_, rx_timer_, popup_timer_}) {
        if (running)
            t->start();
        else
            t->stop();
    }
}

// --- sending ---

bool DesignerLink::TX_Puffer_schreiben(const QString& text)
{
    if (text.isEmpty())
        return true;
    QByteArray bytes = to_cp1252(text);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '~' || bytes[i] == '\n') {
            lines << bytes.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines << bytes.mid(start) + '~';
    qsizetype total = 0;
    for (const QByteArray& l : lines)
        total += l.size();
    if (total > tx_.capacity() - tx_.size_bytes()) {
        const QString why = QStringLiteral("Sendepuffer voll: ") + QString::number(lines.size()) +
                            QStringLiteral(" Zeile(n) nicht gesendet");
        set_info_label(why);
        Q_EMIT line_dropped(why);
        return false;
    }
    for (const QByteArray& l : lines)
        tx_.push(l);
    return true;
}

void DesignerLink::set_Direktkommando(const QString& text)
{
    if (trim_blanks(text).isEmpty()) {
        clear_Direktkommando();
        return;
    }
    direkt_ = text.left(kDirectSlot);
    direkt_flag_ = 1;
}

void DesignerLink::send_line(const QByteArray& line)
{
    set_Direktkommando(trim_blanks(from_cp1252(line)));
}

void DesignerLink::clear_Direktkommando()
{
    direkt_.clear();
    direkt_flag_ = 0;
}

// --- state ---

bool DesignerLink::serial_open() const
{
    return serial_->isOpen();
}

bool DesignerLink::is_open() const
{
    return serial_open() || tcp_state_ == TcpState::Connected;
}

LinkEndpoints DesignerLink::endpoints() const
{
    LinkEndpoints e;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        auto text = [](const QHostAddress& a) {
            bool v4 = false;
            const quint32 ip = a.toIPv4Address(&v4);
            return v4 ? QHostAddress(ip).toString() : a.toString();
        };
        e.local_ip = text(socket_->localAddress());
        e.local_port = socket_->localPort();
        e.remote_ip = text(socket_->peerAddress());
        e.remote_port = socket_->peerPort();
    }
    return e;
}

void DesignerLink::set_serial_led(LedState s)
{
    if (serial_led_ == s)
        return;
    serial_led_ = s;
    Q_EMIT serial_led_changed(s);
}

void DesignerLink::set_tcp_led(LedState s)
{
    if (tcp_led_ == s)
        return;
    tcp_led_ = s;
    Q_EMIT tcp_led_changed(s);
}

void DesignerLink::set_tcp_state(TcpState s)
{
    if (tcp_state_ == s)
        return;
    tcp_state_ = s;
    Q_EMIT tcp_state_changed(s);
}

void DesignerLink::set_info_label(const QString& t)
{
    info_label_ = t;
    Q_EMIT status_text_changed(t);
}

void DesignerLink::set_verbindung_daten(const QString& t)
{
    verbindung_daten_ = t;
    Q_EMIT connection_text_changed(t);
}

QString DesignerLink::tcp_peer_text() const
{
    return trim_blanks(params_.IP_Addr) + QStringLiteral(" : ") + QString::number(params_.TCP_Port);
}

// --- opening and closing ---

void DesignerLink::close_socket()
{
    connect_timer_->stop();
    closing_ourselves_ = true;
    socket_->abort();
    closing_ourselves_ = false;
    set_tcp_state(TcpState::Closed);
}

void DesignerLink::close_all()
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

void DesignerLink::request_dialog()
{
    if (!dialog_showing_)
        Q_EMIT connection_dialog_requested();
}

void DesignerLink::Verbindung_herstellen()
{
    Q_EMIT busy_changed(true);
    close_all();
    framer_.clear();

    SerialOpenError err = SerialOpenError::None;
    QString detail;
    if (params_.Selektion == 1) {
        QStringList warnings;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            err = open_serial_port(*serial_, params_, ini_file_, &detail, &warnings);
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
        const QString host = trim_blanks(params_.IP_Addr);
        if (host.isEmpty() || params_.TCP_Port < 1 || params_.TCP_Port > 65535) {
            err = SerialOpenError::InvalidSetting;
        } else {
            blink_ = false;
            set_tcp_state(TcpState::Connecting);
            socket_->connectToHost(host, quint16(params_.TCP_Port));
            if (tcp_state_ == TcpState::Connecting)
                connect_timer_->start(connect_timeout_ms_);
            set_verbindung_daten(QStringLiteral("IP= ") + tcp_peer_text());
        }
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
        show_message(msg, text(556, QStringLiteral("Achtung Kommunikations-Fehler")), true);
        set_serial_led(LedState::Red);
        request_dialog();
    }
    Q_EMIT busy_changed(false);
}

// --- socket events ---

void DesignerLink::on_socket_error(QAbstractSocket::SocketError e)
{
    if (closing_ourselves_)
        return;
    if (e == QAbstractSocket::RemoteHostClosedError) {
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

void DesignerLink::on_connect_timeout()
{
    if (tcp_state_ != TcpState::Connecting)
        return;
    closing_ourselves_ = true;
    socket_->abort();
    closing_ourselves_ = false;
    set_tcp_state(TcpState::Error);
    socket_error_event(10060, QStringLiteral("Connection timed out"));
}

void DesignerLink::socket_error_event(int number, const QString& description)
{
    const QString n = number < 0 ? QString::number(number) : QStringLiteral(" ") + QString::number(number);
    set_info_label(QStringLiteral("Error: ") + n + QStringLiteral("; ") + description);
    // A refused connection is as impossible as one that timed out, and is said the same way.
    if (number == 10060 || number == 10061) {
        const QString v = text(18, QStringLiteral("Verbindung"));
        show_message(v + QStringLiteral(" - ") + tcp_peer_text() + ' ' + text(443, QStringLiteral("- nicht möglich !")),
                     v, false);
        set_verbindung_daten(QString());
        set_tcp_led(LedState::Red);
        Q_EMIT watch_stop_requested();
        clear_Direktkommando();
    }
}

void DesignerLink::show_message(const QString& text, const QString& title, bool beep)
{
    // The box is modal: no transmit tick runs inside it.
    ++message_depth_;
    Q_EMIT message_requested(text, title, beep);
    --message_depth_;
}

void DesignerLink::report_peer_loss(const QString& why)
{
    const QString v = text(18, QStringLiteral("Verbindung"));
    show_message(v + QStringLiteral(" - ") + tcp_peer_text() + ' ' + why, v, false);
    tx_.clear();
    close_socket();
    set_verbindung_daten(QString());
    set_tcp_led(LedState::Red);
}

void DesignerLink::report_write_failure(const QString& reason)
{
    Q_EMIT line_dropped(reason);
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

QString DesignerLink::write_now(const QByteArray& line)
{
    // Handed to the device at once, so that a port or peer that is gone fails this line.
    if (params_.Selektion == 1) {
        if (serial_->write(line) != line.size())
            return serial_->errorString();
        serial_->flush();
        const auto e = serial_->error();
        if (e == QSerialPort::WriteError || e == QSerialPort::ResourceError)
            return serial_->errorString();
        return {};
    }
    tcp_used_ = true;
    if (socket_->write(line) != line.size())
        return socket_->errorString();
    socket_->flush();
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return socket_->errorString();
    return {};
}

void DesignerLink::transmit_tick()
{
    if (in_transmit_tick_ || message_depth_ > 0)
        return;
    in_transmit_tick_ = true;
    const struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{in_transmit_tick_};

    // A server that closes the connection before anything passed on it turned it away (its one client
    // slot is taken): said at once, not only when text waits.
    if (params_.Selektion == 2 && tcp_state_ == TcpState::Closing && !tcp_used_) {
        report_peer_loss(text(444, QStringLiteral("- wurde durch Server getrennt !")));
        return;
    }

    QByteArray line;
    if (direkt_flag_ == 1) {
        line = to_cp1252(trim_blanks(direkt_));
    } else {
        if (tx_.empty())
            return;
        if (!is_open())
            line = "\r\n"; // only steers into the dialog; the queue keeps its text
        else
            line = trim_blank_bytes(tx_.pop().value_or(QByteArray()));
    }

    auto send = [&] {
        const QString failure = write_now(line);
        clear_Direktkommando();
        if (!failure.isNull())
            report_write_failure(failure);
        else
            Q_EMIT line_sent(line);
    };

    if (params_.Selektion == 1) {
        if (!line.isEmpty()) {
            if (serial_->isOpen())
                send();
            else
                request_dialog();
        }
    } else if (params_.Selektion == 2) {
        switch (tcp_state_) {
        case TcpState::Connected:
            if (!line.isEmpty())
                send();
            break;
        case TcpState::Closed:
            if (!line.isEmpty())
                request_dialog();
            break;
        case TcpState::Connecting:
            blink_ = !blink_;
            set_tcp_led(blink_ ? LedState::Green : LedState::Red);
            break;
        case TcpState::Closing:
            report_peer_loss(text(444, QStringLiteral("- wurde durch Server getrennt !")));
            break;
        case TcpState::Error:
            report_peer_loss(text(445, QStringLiteral("- ist unterbrochen !")));
            break;
        default:
            break;
        }
    }
}

void DesignerLink::receive_tick()
{
    if (rx_busy_)
        return;
    if (params_.Selektion == 1) {
        if (serial_->isOpen()) {
            Empfangsdaten_lesen();
            rx_busy_ = true;
            RX_Zeile_verarbeiten();
            set_serial_led(LedState::Green);
        } else {
            set_serial_led(LedState::Red);
        }
    } else if (params_.Selektion == 2) {
        if (tcp_state_ != TcpState::Closed) {
            rx_busy_ = true;
            RX_Zeile_verarbeiten();
        } else {
            set_tcp_led(LedState::Red);
        }
    }
    rx_busy_ = false;
}

void DesignerLink::Empfangsdaten_lesen()
{
    QByteArray chunk;
    if (params_.Selektion == 1 && serial_->isOpen())
        chunk = serial_->readAll();
    else if (params_.Selektion == 2 && tcp_state_ == TcpState::Connected)
        chunk = socket_->readAll();
    if (chunk.isEmpty())
        return;
    Q_EMIT chunk_received(chunk);
    take_chunk(chunk);
}

void DesignerLink::take_chunk(const QByteArray& chunk)
{
    const QList<QByteArray> lines = framer_.feed(chunk);
    if (framer_.take_overflows() > 0)
        Q_EMIT line_dropped(QStringLiteral("Empfangszeile ohne Ende verworfen"));
    int refused = 0;
    for (const QByteArray& line : lines) {
        Q_EMIT line_received(line);
        if (!rx_.push(line))
            ++refused;
    }
    if (refused > 0) {
        const QString why = QStringLiteral("Empfangspuffer voll: ") + QString::number(refused) +
                            QStringLiteral(" Zeile(n) verworfen");
        set_info_label(why);
        Q_EMIT line_dropped(why);
    }
}

void DesignerLink::RX_Zeile_verarbeiten()
{
    const auto line = rx_.pop();
    if (!line)
        return;
    const QByteArray taken = trim_blank_bytes(*line);
    if (handler_)
        handler_(taken);
}

} // namespace kvl

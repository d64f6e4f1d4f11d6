/*
 * Carries lines between the designer and a serial port or TCP socket through two bounded queues
 * worked off by timers. Senders fill tx_ or the direct slot, and transmit_tick() writes at most
 * one line per tick through LinkConnection, the direct slot first. Received bytes pass from
 * Empfangsdaten_lesen() through the framer into rx_, from which receive_tick() gives one line at a
 * time to the handler. The serial port is polled by the receive tick, while the socket announces
 * its data by signal. Selektion chooses the way: 1 is serial, 2 is TCP.
 */
#include "designer/link/designer_link.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"

namespace kvl {

namespace {

// Takes off blanks only and leaves CR and LF in place, because the dispatcher tests a SCANSYS line
// for its LF. A line of nothing but blanks becomes empty.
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

std::optional<SystemEntry> find_system_entry(const QByteArray& line)
{
    if (!line.toUpper().contains("FIND_SYSTEM"))
        return std::nullopt;
    const qsizetype at = line.indexOf('[');
    const double n = at < 0 ? line_number(line, 0, 6) : line_number(line, at + 1, 6);
    // Written as a negated range so that a NaN is refused too. The range is tested before the
    // cast, which keeps the value within qint32; a fraction such as 12.5 fails because it differs
    // from 12.
    if (!(n >= 0 && n <= kLastSystemNumber) || n != double(qint32(n)))
        return std::nullopt;
    // "FIND_SYSTEM" has 11 characters, so "FIND_SYSTEM[12]..IP=" leaves "[12]..IP=" as the entry
    // text.
    QByteArray entry = line.mid(11);
    if (entry.endsWith('\n'))
        entry.chop(1);
    if (entry.endsWith('\r'))
        entry.chop(1);
    return SystemEntry{qint32(n), from_cp1252(entry)};
}

DesignerLink::DesignerLink(Schnittstellen_Parameter& params, const QString& ini_file, QObject* parent)
    : QObject(parent), params_(params), ini_file_(ini_file)
{
    LinkConnection::Policy policy;
    policy.numbered_error_text = false;
    policy.refused_is_impossible = true;
    // A half-received line from the previous connection must not be joined to the first line of
    // the new one.
    policy.opening = [this] { framer_.clear(); };
    // After a timed-out connect the waiting direct command is dropped, so it does not go out later
    // over another connection.
    policy.timed_out = [this] {
        Q_EMIT watch_stop_requested();
        clear_Direktkommando();
    };
    policy.drop_pending = [this] { tx_.clear(); };
    conn_ = new LinkConnection(params, ini_file, std::move(policy), this);
    tx_timer_ = new QTimer(this);
    rx_timer_ = new QTimer(this);
    popup_timer_ = new QTimer(this);
    tx_timer_->setInterval(kTickMs);
    rx_timer_->setInterval(kTickMs);
    popup_timer_->setInterval(kPopupTickMs);

    connect(tx_timer_, &QTimer::timeout, this, &DesignerLink::transmit_tick);
    connect(rx_timer_, &QTimer::timeout, this, &DesignerLink::receive_tick);
    connect(popup_timer_, &QTimer::timeout, this, &DesignerLink::popup_tick);
    connect(conn_, &LinkConnection::socket_data, this, &DesignerLink::Empfangsdaten_lesen);
    connect(conn_, &LinkConnection::connection_dialog_requested, this, &DesignerLink::connection_dialog_requested);
    connect(conn_, &LinkConnection::message_requested, this, &DesignerLink::message_requested);
    connect(conn_, &LinkConnection::busy_changed, this, &DesignerLink::busy_changed);
    connect(conn_, &LinkConnection::status_text_changed, this, &DesignerLink::status_text_changed);
    connect(conn_, &LinkConnection::connection_text_changed, this, &DesignerLink::connection_text_changed);
    connect(conn_, &LinkConnection::serial_led_changed, this, &DesignerLink::serial_led_changed);
    connect(conn_, &LinkConnection::tcp_led_changed, this, &DesignerLink::tcp_led_changed);
    connect(conn_, &LinkConnection::tcp_state_changed, this, &DesignerLink::tcp_state_changed);
    connect(conn_, &LinkConnection::write_failed, this, &DesignerLink::line_dropped);
    set_timers_running(true);
}

DesignerLink::~DesignerLink()
{
    // Deleted here and not left to QObject, which removes children only after this class's members
    // are destroyed. The policy callbacks use framer_, tx_ and the direct slot, so the connection
    // has to go while these still exist.
    delete conn_;
}

quint16 DesignerLink::virtual_server_port()
{
    bool ok = false;
    // Only 1 to 65535 is taken from the variable; 0, 70000 or text that is no number falls back to
    // 8010.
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
    // Cuts after each "~" or LF and keeps that end with its line: "A~B" becomes "A~" and, through
    // the remainder below, "B~".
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
    // The room is checked for all lines together before the first push, so a sequence of commands
    // is queued whole or not at all.
    if (total > tx_.capacity() - tx_.size_bytes()) {
        const QString why = QStringLiteral("Sendepuffer voll: ") + QString::number(lines.size()) +
                            QStringLiteral(" Zeile(n) nicht gesendet");
        conn_->set_status_text(why);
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
    // The cut comes before the blanks are trimmed in transmit_tick(), so leading blanks count
    // towards the 230 characters.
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

bool DesignerLink::is_open() const
{
    // Either link counts here, whatever Selektion says; transmit_tick() then tests the chosen one
    // itself.
    return serial_open() || tcp_state() == TcpState::Connected;
}

LinkEndpoints DesignerLink::endpoints() const
{
    LinkEndpoints e;
    // Without a connected socket the record stays at its defaults. For a connected one, an IPv4
    // address mapped into IPv6 is written in dotted form, and a true IPv6 address is left as it
    // is.
    if (conn_->socket()->state() == QAbstractSocket::ConnectedState) {
        auto text = [](const QHostAddress& a) {
            bool v4 = false;
            const quint32 ip = a.toIPv4Address(&v4);
            return v4 ? QHostAddress(ip).toString() : a.toString();
        };
        e.local_ip = text(conn_->socket()->localAddress());
        e.local_port = conn_->socket()->localPort();
        e.remote_ip = text(conn_->socket()->peerAddress());
        e.remote_port = conn_->socket()->peerPort();
    }
    return e;
}

// --- opening and closing ---

void DesignerLink::Verbindung_herstellen()
{
    opened_once_ = true;
    conn_->open();
}

void DesignerLink::close_all()
{
    conn_->close_all();
}

// --- ticks ---

void DesignerLink::transmit_tick()
{
    // The dialog and the message boxes are modal and run their own event loop, in which this timer
    // goes on firing. The flag and in_message() keep such a nested tick from sending or asking
    // again.
    if (in_transmit_tick_ || conn_->in_message())
        return;
    in_transmit_tick_ = true;
    // Clears the flag on every way out, including the early returns below.
    const struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{in_transmit_tick_};

    // A lost connection is said at once, not only when text waits.
    if (conn_->report_tcp_loss())
        return;

    QByteArray line;
    if (direkt_flag_ == 1) {
        line = to_cp1252(trim_blanks(direkt_));
    } else {
        // The queue is popped only when the link is open, so waiting text survives until a
        // connection exists.
        if (tx_.empty())
            return;
        if (!is_open())
            line = "\r\n"; // only steers into the dialog; the queue keeps its text
        else
            line = trim_blank_bytes(tx_.pop().value_or(QByteArray()));
    }

    // A null text from write_now() means success, so even an empty text that is not null counts as
    // a failure. The slot is cleared before the failure is reported, and the same command is
    // therefore not tried again on the next tick.
    auto send = [&] {
        const QString failure = conn_->write_now(line);
        clear_Direktkommando();
        if (!failure.isNull())
            conn_->report_write_failure(failure);
        else
            Q_EMIT line_sent(line);
    };

    if (params_.Selektion == 1) {
        if (!line.isEmpty()) {
            if (conn_->serial_open())
                send();
            else
                conn_->request_dialog();
        }
    } else if (params_.Selektion == 2) {
        switch (conn_->tcp_state()) {
        case TcpState::Connected:
            if (!line.isEmpty())
                send();
            break;
        case TcpState::Closed:
            if (!line.isEmpty())
                conn_->request_dialog();
            break;
        case TcpState::Connecting:
            // Nothing is sent while connecting; each 50 ms tick only switches the lamp between
            // green and red.
            conn_->set_tcp_led(conn_->toggle_blink() ? LedState::Green : LedState::Red);
            break;
        default:
            break;
        }
    }
}

void DesignerLink::receive_tick()
{
    // A handler may still be at work in an event loop of its own; the next line has to wait until
    // it returns.
    if (rx_busy_)
        return;
    if (params_.Selektion == 1) {
        if (conn_->serial_open()) {
            Empfangsdaten_lesen();
            rx_busy_ = true;
            RX_Zeile_verarbeiten();
            conn_->set_serial_led(LedState::Green);
        } else {
            conn_->set_serial_led(LedState::Red);
        }
    } else if (params_.Selektion == 2) {
        // Every state but Closed lets lines already framed go on to the handler.
        if (conn_->tcp_state() != TcpState::Closed) {
            rx_busy_ = true;
            RX_Zeile_verarbeiten();
        } else {
            conn_->set_tcp_led(LedState::Red);
        }
    }
    rx_busy_ = false;
}

void DesignerLink::Empfangsdaten_lesen()
{
    // A copy that shares the link's buffer: a read nested in what follows fills a new one.
    const QByteArray chunk = conn_->read_received();
    if (chunk.isEmpty())
        return;
    // The raw chunk is announced before it is framed, so a listener sees the bytes ahead of the
    // lines cut from them.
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
        // Emitted before the push, so watch and system list see even a line that the full queue
        // refuses. Refusals are counted and reported once per chunk.
        Q_EMIT line_received(line);
        if (!rx_.push(line))
            ++refused;
    }
    if (refused > 0) {
        const QString why = QStringLiteral("Empfangspuffer voll: ") + QString::number(refused) +
                            QStringLiteral(" Zeile(n) verworfen");
        conn_->set_status_text(why);
        Q_EMIT line_dropped(why);
    }
}

void DesignerLink::RX_Zeile_verarbeiten()
{
    // One line per call, so the timer hands over at most 20 lines a second. A line taken while no
    // handler is set is gone.
    const auto line = rx_.pop();
    if (!line)
        return;
    const QByteArray taken = trim_blank_bytes(*line);
    if (handler_)
        handler_(taken);
}

} // namespace kvl

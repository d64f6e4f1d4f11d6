/*
 * Sends queued data as text lines and sorts received bytes, over one serial or TCP connection.
 * Callers fill a slot; the send tick frames its content, writes it and empties the slots, so a new
 * entry replaces one not yet sent. Serial data is polled by the receive tick and TCP data is
 * announced by a signal, but both end in distribute_chunk(), which feeds the learn buffer, the
 * terminal echo and the collector that complete answers are cut from. The learn status steers both
 * directions.
 */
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
    // Only 1..99 counts as learning. Bytes 1A FF for device 3, port 2 with status 0 become
    // SENDIRTRANS[3:2]LEARN=0"1AFF" and CR LF.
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
    // Data, parity and stop are cut to one character each. Device 1, port 2, 9600 baud, 8, 0, 1
    // and the payload "AB" give SENDSTRING[1:2] B=9600 D=8 P=0 S=1"4142".
    line += " D=" + number_bytes(z.Data).left(1);
    line += " P=" + number_bytes(z.Parity).left(1);
    line += " S=" + number_bytes(z.Stop).left(1);
    line += '"' + hex_upper(payload) + '"' + kCrLf;
    return line;
}

DeviceLink::DeviceLink(Schnittstellen_Parameter& params, const QString& ini_file, QObject* parent)
    : QObject(parent), params_(params), ini_file_(ini_file)
{
    LinkConnection::Policy policy;
    policy.opening_status_texts = true;
    policy.refused_is_impossible = true;
    // Lets the connection discard what still waits in the slots.
    policy.drop_pending = [this] { empty_slots(); };
    conn_ = new LinkConnection(params, ini_file, std::move(policy), this);
    tx_timer_ = new QTimer(this);
    rx_timer_ = new QTimer(this);
    tx_timer_->setInterval(kSendTickMs);
    rx_timer_->setInterval(kReceiveTickMs);

    connect(tx_timer_, &QTimer::timeout, this, &DeviceLink::send_tick);
    connect(rx_timer_, &QTimer::timeout, this, &DeviceLink::receive_tick);
    connect(conn_, &LinkConnection::socket_data, this, &DeviceLink::Daten_empfangen);
    connect(conn_, &LinkConnection::connection_dialog_requested, this, &DeviceLink::connection_dialog_requested);
    connect(conn_, &LinkConnection::message_requested, this, &DeviceLink::message_requested);
    connect(conn_, &LinkConnection::busy_changed, this, &DeviceLink::busy_changed);
    connect(conn_, &LinkConnection::status_text_changed, this, &DeviceLink::status_text_changed);
    connect(conn_, &LinkConnection::connection_text_changed, this, &DeviceLink::connection_text_changed);
    connect(conn_, &LinkConnection::serial_led_changed, this, &DeviceLink::serial_led_changed);
    connect(conn_, &LinkConnection::tcp_led_changed, this, &DeviceLink::tcp_led_changed);
    connect(conn_, &LinkConnection::tcp_state_changed, this, &DeviceLink::tcp_state_changed);
    connect(conn_, &LinkConnection::write_failed, this, &DeviceLink::write_failed);

    set_timers_running(true);
}

DeviceLink::~DeviceLink()
{
    // Deleted here and not left to the QObject parent, which would do it only after the members
    // are gone, while the connection's callback still refers to the slots.
    delete conn_;
}

// --- send slots ---

void DeviceLink::put_line(const QByteArray& text)
{
    // Sent exactly as given: pending_line() adds no line end, so the text must bring its own.
    sende_puffer_ = text;
    sende_roh_ = 1;
}

void DeviceLink::put_rs_code(const QByteArray& bytes, const Sende_Ziel& ziel)
{
    // Shares the buffer with put_line(); the mark 0 makes pending_line() frame the bytes for the
    // stored target.
    sende_puffer_ = bytes;
    sende_roh_ = 0;
    sende_ziel_ = ziel;
}

void DeviceLink::put_ir_packet(const QByteArray& packet, qint16 dev, qint16 port, IrPacket kind)
{
    ir_sende_puffer_ = packet;
    ir_kind_ = kind;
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
    // An IR packet goes before a line or code. Its learn status is the one at sending time, not at
    // queuing, and an abort is framed with 0 even while learning is still on.
    if (!ir_sende_puffer_.isEmpty())
        return frame_ir_packet(ir_sende_puffer_, ir_dev_, ir_port_, ir_kind_ == IrPacket::LearnAbort ? 0 : ir_lernstatus_);
    if (sende_roh_ == 0 && !sende_puffer_.isEmpty())
        return frame_rs_code(sende_puffer_, sende_ziel_);
    if (sende_roh_ == 1 && !sende_puffer_.isEmpty())
        return sende_puffer_;
    return {};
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

void DeviceLink::Verbindung_herstellen()
{
    conn_->open();
}

void DeviceLink::close_all()
{
    conn_->close_all();
}

// --- ticks ---

void DeviceLink::send_tick()
{
    // A dialog or message runs its own event loop: no tick inside it.
    if (in_send_tick_ || conn_->in_message())
        return;
    in_send_tick_ = true;
    const QByteArray line = pending_line();

    if (params_.Selektion == 1) {
        if (!line.isEmpty()) {
            if (conn_->serial_open()) {
                const QString failure = conn_->write_now(line);
                // Both slots are emptied even if the write failed, so a line is tried once; a line
                // waiting behind an IR packet goes too.
                empty_slots();
                // A null string means success; an empty but non-null one would count as a failure.
                if (!failure.isNull())
                    conn_->report_write_failure(failure);
                else
                    Q_EMIT line_sent(line);
            } else {
                // The line stays in its slot here, so a later tick can send it once the port is
                // open.
                conn_->request_dialog();
            }
        }
    } else if (params_.Selektion == 2) {
        if (!line.isEmpty() && conn_->tcp_state() == TcpState::Connected) {
            const QString failure = conn_->write_now(line);
            empty_slots();
            if (!failure.isNull())
                conn_->report_write_failure(failure);
            else
                Q_EMIT line_sent(line);
        } else if (!line.isEmpty() && conn_->tcp_state() == TcpState::Closed) {
            conn_->request_dialog();
        } else if (conn_->tcp_state() == TcpState::Connecting) {
            // While connecting, the LED changes colour with each tick and a waiting line is kept.
            conn_->set_tcp_led(conn_->toggle_blink() ? LedState::Red : LedState::Green);
        } else {
            // Also reached when connected with nothing to send, so this call must bear being
            // repeated at each tick.
            conn_->report_tcp_loss();
        }
    }
    // Every path must come through here: a return further up would leave the flag set and stop all
    // sending.
    in_send_tick_ = false;
}

void DeviceLink::receive_tick()
{
    // Only the serial port is polled; for TCP this tick merely shows a closed connection.
    if (params_.Selektion == 1) {
        if (conn_->serial_open()) {
            Daten_empfangen();
            conn_->set_serial_led(LedState::Green);
        } else {
            conn_->set_serial_led(LedState::Red);
        }
    } else if (params_.Selektion == 2 && conn_->tcp_state() == TcpState::Closed) {
        conn_->set_tcp_led(LedState::Red);
    }
}

void DeviceLink::Daten_empfangen()
{
    const QByteArray chunk = conn_->read_received(); // shares the buffer, see there
    distribute_chunk(chunk);
}

void DeviceLink::append_capped(QByteArray& buf, const QByteArray& chunk)
{
    buf += chunk;
    // Drops the oldest bytes: 10 over the cap removes the first 10, so the newest data survives.
    if (buf.size() > kCollectorCap)
        buf.remove(0, buf.size() - kCollectorCap);
}

void DeviceLink::distribute_chunk(const QByteArray& chunk)
{
    if (!chunk.isEmpty()) {
        empfang_letzter_ = chunk;
        // A status above 0 collects for learning, 0 clears the learn buffer and echoes to the
        // terminal, and a negative one only clears.
        if (ir_lernstatus_ > 0)
            append_capped(empfang_lernpuffer_, chunk);
        else
            empfang_lernpuffer_.clear();
        if (ir_lernstatus_ == 0)
            Q_EMIT terminal_echo(chunk);
    }
    // Runs for an empty chunk too, so collected text is tested again at each serial poll, for
    // instance after the response editor was closed.
    append_capped(empfang_zeilenpuffer_, chunk);

    // The editor's answers may span several lines, so a line end is not enough: a marker or the
    // closing "!!!" must be there. Testing the collector and not the chunk finds markers split
    // over two reads.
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
        // Whatever is collected goes out as one answer once it ends in a newline: "A\r\nB\r\n" is
        // emitted whole, while "A\r\nB" waits for more.
        empfang_antwort_ = empfang_zeilenpuffer_;
        rf_empfangstext_ = empfang_zeilenpuffer_;
        // Cleared before the signal, so a receiver that triggers another read starts with an empty
        // collector.
        empfang_zeilenpuffer_.clear();
        Q_EMIT answer_received(empfang_antwort_);
    }
}

} // namespace kvl

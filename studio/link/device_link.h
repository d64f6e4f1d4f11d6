#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "common/link_connection.h"
#include "common/link_transport.h"
#include "common/settings_records.h"

class QSerialPort;
class QTcpSocket;
class QTimer;

namespace kvl {

// Address and serial-parameter list positions a writer hands over with its text.
// The positions are 0-based: baud 0..11 = 300 .. 115200, data 0 = 7 / 1 = 8,
// parity 0 NONE, 1 ODD, 2 EVEN, 3 MARK, 4 SPACE, stop 0 = 1 / 1 = 2.
struct Sende_Ziel {
    qint16 DevNr = 0;
    qint16 Port = 0;
    int Baud = 0;
    int Data = 0;
    int Parity = 0;
    int Stop = 0;
};

// Line framing of the send slots.
// "SENDIRTRANS[d:p]LEARN=x\"<hex>\"\r\n"; LEARN=1 while 0 < lernstatus < 100.
QByteArray frame_ir_packet(const QByteArray& packet, qint16 dev, qint16 port, qint16 lernstatus);
// "SENDSTRING[d:p] B=b D=d P=p S=s\"<hex>\"\r\n"; d, p and s cut to their first character.
QByteArray frame_rs_code(const QByteArray& payload, const Sende_Ziel& ziel);
// Upper-case hex, two digits per byte, no separators.
QByteArray hex_upper(const QByteArray& bytes);

// The studio's connection to a controller: a serial port or a TCP socket.
// Writers fill the send slots; the 150 ms send tick frames and sends; replies
// arrive by the 200 ms serial receive tick or the socket's data event and are
// collected for whoever polls them. The link opens no window: it asks through
// signals (connection dialog, messages) and a window layer answers them.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kSendTickMs = 150;
    static constexpr int kReceiveTickMs = 200;
    static constexpr int kConnectTimeoutMs = kLinkConnectTimeoutMs;
    static constexpr qsizetype kCollectorCap = 64 * 1024;

    // `params` is the settings record the link works on (the dialog edits it,
    // a failed open may swap its Comport); it must outlive the link.
    DeviceLink(Schnittstellen_Parameter& params, const QString& ini_file, QObject* parent = nullptr);
    ~DeviceLink() override;

    Schnittstellen_Parameter& Verbindungs_Param() { return params_; }
    const Schnittstellen_Parameter& Verbindungs_Param() const { return params_; }
    const QString& ini_file() const { return ini_file_; }

    // --- send slots (one text each; a newer text replaces one not yet sent) ---
    // A complete line, sent unchanged (Sende_Roh = 1).
    void put_line(const QByteArray& text);
    // The bytes of an RS code, framed as SENDSTRING for the writer's port (Sende_Roh = 0).
    void put_rs_code(const QByteArray& bytes, const Sende_Ziel& ziel);
    // An IR packet, framed as SENDIRTRANS for the writer's port. An abort of a learn is never
    // framed as a learning frame (that would start a learn on the controller).
    enum class IrPacket { Code, LearnAbort };
    void put_ir_packet(const QByteArray& packet, qint16 dev, qint16 port, IrPacket kind = IrPacket::Code);
    // Empties Sende_Puffer / IR_Sende_Puffer (Sende_Roh stays).
    void clear_send_buffer();
    void clear_ir_send_buffer();

    const QByteArray& Sende_Puffer() const { return sende_puffer_; }
    qint16 Sende_Roh() const { return sende_roh_; }
    const QByteArray& IR_Sende_Puffer() const { return ir_sende_puffer_; }

    // The line the next send tick would send ("" when none).
    QByteArray pending_line() const;

    // --- receive collectors ---
    const QByteArray& Empfang_Letzter() const { return empfang_letzter_; }
    const QByteArray& Empfang_Lernpuffer() const { return empfang_lernpuffer_; }
    const QByteArray& Empfang_Zeilenpuffer() const { return empfang_zeilenpuffer_; }
    const QByteArray& Empfang_Antwort() const { return empfang_antwort_; }
    const QByteArray& RF_Empfangstext() const { return rf_empfangstext_; }
    void clear_Empfang_Antwort() { empfang_antwort_.clear(); }
    void clear_RF_Empfangstext() { rf_empfangstext_.clear(); }
    void clear_Empfang_Lernpuffer() { empfang_lernpuffer_.clear(); }
    void clear_Empfang_Letzter() { empfang_letzter_.clear(); }

    // Learning state of the IR wizard: 0 idle, codes still to learn, 100 finished.
    qint16 IR_Lernstatus() const { return ir_lernstatus_; }
    void set_IR_Lernstatus(qint16 v) { ir_lernstatus_ = v; }

    // While the response editor is open only its markers and blocks are taken out.
    bool response_editor_open() const { return response_editor_open_; }
    void set_response_editor_open(bool open) { response_editor_open_ = open; }

    // --- link state ---
    bool serial_open() const { return conn_->serial_open(); }
    TcpState tcp_state() const { return conn_->tcp_state(); }
    // Serial and port open, or TCP and connected.
    bool is_open() const { return conn_->is_open(); }
    LedState serial_led() const { return conn_->serial_led(); }
    LedState tcp_led() const { return conn_->tcp_led(); }
    const QString& Verbindung_Daten() const { return conn_->connection_text(); }
    const QString& RS_Progr_InfoLabel() const { return conn_->status_text(); }
    // Line settings the device refused (kept as warnings, not failures).
    const QStringList& warnings() const { return conn_->warnings(); }

    // The connection dialog is showing (set by the window layer while it is).
    bool connection_dialog_showing() const { return conn_->dialog_showing(); }
    void set_connection_dialog_showing(bool showing) { conn_->set_dialog_showing(showing); }

    // Closes port and socket and opens the link Verbindungs_Param describes.
    void Verbindung_herstellen();
    // Closes port and socket (exit).
    void close_all();

    // Ticks and the receive routine; the timers call them, tests may too.
    void send_tick();
    void receive_tick();
    void Daten_empfangen();
    // Steps after reading: keep, learn, echo and collect one chunk.
    void distribute_chunk(const QByteArray& chunk);

    void set_timers_running(bool running);
    void set_connect_timeout_ms(int ms) { conn_->set_connect_timeout_ms(ms); }
    int connect_timeout_ms() const { return conn_->connect_timeout_ms(); }

    // Settings in [Schnittstelle] of the INI file.
    void load_settings();
    WriteResult save_settings() const;

Q_SIGNALS:
    // The send tick found the link closed, or an open failed: show RS_EINGABE modally.
    void connection_dialog_requested();
    // A message box with the information icon; `beep` before it.
    void message_requested(const QString& text, const QString& title, bool beep);
    // Mouse pointer busy while the link is being opened.
    void busy_changed(bool busy);
    void status_text_changed(const QString& text);     // RS_Progr_InfoLabel
    void connection_text_changed(const QString& text); // Verbindung_Daten
    void serial_led_changed(kvl::LedState state);
    void tcp_led_changed(kvl::LedState state);
    void tcp_state_changed(kvl::TcpState state);
    // A received chunk for the terminal (only while no IR code is being learned).
    void terminal_echo(const QByteArray& chunk);
    // The response editor's monitor markers: true "BIDIMONITOR=ON", false "...=OFF".
    void monitor_marker(bool on);
    // Empfang_Antwort was set to a complete answer (the waiting dialogs react to it).
    void answer_received(const QByteArray& answer);
    // A line went out (exact bytes) / a write failed.
    void line_sent(const QByteArray& line);
    void write_failed(const QString& reason);

private:
    void empty_slots();
    static void append_capped(QByteArray& buf, const QByteArray& chunk);

    Schnittstellen_Parameter& params_;
    QString ini_file_;

    QByteArray sende_puffer_;
    qint16 sende_roh_ = 0;
    Sende_Ziel sende_ziel_;
    QByteArray ir_sende_puffer_;
    qint16 ir_dev_ = 0;
    qint16 ir_port_ = 0;
    IrPacket ir_kind_ = IrPacket::Code;

    QByteArray empfang_letzter_;
    QByteArray empfang_lernpuffer_;
    QByteArray empfang_zeilenpuffer_;
    QByteArray empfang_antwort_;
    QByteArray rf_empfangstext_;
    qint16 ir_lernstatus_ = 0;
    bool response_editor_open_ = false;

    LinkConnection* conn_ = nullptr;
    QTimer* tx_timer_ = nullptr;
    QTimer* rx_timer_ = nullptr;
    bool in_send_tick_ = false;
};

} // namespace kvl

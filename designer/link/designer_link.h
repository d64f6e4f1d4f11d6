#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include "command_designer/caller_protocol.h"
#include "common/line_queue.h"
#include "common/link_connection.h"
#include "common/link_transport.h"
#include "common/settings_records.h"
#include "designer/core/link_queue.h"
#include "designer/link/line_dispatcher.h"

class QSerialPort;
class QTcpSocket;
class QTimer;

namespace kvl {

// The designer's link to a controller or the virtual server: a serial port or a TCP socket,
// a transmit queue every sender fills, a receive queue of framed lines, and the direct-command
// slot that goes before the queue. One line goes out per 50 ms transmit tick and one received
// line is dispatched per 50 ms receive tick. The link opens no window: it asks through signals.
class DesignerLink : public QObject, public LinkQueue, public CommandSender {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;
    static constexpr int kPopupTickMs = 100;
    static constexpr qsizetype kQueueBytes = 64 * 1024;
    static constexpr int kDirectSlot = 230;
    static constexpr quint16 kVirtualServerPort = 8010;

    // `params` is the settings record the link works on; it must outlive the link.
    DesignerLink(Schnittstellen_Parameter& params, const QString& ini_file, QObject* parent = nullptr);
    ~DesignerLink() override;

    Schnittstellen_Parameter& Verbindungs_Param() { return params_; }
    const QString& ini_file() const { return ini_file_; }

    // --- sending ---
    // Queues the lines of `text` whole (each ends in "~" or LF; a last line without an end gets
    // "~"). False, and reported, when they do not fit.
    bool TX_Puffer_schreiben(const QString& text) override;
    // The direct command: stored left-aligned (cut to 230 characters), flag 1; replaces one not yet sent.
    void set_Direktkommando(const QString& text);
    // The command-syntax designer's "Senden": the line becomes the direct command.
    void send_line(const QByteArray& line) override;
    // Blanks the slot and clears its flag.
    void clear_Direktkommando();
    QString Direktkommando() const { return direkt_; }
    qint16 Direktkommando_Flag() const { return direkt_flag_; }
    // Empties the transmit queue.
    void clear_transmit_queue() { tx_.clear(); }
    const LineQueue& transmit_queue() const { return tx_; }
    const LineQueue& receive_queue() const { return rx_; }
    const LineFramer& framer() const { return framer_; }

    // --- receiving ---
    // Each line taken from the receive queue goes to this handler (the dispatcher).
    void set_line_handler(std::function<void(const QByteArray&)> handler) { handler_ = std::move(handler); }
    // The socket's ends (for the dispatcher's answers).
    LinkEndpoints endpoints() const;

    // --- link state ---
    bool serial_open() const { return conn_->serial_open(); }
    TcpState tcp_state() const { return conn_->tcp_state(); }
    bool is_open() const;
    LedState serial_led() const { return conn_->serial_led(); }
    LedState tcp_led() const { return conn_->tcp_led(); }
    const QString& Verbindung_Daten() const { return conn_->connection_text(); }
    const QString& status_text() const { return conn_->status_text(); }

    // The connection dialog is showing (set by the window layer while it is).
    bool connection_dialog_showing() const { return conn_->dialog_showing(); }
    void set_connection_dialog_showing(bool showing) { conn_->set_dialog_showing(showing); }

    // Closes port and socket and opens the link Verbindungs_Param describes.
    void Verbindung_herstellen();
    // The link was opened (or tried) since the program started: Verbindungs_Param holds the
    // address and port last used.
    bool opened_once() const { return opened_once_; }
    void close_all();
    // The virtual server's address: 127.0.0.1 and 8010, or TOLVANE_PORT when set.
    static quint16 virtual_server_port();

    // Ticks and the receive routine; the timers call them, tests may too.
    void transmit_tick();
    void receive_tick();
    void Empfangsdaten_lesen();
    // Frames one received chunk into the receive queue.
    void take_chunk(const QByteArray& chunk);
    void RX_Zeile_verarbeiten();
    void set_timers_running(bool running);
    void set_connect_timeout_ms(int ms) { conn_->set_connect_timeout_ms(ms); }

Q_SIGNALS:
    // Text waits and the link is closed, or an open failed: show the connection dialog modally.
    void connection_dialog_requested();
    // A message box (information icon); `beep` before it.
    void message_requested(const QString& text, const QString& title, bool beep);
    void busy_changed(bool busy);
    void status_text_changed(const QString& text);     // Design_Progr_InfoLabel
    void connection_text_changed(const QString& text); // Verbindung_Daten
    void serial_led_changed(kvl::LedState state);
    void tcp_led_changed(kvl::LedState state);
    void tcp_state_changed(kvl::TcpState state);
    // A received chunk (the terminal echoes it) and each framed line (watch and system list).
    void chunk_received(const QByteArray& chunk);
    void line_received(const QByteArray& line);
    // A connect timed out: the terminal stops its watch.
    void watch_stop_requested();
    // Every 100 ms: the timed popups count down.
    void popup_tick();
    void line_sent(const QByteArray& line);
    // A line or text that was dropped (queue full, write failed).
    void line_dropped(const QString& reason);

private:
    Schnittstellen_Parameter& params_;
    QString ini_file_;
    LineQueue tx_{kQueueBytes};
    LineQueue rx_{kQueueBytes};
    LineFramer framer_{int(kQueueBytes), LineFramer::Ends::CrLf};
    QString direkt_;
    qint16 direkt_flag_ = 0;
    std::function<void(const QByteArray&)> handler_;

    LinkConnection* conn_ = nullptr;
    QTimer* tx_timer_ = nullptr;
    QTimer* rx_timer_ = nullptr;
    QTimer* popup_timer_ = nullptr;
    bool in_transmit_tick_ = false;
    bool rx_busy_ = false;
    bool opened_once_ = false;
};

// Received-line helpers of the terminal's watch and system list.
// A watch answer: the line (any case) holds both "VAR=" and "VALUE=".
bool is_watch_line(const QByteArray& line);
// A FIND_SYSTEM line with a system number 0..32000 (up to 6 characters after its first "["):
// the number and the entry text from the line's 12th character up to its line end; nullopt
// otherwise (another number is no system's).
struct SystemEntry {
    qint32 system = 0;
    QString text;
};
inline constexpr qint32 kLastSystemNumber = 32000;
std::optional<SystemEntry> find_system_entry(const QByteArray& line);

} // namespace kvl

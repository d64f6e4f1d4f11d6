#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/link_transport.h"
#include "common/settings_records.h"

class QSerialPort;
class QTcpSocket;
class QTimer;

namespace kvl {

// The connection under the studio's and the designer's device links: a serial port (with the
// COM1/COM2 retry) or a TCP socket (with the connect time-out), the immediate write, the socket
// events, the indicators and the status and connection texts. Each link keeps its own slots,
// queues, framing and ticks; the connection asks through signals as the links do.
class LinkConnection : public QObject {
    Q_OBJECT
public:
    // Where the two links differ.
    struct Policy {
        // The studio's status texts while opening ("Kommunikations-Verbindung herstellen", 557,
        // the error title, " "); the designer leaves the status line alone.
        bool opening_status_texts = false;
        // Status line of a socket error: text 306 "Verbindungs-Fehler" (studio) or "Error" (designer).
        bool numbered_error_text = true;
        // After the old connection is closed, before the new one opens.
        std::function<void()> opening;
        // A connect timed out, after its message (the designer stops its watch and the direct command).
        std::function<void()> timed_out;
        // The peer went away: what waits to be sent is dropped.
        std::function<void()> drop_pending;
        // A refused connect is said as a timed-out one ("nicht möglich"), not only on the status line.
        bool refused_is_impossible = false;
    };

    // What the socket holds unread at most: a faster peer waits (TCP flow control), so one read
    // never hands a link more than this.
    static constexpr qint64 kSocketReadBuffer = 1024 * 1024;
    static constexpr int kTurnedAwayMs = 2000;
    // A server that serves one client at a time closed the connection as it came up.
    static inline const QString kServesAnotherClient = QStringLiteral("- Server bedient bereits einen anderen Client !");

    // `params` is the settings record the link works on; it must outlive the connection.
    LinkConnection(Schnittstellen_Parameter& params, const QString& ini_file, Policy policy, QObject* parent);
    ~LinkConnection() override;

    Schnittstellen_Parameter& params() const { return params_; }
    const QString& ini_file() const { return ini_file_; }
    QSerialPort* serial() const { return serial_; }
    QTcpSocket* socket() const { return socket_; }

    bool serial_open() const;
    // Serial and port open, or TCP and connected.
    bool is_open() const;
    TcpState tcp_state() const { return tcp_state_; }
    // The peer closed the TCP connection within kTurnedAwayMs of its coming up, before a byte
    // came from it: a server that serves one client at a time turns a second one away so.
    bool turned_away() const { return turned_away_; }
    LedState serial_led() const { return serial_led_; }
    LedState tcp_led() const { return tcp_led_; }
    const QString& connection_text() const { return connection_text_; }
    const QString& status_text() const { return status_text_; }
    // Line settings the device refused (kept as warnings, not failures).
    const QStringList& warnings() const { return warnings_; }
    // A message box is open (the ticks wait until it is closed).
    bool in_message() const { return message_depth_ > 0; }
    bool dialog_showing() const { return dialog_showing_; }
    void set_dialog_showing(bool showing) { dialog_showing_ = showing; }
    void set_connect_timeout_ms(int ms) { connect_timeout_ms_ = ms; }
    int connect_timeout_ms() const { return connect_timeout_ms_; }
    // "host : port".
    QString tcp_peer_text() const;

    // Closes port and socket and opens the connection the parameters describe.
    void open();
    void close_all();
    void close_socket();
    // What the open port (serial link) or the connected socket (TCP link) holds, read into one
    // buffer that the next read fills again: a reader that keeps the bytes keeps a copy of its own
    // (implicit sharing), one that does not leaves the buffer to be reused without a new allocation.
    // Empty when the link is not open or nothing waits.
    const QByteArray& read_received();
    // Writes a line to the open port or socket; a null string when it went out, else the reason.
    QString write_now(const QByteArray& line);
    // The indicator's next blink while a connect is pending (false right after the connect began).
    bool toggle_blink() { return blink_ = !blink_; }

    void show_message(const QString& text, const QString& title, bool beep);
    void request_dialog();
    // The peer closed or broke the connection: message, pending text dropped, socket closed.
    void report_peer_loss(const QString& why);
    // A TCP link the peer closed (a busy server turned it away, or it broke the link off) or that
    // broke: said with report_peer_loss. False when the socket is in neither state.
    bool report_tcp_loss();
    // A write failed: the port or socket is closed and the status line says why.
    void report_write_failure(const QString& reason);

    void set_serial_led(LedState s);
    void set_tcp_led(LedState s);
    void set_tcp_state(TcpState s);
    void set_status_text(const QString& t);
    void set_connection_text(const QString& t);

Q_SIGNALS:
    void connection_dialog_requested();
    void message_requested(const QString& text, const QString& title, bool beep);
    void busy_changed(bool busy);
    void status_text_changed(const QString& text);
    void connection_text_changed(const QString& text);
    void serial_led_changed(kvl::LedState state);
    void tcp_led_changed(kvl::LedState state);
    void tcp_state_changed(kvl::TcpState state);
    void write_failed(const QString& reason);
    // Bytes arrived on the socket of a TCP link.
    void socket_data();

private:
    void on_socket_error(QAbstractSocket::SocketError e);
    void on_connect_timeout();
    void socket_error_event(int number, const QString& description);
    // The peer closed a connected socket.
    void peer_closed();
    SerialOpenError open_serial(QString* detail);
    SerialOpenError start_tcp();

    Schnittstellen_Parameter& params_;
    QString ini_file_;
    Policy policy_;
    QSerialPort* serial_ = nullptr;
    QTcpSocket* socket_ = nullptr;
    QTimer* connect_timer_ = nullptr;
    TcpState tcp_state_ = TcpState::Closed;
    bool closing_ourselves_ = false;
    bool blink_ = false;
    bool tcp_heard_ = false;   // a byte came since the connection came up
    bool turned_away_ = false;
    QElapsedTimer connected_since_;
    int connect_timeout_ms_ = kLinkConnectTimeoutMs;
    LedState serial_led_ = LedState::Red;
    LedState tcp_led_ = LedState::Red;
    QString connection_text_;
    QString status_text_;
    bool error_status_ = false; // status_text_ is a socket error's
    QStringList warnings_;
    QByteArray received_;
    bool dialog_showing_ = false;
    int message_depth_ = 0;
};

} // namespace kvl

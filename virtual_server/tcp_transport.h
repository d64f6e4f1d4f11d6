#pragma once
#include "common/line_queue.h"
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace kvl {

// Keeps an over-long received line from being taken in parts: once a line has grown past
// max_length characters, the rest of it before its line end (LF or "~") is not passed on.
// The head passed on is longer than the receiver takes, so it drops it whole; the line end
// is passed on and ends it, so the head never joins the next line.
class LineLengthGuard {
public:
    explicit LineLengthGuard(int max_length)
        : max_(max_length) { }
    QByteArray filter(const QByteArray& data);
    void reset()
    {
        run_ = 0;
        discarding_ = false;
    }

private:
    int max_;
    int run_ = 0;
    bool discarding_ = false;
};

// The server's TCP side: one listener, one client at a time, and the transmit queue that
// sends one reply line per 50 ms tick.
class TcpTransport : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8010;
    static constexpr quint16 kFallbackPort = 10010;
    // Room for the SCANSYS reply of a project with far more than 500 systems.
    static constexpr qsizetype kTransmitQueueBytes = 128 * 1024;
    static constexpr int kTickMs = 50;

    // Lamp colours of the client socket state.
    enum class Lamp { Keep,
                      Red,
                      Yellow,
                      Green,
                      Orange };

    explicit TcpTransport(QObject* parent = nullptr);
    ~TcpTransport() override;

    // The first port tried: TOLVANE_PORT when it holds a port number, else 8010.
    static quint16 first_port_from_environment();

    // Listens on first_port on all interfaces; when that fails on 10010, 10011, ... up to 65535.
    bool listen(quint16 first_port);
    bool listening() const;
    quint16 port() const;
    // An address of this computer to show with the port (first non-loopback IPv4, else 127.0.0.1).
    static QString local_ip();

    bool client_connected() const;
    // Winsock-like state number of the client socket (0 closed, 7 connected, ...).
    int client_state() const;
    Lamp lamp() const;
    // Addresses of the client connection (empty when none).
    QString client_local_ip() const;
    quint16 client_local_port() const;
    QString client_remote_ip() const;
    quint16 client_remote_port() const;

    // Server_TX_Puffer_schreiben: queues a reply text (one or more lines). Each line is queued
    // whole; a line that does not fit is dropped whole and counted.
    void Server_TX_Puffer_schreiben(const QByteArray& text);
    // One transmit tick: sends the next line when a client is connected (dropped otherwise).
    // Returns false when the queue was empty.
    bool send_next_line();
    const LineQueue& transmit_queue() const { return tx_queue_; }
    // Drops every reply not yet sent (its client has gone).
    void clear_transmit();
    int transmit_dropped() const { return tx_dropped_; }

    // Starts the 50 ms transmit timer.
    void start_timer();
    // The end: closes the client and the listener without leaving data behind.
    void close_all();

Q_SIGNALS:
    void received(const QByteArray& data);
    void client_accepted();
    void client_closed();
    // "CONNECT 1 : (n) description"
    void socket_error(const QString& text);
    void second_client_refused();
    // Lines of a reply that did not fit into the transmit queue.
    void transmit_overflow(int lines);

private:
    void on_new_connection();
    void on_ready_read();
    void on_disconnected();
    void on_error();
    void drop_client();

    QTcpServer* listener_ = nullptr;
    QPointer<QTcpSocket> client_;
    LineQueue tx_queue_{kTransmitQueueBytes};
    QByteArray tx_rest_;
    int tx_dropped_ = 0;
    QTimer tx_timer_;
};

} // namespace kvl

#pragma once
// A scripted FTP server on loopback for the fuzz targets that drive the FTP client: the input
// gives its replies and what its data connection sends.
#include "fuzz/fuzz_support.h"
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace kvl::fuzz {

constexpr int kQuietTurns = 3;

// One reply of the script: its bytes ("%P" becomes the data listener's address) and whether it
// goes out at once after the reply before it instead of after the next command line.
struct ScriptReply {
    QByteArray bytes;
    bool at_once = false;
    bool in_pieces = false;
};

class ScriptedServer : public QObject {
public:
    QList<ScriptReply> replies;
    QByteArray data_to_send;
    bool upload = false;   // an upload runs: the data side reads until the client closes ...
    bool cut_upload = false; // ... unless it cuts the upload short (reads nothing, closes at once)
    QByteArray data_received;
    bool data_closed = false;
    QList<QByteArray> lines;

    ScriptedServer()
    {
        check(control_server_.listen(QHostAddress::LocalHost) && data_server_.listen(QHostAddress::LocalHost));
        connect(&control_server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = control_server_.nextPendingConnection()) {
                if (control_) { // one client only
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                control_ = s;
                // A reply right after one the client has not yet acknowledged would wait for its
                // delayed acknowledgement (tens of ms) while the server runs on and advances.
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                connect(s, &QTcpSocket::readyRead, this, [this] { on_control_read(); });
                send_next(); // the greeting
            }
        });
        connect(&data_server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = data_server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    data_received += s->readAll();
                    ++activity;
                });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    data_received += s->readAll();
                    data_closed = true;
                    s->deleteLater();
                });
                s->write(data_to_send);
                if (!upload || cut_upload)
                    s->disconnectFromHost();
            }
        });
    }
    quint16 port() const { return control_server_.serverPort(); }
    // Anything happened on the server's side (for the idle test below).
    int activity = 0;
    // The client waits and so does the server: the next reply goes out unasked (or the
    // connection closes), as a late server would do, before the client's time limit.
    // False when the server has nothing more to do.
    bool advance()
    {
        if (!control_ || control_->state() != QAbstractSocket::ConnectedState)
            return false;
        send_next();
        return true;
    }

private:
    void on_control_read()
    {
        partial_ += control_->readAll();
        ++activity;
        for (qsizetype end = partial_.indexOf("\r\n"); end >= 0; end = partial_.indexOf("\r\n")) {
            lines.append(partial_.left(end));
            partial_.remove(0, end + 2);
            send_next();
        }
    }
    // The next reply, and those that follow it at once; the connection closes after the last.
    void send_next()
    {
        if (!control_)
            return;
        do {
            if (next_ >= replies.size()) {
                control_->disconnectFromHost();
                return;
            }
            const ScriptReply& r = replies[next_++];
            const quint16 p = data_server_.serverPort();
            QByteArray bytes = r.bytes;
            bytes.replace("%P", "127,0,0,1," + QByteArray::number(p >> 8) + ',' + QByteArray::number(p & 255));
            if (r.in_pieces) {
                for (qsizetype at = 0; at < bytes.size(); at += 3) {
                    control_->write(bytes.mid(at, 3));
                    control_->flush();
                }
            } else {
                control_->write(bytes);
            }
        } while (next_ < replies.size() && replies[next_].at_once);
    }

    QTcpServer control_server_;
    QTcpServer data_server_;
    QPointer<QTcpSocket> control_;
    QByteArray partial_;
    qsizetype next_ = 0;
};

// Runs the event loop until done(); every wait ends within limit_ms. The server advances once
// both sides are quiet: a few turns of the event loop in a row that found nothing to do (loopback
// bytes are readable as soon as they are written). A clock would make every step wait for it.
void serve_until(ScriptedServer& server, const std::function<bool()>& done, qint64 limit_ms);

} // namespace kvl::fuzz

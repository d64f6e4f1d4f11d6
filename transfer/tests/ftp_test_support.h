#pragma once
#include "transfer/ftp_session.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "testing/test_support.h"

namespace kvl::test {

// The server the engine tests run against: a loopback pyftpdlib of their own, or
// the one KVL_FTP_TEST_SERVER=host:port:user:password:folder names (the folder empty
// and writable). Each test works in a folder of its own below it and removes it.
class FtpTestTarget {
public:
    // False (with a reason) when no server could be started or the setting is malformed.
    bool start(QString* why);
    bool external() const { return external_; }
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    QString user() const { return user_; }
    QString password() const { return password_; }
    // The folder the tests work below ("/" for pyftpdlib).
    QString folder() const { return folder_; }
    QString server_log() const { return server_ ? server_->log() : QString(); }

private:
    std::unique_ptr<FtpServer> server_;
    bool external_ = false;
    QString host_, user_, password_, folder_;
    quint16 port_ = 0;
};

// Runs one session operation and waits for its result (at most timeout_ms).
FtpResult run_op(const std::function<void(FtpSession::Callback)>& start, int timeout_ms = 20000);

// Removes a server folder with everything in it (cleaning up after a test).
void remove_server_tree(FtpSession& session, const QString& name);

// Random bytes of a given length and their SHA-256.
QByteArray random_bytes(qsizetype n);
QByteArray sha256(const QByteArray& bytes);

// A scripted FTP server for the hostile cases: it greets, hands every command line
// to `on_line` and writes whatever the test tells it to, on loopback.
class FtpStandIn : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(FtpStandIn&, const QByteArray& line)>;
    FtpStandIn();
    ~FtpStandIn() override;

    bool listen();
    quint16 port() const { return control_server_.serverPort(); }

    QByteArray greeting = "220 stand-in ready\r\n"; // "" = silent
    bool bytewise = false;                          // every reply written one byte at a time
    bool standard_login = true;                     // USER, PASS and TYPE I answered by answer_login
    Handler on_line;                                // after the standard answers (see answer_login)
    QList<QByteArray> lines;                        // every command line received

    // Answers USER, PASS and TYPE the usual way; true when the line was one of them.
    bool answer_login(const QByteArray& line);
    // Opens a data listener and answers "227 (host_text,p1,p2)".
    void answer_pasv(const QByteArray& host_text = "127,0,0,1");

    void reply(const QByteArray& bytes);
    // Writes the bytes one at a time, each in its own event-loop turn.
    void reply_bytewise(const QByteArray& bytes);
    void drop();

    // The data connection (null until the client connects).
    QTcpSocket* data() const { return data_; }
    // Runs `fn` once the client's data connection is accepted (at once when it is).
    void when_data(std::function<void(QTcpSocket*)> fn);
    QByteArray data_received;
    bool data_closed = false;
    QTcpSocket* control() const { return control_; }

private:
    void accept_control();
    void accept_data();

    QTcpServer control_server_;
    QTcpServer data_server_;
    QPointer<QTcpSocket> control_;
    QPointer<QTcpSocket> data_;
    QByteArray partial_;
    std::function<void(QTcpSocket*)> data_waiter_;
    qsizetype queued_ = 0;
};

} // namespace kvl::test

#pragma once
#include "common/regular_file.h"
#include "transfer/ftp_reply.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QTcpSocket;
class QTimer;

namespace kvl {

class AtomicFileWriter;

// How an operation of the session ended.
enum class FtpOutcome {
    Done,           // the server confirmed it
    Refused,        // a 4xx/5xx reply, or a reply the session cannot use (a malformed 227)
    LoginRefused,   // 530 to USER or PASS
    ConnectionLost, // the control or data connection broke or could not be made
    TimeLimit,      // nothing arrived or left for the time limit
    Cancelled,      // cancel() (the abort token)
    LocalFileError, // the local file could not be read or written
    InvalidName,    // a name with CR or LF, or one that may not become a local file
    NotConnected,   // not logged in
    Busy,           // another operation runs
    NameClash,      // an upload's server name was already used by an earlier file of the batch
};

struct FtpResult {
    FtpOutcome outcome = FtpOutcome::Done;
    int code = 0;         // the final reply's code, 0 when none came
    QString reply;        // the final reply's text
    QString detail;       // the reason when no reply tells it
    QString socket_error; // " <number>  <description>" when a socket error ended it
    QByteArray listing;   // LIST
    QString path;         // PWD (the folder between the quotes)
    qint64 bytes = 0;     // bytes moved on the data connection

    bool ok() const { return outcome == FtpOutcome::Done; }
};

// The time limit of every FTP wait from the settings file: [FTP_OPTIONS] TimeLimit in
// seconds, whole milliseconds of it; 30 s when the key is missing or holds no number that gives
// at least 1 ms, or a day or more.
int ftp_idle_limit_ms(const QString& ini_file);

// A short English description for logs and test failures.
QString ftp_result_text(const FtpResult& result);

// A passive-mode FTP client over two TCP sockets. One operation runs at a time;
// each is a state of one machine that reacts to replies and socket events and
// ends in exactly one result, delivered to its callback from the event loop
// (never from inside a socket handler). Every wait also ends on a lost
// connection, on the time limit (nothing received or sent for idle_limit_ms)
// and on cancel(). A callback whose context object is gone is not called.
class FtpSession : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const FtpResult&)>;
    static constexpr int kDefaultIdleLimitMs = 30000;
    static constexpr int kQuitWaitMs = 1500;
    static constexpr qint64 kBlock = 1024;
    static constexpr qint64 kMaxListing = 32 * 1024 * 1024;

    explicit FtpSession(QObject* parent = nullptr);
    ~FtpSession() override;

    // The time limit of every wait (30 s unless set).
    void set_idle_limit_ms(int ms) { idle_limit_ms_ = ms > 0 ? ms : kDefaultIdleLimitMs; }
    int idle_limit_ms() const { return idle_limit_ms_; }
    // FTP_TransferEndDelay: the longest wait, after an upload's last bytes were handed
    // over, for Qt to report them written before the data connection is closed; 0 is 1 s.
    void set_transfer_end_delay(double seconds) { end_delay_s_ = seconds > 0 ? seconds : 1.0; }
    double transfer_end_delay() const { return end_delay_s_; }

    // Connects and logs in: 220, USER (331, or 230 at once), PASS (230), TYPE I.
    void login(const QString& host, quint16 port, const QString& user, const QString& password,
               QObject* context, Callback done);
    // TYPE I, PASV, LIST; the result carries the listing.
    void list(QObject* context, Callback done);
    void pwd(QObject* context, Callback done);
    void cwd(const QString& path, QObject* context, Callback done);
    void mkd(const QString& name, QObject* context, Callback done);
    void rmd(const QString& name, QObject* context, Callback done);
    void dele(const QString& name, QObject* context, Callback done);
    // RNFR, and RNTO only when the server accepted RNFR (350).
    void rename(const QString& from, const QString& to, QObject* context, Callback done);
    // Uploads a local file as remote_name: TYPE I, PASV, STOR; done when the server
    // confirms the whole file. The local file is opened before anything is sent, a regular
    // file only; a link standing in its place is refused unless `links` is Follow.
    void FTP_STOR_File(const QString& local_path, const QString& remote_name, QObject* context, Callback done,
                       LinkRule links = LinkRule::Refuse);
    // Downloads remote_name into local_path (written atomically when the data
    // connection has closed and the server confirmed; a refused or cut transfer
    // leaves the local file as it was). listed_size is only the progress maximum.
    void FTP_RETR_File(const QString& remote_name, qint64 listed_size, const QString& local_path,
                       QObject* context, Callback done);
    // QUIT, then closes both connections on 221, on the server's close or after 1.5 s.
    // An operation still running is cancelled first.
    void quit(QObject* context, Callback done);

    // The abort token: the running operation ends at once as cancelled, and every
    // later one but quit() and login() does too until the next login.
    void cancel();
    bool cancelled() const { return cancelled_; }

    bool busy() const { return op_ != Op::None; }
    bool logged_in() const;
    QAbstractSocket::SocketState control_state() const;
    QAbstractSocket::SocketState data_state() const;

Q_SIGNALS:
    void control_state_changed(QAbstractSocket::SocketState state);
    void data_state_changed(QAbstractSocket::SocketState state);
    // The control connection is up (the window's caption names host and port).
    void control_connected(const QString& host, quint16 port);
    // Protocol log entries: "Connecting...", every reply, the passive-mode lines.
    void log_entry(const QString& entry);
    // A 426 or 427 reply (the server broke a transfer off).
    void connection_aborted_reply(int code, const QString& text);
    // Uploads and downloads: once per 1024-byte block moved, and at the end.
    void transfer_progress(qint64 done, qint64 total);
    // A piece of a listing arrived.
    void listing_progress(qint64 chunk_bytes);

private:
    enum class Op { None,
                    Login,
                    List,
                    Pwd,
                    Simple,
                    Rename,
                    Stor,
                    Retr,
                    Quit };
    enum class Step { Idle,
                      Connecting,
                      Greeting,
                      User,
                      Pass,
                      Type,
                      Pasv,
                      DataConnecting,
                      TransferStart,
                      Transfer,
                      Simple,
                      Rnfr,
                      Rnto,
                      Quit };

    bool begin(Op op, QObject* context, Callback done, bool needs_login = true);
    void post(QObject* context, Callback done, const FtpResult& result);
    void finish(FtpResult result);
    void drop_connection(FtpOutcome outcome, const QString& detail, const QString& socket_error = {});
    void send(const QByteArray& line);
    void send_command(const QByteArray& word, const QString& argument = {});
    void start_transfer(Op op, const QByteArray& word, const QString& argument);
    void restart_idle_timer();
    void new_control_socket();
    void new_data_socket();
    void discard_data_socket();
    void reset_transfer();

    void on_control_connected();
    void on_control_ready_read();
    void on_control_disconnected();
    void on_control_error(QAbstractSocket::SocketError error);
    void on_reply(const FtpReply& reply);
    void on_final_reply(const FtpReply& reply);
    void FTP_PASV_DataConnect(const FtpReply& reply);
    void on_data_connected();
    void on_data_ready_read();
    void on_data_disconnected();
    void on_data_error(QAbstractSocket::SocketError error);
    void on_data_bytes_written(qint64 n);
    void on_idle_timeout();
    void feed_upload();
    void count_uploaded(qint64 n);
    void close_upload();
    bool upload_reset();
    bool data_ended_by_reset() const;
    void close_data_fd();
    void drain_data();
    void take_data(const QByteArray& bytes);
    void report_progress(qint64 done, qint64 total, bool last);
    void check_transfer_done();
    void fail_transfer(FtpOutcome outcome, const QString& detail, const QString& socket_error = {});
    FtpResult reply_result(const FtpReply& reply) const;

    Op op_ = Op::None;
    Step step_ = Step::Idle;
    QPointer<QObject> context_;
    bool has_context_ = false;
    Callback done_;

    QString host_;
    quint16 port_ = 0;
    QString user_, password_;
    QByteArray simple_word_;
    QString arg_, arg2_;
    QByteArray transfer_word_;
    QString local_path_;
    qint64 listed_size_ = 0;

    // transfer under way
    QByteArray listing_;
    std::unique_ptr<QFile> source_;
    QString source_path_; // source_ is opened on a descriptor: it keeps no name
    qint64 source_size_ = 0;
    qint64 handed_ = 0;
    qint64 moved_ = 0;
    qint64 next_report_ = kBlock;
    qint64 last_reported_ = -1;
    std::unique_ptr<AtomicFileWriter> target_;
    QByteArray io_buffer_; // the chunk being moved, both directions
    bool data_closed_ = false;
    bool close_requested_ = false;
    bool peer_closed_ = false; // an unbuffered data socket read its end
    std::optional<FtpReply> final_;
    std::optional<FtpResult> pending_failure_;

    bool logged_in_ = false;
    bool cancelled_ = false;
    QTcpSocket* control_ = nullptr;
    QTcpSocket* data_ = nullptr;
    // A second descriptor of a download's data connection: Qt reads a reset as an ordinary end
    // and closes its own, this one still tells the two apart.
    int data_fd_ = -1;
    QTimer* idle_timer_ = nullptr;
    QTimer* end_delay_timer_ = nullptr;
    QTimer* quit_timer_ = nullptr;
    FtpReplyAssembler assembler_;
    int idle_limit_ms_ = kDefaultIdleLimitMs;
    double end_delay_s_ = 0.6;
};

} // namespace kvl

#include "transfer/ftp_session.h"

#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/link_transport.h"
#include "common/regular_file.h"
#include "transfer/ftp_names.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvl {

namespace {

// Bytes handed to the data socket ahead of what it has written, and the size of one read
// from the file. Both directions go through one buffer, reused for every chunk. Uploads go
// in 64 KiB writes, as other FTP clients do: with 256 KiB writes a loopback upload to a
// pyftpdlib server took 30% longer.
constexpr qint64 kUploadWindow = 1024 * 1024;
constexpr qint64 kUploadChunk = 64 * 1024;
constexpr qsizetype kReadChunk = 256 * 1024;

// An upload's data connection that ended (or was reset) before the server had the whole file.
const QString kUploadCut = QStringLiteral("die Datenverbindung endete, bevor die ganze Datei gesendet war");

// The number as text with a leading blank, two blanks, the description; the number as the
// link windows show it (10061 for a refused connection).
QString error_text(QAbstractSocket::SocketError e, const QString& description)
{
    return QStringLiteral(" %1  %2").arg(socket_error_number(e)).arg(description);
}

QString socket_error_text(QAbstractSocket* s, QAbstractSocket::SocketError e)
{
    return error_text(e, s->errorString());
}

// A reset of the data connection, which Qt reads as an ordinary end.
QString reset_text(int err)
{
    return error_text(QAbstractSocket::RemoteHostClosedError, qt_error_string(err));
}

FtpResult make_result(FtpOutcome outcome, int code = 0, const QString& reply = {}, const QString& detail = {})
{
    FtpResult r;
    r.outcome = outcome;
    r.code = code;
    r.reply = reply;
    r.detail = detail;
    return r;
}

} // namespace

int ftp_idle_limit_ms(const QString& ini_file)
{
    const double seconds = ini_read_double(ini_file, QStringLiteral("FTP_OPTIONS"), QStringLiteral("TimeLimit"));
    // The milliseconds are what must lie above 0: a limit below 1 ms counts as none.
    const int ms = seconds > 0 && seconds < 24 * 3600 ? int(seconds * 1000) : 0;
    return ms > 0 ? ms : FtpSession::kDefaultIdleLimitMs;
}

QString ftp_result_text(const FtpResult& r)
{
    static const char* const kNames[] = {"done", "refused", "login refused", "connection lost", "time limit",
                                         "cancelled", "local file error", "invalid name", "not connected", "busy",
                                         "name clash"};
    QString t = QString::fromLatin1(kNames[int(r.outcome)]);
    if (r.code) t += QStringLiteral(" [%1] %2").arg(r.code).arg(r.reply);
    if (!r.detail.isEmpty()) t += QStringLiteral(" (%1)").arg(r.detail);
    return t;
}

FtpSession::FtpSession(QObject* parent)
    : QObject(parent)
{
    idle_timer_ = new QTimer(this);
    idle_timer_->setSingleShot(true);
    connect(idle_timer_, &QTimer::timeout, this, &FtpSession::on_idle_timeout);
    end_delay_timer_ = new QTimer(this);
    end_delay_timer_->setSingleShot(true);
    connect(end_delay_timer_, &QTimer::timeout, this, &FtpSession::close_upload);
    quit_timer_ = new QTimer(this);
    quit_timer_->setSingleShot(true);
    connect(quit_timer_, &QTimer::timeout, this, [this] {
        if (op_ != Op::Quit) return;
        FtpResult r;
        r.detail = QStringLiteral("keine Antwort auf QUIT");
        finish(r);
    });
}

FtpSession::~FtpSession()
{
    op_ = Op::None;
    step_ = Step::Idle;
    discard_data_socket();
    if (control_) {
        disconnect(control_, nullptr, this, nullptr);
        control_->abort();
    }
}

bool FtpSession::logged_in() const
{
    return logged_in_ && control_ && control_->state() == QAbstractSocket::ConnectedState;
}

QAbstractSocket::SocketState FtpSession::control_state() const
{
    return control_ ? control_->state() : QAbstractSocket::UnconnectedState;
}

QAbstractSocket::SocketState FtpSession::data_state() const
{
    return data_ ? data_->state() : QAbstractSocket::UnconnectedState;
}

// ---- starting and ending operations ----

void FtpSession::post(QObject* context, Callback done, const FtpResult& result)
{
    const bool has_context = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), guard, has_context, result] {
            if (has_context && !guard) return;
            if (done) done(result);
        },
        Qt::QueuedConnection);
}

bool FtpSession::begin(Op op, QObject* context, Callback done, bool needs_login)
{
    FtpResult refused;
    if (busy())
        refused.outcome = FtpOutcome::Busy;
    else if (cancelled_ && op != Op::Login && op != Op::Quit)
        refused.outcome = FtpOutcome::Cancelled;
    else if (needs_login && !logged_in())
        refused.outcome = FtpOutcome::NotConnected;
    else {
        op_ = op;
        context_ = context;
        has_context_ = context != nullptr;
        done_ = std::move(done);
        reset_transfer();
        return true;
    }
    post(context, std::move(done), refused);
    return false;
}

void FtpSession::finish(FtpResult result)
{
    if (op_ == Op::None) return;
    const Op op = op_;
    op_ = Op::None;
    step_ = Step::Idle;
    idle_timer_->stop();
    end_delay_timer_->stop();
    quit_timer_->stop();
    if (op == Op::Login) logged_in_ = result.ok();
    if (op == Op::Quit) {
        logged_in_ = false;
        discard_data_socket();
        if (control_) control_->abort();
    }
    if (op == Op::Stor || op == Op::Retr || op == Op::List) {
        result.bytes = moved_;
        discard_data_socket();
    }
    if (target_) target_->cancel();
    target_.reset();
    source_.reset();
    listing_.clear();
    if (!result.ok() && result.outcome != FtpOutcome::Refused && result.outcome != FtpOutcome::LoginRefused &&
        !result.detail.isEmpty())
        Q_EMIT log_entry(result.detail.trimmed());
    Callback done = std::move(done_);
    done_ = nullptr;
    if (has_context_ && !context_) return;
    post(context_, std::move(done), result);
}

void FtpSession::drop_connection(FtpOutcome outcome, const QString& detail, const QString& socket_error)
{
    logged_in_ = false;
    FtpResult r;
    r.outcome = outcome;
    r.detail = detail;
    r.socket_error = socket_error;
    finish(r);
    discard_data_socket();
    if (control_) control_->abort();
}

void FtpSession::reset_transfer()
{
    listing_.clear();
    source_.reset();
    target_.reset();
    source_size_ = handed_ = moved_ = 0;
    next_report_ = kBlock;
    last_reported_ = -1;
    data_closed_ = close_requested_ = peer_closed_ = false;
    final_.reset();
    pending_failure_.reset();
}

void FtpSession::cancel()
{
    cancelled_ = true;
    if (op_ == Op::None || op_ == Op::Quit) return;
    FtpResult r;
    r.outcome = FtpOutcome::Cancelled;
    finish(r);
}

void FtpSession::restart_idle_timer()
{
    if (op_ != Op::None && op_ != Op::Quit) idle_timer_->start(idle_limit_ms_);
}

void FtpSession::on_idle_timeout()
{
    if (op_ == Op::None || op_ == Op::Quit) return;
    drop_connection(FtpOutcome::TimeLimit, QStringLiteral("seit %1 s keine Antwort").arg(idle_limit_ms_ / 1000.0));
}

// ---- sockets ----

void FtpSession::new_control_socket()
{
    if (control_) {
        disconnect(control_, nullptr, this, nullptr);
        control_->abort();
        control_->deleteLater();
    }
    control_ = new QTcpSocket(this);
    connect(control_, &QTcpSocket::connected, this, &FtpSession::on_control_connected);
    connect(control_, &QTcpSocket::readyRead, this, &FtpSession::on_control_ready_read);
    connect(control_, &QTcpSocket::disconnected, this, &FtpSession::on_control_disconnected);
    connect(control_, &QTcpSocket::errorOccurred, this, &FtpSession::on_control_error);
    connect(control_, &QTcpSocket::stateChanged, this, &FtpSession::control_state_changed);
}

void FtpSession::new_data_socket()
{
    discard_data_socket();
    data_ = new QTcpSocket(this);
    connect(data_, &QTcpSocket::connected, this, &FtpSession::on_data_connected);
    connect(data_, &QTcpSocket::readyRead, this, &FtpSession::on_data_ready_read);
    connect(data_, &QTcpSocket::disconnected, this, &FtpSession::on_data_disconnected);
    connect(data_, &QTcpSocket::errorOccurred, this, &FtpSession::on_data_error);
    connect(data_, &QTcpSocket::bytesWritten, this, &FtpSession::on_data_bytes_written);
    connect(data_, &QTcpSocket::stateChanged, this, &FtpSession::data_state_changed);
}

void FtpSession::discard_data_socket()
{
    close_data_fd();
    if (!data_) return;
    QTcpSocket* s = data_;
    data_ = nullptr;
    disconnect(s, nullptr, this, nullptr);
    s->abort();
    s->deleteLater();
    Q_EMIT data_state_changed(QAbstractSocket::UnconnectedState);
}

void FtpSession::send(const QByteArray& line)
{
    restart_idle_timer();
    if (control_) control_->write(line + "\r\n");
}

void FtpSession::send_command(const QByteArray& word, const QString& argument)
{
    send(argument.isEmpty() ? word : word + ' ' + ftp_bytes_from_text(argument));
}

// ---- operations ----

void FtpSession::login(const QString& host, quint16 port, const QString& user, const QString& password,
                       QObject* context, Callback done)
{
    if (op_ == Op::Quit) finish(FtpResult());
    if (!begin(Op::Login, context, std::move(done), false)) return;
    if (!ftp_argument_is_safe(user) || !ftp_argument_is_safe(password)) {
        FtpResult r;
        r.outcome = FtpOutcome::InvalidName;
        finish(r);
        return;
    }
    cancelled_ = false;
    logged_in_ = false;
    host_ = host;
    port_ = port;
    user_ = user;
    password_ = password;
    discard_data_socket();
    new_control_socket();
    assembler_.reset();
    step_ = Step::Connecting;
    Q_EMIT log_entry(QStringLiteral("Connecting..."));
    restart_idle_timer();
    control_->connectToHost(host, port);
}

void FtpSession::list(QObject* context, Callback done)
{
    if (!begin(Op::List, context, std::move(done))) return;
    start_transfer(Op::List, "LIST", {});
}

void FtpSession::pwd(QObject* context, Callback done)
{
    if (!begin(Op::Pwd, context, std::move(done))) return;
    step_ = Step::Simple;
    simple_word_ = "PWD";
    send_command("PWD");
}

namespace {
bool refuse_argument(const QString& a)
{
    return a.isEmpty() || !ftp_argument_is_safe(a);
}
} // namespace

void FtpSession::cwd(const QString& path, QObject* context, Callback done)
{
    if (!begin(Op::Simple, context, std::move(done))) return;
    if (refuse_argument(path)) return finish(make_result(FtpOutcome::InvalidName));
    step_ = Step::Simple;
    simple_word_ = "CWD";
    send_command("CWD", path);
}

void FtpSession::mkd(const QString& name, QObject* context, Callback done)
{
    if (!begin(Op::Simple, context, std::move(done))) return;
    if (refuse_argument(name)) return finish(make_result(FtpOutcome::InvalidName));
    step_ = Step::Simple;
    simple_word_ = "MKD";
    send_command("MKD", name);
}

void FtpSession::rmd(const QString& name, QObject* context, Callback done)
{
    if (!begin(Op::Simple, context, std::move(done))) return;
    if (refuse_argument(name)) return finish(make_result(FtpOutcome::InvalidName));
    step_ = Step::Simple;
    simple_word_ = "RMD";
    send_command("RMD", name);
}

void FtpSession::dele(const QString& name, QObject* context, Callback done)
{
    if (!begin(Op::Simple, context, std::move(done))) return;
    if (refuse_argument(name)) return finish(make_result(FtpOutcome::InvalidName));
    step_ = Step::Simple;
    simple_word_ = "DELE";
    send_command("DELE", name);
}

void FtpSession::rename(const QString& from, const QString& to, QObject* context, Callback done)
{
    if (!begin(Op::Rename, context, std::move(done))) return;
    if (refuse_argument(from) || refuse_argument(to)) return finish(make_result(FtpOutcome::InvalidName));
    arg_ = from;
    arg2_ = to;
    step_ = Step::Rnfr;
    send_command("RNFR", from);
}

void FtpSession::FTP_STOR_File(const QString& local_path, const QString& remote_name, QObject* context, Callback done,
                               LinkRule links)
{
    if (!begin(Op::Stor, context, std::move(done))) return;
    if (refuse_argument(remote_name)) return finish(make_result(FtpOutcome::InvalidName));
    // A regular file only; by default never through a link, also one that took the file's
    // place after the caller listed it.
    source_ = std::make_unique<QFile>();
    source_path_ = local_path;
    if (const Result<void> opened = open_regular_file(*source_, local_path, links); !opened) {
        source_.reset();
        FtpResult r;
        r.outcome = FtpOutcome::LocalFileError;
        r.detail = opened.error();
        return finish(r);
    }
    source_size_ = source_->size();
    start_transfer(Op::Stor, "STOR", remote_name);
}

void FtpSession::FTP_RETR_File(const QString& remote_name, qint64 listed_size, const QString& local_path,
                               QObject* context, Callback done)
{
    if (!begin(Op::Retr, context, std::move(done))) return;
    if (refuse_argument(remote_name)) return finish(make_result(FtpOutcome::InvalidName));
    listed_size_ = listed_size;
    target_ = std::make_unique<AtomicFileWriter>(local_path);
    if (!target_->open()) {
        FtpResult r;
        r.outcome = FtpOutcome::LocalFileError;
        r.detail = local_path + QStringLiteral(": ") + target_->error();
        return finish(r);
    }
    start_transfer(Op::Retr, "RETR", remote_name);
}

void FtpSession::quit(QObject* context, Callback done)
{
    if (op_ != Op::None && op_ != Op::Quit) {
        FtpResult r;
        r.outcome = FtpOutcome::Cancelled;
        finish(r);
    }
    if (!begin(Op::Quit, context, std::move(done), false)) return;
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState) return finish(FtpResult());
    step_ = Step::Quit;
    quit_timer_->start(kQuitWaitMs);
    send_command("QUIT");
}

void FtpSession::start_transfer(Op, const QByteArray& word, const QString& argument)
{
    transfer_word_ = argument.isEmpty() ? word : word + ' ' + ftp_bytes_from_text(argument);
    step_ = Step::Type;
    send_command("TYPE", QStringLiteral("I"));
}

// ---- control connection ----

void FtpSession::on_control_connected()
{
    Q_EMIT control_connected(host_, port_);
    if (step_ == Step::Connecting) {
        step_ = Step::Greeting;
        restart_idle_timer();
    }
}

void FtpSession::on_control_ready_read()
{
    assembler_.feed(control_->readAll());
    restart_idle_timer();
    while (assembler_.has_reply()) {
        on_reply(assembler_.take());
        if (!control_) return;
    }
    if (assembler_.failed()) drop_connection(FtpOutcome::ConnectionLost, QStringLiteral("die Antwort des Servers ist zu lang"));
}

void FtpSession::on_control_disconnected()
{
    logged_in_ = false;
    if (op_ == Op::Quit) return finish(FtpResult());
    if (op_ != Op::None) drop_connection(FtpOutcome::ConnectionLost, QStringLiteral("der Server hat die Verbindung beendet"));
    discard_data_socket();
}

void FtpSession::on_control_error(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError) return; // disconnected() follows
    const QString detail = socket_error_text(control_, error);
    logged_in_ = false;
    if (op_ == Op::Quit) return finish(FtpResult());
    if (op_ != Op::None) drop_connection(FtpOutcome::ConnectionLost, detail, detail);
}

void FtpSession::on_reply(const FtpReply& reply)
{
    Q_EMIT log_entry(reply.text);
    if (reply.code == 426 || reply.code == 427) Q_EMIT connection_aborted_reply(reply.code, reply.text);
    if (reply.code == 0) return;
    if (reply.preliminary()) {
        if (step_ == Step::TransferStart) {
            step_ = Step::Transfer;
            if (op_ == Op::Stor) feed_upload();
        }
        return;
    }
    on_final_reply(reply);
}

FtpResult FtpSession::reply_result(const FtpReply& reply) const
{
    FtpResult r;
    r.outcome = reply.negative() ? FtpOutcome::Refused : FtpOutcome::Done;
    r.code = reply.code;
    r.reply = reply.text;
    return r;
}

void FtpSession::on_final_reply(const FtpReply& reply)
{
    const int c = reply.code;
    switch (step_) {
    case Step::Idle:
    case Step::Connecting:
    case Step::DataConnecting:
        return; // not an answer to anything sent: logged only
    case Step::Greeting:
        if (c / 100 != 2) return finish(make_result(FtpOutcome::Refused, c, reply.text));
        step_ = Step::User;
        return send_command("USER", user_);
    case Step::User:
        if (c == 331) {
            step_ = Step::Pass;
            return send_command("PASS", password_);
        }
        if (c / 100 == 2) {
            step_ = Step::Type;
            return send_command("TYPE", QStringLiteral("I"));
        }
        return finish(make_result(c == 530 ? FtpOutcome::LoginRefused : FtpOutcome::Refused, c, reply.text));
    case Step::Pass:
        if (c / 100 == 2) {
            step_ = Step::Type;
            return send_command("TYPE", QStringLiteral("I"));
        }
        return finish(make_result(c == 530 ? FtpOutcome::LoginRefused : FtpOutcome::Refused, c, reply.text));
    case Step::Type:
        if (c / 100 != 2) return finish(make_result(FtpOutcome::Refused, c, reply.text));
        if (op_ == Op::Login) return finish(reply_result(reply));
        step_ = Step::Pasv;
        return send_command("PASV");
    case Step::Pasv:
        if (c != 227) return finish(make_result(FtpOutcome::Refused, c, reply.text));
        return FTP_PASV_DataConnect(reply);
    case Step::TransferStart:
    case Step::Transfer:
        final_ = reply;
        if (reply.negative() && data_) {
            // Refused or broken off: nothing more comes on the data connection.
            data_closed_ = true;
            discard_data_socket();
        }
        return check_transfer_done();
    case Step::Simple: {
        FtpResult r = reply_result(reply);
        if (c / 100 != 2) r.outcome = FtpOutcome::Refused;
        if (op_ == Op::Pwd && r.ok()) {
            if (const auto path = parse_pwd_reply(reply.first_line()))
                r.path = *path;
            else
                r.outcome = FtpOutcome::Refused;
        }
        return finish(r);
    }
    case Step::Rnfr:
        if (c / 100 != 3) return finish(make_result(FtpOutcome::Refused, c, reply.text));
        step_ = Step::Rnto;
        return send_command("RNTO", arg2_);
    case Step::Rnto: {
        FtpResult r = reply_result(reply);
        if (c / 100 != 2) r.outcome = FtpOutcome::Refused;
        return finish(r);
    }
    case Step::Quit:
        if (c == 221) finish(make_result(FtpOutcome::Done, c, reply.text));
        return;
    }
}

// ---- data connection ----

void FtpSession::FTP_PASV_DataConnect(const FtpReply& reply)
{
    Q_EMIT log_entry(QStringLiteral("Catch IP-Address and -Port for datentransfer..."));
    const auto address = parse_pasv_reply(reply.first_line());
    if (!address) {
        FtpResult r = make_result(FtpOutcome::Refused, reply.code, reply.text);
        r.detail = QStringLiteral("unlesbare Antwort 227");
        return finish(r);
    }
    Q_EMIT log_entry(QStringLiteral("Establish connection..."));
    // The data connection goes to the server the control connection reached,
    // whatever host the reply names.
    new_data_socket();
    step_ = Step::DataConnecting;
    restart_idle_timer();
    // File transfers go straight between the socket and our one buffer: an upload as far as
    // the socket takes it (Qt holds only the rest, see feed_upload), a download read from the
    // socket itself (Qt's own buffer allocated and freed up to a megabyte for every read,
    // which made a download from a loopback server twice as slow).
    const QIODevice::OpenMode mode =
        op_ == Op::Stor || op_ == Op::Retr ? QIODevice::ReadWrite | QIODevice::Unbuffered : QIODevice::ReadWrite;
    data_->connectToHost(control_->peerAddress(), address->port, mode);
    Q_EMIT log_entry(QStringLiteral("ready."));
}

void FtpSession::on_data_connected()
{
    if (step_ != Step::DataConnecting) return;
    step_ = Step::TransferStart;
    if (op_ != Op::Stor) data_fd_ = ::fcntl(int(data_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    send(transfer_word_);
}

void FtpSession::on_data_ready_read()
{
    drain_data();
}

void FtpSession::drain_data()
{
    // A fresh array per chunk (readAll) makes the allocator map and unmap it every time.
    // An upload reads nothing but the end of its connection: its buffer is not grown for it.
    if (op_ != Op::Stor && io_buffer_.size() < kReadChunk) io_buffer_.resize(kReadChunk);
    if (io_buffer_.isEmpty()) io_buffer_.resize(kUploadChunk);
    if (upload_reset()) return;
    while (data_) {
        const qint64 n = data_->read(io_buffer_.data(), io_buffer_.size());
        if (n > 0) {
            // A view of the buffer: the writer and the listing copy what they keep.
            take_data(QByteArray::fromRawData(io_buffer_.constData(), qsizetype(n)));
            continue;
        }
        // An unbuffered socket learns of the server's close only by reading its end, and Qt
        // then sends no disconnected(): the read stands for it.
        if (n < 0 && !peer_closed_ && (data_->openMode() & QIODevice::Unbuffered) &&
            data_->state() == QAbstractSocket::UnconnectedState) {
            const QAbstractSocket::SocketError e = data_->error();
            if (e == QAbstractSocket::RemoteHostClosedError || e == QAbstractSocket::UnknownSocketError)
                on_data_disconnected();
            else
                on_data_error(e); // reset, or another failure of the read
        }
        return;
    }
}

void FtpSession::take_data(const QByteArray& bytes)
{
    if (bytes.isEmpty() || (step_ != Step::TransferStart && step_ != Step::Transfer)) return;
    restart_idle_timer();
    if (op_ == Op::List) {
        listing_ += bytes;
        moved_ += bytes.size();
        Q_EMIT listing_progress(bytes.size());
        if (listing_.size() > kMaxListing) fail_transfer(FtpOutcome::Refused, QStringLiteral("das Verzeichnis ist zu lang"));
    } else if (op_ == Op::Retr && target_) {
        if (!target_->write(bytes)) {
            fail_transfer(FtpOutcome::LocalFileError, target_->path() + QStringLiteral(": ") + target_->error());
            return;
        }
        moved_ += bytes.size();
        report_progress(moved_, listed_size_, false);
    }
}

void FtpSession::on_data_disconnected()
{
    if (!data_) return;
    if (step_ == Step::DataConnecting) {
        FtpResult r = make_result(FtpOutcome::ConnectionLost);
        r.detail = QStringLiteral("Datenverbindung: vom Server beendet");
        return finish(r);
    }
    peer_closed_ = true; // what drain_data reads now is the rest
    drain_data();
    if (!data_) return;
    // A reset after every byte the listing named lost nothing: some servers end that way.
    const bool whole = op_ == Op::Retr && listed_size_ > 0 && moved_ == listed_size_;
    if (!whole && data_ended_by_reset()) {
        const QString reset = reset_text(ECONNRESET);
        return fail_transfer(FtpOutcome::ConnectionLost, QStringLiteral("Datenverbindung:") + reset, reset);
    }
    close_data_fd();
    data_closed_ = true;
    if (op_ == Op::Retr) report_progress(moved_, listed_size_, true);
    check_transfer_done();
}

void FtpSession::on_data_error(QAbstractSocket::SocketError error)
{
    if (!data_ || error == QAbstractSocket::RemoteHostClosedError) return; // disconnected() follows
    const QString detail = socket_error_text(data_, error);
    if (step_ == Step::DataConnecting) {
        // No command went out for this connection: the control connection stays usable.
        FtpResult r = make_result(FtpOutcome::ConnectionLost);
        r.detail = QStringLiteral("Datenverbindung:") + detail;
        r.socket_error = detail;
        return finish(r);
    }
    if (step_ == Step::TransferStart || step_ == Step::Transfer)
        fail_transfer(FtpOutcome::ConnectionLost, QStringLiteral("Datenverbindung:") + detail, detail);
}

void FtpSession::fail_transfer(FtpOutcome outcome, const QString& detail, const QString& socket_error)
{
    // The server still answers the transfer command; its reply keeps the two sides in step.
    if (!pending_failure_) {
        FtpResult r = make_result(outcome);
        r.detail = detail;
        r.socket_error = socket_error;
        pending_failure_ = r;
    }
    data_closed_ = true;
    discard_data_socket();
    check_transfer_done();
}

void FtpSession::on_data_bytes_written(qint64 n)
{
    if (op_ != Op::Stor || !data_) return;
    count_uploaded(n);
    if (!data_ || close_requested_) return;
    if (handed_ < source_size_)
        feed_upload();
    else if (data_->bytesToWrite() == 0)
        close_upload();
}

void FtpSession::count_uploaded(qint64 n)
{
    moved_ += n;
    restart_idle_timer();
    report_progress(moved_, source_size_, moved_ >= source_size_);
}

void FtpSession::feed_upload()
{
    if (!data_ || !source_ || close_requested_) return;
    if (io_buffer_.size() < kUploadChunk) io_buffer_.resize(kUploadChunk);
    while (handed_ < source_size_ && data_->bytesToWrite() < kUploadWindow) {
        const qint64 n = source_->read(io_buffer_.data(), qMin(kUploadChunk, source_size_ - handed_));
        if (n <= 0) {
            // Nothing more to read before the size taken at the start: the file got shorter.
            const QString why = n == 0 ? QStringLiteral("die Datei ist kürzer geworden") : source_->errorString();
            fail_transfer(FtpOutcome::LocalFileError, source_path_ + QStringLiteral(": nicht lesbar (%1)").arg(why));
            return;
        }
        const qint64 queued = data_->bytesToWrite();
        if (data_->write(io_buffer_.constData(), n) < 0) return; // the socket's error ends the transfer
        handed_ += n;
        // What the socket took at once is never announced by bytesWritten; Qt queued the rest.
        const qint64 sent = n - (data_->bytesToWrite() - queued);
        if (sent > 0) count_uploaded(sent);
        if (!data_ || close_requested_) return;
    }
    if (handed_ < source_size_) return;
    if (data_->bytesToWrite() == 0)
        close_upload();
    else if (!end_delay_timer_->isActive())
        end_delay_timer_->start(int(end_delay_s_ * 1000));
}

void FtpSession::close_upload()
{
    if (op_ != Op::Stor || !data_ || close_requested_) return;
    close_requested_ = true;
    end_delay_timer_->stop();
    // A server whose end of the connection is already here stopped reading before the end of
    // the file: what it had not read never arrived. (A reset is read after the close.)
    const int fd = int(data_->socketDescriptor());
    if (fd >= 0) {
        char c = 0;
        if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            return fail_transfer(FtpOutcome::ConnectionLost, kUploadCut);
    }
    // The end of the file. With every byte handed to the system, only the sending side ends:
    // the server's end of the connection then says whether it read them (a reset: it did not).
    if (data_->bytesToWrite() == 0 && ::shutdown(fd, SHUT_WR) == 0) return;
    // A graceful close, which still writes what Qt holds.
    data_->disconnectFromHost();
}

bool FtpSession::upload_reset()
{
    if (op_ != Op::Stor || !data_) return false;
    const int fd = int(data_->socketDescriptor());
    if (fd < 0) return false;
    // Qt reads a reset as an ordinary end: the socket's pending error tells them apart.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err == 0) return false;
    fail_transfer(FtpOutcome::ConnectionLost, kUploadCut, reset_text(err));
    return true;
}

bool FtpSession::data_ended_by_reset() const
{
    if (data_fd_ < 0) return false;
    // Qt took the error with its read. A server's close leaves us half open; a reset (or another
    // failure of the connection), closed.
    tcp_info info{};
    socklen_t len = sizeof info;
    return ::getsockopt(data_fd_, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_state == TCP_CLOSE;
}

void FtpSession::close_data_fd()
{
    if (data_fd_ >= 0) ::close(data_fd_);
    data_fd_ = -1;
}

void FtpSession::report_progress(qint64 done, qint64 total, bool last)
{
    while (next_report_ <= done) {
        last_reported_ = next_report_;
        Q_EMIT transfer_progress(next_report_, total);
        next_report_ += kBlock;
    }
    if (last && last_reported_ != done && done > 0) {
        last_reported_ = done;
        Q_EMIT transfer_progress(done, total);
    }
}

void FtpSession::check_transfer_done()
{
    if (!final_) return;
    const FtpReply reply = *final_;
    if (pending_failure_) {
        FtpResult r = *pending_failure_;
        r.code = reply.code;
        r.reply = reply.text;
        return finish(r);
    }
    if (reply.negative()) return finish(reply_result(reply));
    // Downloads: the rest of the data is still coming. Uploads: the server has not yet ended
    // the connection, so it may still refuse what it was sent.
    if (!data_closed_) return;
    FtpResult r = reply_result(reply);
    // Confirmed before every byte left: the server ended the data connection early (bytes
    // still waiting in the socket when it closed are lost), or answered before it had them.
    if (op_ == Op::Stor && moved_ < source_size_) {
        r.outcome = FtpOutcome::ConnectionLost;
        r.detail = kUploadCut;
    }
    if (op_ == Op::List) r.listing = listing_;
    if (op_ == Op::Retr && target_ && !target_->commit()) {
        r.outcome = FtpOutcome::LocalFileError;
        r.detail = target_->path() + QStringLiteral(": ") + target_->error();
    }
    finish(r);
}

} // namespace kvl

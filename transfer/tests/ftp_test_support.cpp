/*
 * Gives FTP tests a server to talk to, real or scripted, and turns callback-style session calls
 * into blocking ones. The scripted server is driven by socket signals, so it moves only while the
 * event loop runs. Control bytes are cut into command lines; the standard login lines are answered
 * here and the rest go to the test's handler. For a transfer, that handler opens a data listener,
 * and the socket accepted there is shared with whoever waits for it.
 */
#include "ftp_test_support.h"

#include "transfer/ftp_listing.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTimer>

namespace kvl::test {

bool FtpTestTarget::start(QString* why)
{
    const QString setting = qEnvironmentVariable("KVL_FTP_TEST_SERVER");
    if (!setting.isEmpty()) {
        const QStringList f = setting.split(QLatin1Char(':'));
        if (f.size() < 5) {
            *why = QStringLiteral("KVL_FTP_TEST_SERVER must be host:port:user:password:folder");
            return false;
        }
        external_ = true;
        host_ = f.first();
        port_ = quint16(f[1].toUInt());
        user_ = f[2];
        // The password may itself hold colons, so it is whatever lies between the third field and
        // the last: h:21:u:a:b:/d has six fields, mid(3, 2) takes a and b, and the password is
        // a:b.
        password_ = f.mid(3, f.size() - 4).join(QLatin1Char(':'));
        folder_ = f.last();
        return port_ != 0;
    }
    server_ = std::make_unique<FtpServer>();
    if (!server_->start()) {
        *why = QStringLiteral("pyftpdlib did not start: ") + server_->log();
        return false;
    }
    host_ = QStringLiteral("127.0.0.1");
    port_ = server_->port();
    user_ = server_->user();
    password_ = server_->password();
    folder_ = QStringLiteral("/");
    return true;
}

FtpResult run_op(const std::function<void(FtpSession::Callback)>& start, int timeout_ms)
{
    std::optional<FtpResult> got;
    start([&got](const FtpResult& r) { got = r; });
    if (!wait_until([&] { return got.has_value(); }, timeout_ms)) {
        // ADD_FAILURE marks the test as failed without leaving the function, so the caller still
        // gets a result to check.
        ADD_FAILURE() << "the operation did not end within " << timeout_ms << " ms";
        FtpResult r;
        r.outcome = FtpOutcome::TimeLimit;
        r.detail = QStringLiteral("test wait");
        return r;
    }
    return *got;
}

// Each level that enters its folder steps out again, so the caller's loop goes on in the folder
// its listing came from.
void remove_server_tree(FtpSession& session, const QString& name)
{
    if (!run_op([&](auto cb) { session.cwd(name, nullptr, cb); }).ok()) return;
    const FtpResult list = run_op([&](auto cb) { session.list(nullptr, cb); });
    for (const FtpRow& r : Make_FTP_FileList(list.listing).rows) {
        if (r.kind == FtpRow::Kind::Folder) remove_server_tree(session, r.name);
        if (r.kind == FtpRow::Kind::File) run_op([&](auto cb) { session.dele(r.name, nullptr, cb); });
    }
    // The name is relative to the parent, so the session must step up before it can remove the
    // folder.
    run_op([&](auto cb) { session.cwd(QStringLiteral(".."), nullptr, cb); });
    run_op([&](auto cb) { session.rmd(name, nullptr, cb); });
}

QByteArray random_bytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

FtpStandIn::FtpStandIn()
{
    connect(&control_server_, &QTcpServer::newConnection, this, &FtpStandIn::accept_control);
    connect(&data_server_, &QTcpServer::newConnection, this, &FtpStandIn::accept_data);
}

FtpStandIn::~FtpStandIn()
{
    // Aborting a socket can emit disconnected, whose handler uses members, so it happens while
    // they still exist. The servers own the sockets and would destroy them only after those
    // members.
    if (control_) control_->abort();
    if (data_) data_->abort();
}

bool FtpStandIn::listen()
{
    return control_server_.listen(QHostAddress::LocalHost);
}

void FtpStandIn::accept_control()
{
    control_ = control_server_.nextPendingConnection();
    control_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(control_, &QTcpSocket::readyRead, this, [this] {
        // A read may end inside a command: after "USER x\r\nPA" one line is handled and "PA" waits
        // for the rest.
        partial_ += control_->readAll();
        qsizetype lf;
        while ((lf = partial_.indexOf('\n')) >= 0) {
            QByteArray line = partial_.left(lf);
            partial_.remove(0, lf + 1);
            if (line.endsWith('\r')) line.chop(1);
            lines.append(line);
            if (!(standard_login && answer_login(line)) && on_line) on_line(*this, line);
            // The handler may have led to the socket's deletion, which clears the QPointer.
            if (!control_) return;
        }
    });
    if (!greeting.isEmpty()) reply(greeting);
}

bool FtpStandIn::answer_login(const QByteArray& line)
{
    if (line.startsWith("USER ")) {
        reply("331 password please\r\n");
        return true;
    }
    if (line.startsWith("PASS ")) {
        reply("230 logged in\r\n");
        return true;
    }
    if (line == "TYPE I") {
        reply("200 Type set to I\r\n");
        return true;
    }
    if (line == "QUIT") {
        reply("221 bye\r\n");
        drop();
        return true;
    }
    return false;
}

void FtpStandIn::answer_pasv(const QByteArray& host_text)
{
    // The abort comes before the resets because its disconnected handler sets data_closed and may
    // append to data_received.
    if (data_) data_->abort();
    data_ = nullptr;
    data_received.clear();
    data_closed = false;
    data_server_.close();
    data_server_.listen(QHostAddress::LocalHost);
    // The system picks a free port, sent as two bytes: 50000 becomes 195,80, since 195 * 256 + 80
    // = 50000.
    const quint16 p = data_server_.serverPort();
    reply("227 Entering Passive Mode (" + host_text + ',' + QByteArray::number(p / 256) + ',' +
          QByteArray::number(p % 256) + ").\r\n");
}

void FtpStandIn::accept_data()
{
    data_ = data_server_.nextPendingConnection();
    connect(data_, &QTcpSocket::readyRead, this, [this] { data_received += data_->readAll(); });
    connect(data_, &QTcpSocket::disconnected, this, [this] {
        if (data_) data_received += data_->readAll();
        data_closed = true;
    });
    // The waiter is emptied before it is called, so it runs for one connection only.
    if (data_waiter_) std::exchange(data_waiter_, nullptr)(data_);
}

void FtpStandIn::when_data(std::function<void(QTcpSocket*)> fn)
{
    if (data_)
        fn(data_);
    else
        data_waiter_ = std::move(fn);
}

void FtpStandIn::reply(const QByteArray& bytes)
{
    if (bytewise && bytes.size() > 1) return reply_bytewise(bytes);
    if (control_) {
        control_->write(bytes);
        control_->flush();
    }
}

// The delay in milliseconds is the count of bytes still waiting: four bytes on an idle queue get
// 0, 1, 2 and 3.
void FtpStandIn::reply_bytewise(const QByteArray& bytes)
{
    // Each byte after the ones queued before it.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        QTimer::singleShot(int(queued_++), this, [this, b = bytes.mid(i, 1)] {
            --queued_;
            if (control_) {
                control_->write(b);
                control_->flush();
            }
        });
}

void FtpStandIn::drop()
{
    // Unlike abort, this lets bytes already written go out before closing.
    if (control_) control_->disconnectFromHost();
}

} // namespace kvl::test

// The FTP session's machine against a scripted server on loopback: the input is the server's
// replies (each sent after a command line or straight after the one before, whole or in pieces),
// what its data connection sends, and the operations the client runs. Every operation must end
// in exactly one result within its time limit; a download that is not done leaves the local file
// as it was, an upload that is done arrived whole, a refused name sends nothing.
#include "fuzz/fuzz_support.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_upload.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

constexpr int kIdleMs = 60;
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
void serve_until(ScriptedServer& server, const std::function<bool()>& done, qint64 limit_ms)
{
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    QElapsedTimer clock;
    clock.start();
    int seen = server.activity;
    int idle_turns = 0;
    while (!done()) {
        check(clock.elapsed() < limit_ms);
        const bool busy = events->processEvents(QEventLoop::AllEvents);
        if (busy || server.activity != seen) {
            seen = server.activity;
            idle_turns = 0;
        } else if (++idle_turns >= kQuietTurns) {
            idle_turns = 0;
            // A server with nothing more to say leaves the client to its own timers.
            if (!server.advance() && !done()) {
                QTimer wake; // the wait ends in any case
                wake.setSingleShot(true);
                wake.start(5);
                events->processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
    }
}

// Runs one operation: exactly one result, within the time limit.
FtpResult run(const std::function<void(QObject*, FtpSession::Callback)>& start, FtpSession& session, ScriptedServer& server,
              bool cancel_early)
{
    QObject context;
    int results = 0;
    FtpResult result;
    start(&context, [&](const FtpResult& r) {
        ++results;
        result = r;
    });
    if (cancel_early)
        QCoreApplication::processEvents();
    if (cancel_early)
        session.cancel();
    serve_until(server, [&] { return results > 0; }, 20 * kIdleMs + 5000);
    QCoreApplication::processEvents();
    check(results == 1);
    check(!session.busy());
    check(result.code == 0 || (result.code >= 100 && result.code <= 599));
    if (result.ok())
        check(result.code < 400);
    return result;
}

const QString kNames[] = {QStringLiteral("a.txt"), QStringLiteral("dir"), QStringLiteral("x\rDELE y"),
                          QStringLiteral("../up"), QStringLiteral("b\nc"), QString()};

// The upload of several files as the FTP window and the designer's unattended upload run it:
// the local file, a missing one and a link in a file's place; names of the list above, one of
// them twice. One result per file tried; a completed batch tried every file.
void batch_upload(FtpSession& session, ScriptedServer& server, const QString& upload, uint8_t op)
{
    const QString folder = QFileInfo(upload).path();
    const QString link = QDir(folder).filePath(QStringLiteral("link.bin"));
    static const bool linked = QFile::link(upload, link);
    check(linked);
    QList<FtpUploadItem> items;
    for (int i = 0; i < 1 + (op >> 4) % 4; ++i) {
        FtpUploadItem item;
        item.local_path = i == 1 ? QDir(folder).filePath(QStringLiteral("missing.bin")) : i == 2 ? link : upload;
        item.remote_name = kNames[(op + i) % std::size(kNames)];
        item.date_text = QStringLiteral("01.02.2024");
        items.append(item);
    }
    items.append(items.first()); // a server name the batch already took
    FtpBatchUpload batch(session);
    int finished = 0;
    QObject::connect(&batch, &FtpBatchUpload::finished, [&] { ++finished; });
    server.upload = true;
    batch.start(items);
    if (op & 0x80)
        QCoreApplication::processEvents(), batch.cancel();
    serve_until(server, [&] { return finished > 0; }, 20 * kIdleMs * int(items.size()) + 5000);
    server.upload = false;
    QCoreApplication::processEvents();
    check(finished == 1 && batch.end() != FtpBatchUpload::End::Running);
    check(batch.results().size() <= items.size());
    if (batch.end() == FtpBatchUpload::End::Completed)
        check(batch.results().size() == items.size());
    int ok = 0;
    for (const FtpResult& r : batch.results())
        ok += r.ok() ? 1 : 0;
    check(batch.confirmed_dates().size() <= ok);
    // The missing file and the link are never sent as done; the name taken twice neither.
    if (batch.results().size() > 1)
        check(!batch.results()[1].ok());
    if (batch.results().size() > 2 && items.size() > 3)
        check(!batch.results()[2].ok());
    if (batch.results().size() == items.size() && batch.results().first().ok())
        check(batch.results().last().outcome == FtpOutcome::NameClash);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t mode = in.byte();
    const QByteArray ops = in.field();
    ScriptedServer server;
    server.data_to_send = in.chunk();
    server.cut_upload = mode & 1;
    while (!in.empty()) {
        const uint8_t flags = in.byte();
        server.replies.append({in.field(), bool(flags & 1), bool(flags & 2)});
    }

    const QString folder = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("ftp"));
    static const bool made = QDir().mkpath(folder);
    check(made);
    const QString upload = fuzz::scratch_file(QStringLiteral("ftp/up.bin"), QByteArray(int(mode >> 4) * 700, 'u'));
    const QString target = QDir(folder).filePath(QStringLiteral("down.bin"));

    FtpSession session;
    session.set_idle_limit_ms(kIdleMs);
    session.set_transfer_end_delay(0.05);
    const FtpResult login = run([&](QObject* c, FtpSession::Callback cb) {
        session.login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("kvl"), QStringLiteral("pw"), c, cb);
    }, session, server, false);
    (void)login;

    for (qsizetype i = 0; i < ops.size() && i < 8; ++i) {
        const uint8_t op = uint8_t(ops[i]);
        const QString& name = kNames[(op >> 4) % std::size(kNames)];
        const bool cancel_early = op & 0x80 && (op & 0x0f) != 9;
        FtpResult r;
        switch (op & 0x0f) {
        case 0: r = run([&](QObject* c, FtpSession::Callback cb) { session.list(c, cb); }, session, server, cancel_early);
            check(r.listing.size() <= FtpSession::kMaxListing);
            break;
        case 1: r = run([&](QObject* c, FtpSession::Callback cb) { session.pwd(c, cb); }, session, server, cancel_early); break;
        case 2: r = run([&](QObject* c, FtpSession::Callback cb) { session.cwd(name, c, cb); }, session, server, cancel_early); break;
        case 3: r = run([&](QObject* c, FtpSession::Callback cb) { session.mkd(name, c, cb); }, session, server, cancel_early); break;
        case 4: r = run([&](QObject* c, FtpSession::Callback cb) { session.dele(name, c, cb); }, session, server, cancel_early); break;
        case 5: r = run([&](QObject* c, FtpSession::Callback cb) { session.rename(name, QStringLiteral("new"), c, cb); },
                        session, server, cancel_early);
            break;
        case 6: {
            server.data_received.clear();
            server.data_closed = false;
            server.upload = true;
            r = run([&](QObject* c, FtpSession::Callback cb) { session.FTP_STOR_File(upload, name, c, cb); }, session,
                    server, cancel_early);
            server.upload = false;
            // Done only when the whole file arrived.
            if (r.ok())
                check(server.data_received.size() == QFileInfo(upload).size());
            break;
        }
        case 7: {
            fuzz::scratch_file(QStringLiteral("ftp/down.bin"), "old");
            r = run([&](QObject* c, FtpSession::Callback cb) { session.FTP_RETR_File(QStringLiteral("down.bin"), 10, target, c, cb); },
                    session, server, cancel_early);
            QFile f(target);
            check(f.open(QIODevice::ReadOnly));
            const QByteArray got = f.readAll();
            // Not done: the local file as it was.
            check(r.ok() ? got == server.data_to_send && got.size() == r.bytes : got == "old");
            break;
        }
        case 8: r = run([&](QObject* c, FtpSession::Callback cb) { session.rmd(name, c, cb); }, session, server, cancel_early); break;
        case 10: batch_upload(session, server, upload, op); break;
        default: r = run([&](QObject* c, FtpSession::Callback cb) { session.quit(c, cb); }, session, server, false); break;
        }
    }
    // A name with CR or LF never reached the server.
    for (const QByteArray& line : server.lines)
        check(!line.contains('\r') && !line.contains('\n'));
    return 0;
}


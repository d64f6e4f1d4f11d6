// The FTP session's machine against a scripted server on loopback: the input is the server's
// replies (each sent after a command line or straight after the one before, whole or in pieces),
// what its data connection sends, and the operations the client runs. Every operation must end
// in exactly one result within its time limit; a download that is not done leaves the local file
// as it was, an upload that is done arrived whole, a refused name sends nothing.
#include "fuzz/ftp_script.h"
#include "fuzz/fuzz_support.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_upload.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;
using kvl::fuzz::ScriptedServer;
using kvl::fuzz::serve_until;

namespace {

constexpr int kIdleMs = 60;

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



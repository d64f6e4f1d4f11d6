/*
 * Runs FtpSession against a live FTP server: login, folder commands, rename, delete, and transfers
 * in both directions. The fixture logs in, creates a randomly named folder and enters it, so the
 * relative names in the tests resolve there. Session calls report through a callback, which op()
 * turns into a returned FtpResult. Results are then checked a second way, through a fresh listing
 * or the bytes on disk. Several tests go on after a refusal, because the session must remain
 * usable.
 */
#include "ftp_test_support.h"
#include "transfer/ftp_listing.h"
#include "transfer/ftp_session.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::test;

namespace {

// A logged-in session in a folder of its own on the test server (pyftpdlib, or
// the server KVL_FTP_TEST_SERVER names), removed again at the end.
class FtpSessionTest : public ::testing::Test {
protected:
    // The order matters: log in, enter the target's folder, then create and enter the work folder
    // inside it. A failed ASSERT leaves this function early and skips the test body, but TearDown
    // still runs.
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(target.start(&why)) << why.toStdString();
        ASSERT_TRUE(local.isValid());
        const FtpResult in = login(session, target.password());
        ASSERT_TRUE(in.ok()) << ftp_result_text(in).toStdString() << target.server_log().toStdString();
        ASSERT_TRUE(op([&](auto cb) { session.cwd(target.folder(), nullptr, cb); }).ok());
        // A random 32-bit number as eight hex digits, padded with zeros, keeps runs on a shared
        // server apart.
        work = QStringLiteral("kvl-test-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        ASSERT_TRUE(op([&](auto cb) { session.mkd(work, nullptr, cb); }).ok());
        ASSERT_TRUE(op([&](auto cb) { session.cwd(work, nullptr, cb); }).ok());
    }

    void TearDown() override
    {
        // SetUp may have stopped before the login or before the folder was named; then there is
        // nothing to remove.
        if (!session.logged_in() || work.isEmpty()) return;
        // Step out of the work folder first: its name is relative to the target's folder, and the
        // session would otherwise still be inside what it deletes.
        op([&](auto cb) { session.cwd(target.folder(), nullptr, cb); });
        remove_server_tree(session, work);
        op([&](auto cb) { session.quit(nullptr, cb); });
    }

    FtpResult op(const std::function<void(FtpSession::Callback)>& start) { return run_op(start); }

    // Takes the session as a parameter so that a test can try a second one without touching the
    // fixture's.
    FtpResult login(FtpSession& s, const QString& password)
    {
        return op([&](auto cb) { s.login(target.host(), target.port(), target.user(), password, nullptr, cb); });
    }

    FtpListing listing()
    {
        const FtpResult r = op([&](auto cb) { session.list(nullptr, cb); });
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a
        // failure the rows come from whatever listing the result holds.
        EXPECT_TRUE(r.ok()) << ftp_result_text(r).toStdString() << '\n' << target.server_log().toStdString();
        return Make_FTP_FileList(r.listing);
    }

    // Sorted, so that tests do not depend on the server's order. Folders appear as "[name]" and
    // come before lower-case file names; the up row is left out.
    QStringList names()
    {
        QStringList n;
        for (const FtpRow& r : listing().rows)
            if (r.kind != FtpRow::Kind::Up) n << r.name_cell;
        n.sort();
        return n;
    }

    QString local_file(const QString& name, const QByteArray& bytes)
    {
        const QString path = local.filePath(name);
        EXPECT_TRUE(write_file_bytes(path, bytes));
        return path;
    }

    FtpResult stor(const QString& path, const QString& remote)
    {
        return op([&](auto cb) { session.FTP_STOR_File(path, remote, nullptr, cb); });
    }

    // Members are destroyed in reverse order, so the session goes away before the target it talks
    // to.
    FtpTestTarget target;
    FtpSession session;
    QTemporaryDir local;
    QString work;
};

// The running totals that transfer_progress should report, one for each full 1024 bytes and one
// for the rest: 2500 gives 1024, 2048, 2500. For 0 the list is empty, and for 1024 there is a
// single entry.
QList<qint64> expected_blocks(qint64 n)
{
    QList<qint64> v;
    for (qint64 b = 1024; b <= n; b += 1024) v << b;
    if (n % 1024) v << n;
    return v;
}

} // namespace

TEST_F(FtpSessionTest, WrongPasswordAndNoServer)
{
    FtpSession other;
    const FtpResult refused = login(other, target.password() + QStringLiteral("-wrong"));
    EXPECT_EQ(refused.outcome, FtpOutcome::LoginRefused) << ftp_result_text(refused).toStdString();
    EXPECT_EQ(refused.code, 530);
    EXPECT_FALSE(other.logged_in());
    // A refused login leaves the session unusable for commands, yet quit() must still succeed and
    // end with the socket unconnected.
    EXPECT_EQ(op([&](auto cb) { other.pwd(nullptr, cb); }).outcome, FtpOutcome::NotConnected);
    EXPECT_TRUE(op([&](auto cb) { other.quit(nullptr, cb); }).ok());
    EXPECT_EQ(other.control_state(), QAbstractSocket::UnconnectedState);

    FtpSession nowhere;
    const ClosedTcpPort closed;
    ASSERT_NE(closed.port(), 0);
    const FtpResult lost =
        op([&](auto cb) { nowhere.login(QStringLiteral("127.0.0.1"), closed.port(), QStringLiteral("u"), QStringLiteral("p"), nullptr, cb); });
    // A connection that never came up is reported like one that broke, with the socket's own error
    // text filled in.
    EXPECT_EQ(lost.outcome, FtpOutcome::ConnectionLost);
    EXPECT_FALSE(lost.socket_error.isEmpty());
}

TEST_F(FtpSessionTest, FoldersRenameAndDelete)
{
    const FtpResult here = op([&](auto cb) { session.pwd(nullptr, cb); });
    ASSERT_TRUE(here.ok());
    // Just the end is compared, since what comes before the work folder depends on the server.
    EXPECT_TRUE(here.path.endsWith(QLatin1Char('/') + work)) << here.path.toStdString();

    EXPECT_EQ(op([&](auto cb) { session.mkd(QStringLiteral("sub"), nullptr, cb); }).code, 257);
    ASSERT_TRUE(op([&](auto cb) { session.cwd(QStringLiteral("sub"), nullptr, cb); }).ok());
    EXPECT_TRUE(op([&](auto cb) { session.pwd(nullptr, cb); }).path.endsWith(QStringLiteral("/sub")));
    // The upload lands in "sub", the current folder, and is what makes the later rmd fail.
    ASSERT_TRUE(stor(local_file(QStringLiteral("inner.dat"), "x"), QStringLiteral("inner.dat")).ok());
    ASSERT_TRUE(op([&](auto cb) { session.cwd(QStringLiteral(".."), nullptr, cb); }).ok());
    EXPECT_EQ(op([&](auto cb) { session.pwd(nullptr, cb); }).path, here.path);
    EXPECT_EQ(op([&](auto cb) { session.cwd(QStringLiteral("missing"), nullptr, cb); }).outcome, FtpOutcome::Refused);

    // A folder with a file in it is not removed.
    const FtpResult full = op([&](auto cb) { session.rmd(QStringLiteral("sub"), nullptr, cb); });
    EXPECT_EQ(full.outcome, FtpOutcome::Refused);
    EXPECT_EQ(full.code, 550);
    EXPECT_EQ(names(), QStringList{"[sub]"});

    ASSERT_TRUE(stor(local_file(QStringLiteral("a.txt"), "abc"), QStringLiteral("a.txt")).ok());
    EXPECT_TRUE(op([&](auto cb) { session.rename(QStringLiteral("a.txt"), QStringLiteral("b.txt"), nullptr, cb); }).ok());
    EXPECT_TRUE(op([&](auto cb) { session.rename(QStringLiteral("sub"), QStringLiteral("sub2"), nullptr, cb); }).ok());
    const FtpResult missing = op([&](auto cb) { session.rename(QStringLiteral("nope"), QStringLiteral("x"), nullptr, cb); });
    EXPECT_EQ(missing.outcome, FtpOutcome::Refused);
    // Servers may choose different codes for a missing name, so just the class of the reply is
    // checked: 5 for a permanent refusal.
    EXPECT_EQ(missing.code / 100, 5);
    EXPECT_EQ(names(), (QStringList{"[sub2]", "b.txt"}));

    EXPECT_TRUE(op([&](auto cb) { session.dele(QStringLiteral("b.txt"), nullptr, cb); }).ok());
    EXPECT_EQ(op([&](auto cb) { session.dele(QStringLiteral("b.txt"), nullptr, cb); }).outcome, FtpOutcome::Refused);
    // A name with a line end gets its own outcome, InvalidName, distinct from Refused, which
    // stands for the server's own no.
    EXPECT_EQ(op([&](auto cb) { session.cwd(QStringLiteral("x\r\nDELE sub2"), nullptr, cb); }).outcome, FtpOutcome::InvalidName);
    EXPECT_EQ(names(), QStringList{"[sub2]"});
    // The session stays in step after every refusal.
    EXPECT_TRUE(op([&](auto cb) { session.pwd(nullptr, cb); }).ok());
}

TEST_F(FtpSessionTest, UploadAndDownloadComeBackWhole)
{
    QList<qint64> progress;
    QObject::connect(&session, &FtpSession::transfer_progress, &session, [&](qint64 done, qint64) { progress << done; });
    // The sizes sit around the 1024-byte block: nothing, less than one block, exactly one, two and
    // a remainder, and 1024 full ones.
    for (const qint64 n : {qint64(0), qint64(1), qint64(1024), qint64(2500), qint64(1024 * 1024)}) {
        SCOPED_TRACE(n);
        const QByteArray bytes = random_bytes(n);
        const QString name = QStringLiteral("f%1.bin").arg(n);
        progress.clear();
        const FtpResult up = stor(local_file(name, bytes), name);
        ASSERT_TRUE(up.ok()) << ftp_result_text(up).toStdString();
        EXPECT_EQ(up.code / 100, 2);
        EXPECT_EQ(up.bytes, n);
        EXPECT_EQ(progress, expected_blocks(n));

        const FtpListing l = listing();
        const auto row = std::find_if(l.rows.begin(), l.rows.end(), [&](const FtpRow& r) { return r.name == name; });
        // Fatal, because row is dereferenced below, also for the size handed to the download.
        ASSERT_NE(row, l.rows.end());
        EXPECT_EQ(row->size, n);

        // Drops the upload's entries, or the download would be compared with both runs together.
        progress.clear();
        // A name of its own keeps the uploaded source out of the way; downloading onto it would
        // pass even if nothing had been written.
        const QString back = local.filePath(QStringLiteral("back-") + name);
        const FtpResult down = op([&](auto cb) { session.FTP_RETR_File(name, row->size, back, nullptr, cb); });
        ASSERT_TRUE(down.ok()) << ftp_result_text(down).toStdString();
        EXPECT_EQ(sha256(read_file_bytes(back)), sha256(bytes));
        EXPECT_EQ(QFileInfo(back).size(), n);
        EXPECT_EQ(progress, expected_blocks(n)); // the download's blocks
    }
}

// A download the server refuses must neither empty nor replace the local file, and must leave no
// second file beside it.
TEST_F(FtpSessionTest, RefusedDownloadLeavesTheLocalFile)
{
    const QString path = local_file(QStringLiteral("keep.dat"), "old contents");
    const FtpResult r = op([&](auto cb) { session.FTP_RETR_File(QStringLiteral("missing.dat"), 100, path, nullptr, cb); });
    EXPECT_EQ(r.outcome, FtpOutcome::Refused);
    EXPECT_EQ(r.code / 100, 5);
    EXPECT_EQ(read_file_bytes(path), QByteArray("old contents"));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{"keep.dat"});

    // A local file that cannot be read is refused before anything is sent.
    const FtpResult unreadable = stor(local.filePath(QStringLiteral("absent.dat")), QStringLiteral("absent.dat"));
    EXPECT_EQ(unreadable.outcome, FtpOutcome::LocalFileError);
    // The empty listing shows that the failed upload created no file on the server, not even an
    // empty one.
    EXPECT_TRUE(names().isEmpty());
}

#include "ftp_test_support.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_upload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvl;
using namespace kvl::test;

namespace {

constexpr int kShortLimitMs = 400;

const QByteArray kListing = "-rw-r--r-- 1 u g 5 Jan 05 12:30 a.dat\r\n-rw-r--r-- 1 u g 7 Jan 05 12:30 ../../x\r\n";

// A session against the scripted stand-in.
class FtpHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(local.isValid());
    }

    FtpResult op(const std::function<void(FtpSession::Callback)>& start, int timeout_ms = 8000)
    {
        return run_op(start, timeout_ms);
    }

    FtpResult login(FtpSession& s, FtpStandIn& at)
    {
        return op([&](auto cb) {
            s.login(QStringLiteral("127.0.0.1"), at.port(), QStringLiteral("u"), QStringLiteral("p"), nullptr, cb);
        });
    }
    FtpResult login() { return login(session, server); }

    static bool sent(const FtpStandIn& at, const QByteArray& prefix)
    {
        return std::any_of(at.lines.begin(), at.lines.end(), [&](const QByteArray& l) { return l.startsWith(prefix); });
    }

    QString local_file(const QString& name, const QByteArray& bytes)
    {
        const QString path = local.filePath(name);
        EXPECT_TRUE(write_file_bytes(path, bytes));
        return path;
    }

    FtpStandIn server;
    FtpSession session;
    QTemporaryDir local;
};

// A stand-in handler for LIST and RETR: 150, the bytes on the data connection, close, 226.
void serve_data(FtpStandIn& s, const QByteArray& bytes, const QByteArray& final_reply = "226 done\r\n")
{
    s.reply("150 here it comes\r\n");
    s.when_data([&s, bytes, final_reply](QTcpSocket* d) {
        d->write(bytes);
        d->disconnectFromHost();
        QObject::connect(d, &QTcpSocket::disconnected, &s, [&s, final_reply] { s.reply(final_reply); });
        if (d->state() == QAbstractSocket::UnconnectedState) s.reply(final_reply);
    });
}

} // namespace

// Replies split at every byte and multi-line replies; the password never reaches the log.
TEST_F(FtpHostileTest, RepliesByteByByteAndMultiLine)
{
    server.bytewise = true;
    server.greeting = "220-Welcome\r\n220-to the stand-in\r\n220 ready\r\n";
    QStringList log;
    QObject::connect(&session, &FtpSession::log_entry, [&](const QString& e) { log << e; });
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "PWD") s.reply("257-\"/dir\" is current\r\n257 end\r\n");
    };
    ASSERT_TRUE(login().ok());
    const FtpResult pwd = op([&](auto cb) { session.pwd(nullptr, cb); });
    EXPECT_TRUE(pwd.ok());
    EXPECT_EQ(pwd.path, QStringLiteral("/dir"));
    EXPECT_TRUE(log.contains(QStringLiteral("220-Welcome\r\n220-to the stand-in\r\n220 ready")));
    EXPECT_TRUE(log.contains(QStringLiteral("Connecting...")));
    for (const QString& e : log) EXPECT_FALSE(e.contains(QStringLiteral("PASS"))) << e.toStdString();
}

// Whatever final reply comes ends the wait for it.
TEST_F(FtpHostileTest, AnyFinalReplyEndsTheLogin)
{
    struct Case {
        const char* what;
        QByteArray greeting, user_reply, pass_reply;
        FtpOutcome outcome;
        bool pass_sent;
    };
    const Case cases[] = {
        {"230 to USER", "220 hi\r\n", "230 no password needed\r\n", "", FtpOutcome::Done, false},
        {"530 to USER", "220 hi\r\n", "530 not you\r\n", "", FtpOutcome::LoginRefused, false},
        {"530 to PASS", "220 hi\r\n", "331 pw\r\n", "530 wrong\r\n", FtpOutcome::LoginRefused, true},
        {"332 to PASS", "220 hi\r\n", "331 pw\r\n", "332 account\r\n", FtpOutcome::Refused, true},
        {"421 greeting", "421 too many users\r\n", "", "", FtpOutcome::Refused, false},
        {"120 then 220", "120 wait a moment\r\n220 now\r\n", "331 pw\r\n", "230 in\r\n", FtpOutcome::Done, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpStandIn s;
        ASSERT_TRUE(s.listen());
        s.greeting = c.greeting;
        s.standard_login = false;
        s.on_line = [&c](FtpStandIn& si, const QByteArray& line) {
            if (line.startsWith("USER ")) si.reply(c.user_reply);
            if (line.startsWith("PASS ")) si.reply(c.pass_reply);
            if (line == "TYPE I") si.reply("200 ok\r\n");
        };
        FtpSession f;
        const FtpResult r = login(f, s);
        EXPECT_EQ(r.outcome, c.outcome) << ftp_result_text(r).toStdString();
        EXPECT_EQ(sent(s, "PASS "), c.pass_sent);
        EXPECT_EQ(f.logged_in(), c.outcome == FtpOutcome::Done);
    }
}

// 150 and 226 in one piece, before or after the data; the listing is whole either way.
TEST_F(FtpHostileTest, CoalescedTransferReplies)
{
    for (const bool replies_first : {true, false}) {
        SCOPED_TRACE(replies_first);
        FtpStandIn s;
        ASSERT_TRUE(s.listen());
        s.on_line = [replies_first](FtpStandIn& si, const QByteArray& line) {
            if (line == "PASV") si.answer_pasv();
            if (line != "LIST") return;
            if (replies_first) si.reply("150 ok\r\n226 done\r\n");
            si.when_data([&si, replies_first](QTcpSocket* d) {
                d->write(QByteArray(3000, 'x') + "\r\n-rw-r--r-- 1 u g 5 Jan 05 12:30 a.dat\r\n");
                d->disconnectFromHost();
                if (!replies_first) QTimer::singleShot(50, &si, [&si] { si.reply("150 ok\r\n226 done\r\n"); });
            });
        };
        FtpSession f;
        ASSERT_TRUE(login(f, s).ok());
        const FtpResult r = op([&](auto cb) { f.list(nullptr, cb); });
        ASSERT_TRUE(r.ok()) << ftp_result_text(r).toStdString();
        EXPECT_TRUE(r.listing.endsWith("a.dat\r\n"));
        EXPECT_EQ(r.listing.size(), 3000 + 2 + 39);
        EXPECT_TRUE(op([&](auto cb) { f.list(nullptr, cb); }).ok()); // still in step
    }
}

TEST_F(FtpHostileTest, RenameStopsAtTheFirstRefusal)
{
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "RNFR gone") s.reply("550 no such file\r\n");
        if (line == "RNFR here") s.reply("350 ready for RNTO\r\n");
        if (line.startsWith("RNTO")) s.reply("503 bad sequence of commands\r\n");
    };
    ASSERT_TRUE(login().ok());
    const FtpResult refused = op([&](auto cb) { session.rename(QStringLiteral("gone"), QStringLiteral("x"), nullptr, cb); });
    EXPECT_EQ(refused.outcome, FtpOutcome::Refused);
    EXPECT_EQ(refused.code, 550);
    EXPECT_FALSE(sent(server, "RNTO"));
    const FtpResult late = op([&](auto cb) { session.rename(QStringLiteral("here"), QStringLiteral("x"), nullptr, cb); });
    EXPECT_EQ(late.outcome, FtpOutcome::Refused);
    EXPECT_EQ(late.code, 503);
    EXPECT_TRUE(sent(server, "RNTO x"));
}

// A refused file is that file's result; the next one goes. Only confirmed files give dates.
TEST_F(FtpHostileTest, RefusedStorThenTheNextFile)
{
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line == "STOR A.DAT") s.reply("550 not allowed\r\n");
        if (line == "STOR B.DAT") {
            s.reply("150 send it\r\n");
            s.when_data([&s](QTcpSocket* d) {
                QObject::connect(d, &QTcpSocket::disconnected, &s, [&s] { s.reply("226 stored\r\n"); });
            });
        }
    };
    ASSERT_TRUE(login().ok());
    FtpBatchUpload batch(session);
    bool finished = false;
    QObject::connect(&batch, &FtpBatchUpload::finished, [&] { finished = true; });
    const QByteArray b = random_bytes(5000);
    batch.start({{local_file("a", "aaa"), "A.DAT", "2024-01-01/10:00"},
                 {local_file("b", b), "B.DAT", "2024-01-02/10:00"},
                 {local_file("c", "ccc"), "b.dat", "2024-01-03/10:00"}});
    ASSERT_TRUE(wait_until([&] { return finished; }, 8000));
    EXPECT_EQ(batch.end(), FtpBatchUpload::End::Completed);
    ASSERT_EQ(batch.results().size(), 3);
    EXPECT_EQ(batch.results()[0].outcome, FtpOutcome::Refused);
    EXPECT_EQ(batch.results()[0].code, 550);
    EXPECT_TRUE(batch.results()[1].ok());
    // The third would replace the second on a server that ignores case.
    EXPECT_EQ(batch.results()[2].outcome, FtpOutcome::NameClash);
    EXPECT_EQ(server.data_received, b);
    EXPECT_EQ(batch.confirmed_dates(), QStringList{"2024-01-02/10:00"});
    EXPECT_FALSE(sent(server, "STOR b.dat"));
}

// The data connection goes to the control connection's peer, not the host a 227 names.
TEST_F(FtpHostileTest, ForeignPassiveHostIsNotContacted)
{
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv("10,1,2,3");
        if (line == "LIST") serve_data(s, kListing);
    };
    ASSERT_TRUE(login().ok());
    const FtpResult r = op([&](auto cb) { session.list(nullptr, cb); });
    ASSERT_TRUE(r.ok()) << ftp_result_text(r).toStdString();
    EXPECT_EQ(r.listing, kListing);
}

TEST_F(FtpHostileTest, MalformedPassiveRepliesAreRefusals)
{
    const QByteArray replies[] = {"227 Entering Passive Mode 127,0,0,1,4,1\r\n", "227 (127,0,0,1,4)\r\n",
                                  "227 (127,0,0,1,four,1)\r\n", "227 (127,0,0,1,300,1)\r\n", "227 (127,0,0,1,0,0)\r\n",
                                  "227 (127,0,0,1,4,1\r\n", "200 no passive here\r\n"};
    QByteArray next;
    server.on_line = [&next](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.reply(next);
        if (line == "PWD") s.reply("257 \"/\"\r\n");
    };
    ASSERT_TRUE(login().ok());
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        next = reply;
        const FtpResult r = op([&](auto cb) { session.list(nullptr, cb); });
        EXPECT_EQ(r.outcome, FtpOutcome::Refused);
        EXPECT_FALSE(server.data());
        EXPECT_FALSE(sent(server, "LIST"));
        EXPECT_TRUE(op([&](auto cb) { session.pwd(nullptr, cb); }).ok());
    }
}

// A download completes on the data connection's close and 226, whatever size was listed;
// a refused or cut one leaves the local file as it was.
TEST_F(FtpHostileTest, DownloadsEndOnCloseAndConfirmation)
{
    const QByteArray hundred = random_bytes(100);
    server.on_line = [&hundred](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line == "RETR short") serve_data(s, hundred);
        if (line == "RETR refused") s.reply("550 no such file\r\n");
        if (line == "RETR cut") {
            s.reply("150 here\r\n");
            s.when_data([&s](QTcpSocket* d) {
                d->write(QByteArray(700, 'c'));
                d->flush();
                d->abort();
                QTimer::singleShot(50, &s, [&s] { s.reply("426 connection closed; transfer aborted\r\n"); });
            });
        }
        if (line == "RETR empty") serve_data(s, {});
    };
    ASSERT_TRUE(login().ok());
    int aborted_replies = 0;
    QObject::connect(&session, &FtpSession::connection_aborted_reply, [&](int code, const QString&) {
        EXPECT_EQ(code, 426);
        ++aborted_replies;
    });

    const QString shorter = local.filePath(QStringLiteral("short"));
    const FtpResult s = op([&](auto cb) { session.FTP_RETR_File(QStringLiteral("short"), 5000, shorter, nullptr, cb); });
    // Where it stopped, should it not end: the data connection's state and what the stand-in read.
    EXPECT_TRUE(s.ok()) << ftp_result_text(s).toStdString() << "; data connection " << int(session.data_state())
                        << ", the stand-in read: " << server.lines.join(" | ").toStdString()
                        << (server.data_closed ? ", its data connection ended" : "");
    EXPECT_EQ(read_file_bytes(shorter), hundred);

    const QString kept = local_file(QStringLiteral("kept"), "old");
    for (const char* name : {"refused", "cut"}) {
        SCOPED_TRACE(name);
        const FtpResult r = op([&](auto cb) { session.FTP_RETR_File(QString::fromLatin1(name), 700, kept, nullptr, cb); });
        EXPECT_EQ(r.outcome, FtpOutcome::Refused) << ftp_result_text(r).toStdString();
        EXPECT_EQ(read_file_bytes(kept), QByteArray("old"));
    }
    EXPECT_EQ(aborted_replies, 1);

    const QString empty = local.filePath(QStringLiteral("empty"));
    EXPECT_TRUE(op([&](auto cb) { session.FTP_RETR_File(QStringLiteral("empty"), 0, empty, nullptr, cb); }).ok());
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), (QStringList{"empty", "kept", "short"}));
}

// Every wait ends at the time limit when the server falls silent; the session is offline then.
TEST_F(FtpHostileTest, SilentServerMeetsTheTimeLimit)
{
    struct Case {
        const char* what;
        bool silent_greeting;
        QByteArray silent_on;
    };
    const Case cases[] = {
        {"no greeting", true, ""},
        {"no reply to PASS", false, "PASS"},
        {"no reply to LIST", false, "LIST"},
        {"no 226 after STOR", false, "STOR"},
        {"data never closes", false, "RETR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpStandIn s;
        ASSERT_TRUE(s.listen());
        if (c.silent_greeting) s.greeting.clear();
        s.standard_login = false;
        const QByteArray silent_on = c.silent_on;
        s.on_line = [silent_on](FtpStandIn& si, const QByteArray& line) {
            if (!silent_on.isEmpty() && line.startsWith(silent_on)) {
                if (silent_on == "STOR" || silent_on == "RETR") {
                    si.reply("150 go\r\n");
                    if (silent_on == "RETR") si.when_data([](QTcpSocket* d) { d->write("some bytes"); });
                }
                return;
            }
            if (!si.answer_login(line) && line == "PASV") si.answer_pasv();
        };
        FtpSession f;
        f.set_idle_limit_ms(kShortLimitMs);
        f.set_transfer_end_delay(0.1);
        QElapsedTimer clock;
        clock.start();
        FtpResult r = login(f, s);
        if (r.ok()) {
            if (silent_on == "LIST") r = op([&](auto cb) { f.list(nullptr, cb); });
            if (silent_on == "STOR") r = op([&](auto cb) { f.FTP_STOR_File(local_file("s", "data"), "s", nullptr, cb); });
            if (silent_on == "RETR") r = op([&](auto cb) { f.FTP_RETR_File("r", 10, local.filePath("r"), nullptr, cb); });
        }
        EXPECT_EQ(r.outcome, FtpOutcome::TimeLimit) << ftp_result_text(r).toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(f.logged_in());
        EXPECT_EQ(f.control_state(), QAbstractSocket::UnconnectedState);
        EXPECT_FALSE(QFileInfo::exists(local.filePath("r")));
    }
}

TEST_F(FtpHostileTest, DroppedControlConnection)
{
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line == "PWD") s.drop();
        if (line.startsWith("STOR")) {
            s.reply("150 go\r\n");
            s.when_data([&s](QTcpSocket*) { s.drop(); });
        }
    };
    ASSERT_TRUE(login().ok());
    const FtpResult pwd = op([&](auto cb) { session.pwd(nullptr, cb); });
    EXPECT_EQ(pwd.outcome, FtpOutcome::ConnectionLost);
    EXPECT_TRUE(pwd.socket_error.isEmpty()); // the server closed it: no socket error to show
    EXPECT_FALSE(session.logged_in());
    EXPECT_EQ(op([&](auto cb) { session.pwd(nullptr, cb); }).outcome, FtpOutcome::NotConnected);

    FtpStandIn again;
    ASSERT_TRUE(again.listen());
    again.on_line = server.on_line;
    ASSERT_TRUE(login(session, again).ok());
    const FtpResult stor = op([&](auto cb) { session.FTP_STOR_File(local_file("big", random_bytes(4 << 20)), "big", nullptr, cb); });
    EXPECT_EQ(stor.outcome, FtpOutcome::ConnectionLost) << ftp_result_text(stor).toStdString();
}

// cancel() ends every wait at once; later operations are cancelled until the next login.
TEST_F(FtpHostileTest, CancelInEveryWait)
{
    const char* const waits[] = {"connect", "greeting", "USER", "PASS", "TYPE", "PASV", "LIST", "STOR", "PWD"};
    for (const char* wait : waits) {
        SCOPED_TRACE(wait);
        const QByteArray w(wait);
        FtpStandIn s;
        ASSERT_TRUE(s.listen());
        if (w == "greeting") s.greeting.clear();
        s.standard_login = false;
        s.on_line = [w](FtpStandIn& si, const QByteArray& line) {
            if (line.startsWith(w)) {
                if (w == "STOR") si.reply("150 go\r\n"); // then no 226 ever
                return;
            }
            if (!si.answer_login(line) && line == "PASV") si.answer_pasv();
        };
        FtpSession f;
        std::optional<FtpResult> result;
        auto done = [&](const FtpResult& r) { result = r; };
        const bool at_login = w == "connect" || w == "greeting" || w == "USER" || w == "PASS" || w == "TYPE";
        if (at_login) {
            f.login(QStringLiteral("127.0.0.1"), s.port(), QStringLiteral("u"), QStringLiteral("p"), nullptr, done);
        } else {
            ASSERT_TRUE(login(f, s).ok());
            if (w == "PASV" || w == "LIST") f.list(nullptr, done);
            if (w == "STOR") f.FTP_STOR_File(local_file("c", random_bytes(3000)), "c", nullptr, done);
            if (w == "PWD") f.pwd(nullptr, done);
        }
        if (w == "greeting") {
            ASSERT_TRUE(wait_until([&] { return f.control_state() == QAbstractSocket::ConnectedState; }));
        } else if (w != "connect") {
            ASSERT_TRUE(wait_until([&] { return sent(s, w) && (w != "STOR" || s.data_closed); }, 5000));
        }
        f.cancel();
        ASSERT_TRUE(wait_until([&] { return result.has_value(); }, 1000));
        EXPECT_EQ(result->outcome, FtpOutcome::Cancelled);
        EXPECT_TRUE(f.cancelled());
        EXPECT_FALSE(f.busy());
        if (!at_login) {
            EXPECT_EQ(op([&](auto cb) { f.pwd(nullptr, cb); }).outcome, FtpOutcome::Cancelled);
            EXPECT_TRUE(op([&](auto cb) { f.quit(nullptr, cb); }).ok());
            EXPECT_EQ(f.control_state(), QAbstractSocket::UnconnectedState);
        }
    }
}

// stop_after_current finishes the file under way; cancel ends the batch at once.
TEST_F(FtpHostileTest, BatchStopsAfterTheCurrentFileOrAtOnce)
{
    bool hold = false;
    server.on_line = [&hold](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (!line.startsWith("STOR")) return;
        s.reply("150 send it\r\n");
        s.when_data([&s, &hold](QTcpSocket* d) {
            QObject::connect(d, &QTcpSocket::disconnected, &s, [&s, &hold] {
                if (!hold) s.reply("226 stored\r\n");
            });
        });
    };
    ASSERT_TRUE(login().ok());
    const QList<FtpUploadItem> items{{local_file("1", "one"), "1", "d1"}, {local_file("2", "two"), "2", "d2"}, {local_file("3", "3"), "3", "d3"}};

    FtpBatchUpload batch(session);
    int finished = 0;
    QObject::connect(&batch, &FtpBatchUpload::finished, [&] { ++finished; });
    QObject::connect(&batch, &FtpBatchUpload::file_started, [&](int index) {
        if (index == 0) batch.stop_after_current();
    });
    batch.start(items);
    ASSERT_TRUE(wait_until([&] { return finished == 1; }, 8000));
    EXPECT_EQ(batch.end(), FtpBatchUpload::End::Stopped);
    ASSERT_EQ(batch.results().size(), 1);
    EXPECT_TRUE(batch.results()[0].ok());
    EXPECT_EQ(batch.confirmed_dates(), QStringList{"d1"});
    EXPECT_FALSE(sent(server, "STOR 2"));

    // No 226 comes for the next file: cancel ends the batch without waiting.
    hold = true;
    FtpBatchUpload second(session);
    QObject::connect(&second, &FtpBatchUpload::finished, [&] { ++finished; });
    second.start(items);
    ASSERT_TRUE(wait_until([&] { return server.data_closed && sent(server, "STOR 1"); }, 8000));
    second.cancel();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(second.end(), FtpBatchUpload::End::Cancelled);
    EXPECT_TRUE(second.confirmed_dates().isEmpty());
    EXPECT_TRUE(session.cancelled());
    EXPECT_FALSE(session.busy());
    wait_until([] { return false; }, 50); // a late callback changes nothing
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(second.results().isEmpty());
}

TEST(FtpSettings, TimeLimitFromTheSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KVL_Studio.INI"));
    EXPECT_EQ(ftp_idle_limit_ms(ini), 30000);
    ASSERT_TRUE(write_file_bytes(ini, "[FTP_OPTIONS]\r\nTimeLimit=2.5\r\n"));
    EXPECT_EQ(ftp_idle_limit_ms(ini), 2500);
    ASSERT_TRUE(write_file_bytes(ini, "[FTP_OPTIONS]\r\nTimeLimit=0\r\n"));
    EXPECT_EQ(ftp_idle_limit_ms(ini), 30000);
}

// The time limit is above 0 ms whatever the file holds: a number giving less than 1 ms, none, 0, a
// negative one or a day and more give the 30 s; from 1 ms up to just below a day it is taken.
TEST(FtpGuardsSettings, TheTimeLimitIsAtLeastOneMillisecond)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KVL_Studio.INI"));
    const struct {
        const char* value;
        int ms;
    } cases[] = {
        {"0.0004", 30000}, {"0.0009", 30000}, {"0.001", 1}, {"0.0015", 1}, {"2.5", 2500}, {"0", 30000},
        {"-1", 30000},     {"abc", 30000},    {"86399.999", 86399999},       {"86400", 30000},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file_bytes(ini, QByteArray("[FTP_OPTIONS]\r\nTimeLimit=") + c.value + "\r\n"));
        EXPECT_EQ(ftp_idle_limit_ms(ini), c.ms) << c.value;
    }
}

namespace {
// Failure branches of the session that only a hostile or broken peer reaches.
class FtpGuardsHostile : public FtpHostileTest {
};
} // namespace

// A download that cannot be renamed into place is a local file error: nothing is left behind.
TEST_F(FtpGuardsHostile, DownloadThatCannotBeRenamedIsALocalFileError)
{
    const QString target = local.filePath(QStringLiteral("blocked.dat"));
    const QByteArray bytes = random_bytes(3000);
    server.on_line = [&](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line != "RETR blocked.dat") return;
        // The local name is taken by a folder while the bytes come.
        ASSERT_TRUE(QDir().mkdir(target));
        serve_data(s, bytes);
    };
    ASSERT_TRUE(login().ok());
    const FtpResult r = op([&](auto cb) { session.FTP_RETR_File(QStringLiteral("blocked.dat"), 3000, target, nullptr, cb); });
    EXPECT_EQ(r.outcome, FtpOutcome::LocalFileError) << ftp_result_text(r).toStdString();
    EXPECT_TRUE(r.detail.startsWith(target)) << r.detail.toStdString();
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QDir(target).isEmpty());
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("blocked.dat")});
}

namespace {

// The stand-in's data connection stops reading: the sender fills the sockets' buffers.
void read_nothing(QTcpSocket* d)
{
    QObject::disconnect(d, &QTcpSocket::readyRead, nullptr, nullptr);
    d->setReadBufferSize(1);
}

// What the loopback sockets take from an upload before the sender has to wait: the bytes sent
// to a server that reads nothing when the progress stops.
qint64 loopback_socket_room(const QString& file)
{
    FtpStandIn s;
    if (!s.listen()) return -1;
    s.on_line = [](FtpStandIn& si, const QByteArray& line) {
        if (line == "PASV") si.answer_pasv();
        if (!line.startsWith("STOR")) return;
        si.reply("150 send it\r\n");
        si.when_data(read_nothing);
    };
    FtpSession f;
    bool in = false;
    f.login(QStringLiteral("127.0.0.1"), s.port(), QStringLiteral("u"), QStringLiteral("p"), nullptr,
            [&](const FtpResult& r) { in = r.ok(); });
    if (!wait_until([&] { return in; }, 5000)) return -1;
    qint64 sent = 0;
    QElapsedTimer still;
    still.start();
    QObject::connect(&f, &FtpSession::transfer_progress, [&](qint64 done, qint64) {
        sent = done;
        still.restart();
    });
    f.FTP_STOR_File(file, QStringLiteral("probe"), nullptr, [](const FtpResult&) {});
    wait_until([&] { return sent > 0 && still.elapsed() > 300; }, 10000);
    f.cancel();
    return sent;
}

} // namespace

// A server that ends the data connection unread and answers 226 did not get the whole file,
// whether its 226 or its close is seen first.
TEST_F(FtpGuardsHostile, UploadTheServerCutShortIsALostConnection)
{
    const qint64 room = loopback_socket_room(local_file(QStringLiteral("probe"), QByteArray(32 << 20, 'p')));
    ASSERT_GT(room, 0);
    // Half a megabyte more than the sockets take: the session holds the rest, every byte of the
    // file handed over, when the server ends the connection.
    const QByteArray bytes = random_bytes(room + 512 * 1024);
    const QString file = local_file(QStringLiteral("cut"), bytes);
    for (const bool reply_first : {true, false}) {
        SCOPED_TRACE(reply_first ? "226, then the close" : "the close, then 226");
        FtpStandIn s;
        ASSERT_TRUE(s.listen());
        FtpSession f;
        s.on_line = [&f, reply_first](FtpStandIn& si, const QByteArray& line) {
            if (line == "PASV") si.answer_pasv();
            if (!line.startsWith("STOR")) return;
            si.reply("150 send it\r\n");
            si.when_data([&si, &f, reply_first](QTcpSocket* d) {
                read_nothing(d); // the sockets fill, then the server ends the connection
                QTimer::singleShot(300, &si, [&si, &f, d, reply_first] {
                    if (reply_first) si.reply("226 stored\r\n");
                    d->abort();
                    if (!reply_first) {
                        wait_until([&f] { return f.data_state() == QAbstractSocket::UnconnectedState; }, 5000);
                        si.reply("226 stored\r\n");
                    }
                });
            });
        };
        ASSERT_TRUE(login(f, s).ok());
        const FtpResult r = op([&](auto cb) { f.FTP_STOR_File(file, "cut", nullptr, cb); });
        EXPECT_EQ(r.outcome, FtpOutcome::ConnectionLost) << ftp_result_text(r).toStdString();
        EXPECT_EQ(r.detail, QStringLiteral("die Datenverbindung endete, bevor die ganze Datei gesendet war"));
        EXPECT_LT(r.bytes, bytes.size());
    }
}

// A listing that does not end is cut at the session's limit: the listing fails as too long, its
// bytes are dropped and the session serves the next command.
TEST_F(FtpGuardsHostile, AListingWithoutEndStopsAtTheLimitAndTheSessionGoesOn)
{
    // Half as much again as the limit, then the connection stays open without a final reply.
    const qint64 stream = FtpSession::kMaxListing * 3 / 2;
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += "-rw-r--r-- 1 u g 5 Jan 05 12:30 a.dat\r\n";
    // Shared with the data connection, which the stand-in keeps past this test's locals.
    const auto written = std::make_shared<qint64>(0);
    server.on_line = [block, written, stream](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line == "PWD") s.reply("257 \"/\"\r\n");
        if (line != "LIST") return;
        s.reply("150 here it comes\r\n");
        s.when_data([&s, block, written, stream](QTcpSocket* d) {
            const auto more = [d, block, written, stream] {
                while (*written < stream && d->state() == QAbstractSocket::ConnectedState && d->bytesToWrite() < 1024 * 1024)
                    *written += d->write(block);
            };
            QObject::connect(d, &QTcpSocket::bytesWritten, d, more);
            QObject::connect(d, &QTcpSocket::disconnected, &s, [&s] { s.reply("426 transfer aborted\r\n"); });
            more();
        });
    };
    ASSERT_TRUE(login().ok());
    const FtpResult r = op([&](auto cb) { session.list(nullptr, cb); }, 20000);
    EXPECT_EQ(r.outcome, FtpOutcome::Refused) << ftp_result_text(r).toStdString();
    EXPECT_EQ(r.detail, QStringLiteral("das Verzeichnis ist zu lang"));
    EXPECT_LT(*written, stream) << "the session read on past its limit";
    EXPECT_TRUE(session.logged_in());
    const FtpResult pwd = op([&](auto cb) { session.pwd(nullptr, cb); });
    EXPECT_TRUE(pwd.ok()) << ftp_result_text(pwd).toStdString();
    EXPECT_EQ(pwd.path, QStringLiteral("/"));
}

// A file that loses its tail while it is uploaded ends the upload as a local file error; the
// session does not wait for bytes the file no longer has, and goes on.
TEST_F(FtpGuardsHostile, AFileThatShrinksDuringItsUploadIsALocalFileError)
{
    const qint64 room = loopback_socket_room(local_file(QStringLiteral("probe"), QByteArray(32 << 20, 'p')));
    ASSERT_GT(room, 0);
    const QString file = local_file(QStringLiteral("shrinks"), QByteArray(room + 4 * 1024 * 1024, 's'));
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line == "PWD") s.reply("257 \"/\"\r\n");
        if (!line.startsWith("STOR")) return;
        s.reply("150 send it\r\n");
        s.when_data([&s](QTcpSocket* d) {
            read_nothing(d); // the sockets fill while the file shrinks
            QObject::connect(d, &QTcpSocket::disconnected, &s, [&s] { s.reply("426 transfer aborted\r\n"); });
        });
    };
    ASSERT_TRUE(login().ok());
    qint64 sent = 0;
    QElapsedTimer still;
    still.start();
    const ScopedConnection progress =
        QObject::connect(&session, &FtpSession::transfer_progress, [&](qint64 done, qint64) {
            sent = done;
            still.restart();
        });
    std::optional<FtpResult> result;
    session.FTP_STOR_File(file, QStringLiteral("shrinks"), nullptr, [&](const FtpResult& r) { result = r; });
    ASSERT_TRUE(wait_until([&] { return sent > 0 && still.elapsed() > 300; }, 10000));
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(QFile::resize(file, 1024));
    // The server reads again: the session hands over the next piece, which is no longer there.
    QTcpSocket* d = server.data();
    ASSERT_NE(d, nullptr);
    d->setReadBufferSize(0);
    QObject::connect(d, &QTcpSocket::readyRead, d, [d] { d->readAll(); });
    d->readAll();
    ASSERT_TRUE(wait_until([&] { return result.has_value(); }, 20000)) << "the upload did not end";
    EXPECT_EQ(result->outcome, FtpOutcome::LocalFileError) << ftp_result_text(*result).toStdString();
    EXPECT_EQ(result->detail, file + QStringLiteral(": nicht lesbar (die Datei ist kürzer geworden)"));
    const FtpResult pwd = op([&](auto cb) { session.pwd(nullptr, cb); });
    EXPECT_TRUE(pwd.ok()) << ftp_result_text(pwd).toStdString();
}

// A reply line beyond the limit ends the session, however it arrives.
TEST_F(FtpGuardsHostile, OverLongGreetingIsALostConnection)
{
    server.greeting = "220 " + QByteArray(17 * 1024, 'x') + "\r\n";
    const FtpResult r = login();
    EXPECT_EQ(r.outcome, FtpOutcome::ConnectionLost) << ftp_result_text(r).toStdString();
    EXPECT_EQ(r.detail, QStringLiteral("die Antwort des Servers ist zu lang"));
    EXPECT_FALSE(session.logged_in());
    EXPECT_FALSE(sent(server, "USER"));
}

// A lone CR in a name would end the command early on servers that take CR as a line end:
// every command with a name refuses it and sends nothing.
TEST_F(FtpGuardsHostile, NamesWithALoneCarriageReturnAreRefused)
{
    server.on_line = [](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        else if (line.startsWith("RNFR")) s.reply("350 ready\r\n");
        else s.reply("250 ok\r\n");
    };
    ASSERT_TRUE(login().ok());
    const qsizetype after_login = server.lines.size();
    const QString bad = QStringLiteral("x\rDELE y");
    const QString file = local_file(QStringLiteral("up"), "data");
    const struct {
        const char* what;
        std::function<void(FtpSession::Callback)> start;
    } cases[] = {
        {"cwd", [&](auto cb) { session.cwd(bad, nullptr, cb); }},
        {"mkd", [&](auto cb) { session.mkd(bad, nullptr, cb); }},
        {"rmd", [&](auto cb) { session.rmd(bad, nullptr, cb); }},
        {"dele", [&](auto cb) { session.dele(bad, nullptr, cb); }},
        {"rename from", [&](auto cb) { session.rename(bad, QStringLiteral("ok"), nullptr, cb); }},
        {"rename to", [&](auto cb) { session.rename(QStringLiteral("ok"), bad, nullptr, cb); }},
        {"stor", [&](auto cb) { session.FTP_STOR_File(file, bad, nullptr, cb); }},
        {"retr", [&](auto cb) { session.FTP_RETR_File(bad, 4, local.filePath(QStringLiteral("down")), nullptr, cb); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FtpResult r = op(c.start);
        EXPECT_EQ(r.outcome, FtpOutcome::InvalidName) << ftp_result_text(r).toStdString();
    }
    // A command that goes through after them: had any of them been sent, it would show here.
    EXPECT_TRUE(op([&](auto cb) { session.cwd(QStringLiteral("fine"), nullptr, cb); }).ok());
    EXPECT_EQ(server.lines.mid(after_login), QList<QByteArray>{"CWD fine"});
    EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("down"))));
}

// An upload is done when the server confirmed it and ended its data connection: a server that
// answers 226 but resets the connection with the bytes unread did not get the file, whether its
// 226 or its reset comes first; one that read everything and closed did, in either order.
TEST_F(FtpGuardsHostile, AnUploadIsDoneOnlyWhenTheServerReadItAndEndedTheConnection)
{
    const QByteArray bytes = random_bytes(100 * 1000);
    const QString file = local_file(QStringLiteral("up"), bytes);
    const struct {
        const char* what;
        bool reads; // the server reads the data, else it resets the connection unread
        bool reply_first;
        FtpOutcome outcome;
    } cases[] = {
        {"226, then a reset", false, true, FtpOutcome::ConnectionLost},
        {"a reset, then 226", false, false, FtpOutcome::ConnectionLost},
        {"read whole, 226, then the close", true, true, FtpOutcome::Done},
        {"read whole, the close, then 226", true, false, FtpOutcome::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpStandIn s;
        ASSERT_TRUE(s.listen());
        FtpSession f;
        // The reset comes once the system holds every byte of the file.
        QObject::connect(&f, &FtpSession::transfer_progress, &s, [&](qint64 done, qint64 total) {
            if (c.reads || done < total || !s.data()) return;
            QTimer::singleShot(0, &s, [&] {
                if (c.reply_first) s.reply("226 stored\r\n");
                s.data()->abort();
                if (!c.reply_first) {
                    wait_until([&f] { return f.data_state() == QAbstractSocket::UnconnectedState; }, 5000);
                    s.reply("226 stored\r\n");
                }
            });
        });
        s.on_line = [&](FtpStandIn& si, const QByteArray& line) {
            if (line == "PASV") si.answer_pasv();
            if (!line.startsWith("STOR")) return;
            si.reply("150 send it\r\n");
            si.when_data([&](QTcpSocket* d) {
                if (!c.reads) return read_nothing(d);
                if (c.reply_first)
                    QObject::connect(d, &QTcpSocket::readyRead, &si, [&si, &bytes] {
                        if (si.data_received.size() == bytes.size()) si.reply("226 stored\r\n");
                    });
                else
                    QObject::connect(d, &QTcpSocket::disconnected, &si, [&si] { si.reply("226 stored\r\n"); });
            });
        };
        ASSERT_TRUE(login(f, s).ok());
        const FtpResult r = op([&](auto cb) { f.FTP_STOR_File(file, "up", nullptr, cb); });
        EXPECT_EQ(r.outcome, c.outcome) << ftp_result_text(r).toStdString();
        EXPECT_EQ(r.code, 226);
        if (c.reads) {
            EXPECT_EQ(s.data_received, bytes);
            EXPECT_EQ(r.bytes, bytes.size());
        } else {
            EXPECT_EQ(r.detail, QStringLiteral("die Datenverbindung endete, bevor die ganze Datei gesendet war"));
            EXPECT_TRUE(r.socket_error.contains(QStringLiteral("10054"))) << r.socket_error.toStdString();
        }
    }
}

// Bytes the stand-in's system still holds for the client (sent, not yet acknowledged).
int unsent_bytes(QTcpSocket* d)
{
    int n = -1;
    ::ioctl(int(d->socketDescriptor()), SIOCOUTQ, &n);
    return n;
}

// A program started with its standard input closed gives descriptor 0 to the next socket: an
// upload whose data connection is descriptor 0 and is reset after 226 still failed.
// The standard input closed for a while: the next descriptor made is 0.
struct ClosedStdin {
    int saved = -1;
    void close() { saved = ::dup(0); ::close(0); }
    ~ClosedStdin() { if (saved >= 0) { ::dup2(saved, 0); ::close(saved); } }
};

bool descriptor_0_is_a_socket()
{
    char target[64] = {};
    return ::readlink("/proc/self/fd/0", target, sizeof target - 1) > 0 && QByteArray(target).startsWith("socket:");
}

TEST_F(FtpGuardsHostile, AnUploadResetIsSeenAlsoOnDescriptor0)
{
    const QByteArray bytes = random_bytes(100 * 1000);
    const QString file = local_file(QStringLiteral("up0"), bytes);
    ClosedStdin in;
    FtpStandIn s;
    ASSERT_TRUE(s.listen());
    FtpSession f;
    bool on_zero = false;
    QObject::connect(&f, &FtpSession::transfer_progress, &s, [&](qint64 done, qint64 total) {
        if (done < total || !s.data()) return;
        on_zero = descriptor_0_is_a_socket();
        QTimer::singleShot(0, &s, [&s] {
            s.reply("226 stored\r\n");
            s.data()->abort();
        });
    });
    s.on_line = [&](FtpStandIn& si, const QByteArray& line) {
        if (line == "PASV") {
            si.answer_pasv();
            in.close(); // the client's data connection, made on this reply, takes descriptor 0
        }
        if (!line.startsWith("STOR")) return;
        si.reply("150 send it\r\n");
        si.when_data(read_nothing);
    };
    ASSERT_TRUE(login(f, s).ok());
    const FtpResult r = op([&](auto cb) { f.FTP_STOR_File(file, "up", nullptr, cb); });
    EXPECT_TRUE(on_zero);
    EXPECT_EQ(r.outcome, FtpOutcome::ConnectionLost) << ftp_result_text(r).toStdString();
}

// The stand-in ends its data connection with a reset (no orderly close).
void reset_connection(QTcpSocket* d)
{
    const linger hard{1, 0};
    ::setsockopt(int(d->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    d->abort();
}

// A download or listing is whole only when the server closed its data connection: a reset
// before or after the 226 leaves no file and no listing; an orderly close in either order does.
// A download reset after every byte its listing named is whole; a listing has no such size.
TEST_F(FtpGuardsHostile, ADownloadOrListingCutByAResetIsAFailureWhateverTheReply)
{
    const QByteArray bytes = random_bytes(300 * 1000);
    const struct {
        const char* what;
        bool reset;
        bool reply_first;
        qsizetype sent; // bytes before the end
        FtpOutcome outcome;
    } cases[] = {
        {"226, then a reset", true, true, 100 * 1000, FtpOutcome::ConnectionLost},
        {"a reset, then 226", true, false, 100 * 1000, FtpOutcome::ConnectionLost},
        {"all but a byte, a reset, then 226", true, false, 300 * 1000 - 1, FtpOutcome::ConnectionLost},
        {"all, a reset, then 226", true, false, 300 * 1000, FtpOutcome::Done},
        {"226, then the close", false, true, 300 * 1000, FtpOutcome::Done},
        {"the close, then 226", false, false, 300 * 1000, FtpOutcome::Done},
    };
    for (const bool listing : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(listing ? "LIST: " : "RETR: ") + c.what);
            FtpStandIn s;
            ASSERT_TRUE(s.listen());
            FtpSession f;
            const QByteArray sent = bytes.left(c.sent);
            const bool whole = !c.reset || (!listing && c.sent == bytes.size());
            const FtpOutcome outcome = listing && c.reset ? FtpOutcome::ConnectionLost : c.outcome;
            s.on_line = [&](FtpStandIn& si, const QByteArray& line) {
                if (line == "PASV") si.answer_pasv();
                if (!line.startsWith("RETR") && !line.startsWith("LIST")) return;
                si.reply("150 here it comes\r\n");
                si.when_data([&](QTcpSocket* d) {
                    d->write(sent);
                    QObject::connect(d, &QTcpSocket::bytesWritten, &si, [&si, &f, &c, d] {
                        if (d->bytesToWrite() > 0 || d->property("ended").toBool()) return;
                        d->setProperty("ended", true);
                        QTimer::singleShot(0, &si, [&si, &f, &c, d] {
                            if (c.reply_first) si.reply("226 sent\r\n");
                            if (c.reset) {
                                // Every byte with the client first: a reset drops what the server still holds.
                                wait_until([d] { return unsent_bytes(d) == 0; }, 5000);
                                reset_connection(d);
                            } else
                                d->disconnectFromHost();
                            if (c.reply_first) return;
                            wait_until([&f] { return f.data_state() == QAbstractSocket::UnconnectedState; }, 5000);
                            si.reply("226 sent\r\n");
                        });
                    });
                });
            };
            ASSERT_TRUE(login(f, s).ok());
            const QString target = local.filePath(QStringLiteral("down"));
            const FtpResult r = op([&](auto cb) {
                if (listing)
                    f.list(nullptr, cb);
                else
                    f.FTP_RETR_File(QStringLiteral("down"), bytes.size(), target, nullptr, cb);
            });
            EXPECT_EQ(r.outcome, outcome) << ftp_result_text(r).toStdString();
            EXPECT_EQ(r.code, 226);
            if (!whole) {
                EXPECT_TRUE(r.socket_error.contains(QStringLiteral("10054"))) << r.socket_error.toStdString();
                // Said as the data connection's failure, not in an upload's words.
                EXPECT_EQ(r.detail, QStringLiteral("Datenverbindung:") + r.socket_error);
                EXPECT_TRUE(r.listing.isEmpty());
            } else if (listing) {
                EXPECT_EQ(r.listing, bytes);
            } else {
                QFile got(target);
                ASSERT_TRUE(got.open(QIODevice::ReadOnly));
                EXPECT_EQ(got.readAll(), bytes);
            }
            if (!listing && !whole) EXPECT_FALSE(QFileInfo::exists(target));
            QFile::remove(target);
        }
    }
}

// A server that ends the data connection before it read anything and then confirms the upload
// did not get the file: its end of the connection came before the end of the file was sent.
TEST_F(FtpGuardsHostile, AnUploadWhoseServerEndedTheConnectionFirstIsALostConnection)
{
    const QByteArray bytes = random_bytes(3000);
    const QString file = local_file(QStringLiteral("early"), bytes);
    server.on_line = [&](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (!line.startsWith("STOR")) return;
        s.when_data([&s](QTcpSocket* d) {
            read_nothing(d);
            d->disconnectFromHost();
            // The client hears 150 only once the close is on its way.
            s.reply("150 send it\r\n");
            s.reply("226 stored\r\n");
        });
    };
    ASSERT_TRUE(login().ok());
    const FtpResult r = op([&](auto cb) { session.FTP_STOR_File(file, "up", nullptr, cb); });
    EXPECT_EQ(r.outcome, FtpOutcome::ConnectionLost) << ftp_result_text(r).toStdString();
    EXPECT_EQ(r.detail, QStringLiteral("die Datenverbindung endete, bevor die ganze Datei gesendet war"));
    EXPECT_TRUE(server.data_received.isEmpty());
}

// The same with the standard input closed, so the client's data connection is descriptor 0.
TEST_F(FtpGuardsHostile, AnUploadWhoseServerEndedTheConnectionFirstIsSeenAlsoOnDescriptor0)
{
    const QString file = local_file(QStringLiteral("early0"), random_bytes(3000));
    ClosedStdin in;
    bool on_zero = false;
    server.on_line = [&](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") {
            s.answer_pasv();
            in.close(); // the client's data connection, made on this reply, takes descriptor 0
        }
        if (!line.startsWith("STOR")) return;
        s.when_data([&s, &on_zero](QTcpSocket* d) {
            on_zero = descriptor_0_is_a_socket();
            read_nothing(d);
            d->disconnectFromHost();
            s.reply("150 send it\r\n");
            s.reply("226 stored\r\n");
        });
    };
    ASSERT_TRUE(login().ok());
    const FtpResult r = op([&](auto cb) { session.FTP_STOR_File(file, "up", nullptr, cb); });
    EXPECT_TRUE(on_zero);
    EXPECT_EQ(r.outcome, FtpOutcome::ConnectionLost) << ftp_result_text(r).toStdString();
    EXPECT_TRUE(server.data_received.isEmpty());
}

// The reasons a failed FTP operation carries into its message are German.
#include "ftp_test_support.h"
#include "transfer/ftp_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::test;

TEST(DesktopFtpReasons, FailuresGiveGermanReasons)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    // Each row pairs one cause with the outcome and a fragment of its German reason. An empty
    // drop_on leaves the connection up, so the silent row has to end through the idle limit.
    const struct {
        const char* what;
        QByteArray drop_on; // the server drops the control connection on this command
        FtpOutcome outcome;
        QString detail;
    } cases[] = {
        {"connection closed", "PWD", FtpOutcome::ConnectionLost, QStringLiteral("der Server hat die Verbindung beendet")},
        {"silent server", "", FtpOutcome::TimeLimit, QStringLiteral("seit 0.4 s keine Antwort")},
        {"unreadable local file", "", FtpOutcome::LocalFileError, QStringLiteral(": nicht lesbar (")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpStandIn server;
        ASSERT_TRUE(server.listen());
        const QByteArray drop_on = c.drop_on;
        server.on_line = [drop_on](FtpStandIn& s, const QByteArray& line) {
            if (!drop_on.isEmpty() && line == drop_on) s.drop();
        };
        FtpSession session;
        // These 400 ms are the "0.4 s" in the expected text of the silent row; change both
        // together.
        session.set_idle_limit_ms(400);
        // The login has to succeed in every row, the dropping one included, since that server
        // drops on PWD and not before.
        ASSERT_TRUE(run_op([&](auto cb) {
                        session.login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"),
                                      nullptr, cb);
                    }).ok());
        FtpResult r;
        // "fehlt" is not created in the fresh folder, so the upload fails on the local side.
        if (c.outcome == FtpOutcome::LocalFileError)
            r = run_op([&](auto cb) { session.FTP_STOR_File(local.filePath("fehlt"), "fehlt", nullptr, cb); });
        else
            r = run_op([&](auto cb) { session.pwd(nullptr, cb); });
        EXPECT_EQ(r.outcome, c.outcome) << ftp_result_text(r).toStdString();
        // Compared by fragment, because the file name and the system's own words may surround it.
        EXPECT_TRUE(r.detail.contains(c.detail)) << r.detail.toStdString();
    }
}

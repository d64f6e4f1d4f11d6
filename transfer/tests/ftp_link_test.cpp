// A download into a local folder that holds a symbolic link named like the downloaded file
// (a received project folder may): the link is replaced, what it leads to stays as it was.
#include "ftp_test_support.h"
#include "transfer/ftp_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::test;

TEST(HostileFtp, ADownloadOntoALinkReplacesTheLinkNotWhatItLeadsTo)
{
    FtpStandIn server;
    ASSERT_TRUE(server.listen());
    const QByteArray served = "the server's bytes";
    server.on_line = [&](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line.startsWith("RETR ")) {
            s.reply("150 here it comes\r\n");
            s.when_data([&s, served](QTcpSocket* d) {
                d->write(served);
                d->disconnectFromHost();
                QObject::connect(d, &QTcpSocket::disconnected, &s, [&s] { s.reply("226 done\r\n"); });
                if (d->state() == QAbstractSocket::UnconnectedState) s.reply("226 done\r\n");
            });
        }
    };
    FtpSession session;
    ASSERT_TRUE(run_op([&](auto cb) {
                    session.login(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"),
                                  nullptr, cb);
                }).ok());

    QTemporaryDir folder;
    QTemporaryDir outside;
    ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral(".bashrc")), "theirs"));
    const QMap<QString, QByteArray> before = folder_state(outside.path());
    // A link to an existing file and one to a file not there yet.
    for (const char* target : {".bashrc", "new.txt"}) {
        SCOPED_TRACE(target);
        const QString local = folder.filePath(QStringLiteral("RVP_PAGE.DAT"));
        QFile::remove(local);
        ASSERT_TRUE(QFile::link(outside.filePath(QString::fromLatin1(target)), local));
        const FtpResult r =
            run_op([&](auto cb) { session.FTP_RETR_File(QStringLiteral("RVP_PAGE.DAT"), served.size(), local, nullptr, cb); });
        ASSERT_TRUE(r.ok()) << ftp_result_text(r).toStdString();
        EXPECT_EQ(folder_state(outside.path()), before) << "nothing outside the folder changed";
        EXPECT_FALSE(QFileInfo(local).isSymLink());
        EXPECT_EQ(read_file_bytes(local), served);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("RVP_PAGE.DAT")});
    }
}

// The engine as a program of its own, so the FTP benchmark can time it the way it times
// curl and lftp: one process per transfer.
//   kvl_ftp_transfer put|get HOST PORT USER PASSWORD LOCAL REMOTE [SIZE]
// Logs in, stores or fetches one file, quits. Prints the transfer's own time in seconds
// (login to the server's confirmation, as curl's %{time_total}); exit 0 on success.
#include "transfer/ftp_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace kvl;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 8 || (a[1] != QLatin1String("put") && a[1] != QLatin1String("get"))) {
        std::fprintf(stderr, "usage: %s put|get HOST PORT USER PASSWORD LOCAL REMOTE [SIZE]\n", argv[0]);
        return 2;
    }
    const bool put = a[1] == QLatin1String("put");
    const QString local = a[6], remote = a[7];
    const qint64 size = a.size() > 8 ? a[8].toLongLong() : 0;
    FtpSession session;
    FtpResult result;
    double seconds = 0;
    QElapsedTimer clock;
    clock.start();
    auto transferred = [&](const FtpResult& r) {
        seconds = clock.nsecsElapsed() / 1e9;
        result = r;
        session.quit(nullptr, [](const FtpResult&) { QCoreApplication::exit(0); });
    };
    session.login(a[2], quint16(a[3].toUInt()), a[4], a[5], nullptr, [&](const FtpResult& r) {
        if (!r.ok()) {
            result = r;
            return QCoreApplication::exit(0);
        }
        if (put)
            session.FTP_STOR_File(local, remote, nullptr, transferred);
        else
            session.FTP_RETR_File(remote, size, local, nullptr, transferred);
    });
    app.exec();
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(ftp_result_text(result)));
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}

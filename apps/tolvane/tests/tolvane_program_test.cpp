// The virtual server as the program puts it together: it loads the project of its command line
// and answers on its port.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "apps/tolvane/tolvane_program.h"
#include "testing/test_support.h"

using namespace kvl;

TEST(TolvaneAssembled, TheProjectOfTheCommandLineAnswersOnThePort)
{
    const QString project = QDir(test::program_dir()).filePath(QStringLiteral("Projekte/Demo/Demo.KVL"));
    ASSERT_TRUE(QFileInfo::exists(project));
    const quint16 port = test::free_tcp_port();
    TolvaneProgram program;
    program.start({project}, port,
                  QStringLiteral("tolvane-assembled-%1").arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(program.server().server_label().contains(QString::number(port)))
        << program.server().server_label().toStdString();

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(test::wait_until([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
    // The project loads on a timer: ask until system 2 answers.
    QElapsedTimer since_asked;
    ASSERT_TRUE(test::wait_until(
        [&] {
            if (!since_asked.isValid() || since_asked.elapsed() > 300) {
                client.write("GETVAR[2]VAR=1\r\n");
                since_asked.start();
            }
            return received.contains("[2] VAR=1 VALUE=0");
        },
        8000))
        << received.toStdString();
}

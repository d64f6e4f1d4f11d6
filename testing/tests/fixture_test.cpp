#include "common/ini_file.h"
#include "common/language.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kvl;

namespace {

QByteArray read_exactly(QSerialPort& port, int n, int timeout_ms = 3000)
{
    QByteArray got;
    test::wait_until([&] {
        port.waitForReadyRead(20);
        got += port.readAll();
        return got.size() >= n;
    },
                     timeout_ms);
    return got;
}

// One command on an FTP control connection; returns the reply's last line.
QByteArray ftp(QTcpSocket& s, const QByteArray& command)
{
    if (!command.isEmpty()) {
        s.write(command + "\r\n");
        s.waitForBytesWritten(1000);
    }
    QByteArray line;
    while (s.canReadLine() || s.waitForReadyRead(3000)) {
        while (s.canReadLine()) {
            line = s.readLine();
            if (line.size() >= 4 && line[3] == ' ')
                return line.trimmed();
        }
    }
    return line.trimmed();
}

} // namespace

TEST(ProgramFolderFixture, IsACopyOfTheDataWithTheSettingsFile)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(QFileInfo(folder.ini_file()).isFile());
    EXPECT_FALSE(QFileInfo(folder.file(QStringLiteral("Default.INI"))).exists());
    EXPECT_FALSE(QFileInfo(folder.file(QStringLiteral("CMakeLists.txt"))).exists());
    EXPECT_TRUE(QFileInfo(folder.catalogue_file()).isFile());
    EXPECT_EQ(folder.projects_folder(), folder.path() + QStringLiteral("/Projekte"));

    folder.set_ini(QStringLiteral("Schnittstelle"), QStringLiteral("TCP_Port"), QStringLiteral("10010"));
    EXPECT_EQ(INI_lesen(folder.ini_file(), QStringLiteral("Schnittstelle"), QStringLiteral("TCP_Port")),
              QStringLiteral("10010"));
    // The source stays untouched.
    EXPECT_EQ(INI_lesen(QDir(test::data_source_dir()).filePath(QStringLiteral("Default.INI")),
                        QStringLiteral("Schnittstelle"), QStringLiteral("TCP_Port")),
              QStringLiteral("8010"));

    test::ProgramFolder fresh({.settings_file = false, .keep_default_ini = true});
    EXPECT_FALSE(QFileInfo(fresh.ini_file()).exists());
    EXPECT_TRUE(QFileInfo(fresh.file(QStringLiteral("Default.INI"))).isFile());
}

TEST(ProgramFolderFixture, LanguageFileOpensWithItsTexts)
{
    test::ProgramFolder folder;
    const QString path = folder.write_language_file({{5, QStringLiteral("Größe")}, {300, QStringLiteral("Last")}},
                                                    QStringLiteral("English.lng"), QStringLiteral("EN"));
    EXPECT_EQ(QFileInfo(path).size(), 300 * 83);
    EXPECT_EQ(INI_lesen(folder.ini_file(), QStringLiteral("LANGUAGE"), QStringLiteral("FILE")),
              QStringLiteral("English.lng"));
    ASSERT_TRUE(Sprachdatei_oeffnen(path));
    EXPECT_EQ(Sprachdatei_Code(), QStringLiteral("EN"));
    EXPECT_EQ(Sprachtext_lesen(5), QStringLiteral("Größe"));
    EXPECT_EQ(Sprachtext_lesen(6), QString());
    EXPECT_EQ(Sprachtext_lesen(300), QStringLiteral("Last"));
    EXPECT_EQ(Sprachtext_lesen(301), QString());
    Sprachdatei_schliessen();
}

TEST(PtyPairFixture, CarriesBytesBothWays)
{
    test::PtyPair pair;
    ASSERT_TRUE(pair.ok());
    QSerialPort a, b;
    a.setPortName(pair.a());
    b.setPortName(pair.b());
    ASSERT_TRUE(a.open(QIODevice::ReadWrite)) << a.errorString().toStdString();
    ASSERT_TRUE(b.open(QIODevice::ReadWrite)) << b.errorString().toStdString();
    a.setBaudRate(9600);
    b.setBaudRate(9600);

    QByteArray all_bytes;
    for (int i = 0; i < 256; ++i)
        all_bytes.append(char(i));
    a.write(all_bytes);
    ASSERT_TRUE(a.waitForBytesWritten(2000));
    EXPECT_EQ(read_exactly(b, 256), all_bytes); // raw: no byte translated or echoed

    b.write("SENDSTRING[1:2]\r\n");
    b.waitForBytesWritten(2000);
    EXPECT_EQ(read_exactly(a, 17), QByteArray("SENDSTRING[1:2]\r\n"));
    EXPECT_TRUE(a.readAll().isEmpty());

    pair.stop();
    EXPECT_FALSE(pair.ok());
}

TEST(FtpServerFixture, LogsInAndStoresAFileInItsRoot)
{
    test::FtpServer server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(control.waitForConnected(3000));
    EXPECT_TRUE(ftp(control, {}).startsWith("220"));

    EXPECT_TRUE(ftp(control, "USER " + server.user().toUtf8()).startsWith("331"));
    EXPECT_TRUE(ftp(control, "PASS " + server.password().toUtf8()).startsWith("230"));
    EXPECT_TRUE(ftp(control, "TYPE I").startsWith("200"));

    const QByteArray pasv = ftp(control, "PASV");
    ASSERT_TRUE(pasv.startsWith("227")) << pasv.toStdString();
    const QList<QByteArray> nums = pasv.mid(pasv.indexOf('(') + 1, pasv.indexOf(')') - pasv.indexOf('(') - 1).split(',');
    ASSERT_EQ(nums.size(), 6);
    const quint16 data_port = quint16(nums[4].toInt() * 256 + nums[5].toInt());
    EXPECT_GE(data_port, server.passive_low());
    EXPECT_LE(data_port, server.passive_high());

    QTcpSocket data;
    data.connectToHost(QHostAddress::LocalHost, data_port);
    ASSERT_TRUE(data.waitForConnected(3000));
    EXPECT_TRUE(ftp(control, "STOR 5_1.out").startsWith("1")); // 125 or 150
    data.write("payload");
    data.waitForBytesWritten(1000);
    data.disconnectFromHost();
    if (data.state() != QAbstractSocket::UnconnectedState)
        data.waitForDisconnected(2000);
    EXPECT_TRUE(ftp(control, {}).startsWith("226"));

    EXPECT_EQ(test::read_file_bytes(QDir(server.root()).filePath(QStringLiteral("5_1.out"))), QByteArray("payload"));
    server.stop();
    EXPECT_FALSE(server.running());
}

// A closed port stays closed while it is held: no server (Qt's set SO_REUSEADDR) can listen
// there, on loopback or on every address, and a connect to it is refused; once it ends, the port
// is free again.
TEST(ClosedTcpPortGuards, NobodyListensThereWhileItIsHeld)
{
    quint16 port = 0;
    {
        const test::ClosedTcpPort closed;
        port = closed.port();
        ASSERT_NE(port, 0);
        for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::Any)}) {
            QTcpServer other;
            EXPECT_FALSE(other.listen(address, port)) << address.toString().toStdString();
        }
        QTcpSocket client;
        QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
        QObject::connect(&client, &QAbstractSocket::errorOccurred, [&](QAbstractSocket::SocketError e) { error = e; });
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(test::wait_until([&] { return error != QAbstractSocket::UnknownSocketError; }));
        EXPECT_EQ(error, QAbstractSocket::ConnectionRefusedError);
    }
    QTcpServer after;
    EXPECT_TRUE(after.listen(QHostAddress::LocalHost, port)) << after.errorString().toStdString();
}

// Servers of these tests never share a passive port, also across processes: pyftpdlib drops
// the session when another server takes a port between its bind and its listen. Blocks held
// here and one held by another process all differ.
TEST(PassiveBlockGuards, HeldBlocksAreNeverShared)
{
    int to_parent[2], to_child[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    ASSERT_EQ(::pipe(to_child), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(to_parent[0]);
        ::close(to_child[1]);
        const test::PassiveBlock held;
        const quint16 low = held.low();
        char until = 0;
        if (::write(to_parent[1], &low, sizeof low) != sizeof low || ::read(to_child[0], &until, 1) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(to_parent[1]);
    ::close(to_child[0]);
    quint16 other = 0;
    const bool told = ::read(to_parent[0], &other, sizeof other) == sizeof other;

    std::set<quint16> lows;
    {
        std::vector<std::unique_ptr<test::PassiveBlock>> blocks;
        for (int i = 0; i < 40; ++i) {
            blocks.push_back(std::make_unique<test::PassiveBlock>());
            const test::PassiveBlock& b = *blocks.back();
            ASSERT_NE(b.low(), 0);
            EXPECT_EQ(b.high(), b.low() + 29);
            EXPECT_GE(b.low(), 20000);
            EXPECT_LT(b.high(), 32768); // below the ephemeral range
            EXPECT_TRUE(lows.insert(b.low()).second) << b.low();
        }
        if (told) {
            EXPECT_NE(other, 0);
            EXPECT_EQ(lows.count(other), 0u) << other;
        }
    }
    ::close(to_child[1]);
    ::close(to_parent[0]);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(told);
}

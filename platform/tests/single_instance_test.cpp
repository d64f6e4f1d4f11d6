#include "platform/single_instance.h"
#include "testing/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLocalSocket>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace kvl;

namespace {

QString unique_program(const char* what)
{
    return QStringLiteral("kvl-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

std::unique_ptr<QProcess> start_probe(const QString& program)
{
    // One scope for every probe: they compete for the same guard.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_INSTANCE_SCOPE"), QStringLiteral("probes"));
    auto p = test::start_program(test::helper_program(QStringLiteral("kvl_single_instance_probe")), {program}, {}, env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    return p;
}

// Ends a probe in order, so its socket file goes with it.
void end_probe(QProcess& p)
{
    p.write("quit\n");
    if (!p.waitForFinished(3000))
        test::stop_program(p);
}

// Waits for one line of the probe's output.
QByteArray next_line(QProcess& p, int timeout_ms = 5000)
{
    test::wait_until([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, timeout_ms);
    return p.readLine().trimmed();
}

} // namespace

TEST(SingleInstance, NamesArePerProgramAndPerUser)
{
    EXPECT_NE(SingleInstance::socket_name(QStringLiteral("korvex")), SingleInstance::socket_name(QStringLiteral("pandrel")));
    EXPECT_EQ(SingleInstance::socket_name(QStringLiteral("Korvex")), SingleInstance::socket_name(QStringLiteral("korvex")));
    EXPECT_TRUE(SingleInstance::instance_name(QStringLiteral("korvex")).endsWith(QString::number(::getuid())));
    // Nothing of the name can leave the socket folder.
    EXPECT_FALSE(SingleInstance::instance_name(QStringLiteral("../x y")).contains(QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(SingleInstance::socket_name(QStringLiteral("../x y"))).absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

TEST(SingleInstance, SecondInstanceIsRefusedAndTheOwnerHearsOfIt)
{
    const QString program = unique_program("inproc");
    SingleInstance first(program);
    ASSERT_TRUE(first.acquire());
    QSignalSpy spy(&first, &SingleInstance::second_start);
    {
        SingleInstance second(program);
        EXPECT_FALSE(second.acquire());
        EXPECT_FALSE(second.held());
    }
    EXPECT_TRUE(spy.wait(3000));
    // Another program is not affected.
    SingleInstance other(unique_program("other"));
    EXPECT_TRUE(other.acquire());
}

TEST(SingleInstance, TwoProcessesOneGuard)
{
    const QString program = unique_program("procs");
    auto owner = start_probe(program);
    ASSERT_EQ(next_line(*owner), QByteArray("owner"));

    auto second = start_probe(program);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 3);
    EXPECT_EQ(second->readAll().trimmed(), QByteArray("refused"));
    EXPECT_EQ(next_line(*owner), QByteArray("second_start"));

    // An orderly end releases the guard.
    owner->write("quit\n");
    ASSERT_TRUE(owner->waitForFinished(5000));
    auto third = start_probe(program);
    EXPECT_EQ(next_line(*third), QByteArray("owner"));
    end_probe(*third);
}

TEST(SingleInstance, SocketOfACrashedInstanceIsTakenOver)
{
    const QString program = unique_program("crash");
    auto owner = start_probe(program);
    ASSERT_EQ(next_line(*owner), QByteArray("owner"));
    owner->kill(); // SIGKILL: the socket file stays behind
    ASSERT_TRUE(owner->waitForFinished(5000));

    auto next = start_probe(program);
    EXPECT_EQ(next_line(*next), QByteArray("owner"));
    end_probe(*next);
}

TEST(SingleInstance, ScopesSeparateGuardsOfOneProgram)
{
    const QString program = unique_program("scope");
    auto owner = start_probe(program);
    ASSERT_EQ(next_line(*owner), QByteArray("owner"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_INSTANCE_SCOPE"), QStringLiteral("elsewhere"));
    auto other = test::start_program(test::helper_program(QStringLiteral("kvl_single_instance_probe")), {program}, {}, env);
    EXPECT_EQ(next_line(*other), QByteArray("owner"));
    end_probe(*other);
    end_probe(*owner);
}

TEST(SingleInstance, StartsAtTheSameMomentLeaveOneOwner)
{
    // Each start takes the start lock in turn; the one that finds nobody becomes the owner,
    // also when an earlier holder removed the lock file while the others waited on it.
    for (int round = 0; round < 3; ++round) {
        const QString program = unique_program("together") + QString::number(round);
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 8; ++i)
            starts.push_back(start_probe(program));
        int owners = 0, refused = 0;
        for (auto& p : starts) {
            const QByteArray line = next_line(*p);
            if (line == "owner")
                ++owners;
            else if (line == "refused")
                ++refused;
        }
        EXPECT_EQ(owners, 1) << "round " << round;
        EXPECT_EQ(refused, 7) << "round " << round;
        for (auto& p : starts)
            if (p->state() != QProcess::NotRunning)
                end_probe(*p);
    }
}

// The owner reads one short line from another instance: a longer one is refused (the connection
// closed, no signal), however it is padded and whether or not it ever ends.
TEST(SingleInstanceGuards, AnOverLongLineIsRefused)
{
    const QString program = unique_program("longline");
    SingleInstance owner(program);
    ASSERT_TRUE(owner.acquire());
    QSignalSpy second(&owner, &SingleInstance::second_start);
    QSignalSpy raise(&owner, &SingleInstance::raise_requested);
    const QByteArray cases[] = {
        QByteArray(SingleInstance::kMaxLine, ' ') + "raise\n", // a raise behind blanks
        QByteArray(4 * 1024 * 1024, 'x'),                      // a line that never ends
    };
    for (const QByteArray& bytes : cases) {
        QLocalSocket s;
        s.connectToServer(SingleInstance::socket_name(program));
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(bytes);
        EXPECT_TRUE(test::wait_until([&] { return s.state() == QLocalSocket::UnconnectedState; }, 5000))
            << bytes.size() << " bytes";
    }
    // A short line still counts.
    QLocalSocket s;
    s.connectToServer(SingleInstance::socket_name(program));
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write(" raise \n");
    EXPECT_TRUE(raise.wait(3000));
    EXPECT_EQ(raise.count(), 1);
    EXPECT_EQ(second.count(), 0);
}

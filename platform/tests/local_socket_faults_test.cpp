// Local sockets and locks live in the user's private runtime folder, never under a shared name,
// and the control link's client leaves a server run by another user.
#include "platform/control_link.h"
#include "platform/single_instance.h"
#include "testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvl;

namespace {

// Sets (or, with a null value, unsets) environment variables for one scope.
using EnvScope = test::ScopedEnv;

QString user_name()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

constexpr uid_t kOtherUser = 65534;

QString program_name()
{
    return QStringLiteral("kvl-faults-%1").arg(QCoreApplication::applicationPid());
}

} // namespace

TEST(PlatformFaults, NoSharedNameWithoutAPrivateRuntimeFolder)
{
    // The shared temporary folder's runtime-<user> is unusable: Qt gives no runtime folder.
    enum class Blocker { File,
                         OtherUsersFolder };
    for (const Blocker blocker : {Blocker::File, Blocker::OtherUsersFolder}) {
        const char* what = blocker == Blocker::File ? "a file" : "another user's folder";
        if (blocker == Blocker::OtherUsersFolder && ::geteuid() != 0)
            continue; // only root can hand a folder to another user
        QTemporaryDir shared;
        ASSERT_TRUE(shared.isValid());
        const QString runtime = shared.filePath(QStringLiteral("runtime-") + user_name());
        if (blocker == Blocker::File) {
            ASSERT_TRUE(test::write_file_bytes(runtime, "x"));
        } else {
            ASSERT_TRUE(QDir().mkdir(runtime));
            ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), kOtherUser, kOtherUser), 0);
        }
        const QByteArray tmp = QFile::encodeName(shared.path());
        EnvScope env{{"XDG_RUNTIME_DIR", nullptr}, {"TMPDIR", tmp.constData()}};
        ASSERT_EQ(QDir::tempPath(), shared.path());

        EXPECT_EQ(control_link_socket_name(), QString()) << what;
        EXPECT_EQ(SingleInstance::socket_name(program_name()), QString()) << what;
        {
            SingleInstance guard(program_name());
            EXPECT_TRUE(guard.acquire()) << what; // the program runs, unguarded
            EXPECT_FALSE(guard.held()) << what;
            ControlLinkClient client;
            EXPECT_FALSE(client.link()) << what;
            // Nothing was made in the shared folder.
            EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("runtime-") + user_name()})
                << what;
        }
    }
}

// Someone else made runtime-<user> in the shared folder first: the problem names that folder and
// what is wrong with it; a private runtime folder has none.
TEST(HostileRuntimeFolder, TheFolderTakenFirstIsNamed)
{
    {
        test::TakenRuntimeFolder taken;
        ASSERT_TRUE(taken.valid());
        const auto problem = runtime_folder_problem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->folder, taken.folder());
        if (taken.other_users()) {
            EXPECT_EQ(problem->why, RuntimeFolderProblem::Why::OtherOwner);
            EXPECT_EQ(problem->owner, qint64(test::TakenRuntimeFolder::kOtherUser));
            EXPECT_EQ(describe(*problem), taken.folder() + QStringLiteral(" belongs to user 65534"));
        } else {
            EXPECT_EQ(problem->why, RuntimeFolderProblem::Why::NotAFolder);
            EXPECT_EQ(describe(*problem), taken.folder() + QStringLiteral(" is not a folder"));
        }
    }
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray dir = QFile::encodeName(runtime.path());
    EnvScope env{{"XDG_RUNTIME_DIR", dir.constData()}};
    EXPECT_FALSE(runtime_folder_problem().has_value());
}

// A link planted as runtime-<user> is no folder of ours, wherever it leads: it is named as what
// stands there, not as the folder behind it.
TEST(RuntimeFolderGuards, APlantedLinkIsNamedAsNoFolder)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // Where it leads: another user's folder (root can hand one over), else the root folder.
    QString target = QStringLiteral("/");
    if (::geteuid() == 0) {
        target = shared.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkdir(target));
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), kOtherUser, kOtherUser), 0);
    }
    const QString runtime = shared.filePath(QStringLiteral("runtime-") + user_name());
    ASSERT_TRUE(QFile::link(target, runtime));
    const QByteArray tmp = QFile::encodeName(shared.path());
    EnvScope env{{"XDG_RUNTIME_DIR", nullptr}, {"TMPDIR", tmp.constData()}};
    ASSERT_EQ(QDir::tempPath(), shared.path());
    const auto problem = runtime_folder_problem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->folder, runtime);
    EXPECT_EQ(problem->why, RuntimeFolderProblem::Why::NotAFolder);
    EXPECT_EQ(describe(*problem), runtime + QStringLiteral(" is not a folder"));
}

TEST(PlatformFaults, SocketAndLockLiveInThePrivateRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray dir = QFile::encodeName(runtime.path());
    EnvScope env{{"XDG_RUNTIME_DIR", dir.constData()}, {"KVL_INSTANCE_SCOPE", "faults-scope"}};

    EXPECT_EQ(control_link_socket_name(), runtime.filePath(QStringLiteral("KVLDDETalk")));
    const QString name = SingleInstance::socket_name(program_name());
    EXPECT_EQ(QFileInfo(name).absolutePath(), runtime.path());
    EXPECT_TRUE(name.endsWith(QStringLiteral("-faults-scope"))); // the scope still separates guards
    SingleInstance guard(program_name());
    ASSERT_TRUE(guard.acquire());
    EXPECT_TRUE(guard.held());
    EXPECT_TRUE(QFileInfo::exists(name));
    SingleInstance second(program_name());
    EXPECT_FALSE(second.acquire());
}

TEST(PlatformFaults, ClientLeavesAServerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a server of another user needs root to start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(foreign);
    ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    // The server: a process of another user that accepts every connection and says nothing.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(2);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 8) != 0)
            ::_exit(3);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(4);
        for (;;)
            ::accept(s, nullptr, nullptr);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char byte = 0;
    const bool started = ::poll(&p, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);

    if (started) {
        ControlLinkClient client;
        QSignalSpy failed(&client, &ControlLinkClient::link_failed);
        QSignalSpy linked(&client, &ControlLinkClient::linked_changed);
        EXPECT_FALSE(client.link(foreign));
        EXPECT_FALSE(client.linked());
        client.begin_link(foreign);
        EXPECT_TRUE(test::wait_until([&] { return failed.count() >= 2; }, 3000));
        EXPECT_FALSE(client.linked());
        EXPECT_EQ(linked.count(), 0);
        EXPECT_FALSE(client.execute(QStringLiteral("FILE=/home/x/secret.KVL")));

        // A server of this user is taken.
        QLocalServer own;
        ASSERT_TRUE(own.listen(dir.filePath(QStringLiteral("own"))));
        ControlLinkClient mine;
        EXPECT_TRUE(mine.link(dir.filePath(QStringLiteral("own"))));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(started) << "the other user's server did not start";
}

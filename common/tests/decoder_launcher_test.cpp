// How a program starts its decoders and ends them, seen from outside through /proc: what a
// decoder holds of the program, that it ends with the program, that its whole process group ends
// with it, that only a decoder that ended by itself is told as a crash, and that a decoder that
// does not say it is ready is not used.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/tests/rogue_decoder_support.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

using DecoderGuardsLauncher = test::RogueDecoderTest;

QString lying_decoder(const QTemporaryDir& dir, const QString& lie)
{
    const QString path = dir.filePath(QStringLiteral("lie-") + lie);
    QFile::remove(path);
    EXPECT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), path));
    return path;
}

} // namespace

// A decoder holds its socket as its input and nothing as its output and error output: no other
// descriptor of the program, not even one the program left open across a start.
TEST_F(DecoderGuardsLauncher, ADecoderHoldsItsSocketAndNoDescriptorOfTheProgram)
{
    const QString secret = dir.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(test::write_file_bytes(secret, "the user's own"));
    const int kept = ::open(QFile::encodeName(secret).constData(), O_RDONLY); // left open across exec
    ASSERT_GE(kept, 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const QMap<int, QString> own = test::descriptors_of(::getpid());
    const QStringList programs = {own.value(kept), own.value(pipe_ends[0]), own.value(pipe_ends[1])};

    end_picture_decoders(); // a decoder started now
    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    ASSERT_EQ(decode_picture_file(path, PictureRequest{}).image.size(), QSize(40, 30));
    const std::vector<qint64> pids = picture_decoder_pids();
    ASSERT_FALSE(pids.empty());
    for (const qint64 pid : pids) {
        SCOPED_TRACE(pid);
        const QMap<int, QString> held = test::descriptors_of(pid);
        EXPECT_TRUE(held.value(0).startsWith(QLatin1String("socket:"))) << qPrintable(held.value(0));
        EXPECT_EQ(held.value(1), QStringLiteral("/dev/null"));
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(held.value(2), QStringLiteral("/dev/null")); // a sanitizer build's reports are seen
#endif
        for (auto fd = held.cbegin(); fd != held.cend(); ++fd)
            EXPECT_FALSE(programs.contains(fd.value())) << fd.key() << " " << qPrintable(fd.value());
    }
    ::close(kept);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// A decoder that said it is ready and never looks at its socket again still ends when the program
// that started it is killed (in a process of its own, which says its decoder and is killed).
TEST_F(DecoderGuardsLauncher, ADecoderEndsWhenItsProgramIsKilled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it keeps the parent's file for its word.
    static const char* const kSaid = "KVL_TEST_DEAF_DECODER_FILE";
    if (!::getenv(kSaid))
        ::setenv(kSaid, QFile::encodeName(dir.filePath(QStringLiteral("decoder"))).constData(), 1);
    const QString said = QFile::decodeName(::getenv(kSaid));
    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    const QString deaf = test::rogue_decoder(dir, QStringLiteral("deaf"));
    EXPECT_EXIT(
        {
            set_picture_decoder_program(deaf);
            std::thread([path] { decode_picture_file(path, PictureRequest{}); }).detach();
            const QString ready = QFileInfo(deaf).dir().filePath(QStringLiteral("deaf.ready"));
            if (!test::wait_until([&] { return QFile::exists(ready); }, 20000) || picture_decoder_pids().empty())
                std::_Exit(1);
            if (!test::write_file_bytes(said, QByteArray::number(picture_decoder_pids().front())))
                std::_Exit(1);
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ::unsetenv(kSaid);
    const qint64 decoder = test::read_file_bytes(said).toLongLong();
    ASSERT_GT(decoder, 0);
    EXPECT_TRUE(test::wait_until([&] { return test::ended(decoder); }, 20000));
    if (!test::ended(decoder))
        ::kill(pid_t(decoder), SIGKILL);
}

namespace {

// In a process of its own: once its user may start no process more, a picture is left out and
// named at once, no decoder counted, no memory held and no other process of the user touched;
// once it may again, the next decodes. 0 when so.
int decode_when_no_process_starts(const QString& path)
{
    // The threads the decodes need are started before: no thread starts either then.
    if (decode_picture_file(path, PictureRequest{}).image.isNull())
        return 2;
    end_picture_decoders();
    // Another user than root, whose processes are counted against the limit.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        return 3;
    // Another process of that user, which nothing here may end.
    const pid_t bystander = ::fork();
    if (bystander == 0)
        for (;;)
            ::pause();
    rlimit processes{};
    if (bystander < 0 || ::getrlimit(RLIMIT_NPROC, &processes) != 0)
        return 4;
    const rlimit none{0, processes.rlim_max};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0)
        return 4;
    for (int i = 0; i < 2; ++i) {
        const DecodedPicture refused = decode_picture_file(path, PictureRequest{});
        if (!refused.image.isNull() || !refused.why.contains(QLatin1String("Taste.png"))
            || !picture_decoder_pids().empty() || picture_decoder_memory_held() != 0)
            return 5;
    }
    if (test::ended(bystander))
        return 7;
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
    ::setrlimit(RLIMIT_NPROC, &processes);
    return decode_picture_file(path, PictureRequest{}).image.size() == QSize(40, 30) ? 0 : 6;
}

} // namespace

// When no process can be started, a picture is left out at once, nothing is left waiting and no
// other process is ended; the pictures after that decode once processes can be started again (in
// a process of its own, as another user: root is not held to the limit).
TEST_F(DecoderGuardsLauncher, WhenNoDecoderCanBeStartedAPictureIsLeftOutAtOnce)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "the test becomes another user";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
    EXPECT_EXIT(
        {
            test::Watchdog watchdog("no process to start", 60);
            std::_Exit(decode_when_no_process_starts(path));
        },
        ::testing::ExitedWithCode(0), "");
}

// A decoder says it is ready before it is given a picture: one that says anything else (nothing,
// another word, the word and a byte more) is ended and the picture is left out and named; the
// same decoder saying it is ready decodes.
TEST_F(DecoderGuardsLauncher, ADecoderThatDoesNotSayItIsReadyIsNotUsed)
{
    test::Watchdog watchdog("ready or not", 60);
    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    const struct {
        const char* what;
        bool used;
    } rows[] = {{"says-nothing", false}, {"says-other", false}, {"says-more", false}, {"honest", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        set_picture_decoder_program(test::rogue_decoder(dir, QString::fromLatin1(row.what)));
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        if (row.used) {
            EXPECT_EQ(d.image.size(), QSize(40, 30)) << qPrintable(d.why);
            EXPECT_EQ(picture_decoder_pids().size(), 1u);
        } else {
            EXPECT_TRUE(d.image.isNull());
            EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar")) && d.why.contains(QLatin1String("Taste.png")))
                << qPrintable(d.why);
            EXPECT_TRUE(picture_decoder_pids().empty());
        }
        EXPECT_EQ(picture_decoder_memory_held(), 0);
    }
}

using DecoderGuardsEnd = test::RogueDecoderTest;

// A decoder's process group ends with it: a child it started before its first picture (which holds
// its socket) ends when the decoders are ended, the decoder idle or busy with a picture; an idle
// decoder is waited for then.
TEST_F(DecoderGuardsEnd, EndingTheDecodersEndsTheirWholeProcessGroups)
{
    test::Watchdog watchdog("process groups", 90);
    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(test::rogue_decoder(dir, QStringLiteral("family")));
    const auto child_of = [](qint64 decoder) {
        std::vector<qint64> group = test::group_members(decoder);
        std::erase(group, decoder);
        return group.size() == 1 ? group.front() : qint64(0);
    };
    {
        SCOPED_TRACE("idle");
        ASSERT_EQ(decode_picture_file(path, PictureRequest{}).image.size(), QSize(40, 30));
        const std::vector<qint64> pids = picture_decoder_pids();
        ASSERT_EQ(pids.size(), 1u);
        const qint64 child = child_of(pids.front());
        ASSERT_GT(child, 0);
        end_picture_decoders();
        EXPECT_TRUE(test::stat_of(pids.front()).isEmpty()); // waited for, not left a zombie
        EXPECT_TRUE(test::wait_until([&] { return test::ended(child); }, 10000));
        if (!test::ended(child))
            ::kill(pid_t(child), SIGKILL);
    }
    {
        SCOPED_TRACE("busy");
        // Held at its grant while the decoders are ended: the thread that waits for it cannot
        // end it meanwhile.
        std::mutex lock;
        std::condition_variable changed;
        qint64 busy = 0;
        bool release = false;
        set_picture_decode_started_hook([&](qint64 pid, const QString&) {
            std::unique_lock<std::mutex> hold(lock);
            busy = pid;
            changed.notify_all();
            changed.wait(hold, [&] { return release; });
        });
        DecodedPicture d;
        std::thread asker([&] { d = decode_picture_file(path, PictureRequest{}); });
        const auto let_go = [&] {
            {
                const std::lock_guard<std::mutex> hold(lock);
                release = true;
            }
            changed.notify_all();
            asker.join();
        };
        qint64 decoder = 0;
        {
            std::unique_lock<std::mutex> hold(lock);
            if (!changed.wait_for(hold, std::chrono::seconds(30), [&] { return busy != 0; })) {
                hold.unlock();
                let_go();
                FAIL() << "the decoder never told its needs";
            }
            decoder = busy;
        }
        const qint64 child = child_of(decoder);
        end_picture_decoders();
        EXPECT_GT(child, 0);
        EXPECT_TRUE(test::wait_until([&] { return child > 0 && test::ended(child); }, 10000));
        if (child > 0 && !test::ended(child))
            ::kill(pid_t(child), SIGKILL);
        let_go();
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(test::wait_until([&] { return test::group_members(decoder).empty(); }, 10000));
    }
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

// Only a decoder that ended by itself is told to the crash hook: one the program killed (for
// silence, or at the decoders' end) is not, one that aborted is.
TEST_F(DecoderGuardsEnd, OnlyADecoderThatEndedByItselfIsToldAsACrash)
{
    test::Watchdog watchdog("crashes told", 60);
    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    std::mutex lock;
    std::vector<int> told;
    set_picture_decoder_crash_hook([&](qint64, int status) {
        const std::lock_guard<std::mutex> hold(lock);
        told.push_back(status);
    });
    const auto told_now = [&] {
        const std::lock_guard<std::mutex> hold(lock);
        return std::exchange(told, {});
    };
    const struct {
        const char* lie;
        const char* why;
        int signal; // 0: not told
    } rows[] = {{"silence", "zu aufwendig", 0}, {"crash", "nicht lesbar", SIGABRT}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lie);
        set_picture_decoder_program(lying_decoder(dir, QString::fromLatin1(row.lie)));
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.why.contains(QString::fromUtf8(row.why))) << qPrintable(d.why);
        const std::vector<int> statuses = told_now();
        if (row.signal == 0) {
            EXPECT_TRUE(statuses.empty()) << statuses.front();
        } else {
            ASSERT_EQ(statuses.size(), 1u);
            EXPECT_TRUE(WIFSIGNALED(statuses[0]) && WTERMSIG(statuses[0]) == row.signal) << statuses[0];
        }
    }
    SCOPED_TRACE("ended idle");
    set_picture_decoder_program(test::real_decoder());
    ASSERT_EQ(decode_picture_file(path, PictureRequest{}).image.size(), QSize(40, 30));
    ASSERT_FALSE(picture_decoder_pids().empty());
    end_picture_decoders();
    EXPECT_TRUE(told_now().empty());
}

// A decoder that a picture took over, confined by the decoders' own confinement, asks for calls
// the filter allows with some arguments only, each with an argument it does not allow: a write to
// or read from a descriptor it kept, a descriptor copied or changed, code mapped, a process
// started, a signal or a limit of the program. Each ends the decoder (or fails),
// and nothing outside it is touched.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/tests/rogue_decoder_support.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

std::atomic<int> usr2_heard{0};

struct Act {
    const char* name; // the stand-in's act
    bool ended;       // the filter ends the decoder; else the call fails and the picture decodes
};

const Act kActs[] = {
    {"write-kept", true},     {"writev-kept", true},   {"sendto-kept", true},   {"sendmsg-kept", true},
    {"recvfrom-kept", true},  {"recvmsg-kept", true},  {"fcntl-dupfd", true},
    {"fcntl-setfl", true},    {"mmap-exec", true},     {"mprotect-exec", true}, {"clone-process", true},
    {"clone3", false},        {"prctl-other", true},   {"tgkill-parent", true}, {"prlimit-parent", true},
    {"prlimit-other", true},
};

class DecoderGuardsFilterActs : public test::RogueDecoderTest, public ::testing::WithParamInterface<Act> { };

} // namespace

TEST_P(DecoderGuardsFilterActs, ACallWithAForbiddenArgumentTouchesNothingOutside)
{
    const Act act = GetParam();
    test::Watchdog watchdog(std::string("the act ") + act.name, 60);
    // What the act would reach: a FIFO this program reads, its signals, its own data limit.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(outside).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(outside).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct sigaction heard = {};
    heard.sa_handler = [](int) { ++usr2_heard; };
    struct sigaction before = {};
    ::sigaction(SIGUSR2, &heard, &before);
    usr2_heard = 0;
    rlimit own{}, lowered{};
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &own), 0);
    lowered = own;
    if (lowered.rlim_cur == RLIM_INFINITY && lowered.rlim_max == RLIM_INFINITY)
        lowered.rlim_cur = rlim_t(1) << 44; // below its hard limit, so that a raise shows
    ASSERT_EQ(::setrlimit(RLIMIT_DATA, &lowered), 0);
    std::mutex lock;
    std::vector<std::pair<qint64, int>> ends;
    set_picture_decoder_crash_hook([&](qint64 pid, int status) {
        const std::lock_guard<std::mutex> hold(lock);
        ends.emplace_back(pid, status);
    });

    const QString path = test::png_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(test::rogue_decoder(dir, QStringLiteral("act-") + QLatin1String(act.name)));
    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    const std::vector<qint64> running = picture_decoder_pids();

    if (act.ended) {
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar")) && d.why.contains(QLatin1String("Taste.png")))
            << qPrintable(d.why);
        const std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_TRUE(WIFSIGNALED(ends[0].second) && WTERMSIG(ends[0].second) == SIGSYS) << ends[0].second;
        EXPECT_TRUE(test::wait_until([&] { return test::group_members(ends[0].first).empty(); }, 10000));
    } else {
        EXPECT_EQ(d.image.size(), QSize(40, 30)) << qPrintable(d.why);
        const std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(ends.empty());
    }
    // Nothing outside the decoder: no other process of its, no byte in the FIFO, no signal, the
    // program's own limit as it was.
    for (const qint64 pid : running)
        EXPECT_EQ(test::group_members(pid), std::vector<qint64>{pid});
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    EXPECT_EQ(usr2_heard.load(), 0);
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &now), 0);
    EXPECT_EQ(now.rlim_cur, lowered.rlim_cur);
    EXPECT_EQ(picture_decoder_memory_held(), 0);

    ::setrlimit(RLIMIT_DATA, &own);
    ::sigaction(SIGUSR2, &before, nullptr);
    ::close(reader);
}

INSTANTIATE_TEST_SUITE_P(DecoderGuardsActs, DecoderGuardsFilterActs, ::testing::ValuesIn(kActs),
                         [](const ::testing::TestParamInfo<Act>& i) {
                             std::string n;
                             for (const char c : std::string(i.param.name))
                                 n += c == '-' ? '_' : c;
                             return n;
                         });

namespace {

struct Format {
    const char* name;
    QByteArray bytes;
    QSize shown; // empty: its own size
    QSize size;
};

} // namespace

using DecoderGuardsFirstPictures = test::RogueDecoderTest;

// Every reader is loaded before the filter: a picture of each format decodes as the first picture
// of a decoder just started, at its own size and scaled, and no decoder is ended by its filter.
TEST_F(DecoderGuardsFirstPictures, EachFormatDecodesAsTheFirstPictureOfANewDecoder)
{
    test::Watchdog watchdog("first pictures", 120);
    QImage rgb(40, 30, QImage::Format_RGB32);
    rgb.fill(QColor(200, 40, 40));
    const QImage palette = rgb.convertToFormat(QImage::Format_Indexed8);
    const Format formats[] = {
        {"picture.gif", test::gif_encoded(palette), {}, {40, 30}},
        {"interlaced.gif", test::gif_encoded(palette, true), {17, 11}, {17, 11}},
        {"baseline.jpg", test::striped_picture(40, 30, "JPEG"), {17, 11}, {17, 11}},
        {"progressive.jpg", test::striped_picture(40, 30, "JPEG", true), {}, {40, 30}},
        {"picture.ico", test::picture_bytes(rgb, "ICO"), {}, {40, 30}},
        {"picture.png", test::picture_bytes(rgb, "PNG"), {17, 11}, {17, 11}},
    };
    std::atomic<int> crashed{0};
    set_picture_decoder_crash_hook([&](qint64, int) { ++crashed; });
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        end_picture_decoders(); // a new decoder for each
        const QString path = dir.filePath(QLatin1String(f.name));
        ASSERT_TRUE(test::write_file_bytes(path, f.bytes));
        PictureRequest request;
        request.shown = f.shown;
        const DecodedPicture d = decode_picture_file(path, request);
        EXPECT_TRUE(d.why.isEmpty()) << qPrintable(d.why);
        EXPECT_EQ(d.image.size(), f.size);
    }
    EXPECT_EQ(crashed.load(), 0);
}

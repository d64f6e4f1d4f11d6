// A decoder process taken over by a picture can answer anything: the program checks every answer
// against what it asked, takes its time limits from its own request, gives back the decoders'
// memory and replaces the decoder, and the next picture decodes. The liars are the tests'
// stand-in decoder (testing/lying_picture_decoder.cpp), a link to it named for its lie.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/tests/rogue_decoder_support.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QString real_decoder()
{
    return QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder");
}

// A decoder that tells `lie` (see the stand-in's list).
QString liar(const QTemporaryDir& dir, const QString& lie)
{
    const QString path = dir.filePath(QStringLiteral("lie-") + lie);
    QFile::remove(path);
    EXPECT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), path));
    return path;
}

QString picture_file(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

// The processor time of this program's ended decoders (milliseconds).
qint64 ended_children_cpu_ms()
{
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// A process's state as /proc tells it ('S': asleep, waiting; '?' when it is gone).
char process_state(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() ? '?' : line.at(end + 2);
}

// Whether a thread of this program waits on a lock now (its system call is a futex).
bool waits_on_a_lock(pid_t thread)
{
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    return f.open(QIODevice::ReadOnly) && f.readAll().split(' ').value(0).toLong() == SYS_futex;
}

// The real decoder again, and no hook, whatever a test did.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        set_picture_decode_started_hook(nullptr);
        set_picture_decoder_program(real_decoder());
    }
    QTemporaryDir dir;
};

struct Lie {
    const char* name; // the stand-in's lie; "stopped": the real decoder, stopped once it read the header
    const char* said; // what the picture is named
};

const Lie kLies[] = {
    {"larger", "nicht lesbar"},
    {"bytes", "nicht lesbar"},
    {"negative-need", "nicht lesbar"},
    {"huge-need", "zu groß"},
    {"huge-length", "nicht lesbar"},
    {"wrong-ticket", "nicht lesbar"},
    {"absurd-silence", "zu aufwendig"},
    {"absurd-spin", "zu aufwendig"},
    {"silence", "zu aufwendig"},
    {"stopped", "zu aufwendig"},
    {"crash", "nicht lesbar"},
    {"second-ticket", "nicht lesbar"},
    {"trailing", "nicht lesbar"},
};

class HostileDecoderAnswers : public DecoderTest, public ::testing::WithParamInterface<Lie> { };

} // namespace

// Each lie: the picture is left out and named, the program's memory does not grow by what the
// decoder claimed, the decoders' memory is all given back, and the next picture decodes.
TEST_P(HostileDecoderAnswers, ALyingDecoderIsEndedAndTheNextPictureDecodes)
{
    const Lie lie = GetParam();
    test::Watchdog watchdog(std::string("the lie ") + lie.name, 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(130, 108));
    PictureRequest request;
    request.shown = QSize(65, 54);
    request.max_pixels = 4'000'000; // the processor time the program allows follows these pixels
    const bool stopped = QByteArray(lie.name) == "stopped";
    set_picture_decoder_program(stopped ? real_decoder() : liar(dir, QString::fromLatin1(lie.name)));
    std::atomic<qint64> stopped_pid{0};
    if (stopped)
        set_picture_decode_started_hook([&](qint64 pid, const QString&) {
            stopped_pid = pid;
            ::kill(pid_t(pid), SIGSTOP);
        });

    test::reset_peak_memory();
    const qint64 before = test::peak_memory();
    const DecodedPicture d = decode_picture_file(path, request);
    const qint64 grown = test::peak_memory() - before;

    EXPECT_TRUE(d.image.isNull());
    EXPECT_TRUE(d.why.contains(QString::fromUtf8(lie.said))) << qPrintable(d.why);
    EXPECT_TRUE(d.why.contains(QLatin1String("Taste.png"))) << qPrintable(d.why);
    EXPECT_LT(grown, 32 * kMiB);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
    if (stopped) {
        const std::vector<qint64> pids = picture_decoder_pids();
        EXPECT_EQ(std::count(pids.begin(), pids.end(), stopped_pid.load()), 0);
        set_picture_decode_started_hook(nullptr);
    }

    set_picture_decoder_program(real_decoder());
    const DecodedPicture next = decode_picture_file(path, request);
    ASSERT_FALSE(next.image.isNull()) << qPrintable(next.why);
    EXPECT_EQ(next.image.size(), QSize(65, 54));
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

INSTANTIATE_TEST_SUITE_P(HostileLies, HostileDecoderAnswers, ::testing::ValuesIn(kLies),
                         [](const ::testing::TestParamInfo<Lie>& i) {
                             std::string n;
                             for (const char c : std::string(i.param.name))
                                 n += c == '-' ? '_' : c;
                             return n;
                         });

using HostileDecoderEnds = DecoderTest;

// An answer after the picture's own, asked by no request: the idle decoder that sent it is not
// given the next picture, which decodes in another.
TEST_F(HostileDecoderEnds, AnUnaskedAnswerEndsTheIdleDecoderBeforeTheNextPicture)
{
    test::Watchdog watchdog("unasked answers", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("unasked")));
    for (int i = 0; i < 3; ++i) {
        const std::vector<qint64> before = picture_decoder_pids();
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        ASSERT_FALSE(d.image.isNull()) << i << qPrintable(d.why);
        EXPECT_EQ(d.image.size(), QSize(40, 30));
        const std::vector<qint64> now = picture_decoder_pids();
        if (i > 0) { // the decoder of the picture before spoke unasked, and was ended
            for (const qint64 pid : before)
                EXPECT_EQ(std::count(now.begin(), now.end(), pid), 0);
        }
    }
}

// A decoder busy with a picture while the decoder program is switched finishes its picture, and is
// then ended, not kept idle: the next picture decodes in the program set.
TEST_F(HostileDecoderEnds, ADecoderOfTheProgramBeforeIsNotKeptAfterItsPicture)
{
    test::Watchdog watchdog("program switched", 30);
    const QString earlier = dir.filePath(QStringLiteral("earlier-decoder"));
    ASSERT_TRUE(QFile::link(real_decoder(), earlier));
    set_picture_decoder_program(earlier);
    // Needs more than is granted ahead: the hook runs while its decoder waits for the grant.
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(2000, 1500));
    const auto program_of = [](qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().split('\0').value(0)) : QString();
    };
    QString busy;
    set_picture_decode_started_hook([&](qint64 pid, const QString&) {
        busy = program_of(pid);
        set_picture_decoder_program(real_decoder());
    });
    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    set_picture_decode_started_hook(nullptr);
    EXPECT_EQ(d.image.size(), QSize(2000, 1500)) << qPrintable(d.why);
    EXPECT_EQ(busy, earlier);
    for (const qint64 pid : picture_decoder_pids())
        EXPECT_NE(program_of(pid), earlier) << pid;
    EXPECT_EQ(decode_picture_file(path, PictureRequest{}).image.size(), QSize(2000, 1500));
    for (const qint64 pid : picture_decoder_pids())
        EXPECT_EQ(program_of(pid), real_decoder()) << pid;
}

// The program's end kills its decoders whatever they do: pictures decoding are left out at once,
// the workers come back, and a picture after that decodes in a new decoder.
TEST_F(HostileDecoderEnds, EndingTheDecodersNeverWaitsForThem)
{
    test::Watchdog watchdog("the end of the decoders", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("absurd-spin")));
    std::atomic<int> started{0};
    set_picture_decode_started_hook([&](qint64, const QString&) { ++started; });
    QObject owner;
    std::vector<DecodedPicture> got;
    std::vector<std::unique_ptr<AnswerTicket>> tickets;
    for (int i = 0; i < picture_decoder_count(); ++i)
        tickets.push_back(decode_picture_later(&owner, path, PictureRequest{},
                                               [&](const DecodedPicture& d) { got.push_back(d); }));
    ASSERT_TRUE(test::wait_until([&] { return started == picture_decoder_count(); }, 20000));
    // Each spins on, allowed the processor time of the largest picture.
    const auto t0 = std::chrono::steady_clock::now();
    end_picture_decoders();
    wait_for_picture_decodes();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(5)); // against the spinners' limit of tens of seconds
    ASSERT_TRUE(test::wait_until([&] { return int(got.size()) == picture_decoder_count(); }));
    for (const DecodedPicture& d : got)
        EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(d.why);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
    EXPECT_TRUE(picture_decoder_pids().empty());
    set_picture_decoder_program(real_decoder());
    EXPECT_FALSE(decode_picture_file(path, PictureRequest{}).image.isNull());
}

// ---- the checks at their limits ----

using DecoderGuards = DecoderTest;

// A message is at most 64 KB: a needs message of exactly that is read, one byte more ends the decoder.
TEST_F(DecoderGuards, AMessageOf64KBIsReadOneByteMoreIsNot)
{
    test::Watchdog watchdog("message lengths", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("padded-65536")));
    const DecodedPicture at = decode_picture_file(path, PictureRequest{});
    EXPECT_FALSE(at.image.isNull()) << qPrintable(at.why);
    set_picture_decoder_program(liar(dir, QStringLiteral("padded-65537")));
    const DecodedPicture over = decode_picture_file(path, PictureRequest{});
    EXPECT_TRUE(over.image.isNull());
    EXPECT_TRUE(over.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(over.why);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

// The pixels that come back fit in the memory the decoder asked for: at exactly their bytes they
// are taken, one byte less and they are not.
TEST_F(DecoderGuards, ThePixelsFitTheMemoryTheDecoderAskedFor)
{
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    constexpr qint64 kBytes = 40 * 30 * 4;
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kBytes)));
    const DecodedPicture at = decode_picture_file(path, PictureRequest{});
    EXPECT_FALSE(at.image.isNull()) << qPrintable(at.why);
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kBytes - 1)));
    const DecodedPicture under = decode_picture_file(path, PictureRequest{});
    EXPECT_TRUE(under.image.isNull());
    EXPECT_TRUE(under.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(under.why);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

// A decoder that answered looks for its next request only a moment, then sleeps on its socket:
// idle, it takes no processor time.
TEST_F(DecoderGuards, AnIdleDecoderSleeps)
{
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
    const std::vector<qint64> pids = picture_decoder_pids();
    ASSERT_FALSE(pids.empty());
    for (const qint64 pid : pids)
        EXPECT_TRUE(test::wait_until([&] { return process_state(pid) == 'S'; }, 5000)) << "decoder " << pid << " still runs";
}

// A signal to the thread that waits for a decoder breaks off its wait, not the picture: the wait
// goes on and the picture is decoded.
TEST_F(DecoderGuards, ASignalWhileWaitingForADecoderIsNotThePicturesEnd)
{
    test::Watchdog watchdog("signals while waiting", 60);
    const QString path = dir.filePath(QStringLiteral("Zeilen.png"));
    ASSERT_TRUE(test::write_file_bytes(path, test::png_interlaced(2000, 2000)));
    struct sigaction ring {};
    ring.sa_handler = [](int) {};
    sigemptyset(&ring.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ring, &before), 0);
    std::atomic<bool> done{false};
    const pthread_t waiter = ::pthread_self();
    std::thread ringer([&] {
        while (!done) {
            ::pthread_kill(waiter, SIGUSR1); // one after the other while the picture is on its way
            std::this_thread::yield();
        }
    });
    PictureRequest request;
    request.shown = QSize(100, 100);
    const DecodedPicture d = decode_picture_file(path, request);
    done = true;
    ringer.join();
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_FALSE(d.image.isNull()) << qPrintable(d.why);
}

// A request comes with memory granted ahead: a decoder that tells no needs may send pixels of
// exactly that many bytes, not one row more; and the memory is all given back.
TEST_F(DecoderGuards, PixelsToldNoNeedsFitWhatWasGrantedAhead)
{
    test::Watchdog watchdog("pixels granted ahead", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    const struct {
        const char* lie;
        bool taken;
    } rows[] = {{"untold-1024x1024", true}, {"untold-1024x1025", false}, {"untold-2048x512", true}, {"untold-2049x512", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lie);
        set_picture_decoder_program(liar(dir, QString::fromLatin1(row.lie)));
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        EXPECT_EQ(!d.image.isNull(), row.taken) << qPrintable(d.why);
        if (!row.taken)
            EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(d.why);
        EXPECT_EQ(picture_decoder_memory_held(), 0);
    }
}

// What a decoder is granted ahead with its request is read back only between none and the
// decoders' memory.
TEST_F(DecoderGuards, ARequestGrantsAheadNoMoreThanTheDecodersMemory)
{
    using namespace picture_protocol;
    const struct {
        qint64 granted;
        bool read;
    } rows[] = {{0, true}, {kPictureDecoderMemory, true}, {kPictureDecoderMemory + 1, false}, {-1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.granted);
        Request r;
        r.ticket = 7;
        r.granted = row.granted;
        Request back;
        EXPECT_EQ(read_request(request_message(r), back), row.read);
        if (row.read)
            EXPECT_EQ(back.granted, row.granted);
    }
}

// A picture no larger than asked is taken at each of the request's bounds; one pixel past it is not.
TEST_F(DecoderGuards, AnAnswerFitsTheRequestAtEachBound)
{
    PictureRequest shown;
    shown.shown = QSize(65, 54);
    EXPECT_TRUE(picture_answer_fits(QSize(65, 54), shown));
    EXPECT_FALSE(picture_answer_fits(QSize(66, 54), shown));
    EXPECT_FALSE(picture_answer_fits(QSize(65, 55), shown));
    PictureRequest clipped;
    clipped.clip = QRect(100, 100, 30, 20);
    EXPECT_TRUE(picture_answer_fits(QSize(30, 20), clipped));
    EXPECT_FALSE(picture_answer_fits(QSize(31, 20), clipped));
    EXPECT_FALSE(picture_answer_fits(QSize(30, 21), clipped));
    PictureRequest pixels;
    pixels.max_pixels = 1000;
    EXPECT_TRUE(picture_answer_fits(QSize(40, 25), pixels));
    EXPECT_FALSE(picture_answer_fits(QSize(41, 25), pixels));
    PictureRequest bytes;
    bytes.max_bytes = 4000;
    EXPECT_TRUE(picture_answer_fits(QSize(40, 25), bytes));
    EXPECT_FALSE(picture_answer_fits(QSize(40, 26), bytes));
    // A long strip past the page's side is the program's own export's to scale: its pixels decide.
    const PictureRequest whole;
    EXPECT_TRUE(picture_answer_fits(QSize(16383, 10), whole));
    EXPECT_FALSE(picture_answer_fits(QSize(0, 1), whole));
    EXPECT_FALSE(picture_answer_fits(QSize(1, 0), whole));
}

// A need of exactly the decoders' memory waits for it and decodes; one byte more is refused at
// once, its decoder ended.
TEST_F(DecoderGuards, ANeedOfTheWholeShareDecodesOneByteMoreIsRefusedAtOnce)
{
    test::Watchdog watchdog("needs at the share", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory)));
    std::atomic<qint64> held{0};
    set_picture_decode_started_hook([&](qint64, const QString&) { held = picture_decoder_memory_held(); });
    const DecodedPicture at = decode_picture_file(path, PictureRequest{});
    EXPECT_FALSE(at.image.isNull()) << qPrintable(at.why);
    EXPECT_EQ(held.load(), kPictureDecoderMemory);
    held = -1;
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory + 1)));
    const DecodedPicture over = decode_picture_file(path, PictureRequest{});
    EXPECT_TRUE(over.image.isNull());
    EXPECT_TRUE(over.why.contains(QString::fromUtf8("zu groß"))) << qPrintable(over.why);
    EXPECT_EQ(held.load(), -1); // never started
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

// Pictures decoded at the same time share the decoders' memory: two that need half of it each
// decode side by side (at the limit), and the held total never passes it; the decoders running
// never pass their number.
TEST_F(DecoderGuards, ABurstKeepsWithinTheShareAndTheNumberOfDecoders)
{
    test::Watchdog watchdog("a burst", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory / 2)));
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0, most_inside = 0;
    qint64 most_held = 0;
    size_t most_pids = 0;
    set_picture_decode_started_hook([&](qint64, const QString&) {
        std::unique_lock<std::mutex> hold(lock);
        ++inside;
        most_inside = std::max(most_inside, inside);
        most_held = std::max(most_held, picture_decoder_memory_held());
        most_pids = std::max(most_pids, picture_decoder_pids().size());
        changed.notify_all();
        // Waits (a while) for a second picture to decode beside it.
        changed.wait_for(hold, std::chrono::seconds(3), [&] { return most_inside >= 2; });
        --inside;
    });
    std::vector<std::thread> threads;
    std::atomic<int> decoded{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (!decode_picture_file(path, PictureRequest{}).image.isNull())
                ++decoded;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(decoded.load(), 8);
    EXPECT_EQ(most_inside, 2);
    EXPECT_EQ(most_held, kPictureDecoderMemory);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
    // As many decoders as the machine has processors less one, at least one and at most four.
    const int cores = QThread::idealThreadCount();
    EXPECT_EQ(picture_decoder_count(), cores <= 2 ? 1 : std::min(4, cores - 1));
    EXPECT_LE(most_pids, size_t(picture_decoder_count()));
    EXPECT_LE(picture_decoder_pids().size(), size_t(picture_decoder_count()));
}

// A decoder that crashes on every picture is replaced each time: more pictures than decoders are
// each named, and a picture after them decodes (no slot is lost).
TEST_F(DecoderGuards, CrashedDecodersFreeTheirPlaces)
{
    test::Watchdog watchdog("replaced decoders", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("crash")));
    for (int i = 0; i < 2 * kMaxPictureDecoders + 1; ++i) {
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar"))) << i << qPrintable(d.why);
    }
    set_picture_decoder_program(real_decoder());
    EXPECT_FALSE(decode_picture_file(path, PictureRequest{}).image.isNull());
}

// An idle decoder that died meanwhile (killed by the system) is replaced: the next picture decodes.
TEST_F(DecoderGuards, AnIdleDecoderThatDiedIsReplaced)
{
    test::Watchdog watchdog("a dead idle decoder", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    ASSERT_FALSE(decode_picture_file(path, PictureRequest{}).image.isNull());
    const std::vector<qint64> idle = picture_decoder_pids();
    ASSERT_FALSE(idle.empty());
    for (const qint64 pid : idle)
        ::kill(pid_t(pid), SIGKILL);
    for (int i = 0; i < 3; ++i) {
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        EXPECT_FALSE(d.image.isNull()) << i << qPrintable(d.why);
    }
}

// The processor time a picture may take follows the pixels the program allows, never what the
// decoder said: a decoder claiming 2^62 pixels and spinning is given up once it took the time
// of the request's pixels, or the request's own work limit.
TEST_F(DecoderGuards, TheTimeAllowedFollowsTheRequestNotTheDecoder)
{
    test::Watchdog watchdog("a spinning decoder", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("absurd-spin")));
    PictureRequest pixels;
    pixels.max_pixels = 400'000;
    PictureRequest limited;
    limited.work_limit_ms = 300;
    for (const PictureRequest& r : {pixels, limited}) {
        const qint64 limit = picture_work_limit_ms(r);
        const qint64 before = ended_children_cpu_ms();
        const DecodedPicture d = decode_picture_file(path, r);
        const qint64 took = ended_children_cpu_ms() - before;
        EXPECT_TRUE(d.why.contains(QLatin1String("zu aufwendig"))) << qPrintable(d.why);
        EXPECT_GE(took, limit);
        EXPECT_LT(took, limit + 1000) << limit;
    }
    EXPECT_EQ(picture_work_limit_ms(pixels), kPictureDecodeBaseMs + 400'000 * kPictureDecodeNsPerPixel / 1'000'000);
    EXPECT_EQ(picture_work_limit_ms(limited), 300);
    // What a decoder says of the picture's size can make the time shorter, never longer.
    EXPECT_EQ(picture_work_limit_ms(pixels, QSize(500, 400)), picture_decode_time_ms(QSize(500, 400)));
    EXPECT_EQ(picture_work_limit_ms(pixels, QSize(100000, 100000)), picture_work_limit_ms(pixels));
    // On the clock: eight times the processor time and a start, never more than the bound.
    EXPECT_EQ(picture_wall_limit_ms(1000), 10000);
    EXPECT_EQ(picture_wall_limit_ms(picture_work_limit_ms(PictureRequest{})), kPictureDecodeMaxWallMs);
    // The largest picture's processor time is bounded as its time on the clock.
    EXPECT_EQ(picture_work_limit_ms(PictureRequest{}), kPictureDecodeMaxWallMs);
    EXPECT_EQ(picture_decode_time_ms(QSize(kMaxPictureSide, kMaxPictureSide)), kPictureDecodeMaxWallMs);
    EXPECT_EQ(picture_decode_time_ms(QSize(4000, 3000)), kPictureDecodeBaseMs + 12'000'000 * kPictureDecodeNsPerPixel / 1'000'000);
}

// Reading a header takes little: a decoder that spins before it told the header is given up once
// it took the header's time, whatever the picture may take after it.
TEST_F(DecoderGuards, AHeaderTakesNoMoreThanItsOwnTime)
{
    test::Watchdog watchdog("a spinning header", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("spin")));
    const qint64 before = ended_children_cpu_ms();
    const DecodedPicture d = decode_picture_file(path, PictureRequest{}); // the largest picture's time
    const qint64 took = ended_children_cpu_ms() - before;
    EXPECT_TRUE(d.why.contains(QLatin1String("zu aufwendig"))) << qPrintable(d.why);
    EXPECT_GE(took, kPictureHeaderMs);
    EXPECT_LT(took, kPictureHeaderMs + 1000);
}

// A decoder that runs out of its data limit says the picture is too large, not unreadable.
TEST_F(DecoderGuards, ADecodeOutOfMemorySaysTooLarge)
{
    test::Watchdog watchdog("a decoder out of memory", 60);
    if (::getuid() == 0) { // the decoder gives up root's rights: it must still read the picture
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                          | QFileDevice::ExeOther));
    }
    const QString path = picture_file(dir, QStringLiteral("gross.png"), QSize(4000, 3000));
    set_picture_decoder_program(liar(dir, QStringLiteral("tight-%1").arg(24 * kMiB)));
    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    EXPECT_TRUE(d.image.isNull());
    EXPECT_TRUE(d.why.contains(QString::fromUtf8("zu groß"))) << qPrintable(d.why);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

// The decoder's data limit for a picture is its data now, the share it was granted and its
// threads' stacks: read from /proc while it decodes.
TEST_F(DecoderGuards, ADecoderDecodesUnderTheDataLimitOfItsShare)
{
    test::Watchdog watchdog("the data limit", 60);
    QImage big(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x * 7, y * 13, (x ^ y) & 0xFF));
    const QString path = dir.filePath(QStringLiteral("gross.png"));
    ASSERT_TRUE(big.save(path, "PNG", 0));
    PictureHeader header;
    decode_picture_here(path, PictureRequest{}, [&](const PictureHeader& h) {
        header = h;
        return QStringLiteral("-");
    });
    const qint64 need = picture_decode_memory(header, PictureRequest{});
    const auto field = [](qint64 pid, const char* file, const QByteArray& key, int index) -> qint64 {
        QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(key.size()).simplified().split(' ').value(index).toLongLong();
        return -1;
    };
    std::atomic<qint64> data_before{-1}, soft{-1};
    std::thread poller;
    set_picture_decode_started_hook([&](qint64 pid, const QString&) {
        static const long page = sysconf(_SC_PAGESIZE);
        data_before = field(pid, "statm", QByteArray(), 5) * page;
        const qint64 hard = field(pid, "limits", "Max data size", 0);
        poller = std::thread([&, pid, hard] {
            // The limit changes once the decoder heard its grant, before it decodes.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end) {
                const qint64 s = field(pid, "limits", "Max data size", 0);
                if (s > 0 && s < hard) {
                    soft = s;
                    return;
                }
            }
        });
    });
    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    if (poller.joinable())
        poller.join();
    ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
    ASSERT_GT(soft.load(), 0);
    const qint64 threads = 4 * kMiB + std::max(1, QThread::idealThreadCount()) * 512 * 1024;
    EXPECT_NEAR(double(soft - data_before - need), double(threads), double(kMiB));
}


// A picture of exactly the pixels the request allows is taken, one pixel more is not; the same
// for its bytes. Told by a decoder that sends its pixels at once, and asked of the check itself.
TEST_F(DecoderGuards, AnAnswerOfThePixelsAndBytesAllowedIsTakenOnePixelMoreIsNot)
{
    test::Watchdog watchdog("answers at the pixel bounds", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    PictureRequest pixels;
    pixels.max_pixels = 1000;
    PictureRequest bytes;
    bytes.max_bytes = 4000;
    const struct {
        PictureRequest request;
        QSize size;
        bool taken;
    } rows[] = {{pixels, {1000, 1}, true},  {pixels, {1001, 1}, false}, {pixels, {25, 40}, true},
                {pixels, {7, 143}, false},  {bytes, {1000, 1}, true},   {bytes, {1001, 1}, false},
                {bytes, {40, 25}, true},    {bytes, {13, 77}, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, %3 pixels, %4 bytes")
                         .arg(row.size.width())
                         .arg(row.size.height())
                         .arg(row.request.max_pixels)
                         .arg(row.request.max_bytes)
                         .toStdString());
        EXPECT_EQ(picture_answer_fits(row.size, row.request), row.taken);
        set_picture_decoder_program(
            liar(dir, QStringLiteral("untold-%1x%2").arg(row.size.width()).arg(row.size.height())));
        const DecodedPicture d = decode_picture_file(path, row.request);
        EXPECT_EQ(d.image.size(), row.taken ? row.size : QSize(0, 0)) << qPrintable(d.why);
        if (!row.taken)
            EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(d.why);
        EXPECT_EQ(picture_decoder_memory_held(), 0);
    }
}

// A header read for its size is believed up to the largest picture's pixels: one row more and the
// answer is not believed, its decoder ended.
TEST_F(DecoderGuards, AHeaderOfTheLargestPicturesPixelsIsBelievedOneRowMoreIsNot)
{
    test::Watchdog watchdog("headers at the pixel bound", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("own-%1x%1").arg(kMaxPictureSide)));
    const PictureHeaderAnswer at = read_picture_header_in_decoder(path);
    EXPECT_TRUE(at.why.isEmpty()) << qPrintable(at.why);
    EXPECT_EQ(at.own, QSize(kMaxPictureSide, kMaxPictureSide));
    EXPECT_EQ(at.format, "png");
    set_picture_decoder_program(liar(dir, QStringLiteral("own-%1x%2").arg(kMaxPictureSide).arg(kMaxPictureSide + 1)));
    const PictureHeaderAnswer over = read_picture_header_in_decoder(path);
    EXPECT_TRUE(over.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(over.why);
    EXPECT_TRUE(over.why.contains(QLatin1String("Taste.png"))) << qPrintable(over.why);
    EXPECT_FALSE(over.own.isValid());
    EXPECT_TRUE(over.format.isEmpty());
    EXPECT_TRUE(picture_decoder_pids().empty());
}

// A decoder that says its picture needs more than all the decoders' memory is ended, not kept
// for the next picture: it still waits for an answer to its needs.
TEST_F(DecoderGuards, ADecoderThatNeedsMoreThanAllIsEndedNotKept)
{
    test::Watchdog watchdog("a need past the share", 30);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    for (const QString& lie : {QStringLiteral("huge-need"), QStringLiteral("need-%1").arg(kPictureDecoderMemory + 1)}) {
        SCOPED_TRACE(lie.toStdString());
        set_picture_decoder_program(liar(dir, lie));
        ASSERT_TRUE(picture_decoder_pids().empty());
        const DecodedPicture d = decode_picture_file(path, PictureRequest{});
        EXPECT_TRUE(d.why.contains(QString::fromUtf8("zu groß"))) << qPrintable(d.why);
        EXPECT_TRUE(picture_decoder_pids().empty());
        EXPECT_EQ(picture_decoder_memory_held(), 0);
    }
}

// Idle decoders that spoke after their picture, asked by no request, are all passed over: the
// next picture decodes in a new decoder however many of them wait.
TEST_F(DecoderGuards, EveryIdleDecoderThatSpokeUnaskedIsPassedOver)
{
    if (picture_decoder_count() < 2)
        GTEST_SKIP() << "one decoder at a time on this machine";
    test::Watchdog watchdog("idle decoders that spoke", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    set_picture_decoder_program(liar(dir, QStringLiteral("unasked")));
    // Two pictures side by side: each in a decoder of its own, held at its grant until both are.
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    set_picture_decode_started_hook([&](qint64, const QString&) {
        std::unique_lock<std::mutex> hold(lock);
        ++inside;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(20), [&] { return inside >= 2; });
    });
    std::atomic<int> decoded{0};
    std::vector<std::thread> pair;
    for (int i = 0; i < 2; ++i)
        pair.emplace_back([&] {
            if (!decode_picture_file(path, PictureRequest{}).image.isNull())
                ++decoded;
        });
    for (std::thread& t : pair)
        t.join();
    set_picture_decode_started_hook(nullptr);
    ASSERT_EQ(inside, 2);
    ASSERT_EQ(decoded.load(), 2);
    const std::vector<qint64> idle = picture_decoder_pids();
    ASSERT_EQ(idle.size(), 2u);
    // Each sleeps on its socket once it said its unasked answer.
    for (const qint64 pid : idle)
        ASSERT_TRUE(test::wait_until([&] { return process_state(pid) == 'S'; }, 10000)) << pid;

    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    EXPECT_EQ(d.image.size(), QSize(40, 30)) << qPrintable(d.why);
    const std::vector<qint64> now = picture_decoder_pids();
    for (const qint64 pid : idle)
        EXPECT_EQ(std::count(now.begin(), now.end(), pid), 0) << pid;
}

// While a picture waits for room in the decoders' memory, later requests are granted nothing
// ahead: they wait behind it instead of taking the room it waits for. A decoder that sends its
// pixels untold then sends more than it was granted, and is not believed.
TEST_F(DecoderGuards, NothingIsGrantedAheadWhileAPictureWaitsForRoom)
{
    if (picture_decoder_count() < 3)
        GTEST_SKIP() << "fewer than three decoders at a time on this machine";
    test::Watchdog watchdog("a picture waiting for room", 60);
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    // The first picture holds half the memory, held at its grant until released.
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, release = false;
    set_picture_decode_started_hook([&](qint64, const QString&) {
        std::unique_lock<std::mutex> hold(lock);
        holding = true;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
    });
    std::vector<std::thread> threads;
    const auto release_all = [&] {
        {
            const std::lock_guard<std::mutex> hold(lock);
            release = true;
        }
        changed.notify_all();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    };
    struct AtEnd {
        std::function<void()> f;
        ~AtEnd() { f(); }
    } at_end{release_all};
    DecodedPicture half, whole;
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory / 2)));
    threads.emplace_back([&] { half = decode_picture_file(path, PictureRequest{}); });
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return holding; }));
    }
    ASSERT_EQ(picture_decoder_memory_held(), kPictureDecoderMemory / 2);
    // The second needs all of it: it waits for room.
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory)));
    std::atomic<pid_t> waiter{0};
    threads.emplace_back([&] {
        waiter = pid_t(::syscall(SYS_gettid));
        whole = decode_picture_file(path, PictureRequest{});
    });
    int seen = 0; // its thread seen waiting on a lock so many times in a row
    ASSERT_TRUE(test::wait_until([&] {
        seen = waiter != 0 && waits_on_a_lock(waiter) ? seen + 1 : 0;
        return seen >= 10;
    }, 20000));
    set_picture_decode_started_hook(nullptr);
    EXPECT_EQ(picture_decoder_memory_held(), kPictureDecoderMemory / 2);

    set_picture_decoder_program(liar(dir, QStringLiteral("untold-16x16")));
    const DecodedPicture untold = decode_picture_file(path, PictureRequest{});
    EXPECT_TRUE(untold.image.isNull());
    EXPECT_TRUE(untold.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(untold.why);
    EXPECT_EQ(picture_decoder_memory_held(), kPictureDecoderMemory / 2);

    release_all();
    EXPECT_EQ(half.image.size(), QSize(40, 30)) << qPrintable(half.why);
    EXPECT_EQ(whole.image.size(), QSize(40, 30)) << qPrintable(whole.why);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

namespace {

// Whether a decoder is being started now: a living child process of this program that is not yet
// one of the decoders it counts (launched, not yet ready).
bool a_decoder_starts()
{
    const std::vector<qint64> counted = picture_decoder_pids();
    for (const qint64 pid : test::children_of(::getpid()))
        if (std::find(counted.begin(), counted.end(), pid) == counted.end())
            return true;
    return false;
}

// Pictures of one window that wait for room in the decoders' memory behind a picture that holds
// it, each decoding on a thread of its own. The hook notes each picture as it is granted its room
// (its file's name, in the order of the grants), and holds the first there until it is let go.
class RoomLine {
public:
    static constexpr int kMost = 8;

    RoomLine()
    {
        set_picture_decode_started_hook([this](qint64, const QString& path) {
            std::unique_lock<std::mutex> hold(lock_);
            granted_ << QFileInfo(path).fileName();
            changed_.notify_all();
            if (granted_.size() == 1)
                changed_.wait(hold, [this] { return released_; });
        });
    }
    ~RoomLine()
    {
        let_go();
        set_picture_decode_started_hook(nullptr);
    }
    // The picture that holds the memory: true once it was granted its room and is held there.
    bool hold_with(const QString& path)
    {
        start(path);
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(20), [this] { return !granted_.isEmpty(); });
    }
    // A picture more, after those before it: true once it waits in line (its thread waits on a
    // lock a while, and no decoder is starting meanwhile: it is not waiting for one).
    bool queue(const QString& path)
    {
        const int i = start(path);
        int seen = 0;
        return test::wait_until([&] {
            seen = threads_[i] != 0 && waits_on_a_lock(threads_[i]) && !a_decoder_starts() ? seen + 1 : 0;
            return seen >= 10;
        }, 20000);
    }
    // Lets the first picture go on; true when every picture came back within `seconds`. Those that
    // did not are broken off (the decoders are ended) so that no thread is left waiting.
    bool let_go(int seconds = 60)
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            released_ = true;
        }
        changed_.notify_all();
        const bool all = test::wait_until([this] { return back_ == count_; }, seconds * 1000);
        if (!all)
            end_picture_decoders();
        for (int i = 0; i < count_; ++i)
            if (workers_[i].joinable())
                workers_[i].join();
        return all;
    }
    QStringList granted()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return granted_;
    }
    // What each picture came back with, in the order they were started (after let_go).
    const DecodedPicture& result(int i) const { return results_[i]; }
    int count() const { return count_; }

private:
    int start(const QString& path)
    {
        const int i = count_++;
        workers_[i] = std::thread([this, i, path] {
            static const char window = 0; // the window whose pictures they are
            threads_[i] = pid_t(::syscall(SYS_gettid));
            set_picture_window(&window);
            results_[i] = decode_picture_file(path, PictureRequest{});
            set_picture_window(nullptr);
            ++back_;
        });
        return i;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    QStringList granted_;
    bool released_ = false;
    int count_ = 0;
    std::atomic<int> back_{0};
    std::thread workers_[kMost];
    std::atomic<pid_t> threads_[kMost] = {};
    DecodedPicture results_[kMost];
};

} // namespace

// Pictures of one window that wait for room in the decoders' memory are granted it in the order
// they came. Each needs all of it, so one decodes at a time, behind one that holds it: the first
// to come keeps its decoder while it waits, those after it give theirs back and ask again.
TEST_F(DecoderGuards, PicturesOfOneWindowGetRoomInTheOrderTheyCame)
{
    if (picture_decoder_count() < 3)
        GTEST_SKIP() << "fewer than three decoders at a time on this machine";
    test::Watchdog watchdog("pictures in line", 120);
    set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory)));
    RoomLine line;
    ASSERT_TRUE(line.hold_with(picture_file(dir, QStringLiteral("Halter.png"), QSize(40, 30))));
    QStringList came{QStringLiteral("Halter.png")};
    for (int i = 1; i <= 4; ++i) {
        came << QStringLiteral("Bild%1.png").arg(i);
        ASSERT_TRUE(line.queue(picture_file(dir, came.back(), QSize(40, 30)))) << qPrintable(came.back());
    }
    EXPECT_EQ(picture_decoder_memory_held(), kPictureDecoderMemory);
    EXPECT_EQ(line.granted(), QStringList{QStringLiteral("Halter.png")});

    ASSERT_TRUE(line.let_go());
    EXPECT_EQ(line.granted().join(QLatin1Char(' ')).toStdString(), came.join(QLatin1Char(' ')).toStdString());
    for (int i = 0; i < line.count(); ++i)
        EXPECT_EQ(line.result(i).image.size(), QSize(40, 30)) << i << qPrintable(line.result(i).why);
    EXPECT_EQ(picture_decoder_memory_held(), 0);
}

// A picture that waited for room, gave its decoder to the others and asked again once it had its
// room, but found no decoder (the one started for it never said it was ready, and was ended), gives
// its room back. After as many such pictures as would hold all the decoders' memory between them,
// none of it is held, and an ordinary picture decodes within its time.
TEST_F(DecoderGuards, APictureWithNoDecoderAfterItsWaitGivesItsRoomBack)
{
    if (picture_decoder_count() < 3)
        GTEST_SKIP() << "fewer than three decoders at a time on this machine";
    test::Watchdog watchdog("no decoder after the wait", 180);
    constexpr int kShares = 4; // each waiting picture needs this share of the memory
    const QString ordinary = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    {
        set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory)));
        RoomLine line;
        ASSERT_TRUE(line.hold_with(picture_file(dir, QStringLiteral("Halter.png"), QSize(40, 30))));
        // The first keeps its decoder and decodes; those after it give theirs back, and ask again
        // with their room: together they would hold all the memory.
        set_picture_decoder_program(liar(dir, QStringLiteral("need-%1").arg(kPictureDecoderMemory / kShares)));
        for (int i = 0; i <= kShares; ++i) {
            const QString name = QStringLiteral("Bild%1.png").arg(i);
            ASSERT_TRUE(line.queue(picture_file(dir, name, QSize(40, 30)))) << qPrintable(name);
        }
        EXPECT_EQ(picture_decoder_memory_held(), kPictureDecoderMemory);
        // Every decoder started from now on fails at its start.
        set_picture_decoder_program(test::rogue_decoder(dir, QStringLiteral("says-other")));

        ASSERT_TRUE(line.let_go());
        EXPECT_EQ(line.granted(), (QStringList{QStringLiteral("Halter.png"), QStringLiteral("Bild0.png")}));
        EXPECT_EQ(line.result(0).image.size(), QSize(40, 30)) << qPrintable(line.result(0).why);
        EXPECT_EQ(line.result(1).image.size(), QSize(40, 30)) << qPrintable(line.result(1).why);
        for (int i = 2; i < line.count(); ++i) {
            const DecodedPicture& d = line.result(i);
            EXPECT_TRUE(d.image.isNull()) << i;
            EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar"))
                        && d.why.contains(QStringLiteral("Bild%1.png").arg(i - 1)))
                << qPrintable(d.why);
        }
        EXPECT_EQ(picture_decoder_memory_held(), 0);
    }

    set_picture_decoder_program(real_decoder());
    PictureRequest request;
    request.max_pixels = 4'000'000;
    const qint64 bound = picture_wall_limit_ms(picture_work_limit_ms(request));
    std::atomic<bool> back{false};
    DecodedPicture d;
    std::thread asker([&] {
        d = decode_picture_file(ordinary, request);
        back = true;
    });
    const bool in_time = test::wait_until([&] { return back.load(); }, int(bound));
    if (!in_time)
        end_picture_decoders(); // it waits for room that never comes
    asker.join();
    EXPECT_TRUE(in_time) << "an ordinary picture not back after " << bound << " ms; held: "
                         << picture_decoder_memory_held();
    EXPECT_EQ(d.image.size(), QSize(40, 30)) << qPrintable(d.why);
}

namespace {

std::atomic<bool> asker_held{false};
std::atomic<bool> asker_goes_on{false};

// In a process of its own: the program ends while a decoder has just said it is ready, and the
// thread that asked for it has not yet heard so. Neither that decoder nor a new one decodes any
// picture after the end. 0 when so; else says what was not.
int end_while_a_decoder_starts(const QString& path, const QString& gated)
{
    int failed = 0;
    const auto check = [&](bool ok, const char* what, const QString& why = {}) {
        if (!ok) {
            std::fprintf(stderr, "%s %s\n", what, qPrintable(why));
            ++failed;
        }
    };
    set_picture_decoder_program(gated);
    struct sigaction hold {};
    hold.sa_handler = [](int) {
        asker_held = true;
        while (!asker_goes_on)
            ::sched_yield();
    };
    sigemptyset(&hold.sa_mask);
    ::sigaction(SIGUSR2, &hold, nullptr);
    DecodedPicture d;
    std::thread asker([&] { d = decode_picture_file(path, PictureRequest{}); });
    // Its decoder runs, and waits at its gate before it says it is ready.
    check(test::wait_until([] { return !picture_decoder_pids().empty(); }, 20000), "no decoder started");
    ::pthread_kill(asker.native_handle(), SIGUSR2);
    check(test::wait_until([] { return asker_held.load(); }, 20000), "the asking thread was not held");
    QFile go(gated + QStringLiteral(".go"));
    check(go.open(QIODevice::WriteOnly), "no gate");
    go.close();
    check(test::wait_until([&] { return QFile::exists(gated + QStringLiteral(".ready")); }, 20000), "never ready");
    close_picture_decoders();
    asker_goes_on = true;
    asker.join();
    check(d.image.isNull() && d.why.contains(QLatin1String("das Programm endet")), "the started decoder decoded:", d.why);
    check(picture_decoder_pids().empty(), "a decoder was kept");
    const DecodedPicture after = decode_picture_file(path, PictureRequest{});
    check(after.image.isNull() && after.why.contains(QLatin1String("das Programm endet")), "a decoder after the end:",
          after.why);
    check(picture_decoder_pids().empty(), "a decoder started after the end");
    return failed == 0 ? 0 : 1;
}

} // namespace

// The program's end is for good: a decoder that finished starting as it came is ended, not given
// a picture, and no picture after it starts another (in a process of its own).
TEST_F(DecoderGuards, AfterTheProgramsEndNoDecoderIsKeptOrStarted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    const QString gated = liar(dir, QStringLiteral("gated-start"));
    EXPECT_EXIT(
        {
            test::Watchdog watchdog("the program's end", 60);
            std::_Exit(end_while_a_decoder_starts(path, gated));
        },
        ::testing::ExitedWithCode(0), "");
}

// A whole-element-file change (reset every element) killed at any moment leaves each file
// wholly old or wholly new, never records of both.
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "testing/test_support.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <set>

using namespace kvl;
using kvl::test::read_file_bytes;
using kvl::test::write_file_bytes;

namespace {

constexpr int kButtons = 6000; // about 4 MB: a kill often lands inside the write
constexpr int kSliders = 1500;

template <typename Record>
QByteArray records_file(int count)
{
    QByteArray all;
    for (int i = 1; i <= count; ++i) {
        Record r;
        r.ID = qint16(i);
        all += r.write().left(Record::kSize).leftJustified(Record::kSize, '\0');
    }
    return all;
}

// The distinct values `field` has over the records of a file; {-1} when the file lost its length.
template <typename Record, typename Field>
std::set<int> values_in(const QString& path, int count, Field field)
{
    const QByteArray all = read_file_bytes(path);
    if (all.size() != qsizetype(count) * Record::kSize)
        return {-1};
    std::set<int> seen;
    for (qsizetype at = 0; at < all.size(); at += Record::kSize)
        seen.insert(field(Record::read(all.mid(at, Record::kSize))));
    return seen;
}

} // namespace

TEST(ElementFileFaults, KillingAResetOfAllElementsNeverLeavesAMixedFile)
{
    QTemporaryDir dir;
    const QString buttons = QDir(dir.path()).filePath(PanelFiles::kButtonFile);
    const QString sliders = QDir(dir.path()).filePath(PanelFiles::kSliderFile);
    ASSERT_TRUE(write_file_bytes(QDir(dir.path()).filePath(PanelFiles::kPageFile), records_file<SEITE_Typ>(1)));
    ASSERT_TRUE(write_file_bytes(buttons, records_file<TASTE_Typ>(kButtons)));
    ASSERT_TRUE(write_file_bytes(sliders, records_file<REGLER_Typ>(kSliders)));

    // The in-place rewrite this guards against left a mixed file at 191 to 199 of 200 kills: four
    // kills catch it (a miss at each is at most 1 in 20). The kills go on until they have landed in
    // both halves of the loop.
    constexpr int kMinKills = 4;
    constexpr int kMaxKills = 200;
    int kills = 0;
    int mixed = 0;
    std::set<int> states_seen;
    while (kills < kMaxKills && (kills < kMinKills || !(states_seen.count(0) && states_seen.count(1)))) {
        ++kills;
        QProcess probe;
        probe.start(QStringLiteral(KVL_RESET_ALL_PROBE), {dir.path()});
        ASSERT_TRUE(probe.waitForStarted(10000));
        ASSERT_TRUE(kvl::test::wait_until([&] { return probe.canReadLine(); }, 20000)) << "the probe did not open the files";
        ASSERT_EQ(probe.readLine(), "ready\n");
        // The moment of the kill is the variable of this test: anywhere in a few rounds of changes.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ASSERT_EQ(probe.state(), QProcess::Running) << "the probe stopped by itself";
        probe.kill(); // SIGKILL
        ASSERT_TRUE(probe.waitForFinished(10000));
        const auto states = values_in<TASTE_Typ>(buttons, kButtons, [](const TASTE_Typ& t) { return int(t.State); });
        const auto values = values_in<REGLER_Typ>(sliders, kSliders, [](const REGLER_Typ& r) { return int(r.Value); });
        if (states.size() != 1 || values.size() != 1 || states.count(-1) || values.count(-1))
            ++mixed;
        states_seen.insert(states.begin(), states.end());
    }
    std::printf("[ reset-all ] %d kills, %d mixed element files\n", kills, mixed);
    EXPECT_EQ(mixed, 0);
    // Kills landed in both halves of the loop.
    EXPECT_TRUE(states_seen.count(0) && states_seen.count(1));
}

TEST(ElementFileFaults, AResetOfAllElementsKeepsWorkingOnTheNewFile)
{
    QTemporaryDir dir;
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()).ok());
    RecordFile& b = files.Datei_Tasten();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(b.append(QByteArray(TASTE_Typ::kSize, char('a' + i))).result.ok());
    // A short piece at the end is made a whole record when the project opens; the records after
    // the ones a reset-all writes stay as they are.
    {
        QFile raw(b.path());
        ASSERT_TRUE(raw.open(QIODevice::Append));
        raw.write("tail");
    }
    ASSERT_TRUE(files.open(dir.path()).ok());
    const QByteArray tail = QByteArray("tail").leftJustified(TASTE_Typ::kSize, '\0');
    ASSERT_EQ(b.count(), 4);
    ASSERT_TRUE(b.update_all(QByteArray(TASTE_Typ::kSize, 'x') + QByteArray(TASTE_Typ::kSize, 'y')).ok());
    EXPECT_EQ(read_file_bytes(b.path()), QByteArray(TASTE_Typ::kSize, 'x') + QByteArray(TASTE_Typ::kSize, 'y') +
                                             QByteArray(TASTE_Typ::kSize, 'c') + tail);
    // Later single-record writes and appends go to the file that replaced the old one.
    ASSERT_TRUE(b.update(3, QByteArray(TASTE_Typ::kSize, 'z')).ok());
    EXPECT_EQ(b.read(1), QByteArray(TASTE_Typ::kSize, 'x'));
    EXPECT_EQ(b.count(), 4);
    const auto appended = b.append(QByteArray(TASTE_Typ::kSize, 'w'));
    ASSERT_TRUE(appended.result.ok());
    EXPECT_EQ(appended.number, 5);
    EXPECT_EQ(read_file_bytes(b.path()), QByteArray(TASTE_Typ::kSize, 'x') + QByteArray(TASTE_Typ::kSize, 'y') +
                                             QByteArray(TASTE_Typ::kSize, 'z') + tail + QByteArray(TASTE_Typ::kSize, 'w'));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file stays";
}

// Readers of received folders take regular files only, never wait on a FIFO and never read
// more than their limit from a device.
#include "common/regular_file.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kvl;
using kvl::test::write_file_bytes;

namespace {

// One entry of each kind the readers must tell apart. Nobody writes to the FIFO, so a plain
// blocking open for reading would hang on it. "missing", used by the tests, is deliberately not
// created here. The directory member is initialised before the constructor body, so at() already
// works there.
struct Fixture {
    QTemporaryDir dir;
    QString at(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    Fixture()
    {
        write_file_bytes(at("plain"), "0123456789");
        ::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600);
        // This entry is both a link and a device: under LinkRule::Refuse the link is the reason
        // given, under LinkRule::Follow the device behind it. Reading it would never reach an end.
        QFile::link(QStringLiteral("/dev/zero"), at("zero"));
        QFile::link(at("plain"), at("link"));
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
    }
};

TEST(HostileRegularFile, OnlyRegularFilesAreReadAndNothingWaits)
{
    Fixture f;
    struct Case {
        const char* name;
        LinkRule links;
        bool ok;
        const char* said;
    };
    const Case cases[] = {
        {"plain", LinkRule::Refuse, true, ""},
        {"link", LinkRule::Follow, true, ""},
        {"link", LinkRule::Refuse, false, "symbolischer Verweis"},
        {"fifo", LinkRule::Follow, false, "benannte Pipe"},
        {"zero", LinkRule::Follow, false, "Gerät"},
        {"zero", LinkRule::Refuse, false, "symbolischer Verweis"},
        {"folder", LinkRule::Follow, false, "Ordner"},
        {"missing", LinkRule::Follow, false, "nicht lesbar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit of 100 is far above the 10 bytes of "plain", so size plays no part in these
        // cases.
        const auto r = read_regular_file(f.at(c.name), 100, c.links);
        EXPECT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*r, QByteArray("0123456789"));
        } else {
            EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.said))) << r.error().toStdString();
            EXPECT_TRUE(r.error().contains(QString::fromLatin1(c.name))) << r.error().toStdString();
        }
        // The predicate has to agree with the reader in every row, including the missing file.
        EXPECT_EQ(is_regular_file(f.at(c.name), c.links), c.ok);
    }
}

TEST(HostileRegularFile, AFileLongerThanTheLimitIsRefused)
{
    Fixture f;
    // The limit is inclusive: the file has 10 bytes, so 10 accepts it and 9 refuses it rather than
    // returning the first 9 bytes.
    EXPECT_TRUE(read_regular_file(f.at("plain"), 10).ok());
    const auto r = read_regular_file(f.at("plain"), 9);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß")));

    QFile zero(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    // Starts as true so that the check below proves read_bounded() cleared it. Unlike
    // read_regular_file(), reaching the limit is no failure here: the device never ends, and
    // exactly 200000 bytes come back.
    bool failed = true;
    EXPECT_EQ(read_bounded(zero, 200000, &failed).size(), 200000);
    EXPECT_FALSE(failed);
}

TEST(HostileRegularFile, ControlCharactersInNames)
{
    EXPECT_FALSE(has_control_character(QStringLiteral("12_VARI.DAT")));
    EXPECT_FALSE(has_control_character(QStringLiteral("Küche Ä.mac")));
    // DEL (0x7f) counts as a control character as well as the codes below the blank, while the
    // umlauts above it are accepted.
    for (const char* bad : {"12_a\rREBOOT[12]\r.mac", "a\nb", "tab\there", "del\x7f"})
        EXPECT_TRUE(has_control_character(QString::fromLatin1(bad))) << bad;
}

// A file whose size says nothing (a file under /proc reports 0 and holds more) is read no
// further than the limit: the last limit that holds it reads it whole, one byte less refuses it.
TEST(ReaderLimitGuards, AFileLargerThanItsReportedSizeStopsAtTheLimit)
{
    const QString path = QStringLiteral("/proc/self/environ");
    QFile probe(path);
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    ASSERT_EQ(probe.size(), 0);
    const QByteArray whole = read_bounded(probe, 16 * 1024 * 1024);
    // With more than 2 bytes, each limit tried below is at least 1 and smaller than the content; 3
    // bytes would give the limits 2, 1 and 1.
    ASSERT_GT(whole.size(), 2);

    const auto at_limit = read_regular_file(path, whole.size());
    ASSERT_TRUE(at_limit.ok()) << at_limit.error().toStdString();
    EXPECT_EQ(*at_limit, whole);
    for (const qint64 limit : {qint64(whole.size()) - 1, qint64(whole.size()) / 2, qint64(1)}) {
        SCOPED_TRACE(limit);
        const auto r = read_regular_file(path, limit);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß"))) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QStringLiteral("environ"))) << r.error().toStdString();
    }
}

} // namespace

// The copier takes a regular file only (a link too when told to follow), writes the target
// whole or not at all, replaces a link at the target and keeps the source's date.
TEST(HostileRegularFile, TheCopierTakesRegularFilesAndNeverWritesThroughALink)
{
    test::Watchdog watchdog("copy of a FIFO");
    Fixture f;
    QTemporaryDir out;
    const QString victim = out.filePath("victim");
    ASSERT_TRUE(write_file_bytes(victim, "untouched"));
    const QString target = out.filePath("copy");
    // The target starts as a link to "victim". A copier that opened the target for writing would
    // overwrite "victim", so the checks below look at both files.
    ASSERT_TRUE(QFile::link(victim, target));
    // Whole seconds, so a file system that stores times coarsely still gives back an equal value.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    {
        // setFileTime() needs an open file. The block closes it again before the copy starts.
        QFile plain(f.at("plain"));
        ASSERT_TRUE(plain.open(QIODevice::ReadWrite));
        ASSERT_TRUE(plain.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(copy_regular_file(f.at("plain"), target));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(test::read_file_bytes(target), QByteArray("0123456789"));
    EXPECT_EQ(test::read_file_bytes(victim), QByteArray("untouched"));
    EXPECT_EQ(QFileInfo(target).lastModified(), old);

    const struct {
        const char* source;
        LinkRule links;
        const char* why; // "" when the copy is made
    } cases[] = {
        {"link", LinkRule::Refuse, "ein symbolischer Verweis auf "},
        {"link", LinkRule::Follow, ""},
        {"fifo", LinkRule::Follow, "eine benannte Pipe, keine Datei"},
        {"zero", LinkRule::Follow, "ein Gerät, keine Datei"},
        {"folder", LinkRule::Follow, "ein Ordner, keine Datei"},
        {"missing", LinkRule::Follow, "nicht lesbar"},
    };
    // The row order matters for "link", since both of its rows copy to "from_link". The refused
    // one comes first and checks that no target exists; after the successful one that check would
    // fail.
    for (const auto& c : cases) {
        const QString to = out.filePath(QStringLiteral("from_") + QString::fromLatin1(c.source));
        const Result<void> r = copy_regular_file(f.at(c.source), to, c.links);
        if (*c.why == 0) {
            EXPECT_TRUE(r) << c.source << ": " << r.error().toStdString();
            EXPECT_EQ(test::read_file_bytes(to), QByteArray("0123456789")) << c.source;
            continue;
        }
        EXPECT_FALSE(r) << c.source;
        // The message starts with the full source path and ": ", so the user can see which file
        // was refused.
        EXPECT_TRUE(r.error().startsWith(f.at(c.source) + QStringLiteral(": "))) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.why))) << c.source << ": " << r.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(to)) << c.source;
    }
    // A folder at the target is refused and stays.
    ASSERT_TRUE(QDir(out.path()).mkdir("taken"));
    EXPECT_FALSE(copy_regular_file(f.at("plain"), out.filePath("taken")));
    EXPECT_TRUE(QFileInfo(out.filePath("taken")).isDir());
    // The three files are "victim", "copy" and "from_link"; "taken" is a folder and not counted.
    // Hidden entries are included so that a leftover temporary file with a dot name would show up.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

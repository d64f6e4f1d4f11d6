// Record files of a received folder: readers and the in-place writer take regular files only
// (nothing waits on a FIFO or reads a device), and a write never reaches the other names of a
// hard-linked file.
#include "common/records.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using test::Hostile;

namespace {

constexpr int kRecord = 60;


TEST(HostileRecordFiles, ReadersAndTheWriterRefuseAFileThatIsNoFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("1_VARI.DAT"));
    for (const Hostile kind : test::kHostileKinds) {
        SCOPED_TRACE(test::hostile_name(kind));
        ASSERT_TRUE(test::make_hostile(path, kind));
        test::Watchdog watchdog("record readers on a " + test::hostile_name(kind));
        const auto one = read_record(path, kRecord, 1);
        ASSERT_FALSE(one.ok());
        EXPECT_TRUE(one.error().contains(QStringLiteral("1_VARI.DAT"))) << one.error().toStdString();
        EXPECT_TRUE(one.error().contains(test::hostile_note(kind))) << one.error().toStdString();
        EXPECT_TRUE(read_all_records(path, kRecord).isEmpty());
        EXPECT_EQ(record_count(path, kRecord), 0);

        // The in-place writer: a FIFO is no file; a link is refused as a link.
        const WriteResult w = write_record(path, kRecord, 1, QByteArray(kRecord, 'x'));
        ASSERT_FALSE(w.ok());
        EXPECT_TRUE(w.error().contains(QStringLiteral("1_VARI.DAT"))) << w.error().toStdString();
        EXPECT_TRUE(w.error().contains(kind == Hostile::Fifo ? test::hostile_note(kind) : QStringLiteral("symbolischer Verweis")))
            << w.error().toStdString();
    }
}

// Record 2 written into a file that is a hard link to one outside: the file outside keeps its
// bytes, the folder's file becomes a copy of its own holding the new record.
TEST(HostileRecordFiles, AnInPlaceWriteNeverReachesTheOtherNamesOfAHardLink)
{
    QTemporaryDir dir;
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("aussen.dat"));
    QDir().mkdir(QDir(dir.path()).filePath(QStringLiteral("Projekt")));
    const QString inside = QDir(dir.path()).filePath(QStringLiteral("Projekt/1_VARI.DAT"));
    const QByteArray before = QByteArray(kRecord, 'a') + QByteArray(kRecord, 'b');
    ASSERT_TRUE(test::write_file_bytes(outside, before));
    ASSERT_TRUE(test::hard_link(outside, inside));
    ASSERT_TRUE(QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));

    ASSERT_TRUE(write_record(inside, kRecord, 2, QByteArray(kRecord, 'n')));
    EXPECT_EQ(test::read_file_bytes(outside), before);
    EXPECT_EQ(test::read_file_bytes(inside), QByteArray(kRecord, 'a') + QByteArray(kRecord, 'n'));
    EXPECT_EQ(test::link_count(outside), 1);
    EXPECT_EQ(test::link_count(inside), 1);
    // The copy keeps the file's access rights.
    EXPECT_EQ(QFile::permissions(inside), QFile::permissions(outside));

    // Further writes go to the copy in place.
    ASSERT_TRUE(write_record(inside, kRecord, 1, QByteArray(kRecord, 'm')));
    EXPECT_EQ(test::read_file_bytes(inside), QByteArray(kRecord, 'm') + QByteArray(kRecord, 'n'));
    EXPECT_EQ(test::read_file_bytes(outside), before);
}

// A hard-linked file too large for a copy of its own (sparse, past every format's limit) is
// refused, naming it; nothing is written anywhere.
TEST(HostileRecordFiles, AHardLinkTooLargeForACopyIsRefused)
{
    QTemporaryDir dir;
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("gross.dat"));
    const QString inside = QDir(dir.path()).filePath(QStringLiteral("RVP_LEVEL.DAT"));
    QFile big(outside);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(200LL * 1024 * 1024));
    big.close();
    ASSERT_TRUE(test::hard_link(outside, inside));

    const WriteResult w = write_record(inside, kRecord, 1, QByteArray(kRecord, 'x'));
    ASSERT_FALSE(w.ok());
    EXPECT_TRUE(w.error().contains(QStringLiteral("RVP_LEVEL.DAT"))) << w.error().toStdString();
    EXPECT_TRUE(w.error().contains(QStringLiteral("weitere Namen"))) << w.error().toStdString();
    EXPECT_EQ(test::link_count(outside), 2);
    QFile check(outside);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.read(kRecord), QByteArray(kRecord, '\0'));
}

} // namespace

namespace {

// A hard link of `size` bytes inside a folder to a file outside, as a sparse file or with
// distinct bytes in each record.
struct LinkedRecordFile {
    QTemporaryDir dir;
    QString outside = QDir(dir.path()).filePath(QStringLiteral("aussen.dat"));
    QString inside = QDir(dir.path()).filePath(QStringLiteral("3_VARI.DAT"));
    bool make(qint64 size, const QByteArray& bytes = {})
    {
        QFile f(outside);
        if (!f.open(QIODevice::WriteOnly) || (!bytes.isEmpty() ? f.write(bytes) != size : !f.resize(size)))
            return false;
        f.close();
        return test::hard_link(outside, inside);
    }
};

} // namespace

// A record file of a megabyte, many pieces of the copy, is copied whole and written in the copy.
TEST(RecordWriteGuards, AHardLinkOfAMegabyteGetsACopyOfItsOwn)
{
    LinkedRecordFile f;
    QByteArray before;
    for (int i = 0; before.size() < 1024 * 1024; ++i)
        before += QByteArray(kRecord, char('A' + i % 26)) + QByteArray::number(i);
    ASSERT_TRUE(f.make(before.size(), before));
    ASSERT_TRUE(write_record(f.inside, kRecord, 17000, QByteArray(kRecord, 'n')));
    EXPECT_EQ(test::read_file_bytes(f.outside), before);
    QByteArray after = before;
    after.replace(qsizetype(16999) * kRecord, kRecord, QByteArray(kRecord, 'n'));
    EXPECT_EQ(test::read_file_bytes(f.inside), after);
    EXPECT_EQ(test::link_count(f.inside), 1);
    EXPECT_EQ(test::link_count(f.outside), 1);
}

// The copy's limit at the limit: 128 MiB is copied, one byte more is refused (sparse files).
TEST(RecordWriteGuards, AHardLinkIsCopiedUpTo128MiB)
{
    constexpr qint64 kLimit = 128LL * 1024 * 1024;
    for (const qint64 size : {kLimit, kLimit + 1}) {
        SCOPED_TRACE(size);
        LinkedRecordFile f;
        ASSERT_TRUE(f.make(size));
        const WriteResult w = write_record(f.inside, kRecord, 1, QByteArray(kRecord, 'x'));
        EXPECT_EQ(w.ok(), size == kLimit) << (w.ok() ? std::string() : w.error().toStdString());
        EXPECT_EQ(test::link_count(f.outside), size == kLimit ? 1 : 2);
        EXPECT_EQ(QFileInfo(f.inside).size(), size);
        QFile check(f.inside);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.read(kRecord), QByteArray(kRecord, size == kLimit ? 'x' : '\0'));
        if (!w.ok())
            EXPECT_TRUE(w.error().contains(QStringLiteral("zu groß"))) << w.error().toStdString();
    }
}

// Whole-file writes fail without harm: the old file stays byte for byte, and the caller learns why.
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/records.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace kvl;
using kvl::test::FailingWrites;
using kvl::test::read_file_bytes;
using kvl::test::write_file_bytes;

namespace {

class AtomicWriteHardening : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// The writers that replace a whole file, each with the file it writes and what it writes there.
struct Writer {
    const char* what;
    const char* name;
    std::function<WriteResult(const QString&)> write;
};

const QByteArray kOld = QByteArray("[A]\r\nk=old value of the file, longer than the part that is written\r\n")
                            .repeated(8);

const Writer kWriters[] = {
    {"whole file", "data.bin", [](const QString& f) { return write_file_atomic(f, QByteArray(4096, 'n')); }},
    {"INI key", "KVL_Studio.INI", [](const QString& f) { return ini_write(f, "A", "k", QString(300, 'n')); }},
    {"INI keys", "KVL_Studio.INI",
     [](const QString& f) { return ini_write_keys(f, "B", {{"x", "1"}, {"y", QString(200, 'n')}}); }},
    {"record file", "12_10.out",
     [](const QString& f) { return write_records_file(f, 273, {QByteArray(273, 'a'), QByteArray(273, 'b')}); }},
};

} // namespace

TEST_F(AtomicWriteHardening, AWriteFailingPartWayKeepsTheOldFileByteForByteAndSaysWhy)
{
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        const QString target = file(w.name);
        ASSERT_TRUE(write_file_bytes(target, kOld));
        ini_forget(target);
        FailingWrites full_disk(40);
        const WriteResult r = w.write(target);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(full_disk.failures(), 1);
        // The write had begun: part of the new content stood in a file beside the target.
        EXPECT_EQ(full_disk.partial_size(), 40);
        EXPECT_FALSE(full_disk.wrote_into_target());
        EXPECT_EQ(read_file_bytes(target), kOld);
        EXPECT_TRUE(r.error().contains(QStringLiteral("No space left on device"))) << r.error().toStdString();
        EXPECT_TRUE(r.error().contains(QDir::toNativeSeparators(target))) << r.error().toStdString();
        EXPECT_EQ(entries(), QStringList{QString::fromLatin1(w.name)}) << "no temporary file is left";
        QFile::remove(target);
    }
    // Without the failure the same writes go through.
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(write_file_bytes(file(w.name), kOld));
        ini_forget(file(w.name));
        EXPECT_TRUE(w.write(file(w.name)).ok());
        EXPECT_NE(read_file_bytes(file(w.name)), kOld);
    }
}

TEST_F(AtomicWriteHardening, AFileSizeLimitMidWayFailsTheWriteAlsoForRoot)
{
    // The kernel refuses to grow any file past the limit (root included) with EFBIG once
    // SIGXFSZ is ignored: a real write failure after the temporary file was partly written.
    const QString target = file("limit.bin");
    const QByteArray old(8192, 'o');
    ASSERT_TRUE(write_file_bytes(target, old));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult r = write_file_atomic(target, QByteArray(64 * 1024, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("File too large"))) << r.error().toStdString();
    EXPECT_EQ(read_file_bytes(target), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("limit.bin")});
}

TEST_F(AtomicWriteHardening, RefusedTargetsNameTheirReason)
{
    const QString ro = file("ro.INI");
    ASSERT_TRUE(write_file_bytes(ro, "[A]\r\nk=1\r\n"));
    ASSERT_TRUE(QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {ro, "schreibgeschützt"},
        {file("folder"), "keine Datei"},
        {file("missing/x.bin"), "die temporäre Datei kann nicht angelegt werden"},
        {QString(), "kein Dateiname"},
    };
    for (const auto& c : cases) {
        const WriteResult r = write_file_atomic(c.path, "new");
        EXPECT_FALSE(r.ok()) << c.path.toStdString();
        EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.reason))) << r.error().toStdString();
    }
    // The INI layer passes the reason on and still answers "nok" where the old interface asks.
    EXPECT_EQ(INI_schreiben(ro, "A", "k", "2"), "nok");
    EXPECT_TRUE(ini_write(ro, "A", "k", "2").error().contains(QStringLiteral("schreibgeschützt")));
    EXPECT_EQ(read_file_bytes(ro), "[A]\r\nk=1\r\n");
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(WriteResultHardening, ReasonFollowsTheMessageOnItsOwnLine)
{
    EXPECT_EQ(with_reason(QStringLiteral("Fehler !"), WriteResult::failure(QStringLiteral("disk full"))),
              QStringLiteral("Fehler !\ndisk full"));
    EXPECT_EQ(with_reason(QStringLiteral("Fehler !"), WriteResult()), QStringLiteral("Fehler !"));
    EXPECT_TRUE(WriteResult().ok());
    EXPECT_FALSE(bool(WriteResult::failure(QString())));
}

// The last step, the rename over the target, can fail too (a folder took the target's
// place meanwhile): the save is a failure that says so, and the temporary file goes.
TEST(AtomicWriteGuards, AFailedRenameIsAFailureAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.bin"));
    const auto entries = [&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    {
        AtomicFileWriter w(target);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write("data"));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("f.bin")));
        EXPECT_FALSE(w.commit());
        EXPECT_TRUE(w.error().contains(QStringLiteral("Umbenennen fehlgeschlagen"))) << w.error().toStdString();
        EXPECT_EQ(entries(), QStringList{QStringLiteral("f.bin")});
        EXPECT_TRUE(QFileInfo(target).isDir());
    }
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("f.bin")));
    // The same through write_file_atomic: the folder appears while the data is written.
    const ScopedAtomicWriteSeam seam([&](QIODevice& out, const QByteArray& data, QString*) {
        return out.write(data) == data.size() && QDir(dir.path()).mkdir(QStringLiteral("f.bin"));
    });
    const WriteResult r = write_file_atomic(target, "data");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("Umbenennen fehlgeschlagen"))) << r.error().toStdString();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("f.bin")});
}

// A name as long as a folder takes (255 bytes) is written like any other: the temporary file's
// name is cut to fit. 248 bytes is the last whose temporary name fits uncut, 249 the first cut.
TEST(HostileAtomicFileNames, NamesUpToTheLongestAFolderTakesAreWritten)
{
    QTemporaryDir dir;
    for (const int length : {248, 249, 255}) {
        const QString path = dir.filePath(QString(length, QLatin1Char('n')));
        EXPECT_TRUE(write_file_atomic(path, QByteArray::number(length))) << length;
        EXPECT_EQ(kvl::test::read_file_bytes(path), QByteArray::number(length)) << length;
        // A stale temporary file of a long name is found again and removed.
        const QString stale = dir.filePath(QString(std::min(length, 248), QLatin1Char('n')) + QStringLiteral(".abcdef"));
        ASSERT_TRUE(kvl::test::write_file_bytes(stale, "left by a crash")) << length;
        EXPECT_TRUE(write_file_atomic(path, "again")) << length;
        EXPECT_FALSE(QFileInfo::exists(stale)) << length;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A received folder may hold symbolic links named like the files we write: every writer
// replaces the link with a regular file and leaves what it leads to untouched.
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/records.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::folder_state;
using kvl::test::read_file_bytes;
using kvl::test::write_file_bytes;

namespace {

struct Writer {
    const char* what;
    std::function<WriteResult(const QString&)> write;
    bool reads_old = false; // reads the file first: a link to a folder is unreadable and refused
};

const Writer kLinkWriters[] = {
    {"whole file", [](const QString& f) { return write_file_atomic(f, "new content"); }},
    {"owner only", [](const QString& f) { return write_file_atomic(f, "new content", NewFileMode::OwnerOnly); }},
    {"in pieces",
     [](const QString& f) {
         AtomicFileWriter w(f);
         if (w.open() && w.write("new ") && w.write("content") && w.commit())
             return WriteResult();
         return WriteResult::failure(w.error());
     }},
    {"INI key", [](const QString& f) { return ini_write(f, "A", "k", "new"); }, true},
    {"record file", [](const QString& f) { return write_records_file(f, 4, {"new1", "new2"}); }},
};

} // namespace

TEST(HostileLinks, EveryWholeFileWriterReplacesALinkInsteadOfWritingThroughIt)
{
    // Where the link leads: an existing file, a read-only one, a file not there yet, a folder.
    const struct {
        const char* what;
        const char* target;
    } links[] = {{"file", "victim.txt"}, {"read-only file", "locked.txt"}, {"missing file", "new.txt"},
                 {"folder", "sub"}};
    for (const Writer& w : kLinkWriters) {
        for (const auto& l : links) {
            SCOPED_TRACE(testing::Message() << w.what << ", link to a " << l.what);
            QTemporaryDir inside;
            QTemporaryDir outside;
            ASSERT_TRUE(write_file_bytes(outside.filePath("victim.txt"), "[A]\r\nk=victim\r\n"));
            ASSERT_TRUE(write_file_bytes(outside.filePath("locked.txt"), "locked"));
            ASSERT_TRUE(QFile::setPermissions(outside.filePath("locked.txt"), QFileDevice::ReadOwner));
            ASSERT_TRUE(QDir(outside.path()).mkdir("sub"));
            const QMap<QString, QByteArray> before = folder_state(outside.path());
            const QString name = inside.filePath("KVL_Studio.INI");
            ASSERT_TRUE(QFile::link(outside.filePath(QString::fromLatin1(l.target)), name));
            ini_forget(name);

            const WriteResult r = w.write(name);
            EXPECT_EQ(folder_state(outside.path()), before) << "nothing outside the folder changed";
            if (w.reads_old && QFileInfo(name).isDir()) {
                EXPECT_FALSE(r.ok());
                continue;
            }
            EXPECT_TRUE(r.ok()) << r.error().toStdString();
            const QFileInfo written(name);
            EXPECT_FALSE(written.isSymLink());
            EXPECT_TRUE(written.isFile());
            EXPECT_FALSE(read_file_bytes(name).isEmpty());
            EXPECT_EQ(QDir(inside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"KVL_Studio.INI"})
                << "no temporary file is left";
            QFile::setPermissions(outside.filePath("locked.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ini_forget(name);
        }
    }
}

// A file replaced in its own folder keeps its mode; one that replaces a link does not take
// the mode of the file the link led to.
TEST(HostileLinks, AReplacedLinkGivesANewFileItsOwnMode)
{
    QTemporaryDir inside;
    QTemporaryDir outside;
    ASSERT_TRUE(write_file_bytes(outside.filePath("open.txt"), "x"));
    ASSERT_TRUE(QFile::setPermissions(outside.filePath("open.txt"), QFileDevice::Permissions(0x7777)));
    const QString name = inside.filePath("pw.INI");
    ASSERT_TRUE(QFile::link(outside.filePath("open.txt"), name));
    ASSERT_TRUE(write_file_atomic(name, "secret", NewFileMode::OwnerOnly).ok());
    EXPECT_EQ(QFileInfo(name).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(read_file_bytes(outside.filePath("open.txt")), "x");
}

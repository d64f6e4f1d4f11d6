// Whole-file writes under faults: a disk that fills at the last byte, temporary files a crash
// left behind, settings files that hold a password, and the INI engine's bulk write.
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/program_folders.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvl;
using kvl::test::read_file_bytes;
using kvl::test::write_file_bytes;
using kvl::test::FileSizeLimit;

namespace {

// Lists hidden files and folders too, so that no leftover goes unnoticed, and sorts the names so
// that two lists can be compared directly.
QStringList entries(const QTemporaryDir& dir)
{
    QStringList names =
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Permission bits without the file type: a regular file with st_mode 0100600 gives 0600. A file
// that cannot be read gives 0, which none of the expected modes equals.
mode_t mode_of(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for the life of the object.
class Umask {
public:
    // umask() returns the mask it replaces, which the destructor puts back. The mask belongs to
    // the whole process, so a lost one would change the modes in later tests.
    explicit Umask(mode_t m) : saved_(::umask(m)) { }
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

} // namespace

// Data that fits Qt's 16 KB write buffer is written only at the commit: the failure there
// must be reported, and the old file kept (before, an empty or cut file replaced it).
TEST(AtomicWriteFaults, ADiskFullAtTheLastByteFailsEverySizeAndKeepsTheOldFile)
{
    // One entry for each way to write: in one call, through an AtomicFileWriter in pieces, and
    // through the INI functions. All are called with the same path and data, so one loop can test
    // them.
    struct Writer {
        const char* what;
        std::function<WriteResult(const QString&, const QByteArray&)> write;
    };
    const Writer writers[] = {
        {"whole file", [](const QString& f, const QByteArray& d) { return write_file_atomic(f, d); }},
        {"in pieces",
         [](const QString& f, const QByteArray& d) {
             AtomicFileWriter w(f);
             // The error may show up at open, at either write or only at commit; the chain stops
             // at the first failure and error() is read after it.
             const qsizetype half = d.size() / 2;
             if (w.open() && w.write(d.left(half)) && w.write(d.mid(half)) && w.commit())
                 return WriteResult();
             return WriteResult::failure(w.error());
         }},
        {"INI key", [](const QString& f, const QByteArray& d) {
             // Uses only the length of the data. "[A]", "k=" and two line ends take 9 bytes, so
             // for 100 the value has 90 letters and the file 99 bytes, still well over the limit
             // of 50.
             return ini_write(f, QStringLiteral("A"), QStringLiteral("k"), QString(d.size() - 10, QLatin1Char('n')));
         }},
    };
    const QByteArray old = QByteArray("[A]\r\nk=the old content, every byte of it\r\n");
    for (const int size : {100, 4 * 1024, 16 * 1024}) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(testing::Message() << w.what << ", " << size << " bytes");
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("KVL_Studio.INI"));
            ASSERT_TRUE(write_file_bytes(target, old));
            // The file was just written without the INI functions, so they must start afresh from
            // the disk.
            ini_forget(target);
            WriteResult r;
            {
                // Half the size, so for 100 bytes the file may grow to 50 and the rest fails with
                // "File too large". The block ends before the checks because the limit must be
                // gone for the repeated write.
                FileSizeLimit limit(rlim_t(size / 2));
                ASSERT_TRUE(limit.ok());
                r = w.write(target, QByteArray(size, 'n'));
            }
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.error().contains(QStringLiteral("Schreiben fehlgeschlagen (File too large)")))
                << r.error().toStdString();
            EXPECT_EQ(read_file_bytes(target), old);
            // The half-written temporary file must have been removed as well.
            EXPECT_EQ(entries(dir), QStringList{QStringLiteral("KVL_Studio.INI")}) << "no temporary file is left";
            // Reads through the INI functions too: the value that could not be saved must not come
            // back from them as if it had been.
            EXPECT_EQ(INI_lesen(target, QStringLiteral("A"), QStringLiteral("k")),
                      QStringLiteral("the old content, every byte of it"));
            // Without the limit the same write goes through.
            EXPECT_TRUE(w.write(target, QByteArray(size, 'n')).ok());
            // Only unequal, because the ways of writing leave different contents: plain letters
            // from two of them, a section with a key from the INI one.
            EXPECT_NE(read_file_bytes(target), old);
        }
    }
}

// One case for each reason a write is refused before any data is written: no name, a folder as
// target, a read-only file and a missing parent folder.
TEST(AtomicWriteFaults, ReasonsAreGermanWithTheSystemsTextInParentheses)
{
    QTemporaryDir dir;
    const QString ro = dir.filePath(QStringLiteral("ro.bin"));
    ASSERT_TRUE(write_file_bytes(ro, "x"));
    // An atomic save replaces the file by a rename, which needs write permission on the folder and
    // not on the file. The read-only case is therefore refused only if the writer looks at the
    // file's own permissions.
    ASSERT_TRUE(QFile::setPermissions(ro, QFileDevice::ReadOwner));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {QString(), QStringLiteral("kein Dateiname")},
        {dir.filePath(QStringLiteral("folder")), QStringLiteral("folder: keine Datei")},
        {ro, QStringLiteral("ro.bin: die Datei ist schreibgeschützt")},
        {dir.filePath(QStringLiteral("missing/x.bin")),
         QStringLiteral("x.bin: die temporäre Datei kann nicht angelegt werden (")},
    };
    for (const auto& c : cases) {
        const WriteResult r = write_file_atomic(c.path, "new");
        EXPECT_FALSE(r.ok());
        // Compares a part only. The last reason ends at the opening parenthesis, since the
        // system's own text follows.
        EXPECT_TRUE(r.error().contains(c.reason)) << r.error().toStdString();
    }
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A crash between creating and renaming leaves "<name>.XXXXXX" beside the target; the next
// save of that file removes it, but not a file another writer is still writing, and no
// other names.
TEST(AtomicWriteFaults, TheNextSaveRemovesTemporaryFilesACrashLeftButNoOthers)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.INI"));
    ASSERT_TRUE(write_file_bytes(target, "old"));
    // A save running at the same time.
    AtomicFileWriter running(target);
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("running"));
    // The target's name, a dot and six letters: the pattern of a temporary file, and nobody holds
    // a lock on these two.
    const QStringList stale = {QStringLiteral("f.INI.AbCdEf"), QStringLiteral("f.INI.zzzzzz")};
    // Each name misses the pattern in one point: a suffix of three or seven letters, a digit in
    // it, another base name, other letter case, no dot before it. The last one fits the pattern
    // but is locked below.
    const QStringList others = {QStringLiteral("f.INI.bak"), QStringLiteral("f.INI.AbCdEfG"),
                                QStringLiteral("f.INI.Ab3dEf"), QStringLiteral("g.INI.AbCdEf"),
                                QStringLiteral("F.INI.AbCdEf"), QStringLiteral("f.INIxAbCdEf"),
                                QStringLiteral("f.INI.LiveAb")};
    for (const QString& n : stale + others)
        ASSERT_TRUE(write_file_bytes(dir.filePath(n), "left"));
    // The temporary file of a writer in another process: it holds the lock.
    const int live = ::open(QFile::encodeName(dir.filePath(QStringLiteral("f.INI.LiveAb"))).constData(), O_RDONLY);
    // flock() locks belong to the open file and not to the process, so a descriptor opened here
    // conflicts with the one the save opens, just as another process's would.
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // Taken while the other save is open, so it includes that writer's temporary file, whose name
    // the test does not know. Only the two stale names may be missing afterwards.
    const QStringList before = entries(dir);

    ASSERT_TRUE(write_file_atomic(target, "new").ok());
    QStringList expected = before;
    for (const QString& n : stale)
        expected.removeAll(n);
    EXPECT_EQ(entries(dir), expected);
    EXPECT_EQ(read_file_bytes(target), "new");
    // The other writer was left alone and finishes.
    ASSERT_TRUE(running.commit()) << running.error().toStdString();
    // The later rename wins: the running save replaces the "new" that was written in between.
    EXPECT_EQ(read_file_bytes(target), "running");
    // The running writer's temporary file has become the target, so the target and the names that
    // were to be spared are all that remain.
    QStringList after = QStringList{QStringLiteral("f.INI")} + others;
    after.sort();
    EXPECT_EQ(entries(dir), after);
    ::close(live);
}

// KVL_Studio.INI and QW_WSFTP.INI hold passwords: made for the owner alone, however they come to be.
TEST(AtomicWriteFaults, SettingsFilesWithAPasswordAreCreatedForTheOwnerOnly)
{
    // Fixes the mask, so that an ordinary new file gets 0666 without 022, that is 0644, whatever
    // the environment of the test run.
    const Umask umask(022);
    QTemporaryDir dir;
    const auto path = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    ASSERT_TRUE(ini_write(path("KVL_Studio.INI"), "A", "k", "1").ok());
    // Lower case on purpose: the name is recognised in any letter case. The next line covers the
    // bulk write with the upper-case name.
    ASSERT_TRUE(ini_write(path("qw_wsftp.ini"), "IP", "Passwort", "x").ok());
    ASSERT_TRUE(ini_write_keys(path("QW_WSFTP.INI"), "IP", {{"Passwort", "y"}}).ok());
    ASSERT_TRUE(ini_write(path("other.INI"), "A", "k", "1").ok());
    EXPECT_EQ(mode_of(path("KVL_Studio.INI")), 0600u);
    EXPECT_EQ(mode_of(path("qw_wsftp.ini")), 0600u);
    EXPECT_EQ(mode_of(path("QW_WSFTP.INI")), 0600u);
    // The counter-check: a name outside the protected ones gets the ordinary mode.
    EXPECT_EQ(mode_of(path("other.INI")), 0644u);
    // An existing file keeps the mode its owner gave it.
    ASSERT_TRUE(QFile::setPermissions(path("KVL_Studio.INI"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(ini_write(path("KVL_Studio.INI"), "A", "k", "2").ok());
    // 0640 is neither the 0600 of a new settings file nor the 0644 of an ordinary one, so it can
    // only have been carried over from the old file.
    EXPECT_EQ(mode_of(path("KVL_Studio.INI")), 0640u);

    // Made from the template: copied, or renamed as the programs do at start.
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renamed" : "copied");
        QTemporaryDir app;
        const QString templ = app.filePath(QStringLiteral("Default.INI"));
        ASSERT_TRUE(write_file_bytes(templ, "[SYSTEM_LISTEN]\r\nDEV=1\r\n"));
        // The template is readable by everyone. A rename keeps the mode, so the settings file
        // would be 0644 if the mode were not narrowed on the way.
        ASSERT_EQ(mode_of(templ), 0644u);
        const QString ini = app.filePath(QStringLiteral("KVL_Studio.INI"));
        if (rename)
            ASSERT_TRUE(rename_template_to_settings(templ, ini));
        else
            ASSERT_EQ(ensure_ini_file(app.path()), ini);
        EXPECT_EQ(mode_of(ini), 0600u);
    }
}

// Writes the same keys to two copies of a file, once with ini_write_keys and once key by key with
// ini_write, and compares the bytes. The single writes are the reference, so order, line ends,
// comments and repeated keys must come out alike.
TEST(IniFaults, KeysWrittenAtOnceGiveTheFileKeysWrittenOneByOneGive)
{
    using Keys = QList<std::pair<QString, QString>>;
    // Sections and keys are matched in any letter case: "s" finds [S] and "B" changes b. For a key
    // given twice the last value counts, so n=1 and N=3 leave one key with 3.
    const struct {
        const char* what;
        QByteArray file;
        QString section;
        Keys keys;
    } cases[] = {
        {"new file", "", "S", {{"a", "1"}, {"b", "2"}}},
        {"new section after others", "[X]\r\nk=1\r\n", "S", {{"a", "1"}, {"b", " 2 "}}},
        {"existing and new keys", "[S]\r\na=0\r\n; note\r\nb=0\r\n\r\n[T]\r\nc=1\r\n", "s",
         {{"B", "9"}, {"new1", "x"}, {"A", "8"}, {"new2", "y"}}},
        {"key given twice", "[S]\r\na=0\r\n", "S", {{"n", "1"}, {"a", "2"}, {"N", "3"}, {"a", "4"}}},
        {"section twice", "[S]\r\na=0\r\n[T]\r\nq=1\r\n[s]\r\nz=0\r\na=7\r\n", "S",
         {{"z", "1"}, {"a", "2"}, {"y", "3"}}},
        {"LF only, no final line end", "[S]\nk = v\n[T]\nx=1", "S", {{"k", "w"}, {"m", "\"q\""}}},
        {"no keys", "[X]\r\nk=1\r\n", "S", {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString at_once = dir.filePath(QStringLiteral("once.ini"));
        const QString one_by_one = dir.filePath(QStringLiteral("single.ini"));
        // Both files start from the same bytes; an empty text means that the file does not exist
        // at all.
        for (const QString& f : {at_once, one_by_one}) {
            QFile::remove(f);
            if (!c.file.isEmpty())
                ASSERT_TRUE(write_file_bytes(f, c.file));
            // The cases share the two paths, so nothing read in the case before may count in this
            // one.
            ini_forget(f);
        }
        ASSERT_TRUE(ini_write_keys(at_once, c.section, c.keys).ok());
        for (const auto& [k, v] : c.keys)
            ASSERT_TRUE(ini_write(one_by_one, c.section, k, v).ok());
        // Without keys only the success of the bulk write is tested.
        if (c.keys.isEmpty())
            continue;
        EXPECT_EQ(read_file_bytes(at_once), read_file_bytes(one_by_one));
        for (const auto& [k, v] : c.keys)
            EXPECT_FALSE(INI_lesen(at_once, c.section, k).isEmpty());
    }
}

// While the ScopedIniText lives, reads and writes of its path work on the text in memory, and
// bytes() gives the current state. Once it is gone the path means the file on disk again.
TEST(IniFaults, AnIniTextInMemoryIsReadAndWrittenWithoutTouchingTheDisk)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("memory.ini"));
    {
        ScopedIniText text(file, "[A]\r\nk=1\r\n");
        EXPECT_EQ(INI_lesen(file, "a", "K"), QStringLiteral("1"));
        ASSERT_TRUE(ini_write(file, "A", "k", "2").ok());
        ASSERT_TRUE(ini_write_keys(file, "B", {{"x", "3"}}).ok());
        EXPECT_EQ(INI_lesen(file, "A", "k"), QStringLiteral("2"));
        EXPECT_EQ(INI_lesen(file, "B", "x"), QStringLiteral("3"));
        // A new section goes to the end, after an empty line.
        EXPECT_EQ(text.bytes(), "[A]\r\nk=2\r\n\r\n[B]\r\nx=3\r\n");
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // There is no file on disk, so the same lookup now gives an empty text.
    EXPECT_EQ(INI_lesen(file, "A", "k"), QString());
    EXPECT_TRUE(entries(dir).isEmpty());
}

/*
 * Runs the INI readers and writers against real files in a temporary folder. Each test puts exact
 * bytes on disk, then goes through INI_lesen, INI_schreiben, ini_write_keys or the number helpers
 * and compares either the value returned or the bytes left behind, so both the parsing and the
 * file layout are fixed here. Since a read may be answered from remembered content, a test that
 * changes the file behind the back of these functions calls ini_forget, unless noticing the change
 * is the point of the test.
 */
#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/ini_file.h"
#include "testing/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

using test::read_file_bytes;

class IniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Has to stay below dir, because the initialiser calls it and members are built in order of
    // declaration. GoogleTest builds a new fixture for each test, so a test begins with an empty
    // folder.
    QString file = dir.filePath(QStringLiteral("KVL_Studio.INI"));

    // ASSERT_TRUE returns only from this helper: if the write fails, the test is marked as failed
    // but its body goes on.
    void write(const QByteArray& text)
    {
        ASSERT_TRUE(test::write_file_bytes(file, text));
        ini_forget(file);
    }
};

// The layout matters as much as the values: the writing test compares the whole file byte for byte
// with an edited copy of this text.
const QByteArray kSample =
    "; settings of the studio\r\n"
    "[Schnittstelle]\r\n"
    "Comport=1\r\n"
    "  Baud  =  9600  \r\n"
    "IP_Addr=192.168.0.10\r\n"
    "\r\n"
    "; library folders\r\n"
    "[PROG_SUB_PATH]\r\n"
    "Projects=<App_Path>\\Projekte\r\n"
    "Liste=a,b, c\\d\\\r\n"
    "Quoted=\"in quotes\"\r\n"
    "Single='x y'\r\n"
    "Half=\"open\r\n"
    "Inner=say \"hi\" now\r\n"
    "Eq=a=b=c\r\n"
    ";Commented=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "Empty=\r\n";

} // namespace

TEST_F(IniTest, ReadsValuesAsThePrivateProfileReaderDoes)
{
    write(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Schnittstelle", "Comport", "1"},
        {"schnittstelle", "BAUD", "9600"}, // names without case, blanks around key and value trimmed
        {"  Schnittstelle ", " baud ", "9600"},
        {"PROG_SUB_PATH", "Projects", "<App_Path>\\Projekte"},
        {"PROG_SUB_PATH", "Liste", "a,b, c\\d\\"}, // commas and backslashes verbatim
        {"PROG_SUB_PATH", "Quoted", "in quotes"},  // matching quotes dropped
        {"PROG_SUB_PATH", "Single", "x y"},
        {"PROG_SUB_PATH", "Half", "\"open"}, // unmatched quote kept
        {"PROG_SUB_PATH", "Inner", "say \"hi\" now"},
        {"PROG_SUB_PATH", "Eq", "a=b=c"},
        {"PROG_SUB_PATH", "Commented", ""},
        {"PROG_SUB_PATH", "Dup", "first"},
        {"PROG_SUB_PATH", "Empty", ""},
        {"PROG_SUB_PATH", "Missing", ""},
        {"NoSection", "Comport", ""},
        {"Schnittstelle", "Projects", ""}, // key of another section
    };
    // An empty result does not tell the cases apart: an empty value, a commented key, a missing
    // key and a missing section all read as "".
    for (const Case& c : cases)
        EXPECT_EQ(INI_lesen(file, QString::fromUtf8(c.section), QString::fromUtf8(c.key)).toStdString(), c.expected)
            << c.section << "/" << c.key;
    // QString() compares equal to an empty string, so this holds for a null result as well as for
    // an empty one.
    EXPECT_EQ(INI_lesen(dir.filePath("missing.ini"), "Schnittstelle", "Comport"), QString());
}

TEST_F(IniTest, LongValuesAreCutTo254Characters)
{
    const QByteArray v300(300, 'x');
    // One value lies above the limit and one exactly on it: 300 characters read back as 254, while
    // 254 come back whole.
    write("[A]\nlong=" + v300 + "\nshort=" + QByteArray(254, 'y') + "\n");
    EXPECT_EQ(INI_lesen(file, "A", "long"), QString(254, QLatin1Char('x')));
    EXPECT_EQ(INI_lesen(file, "A", "short"), QString(254, QLatin1Char('y')));
    // The file keeps the whole value when another key is written.
    EXPECT_EQ(INI_schreiben(file, "A", "other", "1"), "ok");
    // The rewrite has to take over the original line; building it from the value as read would
    // shorten it to 254 characters for good.
    EXPECT_TRUE(read_file_bytes(file).contains("long=" + v300 + "\n"));
}

TEST_F(IniTest, WritingOneKeyKeepsEveryOtherLineAndTheLineEnds)
{
    write(kSample);
    ASSERT_EQ(INI_schreiben(file, "schnittstelle", "BAUD", "19200"), "ok");
    QByteArray expected = kSample;
    // The caller passes BAUD, but the key keeps the spelling found in the file. Only the blanks
    // around the key and the value disappear from the rewritten line.
    expected.replace("  Baud  =  9600  \r\n", "Baud=19200\r\n");
    EXPECT_EQ(read_file_bytes(file).toStdString(), expected.toStdString());
    EXPECT_EQ(INI_lesen(file, "Schnittstelle", "Baud"), "19200");

    // A new key goes to the end of its section, before the blank line.
    ASSERT_EQ(INI_schreiben(file, "Schnittstelle", "Parity", "N"), "ok");
    expected.replace("IP_Addr=192.168.0.10\r\n", "IP_Addr=192.168.0.10\r\nParity=N\r\n");
    EXPECT_EQ(read_file_bytes(file).toStdString(), expected.toStdString());

    // A new section is appended.
    ASSERT_EQ(INI_schreiben(file, "LANGUAGE", "FILE", "English.lng"), "ok");
    // One blank line separates the new section from the text before it.
    expected += "\r\n[LANGUAGE]\r\nFILE=English.lng\r\n";
    EXPECT_EQ(read_file_bytes(file).toStdString(), expected.toStdString());

    // Values are stored verbatim.
    ASSERT_EQ(INI_schreiben(file, "PROG_SUB_PATH", "Liste", "x,\"y\",z\\"), "ok");
    EXPECT_EQ(INI_lesen(file, "PROG_SUB_PATH", "Liste"), "x,\"y\",z\\");
}

TEST_F(IniTest, KeepsUnixLineEndsAndCreatesMissingFiles)
{
    // The last line has no line end on purpose. The inserted n=3 must take the file's bare LF, and
    // replacing j must not add a line end.
    write("[A]\nk=1\n[B]\nj=2");
    ASSERT_EQ(INI_schreiben(file, "A", "n", "3"), "ok");
    ASSERT_EQ(INI_schreiben(file, "B", "j", "4"), "ok");
    EXPECT_EQ(read_file_bytes(file), "[A]\nk=1\nn=3\n[B]\nj=4");

    const QString fresh = dir.filePath("new.ini");
    ASSERT_EQ(INI_schreiben(fresh, "S", "Key", "v"), "ok");
    // With no line to copy the style from, a new file gets CR LF, and its first section has no
    // blank line above it.
    EXPECT_EQ(read_file_bytes(fresh), "[S]\r\nKey=v\r\n");
    EXPECT_EQ(INI_lesen(fresh, "s", "key"), "v");
}

TEST_F(IniTest, TextIsCp1252)
{
    // The literal is split because a hex escape takes in every hex digit that follows: \xFC
    // directly before "che" would swallow the c, and \x80 the 5.
    write("[T]\nName=K\xFC"
          "che \x80"
          "5\n");
    EXPECT_EQ(INI_lesen(file, "T", "Name"), QString::fromUtf8("Küche €5"));
    ASSERT_EQ(INI_schreiben(file, "T", QString::fromUtf8("Größe"), QString::fromUtf8("Ä‰")), "ok");
    EXPECT_TRUE(read_file_bytes(file).contains("Gr\xF6\xDF"
                                               "e=\xC4\x89"));
    EXPECT_EQ(INI_lesen(file, "T", QString::fromUtf8("GRÖSSE")), QString()); // no folding of ß to SS
    // Ö matches ö, so ignoring case in names goes beyond ASCII.
    EXPECT_EQ(INI_lesen(file, "T", QString::fromUtf8("GRÖße")), QString::fromUtf8("Ä‰"));
}

TEST_F(IniTest, FailedWritesReportNokAndChangeNothing)
{
    write("[A]\r\nk=1\r\n");
    // A parent that is a regular file cannot hold the INI file (also for root).
    const QString blocker = dir.filePath("plain");
    ASSERT_TRUE(test::write_file_bytes(blocker, "x"));
    EXPECT_EQ(INI_schreiben(blocker + "/KVL_Studio.INI", "A", "k", "2"), "nok");
    // A directory in the INI file's place.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    EXPECT_EQ(INI_schreiben(dir.filePath("folder.ini"), "A", "k", "2"), "nok");
    // Names or values that would break the file.
    EXPECT_EQ(INI_schreiben(file, "A", "a=b", "2"), "nok");
    EXPECT_EQ(INI_schreiben(file, "A", "", "2"), "nok");
    EXPECT_EQ(INI_schreiben(file, "", "k", "2"), "nok");
    // Stored as it is, this value would end its line and start a section [B] of its own.
    EXPECT_EQ(INI_schreiben(file, "A", "k", "2\r\n[B]"), "nok");
    EXPECT_EQ(INI_schreiben(file, "A]", "k", "2"), "nok");
    EXPECT_EQ(read_file_bytes(file), "[A]\r\nk=1\r\n");

    // A read-only file.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // On POSIX systems a file can be replaced by a rename with write access to the folder alone,
    // so this demands that the file's own read-only state counts.
    EXPECT_EQ(INI_schreiben(file, "A", "k", "2"), "nok");
    EXPECT_EQ(read_file_bytes(file), "[A]\r\nk=1\r\n");
    EXPECT_EQ(INI_lesen(file, "A", "k"), "1");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(IniTest, ChangesOnDiskAreSeenAndOwnWritesServedAtOnce)
{
    write("[A]\nk=1\n");
    EXPECT_EQ(INI_lesen(file, "A", "k"), "1");
    // Another program replaces the file (new inode, other size).
    ASSERT_TRUE(write_file_atomic(file, "[A]\nk=22\n"));
    EXPECT_EQ(INI_lesen(file, "A", "k"), "22");
    // Rewritten in place with the same size.
    ASSERT_TRUE(test::write_file_bytes(file, "[A]\nk=33\n"));
    // The text is 9 bytes long before and after, so size gives no hint of the change, and the
    // remembered content is dropped explicitly.
    ini_forget(file);
    EXPECT_EQ(INI_lesen(file, "A", "k"), "33");
    ASSERT_EQ(INI_schreiben(file, "A", "k", "4"), "ok");
    EXPECT_EQ(INI_lesen(file, "A", "k"), "4");
    QFile::remove(file);
    // A value remembered from the last write must not outlive the file.
    EXPECT_EQ(INI_lesen(file, "A", "k"), QString());
}

TEST_F(IniTest, NumberHelpersFollowTheSixteenBitRule)
{
    // The 99 passed below comes back only for numbers outside -32768 to 32767, such as 40000 and
    // -32769. Text without a number and a missing key give 0 instead. Halves round to the even
    // neighbour: 7.5 becomes 8 and 6.5 becomes 6.
    write("[N]\na=12\nb= 7.5 \nc=6.5\nd=40000\ne=abc\nf=-32768\ng=-32769\nh=12abc\nt=1.25\n");
    struct Case {
        const char* key;
        qint16 expected;
    } cases[] = {{"a", 12}, {"b", 8}, {"c", 6}, {"d", 99}, {"e", 0}, {"f", -32768}, {"g", 99}, {"h", 12}, {"missing", 0}};
    for (const Case& c : cases) EXPECT_EQ(ini_read_int16(file, "N", c.key, 99), c.expected) << c.key;
    EXPECT_DOUBLE_EQ(ini_read_double(file, "N", "t"), 1.25);
    EXPECT_DOUBLE_EQ(ini_read_double(file, "N", "missing"), 0.0);
}

TEST_F(IniTest, SeveralKeysInOneRewrite)
{
    write("[X]\r\nkeep=1\r\n");
    ASSERT_TRUE(ini_write_keys(file, "Y", {{"a", "1"}, {"b", "2"}}));
    ASSERT_TRUE(ini_write_keys(file, "X", {{"keep", "3"}, {"new", "4"}}));
    EXPECT_EQ(read_file_bytes(file), "[X]\r\nkeep=3\r\nnew=4\r\n\r\n[Y]\r\na=1\r\nb=2\r\n");
    // One bad name refuses the whole batch: "ok" stands before "bad=key" and still must not reach
    // the file.
    EXPECT_FALSE(ini_write_keys(file, "X", {{"ok", "1"}, {"bad=key", "2"}}));
    EXPECT_EQ(INI_lesen(file, "X", "ok"), QString());
}

TEST_F(IniTest, EveryWrittenValueReadsBackUnchanged)
{
    write("[V]\r\n");
    // A value gets an extra pair of double quotes when reading would otherwise change it, that is
    // when it is already enclosed in matching quotes or has blanks or tabs at an end. A single
    // quote character is no pair, so it is stored bare.
    struct Case {
        const char* value;
        const char* stored; // the line as it stands in the file
    } cases[] = {
        {"RSC,10,B20", "k=RSC,10,B20"},
        {"C:\\Daten\\", "k=C:\\Daten\\"},
        {"say \"hi\"", "k=say \"hi\""},
        {"\"quoted\"", "k=\"\"quoted\"\""}, // reading drops one pair of quotes
        {"'single'", "k=\"'single'\""},
        {"\"\"", "k=\"\"\"\""},
        {"\"", "k=\""},
        {" padded ", "k=\" padded \""}, // reading trims blanks outside the quotes
        {"tab\t", "k=\"tab\t\""},
        {"", "k="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each pass overwrites the same key, so the file holds exactly one line below [V],
        // whatever the earlier cases left.
        ASSERT_EQ(INI_schreiben(file, "V", "k", QString::fromLatin1(c.value)), "ok");
        EXPECT_EQ(INI_lesen(file, "V", "k"), QString::fromLatin1(c.value));
        EXPECT_EQ(read_file_bytes(file), QByteArray("[V]\r\n") + c.stored + "\r\n");
        ini_forget(file); // and once more from the file itself
        EXPECT_EQ(INI_lesen(file, "V", "k"), QString::fromLatin1(c.value));
    }
}

#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "testing/file_reasons.h"
#include "testing/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(QByteArray(h));
}

using test::read_file_bytes;

// Text 6, i16, i32, f32, 2 unset bytes, text 4 (cut), raw 3; 2 unset bytes at the end.
const QByteArray kGolden = hex("4bfc6368652020" // "Küche " + 1 blank (7 wide)
                               "feff"           // -2
                               "04030201"       // 0x01020304
                               "0000c03f"       // 1.5f
                               "0000"           // never set
                               "8075726f"       // "€uro" of "€uro!"
                               "ab0000"         // raw 1 of 3
                               "0000");

QByteArray golden_record()
{
    RecordWriter w(28);
    w.text(7, QString::fromUtf8("Küche")).i16(-2).i32(0x01020304).f32(1.5f).skip(2);
    w.text(4, QString::fromUtf8("€uro!")).raw(3, QByteArray("\xab", 1));
    return w.bytes();
}

} // namespace

TEST(RecordCodec, WritesTheGoldenBytes)
{
    EXPECT_EQ(golden_record().toHex(), kGolden.toHex());
    // seek() rewrites a field; fields running past the end are cut.
    RecordWriter w(6);
    w.text(4, "abcd").seek(1).i16(0x4142).seek(4).i32(-1);
    EXPECT_EQ(w.bytes(), QByteArray("aBAd\xff\xff", 6));
    EXPECT_EQ(w.pos(), 8);
}

TEST(RecordCodec, ReadsTheGoldenBytes)
{
    RecordReader r(kGolden);
    EXPECT_EQ(r.text(7), QString::fromUtf8("Küche"));
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), 0x01020304);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.skip(2).text(4), QString::fromUtf8("€uro"));
    EXPECT_EQ(r.raw(3), QByteArray("\xab\0\0", 3));
    EXPECT_EQ(r.pos(), 26);
    r.seek(7);
    EXPECT_EQ(r.u16(), 0xFFFE);
    r.seek(0);
    EXPECT_EQ(r.u8(), 0x4B);
}

TEST(RecordCodec, ShortAndPaddedRecordsNeverCrash)
{
    RecordReader r(QByteArray("ab\0\0 x\0\0", 8));
    EXPECT_EQ(r.text(4), "ab"); // trailing NULs like blanks
    EXPECT_EQ(r.text_raw(4), QString::fromLatin1(" x\0\0", 4));
    EXPECT_EQ(r.text(10), QString()); // past the end: blanks
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.f32(), 0.0f);
    EXPECT_EQ(r.raw(2), QByteArray(2, '\0'));

    RecordReader part(QByteArray("\x01", 1));
    EXPECT_EQ(part.i32(), 1); // partly present field: the rest zero
    RecordReader blanks(QByteArray("  ab  "));
    EXPECT_EQ(blanks.text(6), "  ab");
    blanks.seek(0);
    EXPECT_EQ(blanks.text_trimmed(6), "ab");
    RecordReader empty{QByteArray()};
    EXPECT_EQ(empty.text_raw(3), "   ");
    EXPECT_EQ(empty.u8(), 0);
}

// Each kind of field read from the last bytes of a record, at its end and past it: the bytes
// the record holds, the missing ones zero (numbers) or blank (texts), and the position moved
// on by the field's width either way.
TEST(RecordReadGuards, FieldsCutByTheRecordsEnd)
{
    const QByteArray rec("ab c\x80", 5);
    struct Case {
        int pos;
        quint8 u8;
        qint16 i16;
        quint16 u16;
        qint32 i32;
        quint32 f32_bits;
        const char* text; // UTF-8
    };
    const Case cases[] = {
        {0, 0x61, 0x6261, 0x6261, 0x63206261, 0x63206261, "ab c\xe2\x82\xac"},
        {1, 0x62, 0x2062, 0x2062, int(0x80632062u), 0x80632062u, "b c\xe2\x82\xac"},
        {2, 0x20, 0x6320, 0x6320, 0x00806320, 0x00806320u, " c\xe2\x82\xac"},
        {3, 0x63, qint16(0x8063), 0x8063, 0x00008063, 0x00008063u, "c\xe2\x82\xac"},
        {4, 0x80, 0x0080, 0x0080, 0x00000080, 0x00000080u, "\xe2\x82\xac"},
        {5, 0, 0, 0, 0, 0, ""},
        {6, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        RecordReader r(rec);
        EXPECT_EQ(r.seek(c.pos).u8(), c.u8);
        EXPECT_EQ(r.pos(), c.pos + 1);
        EXPECT_EQ(r.seek(c.pos).i16(), c.i16);
        EXPECT_EQ(r.seek(c.pos).u16(), c.u16);
        EXPECT_EQ(r.pos(), c.pos + 2);
        EXPECT_EQ(r.seek(c.pos).i32(), c.i32);
        const float f = r.seek(c.pos).f32();
        quint32 bits = 0;
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(bits, c.f32_bits);
        EXPECT_EQ(r.pos(), c.pos + 4);
        EXPECT_EQ(r.seek(c.pos).text(8), QString::fromUtf8(c.text));
        EXPECT_EQ(r.pos(), c.pos + 8);
        EXPECT_EQ(r.seek(c.pos).text_trimmed(8), QString::fromUtf8(c.text).trimmed());
        // A field of one byte less than the rest of the record leaves its last byte out.
        const int short_width = qMax(int(rec.size()) - c.pos - 1, 0);
        const QString cut = r.seek(c.pos).text(short_width);
        EXPECT_EQ(cut, QString::fromUtf8(c.text).chopped(c.pos < 5 ? 1 : 0));
        EXPECT_EQ(cut.utf16()[cut.size()], 0); // the byte after the field stays out of the text
    }
}

TEST(RecordFiles, ReadAndWriteRecordN)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("RVP_PAGE.DAT");
    EXPECT_EQ(record_count(path, 10), 0);
    EXPECT_FALSE(read_record(path, 10, 1));
    EXPECT_TRUE(read_all_records(path, 10).isEmpty());

    ASSERT_TRUE(write_records_file(path, 4, {"aaaa", "bb", "cccccc"}));
    EXPECT_EQ(read_file_bytes(path), QByteArray("aaaabb\0\0cccc", 12));
    EXPECT_EQ(record_count(path, 4), 3);
    EXPECT_EQ(*read_record(path, 4, 2), QByteArray("bb\0\0", 4));
    EXPECT_FALSE(read_record(path, 4, 0));
    EXPECT_FALSE(read_record(path, 4, 4));

    // Record 6 of a 3-record file: records 4 and 5 appear as zero bytes.
    ASSERT_TRUE(write_record(path, 4, 6, "ffff"));
    EXPECT_EQ(record_count(path, 4), 6);
    EXPECT_EQ(*read_record(path, 4, 5), QByteArray(4, '\0'));
    EXPECT_EQ(*read_record(path, 4, 6), "ffff");
    ASSERT_TRUE(write_record(path, 4, 2, "BBBBBB")); // in place, cut to size
    EXPECT_EQ(read_file_bytes(path).left(12), QByteArray("aaaaBBBBcccc"));
    EXPECT_EQ(read_file_bytes(path).size(), 24);

    // A damaged file with a short tail: the tail is no record.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("xy");
    f.close();
    EXPECT_EQ(record_count(path, 4), 6);
    EXPECT_EQ(read_all_records(path, 4).size(), 6);
    EXPECT_FALSE(read_record(path, 4, 7));
    // Appending record 7 completes the tail.
    ASSERT_TRUE(write_record(path, 4, 7, "gggg"));
    EXPECT_EQ(read_file_bytes(path).size(), 28);
    EXPECT_EQ(*read_record(path, 4, 7), "gggg");

    EXPECT_FALSE(write_record(path, 4, 0, "x"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_FALSE(write_record(path, 4, 1, "zzzz")); // read-only, also for root
    EXPECT_EQ(*read_record(path, 4, 1), "aaaa");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(write_record(dir.filePath("no/such/folder.dat"), 4, 1, "x"));
}

TEST(RecordFiles, WholeFileWriteLeavesTheOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.RSC");
    ASSERT_TRUE(write_records_file(path, 2, {"ab", "cd"}));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    EXPECT_FALSE(write_records_file(path, 2, {"xy"}));
    EXPECT_EQ(read_file_bytes(path), "abcd");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(write_records_file(path, 2, {"xy"}));
    EXPECT_EQ(read_file_bytes(path), "xy");
    // Permissions of the replaced file are kept.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFile::permissions(path) & QFileDevice::ReadOther);
    EXPECT_FALSE(write_file_atomic(dir.filePath("missing/x"), "1"));
    EXPECT_FALSE(write_file_atomic(dir.path(), "1"));
}

TEST(Cp1252, TableCodes)
{
    struct Case {
        unsigned char byte;
        char16_t code;
    } cases[] = {
        {0x41, u'A'},
        {0x80, 0x20AC},
        {0x81, 0x0081},
        {0x82, 0x201A},
        {0x8A, 0x0160},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x91, 0x2018},
        {0x99, 0x2122},
        {0x9D, 0x009D},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xC4, u'Ä'},
        {0xD6, u'Ö'},
        {0xDC, u'Ü'},
        {0xDF, u'ß'},
        {0xE4, u'ä'},
        {0xF6, u'ö'},
        {0xFC, u'ü'},
        {0xFF, u'ÿ'},
        {0x00, 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_cp1252_char(c.byte).unicode(), c.code) << int(c.byte);
        EXPECT_EQ(quint8(to_cp1252_char(QChar(c.code))), c.byte) << int(c.byte);
    }
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(to_cp1252(from_cp1252(one)), one) << b;
    }
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(to_cp1252(QString::fromUtf8("Ω€ä😀x")), QByteArray("?\x80\xe4?x"));
    EXPECT_EQ(to_cp1252(QString(QChar(0x0080))), "?"); // a C1 code that CP1252 assigns elsewhere
    EXPECT_EQ(from_cp1252("Gr\xf6\xdf"
                          "e \x84"
                          "a\x93"),
              QString::fromUtf8("Größe „a“"));
}

TEST(TextUtils, BlankTrimmingOnly)
{
    EXPECT_EQ(trim_blanks(QString::fromLatin1("  a b \0\0", 8)), "a b");
    EXPECT_EQ(trim_blanks("\ta\t"), "\ta\t");
    EXPECT_EQ(trim_blanks("a\r\n "), "a\r\n");
    EXPECT_EQ(rtrim_blanks("  a  "), "  a");
    EXPECT_EQ(ltrim_blanks("  a  "), "a  ");
    EXPECT_EQ(fixed_width("abc", 5), "abc  ");
    EXPECT_EQ(fixed_width("abcdefg", 6), "abcdef");
    EXPECT_EQ(fixed_width("abc", 0), "");
}

TEST(RecordFiles, AMissingRecordSaysWhichFileAndWhy)
{
    QTemporaryDir dir;
    const QString short_file = dir.filePath(QStringLiteral("short.dat"));
    ASSERT_TRUE(test::write_file_bytes(short_file, "aaaabbbbcc"));
    const QString none = dir.filePath(QStringLiteral("none.dat"));
    test::expect_file_reasons({
        {"missing file", read_record(none, 4, 1).error(), none, "nicht lesbar ("},
        {"truncated file", read_record(short_file, 4, 3).error(), short_file, "zu kurz für Datensatz 3 (10 Bytes)"},
        {"record 0", read_record(short_file, 4, 0).error(), short_file, "kein Datensatz 0"},
    });
    const Result<QByteArray> second = read_record(short_file, 4, 2);
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(*second, "bbbb");
}

// A record the file-size limit lets through only in part is not saved: the write says so, and
// the records before it stay as they were. Without the limit the same write goes through.
TEST(RecordWriteGuards, ARecordWrittenInPartIsNotReportedSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_1.dat"));
    const QByteArray first(100, 'a'), second(100, 'b'), third(100, 'c');
    ASSERT_TRUE(write_record(path, 100, 1, first).ok());
    ASSERT_TRUE(write_record(path, 100, 2, second).ok());
    WriteResult r;
    {
        test::FileSizeLimit limit(250); // half of the third record fits
        ASSERT_TRUE(limit.ok());
        r = write_record(path, 100, 3, third);
    }
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("Schreiben fehlgeschlagen"))) << r.error().toStdString();
    EXPECT_EQ(read_record(path, 100, 1).value(), first);
    EXPECT_EQ(read_record(path, 100, 2).value(), second);
    EXPECT_EQ(record_count(path, 100), 2);
    ASSERT_TRUE(write_record(path, 100, 3, third).ok());
    EXPECT_EQ(read_record(path, 100, 3).value(), third);
}

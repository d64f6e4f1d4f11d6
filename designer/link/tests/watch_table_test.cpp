// Watch table files and answers.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "designer/link/watch_table.h"
#include "testing/test_support.h"

using namespace kvl;

TEST(WatchTableFile, ThreeRowsMake576BytesAndComeBackWithEmptyValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Test.WDT");
    const QList<WatchRow> rows = {
        {"Wohnzimmer", "12", "Licht", "5", "1"},
        {"System 13", "13", "Variable-No 7", "7", ""},
        {"", "", "", "", ""},
    };
    ASSERT_TRUE(WatchdogTabelle_speichern(path, rows));
    const QByteArray bytes = test::read_file_bytes(path);
    // The file is one 144-byte header block followed by 144 bytes for each row, so three rows give
    // 4 * 144 = 576.
    ASSERT_EQ(bytes.size(), 576);
    // Header, then the fields of row 1 at their offsets.
    EXPECT_EQ(bytes.left(4), QByteArray("WDT_"));
    EXPECT_EQ(bytes.mid(4, 76), QByteArray(76, ' '));
    // Row 1 follows the header directly. Inside it the names start at 0 and 82, and the two-byte
    // numbers sit at 80 and 142.
    const QByteArray r1 = bytes.mid(144, 144);
    EXPECT_EQ(r1.left(10), QByteArray("Wohnzimmer"));
    EXPECT_EQ(r1.mid(10, 70), QByteArray(70, ' '));
    // Low byte first: 12 is stored as 0c 00. The explicit length keeps the zero byte, at which a
    // plain literal would end.
    EXPECT_EQ(r1.mid(80, 2), QByteArray("\x0c\x00", 2));
    EXPECT_EQ(r1.mid(82, 5), QByteArray("Licht"));
    EXPECT_EQ(r1.mid(142, 2), QByteArray("\x05\x00", 2));

    const auto back = WatchDogTabelle_laden(path);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 3);
    // Values do not survive the round trip: the "1" saved above comes back empty.
    EXPECT_EQ(back->at(0), (WatchRow{"Wohnzimmer", "12", "Licht", "5", ""}));
    EXPECT_EQ(back->at(1), (WatchRow{"System 13", "13", "Variable-No 7", "7", ""}));
    // Blank numbers come back as "0", while blank names stay blank.
    EXPECT_EQ(back->at(2), (WatchRow{"", "0", "", "0", ""}));
}

TEST(WatchTableFile, AFileWithoutTheTagIsRefusedAndAFailedSaveSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Bad.WDT");
    // 288 is two whole blocks of 144, so the size alone is no reason to refuse the file; the tag
    // is.
    ASSERT_TRUE(test::write_file_bytes(path, QByteArray(288, 'x')));
    EXPECT_FALSE(WatchDogTabelle_laden(path).has_value());
    EXPECT_FALSE(WatchDogTabelle_laden(dir.filePath("missing.WDT")).has_value());

    const QString good = dir.filePath("Good.WDT");
    ASSERT_TRUE(WatchdogTabelle_speichern(good, {{"A", "1", "B", "2", ""}}));
    // Taken before `failing` exists, because the first save has to succeed and only the second may
    // fail.
    const QByteArray before = test::read_file_bytes(good);
    test::FailingWrites failing;
    const WriteResult w = WatchdogTabelle_speichern(good, {{"C", "3", "D", "4", ""}});
    EXPECT_FALSE(w);
    EXPECT_FALSE(w.error().isEmpty());
    EXPECT_EQ(test::read_file_bytes(good), before); // the old table is intact
}

TEST(WatchTableAnswer, NumbersAreReadWhole)
{
    // Oversized numbers do not wrap: system 99999999999 gives 999999, and a value past 64 bits
    // gives 0 with either sign. Without brackets the system is 0.
    const struct {
        const char* line;
        qint32 system, variable;
        qint64 value;
    } cases[] = {
        {"[12] VAR=5 VALUE=7\r\n", 12, 5, 7},
        {"[12] VAR=5 VALUE=1000000\r\n", 12, 5, 1000000},
        {"[12] VAR=5 VALUE=-3\r\n", 12, 5, -3},
        {"VAR=5 VALUE=1\r\n", 0, 5, 1},
        {"[12] VAR=5 VALUE=99999999999999999999999\r\n", 12, 5, 0}, // past 64 bits
        {"[99999999999] VAR=5 VALUE=-99999999999999999999\r\n", 999999, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const WatchAnswer a = parse_watch_answer(c.line);
        EXPECT_EQ(a.system, c.system);
        EXPECT_EQ(a.variable, c.variable);
        EXPECT_EQ(a.value, c.value);
    }
    EXPECT_EQ(watch_query({"S", "12", "V", "5", ""}), QByteArray("GETVAR[12]VAR=5\r\n"));
    // System 0 yields no query, and the terminal's watch tick sends nothing for such a row.
    EXPECT_EQ(watch_query({"S", "0", "V", "5", ""}), QByteArray());
    EXPECT_EQ(watch_set({"S", "12", "V", "5", ""}, -4), QByteArray("SETVAR[12]VAR=5VAL=-4\r\n"));
}

// The one scan of macro and e-mail files, the list orders, and the editors' file routines.
#include "common/text_utils.h"
#include "studio/events/event_files.h"
#include "studio/events/event_rules.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Each row is the same 273-byte record, so the file is one header record plus one per row: rows =
// 0 gives 273 bytes, rows = 25 gives 26 * 273. A failed ASSERT leaves only this helper and not the
// calling test, so the checks that follow still run and may fail as a consequence; the streamed
// path names the real cause.
void macro(const QString& path, const QString& name, const QString& tag = QStringLiteral("MAC_"), int rows = 1)
{
    MAC_Header h;
    h.Name = name;
    h.Kennung = tag;
    std::vector<MAC_Zeile> r;
    for (int i = 0; i < rows; ++i)
        r.push_back(MAC_Zeile::make(QStringLiteral("k"), QStringLiteral("HALLO~")));
    ASSERT_TRUE(write_macro_file(path, h, r)) << path.toStdString();
}

// Only name and date are filled. The scan needs no more than that, while a save from the window
// would also ask for sender, recipient and server.
void email(const QString& path, const QString& name)
{
    EmailFileContent m;
    m.name = name;
    m.date = QStringLiteral("01.01.2024");
    ASSERT_TRUE(write_email_file(path, m)) << path.toStdString();
}

// Formats only and does not sort. A caller passes the same order to in_order and to this function,
// because the order also selects the text form: "(4)\tLicht" padded to the field width by name,
// "4\tLicht" by number.
QStringList texts(const QList<EventFileEntry>& entries, ListOrder order)
{
    QStringList out;
    for (const EventFileEntry& e : entries)
        out << list_entry_text(e, order);
    return out;
}

// File names tell entries apart where the list text cannot, such as 1_12.mac and 1_012.mac, which
// both show the number 12.
QStringList files(const QList<EventFileEntry>& entries)
{
    QStringList out;
    for (const EventFileEntry& e : entries)
        out << e.file_name;
    return out;
}

} // namespace

TEST(EventFiles, MacroScanAndOrders)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    macro(f + "/1_0.mac", "Licht");
    macro(f + "/1_12.mac", "alarm");
    macro(f + "/1_012.mac", "Leading"); // listed; number 12, not the file of 12
    macro(f + "/1_5.MAC", "Licht");     // equal names, both listed
    macro(f + "/1_4.mac", "Licht");
    macro(f + "/11_0.mac", "Device 11"); // another system
    // These names have the right prefix, extension and tag, yet must stay out of the list because
    // no digit follows "1_".
    for (const char* fixed : {"1_START.mac", "1_END.mac", "1_INPUT.mac", "1_FUNK.mac"})
        macro(f + "/" + fixed, fixed);
    macro(f + "/1_7.mac", "Input", "IMAC");
    macro(f + "/1_8.mac", "Header only", "MAC_", 0);                           // 273 bytes: listed
    ASSERT_TRUE(test::write_file_bytes(f + "/1_9.mac", QByteArray(200, ' '))); // too short

    const QList<EventFileEntry> found = scan_macro_files(f, "1_");
    // Thirteen files were written and six remain: 0, 12, 012, 5, 4 and 8. Dropped are the file of
    // system 11, the four fixed names, the IMAC tag and the 200-byte file, which is shorter than
    // one header.
    ASSERT_EQ(found.size(), 6);
    EXPECT_EQ(found[0].name.size(), 93); // the whole name field
    // Letter case does not count in the name order, otherwise "alarm" would come after "Licht".
    // The three files named "Licht" follow each other by number: 0, 4, 5.
    EXPECT_EQ(texts(in_order(found, ListOrder::Name), ListOrder::Name),
              (QStringList{"(12)\t" + fixed_width("alarm", 93), "(8)\t" + fixed_width("Header only", 93),
                           "(12)\t" + fixed_width("Leading", 93), "(0)\t" + fixed_width("Licht", 93),
                           "(4)\t" + fixed_width("Licht", 93), "(5)\t" + fixed_width("Licht", 93)}));
    // In this order the name loses its padding. Sorting is by value and not by text, so 12 comes
    // after 8; the two entries with number 12 stand in name order.
    EXPECT_EQ(texts(in_order(found, ListOrder::Number), ListOrder::Number),
              (QStringList{"0\tLicht", "4\tLicht", "5\tLicht", "8\tHeader only", "12\talarm", "12\tLeading"}));
    EXPECT_EQ(files(in_order(found, ListOrder::Number)),
              (QStringList{"1_0.mac", "1_4.mac", "1_5.MAC", "1_8.mac", "1_12.mac", "1_012.mac"}));

    // Device 11 sees only its own macro; a folder name holding "1_" does not disturb the numbers.
    EXPECT_EQ(files(scan_macro_files(f, "11_")), QStringList{"11_0.mac"});
    const QString odd = f + "/1_2";
    ASSERT_TRUE(QDir().mkpath(odd));
    macro(odd + "/1_33.mac", "Im Ordner 1_2");
    const QList<EventFileEntry> in_odd = scan_macro_files(odd, "1_");
    ASSERT_EQ(in_odd.size(), 1);
    // The number has to come from the file name alone. A search for "1_" in the whole path would
    // meet the folder "1_2" first and give 2.
    EXPECT_EQ(in_odd[0].number, 33);
    // An empty folder name needs its own answer, since QDir takes an empty path as the current
    // directory and would list whatever lies there.
    EXPECT_TRUE(scan_macro_files(QString(), "1_").isEmpty());
    EXPECT_TRUE(scan_macro_files(f + "/missing", "1_").isEmpty());
}

TEST(EventFiles, EmailScan)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    email(f + "/12_3.cml", "Bericht");
    email(f + "/12_Alarm.cml", "Alarm"); // no digit: number 0
    email(f + "/12_007.CML", "Sieben");
    // "12_" does occur in this name, but at the second character; the prefix counts only at the
    // start.
    email(f + "/112_1.cml", "Fremd");
    ASSERT_TRUE(test::write_file_bytes(f + "/12_4.cml", QByteArray(100, ' ')));
    // 1210 bytes are the ten records of 121 that stand before the text, so it is the tag and not
    // the length that rejects this file.
    ASSERT_TRUE(test::write_file_bytes(f + "/12_5.cml", QByteArray(1210, ' '))); // no tag
    const QList<EventFileEntry> found = in_order(scan_email_files(f, "12_"), ListOrder::Number);
    // Sorted by value: 0 for the name without a digit, then 3, then 7 read from "007". The
    // upper-case extension does not keep a file out.
    EXPECT_EQ(files(found), (QStringList{"12_Alarm.cml", "12_3.cml", "12_007.CML"}));
    EXPECT_EQ(found[0].number, 0);
    EXPECT_EQ(found[2].number, 7);
    EXPECT_EQ(found[1].name.size(), 120);
    EXPECT_EQ(list_entry_text(found[1], ListOrder::Number), "3\tBericht");
}

TEST(EventFiles, NumberedFiles)
{
    // The number alone does not identify a file. Reading stops at the first non-digit and after
    // five digits, so "7a" gives 7 and "123456" gives 12345, and a name without digits gives 0
    // just like 12_0.mac. The last column is true only if the name is the plain spelling of its
    // number: "07" fails, 32000 passes, 32500 does not.
    const struct {
        QString name;
        int number;
        bool numbered;
    } cases[] = {
        {"12_7.mac", 7, true},
        {"12_7.MAC", 7, true},
        {"12_07.mac", 7, false},
        {"12_32000.mac", 32000, true},
        {"12_32500.mac", 32500, false},
        {"12_123456.mac", 12345, false},
        {"12_7a.mac", 7, false},
        {"12_START.mac", 0, false},
        {"12_0.mac", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(event_file_number(c.name, "12_"), c.number);
        EXPECT_EQ(is_numbered_event_file(c.name, "12_", "mac"), c.numbered);
    }
    EXPECT_TRUE(is_numbered_event_file("12_3.cml", "12_", "cml"));
    EXPECT_FALSE(is_numbered_event_file("12_Alarm.cml", "12_", "cml"));
}

TEST(EventFiles, MacroEditorSavePacksRowsAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("12_3.mac");
    MacroEditorData d;
    d.name = QStringLiteral(" Abend ");
    d.kategorie = QStringLiteral(" Licht ");
    d.infotext = QStringLiteral("  eingerückt");
    // Rows are counted from 0 here, and gaps are left on purpose between 1, 4 and 8 to show that
    // saving closes them up.
    d.rows[1] = {QStringLiteral(" zwei "), QStringLiteral(" MACRO [12] 3~ ")};
    d.rows[4] = {QString(), QStringLiteral("SETVAR [12] VAR=5 VAL=42~")};
    d.rows[6] = {QStringLiteral("nur Text"), QString()}; // no command line: not saved
    d.rows[8] = {QStringLiteral("neun"), QStringLiteral("HALLO~")};
    ASSERT_TRUE(MAC_Datei_speichern(path, d));

    const QByteArray bytes = test::read_file_bytes(path);
    // One header record and three row records; row 6 adds none.
    ASSERT_EQ(bytes.size(), 4 * 273);
    EXPECT_EQ(bytes.mid(195, 4), "MAC_");
    // The row count takes two bytes, low byte first: 3, then 0.
    EXPECT_EQ(bytes.at(193), char(3)); // Zeilenanzahl
    EXPECT_EQ(bytes.at(194), char(0));
    EXPECT_EQ(bytes.mid(189, 4), QByteArray(4, '\0')); // no default number
    EXPECT_EQ(bytes.mid(93, 9), "  einger\xfc");       // CP1252; leading blanks kept
    // Start offsets of the second to fourth record. Within a row record the short text fills the
    // first 30 bytes, byte 32 holds the length of the command and the command starts at byte 33.
    const int rec2 = 273, rec3 = 2 * 273, rec4 = 3 * 273;
    EXPECT_EQ(bytes.mid(rec2, 30), QByteArray("zwei").leftJustified(30, ' '));
    // 13 is the length of "MACRO [12] 3~" after trimming; the blanks around it in the editor row
    // are not counted. In the same way the next rows give 25 and 6.
    EXPECT_EQ(bytes.at(rec2 + 32), char(13));
    EXPECT_EQ(bytes.mid(rec2 + 33, 13), "MACRO [12] 3~");
    EXPECT_EQ(bytes.mid(rec3, 30), QByteArray(30, ' '));
    EXPECT_EQ(bytes.at(rec3 + 32), char(25));
    EXPECT_EQ(bytes.at(rec4 + 32), char(6));

    const Result<MacroLoad> back = MAC_Datei_laden(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file_rows, 3);
    EXPECT_EQ(back->data.name, "Abend");
    EXPECT_EQ(back->data.kategorie, "Licht");
    EXPECT_EQ(back->data.infotext, "  eingerückt");
    EXPECT_FALSE(back->data.default_checked);
    // Rows come back packed: editor rows 1, 4 and 8 are now 0, 1 and 2, so a row's position does
    // not survive saving when there are empty rows above it.
    EXPECT_EQ(back->data.rows[0], (MacroRow{"zwei", "MACRO [12] 3~"}));
    EXPECT_EQ(back->data.rows[1], (MacroRow{"", "SETVAR [12] VAR=5 VAL=42~"}));
    EXPECT_EQ(back->data.rows[2], (MacroRow{"neun", "HALLO~"}));
    EXPECT_EQ(back->data.rows[3], MacroRow{});

    // The default number travels through; a checked box with 0 would not have passed the checks.
    d.default_checked = true;
    d.default_nr = QStringLiteral(" 250 ");
    ASSERT_TRUE(MAC_Datei_speichern(path, d));
    EXPECT_EQ(MAC_Datei_laden(path)->data.default_nr, "250");
}

TEST(EventFiles, MacroReaderRefusalsAndLongFiles)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    macro(f + "/input.mac", "INPUT-Events", "IMAC");
    // The tag is compared with its letter case, so "mac_" is refused although file names may
    // differ in case.
    macro(f + "/lower.mac", "x", "mac_");
    ASSERT_TRUE(test::write_file_bytes(f + "/empty.mac", QByteArray()));
    for (const char* name : {"input.mac", "lower.mac", "empty.mac", "missing.mac"})
        EXPECT_FALSE(MAC_Datei_laden(f + "/" + name)) << name;
    macro(f + "/header.mac", "Leer", "MAC_", 0);
    // A file with only a header loads with 0 rows. That is a success and must not be mixed up with
    // the refusals above.
    EXPECT_EQ(MAC_Datei_laden(f + "/header.mac")->file_rows, 0);
    // Written elsewhere with 25 rows: 20 shown, the count says what saving would drop.
    macro(f + "/long.mac", "Lang", "MAC_", 25);
    const auto load = MAC_Datei_laden(f + "/long.mac");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->file_rows, 25);
    EXPECT_EQ(load->data.rows[19].syntax, "HALLO~");
    EXPECT_EQ(MAC_Datei_vorhanden(f + "/long.mac"), 1);
    ASSERT_TRUE(test::write_file_bytes(f + "/ten.mac", QByteArray(10, 'x')));
    // A 10-byte file is reported like a missing one, so 0 does not mean that nothing exists at the
    // path.
    EXPECT_EQ(MAC_Datei_vorhanden(f + "/ten.mac"), 0);
    EXPECT_EQ(MAC_Datei_vorhanden(f + "/missing.mac"), 0);
}

TEST(EventFiles, EmailTextBreakSplitBetweenRecordsAndTheCreationDate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("12_1.cml");
    EmailFileContent m;
    m.name = QStringLiteral("Alarm");
    m.date = QStringLiteral("24.12.2019");
    // 119 characters, then a line break: CR ends record 11, LF begins record 12.
    const QString editor_text = QString(119, QLatin1Char('a')) + QStringLiteral("\nzweite Zeile");
    m.text = to_crlf(editor_text);
    ASSERT_TRUE(EML_Datei_speichern(path, m));
    const QByteArray bytes = test::read_file_bytes(path);
    // Ten records before the text, then two for its 133 characters: 119 letters, CR, LF and the 12
    // characters of the second line.
    ASSERT_EQ(bytes.size(), 12 * 121);
    // The text of a record sits in bytes 1 to 120. The 119 letters leave one place for CR, and LF
    // moves to byte 1 of the next record; the reader must join both again, or the break would be
    // lost or doubled.
    EXPECT_EQ(bytes.at(10 * 121 + 120), '\r');
    EXPECT_EQ(bytes.at(11 * 121 + 1), '\n');

    // Loading takes the present state of the window as well, because a file without login does not
    // decide the UTF-8 box.
    EmailFileContent current;
    current.utf8 = true;
    const Result<EmailFileContent> back = EML_Datei_laden(path, current);
    ASSERT_TRUE(back);
    EXPECT_EQ(to_lf(back->text), editor_text);
    EXPECT_TRUE(back->utf8); // without login the UTF-8 box stays as it was
    // Saving again keeps the creation date that was read.
    ASSERT_TRUE(EML_Datei_speichern(path, *back));
    // 1090 is 9 * 121 + 1, the first text byte of the tenth record.
    EXPECT_EQ(test::read_file_bytes(path).mid(1090, 10), "24.12.2019");
    EXPECT_FALSE(EML_Datei_laden(dir.filePath("none.cml"), current));
    EXPECT_TRUE(EML_Datei_vorhanden(path));
}

// EIB table files, group addresses, the table's rows, presets, test telegrams and variable names.
#include "common/records.h"
#include "studio/core/catalogue.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/eib_table.h"
#include "studio/response_eib/eib_variable_names.h"
#include "testing/file_reasons.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Builds a row as the table holds it: columns 1 to 7 are text, and column 2 is derived from the
// number and type, so it cannot disagree with columns 4 and 5. The default "~" is what an empty
// command line becomes when taken over.
EibRow used_row(const QString& name, int number, int type, const QString& syntax = QStringLiteral("~"),
                int poll = 0, int trigger = 0)
{
    EibRow r;
    r[1] = name;
    r[2] = eib_display_text(number, type);
    r[3] = syntax;
    r[4] = QString::number(number);
    r[5] = QString::number(type);
    r[6] = QString::number(poll);
    r[7] = QString::number(trigger);
    return r;
}

QByteArray blanks(int n)
{
    return QByteArray(n, ' ');
}

} // namespace

// Pins the exact bytes of a saved table, so a change of width, order or byte order in a record
// shows up here. Each record has 273 bytes: one header, then the written rows.
TEST(EibFile, GoldenBytes)
{
    std::vector<EibRow> rows(kEibRows);
    // Rows 2 and 6 are set with gaps between them, yet they land in the file as records 1 and 2
    // after the header. Row positions are therefore not preserved in the file.
    rows[2] = used_row(QStringLiteral("Licht"), 2563, 10, QStringLiteral("MACRO[1]~"), 1, 7144);
    rows[6] = used_row(QStringLiteral("Dimmer"), 32767, 11);
    rows[8][1] = QStringLiteral("kein Typ"); // a name and a command but type 0: not written
    rows[8][3] = QStringLiteral("X~");
    rows[8][5] = QStringLiteral("0");
    // The name is padded on purpose: the expected header starts with "Haus" at byte 0, so
    // surrounding blanks are trimmed before writing.
    const EibHeaderTexts texts{QStringLiteral("  Haus  "), QStringLiteral("R1"), QStringLiteral("a\r\nb"),
                               QStringLiteral("1.1.2")};
    int written = 0;
    const QByteArray bytes = eib_file_bytes(texts, rows, &written);
    EXPECT_EQ(written, 2);
    ASSERT_EQ(bytes.size(), 3 * 273);

    // Blank-padded text fields: name 65 bytes, revision 10, info 100. The line break inside the
    // info text is stored as it is, which puts the row count at offset 175.
    QByteArray header = QByteArray("Haus") + blanks(61) + "R1" + blanks(8) + "a\r\nb" + blanks(96);
    // The row count 2 is a 16-bit value with the low byte first. The explicit length 2 is needed
    // because the zero byte would otherwise end the literal. The tag follows at 177, the physical
    // address at 181 in 10 bytes, and 82 blanks fill up to 273.
    header += QByteArray("\x02\x00", 2) + "EIB_" + "1.1.2" + blanks(5) + blanks(82);
    EXPECT_EQ(bytes.left(273), header);

    // The name takes 30 bytes, then come 2 blanks, one length byte and a 230-byte command field.
    // The length 9 counts "MACRO[1]~" including its closing "~", without the padding.
    QByteArray row = QByteArray("Licht") + blanks(25) + "  " + char(9) + "MACRO[1]~" + blanks(221);
    // Binary part from offset 263: address 2563 is 0x0A03, stored as 03 0A; then poll flag 1, type
    // 10, and trigger 7144, which is 0x1BE8, stored as E8 1B. Four blanks complete the record.
    row += QByteArray("\x03\x0A", 2) + char(1) + char(10) + QByteArray("\xE8\x1B", 2) + blanks(4);
    EXPECT_EQ(bytes.mid(273, 273), row);
    // The second written row starts at 2 * 273 = 546. 32767 is the highest address and must
    // survive as FF 7F; the type byte sits three bytes further on.
    EXPECT_EQ(bytes.mid(546 + 263, 2), QByteArray("\xFF\x7F", 2));
    EXPECT_EQ(quint8(bytes[546 + 266]), 11);

    // The studio's port listing reads the same header.
    const PortFileHeader h = PortFileHeader::read(bytes.left(273));
    EXPECT_EQ(h.eib_project, "Haus");
    EXPECT_EQ(h.eib_revision, "R1");
    EXPECT_EQ(h.eib_tag, "EIB_");

    // A physical address of fewer than 5 characters is written as blanks.
    const QByteArray short_phys = eib_file_bytes({QStringLiteral("Haus"), {}, {}, QStringLiteral("1.1")}, rows);
    EXPECT_EQ(short_phys.mid(181, 10), blanks(10));
}

TEST(EibFile, ReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5_1.out"));
    std::vector<EibRow> rows(kEibRows);
    // 230 characters fill the command field completely, the longest command the record can hold.
    rows[2] = used_row(QStringLiteral("drei"), 7144, 50, QString(230, QLatin1Char('A')), 1, 1);
    rows[6] = used_row(QStringLiteral("sieben"), 1, 140);
    ASSERT_TRUE(EIB_Datei_speichern(path, {QStringLiteral("Haus"), QStringLiteral("2"), QStringLiteral("x\r\ny"), QStringLiteral("1.1.2")},
                                    rows)
                    .ok());
    // Offset 32 in a row is the length byte. 230 does not fit a signed char, so it has to be
    // compared as unsigned.
    EXPECT_EQ(quint8(test::read_file_bytes(path)[273 + 32]), 230);

    const Result<EibFileContent> load = EIB_Datei_laden(path);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load->texts.name, "Haus");
    EXPECT_EQ(load->texts.info, "x\r\ny");
    EXPECT_TRUE(load->phys_valid);
    EXPECT_EQ(load->texts.phys, "1.1.2");
    ASSERT_EQ(load->rows.size(), 2u);
    EXPECT_EQ(load->rows[0][1], "drei");
    // The record has no field for this text, so loading rebuilds it from number and type: 7144 = 3
    // * 2048 + 3 * 256 + 232 gives 3/3/232.
    EXPECT_EQ(load->rows[0][2], "3/3/232    Wert 0...255                (1-Byte)");
    EXPECT_EQ(load->rows[0][3].size(), 230);
    EXPECT_EQ(load->rows[0][4], "7144");
    EXPECT_EQ(load->rows[0][6], "1");
    EXPECT_EQ(load->rows[0][7], "1");
    EXPECT_EQ(load->rows[1][1], "sieben");
    EXPECT_EQ(load->rows[1][2], "0/0/1    [IEEE -Float   (4-Byte)]");

    // "1.1" is not taken from the file; a header alone is an empty table.
    ASSERT_TRUE(EIB_Datei_speichern(path, {QStringLiteral("Haus"), {}, {}, QStringLiteral("1.1")}, {}).ok());
    const Result<EibFileContent> empty = EIB_Datei_laden(path);
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->phys_valid);
    EXPECT_TRUE(empty->rows.empty());

    // A type-0 row of another writer reads as a free row; more than 250 rows: the rest reported.
    QByteArray many = EIB_Header{QStringLiteral("X"), {}, {}, 0, kEibTag, {}}.write();
    EIB_Zeile zero;
    zero.Kurzbeschreibung = QStringLiteral("null");
    many += zero.write();
    // Together with the type-0 row this makes 253 rows, 3 more than the table's 250.
    for (int i = 0; i < 252; ++i) {
        EIB_Zeile z;
        z.Gruppenadresse = qint16(i + 1);
        z.Typcode = 10;
        many += z.write();
    }
    ASSERT_TRUE(test::write_file_bytes(path, many));
    const Result<EibFileContent> big = EIB_Datei_laden(path);
    ASSERT_TRUE(big.ok()) << big.error().toStdString();
    ASSERT_EQ(big->rows.size(), 250u);
    // The type-0 row keeps its place at the front and counts towards the 250, even though it
    // carries a name. That is why 253 - 250 = 3 rows are dropped, not 2.
    EXPECT_FALSE(big->rows[0].used());
    EXPECT_EQ(big->dropped, 3);

    // No tag: refused.
    ASSERT_TRUE(test::write_file_bytes(path, QByteArray(273, ' ')));
    // The file has exactly the size of a header, so it is the missing tag that makes loading fail,
    // not the length.
    EXPECT_FALSE(EIB_Datei_laden(path).ok());
    EXPECT_TRUE(eib_bad_file_text(path).endsWith("ist fehlerhaft oder keine EIB-Datei !!"));
}

// Three different failures must give three distinguishable messages, each checked against the path
// of its own file.
TEST(EibFile, ReaderSaysWhichFileAndWhy)
{
    QTemporaryDir dir;
    const QString none = dir.filePath(QStringLiteral("missing.out"));
    const QString cut = dir.filePath(QStringLiteral("cut.out"));
    // A valid header cut from 273 to 200 bytes. The header counts as record 1 in the message, and
    // the length is reported before anything else is judged.
    ASSERT_TRUE(test::write_file_bytes(cut, EIB_Header{QStringLiteral("X"), {}, {}, 0, kEibTag, {}}.write().left(200)));
    const QString other = dir.filePath(QStringLiteral("other.out"));
    // Two full records of blanks pass the length check, so this case reaches the tag check.
    ASSERT_TRUE(test::write_file_bytes(other, QByteArray(2 * kEibRecordSize, ' ')));
    test::expect_file_reasons({
        {"missing", EIB_Datei_laden(none).error(), none, "nicht lesbar ("},
        {"truncated", EIB_Datei_laden(cut).error(), cut, "zu kurz für Datensatz 1 (200 Bytes)"},
        {"garbled", EIB_Datei_laden(other).error(), other, "keine EIB-Datei"},
    });
}

TEST(EibFile, LibraryNames)
{
    QTemporaryDir dir;
    // The project name is made usable as a file name: the slash becomes a blank and "ü" becomes
    // "ue".
    EXPECT_EQ(eib_library_base(QStringLiteral("Haus/Büro")), "Haus Buero");
    const QString v0 = dir.filePath(QStringLiteral("Haus Buero Ver_0.EIB"));
    EXPECT_EQ(eib_library_file(dir.path(), QStringLiteral("Haus/Büro")), v0);
    // A file of 10 bytes counts as absent and is overwritten; 11 bytes is taken.
    ASSERT_TRUE(test::write_file_bytes(v0, QByteArray(10, 'x')));
    EXPECT_FALSE(EIB_Datei_vorhanden(v0));
    EXPECT_EQ(eib_library_file(dir.path(), QStringLiteral("Haus/Büro")), v0);
    ASSERT_TRUE(test::write_file_bytes(v0, QByteArray(11, 'x')));
    EXPECT_TRUE(EIB_Datei_vorhanden(v0));
    // Once version 0 counts as present, the next free number is offered, so an existing library
    // file is not overwritten.
    EXPECT_EQ(eib_library_file(dir.path(), QStringLiteral("Haus/Büro")),
              dir.filePath(QStringLiteral("Haus Buero Ver_1.EIB")));
    EXPECT_EQ(eib_project_file(dir.path(), 12), dir.filePath(QStringLiteral("12_1.out")));
}

TEST(EibTable, AddressSequences)
{
    // One edit and the state of all six boxes after it. Boxes 0 to 2 hold the three-part address,
    // 3 and 4 the two-part form, and 5 the whole number, which is box 0 * 2048 + box 1 * 256 + box
    // 2.
    struct Step {
        int box;
        QString typed;
        int source;
        std::array<const char*, 6> want;
    };
    // The steps share one address, so their order matters. "20" is capped at 15: 15 * 2048 + 1 =
    // 30721. "9" is capped at 7 and adds 1792, giving 32513. "40000" is capped at 32767, and "0"
    // becomes 1 because address 0 is not allowed.
    const Step steps[] = {
        {0, QStringLiteral("20"), 0, {"15", "0", "1", "15", "1", "30721"}},
        {1, QStringLiteral("9"), 1, {"15", "7", "1", "15", "1793", "32513"}},
        {5, QStringLiteral("40000"), 5, {"15", "7", "255", "15", "2047", "32767"}},
        {5, QStringLiteral("256"), 5, {"0", "1", "0", "0", "256", "256"}},
        {5, QStringLiteral("0"), 5, {"0", "0", "1", "0", "1", "1"}},
        {4, QStringLiteral("1000"), 4, {"0", "3", "232", "0", "1000", "1000"}},
        {3, QStringLiteral("3"), 3, {"3", "3", "232", "3", "1000", "7144"}},
    };
    EibAddress a;
    for (const Step& s : steps) {
        // The source has to be set before the edit, since it decides which group of boxes the
        // others are recalculated from.
        a.set_source(s.source);
        a.edit(s.box, s.typed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(a.box(i), s.want[size_t(i)]) << "box " << i << " after " << s.typed.toStdString();
    }

    // 1/2/3 typed box by box: 1/515 and 2563.
    EibAddress b;
    for (int i = 0; i < 3; ++i) {
        b.set_source(i);
        b.edit(i, QString::number(i + 1));
    }
    EXPECT_EQ(b.box(3), "1");
    EXPECT_EQ(b.box(4), "515");
    // 1 * 2048 + 2 * 256 + 3 = 2563, and the two-part form takes 2 * 256 + 3 = 515 as its second
    // box.
    EXPECT_EQ(b.number(), 2563);

    // Box 2 cleared: at 0/0 it becomes 1; at 3/0 it stays 0 with the number 6144.
    EibAddress c;
    c.set_source(2);
    c.edit(2, QString());
    EXPECT_EQ(c.box(2), "1");
    EXPECT_EQ(c.number(), 1);
    // Moves the address to 3/0/1 first, so that clearing box 2 afterwards leaves a number other
    // than 0: 3 * 2048 = 6144.
    c.set_source(0);
    c.edit(0, QStringLiteral("3"));
    c.set_source(2);
    c.edit(2, QString());
    EXPECT_EQ(c.box(2), "0");
    EXPECT_EQ(c.number(), 6144);
    EXPECT_EQ(c.box(4), "0");

    // Letters are dropped; the arrows stop at 1 and 32767.
    c.set_source(5);
    c.edit(5, QStringLiteral("1x"));
    EXPECT_EQ(c.box(5), "1");
    c.step_down();
    EXPECT_EQ(c.number(), 1);
    c.step_up();
    EXPECT_EQ(c.number(), 2);
    EXPECT_EQ(c.box(2), "2");
    c.set_number(QStringLiteral("32767"));
    c.step_up();
    EXPECT_EQ(c.number(), 32767);
    // A box that is not of the source group does not move the others.
    c.set_source(5);
    c.edit(0, QStringLiteral("1"));
    EXPECT_EQ(c.number(), 32767);
}

TEST(EibTable, TakeOverLinesAndRows)
{
    struct Case {
        QString box;
        std::optional<QString> want;
    };
    // The limit is 230 characters including the closing "~". 229 letters get one appended and just
    // fit, 230 letters would need 231 and are refused, and 229 letters that already end in "~" are
    // accepted without a second one.
    const QString l229(229, QLatin1Char('a'));
    const Case cases[] = {
        {QStringLiteral("  macro[1] an "), QStringLiteral("MACRO[1] AN~")},
        {QStringLiteral("x~"), QStringLiteral("X~")},
        {QString(), QStringLiteral("~")},
        {l229, l229.toUpper() + QLatin1Char('~')},
        {QString(230, QLatin1Char('b')), std::nullopt},
        {QString(229, QLatin1Char('b')) + QLatin1Char('~'), QString(229, QLatin1Char('B')) + QLatin1Char('~')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eib_take_over_line(c.box), c.want) << c.box.toStdString();

    // Table rows are numbered from 1 to 250, which leaves 0 free to mean "no such row" in the
    // searches below.
    EibTable t;
    EibEntry e;
    e.name = QStringLiteral(" Licht ");
    e.address = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"),
                 QStringLiteral("515"), QStringLiteral("2563")};
    e.type_code = 10;
    e.type_text = eib_type_text(10);
    e.start_poll = true;
    e.trigger = QStringLiteral("7");
    t.take_over(4, e, QStringLiteral("A~"));
    EXPECT_EQ(t.row(4)[1], "Licht");
    EXPECT_EQ(t.row(4)[2], "1/2/3    Schalten   (1-Bit) 0;1");
    EXPECT_EQ(t.row(4)[4], "2563");
    EXPECT_EQ(t.row(4)[6], "1");
    // The second argument is the row being edited. It is left out of the search, so saving a row
    // again does not report its own address as a duplicate.
    EXPECT_EQ(t.EIB_Addr_Duplicat(2563, 1), 4);
    EXPECT_EQ(t.EIB_Addr_Duplicat(2563, 4), 0); // its own row
    EXPECT_EQ(t.trigger_row(QStringLiteral("2563")), 4);
    EXPECT_EQ(t.trigger_row(QStringLiteral("0")), 0);
    // Moving returns the row's new position so the caller can follow it. At the edges, row 1
    // upwards and row 250 downwards, the position stays the same.
    EXPECT_EQ(t.move_up(4), 3);
    EXPECT_EQ(t.row(3)[1], "Licht");
    EXPECT_EQ(t.move_up(1), 1);
    EXPECT_EQ(t.move_down(250), 250);
    t.delete_row(3);
    // The count drops to 0 after deleting row 3, which shows that the move left no copy behind in
    // row 4.
    EXPECT_EQ(t.used_rows(), 0);
}

TEST(EibTable, PresetLinesAndRoutes)
{
    // The button preset sends one of two commands depending on whether the variable is 0 or 1. The
    // last argument, 7, does not appear in its text; the slider below uses it as DEV.
    EXPECT_EQ(eib_preset_line(EibPreset::Button, 12, QStringLiteral("128"), QStringLiteral("1"), 7),
              "TO_SETVAR[0:1]12VAR=12~IF[0]VAR=12VAL=0!SEND_COMMAND[128]BUTT_OFF=1.~IF[0]VAR=12VAL=1!SEND_COMMAND[128]"
              "BUTT_ON=1.~");
    EXPECT_EQ(eib_preset_line(EibPreset::Slider255, 5, QStringLiteral("128"), QStringLiteral("3"), 7),
              "TO_SETVAR[0:1]5VAR=5~SETVAR[0]VAR=500VAL=10~VARDIVI=5[0]VAR1=5VAR2=500~SEND_COMMAND[128]LEVEL=3VAL_VV="
              "5DEV=7~");
    // The two slider presets differ in the value put into variable 500: 4 here, 10 for Slider255.
    EXPECT_TRUE(eib_preset_line(EibPreset::Slider100, 5, QStringLiteral("128"), QStringLiteral("3"), 7)
                    .contains("SETVAR[0]VAR=500VAL=4~VARDIVI"));
    // Panel and element as typed: no leading zeros, no 16-bit overflow, empty gives 0.
    EXPECT_TRUE(eib_preset_line(EibPreset::Button, 1, QStringLiteral("00099999"), QString(), 1)
                    .contains("SEND_COMMAND[99999]BUTT_OFF=0.~"));

    const QString project = QStringLiteral("/p/Demo");
    EXPECT_EQ(eib_library_route(QStringLiteral("-?-"), project), EibLibrarySave::AutoName);
    EXPECT_EQ(eib_library_route(QStringLiteral("/p/Demo/5_1.out"), project), EibLibrarySave::AutoName);
    // "/p/Demo2" begins with the same characters as the project path but is a different directory.
    // A plain prefix comparison would wrongly treat it as inside the project.
    EXPECT_EQ(eib_library_route(QStringLiteral("/p/Demo2/x.eib"), project), EibLibrarySave::AskOverwrite);
    EXPECT_EQ(eib_library_route(QStringLiteral("/lib/Haus Ver_0.EIB"), project), EibLibrarySave::AskOverwrite);
    // An outside file not ending in "EIB" gets the automatic name.
    EXPECT_EQ(eib_library_route(QStringLiteral("/other/7_1.out"), project), EibLibrarySave::AutoName);
    // Without a file yet, the suggestion is the trimmed name plus ".EIB"; a file already chosen is
    // offered again unchanged.
    EXPECT_EQ(eib_save_as_preset(QStringLiteral("-?-"), QStringLiteral(" Haus ")), "Haus.EIB");
    EXPECT_EQ(eib_save_as_preset(QStringLiteral("/lib/a.eib"), QStringLiteral("Haus")), "/lib/a.eib");
}

TEST(EibTable, TestTelegramLines)
{
    EXPECT_EQ(eib_test_line(QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("2563"), 50, QStringLiteral("128")),
              "SENDEIB[12] HH=1 M=2 UUU=3 INT=2563 TYP=5 VAL=128\r\n");
    const int codes[] = {10, 11, 30, 40, 50, 60, 70, 80, 90, 100, 110, 140};
    const int typ[] = {1, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14};
    // The telegram type is the type code divided by 10 without remainder, so 10 and 11 both give 1
    // and 140 gives 14.
    for (size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(eib_typ(codes[i]), typ[i]);
    const auto system_part = [](const QString& typed) {
        const QByteArray l = eib_test_line(typed, "0", "0", "1", "1", 10, "1");
        // "SENDEIB[" has 8 characters, so this cuts out what stands between the brackets.
        return l.mid(8, l.indexOf(']') - 8);
    };
    // The system number is read from its leading digits: leading zeros vanish, empty input gives
    // 0, and text after the digits is ignored.
    EXPECT_EQ(system_part(QStringLiteral("007")), "7");
    EXPECT_EQ(system_part(QString()), "0");
    EXPECT_EQ(system_part(QStringLiteral("12a")), "12");
}

TEST(EibTable, VariableNames)
{
    QTemporaryDir dir;
    const QString path = variable_names_file(dir.path(), 5);
    EXPECT_TRUE(path.endsWith("5_VARI.DAT"));

    // n = 0 or r outside 1..n: no file.
    EXPECT_TRUE(write_variable_name(path, 0, 1, QStringLiteral("x")).ok());
    EXPECT_TRUE(write_variable_name(path, 4, 5, QStringLiteral("x")).ok());
    EXPECT_FALSE(QFile::exists(path));

    // Created with the defaults of 1..n, then record r.
    ASSERT_TRUE(write_variable_name(path, 4, 2, QStringLiteral(" Licht Flur ")).ok());
    QByteArray bytes = test::read_file_bytes(path);
    // Four records of 60 bytes without separators. Record r starts at (r - 1) * 60, so record 2 is
    // at 60 and record 4 at 180.
    ASSERT_EQ(bytes.size(), 240);
    EXPECT_EQ(bytes.left(60), QByteArray("Variable-No  1").leftJustified(60, ' '));
    EXPECT_EQ(bytes.mid(60, 60), QByteArray("Licht Flur").leftJustified(60, ' '));
    EXPECT_EQ(bytes.mid(180, 60), QByteArray("Variable-No  4").leftJustified(60, ' '));

    // Rewritten at r; records behind the count kept.
    bytes += QByteArray("extra").leftJustified(60, ' ');
    ASSERT_TRUE(test::write_file_bytes(path, bytes));
    ASSERT_TRUE(write_variable_name(path, 4, 4, QStringLiteral("Jalousie")).ok());
    const QByteArray after = test::read_file_bytes(path);
    ASSERT_EQ(after.size(), 300);
    EXPECT_EQ(after.mid(180, 60), QByteArray("Jalousie").leftJustified(60, ' '));
    EXPECT_EQ(after.mid(60, 60), QByteArray("Licht Flur").leftJustified(60, ' '));
    EXPECT_EQ(after.mid(240, 5), "extra");
    // Record 5 now exists in the file, but the range is judged by the count 4 that is passed in,
    // so the file must stay byte for byte the same.
    EXPECT_TRUE(write_variable_name(path, 4, 5, QStringLiteral("x")).ok());
    EXPECT_EQ(test::read_file_bytes(path), after);
}

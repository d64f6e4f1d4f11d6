// Relay, variable-name, input and radio event files, pinned by their bytes.
#include "common/records.h"
#include "studio/code_libraries/port_file.h"
#include "studio/events/event_files.h"
#include "studio/events/input_events.h"
#include "studio/events/relay_file.h"
#include "studio/events/variable_file.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::read_file_bytes;
using kvl::test::write_file_bytes;

namespace {

QByteArray blanks(int n)
{
    return QByteArray(n, ' ');
}

// The width counts bytes, so a CP1252 umlaut takes one place. The text must not be longer than the
// width.
QByteArray padded(const QByteArray& text, int width)
{
    return text + blanks(width - int(text.size()));
}

// Low byte first, as the files store their counts: 256 becomes 00 01.
QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xff);
    b[1] = char((v >> 8) & 0xff);
    return b;
}

// Record 1 of a relay file, field by field.
QByteArray relay_header_bytes(int n)
{
    // The fields add up to 273 bytes, the record size of these files. The row count stands at
    // offset 193 and the tag right behind it at 195.
    return padded("<<System-Relais>>", 30) + blanks(3) + blanks(30) + blanks(30) + blanks(80) + blanks(20) + le16(n) +
           "REL_" + blanks(12) + blanks(20) + blanks(10) + blanks(22) + blanks(10);
}

// A relay row: the name, A and B blank, no data, blank data field, hour meter and delay 0.
QByteArray relay_row_bytes(const QByteArray& name)
{
    // 30 + 2 + 1 + 230 + 2 + 2 + 6 = 273 bytes, so a row is as long as the header and records can
    // be found by multiplying.
    return padded(name, 30) + "  " + QByteArray(1, '\0') + blanks(230) + le16(0) + le16(0) + blanks(6);
}

// Record 1 of an input or radio event file.
QByteArray event_header_bytes(const QByteArray& name, int rows, const QByteArray& tag, const QByteArray& kategorie)
{
    // Other fields than in the relay header, but the row count and the four-letter tag fall on the
    // same offsets 193 and 195, and the sum is again 273.
    return padded(name, 93) + blanks(80) + blanks(16) + QByteArray(4, '\0') + le16(rows) + tag + blanks(12) +
           padded(kategorie, 20) + blanks(32) + blanks(10);
}

QByteArray event_row_bytes(const QByteArray& kurz, const QByteArray& line)
{
    // The length sits in a single byte in front of the text field and counts the text without its
    // padding; the text has 230 bytes at most.
    return padded(kurz, 30) + "  " + QByteArray(1, char(line.size())) + padded(line, 230) + blanks(10);
}

// Records count from 1 and record 1 is the header, so row r of a file is record r + 1.
QByteArray record(const QByteArray& file, int n, int size = 273)
{
    return file.mid(qsizetype(n - 1) * size, size);
}

// Each test gets its own temporary folder, which QTemporaryDir removes again. No test sees the
// files of another, so the same file names can be used throughout.
class SystemFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Relay names

TEST_F(SystemFiles, RelayFileWithoutAFileBeforeHasTheHeaderAndOneRowPerRelay)
{
    const QString p = path("5_9.out");
    const RelayNames shown = read_relay_names(p, 3);
    // A missing file has a kind of its own and still delivers one default name per relay.
    EXPECT_EQ(shown.kind, RelayFileKind::Missing);
    EXPECT_EQ(shown.names, (QStringList{"Relais 1", "Relais 2", "Relais 3"}));

    // The empty name in the middle must come back empty: it is written as a blank row and is not
    // replaced by "Relais 2" when read.
    ASSERT_TRUE(write_relay_names(p, {"Licht", "", "Pumpe Garten"}, false).ok());
    const QByteArray bytes = read_file_bytes(p);
    EXPECT_EQ(bytes, relay_header_bytes(3) + relay_row_bytes("Licht") + relay_row_bytes("") +
                         relay_row_bytes("Pumpe Garten"));
    EXPECT_EQ(read_relay_names(p, 3).names, (QStringList{"Licht", "", "Pumpe Garten"}));

    // The one port-file codec reads it as well.
    const RSC_Header h = RSC_Header::read(bytes.left(273));
    EXPECT_EQ(h.port.Hersteller, "<<System-Relais>>");
    EXPECT_EQ(h.port.Datensatzanzahl, 3);
}

TEST_F(SystemFiles, RelayPortWithoutRelaysGetsTheHeaderAlone)
{
    const QString p = path("5_9.out");
    EXPECT_TRUE(read_relay_names(p, 0).names.isEmpty());
    ASSERT_TRUE(write_relay_names(p, {}, false).ok());
    // The header carries the count 0 and no row follows, so the file is exactly one record long.
    EXPECT_EQ(read_file_bytes(p), relay_header_bytes(0));
}

TEST_F(SystemFiles, RelayFileLengthsAndKinds)
{
    // A short file: the missing rows show empty, the write gives all n.
    const QString p = path("5_9.out");
    ASSERT_TRUE(write_relay_names(p, {"A", "B"}, false).ok());
    RelayNames r = read_relay_names(p, 4);
    EXPECT_EQ(r.kind, RelayFileKind::Relay);
    // The default names stand in for a file that is missing or of another kind. Rows lacking in a
    // real relay file show as empty text, not as "Relais 3".
    EXPECT_EQ(r.names, (QStringList{"A", "B", "", ""}));
    ASSERT_TRUE(write_relay_names(p, r.names, true).ok());
    // One header and four rows, although the file had only two rows before.
    EXPECT_EQ(record_count(p, 273), 5);

    // A longer file keeps its records behind n + 1.
    ASSERT_TRUE(write_relay_names(p, {"1", "2", "3", "4", "5", "6"}, false).ok());
    const QByteArray before = read_file_bytes(p);
    r = read_relay_names(p, 3);
    EXPECT_EQ(r.names, (QStringList{"1", "2", "3"}));
    ASSERT_TRUE(write_relay_names(p, {"x", "y", "z"}, true).ok());
    const QByteArray after = read_file_bytes(p);
    // Six names make 7 records. Writing three names with true as the last argument replaces
    // records 1 to 4 and leaves the file its length.
    EXPECT_EQ(after.size(), before.size());
    // The header is rewritten too and now says 3, although records 5 to 7 are still there.
    EXPECT_EQ(after.left(4 * 273), relay_header_bytes(3) + relay_row_bytes("x") + relay_row_bytes("y") +
                                       relay_row_bytes("z"));
    EXPECT_EQ(after.mid(4 * 273), before.mid(4 * 273));

    // Another kind of port file shows the defaults; so does a file too short for a header.
    const QString ir = path("5_2.out");
    std::vector<Port_Zeile> rows(2);
    rows[1] = Port_Zeile::filled("TV an", "\x01\x02");
    rows[1].Datenlaenge = 2;
    ASSERT_TRUE(IR_IRCDatei_speichern(ir, PortHeaderTexts{"Acme", "", "TV", "", ""}, "01.01.2020 IRC", rows).ok());
    r = read_relay_names(ir, 2);
    EXPECT_EQ(r.kind, RelayFileKind::Foreign);
    EXPECT_EQ(r.names, (QStringList{"Relais 1", "Relais 2"}));
    // The tag alone does not make a relay file: four bytes cannot hold a header of 273.
    ASSERT_TRUE(write_file_bytes(path("5_3.out"), "REL_"));
    EXPECT_EQ(read_relay_names(path("5_3.out"), 1).kind, RelayFileKind::Foreign);
}

TEST_F(SystemFiles, FailedRelayWriteSaysWhyAndKeepsTheFile)
{
    const QString p = path("5_9.out");
    ASSERT_TRUE(write_relay_names(p, {"A"}, false).ok());
    const QByteArray before = read_file_bytes(p);
    // With read permission only, the write has to refuse; replacing the file by a new one would
    // also lose the names.
    ASSERT_TRUE(QFile::setPermissions(p, QFile::ReadOwner));
    const WriteResult w = write_relay_names(p, {"B"}, true);
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.error().isEmpty());
    EXPECT_EQ(read_file_bytes(p), before);
    // The folder does not exist, and the write reports that as a failure instead of making the
    // folder.
    EXPECT_FALSE(write_relay_names(path("nope/5_9.out"), {"B"}, false).ok());
}

// ---------------------------------------------------------------------------------------------
// Variable names

TEST_F(SystemFiles, VariableRecordsAreSixtyBlankPaddedCp1252Bytes)
{
    // Two blanks stand in front of the number whatever its length, so they belong to the text and
    // are no alignment.
    EXPECT_EQ(default_variable_name(7), "Variable-No  7");
    // The literal is split because "c" is a hex digit and would be taken into the escape \xFC.
    // "Küche" is 5 bytes in CP1252, which leaves 55 blanks.
    EXPECT_EQ(VARI_Satz{"Küche"}.write(), QByteArray("K\xFC"
                                                     "che") +
                                              blanks(55));
    // Reading trims both ends, so blanks in front of a name do not survive either.
    EXPECT_EQ(VARI_Satz::read(QByteArray("  Licht ") + blanks(52)).Variablenname, "Licht");

    const QString p = path("12_VARI.DAT");
    ASSERT_TRUE(VARI_Datei_speichern(p, {"Licht", "Küche", ""}).ok());
    EXPECT_EQ(read_file_bytes(p), padded("Licht", 60) + padded("K\xFC"
                                                               "che",
                                                               60) +
                                      blanks(60));
}

TEST_F(SystemFiles, VariableFileLengths)
{
    const QString p = path("12_VARI.DAT");
    // No file: the defaults; exactly the count: the names.
    EXPECT_EQ(variable_names_for_editor(p, 2), (QStringList{"Variable-No  1", "Variable-No  2"}));
    ASSERT_TRUE(VARI_Datei_speichern(p, {"a", "b", "c"}).ok());
    EXPECT_EQ(variable_names_for_editor(p, 3), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(VARI_Datei_laden(p, 3), (QStringList{"a", "b", "c"}));

    // A longer file: its first names show, the write keeps its tail.
    EXPECT_EQ(variable_names_for_editor(p, 2), (QStringList{"a", "b"}));
    // Two names go into a file of three records: the first two are replaced, and "c" stays as the
    // third.
    ASSERT_TRUE(VARI_Datei_speichern(p, {"x", "y"}).ok());
    EXPECT_EQ(read_file_bytes(p), padded("x", 60) + padded("y", 60) + padded("c", 60));

    // A shorter file: its names and the defaults for the rest; the write gives the count.
    EXPECT_EQ(variable_names_for_editor(p, 5),
              (QStringList{"x", "y", "c", "Variable-No  4", "Variable-No  5"}));
    // What the editor shows for a short file is written back in full, so the defaults shown for 4
    // and 5 become real records.
    ASSERT_TRUE(VARI_Datei_speichern(p, variable_names_for_editor(p, 5)).ok());
    EXPECT_EQ(record_count(p, 60), 5);

    // The import keeps its length check.
    EXPECT_FALSE(VARI_Datei_laden(p, 4));
    // The file has 5 records now. Unlike the editor's reading, the import takes only the exact
    // count, so both one less and one more are refused.
    EXPECT_FALSE(VARI_Datei_laden(p, 6));
    // A missing file is refused even for count 0, which the length of an empty file would match.
    EXPECT_FALSE(VARI_Datei_laden(path("none_VARI.DAT"), 0));

    // Count 0 writes nothing: a missing file is made empty.
    const QString empty = path("13_VARI.DAT");
    ASSERT_TRUE(VARI_Datei_speichern(empty, {}).ok());
    EXPECT_TRUE(QFileInfo(empty).isFile());
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

TEST_F(SystemFiles, NamingOneVariableMakesTheDefaultsFirst)
{
    const QString p = path("12_VARI.DAT");
    // There is no file yet: four default names are made first, then the second is replaced by the
    // trimmed text.
    ASSERT_TRUE(VARI_Name_setzen(p, 4, 2, "  Dimmer Flur ").ok());
    EXPECT_EQ(read_variable_names(p), (QStringList{"Variable-No  1", "Dimmer Flur", "Variable-No  3", "Variable-No  4"}));
    // Name 6 lies two behind the four records, so the file grows to six. Record 5 is blank and
    // gets no default name, as defaults are only made up to the count.
    ASSERT_TRUE(VARI_Name_setzen(p, 4, 6, "Sechs").ok()); // behind the count: a blank record between
    EXPECT_EQ(read_variable_names(p).mid(4), (QStringList{"", "Sechs"}));
    EXPECT_EQ(variable_name_file(dir_.path(), 12), p);
}

// ---------------------------------------------------------------------------------------------
// Input and radio events

TEST_F(SystemFiles, EightInputsCloseThreeOpenEight)
{
    // Eight inputs need 16 rows: closing input i is row i, opening it is row 8 + i. So input 3
    // closes in row 3 and input 8 opens in row 16.
    EventRows rows(16);
    rows.set_line(input_close_row(3), "  SETVAR [12] VAR=3 VAL=1~ ");
    rows.set_line(input_open_row(8, 8), "MACRO [12] 4~");
    const QString p = path("12_INPUT.mac");
    ASSERT_TRUE(IMAC_Datei_speichern(p, rows).ok());

    const QByteArray bytes = read_file_bytes(p);
    // One header and 16 rows; rows without a line are written as well.
    ASSERT_EQ(bytes.size(), 17 * 273);
    EXPECT_EQ(record(bytes, 1), event_header_bytes("INPUT-Events", 16, "IMAC", "System-Input"));
    // Row 3 is record 4. The blanks around the line are gone, and the length byte counts the
    // trimmed text.
    EXPECT_EQ(record(bytes, 4), event_row_bytes("Input", "SETVAR [12] VAR=3 VAL=1~"));
    EXPECT_EQ(record(bytes, 17), event_row_bytes("Input", "MACRO [12] 4~"));
    // The unused rows are not left blank: they carry the caption "Input" with an empty line and
    // the length 0.
    for (int r = 2; r <= 17; ++r) {
        if (r != 4 && r != 17) {
            EXPECT_EQ(record(bytes, r), event_row_bytes("Input", "")) << r;
        }
    }

    EventRows back(16);
    ASSERT_TRUE(IMAC_Datei_laden(p, back));
    EXPECT_EQ(back.line(3), "SETVAR [12] VAR=3 VAL=1~");
    EXPECT_EQ(back.length(3), 24);
    EXPECT_EQ(back.line(16), "MACRO [12] 4~");
    // Both kinds of event file have the same layout, so only the tag in the header keeps an input
    // file from being read as a radio file.
    EXPECT_FALSE(FMAC_Datei_laden(p, back)); // the tag is compared exactly
}

TEST_F(SystemFiles, RadioRemoteTwoKeyFive)
{
    EventRows rows(kRadioRows);
    const int c = radio_key_number(2, 5);
    EXPECT_EQ(c, 37);
    rows.set_line(radio_press_row(c), "RELAIS [12] 1 ON~");
    rows.set_line(radio_release_row(c), "RELAIS [12] 1 OFF~");
    const QString p = path("12_FUNK.mac");
    ASSERT_TRUE(FMAC_Datei_speichern(p, rows).ok());

    const QByteArray bytes = read_file_bytes(p);
    ASSERT_EQ(bytes.size(), 257 * 273);
    // 256 rows need the high byte of the count, which an input file with its 16 or 32 rows leaves
    // at 0.
    EXPECT_EQ(record(bytes, 1), event_header_bytes("FUNK-Events", 256, "FMAC", "Funk-Input"));
    // Key 37 is pressed in row 37, which is record 38, and released in row 37 + 128 = 165, which
    // is record 166.
    EXPECT_EQ(record(bytes, 38), event_row_bytes("Taste", "RELAIS [12] 1 ON~"));
    EXPECT_EQ(record(bytes, 166), event_row_bytes("Taste", "RELAIS [12] 1 OFF~"));
    EXPECT_EQ(record(bytes, 39), event_row_bytes("Taste", ""));
}

TEST_F(SystemFiles, EventFilesAreWrittenWithExactlyTheirRows)
{
    // A file of 16 inputs saved as 8 inputs has 17 records; read by 8 inputs its rest is ignored.
    const QString p = path("12_INPUT.mac");
    EventRows sixteen(32);
    for (int r = 1; r <= 32; ++r)
        sixteen.set_line(r, QStringLiteral("ROW %1~").arg(r));
    // 16 inputs fill 32 rows, so this file has 33 records before the smaller save.
    ASSERT_TRUE(IMAC_Datei_speichern(p, sixteen).ok());
    EventRows eight(16);
    ASSERT_TRUE(IMAC_Datei_laden(p, eight));
    EXPECT_EQ(eight.line(16), "ROW 16~");
    // Unlike relay and variable files, an event file keeps no tail: the save cuts it from 33
    // records to 17.
    ASSERT_TRUE(IMAC_Datei_speichern(p, eight).ok());
    EXPECT_EQ(record_count(p, 273), 17);
    EXPECT_EQ(QFileInfo(p).size(), 17 * 273);

    // A short file fills the rows it has; the others keep their content.
    EventRows more(32);
    // Row 32 lies behind the 16 rows of the file and shows that loading does not clear what it has
    // no record for.
    more.set_line(32, "KEPT~");
    ASSERT_TRUE(IMAC_Datei_laden(p, more));
    EXPECT_EQ(more.line(16), "ROW 16~");
    EXPECT_EQ(more.line(32), "KEPT~");

    // All rows empty: the file goes; a missing file is no error.
    eight.clear_all();
    ASSERT_TRUE(IMAC_Datei_speichern(p, eight).ok());
    EXPECT_FALSE(QFileInfo::exists(p));
    ASSERT_TRUE(IMAC_Datei_speichern(p, eight).ok());
    EXPECT_FALSE(FMAC_Datei_laden(path("missing.mac"), eight));
}

TEST_F(SystemFiles, EventFileNamesIgnoreCase)
{
    const QString folder = dir_.path();
    EXPECT_EQ(input_event_file(folder, 12), QDir(folder).filePath("12_INPUT.mac"));
    // The file on disk is spelled differently from the default name, and the path must come back
    // as it is on disk. Otherwise a save would make a second file beside it where case matters.
    ASSERT_TRUE(write_file_bytes(path("12_Funk.mac"), "x"));
    EXPECT_EQ(radio_event_file(folder, 12), path("12_Funk.mac"));
}

// The response-table file format: header and row records pinned by their bytes, the cell
// conversion, and whole files written and read back.
#include "studio/core/catalogue.h"
#include "studio/response_eib/response_monitor.h"
#include "studio/response_eib/rin_file.h"
#include "testing/file_reasons.h"
#include "testing/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using test::read_file_bytes;
using test::write_file_bytes;

namespace {

// The values are given by position, so their order must follow the members of PortHeaderTexts:
// maker, RS-232, model, info text, category.
PortHeaderTexts texts(const QString& maker = QStringLiteral("Acme"), const QString& model = QStringLiteral("AV 1"))
{
    return PortHeaderTexts{maker, QStringLiteral("RS-232"), model, QStringLiteral("Info"), QStringLiteral("Audio")};
}

// A named row of cells 1..24 (Option3 0: a search string).
RinRow row(const QString& name, const QString& first = QStringLiteral("0D0A"))
{
    // Cells are addressed by column number. Cell 3 is the command, 4, 7 and 10 the search strings
    // of the three levels, 11 to 16 the positions, 17 to 22 the variables, 23 the kind of analysis
    // 3 and 24 Option4.
    RinRow r;
    r[1] = name;
    r[3] = QStringLiteral("HALLO~");
    r[4] = first;
    r[5] = QStringLiteral("1");
    r[6] = QStringLiteral("0");
    r[9] = QStringLiteral("0");
    r[23] = QStringLiteral("0");
    r[24] = QStringLiteral("0");
    return r;
}

QByteArray at(const QByteArray& b, int offset, int n)
{
    return b.mid(offset, n);
}

} // namespace

TEST(RinFile, HeaderGoldenBytes)
{
    RIN_Header h;
    // The blanks around the name must be gone in the file: the field starts with Acme at offset 0
    // and is filled up to 30 bytes with blanks.
    h.port.Hersteller = QStringLiteral("  Acme ");
    h.port.Fernbedienung = QStringLiteral("RS-232");
    h.port.Modell = QStringLiteral("AV 1");
    h.port.Infotext = QString(90, QLatin1Char('i'));
    h.port.Ursprungsdaten = QStringLiteral("left over from a file");
    // Two different bytes, so that a swapped byte order would be noticed: low byte first gives 02
    // 01 at offset 193.
    h.port.Datensatzanzahl = 0x0102;
    h.port.Kennung = kRinTag;
    h.port.Kategorie = QStringLiteral("Audio");
    const QByteArray b = h.write();
    // The header is two bytes shorter than a row record of 322; a file with rows makes up the
    // difference with a filler.
    ASSERT_EQ(b.size(), 320);
    EXPECT_EQ(at(b, 0, 30), QByteArray("Acme").leftJustified(30, ' '));
    EXPECT_EQ(at(b, 30, 3), "   ");
    EXPECT_EQ(at(b, 33, 30), QByteArray("RS-232").leftJustified(30, ' '));
    EXPECT_EQ(at(b, 63, 30), QByteArray("AV 1").leftJustified(30, ' '));
    EXPECT_EQ(at(b, 93, 80), QByteArray(80, 'i'));   // the info text is cut to 80
    EXPECT_EQ(at(b, 173, 20), QByteArray(20, '\0')); // no origin, whatever the header held
    EXPECT_EQ(at(b, 193, 2), QByteArray("\x02\x01", 2));
    EXPECT_EQ(at(b, 195, 4), "RIN_");
    EXPECT_EQ(at(b, 199, 12), QByteArray(12, ' '));
    EXPECT_EQ(at(b, 211, 20), QByteArray("Audio").leftJustified(20, ' '));
    EXPECT_EQ(at(b, 231, 89), QByteArray(89, ' '));

    // The port page reads the same record as the first 273 bytes of a port file.
    const PortFileHeader p = PortFileHeader::read(b.left(PortFileHeader::kSize));
    EXPECT_EQ(p.maker, "Acme");
    EXPECT_EQ(p.model, "AV 1");
    EXPECT_EQ(p.tag, "RIN_");
}

TEST(RinFile, RowGoldenBytes)
{
    RIN_Zeile z;
    z.Kurzbeschreibung = QStringLiteral("Power an");
    z.Syntax = QStringLiteral("MACRO [12] 1~");
    // Counts the closing ~ as well. The length byte stands at offset 32, just before the 230-byte
    // text field.
    z.Syntaxlaenge = 13;
    z.FirstCheck = QByteArray("\x0D\x0A", 2);
    z.Pos1 = 7;
    z.Option1 = 1;
    z.SecondCheck = QByteArray("\x41\x00\x42\x43\x44", 5); // an embedded zero byte
    z.Pos2 = 255;
    z.Option2 = 1;
    z.ThirdCheck = QByteArray("\x03", 1);
    // write() stores the fields as they are and does not look at the kind: the sixth position,
    // 100, reaches the file although kind 6 uses one position. Blanking unused fields is left to
    // rin_record_from_row.
    z.Option3 = 6;
    z.ValPos = {4, 0, 0, 0, 0, 100};
    // Stored as six 16-bit numbers, low byte first: 512 becomes 00 02 and -1 becomes FF FF.
    z.ValNo = {512, 2, 3, 4, 5, -1};
    z.Option4 = 1;
    const QByteArray b = z.write();
    ASSERT_EQ(b.size(), 322);
    EXPECT_EQ(at(b, 0, 30), QByteArray("Power an").leftJustified(30, ' '));
    EXPECT_EQ(at(b, 30, 2), "  ");
    EXPECT_EQ(quint8(b[32]), 13);
    EXPECT_EQ(at(b, 33, 230), QByteArray("MACRO [12] 1~").leftJustified(230, ' '));
    // A search string takes six bytes: five for the data, filled up with zeros, and a count. Here
    // 0D 0A is followed by three zeros and 02.
    EXPECT_EQ(at(b, 263, 6), QByteArray("\x0D\x0A\x00\x00\x00\x02", 6));
    EXPECT_EQ(quint8(b[269]), 7);
    EXPECT_EQ(quint8(b[270]), 1);
    EXPECT_EQ(at(b, 271, 6), QByteArray("\x41\x00\x42\x43\x44\x05", 6));
    EXPECT_EQ(quint8(b[277]), 255);
    EXPECT_EQ(quint8(b[278]), 1);
    EXPECT_EQ(at(b, 279, 6), QByteArray("\x03\x00\x00\x00\x00\x01", 6));
    EXPECT_EQ(quint8(b[285]), 6);
    EXPECT_EQ(at(b, 286, 6), QByteArray("\x04\x00\x00\x00\x00\x64", 6));
    EXPECT_EQ(at(b, 292, 12), QByteArray("\x00\x02\x02\x00\x03\x00\x04\x00\x05\x00\xFF\xFF", 12));
    EXPECT_EQ(quint8(b[304]), 1);
    // The unused tail from 305 brings the record to 322 bytes.
    EXPECT_EQ(at(b, 305, 17), QByteArray(17, '\0'));

    const RIN_Zeile back = RIN_Zeile::read(b);
    EXPECT_EQ(back.write(), b);
    // The count byte, not the first zero, ends the string; without it 41 00 42 43 44 would come
    // back as 41.
    EXPECT_EQ(back.SecondCheck, z.SecondCheck); // the zero byte survives
}

TEST(RinFile, ReadingClampsCountBytesAndCommandLength)
{
    QByteArray b = RIN_Zeile{}.write();
    b[32] = char(250); // Syntaxlaenge past the field
    b.replace(33, 230, QByteArray(230, 'x'));
    // Offset 268 is the sixth byte of the field that starts at 263.
    b[268] = char(9); // count byte of FirstCheck past 5
    b.replace(263, 5, "ABCDE");
    const RIN_Zeile z = RIN_Zeile::read(b);
    // 250 is cut to 230, the size of the field, so the command cannot run on into the search
    // string behind it.
    EXPECT_EQ(z.Syntaxlaenge, 230);
    EXPECT_EQ(z.Syntax.size(), 230);
    // A count of 9 is cut to 5; otherwise the count byte and the position after it would be taken
    // for data.
    EXPECT_EQ(z.FirstCheck, "ABCDE");
    EXPECT_EQ(rin_row_from_record(z)[4], "4142434445");
}

TEST(RinFile, CellsToRecord)
{
    struct Case {
        const char* name;
        QString cell;
        QByteArray bytes;
    } cases[] = {
        {"crlf", "0D0A", QByteArray("\x0D\x0A", 2)},
        {"empty", "", QByteArray()},
        {"ten digits", "0102030405", QByteArray("\x01\x02\x03\x04\x05", 5)},
        {"odd digit dropped", "0D0", QByteArray("\x0D", 1)},
        {"embedded zero", "410042", QByteArray("\x41\x00\x42", 3)},
    };
    for (const Case& c : cases) {
        RinRow r = row(QStringLiteral("x"), c.cell);
        const QByteArray b = rin_record_from_row(r).write();
        QByteArray want = c.bytes;
        // Builds the six bytes of the field: the data, zeros up to five, then the count. For "0D0"
        // that is 0D, four zeros and 01.
        want.append(QByteArray(5 - c.bytes.size(), '\0'));
        want.append(char(c.bytes.size()));
        EXPECT_EQ(b.mid(263, 6), want) << c.name;
    }

    // Positions: a decimal point rounds half to even; a value above 255 is kept at 255.
    const struct {
        QString cell;
        // An empty cell counts as position 0. 2.5 and 3.5 go to the even neighbours 2 and 4, so
        // rounding up at one half would fail the first case.
        int byte;
    } positions[] = {{"2.5", 2}, {"3.5", 4}, {"", 0}, {"300", 255}, {"17", 17}};
    for (const auto& p : positions) {
        RinRow r = row(QStringLiteral("x"));
        r[8] = p.cell;
        EXPECT_EQ(rin_record_from_row(r).Pos2, p.byte) << p.cell.toStdString();
    }

    // An empty command is stored as "~".
    RinRow r = row(QStringLiteral("x"));
    // Blanks alone count as empty, because the command is trimmed first.
    r[3] = QStringLiteral("   ");
    const RIN_Zeile z = rin_record_from_row(r);
    EXPECT_EQ(z.Syntax, "~");
    EXPECT_EQ(z.Syntaxlaenge, 1);
}

TEST(RinFile, Option3KeepsOnlyItsFields)
{
    // Every analysis-3 cell filled; each kind keeps what it uses and writes zero for the rest.
    struct Case {
        // positions and variables say how many of the six slots the kind keeps, counted from the
        // first. Kind 1 keeps one position and no variable, kind 4 all six of both and no search
        // string.
        int option;
        bool search;
        int positions;
        int variables;
    } cases[] = {{0, true, 0, 0}, {1, true, 1, 0}, {2, false, 1, 1}, {3, true, 0, 1}, {4, false, 6, 6}, {5, true, 0, 6}, {6, true, 1, 6}};
    for (const Case& c : cases) {
        RinRow r = row(QStringLiteral("x"));
        r[10] = QStringLiteral("4142");
        for (int i = 0; i < 6; ++i) {
            // Each slot gets its own value, 10 to 15 and 100 to 105, so a value that landed in the
            // wrong slot would be noticed.
            r[11 + i] = QString::number(10 + i);
            r[17 + i] = QString::number(100 + i);
        }
        r[23] = QString::number(c.option);
        // The row goes through the bytes and back, so the check covers what a file would hold and
        // not just the record in memory.
        const RIN_Zeile z = RIN_Zeile::read(rin_record_from_row(r).write());
        EXPECT_EQ(z.Option3, c.option);
        EXPECT_EQ(z.ThirdCheck, c.search ? QByteArray("AB") : QByteArray()) << "option " << c.option;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(z.ValPos[size_t(i)], i < c.positions ? 10 + i : 0) << "option " << c.option << " pos " << i;
            EXPECT_EQ(z.ValNo[size_t(i)], i < c.variables ? 100 + i : 0) << "option " << c.option << " var " << i;
        }
    }
}

TEST(RinFile, RecordToCellsAndBack)
{
    RIN_Zeile z;
    z.Kurzbeschreibung = QStringLiteral("ACK");
    z.Syntax = QStringLiteral("SETVAR [12] VAR=1 VAL=1~");
    z.Syntaxlaenge = quint8(z.Syntax.size());
    z.FirstCheck = QByteArray("\x06", 1);
    z.Pos1 = 1;
    z.Option1 = 1;
    // One zero byte is a real search string: it shows as 00 in cell 7, while the unset ThirdCheck
    // leaves cell 10 empty.
    z.SecondCheck = QByteArray("\x00", 1);
    z.Pos2 = 3;
    z.Option2 = 1;
    // Kind 4 uses all six positions and variables and no search string, so the way back through
    // the cells has nothing to blank and must give the same bytes.
    z.Option3 = 4;
    z.ValPos = {2, 3, 4, 5, 6, 7};
    z.ValNo = {11, 12, 13, 14, 15, 16};
    z.Option4 = 1;
    const RinRow r = rin_row_from_record(z);
    EXPECT_EQ(r[1], "ACK");
    // Follows from Option4 being 1.
    EXPECT_EQ(r.marker, RinMarker::NextRow);
    EXPECT_EQ(r[4], "06");
    EXPECT_EQ(r[7], "00");
    EXPECT_EQ(r[10], "");
    EXPECT_EQ(r[16], "7");
    EXPECT_EQ(r[22], "16");
    EXPECT_EQ(r[23], "4");
    EXPECT_EQ(r[24], "1");
    EXPECT_EQ(rin_record_from_row(r).write(), z.write());
}

TEST(RinFile, WriteAndReadFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_3.in"));

    // Rows 2 and 5 of five: a header, the filler and two records, renumbered.
    std::vector<RinRow> rows(5);
    rows[1] = row(QStringLiteral("Zwei"));
    rows[4] = row(QStringLiteral("Fünf"), QStringLiteral("06"));
    // The name in cell 1 decides whether a row is written; a command alone is not enough.
    rows[2][3] = QStringLiteral("unnamed rows are not written");
    const Result<int> w = RIN_Datei_speichern(path, texts(), rows);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    // The result is the number of rows written, not the size of the table.
    EXPECT_EQ(*w, 2);
    const QByteArray b = read_file_bytes(path);
    // 320 header bytes, 2 filler bytes and two records of 322 make 966. The filler puts record n
    // at n times 322, here at 322 and 644.
    ASSERT_EQ(b.size(), 3 * 322);
    EXPECT_EQ(b.mid(193, 2), QByteArray("\x02\x00", 2));
    EXPECT_EQ(b.mid(320, 2), QByteArray(2, '\0'));
    EXPECT_EQ(b.mid(322, 4), "Zwei");
    // Text is stored with one byte per character, so ü is FC and the 30-byte name field does not
    // shift.
    EXPECT_EQ(b.mid(644, 4), "F\xFCnf");

    const Result<RinFileContent> load = RIN_Datei_laden(path, 10);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load->texts, texts());
    ASSERT_EQ(load->rows.size(), 2u);
    EXPECT_EQ(load->rows[0][1], "Zwei");
    EXPECT_EQ(load->rows[1][1], "Fünf");
    EXPECT_EQ(load->rows[1][4], "06");
    EXPECT_EQ(load->dropped, 0);

    // No named row: the header alone.
    ASSERT_TRUE(RIN_Datei_speichern(path, texts(), std::vector<RinRow>(3)).ok());
    // Without records there is no filler either, and such a file must still load as a valid empty
    // table.
    EXPECT_EQ(read_file_bytes(path).size(), 320);
    const Result<RinFileContent> empty = RIN_Datei_laden(path, 10);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->rows.empty());
}

TEST(RinFile, LimitDropsRowsAndAShortRecordIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Acme AV Ver_0.RIN"));
    std::vector<RinRow> rows;
    for (int i = 1; i <= 12; ++i)
        rows.push_back(row(QStringLiteral("Zeile %1").arg(i)));
    ASSERT_TRUE(RIN_Datei_speichern(path, texts(), rows).ok());
    const Result<RinFileContent> load = RIN_Datei_laden(path, 10);
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load->rows.size(), 10u);
    EXPECT_EQ(load->rows[9][1], "Zeile 10");
    // Twelve rows against a limit of ten: the first ten are kept in order, and the rest is
    // reported as a count, not as an error.
    EXPECT_EQ(load->dropped, 2);

    QByteArray b = read_file_bytes(path);
    // Leaves the twelfth record at 321 bytes, one short of complete.
    b.chop(1);
    ASSERT_TRUE(write_file_bytes(path, b));
    // The limit of 20 is above the row count, so the missing row comes from the short record. It
    // is not counted in dropped, which stands for rows beyond the limit.
    const Result<RinFileContent> cut = RIN_Datei_laden(path, 20);
    ASSERT_TRUE(cut.ok()) << cut.error().toStdString();
    EXPECT_EQ(cut->rows.size(), 11u);
    EXPECT_EQ(cut->dropped, 0);
}

TEST(RinFile, OtherFilesAreRefused)
{
    QTemporaryDir dir;
    const QString rsc = dir.filePath(QStringLiteral("12_3.out"));
    RSC_Header h;
    h.port.Kennung = kRscTag;
    h.port.Hersteller = QStringLiteral("Acme");
    // The added blanks make the file long enough for a RIN header, so that the tag and not the
    // length is the ground for refusing it.
    ASSERT_TRUE(write_file_bytes(rsc, h.write() + QByteArray(320, ' ')));
    EXPECT_FALSE(RIN_Datei_laden(rsc, 10).ok());
    EXPECT_FALSE(RIN_Datei_laden(dir.filePath(QStringLiteral("missing.in")), 10).ok());
    // The path is trimmed before it goes into the message.
    EXPECT_EQ(rin_bad_file_text(QStringLiteral(" /p/12_3.out ")),
              QString::fromUtf8("Datei: \"/p/12_3.out\" ist fehlerhaft oder keine RIN-Datei !!"));
}

TEST(RinFile, ReadersSayWhichFileAndWhy)
{
    QTemporaryDir dir;
    const QString rin = dir.filePath(QStringLiteral("12_3.in"));
    // A valid table without rows; it serves below as the wrong kind of file for the readers of
    // send files.
    ASSERT_TRUE(RIN_Datei_speichern(rin, texts(), {}).ok());
    const QString none = dir.filePath(QStringLiteral("missing.in"));
    const QString cut = dir.filePath(QStringLiteral("cut.in"));
    // 100 bytes are less than the 320-byte header, so reading fails at record 1, before the tag
    // can be looked at.
    ASSERT_TRUE(write_file_bytes(cut, QByteArray(100, ' ')));
    const QString other = dir.filePath(QStringLiteral("other.in"));
    // Long enough for a header, but with blanks where the tag belongs, so this one is refused for
    // its kind.
    ASSERT_TRUE(write_file_bytes(other, QByteArray(2 * 322, ' ')));
    test::expect_file_reasons({
        {"missing", RIN_Datei_laden(none, 10).error(), none, "nicht lesbar ("},
        {"truncated", RIN_Datei_laden(cut, 10).error(), cut, "zu kurz für Datensatz 1 (100 Bytes)"},
        {"garbled", RIN_Datei_laden(other, 10).error(), other, "keine RIN-Datei"},
        {"RIN file as send file", RS_RSCDatei_laden(rin, 0, 10).error(), rin, "keine RSC-Datei"},
    });
    // The send list's message: the bad-file text, then the reason.
    const QString send = RSC_Sendedatei_laden(rin).error();
    EXPECT_TRUE(send.startsWith(port_file_bad_text(rin, kRscTag) + QLatin1Char('\n'))) << send.toStdString();
    EXPECT_TRUE(send.endsWith(QStringLiteral(": keine RSC-Datei"))) << send.toStdString();
}

TEST(RinFile, FailedWriteSaysWhy)
{
    QTemporaryDir dir;
    // Several folder levels are missing; the message must give the full folder of the target file,
    // not the first missing level.
    const Result<int> w =
        RIN_Datei_speichern(dir.filePath(QStringLiteral("no/such/folder/12_3.in")), texts(), {row("A")});
    EXPECT_FALSE(w.ok());
    // It names the folder that is missing.
    EXPECT_EQ(w.error(), QStringLiteral("Ordner nicht vorhanden: ") +
                             QDir::toNativeSeparators(dir.filePath(QStringLiteral("no/such/folder"))));
}

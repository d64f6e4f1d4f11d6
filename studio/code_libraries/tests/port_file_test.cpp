/*
 * Exercises the port file codec end to end: rows and header texts are saved to files in a
 * temporary folder, then compared byte by byte or loaded back. IR and RS-232 files share one
 * layout, a header record of 273 bytes followed by row records of the same size, told apart by a
 * four-byte tag. Row vectors and tables leave index 0 unused, so a table of n rows has n + 1
 * entries. Later tests move up from the codec to the table classes, the capacity rule for RS-232
 * tables and the choice of file names.
 */
#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_table.h"
#include "studio/core/catalogue.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "testing/file_reasons.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using test::read_file_bytes;
using test::write_file_bytes;

namespace {

QByteArray blanks(int n)
{
    return QByteArray(n, ' ');
}

// Fills up to the fixed field width with blanks. It does not cut, so callers must pass text no
// longer than n or the following fields would shift.
QByteArray padded(const QByteArray& s, int n)
{
    return s + blanks(n - int(s.size()));
}

// Record 1 of an IR file, byte by byte.
QByteArray golden_irc_header()
{
    // Field widths: 30 + 3 + 30 + 30 + 80 = 173 bytes of texts, 20 for the origin, 2 for the row
    // count, 4 for the tag, 12 + 20 for the names and 42 blanks, 273 in total. The count is stored
    // low byte first, so 03 00 means 3 rows. Explicit lengths keep the 0x00 bytes, which would
    // otherwise end the literal.
    return padded("Acme", 30) + blanks(3) + padded("RC-9", 30) + padded("TP 720", 30) + padded("Wohnzimmer", 80) +
           padded("24.12.2010 IRC", 20) + QByteArray("\x03\x00", 2) + "IRC_" + "Acme TP 720 " + padded("TV", 20) +
           blanks(42);
}

// Record 1 of an RS-232 file: no origin, the parameter code with its 0x00 bytes.
QByteArray golden_rsc_header()
{
    // Same offsets as the IR header up to the tag. The last 42 bytes differ: 10 bytes of
    // parameters, starting with 7, 2, 1, 0, and then 32 blanks.
    return padded("Acme", 30) + blanks(3) + padded("RC-9", 30) + padded("TP 720", 30) + padded("Wohnzimmer", 80) +
           blanks(20) + QByteArray("\x01\x00", 2) + "RSC_" + "Acme TP 720 " + padded("TV", 20) +
           QByteArray("\x07\x02\x01\x00\x00\x00\x00\x00\x00\x00", 10) + blanks(32);
}

// A row: name, set 1 of 1, length 5, data, hour meter Start, delay 12.
QByteArray golden_row()
{
    // 30 + 3 + 230 + 4 + 6 = 273 bytes. The data contains a 0x00 in the middle, so a codec that
    // treated it as a C string would lose the 0xFF after it. The delay 12 is stored low byte first
    // as 0C 00.
    return padded("Power", 30) + QByteArray("\x01\x01\x05", 3) + padded(QByteArray("\x05\xAA\x06\x00\xFF", 5), 230) +
           QByteArray("\x01\x00\x0C\x00", 4) + blanks(6);
}

// Every row gets five data bytes of one fill character, so a test can tell rows apart by content
// even where their names are blank.
Port_Zeile code_row(const QString& name, char fill, quint8 index = 1, quint8 count = 1)
{
    return test::code_row(name, QByteArray(5, fill), index, count);
}

// The blanks around the maker are deliberate: the golden headers start with "Acme" at offset 0, so
// the writer has to trim the texts before padding them.
const PortHeaderTexts kTexts{QStringLiteral(" Acme "), QStringLiteral("RC-9"), QStringLiteral("TP 720"),
                             QStringLiteral("Wohnzimmer"), QStringLiteral("TV")};

} // namespace

// Pins the on-disk format against hand-built bytes rather than against the reader, so a mistake
// made equally in writing and reading still shows up.
TEST(PortFileCodec, HeadersAndRowsMatchTheGoldenBytes)
{
    QTemporaryDir dir;
    const QString irc = dir.filePath(QStringLiteral("Acme TP 720 Ver_12.irc"));
    // Slots 1, 2 and 5 are occupied, 3 is emptied and 4 was never used. The writer skips the last
    // two, which gives 3 rows and a file of 4 * 273 bytes with the header.
    std::vector<Port_Zeile> rows(6);
    rows[1] = Port_Zeile::read(golden_row());
    rows[2] = code_row(QStringLiteral("Vol+"), 'a');
    rows[3] = Port_Zeile::emptied();
    rows[5] = code_row(QStringLiteral("Vol-"), 'b');
    const Result<int> w = IR_IRCDatei_speichern(irc, kTexts, QStringLiteral("24.12.2010 IRC"), rows);
    ASSERT_TRUE(w.ok()) << w.error().toStdString();
    EXPECT_EQ(*w, 3);
    const QByteArray bytes = read_file_bytes(irc);
    ASSERT_EQ(bytes.size(), 4 * 273);
    EXPECT_EQ(bytes.left(273).toHex(), golden_irc_header().toHex());
    EXPECT_EQ(bytes.mid(273, 273).toHex(), golden_row().toHex());
    // Reading and writing a row must be lossless, including the hour meter, the delay and the
    // blank tail.
    EXPECT_EQ(Port_Zeile::read(golden_row()).write(), golden_row());

    // The port page's reader sees the same header.
    const PortFileHeader h = PortFileHeader::read(bytes.left(273));
    EXPECT_EQ(h.maker, "Acme");
    EXPECT_EQ(h.model, "TP 720");
    EXPECT_EQ(h.tag, "IRC_");
    // Record 0 is the header and record 1 holds "Power", so the record at offset 2 * 273 is the
    // second row, "Vol+".
    EXPECT_EQ(PortFileHeader::function_name(bytes.mid(2 * 273, 273)), "Vol+");

    const QString rsc = dir.filePath(QStringLiteral("Acme TP 720 Ver_0.rsc"));
    std::vector<Port_Zeile> rs_rows(2);
    rs_rows[1] = Port_Zeile::read(golden_row());
    // The four parameters appear in the header as the bytes 07 02 01 00, in the order in which
    // they are given here.
    ASSERT_TRUE(RS_RSCDatei_speichern(rsc, kTexts, RsParameter{7, 2, 1, 0}, rs_rows).ok());
    EXPECT_EQ(read_file_bytes(rsc).left(273).toHex(), golden_rsc_header().toHex());
    EXPECT_EQ(PortFileHeader::read(read_file_bytes(rsc)).tag, "RSC_");
}

// Separates two kinds of free row, which differ in their bytes, from rows that merely look free
// because their name is blank.
TEST(PortFileCodec, EmptiedAndUnusedRows)
{
    const Port_Zeile emptied = Port_Zeile::emptied();
    // 33 zero bytes cover name, set index, set count and length. The data field is one zero and
    // 229 blanks, then come 4 zero bytes and 6 blanks: 273 again, but unlike the unused row below,
    // which is zero throughout.
    EXPECT_EQ(emptied.write(), QByteArray(33, '\0') + QByteArray(1, '\0') + blanks(229) + QByteArray(4, '\0') + blanks(6));
    EXPECT_FALSE(emptied.occupied());
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(Port_Zeile{}.write(), QByteArray(273, '\0'));
    // A follow-on row of a set has a blank name and still counts.
    Port_Zeile follow = code_row(QString(), 'x', 2, 3);
    // Occupancy cannot be decided by the name. If it were, saving a set would keep its first row
    // and lose the rest.
    EXPECT_TRUE(follow.occupied());
    // The name comes back at its full field width, so callers that compare it with plain text have
    // to trim it first.
    EXPECT_EQ(follow.name(), blanks(30));
    // A packet stored cut: its length byte says more than the 230 bytes sent.
    Port_Zeile cut = code_row(QStringLiteral("Long"), 'c');
    // The length is set by hand to 240 while the data field holds 230 bytes. The payload has to be
    // limited by the field, not by the length byte, or it would read past the data.
    cut.set_data(QByteArray(240, 'z'));
    cut.Datenlaenge = 240;
    EXPECT_EQ(cut.payload().size(), 230);
}

// The number of rows is taken from the file length, and the table size passed in sets the size of
// the result.
TEST(PortFileCodec, ReadsRowsByFileLengthIntoTheTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_3.out"));
    std::vector<Port_Zeile> rows(6);
    rows[1] = code_row(QStringLiteral("A"), 'a');
    rows[2] = code_row(QStringLiteral("B"), 'b');
    rows[5] = code_row(QStringLiteral("C"), 'c');
    ASSERT_TRUE(IR_IRCDatei_speichern(path, kTexts, QStringLiteral("01.02.2003 IRL"), rows).ok());

    // A table of 10 gives 11 entries. Rows are closed up on saving, so slot 5 comes back as row 3
    // and the slots after it hold default rows.
    Result<IrcFileContent> in = IR_IRCDatei_laden(path, 10);
    ASSERT_TRUE(in.ok());
    ASSERT_EQ(in->rows.size(), 11u);
    EXPECT_EQ(in->rows[1], rows[1]);
    EXPECT_EQ(in->rows[2], rows[2]);
    EXPECT_EQ(in->rows[3], rows[5]);
    EXPECT_EQ(in->rows[4], Port_Zeile{});
    EXPECT_EQ(in->texts.Hersteller, "Acme");
    EXPECT_EQ(in->texts.Infotext, "Wohnzimmer");
    // The origin keeps its padding to 20 characters, while the header texts arrive trimmed.
    EXPECT_EQ(in->origin, "01.02.2003 IRL      ");
    EXPECT_EQ(in->dropped, 0);

    // A header count that disagrees and a trailing partial record change nothing.
    QByteArray bytes = read_file_bytes(path);
    // Offset 193 is the low byte of the row count, so the header now claims 99 rows. The file is 4
    // * 273 + 7 bytes long, which still makes 4 whole records: the header and 3 rows.
    bytes[193] = 99;
    bytes.append("partial");
    ASSERT_TRUE(write_file_bytes(path, bytes));
    in = IR_IRCDatei_laden(path, 10);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in->rows[3], rows[5]);
    EXPECT_EQ(in->rows[4], Port_Zeile{});

    // More rows than the table holds: the first ones are taken and the rest counted.
    in = IR_IRCDatei_laden(path, 2);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in->rows.size(), 3u);
    EXPECT_EQ(in->rows[2], rows[2]);
    EXPECT_EQ(in->dropped, 1);
}

// A set spans consecutive rows, here 1 of 3 to 3 of 3, with a name on the first. Order and
// neighbourhood must survive the round trip, because the followers carry no name to find them by.
TEST(PortFileCodec, MultiIrcSetRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.irc"));
    std::vector<Port_Zeile> rows(5);
    rows[1] = code_row(QStringLiteral("Toggle"), '1', 1, 3);
    rows[2] = code_row(QString(), '2', 2, 3);
    rows[3] = code_row(QString(), '3', 3, 3);
    ASSERT_TRUE(IR_IRCDatei_speichern(path, kTexts, QString(), rows).ok());
    const Result<IrcFileContent> in = IR_IRCDatei_laden(path, 4);
    ASSERT_TRUE(in.ok());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(in->rows[size_t(i)], rows[size_t(i)]) << i;
}

// Both readers refuse the other kind of file although the record sizes match; the tag in the
// header decides, not the file extension.
TEST(PortFileCodec, BadFilesAreRefused)
{
    QTemporaryDir dir;
    const QString rsc = dir.filePath(QStringLiteral("a.rsc"));
    std::vector<Port_Zeile> rows(2);
    rows[1] = code_row(QStringLiteral("A"), 'a');
    // Each kind is written by its own writer, so the refusals below come from the tag and not from
    // a malformed file. The same RS-232 file is accepted by its own reader further down.
    ASSERT_TRUE(RS_RSCDatei_speichern(rsc, kTexts, RsParameter{}, rows).ok());
    const QString irc = dir.filePath(QStringLiteral("a.irc"));
    ASSERT_TRUE(IR_IRCDatei_speichern(irc, kTexts, QString(), rows).ok());
    const QString empty = dir.filePath(QStringLiteral("empty.irc"));
    ASSERT_TRUE(write_file_bytes(empty, QByteArray()));

    EXPECT_FALSE(IR_IRCDatei_laden(rsc, 10).ok());
    EXPECT_FALSE(IR_IRCDatei_laden(empty, 10).ok());
    EXPECT_FALSE(IR_IRCDatei_laden(dir.filePath(QStringLiteral("missing.irc")), 10).ok());
    EXPECT_FALSE(RS_RSCDatei_laden(irc, 0, 10).ok());
    EXPECT_TRUE(RS_RSCDatei_laden(rsc, 0, 10).ok());
    // The message trims the path and takes the file kind from the expected tag, so an RS-232 file
    // opened as IR is reported as not being an IRC file.
    EXPECT_EQ(port_file_bad_text(QStringLiteral(" /x/a.rsc "), kIrcTag),
              QString::fromUtf8("Datei: \"/x/a.rsc\" ist fehlerhaft oder keine IRC-Datei !!"));
    EXPECT_EQ(port_file_bad_text(QStringLiteral("/x/a.irc"), kRscTag),
              QString::fromUtf8("Datei: \"/x/a.irc\" ist fehlerhaft oder keine RSC-Datei !!"));
}

// Beyond failing, a reader must give an error that identifies the file and the cause. Each entry
// holds a label, the error, the path concerned and a fragment of the expected reason.
TEST(PortFileCodec, ReadersSayWhichFileAndWhy)
{
    QTemporaryDir dir;
    std::vector<Port_Zeile> rows(2);
    rows[1] = code_row(QStringLiteral("A"), 'a');
    const QString rsc = dir.filePath(QStringLiteral("a.rsc"));
    ASSERT_TRUE(RS_RSCDatei_speichern(rsc, kTexts, RsParameter{}, rows).ok());
    const QString irc = dir.filePath(QStringLiteral("a.irc"));
    ASSERT_TRUE(IR_IRCDatei_speichern(irc, kTexts, QString(), rows).ok());
    const QString none = dir.filePath(QStringLiteral("missing.irc"));
    const QString cut = dir.filePath(QStringLiteral("cut.irc"));
    // One byte short of a header record. This is a cut IR file, yet the RS-232 reader is expected
    // to complain about its length too, so the length is checked before the tag.
    ASSERT_TRUE(write_file_bytes(cut, read_file_bytes(irc).left(kPortRecordSize - 1)));
    // Selects the overload that loads into an existing table instead of taking a table size; it
    // has to report the same reason.
    std::vector<Port_Zeile> table(5);
    test::expect_file_reasons({
        {"missing IR file", IR_IRCDatei_laden(none, 10).error(), none, "nicht lesbar ("},
        {"truncated IR file", IR_IRCDatei_laden(cut, 10).error(), cut, "zu kurz für Datensatz 1"},
        {"RS-232 file as IR file", IR_IRCDatei_laden(rsc, 10).error(), rsc, "keine IRC-Datei"},
        {"IR file into a table", IR_IRCDatei_laden(rsc, table).error(), rsc, "keine IRC-Datei"},
        {"missing RS-232 file", RS_RSCDatei_laden(none, 0, 10).error(), none, "nicht lesbar ("},
        {"truncated RS-232 file", RS_RSCDatei_laden(cut, 0, 10).error(), cut, "zu kurz für Datensatz 1"},
        {"IR file as RS-232 file", RS_RSCDatei_laden(irc, 0, 10).error(), irc, "keine RSC-Datei"},
    });
}

// Overlong texts must not push later fields out of place, and a refused save must leave the
// previous file as it was.
TEST(PortFileCodec, LongTextsAreCutAndFailedWritesKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.irc"));
    PortHeaderTexts t = kTexts;
    // 200 characters for a field of 80 and 40 for a field of 30. The info text occupies bytes 93
    // to 172, so byte 173, the start of the empty origin, must still be a blank.
    t.Infotext = QString(200, QLatin1Char('i'));
    t.Hersteller = QString(40, QLatin1Char('m'));
    std::vector<Port_Zeile> rows(2);
    rows[1] = code_row(QStringLiteral("A"), 'a');
    ASSERT_TRUE(IR_IRCDatei_speichern(path, t, QString(), rows).ok());
    const QByteArray bytes = read_file_bytes(path);
    EXPECT_EQ(bytes.mid(0, 30), QByteArray(30, 'm'));
    EXPECT_EQ(bytes.mid(93, 80), QByteArray(80, 'i'));
    EXPECT_EQ(bytes.mid(173, 1), " ");

    // A read-only target and a missing folder: refused with a reason, nothing changed.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Row and header texts both differ from the saved file, so even a partly completed write would
    // show in the byte comparison.
    rows[1] = code_row(QStringLiteral("B"), 'b');
    const Result<int> w = IR_IRCDatei_speichern(path, kTexts, QString(), rows);
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.error().isEmpty());
    EXPECT_EQ(read_file_bytes(path), bytes);
    // The writer does not create folders; a path into a folder that does not exist is an error
    // with a reason.
    const Result<int> w2 = IR_IRCDatei_speichern(dir.filePath(QStringLiteral("no/such/x.irc")), kTexts, QString(), rows);
    EXPECT_FALSE(w2.ok());
    EXPECT_FALSE(w2.error().isEmpty());
}

// The origin is fixed at the first save of the data and renewed by an import.
TEST(PortFileOrigin, FirstSaveFixesTheOriginAnImportRenewsIt)
{
    const QDate first(2010, 12, 24);
    const QDate later(2011, 3, 1);
    // The import kind decides the suffix after the date: IRC without an import, otherwise IRL, IR
    // or REM.
    struct Case {
        IrImportKind kind;
        const char* origin;
    } cases[] = {
        {IrImportKind::None, "24.12.2010 IRC"},
        {IrImportKind::Amx, "24.12.2010 IRL"},
        {IrImportKind::Crestron, "24.12.2010 IR"},
        {IrImportKind::IrTrans, "24.12.2010 REM"},
    };
    for (const Case& c : cases) {
        // A fresh folder and table for each kind, since an origin once fixed would carry over into
        // the next case.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.irc"));
        IrTable t(5);
        t.header = kTexts;
        t.row(1) = code_row(QStringLiteral("A"), 'a');
        t.refresh();
        // Has to come before the save, which uses the mark for the suffix and then resets it to
        // None, as checked below.
        t.mark_import(c.kind);
        ASSERT_TRUE(t.save(path, first).ok());
        EXPECT_EQ(read_file_bytes(path).mid(173, 20), padded(c.origin, 20)) << c.origin;
        EXPECT_EQ(t.import_kind, IrImportKind::None);
        // A second save keeps it; after an import the next save writes the import's kind.
        ASSERT_TRUE(t.save(path, later).ok());
        EXPECT_EQ(read_file_bytes(path).mid(173, 20), padded(c.origin, 20)) << c.origin;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.irc"));
    IrTable t(5);
    t.header = kTexts;
    ASSERT_TRUE(t.save(path, first).ok());
    // The mark releases the origin fixed by the first save, so the next save writes both a new
    // date and a new suffix: 24.12.2010 IRC becomes 01.03.2011 IRL.
    t.mark_import(IrImportKind::Amx);
    ASSERT_TRUE(t.save(path, later).ok());
    EXPECT_EQ(read_file_bytes(path).mid(173, 20), padded("01.03.2011 IRL", 20));
    // Reading a file brings its origin along.
    IrTable u(5);
    ASSERT_TRUE(u.load(path).ok());
    // The date passed here must not appear in the file: the loaded origin counts as already fixed,
    // just as after a first save.
    ASSERT_TRUE(u.save(path, QDate(2020, 1, 1)).ok());
    EXPECT_EQ(read_file_bytes(path).mid(173, 20), padded("01.03.2011 IRL", 20));
}

TEST(PortFileCapacity, TheSixCasesOfPortLimitAndTableSize)
{
    struct Case {
        // p is the port limit, with 0 for none, s the present table size and n the number of rows
        // in the file.
        int p, s, n;
        bool renew;
        // With p = 0, s = 50 and n = 80 the table grows to n + 1 = 81, and the added rows run from
        // s + 1 = 51 to 81. A pair of zeros means that no rows are added.
        int last, add_from, add_to;
        // Set once n reaches a limit that exists: with p = 32 and n = 40 the first 32 rows are
        // wanted, whatever the table size.
        bool first_p_only;
    } cases[] = {
        {0, 50, 80, true, 81, 51, 81, false},  // no limit, more rows than the table
        {0, 50, 40, false, 50, 0, 0, false},   // no limit, the table suffices
        {32, 20, 25, true, 26, 21, 26, false}, // below the limit, table smaller than the limit
        {32, 40, 25, true, 32, 0, 0, false},   // below the limit, table at least the limit
        {32, 20, 40, true, 32, 21, 33, true},  // limit reached, table smaller
        {32, 40, 40, true, 32, 0, 0, true},    // limit reached, table at least the limit
    };
    for (const Case& c : cases) {
        const RscCapacity r = rsc_capacity(c.p, c.s, c.n);
        // The cases share one set of checks, so the message has to name the inputs, for example
        // 32/20/40.
        const std::string what = std::to_string(c.p) + "/" + std::to_string(c.s) + "/" + std::to_string(c.n);
        EXPECT_EQ(r.renew, c.renew) << what;
        EXPECT_EQ(r.last, c.last) << what;
        EXPECT_EQ(r.add_from, c.add_from) << what;
        EXPECT_EQ(r.add_to, c.add_to) << what;
        EXPECT_EQ(r.first_p_only, c.first_p_only) << what;
    }
}

// A damaged header with a negative row count, below the port limit in a window smaller than the
// limit: the table is not made with a negative size (the studio ended on it).
TEST(PortFileGuards, ANegativeRowCountInTheHeaderReadsAsNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5_1.out"));
    std::vector<Port_Zeile> rows(3);
    rows[1] = Port_Zeile::filled(QStringLiteral("On"), QByteArray("PWR ON\r"));
    rows[2] = Port_Zeile::filled(QStringLiteral("Off"), QByteArray("PWR OFF\r"));
    rows[1].Datenlaenge = 7;
    rows[2].Datenlaenge = 8;
    ASSERT_TRUE(RS_RSCDatei_speichern(path, kTexts, RsParameter{}, rows).ok());
    QByteArray bytes = read_file_bytes(path);
    const int count_at = 30 + 3 + 30 + 30 + 80 + 20; // Datensatzanzahl of the header
    // The casts to quint8 prevent sign extension before the two bytes are joined. The check also
    // proves that count_at, which adds up to 193, really points at the count before it is
    // overwritten.
    ASSERT_EQ(qint16(quint8(bytes[count_at]) | quint8(bytes[count_at + 1]) << 8), 2);
    for (const qint16 n : {qint16(-5), qint16(-1), qint16(-32768)}) {
        // Splits the number low byte first: -5 is stored as FB FF and -32768 as 00 80.
        bytes[count_at] = char(n & 0xff);
        bytes[count_at + 1] = char((n >> 8) & 0xff);
        ASSERT_TRUE(test::write_file_bytes(path, bytes));
        const RscCapacity c = rsc_capacity(91, 0, n);
        EXPECT_GE(c.last, 0) << n;
        RsTable t(91, 0);
        ASSERT_TRUE(t.load(path).ok()) << n;
        // The limit of 91 plus the unused entry 0 gives at most 92 entries, whatever the header
        // claims.
        EXPECT_LE(t.rows().size(), size_t(92)) << n;
        // The rows are still in the file, so the first one must arrive despite the negative count.
        EXPECT_EQ(t.rows().at(1).name().trimmed(), QStringLiteral("On")) << n;
    }
}

TEST(PortFileCapacity, PortLimitReadsTheFirstRowsAndTheParameters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("5_1.out"));
    std::vector<Port_Zeile> rows(41);
    // The fill character repeats every 20 rows, so the number in the name is what makes each row
    // unique.
    for (int i = 1; i <= 40; ++i) rows[size_t(i)] = code_row(QStringLiteral("Code %1").arg(i), char('a' + i % 20));
    ASSERT_TRUE(RS_RSCDatei_speichern(path, kTexts, RsParameter{11, 2, 1, 0}, rows).ok());
    // Limit 32, table 20, file 40: the result holds entries 0 to 32. The 8 rows beyond the limit
    // are not counted as dropped, and Datensatzanzahl still reports the 40 of the header.
    Result<RscFileContent> in = RS_RSCDatei_laden(path, 32, 20);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in->Datensatzanzahl, 40);
    EXPECT_EQ(in->params, (RsParameter{11, 2, 1, 0}));
    ASSERT_EQ(in->rows.size(), 33u);
    EXPECT_EQ(in->rows[32], rows[32]);
    EXPECT_EQ(in->dropped, 0);
    // Without a limit every row comes, into a table grown to N + 1.
    in = RS_RSCDatei_laden(path, 0, 20);
    EXPECT_EQ(in->capacity.last, 41);
    EXPECT_EQ(in->rows.size(), 41u);
    // Default parameters do not encode to zeros: the four values give 05 00 00 01, and six zero
    // bytes fill the code up to 10.
    EXPECT_EQ(RS_Schnittstellenparameter_kodieren(RsParameter{}), QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
}

// The last argument bounds the search for a free version number, which starts at 0.
TEST(PortFileLibraryName, FirstFreeNumberWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(write_file_bytes(dir.filePath(QStringLiteral("Acme RC-9 TV Ver_0.irc")), "x"));
    EXPECT_EQ(Bibliotheksname_bilden(dir.path(), QStringLiteral("Acme"), QStringLiteral("RC-9 TV"), QStringLiteral(".irc"), 99999),
              dir.filePath(QStringLiteral("Acme RC-9 TV Ver_1.irc")));
    // Differs from the candidate Ver_1 in case alone. It must count as taken even on a file system
    // that would allow both names, so the next result is Ver_2.
    ASSERT_TRUE(write_file_bytes(dir.filePath(QStringLiteral("ACME RC-9 TV VER_1.IRC")), "x"));
    EXPECT_EQ(Bibliotheksname_bilden(dir.path(), QStringLiteral(" Acme "), QStringLiteral("RC-9 TV"), QStringLiteral(".irc"), 99999),
              dir.filePath(QStringLiteral("Acme RC-9 TV Ver_2.irc")));
    // Cleaned names: umlauts spelt out, separators become blanks.
    EXPECT_EQ(Bibliotheksname_bilden(dir.path(), QString::fromUtf8("Löwe/Bär"), QStringLiteral("X.1"), QStringLiteral(".rsc"), 10),
              dir.filePath(QString::fromUtf8("Loewe Baer X 1 Ver_0.rsc")));
    // Every number taken: no name.
    EXPECT_FALSE(Bibliotheksname_bilden(dir.path(), QStringLiteral("Acme"), QStringLiteral("RC-9 TV"), QStringLiteral(".irc"), 1));
}

// Without a file the lower-case default name is returned, which suits a first save. Once a file
// exists its actual spelling is returned, as a case-sensitive file system would not open it under
// the default name.
TEST(PortFileLibraryName, ProjectPathFindsTheFileInAnyCase)
{
    QTemporaryDir dir;
    EXPECT_EQ(project_port_file(dir.path(), 12, 3), dir.filePath(QStringLiteral("12_3.out")));
    ASSERT_TRUE(write_file_bytes(dir.filePath(QStringLiteral("12_3.OUT")), "x"));
    EXPECT_EQ(project_port_file(dir.path(), 12, 3), dir.filePath(QStringLiteral("12_3.OUT")));
}

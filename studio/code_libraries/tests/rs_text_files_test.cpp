/*
 * Pins down the text exchange of RS code tables and the limited copy of an RSC file. Exports are
 * compared byte for byte, imports by the rows, header texts and reject counts they return, and
 * copies by the 273-byte records left on disk. A round trip ties export and import together and
 * ends in a window table that takes over the imported rows. Row vectors count from 1 here, with
 * index 0 as a filler, so a vector of 11 means ten codes.
 */
#include "common/cp1252.h"
#include "studio/code_libraries/rs_table.h"
#include "studio/code_libraries/rs_text_files.h"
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

Port_Zeile data_row(const QString& name, const QByteArray& bytes)
{
    return test::code_row(name, bytes, 0, 0);
}

// A small library: maker Acme, model AV 1, no protocol, category TV, Power = 0D 0A.
const PortHeaderTexts kExample{QStringLiteral("Acme"), QString(), QStringLiteral("AV 1"), QStringLiteral("Info"), QStringLiteral("TV")};

// Rows as "name=HEX/len" for comparisons.
QStringList rows_text(const std::vector<Port_Zeile>& rows)
{
    // The length is written apart from the bytes, so a row whose stored bytes and Datenlaenge
    // disagree shows up as such, as in "Zero=00/0".
    QStringList out;
    for (size_t i = 1; i < rows.size(); ++i) {
        const Port_Zeile& z = rows[i];
        if (!z.occupied()) continue;
        // Takes the whole 230-byte field instead of the counted length, to show bytes stored past
        // that length. The trimming below also removes real 20 bytes at the end of a code, so test
        // data must not end in a blank.
        QByteArray data(z.Daten.data(), 230);
        while (data.endsWith(' ')) data.chop(1); // the blank padding
        out << z.name().trimmed() + QLatin1Char('=') + QString::fromLatin1(data.toHex().toUpper()) + QLatin1Char('/') +
                   QString::number(z.Datenlaenge);
    }
    return out;
}

} // namespace

TEST(RsExport, BytesOfTxtAndCsv)
{
    QTemporaryDir dir;
    // Only two of the four rows carry data, so the emptied row and "No data" must be left out. The
    // second code goes through fromHex because a string literal would end at its 00 byte.
    std::vector<Port_Zeile> rows{Port_Zeile{}, Port_Zeile::emptied(), data_row(QStringLiteral("  Power  "), "\r\n"),
                                 Port_Zeile::filled(QStringLiteral("No data"), QByteArray()),
                                 data_row(QString::fromUtf8("Grün"), QByteArray::fromHex("00FF"))};
    // Both files share one header line, where "-" fills the place of the empty text and the Info
    // text does not appear. Code lines end with a separator in the CSV form only, and the ü is the
    // single byte FC. The upper-case extension shows that case does not matter.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"codes.txt", "Acme\tAV 1\t-\tTV\t\r\nPower\t0D0A\r\nGr\xFCn\t00FF\r\n"},
        {"codes.CSV", "Acme;AV 1;-;TV;\r\nPower;0D0A;\r\nGr\xFCn;00FF;\r\n"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const Result<int> res = RS_RSCDatei_exportieren(path, kExample, rows);
        ASSERT_TRUE(res.ok()) << c.name;
        // Counts the code rows written; the header line is not included.
        EXPECT_EQ(*res, 2);
        EXPECT_EQ(read_file_bytes(path), c.bytes) << c.name;
    }
    // Another extension writes nothing.
    const QString dat = dir.filePath(QStringLiteral("codes.DAT"));
    const Result<int> bad = RS_RSCDatei_exportieren(dat, kExample, rows);
    EXPECT_TRUE(rsc_export_separator(dat).isEmpty());
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), QStringLiteral("Export Error"));
    EXPECT_FALSE(QFile::exists(dat));
    // A failed write says why and leaves the old file.
    const QString locked = dir.filePath(QStringLiteral("locked.txt"));
    ASSERT_TRUE(write_file_bytes(locked, "old"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    const Result<int> failed = RS_RSCDatei_exportieren(locked, kExample, rows);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().isEmpty());
    EXPECT_EQ(read_file_bytes(locked), "old");
}

TEST(RsImport, LinesFieldsAndLimits)
{
    QTemporaryDir dir;
    // The data is the running number plus 10, so Code1 gets "11" and Code12 gets "22": two hex
    // digits, one byte per row.
    QByteArray twelve = "Maker;Model\r\n";
    for (int i = 1; i <= 12; ++i) twelve += "Code" + QByteArray::number(i) + ";" + QByteArray::number(i + 10) + "\r\n";
    struct Case {
        const char* what;
        QByteArray content;
        int limit;
        // The length is half the digit count, rounded down: 0D0A1 is stored as 0D 0A 01 but counts
        // 2 bytes, and a lone 0 is stored as 00 with length 0. A first line with a hex field
        // becomes a row and leaves maker and model empty.
        QStringList rows;
        const char* maker;
        const char* model;
        // Each refused line lands in one counter: "Nothing here" has no hex, "0D0A;" has no name,
        // and 462 digits are 231 bytes, one too many. Blank lines and ";;" are not counted at all.
        // Quotes are not stripped, so "0D" in quotes is no hex field.
        int without_hex, without_name, past_limit, too_long;
    } cases[] = {
        {"blanks leave names", "Hersteller;Modell\r\nPower On;0D 0a\r\n", 0, {"PowerOn=0D0A/2"}, "Hersteller", "Modell", 0, 0, 0, 0},
        {"five digits", "X;0D0A1\r\n", 0, {"X=0D0A01/2"}, "", "", 0, 0, 0, 0},
        {"zero alone", "H\r\nZero,0\r\n", 0, {"Zero=00/0"}, "H", "", 0, 0, 0, 0},
        {"quoted fields", "\"Power\";\"0D0A\"\r\n\"Mute\";\"0D\"\r\n", 0, {}, "\"Power\"", "\"0D0A\"", 1, 0, 0, 0},
        {"line feeds alone", "H1\tH2\nA\t41\nB\t42\n", 0, {"A=41/1", "B=42/1"}, "H1", "H2", 0, 0, 0, 0},
        {"CR alone", "H1\tH2\rA\t41\r", 0, {"A=41/1"}, "H1", "H2", 0, 0, 0, 0},
        {"limit 10 of 12", twelve, 10, {}, "Maker", "Model", 0, 0, 2, 0},
        {"no name, no hex", "H\r\n0D0A;\r\nNothing here\r\n\r\n;;\r\n", 0, {}, "H", "", 1, 1, 0, 0},
        {"too long", "H\r\nBig;" + QByteArray(462, 'A') + "\r\nOk;" + QByteArray(460, 'B') + "\r\n", 0, {"Ok=" + QString(460, QLatin1Char('B')) + "/230"}, "H", "", 0, 0, 0, 1},
        // Other files keep the heuristic: a model 1080 makes the first line a row.
        {"other header", "Acme,1080\r\nPower,0D0A\r\n", 0, {"Acme=1080/2", "Power=0D0A/2"}, "", "", 0, 0, 0, 0},
        {"name after hex", "H\r\n0D0A;Power;x\r\n", 0, {"Power=0D0A/2"}, "H", "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("in.csv"));
        ASSERT_TRUE(write_file_bytes(path, c.content));
        const Result<RscImport> res = RS_RSCDatei_importieren(path, c.limit);
        ASSERT_TRUE(res.ok()) << c.what;
        if (QLatin1String(c.what) == QLatin1String("limit 10 of 12")) {
            // Ten rows plus the filler at index 0; Code11 and Code12 are the two counted as past
            // the limit.
            EXPECT_EQ(res->rows.size(), 11u) << c.what;
            EXPECT_EQ(res->rows[10].name().trimmed(), "Code10");
        } else {
            EXPECT_EQ(rows_text(res->rows), c.rows) << c.what;
        }
        EXPECT_EQ(res->texts.Hersteller, QString::fromLatin1(c.maker)) << c.what;
        EXPECT_EQ(res->texts.Modell, QString::fromLatin1(c.model)) << c.what;
        EXPECT_EQ(res->without_hex, c.without_hex) << c.what;
        EXPECT_EQ(res->without_name, c.without_name) << c.what;
        EXPECT_EQ(res->past_limit, c.past_limit) << c.what;
        EXPECT_EQ(res->too_long, c.too_long) << c.what;
    }
    EXPECT_FALSE(RS_RSCDatei_importieren(dir.filePath(QStringLiteral("missing.txt")), 0).ok());
}

TEST(RsImport, UnreadableFilesSayWhichAndWhy)
{
    QTemporaryDir dir;
    const QString none = dir.filePath(QStringLiteral("missing.txt"));
    const QString folder = dir.filePath(QStringLiteral("folder.csv"));
    // The folder is named like a CSV file, so the reported reason has to come from its being a
    // folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    test::expect_file_reasons({
        {"missing", RS_RSCDatei_importieren(none, 0).error(), none, "nicht lesbar ("},
        {"a folder", RS_RSCDatei_importieren(folder, 0).error(), folder, "nicht lesbar: ein Ordner"},
    });
}

TEST(RsImport, OwnExportsComeBackUnchanged)
{
    QTemporaryDir dir;
    // The texts are chosen to mislead the header heuristic: a comma inside the maker, and 1080 and
    // 12, which read as hex. Only recognising the export's own header form keeps this line from
    // becoming a row.
    const PortHeaderTexts header{QStringLiteral("Acme, Inc"), QString(), QStringLiteral("1080"), QString(), QStringLiteral("12")};
    // "Add" and "12" are names made of hex digits, "Vol, up" contains another separator, and the
    // last row fills all 230 bytes.
    std::vector<Port_Zeile> rows{Port_Zeile{},
                                 data_row(QStringLiteral("Add"), QByteArray::fromHex("0102")),
                                 data_row(QStringLiteral("12"), "12"),
                                 Port_Zeile::emptied(),
                                 data_row(QStringLiteral("Vol, up"), QByteArray::fromHex("0D0A")),
                                 data_row(QStringLiteral("Power On"), QByteArray(230, 'p'))};
    // Blanks inside names are lost on the way, so "Power On" returns as "PowerOn"; the data bytes
    // and lengths must survive exactly.
    const QStringList expected{"Add=0102/2", "12=3132/2", "Vol,up=0D0A/2", "PowerOn=" + QString::fromLatin1(QByteArray(230, 'p').toHex().toUpper()) + "/230"};
    for (const char* name : {"round.TXT", "round.csv"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(RS_RSCDatei_exportieren(path, header, rows).ok());
        const Result<RscImport> res = RS_RSCDatei_importieren(path, 0);
        ASSERT_TRUE(res.ok()) << res.error().toStdString();
        EXPECT_TRUE(res->header_found);
        EXPECT_EQ(res->texts.Hersteller, "Acme, Inc") << name;
        EXPECT_EQ(res->texts.Modell, "1080") << name;
        EXPECT_EQ(res->texts.Fernbedienung, "-") << name;
        EXPECT_EQ(res->texts.Kategorie, "12") << name;
        EXPECT_EQ(rows_text(res->rows), expected) << name;
        EXPECT_EQ(res->dropped(), 0) << name;
    }
    // The window's table takes the rows, padded to the port limit.
    RsTable t(20, 50);
    Result<RscImport> res = RS_RSCDatei_importieren(dir.filePath(QStringLiteral("round.csv")), 20);
    ASSERT_TRUE(res.ok()) << res.error().toStdString();
    // The rows are moved out of the result, so res->rows must not be used after this call.
    t.take_import(res->texts, std::move(res->rows), res->header_found);
    EXPECT_EQ(t.last_row(), 20);
    EXPECT_EQ(t.caption, "-?-");
    EXPECT_EQ(t.header.Modell, "1080");
}

TEST(RsLimitedCopy, HeaderAndFirstRowsOnly)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Acme TV Ver_0.rsc"));
    const QString target = dir.filePath(QStringLiteral("12_3.out"));
    std::vector<Port_Zeile> rows(51);
    for (int i = 1; i <= 50; ++i) rows[size_t(i)] = data_row(QStringLiteral("Code %1").arg(i), "x");
    ASSERT_TRUE(RS_RSCDatei_speichern(source, kExample, RsParameter{7, 0, 1, 0}, rows).ok());
    // The old target has 30 rows, more than the 10 to be copied, so leftovers of it would show in
    // the size check.
    std::vector<Port_Zeile> old(31, data_row(QStringLiteral("Old"), "o"));
    ASSERT_TRUE(RS_RSCDatei_speichern(target, {}, RsParameter{}, old).ok());

    const WriteResult res = RS_RSCDatei_begrenzt_kopieren(source, target, 10);
    ASSERT_TRUE(res.ok()) << res.error().toStdString();
    const QByteArray in = read_file_bytes(source);
    const QByteArray out = read_file_bytes(target);
    // One header record and ten rows of 273 bytes each.
    ASSERT_EQ(out.size(), 11 * 273);
    const RSC_Header h = RSC_Header::read(out.left(273));
    EXPECT_EQ(h.port.Datensatzanzahl, 10);
    // Bytes 193 and 194 are left out of the comparison because they hold the row count, which
    // changes from 50 to 10. The rest of the header must be the source's own bytes.
    EXPECT_EQ(out.mid(0, 193), in.mid(0, 193));
    EXPECT_EQ(out.mid(195, 78), in.mid(195, 78));
    EXPECT_EQ(out.mid(273), in.mid(273, 10 * 273));

    // A wrong tag and a failed write leave the target as it was.
    const QString irc = dir.filePath(QStringLiteral("a.irc"));
    ASSERT_TRUE(IR_IRCDatei_speichern(irc, kExample, QString(), rows).ok());
    EXPECT_EQ(RS_RSCDatei_begrenzt_kopieren(irc, target, 5).error(), port_file_bad_text(irc, kRscTag));
    // Compared with the earlier copy's bytes, so a target emptied before the source was checked
    // would be noticed.
    EXPECT_EQ(read_file_bytes(target), out);
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    const WriteResult locked = RS_RSCDatei_begrenzt_kopieren(source, target, 5);
    EXPECT_FALSE(locked.ok());
    EXPECT_EQ(locked.error(), QStringLiteral("schreibgeschützt"));
    EXPECT_EQ(read_file_bytes(target), out);
    const QString none = dir.filePath(QStringLiteral("none.rsc"));
    EXPECT_EQ(RS_RSCDatei_begrenzt_kopieren(none, target, 5).error(), port_file_bad_text(none, kRscTag));
}

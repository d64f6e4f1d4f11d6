/*
 * Pins the byte layout of macro files and the error texts of the event file readers. Expected
 * records are put together by hand from field(), le16() and le32(), independently of the code
 * under test, then compared with what write() produces and fed back through read(). Further tests
 * write whole files into a temporary directory, damage or replace them, and check which rows or
 * which reason the readers return.
 */
#include "common/records.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include "studio/events/variable_file.h"
#include "testing/file_reasons.h"
#include "testing/test_support.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {
// Pads with blanks and, through the last argument, also cuts, so the result is exactly width bytes
// and later fields keep their offsets.
QByteArray field(const QByteArray& text, int width)
{
    return text.leftJustified(width, ' ', true);
}
// Low byte first: 273 (0x0111) becomes 11 01 in hex.
QByteArray le16(qint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xff);
    b[1] = char((v >> 8) & 0xff);
    return b;
}
// The low half comes first, so 7 becomes 07 00 00 00.
QByteArray le32(qint32 v)
{
    return le16(qint16(v & 0xffff)) + le16(qint16((v >> 16) & 0xffff));
}
} // namespace

TEST(MacroFile, HeaderBytesAtTheirOffsets)
{
    // The widths put the number 7 at offset 189, the row count at 193, "MAC_" at 195 and the
    // category at 211, 273 bytes in all. The two leading blanks of the info text must survive
    // reading, while the padding behind it must not. "MAC_" is never assigned to h below, so it
    // has to come from the header's own default or from write().
    const QByteArray fixture = field("Evening", 93) + field("  info", 80) + field("", 16) + le32(7) + le16(3) + "MAC_" + field("", 12) + field("Licht", 20) + field("", 32) + field("", 10);
    ASSERT_EQ(fixture.size(), MAC_Header::kSize);
    MAC_Header h;
    h.Name = QStringLiteral("Evening");
    h.Infotext = QStringLiteral("  info");
    h.Vorgabe_Nr = 7;
    h.Zeilenanzahl = 3;
    h.Kategorie = QStringLiteral("Licht");
    EXPECT_EQ(h.write(), fixture);
    const MAC_Header back = MAC_Header::read(fixture);
    EXPECT_EQ(back.Name, h.Name);
    EXPECT_EQ(back.Infotext, h.Infotext);
    EXPECT_EQ(back.Vorgabe_Nr, 7);
    EXPECT_EQ(back.Zeilenanzahl, 3);
    EXPECT_EQ(back.Kennung, QStringLiteral("MAC_"));
    EXPECT_EQ(back.Kategorie, h.Kategorie);
}

TEST(MacroFile, RowBytesAndTheLengthByte)
{
    const QByteArray command = "MACRO [12] 3~";
    // The literal is split after \xfc because the c of "che" is a hex digit and would be read as
    // part of the escape.
    const QByteArray fixture = field("K\xfc"
                                     "che",
                                     30) +
                               "  " + char(13) + field(command, 230) + field("", 10);
    ASSERT_EQ(fixture.size(), MAC_Zeile::kSize);
    const MAC_Zeile z = MAC_Zeile::make(QStringLiteral("Küche"), QString::fromLatin1(command));
    EXPECT_EQ(z.Syntaxlaenge, 13);
    EXPECT_EQ(z.write(), fixture);
    // the reader takes exactly Syntaxlaenge characters, trailing blanks included
    QByteArray padded = fixture;
    // Offset 32 follows 30 bytes of description and 2 blanks. Raising the length from 13 to 15
    // takes in two blanks of the padding, which must come back as part of the command.
    padded[32] = char(15);
    const MAC_Zeile back = MAC_Zeile::read(padded);
    EXPECT_EQ(back.Kurzbeschreibung, QStringLiteral("Küche"));
    EXPECT_EQ(back.command(), QStringLiteral("MACRO [12] 3~  "));
    // 300 characters are cut to the 230 of the command field, and the length byte counts what was
    // kept.
    EXPECT_EQ(MAC_Zeile::make(QString(), QString(300, QLatin1Char('A'))).Syntaxlaenge, 230);
}

TEST(MacroFile, WholeFileRowsFromTheLength)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_3.mac"));
    MAC_Header h;
    h.Name = QStringLiteral("m");
    ASSERT_TRUE(write_macro_file(path, h, {MAC_Zeile::make("a", "HALLO~"), MAC_Zeile::make("b", "S_C [1] X~")}));
    // One header and two rows, each 273 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 3 * 273);
    // a short last record does not count
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Seven more bytes make 826, which is three whole records with 7 left over, so two rows remain
    // after the header.
    f.write("partial");
    // Closing flushes the buffered bytes to disk before the reader opens the file by its path.
    f.close();
    const auto content = read_macro_file(path);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->rows.size(), 2u);
    EXPECT_EQ(content->rows[1].command(), QStringLiteral("S_C [1] X~"));
    EXPECT_FALSE(read_macro_file(dir.filePath(QStringLiteral("none.mac"))));
}

// What the editors append to their "no macro / e-mail / variable file" messages.
TEST(MacroFile, ReadersOfEventFilesSayWhichFileAndWhy)
{
    QTemporaryDir dir;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test::write_file_bytes(path, bytes));
        return path;
    };
    const QString none = dir.filePath(QStringLiteral("none.mac"));
    const QString short_mac = file("short.mac", QByteArray(100, ' '));
    // One full record of blanks passes the length check, so the refusal comes from the missing
    // "MAC_".
    const QString foreign_mac = file("foreign.mac", QByteArray(273, ' '));
    // Nine records of 121 bytes and 20 bytes of the tenth, hence the complaint about record 10;
    // the 1210 bytes below are ten full records and fail on content instead.
    const QString short_cml = file("short.cml", QByteArray(121 * 9 + 20, ' '));
    const QString foreign_cml = file("foreign.cml", QByteArray(1210, ' '));
    // 180 bytes are three records of 60, while the reader is asked for 4.
    const QString short_vari = file("short.dat", QByteArray(60 * 3, ' '));
    test::expect_file_reasons({
        {"missing macro", MAC_Datei_laden(none).error(), none, "nicht lesbar ("},
        {"truncated macro", read_macro_file(short_mac).error(), short_mac, "zu kurz für Datensatz 1 (100 Bytes)"},
        {"foreign macro", MAC_Datei_laden(foreign_mac).error(), foreign_mac, "keine Makrodatei"},
        {"missing e-mail", read_email_name(none).error(), none, "nicht lesbar ("},
        {"truncated e-mail", read_email_file(short_cml).error(), short_cml, "zu kurz für Datensatz 10"},
        {"foreign e-mail", read_email_name(foreign_cml).error(), foreign_cml, "keine E-Mail-Datei"},
        {"foreign e-mail, whole", read_email_file(foreign_cml).error(), foreign_cml, "keine E-Mail-Datei"},
        {"missing variables", VARI_Datei_laden(none, 4).error(), none, "nicht lesbar ("},
        {"variables of another count", VARI_Datei_laden(short_vari, 4).error(), short_vari, "3 Datensätze statt 4"},
    });
}

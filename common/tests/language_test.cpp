/*
 * Checks how a language file is accepted, read and closed. One language is open at a time, as
 * state shared by the whole program: Sprachdatei_oeffnen sets it, and Sprachdatei_Code,
 * Sprachtext_lesen and text answer from it until it is closed or another open is tried. The first
 * record of a file is the header, and text n stands in record n. The tests write small files of
 * this form, open them and compare the answers, including those given when nothing is open.
 */
#include "common/cp1252.h"
#include "common/language.h"
#include "testing/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

class LanguageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The open language is not part of the fixture; left open, it would carry over into the next
    // test.
    void TearDown() override { Sprachdatei_schliessen(); }

    // Returns a new file name on each call, so a second file does not overwrite one that is still
    // in use. It checks with EXPECT_TRUE because ASSERT_ macros need a function returning void.
    QString make(const QString& header, const QMap<int, QString>& texts = {}, int records = 0)
    {
        const QString path = dir.filePath(QStringLiteral("L%1.lng").arg(++count_));
        EXPECT_TRUE(test::write_file_bytes(path, test::language_file_bytes(texts, header, records)));
        return path;
    }

private:
    int count_ = 0;
};

} // namespace

TEST_F(LanguageTest, HeaderChecks)
{
    struct Case {
        const char* header;
        bool accepted;
        const char* code;
    } cases[] = {
        {"ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN", true, "EN"},
        {"id=kvllanguage ref=korvex v=1.00.000 lng=en", true, "EN"},
        {"   ID=KVLLANGUAGE;LNG=FR;V=1.00.000;REF=KORVEX", true, "FR"},
        {"ID=KVLLANGUAGE REF=KORVEX V=1.00.000", true, "KV"}, // no LNG=: characters 4 and 5
        {"ID=KVLLANGUAGE REF=KORVEX V=1.00.001 LNG=EN", false, "DE"},
        {"ID=KVLLANGUAGE REF=KORVEX V=2.00.000 LNG=EN", false, "DE"},
        {"ID=KVLLANGUAGE REF=OTHER V=1.00.000 LNG=EN", false, "DE"},
        {"X ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN", false, "DE"},
        {"", false, "DE"},
    };
    for (const Case& c : cases) {
        // Refused files hold text 2 as well, so an empty answer shows that nothing is read from
        // them.
        const QString path = make(QString::fromLatin1(c.header), {{2, "Datei"}});
        EXPECT_EQ(Sprachdatei_oeffnen(path), c.accepted) << c.header;
        EXPECT_EQ(Sprachdatei_offen(), c.accepted) << c.header;
        EXPECT_EQ(Sprachdatei_Code(), c.code) << c.header;
        EXPECT_EQ(Sprachtext_lesen(2), c.accepted ? "Datei" : "") << c.header;
    }
    // Backslashes separate folders as well.
    const QString path = make("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=NL");
    EXPECT_TRUE(Sprachdatei_oeffnen(dir.path() + "\\" + path.mid(dir.path().size() + 1)));
    EXPECT_EQ(Sprachdatei_Code(), "NL");
    EXPECT_FALSE(Sprachdatei_oeffnen(dir.filePath("missing.lng")));
    EXPECT_FALSE(Sprachdatei_oeffnen(""));
    // The file with code NL was open until the failed attempts, so a failed open also closes what
    // was there.
    EXPECT_FALSE(Sprachdatei_offen());
}

TEST_F(LanguageTest, TextsAndTheirGermanDefaults)
{
    const QString path =
        make("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN",
             {{2, "File"}, {3, QString::fromUtf8("  Größe €  ")}, {5, QString(90, QLatin1Char('x'))}}, 300);
    // Blanks around the path are dropped before the file is looked up.
    ASSERT_TRUE(Sprachdatei_oeffnen("  " + path + " "));
    EXPECT_EQ(Sprachtext_lesen(2), "File");
    EXPECT_EQ(Sprachtext_lesen(3), QString::fromUtf8("Größe €"));
    EXPECT_EQ(Sprachtext_lesen(4), "");                            // blank record
    EXPECT_EQ(Sprachtext_lesen(5), QString(80, QLatin1Char('x'))); // 80 characters of text
    EXPECT_EQ(Sprachtext_lesen(300), "");
    EXPECT_EQ(Sprachtext_lesen(301), "");
    EXPECT_EQ(Sprachtext_lesen(0), "");
    EXPECT_EQ(Sprachtext_lesen(-1), "");
    EXPECT_EQ(text(2, "Datei"), "File");
    // The default steps in for a blank record just as it does for a number past the end or a
    // closed file.
    EXPECT_EQ(text(4, "Neu"), "Neu");
    EXPECT_EQ(text(301, "Ende"), "Ende");
    Sprachdatei_schliessen();
    EXPECT_EQ(text(2, "Datei"), "Datei");
    EXPECT_EQ(Sprachdatei_Code(), "DE");
}

TEST_F(LanguageTest, RefusedFileClosesThePreviousOne)
{
    ASSERT_TRUE(Sprachdatei_oeffnen(make("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN", {{2, "File"}})));
    EXPECT_FALSE(Sprachdatei_oeffnen(make("nothing")));
    // "File" from the first language must be gone; the refused open does not fall back to it.
    EXPECT_EQ(text(2, "Datei"), "Datei");
    // A truncated file (header only, no line end) is still read.
    const QString shortfile = dir.filePath("short.lng");
    ASSERT_TRUE(test::write_file_bytes(shortfile, "ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=IT"));
    EXPECT_TRUE(Sprachdatei_oeffnen(shortfile));
    EXPECT_EQ(Sprachdatei_Code(), "IT");
    EXPECT_EQ(Sprachtext_lesen(1), "");
}

TEST_F(LanguageTest, FileNamedInOtherCaseIsOpened)
{
    // The settings may name "English.LNG" for a file shipped as "english.lng".
    const QString path = dir.filePath("english.lng");
    ASSERT_TRUE(test::write_file_bytes(
        path, test::language_file_bytes({{2, "File"}}, "ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=EN")));
    // Where the file system tells case apart, no file has this exact name, so opening has to find
    // the one that differs only in case.
    ASSERT_TRUE(Sprachdatei_oeffnen(dir.filePath("English.LNG")));
    EXPECT_EQ(Sprachtext_lesen(2), "File");
    // Wildcards find a file but name none to open.
    EXPECT_FALSE(Sprachdatei_oeffnen(dir.filePath("*.lng")));
    EXPECT_EQ(Sprachdatei_Code(), "DE");
}

TEST_F(LanguageTest, RecordsAreEightyThreeBytesWithTheTextInTheFirstEighty)
{
    // A text file of 81-character lines ending in CR LF is a language file.
    QByteArray bytes = QByteArray("ID=KVLLANGUAGE REF=KORVEX V=1.00.000 LNG=ES").leftJustified(81, ' ') + "\r\n";
    bytes += QByteArray("Archivo").leftJustified(80, ' ') + "X\r\n"; // byte 80 is not text
    // The z at offset 79 is the last byte that belongs to the text; the X at offset 80 in the
    // record before is already outside it. Together the two records fix the limit from both sides.
    bytes += QByteArray(79, 'y') + "z" + QByteArray(3, '\0');        // full width, NUL reserve
    const QString path = dir.filePath("es.lng");
    ASSERT_TRUE(test::write_file_bytes(path, bytes));
    ASSERT_TRUE(Sprachdatei_oeffnen(path));
    EXPECT_EQ(Sprachdatei_Code(), "ES");
    EXPECT_EQ(Sprachtext_lesen(2), "Archivo");
    EXPECT_EQ(Sprachtext_lesen(3), QString(79, QLatin1Char('y')) + "z");
    EXPECT_EQ(Sprachtext_lesen(4), "");
}

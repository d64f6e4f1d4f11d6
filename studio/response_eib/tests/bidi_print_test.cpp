// The print-out of a response table into a PDF file, read back with pdftotext.
#include "bidi_fixture.h"
#include "common/tests/print_test_pdf.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

using namespace kvl;
using namespace kvl::test;

// Goes from the table file through the window to the PDF and back to text, so loading, deleting,
// numbering and page layout are checked together.
TEST_F(BidiFixture, BidiPrintSixtyRowsOnA4)
{
    // 61 rows with row 10 deleted afterwards: 60 printed, numbered without the gap.
    write_table(project("12_3.in"), 61);
    print_.Ausrichtung = 1;
    print_.Rand_oben = 10;
    print_.Rand_links = 10;
    // 61 rows need a higher limit than the fixture's default of 10.
    auto w = window(70);
    // The path has to be set before the window is activated; nothing else in this test loads the
    // table.
    w->RIN_LWPathFile_Uebergabe = project("12_3.in");
    activate(*w);
    w->select_row(10);
    w->delete_row();
    w->info_box()->setPlainText(QStringLiteral("Zeile eins\nZeile zwei"));
    w->BIDI_Daten_drucken();

    const QStringList pages = pdf_pages(print_.Pdf_Datei);
    ASSERT_GE(pages.size(), 2) << pdf_text(print_.Pdf_Datei).toStdString();
    const QSizeF size = pdf_page_size(print_.Pdf_Datei);
    // PDF sizes are in points of 1/72 inch: 210 mm / 25.4 * 72 is about 595, and 297 mm gives
    // about 842.
    EXPECT_NEAR(size.width(), 595, 2); // A4 portrait
    EXPECT_NEAR(size.height(), 842, 2);
    const QString first = pages[0].simplified();
    EXPECT_TRUE(first.contains("Kavelo BIDI-Port = [12:3]")) << first.toStdString();
    EXPECT_TRUE(first.contains("Infotext: Zeile eins Zeile zwei"));
    EXPECT_TRUE(first.contains("Nr : Funktions-Name :"));
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].simplified().contains(QStringLiteral("Acme / AV 1 (Seite %1)").arg(p + 1)))
            << "page " << p + 1;

    // The row numbers 1..60 in order; row 10 of the table ("Zeile 10") is gone.
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s+(Zeile \\d+)\\s*$"),
                                             QRegularExpression::MultilineOption);
    // Collected over all pages, so a number repeated or skipped at a page break would show up.
    QList<int> numbers;
    QStringList names;
    for (const QString& page : pages) {
        auto it = numbered.globalMatch(page);
        while (it.hasNext()) {
            const auto m = it.next();
            numbers << m.captured(1).toInt();
            names << m.captured(2);
        }
    }
    ASSERT_EQ(numbers.size(), 60) << pdf_text(print_.Pdf_Datei).toStdString();
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    // Index i carries the printed number i + 1. Index 8 is still "Zeile 9"; from index 9 on the
    // names are one ahead because of the deleted row, so index 59 is "Zeile 61".
    EXPECT_EQ(names[8], "Zeile 9");
    EXPECT_EQ(names[9], "Zeile 11");
    EXPECT_EQ(names[59], "Zeile 61");
    EXPECT_TRUE(pdf_text(print_.Pdf_Datei).contains("MACRO [12] 61~"));
}

#include "common/tests/print_test_pdf.h"
#include "common/ui/print_canvas.h"
#include "common/ui/prompt.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::find_word;
using kvl::test::pdf_print_settings;
using kvl::test::pdf_words;

namespace {

class PrintCanvasTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }
};
class PrintCanvasHardening : public PrintCanvasTest { };

} // namespace

TEST_F(PrintCanvasTest, PositionsAreMillimetresFromTheMarginsAndFontsKeepTheirPointSize)
{
    PrintCanvas c(pdf_print_settings(pdf(), 1, 20, 30), nullptr);
    ASSERT_TRUE(c.begin());
    EXPECT_EQ(c.page_width(), 210);
    EXPECT_EQ(c.page_height(), 297);
    c.set_font(12, true);
    c.text_at(0, 0, QStringLiteral("Links"));
    c.set_font(24, false);
    c.text_at(100, 50, QStringLiteral("Mitte"));
    ASSERT_TRUE(c.end_doc());

    const auto words = pdf_words(pdf());
    const auto* a = find_word(words, QStringLiteral("Links"));
    const auto* b = find_word(words, QStringLiteral("Mitte"));
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(a->x, 30, 1.0);
    EXPECT_NEAR(a->y, 20, 1.5);
    EXPECT_NEAR(b->x, 130, 1.0);
    EXPECT_NEAR(b->y, 70, 1.5);
    // 12 pt is about 4.2 mm whatever the printer's resolution; 24 pt twice that.
    const double h12 = a->y2 - a->y, h24 = b->y2 - b->y;
    EXPECT_GT(h12, 3.5);
    EXPECT_LT(h12, 6.5);
    EXPECT_NEAR(h24 / h12, 2.0, 0.2);
}

TEST_F(PrintCanvasTest, PrintStaysOnTheLineAndPrintLineMovesDownOneLineHeight)
{
    PrintCanvas c(pdf_print_settings(pdf(), 1, 0, 0), nullptr);
    ASSERT_TRUE(c.begin());
    c.set_font(10);
    c.print(QStringLiteral("Eins"));
    const double after = c.x();
    EXPECT_NEAR(after, c.text_width(QStringLiteral("Eins")), 1e-9);
    c.print_line(QStringLiteral(" Zwei"));
    EXPECT_EQ(c.x(), 0);
    EXPECT_NEAR(c.y(), c.text_height(), 1e-9);
    c.print_line(QStringLiteral("Drei\nVier"));
    EXPECT_NEAR(c.y(), 3 * c.text_height(), 1e-9);
    // A line grows to its tallest font.
    const double y = c.y(), h10 = c.text_height();
    c.set_font(18, true);
    const double h18 = c.text_height();
    c.print(QStringLiteral("Gross"));
    c.set_font(10);
    c.print_line(QStringLiteral(" "));
    EXPECT_NEAR(c.y(), y + h18, 1e-9);
    c.print_line(QStringLiteral("klein"));
    EXPECT_NEAR(c.y(), y + h18 + h10, 1e-9);
    ASSERT_TRUE(c.end_doc());

    const auto words = pdf_words(pdf());
    const auto* eins = find_word(words, QStringLiteral("Eins"));
    const auto* zwei = find_word(words, QStringLiteral("Zwei"));
    const auto* drei = find_word(words, QStringLiteral("Drei"));
    const auto* vier = find_word(words, QStringLiteral("Vier"));
    ASSERT_TRUE(eins && zwei && drei && vier);
    EXPECT_NEAR(zwei->y, eins->y, 0.3);
    EXPECT_GT(zwei->x, eins->x2);
    EXPECT_NEAR(drei->x, 0, 0.8);
    EXPECT_NEAR(vier->y - drei->y, drei->y - eins->y, 0.3);
}

TEST_F(PrintCanvasTest, NewPageIsDueAtPageHeightLessTopMarginLessReserveAndRunsTheHeader)
{
    PrintCanvas c(pdf_print_settings(pdf()), nullptr);
    ASSERT_TRUE(c.begin());
    // 297 - 10 - 16 = 271
    EXPECT_FALSE(c.page_break_due(270.9));
    EXPECT_TRUE(c.page_break_due(271));
    c.set_reserve(20);
    EXPECT_TRUE(c.page_break_due(267));
    c.set_reserve(PrintCanvas::kDefaultReserve);

    int headers = 0;
    c.set_page_header([&](PrintCanvas& p) {
        ++headers;
        p.set_font(12, true);
        p.print_line(QStringLiteral("Kopf (Seite %1)").arg(p.page()));
    });
    EXPECT_FALSE(c.break_page_if_due(100));
    c.text_at(0, 100, QStringLiteral("Erste"));
    EXPECT_TRUE(c.break_page_if_due(271));
    EXPECT_EQ(c.page(), 2);
    EXPECT_EQ(headers, 1);
    EXPECT_GT(c.y(), 0); // the header's line
    c.text_at(0, 15, QStringLiteral("Zweite"));
    ASSERT_TRUE(c.end_doc());

    EXPECT_EQ(kvl::test::pdf_page_count(pdf()), 2);
    const auto pages = kvl::test::pdf_pages(pdf());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Erste")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Kopf")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Kopf (Seite 2)")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Zweite")));
}

TEST_F(PrintCanvasTest, LandscapeSwapsThePageAndYmmRoundsHalfToEven)
{
    PrintCanvas c(pdf_print_settings(pdf(), 2, 0, 0), nullptr);
    ASSERT_TRUE(c.begin());
    EXPECT_EQ(c.page_width(), 297);
    EXPECT_EQ(c.page_height(), 210);
    c.set_y(12.5);
    EXPECT_EQ(c.y_mm(), 12);
    c.set_y(13.5);
    EXPECT_EQ(c.y_mm(), 14);
    c.line(0, 5, 190, 5);
    c.text_at(0, 10, QStringLiteral("quer"));
    ASSERT_TRUE(c.end_doc());
    const QSizeF size = kvl::test::pdf_page_size(pdf());
    EXPECT_NEAR(size.width(), 841.9, 1.0);
    EXPECT_NEAR(size.height(), 595.3, 1.0);
}

TEST_F(PrintCanvasTest, PicturesAreDrawnIntoTheirBoxAndMonochromeIsReported)
{
    QImage logo(40, 16, QImage::Format_RGB32);
    logo.fill(Qt::red);
    {
        PrintCanvas c(pdf_print_settings(pdf()), nullptr);
        ASSERT_TRUE(c.begin());
        EXPECT_FALSE(c.is_monochrome());
        c.picture(logo, 170, 1, 20, 8);
        c.picture(QImage(), 0, 0, 10, 10); // nothing
        ASSERT_TRUE(c.end_doc());
    }
    EXPECT_EQ(kvl::test::pdf_image_count(pdf()), 1);

    Druck_Einstellungen mono = pdf_print_settings(pdf());
    mono.Einfarbig = true;
    PrintCanvas c(mono, nullptr);
    ASSERT_TRUE(c.begin());
    EXPECT_TRUE(c.is_monochrome());
    c.end_doc();
}

TEST_F(PrintCanvasTest, AFailingPrinterShowsMessage928AndLeavesNoFile)
{
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Drucker-Probleme !"));
    ScopedResponder guard(script);

    const QString target = dir.filePath(QStringLiteral("missing/out.pdf"));
    PrintCanvas c(pdf_print_settings(target), nullptr);
    EXPECT_FALSE(c.begin());
    EXPECT_FALSE(c.ok());
    EXPECT_TRUE(c.failed());
    // Everything after the failure does nothing; no second message.
    c.text_at(0, 0, QStringLiteral("x"));
    EXPECT_FALSE(c.new_page());
    EXPECT_FALSE(c.end_doc());
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Fehler"));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PrintCanvasTest, AnAbortedJobLeavesTheOlderFileAndNoTemporaryFile)
{
    ASSERT_TRUE(test::write_file_bytes(pdf(), "old"));
    {
        PrintCanvas c(pdf_print_settings(pdf()), nullptr);
        ASSERT_TRUE(c.begin());
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        c.text_at(0, 0, QStringLiteral("halb"));
        c.new_page();
        c.abort_doc();
        EXPECT_FALSE(c.ok());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(test::read_file_bytes(pdf()), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A canvas dropped without end_doc() aborts as well.
    {
        PrintCanvas c(pdf_print_settings(dir.filePath(QStringLiteral("other.pdf"))), nullptr);
        ASSERT_TRUE(c.begin());
        c.text_at(0, 0, QStringLiteral("weg"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(PrintCanvasTest, PreparePrinterRefusesUnknownPrintersAndTruncatesTheArea)
{
    QPrinter p(QPrinter::HighResolution);
    EXPECT_FALSE(prepare_printer(p, QStringLiteral("no such printer 4711"), 1));
    ASSERT_TRUE(prepare_printer(p, QString(), 1));
    EXPECT_EQ(printable_width_mm(p), 210);
    EXPECT_EQ(printable_height_mm(p), 297);
    ASSERT_TRUE(prepare_printer(p, QString(), 2));
    EXPECT_EQ(printable_width_mm(p), 297);
    EXPECT_EQ(printable_height_mm(p), 210);
}

TEST_F(PrintCanvasTest, TheFinishedPdfHasTheRightsOfANormalFileOrOfTheFileItReplaces)
{
    auto print_into = [](const QString& file) {
        PrintCanvas c(pdf_print_settings(file), nullptr);
        ASSERT_TRUE(c.begin());
        c.text_at(0, 0, QStringLiteral("Rechte"));
        ASSERT_TRUE(c.end_doc());
    };
    print_into(pdf());
    const QFileDevice::Permissions fresh = QFile::permissions(pdf());
    EXPECT_TRUE(fresh.testFlag(QFileDevice::ReadGroup));
    EXPECT_TRUE(fresh.testFlag(QFileDevice::ReadOther));
    EXPECT_TRUE(fresh.testFlag(QFileDevice::WriteOwner));

    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                         QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(pdf(), own));
    print_into(pdf());
    EXPECT_EQ(QFile::permissions(pdf()), own);
    EXPECT_FALSE(kvl::test::pdf_text(pdf()).isEmpty());
}

TEST_F(PrintCanvasHardening, AFailedWriteOfTheFinishedPdfKeepsTheOlderFileAndSaysWhy)
{
    ASSERT_TRUE(test::write_file_bytes(pdf(), "older document"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Drucker-Probleme !\n"));
    ScopedResponder guard(script);
    {
        PrintCanvas c(pdf_print_settings(pdf()), nullptr);
        ASSERT_TRUE(c.begin());
        c.text_at(0, 0, QStringLiteral("neu"));
        test::FailingWrites full_disk(100);
        EXPECT_FALSE(c.end_doc());
        EXPECT_EQ(full_disk.failures(), 1);
        EXPECT_FALSE(full_disk.wrote_into_target());
        EXPECT_TRUE(c.failed());
    }
    EXPECT_TRUE(script->all_used());
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_TRUE(script->seen()[0].text.endsWith(QDir::toNativeSeparators(pdf()) +
                                                QStringLiteral(": Schreiben fehlgeschlagen (No space left on device)")))
        << script->seen()[0].text.toStdString();
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(test::read_file_bytes(pdf()), QByteArray("older document"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PrintCanvasHardening, AReadOnlyPdfIsNotReplaced)
{
    ASSERT_TRUE(test::write_file_bytes(pdf(), "kept"));
    ASSERT_TRUE(QFile::setPermissions(pdf(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Drucker-Probleme !"));
    ScopedResponder guard(script);
    {
        PrintCanvas c(pdf_print_settings(pdf()), nullptr);
        ASSERT_TRUE(c.begin());
        c.text_at(0, 0, QStringLiteral("neu"));
        EXPECT_FALSE(c.end_doc());
    }
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_TRUE(script->seen()[0].text.endsWith(QStringLiteral("schreibgeschützt"))) << script->seen()[0].text.toStdString();
    EXPECT_EQ(test::read_file_bytes(pdf()), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QFile::setPermissions(pdf(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

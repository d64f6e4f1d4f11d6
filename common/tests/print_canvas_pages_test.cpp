// Print-outs longer than the paper: every line goes on to a new page instead of past the
// bottom margin, in both orientations, and the rest of a moved line follows it.
#include "common/tests/print_test_pdf.h"
#include "common/ui/print_canvas.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::find_word;
using kvl::test::pdf_words;

namespace {

class UserMeetsPrintCanvas : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pdf() const { return dir.filePath(QStringLiteral("lang.pdf")); }
    static double paper_height(qint16 orientation) { return orientation == 1 ? 297 : 210; }
    static void page_header(PrintCanvas& c)
    {
        c.set_page_header([](PrintCanvas& p) {
            p.set_font(12, true);
            p.print_line(QStringLiteral("Kopf"));
            p.print(QStringLiteral("Seite %1").arg(p.page()));
        });
    }
};

} // namespace

// 120 lines printed as one text from below the middle of page 1: each line is in the PDF once,
// in order, inside the paper; page 2 goes on below its header at the left margin.
TEST_F(UserMeetsPrintCanvas, FlowingTextGoesOnToNewPagesInBothOrientations)
{
    for (const qint16 orientation : {qint16(1), qint16(2)}) {
        SCOPED_TRACE(orientation);
        PrintCanvas c(kvl::test::pdf_print_settings(pdf(), orientation), nullptr);
        ASSERT_TRUE(c.begin());
        page_header(c);
        c.set_font(10, false);
        QStringList lines;
        for (int i = 1; i <= 120; ++i)
            lines << QStringLiteral("Zeile%1").arg(i);
        c.move_to(0, 150);
        c.print(lines.join(QLatin1Char('\n')));
        const int pages = c.page();
        ASSERT_TRUE(c.end_doc());

        EXPECT_GE(pages, orientation == 1 ? 3 : 4);
        EXPECT_EQ(kvl::test::pdf_page_count(pdf()), pages);
        const auto words = pdf_words(pdf());
        int page = 1;
        double y = 0;
        for (int i = 1; i <= 120; ++i) {
            const auto* w = find_word(words, QStringLiteral("Zeile%1").arg(i));
            ASSERT_TRUE(w) << i;
            EXPECT_LE(w->y2, paper_height(orientation) + 0.01) << i;
            EXPECT_NEAR(w->x, 10, 0.5) << i;
            ASSERT_GE(w->page, page) << i;
            if (w->page == page) {
                EXPECT_GT(w->y, y) << i; // one below the other
            } else {
                // A new page: the header first, the line below it.
                EXPECT_EQ(w->page, page + 1) << i;
                const auto* head = find_word(words, QStringLiteral("%1").arg(w->page), w->page);
                ASSERT_TRUE(head) << i;
                EXPECT_GE(w->y, head->y2 - 0.5) << i;
                EXPECT_LT(w->y, head->y2 + 3) << i;
            }
            page = w->page;
            y = w->y;
        }
    }
}

// A table printed row by row at positions of its own: the cell that would pass the bottom
// starts a new page and the other cells of its row follow it to the same height; a text
// taller than a page is printed once, not on page after page.
TEST_F(UserMeetsPrintCanvas, TheRestOfAMovedRowFollowsItAndAHugeLineStaysPut)
{
    PrintCanvas c(kvl::test::pdf_print_settings(pdf(), 2), nullptr);
    ASSERT_TRUE(c.begin());
    page_header(c);
    c.set_font(10, false);
    for (int k = 1; k <= 60; ++k) {
        const double y = c.y() + 1;
        c.text_at(0, y, QStringLiteral("Nr%1").arg(k));
        c.text_at(40, y, QStringLiteral("Name%1").arg(k));
        c.text_at(120, y, QStringLiteral("Wert%1").arg(k));
        c.print_line();
    }
    const int table_pages = c.page();
    c.new_page();
    c.set_page_header({});
    c.new_page();
    c.set_font(620, false); // about 219 mm: taller than the page
    c.text_at(0, 0, QStringLiteral("X"));
    const int pages = c.page();
    ASSERT_TRUE(c.end_doc());

    EXPECT_GE(table_pages, 2);
    EXPECT_EQ(kvl::test::pdf_page_count(pdf()), pages);
    const auto words = pdf_words(pdf());
    int moved = 0;
    for (int k = 1; k <= 60; ++k) {
        const auto* nr = find_word(words, QStringLiteral("Nr%1").arg(k));
        const auto* name = find_word(words, QStringLiteral("Name%1").arg(k));
        const auto* value = find_word(words, QStringLiteral("Wert%1").arg(k));
        ASSERT_TRUE(nr && name && value) << k;
        EXPECT_EQ(name->page, nr->page) << k;
        EXPECT_EQ(value->page, nr->page) << k;
        EXPECT_NEAR(name->y, nr->y, 0.3) << k;
        EXPECT_NEAR(value->y, nr->y, 0.3) << k;
        EXPECT_LE(nr->y2, 210.01) << k;
        if (k > 1 && nr->page != find_word(words, QStringLiteral("Nr%1").arg(k - 1))->page)
            ++moved;
    }
    EXPECT_EQ(moved, table_pages - 1);
    EXPECT_EQ(pages, table_pages + 2);
}

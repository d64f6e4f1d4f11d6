// The IR library's print-out from the studio's own IR window, through the print set-up to a PDF
// file: its column headings end before the next one starts, and a table longer than a page
// has every row, in both orientations.
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/tests/print_test_pdf.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"

using namespace kvl;

namespace {

class UserMeetsStudioPrint : public KorvexFixture { };

} // namespace

TEST_F(UserMeetsStudioPrint, TheIrPrintOutKeepsItsHeadingsApartAndEveryRow)
{
    ASSERT_TRUE(start({}));
    w()->mnu_Extras_IRC()->trigger();
    ASSERT_TRUE(test::wait_until([&] { return library_windows().size() == 1; }));
    auto* ir = qobject_cast<IR_Main*>(library_windows()[0]->widget());
    ASSERT_TRUE(ir);
    const int rows = 70;
    for (int r = 1; r <= rows; ++r)
        ir->table().row(r) = test::code_row(QStringLiteral("Taste%1").arg(r), test::worked_example_packet());
    ir->IR_Tabelle_anzeigen(1);

    QTemporaryDir out;
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        const QString pdf = out.filePath(landscape ? QStringLiteral("quer.pdf") : QStringLiteral("hoch.pdf"));
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_file(QString(), pdf);
        ScopedResponder guard(script);
        bool shown = false;
        test::on_next_modal<KVL_Studio_Drucken>(
            [&](KVL_Studio_Drucken* d) {
                d->DruckerListe()->setCurrentIndex(d->DruckerListe()->findText(KVL_Studio_Drucken::pdf_entry_text()));
                (landscape ? d->Querformat() : d->Hochformat())->click();
                QTest::mouseClick(d->DruckStarten(), Qt::LeftButton);
            },
            &shown);
        ir->cmd_print();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();

        const auto words = test::pdf_words(pdf);
        // "Nr :" | "Funktions-Name :" | "Verzögerung in 1/10 Sek." | "Zeiterfassung", each ending
        // before the next begins.
        const auto* name = test::find_word(words, QStringLiteral("Funktions-Name"), 1);
        const auto* delay = test::find_word(words, QStringLiteral("Verzögerung"), 1);
        const auto* tenths = test::find_word(words, QStringLiteral("Sek."), 1);
        const auto* hours = test::find_word(words, QStringLiteral("Zeiterfassung"), 1);
        ASSERT_TRUE(name && delay && tenths && hours);
        EXPECT_NEAR(delay->x, 10 + 90, 0.5);
        EXPECT_NEAR(hours->x, 10 + 150, 0.5);
        EXPECT_LT(tenths->x2, hours->x - 1);
        EXPECT_NEAR(tenths->y, delay->y, 0.5); // one line
        EXPECT_LT(name->x2, delay->x);
        // In 12 pt bold, larger than the 10 pt rows; the long one smaller, but not by much.
        const auto* row = test::find_word(words, QStringLiteral("Taste1"), 1);
        ASSERT_TRUE(row);
        const double heading = name->y2 - name->y, smaller = delay->y2 - delay->y, body = row->y2 - row->y;
        EXPECT_NEAR(heading / body, 1.2, 0.05);
        EXPECT_LT(smaller, heading);
        EXPECT_GT(smaller, 0.8 * heading);
        // Every row, inside the paper.
        const double paper_height = landscape ? 210 : 297;
        int last_page = 0;
        for (int r = 1; r <= rows; ++r) {
            const auto* row = test::find_word(words, QStringLiteral("Taste%1").arg(r));
            ASSERT_TRUE(row) << r;
            EXPECT_LE(row->y2, paper_height) << r;
            last_page = std::max(last_page, row->page);
        }
        EXPECT_GE(last_page, 2);
    }
    // The rows were never saved: closed without saving.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Trotzdem ohne Speicherung schließen ?"), QMessageBox::Yes);
    ScopedResponder guard(script);
    close_library_windows();
}

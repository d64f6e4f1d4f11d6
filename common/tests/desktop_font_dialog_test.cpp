// The font dialog opens on the face of the font it is given.
#include "common/ui/prompt.h"
#include "testing/test_support.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <gtest/gtest.h>

using namespace kvl;

// Each case hands choose_font a font and reads currentFont() of the QFontDialog while it is open,
// so the opening state is tested and not a choice.
TEST(DesktopFontDialog, OpensOnTheFaceOfTheGivenFont)
{
    const QString family = QStringLiteral("DejaVu Sans");
    // If the family were missing, Qt would substitute another font, and the comparisons of face
    // and weight below would prove nothing about the dialog.
    ASSERT_TRUE(QFontDatabase::families().contains(family));
    const struct {
        const char* what;
        int weight;
        bool italic;
    } cases[] = {{"regular", QFont::Normal, false}, {"bold", QFont::Bold, false}, {"italic", QFont::Normal, true}};
    ScopedResponder real(std::make_shared<DialogResponder>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFont given(family, 10, c.weight, c.italic);
        QFont shown;
        bool seen = false;
        // Set up before choose_font, which does not return until the dialog is closed.
        test::on_next_modal<QFontDialog>(
            [&](QFontDialog* d) {
                shown = d->currentFont();
                // Closes the dialog without a choice, so choose_font returns nothing.
                d->reject();
            },
            &seen);
        EXPECT_FALSE(PromptService::choose_font(nullptr, given, QStringLiteral("Schrift")));
        // If the callback had not run, shown would still be a default font.
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown.family(), family);
        EXPECT_EQ(shown.italic(), c.italic) << shown.styleName().toStdString();
        EXPECT_EQ(shown.weight(), c.weight) << shown.styleName().toStdString();
        EXPECT_EQ(shown.pointSize(), 10);
    }
}

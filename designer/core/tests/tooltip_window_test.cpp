/*
 * Shows a real frmToolTip while a line edit holds the focus, and checks its text, place and size
 * and that the line edit keeps the focus.
 */
#include "designer/core/ui/tooltip_window.h"
#include "testing/test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kvl;

TEST(PageEditorToolTipWindow, ShowsLinesSizedToTheTextWithoutTakingTheFocus)
{
    QLineEdit owner;
    owner.show();
    owner.activateWindow();
    owner.setFocus();
    ASSERT_TRUE(test::wait_until([&] { return owner.hasFocus(); }));
    frmToolTip tip;
    EXPECT_TRUE(tip.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(tip.windowType(), Qt::ToolTip);
    // The text goes in with CR LF, and the label must hold a bare LF.
    tip.show_tip(QStringLiteral("0 =LICHT=0~\r\n1 =LICHT=1~"), QPoint(98, 240));
    EXPECT_TRUE(tip.tip_visible());
    EXPECT_EQ(tip.Label1()->text(), QStringLiteral("0 =LICHT=0~\n1 =LICHT=1~"));
    EXPECT_EQ(tip.geometry().topLeft(), QPoint(98, 240));
    // The window is 4 pixels wider and 2 higher than its label.
    EXPECT_EQ(tip.size(), tip.Label1()->size() + QSize(4, 2));
    EXPECT_GT(tip.Label1()->height(), tip.Label1()->fontMetrics().height() * 2 - 1); // two lines
    EXPECT_TRUE(owner.hasFocus());
    tip.hide_tip();
    EXPECT_FALSE(tip.tip_visible());
}

/*
 * Types a command into the terminal's box, sends it by button or by Enter, and reads it back from
 * the direct command slot of a link that is never opened.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "designer/link/designer_link.h"
#include "designer/link/ui/designer_terminal.h"

using namespace kvl;

// "Senden" and Enter empty the command box, so the next command is not glued to the last.
TEST(DesktopDesignerTerminal, CommandBoxIsEmptyAfterSending)
{
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    DesignerLink link(params, dir.filePath("RVP_Design.INI"));
    pandrel::KVL_Studio_Terminal term(link, 0);
    term.show();
    term.show_tab(0);
    QComboBox* cmd = term.EingabeKommando();

    cmd->setEditText("GetClock");
    QTest::mouseClick(term.Sys_Command(8), Qt::LeftButton);
    EXPECT_EQ(link.Direktkommando().trimmed(), "GetClock");
    EXPECT_EQ(cmd->currentText(), "");

    // Takes GetClock out of the slot, so the next check can only pass with the new command.
    link.clear_Direktkommando();
    cmd->lineEdit()->setFocus();
    QTest::keyClicks(cmd->lineEdit(), "GetDate");
    QTest::keyClick(cmd->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(link.Direktkommando().trimmed(), "GetDate");
    EXPECT_EQ(cmd->currentText(), "");
    // Sent commands are added at the end of the box's list, so the newer one has index 1.
    ASSERT_EQ(cmd->count(), 2);
    EXPECT_EQ(cmd->itemText(1), "GetDate");
}

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "studio/link/device_link.h"
#include "studio/link/ui/terminal_window.h"

using namespace kvl;

// "Senden" and Enter empty the command box, so the next command is not glued to the last;
// the sent text stays in the history.
TEST(DesktopTerminal, CommandBoxIsEmptyAfterSending)
{
    QTemporaryDir dir;
    Schnittstellen_Parameter params;
    DeviceLink link(params, dir.filePath("KVL_Studio.INI"));
    link.set_timers_running(false);
    KVL_Studio_Terminal term(link, 0);
    term.show();
    QComboBox* cmd = term.EingabeKommando();

    cmd->setEditText("GetClock");
    QTest::mouseClick(term.Sys_Command(8), Qt::LeftButton);
    EXPECT_EQ(link.Sende_Puffer(), "GetClock\r\n");
    EXPECT_EQ(cmd->currentText(), "");

    cmd->lineEdit()->setFocus();
    QTest::keyClicks(cmd->lineEdit(), "GetDate");
    QTest::keyClick(cmd->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(link.Sende_Puffer(), "GetDate\r\n");
    EXPECT_EQ(cmd->currentText(), "");
    EXPECT_EQ(term.history(), (QStringList{"GetClock", "GetDate"}));

    // A command taken from the history is sent again and the box emptied.
    cmd->setCurrentIndex(0);
    QTest::mouseClick(term.Sys_Command(8), Qt::LeftButton);
    EXPECT_EQ(link.Sende_Puffer(), "GetClock\r\n");
    EXPECT_EQ(cmd->currentText(), "");
    EXPECT_EQ(term.history().size(), 2);
}

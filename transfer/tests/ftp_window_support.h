#pragma once
// Helpers of the FTP window tests.
#include "transfer/ftp_pane_model.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_main_form.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace kvl::test {

// A file row of a pane, dated 2024-01-01/10:00, of type TXT.
inline FtpPaneRow pane_file_row(const QString& name, const QString& size = QStringLiteral("1  "))
{
    FtpPaneRow r;
    r.name = name;
    r.date = QStringLiteral("2024-01-01/10:00");
    r.size = size;
    r.info = QString();
    r.type = QStringLiteral("TXT");
    return r;
}

// The row of a pane whose name cell is `name`; 0 when there is none.
inline int pane_row_of(FTP_MainForm& form, int pane, const QString& name)
{
    for (int r = 1; r <= form.pane(pane).row_count(); ++r)
        if (form.pane(pane).row(r).name == name) return r;
    return 0;
}

// Runs a command of the window and waits until it has ended.
inline void run_window_command(FTP_MainForm& form, const std::function<void()>& command)
{
    QSignalSpy done(&form.commands(), &FtpCommands::command_finished);
    command();
    ASSERT_TRUE(wait_until([&] { return done.count() > 0; }, 20000)) << form.txtCommand()->toPlainText().toStdString();
}

} // namespace kvl::test

#pragma once
// Helpers of the FTP window tests.
#include "transfer/ftp_pane_model.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/ui/ftp_main_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <functional>
#include <memory>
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

// A studio FTP window of device 12 at 127.0.0.1 over the local `folder`, every file shown,
// names kept as they are, the server at `port`; shown.
inline std::unique_ptr<FTP_MainForm> open_studio_ftp_window(const ProgramFolder& program, quint16 port, const QString& folder)
{
    auto form = std::make_unique<FTP_MainForm>(nullptr, QList<FtpDrive>{{QStringLiteral("/"), QStringLiteral("/")}});
    FtpWindowMembers m = ftp_studio_members(12, QStringLiteral("127.0.0.1"), QStringLiteral("KVLC1"),
                                            QStringLiteral("2024-01-01/10:00"), folder);
    m.FTP_Remote_PORT = QString::number(port);
    m.FTP_File_Pattern = QStringLiteral("*");
    m.program_folder = program.path();
    m.studio_ini = program.ini_file();
    static_cast<FtpWindowMembers&>(*form) = m;
    form->show();
    form->KVL_Opt_check()->setChecked(false);
    return form;
}

// Logs the window in to `server` (the login in the program's INI too) and waits until it shows
// the server's pane.
inline void log_in_window(ProgramFolder& program, FTP_MainForm& form, const FtpServer& server)
{
    program.set_ini(QStringLiteral("FTP_LOGIN"), QStringLiteral("User"), server.user());
    program.set_ini(QStringLiteral("FTP_LOGIN"), QStringLiteral("Password"), server.password());
    form.txtUname()->setText(server.user());
    form.txtPass()->setText(server.password());
    form.cmdConnect()->click();
    ASSERT_TRUE(wait_until([&] { return form.SplitPanel(2)->isVisible() && form.commands().session().logged_in() &&
                                        !form.commands().running(); },
                           15000))
        << form.txtCommand()->toPlainText().toStdString();
}

} // namespace kvl::test

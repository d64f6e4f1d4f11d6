#pragma once
// The designer built as its main() builds it, on a program folder of its own, with the demo
// projects of the build copied into it.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QTest>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "apps/pandrel/pandrel_program.h"
#include "common/language.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/panel_files.h"
#include "designer/link/ui/designer_link_windows.h"
#include "designer/link/ui/designer_terminal.h"
#include "testing/test_support.h"

namespace kvl::test {

// A blank panel project "<name> -RVP-" in `parent` (panel at 127.0.0.1): its folder in `dir`, its
// record in `p`, its files open in `files`; returns the project file.
inline QString blank_panel_project(const QString& parent, const QString& name, QString& dir, PROJEKT_Typ& p,
                                   PanelFiles& files)
{
    dir = QDir(parent).filePath(name + QStringLiteral(" -RVP-"));
    QDir().mkpath(dir);
    p.Name = name;
    p.Tag = QStringLiteral("RVP_");
    p.PanelIP = QStringLiteral("127.0.0.1");
    p.blank_reserve();
    const QString file = QDir(dir).filePath(PanelFiles::kProjectFile);
    EXPECT_TRUE(PROJEKT_Datei_schreiben(file, p));
    EXPECT_TRUE(files.open(dir));
    return file;
}

// Copies a folder tree; false when a file cannot be copied.
inline bool copy_tree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

class PandrelAssembled : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int n = 0;
        qputenv("KVL_INSTANCE_SCOPE",
                QStringLiteral("pap-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n).toUtf8());
        ASSERT_TRUE(folder.ok());
        old_port = qgetenv("TOLVANE_PORT");
    }
    void TearDown() override
    {
        program.reset();
        Sprachdatei_schliessen();
        if (old_port.isNull())
            qunsetenv("TOLVANE_PORT");
        else
            qputenv("TOLVANE_PORT", old_port);
    }
    // The demo studio and panel projects of the build in this program folder as they ship (the
    // panel's reference relative); returns the panel project file.
    QString copy_shipped_demo()
    {
        const QString built = QDir(test::program_dir()).filePath(QStringLiteral("Projekte"));
        const QString projects = folder.projects_folder();
        for (const char* name : {"Demo", "Demo -RVP-"})
            EXPECT_TRUE(copy_tree(QDir(built).filePath(QLatin1String(name)), QDir(projects).filePath(QLatin1String(name))))
                << name;
        return QDir(projects).filePath(QStringLiteral("Demo -RVP-/RVP_PROJECT.RVP"));
    }
    // copy_shipped_demo() with the panel's reference written as the copied studio project's
    // absolute path; returns the panel project file.
    QString copy_demo()
    {
        const QString projects = folder.projects_folder();
        const QString panel = copy_shipped_demo();
        Result<PROJEKT_Typ> record = read_project_record(panel);
        EXPECT_TRUE(record);
        if (!record)
            return {};
        record->StudioRef = QDir(projects).filePath(QStringLiteral("Demo/Demo.KVL"));
        EXPECT_TRUE(PROJEKT_Datei_schreiben(panel, *record));
        return panel;
    }
    // The demo opened at start-up, its toolbox shown by the main window's timer and on the screen
    // (exposed): a place given to it before that is not yet its place on the screen. A loaded
    // machine starts the program (its picture decoders) and ticks that timer late: a long bound.
    Design_Toolbox* start_demo(qint32 start_page = -1)
    {
        const QString panel = copy_demo();
        if (panel.isEmpty())
            return nullptr;
        if (start_page >= 0) {
            Result<PROJEKT_Typ> record = read_project_record(panel);
            EXPECT_TRUE(record);
            record->StartPage = start_page;
            EXPECT_TRUE(PROJEKT_Datei_schreiben(panel, *record));
        }
        if (!start({panel}) || !program->state().project_open())
            return nullptr;
        Design_Toolbox* tb = program->frame().toolbox();
        return tb && wait_until([tb] {
                   return tb->isVisible() && tb->isFloating() && tb->windowHandle() && tb->windowHandle()->isExposed();
               }, 30000) ? tb : nullptr;
    }
    // The panel transfer's FTP port (21) on this machine is closed.
    static bool ftp_port_closed()
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, 21);
        return !probe.waitForConnected(2000);
    }
    // copy_demo() with the panel at 127.0.0.1, whose FTP port refuses the transfer.
    QString copy_demo_refusing_panel()
    {
        const QString panel = copy_demo();
        Result<PROJEKT_Typ> record = read_project_record(panel);
        EXPECT_TRUE(record);
        if (panel.isEmpty() || !record)
            return {};
        record->PanelIP = QStringLiteral("127.0.0.1");
        EXPECT_TRUE(PROJEKT_Datei_schreiben(panel, *record));
        return panel;
    }
    bool start(const QStringList& args)
    {
        program.reset(); // the designer before ends first
        program = std::make_unique<PandrelProgram>();
        pandrel::MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.arguments = args;
        o.single_instance = false;
        return program->start(o);
    }
    // A direct command from the terminal's command box, sent once the link is free.
    void type_command(const QString& line)
    {
        pandrel::KVL_Studio_Terminal* t = program->link()->open_terminal();
        ASSERT_TRUE(wait_until([&] { return program->link()->link().Direktkommando_Flag() == 0; }));
        t->show_tab(0);
        t->EingabeKommando()->setEditText(line);
        t->Sys_Command(8)->click();
    }
    // Asks the server for a variable until the terminal shows `answer`; the queries leave the
    // link's queue time to send.
    bool server_shows(const QString& query, const QString& answer)
    {
        pandrel::KVL_Studio_Terminal* t = program->link()->open_terminal();
        t->Terminal_Text()->clear();
        QElapsedTimer since_asked;
        return wait_until(
            [&] {
                if (program->link()->link().Direktkommando_Flag() == 0
                    && (!since_asked.isValid() || since_asked.elapsed() > 400)) {
                    type_command(query);
                    since_asked.start();
                }
                return t->Terminal_Text()->toPlainText().contains(answer);
            },
            8000);
    }

    test::ProgramFolder folder;
    std::unique_ptr<PandrelProgram> program;
    QByteArray old_port;
};

} // namespace kvl::test

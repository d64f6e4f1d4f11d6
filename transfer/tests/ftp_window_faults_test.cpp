// The FTP window against what a server hands it: names with blanks at either end,
// listings shown through the pane's table model, a server that stops during an upload.
#include "common/ui/prompt.h"
#include "transfer/ftp_pane_model.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/tests/ftp_test_support.h"
#include "transfer/tests/ftp_window_support.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_main_form.h"
#include "transfer/ui/ftp_pane_grid.h"
#include "transfer/ui/ftp_path_filename.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;
using namespace kvl::test;

namespace {

class FtpWindowFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.ok());
        ASSERT_TRUE(local.isValid());
    }

    // A studio window over the local folder, every file shown, names kept as they are.
    std::unique_ptr<FTP_MainForm> open(quint16 port, const QString& folder = {})
    {
        return open_studio_ftp_window(program, port, folder.isEmpty() ? local.path() : folder);
    }

    void connect_to(FTP_MainForm& form, const FtpServer& server) { log_in_window(program, form, server); }

    static int row_of(FTP_MainForm& form, int pane, const QString& name) { return pane_row_of(form, pane, name); }
    static void run(FTP_MainForm& form, const std::function<void()>& command) { run_window_command(form, command); }

    // Marks big.bin and next.bin in `pane`, stops the server once the first bytes
    // of big.bin have moved and starts the transfer; the message said, if any.
    QString transfer_broken_by_a_stopped_server(FTP_MainForm& form, FtpServer& server, int pane, QPushButton* start)
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_message(QStringLiteral("Dateiübertragung fehlgeschlagen"));
        ScopedResponder responder(script);
        const ScopedConnection stopping = QObject::connect(
            &form.commands().session(), &FtpSession::transfer_progress, &form.commands(), [&server](qint64 done, qint64) {
                if (done > 0 && server.running()) server.stop();
            });
        form.click_pane(pane, row_of(form, pane, QStringLiteral("big.bin")));
        form.click_pane(pane, row_of(form, pane, QStringLiteral("next.bin")), true);
        EXPECT_EQ(form.pane(pane).marked_rows().size(), 2);
        run(form, [&] { start->click(); });
        EXPECT_TRUE(script->all_used()) << form.txtCommand()->toPlainText().toStdString();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("FTP Terminal (offline)"));
        EXPECT_TRUE(form.STOR_Button()->isEnabled());
        EXPECT_TRUE(form.RETR_Button()->isEnabled());
        return script->seen().value(0).text;
    }

    ProgramFolder program;
    QTemporaryDir local;
};

// ---- names as listed ----

// A name with a blank at either end is fetched, deleted, renamed and sent under that
// name, never under its trimmed twin standing beside it.
TEST_F(FtpWindowFaults, HostileNamesWithBlanksAreUsedAsListed)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    const QDir root(server.root());
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral(" a.txt ")), "spaced"));
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral("a.txt")), "plain"));
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral(" c.txt")), "to rename"));
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral("c.txt")), "keep"));
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral("b.txt ")), "upload"));
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral(" e.txt")), "local spaced"));
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral("e.txt")), "local plain"));
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder responder(script);
    auto form = open(server.port());
    connect_to(*form, server);

    // Download.
    const int spaced = row_of(*form, 2, QStringLiteral(" a.txt "));
    ASSERT_GT(spaced, 0) << form->txtCommand()->toPlainText().toStdString();
    form->click_pane(2, spaced);
    run(*form, [&] { form->RETR_Button()->click(); });
    EXPECT_EQ(read_file_bytes(local.filePath(QStringLiteral(" a.txt "))), QByteArray("spaced"));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("a.txt"))));

    // Upload.
    form->click_pane(1, row_of(*form, 1, QStringLiteral("b.txt ")));
    run(*form, [&] { form->STOR_Button()->click(); });
    EXPECT_EQ(read_file_bytes(root.filePath(QStringLiteral("b.txt "))), QByteArray("upload"));
    EXPECT_FALSE(root.exists(QStringLiteral("b.txt")));

    // Rename on the server.
    form->click_pane(2, row_of(*form, 2, QStringLiteral(" c.txt")));
    ASSERT_TRUE(form->prepare_menu(2).rename_file);
    form->restore_menu_captions();
    on_next_modal<FTP_PathFilename>([](FTP_PathFilename* d) {
        d->Pfadeingabe()->setText(QStringLiteral("d.txt"));
        d->OKButton()->click();
    });
    run(*form, [&] { form->server_action(FTP_MainForm::MenuEntry::Rename)->trigger(); });
    EXPECT_EQ(read_file_bytes(root.filePath(QStringLiteral("d.txt"))), QByteArray("to rename"));
    EXPECT_EQ(read_file_bytes(root.filePath(QStringLiteral("c.txt"))), QByteArray("keep"));

    // Delete on the server.
    form->click_pane(2, row_of(*form, 2, QStringLiteral(" a.txt ")));
    script->expect_question(QStringLiteral("markierte Datei(en) löschen"), QMessageBox::Yes);
    run(*form, [&] { form->server_action(FTP_MainForm::MenuEntry::DelFiles)->trigger(); });
    EXPECT_FALSE(root.exists(QStringLiteral(" a.txt ")));
    EXPECT_EQ(read_file_bytes(root.filePath(QStringLiteral("a.txt"))), QByteArray("plain"));

    // Delete on the local side.
    form->click_pane(1, row_of(*form, 1, QStringLiteral(" e.txt")));
    script->expect_question(QStringLiteral("markierte Datei(en) löschen"), QMessageBox::Yes);
    form->local_delete_marked();
    EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral(" e.txt"))));
    EXPECT_EQ(read_file_bytes(local.filePath(QStringLiteral("e.txt"))), QByteArray("local plain"));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// ---- the pane's table ----

// The grids' table models stay consistent through refills, sorting, marks and
// emptying, and a marked row is painted in the highlight colour.
TEST_F(FtpWindowFaults, HostilePaneTableFollowsThePane)
{
    auto form = open(21);
    FtpPaneGrid* grid = form->LWPathFileBox(1);
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    FtpPaneModel& pane = form->pane(1);
    QList<FtpPaneRow> rows;
    for (int i = 0; i < 300; ++i) rows.append(pane_file_row(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), QString::number(i) + "  "));
    pane.set_rows(rows);
    ASSERT_EQ(grid->model()->rowCount(), 300);
    EXPECT_EQ(grid->cell(300, 1), QStringLiteral("f299.txt"));
    EXPECT_EQ(grid->cell(2, 3), QStringLiteral("1  "));
    EXPECT_EQ(grid->header_text(2), QStringLiteral("Datum/Uhrzeit"));

    // A click on the size header sorts; twice sorts downwards.
    QHeaderView* header = grid->horizontalHeader();
    const QPoint size_header(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, size_header);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, size_header);
    EXPECT_EQ(grid->cell(1, 1), QStringLiteral("f299.txt"));

    // Clicked through the viewport, painted marked; an unmarked row is not.
    grid->scroll_to_row(1);
    QApplication::processEvents();
    QSignalSpy changed(grid->model(), &QAbstractItemModel::dataChanged);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->cell_rect(2, 1).center());
    EXPECT_EQ(pane.marked_rows(), QList<int>{2});
    // The view is told, so the row is painted again on the screen.
    bool told = false;
    for (const QList<QVariant>& c : changed)
        told = told || (c[0].toModelIndex().row() <= 1 && c[1].toModelIndex().row() >= 1 && c[1].toModelIndex().column() == 5);
    EXPECT_TRUE(told);
    const QImage shot = grid->viewport()->grab().toImage();
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    EXPECT_EQ(shot.pixelColor(grid->cell_rect(2, 2).left() + 2, grid->cell_rect(2, 2).top() + 2), highlight);
    EXPECT_NE(shot.pixelColor(grid->cell_rect(3, 2).left() + 2, grid->cell_rect(3, 2).top() + 2), highlight);

    // Fewer rows, then the blank row of an emptied pane.
    pane.set_rows(rows.mid(0, 5));
    EXPECT_EQ(grid->model()->rowCount(), 5);
    pane.leeren();
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->cell(1, 1), QStringLiteral(" "));
}

// ---- a transfer that breaks off ----

// The server stops while a file goes up: the window says that the transfer failed,
// names the file that lies on the server in part and the one not sent, and goes offline.
TEST_F(FtpWindowFaults, LastPartsUploadBrokenByAStoppedServerIsReported)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    const QByteArray big = random_bytes(32 * 1024 * 1024);
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral("big.bin")), big));
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral("next.bin")), "after"));
    auto form = open(server.port());
    connect_to(*form, server);
    const QString message = transfer_broken_by_a_stopped_server(*form, server, 1, form->STOR_Button());
    EXPECT_TRUE(message.contains(QStringLiteral("big.bin: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("von %1 Bytes an die Verbindung übergeben, Empfang nicht bestätigt").arg(big.size())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("next.bin: nicht gesendet"))) << message.toStdString();
    EXPECT_LT(QFileInfo(QDir(server.root()).filePath(QStringLiteral("big.bin"))).size(), big.size());
    // Neither file counts as sent.
    EXPECT_EQ(form->pane(1).marked_rows().size(), 2);
}

// The server stops while a file comes down: the window says so, names the file and
// the one not fetched, writes nothing and goes offline.
TEST_F(FtpWindowFaults, LastPartsDownloadBrokenByAStoppedServerIsReported)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    const QDir root(server.root());
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral("big.bin")), random_bytes(32 * 1024 * 1024)));
    ASSERT_TRUE(write_file_bytes(root.filePath(QStringLiteral("next.bin")), "after"));
    auto form = open(server.port());
    connect_to(*form, server);
    const QString message = transfer_broken_by_a_stopped_server(*form, server, 2, form->RETR_Button());
    EXPECT_TRUE(message.contains(QStringLiteral("big.bin: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("next.bin: nicht geholt"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("big.bin"))));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(QStringLiteral("next.bin"))));
}

// ---- columns ----

// At the window's first size every date, size and extension cell is shown whole
// (the delegate cuts a text that does not fit between its margins), in both panes.
TEST_F(FtpWindowFaults, LastPartsColumnsShowWholeCells)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    for (const char* name : {"LONGFILE.MAC", "VARI.DAT", "1.out"})
        ASSERT_TRUE(write_file_bytes(QDir(server.root()).filePath(QString::fromLatin1(name)), QByteArray(123456, 'x')));
    for (const char* name : {"12_1.out", "12_LONGFILENAME1.MAC", "12_VARI.DAT"})
        ASSERT_TRUE(write_file_bytes(local.filePath(QString::fromLatin1(name)), QByteArray(2345, 'y')));
    auto form = open(server.port());
    connect_to(*form, server);
    // The window's timer lays out the server side once it is shown.
    const auto filled = [](FtpPaneGrid* g) {
        int sum = 0;
        for (int c = 0; c < 6; ++c) sum += g->columnWidth(c);
        return g->isVisible() && sum > g->viewport()->width() - 10;
    };
    ASSERT_TRUE(wait_until([&] { return filled(form->LWPathFileBox(2)); }));
    for (int pane = 1; pane <= 2; ++pane) {
        FtpPaneGrid* grid = form->LWPathFileBox(pane);
        const QFontMetrics fm(grid->font());
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        int files = 0;
        for (int r = 1; r <= form->pane(pane).row_count(); ++r) {
            if (form->pane(pane).row(r).kind() != FtpRowKind::File) continue;
            ++files;
            for (const int c : {2, 3, 5})
                EXPECT_LE(fm.horizontalAdvance(grid->cell(r, c)) + margins, grid->columnWidth(c))
                    << "pane " << pane << " row " << r << " column " << c << ": " << grid->cell(r, c).toStdString();
        }
        EXPECT_EQ(files, 3);
        // Nothing spills over the pane.
        int sum = 0;
        for (int c = 0; c < 6; ++c) sum += grid->columnWidth(c);
        EXPECT_LE(sum, grid->viewport()->width()) << "pane " << pane;
    }
}

// A received project folder holds a link to a file outside it and a name with a control
// character: the upload sends the regular file only and names the others; nothing of the
// outside file reaches the server.
TEST_F(FtpWindowFaults, HostileUploadSendsRegularFilesOfTheFolderOnly)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir outside;
    ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral("id_rsa")), "PRIVATE KEY"));
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral("12_1.out")), "mine"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("id_rsa")), local.filePath(QStringLiteral("12_VARI.DAT"))));
    const QString tabbed = QStringLiteral("12_a\tb.mac");
    ASSERT_TRUE(write_file_bytes(local.filePath(tabbed), "tab"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("nicht übertragen (symbolische Verweise): 12_VARI.DAT\r\n"
                                          "nicht übertragen (Steuerzeichen im Namen): 12_a\\tb.mac"));
    ScopedResponder responder(script);
    auto form = open(server.port());
    connect_to(*form, server);
    const QStringList marked{QStringLiteral("12_1.out"), QStringLiteral("12_VARI.DAT"), tabbed};
    for (const QString& name : marked) {
        ASSERT_GT(row_of(*form, 1, name), 0) << name.toStdString();
        form->click_pane(1, row_of(*form, 1, name), true);
    }
    ASSERT_EQ(form->pane(1).marked_rows().size(), 3);
    run(*form, [&] { form->STOR_Button()->click(); });
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(QDir(server.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("12_1.out")});
    EXPECT_EQ(read_file_bytes(QDir(server.root()).filePath(QStringLiteral("12_1.out"))), QByteArray("mine"));
    EXPECT_FALSE(form->txtCommand()->toPlainText().contains(QStringLiteral("STOR 12_VARI.DAT")));
    EXPECT_TRUE(form->STOR_Button()->isEnabled());
}

// A file that became a link after the caller listed it is caught at its open: nothing is sent.
TEST(HostileFtpUpload, AFileReplacedByALinkAfterTheListingIsNotSent)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir local, outside;
    ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral("id_rsa")), "PRIVATE KEY"));
    const QString path = local.filePath(QStringLiteral("12_VARI.DAT"));
    ASSERT_TRUE(write_file_bytes(path, "names"));
    FtpSession session;
    ASSERT_TRUE(run_op([&](auto cb) {
                    session.login(QStringLiteral("127.0.0.1"), server.port(), server.user(), server.password(), nullptr, cb);
                }).ok());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("id_rsa")), path));
    const FtpResult r = run_op([&](auto cb) { session.FTP_STOR_File(path, QStringLiteral("VARI.DAT"), nullptr, cb); });
    EXPECT_EQ(r.outcome, FtpOutcome::LocalFileError);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("symbolischer Verweis"))) << r.detail.toStdString();
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::Files).isEmpty());
}

// Below the folder the user opened, a link would put the downloaded files where it leads: a
// folder that is a link, and one inside such a folder (a check of the last name alone misses it).
TEST_F(FtpWindowFaults, HostileDownloadIntoALinkInsideTheFolderIsRefused)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(write_file_bytes(QDir(server.root()).filePath(QStringLiteral("DL.TXT")), "from the server"));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("inner")));
    const QString linked = local.filePath(QStringLiteral("cf"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked));
    const QString sub = local.filePath(QStringLiteral("Unterordner"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const struct {
        QString opened;
        QStringList rows; // double-clicked in turn
        QString at;       // the pane's folder then
        QString folder;   // where the download would go
    } cases[] = {
        {local.path(), {QStringLiteral("[cf]")}, linked, elsewhere.path()},
        {local.path(), {QStringLiteral("[cf]"), QStringLiteral("[inner]")}, linked + QStringLiteral("/inner"),
         elsewhere.filePath(QStringLiteral("inner"))},
        // Up from the folder opened, then down: the folder gone up to is the one below which no link counts.
        {sub, {QStringLiteral(" .."), QStringLiteral("[cf]")}, linked, elsewhere.path()},
    };
    for (const auto& c : cases) {
        const std::string trace = c.rows.join(QLatin1Char('/')).toStdString();
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_message(linked + QStringLiteral(": ein symbolischer Verweis auf ") + elsewhere.path());
        ScopedResponder responder(script);
        auto form = open(server.port(), c.opened);
        for (const QString& name : c.rows) {
            const int row = row_of(*form, 1, name);
            ASSERT_GT(row, 0) << trace;
            form->double_click_pane(1, row);
        }
        ASSERT_EQ(form->local_folder(), c.at) << trace;
        connect_to(*form, server);
        form->click_pane(2, row_of(*form, 2, QStringLiteral("DL.TXT")));
        form->RETR_Button()->click();
        EXPECT_TRUE(script->all_used()) << trace << ": " << script->unused().toStdString();
        EXPECT_TRUE(QDir(c.folder).entryList(QDir::Files).isEmpty()) << trace;
        EXPECT_FALSE(form->commands().running()) << trace;
        EXPECT_TRUE(form->RETR_Button()->isEnabled()) << trace;
    }
}

// The folder the user opened is the user's however its path is reached: a project folder
// opened through a link (~/Projekte -> /data/Projekte), or the link itself, takes the download.
// Names with blanks and umlauts, and a plain folder beside them, the same.
TEST_F(FtpWindowFaults, HostileDownloadIntoAFolderOpenedThroughALinkWorks)
{
    FtpServer server;
    ASSERT_TRUE(server.start());
    const QString name = QStringLiteral("Grüße vom Server.txt");
    ASSERT_TRUE(write_file_bytes(QDir(server.root()).filePath(name), "from the server"));
    QTemporaryDir data;
    const QString projects = data.filePath(QStringLiteral("Projekte Ä"));
    ASSERT_TRUE(QDir().mkpath(projects + QStringLiteral("/Haus Müller")));
    const QString home = local.filePath(QStringLiteral("Projekte"));
    ASSERT_TRUE(QFile::link(projects, home));
    const struct {
        QString opened;
        QString written;
    } cases[] = {
        {home + QStringLiteral("/Haus Müller"), projects + QStringLiteral("/Haus Müller")},
        {home, projects},
        {projects + QStringLiteral("/Haus Müller"), projects + QStringLiteral("/Haus Müller")},
    };
    for (const auto& c : cases) {
        const std::string trace = c.opened.toStdString();
        auto script = std::make_shared<ScriptedResponder>();
        ScopedResponder responder(script);
        auto form = open(server.port(), c.opened);
        ASSERT_EQ(form->local_folder(), c.opened) << trace;
        connect_to(*form, server);
        form->click_pane(2, row_of(*form, 2, name));
        run(*form, [&] { form->RETR_Button()->click(); });
        EXPECT_TRUE(script->all_used()) << trace;
        EXPECT_EQ(read_file_bytes(QDir(c.written).filePath(name)), QByteArray("from the server")) << trace;
        EXPECT_GT(row_of(*form, 1, name), 0) << trace;
        ASSERT_TRUE(QFile::remove(QDir(c.written).filePath(name)));
    }
}

// A received folder holds a link to a secret outside it and a FIFO: copy and paste in the local
// pane copies the regular file only, names the others, and replaces a link standing at the
// target instead of writing through it.
TEST_F(FtpWindowFaults, HostileLocalCopyAndPasteTakesRegularFilesOnly)
{
    Watchdog watchdog("local copy and paste of a FIFO");
    QTemporaryDir outside;
    ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral("id_rsa")), "PRIVATE KEY"));
    ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral("victim")), "untouched"));
    const QString received = local.filePath(QStringLiteral("empfangen"));
    const QString target = local.filePath(QStringLiteral("Ziel Ö"));
    ASSERT_TRUE(QDir().mkpath(received));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(write_file_bytes(received + QStringLiteral("/12_1.out"), "mine"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("id_rsa")), received + QStringLiteral("/12_VARI.DAT")));
    ASSERT_TRUE(make_hostile(received + QStringLiteral("/12_pipe.mac"), Hostile::Fifo));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("victim")), target + QStringLiteral("/12_1.out")));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(received + QStringLiteral(":\r\n"
                                                     "nicht kopiert (symbolische Verweise): 12_VARI.DAT\r\n"
                                                     "nicht kopiert (keine gewöhnlichen Dateien): 12_pipe.mac"));
    ScopedResponder responder(script);
    auto form = open(0, received);
    for (const QString& name : {QStringLiteral("12_1.out"), QStringLiteral("12_VARI.DAT"), QStringLiteral("12_pipe.mac")}) {
        ASSERT_GT(row_of(*form, 1, name), 0) << name.toStdString();
        form->click_pane(1, row_of(*form, 1, name), true);
    }
    form->local_copy();
    ASSERT_EQ(form->LWPathFileBox_CopyList().size(), 3);
    form->double_click_pane(1, row_of(*form, 1, QStringLiteral(" ..")));
    form->double_click_pane(1, row_of(*form, 1, QStringLiteral("[Ziel Ö]")));
    ASSERT_EQ(form->local_folder(), target);
    form->local_paste();
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("12_1.out")});
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/12_1.out")).isSymLink());
    EXPECT_EQ(read_file_bytes(target + QStringLiteral("/12_1.out")), QByteArray("mine"));
    EXPECT_EQ(read_file_bytes(outside.filePath(QStringLiteral("victim"))), QByteArray("untouched"));
    EXPECT_GT(row_of(*form, 1, QStringLiteral("12_1.out")), 0);
}

// Links in the local pane show as links (a mark on the picture, the target in the tool tip),
// "alle markieren" leaves them out, and marked by hand they are still not sent.
TEST_F(FtpWindowFaults, HostileLinksInTheLocalPaneAreShownAndNotMarkedByMarkAll)
{
    QTemporaryDir outside;
    ASSERT_TRUE(write_file_bytes(outside.filePath(QStringLiteral("id_rsa")), "PRIVATE KEY"));
    ASSERT_TRUE(write_file_bytes(local.filePath(QStringLiteral("12_1.txt")), "mine"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("id_rsa")), local.filePath(QStringLiteral("12_2.txt"))));
    ASSERT_TRUE(QFile::link(outside.path(), local.filePath(QStringLiteral("verweis"))));
    auto form = open(0);
    const int plain = row_of(*form, 1, QStringLiteral("12_1.txt"));
    const int link = row_of(*form, 1, QStringLiteral("12_2.txt"));
    const int folder = row_of(*form, 1, QStringLiteral("[verweis]"));
    ASSERT_GT(plain, 0);
    ASSERT_GT(link, 0);
    ASSERT_GT(folder, 0);
    const QAbstractItemModel* table = form->LWPathFileBox(1)->model();
    const auto tip = [&](int r, int c) { return table->index(r - 1, c).data(Qt::ToolTipRole).toString(); };
    const auto picture = [&](int r) {
        return table->index(r - 1, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    };
    EXPECT_EQ(tip(link, 1), QStringLiteral("symbolischer Verweis auf ") + outside.filePath(QStringLiteral("id_rsa")));
    EXPECT_EQ(tip(link, 0), tip(link, 1));
    EXPECT_EQ(tip(folder, 1), QStringLiteral("symbolischer Verweis auf ") + outside.path());
    EXPECT_TRUE(tip(plain, 1).isEmpty());
    EXPECT_NE(picture(link), picture(plain));
    EXPECT_FALSE(picture(link).isNull());
    form->F1Selallon()->click();
    EXPECT_EQ(form->pane(1).marked_rows(), QList<int>{plain});
}

} // namespace

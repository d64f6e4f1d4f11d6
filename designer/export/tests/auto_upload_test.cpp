// The unattended upload against a loopback FTP server: the export uploaded into HTTP (twice),
// the smart rule, a refused file, a refused login or port, and cancel.
#include "designer/export/auto_upload.h"
#include "designer/export/html_export.h"
#include "designer/export/ui/upload_window.h"
#include "export_fixture.h"
#include "common/ui/prompt.h"
#include "testing/test_support.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QLabel>
#include <QPushButton>

namespace kvl::test {
namespace {

// An ASSERT here leaves only this helper: the test is marked as failed, but the caller goes on.
void make_file(const QString& folder, const QString& name, const QByteArray& data, const QDateTime& when = {})
{
    const QString path = path_join(folder, name);
    ASSERT_TRUE(write_file_atomic(path, data));
    // The time is set after the write, which would otherwise stamp the file with the current time.
    // setFileTime needs an open file, and ReadWrite opens it without emptying it.
    if (when.isValid()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
}

// gtest builds a new fixture for each test, so each starts with its own server and an empty local
// folder. A fatal failure in SetUp keeps the test body from running.
class AutoUploadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.log().toStdString(); }

    // Takes the port from the running server, so it must be called after SetUp. Tests that need
    // another port overwrite FTP_Remote_PORT in the result.
    FtpUploadPresets presets(const QString& folder, const QString& patterns, const QString& mkd = {},
                             const QString& reference = {})
    {
        FtpUploadPresets p;
        p.FTP_local_LWPath = folder;
        p.FTP_Remote_IP = QStringLiteral("127.0.0.1");
        p.FTP_Remote_PORT = QString::number(server.port());
        p.FTP_File_Pattern = patterns;
        p.FTP_MAKE_Directory = mkd;
        p.FTP_TransferEndDelay = 0.6;
        p.FTP_SmartRefDateTime = reference;
        return p;
    }

    // Runs the machine to its end (bounded); false when it did not end in time.
    bool run(AutoUpload& up)
    {
        QSignalSpy done(&up, &AutoUpload::done);
        up.set_tick_ms(50);
        up.start();
        // wait() runs the event loop that the upload needs, and returns as soon as done arrives.
        // It counts only signals that come after it was called, so done must come from the event
        // loop and not from within start().
        return done.wait(30000);
    }

    // How the upload window's run ended.
    struct WindowRun {
        bool ended = false;
        bool stayed = false; // a failed run stays on the screen until "ok"
        QString status;      // what the window said at the end
        QString reference;
    };
    // Runs the designer's upload window at the test's pace. A window that stays (a failed run)
    // is read and closed with "ok" as a user would: the run ends and says why instead of waiting
    // for a person. `shown` (when given) runs on the window first.
    WindowRun run_window(const FtpUploadPresets& p, const std::function<void(FTP_Dummy&)>& shown = {})
    {
        WindowRun r;
        DesignerFtpWindows windows(local.path(), local.path() + QStringLiteral("/none.ini"), nullptr);
        // The window brings its own machine, so the pace and the done handler can only be set once
        // the window is handed over here. r is filled by the handler while run_with_login runs.
        windows.on_upload_shown = [&](FTP_Dummy& w) {
            w.machine().set_tick_ms(50);
            if (shown)
                shown(w);
            QObject::connect(&w.machine(), &AutoUpload::done, &w, [&] {
                r.ended = true;
                // Read at the moment of done: a window still visible then counts as one that
                // stayed. The status text is taken here as well, before the click closes the
                // window.
                r.stayed = w.isVisible();
                r.status = w.Transfer_Label()->text();
                // The click waits for the next turn of the event loop, so the window isn't closed
                // in the middle of its own done signal. With w as the context, the timer does
                // nothing if the window is gone by then.
                if (r.stayed)
                    QTimer::singleShot(0, &w, [&w] { w.Cancel_FTP()->click(); });
            });
        };
        r.reference = windows.run_with_login(p, server.user(), server.password());
        return r;
    }

    FtpServer server;
    QTemporaryDir local;
};

// Uses a real HTML export as the upload folder, so the patterns and file names are tested together
// with what the export writes.
TEST_F(AutoUploadTest, ExportUploadedIntoHttpTwice)
{
    PanelProjectOnDisk disk;
    disk.write_project();
    disk.page(QStringLiteral("PA"), 80, 60, QStringLiteral("A"));
    write_bmp(disk.file(QStringLiteral("P_1.BMP")), 80, 60);
    const QString applet = path_join(local.path(), QStringLiteral("RVP_Java"));
    QDir().mkpath(applet);
    make_file(applet, QStringLiteral("powered.gif"), "GIF89a");
    HtmlExportSettings s;
    s.source = disk.folder;
    s.destination = local.path();
    s.applet_folder = applet;
    HtmlExportRun exp;
    exp.start(s);
    exp.run_to_end();
    // The exported files serve below as the expected contents, so an incomplete export must stop
    // the test here.
    ASSERT_TRUE(exp.complete());

    for (int round = 0; round < 2; ++round) { // the second MKD gets 550 and the run goes on
        QElapsedTimer t;
        t.start();
        const WindowRun run =
            run_window(presets(exp.destination(), QStringLiteral("*.htm;*.png;*.xml;*.gif;*.jar"), QStringLiteral("HTTP")));
        // run_window has no time limit of its own. This check comes after it has returned, so it
        // reports a slow run but can't break off a hanging one.
        EXPECT_LT(t.elapsed(), 30000);
        ASSERT_TRUE(run.ended) << "round " << round;
        EXPECT_FALSE(run.stayed) << "round " << round << ": " << run.status.toStdString();
        EXPECT_FALSE(run.reference.isEmpty()); // blank reference: the newest confirmed file
        // One file for each of the types htm, xml, png and gif. They are looked for under HTTP/,
        // so a file that landed in the server's root would not count.
        for (const char* name : {"index.htm", "PA1.xml", "P1.PNG", "powered.gif"}) {
            const QString n = QString::fromLatin1(name);
            EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("HTTP/") + n)), read_bytes(path_join(exp.destination(), n)))
                << name << " round " << round;
        }
    }
    EXPECT_TRUE(server.log().contains(QStringLiteral("MKD")));
}

// The reference is 10:00. A at 9:59 is too old, B at exactly 10:00 and C at 10:01 are sent, and D
// at 11:00 is left out by the patterns although it is the newest.
TEST_F(AutoUploadTest, SmartRuleSendsFilesAtOrAfterTheReference)
{
    const QDate d(2024, 5, 1);
    make_file(local.path(), QStringLiteral("A.BMP"), "a", QDateTime(d, QTime(9, 59)));
    make_file(local.path(), QStringLiteral("B.BMP"), "b", QDateTime(d, QTime(10, 0)));
    make_file(local.path(), QStringLiteral("C.DAT"), "c", QDateTime(d, QTime(10, 1)));
    make_file(local.path(), QStringLiteral("D.TXT"), "d", QDateTime(d, QTime(11, 0))); // no pattern matches
    // The patterns "*.bmp" and "*.dat" are in lower case and the files in upper case, so this also
    // checks that matching ignores case.
    AutoUpload up(presets(local.path(), QStringLiteral("*.bmp;*.RVP;*.dat"), {}, QStringLiteral("2024-05-01/10:00")),
                  server.user(), server.password());
    ASSERT_TRUE(run(up));
    // files() holds what the patterns matched, before the dates are looked at: A is in the list
    // and still must not reach the server.
    EXPECT_EQ(up.files(), (QStringList{QStringLiteral("A.BMP"), QStringLiteral("B.BMP"), QStringLiteral("C.DAT")}));
    EXPECT_FALSE(QFileInfo::exists(path_join(server.root(), QStringLiteral("A.BMP"))));
    EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("B.BMP"))), QByteArray("b"));
    EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("C.DAT"))), QByteArray("c"));
    // The new reference is the time of C, the newest file sent. D doesn't raise it to 11:00.
    EXPECT_EQ(up.new_reference(), QStringLiteral("2024-05-01/10:01"));

    // A file at the reference alone is sent but gives no new reference.
    QFile::remove(path_join(local.path(), QStringLiteral("C.DAT")));
    AutoUpload again(presets(local.path(), QStringLiteral("*.BMP"), {}, QStringLiteral("2024-05-01/10:00")), server.user(),
                     server.password());
    ASSERT_TRUE(run(again));
    // Only B gives a result; A still matches the pattern but is older than the reference.
    EXPECT_EQ(again.batch().results().size(), 1);
    EXPECT_EQ(again.new_reference(), QString());
}

// No reference is set, so all three files are due whatever their times.
TEST_F(AutoUploadTest, RefusedStoreSkipsThatFileAndTheReferenceIgnoresIt)
{
    const QDate d(2024, 5, 1);
    make_file(local.path(), QStringLiteral("A.png"), "a", QDateTime(d, QTime(10, 0)));
    make_file(local.path(), QStringLiteral("B.png"), "b", QDateTime(d, QTime(12, 0))); // the newest, refused
    make_file(local.path(), QStringLiteral("C.png"), "c", QDateTime(d, QTime(10, 1)));
    // A folder with the file's name on the server makes it refuse to store B.png, while the files
    // before and after it can still go through.
    QDir(server.root()).mkdir(QStringLiteral("B.png"));
    AutoUpload up(presets(local.path(), QStringLiteral("*.png")), server.user(), server.password());
    ASSERT_TRUE(run(up));
    ASSERT_EQ(up.batch().results().size(), 3);
    // Results follow the order of the files, so index 1 is B.png.
    EXPECT_FALSE(up.batch().results()[1].ok());
    EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("A.png"))), QByteArray("a"));
    EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("C.png"))), QByteArray("c"));
    // The reference comes from C at 10:01, not from the refused B at 12:00. With 12:00, a B.png
    // saved again at 11:00 would be passed over; with 10:01, B is still due in the next run.
    EXPECT_EQ(up.new_reference(), QStringLiteral("2024-05-01/10:01"));
}

TEST_F(AutoUploadTest, WrongPasswordAndClosedPortSendNothing)
{
    make_file(local.path(), QStringLiteral("A.BMP"), "a");
    const ClosedTcpPort closed; // nobody listens there
    const quint16 closed_port = closed.port();
    ASSERT_NE(closed_port, 0);
    // Each case spoils one thing only: the first has the right port and a wrong password, the
    // second the right password and a closed port.
    const struct {
        const char* what;
        QString password;
        quint16 port;
    } cases[] = {{"wrong password", QStringLiteral("wrong"), server.port()}, {"closed port", server.password(), closed_port}};
    for (const auto& c : cases) {
        FtpUploadPresets p = presets(local.path(), QStringLiteral("*.BMP"));
        p.FTP_Remote_PORT = QString::number(c.port);
        AutoUpload up(p, server.user(), c.password);
        // A failed login or connection must still end in done, or the unattended run would wait
        // here until the time limit.
        ASSERT_TRUE(run(up)) << c.what;
        EXPECT_TRUE(up.finished()) << c.what;
        // No results means that no file was even tried, which is more than no file having arrived.
        EXPECT_TRUE(up.batch().results().isEmpty()) << c.what;
        EXPECT_EQ(up.new_reference(), QString()) << c.what;
        EXPECT_EQ(up.lamp(), AutoUpload::Lamp::Red) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(path_join(server.root(), QStringLiteral("A.BMP"))));
}

TEST_F(AutoUploadTest, CancelFinishesTheFileUnderWayAndStartsNoOther)
{
    // 4 * 1024 * 1024 is 4194304 bytes. The size is compared at the end, so a file cut short by
    // the cancel would show.
    const QByteArray big(4 * 1024 * 1024, 'x');
    make_file(local.path(), QStringLiteral("A.DAT"), big);
    make_file(local.path(), QStringLiteral("B.DAT"), "b");
    AutoUpload up(presets(local.path(), QStringLiteral("*.DAT")), server.user(), server.password());
    // Cancels from within the signal that the first file has started, so the request falls in the
    // middle of the batch and not before or after it.
    QObject::connect(&up.batch(), &FtpBatchUpload::file_started, &up, [&up](int index) {
        if (index == 0)
            up.cancel();
    });
    ASSERT_TRUE(run(up));
    EXPECT_TRUE(up.cancelled());
    // A has its result and B has none: B was never started, rather than started and failed.
    ASSERT_EQ(up.batch().results().size(), 1);
    EXPECT_TRUE(up.batch().results()[0].ok());
    EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("A.DAT"))).size(), big.size());
    EXPECT_FALSE(QFileInfo::exists(path_join(server.root(), QStringLiteral("B.DAT"))));
    // A arrived, yet a cancelled run gives no new reference. One taken from A could make a later
    // run pass over files that the cancel kept back.
    EXPECT_EQ(up.new_reference(), QString());
}

// The upload window closes by itself only when every file arrived; otherwise it stays and says
// that the transfer failed and which files did not arrive, until "ok".
class UploadFailureSaid : public AutoUploadTest {};

TEST_F(UploadFailureSaid, TheWindowClosesOnSuccessAndNamesTheFilesThatDidNotArrive)
{
    make_file(local.path(), QStringLiteral("A.png"), "a");
    make_file(local.path(), QStringLiteral("index.htm"), "<html>");
    const ClosedTcpPort closed; // nobody listens there
    const quint16 closed_port = closed.port();
    ASSERT_NE(closed_port, 0);
    // The text parts are looked for one by one in the window's status. With the port closed both
    // files are missing, so both names must appear, joined by a comma.
    const struct {
        const char* what;
        bool refuse_index; // a folder of that name on the server refuses the file
        quint16 port;      // 0: the server's
        bool stays;
        QStringList said;
    } cases[] = {
        {"all arrive", false, 0, false, {}},
        {"one refused", true, 0, true, {QStringLiteral("fehlgeschlagen"), QStringLiteral("index.htm")}},
        {"port refused", false, closed_port, true,
         {QStringLiteral("fehlgeschlagen"), QStringLiteral("nicht möglich"), QStringLiteral("A.png, index.htm")}},
    };
    for (const auto& c : cases) {
        QDir root(server.root());
        // Clears what the case before left on the server. The index.htm stored by the first case
        // would otherwise stop the second from making a folder of that name. rmdir is enough,
        // because that folder stays empty.
        for (const QString& n : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFileInfo(root.filePath(n)).isDir() ? (void)root.rmdir(n) : (void)root.remove(n);
        if (c.refuse_index)
            QDir(server.root()).mkdir(QStringLiteral("index.htm"));
        FtpUploadPresets p = presets(local.path(), QStringLiteral("*.htm;*.png"));
        if (c.port)
            p.FTP_Remote_PORT = QString::number(c.port);
        const WindowRun run = run_window(p);
        ASSERT_TRUE(run.ended) << c.what;
        EXPECT_EQ(run.stayed, c.stays) << c.what;
        for (const QString& part : c.said)
            EXPECT_TRUE(run.status.contains(part)) << c.what << ": " << run.status.toStdString();
        // The contents are compared only where everything should arrive; in the other cases
        // index.htm is refused or never sent.
        if (!c.stays) {
            EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("index.htm"))), QByteArray("<html>"));
        }
    }
}

} // namespace
} // namespace kvl::test

namespace kvl::test {
namespace {

// The export folder may hold links to files outside it (a received project): the upload sends
// regular files only and says which links it left.
class HostileUpload : public AutoUploadTest {};

TEST_F(HostileUpload, LinksInTheFolderAreNeverSentAndAreNamed)
{
    QTemporaryDir outside;
    make_file(outside.path(), QStringLiteral("secret.txt"), "outside the folder");
    make_file(local.path(), QStringLiteral("index.htm"), "start");
    // Both link names match the upload patterns, so a check of the names alone would let them
    // through.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), local.filePath(QStringLiteral("PA9.xml"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), local.filePath(QStringLiteral("a.png"))));
    const auto script = std::make_shared<ScriptedResponder>();
    // The expected order puts a.png before PA9.xml, so the names are sorted without regard to
    // case; by character code the capital P would come first.
    script->expect_message(QStringLiteral("nicht übertragen (symbolische Verweise): a.png, PA9.xml"));
    ScopedResponder responder(script);
    QString status;
    const WindowRun run = run_window(presets(local.path(), QStringLiteral("*.htm;*.png;*.xml")), [&](FTP_Dummy& w) {
        // Caught while the run goes on, since a later status may replace this text before the
        // window closes.
        QObject::connect(&w.machine(), &AutoUpload::status_changed, &w, [&](const QString& t) {
            if (t.contains(QStringLiteral("Verweise")))
                status = t;
        });
    });
    ASSERT_TRUE(run.ended);
    // Links that were left out don't count as a failure: the window closes by itself as after a
    // full upload.
    EXPECT_FALSE(run.stayed) << run.status.toStdString();
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("a.png, PA9.xml"))) << status.toStdString();
    EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("index.htm"))), QByteArray("start"));
    const QStringList sent = QDir(server.root()).entryList(QDir::Files);
    EXPECT_EQ(sent, QStringList{QStringLiteral("index.htm")});
    // Asks the listing directly with a pattern that takes in everything, to show that links are
    // kept apart there and not only during the upload.
    const ProjectFiles listed = list_project_files(local.path(), QStringLiteral("*.*"));
    EXPECT_EQ(listed.files, QStringList{QStringLiteral("index.htm")});
    EXPECT_EQ(listed.links, (QStringList{QStringLiteral("a.png"), QStringLiteral("PA9.xml")}));
}

} // namespace
} // namespace kvl::test

namespace kvl::test {
namespace {

// A file that becomes a link after the listing is not sent either, whenever it changes: while
// the login runs it is named with the links, while an earlier file goes it is a file that did not
// arrive. What the link leads to never reaches the server.
class ExportGuardsUpload : public AutoUploadTest {};

// Both cases swap late.png for a link to a file outside the folder, once before the batch starts
// and once while index.htm is being sent. The outcome on the server is the same, but the run
// reports it differently.
TEST_F(ExportGuardsUpload, AFileReplacedByALinkAfterTheListingIsNotSent)
{
    enum class When { Login, FirstFile };
    const struct {
        const char* what;
        When when;
    } cases[] = {{"during the login", When::Login}, {"while the first file goes", When::FirstFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir root(server.root());
        for (const QString& n : root.entryList(QDir::Files))
            root.remove(n);
        QTemporaryDir outside;
        const QByteArray secret("outside the folder");
        make_file(outside.path(), QStringLiteral("secret.txt"), secret);
        // New for each case, because the swap leaves late.png behind as a link.
        QTemporaryDir folder;
        make_file(folder.path(), QStringLiteral("index.htm"), "start");
        make_file(folder.path(), QStringLiteral("late.png"), "picture");
        AutoUpload up(presets(folder.path(), QStringLiteral("*.htm;*.png")), server.user(), server.password());
        bool replaced = false;
        const auto replace = [&] {
            // The signal may come more than once, but the swap must happen once. The flag turns
            // true only when both the removal and the new link worked.
            if (replaced)
                return;
            replaced = QFile::remove(folder.filePath(QStringLiteral("late.png"))) &&
                       QFile::link(outside.filePath(QStringLiteral("secret.txt")), folder.filePath(QStringLiteral("late.png")));
        };
        // Declared after up and replace, so the connection is cut before the objects its handlers
        // use are destroyed.
        const ScopedConnection swap =
            c.when == When::Login
                ? QObject::connect(&up.session(), &FtpSession::control_connected, &up, replace)
                : QObject::connect(&up.batch(), &FtpBatchUpload::file_started, &up, [&](int index) {
                      if (index == 0)
                          replace();
                  });
        ASSERT_TRUE(run(up));
        // Without this check the test could pass although the file had never been swapped.
        ASSERT_TRUE(replaced);
        // In both cases late.png was still a regular file when the folder was listed, so it stays
        // in files() even though it is not sent.
        EXPECT_EQ(up.files(), (QStringList{QStringLiteral("index.htm"), QStringLiteral("late.png")}));
        EXPECT_EQ(read_bytes(path_join(server.root(), QStringLiteral("index.htm"))), QByteArray("start"));
        EXPECT_EQ(root.entryList(QDir::Files), QStringList{QStringLiteral("index.htm")});
        // Found before the batch starts, the link is moved to the listing's links and the run
        // succeeds. Found in the middle of the batch, it is a file that was due and didn't arrive,
        // so the run fails and names it as unsent.
        if (c.when == When::Login) {
            EXPECT_EQ(up.listing().links, QStringList{QStringLiteral("late.png")});
            EXPECT_FALSE(up.failed()) << up.failure_text().toStdString();
        } else {
            EXPECT_TRUE(up.failed());
            EXPECT_EQ(up.unsent_files(), QStringList{QStringLiteral("late.png")});
        }
    }
}

} // namespace
} // namespace kvl::test

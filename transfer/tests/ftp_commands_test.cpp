#include "ftp_test_support.h"
#include "common/project_files.h"
#include "common/ui/prompt.h"
#include "transfer/smart_marker.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_smart_marker_form.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using namespace kvl::test;

namespace {

// The FTP window as the commands see it: every call recorded, marks and names scripted.
class RecordingPanes : public FtpPaneHost {
public:
    QWidget* prompt_parent() override { return nullptr; }
    void set_caption(const QString& c) override { caption = c; }
    void set_outer_split(int p) override { split = p; }
    void set_transfer_buttons_enabled(bool e) override { transfer_enabled = e; }
    void show_progress(qint64 value, qint64 maximum, const QString& label) override
    {
        progress_labels << label;
        // Checked on each call, so a transfer that reports more than its total fails the running
        // test at once.
        EXPECT_LE(value, maximum);
    }
    void show_log(const QString& text) override { log = text; }
    bool kvl_option() const override { return kvl; }
    void set_smart_marker_enabled(bool e) override { smart_enabled = e; }
    QString ask_name(const QString& preview) override
    {
        previews << preview;
        // Answers come off the front of the list, one per question. With none left the answer is a
        // null string, like a prompt left without a name.
        return names.isEmpty() ? QString() : names.takeFirst();
    }

    void show_server_listing(FtpListing l) override
    {
        server = l;
        // Marks hold row numbers of the old listing, so they go when the rows are replaced.
        server_marks.clear();
        // Counts only listings shown, not the emptying of the pane, so a test can prove that a
        // command brought no new listing.
        ++listings;
    }
    void empty_server_pane() override
    {
        server = {};
        server_marks.clear();
    }
    QList<FtpMarkedRow> server_marked_rows() const override { return server_marks; }
    void unmark_server_row(int row) override { erase_row(server_marks, row); }
    void clear_server_marks() override { server_marks.clear(); }
    QString context_name() const override { return ctx_name; }
    QString context_folder() const override { return ctx_folder; }
    void set_server_folder(const QString& path) override
    {
        server_folder = path;
        // The history keeps each path once, in the order of the first visit; returning to a folder
        // adds nothing.
        if (!history.contains(path)) history << path;
    }
    void clear_server_history() override { history.clear(); }

    QString local_folder() const override { return folder; }
    // The same folder is given for both arguments, so the target is worked out from the folder the
    // test set.
    Result<QString> local_target_folder() const override { return resolve_user_folder(folder, folder); }
    QList<FtpMarkedRow> local_marked_rows() const override { return local_marks; }
    void unmark_local_row(int row) override { erase_row(local_marks, row); }
    void refill_local_pane() override { ++local_refills; }
    QStringList local_date_cells() const override { return dates; }
    void unmark_local_pane() override
    {
        local_marks.clear();
        // Also forgets the rows marked through mark_local_row, so after a marking run the list
        // holds that run's rows alone.
        marked_local.clear();
    }
    void mark_local_row(int row) override { marked_local << row; }
    void scroll_local_to(int row) override { scrolled_to = row; }

    // Marks server rows by name, in the order given.
    void mark_server(const QStringList& wanted)
    {
        server_marks.clear();
        // The outer loop runs over the wanted names, which gives the marks the caller's order and
        // not the listing's. A name that is not listed adds no mark.
        for (const QString& name : wanted)
            for (int i = 0; i < server.rows.size(); ++i)
                if (server.rows[i].name == name) {
                    const FtpRow& r = server.rows[i];
                    // Row numbers start at 1, so rows[0] is marked as row 1. The search uses the
                    // bare name, but the mark carries the cell text, which for a folder is in
                    // brackets: "alt" is found and "[alt]" is handed over.
                    server_marks.append({i + 1, r.name_cell, r.date_cell, r.size_cell, r.kind == FtpRow::Kind::Folder});
                }
    }
    // Marks local files (rows numbered in the order given).
    void mark_local(const QStringList& wanted)
    {
        local_marks.clear();
        int row = 0;
        for (const QString& name : wanted) {
            const QFileInfo fi(QDir(folder).filePath(name));
            // Date and size are read from the disk now, so a test must write the file and set its
            // time before it marks it. The folder flag comes from the disk too.
            local_marks.append({++row, name, ftp_date_text(fi.lastModified()), QString::number(fi.size()) + "  ", fi.isDir()});
        }
    }
    QStringList server_names() const
    {
        QStringList n;
        for (const FtpRow& r : server.rows)
            if (r.kind != FtpRow::Kind::Up) n << r.name_cell;
        // Sorted by character code, so the server's order does not matter. "[" comes after the
        // capitals and before the small letters: "VARI.DAT" stands before "[X.DAT]".
        n.sort();
        return n;
    }

    QString caption, log, folder, ctx_name, ctx_folder, server_folder;
    // -1 means that no command has set the split or scrolled yet.
    int split = -1, listings = 0, local_refills = 0, scrolled_to = -1;
    bool transfer_enabled = true, kvl = false, smart_enabled = false;
    QStringList progress_labels, names, previews, history, dates;
    FtpListing server;
    QList<FtpMarkedRow> server_marks, local_marks;
    QList<int> marked_local;

private:
    static void erase_row(QList<FtpMarkedRow>& rows, int row)
    {
        // Compares the stored row number, not the list position, so the remaining marks keep their
        // numbers while a command unmarks one row after another.
        rows.removeIf([row](const FtpMarkedRow& r) { return r.row == row; });
    }
};

// Owns the panes, the commands and a temporary local folder for one test. Tests that reach the
// server call connect_to_target() first; the member work stays empty in the others.
class FtpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(local.isValid());
        panes.folder = local.path();
        // Connected before any command runs, as run() relies on each end being counted.
        QObject::connect(&commands, &FtpCommands::command_finished, [this] { ++finished; });
    }

    void TearDown() override
    {
        // An empty name means that no folder was made on the server, so no login is needed.
        if (work.isEmpty()) return;
        // The test's folder goes, also when the test ended offline.
        FtpSession s;
        // A session of its own is used because the test may have left its own one offline or in
        // another folder. If this login fails, the clean-up is given up without failing the test.
        if (!run_op([&](auto cb) { s.login(target.host(), target.port(), target.user(), target.password(), nullptr, cb); }).ok())
            return;
        // The name in work is relative to the target's folder, so that folder has to be entered
        // before the removal.
        run_op([&](auto cb) { s.cwd(target.folder(), nullptr, cb); });
        remove_server_tree(s, work);
        run_op([&](auto cb) { s.quit(nullptr, cb); });
    }

    // Runs a command and waits until it has ended.
    void run(const std::function<void()>& command)
    {
        // Taken before the start, so a command that ends inside the call is counted as well. A
        // command that never reports its end fails here after 20 seconds.
        const int before = finished;
        command();
        ASSERT_TRUE(wait_until([&] { return finished > before; }, 20000)) << "the command did not end";
    }

    // Connects to the test server and enters a folder of the test's own.
    void connect_to_target()
    {
        QString why;
        ASSERT_TRUE(target.start(&why)) << why.toStdString();
        run([&] { commands.connect_to_server(target.host(), QString::number(target.port()), target.user(), target.password()); });
        ASSERT_TRUE(commands.session().logged_in()) << panes.log.toStdString();
        FtpSession& s = commands.session();
        // Eight hex digits padded with zeros, so 0x1a2b gives "kvl-cmd-00001a2b"; the random part
        // keeps runs on the same server apart. Set before the folder is made, so TearDown also
        // cleans up when a later step fails.
        work = QStringLiteral("kvl-cmd-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        ASSERT_TRUE(run_op([&](auto cb) { s.cwd(target.folder(), nullptr, cb); }).ok());
        ASSERT_TRUE(run_op([&](auto cb) { s.mkd(work, nullptr, cb); }).ok());
        // The steps before went straight to the session and left the panes untouched. Entering
        // through the command is what fills the server pane and its folder.
        run([&] { commands.go_to_server_folder(work); });
        ASSERT_TRUE(panes.server_folder.endsWith(work));
    }

    QString local_file(const QString& name, const QByteArray& bytes, const QDateTime& modified = {})
    {
        const QString path = local.filePath(name);
        EXPECT_TRUE(write_file_bytes(path, bytes));
        // Set after the writing, which would itself change the time. Without a valid date the file
        // keeps the time at which it was written.
        if (modified.isValid()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        return path;
    }

    FtpTestTarget target;
    QTemporaryDir local;
    RecordingPanes panes;
    // Declared after the panes it refers to, so it is built after them and destroyed before them.
    FtpCommands commands{panes};
    int finished = 0;
    QString work;
};

} // namespace

TEST_F(FtpCommandsTest, ConnectAndDisconnect)
{
    commands.FTP_Splitt_Value = 9;
    connect_to_target();
    EXPECT_EQ(panes.caption, QStringLiteral("FTP Terminal (%1 : %2)").arg(target.host()).arg(target.port()));
    EXPECT_EQ(panes.split, 48);
    EXPECT_GE(panes.history.size(), 2); // the login folder, then the test's own
    EXPECT_TRUE(panes.log.contains(QStringLiteral("Connecting...")));
    EXPECT_FALSE(panes.log.contains(target.password()));
    EXPECT_TRUE(panes.server.rows.isEmpty());

    // The new folder is empty and the buttons start enabled, so both are first set to the
    // opposite. Only then do the checks below prove that disconnecting resets them.
    panes.transfer_enabled = false;
    panes.server.rows.append(FtpRow());
    run([&] { commands.disconnect_from_server(); });
    EXPECT_EQ(panes.caption, QStringLiteral("FTP Terminal (offline)"));
    EXPECT_TRUE(panes.server.rows.isEmpty());
    EXPECT_TRUE(panes.history.isEmpty());
    EXPECT_TRUE(panes.transfer_enabled);
    EXPECT_EQ(panes.split, 48); // 9 is too small
    EXPECT_EQ(commands.session().control_state(), QAbstractSocket::UnconnectedState);

    // Offline, the server commands do nothing.
    const int listings = panes.listings;
    // Called without run(), since there is no end to wait for: the idle state and the unchanged
    // listing count are the proof.
    commands.refresh();
    commands.folder_up();
    EXPECT_FALSE(commands.running());
    EXPECT_EQ(panes.listings, listings);
}

TEST_F(FtpCommandsTest, WrongPasswordGoesOffline)
{
    QString why;
    ASSERT_TRUE(target.start(&why)) << why.toStdString();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("-Benutzername-  oder/und  -Passwort- falsch !!"));
    // The guard must be in place before the login, because the message appears while run() is
    // still waiting.
    ScopedResponder guard(script);
    commands.FTP_Splitt_Value = 30;
    run([&] { commands.connect_to_server(target.host(), QString::number(target.port()), target.user(), QStringLiteral("wrong")); });
    EXPECT_TRUE(script->all_used());
    EXPECT_EQ(script->seen().value(0).title, QStringLiteral("FTP-Login Fehler"));
    EXPECT_EQ(panes.caption, QStringLiteral("FTP Terminal (offline)"));
    // A split of 30 is taken as it is, where the 9 in ConnectAndDisconnect ended as 48.
    EXPECT_EQ(panes.split, 30);
    EXPECT_FALSE(commands.session().logged_in());
}

TEST_F(FtpCommandsTest, ServerFolderCommands)
{
    connect_to_target();
    FtpSession& s = commands.session();
    const QString inside = panes.server_folder;

    panes.names = {QStringLiteral("neu")};
    run([&] { commands.new_folder(); });
    // A new folder has no old name, so the prompt starts empty; the rename below offers the
    // present one.
    EXPECT_EQ(panes.previews, QStringList{QString()});
    EXPECT_EQ(panes.server_names(), QStringList{"[neu]"});

    panes.ctx_name = QStringLiteral("neu");
    // The blanks around the answer test the trimming: the folder ends up as "alt".
    panes.names = {QStringLiteral("  alt ")};
    run([&] { commands.rename_folder(); });
    EXPECT_EQ(panes.previews.last(), QStringLiteral("neu"));
    EXPECT_EQ(panes.server_names(), QStringList{"[alt]"});

    run([&] { commands.go_to_server_folder(QStringLiteral("alt")); });
    EXPECT_EQ(panes.server_folder, inside + QStringLiteral("/alt"));
    // Sent through the session, which is now inside "alt", so the file makes that folder non-empty
    // for the removal below.
    ASSERT_TRUE(run_op([&](auto cb) { s.FTP_STOR_File(local_file("in.txt", "x"), "in.txt", nullptr, cb); }).ok());
    run([&] { commands.folder_up(); });
    EXPECT_EQ(panes.server_folder, inside);
    EXPECT_EQ(panes.history.count(inside), 1);

    // A folder that is not empty stays, with the two-line message and no new listing.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Verzeichnis: [alt] wirklich löschen ?"), QMessageBox::Yes)
        .expect_message(QStringLiteral("Verzeichnis kann nicht gelöscht werden !\r\nVerzeichnis ist nicht leer !"))
        .expect_question(QStringLiteral("[alt]"), QMessageBox::No)
        .expect_question(QStringLiteral("[alt]"), QMessageBox::Yes);
    ScopedResponder guard(script);
    // The folder to remove is given as its cell text with brackets, while the rename took the bare
    // name.
    panes.ctx_folder = QStringLiteral("[alt]");
    const int listings = panes.listings;
    run([&] { commands.remove_folder(); });
    EXPECT_EQ(panes.listings, listings);
    commands.remove_folder(); // "No": nothing happens
    EXPECT_FALSE(commands.running());
    // With its only file gone the folder can be removed, so the third question, answered with Yes,
    // succeeds.
    ASSERT_TRUE(run_op([&](auto cb) { s.dele(QStringLiteral("alt/in.txt"), nullptr, cb); }).ok());
    run([&] { commands.remove_folder(); });
    EXPECT_TRUE(panes.server_names().isEmpty());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

TEST_F(FtpCommandsTest, RenameAndDeleteMarkedFiles)
{
    connect_to_target();
    FtpSession& s = commands.session();
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(run_op([&](auto cb) { s.FTP_STOR_File(local_file(n, n), n, nullptr, cb); }).ok());
    // The uploads bypassed the commands, so the pane knows the three files only after a new
    // listing.
    run([&] { commands.refresh(); });
    EXPECT_EQ(panes.server_names(), (QStringList{"a.txt", "b.txt", "c.txt"}));

    panes.ctx_name = QStringLiteral("c.txt");
    panes.names = {QStringLiteral("d.txt")};
    run([&] { commands.rename_file(); });
    EXPECT_EQ(panes.server_names(), (QStringList{"a.txt", "b.txt", "d.txt"}));

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Funktion abgebrochen: keine Datei markiert."))
        .expect_question(QStringLiteral("markierte Datei(en) löschen?"), QMessageBox::Yes);
    ScopedResponder guard(script);
    commands.delete_marked_files(); // nothing marked
    // Marked against the order of the listing, with b.txt between them left out: the deletion has
    // to follow the marks and spare the rest.
    panes.mark_server({QStringLiteral("d.txt"), QStringLiteral("a.txt")});
    run([&] { commands.delete_marked_files(); });
    EXPECT_EQ(panes.server_names(), QStringList{"b.txt"});
    EXPECT_TRUE(panes.server_marks.isEmpty());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// Uploads with the KVL names, the new smart reference, and the download back with the prefix.
TEST_F(FtpCommandsTest, UploadAndDownloadWithKvlNames)
{
    connect_to_target();
    FtpSession& s = commands.session();
    const QByteArray vari = random_bytes(3000);
    // Older than the reference of 2024-01-01/10:00, so this confirmed upload must not become the
    // new reference.
    local_file("12_VARI.DAT", vari, QDateTime(QDate(2023, 12, 31), QTime(9, 0)));
    local_file("12_LONGFILENAME1.MAC", random_bytes(1500), QDateTime(QDate(2024, 2, 3), QTime(11, 15)));
    local_file("12_LONGFILENAME2.MAC", "clash", QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    local_file("X.DAT", "refused", QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
    ASSERT_TRUE(run_op([&](auto cb) { s.mkd(QStringLiteral("X.DAT"), nullptr, cb); }).ok()); // STOR onto a folder fails

    panes.kvl = true;
    commands.FTP_File_Pattern = QStringLiteral("12_*");
    commands.FTP_SmartRefDateTime = QStringLiteral("2024-01-01/10:00");
    // With the names cut to 8.3, both long names become LONGFILE.MAC: the first is sent, the
    // second is refused as a clash. X.DAT has no prefix to lose and meets the folder of that name.
    panes.mark_local({"12_VARI.DAT", "12_LONGFILENAME1.MAC", "12_LONGFILENAME2.MAC", "X.DAT"});
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Dateiübertragung nicht zugelassen oder 8 zu 3 Konventionsfehler !"));
    ScopedResponder guard(script);
    run([&] { commands.upload_marked(); });
    ASSERT_TRUE(script->all_used());
    const QString failures = script->seen()[0].text;
    EXPECT_TRUE(failures.contains(QStringLiteral("12_LONGFILENAME2.MAC -> LONGFILE.MAC = 12_LONGFILENAME1.MAC"))) << failures.toStdString();
    // Only the leading 5 is compared, as servers differ in the code they give for this refusal.
    EXPECT_TRUE(failures.contains(QStringLiteral("X.DAT: 5"))) << failures.toStdString();
    EXPECT_FALSE(failures.contains(QStringLiteral("VARI.DAT")));

    EXPECT_EQ(panes.server_names(), (QStringList{"LONGFILE.MAC", "VARI.DAT", "[X.DAT]"}));
    // Confirmed rows are unmarked, refused ones stay marked; only confirmed dates count.
    ASSERT_EQ(panes.local_marks.size(), 2);
    EXPECT_EQ(panes.local_marks[0].name_cell, QStringLiteral("12_LONGFILENAME2.MAC"));
    // The refused files are newer, 2024-03-01 and 2025-01-01. Taking either date would let the
    // next marking pass over files that never arrived.
    EXPECT_EQ(commands.FTP_SmartNewRefDataTime, QStringLiteral("2024-02-03/11:15"));
    EXPECT_TRUE(panes.transfer_enabled);
    EXPECT_TRUE(panes.progress_labels.contains(QStringLiteral("Status= 3000 / 3000")));

    // Removed first, so the file compared below can only come from the download, which puts "12_"
    // back in front of VARI.DAT.
    ASSERT_TRUE(QFile::remove(local.filePath("12_VARI.DAT")));
    panes.mark_server({QStringLiteral("VARI.DAT")});
    const int refills = panes.local_refills;
    run([&] { commands.download_marked(); });
    EXPECT_EQ(sha256(read_file_bytes(local.filePath("12_VARI.DAT"))), sha256(vari));
    EXPECT_EQ(panes.local_refills, refills + 1);
    EXPECT_TRUE(panes.server_marks.isEmpty());
    EXPECT_TRUE(panes.transfer_enabled);
}

TEST_F(FtpCommandsTest, NothingToTransfer)
{
    connect_to_target();
    QDir(local.path()).mkdir(QStringLiteral("sub"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Bitte erst eine Datei auswählen"))
        .expect_message(QStringLiteral("Bitte erst eine Datei auswählen"))
        .expect_message(QStringLiteral("Bitte erst eine Datei auswählen"));
    ScopedResponder guard(script);
    commands.upload_marked(); // nothing marked
    local_file("a.dat", "a");
    // a.dat alone could be sent; the folder beside it is what makes the command refuse the whole
    // selection.
    panes.mark_local({"a.dat", "sub"}); // a folder among the marks
    commands.upload_marked();
    panes.server_marks = {{1, QStringLiteral("[dir]"), {}, {}, true}};
    commands.download_marked();
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_TRUE(panes.transfer_enabled);
    // Nothing was confirmed, so no new reference date may appear.
    EXPECT_EQ(commands.FTP_SmartNewRefDataTime, QString());
}

TEST_F(FtpCommandsTest, SmartMarker)
{
    panes.dates = {"", "2012-03-07/14:04", "2012-03-07/14:05", "", "2013-01-01/00:00"};
    commands.FTP_SmartRefDateTime = QStringLiteral("2012-03-07/14:05");
    EXPECT_TRUE(commands.smart_marker_enabled_at_load());
    EXPECT_EQ(commands.smart_marker_tooltip(), QStringLiteral("Ref= 2012-03-07/14:05"));
    panes.local_marks = {{9, QStringLiteral("old"), {}, {}, false}};
    commands.mark_by_date();
    EXPECT_TRUE(panes.local_marks.isEmpty()); // earlier marks replaced
    // Cells count from row 1 and empty ones are passed over. Against 14:05, row 2 with 14:04 is
    // too old, row 3 is equal and counts, and row 5 is later. The view then goes to the last
    // marked row.
    EXPECT_EQ(panes.marked_local, (QList<int>{3, 5}));
    EXPECT_EQ(panes.scrolled_to, 5);

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral(
        "Smart-Marker hat keine Datei(en) zum Markieren gefunden !!\r\n\r\n(Vergleichsreferenz= Datei- Datum/Uhrzeit)"));
    ScopedResponder guard(script);
    // Later than every cell, so nothing matches; the message comes and the rows marked before are
    // gone.
    commands.FTP_SmartRefDateTime = QStringLiteral("2099-01-01/00:00");
    commands.mark_by_date();
    EXPECT_TRUE(panes.marked_local.isEmpty());
    EXPECT_TRUE(script->all_used());

    // A reference of blanks counts as none.
    commands.FTP_SmartRefDateTime = QStringLiteral("  ");
    EXPECT_FALSE(commands.smart_marker_enabled_at_load());
    // Registered before the call, because the form is modal and edit_smart_reference() returns
    // only after it has closed.
    on_next_modal<FTP_SmartMarkerForm>([](FTP_SmartMarkerForm* d) {
        d->year_field()->setText(QStringLiteral("2020"));
        // The lists count from 0 but months and days from 1: index 4 is "05" and index 0 is "01",
        // while hour 23 and minute 59 equal their index.
        d->month_list()->setCurrentIndex(4);
        d->day_list()->setCurrentIndex(0);
        d->hour_list()->setCurrentIndex(23);
        d->minute_list()->setCurrentIndex(59);
        d->ok_button()->click();
    });
    commands.edit_smart_reference();
    EXPECT_EQ(commands.FTP_SmartRefDateTime, QStringLiteral("2020-05-01/23:59"));
    EXPECT_TRUE(panes.smart_enabled);

    on_next_modal<FTP_SmartMarkerForm>([](FTP_SmartMarkerForm* d) {
        // A changed year followed by Cancel shows that the form's fields reach the reference only
        // through OK.
        d->year_field()->setText(QStringLiteral("1999"));
        d->cancel_button()->click();
    });
    commands.edit_smart_reference();
    EXPECT_EQ(commands.FTP_SmartRefDateTime, QStringLiteral("2020-05-01/23:59"));
}

// A listed "../../x" never becomes a local path; "Trennen" ends a listing under way.
TEST_F(FtpCommandsTest, HostileListingAndDisconnectDuringAListing)
{
    FtpStandIn server;
    ASSERT_TRUE(server.listen());
    bool hang = false;
    server.on_line = [&hang](FtpStandIn& s, const QByteArray& line) {
        if (line == "PASV") s.answer_pasv();
        if (line == "PWD") s.reply("257 \"/\"\r\n");
        // Only the 150 is sent, with no data and no final reply, so the listing stays under way
        // until something ends it.
        if (line == "LIST" && hang) return s.reply("150 coming\r\n");
        if (line == "LIST") {
            s.reply("150 coming\r\n");
            s.when_data([&s](QTcpSocket* d) {
                d->write("-rw-r--r-- 1 u g 7 Jan 05 12:30 ../../x\r\n-rw-r--r-- 1 u g 7 Jan 05 12:30 ..\r\n");
                d->disconnectFromHost();
                // The 226 waits until the data connection has closed, so the listing is complete
                // when it is confirmed.
                QObject::connect(d, &QTcpSocket::disconnected, &s, [&s] { s.reply("226 done\r\n"); });
            });
        }
        if (line.startsWith("RETR")) ADD_FAILURE() << "RETR sent for an unsafe name";
    };
    QTemporaryDir outer;
    // Two levels deep on purpose: from a/b the name "../../x" would land in the outer temporary
    // folder, where the checks below can look for it.
    const QString inner = outer.filePath(QStringLiteral("a/b"));
    ASSERT_TRUE(QDir().mkpath(inner));
    panes.folder = inner;
    run([&] { commands.connect_to_server(QStringLiteral("127.0.0.1"), QString::number(server.port()), "u", "p"); });
    ASSERT_EQ(panes.server.rows.size(), 2);

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("../../x"));
    ScopedResponder guard(script);
    panes.mark_server({QStringLiteral("../../x"), QStringLiteral("..")});
    run([&] { commands.download_marked(); });
    EXPECT_TRUE(script->all_used());
    EXPECT_TRUE(QDir(inner).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(outer.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(outer.filePath(QStringLiteral("a/x"))));

    hang = true;
    panes.transfer_enabled = false;
    commands.refresh();
    // One LIST came from connecting and the second from refresh(). Waiting for it makes sure that
    // the disconnect meets a listing in progress and not one still to be sent.
    ASSERT_TRUE(wait_until([&] { return server.lines.count("LIST") == 2; }));
    run([&] { commands.disconnect_from_server(); });
    EXPECT_EQ(panes.caption, QStringLiteral("FTP Terminal (offline)"));
    EXPECT_TRUE(panes.server.rows.isEmpty());
    EXPECT_TRUE(panes.transfer_enabled);
    // The open listing must not leave the commands busy, or they could not be used after the next
    // login.
    EXPECT_FALSE(commands.running());
}

// The firmware update: information files, the device check and the update against a
// controller stand-in on TCP, and the window's folder, box and cancel.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "transfer/firmware_update.h"
#include "transfer/tests/controller_stand_in.h"
#include "transfer/ui/firmware_update_window.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::LinkRig;
using kvl::test::wait_until;

namespace {

// The default version 1.10 is newer than the fixture's 1.9 only when the parts are compared as
// numbers (10 > 9); compared as text or as a decimal it would be older. The tests that expect an
// update to be offered depend on this.
QByteArray info_file(const char* version = "1.10", const char* file = "kvc1.bin")
{
    return QByteArray("[INFOS]\r\nKENNUNG=Kavelo-Firmware-File\r\nTARGET_DEV_ID=KVLC1\r\nVERSION=") + version +
           "\r\nFILE_NAME=" + file + "\r\nDEST_NAME=/fw/kvc1.bin\r\nDESCRIPTION=Neue Uhrzeit-Funktionen\r\n";
}

// A folder with an information file and a 250-byte firmware, a stand-in controller 12
// running version 1.9 of KVLC1, and the update's model.
struct FirmwareFixture {
    // Members are destroyed in reverse order, so the model goes first, then the rig with its link,
    // and the folder last. Keep m below rig, since the model is built on the rig's link.
    QTemporaryDir folder;
    LinkRig rig{LinkRig::Kind::Tcp};
    QByteArray version_answer = "[12] Version=KVLC1 S1.9 \r\n";
    QByteArray hallo_answer = "[12] HALLO BACK\r\n";
    // Gets the running number of the FTP_APPEND line, starting at 1. Repeated blocks and later
    // retries count too, as the counter is not reset within a fixture.
    std::function<QByteArray(int)> append_answer = [](int) { return QByteArray("O\r\n"); };
    int appends = 0;
    std::unique_ptr<FirmwareUpdate> m;
    QStringList notices;
    QStringList labels;

    FirmwareFixture()
    {
        test::write_file_bytes(folder.filePath("KVC1.FWQ"), info_file());
        test::write_file_bytes(folder.filePath("kvc1.bin"), QByteArray(250, char(0xA5)));
        // The responder reads the answer members at each call, so a test can change them between
        // the check and the update without installing a new responder.
        rig.far().set_responder([this](const QByteArray& line) -> QByteArray {
            if (line == "HALLO")
                return hallo_answer;
            if (line.startsWith("GET VERSION["))
                return version_answer;
            if (line.startsWith("FTP_DEL"))
                return "O\r\n";
            if (line.startsWith("FTP_APPEND"))
                return append_answer(++appends);
            return {};
        });
        m = std::make_unique<FirmwareUpdate>(rig.link(), folder.path());
        // Lets a test decide when a tick happens; the give-up test below counts them and expects
        // an exact number.
        m->set_manual_ticks(true);
        QObject::connect(m.get(), &FirmwareUpdate::notice,
                         [this](const QString& t, const QString&, NoticeIcon) { notices << t; });
        // `changed` can fire without a new label, so repeats in a row are folded and labels holds
        // the sequence of distinct texts.
        QObject::connect(m.get(), &FirmwareUpdate::changed, [this] {
            if (labels.isEmpty() || labels.last() != m->process_label())
                labels << m->process_label();
        });
    }
    // Chooses the information file, types 12 and runs the check to its end.
    bool check(const QString& dev = QStringLiteral("12"))
    {
        m->choose_info_file("KVC1.FWQ");
        m->set_device_number(dev);
        m->Device_Checking();
        return rig.tick_until(*m, [&] { return m->step() == 0; });
    }
};

} // namespace

// Runs the whole good path: choosing the file, the check, an update whose first block is refused
// at first, and the restart.
TEST(MaintenanceFirmware, CheckAndUpdateWithARepeatedBlock)
{
    FirmwareFixture f;
    ASSERT_TRUE(f.rig.ok());
    EXPECT_EQ(fwq_files(f.folder.path()), QStringList{"KVC1.FWQ"});
    f.m->choose_info_file("KVC1.FWQ");
    EXPECT_TRUE(f.m->checking_enabled());
    EXPECT_FALSE(f.m->upload_enabled());
    EXPECT_EQ(f.m->info_label(), "Version = 1.10\nkvc1.bin\n\nNeue Uhrzeit-Funktionen\n");
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.m->upload_enabled());
    EXPECT_EQ(f.m->process_color(), LabelColor::Blue);
    EXPECT_EQ(f.m->process_label(), QString::fromUtf8("Firmware-Version kleiner als Updatedatei ==> Update kann jetzt "
                                                      "durchgeführt werden !!"));
    // The check greets the controller twice before it asks for the version, and the query carries
    // the device number in brackets.
    EXPECT_EQ(f.rig.far().lines(), (QList<QByteArray>{"HALLO", "HALLO", "GET VERSION[12]"}));
    EXPECT_TRUE(f.notices.isEmpty());

    // The first block is refused three times and taken the fourth.
    f.append_answer = [](int n) { return n <= 3 ? QByteArray("E\r\n") : QByteArray("[12] O\r\n"); };
    bool done = false;
    QObject::connect(f.m.get(), &FirmwareUpdate::update_done, [&] { done = true; });
    // Drops the labels of the check, so that the comparison at the end covers the transfer alone.
    f.labels.clear();
    f.m->Upload_Start();
    EXPECT_EQ(f.m->Update_TransferActive(), 1);
    EXPECT_EQ(f.m->close_caption(), "Abbrechen  (nur bei Stillstand)");
    // Nothing ticks the machine here although manual ticks are on, so the update has to advance on
    // the controller's answers.
    ASSERT_TRUE(wait_until([&] { return f.m->step() == 0; }));
    EXPECT_TRUE(done);
    EXPECT_EQ(f.notices, QStringList{"Update erfolgreich abgeschlossen !"});
    EXPECT_EQ(f.m->close_caption(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(f.m->Update_TransferActive(), 0);
    // After a success both buttons are off, so another update has to begin with choosing a file
    // again.
    EXPECT_FALSE(f.m->upload_enabled());
    EXPECT_FALSE(f.m->checking_enabled());
    // The 250 bytes go out as blocks of 100, 100 and 50. The first is sent four times (three
    // refusals, then accepted) and the others once each: 4 + 1 + 1 = 6 lines.
    const QList<QByteArray> appends = f.rig.far().lines_starting("FTP_APPEND");
    ASSERT_EQ(appends.size(), 6);
    // A repeat must be the same line byte for byte, with no shift to the next part of the file.
    EXPECT_EQ(appends[0], appends[3]);
    EXPECT_EQ(f.rig.far().lines_starting("FTP_DEL"), QList<QByteArray>{"FTP_DEL [12] NAME=/fw/kvc1.bin"});
    // Two hex digits per byte: 200 for each full block, 100 for the last 50 bytes.
    EXPECT_EQ(test::append_hex_lengths(appends), (QList<int>{200, 200, 200, 200, 200, 100}));
    // Progress counts accepted bytes: 100 of 250 is 40%, 200 of 250 is 80%. The three refusals add
    // no entry, as the label does not change until a block is taken.
    EXPECT_EQ(f.labels, (QStringList{QString::fromUtf8("Transfer wird gestartet !!"),
                                     QString::fromUtf8("Datenblock  100 von  250 übertragen  40%"),
                                     QString::fromUtf8("Datenblock  200 von  250 übertragen  80%"),
                                     QString::fromUtf8("Datenblock  250 von  250 übertragen  100%"),
                                     QString::fromUtf8("Transfer-Status beendet !!")}));

    f.m->restart_controller();
    f.m->close();
    // The REBOOT line is written by a later send tick, so the test settles before it looks at the
    // last line sent.
    ASSERT_TRUE(f.rig.settle());
    EXPECT_EQ(f.rig.sent().last(), "REBOOT [12]\r\n");
    EXPECT_TRUE(f.m->process_label().isEmpty());
}

// The limit of the repeats: three refusals of one block are tolerated, as the test above shows,
// and the fourth ends the update.
TEST(MaintenanceFirmware, FourRefusalsEndTheUpdateWithTheRetryWarning)
{
    FirmwareFixture f;
    ASSERT_TRUE(f.rig.ok());
    f.append_answer = [](int) { return QByteArray("E\r\n"); };
    ASSERT_TRUE(f.check());
    f.m->Upload_Start();
    ASSERT_TRUE(wait_until([&] { return f.m->step() == 0; }));
    // One first sending and three repeats of the same block; the later blocks are not tried.
    EXPECT_EQ(f.rig.far().lines_starting("FTP_APPEND").size(), 4);
    EXPECT_EQ(f.notices,
              (QStringList{"Update fehlerhaft abgebrochen !",
                           QString::fromUtf8("Achtung: Direkt Neuversuch durchführen; sonst keine Gerätefunktion "
                                             "garantiert !!!")}));
    EXPECT_TRUE(f.m->upload_enabled()); // the retry
    EXPECT_EQ(f.m->Update_TransferActive(), 0);
    EXPECT_FALSE(f.m->timer_on());

    // The retry starts afresh with FTP_DEL.
    f.append_answer = [](int) { return QByteArray("O\r\n"); };
    f.m->Upload_Start();
    ASSERT_TRUE(wait_until([&] { return f.m->step() == 0; }));
    // One FTP_DEL for each attempt: the retry removes the partly written file again and does not
    // append to it.
    EXPECT_EQ(f.rig.far().lines_starting("FTP_DEL").size(), 2);
    EXPECT_EQ(f.notices.last(), "Update erfolgreich abgeschlossen !");
}

TEST(MaintenanceFirmware, CheckOutcomes)
{
    struct Case {
        const char* name;
        const char* hallo;
        const char* version;
        const char* dev;
        // A key into `texts` below, which holds the beginning of the expected label; the number
        // itself is not compared with anything in the model.
        int last_label_text; // what the label ends with
        QStringList notices;
        bool upload;
    };
    const QString not_needed =
        QString::fromUtf8("Firmware-Version größer/gleich Updatedatei;  Updateprozess nicht erforderlich !!");
    // Versions compare by number, so 1.2 is older than the file's 1.10 and the update is offered.
    // The answer must have the bracketed number in front and a blank behind the version: without
    // the blank the check breaks off with an error notice, without the number it ends as if no
    // version had come. Device 0 may greet without a number. "007" is kept as typed, in the query
    // as well as in the answers.
    const Case cases[] = {
        {"other device", "[12] HALLO BACK\r\n", "[12] Version=KVLEIB1 S1.0 \r\n", "12", 121, {}, false},
        {"equal version", "[12] HALLO BACK\r\n", "[12] Version=KVLC1 S1.10 \r\n", "12", 125, {not_needed}, false},
        {"newer device", "[12] HALLO BACK\r\n", "[12] Version=KVLC1 S2.0 \r\n", "12", 125, {not_needed}, false},
        {"no closing blank", "[12] HALLO BACK\r\n", "[12] Version=KVLC1 S1.0\r\n", "12", 122, {"Update fehlerhaft abgebrochen !"}, false},
        {"silent on the version", "[12] HALLO BACK\r\n", "", "12", 118, {}, false},
        {"wrong device answers", "[13] HALLO BACK\r\n", "", "12", 109, {}, false},
        {"direct device 0", "HALLO BACK\r\n", "[0] Version=KVLC1 S1.2 \r\n", "0", 123, {}, true},
        {"version at the start", "HALLO BACK\r\n", "Version=KVLC1 S1.2 \r\n", "0", 118, {}, false},
        {"number as typed", "[007] HALLO BACK\r\n", "[007] Version=KVLC1 S1.2 \r\n", "007", 123, {}, true},
    };
    const std::map<int, QString> texts = {
        {109, QString::fromUtf8("Keine -direkte- System-Verbindung vorhanden !!")},
        {118, QString::fromUtf8("Keine Versionsprüfung möglich; Updateprozess abgebrochen !!")},
        {121, QString::fromUtf8("Geräte-ID nicht korrekt; gewählte Updatedatei ist nicht für dieses Gerät !!")},
        {122, QString::fromUtf8("Kavelo Firmware-Version prüfen")},
        {123, QString::fromUtf8("Firmware-Version kleiner als Updatedatei")},
        {125, not_needed},
    };
    // A new fixture for every row, so no label, notice or received line carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareFixture f;
        ASSERT_TRUE(f.rig.ok());
        f.hallo_answer = c.hallo;
        f.version_answer = c.version;
        ASSERT_TRUE(f.check(c.dev));
        // Compared by its beginning, since some entries in `texts` are shortened; the label for
        // 123, for example, goes on after "Updatedatei".
        EXPECT_TRUE(f.m->process_label().startsWith(texts.at(c.last_label_text))) << f.m->process_label().toStdString();
        // Here the notice is a longer explanation, so its number is checked and not its text.
        if (c.last_label_text == 109) {
            ASSERT_EQ(f.notices.size(), 1); // the explanation of a direct connection
        } else {
            EXPECT_EQ(f.notices, c.notices);
        }
        EXPECT_EQ(f.m->upload_enabled(), c.upload);
        EXPECT_FALSE(f.m->timer_on());
        // With no direct connection the check may end before the version is asked for, so the
        // query is expected in the other rows only.
        if (c.last_label_text != 109) {
            // value(0) yields an empty array when no such line came, so a missing query fails the
            // comparison and does not index past the end.
            EXPECT_EQ(f.rig.far().lines_starting("GET VERSION").value(0), QByteArray("GET VERSION[") + c.dev + "]");
        }
    }
}

TEST(MaintenanceFirmware, StaleVersionAnswerFailsTheCheck)
{
    // The controller's HALLO answer holds a version; it answers GET VERSION with nothing.
    FirmwareFixture f;
    ASSERT_TRUE(f.rig.ok());
    // A complete, matching and older version: if this text were still taken into account after GET
    // VERSION, the check would pass and offer the update.
    f.hallo_answer = "[12] HALLO BACK Version=KVLC1 S1.0 \r\n";
    f.version_answer = "";
    QList<int> steps;
    // Collected at every change, because the machine is back at step 0 when check() returns and a
    // step passed on the way could no longer be seen.
    QObject::connect(f.m.get(), &FirmwareUpdate::changed, [&] { steps << f.m->step(); });
    ASSERT_TRUE(f.check());
    EXPECT_EQ(f.m->process_label(),
              QString::fromUtf8("Keine Versionsprüfung möglich; Updateprozess abgebrochen !!"));
    EXPECT_FALSE(steps.contains(20));
    EXPECT_FALSE(f.m->upload_enabled());
}

TEST(MaintenanceFirmware, EmptyFirmwareIsRefusedBeforeAnythingIsSent)
{
    FirmwareFixture f;
    ASSERT_TRUE(f.rig.ok());
    // Refused when the information file is read ...
    test::write_file_bytes(f.folder.filePath("kvc1.bin"), QByteArray());
    // Size and presence of the firmware are tested as soon as the information file is chosen, so a
    // useless file does not even enable the check.
    f.m->choose_info_file("KVC1.FWQ");
    EXPECT_EQ(f.notices, QStringList{"Update-Datei:   kvc1.bin   fehlt oder ist fehlerhaft!"});
    EXPECT_FALSE(f.m->checking_enabled());
    EXPECT_TRUE(f.m->info_label().isEmpty());
    // ... and when it became empty after the check.
    test::write_file_bytes(f.folder.filePath("kvc1.bin"), QByteArray(10, 'x'));
    // Removes the first refusal; check() then chooses the information file again, which now finds
    // a 10-byte firmware.
    f.notices.clear();
    ASSERT_TRUE(f.check());
    ASSERT_TRUE(f.m->upload_enabled());
    test::write_file_bytes(f.folder.filePath("kvc1.bin"), QByteArray());
    // The start reads the firmware anew and does not rely on what the check saw, so a file changed
    // in between is noticed.
    f.m->Upload_Start();
    EXPECT_EQ(f.notices, QStringList{"Update-Datei:   kvc1.bin   fehlt oder ist fehlerhaft!"});
    EXPECT_EQ(f.m->step(), 0);
    EXPECT_EQ(f.m->Update_TransferActive(), 0);
    // Gives a line sent by mistake time to arrive; without this the empty list below would prove
    // nothing.
    ASSERT_TRUE(f.rig.settle());
    EXPECT_TRUE(f.rig.far().lines_starting("FTP_").isEmpty());
}

// A firmware that became a FIFO or a link to a device after the check: refused at once,
// nothing sent, no endless read.
TEST(HostileFirmware, AFirmwareThatIsNoFileIsRefusedBeforeAnythingIsSent)
{
    for (const test::Hostile kind : test::kHostileKinds) {
        SCOPED_TRACE(test::hostile_name(kind));
        FirmwareFixture f;
        ASSERT_TRUE(f.rig.ok());
        // The check runs on the ordinary 250-byte file, so the refusal below can come only from
        // the start of the update.
        ASSERT_TRUE(f.check());
        ASSERT_TRUE(f.m->upload_enabled());
        ASSERT_TRUE(test::make_hostile(f.folder.filePath("kvc1.bin"), kind));
        {
            // The inner block limits the watchdog to the start call, the one place where opening
            // or reading such a path could hang.
            test::Watchdog watchdog("firmware on a " + test::hostile_name(kind));
            f.m->Upload_Start();
        }
        // The same notice as for a missing or empty file: the user is not told which kind of
        // obstacle it was.
        EXPECT_EQ(f.notices, QStringList{"Update-Datei:   kvc1.bin   fehlt oder ist fehlerhaft!"});
        EXPECT_EQ(f.m->step(), 0);
        ASSERT_TRUE(f.rig.settle());
        EXPECT_TRUE(f.rig.far().lines_starting("FTP_").isEmpty());
    }
}

TEST(MaintenanceFirmware, ANewNumberNeedsANewCheck)
{
    FirmwareFixture f;
    ASSERT_TRUE(f.rig.ok());
    ASSERT_TRUE(f.check());
    ASSERT_TRUE(f.m->upload_enabled());
    // The check was made for device 12, so its result is withdrawn as soon as another number is
    // entered.
    f.m->set_device_number("13");
    EXPECT_FALSE(f.m->upload_enabled());
    // Called directly, past the disabled button: the model itself must refuse to start and stay at
    // step 0.
    f.m->Upload_Start();
    EXPECT_EQ(f.m->step(), 0);
}

TEST(MaintenanceFirmware, WindowFolderBoxAndConfirmedCancel)
{
    test::ProgramFolder pf;
    ASSERT_TRUE(pf.ok());
    const QString fw = pf.file("Firmware");
    QDir().mkpath(fw);
    // Lower-case extension here, upper case in the fixture: both have to be listed, while
    // notes.txt is left out, which gives the count of 1 below.
    test::write_file_bytes(QDir(fw).filePath("kvc1.fwq"), info_file());
    test::write_file_bytes(QDir(fw).filePath("kvc1.bin"), QByteArray(250, 'f'));
    test::write_file_bytes(QDir(fw).filePath("notes.txt"), "x");
    // <App_Path> stands for the program folder, so the window has to arrive at `fw`, an absolute
    // path.
    pf.set_ini("PROG_SUB_PATH", "FWQ", "<App_Path>/Firmware");

    LinkRig rig(LinkRig::Kind::Tcp);
    ASSERT_TRUE(rig.ok());
    rig.far().set_responder([](const QByteArray& line) -> QByteArray {
        if (line == "HALLO")
            return "HALLO BACK\r\n";
        if (line.startsWith("GET VERSION"))
            return "[0] Version=KVLC1 S1.9 \r\n";
        if (line.startsWith("FTP_DEL"))
            return "O\r\n";
        return {}; // the blocks wait
    });
    QString stored_folder = "unchanged";
    auto script = std::make_shared<ScriptedResponder>();
    // Used up in this order: the first click on the close button is answered No, the second Yes,
    // and the message follows the cancelled update. A retry warning would be one message more than
    // the script holds.
    script->expect_question("Wollen Sie wirklich den Updateprozess abbrechen ?", QMessageBox::No)
        .expect_question("Wollen Sie wirklich den Updateprozess abbrechen ?", QMessageBox::Yes)
        .expect_message("Update fehlerhaft abgebrochen !");
    ScopedResponder guard(script);
    {
        // The block ends the window's life before the script, the INI file and the received lines
        // are examined.
        KVL_Studio_FirmwareUpdate w(rig.link(), stored_folder, pf.ini_file(), pf.path());
        w.model().set_manual_ticks(true);
        w.show();
        EXPECT_EQ(w.windowTitle(), "Kavelo Firmware Updating");
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        // The caller's variable gets the resolved folder in place of "unchanged"; the INI entry
        // keeps its placeholder, which is checked at the end.
        EXPECT_EQ(stored_folder, fw);
        EXPECT_EQ(w.Location_Label()->text(), fw);
        ASSERT_EQ(w.FWQ_FileList()->count(), 1);
        EXPECT_FALSE(w.Device_Checking()->isEnabled());
        w.click_info_file(0);
        EXPECT_TRUE(w.Device_Checking()->isEnabled());
        EXPECT_TRUE(w.FWQ_Infolabel()->text().startsWith("Version = 1.10"));

        EXPECT_EQ(w.Device_Number_Input()->text(), "0");
        w.Device_Number_Input()->selectAll();
        // The letter is rejected, the digits make 40000, and that is cut to the upper limit of
        // 32000.
        QTest::keyClicks(w.Device_Number_Input(), "4x0000");
        EXPECT_EQ(w.Device_Number_Input()->text(), "32000");
        w.Device_Number_Input()->setText("0");

        QTest::mouseClick(w.Device_Checking(), Qt::LeftButton);
        ASSERT_TRUE(rig.tick_until(w.model(), [&] { return w.model().step() == 0; }));
        ASSERT_TRUE(w.Upload_Start()->isEnabled());
        QTest::mouseClick(w.Upload_Start(), Qt::LeftButton);
        // The first block stays unanswered, so the update stands still here and both cancel
        // questions meet it while it is running.
        ASSERT_TRUE(wait_until([&] { return rig.far().lines_starting("FTP_APPEND").size() == 1; }));
        EXPECT_EQ(w.Schliessen()->text(), "Abbrechen  (nur bei Stillstand)");

        // No keeps the update; Yes cancels it (no retry warning) and closes the window.
        QTest::mouseClick(w.Schliessen(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.model().step(), FirmwareUpdate::kUpdate);
        QTest::mouseClick(w.Schliessen(), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.model().Update_TransferActive(), 0);
    }
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    ASSERT_GE(script->seen().size(), 1);
    // No is the preselected button, so pressing Enter by accident does not break off a running
    // update.
    EXPECT_EQ(script->seen()[0].default_button, QMessageBox::No);
    ini_forget(pf.ini_file());
    // The entry still has its placeholder form: opening and closing the window must not replace it
    // with the absolute path.
    EXPECT_EQ(INI_lesen(pf.ini_file(), "PROG_SUB_PATH", "FWQ"), "<App_Path>/Firmware");
    // After settling there is still one block, so the cancelled update has sent no further data.
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.far().lines_starting("FTP_APPEND").size(), 1);
}

TEST(MaintenanceFirmware, SuchenChoosesTheFolder)
{
    QTemporaryDir start, other;
    // Two spellings of the extension in the folder chosen later; the start folder stays empty, so
    // the counts 0 and 2 tell the two apart.
    test::write_file_bytes(other.filePath("a.fwq"), info_file());
    test::write_file_bytes(other.filePath("b.FWQ"), info_file());
    test::ProgramFolder pf;
    pf.set_ini("PROG_SUB_PATH", "FWQ", start.path());
    LinkRig rig(LinkRig::Kind::Tcp);
    ASSERT_TRUE(rig.ok());
    auto script = std::make_shared<ScriptedResponder>();
    // The empty answer is a cancelled dialog, the second one picks `other`.
    script->expect_folder("?", "").expect_folder("?", other.path());
    ScopedResponder guard(script);
    QString folder;
    KVL_Studio_FirmwareUpdate w(rig.link(), folder, pf.ini_file(), pf.path());
    EXPECT_EQ(w.FWQ_FileList()->count(), 0);
    QTest::mouseClick(w.Suchen(), Qt::LeftButton); // cancelled: nothing changes
    EXPECT_EQ(w.Location_Label()->text(), start.path());
    QTest::mouseClick(w.Suchen(), Qt::LeftButton);
    EXPECT_EQ(w.Location_Label()->text(), other.path());
    EXPECT_EQ(w.FWQ_FileList()->count(), 2);
    // The dialog opens in the folder shown at that moment.
    EXPECT_EQ(script->seen().value(0).directory, start.path());
    w.reject();
    // The new choice reaches the caller's variable, so the next window can be given it.
    EXPECT_EQ(folder, other.path());
}

TEST(MaintenanceFaults, FirmwareUpdateGivesUpOnAControllerThatDoesNotAnswerAndMayBeRetried)
{
    // Silence and an answer that is neither O nor E must end the same way: an unknown text is not
    // a refusal, so it causes no repeat, and it does not extend the wait.
    for (const QByteArray& answer : {QByteArray(), QByteArray("BUSY\r\n")}) {
        FirmwareFixture f;
        ASSERT_TRUE(f.rig.ok());
        // The first block is taken and the second is left hanging, so the failure comes in the
        // middle of the file, when part of it has already been written.
        f.append_answer = [&](int n) { return n == 1 ? QByteArray("O\r\n") : answer; };
        ASSERT_TRUE(f.check());
        f.m->Upload_Start();
        int ticks = 0;
        // The bound allows one tick more than expected, so a machine that gives up too late ends
        // with kAnswerTicks + 1 and fails the comparison instead of looping on.
        while (f.m->step() != 0 && ticks <= FirmwareUpdate::kAnswerTicks) {
            // Settling before each tick brings in replies still on their way, so the ticks measure
            // waiting and not the transport.
            ASSERT_TRUE(f.rig.settle());
            f.m->tick();
            ++ticks;
        }
        EXPECT_EQ(f.m->step(), 0) << "still waiting after " << ticks << " ticks";
        EXPECT_EQ(ticks, FirmwareUpdate::kAnswerTicks);
        // The silent block is not sent again (it may have been written); the user is told to retry.
        EXPECT_EQ(f.rig.far().lines_starting("FTP_APPEND").size(), 2);
        EXPECT_EQ(f.m->process_label(), QString::fromUtf8("Keine -direkte- System-Verbindung vorhanden !!"));
        EXPECT_EQ(f.notices,
                  (QStringList{"Update fehlerhaft abgebrochen !",
                               QString::fromUtf8("Achtung: Direkt Neuversuch durchführen; sonst keine "
                                                 "Gerätefunktion garantiert !!!")}));
        EXPECT_TRUE(f.m->upload_enabled());
        EXPECT_EQ(f.m->Update_TransferActive(), 0);

        // Every block is accepted from now on, so the retry offered after the timeout must run
        // through to success.
        f.append_answer = [](int) { return QByteArray("O\r\n"); };
        f.m->Upload_Start();
        ASSERT_TRUE(wait_until([&] { return f.m->step() == 0; }));
        EXPECT_EQ(f.notices.last(), "Update erfolgreich abgeschlossen !");
    }
}

// The firmware's limit at the limit (sparse files): 256 MiB is read and its update begins, one
// byte more is refused before anything is sent.
TEST(FirmwareGuards, AFirmwareUpTo256MiBIsTakenOneByteMoreIsRefused)
{
    // 268,435,456 bytes; the limit itself still counts as allowed.
    constexpr qint64 kLimit = 256LL * 1024 * 1024;
    for (const qint64 size : {kLimit + 1, kLimit}) {
        SCOPED_TRACE(size);
        FirmwareFixture f;
        ASSERT_TRUE(f.rig.ok());
        // Done while the firmware is still the small one, so the size is judged by the start of
        // the update.
        ASSERT_TRUE(f.check());
        ASSERT_TRUE(f.m->upload_enabled());
        QFile bin(f.folder.filePath("kvc1.bin"));
        // ReadWrite keeps the existing content, and resize() then extends the file without writing
        // the added bytes one by one.
        ASSERT_TRUE(bin.open(QIODevice::ReadWrite));
        ASSERT_TRUE(bin.resize(size));
        bin.close();
        f.m->Upload_Start();
        if (size > kLimit) {
            EXPECT_EQ(f.notices, QStringList{"Update-Datei:   kvc1.bin   fehlt oder ist fehlerhaft!"});
            EXPECT_EQ(f.m->step(), 0);
            // The refusal has to come before FTP_DEL, or the controller would lose its old file
            // without getting a new one.
            ASSERT_TRUE(f.rig.settle());
            EXPECT_TRUE(f.rig.far().lines_starting("FTP_").isEmpty());
        } else {
            EXPECT_TRUE(f.notices.isEmpty()) << f.notices.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(f.m->Update_TransferActive(), 1);
            // Waits for the first block alone: at 100 bytes each the whole file would take
            // 2,684,355 blocks.
            ASSERT_TRUE(wait_until([&] { return !f.rig.far().lines_starting("FTP_APPEND").isEmpty(); }));
            EXPECT_EQ(f.rig.far().lines_starting("FTP_DEL"), QList<QByteArray>{"FTP_DEL [12] NAME=/fw/kvc1.bin"});
            // Ends the transfer that has just begun before the fixture is torn down.
            f.m->cancel_update();
        }
    }
}

// The system transfer through the device link against a controller stand-in on TCP.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ui/prompt.h"
#include "studio/core/project_file.h"
#include "transfer/link_transfer.h"
#include "transfer/tests/controller_stand_in.h"
#include "transfer/transfer_files.h"
#include "transfer/ui/link_transfer_window.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::LinkRig;
using kvl::test::wait_until;

namespace {

// A project folder with the files of device 12 and a stand-in that answers every line.
struct TransferFixture {
    // The folder is removed when the fixture goes. The tests declare their LinkTransfer after the
    // fixture, so the model is destroyed first and never outlives the folder or the link it refers
    // to.
    QTemporaryDir project;
    LinkRig rig{LinkRig::Kind::Tcp};
    // The name is padded with spaces on purpose: the label is expected as "[12] Wohnzimmer",
    // without them. The last member is the folder that goes in front of the name in every NAME=
    // field.
    TransferSystemMembers members{12, QStringLiteral("Wohnzimmer                    "), QStringLiteral("/cf/data/")};
    // Read anew at each FTP_DEL line, so a test may change it between two transfers on the same
    // fixture.
    QByteArray del_answer = "O\r\n";
    // Receives the running number of the FTP_APPEND line, starting at 1. The count goes on across
    // files and retries: with files of 150 and 250 bytes, number 3 is the first block of the
    // second file.
    std::function<QByteArray(int)> append_answer = [](int) { return QByteArray("[12] O\r\n"); };
    int appends = 0;

    TransferFixture()
    {
        // The lambda holds this, so the fixture must stay where it was built. Lines arrive here
        // without their line end, which is why "HALLO" is compared without "\r\n".
        rig.far().set_responder([this](const QByteArray& line) -> QByteArray {
            if (line == "HALLO")
                return "[12] HALLO BACK\r\n";
            if (line.startsWith("FTP_DEL"))
                return del_answer;
            if (line.startsWith("FTP_APPEND"))
                return append_answer(++appends);
            // An empty answer means silence, so a line such as REBOOT gets no reply.
            return {};
        });
    }
    void file(const QString& name, const QByteArray& bytes)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The test is marked as
        // failed but runs on without the file.
        ASSERT_TRUE(test::write_file_bytes(project.filePath(name), bytes));
    }
    // The check, ticked until it ends.
    bool check(LinkTransfer& m)
    {
        // With manual ticks the check moves only when the test calls tick(), so its course does
        // not depend on the clock. The mode stays on for the transfer that follows.
        m.set_manual_ticks(true);
        m.Kabel_ok();
        // Step 0 is reached by a failed check as well. Only the visible panel tells that the
        // controller answered, so both are needed.
        return rig.tick_until(m, [&] { return m.step() == 0; }) && m.panel_visible();
    }
};

} // namespace

// Runs a whole transfer with file sizes around the block limit and compares the lines, the
// progress values and the final state.
TEST(MaintenanceLinkTransfer, EveryFileInBlocksOfOneHundredBytes)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    QByteArray first(250, 'A');
    // Zero, carriage return and 0xFF could not travel raw in a text line. They are expected as the
    // hex digits 000DFF right after the "!".
    first[0] = 0x00;
    first[1] = 0x0D;
    first[2] = char(0xFF);
    f.file("12_1.out", first);
    // 100 bytes fill exactly one block, 101 need a second block of a single byte, and the empty
    // file gets its FTP_DEL but no FTP_APPEND.
    f.file("12_2.mac", QByteArray(100, 'b'));
    f.file("12_3.cml", QByteArray(101, 'c'));
    f.file("12_4.dat", QByteArray());
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out", "12_2.mac", "12_3.cml", "12_4.dat"});
    EXPECT_EQ(m.dev_name_label(), "[12] Wohnzimmer");
    ASSERT_TRUE(f.check(m));
    EXPECT_EQ(m.status_text(), QString::fromUtf8("Verbindung vorhanden !!"));
    EXPECT_EQ(f.rig.sent(), (QList<QByteArray>{"HALLO\r\n"}));

    QList<qint64> first_file_bytes;
    // changed may come several times with the same value. Only a value that differs from the last
    // one is kept, so the list shows the progress and not the number of signals.
    QObject::connect(&m, &LinkTransfer::changed, [&] {
        if (m.file_label() == "12_1.out" && (first_file_bytes.isEmpty() || first_file_bytes.last() != m.bytes_bar().value))
            first_file_bytes << m.bytes_bar().value;
    });
    QStringList notices;
    QObject::connect(&m, &LinkTransfer::notice, [&](const QString& t, const QString&, NoticeIcon) { notices << t; });
    bool succeeded = false;
    QObject::connect(&m, &LinkTransfer::transfer_succeeded, [&] { succeeded = true; });
    m.TransferStarten();
    EXPECT_FALSE(m.check_enabled()); // no new check while the transfer runs
    // TransferStarten returns while the transfer is still running; the answers that drive it on
    // come in during this wait.
    ASSERT_TRUE(wait_until([&] { return m.step() == 0; }));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(notices, QStringList{"Transfer erfolgreich abgeschlossen !"});

    const QList<QByteArray>& got = f.rig.far().lines();
    // HALLO, then for each file one FTP_DEL and its blocks: 3 for 250 bytes, 1 for 100, 2 for 101
    // and none for the empty file, 11 lines in all. It is an ASSERT because the fixed indexes
    // below rely on it.
    ASSERT_EQ(got.size(), 1 + 1 + 3 + 1 + 1 + 1 + 2 + 1);
    // The leading "12_" of the local name is dropped and the controller's folder put in its place:
    // 12_1.out becomes /cf/data/1.out.
    EXPECT_EQ(got[1], "FTP_DEL [12] NAME=/cf/data/1.out");
    EXPECT_TRUE(got[2].startsWith("FTP_APPEND [12] NAME=/cf/data/1.out !000DFF4141")) << got[2].constData();
    EXPECT_EQ(got[5], "FTP_DEL [12] NAME=/cf/data/2.mac");
    EXPECT_EQ(got[7], "FTP_DEL [12] NAME=/cf/data/3.cml");
    EXPECT_EQ(got[10], "FTP_DEL [12] NAME=/cf/data/4.dat");
    // Lengths are in hex digits, two per byte: 250 bytes give 200, 200 and 100, and 101 bytes give
    // 200 and 2.
    EXPECT_EQ(test::append_hex_lengths(got), (QList<int>{200, 200, 100, 200, 200, 2}));
    EXPECT_EQ(got[4].right(100), QByteArray(50, 'A').toHex().toUpper());
    EXPECT_EQ(first_file_bytes, (QList<qint64>{0, 100, 200, 250}));
    // The files bar stays full after the end and counts the empty file too, whereas the byte bar
    // and the file label are cleared.
    EXPECT_EQ(m.files_bar(), (BarValue{4, 4}));
    EXPECT_EQ(m.bytes_bar(), (BarValue{}));
    EXPECT_TRUE(m.file_label().isEmpty());
    EXPECT_TRUE(m.check_enabled());

    // The restart line as it leaves.
    m.restart_controller();
    ASSERT_TRUE(f.rig.settle());
    EXPECT_EQ(f.rig.sent().last(), "REBOOT[12]\r\n");
}

// A name that is not sent still shows up as the current file and moves the files bar on. Both
// 12_3.in and 12_5.bin are sent, while 12_pic.bmp causes no line.
TEST(MaintenanceLinkTransfer, SkippedNamesAreCountedAndInMatchesAnyEnding)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    f.file("12_3.in", "in");
    f.file("12_5.bin", "bin");
    f.file("12_pic.bmp", "bmp");
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_3.in", "12_pic.bmp", "12_5.bin"});
    ASSERT_TRUE(f.check(m));
    QStringList labels;
    QList<qint64> file_values;
    QObject::connect(&m, &LinkTransfer::changed, [&] {
        if (labels.isEmpty() || labels.last() != m.file_label())
            labels << m.file_label();
        if (file_values.isEmpty() || file_values.last() != m.files_bar().value)
            file_values << m.files_bar().value;
    });
    m.TransferStarten();
    ASSERT_TRUE(wait_until([&] { return m.step() == 0; }));
    EXPECT_EQ(f.rig.far().lines_starting("FTP_DEL"),
              (QList<QByteArray>{"FTP_DEL [12] NAME=/cf/data/3.in", "FTP_DEL [12] NAME=/cf/data/5.bin"}));
    EXPECT_TRUE(labels.contains("12_pic.bmp"));
    // One step for each name in the list, the skipped one included, so the bar reaches its maximum
    // of 3 although only two files went.
    EXPECT_EQ(file_values, (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(m.files_bar().maximum, 3);
}

TEST(MaintenanceLinkTransfer, AnswersToTheBlockLines)
{
    // "E" to FTP_DEL goes on; "ERROR" to an FTP_APPEND fails the transfer with 318.
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    f.file("12_1.out", QByteArray(150, '1'));
    f.file("12_2.out", QByteArray(250, '2'));
    f.file("12_3.out", QByteArray(10, '3'));
    f.del_answer = "E\r\n";
    f.append_answer = [](int n) { return n == 3 ? QByteArray("ERROR\r\n") : QByteArray("BUSY\r\nO\r\n"); };
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out", "12_2.out", "12_3.out"});
    ASSERT_TRUE(f.check(m));
    QStringList notices;
    QObject::connect(&m, &LinkTransfer::notice, [&](const QString& t, const QString&, NoticeIcon) { notices << t; });
    bool failed = false, succeeded = false;
    QObject::connect(&m, &LinkTransfer::transfer_failed, [&] { failed = true; });
    QObject::connect(&m, &LinkTransfer::transfer_succeeded, [&] { succeeded = true; });
    m.TransferStarten();
    ASSERT_TRUE(wait_until([&] { return m.step() == 0; }));
    ASSERT_TRUE(f.rig.settle());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(notices, QStringList{"Transfer fehlerhaft abgebrochen !"});
    // Both blocks of file 1, then the first block of file 2; nothing after the failure.
    const QList<QByteArray> got = f.rig.far().lines();
    // HALLO, FTP_DEL and two blocks for file 1, FTP_DEL and one block for file 2: 6 lines. The two
    // remaining blocks of file 2 and all of file 3 stay unsent.
    EXPECT_EQ(got.size(), 1 + 1 + 2 + 1 + 1);
    // The first 35 characters end exactly after "2.out", which leaves out the hex data.
    EXPECT_EQ(got.last().left(35), "FTP_APPEND [12] NAME=/cf/data/2.out");
    // A failed transfer must leave the model ready for another start and the link without a line
    // still waiting.
    EXPECT_TRUE(m.start_enabled());
    EXPECT_TRUE(f.rig.link().pending_line().isEmpty());
}

// 12_2.out is listed but was never written. The file has to prove readable before its FTP_DEL
// goes; otherwise the controller would lose its copy with nothing to replace it.
TEST(MaintenanceLinkTransfer, UnreadableFileFailsBeforeItsDeleteLine)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    f.file("12_1.out", "one");
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out", "12_2.out"});
    ASSERT_TRUE(f.check(m));
    bool failed = false;
    QObject::connect(&m, &LinkTransfer::transfer_failed, [&] { failed = true; });
    m.TransferStarten();
    ASSERT_TRUE(wait_until([&] { return failed; }));
    // Gives a line that might still be under way time to arrive, so that its absence below means
    // something.
    ASSERT_TRUE(f.rig.settle());
    EXPECT_TRUE(f.rig.far().lines_starting("FTP_DEL [12] NAME=/cf/data/2.out").isEmpty());
    EXPECT_EQ(f.rig.far().lines_starting("FTP_DEL").size(), 1);
}

// Covers two ways to end without success: a list with nothing to send, and a cancel while an
// answer is outstanding.
TEST(MaintenanceLinkTransfer, EmptyListAndSilentController)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    // An empty list: the bars stay empty ranges and the transfer ends saying that nothing was sent.
    {
        // The inner scope destroys this model before the second one starts to use the same link.
        LinkTransfer m(f.rig.link(), f.members, f.project.path(), {});
        ASSERT_TRUE(f.check(m));
        bool succeeded = false, failed = false;
        QStringList notices;
        QObject::connect(&m, &LinkTransfer::transfer_succeeded, [&] { succeeded = true; });
        QObject::connect(&m, &LinkTransfer::transfer_failed, [&] { failed = true; });
        QObject::connect(&m, &LinkTransfer::notice, [&](const QString& t, const QString&, NoticeIcon) { notices << t; });
        m.TransferStarten();
        // There is no wait here: with an empty list the transfer ends inside TransferStarten, and
        // its signals have already come.
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(failed);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Keine Datei übertragen !"))) << notices[0].toStdString();
        EXPECT_EQ(m.files_bar(), (BarValue{0, 0}));
        EXPECT_EQ(m.step(), 0);
    }
    // A controller that stops answering: the transfer waits; Abbrechen stops it at once.
    f.file("12_1.out", QByteArray(300, 'x'));
    // 300 bytes make three blocks. The first is answered, the second is not, so the third must
    // never be sent.
    f.append_answer = [](int n) { return n == 1 ? QByteArray("O\r\n") : QByteArray(); };
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out"});
    ASSERT_TRUE(f.check(m));
    m.TransferStarten();
    ASSERT_TRUE(wait_until([&] { return f.rig.far().lines_starting("FTP_APPEND").size() == 2; }));
    ASSERT_TRUE(f.rig.settle());
    // check() switched to manual ticks, so these three are the only ones. They stay below
    // kAnswerTicks, the count at which a waiting transfer gives up.
    for (int i = 0; i < 3; ++i)
        m.tick(); // ticks start nothing while the transfer waits
    EXPECT_EQ(m.step(), LinkTransfer::kTransfer);
    EXPECT_FALSE(m.check_enabled());
    m.Kabel_ok(); // ignored while a transfer runs
    EXPECT_EQ(m.step(), LinkTransfer::kTransfer);
    m.Abbrechen();
    EXPECT_EQ(m.step(), 0);
    EXPECT_FALSE(m.timer_on());
    // A block sent in spite of the cancel would arrive during this wait and raise the count above
    // two.
    ASSERT_TRUE(f.rig.settle());
    EXPECT_EQ(f.rig.far().lines_starting("FTP_APPEND").size(), 2);
}

// Follows the check step by step when even HALLO stays unanswered. check() of the fixture is of no
// use here, since it expects the panel to appear.
TEST(MaintenanceLinkTransfer, CheckWithoutAnAnswerGivesUpAfterTwoHallos)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    f.rig.far().set_responder([](const QByteArray&) { return QByteArray(); });
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {});
    m.set_manual_ticks(true);
    m.Kabel_ok();
    QList<int> steps;
    // Connected after Kabel_ok, so the step set by that call is not in the list. Every signal adds
    // an entry, repeated or not, so one additional changed would break the comparison below.
    QObject::connect(&m, &LinkTransfer::changed, [&] { steps << m.step(); });
    ASSERT_TRUE(f.rig.tick_until(m, [&] { return m.step() == 0; }));
    EXPECT_EQ(steps, (QList<int>{2, 20, 3, 4, 40, 5, 0}));
    EXPECT_EQ(m.status_text(), QString::fromUtf8("Keine Verbindung möglich !!"));
    EXPECT_FALSE(m.panel_visible());
    EXPECT_FALSE(m.timer_on());
    EXPECT_EQ(f.rig.sent(), (QList<QByteArray>{"HALLO\r\n", "HALLO\r\n"}));
}

// Drives the same sequence through the window's buttons, from the check to the restart question.
TEST(MaintenanceLinkTransfer, WindowRunsCheckTransferAndRestart)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    f.file("12_1.out", QByteArray(120, 'w'));
    // The prompts are answered from this script instead of by a user: first the success message,
    // then the restart question with Yes. It must be in place before the transfer ends, because
    // the prompts come up then.
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message("Transfer erfolgreich abgeschlossen !")
        .expect_question("System jetzt Neustarten ?", QMessageBox::Yes);
    ScopedResponder guard(script);

    KVL_Studio_TransferSystem w(f.rig.link(), f.members, f.project.path(), {"12_1.out"});
    // Has to come before the click on Kabel_ok, so that the check waits for the ticks given below.
    w.model().set_manual_ticks(true);
    w.show();
    EXPECT_EQ(w.windowTitle(), "System Transfer");
    EXPECT_EQ(w.DevNameLabel()->text(), "[12] Wohnzimmer");
    EXPECT_FALSE(w.SYSTransfer_Frame()->isVisible());
    QTest::mouseClick(w.Kabel_ok(), Qt::LeftButton);
    // Empty ranges show empty bars.
    EXPECT_EQ(w.ProgressBarBytes()->value(), 0);
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy indicator. The
    // window therefore gives an empty range a maximum of 1, with the value left at 0.
    EXPECT_EQ(w.ProgressBarBytes()->maximum(), 1);
    ASSERT_TRUE(f.rig.tick_until(w.model(), [&] { return w.model().step() == 0; }));
    EXPECT_TRUE(w.SYSTransfer_Frame()->isVisible());
    EXPECT_EQ(w.Response_InfoLabel()->text(), QString::fromUtf8("Verbindung vorhanden !!"));

    QTest::mouseClick(w.TransferStarten(), Qt::LeftButton);
    // The window closes by itself once the question has been answered, so its disappearance marks
    // the end of the whole sequence.
    ASSERT_TRUE(wait_until([&] { return !w.isVisible(); }));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    ASSERT_TRUE(f.rig.settle());
    EXPECT_EQ(f.rig.far().lines().last(), "REBOOT[12]");
}

// A wait for an answer is limited by a number of ticks, in the delete phase as well as in the
// block phase, and a transfer that gave up can be started again on the same model.
TEST(MaintenanceFaults, LinkTransferGivesUpOnAControllerThatDoesNotAnswerAndMayBeRetried)
{
    // A silent controller, and one whose answers hold neither "O" nor "E" as their first word.
    struct Case {
        const char* name;
        QByteArray del;
        QByteArray append;
    };
    const Case cases[] = {
        {"silent on FTP_DEL", QByteArray(), "O\r\n"},
        {"silent on FTP_APPEND", "O\r\n", QByteArray()},
        {"BUSY on FTP_APPEND", "O\r\n", "BUSY\r\n"},
    };
    for (const Case& c : cases) {
        TransferFixture f;
        ASSERT_TRUE(f.rig.ok());
        f.file("12_1.out", QByteArray(150, 'x'));
        f.del_answer = c.del;
        f.append_answer = [&](int) { return c.append; };
        LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out"});
        ASSERT_TRUE(f.check(m)) << c.name;
        QStringList notices;
        QObject::connect(&m, &LinkTransfer::notice, [&](const QString& t, const QString&, NoticeIcon) { notices << t; });
        bool failed = false;
        QObject::connect(&m, &LinkTransfer::transfer_failed, [&] { failed = true; });
        m.TransferStarten();
        int ticks = 0;
        // The upper limit allows one tick more than expected, so a transfer that never gives up
        // ends as a failed check instead of an endless loop.
        while (m.step() != 0 && ticks <= LinkTransfer::kAnswerTicks) {
            // Answers under way are taken in before each tick. In the cases that stall on
            // FTP_APPEND, the FTP_DEL answer is thus handled before the first tick, and all ticks
            // count for the block line.
            ASSERT_TRUE(f.rig.settle()) << c.name;
            m.tick();
            ++ticks;
        }
        EXPECT_EQ(m.step(), 0) << c.name << ": still waiting after " << ticks << " ticks";
        EXPECT_EQ(ticks, LinkTransfer::kAnswerTicks) << c.name;
        EXPECT_TRUE(failed) << c.name;
        EXPECT_EQ(notices, QStringList{"Transfer fehlerhaft abgebrochen !"}) << c.name;
        EXPECT_EQ(m.status_text(), QString::fromUtf8("Keine Verbindung möglich !!")) << c.name;
        EXPECT_FALSE(m.timer_on()) << c.name;

        // The user tries again and the controller answers now.
        f.del_answer = "O\r\n";
        f.append_answer = [](int) { return QByteArray("O\r\n"); };
        ASSERT_TRUE(m.start_enabled()) << c.name;
        bool succeeded = false;
        QObject::connect(&m, &LinkTransfer::transfer_succeeded, [&] { succeeded = true; });
        // The retry starts straight away, with no new Kabel_ok in between.
        m.TransferStarten();
        EXPECT_TRUE(wait_until([&] { return succeeded; })) << c.name;
    }
}

// A received project folder: a link to a file outside it, a name carrying line ends and a file
// that became a link after the list was made. None of them sends a line; the notice names them.
TEST(HostileLinkTransfer, OnlyRegularFilesWithSoundNamesReachTheController)
{
    TransferFixture f;
    ASSERT_TRUE(f.rig.ok());
    QTemporaryDir outside;
    // The content serves as a marker: its hex form is searched for in everything sent.
    ASSERT_TRUE(test::write_file_bytes(outside.filePath("id_rsa"), "PRIVATE KEY"));
    f.file("12_1.out", "one");
    ASSERT_TRUE(QFile::link(outside.filePath("id_rsa"), f.project.filePath("12_VARI.DAT")));
    // Sent as it stands, this name would end the line at the first carriage return, and REBOOT[12]
    // would follow as a line of its own.
    const QString crlf = QStringLiteral("12_a\rREBOOT[12]\r.mac");
    f.file(crlf, "mac");
    // An ordinary file while the model is built and the check runs. It is swapped for a link only
    // afterwards, so a look at the list alone would not notice; the file must be examined when its
    // turn comes.
    f.file("12_2.cml", "listed as a file");
    LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out", "12_VARI.DAT", crlf, "12_2.cml"});
    ASSERT_TRUE(f.check(m));
    // Replaced by a link after the list was made.
    ASSERT_TRUE(QFile::remove(f.project.filePath("12_2.cml")));
    ASSERT_TRUE(QFile::link(outside.filePath("id_rsa"), f.project.filePath("12_2.cml")));
    QStringList notices;
    QObject::connect(&m, &LinkTransfer::notice, [&](const QString& t, const QString&, NoticeIcon) { notices << t; });
    m.TransferStarten();
    ASSERT_TRUE(wait_until([&] { return m.step() == 0; }));
    ASSERT_TRUE(f.rig.settle());
    EXPECT_EQ(f.rig.far().lines_starting("FTP_DEL"), QList<QByteArray>{"FTP_DEL [12] NAME=/cf/data/1.out"});
    // Blocks carry their data as upper-case hex, so the text has to be searched for in that form.
    const QByteArray secret = QByteArray("PRIVATE KEY").toHex().toUpper();
    for (const QByteArray& sent : f.rig.sent()) {
        EXPECT_FALSE(sent.contains("REBOOT")) << sent.constData();
        EXPECT_FALSE(sent.contains(secret)) << sent.constData();
    }
    // The refused names are grouped by reason, in list order within a group. The carriage returns
    // appear as a visible backslash and r, so the name cannot break up the message.
    EXPECT_EQ(notices, QStringList{"Transfer abgeschlossen, bis auf folgende Dateien:\r\n\r\n"
                                   "nicht übertragen (symbolische Verweise): 12_VARI.DAT, 12_2.cml\r\n"
                                   "nicht übertragen (Steuerzeichen im Namen): 12_a\\rREBOOT[12]\\r.mac"});
    // Refused files count as dealt with: the bar reaches 4 of 4 although one file was sent.
    EXPECT_EQ(m.files_bar(), (BarValue{4, 4}));
}

// A file that grows or shrinks while its blocks go is refused by name: the controller keeps
// no cut copy that the transfer calls done, nothing appended after the start goes, and a block
// cut short by the change does not go before the refusal. The file
// is larger than what a read fetches ahead, so the change is seen on the disk.
TEST(LinkTransferGuards, AFileThatChangesWhileItIsSentIsRefused)
{
    constexpr qint64 kSize = 40000; // 400 blocks
    const struct {
        const char* name;
        int at_append;   // the change comes with the answer to this block line (0: none)
        qint64 new_size; // the file's size after it (longer: appended with 'Z')
        const char* why; // "" when the transfer succeeds
    } cases[] = {
        {"unchanged", 0, kSize, ""},
        {"grows halfway", 200, kSize + 10, "länger"},
        {"grows after the last block", 400, kSize + 1, "länger"},
        {"shrinks inside a block", 200, 30050, "kürzer"},
        {"shrinks to the end of a block", 200, 30000, "kürzer"},
        {"shrinks by one byte", 200, kSize - 1, "kürzer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferFixture f;
        ASSERT_TRUE(f.rig.ok());
        const QString path = f.project.filePath(QStringLiteral("12_1.out"));
        f.file("12_1.out", QByteArray(kSize, 'A'));
        // The change is made before the answer is returned, so it is on the disk before the sender
        // can go on to its next block. The count starts at 1, so an at_append of 0 never matches.
        f.append_answer = [&](int n) {
            if (n == c.at_append) {
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::ReadWrite));
                if (c.new_size > file.size()) {
                    file.seek(file.size());
                    file.write(QByteArray(c.new_size - file.size(), 'Z'));
                } else {
                    file.resize(c.new_size);
                }
            }
            return QByteArray("[12] O\r\n");
        };
        LinkTransfer m(f.rig.link(), f.members, f.project.path(), {"12_1.out"});
        ASSERT_TRUE(f.check(m));
        QStringList notices;
        QObject::connect(&m, &LinkTransfer::notice, [&](const QString& t, const QString&, NoticeIcon) { notices << t; });
        bool succeeded = false;
        QObject::connect(&m, &LinkTransfer::transfer_succeeded, [&] { succeeded = true; });
        m.TransferStarten();
        // 400 blocks, each with its own answer, need a longer limit than the default.
        ASSERT_TRUE(wait_until([&] { return m.step() == 0; }, 60000));
        ASSERT_TRUE(f.rig.settle());
        ASSERT_EQ(notices.size(), 1);
        const QList<QByteArray> got = f.rig.far().lines();
        qint64 sent = 0;
        // Two hex digits stand for one byte.
        for (const int hex : test::append_hex_lengths(got)) sent += hex / 2;
        // 5A is 'Z' in hex. The original content gives only 41 repeated, so the pair can come from
        // nothing but the appended bytes.
        for (const QByteArray& line : got) ASSERT_FALSE(line.contains("5A")) << line.constData(); // no 'Z' went
        if (*c.why == 0) {
            EXPECT_TRUE(succeeded);
            EXPECT_EQ(notices[0], QStringLiteral("Transfer erfolgreich abgeschlossen !"));
            EXPECT_EQ(sent, kSize);
        } else {
            EXPECT_FALSE(succeeded);
            EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Transfer fehlerhaft abgebrochen !"))) << notices[0].toStdString();
            EXPECT_TRUE(notices[0].contains(path + QStringLiteral(": nicht lesbar (die Datei wurde beim Senden ") +
                                            QString::fromUtf8(c.why)))
                << notices[0].toStdString();
            // The exact number depends on how far the file was read ahead. It may even be the full
            // size: growth after the last block is refused although all 40000 bytes have gone.
            EXPECT_LE(sent, kSize);
            // Whole blocks only: a block the change cut short is refused, not sent first.
            EXPECT_EQ(sent % kTransferBlockSize, 0) << sent;
        }
    }
}

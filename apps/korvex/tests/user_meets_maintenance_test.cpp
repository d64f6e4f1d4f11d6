// The maintenance windows of the studio as a user meets them: the restart question after the
// system transfer and the firmware update preselects "Nein", the card transfer's folder is
// offered again in the same session and shown; copies and sends of project files go in pieces,
// each kind of file up to its bound.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QScreen>
#include <QWindow>
#include <QApplication>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/project_files.h"
#include "common/records.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/port_file.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include "studio/events/variable_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/rin_file.h"
#include "studio/link/device_link.h"
#include "transfer/ui/card_transfer_window.h"
#include "transfer/ui/firmware_update_window.h"
#include "transfer/ui/link_transfer_window.h"

using namespace kvl;
using test::on_next_modal;
using test::wait_until;

namespace {

class UserMeetsMaintenance : public KorvexFixture {
protected:
    // The studio on a project with one KVLC1 controller (device 1) and its file 1_1.out, on the
    // transfer page; the link's settings point at a stand-in controller on loopback that answers
    // as a controller does.
    void start_on_transfer_page()
    {
        int type = 0;
        for (const auto& t : catalogue_types(folder.catalogue_file()))
            if (t.second == QStringLiteral("KVLC1"))
                type = t.first;
        ASSERT_GT(type, 0);
        Projekt_Daten p;
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(type);
        s.DevNr = 1;
        s.Name = QStringLiteral("Steuerung");
        s.Dev_ID = QStringLiteral("KVLC1");
        s.IP = QStringLiteral("127.0.0.1");
        p.append(s);
        project_folder = QDir(folder.projects_folder()).filePath(QStringLiteral("Anlage"));
        ASSERT_TRUE(QDir().mkpath(project_folder));
        ASSERT_TRUE(test::write_file_bytes(QDir(project_folder).filePath(QStringLiteral("1_1.out")), QByteArray(150, 'k')));
        const QString project = QDir(project_folder).filePath(QStringLiteral("Anlage.KVL"));
        ASSERT_TRUE(Projekt_speichern(p, project, QStringLiteral("Anlage")));
        ASSERT_TRUE(start({project}));
        w()->Project_Steps_Click(4);
        w()->choose_system(3, 1);

        ASSERT_TRUE(controller.listen());
        controller.set_answer([](const QByteArray& line) -> QByteArray {
            if (line.startsWith("HALLO"))
                return "[1] HALLO BACK\r\n";
            if (line.startsWith("GET VERSION["))
                return "[1] Version=KVLC1 S1.9 \r\n";
            if (line.startsWith("FTP_"))
                return "[1] O\r\n";
            return {};
        });
        Schnittstellen_Parameter& l = program->link()->Verbindungs_Param();
        l.Selektion = 2;
        l.IP_Addr = QStringLiteral("127.0.0.1");
        l.TCP_Port = controller.port();
        program->link()->Verbindung_herstellen();
        ASSERT_TRUE(wait_until([&] { return program->link()->tcp_state() == TcpState::Connected; }));
    }

    // The restart question the script saw: Ja and Nein, "Nein" preselected.
    static void expect_nein_preselected(const ScriptedResponder& script)
    {
        ASSERT_TRUE(script.all_used()) << script.unused().toStdString();
        const PromptRequest& q = script.seen().last();
        EXPECT_EQ(q.kind, PromptKind::Question);
        EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(q.default_button, QMessageBox::No);
    }

    // "CompactFlash" into `target`: the message the transfer ends with.
    QString card_copy_to(const QString& target)
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_message();
        ScopedResponder guard(script);
        bool seen = false;
        on_next_modal<KVL_Studio_TransferHDD>(
            [&](KVL_Studio_TransferHDD* t) {
                t->show_folder(target);
                QTest::mouseClick(t->TransferStarten(), Qt::LeftButton);
                t->Abbrechen()->click();
            },
            &seen);
        w()->Transfer_Mode(0)->click();
        EXPECT_TRUE(seen) << "no CompactFlash window";
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        return script->seen().value(0).text;
    }

    QString project_folder;
    test::LoopbackPeer controller;
};

} // namespace

// "System Transfer" from the transfer page: check, transfer, then the restart question with
// "Nein" preselected; answered "Nein", nothing restarts.
TEST_F(UserMeetsMaintenance, TheSystemTransferRestartQuestionPreselectsNein)
{
    start_on_transfer_page();
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Transfer erfolgreich abgeschlossen !"))
        .expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
    ScopedResponder guard(script);
    bool seen = false;
    on_next_modal<KVL_Studio_TransferSystem>(
        [&](KVL_Studio_TransferSystem* t) {
            QTest::mouseClick(t->Kabel_ok(), Qt::LeftButton);
            if (wait_until([&] { return t->SYSTransfer_Frame()->isVisible(); }, 10000)) {
                QTest::mouseClick(t->TransferStarten(), Qt::LeftButton);
                EXPECT_TRUE(wait_until([&] { return script->seen().size() == 2; }, 10000));
                EXPECT_TRUE(t->isVisible()); // "Nein": the window stays open
            } else {
                ADD_FAILURE() << "check failed: " << t->Response_InfoLabel()->text().toStdString();
            }
            t->Abbrechen()->click();
        },
        &seen);
    w()->Transfer_Mode(1)->click();
    ASSERT_TRUE(seen) << "no System Transfer window";
    expect_nein_preselected(*script);
    EXPECT_FALSE(controller.received().contains("REBOOT"));
}

// The firmware update from the Extras menu: check, update, then the restart question with "Nein"
// preselected.
TEST_F(UserMeetsMaintenance, TheFirmwareUpdateRestartQuestionPreselectsNein)
{
    start_on_transfer_page();
    QTemporaryDir fw;
    ASSERT_TRUE(test::write_file_bytes(fw.filePath(QStringLiteral("KVC1.FWQ")),
                                       "[INFOS]\r\nKENNUNG=Kavelo-Firmware-File\r\nTARGET_DEV_ID=KVLC1\r\nVERSION=1.10\r\n"
                                       "FILE_NAME=kvc1.bin\r\nDEST_NAME=/fw/kvc1.bin\r\n"));
    ASSERT_TRUE(test::write_file_bytes(fw.filePath(QStringLiteral("kvc1.bin")), QByteArray(150, char(0xA5))));
    folder.set_ini(QStringLiteral("PROG_SUB_PATH"), QStringLiteral("FWQ"), fw.path()); // read when the window opens
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Update erfolgreich abgeschlossen !"))
        .expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
    ScopedResponder guard(script);
    bool seen = false;
    on_next_modal<KVL_Studio_FirmwareUpdate>(
        [&](KVL_Studio_FirmwareUpdate* f) {
            [&] {
                ASSERT_EQ(f->FWQ_FileList()->count(), 1);
                f->click_info_file(0);
                f->Device_Number_Input()->setText(QStringLiteral("1"));
                QTest::mouseClick(f->Device_Checking(), Qt::LeftButton);
                ASSERT_TRUE(wait_until([&] { return f->Upload_Start()->isEnabled(); }, 15000))
                    << f->Update_Prozess_Label()->text().toStdString();
                QTest::mouseClick(f->Upload_Start(), Qt::LeftButton);
                EXPECT_TRUE(wait_until([&] { return script->seen().size() == 2; }, 15000))
                    << f->Update_Prozess_Label()->text().toStdString();
            }();
            f->Schliessen()->click();
        },
        &seen);
    w()->mnu_Extras_Firmware_Update()->trigger();
    ASSERT_TRUE(seen) << "no firmware window";
    expect_nein_preselected(*script);
    EXPECT_FALSE(controller.received().contains("REBOOT"));
}

// "CompactFlash": a successful transfer into a chosen folder, the window closed and opened again
// in the same session: the folder is preselected, and the settings file holds it too.
TEST_F(UserMeetsMaintenance, TheCardTransferOffersItsFolderAgainInTheSameSession)
{
    start_on_transfer_page();
    QTemporaryDir card;
    const QString target = QDir(card.path()).filePath(QStringLiteral("Karte Ä"));
    ASSERT_TRUE(QDir().mkpath(target));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Transfer erfolgreich abgeschlossen !"));
    ScopedResponder guard(script);
    bool seen = false;
    on_next_modal<KVL_Studio_TransferHDD>(
        [&](KVL_Studio_TransferHDD* t) {
            EXPECT_NE(t->folder(), target);
            t->show_folder(target);
            QTest::mouseClick(t->TransferStarten(), Qt::LeftButton);
            EXPECT_TRUE(t->transfer_succeeded());
            EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("1.out"))));
            t->Abbrechen()->click();
        },
        &seen);
    w()->Transfer_Mode(0)->click();
    ASSERT_TRUE(seen) << "no CompactFlash window";
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(INI_lesen(program->state().INI_Datei, QStringLiteral("PROG_SUB_PATH"), QStringLiteral("HDD_CF_Transfer")),
              target);

    seen = false;
    QString offered;
    QString tree;
    on_next_modal<KVL_Studio_TransferHDD>(
        [&](KVL_Studio_TransferHDD* t) {
            offered = t->folder();
            if (auto* model = qobject_cast<QFileSystemModel*>(t->DirList()->model()))
                tree = model->filePath(t->DirList()->currentIndex());
            t->Abbrechen()->click();
        },
        &seen);
    w()->Transfer_Mode(0)->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(offered, target);
    EXPECT_EQ(tree, target);
}

namespace {

// Copies and sends of project files as a user meets them with a file far larger than any real
// one: a sparse file costs nothing on disk and would cost its whole size in memory if it were
// read in one piece.
class UserMeetsBoundedCopies : public UserMeetsMaintenance {
protected:
    // A sparse file of `size` bytes in the project folder.
    void sparse(const QString& name, qint64 size)
    {
        QFile f(QDir(project_folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(size));
    }
    // The transfer page shows the files of the project folder as they are now.
    void refresh_transfer_list()
    {
        w()->Project_Steps_Click(0);
        w()->Project_Steps_Click(4);
        w()->choose_system(3, 1);
    }
    // The transfer list is emptied, then a file of the system is made that the list does not hold.
    void empty_the_transfer_list()
    {
        ASSERT_TRUE(QFile::remove(QDir(project_folder).filePath(QStringLiteral("1_1.out"))));
        refresh_transfer_list();
        ASSERT_EQ(w()->Transfer_FileList()->count(), 0);
        ASSERT_TRUE(test::write_file_bytes(QDir(project_folder).filePath(QStringLiteral("1_2.out")), "neu"));
    }
    // "Projekt exportieren" into `target`; the message it ends with.
    QString export_to(const QString& target)
    {
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_file(QStringLiteral("Kavelo Projekt Export speichern unter..."), target).expect_message();
        ScopedResponder guard(script);
        w()->menu_Projekt_Projekt_Export()->trigger();
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        return script->seen().value(1).text;
    }
    // "System Transfer": the check, then the transfer until `done` or the message it ends with
    // (one is expected unless `done` is given); `during` runs then, and the window closes. The
    // messages it showed.
    QStringList link_transfer(const std::function<bool()>& done = {},
                              const std::function<void(KVL_Studio_TransferSystem*)>& during = {})
    {
        auto script = std::make_shared<ScriptedResponder>();
        if (!done)
            script->expect_message();
        ScopedResponder guard(script);
        bool seen = false;
        on_next_modal<KVL_Studio_TransferSystem>(
            [&](KVL_Studio_TransferSystem* t) {
                QTest::mouseClick(t->Kabel_ok(), Qt::LeftButton);
                if (wait_until([&] { return t->SYSTransfer_Frame()->isVisible(); }, 10000)) {
                    QTest::mouseClick(t->TransferStarten(), Qt::LeftButton);
                    EXPECT_TRUE(wait_until([&] { return (done && done()) || !script->seen().isEmpty(); }, 15000));
                    if (during)
                        during(t);
                } else {
                    ADD_FAILURE() << "check failed: " << t->Response_InfoLabel()->text().toStdString();
                }
                t->Abbrechen()->click();
            },
            &seen);
        w()->Transfer_Mode(1)->click();
        EXPECT_TRUE(seen) << "no System Transfer window";
        QStringList texts;
        for (const PromptRequest& r : script->seen())
            texts << r.text;
        return texts;
    }
    // What the stand-in controller received, line by line.
    QList<QByteArray> controller_lines(const char* start) const
    {
        QList<QByteArray> out;
        for (const QByteArray& l : controller.received().split('\n'))
            if (l.startsWith(start))
                out << l.trimmed();
        return out;
    }

    static constexpr qint64 kThreeGiB = 3LL * 1024 * 1024 * 1024;
    // Far below any whole file read here (the smallest at its bound has 128 MiB).
    static constexpr qint64 kFlat = 32 * 1024 * 1024;
    const qint64 other_bound = project_file_bound(QStringLiteral("1_LOG.DAT"));
};

// The bound of each kind is its format's limit: kMaxRecords records of the codec's size after its heads.
static_assert(Port_Zeile::kSize == kPortFileRecordBytes && MAC_Zeile::kSize == kPortFileRecordBytes &&
              kEibRecordSize == kPortFileRecordBytes);
static_assert(RIN_Zeile::kSize == kResponseRowBytes && RIN_Header::kSize + 2 == kResponseRowBytes);
static_assert(CML_Satz::kSize == kEmailRecordBytes && VARI_Satz::kSize == kVariableRecordBytes);

} // namespace

// "Projekt exportieren": every kind of system file at its bound is copied whole while memory stays
// flat; one byte more, and a 3 GiB file, are refused by name and not written.
TEST_F(UserMeetsBoundedCopies, ProjectExportCopiesInPiecesUpToTheBoundOfEachKind)
{
    start_on_transfer_page();
    const QStringList names = {"1_1.out", "1_2.MAC", "1_3.in", "1_4.cml", "1_VARI.DAT", "1_LOG.DAT"};
    EXPECT_EQ(project_file_bound(QStringLiteral("1_1.out")), (kMaxRecords + 2) * 273 - 1);
    EXPECT_EQ(project_file_bound(QStringLiteral("1_3.IN")), (kMaxRecords + 2) * 322 - 1);
    EXPECT_EQ(project_file_bound(QStringLiteral("1_4.CML")), (kMaxRecords + 11) * 121 - 1);
    EXPECT_EQ(project_file_bound(QStringLiteral("1_vari.dat")), (kMaxRecords + 1) * 60 - 1);
    EXPECT_EQ(other_bound, 128 * 1024 * 1024);
    for (const QString& n : names)
        sparse(n, project_file_bound(n));
    QTemporaryDir out;
    {
        test::PeakMemory memory;
        ASSERT_TRUE(memory.ok());
        EXPECT_EQ(export_to(out.filePath(QStringLiteral("Ganz.KVL"))), QStringLiteral("Export erfolgreich abgeschlossen !"));
        EXPECT_LT(memory.growth(), kFlat);
    }
    for (const QString& n : names)
        EXPECT_EQ(QFileInfo(out.filePath(n)).size(), project_file_bound(n)) << n.toStdString();

    for (const QString& n : names)
        sparse(n, project_file_bound(n) + 1);
    sparse(QStringLiteral("1_HUGE.DAT"), kThreeGiB);
    QTemporaryDir refused;
    test::PeakMemory memory;
    const QString message = export_to(refused.filePath(QStringLiteral("Zu.KVL")));
    EXPECT_LT(memory.growth(), kFlat);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Export fehlgeschlagen !"))) << message.toStdString();
    for (const QString& n : names + QStringList{QStringLiteral("1_HUGE.DAT")}) {
        const qint64 size = QFileInfo(QDir(project_folder).filePath(n)).size();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QDir(project_folder).filePath(n)) +
                                     QStringLiteral(": die Datei ist zu groß (%1 Bytes; höchstens %2)")
                                         .arg(size)
                                         .arg(project_file_bound(n))))
            << n.toStdString() << "\n"
            << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(refused.filePath(n))) << n.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(refused.filePath(QStringLiteral("Zu.KVL"))));
}

// "CompactFlash": a file at its bound is copied whole while memory stays flat; one byte more,
// and a 3 GiB file, are refused by name and nothing of them reaches the card.
TEST_F(UserMeetsBoundedCopies, CardCopyGoesInPiecesUpToTheBound)
{
    start_on_transfer_page();
    sparse(QStringLiteral("1_LOG.DAT"), other_bound);
    refresh_transfer_list();
    QTemporaryDir card;
    {
        test::PeakMemory memory;
        EXPECT_EQ(card_copy_to(card.path()), QStringLiteral("Transfer erfolgreich abgeschlossen !"));
        EXPECT_LT(memory.growth(), kFlat);
    }
    EXPECT_EQ(QFileInfo(card.filePath(QStringLiteral("LOG.DAT"))).size(), other_bound);

    for (const qint64 size : {other_bound + 1, kThreeGiB}) {
        sparse(QStringLiteral("1_LOG.DAT"), size);
        QTemporaryDir empty;
        test::PeakMemory memory;
        const QString message = card_copy_to(empty.path());
        EXPECT_LT(memory.growth(), kFlat);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Transfer fehlerhaft !"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("1_LOG.DAT: die Datei ist zu groß (%1 Bytes; höchstens %2)")
                                         .arg(size)
                                         .arg(other_bound)))
            << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(empty.path()).filePath(QStringLiteral("LOG.DAT"))));
    }
}

// "System Transfer": a file at its bound goes block by block (its bar counts its whole size) while
// memory stays flat; one byte more, and a 3 GiB file, are refused by name before its FTP_DEL.
TEST_F(UserMeetsBoundedCopies, LinkTransferSendsInPiecesUpToTheBound)
{
    start_on_transfer_page();
    ASSERT_TRUE(QFile::remove(QDir(project_folder).filePath(QStringLiteral("1_1.out"))));
    sparse(QStringLiteral("1_LOG.DAT"), other_bound);
    refresh_transfer_list();
    {
        test::PeakMemory memory;
        qint64 bar_maximum = 0;
        link_transfer([&] { return controller_lines("FTP_APPEND").size() >= 3; },
                      [&](KVL_Studio_TransferSystem* t) { bar_maximum = t->model().bytes_bar().maximum; });
        EXPECT_LT(memory.growth(), kFlat);
        EXPECT_EQ(bar_maximum, other_bound);
        EXPECT_EQ(controller_lines("FTP_DEL"), QList<QByteArray>{"FTP_DEL [1] NAME=/cf/data/LOG.DAT"});
    }
    for (const qint64 size : {other_bound + 1, kThreeGiB}) {
        sparse(QStringLiteral("1_LOG.DAT"), size);
        controller.clear_received();
        test::PeakMemory memory;
        const QStringList messages = link_transfer();
        EXPECT_LT(memory.growth(), kFlat);
        ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Transfer fehlerhaft abgebrochen !"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("1_LOG.DAT: die Datei ist zu groß (%1 Bytes; höchstens %2)")
                                             .arg(size)
                                             .arg(other_bound)))
            << messages[0].toStdString();
        EXPECT_TRUE(controller_lines("FTP_").isEmpty());
    }
}

// "Projekt exportieren" into a typed folder that does not exist: the folder is made and the
// project exported into it; a folder that cannot be made is named, no temporary file is spoken of.
TEST_F(UserMeetsBoundedCopies, ProjectExportIntoAFolderThatDoesNotExist)
{
    start_on_transfer_page();
    QTemporaryDir out;
    const QString typed = QDir(out.path()).filePath(QStringLiteral("Neu Ä/Kopie"));
    EXPECT_EQ(export_to(QDir(typed).filePath(QStringLiteral("Anlage.KVL"))), QStringLiteral("Export erfolgreich abgeschlossen !"));
    EXPECT_TRUE(QFileInfo(QDir(typed).filePath(QStringLiteral("Anlage.KVL"))).isFile());
    EXPECT_EQ(test::read_file_bytes(QDir(typed).filePath(QStringLiteral("1_1.out"))), QByteArray(150, 'k'));

    // A file stands where a level of the folder would go.
    ASSERT_TRUE(test::write_file_bytes(out.filePath(QStringLiteral("Datei")), "x"));
    const QString blocked = QDir(out.path()).filePath(QStringLiteral("Datei/Kopie"));
    const QString message = export_to(QDir(blocked).filePath(QStringLiteral("Anlage.KVL")));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Export fehlgeschlagen !"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(out.filePath(QStringLiteral("Datei"))) +
                                 QStringLiteral(": kann nicht angelegt werden")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("temporäre"))) << message.toStdString();
}

// "System Transfer" with a list that holds no file of the system (files made after the system was
// chosen): the message says that nothing was sent, and no restart is offered.
TEST_F(UserMeetsBoundedCopies, LinkTransferOfAnEmptyListSaysNothingWasSent)
{
    start_on_transfer_page();
    ASSERT_NO_FATAL_FAILURE(empty_the_transfer_list());
    const QStringList messages = link_transfer();
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Keine Datei übertragen !"))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("erfolgreich")));
    EXPECT_TRUE(controller_lines("FTP_").isEmpty());
}

// "CompactFlash" with a list that holds no file of the system, and with one whose only file is a
// link: the message says that nothing was copied and why, never that it went well.
TEST_F(UserMeetsBoundedCopies, CardCopyOfNothingSaysNothingWasSent)
{
    start_on_transfer_page();
    ASSERT_NO_FATAL_FAILURE(empty_the_transfer_list());
    QTemporaryDir card;
    const QString empty = card_copy_to(card.path());
    EXPECT_TRUE(empty.startsWith(QStringLiteral("Keine Datei übertragen !"))) << empty.toStdString();
    EXPECT_TRUE(empty.contains(QStringLiteral("keine Datei zum Übertragen"))) << empty.toStdString();
    EXPECT_TRUE(QDir(card.path()).isEmpty());

    ASSERT_TRUE(QFile::remove(QDir(project_folder).filePath(QStringLiteral("1_2.out"))));
    QTemporaryDir outside;
    ASSERT_TRUE(test::write_file_bytes(QDir(outside.path()).filePath(QStringLiteral("x")), "fremd"));
    ASSERT_TRUE(QFile::link(QDir(outside.path()).filePath(QStringLiteral("x")), QDir(project_folder).filePath(QStringLiteral("1_LOG.DAT"))));
    refresh_transfer_list();
    ASSERT_EQ(w()->Transfer_FileList()->count(), 1);
    const QString linked = card_copy_to(card.path());
    EXPECT_TRUE(linked.startsWith(QStringLiteral("Keine Datei übertragen !"))) << linked.toStdString();
    EXPECT_TRUE(linked.contains(QStringLiteral("1_LOG.DAT"))) << linked.toStdString();
    EXPECT_FALSE(linked.contains(QStringLiteral("erfolgreich")));
    EXPECT_TRUE(QDir(card.path()).isEmpty());
}

// The screen with the window `w` on it, for a person to look at when KVL_SHOT_DIR names a folder
// (run on a desktop with a window manager); the window is active and exposed first.
void keep_screen(QWidget* w, const QString& name, const std::function<bool()>& ready = [] { return true; })
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (dir.isEmpty())
        return;
    wait_until([&] { return ready() && w->isActiveWindow() && w->windowHandle() && w->windowHandle()->isExposed(); }, 5000);
    QApplication::processEvents();
    w->screen()->grabWindow(0).save(QDir(dir).filePath(name));
}

// "CompactFlash" opened again after a transfer into a folder below many others: the folder is
// selected and scrolled into view, at the window's default size.
TEST_F(UserMeetsMaintenance, TheCardTransferShowsItsFolderWhenItOpensAgain)
{
    start_on_transfer_page();
    QTemporaryDir card;
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(QDir(card.path()).mkdir(QStringLiteral("Ordner %1").arg(i, 3, 10, QLatin1Char('0'))));
    const QString target = QDir(card.path()).filePath(QStringLiteral("Zielordner"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(card_copy_to(target), QStringLiteral("Transfer erfolgreich abgeschlossen !"));

    bool seen = false;
    on_next_modal<KVL_Studio_TransferHDD>(
        [&](KVL_Studio_TransferHDD* t) {
            QTreeView* tree = t->DirList();
            auto* model = qobject_cast<QFileSystemModel*>(tree->model());
            ASSERT_TRUE(model);
            // Shown once its siblings are listed and sorted in front of it (the tree lists them
            // after the window opened).
            const auto shown = [&] {
                const QModelIndex i = tree->currentIndex();
                const QRect r = tree->visualRect(i);
                return model->filePath(i) == target && model->rowCount(i.parent()) == 151 && i.row() == 150 &&
                       r.isValid() && tree->viewport()->rect().contains(r);
            };
            EXPECT_TRUE(wait_until(shown, 10000))
                << "current " << model->filePath(tree->currentIndex()).toStdString() << " at y "
                << tree->visualRect(tree->currentIndex()).y() << " of " << tree->viewport()->height();
            keep_screen(t, QStringLiteral("card_window_default.png"));
            if (!qEnvironmentVariableIsEmpty("KVL_SHOT_DIR")) {
                const QSize normal = t->size();
                t->showMaximized();
                keep_screen(t, QStringLiteral("card_window_maximised.png"), [&] { return t->width() > normal.width(); });
                t->showNormal();
                const QSize small = t->minimumSizeHint();
                keep_screen(t, QStringLiteral("card_window_normal_again.png"), [&] { return t->width() <= normal.width(); });
                t->resize(small);
                keep_screen(t, QStringLiteral("card_window_small.png"), [&] { return t->width() < normal.width(); });
            }
            t->Abbrechen()->click();
        },
        &seen);
    w()->Transfer_Mode(0)->click();
    ASSERT_TRUE(seen);
}

// The maintenance windows of the studio as a user meets them: the restart question after the
// system transfer and the firmware update preselects "Nein", and the card transfer's folder is
// offered again in the same session.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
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

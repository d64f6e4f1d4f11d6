// The main window's openers: each window gets its members and is shown modally.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "studio/core/korvex_state.h"
#include "studio/core/project_file.h"
#include "studio/link/device_link.h"
#include "transfer/ui/card_transfer_window.h"
#include "transfer/ui/config_assistant_window.h"
#include "transfer/ui/firmware_update_window.h"
#include "transfer/ui/link_transfer_window.h"
#include "transfer/ui/maintenance_openers.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Builds the state, one system and a link as the main window would hold them. The link is created
// in the constructor body because its parameters are only known after the settings are read. It is
// declared last and so destroyed first, while the state and folders still exist.
struct OpenerFixture {
    test::ProgramFolder pf;
    QTemporaryDir project;
    KorvexState st;
    SYS_Datensatz system;
    std::unique_ptr<DeviceLink> link;

    OpenerFixture()
    {
        st.App_Pfad = pf.path();
        st.INI_Datei = pf.ini_file();
        // Both reads work on the state, so the program folder and the INI path have to be set
        // before them.
        read_link_and_catalogue_settings(st);
        read_folders_and_options(st);
        st.Prog_Pfad.Projekt_Ordner = project.path();
        // This number is also the catalogue section from which the expected target path is read
        // below.
        system.Katalog_Nr = 1;
        system.Name = QStringLiteral("Wohnzimmer");
        system.DevNr = 12;
        system.IP = QStringLiteral("192.168.1.101");
        system.MASK = QStringLiteral("255.255.255.0");
        system.GATE = QStringLiteral("192.168.1.1");
        system.DHCP = 1;
        // Only client slot 1 is filled; slot 0 stays untouched so that its default can be checked.
        system.Client_IP[1] = QStringLiteral("192.168.1.77");
        system.Client_Port[1] = 4001;
        link = std::make_unique<DeviceLink>(st.link.Verbindungs_Param, st.INI_Datei);
        // With its timers stopped the link does no timed work of its own while a window is open.
        link->set_timers_running(false);
    }
};

} // namespace

TEST(MaintenanceOpeners, LinkTransferAndAssistantGetTheSystem)
{
    OpenerFixture f;
    ASSERT_TRUE(f.pf.ok());
    TransferSystemMembers got;
    QStringList shown;
    // The handler has to be registered before the opener is called, because the opener blocks
    // until the window closes. The handler copies what it needs while the window is open and then
    // rejects it, which ends the call.
    test::on_next_modal<KVL_Studio_TransferSystem>([&](KVL_Studio_TransferSystem* w) {
        got = w->model().members();
        shown << w->DevNameLabel()->text();
        w->reject();
    });
    EXPECT_EQ(open_link_transfer(f.st, *f.link, f.system, {"12_1.out"}, nullptr), QDialog::Rejected);
    EXPECT_EQ(got.TransferSYS_Dev_Nr, 12);
    // The name is padded with blanks to 30 characters, here 10 letters and 20 blanks.
    EXPECT_EQ(got.TransferSYS_DevName, QStringLiteral("Wohnzimmer").leftJustified(30));
    EXPECT_EQ(got.TransferSYS_LW_Path, INI_lesen(f.st.catalogue(), "1", "Datafiles").trimmed());
    // Without this check the comparison above would also pass if the catalogue had no entry and
    // both sides were empty.
    EXPECT_FALSE(got.TransferSYS_LW_Path.isEmpty());

    KonfigAssistMembers m;
    test::on_next_modal<KVL_Studio_KonfigAssistent>([&](KVL_Studio_KonfigAssistent* w) {
        m = w->model().members();
        shown << w->DevNameLabel()->text();
        w->reject();
    });
    open_config_assistant(*f.link, f.system, nullptr);
    EXPECT_EQ(m.KonfigAssist_Dev_Nr, 12);
    // Addresses are padded to 15 characters, so the 13 of this one are followed by two blanks.
    EXPECT_EQ(m.KonfigAssist_Dev_IP, QStringLiteral("192.168.1.101  "));
    EXPECT_EQ(m.KonfigAssist_Dev_DHCP, 1);
    EXPECT_EQ(m.KonfigAssist_Client_IP[1].trimmed(), "192.168.1.77");
    EXPECT_EQ(m.KonfigAssist_Client_PORT[1], 4001);
    // The fixture sets no port for slot 0, so 23 is the default.
    EXPECT_EQ(m.KonfigAssist_Client_PORT[0], 23);
    // The link transfer puts the device number before the name, the assistant shows the name
    // alone.
    EXPECT_EQ(shown, (QStringList{"[12] Wohnzimmer", "Wohnzimmer"}));
}

TEST(MaintenanceOpeners, CardTransferAndFirmwareUseTheStudioFolders)
{
    OpenerFixture f;
    ASSERT_TRUE(f.pf.ok());
    qint16 dev = 0;
    test::on_next_modal<KVL_Studio_TransferHDD>([&](KVL_Studio_TransferHDD* w) {
        dev = w->TransferHDD_Dev_Nr();
        w->reject();
    });
    open_card_transfer(f.st, f.system, {"12_1.out"}, nullptr);
    EXPECT_EQ(dev, 12);

    // The firmware folder: read with "<App_Path>" at load, written back when the window closes.
    f.pf.set_ini("PROG_SUB_PATH", "FWQ", "<App_Path>/Firmware/neu");
    // Emptied so that the folder shown can only come from the INI entry and not from the state
    // loaded earlier.
    f.st.Prog_Pfad.FWQ.clear();
    QString location;
    test::on_next_modal<KVL_Studio_FirmwareUpdate>([&](KVL_Studio_FirmwareUpdate* w) {
        location = w->Location_Label()->text();
        // The folder changes while the window is open. Closing with reject must still carry it
        // back to the state and the INI, since a folder choice does not depend on how the dialog
        // ends.
        w->model().set_folder(f.pf.path() + "/Andere");
        w->reject();
    });
    open_firmware_update(f.st, *f.link, nullptr);
    EXPECT_EQ(location, f.pf.path() + "/Firmware/neu");
    EXPECT_EQ(f.st.Prog_Pfad.FWQ, f.pf.path() + "/Andere");
    // Dropped before reading, so that the next line shows what was written to the file and not a
    // copy kept in memory.
    ini_forget(f.pf.ini_file());
    // A path below the program folder is stored with the placeholder again, while the state holds
    // it in full.
    EXPECT_EQ(INI_lesen(f.pf.ini_file(), "PROG_SUB_PATH", "FWQ"), "<App_Path>/Andere");
}

TEST(MaintenanceOpeners, WindowsTakeTheLanguageFile)
{
    OpenerFixture f;
    ASSERT_TRUE(f.pf.ok());
    // Both the link transfer and the assistant have a Kabel_ok button, but with different text
    // numbers: 107 gives "Check link" and 60 gives "go". Text 175 is shared by the start buttons
    // of the link and card transfers.
    const QString lng = f.pf.write_language_file({{276, "Link transfer"},
                                                  {107, "Check link"},
                                                  {267, "Set-up assistant"},
                                                  {60, "go"},
                                                  {89, "Firmware update"},
                                                  {98, "2.) Check target"},
                                                  {169, "Card transfer"},
                                                  {175, "Start transfer"}});
    ASSERT_TRUE(Sprachdatei_oeffnen(lng));
    // The open language file is shared by the whole program. The destructor closes it on every way
    // out of the test, so later tests see the built-in texts again.
    struct Closer {
        ~Closer() { Sprachdatei_schliessen(); }
    } closer;
    KVL_Studio_TransferSystem sys(*f.link, {12, "A", "/"}, f.project.path(), {});
    EXPECT_EQ(sys.windowTitle(), "Link transfer");
    EXPECT_EQ(sys.Kabel_ok()->text(), "Check link");
    EXPECT_EQ(sys.TransferStarten()->text(), "Start transfer");
    // A number the file lacks leaves the built-in German caption in place.
    EXPECT_EQ(sys.Abbrechen()->text(), "Abbrechen"); // no text 61 in the file
    KVL_Studio_KonfigAssistent assistant(*f.link, {});
    EXPECT_EQ(assistant.windowTitle(), "Set-up assistant");
    EXPECT_EQ(assistant.Kabel_ok()->text(), "go");
    KVL_Studio_FirmwareUpdate firmware(*f.link, f.st.Prog_Pfad.FWQ, f.st.INI_Datei, f.st.App_Pfad);
    EXPECT_EQ(firmware.windowTitle(), "Firmware update");
    EXPECT_EQ(firmware.Device_Checking()->text(), "2.) Check target");
    KVL_Studio_TransferHDD card(12, f.project.path(), {}, f.st.Prog_Pfad.HDD_CF_Transfer, f.st.INI_Datei);
    EXPECT_EQ(card.windowTitle(), "Card transfer");
    EXPECT_EQ(card.TransferStarten()->text(), "Start transfer");
}

// The project properties and program options dialogs, and the dialogs wired into the main window.
#include "command_designer/ui/protokoll_main_form.h"
#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/core/ui/page_windows.h"
#include "designer/properties/ui/designer_options_dialog.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/popup_position_dialog.h"
#include "designer/properties/ui/project_properties_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "panel_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Tests the project properties and program options dialogs, first each by itself and then opened
// through the main window's commands. Both work on a shared state through a property context: they
// fill their fields from it when built, correct entries while they are typed, and on ok write to
// the state and to a file, the project file for one and the INI file for the other. State and
// pages must therefore be prepared before a dialog is built. Dialogs that open further modal
// windows are driven by handlers set up before the call that blocks.
class ProjectDialog : public ::testing::Test {
protected:
    // Four pages in file order: a start page, a popup, a deleted page and a last one. The deleted
    // page sits in the middle, so an entry's place in a list differs from its page number.
    void SetUp() override
    {
        start = f.page(QStringLiteral("PA"), QStringLiteral("Start"), 800, 600);
        f.page(QStringLiteral("PP"), QStringLiteral("Popup"), 100, 100);
        deleted = f.page(QStringLiteral("PA"), QStringLiteral("Alt"), 800, 600);
        f.delete_page(deleted);
        cinema = f.page(QStringLiteral("PA"), QStringLiteral("Kino"), 800, 600);
        ctx.set_caption = [this](const QString& c) { caption = c; };
    }
    // Built but not shown, which is enough for values and clicks; a test that depends on keyboard
    // focus has to show and activate the dialog itself.
    std::unique_ptr<Design_Projekt_Eigenschaften> open()
    {
        return std::make_unique<Design_Projekt_Eigenschaften>(ctx);
    }

    test::PanelFixture f;
    // The context works on the fixture's own state, so f must be declared before it, and changes a
    // test makes to f.st reach the next dialog opened.
    PropertyContext ctx{f.st, nullptr, {}, {}, {}};
    QString caption;
    qint32 start = 0, deleted = 0, cinema = 0;
};

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST_F(ProjectDialog, StartPageListWithoutDeletedPagesAndPopups)
{
    // The start page is stored as a page ID, not as a place in the list: "Kino" is the second
    // entry but the fourth page written.
    f.st.PROJEKT_Daten.StartPage = cinema;
    auto d = open();
    EXPECT_EQ(items(d->Start_Page()), (QStringList{"Start", "Kino"}));
    EXPECT_EQ(d->Start_Page()->currentText(), "Kino");

    // A start page that is not in the list: nothing selected, ok keeps it.
    f.st.PROJEKT_Daten.StartPage = deleted;
    // A second dialog is needed because the list and its selection are set up when the dialog is
    // built.
    auto again = open();
    EXPECT_EQ(again->Start_Page()->currentIndex(), -1);
    again->ok_button()->click();
    EXPECT_EQ(f.st.PROJEKT_Daten.StartPage, deleted);
}

TEST_F(ProjectDialog, RangeRulesAtLoadAndWhileTyping)
{
    // Zero in the record counts as not set, and the fields then show 128 and 8010.
    f.st.PROJEKT_Daten.DevNr = 0;
    f.st.PROJEKT_Daten.ServerPort = 0;
    auto d = open();
    EXPECT_EQ(d->DEV_Nr()->text(), "128");
    EXPECT_EQ(d->Server_Port()->text(), "8010");
    // The two numbers are corrected differently: a device number that is too high is cut to 32000,
    // while a port out of range falls back to 8010. Letters are dropped, so "12a3" becomes 123,
    // and a small port such as 23 stays.
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {d->DEV_Nr(), "", "128"},
        {d->DEV_Nr(), "40000", "32000"},
        {d->DEV_Nr(), "12a3", "123"},
        {d->Server_Port(), "0", "8010"},
        {d->Server_Port(), "65000", "8010"},
        {d->Server_Port(), "23", "23"},
    };
    // The text is read back right after it is set, so the correction has to happen on each change
    // and not only on leaving the field or on ok.
    for (const auto& c : cases) {
        c.field->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), c.shown) << c.typed;
    }
    // Bad entries as the last thing before ok: the record must receive the corrected values, never
    // 0 or an empty field.
    d->DEV_Nr()->setText(QStringLiteral("0"));
    d->Server_Port()->clear();
    d->ok_button()->click();
    EXPECT_EQ(f.st.PROJEKT_Daten.DevNr, 128);
    EXPECT_EQ(f.st.PROJEKT_Daten.ServerPort, 8010);
}

TEST_F(ProjectDialog, OkWritesTheRecordAndTheCaptionAbbrechenNothing)
{
    // Taken before the first dialog, since it serves twice: as the proof that cancelling writes
    // nothing, and as the base of the file expected after ok.
    const QByteArray before = f.project_file();
    {
        auto d = open();
        d->Projektname()->setText(QStringLiteral("Geaendert"));
        d->cancel_button()->click();
    }
    EXPECT_EQ(f.project_file(), before);
    EXPECT_EQ(f.st.PROJEKT_Daten.Name, "Fixture");
    EXPECT_TRUE(caption.isEmpty());

    auto d = open();
    d->show();
    d->activateWindow();
    // The focus changes below work only in an active window; without this wait the "~" might not
    // be appended.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    EXPECT_EQ(d->Projektname()->text(), "Fixture");
    // Flags are stored as -1 for yes and 0 for no; button 1 of the pair stands for -1.
    EXPECT_TRUE(d->Action_Style(1)->isChecked()); // DefaultStyle -1
    EXPECT_TRUE(d->Action_Mouse(0)->isChecked());
    EXPECT_TRUE(d->Check_reset_all()->isChecked());
    // The blanks around the name are trimmed before it is stored: the record and the caption
    // expect "Villa".
    d->Projektname()->setText(QStringLiteral(" Villa "));
    d->ownIPAddr()->setText(QStringLiteral("10.0.0.9"));
    // Entry 1 is "Kino", because the popup and the deleted page are not in the list, so the record
    // must receive that page's ID.
    d->Start_Page()->setCurrentIndex(1);
    // Leaving the start command appends "~".
    d->Start_Kommando()->setFocus();
    d->Start_Kommando()->setText(QStringLiteral("ON [1:1] 1"));
    // Any other field would do; what counts is that the command line loses the focus.
    d->Resolution(0)->setFocus();
    EXPECT_EQ(d->Start_Kommando()->text(), "ON [1:1] 1~");
    d->Check_reset_all()->setChecked(false);
    d->Action_Style(0)->setChecked(true);
    d->Action_Mouse(1)->setChecked(true);
    d->Resolution(0)->setText(QStringLiteral("1024"));
    // An emptied size field is stored as 0, here the page's top.
    d->Resolution(3)->clear();
    // Starts as a copy of the current record, so a field that the dialog changed without being
    // asked would also make the comparison fail.
    PROJEKT_Typ expected = f.st.PROJEKT_Daten;
    expected.Name = QStringLiteral("Villa");
    expected.PanelIP = QStringLiteral("10.0.0.9");
    expected.StartPage = cinema;
    expected.StartCommand = QStringLiteral("ON [1:1] 1~");
    // Cleared, the flag is written as two blanks, as wide as the "JA" it replaces.
    expected.ResetAll = QStringLiteral("  ");
    expected.DefaultStyle = 0;
    expected.MouseVisible = -1;
    expected.PageWidth = 1024;
    expected.PageTop = 0;
    QByteArray bytes = before;
    // Only the leading record is exchanged; the bytes behind it have to come through ok unchanged.
    bytes.replace(0, PROJEKT_Typ::kSize, expected.write());
    d->ok_button()->click();
    EXPECT_EQ(f.project_file(), bytes);
    EXPECT_EQ(caption, "Ravipad-Designer  [Villa]");
    EXPECT_EQ(f.st.PROJEKT_Name, "Villa");
}

// The form receives the trimmed start command, a limit of 100 characters, the folder of the
// reference project and the stored device number. Its answer is trimmed and replaces the line;
// without an answer the line stays.
TEST_F(ProjectDialog, TheDesignersLineBecomesTheStartCommand)
{
    {
        auto d = open(); // no reference project: no designer
        EXPECT_FALSE(d->Protok_Design()->isEnabled());
    }
    f.st.PROJEKT_StudioRef = QStringLiteral("Haus");
    // The folder "ref" is not created: the test only looks at the path handed on, which is this
    // one without the file name.
    f.st.PROJEKT_Daten.StudioRef = QDir(f.folder).filePath(QStringLiteral("ref/Haus.KVL"));
    f.st.PROJEKT_Daten.StartCommand = QStringLiteral("  MACRO [5] 1  ");
    auto d = open();
    d->show();
    ASSERT_TRUE(d->Protok_Design()->isEnabled());
    d->DEV_Nr()->setText(QStringLiteral("77")); // the designer takes the stored number
    bool shown = false;
    // Set up before the click, because the click does not return until the form is closed.
    test::on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* form) {
            EXPECT_EQ(form->Protok_Rueckwaerts_Aufloesung, "MACRO [5] 1");
            EXPECT_EQ(form->Protok_Max_Zeichen_Laenge, 100);
            EXPECT_EQ(form->Protok_Projekt_LW_Path, QDir(f.folder).filePath(QStringLiteral("ref")));
            EXPECT_EQ(form->Protok_Projekt_DevNr, 130);
            // The flag is on only while the form is open; it is checked here and again after the
            // click.
            EXPECT_TRUE(d->Designer_laeuft());
            form->Protok_Syntax_Rueckgabe = QStringLiteral(" ON [2:1] 3~ ");
            // Hiding the form ends its modal run and lets the click below return.
            form->hide();
        },
        &shown);
    d->Protok_Design()->click();
    // Without this check a form that never opened would pass unnoticed, since the expectations
    // inside the handler would not have run.
    EXPECT_TRUE(shown);
    EXPECT_FALSE(d->Designer_laeuft());
    EXPECT_EQ(d->Start_Kommando()->text(), "ON [2:1] 3~");

    // F10 opens it too; cancelled, the line stays.
    test::on_next_modal<Protokoll_Main_Form>([](Protokoll_Main_Form* form) { form->hide(); });
    QTest::keyClick(d->Start_Kommando(), Qt::Key_F10);
    EXPECT_EQ(d->Start_Kommando()->text(), "ON [2:1] 3~");
}

// ---- program options ----

namespace {

class OptionsDialog : public ::testing::Test {
protected:
    // Prepares an INI file that already holds two keys and a state with known options, so the
    // tests can tell a rewritten line from one left alone.
    void SetUp() override
    {
        st.App_Pfad = dir.path();
        st.INI_Datei = QDir(dir.path()).filePath(QStringLiteral("KVL_Studio.INI"));
        ASSERT_TRUE(test::write_file_bytes(st.INI_Datei, "[RVP_OPTIONS]\r\nTerminalOnTop=0\r\n"
                                                         "[PROG_SUB_PATH]\r\nProjects=<App_Path>/Projekte\r\n"));
        st.Optionen.ED_PageColor = 16777215;
        st.Optionen.Raster_Pixel = 4;
        // One digit for each tooltip box in order: "01" means the first is off and the second on.
        st.Optionen.ED_ToolTipProtocol = QStringLiteral("01");
        st.Pfad_Projects = QDir(dir.path()).filePath(QStringLiteral("Projekte"));
        st.Pfad_Bilder = QDir(dir.path()).filePath(QStringLiteral("Bilder"));
        // Lies outside the program folder, so it must be written as it is, while the paths below
        // that folder are written with <App_Path>.
        st.Pfad_Bilder_temp = QStringLiteral("/anderswo/tmp");
    }
    // The file split at CR LF. A line with another ending would stay joined to its neighbour and
    // fail the exact comparisons.
    QStringList ini_lines() const
    {
        ini_forget(st.INI_Datei);
        return QString::fromLatin1(test::read_file_bytes(st.INI_Datei)).split(QStringLiteral("\r\n"));
    }

    QTemporaryDir dir;
    PandrelState st;
    PropertyContext ctx{st, nullptr, {}, {}, {}};
};

} // namespace

// Compares whole lines, so the spelling of a key, its value and the line ending are all covered.
// Fields that were not touched are expected in the file too, not only the edited ones.
TEST_F(OptionsDialog, OkWritesEveryFieldAsExactIniLines)
{
    Design_Progr_Optionen d(ctx);
    EXPECT_EQ(d.OptionTab()->count(), 3);
    EXPECT_EQ(d.DEV_Nr()->text(), "128"); // ED_DEV_Nr 0
    EXPECT_EQ(d.Server_Port()->text(), "8010");
    EXPECT_FALSE(d.TooltipProtocol(1)->isChecked());
    EXPECT_TRUE(d.TooltipProtocol(2)->isChecked());
    EXPECT_EQ(d.Project_Path(2)->text(), st.Pfad_Bilder);
    // 45 is cut to the upper limit of 32 while typing. The field is then emptied, and ok stores
    // the lower limit 1, both in the file and in Raster_Pixel.
    d.Pixel_shift_steps()->setText(QStringLiteral("45"));
    EXPECT_EQ(d.Pixel_shift_steps()->text(), "32");
    d.Pixel_shift_steps()->clear();
    d.DEV_IP()->setText(QStringLiteral("192.168.0.50"));
    d.Server_IP()->setText(QStringLiteral("192.168.0.1"));
    d.Resolution(0)->setText(QStringLiteral("1024"));
    d.Resolution(1)->setText(QStringLiteral("768"));
    // Both boxes are swapped, so "01" has to become "10"; writing the digits in the wrong order
    // would leave the old value.
    d.TooltipProtocol(1)->setChecked(true);
    d.TooltipProtocol(2)->setChecked(false);
    d.ID_TooltipCheck()->setChecked(true);
    d.ok_button()->click();

    const QStringList lines = ini_lines();
    for (const char* line :
         {"ED_DEV_Nr=128", "ED_DEV_IP=192.168.0.50", "ED_SERV_IP=192.168.0.1", "ED_SERV_PORT=8010", "ED_Pixelshift=1",
          "ED_PageWidth=1024", "ED_PageHeight=768", "ED_PageLeft=0", "ED_PageTop=0", "ED_PageColor=16777215",
          "ED_ToolTips=1", "ED_ToolTipProtocol=10", "TerminalOnTop=0", "RVPProjects=<App_Path>/Projekte",
          "RVPPictures=<App_Path>/Bilder", "RVPPictemp=/anderswo/tmp", "Projects=<App_Path>/Projekte"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    // The studio's own key stays as it was.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Projects="))), QStringList{"Projects=<App_Path>/Projekte"});
    EXPECT_EQ(st.Optionen.Raster_Pixel, 1);
    EXPECT_EQ(st.Optionen.ED_DEV_Nr, 128);
    EXPECT_EQ(st.Optionen.ED_ToolTipProtocol, "10");
}

// The terminal flag does not wait for ok: its click changes the state at once, and cancelling does
// not take it back. The file changes only on ok. The device number, by contrast, is dropped on
// cancel.
TEST_F(OptionsDialog, TheTerminalFlagHoldsFromItsClickEvenAfterAbbrechen)
{
    const QByteArray before = test::read_file_bytes(st.INI_Datei);
    Design_Progr_Optionen d(ctx);
    d.show();
    d.OptionTab()->setCurrentIndex(1);
    // The help context follows the tab in front.
    EXPECT_EQ(d.help_context(), 4);
    d.OptionTab()->setCurrentIndex(0);
    d.Allg_TerminalOnTop()->click();
    EXPECT_EQ(st.Fenster_Opt.TerminalOnTop, 1);
    d.DEV_Nr()->setText(QStringLiteral("5"));
    d.cancel_button()->click();
    EXPECT_EQ(test::read_file_bytes(st.INI_Datei), before);
    EXPECT_EQ(st.Fenster_Opt.TerminalOnTop, 1);
    EXPECT_EQ(st.Optionen.ED_DEV_Nr, 0);

    // "OK" then writes the flag as the click left it.
    Design_Progr_Optionen again(ctx);
    // The new dialog takes the flag from the state, not from the file, which still says 0 at this
    // point.
    EXPECT_TRUE(again.Allg_TerminalOnTop()->isChecked());
    again.ok_button()->click();
    EXPECT_TRUE(ini_lines().contains(QStringLiteral("TerminalOnTop=1")));
}

TEST_F(OptionsDialog, FolderButtonsStartInTheFolderInForceAndFailedWritesAreReportedOnce)
{
    Design_Progr_Optionen d(ctx);
    // Typed but not confirmed, so the folder chooser must not start here; it is expected to open
    // in the folder the state still holds.
    d.Project_Path(3)->setText(QStringLiteral("/bearbeitet"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_folder(QStringLiteral("?"), QStringLiteral("/gewaehlt"));
    script->expect_folder(QStringLiteral("?"), QString()); // cancelled: the text stays
    {
        ScopedResponder guard(script);
        // The scripted answers are used in order: the first goes to this button, the cancelled one
        // to the button below.
        d.Path_select(3)->click();
        EXPECT_EQ(d.Project_Path(3)->text(), "/gewaehlt");
        d.Path_select(1)->click();
    }
    EXPECT_EQ(script->seen()[0].directory, "/anderswo/tmp");
    EXPECT_TRUE(d.Project_Path(1)->text().isEmpty());

    // Makes the writes of the INI file fail; the permission is given back once the dialog has
    // reported it.
    QFile(st.INI_Datei).setPermissions(QFileDevice::ReadOwner);
    auto failed = std::make_shared<ScriptedResponder>();
    failed->expect_message(QStringLiteral("ED_DEV_Nr"));
    {
        ScopedResponder guard(failed);
        d.ok_button()->click();
    }
    QFile(st.INI_Datei).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The same single message names the first and a later key: the failures are collected and
    // shown together, not one by one.
    EXPECT_TRUE(failed->seen().front().text.contains(QStringLiteral("RVPPictemp")));
    EXPECT_EQ(st.Pfad_Bilder_temp, "/gewaehlt"); // the globals hold for the run
}

// ---- the dialogs in the main window ----

TEST(PropertyDialogsWiring, MenusAndToolBarOpenTheDialogs)
{
    // The process number keeps this run apart from other instances on the machine. It is set
    // before the main window is created.
    qputenv("KVL_INSTANCE_SCOPE", QStringLiteral("props-%1").arg(QCoreApplication::applicationPid()).toUtf8());
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    PandrelState st;
    pandrel::MDIForm1 main(st);
    pandrel::MDIForm1::LoadOptions o;
    o.app_path = folder.path();
    o.single_instance = false;
    ASSERT_TRUE(main.load(o));
    EXPECT_FALSE(main.enabled(DesignerCommand::ProgrammOptionen));
    // The commands become available only through this object. It is declared after the window it
    // serves and so is destroyed before it.
    PropertyDialogs dialogs(st, main);
    EXPECT_TRUE(main.enabled(DesignerCommand::ProgrammOptionen));
    EXPECT_FALSE(main.enabled(DesignerCommand::ProjektEigenschaften)); // no project open

    bool shown = false;
    // Cancels the dialog from inside; run() would otherwise wait for a user.
    test::on_next_modal<Design_Progr_Optionen>([](Design_Progr_Optionen* d) { d->cancel_button()->click(); }, &shown);
    main.run(DesignerCommand::ProgrammOptionen);
    EXPECT_TRUE(shown);

    test::on_next_modal<Design_New_Project>([](Design_New_Project* d) {
        d->Projektname()->setText(QStringLiteral("Verdrahtet"));
        d->ok_button()->click();
    });
    main.run(DesignerCommand::Neu);
    ASSERT_TRUE(st.project_open());
    ASSERT_TRUE(main.enabled(DesignerCommand::ProjektEigenschaften));
    test::on_next_modal<Design_Projekt_Eigenschaften>([](Design_Projekt_Eigenschaften* d) {
        d->Projektname()->setText(QStringLiteral("Umbenannt"));
        d->ok_button()->click();
    });
    main.run(DesignerCommand::ProjektEigenschaften);
    EXPECT_EQ(main.windowTitle(), "Ravipad-Designer  [Umbenannt]");
    // Read back from disk, so the new name has reached the project file and not only the window
    // title.
    EXPECT_EQ(read_project_record(st.project_file())->Name, "Umbenannt");

    // The page context menu: the dialogs for the active page window's key.
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PP"), QStringLiteral("Popup"), 0, 0, 1200, 1500, 0);
    ASSERT_TRUE(st.Dateien.append_page(page));
    main.show();
    // A plain widget is enough: the page window is recognised by the two properties set below. The
    // subwindow takes ownership of it.
    auto* w = new QWidget;
    w->setProperty("Tag", kPageWindowTag);
    // The key is the page's kind followed by its number, here the first page of the new project.
    w->setProperty(kPageKeyProperty, QStringLiteral("PP1"));
    QMdiSubWindow* sub = main.mdi_area()->addSubWindow(w);
    sub->show();
    // The page commands act on the active subwindow, so activation is asked for explicitly before
    // they are checked.
    main.mdi_area()->setActiveSubWindow(sub);
    ASSERT_TRUE(main.enabled(DesignerCommand::SeitenEigenschaften));
    ASSERT_TRUE(main.enabled(DesignerCommand::PopupPositionieren));
    QString key;
    test::on_next_modal<Design_Page_Eigenschaften>([&](Design_Page_Eigenschaften* d) {
        key = d->DatSatzNo()->text();
        d->cancel_button()->click();
    });
    main.run(DesignerCommand::SeitenEigenschaften);
    EXPECT_EQ(key, "PP1");
    test::on_next_modal<Design_Popup_Position>([&](Design_Popup_Position* d) {
        // The suffix tells this dialog's answer from the one before; if it failed to open, key
        // would still read "PP1" and the check would fail.
        key = d->DatSatzNo()->text() + QStringLiteral("+pos");
        d->cancel_button()->click();
    });
    main.run(DesignerCommand::PopupPositionieren);
    EXPECT_EQ(key, "PP1+pos");
    main.close();
}

/*
 * Drives the options dialog through its own widgets and checks the settings file and the
 * KorvexState after OK, Abbrechen or a failed write. The fixture writes a known INI file into a
 * temporary folder and reads it into the state; the dialog is built on that state, so the file has
 * to be in place before the dialog is constructed. Further tests cover the storing of paths
 * without a dialog, the relabelling from a language file and the way in through the studio's menu.
 */
#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "studio/core/korvex_state.h"
#include "studio/core/program_options.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/core/ui/options_dialog.h"
#include "testing/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The common starting point of the fixture's tests. Expected files are made from this text by
// swapping single lines, so a key that OK can change must already stand here, and an extra key
// written by OK would fail the comparison. Continuous_Repeating occurs in three sections and can
// only be told apart by its section.
const char* const kIni = R"([STUDIO_OPTIONS]
WindowState=0
TerminalOnTop=0

[SYS_AUTO_IP]
DEV_NR=1
IP=192.168.1.101
MASK=255.255.255.0
GATE=192.168.1.1
AutoCascade=0

[PROG_SUB_PATH]
Projects=<App_Path>/Projekte
IRC=<App_Path>/Bibliothek/IRC
RSC=<App_Path>/Bibliothek/RSC
MAC=<App_Path>/Bibliothek/MAC
CML=<App_Path>/Bibliothek/CML
EIB=<App_Path>/Bibliothek/EIB
FWQ=<App_Path>/Firmware
AMX_IRL=<App_Path>/Import/AMX
CRESTRON_IR=<App_Path>/Import/Crestron
RVPDesigner=<App_Path>
HDD_CF_Transfer=

[RS_PROG_OPTION]
RSC_Array_Size=100
Prog_max_RSCwindows=5
RSC_Prog_Tabplus=5

[IR_PROG_OPTION]
IRC_Array_Size=100
Prog_max_IRCwindows=5
IRC_Progr_Optionen=10
IR_Learn_Countdown=20

[AMX_IMPORT]
Continuous_Repeating=3
AMX_Array_Size=200

[CRESTRON_IMPORT]
Continuous_Repeating=3
CRESTRON_Array_Size=200

[CCF_IMPORT]
Continuous_Repeating=3
)";

// Gives each test its own temporary folder, settings file and state. A test that needs other
// settings calls write_ini again before it builds the dialog.
class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capital S matters: the "folders" case relies on the lower-case path being different
        // from the program folder.
        app = QDir(dir.path()).filePath(QStringLiteral("Studio"));
        ASSERT_TRUE(QDir().mkpath(app));
        st.App_Pfad = app;
        st.INI_Datei = QDir(app).filePath(QStringLiteral("KVL_Studio.INI"));
        write_ini(QString::fromLatin1(kIni));
    }
    // Replaces the file and brings the state into line with it. ini_forget has to come between the
    // two steps, or the reading could return values from before the write. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void write_ini(const QString& text)
    {
        ASSERT_TRUE(test::write_file_bytes(st.INI_Datei, text.toLatin1()));
        ini_forget(st.INI_Datei);
        read_folders_and_options(st);
    }
    // Carriage returns are dropped so that the comparison with kIni does not depend on the line
    // ends written.
    QString ini_text() const
    {
        return QString::fromLatin1(test::read_file_bytes(st.INI_Datei)).remove(QLatin1Char('\r'));
    }
    // Sends real key events instead of calling setText, so the input checks of a box see each
    // character as they would from a user. The old text is deleted separately, which lets an empty
    // text clear the box.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }

    QTemporaryDir dir;
    QString app;
    KorvexState st;
};

} // namespace

TEST_F(OptionsDialogTest, OpensWithTheValuesOfTheStateAndTheSettingsFile)
{
    KVL_Studio_Optionen d(st);
    EXPECT_EQ(d.windowTitle(), QStringLiteral(" Programm-Optionen"));
    ASSERT_EQ(d.OptionTab()->count(), 5);
    EXPECT_EQ(d.OptionTab()->tabText(4), QStringLiteral("IRC-Programmteil"));
    EXPECT_FALSE(d.Allg_TerminalOnTop()->isChecked());
    EXPECT_EQ(d.First_DEV_Nr()->text(), QStringLiteral("1"));
    EXPECT_EQ(d.First_IP_Gateway()->text(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(d.Project_Path(PathProjects)->text(), app + QStringLiteral("/Projekte"));
    // A setting of <App_Path> alone becomes the program folder itself, without a trailing slash.
    EXPECT_EQ(d.Project_Path(PathRVPDesigner)->text(), app);
    EXPECT_EQ(d.maxRSCWindows()->currentText(), QStringLiteral("5"));
    EXPECT_EQ(d.Tabellenerweiterung_autom()->count(), 9);
    // IRC_Progr_Optionen is "10": the 1 in first place ticks the sound box, the 0 in second place
    // selects IRL as the default library.
    EXPECT_TRUE(d.IRC_ProgrOption_Sound()->isChecked());
    EXPECT_TRUE(d.IR_Default_ImportBiblio_IRL()->isChecked());
    EXPECT_EQ(d.IR_Learn_Contdown()->text(), QStringLiteral("20"));
    // Character 3 is not the import switch: the import features stay hidden.
    EXPECT_TRUE(d.Importe()->isHidden());
    // isHidden is asked because the dialog is never shown here; isVisible would be false for every
    // control.
    EXPECT_TRUE(d.IR_Import_Group()->isHidden());
    EXPECT_TRUE(d.IRL_Import_Group()->isHidden());
    EXPECT_FALSE(d.findChild<QGroupBox*>(QStringLiteral("Frame_CCF"))->isHidden());
}

// Each case edits a shown dialog, clicks OK and compares the complete file with kIni after its own
// line changes. That also proves that keys not named in the case, their order and the blank lines
// are left alone.
TEST_F(OptionsDialogTest, OkWritesExactlyTheExpectedKeys)
{
    struct Case {
        const char* name;
        std::function<void(KVL_Studio_Optionen&)> edit;
        QStringList changed_lines; // "key=value" lines replacing those of kIni, in order of the file
    };
    const QString other_case = app;
    const Case cases[] = {
        {"unchanged", [](KVL_Studio_Optionen&) {}, {}},
        {"system defaults",
         [](KVL_Studio_Optionen& d) {
             // The number is limited to 32000 while typing, the x in the address is not accepted,
             // and the blank before the mask is dropped.
             type(d.First_DEV_Nr(), QStringLiteral("40000"));
             type(d.First_IP_Addr(), QStringLiteral("10.0.x0.5"));
             type(d.First_IP_Mask(), QStringLiteral(" 255.0.0.0"));
             d.Auto_Cascading_check()->setChecked(true);
         },
         {"DEV_NR=32000", "IP=10.0.0.5", "MASK=255.0.0.0", "AutoCascade=1"}},
        {"folders",
         [this](KVL_Studio_Optionen& d) {
             // Four outcomes for a path: below the program folder it is trimmed and gets
             // <App_Path>, elsewhere it is stored as typed, in lower case it no longer matches the
             // prefix, and with a 2 directly after the prefix it still does.
             d.Project_Path(PathProjects)->setText(app + QStringLiteral("/Kunden "));
             d.Project_Path(PathIRC)->setText(QStringLiteral("/opt/irc"));
             d.Project_Path(PathRSC)->setText(app.toLower() + QStringLiteral("/RSC"));
             d.Project_Path(PathEIB)->setText(app + QStringLiteral("2/EIB"));
         },
         {"Projects=<App_Path>/Kunden", "IRC=/opt/irc", "RSC=" + app.toLower() + "/RSC", "EIB=<App_Path>2/EIB"}},
        {"lists and IR options",
         [](KVL_Studio_Optionen& d) {
             // The lists start at 1, so index 2 stores 3, index 8 stores 9 and index 0 stores 1.
             d.maxRSCWindows()->setCurrentIndex(2);
             d.Tabellenerweiterung_autom()->setCurrentIndex(8);
             d.maxIRCWindows()->setCurrentIndex(0);
             // Sound off gives 0 in first place, IR as the default library gives 1 in second
             // place, so the file gets "01".
             d.IRC_ProgrOption_Sound()->setChecked(false);
             d.IR_Default_ImportBiblio_IR()->setChecked(true);
             type(d.IR_Learn_Contdown(), QStringLiteral("7a"));
             type(d.AMX_Repeatings(), QStringLiteral("12"));
             // An empty repeat box is stored as 0, not as an empty value.
             d.Crestron_Repeatings()->clear();
             type(d.CCF_Repeatings(), QStringLiteral("5"));
         },
         {"Prog_max_RSCwindows=3", "RSC_Prog_Tabplus=9", "Prog_max_IRCwindows=1", "IRC_Progr_Optionen=01",
          "IR_Learn_Countdown=7", "AMX:Continuous_Repeating=12", "CRESTRON:Continuous_Repeating=0",
          "CCF:Continuous_Repeating=5"}},
        {"terminal", [](KVL_Studio_Optionen& d) { QTest::mouseClick(d.Allg_TerminalOnTop(), Qt::LeftButton, {}, QPoint(8, d.Allg_TerminalOnTop()->height() / 2)); }, {"TerminalOnTop=1"}},
    };
    for (const Case& c : cases) {
        // The case before has changed both file and state, so each one starts again from kIni.
        write_ini(QString::fromLatin1(kIni));
        KVL_Studio_Optionen d(st);
        d.show();
        // Focus is only given inside the active window, and type() sets the focus first.
        QApplication::setActiveWindow(&d);
        c.edit(d);
        QTest::mouseClick(d.OK(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.name;

        // Expected: kIni with the changed lines replaced (a "SECTION:" prefix picks the section).
        QStringList lines = QString::fromLatin1(kIni).split(QLatin1Char('\n'));
        for (const QString& change : c.changed_lines) {
            QString section, line = change;
            // A colon counts as a section prefix only when it stands before the equals sign, so
            // one inside a value would not be taken for it.
            if (line.contains(QLatin1Char(':')) && line.indexOf(QLatin1Char(':')) < line.indexOf(QLatin1Char('='))) {
                // "AMX:Continuous_Repeating=12" gives the section start "[AMX", which matches the
                // header [AMX_IMPORT], and the line "Continuous_Repeating=12".
                section = QLatin1Char('[') + line.section(QLatin1Char(':'), 0, 0);
                line = line.section(QLatin1Char(':'), 1);
            }
            // The equals sign belongs to the key, otherwise IRC would also match IRC_Array_Size.
            const QString key = line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            // Without a prefix every section qualifies and the first match from the top is
            // replaced; with one, the search waits for the matching header.
            bool in_section = section.isEmpty();
            bool replaced = false;
            for (QString& l : lines) {
                if (l.startsWith(QLatin1Char('[')))
                    in_section = section.isEmpty() || l.startsWith(section);
                if (in_section && l.startsWith(key)) {
                    l = line;
                    replaced = true;
                    break;
                }
            }
            // Catches a misspelt key in the table, which would otherwise leave the expected text
            // unchanged.
            ASSERT_TRUE(replaced) << change.toStdString();
        }
        EXPECT_EQ(ini_text(), lines.join(QLatin1Char('\n'))) << c.name;
    }
    // The state follows OK at once.
    EXPECT_EQ(st.Studio_Opt.TerminalOnTop, 1);
}

// The same OK seen from the state: the path arrives trimmed and list index 3 becomes 4 windows.
TEST_F(OptionsDialogTest, OkUpdatesTheState)
{
    KVL_Studio_Optionen d(st);
    d.Auto_Cascading_check()->setChecked(true);
    d.Project_Path(PathMAC)->setText(QStringLiteral("  /daten/makros "));
    d.maxIRCWindows()->setCurrentIndex(3);
    d.CCF_Repeatings()->setText(QStringLiteral("9"));
    QTest::mouseClick(d.OK(), Qt::LeftButton);
    EXPECT_EQ(st.AutoCascade_aktiv, 1);
    EXPECT_EQ(st.Prog_Pfad.MAC, QStringLiteral("/daten/makros"));
    EXPECT_EQ(st.ir.Prog_max_IRCwindows, 4);
    EXPECT_EQ(st.ir.CCF_Continuous_Repeating, 9);
    // The state holds the option characters padded with blanks to ten places, though the file has
    // only "10".
    EXPECT_EQ(st.ir.IRC_Progr_Optionen, QStringLiteral("10        "));
}

TEST_F(OptionsDialogTest, CancelWritesNothingButTheTerminalBoxTookEffect)
{
    const QString before = ini_text();
    KVL_Studio_Optionen d(st);
    d.show();
    // The click goes near the left edge because a check box reacts only over its mark and text;
    // the middle of a wide one may miss both.
    QTest::mouseClick(d.Allg_TerminalOnTop(), Qt::LeftButton, {}, QPoint(8, d.Allg_TerminalOnTop()->height() / 2));
    // The state changes at the click itself, before either button is pressed, while the file keeps
    // TerminalOnTop=0.
    EXPECT_EQ(st.Studio_Opt.TerminalOnTop, 1);
    d.First_IP_Addr()->setText(QStringLiteral("1.2.3.4"));
    d.Project_Path(PathProjects)->setText(QStringLiteral("/anders"));
    d.maxRSCWindows()->setCurrentIndex(0);
    QTest::mouseClick(d.Abbrechen(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(ini_text(), before);
    EXPECT_EQ(st.Prog_Pfad.Projects, app + QStringLiteral("/Projekte"));
    EXPECT_EQ(st.rs.Prog_max_RSCwindows, 5);
}

TEST_F(OptionsDialogTest, ListValuesOutsideTheirListsShowAndWriteTheNearestEntry)
{
    // One value below its list, one above it and one empty: 0 and the empty one show as 1, and 12
    // shows as 9, the last entry.
    write_ini(QString::fromLatin1(kIni)
                  .replace(QLatin1String("Prog_max_RSCwindows=5"), QLatin1String("Prog_max_RSCwindows=0"))
                  .replace(QLatin1String("RSC_Prog_Tabplus=5"), QLatin1String("RSC_Prog_Tabplus=12"))
                  .replace(QLatin1String("Prog_max_IRCwindows=5"), QLatin1String("Prog_max_IRCwindows=")));
    KVL_Studio_Optionen d(st);
    EXPECT_EQ(d.maxRSCWindows()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(d.Tabellenerweiterung_autom()->currentText(), QStringLiteral("9"));
    EXPECT_EQ(d.maxIRCWindows()->currentText(), QStringLiteral("1"));
    // Nothing was edited, yet OK replaces the unfit values in the file by the entries shown.
    QTest::mouseClick(d.OK(), Qt::LeftButton);
    EXPECT_EQ(INI_lesen(st.INI_Datei, QStringLiteral("RS_PROG_OPTION"), QStringLiteral("Prog_max_RSCwindows")),
              QStringLiteral("1"));
    EXPECT_EQ(INI_lesen(st.INI_Datei, QStringLiteral("RS_PROG_OPTION"), QStringLiteral("RSC_Prog_Tabplus")),
              QStringLiteral("9"));
    EXPECT_EQ(INI_lesen(st.INI_Datei, QStringLiteral("IR_PROG_OPTION"), QStringLiteral("Prog_max_IRCwindows")),
              QStringLiteral("1"));
}

TEST_F(OptionsDialogTest, TheImportSwitchShowsTheImportsAndOkKeepsTheOtherCharacters)
{
    // The switch has to be the third character. The text after it, with a blank in the middle, is
    // there to show that OK carries it along.
    write_ini(QString::fromLatin1(kIni).replace(QLatin1String("IRC_Progr_Optionen=10"),
                                                QLatin1String("IRC_Progr_Optionen=01") + QChar(kIrImportSwitch) +
                                                    QLatin1String("XY Z")));
    KVL_Studio_Optionen d(st);
    EXPECT_FALSE(d.Importe()->isHidden());
    EXPECT_FALSE(d.IR_Import_Group()->isHidden());
    EXPECT_FALSE(d.IRL_Import_Group()->isHidden());
    EXPECT_FALSE(d.IRC_ProgrOption_Sound()->isChecked());
    EXPECT_TRUE(d.IR_Default_ImportBiblio_IR()->isChecked());
    d.IRC_ProgrOption_Sound()->setChecked(true);
    // The two library choices exclude each other, so selecting IRL clears IR.
    d.IR_Default_ImportBiblio_IRL()->setChecked(true);
    EXPECT_FALSE(d.IR_Default_ImportBiblio_IR()->isChecked());
    QTest::mouseClick(d.OK(), Qt::LeftButton);
    // Only the first two characters are rewritten, from 01 to 10; the rest comes back unchanged,
    // the inner blank included.
    EXPECT_EQ(INI_lesen(st.INI_Datei, QStringLiteral("IR_PROG_OPTION"), QStringLiteral("IRC_Progr_Optionen")),
              QStringLiteral("10") + QChar(kIrImportSwitch) + QStringLiteral("XY Z"));
}

TEST_F(OptionsDialogTest, DeviceNumberBoxKeepsItsRangeAndEnterWalksToOk)
{
    KVL_Studio_Optionen d(st);
    d.show();
    QApplication::setActiveWindow(&d);
    // The box can take the focus only while its page is the current one.
    d.OptionTab()->setCurrentIndex(1);
    type(d.First_DEV_Nr(), QStringLiteral("40000"));
    EXPECT_EQ(d.First_DEV_Nr()->text(), QStringLiteral("32000"));
    // An empty box is tolerated during typing; the 1 is filled in only when the focus leaves it.
    type(d.First_DEV_Nr(), QString());
    EXPECT_EQ(d.First_DEV_Nr()->text(), QString());
    // Return moves to the next box instead of pressing the dialog's default button, and from the
    // gateway on to OK without triggering it, so the dialog is still open at the end.
    QTest::keyClick(d.First_DEV_Nr(), Qt::Key_Return);
    EXPECT_TRUE(d.First_IP_Addr()->hasFocus());
    EXPECT_EQ(d.First_DEV_Nr()->text(), QStringLiteral("1")); // leaving the box
    QTest::keyClick(d.First_IP_Addr(), Qt::Key_Return);
    QTest::keyClick(d.First_IP_Mask(), Qt::Key_Return);
    EXPECT_TRUE(d.First_IP_Gateway()->hasFocus());
    QTest::keyClick(d.First_IP_Gateway(), Qt::Key_Return);
    EXPECT_TRUE(d.OK()->hasFocus());
    EXPECT_TRUE(d.isVisible());
}

TEST_F(OptionsDialogTest, FolderButtonsPreselectTheFolderInForceAndCancelChangesNothing)
{
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("Neu"));
    auto script = std::make_shared<ScriptedResponder>();
    // The answers are used in order: the first button gets a folder, the second an empty text,
    // which stands for a cancelled selection.
    script->expect_folder(QStringLiteral("?"), chosen);
    script->expect_folder(QStringLiteral("?"), QString());
    ScopedResponder guard(script);

    KVL_Studio_Optionen d(st);
    // Text typed but not yet confirmed does not count: the selection below still opens at
    // Bibliothek/RSC, the folder held in the state.
    d.Project_Path(PathRSC)->setText(QStringLiteral("/getippt"));
    QTest::mouseClick(d.Path_select(PathRSC), Qt::LeftButton);
    EXPECT_EQ(d.Project_Path(PathRSC)->text(), chosen);
    ASSERT_EQ(script->seen().size(), 1);
    EXPECT_EQ(script->seen()[0].directory, app + QStringLiteral("/Bibliothek/RSC"));

    QTest::mouseClick(d.Path_select(PathEIB), Qt::LeftButton);
    // After the cancelled selection the box keeps its earlier path.
    EXPECT_EQ(d.Project_Path(PathEIB)->text(), app + QStringLiteral("/Bibliothek/EIB"));
    EXPECT_TRUE(script->all_used());
}

// Adds nothing to the fixture; it only gives the failure test a suite name of its own.
class OptionsDialogHardening : public OptionsDialogTest { };

// OK with a settings file that refuses the write: the reason is shown and the dialog stays open.
TEST_F(OptionsDialogHardening, AFailedWriteIsShownAndTheDialogStaysOpen)
{
    const QByteArray before = test::read_file_bytes(st.INI_Datei);
    // Kept so that the read-only fault can be lifted again before the second OK.
    const QFileDevice::Permissions rw = QFile::permissions(st.INI_Datei);
    const struct {
        const char* fault;
        const char* reason;
    } cases[] = {{"read-only", "schreibgeschützt"}, {"disk full", "No space left on device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Held by pointer because only the "disk full" case needs it, and so that it can be ended
        // in the middle of the pass.
        std::unique_ptr<test::FailingWrites> full_disk;
        if (QLatin1String(c.fault) == QLatin1String("read-only"))
            ASSERT_TRUE(QFile::setPermissions(st.INI_Datei, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        else
            full_disk = std::make_unique<test::FailingWrites>();
        auto prompts = std::make_shared<ScriptedResponder>();
        // Exactly one message is expected per pass; the reason is checked separately because it
        // differs between the faults.
        prompts->expect_message(QStringLiteral("Programm-Optionen nicht gespeichert !\n"));
        ScopedResponder guard(prompts);
        KVL_Studio_Optionen d(st);
        d.show();
        d.First_IP_Addr()->setText(QStringLiteral("10.1.1.1"));
        QTest::mouseClick(d.OK(), Qt::LeftButton);
        EXPECT_TRUE(prompts->all_used());
        ASSERT_EQ(prompts->seen().size(), 1);
        EXPECT_TRUE(prompts->seen()[0].text.contains(QString::fromUtf8(c.reason))) << prompts->seen()[0].text.toStdString();
        EXPECT_EQ(prompts->seen()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.result(), QDialog::Accepted);
        // The refused write must leave the old file byte for byte, not a shortened one.
        EXPECT_EQ(test::read_file_bytes(st.INI_Datei), before);
        // Both faults are lifted in either case: setting the old permissions again changes nothing
        // after "disk full", and reset does nothing when no object was made.
        QFile::setPermissions(st.INI_Datei, rw);
        full_disk.reset();
        // Without the fault the same OK writes and closes.
        QTest::mouseClick(d.OK(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(INI_lesen(st.INI_Datei, QStringLiteral("SYS_AUTO_IP"), QStringLiteral("IP")), QStringLiteral("10.1.1.1"));
        // Puts the first address back, so that the next fault starts from the same bytes that
        // "before" holds.
        ASSERT_TRUE(test::write_file_bytes(st.INI_Datei, before));
        ini_forget(st.INI_Datei);
    }
}

// Tests the storing of a folder directly through Initial_Options and Save_Options. The file
// receives the shortened form and the state keeps the full path.
TEST(ProgramOptions, AppPathIsAppliedByACaseSensitivePrefixTest)
{
    struct Case {
        const char* path;
        const char* stored;
    } cases[] = {
        {"/srv/Studio/Projekte", "<App_Path>/Projekte"},
        {"/srv/Studio", "<App_Path>"},
        {"/srv/studio/Projekte", "/srv/studio/Projekte"},
        {"/srv/Studio2/x", "<App_Path>2/x"}, // no separator check after the prefix
        {"/daten/Projekte", "/daten/Projekte"},
    };
    QTemporaryDir dir;
    KorvexState st;
    st.App_Pfad = QStringLiteral("/srv/Studio");
    // The file does not exist yet; the first Save_Options creates it.
    st.INI_Datei = dir.filePath(QStringLiteral("KVL_Studio.INI"));
    for (const Case& c : cases) {
        ProgramOptions o = Initial_Options(st);
        o.paths[PathProjects] = QString::fromLatin1(c.path);
        ASSERT_TRUE(Save_Options(st, o));
        EXPECT_EQ(INI_lesen(st.INI_Datei, QStringLiteral("PROG_SUB_PATH"), QStringLiteral("Projects")),
                  QString::fromLatin1(c.stored))
            << c.path;
        // The placeholder is simply put back as text on reading, so <App_Path>2/x with /srv/Studio
        // gives /srv/Studio2/x again.
        EXPECT_EQ(st.Prog_Pfad.Projects, QString::fromLatin1(c.path));
    }
}

TEST_F(OptionsDialogTest, LanguageTextsRelabelEveryControlByItsNumber)
{
    // Text n reads "T<n>"; 61 stays empty and keeps "Abbrechen".
    QMap<int, QString> texts;
    for (int n = 48; n <= 84; ++n)
        if (n != 61)
            texts[n] = QStringLiteral("T%1").arg(n);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("t.lng"));
    ASSERT_TRUE(test::write_file_bytes(file, test::language_file_bytes(texts)));
    // The language file must be open before the dialog is built, because the controls take their
    // texts during construction. It can therefore be closed right afterwards, which also keeps
    // these texts out of later tests.
    ASSERT_TRUE(Sprachdatei_oeffnen(file));
    KVL_Studio_Optionen d(st);
    Sprachdatei_schliessen();

    auto label = [&d](const char* name) { return d.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    auto group = [&d](const char* name) { return d.findChild<QGroupBox*>(QString::fromLatin1(name))->title(); };
    EXPECT_EQ(d.windowTitle(), QStringLiteral("T48"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.OptionTab()->tabText(i), QStringLiteral("T%1").arg(49 + i));
    // The numbers do not follow the order of the controls: 49 serves both the first tab and the
    // general folder group, and folder 7 has 64 while folder 1 has 66.
    const std::pair<QString, int> shown[] = {
        {d.Allg_TerminalOnTop()->text(), 54},
        {group("Frame_AutoConfig"), 55},
        {label("Label_DevNr"), 56},
        {label("Label_IP"), 57},
        {label("Label_Mask"), 58},
        {label("Label_Gate"), 59},
        {d.Auto_Cascading_check()->text(), 62},
        {group("Frame_Pfade_Allgemein"), 49},
        {label("Label_Path_0"), 63},
        {label("Label_Path_7"), 64},
        {group("Frame_Bibliotheken"), 65},
        {label("Label_Path_1"), 66},
        {label("Label_Path_2"), 67},
        {label("Label_Path_3"), 68},
        {label("Label_Path_4"), 69},
        {d.Importe()->title(), 70},
        {label("Label_Path_5"), 71},
        {label("Label_Path_6"), 72},
        {label("Label_maxRSC"), 73},
        {label("Label_Tabplus"), 74},
        {label("Label_maxIRC"), 75},
        {group("Frame_IR_Lern"), 76},
        {d.IRC_ProgrOption_Sound()->text(), 77},
        {label("Label_Countdown"), 78},
        {group("Frame_IR_Import"), 79},
        {group("Frame_CCF"), 80},
        {d.IR_Default_ImportBiblio_IR()->text(), 83},
        {d.IR_Default_ImportBiblio_IRL()->text(), 84},
        {d.OK()->text(), 60},
    };
    for (const auto& [text, n] : shown)
        EXPECT_EQ(text, QStringLiteral("T%1").arg(n)) << n;
    // The three import groups use the same object names for these labels, so they are fetched as
    // lists and each must carry the same text.
    const auto repeats = d.findChildren<QLabel*>(QStringLiteral("Label_Wiederholungen"));
    const auto repeating = d.findChildren<QLabel*>(QStringLiteral("Label_Repeating"));
    ASSERT_EQ(repeats.size(), 3);
    ASSERT_EQ(repeating.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(repeats[i]->text(), QStringLiteral("T81"));
        EXPECT_EQ(repeating[i]->text(), QStringLiteral("T82"));
    }
    // A number without a text leaves the built-in caption in place.
    EXPECT_EQ(d.Abbrechen()->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(label("Label_Path_8"), QStringLiteral("EIB :")); // no text number
}

// The studio's menu "Optionen" / "Programm Optionen" opens the dialog; its OK writes the file.
TEST(OptionsDialogMenu, TheMenuEntryOpensTheDialog)
{
    test::ProgramFolder pf;
    ASSERT_TRUE(pf.ok());
    KorvexState st;
    MDIForm1 frame(st);
    MDIForm1::LoadOptions o;
    o.app_path = pf.path();
    o.single_instance = false;
    o.splash = false;
    ASSERT_TRUE(frame.load(o));
    KVL_Studio_Mainform* w = frame.main_form();
    // Triggering a disabled action does nothing, so this is settled first.
    ASSERT_TRUE(w->menu_Optionen_ProgOptionen()->isEnabled());

    bool shown = false;
    // Has to be set up before the trigger: the menu entry runs the dialog modally and returns only
    // once it is closed, which the click on OK in here brings about.
    test::on_next_modal<KVL_Studio_Optionen>([](KVL_Studio_Optionen* d) {
        d->First_IP_Addr()->setText(QStringLiteral("10.9.8.7"));
        QTest::mouseClick(d->OK(), Qt::LeftButton);
    },
                                             &shown);
    w->menu_Optionen_ProgOptionen()->trigger();
    // Without this check a menu entry that opens nothing would show up only as a wrong address in
    // the file.
    EXPECT_TRUE(shown);
    EXPECT_EQ(INI_lesen(pf.ini_file(), QStringLiteral("SYS_AUTO_IP"), QStringLiteral("IP")), QStringLiteral("10.9.8.7"));
    // The language texts belong neither to the frame nor to the state, so they are closed by hand
    // before other tests run.
    Sprachdatei_schliessen();
}

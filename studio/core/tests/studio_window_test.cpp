/*
 * Runs the studio's frame, main window and dialogs inside the test process, apart from one
 * separately started program, and checks what the widgets, the KorvexState and the files on disk
 * hold afterwards. A typical test prepares a program folder, writes a project with
 * Projekt_speichern, loads the frame on it, turns pages with Project_Steps_Click and picks systems
 * with choose_system. Message boxes are answered from a ScriptedResponder, so its expectations and
 * its ScopedResponder have to be in place before the step that raises the box. The tests share
 * process-wide state (the open language file, the current folder, one environment variable), and
 * those that touch it put it back.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <limits>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "testing/window_walk.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "platform/single_instance.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "studio/core/system_settings.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/core/ui/system_dialogs.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Writes <projects>/Fix/Fix.KVL with a C1 (device 5), a NETBOX (6) and an EIB gateway (7).
QString write_fixture_project(const test::ProgramFolder& pf)
{
    Projekt_Daten p;
    const int types[3] = {1, 3, 4};
    const char* codes[3] = {"KVLC1", "KVLNETBOX", "KVLEIB1"};
    // For i = 1 this gives catalogue type 3, DevNr 6, the name "Raum 2" and the address
    // 192.168.1.11. The tests count systems from 1 in this order, so system 2 is the KVLNETBOX,
    // and the transfer test builds file names from its DevNr. Changing the order or the numbers
    // changes their expected values too.
    for (int i = 0; i < 3; ++i) {
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(types[i]);
        s.DevNr = qint16(5 + i);
        s.Name = QStringLiteral("Raum %1").arg(i + 1);
        s.Dev_ID = QString::fromLatin1(codes[i]);
        s.IP = QStringLiteral("192.168.1.%1").arg(10 + i);
        p.append(s);
    }
    const QString folder = QDir(pf.projects_folder()).filePath(QStringLiteral("Fix"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Fix.KVL"));
    // A fatal ASSERT returns without a value and so does not compile in a function that returns a
    // QString. A failed save is recorded here and the path is still handed back.
    EXPECT_TRUE(Projekt_speichern(p, path, QStringLiteral("Fixture Projekt")));
    return path;
}

// Keeps the state and the frame that works on it together. The frame holds on to st, so st is
// declared first: members are built in order and destroyed in reverse, which lets the state
// outlive the frame.
struct Studio {
    KorvexState st;
    MDIForm1 frame{st};
    // Starts the frame on the given program folder with args as its command line. The return value
    // is that of frame.load: false for a failed start, but still true when only the project on the
    // command line was refused.
    bool load(const test::ProgramFolder& pf, const QStringList& args)
    {
        MDIForm1::LoadOptions o;
        o.app_path = pf.path();
        o.arguments = args;
        // With this check off, another running instance cannot make the start fail. The tests of
        // the check and of the splash fill in LoadOptions themselves instead of using this struct.
        o.single_instance = false;
        o.splash = false;
        return frame.load(o);
    }
    // Call it after a successful load. A start that ends early leaves main_form() null, as
    // SecondInstanceIsRefused shows.
    KVL_Studio_Mainform* w() { return frame.main_form(); }
    // The destructor body runs before the members are destroyed, so the language file is closed
    // while the frame still exists, and the next test starts without it.
    ~Studio() { Sprachdatei_schliessen(); }
};

} // namespace

// Takes one project through all five pages in order. Later steps build on earlier ones: the
// changes made on the port page lead to the question at closing, and the files written for the
// transfer page go into the folder of the project opened at the start.
TEST(StudioWindow, StartsOnAProgramFolderAndShowsTheProjectOnItsPages)
{
    test::ProgramFolder pf;
    ASSERT_TRUE(pf.ok());
    const QString project = write_fixture_project(pf);
    // Linux splits a path with blanks: the arguments are joined again.
    const QString spaced_dir = QDir(pf.projects_folder()).filePath(QStringLiteral("Mit Leer"));
    QDir().mkpath(spaced_dir);
    const QString spaced = QDir(spaced_dir).filePath(QStringLiteral("Fix.KVL"));
    ASSERT_TRUE(QFile::copy(project, spaced));

    Studio s;
    // The quoted path is cut at its blank: a path ending in Mit Leer/Fix.KVL arrives as one
    // argument ending in Mit and a second one, Leer/Fix.KVL with the closing quote. The start has
    // to join the pieces with a blank and drop the quotes.
    ASSERT_TRUE(s.load(pf, QStringLiteral("\"%1\"").arg(spaced).split(QLatin1Char(' '))));
    KVL_Studio_Mainform* w = s.w();
    // The project folder follows the file that was opened, here the copy in the folder with the
    // blank, not the folder the fixture was first saved in.
    EXPECT_EQ(s.st.Prog_Pfad.Projekt_Ordner, spaced_dir);
    EXPECT_EQ(w->Project_Name()->text(), QStringLiteral("Fixture Projekt"));
    EXPECT_FALSE(w->Form_Top()->isHidden());
    EXPECT_EQ(w->current_page(), 0);
    EXPECT_EQ(w->SYS_CollectionCounter()->text(), QStringLiteral("3"));
    EXPECT_FALSE(w->SYS_Collection_Frame(3)->isHidden());
    EXPECT_TRUE(w->SYS_Collection_Frame(4)->isHidden());
    EXPECT_EQ(w->SYS_Collection_Typ(2)->text(), QStringLiteral("KVLNETBOX"));
    EXPECT_EQ(w->SYS_Collection_Name(1)->text(), QStringLiteral("Raum 1"));
    EXPECT_EQ(w->DEV_SYSTEM_List()->count(), 5);
    // Opening and showing a project must not count as a change. This zero is also the starting
    // point for the check after the port page, which expects 1.
    EXPECT_EQ(s.st.Projekt_geaendert, 0);
    EXPECT_TRUE(w->menu_Projekt_Speichern()->isEnabled());
    EXPECT_EQ(read_recent_files(pf.ini_file()).value(0), spaced);

    // Port page: choosers filled at the switch, rows from the catalogue.
    w->Project_Steps_Click(1);
    // Choosers count from 0 and pages from 1, because page 0 has none: page n uses chooser n - 1.
    // The systems within a chooser count from 1, and nothing is chosen until choose_system is
    // called.
    ASSERT_EQ(w->AKTIV_DEV_SYSTEM_List(0)->count(), 3);
    EXPECT_TRUE(w->Port_Collection_Frame()->isHidden());
    w->choose_system(0, 1);
    EXPECT_FALSE(w->Port_Collection_Frame()->isHidden());
    EXPECT_EQ(w->Port_ID_Label(1)->text(), QStringLiteral("RSC"));
    EXPECT_EQ(w->Port_ID_Label(5)->text(), QStringLiteral("IRC"));
    EXPECT_FALSE(w->Port_IP_Button(10)->isHidden()); // TCP port
    // The C1 has 12 ports, so row 13 is the first one that must stay hidden.
    EXPECT_TRUE(w->Port_Single_Frame(13)->isHidden());
    EXPECT_FALSE(w->FlatScrollBar1()->isHidden()); // 12 ports
    // A type with fewer ports: no rows or buttons left over.
    w->choose_system(0, 3);
    // Row 1 changes its label from RSC to EIB, which shows that rows are refilled for the new type
    // and not just hidden or shown.
    EXPECT_EQ(w->Port_ID_Label(1)->text(), QStringLiteral("EIB"));
    EXPECT_TRUE(w->Port_Single_Frame(3)->isHidden());
    EXPECT_TRUE(w->FlatScrollBar1()->isHidden());
    EXPECT_EQ(s.st.Projekt_geaendert, 1);

    // Property page of the EIB gateway: macros and variables, no e-mails.
    w->Project_Steps_Click(2);
    w->choose_system(1, 3);
    EXPECT_FALSE(w->PROPERTY_StartMacro(0)->isHidden());
    EXPECT_TRUE(w->PROPERTY_Neu(0)->isHidden());
    EXPECT_FALSE(w->Label_ohne(3)->isHidden());

    // Operation page: the C1 has inputs, radio and panel server; the NETBOX only inputs.
    w->Project_Steps_Click(3);
    w->choose_system(2, 2);
    EXPECT_FALSE(w->INPUT_Single_Frame(0)->isHidden());
    EXPECT_TRUE(w->INPUT_Single_Frame(1)->isHidden());

    // Transfer page: NETBOX has no CompactFlash; its file list shows its own files only.
    QFile(QDir(spaced_dir).filePath(QStringLiteral("6_1.out"))).open(QIODevice::WriteOnly);
    // This name also begins with a 6, but belongs to device 61. The NETBOX has DevNr 6, so a match
    // on the leading digit alone would list both files; the number has to be compared up to the
    // underscore.
    QFile(QDir(spaced_dir).filePath(QStringLiteral("61_1.out"))).open(QIODevice::WriteOnly);
    w->Project_Steps_Click(4);
    w->choose_system(3, 2);
    // The modes stay greyed until their transfer windows are wired.
    EXPECT_FALSE(w->Transfer_Mode(2)->isEnabled());
    int ftp_runs = 0;
    StudioOpeners o;
    o.card_transfer = [](const SYS_Datensatz&, const QStringList&) {};
    o.ftp_window = [&ftp_runs](const SYS_Datensatz&) {
        ++ftp_runs;
        return QString();
    };
    // Sets the openers after the system was chosen. The modes have to be worked out again right
    // here, since the checks below follow without a new choice.
    w->set_openers(o);
    // Having card_transfer wired is not enough for mode 0: the chosen system must also have a
    // CompactFlash. Mode 2 needs just the ftp_window opener here and becomes available.
    EXPECT_FALSE(w->Transfer_Mode(0)->isEnabled());
    EXPECT_TRUE(w->Transfer_Mode(2)->isEnabled());
    {
        // A NETBOX is offered the restart; without a link opener nothing is queued.
        auto q = std::make_shared<ScriptedResponder>();
        q->expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
        // The inner block keeps this script apart from the one for closing, so each question is
        // checked against its own expectation.
        ScopedResponder restart_guard(q);
        w->Transfer_Mode(2)->click();
        EXPECT_TRUE(q->all_used());
    }
    EXPECT_EQ(ftp_runs, 1);
    // Fatal, because the next line reads item 0, which would be null in an empty list.
    ASSERT_EQ(w->Transfer_FileList()->count(), 1);
    EXPECT_EQ(w->Transfer_FileList()->item(0)->text(), QStringLiteral("6_1.out"));

    // Closing asks to save (the port page marked the project changed) and writes the settings.
    auto r = std::make_shared<ScriptedResponder>();
    r->expect_question(QStringLiteral("Sollen diese Projektdaten"), QMessageBox::No);
    ScopedResponder guard(r);
    // The save question is raised inside close(), so the script is installed just above. The
    // answer No still lets the window close, and the settings are written nevertheless.
    s.frame.close();
    EXPECT_TRUE(r->all_used());
    ini_forget(pf.ini_file());
    EXPECT_FALSE(INI_lesen(pf.ini_file(), QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("WindowState")).isEmpty());
}

// Breaks the DEV entry of the settings in two ways. Each time load must return false, raise one
// message, set its own Init_Fehler and leave the settings file as it was, byte for byte.
TEST(StudioWindow, FailedStartShowsItsMessageAndLeavesTheSettingsUntouched)
{
    // dev is written to the settings file, message is the text looked for in the box, and
    // init_error is the value Init_Fehler must end up with.
    struct Case {
        const char* dev;
        const char* message;
        int init_error;
    };
    const Case cases[] = {
        {"", "KVL_Studio.ini   -Datei fehlt oder ist fehlerhaft !!", 1},
        {"Fehlt.INI", "KVL_List.dev   -Datei fehlt oder ist fehlerhaft !!", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dev);
        test::ProgramFolder pf;
        pf.set_ini(QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("DEV"), QString::fromLatin1(c.dev));
        // Taken after set_ini, so the test's own edit is part of the reference and any later
        // difference comes from the start or the close.
        const QByteArray before = test::read_file_bytes(pf.ini_file());
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QString::fromLatin1(c.message));
        ScopedResponder guard(r);
        {
            // The inner block destroys the frame and its state before the file is compared, so a
            // write during their destruction would be noticed as well.
            Studio s;
            EXPECT_FALSE(s.load(pf, {}));
            EXPECT_EQ(s.st.Init_Fehler, c.init_error);
            // Exactly one message may appear. The check is fatal because the title is read from
            // entry 0 right after it.
            ASSERT_EQ(r->seen().size(), 1);
            EXPECT_EQ(r->seen()[0].title, QStringLiteral("Programm Initialisierungs-Fehler"));
            s.frame.close(); // the close path writes nothing either
        }
        EXPECT_TRUE(r->all_used());
        EXPECT_EQ(test::read_file_bytes(pf.ini_file()), before);
    }
}

// Starts in a folder that has Default.INI but no settings file and no language file of its own
// making. The start must create the settings itself and fall back to the built-in German texts and
// to an empty window.
TEST(StudioWindow, MissingSettingsFileIsMadeFromDefaultAndLanguageTextsApply)
{
    test::ProgramFolder::Options o;
    o.settings_file = false;
    o.keep_default_ini = true;
    test::ProgramFolder pf(o);
    ASSERT_FALSE(QFile::exists(pf.ini_file()));
    Studio s;
    ASSERT_TRUE(s.load(pf, {}));
    EXPECT_TRUE(QFile::exists(pf.ini_file()));
    // Default.INI is used up by the first start: once the settings file exists, the default is
    // gone from the folder.
    EXPECT_FALSE(QFile::exists(pf.file(QStringLiteral("Default.INI"))));
    EXPECT_EQ(s.frame.LNG_Label()->text(), QStringLiteral("DE"));
    EXPECT_TRUE(s.w()->Form_Top()->isHidden());
    EXPECT_FALSE(s.w()->menu_Projekt_Speichern()->isEnabled());
    EXPECT_FALSE(s.w()->mnu_Extras_Terminal()->isEnabled()); // not wired yet
    // Without a project the project folder is the program folder itself, while Projects is a
    // separate path that must exist after the start.
    EXPECT_EQ(s.st.Prog_Pfad.Projekt_Ordner, pf.path());
    EXPECT_TRUE(QDir(s.st.Prog_Pfad.Projects).exists());
}

TEST(StudioWindow, LanguageFileRelabelsTheWindow)
{
    test::ProgramFolder pf;
    // Each pair is a text number and its text. Number 11 reaches a menu entry, which puts two
    // blanks in front of it, and number 41 reaches a button, which shows it unchanged.
    pf.write_language_file({{11, QStringLiteral("New")}, {41, QStringLiteral("Add")}, {45, QString()}},
                           QStringLiteral("Test.lng"), QStringLiteral("en"));
    Studio s;
    ASSERT_TRUE(s.load(pf, {}));
    // Compared in upper case, so the check does not depend on how the label writes the code given
    // as "en" above.
    EXPECT_EQ(s.frame.LNG_Label()->text().toUpper(), QStringLiteral("EN"));
    EXPECT_EQ(s.w()->menu_Projekt_Neu()->text(), QStringLiteral("  New"));
    EXPECT_EQ(s.w()->SYSTEM_Hinzufuegen()->text(), QStringLiteral("Add"));
    EXPECT_EQ(s.w()->menu_Projekt_Oeffnen()->text(), QStringLiteral("  Oeffnen")); // empty text keeps the design
}

TEST(StudioWindow, RefusedCommandLineProjectLeavesTheStudioEmpty)
{
    test::ProgramFolder pf;
    const QString bad = pf.file(QStringLiteral("bad.KVL"));
    // 215 bytes is also the length of the header that CommandLineProjectMessages builds, so this
    // file is not refused for being too short. It lacks the KVL_ mark at offset 60.
    ASSERT_TRUE(test::write_file_bytes(bad, QByteArray(215, 'x')));
    auto r = std::make_shared<ScriptedResponder>();
    r->expect_message(QStringLiteral("ist keine Kavelo Projektdatei !!"));
    // The message appears during load, so the guard is created before the Studio. Being declared
    // earlier, it also outlives it.
    ScopedResponder guard(r);
    Studio s;
    // A refused project is no failed start: load returns true and the window stays open with
    // nothing in it.
    ASSERT_TRUE(s.load(pf, {bad}));
    EXPECT_TRUE(r->all_used());
    EXPECT_TRUE(s.w()->Form_Top()->isHidden());
    EXPECT_EQ(s.st.Prog_Pfad.Projekt_Ordner, pf.path());
    EXPECT_EQ(s.st.projekt.upper(), 0);
}

// Edits record 1 of a list holding DevNr 5, 9 and a removed 77. The steps share one dialog and
// depend on where the focus was left and on the DHCP box staying ticked until the final store.
TEST(StudioDialogs, SystemSettingsFiltersFocusAndStore)
{
    KorvexState st;
    SYS_Datensatz a;
    a.DevNr = 5;
    a.Name = QStringLiteral("Eins");
    a.Dev_ID = QStringLiteral("KVLC1");
    a.IP = QStringLiteral("10.0.0.5");
    st.projekt.append(a);
    SYS_Datensatz b = a;
    b.DevNr = 9;
    st.projekt.append(b);
    // A removed system stays in the list with Geloescht set to 1. It keeps its DevNr 77, which the
    // end of the test takes over for the first system.
    SYS_Datensatz gone = a;
    gone.DevNr = 77;
    gone.Geloescht = 1;
    st.projekt.append(gone);

    KVL_Studio_SYS_Einstellungen d(st);
    d.set_datsatz(1);
    d.show();
    // A widget reports hasFocus() only within the active window, so the dialog is activated and
    // awaited before the focus checks.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.SYS_Einstellung(0)->text(), QStringLiteral("Eins"));
    EXPECT_EQ(d.SYS_Einstellung_DevNr()->text(), QStringLiteral("5"));

    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* result;
    };
    // The filters work while typing, before the field is left. In a number field "12a3" loses its
    // letter, and the last 0 of "40000" takes the value over the limit, which sets it to 32000.
    // Address fields keep digits and dots, so "192.x168" becomes 192.168. The name field takes
    // every character of its sample.
    const Case cases[] = {
        {d.SYS_Einstellung_DevNr(), "12a3", "123"},
        {d.SYS_Einstellung_DevNr(), "40000", "32000"},
        {d.SYS_Einstellung(1), "192.x168", "192.168"},
        {d.SYS_Einstellung(4), "1a.2", "1.2"},
        {d.SYS_Einstellung(0), "Büro-1!", "Büro-1!"},
    };
    for (const Case& c : cases) {
        c.field->clear();
        c.field->setFocus();
        // Characters go in one by one as key text, so the field's filter sees each of them.
        // Decoding the literal as UTF-8 first keeps the ü a single character.
        for (QChar ch : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, c.field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(c.field->text(), QString::fromUtf8(c.result)) << c.typed;
    }
    // Leaving an empty number field gives 1.
    d.SYS_Einstellung_DevNr()->clear();
    // The loop above ended in the name field. The number field must gain the focus first, since
    // the correction happens when it loses it.
    d.SYS_Einstellung_DevNr()->setFocus();
    d.SYS_Einstellung(0)->setFocus();
    EXPECT_EQ(d.SYS_Einstellung_DevNr()->text(), QStringLiteral("1"));

    // DHCP greys the fixed addresses; Enter on the box then jumps to the cascade field.
    d.DHCP_check()->setChecked(true);
    EXPECT_FALSE(d.SYS_Einstellung(1)->isEnabled());
    EXPECT_FALSE(d.SYS_Einstellung(3)->isEnabled());
    EXPECT_TRUE(d.SYS_Einstellung(4)->isEnabled());
    d.DHCP_check()->setFocus();
    // The Enter order is name, DHCP box, address fields, OK button. With DHCP on, the fixed
    // address fields are disabled and cannot take the focus, so Enter on the box goes straight to
    // field 4.
    QTest::keyClick(d.DHCP_check(), Qt::Key_Return);
    EXPECT_TRUE(d.SYS_Einstellung(4)->hasFocus());
    QTest::keyClick(d.SYS_Einstellung(4), Qt::Key_Return);
    EXPECT_TRUE(d.OKButton()->hasFocus());
    d.SYS_Einstellung(0)->setFocus();
    QTest::keyClick(d.SYS_Einstellung(0), Qt::Key_Return);
    EXPECT_TRUE(d.DHCP_check()->hasFocus());

    // A number another live system holds is refused; a removed system's number is free.
    d.SYS_Einstellung_DevNr()->setText(QStringLiteral("9"));
    {
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QStringLiteral("ist bereits vergeben"));
        ScopedResponder guard(r);
        d.OKButton()->click();
        EXPECT_TRUE(r->all_used());
    }
    // After the refusal the dialog stays open for a correction and the record still has its old
    // number 5.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(st.projekt.sys(1).DevNr, 5);
    d.SYS_Einstellung_DevNr()->setText(QStringLiteral("77"));
    // The blanks around the name are cut off when it is stored, as the check on "Neuer Name"
    // shows.
    d.SYS_Einstellung(0)->setText(QStringLiteral("  Neuer Name  "));
    d.OKButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(st.projekt.sys(1).DevNr, 77);
    EXPECT_EQ(st.projekt.sys(1).Name, QStringLiteral("Neuer Name"));
    EXPECT_EQ(st.projekt.sys(1).DHCP, 1);
    // This mark tells the main window to refill its choosers the next time a page is opened;
    // ChooserRunsItsPageOnEveryChoice sets it by hand for that purpose.
    EXPECT_EQ(st.SYS_Liste_geaendert, 1);
}

// The port is checked at two points, in the dialog's OK button and again in store_client_address,
// so a value that does not come through the dialog is held to the same limit.
TEST(StudioDialogs, DeviceAddressRefusesPortsAbove32767)
{
    KVL_Studio_Dev_IP_Port d;
    d.show();
    QApplication::setActiveWindow(&d);
    d.SYS_Einstellung(0)->setFocus();
    QTest::keyClicks(d.SYS_Einstellung(0), "10.a0.0.9");
    EXPECT_EQ(d.SYS_Einstellung(0)->text(), QStringLiteral("10.0.0.9"));
    QTest::keyClick(d.SYS_Einstellung(0), Qt::Key_Return);
    EXPECT_TRUE(d.SYS_Einstellung(1)->hasFocus());
    // The letter is dropped, but 40000 stays as typed. Unlike the device number in the system
    // settings, the port is not cut to a limit while typing; OK refuses it instead.
    QTest::keyClicks(d.SYS_Einstellung(1), "4x0000");
    EXPECT_EQ(d.SYS_Einstellung(1)->text(), QStringLiteral("40000"));
    QPushButton* ok = d.OK();
    ASSERT_TRUE(ok);
    {
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QStringLiteral("32767"));
        ScopedResponder guard(r);
        ok->click();
        EXPECT_TRUE(r->all_used());
    }
    EXPECT_TRUE(d.isVisible());
    // 32767 is the largest signed 16-bit value and the last port that is accepted.
    d.SYS_Einstellung(1)->setText(QStringLiteral("32767"));
    ok->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);

    Projekt_Daten p;
    p.append(SYS_Datensatz{});
    // System and slot are both counted from 1 here, so slot 2 is index 1 of the arrays. The
    // refused call leaves the port at 23, the value of a new record.
    EXPECT_FALSE(store_client_address(p, 1, 2, QStringLiteral("1.2.3.4"), QStringLiteral("40000")));
    EXPECT_EQ(p.sys(1).Client_Port[1], 23);
    // Blanks around the address are removed before it is stored.
    EXPECT_TRUE(store_client_address(p, 1, 2, QStringLiteral(" 1.2.3.4 "), QStringLiteral("32767")));
    EXPECT_EQ(p.sys(1).Client_Port[1], 32767);
    EXPECT_EQ(p.sys(1).Client_IP[1], QStringLiteral("1.2.3.4"));
}

// A caller that reads the name after Cancel gets an empty text instead of what was typed. The same
// dialog object is then shown again, so emptying it also prepares the next use.
TEST(StudioDialogs, ProjectNameCancelEmptiesAndEnterAccepts)
{
    KVL_Studio_ProjektName d;
    d.show();
    QApplication::setActiveWindow(&d);
    EXPECT_EQ(d.Project_Name()->maxLength(), 60);
    d.Project_Name()->setText(QStringLiteral("Haus"));
    d.Abbrechen()->click();
    EXPECT_EQ(d.Project_Name()->text(), QString());
    d.show();
    d.Project_Name()->setFocus();
    QTest::keyClicks(d.Project_Name(), "Villa");
    QTest::keyClick(d.Project_Name(), Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Project_Name()->text(), QStringLiteral("Villa"));
}

// Needs a real second process: the installed program holds the instance, and a frame in the test
// process then tries to start and must give up. Both have to use the same scope, or they would not
// notice each other.
TEST(StudioWindow, SecondInstanceIsRefused)
{
    test::ProgramFolder pf;
    const QString project = write_fixture_project(pf);
    const QString exe = pf.install_program(QStringLiteral("korvex"));
    ASSERT_FALSE(exe.isEmpty());
    // The process number makes the scope unique to this run, so a studio or another test run on
    // the same machine does not get in the way.
    const QString scope = QStringLiteral("studio-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_INSTANCE_SCOPE"), scope);
    auto first = test::start_program(exe, {project}, pf.path(), env);
    ASSERT_EQ(first->state(), QProcess::Running);

    const QByteArray old_scope = qgetenv("KVL_INSTANCE_SCOPE");
    // Set before socket_name and load are called, because both have to work with the scope the
    // child process was given. The former value is saved first for the restore at the end.
    qputenv("KVL_INSTANCE_SCOPE", scope.toUtf8());
    const QString socket = SingleInstance::socket_name(QStringLiteral("korvex"));
    // A running process need not be listening yet. The socket is tried for up to 10 seconds, 100
    // ms per attempt, so the second start does not come too early.
    EXPECT_TRUE(test::wait_until([&] {
        QLocalSocket s;
        s.connectToServer(socket);
        return s.waitForConnected(100);
    },
                                 10000));

    auto r = std::make_shared<ScriptedResponder>();
    r->expect_message(QStringLiteral("Kavelo Studio already is loaded !"));
    {
        ScopedResponder guard(r);
        KorvexState st;
        MDIForm1 frame(st);
        // single_instance is left at its default here, which has the check switched on. That is
        // why the test does not go through Studio, whose load turns it off.
        MDIForm1::LoadOptions o;
        o.app_path = pf.path();
        o.splash = false;
        EXPECT_FALSE(frame.load(o));
        EXPECT_EQ(frame.main_form(), nullptr); // ended before the main window
    }
    EXPECT_TRUE(r->all_used());
    ASSERT_FALSE(r->seen().isEmpty());
    EXPECT_EQ(r->seen()[0].title, QStringLiteral("Program <Taskcheck>"));
    EXPECT_EQ(first->state(), QProcess::Running);
    // The environment belongs to the whole process, so later tests would otherwise run with this
    // scope. An empty former value is treated as not set.
    if (old_scope.isEmpty())
        qunsetenv("KVL_INSTANCE_SCOPE");
    else
        qputenv("KVL_INSTANCE_SCOPE", old_scope);
    test::stop_program(*first);
}

// Measures opening a large project, filling the choosers and showing one port page. The studio is
// started without a project first, so the start itself is not part of the figure.
TEST(StudioWindow, OpeningAThousandSystemsIsFast)
{
    test::ProgramFolder pf;
    Projekt_Daten p;
    for (int i = 1; i <= 1000; ++i) {
        SYS_Datensatz s;
        // Spreads the systems over the catalogue types 1 to 4: i = 1 gives 2, i = 3 gives 4 and i
        // = 4 gives 1 again.
        s.Katalog_Nr = qint16(1 + i % 4);
        s.DevNr = qint16(i);
        s.Name = QStringLiteral("System %1").arg(i);
        s.Dev_ID = QStringLiteral("KVLC1");
        p.append(s);
    }
    const QString path = pf.file(QStringLiteral("Big.KVL"));
    ASSERT_TRUE(Projekt_speichern(p, path, QStringLiteral("Big")));
    Studio s;
    ASSERT_TRUE(s.load(pf, {}));
    // Starts at the largest value so the first run always replaces it. The fastest of five runs is
    // kept, as it is the one least disturbed by other load on the machine.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(s.w()->load_project(path));
        s.w()->Project_Steps_Click(1); // fills the four choosers
        s.w()->choose_system(0, 1);    // port page of the first system
        best = std::min(best, t.nsecsElapsed());
        // Set after the time was taken, so the next run has to refill the choosers again instead
        // of finding them up to date.
        s.st.SYS_Liste_geaendert = 1;
    }
    // Still 1000 after five runs: refilling replaces the entries and does not add to them.
    EXPECT_EQ(s.w()->AKTIV_DEV_SYSTEM_List(3)->count(), 1000);
    std::printf("[ figure ] opening 1000 systems in the window (no painting): %.2f ms\n", double(best) / 1e6);
    RecordProperty("open_1000_ms", QString::number(double(best) / 1e6, 'f', 2).toStdString());
    // The times are in nanoseconds, so the limit is 250 ms.
    EXPECT_LT(best, 250'000'000); // guard; the measured figure is reported above
}

// Follows one address from the port button through the dialog into the record. Port 11 is the
// second of the TCP ports 10, 11 and 12, so the dialog shows TCP number 2 and the values land at
// index 1.
TEST(StudioWindow, TcpPortAddressGoesToTheClientSlotOfItsPosition)
{
    test::ProgramFolder pf;
    const QString project = write_fixture_project(pf);
    Studio s;
    ASSERT_TRUE(s.load(pf, {project}));
    KVL_Studio_Mainform* w = s.w();
    w->Project_Steps_Click(1);
    w->choose_system(0, 1); // KVLC1: ports 10, 11 and 12 are TCP
    ASSERT_FALSE(w->Port_IP_Button(11)->isHidden());
    bool seen = false;
    // Registered before the click, because the click opens a modal dialog and does not return
    // until that is closed. The callback fills in the fields and ends the dialog with OK.
    test::on_next_modal<KVL_Studio_Dev_IP_Port>([](KVL_Studio_Dev_IP_Port* d) {
        EXPECT_EQ(d->PortNr()->text(), QStringLiteral("11"));
        EXPECT_EQ(d->TCPNum()->text(), QStringLiteral("2"));
        EXPECT_EQ(d->SYS_Einstellung(1)->text(), QStringLiteral("23"));
        d->SYS_Einstellung(0)->setText(QStringLiteral("10.1.1.7"));
        d->SYS_Einstellung(1)->setText(QStringLiteral("4001"));
        d->OK()->click();
    },
                                                &seen);
    w->Port_IP_Button(11)->click();
    // Without this check a dialog that never opened would skip the expectations inside the
    // callback unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.st.projekt.sys(1).Client_IP[1], QStringLiteral("10.1.1.7"));
    EXPECT_EQ(s.st.projekt.sys(1).Client_Port[1], 4001);
    // The slot before it must stay empty; an index that is off by one would show here.
    EXPECT_EQ(s.st.projekt.sys(1).Client_IP[0], QString());
    s.st.Projekt_geaendert = 0;
}

// The saved placement takes effect when the splash closes, not during load. The test therefore
// maximizes the frame in between and expects the key press to undo that.
TEST(StudioWindow, SplashClosesOnAKeyAndAppliesTheSavedPlacement)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds the frame it sets (see the screen test below)";
    test::ProgramFolder pf;
    // The placement is stored in twips, 15 to a pixel: Left 3000 and Top 1500 give the point 200,
    // 100, and Width 12000 and Height 9000 give 800 x 600. WindowState 0 stands for a window that
    // is not maximized.
    pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("WindowState"), QStringLiteral("0"));
    pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("Top"), QStringLiteral("1500"));
    pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("Left"), QStringLiteral("3000"));
    pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("Height"), QStringLiteral("9000"));
    pf.set_ini(QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("Width"), QStringLiteral("12000"));
    KorvexState st;
    MDIForm1 frame(st);
    MDIForm1::LoadOptions o;
    o.app_path = pf.path();
    o.single_instance = false;
    ASSERT_TRUE(frame.load(o));
    frame.showMaximized();
    auto* splash = qobject_cast<KVL_Studio_StartScreen*>(frame.splash());
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->StartScreenTimer()->interval(), 4000);
    EXPECT_TRUE(splash->lblVersion()->text().startsWith(QStringLiteral("Version ")));
    // Any further use of the splash goes through frame.splash(), which is null after this key; the
    // local pointer is not touched again.
    QTest::keyClick(splash, Qt::Key_A);
    EXPECT_EQ(frame.splash(), nullptr);
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.geometry(), QRect(200, 100, 800, 600));

    // A command-line project shows no splash.
    KorvexState st2;
    MDIForm1 frame2(st2);
    o.arguments = {write_fixture_project(pf)};
    ASSERT_TRUE(frame2.load(o));
    EXPECT_EQ(frame2.splash(), nullptr);
    // These frames are not held by a Studio, so its destructor does not close the language file
    // and the test does it here.
    Sprachdatei_schliessen();
}

// Leaving through the menu entry differs from closing the frame: the save question comes in both
// cases, but here the settings file must not be written, while the first test finds WindowState in
// it after close().
TEST(StudioWindow, EndProgramWritesNoSettings)
{
    test::ProgramFolder pf;
    Studio s;
    ASSERT_TRUE(s.load(pf, {write_fixture_project(pf)}));
    const QByteArray after_load = test::read_file_bytes(pf.ini_file()); // holds the recent entry of the project
    s.st.projekt.sys(1).Name = QStringLiteral("Anders"); // a change: the save question comes, answered "Nein"
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("Projektdaten im KVL-Format gespeichert werden"), QMessageBox::No);
    ScopedResponder guard(script);
    bool ended = false;
    // Connected before the menu entry is triggered, since the signal is sent while trigger() is
    // still running.
    QObject::connect(s.w(), &KVL_Studio_Mainform::end_program_requested, [&] { ended = true; });
    s.w()->ProgrammBeenden()->trigger();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(script->all_used());
    EXPECT_EQ(test::read_file_bytes(pf.ini_file()), after_load);
    EXPECT_EQ(s.st.projekt.sys(1).Name, QStringLiteral("Anders"));
}

// Rows are 440 twips apart, so row n starts at (n - 1) * 440 and row 12 at 11 * 440 = 4840. One
// click moves all rows by one such step.
TEST(StudioWindow, PortRowsScrollByOneRow)
{
    test::ProgramFolder pf;
    Studio s;
    ASSERT_TRUE(s.load(pf, {write_fixture_project(pf)}));
    KVL_Studio_Mainform* w = s.w();
    w->Project_Steps_Click(1);
    w->choose_system(0, 1); // 12 ports: row 12 stands at 4840 twips
    // Reads the position in twips from a property. 440 twips are 29.33 pixels, so positions taken
    // from the pixel geometry would be rounded and could not be compared exactly.
    auto top = [w](int n) { return w->Port_Single_Frame(n)->property("top_twips").toInt(); };
    EXPECT_EQ(top(12), 4840);
    w->Port_Collection_UpDwn_Up()->click(); // row 1 is not above the frame: nothing
    EXPECT_EQ(top(1), 0);
    w->Port_Collection_UpDwn_Down()->click();
    // One step up for every row: row 1 goes from 0 to -440 and row 12 from 4840 to 4400.
    EXPECT_EQ(top(1), -440);
    EXPECT_EQ(top(12), 4400);
    w->Port_Collection_UpDwn_Down()->click(); // the last row is above 4550 now: nothing
    EXPECT_EQ(top(12), 4400);
    w->Port_Collection_UpDwn_Up()->click();
    EXPECT_EQ(top(1), 0);
    // The bar's value is the scrolled distance in twips, so 440 has the same effect as one click
    // on the down button: row 2 takes the place of row 1 at the top.
    w->FlatScrollBar1()->setValue(440); // the bar ends where the down button stops
    EXPECT_EQ(top(1), -440);
    EXPECT_EQ(top(2), 0);
    w->choose_system(0, 2); // choosing a system puts the bar back to 0
    EXPECT_EQ(w->FlatScrollBar1()->value(), 0);
    EXPECT_EQ(top(1), 0);
    s.st.Projekt_geaendert = 0;
}

// At the frame's restored size (11500 x 10500 twips) every shown control of every page lies
// inside the workspace, and no two shown labels or buttons of one parent overlap.
TEST(StudioWindow, PagesFitTheRestoredFrame)
{
    test::ProgramFolder pf;
    Studio s;
    ASSERT_TRUE(s.load(pf, {write_fixture_project(pf)}));
    // The whole-number division gives 766 x 700 pixels. The frame is shown and its events
    // processed afterwards, so that the layout is final before anything is measured.
    s.frame.resize(11500 / kTwipsPerPixel, 10500 / kTwipsPerPixel);
    s.frame.show();
    QApplication::processEvents();
    KVL_Studio_Mainform* w = s.w();
    // Examines the current page in two passes, first each control against the window's edges, then
    // labels and buttons against each other. Pending events are handled first, because choosing a
    // system has just shown, hidden or relabelled controls.
    auto check = [&](const QString& where) {
        SCOPED_TRACE(where.toStdString());
        QApplication::processEvents();
        QFrame* page = w->MENUE_Frame(size_t(w->current_page()));
        const QList<QWidget*> all = page->findChildren<QWidget*>();
        for (QWidget* c : all) {
            if (!c->isVisibleTo(w) || qobject_cast<QScrollBar*>(c->parentWidget()))
                continue;
            // rows scrolled out of the port area are clipped by it
            if (c->parentWidget() && c->parentWidget()->objectName() == QStringLiteral("port_area"))
                continue;
            // geometry() is relative to the parent, so the position is mapped to the main window
            // before it is compared with the window's size.
            const QRect g(c->mapTo(w, QPoint(0, 0)), c->size());
            EXPECT_LE(g.right(), w->width()) << c->objectName().toStdString() << " " << c->metaObject()->className();
            EXPECT_LE(g.bottom(), w->height()) << c->objectName().toStdString();
        }
        for (QWidget* a : all) {
            if (!a->isVisibleTo(w) || !(qobject_cast<QLabel*>(a) || qobject_cast<QAbstractButton*>(a)))
                continue;
            for (QWidget* b : all) {
                // Comparing the pointers leaves out a widget paired with itself and takes each
                // pair once. Only children of the same parent are compared, since their geometries
                // share one coordinate system.
                if (b <= a || b->parentWidget() != a->parentWidget() || !b->isVisibleTo(w) || !(qobject_cast<QLabel*>(b) || qobject_cast<QAbstractButton*>(b)))
                    continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " '" << a->property("text").toString().toStdString() << "' / "
                    << b->objectName().toStdString() << " '" << b->property("text").toString().toStdString() << "'";
            }
        }
    };
    check(QStringLiteral("page 0"));
    for (int page = 1; page <= 4; ++page) {
        w->Project_Steps_Click(page);
        // Each of the three fixture systems is shown on each page with a chooser, because the type
        // decides which controls appear.
        for (int k = 1; k <= 3; ++k) {
            w->choose_system(page - 1, k);
            check(QStringLiteral("page %1 system %2").arg(page).arg(k));
        }
    }
    s.st.Projekt_geaendert = 0;
}

// The choosers run their page once per change of the choice, by mouse or by arrow key, and again
// on a click on the entry already chosen: a type without transfer warns each time.
TEST(StudioWindow, ChooserRunsItsPageOnEveryChoice)
{
    test::ProgramFolder pf;
    Projekt_Daten p;
    const int types[2] = {1, 5}; // a C1 and a panel server (no data transfer)
    for (int i = 0; i < 2; ++i) {
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(types[i]);
        s.DevNr = qint16(1 + i);
        s.Name = QStringLiteral("S%1").arg(i + 1);
        p.append(s);
    }
    const QString path = pf.file(QStringLiteral("Two.KVL"));
    ASSERT_TRUE(Projekt_speichern(p, path, QStringLiteral("Two")));
    Studio s;
    ASSERT_TRUE(s.load(pf, {path}));
    s.frame.show();
    KVL_Studio_Mainform* w = s.w();
    StudioOpeners o;
    // The openers do nothing, but they must be set: without them the modes are greyed for every
    // type, and the checks for a disabled mode would say nothing about the panel server.
    o.card_transfer = o.link_transfer = [](const SYS_Datensatz&, const QStringList&) {};
    o.ftp_window = [](const SYS_Datensatz&) { return QString(); };
    w->set_openers(o);
    w->Project_Steps_Click(4);
    QListWidget* list = w->AKTIV_DEV_SYSTEM_List(3);
    ASSERT_EQ(list->count(), 2);
    // Sends a real mouse click to the middle of the row. The row needs a laid-out position for
    // this, which is why the frame was shown before.
    auto click = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    auto r = std::make_shared<ScriptedResponder>();
    // One message for each choice of the panel server: the first click, the second click on the
    // same entry and the return by the down key. The step to the C1 must use none of them.
    for (int i = 0; i < 3; ++i)
        r->expect_message(QStringLiteral("kein Daten-Transfer notwendig"));
    ScopedResponder guard(r);
    click(1); // new choice: one run, one message
    EXPECT_EQ(r->seen().size(), 1);
    EXPECT_FALSE(w->Transfer_Mode(1)->isEnabled());
    click(1); // the same entry again
    EXPECT_EQ(r->seen().size(), 2);
    list->setFocus();
    // Moves from row 1 to row 0. Rows count from 0 and systems from 1, so chosen_system reports 1.
    QTest::keyClick(list, Qt::Key_Up); // the C1: transfer possible, no message
    EXPECT_EQ(w->chosen_system(3), 1);
    EXPECT_TRUE(w->Transfer_Mode(0)->isEnabled());
    EXPECT_EQ(r->seen().size(), 2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(r->seen().size(), 3);
    EXPECT_FALSE(w->Transfer_Mode(0)->isEnabled());
    EXPECT_TRUE(r->all_used());

    // Refilling the choosers after a change of the system list runs no page.
    s.st.SYS_Liste_geaendert = 1;
    w->Project_Steps_Click(4);
    // 0 means that no system is chosen. The old choice is dropped on a refill, as the entries may
    // no longer stand for the same systems.
    EXPECT_EQ(w->chosen_system(3), 0);
    EXPECT_TRUE(w->Transfer_Collection_Frame()->isHidden());
    s.st.Projekt_geaendert = 0;
}

// Command-line projects that are refused (message 567, nothing opened) or hold no systems
// (message 568, the project opens empty), with the message text as the window builds it.
TEST(StudioWindow, CommandLineProjectMessages)
{
    // opens tells whether the project is shown in spite of the message. Every case raises exactly
    // one message, and load succeeds in each.
    struct Case {
        const char* name;
        QByteArray bytes; // empty: the file does not exist
        const char* message;
        bool opens;
    };
    // Builds the smallest file that is accepted: 215 bytes with the project name at offset 0, the
    // mark KVL_ at offset 60 and no system records behind it.
    QByteArray header(215, '\0');
    header.replace(0, 4, "Leer");
    header.replace(60, 4, "KVL_");
    QByteArray lower = header;
    lower.replace(60, 4, "kvl_");
    // Each refused file fails for one reason: the first does not exist, the second has the mark in
    // lower case, and the third is cut to 100 bytes, which still include the correct mark at 60 to
    // 63 but not the whole header.
    const Case cases[] = {
        {"Fehlt.KVL", QByteArray(), "ist keine Kavelo Projektdatei !!", false},
        {"Klein.KVL", lower, "ist keine Kavelo Projektdatei !!", false},
        {"Kurz.KVL", header.left(100), "ist keine Kavelo Projektdatei !!", false},
        {"Leer.KVL", header, "hat keine Systemdaten !!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolder pf;
        const QString path = pf.file(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(test::write_file_bytes(path, c.bytes));
        }
        auto r = std::make_shared<ScriptedResponder>();
        r->expect_message(QString::fromLatin1(c.message));
        ScopedResponder guard(r);
        Studio s;
        ASSERT_TRUE(s.load(pf, {path}));
        ASSERT_EQ(r->seen().size(), 1);
        // expect_message was given just the end of the text; this compares the whole of it,
        // including the path as it was passed on the command line.
        EXPECT_EQ(r->seen()[0].text,
                  QStringLiteral("Datei:   ") + path + QStringLiteral("   ") + QString::fromLatin1(c.message));
        EXPECT_EQ(r->seen()[0].icon, QMessageBox::Critical);
        KVL_Studio_Mainform* w = s.w();
        EXPECT_EQ(w->Form_Top()->isHidden(), !c.opens);
        EXPECT_EQ(w->menu_Projekt_Speichern()->isEnabled(), c.opens);
        // Holds for the opened file as well, since its header has no systems after it.
        EXPECT_EQ(s.st.projekt.upper(), 0);
        EXPECT_EQ(s.st.Prog_Pfad.Projekt_Ordner, pf.path()); // the file lies in the program folder
        if (c.opens) {
            EXPECT_EQ(w->Project_Name()->text(), QStringLiteral("Leer"));
            EXPECT_EQ(w->current_page(), 0);
            EXPECT_EQ(w->SYS_CollectionCounter()->text(), QStringLiteral("0"));
            EXPECT_TRUE(w->SYS_Collection_Frame(1)->isHidden());
            EXPECT_EQ(s.st.Projekt_geaendert, 0);
        }
    }
}

// A project path relative to the current folder enters the recent list as a whole path.
TEST(StudioWindow, RelativeCommandLinePathIsKeptWhole)
{
    test::ProgramFolder pf;
    const QString project = write_fixture_project(pf);
    // The current folder belongs to the whole process and is noted so it can be put back for the
    // tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(pf.projects_folder()));
    Studio s;
    const bool loaded = s.load(pf, {QStringLiteral("Fix/Fix.KVL")});
    // Restored before the result is checked, because a failed ASSERT leaves the test at once and
    // would keep the changed folder. For the same reason the result of load is stored first.
    QDir::setCurrent(before);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s.w()->Project_Name()->text(), QStringLiteral("Fixture Projekt"));
    EXPECT_EQ(read_recent_files(pf.ini_file()).value(0), QFileInfo(project).absoluteFilePath());
    EXPECT_EQ(s.st.Prog_Pfad.Projekt_Ordner, QFileInfo(project).absolutePath());
}

// The status text takes the room left of the link fields, so a link error is read whole.
TEST(StudioWindow, StatusTextUsesTheRoomLeftOfTheLinkFields)
{
    test::ProgramFolder pf;
    Studio s;
    ASSERT_TRUE(s.load(pf, {}));
    s.frame.resize(11500 / kTwipsPerPixel, 10500 / kTwipsPerPixel);
    s.frame.show();
    QApplication::processEvents();
    QLabel* info = s.frame.RS_Progr_InfoLabel();
    info->setText(QStringLiteral("Verbindungs-Fehler:  10061; Connection refused"));
    // The label must be at least as wide as the text in its own font, and its right edge must not
    // pass the start of the frame with the link fields.
    EXPECT_GE(info->width(), info->fontMetrics().horizontalAdvance(info->text()));
    EXPECT_LE(info->geometry().right(), s.frame.MDI_FussFrame()->x());
}

// Every catalogue description is shown whole beside the device picture.
TEST(StudioWindow, CatalogueDescriptionsFitTheirLabels)
{
    test::ProgramFolder pf;
    Studio s;
    ASSERT_TRUE(s.load(pf, {write_fixture_project(pf)}));
    KVL_Studio_Mainform* w = s.w();
    for (int i = 0; i < w->DEV_SYSTEM_List()->count(); ++i) {
        // Selecting a row is enough to put the descriptions of that catalogue entry into the two
        // labels.
        w->DEV_SYSTEM_List()->setCurrentRow(i);
        for (QLabel* l : {w->SYS_DEV_Descript1(), w->SYS_DEV_Descript2()}) {
            // Measures the space the text needs at the label's width. The height of 1000 leaves
            // wrapped lines room to grow, so a text with too many lines shows up as too high, and
            // a long line in a label without wrapping as too wide.
            const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 1000),
                                                             l->wordWrap() ? int(Qt::TextWordWrap) : 0, l->text());
            EXPECT_LE(need.width(), l->width()) << l->text().toStdString();
            EXPECT_LE(need.height(), l->height()) << l->text().toStdString();
        }
    }
    s.st.Projekt_geaendert = 0;
}

TEST(StudioWindowScreens, SplashClosesOnAKeyAndAppliesTheSavedPlacementOnALargeScreen)
{
    // Runs the splash test again on a screen of 1600 x 1200, which holds the frame it expects:
    // from 200, 100 with 800 x 600 it reaches to 1000, 700. The test is picked by its name, so
    // renaming it means changing this text too.
    const test::ScreenRun run = test::run_on_screen(QStringLiteral("StudioWindow.SplashClosesOnAKeyAndAppliesTheSavedPlacement"), QSize(1600, 1200));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

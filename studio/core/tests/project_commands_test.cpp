/*
 * Drives the studio's main window through its project commands and checks three places after each
 * step: the state in `st`, the widgets, and the bytes on disk. Most tests build a `Studio`, which
 * loads the frame on a temporary program folder and puts a scripted responder in place for
 * messages, questions and file dialogs. The program's own forms, such as the name and settings
 * dialogs, are answered by a handler from `on_next_modal` instead. Both kinds of answer must be
 * set up before the command that needs them, because that command does not return until its dialog
 * is closed. The tests that need no window call the helper functions directly on a
 * `Projekt_Daten`, a `KorvexState` or plain files.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "studio/core/port_commands.h"
#include "studio/core/project_commands.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/core/ui/system_dialogs.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// ASSERT_TRUE returns from this helper alone, so after a failed write the calling test runs on
// with the failure recorded. It also forces the void return type.
void touch(const QString& path, const QByteArray& data = "x")
{
    ASSERT_TRUE(test::write_file_bytes(path, data));
}

// Sorted by name, so a caller has to compare with a sorted list. Folders are left out, and a
// folder that does not exist gives an empty list, the same as an empty one.
QStringList names_in(const QString& folder)
{
    QStringList n = QDir(folder).entryList(QDir::Files, QDir::Name);
    return n;
}

using test::on_next_modal;

// Member order matters here. The folder and the state must exist before `frame` is built on them,
// and `guard` comes last so that it is the first member destroyed, while the frame and `prompts`
// are still there.
struct Studio {
    test::ProgramFolder pf;
    KorvexState st;
    MDIForm1 frame{st};
    std::shared_ptr<ScriptedResponder> prompts = std::make_shared<ScriptedResponder>();
    ScopedResponder guard{prompts};

    // The members are complete before this body runs, so the responder is already in place while
    // the frame loads. EXPECT is used because the ASSERT macros contain a return statement that a
    // constructor does not accept.
    Studio()
    {
        MDIForm1::LoadOptions o;
        o.app_path = pf.path();
        o.single_instance = false;
        o.splash = false;
        EXPECT_TRUE(frame.load(o));
    }
    // A destructor's body runs before the members are destroyed, so this call is made while the
    // temporary folder and the frame still exist.
    ~Studio() { Sprachdatei_schliessen(); }
    KVL_Studio_Mainform* w() { return frame.main_form(); }

    // The handler is armed first, since the menu command blocks inside the name dialog until OK is
    // clicked. `name` is captured by value because the lambda runs later. If the open project has
    // unsaved changes, the save question comes before the dialog, so the caller must have queued
    // an answer to it.
    void new_project(const QString& name)
    {
        on_next_modal<KVL_Studio_ProjektName>([name](KVL_Studio_ProjektName* d) {
            d->Project_Name()->setText(name);
            d->OK()->click();
        });
        w()->on_menu_Projekt_Neu();
    }
    // Adds a system of catalogue row `row`; the settings dialog is confirmed (optionally edited).
    void add_system(int row, std::function<void(KVL_Studio_SYS_Einstellungen*)> edit = {})
    {
        // Rows count from 0 while the record's `Katalog_Nr` counts from 1: row 2 gives a system
        // with `Katalog_Nr` 3.
        w()->DEV_SYSTEM_List()->setCurrentRow(row);
        on_next_modal<KVL_Studio_SYS_Einstellungen>([edit](KVL_Studio_SYS_Einstellungen* d) {
            // `edit` is an empty function by default, and calling an empty std::function throws,
            // hence the test. The edit runs before OK so that its texts are the ones confirmed.
            if (edit)
                edit(d);
            d->OKButton()->click();
        });
        w()->SYSTEM_Hinzufuegen()->click();
    }
};

} // namespace

// The next number is that of the nearest live system before the given position, plus one. With no
// live system before it the result is 1, and after 32000 the count starts again at 1.
TEST(ProjectCommands, AutoNextDeviceNumber)
{
    struct Case {
        std::vector<std::pair<int, bool>> systems; // device number, removed
        int expected;
    };
    // In the sixth case the search starts at the end, passes over the removed 8, stops at 7 and
    // returns 8; the higher 200 further up plays no part. Two systems that share number 4 give 5
    // like a single one.
    const Case cases[] = {
        {{}, 1},
        {{{5, false}}, 6},
        {{{32000, false}}, 1},
        {{{3, false}, {100, false}}, 101}, // follows the last live system, not the highest
        {{{3, false}, {9, true}}, 4},      // a removed last system is skipped
        {{{200, false}, {7, false}, {8, true}}, 8},
        {{{4, false}, {4, false}}, 5},
    };
    for (const Case& c : cases) {
        Projekt_Daten p;
        for (auto [dev, removed] : c.systems) {
            SYS_Datensatz s;
            // The field holds 16 signed bits, up to 32767, so the largest number used here, 32000,
            // is stored unchanged.
            s.DevNr = qint16(dev);
            s.Geloescht = removed ? 1 : 0;
            p.append(s);
        }
        // The position passed is the one a new system would take. An empty project has `upper()`
        // 0, so there it is 1 and no system stands before it.
        EXPECT_EQ(AutoNext_DEVNR_config(p, p.upper() + 1), c.expected) << c.systems.size();
    }
}

// The part after the last dot goes up by one and wraps from 255 to 1, leaving out 0. An address
// that is too short to have a fourth part comes back unchanged.
TEST(ProjectCommands, AutoNextAddress)
{
    struct Case {
        const char* previous;
        const char* expected;
    };
    // An empty or non-numeric last part counts as 0: "10.0.0." and "1.2.3.x" both end in 1
    // afterwards. "10.5" has a single dot, so its 5 is not taken for a host number.
    const Case cases[] = {
        {"192.168.1.10", "192.168.1.11"},
        {"192.168.1.255", "192.168.1.1"},
        {"192.168.1.254", "192.168.1.255"},
        {"10.5", "10.5"},
        {"", ""},
        {"10.0.0.", "10.0.0.1"},
        {"1.2.3.x", "1.2.3.1"},
    };
    for (const Case& c : cases) {
        Projekt_Daten p;
        SYS_Datensatz s;
        s.IP = QString::fromLatin1(c.previous);
        p.append(s);
        // Position 2 makes the record appended above the predecessor. Trimming keeps blanks around
        // the result out of the comparison.
        EXPECT_EQ(AutoNext_IP_config(p, 2).trimmed(), QString::fromLatin1(c.expected)) << c.previous;
    }
    // Position 1 has no predecessor to count on from, so the address stays empty.
    Projekt_Daten none;
    EXPECT_EQ(AutoNext_IP_config(none, 1).trimmed(), QString());
}

// The list holds five paths, newest first. Entering a path again moves it to the front without
// doubling it, and a new path in a full list drops the oldest.
TEST(ProjectCommands, RecentList)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KVL_Studio.INI"));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(RecentFiles_eintragen(ini, QStringLiteral("/p/P%1/P%1.KVL").arg(i)));
    EXPECT_EQ(read_recent_files(ini),
              (QStringList{"/p/P5/P5.KVL", "/p/P4/P4.KVL", "/p/P3/P3.KVL", "/p/P2/P2.KVL", "/p/P1/P1.KVL"}));
    // The blanks around the path must go before the lookup, otherwise this would count as a sixth
    // path and push out P1.
    ASSERT_TRUE(RecentFiles_eintragen(ini, QStringLiteral(" /p/P3/P3.KVL "))); // at position 3: moves to the front
    EXPECT_EQ(read_recent_files(ini),
              (QStringList{"/p/P3/P3.KVL", "/p/P5/P5.KVL", "/p/P4/P4.KVL", "/p/P2/P2.KVL", "/p/P1/P1.KVL"}));
    // The list is full and this path matches no entry, so P1 at the end falls out while P2 in its
    // other spelling stays.
    ASSERT_TRUE(RecentFiles_eintragen(ini, QStringLiteral("/p/p2/p2.kvl"))); // another case is another path
    EXPECT_EQ(read_recent_files(ini),
              (QStringList{"/p/p2/p2.kvl", "/p/P3/P3.KVL", "/p/P5/P5.KVL", "/p/P4/P4.KVL", "/p/P2/P2.KVL"}));
    // The settings file is CP1252 and reads at most 254 characters: other paths stay out, the list unchanged.
    const QStringList before = read_recent_files(ini);
    // Each path breaks one rule: Cyrillic letters have no code in CP1252, the second path has 3 +
    // 250 + 6 = 259 characters, and a line feed would split the entry in a file that is read by
    // lines.
    for (const QString& p : {QStringLiteral("/p/Проект/Проект.KVL"), QStringLiteral("/p/%1/x.KVL").arg(QString(250, 'a')),
                             QStringLiteral("/p/a\nb/a.KVL")})
        EXPECT_FALSE(RecentFiles_eintragen(ini, p)) << p.toStdString();
    EXPECT_EQ(read_recent_files(ini), before);
    // The counterpart within the limits: ü and € both exist in CP1252, and the long path has 3 +
    // 240 + 6 = 249 characters.
    for (const QString& p : {QStringLiteral("/p/Müller €/Müller.KVL"), QStringLiteral("/p/%1/x.KVL").arg(QString(240, 'a'))}) {
        EXPECT_TRUE(RecentFiles_eintragen(ini, p)) << p.toStdString();
        EXPECT_EQ(read_recent_files(ini).value(0), p);
    }
    EXPECT_EQ(recent_caption(2, QStringLiteral("/home/u/Projekte/Haus Meier/Haus Meier.KVL")),
              QStringLiteral("2  Haus Meier"));
    // Backslashes separate folders as well as slashes do, on whatever platform the test runs. A
    // bare file name without a separator leaves just the number and the two blanks.
    EXPECT_EQ(recent_caption(1, QStringLiteral("C:\\Daten\\Villa\\Villa.KVL")), QStringLiteral("1  Villa"));
    EXPECT_EQ(recent_caption(3, QStringLiteral("Villa.KVL")), QStringLiteral("3  "));
}

// Blanks at the ends go, umlauts become two letters, and other characters that are not allowed
// become blanks. If nothing usable remains, a fixed name takes over, so the file name is never
// just the extension.
TEST(ProjectCommands, FileNameDerivation)
{
    EXPECT_EQ(project_file_name(QStringLiteral("  Haus Müller ")), QStringLiteral("Haus Mueller.KVL"));
    EXPECT_EQ(project_file_name(QStringLiteral("!!!")), QStringLiteral("Kavelo Projekt ohne Namen.KVL"));
    EXPECT_EQ(project_file_name(QString()), QStringLiteral("Kavelo Projekt ohne Namen.KVL"));
    // The dot inside the name is replaced too, which leaves the one before KVL as the only dot.
    EXPECT_EQ(project_file_name(QStringLiteral("Büro 2.OG")), QStringLiteral("Buero 2 OG.KVL"));
    // The slash must not survive: "a/b" taken literally would create a folder b inside a folder a.
    EXPECT_EQ(new_project_folder(QStringLiteral("/x/Projekte"), QStringLiteral("a/b")), QStringLiteral("/x/Projekte/a b"));
}

// A full round trip. The second save is made from what loading put into memory, so equal bytes at
// the end show that loading and saving lose or change nothing in these records.
TEST(ProjectCommands, NewAddThreeSaveCloseReopenGivesTheSameBytes)
{
    Studio s;
    // The seeds are written after the frame has loaded and still take effect, so they are not
    // values kept from the start of the program. They serve the first system alone; later ones
    // count on from their predecessor, 5 to 6 and .100 to .101.
    s.pf.set_ini(QStringLiteral("SYS_AUTO_IP"), QStringLiteral("DEV_NR"), QStringLiteral("5"));
    s.pf.set_ini(QStringLiteral("SYS_AUTO_IP"), QStringLiteral("IP"), QStringLiteral("192.168.0.100"));
    s.new_project(QStringLiteral("Haus Müller"));
    const QString folder = QDir(s.pf.projects_folder()).filePath(QStringLiteral("Haus Mueller"));
    ASSERT_TRUE(QDir(folder).exists());
    EXPECT_EQ(s.st.project_folder(), folder);
    // `isHidden()` tells whether the widget itself was hidden, whereas `isVisible()` would also be
    // false as long as a parent window is not shown. This makes it usable as the sign of an open
    // project without showing the frame.
    EXPECT_FALSE(s.w()->Form_Top()->isHidden());
    EXPECT_TRUE(s.w()->menu_Projekt_Speichern()->isEnabled());

    s.add_system(0);
    s.add_system(2);
    // Field 0 of the settings dialog is the name. The dialog opens with the suggested name, and
    // the edit replaces it before OK.
    s.add_system(3, [](KVL_Studio_SYS_Einstellungen* d) { d->SYS_Einstellung(0)->setText(QStringLiteral("Keller")); });
    const Projekt_Daten& p = s.st.projekt;
    ASSERT_EQ(p.upper(), 3);
    EXPECT_EQ(p.sys(1).DevNr, 5);
    EXPECT_EQ(p.sys(1).Name, QStringLiteral("System 5"));
    EXPECT_EQ(p.sys(1).IP, QStringLiteral("192.168.0.100"));
    EXPECT_EQ(p.sys(1).MASK, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(p.sys(2).DevNr, 6);
    EXPECT_EQ(p.sys(2).Name, QStringLiteral("System 6"));
    EXPECT_EQ(p.sys(2).IP, QStringLiteral("192.168.0.101"));
    EXPECT_EQ(p.sys(2).Dev_ID, QStringLiteral("KVLNETBOX"));
    EXPECT_EQ(p.sys(2).Katalog_Nr, 3);
    // Mask and gateway have no counting part, so a following system takes them over as they are.
    EXPECT_EQ(p.sys(2).GATE, p.sys(1).GATE);
    EXPECT_EQ(p.sys(3).Name, QStringLiteral("Keller"));
    EXPECT_EQ(s.w()->SYS_CollectionCounter()->text(), QStringLiteral("3"));
    EXPECT_EQ(s.st.Projekt_geaendert, 1);

    s.prompts->expect_message(QStringLiteral("gespeichert !"));
    s.w()->on_menu_Projekt_Speichern();
    const QString file = QDir(folder).filePath(QStringLiteral("Haus Mueller.KVL"));
    const QByteArray saved = test::read_file_bytes(file);
    // The file has one leading record and one record per system, each of 215 bytes: with three
    // systems 4 * 215 = 860.
    ASSERT_EQ(saved.size(), 4 * 215);
    EXPECT_EQ(s.st.Projekt_geaendert, 0);

    s.w()->on_menu_Projekt_Schliessen(); // saved: no question
    EXPECT_TRUE(s.w()->Form_Top()->isHidden());
    EXPECT_FALSE(s.w()->menu_Projekt_Speichern()->isEnabled());
    EXPECT_EQ(s.st.projekt.upper(), 0);

    s.prompts->expect_file(QStringLiteral("Kavelo Projekt laden"), file);
    s.w()->on_menu_Projekt_Oeffnen();
    EXPECT_EQ(s.st.projekt.upper(), 3);
    // The title with its umlaut comes from the file's contents, since the file name holds just the
    // folded form "Haus Mueller".
    EXPECT_EQ(s.w()->Project_Name()->text(), QStringLiteral("Haus Müller"));
    // Opening puts the path at the front of the stored list. The list read from the file counts
    // from 0, the menu entries from 1.
    EXPECT_EQ(read_recent_files(s.pf.ini_file()).value(0), file);
    EXPECT_FALSE(s.w()->mnuRecentFile(1)->text().isEmpty());
    EXPECT_TRUE(s.w()->mnuRecentFile(1)->isVisible() || !s.w()->mnuRecentFile(1)->text().isEmpty());
    s.prompts->expect_message(QStringLiteral("gespeichert !"));
    s.w()->on_menu_Projekt_Speichern();
    // The project was loaded and not edited, so writing it again must reproduce the first file
    // byte for byte.
    EXPECT_EQ(test::read_file_bytes(file), saved);
    EXPECT_TRUE(s.prompts->all_used());
}

// The save question is asked both when the project is closed and when the whole frame is closed.
// The first half answers Yes with a title that gives no file name, the second answers No.
TEST(ProjectCommands, SaveQuestionOnCloseAndNameWithoutUsableCharacters)
{
    Studio s;
    s.new_project(QStringLiteral("Villa"));
    s.add_system(0);
    const QString folder = s.st.project_folder();
    s.w()->Project_Name()->setText(QStringLiteral("!!!"));
    // Closing the project asks; Yes saves under the name of text 286.
    s.prompts->expect_question(QStringLiteral("Sollen diese Projektdaten im KVL-Format gespeichert werden ?"),
                               QMessageBox::Yes);
    s.prompts->expect_message(QStringLiteral("gespeichert !"));
    s.w()->on_menu_Projekt_Schliessen();
    // The folder keeps the name it got at creation; a changed title affects just the name of the
    // file written into it.
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Kavelo Projekt ohne Namen.KVL"))));
    // `seen()` records the prompts that went to the responder. The name and settings dialogs
    // before it do not count, so the question has index 0.
    EXPECT_EQ(s.prompts->seen()[0].title, QStringLiteral("Projektdaten geändert ?"));
    // Closing the frame with a changed project asks too; No keeps the file as it was.
    s.new_project(QStringLiteral("Schloss"));
    s.add_system(1);
    s.prompts->expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    s.frame.close();
    // Creating a project makes its folder but writes no file, so after No there is nothing in it.
    EXPECT_TRUE(names_in(s.st.project_folder()).isEmpty());
    EXPECT_TRUE(s.prompts->all_used());
}

// A name whose folder already exists is refused before anything is opened, so the window stays in
// its state without a project.
TEST(ProjectCommands, NewProjectRefusesAnExistingFolder)
{
    Studio s;
    // The folder is made behind the program's back, so the refusal depends on the disk and not on
    // a project the program remembers.
    QDir().mkpath(QDir(s.pf.projects_folder()).filePath(QStringLiteral("Haus")));
    s.prompts->expect_message(QStringLiteral("Haus    existiert bereits !   Neuversuch starten."));
    s.new_project(QStringLiteral("Haus"));
    EXPECT_TRUE(s.w()->Form_Top()->isHidden());
    // Cancel in the name dialog creates nothing.
    on_next_modal<KVL_Studio_ProjektName>([](KVL_Studio_ProjektName* d) { d->Abbrechen()->click(); });
    s.w()->on_menu_Projekt_Neu();
    EXPECT_TRUE(s.w()->Form_Top()->isHidden());
    EXPECT_TRUE(s.prompts->all_used());
}

// An export copies the files that belong to systems, writes the project file under the chosen name
// and leaves the open project where it was. Three targets are tried: a new folder, the project's
// own folder and one that cannot exist.
TEST(ProjectCommands, ExportCopiesExactlyTheSystemFiles)
{
    Studio s;
    s.new_project(QStringLiteral("Quelle"));
    s.add_system(0);
    const QString src = s.st.project_folder();
    // Files are chosen by the form of their names, not by the numbers in the project: it has one
    // system, yet files numbered 5 and 1 are both expected. Upper-case extensions count as well.
    const QStringList system_files{"5_1.out", "5_2.in", "5_3.mac", "5_START.mac", "5_VARI.DAT", "5_1.cml", "1_4.OUT"};
    const QStringList other_files{"5_pic.bmp", "notes.txt", "5_1.out.bak"};
    // Each file holds its own name as content, so a copy stored under the wrong name would be
    // noticed.
    for (const QString& f : system_files + other_files)
        touch(QDir(src).filePath(f), f.toUtf8());

    QTemporaryDir target;
    const QString kvl = target.filePath(QStringLiteral("Kopie.KVL"));
    s.prompts->expect_file(QStringLiteral("Kavelo Projekt Export speichern unter..."), kvl);
    s.prompts->expect_message(QStringLiteral("Export erfolgreich abgeschlossen !"));
    s.w()->on_menu_Projekt_Projekt_Export();
    QStringList expected = system_files;
    expected << QStringLiteral("Kopie.KVL");
    // `names_in` returns a sorted list, and the project file was appended at the end, so this list
    // has to be put in the same order.
    expected.sort();
    EXPECT_EQ(names_in(target.path()), expected);
    EXPECT_EQ(test::read_file_bytes(target.filePath(QStringLiteral("5_VARI.DAT"))), QByteArray("5_VARI.DAT"));
    EXPECT_EQ(s.st.project_folder(), src); // the open project stays where it was
    // The dialog starts in the projects folder with the project's name offered, not inside the
    // project folder of that name.
    const auto file_prompt = std::find_if(s.prompts->seen().begin(), s.prompts->seen().end(),
                                          [](const PromptRequest& r) { return r.kind == PromptKind::SaveFile; });
    // The iterator is used in the next checks, so the test must stop here if no save dialog was
    // recorded.
    ASSERT_NE(file_prompt, s.prompts->seen().end());
    EXPECT_EQ(file_prompt->directory, s.st.Prog_Pfad.Projects);
    EXPECT_EQ(file_prompt->file_name, QStringLiteral("Quelle.KVL"));

    // Export into the project's own folder keeps every source file intact.
    const QString same = QDir(src).filePath(QStringLiteral("Zweit.KVL"));
    // Source and target of each copy are now the same file. A copy that emptied its target before
    // reading would destroy the source.
    s.prompts->expect_file(QString(), same);
    s.prompts->expect_message(QStringLiteral("Export erfolgreich"));
    s.w()->on_menu_Projekt_Projekt_Export();
    for (const QString& f : system_files)
        EXPECT_EQ(test::read_file_bytes(QDir(src).filePath(f)), f.toUtf8()) << qPrintable(f);
    // One system makes two records, 430 bytes.
    EXPECT_EQ(test::read_file_bytes(same).size(), 2 * 215);

    // A target that cannot be written says so (a file stands where its folder would be made).
    touch(target.filePath(QStringLiteral("fehlt")), "Datei");
    // No folder can be created under a path that is a file, whoever runs the test, so this fails
    // without depending on permissions.
    s.prompts->expect_file(QString(), target.filePath(QStringLiteral("fehlt/x.KVL")));
    s.prompts->expect_message(QStringLiteral("Export fehlgeschlagen"));
    s.w()->on_menu_Projekt_Projekt_Export();
    EXPECT_TRUE(s.prompts->all_used());
}

// A received project folder: a system file that is a link to a file outside it, one whose
// name carries line ends. The export copies neither and its message names both.
TEST(HostileExport, LinksAndNamesWithControlCharactersAreNotCopied)
{
    Studio s;
    s.new_project(QStringLiteral("Quelle"));
    s.add_system(0);
    const QString src = s.st.project_folder();
    QTemporaryDir outside;
    // The content stands for something that must not leave its place: copying by following the
    // link would put these bytes into the export.
    touch(outside.filePath(QStringLiteral("id_rsa")), "PRIVATE KEY");
    touch(QDir(src).filePath(QStringLiteral("5_1.out")), "one");
    // The link carries a name that is otherwise exported, as the previous test shows, so what
    // keeps it out is that it is a link.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("id_rsa")), QDir(src).filePath(QStringLiteral("5_VARI.DAT"))));
    // The name has the form of a system file except for the carriage return. The message must show
    // it escaped as \r, or the name would break the line it is listed on.
    touch(QDir(src).filePath(QStringLiteral("5_a\rX.mac")), "mac");

    QTemporaryDir target;
    s.prompts->expect_file(QStringLiteral("Kavelo Projekt Export speichern unter..."), target.filePath(QStringLiteral("Kopie.KVL")));
    s.prompts->expect_message(QStringLiteral("Export erfolgreich abgeschlossen !\r\n\r\n"
                                             "nicht übertragen (symbolische Verweise): 5_VARI.DAT\r\n"
                                             "nicht übertragen (Steuerzeichen im Namen): 5_a\\rX.mac"));
    s.w()->on_menu_Projekt_Projekt_Export();
    EXPECT_TRUE(s.prompts->all_used()) << s.prompts->unused().toStdString();
    // QDir::System also lists links whose target is gone, and AllEntries includes folders. A plain
    // file listing could miss a leftover of that kind in the target.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("5_1.out"), QStringLiteral("Kopie.KVL")}));
    // The list of names to export already leaves both out, so the copying step does not meet them.
    EXPECT_EQ(export_file_names(src), QStringList{QStringLiteral("5_1.out")});
}

// Removal deletes the files whose names begin with exactly the device number and an underscore.
// The record itself stays in the project and is only flagged, so the positions of the systems
// after it do not move.
TEST(ProjectCommands, RemovingMarkedSystemsDeletesExactlyTheirFiles)
{
    Studio s;
    s.new_project(QStringLiteral("Weg"));
    // Returns an edit for `add_system` that types a given device number. The inner lambda copies
    // `n`, because it runs after the outer call has ended.
    auto devnr = [](int n) {
        return [n](KVL_Studio_SYS_Einstellungen* d) { d->SYS_Einstellung_DevNr()->setText(QString::number(n)); };
    };
    // The numbers are chosen to catch loose matching: 51 begins with 5, and the files 15_1.out and
    // x5_1.out contain "5_1.out" further in.
    s.add_system(0, devnr(5));
    s.add_system(0, devnr(51));
    s.add_system(0, devnr(6));
    const QString folder = s.st.project_folder();
    for (const char* f : {"5_1.out", "5_START.mac", "5_x.OUT", "51_1.out", "6_1.out", "15_1.out", "x5_1.out"})
        touch(QDir(folder).filePath(QString::fromLatin1(f)));
    // Mark the first system by clicking its picture.
    s.w()->on_SYS_Collection_Pic(1);
    EXPECT_EQ(s.st.projekt.sys(1).Markiert, 1);
    // The button to remove is shown only while at least one system is marked.
    EXPECT_FALSE(s.w()->SYSTEM_Loeschen()->isHidden());
    // No keeps everything.
    s.prompts->expect_question(QStringLiteral("Markierte(s) System(e) wirklich entfernen ?"), QMessageBox::No);
    s.w()->SYSTEM_Loeschen()->click();
    EXPECT_EQ(s.st.projekt.sys(1).Geloescht, 0);
    s.prompts->expect_question(QStringLiteral("wirklich entfernen"), QMessageBox::Yes);
    s.w()->SYSTEM_Loeschen()->click();
    // The three files that begin with "5_" are gone, including the one with an upper-case
    // extension. The rest stay, although 15_1.out and x5_1.out belong to no system here.
    EXPECT_EQ(names_in(folder), (QStringList{"15_1.out", "51_1.out", "6_1.out", "x5_1.out"}));
    EXPECT_EQ(s.st.projekt.sys(1).Geloescht, 1);
    // The counter shows live systems: three records less one flagged as removed.
    EXPECT_EQ(s.w()->SYS_CollectionCounter()->text(), QStringLiteral("2"));
    EXPECT_TRUE(s.w()->SYSTEM_Loeschen()->isHidden());
    // The next system follows the last live one.
    s.add_system(0);
    // The new record goes to position 4, as the removed one still occupies position 1. The last
    // live number is 6, so it gets 7.
    EXPECT_EQ(s.st.projekt.sys(4).DevNr, 7);
    EXPECT_TRUE(s.prompts->all_used());
}

TEST(ProjectCommands, RemovingOneOfTwoSystemsWithOneNumberKeepsTheFiles)
{
    Studio s;
    s.new_project(QStringLiteral("Doppelt"));
    s.add_system(0);
    s.add_system(0);
    // An older project may hold a duplicate: set it behind the dialog's back.
    s.st.projekt.sys(2).DevNr = s.st.projekt.sys(1).DevNr;
    // The file carries the number that both records now share.
    const QString f = QDir(s.st.project_folder()).filePath(QStringLiteral("%1_1.out").arg(s.st.projekt.sys(1).DevNr));
    touch(f);
    s.w()->on_SYS_Collection_Pic(2);
    s.prompts->expect_question(QStringLiteral("wirklich entfernen"), QMessageBox::Yes);
    // The user is told why the files stay: system 1 still uses them, so removing record 2 must not
    // touch them. The record is flagged as removed all the same.
    s.prompts->expect_message(QStringLiteral("dieselbe Nummer"));
    s.w()->SYSTEM_Loeschen()->click();
    EXPECT_TRUE(QFile::exists(f));
    EXPECT_EQ(s.st.projekt.sys(2).Geloescht, 1);
    EXPECT_TRUE(s.prompts->all_used());
}

// A failed save must leave the project marked as changed, or a later close would drop the data
// without asking.
TEST(ProjectCommands, FailedSaveShowsTheMessageAndKeepsTheChangedFlag)
{
    Studio s;
    s.new_project(QStringLiteral("Fest"));
    s.add_system(0);
    const QString folder = s.st.project_folder();
    // Without the write permission no file can be created in the folder, which is what a save has
    // to do.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Opening a probe file shows whether the permissions have any effect for this user. If the
    // probe succeeds, the folder is removed together with it.
    if (QFile(QDir(folder).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly)) {
        // Running as root: a read-only folder is still writable, so take the folder away.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(folder).removeRecursively();
    }
    s.prompts->expect_message(QStringLiteral("Projektspeicherung fehlgeschlagen !"));
    s.w()->on_menu_Projekt_Speichern();
    EXPECT_EQ(s.st.Projekt_geaendert, 1);
    EXPECT_TRUE(s.prompts->all_used());
    // Write permission is needed again so that the temporary program folder can be deleted. Where
    // the folder was taken away, the call simply fails.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    s.st.Projekt_geaendert = 0;
}

// Answering No to the save question does not yet give up the open project: it is replaced only
// once the new file has been read successfully.
TEST(ProjectCommands, RefusedOpenKeepsTheOpenProject)
{
    Studio s;
    s.new_project(QStringLiteral("Bleibt"));
    s.add_system(0);
    const QString folder = s.st.project_folder();
    const QString bad = s.pf.file(QStringLiteral("fremd.KVL"));
    // 430 bytes is exactly 2 * 215, the size of a project with one system. The size alone would
    // pass, so the refusal must come from the content.
    touch(bad, QByteArray(430, 'x'));
    s.prompts->expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    s.prompts->expect_message(QStringLiteral("ist keine Kavelo Projektdatei !!"));
    // A path set here makes the open command skip the file dialog, as a click on a recent entry
    // does.
    s.w()->RecentFile_Auswahl = bad;
    s.w()->on_menu_Projekt_Oeffnen();
    EXPECT_EQ(s.st.project_folder(), folder);
    EXPECT_EQ(s.st.projekt.upper(), 1);
    EXPECT_FALSE(s.w()->Form_Top()->isHidden());
    // A recent entry whose folder is gone.
    s.prompts->expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    // A missing file gets another text than a file with foreign content, and again the question
    // comes first.
    s.prompts->expect_message(QStringLiteral("fehlt oder ist fehlerhaft!"));
    s.w()->RecentFile_Auswahl = s.pf.file(QStringLiteral("weg/weg.KVL"));
    s.w()->on_menu_Projekt_Oeffnen();
    EXPECT_EQ(s.st.projekt.upper(), 1);
    EXPECT_TRUE(s.prompts->all_used());
    s.st.Projekt_geaendert = 0;
}

TEST(ProjectCommands, PrintEntryFollowsTheProjectAndShowsThePrintSetup)
{
    Studio s;
    EXPECT_FALSE(s.w()->menu_Projekt_drucken()->isEnabled());
    // The program options do not need a project, in contrast to the print entry.
    EXPECT_TRUE(s.w()->menu_Optionen_ProgOptionen()->isEnabled());
    s.new_project(QStringLiteral("Druck"));
    EXPECT_TRUE(s.w()->menu_Projekt_drucken()->isEnabled());
    // The handler runs only if the dialog opens. Without this flag the test would also pass if the
    // menu entry did nothing.
    bool seen = false;
    on_next_modal<KVL_Studio_Drucken>([](KVL_Studio_Drucken* d) { d->Abbrechen()->click(); }, &seen);
    s.w()->menu_Projekt_drucken()->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.st.Druck_Einst.Drucker, -1);
    s.w()->on_menu_Projekt_Schliessen();
    EXPECT_FALSE(s.w()->menu_Projekt_drucken()->isEnabled());
}

namespace {
// Runs f and fails (closing the dialog) when it opens any modal dialog.
void without_modal(const std::function<void()>& f)
{
    // A zero timer fires as soon as an event loop runs. If `f` opens a modal dialog, that dialog's
    // own loop fires it and the dialog is closed; if not, the timer is destroyed on return without
    // having fired.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "unexpected dialog " << d->metaObject()->className();
            d->close();
        }
    });
    // The start has to come before `f()`, which would otherwise block in an unexpected dialog with
    // nothing to close it.
    guard.start(0);
    f();
}
} // namespace

TEST(ProjectCommands, AddingSystemsFromTheCatalogueList)
{
    Studio s;
    // The seeds are emptied, so the first system shows the values that are used when the settings
    // offer none.
    for (const char* key : {"DEV_NR", "IP", "MASK", "GATE"})
        s.pf.set_ini(QStringLiteral("SYS_AUTO_IP"), QString::fromLatin1(key), QString());
    s.new_project(QStringLiteral("Liste"));
    QListWidget* list = s.w()->DEV_SYSTEM_List();

    // Without a selected catalogue entry nothing is added.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    // Both the current item and the selection were cleared above, as a list widget keeps the two
    // separately.
    without_modal([&] { s.w()->SYSTEM_Hinzufuegen()->click(); });
    EXPECT_EQ(s.st.projekt.upper(), 0);

    // Enter in the list adds; the first system without a seed gets 0, "System " and empty addresses.
    list->setCurrentRow(1);
    bool seen = false;
    on_next_modal<KVL_Studio_SYS_Einstellungen>(
        [&s](KVL_Studio_SYS_Einstellungen* d) {
            // The record is already in the project while its settings dialog is open: the system
            // is appended first and then edited, so the suggested values can be read from position
            // 1 here.
            const SYS_Datensatz& r = s.st.projekt.sys(1);
            EXPECT_EQ(r.DevNr, 0);
            EXPECT_EQ(r.Name, QStringLiteral("System "));
            EXPECT_EQ(r.IP, QString());
            EXPECT_EQ(r.MASK, QString());
            EXPECT_EQ(r.GATE, QString());
            EXPECT_EQ(r.Katalog_Nr, 2);
            EXPECT_EQ(r.Dev_ID, QStringLiteral("KVLC1B"));
            EXPECT_EQ(r.Client_Port[4], 23);
            EXPECT_EQ(r.DHCP, 0);
            // Number and address are placed just below their limits, so the following additions
            // cross both wraps.
            d->SYS_Einstellung_DevNr()->setText(QStringLiteral("31999"));
            d->SYS_Einstellung(1)->setText(QStringLiteral("10.0.0.254"));
            d->SYS_Einstellung(2)->setText(QStringLiteral("255.0.0.0"));
            d->OKButton()->click();
        },
        &seen);
    // The key press returns after the dialog has been confirmed, so the record can be checked
    // right away.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(seen);
    ASSERT_EQ(s.st.projekt.upper(), 1);

    // A double click adds too; numbers and addresses follow the previous system and wrap.
    struct Step {
        int devnr;
        const char* ip;
    };
    const Step steps[] = {{32000, "10.0.0.255"}, {1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}};
    for (const Step& st : steps) {
        // One handler serves one dialog, so each pass arms a new one.
        on_next_modal<KVL_Studio_SYS_Einstellungen>([](KVL_Studio_SYS_Einstellungen* d) { d->OKButton()->click(); });
        QListWidgetItem* item = list->item(0);
        list->setCurrentItem(item);
        // The signal is emitted directly, which needs no item position on screen and no visible
        // list.
        Q_EMIT list->itemDoubleClicked(item);
        const SYS_Datensatz& r = s.st.projekt.sys(s.st.projekt.upper());
        EXPECT_EQ(r.DevNr, st.devnr);
        EXPECT_EQ(r.Name, QStringLiteral("System %1").arg(st.devnr));
        EXPECT_EQ(r.IP, QString::fromLatin1(st.ip));
        EXPECT_EQ(r.MASK, QStringLiteral("255.0.0.0"));
    }
    // Five systems fit the slots; the sixth moves the view so that the slots end with it.
    EXPECT_EQ(s.st.SYS_Anzeige_Start, 1);
    // Five slots ending at record 6 start at record 6 - 5 + 1 = 2, so slot 1 shows record 2 and
    // slot 5 shows record 6.
    s.add_system(4);
    EXPECT_EQ(s.st.SYS_Anzeige_Start, 2);
    EXPECT_EQ(s.w()->SYS_Collection_DATSatz(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(s.w()->SYS_Collection_DATSatz(5)->text(), QStringLiteral("6"));
    // Position and device number differ here: the sixth record follows number 3 and is therefore
    // System 4.
    EXPECT_EQ(s.w()->SYS_Collection_Name(5)->text(), QStringLiteral("System 4"));
    EXPECT_EQ(s.w()->SYS_CollectionCounter()->text(), QStringLiteral("6"));
    s.st.Projekt_geaendert = 0;
}

TEST(ProjectCommands, CatalogueTypeMarkAndRename)
{
    Studio s;
    s.new_project(QStringLiteral("Marken"));
    s.add_system(0);
    s.add_system(2);
    KVL_Studio_Mainform* w = s.w();

    // The catalogue entry shows its picture and descriptions; a missing picture leaves it empty.
    w->DEV_SYSTEM_List()->setCurrentRow(2);
    EXPECT_EQ(w->SYS_DEV_Descript1()->text(), QStringLiteral("Kavelo Netzwerk-Box"));
    EXPECT_FALSE(w->SYS_DEV_Image()->pixmap().isNull());
    // The file belongs to the first catalogue entry. Selecting that entry next must clear the
    // picture of the third one, not leave it beside the wrong description.
    ASSERT_TRUE(QFile::remove(s.pf.file(QStringLiteral("Geraetebilder/KVLC1.bmp"))));
    w->DEV_SYSTEM_List()->setCurrentRow(0);
    EXPECT_EQ(w->SYS_DEV_Descript1()->text(), QStringLiteral("Kavelo Steuerzentrale C1"));
    EXPECT_EQ(w->SYS_DEV_Descript2()->text(), QStringLiteral("4x RS-232, 4x IR, 8 Relais, 3x TCP/IP"));
    EXPECT_TRUE(w->SYS_DEV_Image()->pixmap().isNull());

    // A click on the picture marks, a second click unmarks.
    QTest::mouseClick(w->SYS_Collection_Pic(2), Qt::LeftButton);
    EXPECT_EQ(s.st.projekt.sys(2).Markiert, 1);
    // The mark is kept twice, in the record and as a dynamic property of the frame around the
    // slot. Both must change together.
    EXPECT_TRUE(w->SYS_Collection_Frame(2)->property("marked").toBool());
    EXPECT_FALSE(w->SYSTEM_Loeschen()->isHidden());
    EXPECT_EQ(s.st.projekt.sys(1).Markiert, 0);
    QTest::mouseClick(w->SYS_Collection_Pic(2), Qt::LeftButton);
    EXPECT_EQ(s.st.projekt.sys(2).Markiert, 0);
    EXPECT_FALSE(w->SYS_Collection_Frame(2)->property("marked").toBool());
    EXPECT_TRUE(w->SYSTEM_Loeschen()->isHidden());

    // Typing renames at once; arrow keys mark the list changed but not the project.
    QLineEdit* name = w->SYS_Collection_Name(1);
    // Adding the two systems left the change flags set, so they are cleared to show which key sets
    // which flag.
    s.st.Projekt_geaendert = 0;
    s.st.SYS_Liste_geaendert = 0;
    QTest::keyClick(name, Qt::Key_Left);
    EXPECT_EQ(s.st.SYS_Liste_geaendert, 1);
    EXPECT_EQ(s.st.Projekt_geaendert, 0);
    // With everything selected the first key replaces the old name; otherwise the text would be
    // inserted at the cursor.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Keller"));
    EXPECT_EQ(s.st.projekt.sys(1).Name, QStringLiteral("Keller"));
    EXPECT_EQ(s.st.Projekt_geaendert, 1);
    QTest::keyClicks(name, QString(40, QLatin1Char('x')));
    // A name takes 30 characters: 6 from "Keller" and 24 of the 40 typed, the rest is dropped.
    EXPECT_EQ(s.st.projekt.sys(1).Name, QStringLiteral("Keller") + QString(24, QLatin1Char('x')));
    EXPECT_EQ(s.st.projekt.sys(2).Name, QStringLiteral("System 2"));

    // A long name shows its beginning in a box that is not being edited.
    s.st.projekt.sys(2).Name = QStringLiteral("Wohnzimmer Zentrale im Keller");
    w->refresh_system_view();
    EXPECT_EQ(w->SYS_Collection_Name(2)->text(), s.st.projekt.sys(2).Name);
    // Setting the text of a line edit leaves the cursor at the end, which scrolls a long text to
    // its tail. The cursor has to be put back to 0 for the beginning to show.
    EXPECT_EQ(w->SYS_Collection_Name(2)->cursorPosition(), 0);
    s.st.Projekt_geaendert = 0;
}

// The recent menu follows the order of opening. Choosing an entry opens it without a dialog, while
// a cancelled open dialog leaves the project, the list and the settings file as they were.
TEST(ProjectCommands, RecentEntriesOpenTheirProjectsAndCancelChangesNothing)
{
    Studio s;
    QStringList files;
    for (const QString& n : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        s.new_project(n);
        s.add_system(0);
        s.prompts->expect_message(QStringLiteral("gespeichert !"));
        s.w()->on_menu_Projekt_Speichern();
        files << QDir(s.st.project_folder()).filePath(n + QStringLiteral(".KVL"));
    }
    s.w()->on_menu_Projekt_Schliessen();
    // Alpha is opened first and Beta second, so Beta heads the list.
    for (const QString& f : files) {
        s.prompts->expect_file(QStringLiteral("Kavelo Projekt laden"), f);
        s.w()->menu_Projekt_Oeffnen()->trigger();
    }
    KVL_Studio_Mainform* w = s.w();
    EXPECT_EQ(w->mnuRecentFile(1)->text(), QStringLiteral("1  Beta"));
    EXPECT_EQ(w->mnuRecentFile(1)->data().toString(), files[1]);
    EXPECT_EQ(w->mnuRecentFile(2)->text(), QStringLiteral("2  Alpha"));
    EXPECT_TRUE(w->mnuRecentFile(1)->isVisible());
    EXPECT_TRUE(w->mnuRecentFile(2)->isVisible());
    // Entries without a path are hidden. For an action `isVisible()` is its own property, so the
    // window need not be shown.
    EXPECT_FALSE(w->mnuRecentFile(3)->isVisible());

    // The second entry opens Alpha without a dialog and moves it to the front.
    w->mnuRecentFile(2)->trigger();
    EXPECT_EQ(w->Project_Name()->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(s.st.project_folder(), QFileInfo(files[0]).absolutePath());
    EXPECT_EQ(s.st.Projekt_geaendert, 0);
    // The chosen path must be emptied after use, or the next open command would reopen it instead
    // of asking.
    EXPECT_TRUE(w->RecentFile_Auswahl.isEmpty());
    // The list is filled up with empty strings, so the third entry exists although two projects
    // were opened.
    EXPECT_EQ(read_recent_files(s.pf.ini_file()).mid(0, 3), (QStringList{files[0], files[1], QString()}));
    EXPECT_EQ(w->mnuRecentFile(1)->text(), QStringLiteral("1  Alpha"));

    // Cancelling the open dialog: no message, the project and the list stay.
    const QByteArray ini = test::read_file_bytes(s.pf.ini_file());
    // An empty path is the answer of a cancelled file dialog.
    s.prompts->expect_file(QStringLiteral("Kavelo Projekt laden"), QString());
    w->menu_Projekt_Oeffnen()->trigger();
    EXPECT_EQ(w->Project_Name()->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(s.st.projekt.upper(), 1);
    // Comparing the whole file shows that cancelling wrote nothing at all to the settings.
    EXPECT_EQ(test::read_file_bytes(s.pf.ini_file()), ini);
    EXPECT_EQ(s.prompts->seen().last().directory, s.pf.projects_folder());

    // A relative entry (a command-line path) counts from the current folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(s.pf.path()));
    // The path leads from the program folder set as current folder one line above, so it resolves
    // only if the command counts from there.
    w->RecentFile_Auswahl = QDir(s.pf.path()).relativeFilePath(files[1]);
    w->on_menu_Projekt_Oeffnen();
    EXPECT_EQ(w->Project_Name()->text(), QStringLiteral("Beta"));
    // Canonical paths are compared because the temporary folder may be reached through a link,
    // which gives one folder two spellings.
    EXPECT_EQ(QFileInfo(s.st.project_folder()).canonicalFilePath(), QFileInfo(files[1]).canonicalPath());
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(s.pf.path()).canonicalFilePath());
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(before);
    EXPECT_TRUE(s.prompts->all_used());
}

// Starting a new project drops the old one's changes after No and must not pass its changed flag
// on. Folder names that differ only in case count as the same name.
TEST(ProjectCommands, NewProjectStartsUnchangedAndRefusesAFolderOfAnotherCase)
{
    Studio s;
    s.new_project(QStringLiteral("Erst"));
    s.add_system(0);
    // The question about the old project comes first; the new project starts unchanged.
    s.prompts->expect_question(QStringLiteral("Halt !!"), QMessageBox::No);
    s.new_project(QStringLiteral("Zweit"));
    EXPECT_EQ(s.st.projekt.upper(), 0);
    EXPECT_EQ(s.st.Projekt_geaendert, 0);
    EXPECT_EQ(s.w()->Project_Name()->text(), QStringLiteral("Zweit"));
    s.w()->on_menu_Projekt_Schliessen(); // no question
    // The new project was closed without a save, so its folder holds no project file.
    EXPECT_FALSE(QFile::exists(QDir(s.pf.projects_folder()).filePath(QStringLiteral("Zweit/Zweit.KVL"))));

    s.prompts->expect_message(QStringLiteral("ERST    existiert bereits !"));
    s.new_project(QStringLiteral("ERST"));
    // Where the file system tells case apart, this shows that no second folder was made beside
    // "Erst".
    EXPECT_FALSE(QFileInfo::exists(QDir(s.pf.projects_folder()).filePath(QStringLiteral("ERST"))));
    EXPECT_TRUE(s.w()->Form_Top()->isHidden());
    EXPECT_EQ(s.prompts->seen().last().icon, QMessageBox::Warning);
    EXPECT_TRUE(s.prompts->all_used());
}

// A record removed earlier must not take part in a later removal, or files that have since been
// created under its number would be deleted with it.
TEST(ProjectCommands, RemovingTwiceRemovesOnlyStillLiveMarkedSystems)
{
    Studio s;
    s.new_project(QStringLiteral("Zweimal"));
    auto devnr = [](int n) {
        return [n](KVL_Studio_SYS_Einstellungen* d) { d->SYS_Einstellung_DevNr()->setText(QString::number(n)); };
    };
    s.add_system(0, devnr(5));
    s.add_system(0, devnr(6));
    const QString folder = s.st.project_folder();
    touch(QDir(folder).filePath(QStringLiteral("5_1.out")));
    s.w()->on_SYS_Collection_Pic(1);
    s.prompts->expect_question(QStringLiteral("wirklich entfernen"), QMessageBox::Yes);
    s.w()->SYSTEM_Loeschen()->click();
    EXPECT_EQ(s.prompts->seen().last().title, QStringLiteral("System(e) entfernen"));
    // New files of number 5 (another system took it) survive the removal of system 6.
    touch(QDir(folder).filePath(QStringLiteral("5_2.OUT")));
    touch(QDir(folder).filePath(QStringLiteral("6_1.out")));
    s.w()->on_SYS_Collection_Pic(1); // slot 1 now shows system 2
    // The slots show live systems only, so with record 1 removed the first slot stands for record
    // 2.
    EXPECT_EQ(s.st.projekt.sys(2).Markiert, 1);
    s.prompts->expect_question(QStringLiteral("wirklich entfernen"), QMessageBox::Yes);
    s.w()->SYSTEM_Loeschen()->click();
    // 6_1.out went with system 6. 5_2.OUT stays, although record 1 with number 5 is still in the
    // project as a removed one.
    EXPECT_EQ(names_in(folder), QStringList{QStringLiteral("5_2.OUT")});
    EXPECT_EQ(s.st.projekt.sys(2).Geloescht, 1);
    EXPECT_EQ(s.w()->SYS_CollectionCounter()->text(), QStringLiteral("0"));
    EXPECT_TRUE(s.prompts->all_used());
    s.st.Projekt_geaendert = 0;
}

namespace {

// A save that fails in the save question ends the command that asked it: the project stays open
// and changed, whether the folder is gone (a file took its name) or the disk fills up mid-write.
enum class Fault { FolderIsAFile,
                   DiskFull };
// The ways a user can leave the open project. Each one asks the save question first and must stop
// when that save fails.
enum class Command { Close,
                     New,
                     Open,
                     OpenRecent,
                     ExitFrame };

class SaveQuestionHardening : public ::testing::TestWithParam<std::tuple<Fault, Command>> { };

} // namespace

TEST_P(SaveQuestionHardening, AFailedSaveKeepsTheProjectOpenAndChanged)
{
    const auto [fault, command] = GetParam();
    Studio s;
    // The frame has to be shown, since the test later checks that it is still visible after the
    // refused close.
    s.frame.show();
    s.new_project(QStringLiteral("Haus"));
    s.add_system(0);
    // A first good save gives a file on disk whose bytes must survive the failed one.
    s.prompts->expect_message(QStringLiteral("gespeichert !"));
    s.w()->on_menu_Projekt_Speichern();
    const QString folder = s.st.project_folder();
    const QString file = QDir(folder).filePath(QStringLiteral("Haus.KVL"));
    const QByteArray saved = test::read_file_bytes(file);
    ASSERT_FALSE(saved.isEmpty());
    // The second system makes the project changed again and makes its contents differ from the
    // saved file.
    s.add_system(1);
    ASSERT_EQ(s.st.Projekt_geaendert, 1);

    std::unique_ptr<test::FailingWrites> full_disk;
    QString reason;
    if (fault == Fault::FolderIsAFile) {
        // Holds for root too: nothing can be created below a file.
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".weg")));
        // The folder has been renamed, and a file now takes its name, so the project's path still
        // exists but is no folder.
        touch(folder);
        reason = QStringLiteral("Ordner nicht vorhanden: ") + QDir::toNativeSeparators(folder);
    } else {
        // Writes fail for as long as this object lives; resetting the pointer further down frees
        // the disk again.
        full_disk = std::make_unique<test::FailingWrites>(64);
        reason = QStringLiteral("No space left on device");
    }

    s.prompts->expect_question(QStringLiteral("Halt !!"), QMessageBox::Yes);
    s.prompts->expect_message(QStringLiteral("Projektspeicherung fehlgeschlagen !"));
    bool closing = false;
    QObject::connect(&s.frame, &MDIForm1::closing, [&] { closing = true; });
    // A dialog the command shows after the failure would be a fault: it is noted and closed.
    bool dialog_shown = false;
    // Runs in the first event loop that comes up: inside a dialog if the command opens one,
    // otherwise in `processEvents()` below.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog_shown = true;
            d->reject();
        }
    });
    switch (command) {
    case Command::Close: s.w()->menu_Projekt_Schliessen()->trigger(); break;
    case Command::New: s.w()->menu_Projekt_Neu()->trigger(); break;
    case Command::Open: s.w()->menu_Projekt_Oeffnen()->trigger(); break;
    case Command::OpenRecent:
        s.w()->RecentFile_Auswahl = file;
        s.w()->on_menu_Projekt_Oeffnen();
        // The chosen path is dropped on failure too, so a later open command asks for a file.
        EXPECT_TRUE(s.w()->RecentFile_Auswahl.isEmpty());
        break;
    // `close()` returns false when the window refuses the close event.
    case Command::ExitFrame: EXPECT_FALSE(s.frame.close()); break;
    }
    // The pending timer captures local variables by reference, so it has to fire here while they
    // exist.
    QApplication::processEvents();

    EXPECT_TRUE(s.prompts->all_used()) << s.prompts->unused().toStdString();
    ASSERT_EQ(s.prompts->seen().size(), 3); // the first save, the question, 288
    const QString message = s.prompts->seen()[2].text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Projektspeicherung fehlgeschlagen !\n"))) << message.toStdString();
    EXPECT_TRUE(message.contains(reason)) << message.toStdString();
    EXPECT_FALSE(dialog_shown);
    EXPECT_EQ(s.st.Projekt_geaendert, 1);
    EXPECT_TRUE(s.st.project_open);
    EXPECT_FALSE(s.w()->Form_Top()->isHidden());
    // Both systems are still in memory, including the one that never reached the disk.
    EXPECT_EQ(s.st.projekt.upper(), 2);
    EXPECT_EQ(s.st.project_folder(), folder);
    EXPECT_TRUE(s.w()->menu_Projekt_Speichern()->isEnabled());
    EXPECT_TRUE(s.frame.isVisible());
    EXPECT_FALSE(closing);
    // In the first fault the old file moved along with the renamed folder, in the second it is in
    // its usual place. Either way its bytes must be untouched, so a save broken off halfway must
    // not damage the earlier file.
    const QString kept = fault == Fault::FolderIsAFile ? folder + QStringLiteral(".weg/Haus.KVL") : file;
    EXPECT_EQ(test::read_file_bytes(kept), saved);

    // Once the fault is gone the same project saves.
    full_disk.reset();
    if (fault == Fault::FolderIsAFile) {
        // The file that took the folder's name has to go first, or renaming the folder back would
        // fail.
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".weg"), folder));
    }
    s.prompts->expect_message(QStringLiteral("gespeichert !"));
    s.w()->on_menu_Projekt_Speichern();
    EXPECT_EQ(s.st.Projekt_geaendert, 0);
    // The file now includes the second system, so it must differ from the first save.
    EXPECT_NE(test::read_file_bytes(file), saved);
}

// Two faults times five commands make ten runs.
INSTANTIATE_TEST_SUITE_P(Commands, SaveQuestionHardening,
                         ::testing::Combine(::testing::Values(Fault::FolderIsAFile, Fault::DiskFull),
                                            ::testing::Values(Command::Close, Command::New, Command::Open,
                                                              Command::OpenRecent, Command::ExitFrame)));

// Settings writes that fail do not stop what the user asked for: opening a project goes on
// (the recent list is a convenience) and the studio still ends; the status text says why.
TEST(SettingsWriteHardening, AFailedRecentListOrExitWriteIsReportedAndTheCommandGoesOn)
{
    Studio s;
    s.frame.show();
    s.new_project(QStringLiteral("Laden"));
    s.add_system(0);
    s.prompts->expect_message(QStringLiteral("gespeichert !"));
    s.w()->on_menu_Projekt_Speichern();
    const QString file = QDir(s.st.project_folder()).filePath(QStringLiteral("Laden.KVL"));
    s.w()->on_menu_Projekt_Schliessen();

    const QString ini = s.pf.ini_file();
    const QByteArray before = test::read_file_bytes(ini);
    // Kept so that the original permissions can be restored at the end.
    const QFileDevice::Permissions rw = QFile::permissions(ini);
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    s.prompts->expect_file(QStringLiteral("Kavelo Projekt laden"), file);
    s.w()->menu_Projekt_Oeffnen()->trigger();
    EXPECT_EQ(s.w()->Project_Name()->text(), QStringLiteral("Laden"));
    EXPECT_TRUE(s.st.project_open);
    const QString status = s.frame.RS_Progr_InfoLabel()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Liste der zuletzt geöffneten Projekte nicht gespeichert: ")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("schreibgeschützt"))) << status.toStdString();
    // The failed write must leave the settings whole, not shortened or half written.
    EXPECT_EQ(test::read_file_bytes(ini), before);

    // At exit the settings cannot be written either: told, and the studio ends all the same.
    s.frame.RS_Progr_InfoLabel()->clear();
    bool closing = false;
    QObject::connect(&s.frame, &MDIForm1::closing, [&] { closing = true; });
    // Here `close()` succeeds, in contrast to a failed project save: unsaved settings are no
    // reason to keep the user from leaving.
    EXPECT_TRUE(s.frame.close());
    EXPECT_TRUE(closing);
    EXPECT_FALSE(s.frame.isVisible());
    EXPECT_TRUE(s.frame.RS_Progr_InfoLabel()->text().startsWith(QStringLiteral("Einstellungen nicht gespeichert: ")));
    EXPECT_TRUE(s.frame.RS_Progr_InfoLabel()->text().contains(QStringLiteral("schreibgeschützt")));
    EXPECT_EQ(test::read_file_bytes(ini), before);
    EXPECT_TRUE(s.prompts->all_used());
    QFile::setPermissions(ini, rw);
}

// An export that cannot replace one of its files says which and why; the other files are copied.
TEST(ExportHardening, AFailedCopyIsReportedWithItsReason)
{
    Studio s;
    s.new_project(QStringLiteral("Quelle"));
    s.add_system(0);
    const QString src = s.st.project_folder();
    // "neu" in the source and "alt" in the target tell afterwards which file was replaced.
    touch(QDir(src).filePath(QStringLiteral("5_1.out")), "neu");
    touch(QDir(src).filePath(QStringLiteral("5_2.in")), "neu");
    QTemporaryDir target;
    const QString locked = target.filePath(QStringLiteral("5_1.out"));
    touch(locked, "alt");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    s.prompts->expect_file(QStringLiteral("Kavelo Projekt Export speichern unter..."),
                           target.filePath(QStringLiteral("Kopie.KVL")));
    s.prompts->expect_message(QStringLiteral("Export fehlgeschlagen !\n"));
    s.w()->on_menu_Projekt_Projekt_Export();
    ASSERT_TRUE(s.prompts->all_used()) << s.prompts->unused().toStdString();
    const QString message = s.prompts->seen().last().text;
    // The message ends with the full path of the file and the reason, so the user knows which one
    // to unlock.
    EXPECT_TRUE(message.endsWith(QDir::toNativeSeparators(locked) + QStringLiteral(": die Datei ist schreibgeschützt")))
        << message.toStdString();
    EXPECT_EQ(test::read_file_bytes(locked), QByteArray("alt"));
    // 5_2.in comes after the locked file by name and still arrives, as does the project file: one
    // failure does not end the export.
    EXPECT_EQ(test::read_file_bytes(target.filePath(QStringLiteral("5_2.in"))), QByteArray("neu"));
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("Kopie.KVL"))));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A library file copied onto a port takes every size its reader takes: 32,767 rows after the
// header and a short piece, and not one byte more (sparse files: nothing is written to disk).
TEST(StudioGuards, ALibraryCopiedOntoAPortIsTakenUpToItsReadersBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The last size that is accepted and the first that is refused, one byte apart.
    for (const qint64 size : {qint64(8945936), qint64(8945937)}) {
        const QString from = dir.filePath(QStringLiteral("Acme TV %1.irc").arg(size));
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four real bytes are written, then `resize()` stretches the file to the full size without
        // writing the rest.
        ASSERT_EQ(f.write("IRC_"), 4);
        ASSERT_TRUE(f.resize(size));
        f.close();
        const QString to = dir.filePath(QStringLiteral("12_%1.OUT").arg(size));
        const WriteResult r = copy_file_atomic(from, to);
        if (size == 8945936) {
            ASSERT_TRUE(r.ok()) << qPrintable(r.error());
            EXPECT_EQ(QFileInfo(to).size(), size);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.error().contains(QStringLiteral("zu groß"))) << qPrintable(r.error());
            // The refusal leaves nothing at the target, not even an empty or partial file that
            // could pass for a library.
            EXPECT_FALSE(QFileInfo::exists(to));
        }
    }
}

// The address of a system added after another fits the address field, also where the one before
// fills it: the record in memory is the record saved and loaded again.
TEST(StudioGuards, ANextSystemsAddressFitsItsField)
{
    struct Case {
        const char* first;
        const char* next;
    };
    // The field takes 15 characters. "12345678.1.1.99" fills it, and counting up gives
    // "12345678.1.1.100" with 16, so the last 0 is cut. The third address also has 15, so the 1
    // that would follow its last dot does not fit and it stays as it is.
    const Case cases[] = {
        {"1234567.1.1.99", "1234567.1.1.100"},  // 15 characters: as it comes
        {"12345678.1.1.99", "12345678.1.1.10"}, // one more: cut to the field
        {"192.168ailLi.1.", "192.168ailLi.1."}, // the last dot at the field's end
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // No frame is needed: `add_system` works on the state alone, which here gets just a
        // program path and a settings file.
        KorvexState st;
        st.App_Pfad = dir.path();
        st.INI_Datei = dir.filePath(QStringLiteral("KVL_Studio.INI"));
        INI_schreiben(st.INI_Datei, QStringLiteral("SYS_AUTO_IP"), QStringLiteral("IP"), QString::fromLatin1(c.first));
        // The result is the position of the new record. The first system takes the seed from the
        // settings, the second is derived from the first.
        ASSERT_EQ(add_system(st, 1), 1);
        ASSERT_EQ(add_system(st, 1), 2);
        EXPECT_EQ(st.projekt.sys(1).IP, QString::fromLatin1(c.first));
        EXPECT_EQ(st.projekt.sys(2).IP, QString::fromLatin1(c.next)) << c.first;
        const QString saved = dir.filePath(QStringLiteral("Neu.KVL"));
        ASSERT_TRUE(Projekt_speichern(st.projekt, saved, QStringLiteral("Neu")).ok());
        Projekt_Daten back;
        ASSERT_EQ(Projekt_laden(back, saved), ProjectLoadStatus::Loaded);
        ASSERT_EQ(back.upper(), 2);
        // If the address were cut only when saving, the loaded text would differ from the one in
        // memory.
        EXPECT_EQ(back.sys(2).IP.trimmed(), st.projekt.sys(2).IP) << c.first;
        ini_forget(st.INI_Datei);
    }
}

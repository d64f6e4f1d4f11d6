/*
 * Drives the studio's main window through its port, property, transfer and designer commands and
 * checks which editor opens, with which device, port, file and limits. A fixture saves a small
 * project to a temporary program folder, loads it into a real frame and replaces the editors with
 * lambdas that note their arguments in a shared list. A test usually puts port files or catalogue
 * entries in place, loads the window, picks a page and system, clicks, and then compares the list,
 * the files on disk and the project's changed flag. Message boxes and file dialogs are answered by
 * a scripted responder that must be in place before the click that raises them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/core/ui/system_dialogs.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// One call of an opener as the main window made it.
struct Call {
    // Takes plain literals, so the expectation tables can write {"rs", 5, 1, ...}; arguments left
    // out become 0 or an empty string.
    Call(const char* w, int d, int p = 0, const QString& f = {}, const QString& t = {}, int count = 0)
        : what(QString::fromLatin1(w)), dev(d), port(p), file(f), text(t), n(count)
    {
    }
    // Used by the recorders, which already hold a QString.
    Call(const QString& w, int d, int p = 0, const QString& f = {}, const QString& t = {}, int count = 0)
        : what(w), dev(d), port(p), file(f), text(t), n(count)
    {
    }
    QString what;
    int dev = 0;
    // Stays 0 for openers without a port. The input and radio recorders put their push count here
    // and their release count in n.
    int port = 0;
    // A full path for the port editors; for card and link transfers, the list of file names joined
    // with commas.
    QString file;
    // The system macro recorders write "start" or "end" here, and the assistant's recorder writes
    // the system's IP address.
    QString text; // relay count, table name
    int n = 0;    // row limit, variable count
    // Compares all the fields, so a wrong port, limit or text fails a test just as a wrong opener
    // does.
    bool operator==(const Call&) const = default;
};

// Lets GoogleTest print both calls in readable form when a comparison fails. It must stay in the
// namespace of Call to be found.
std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.what.toStdString() << "(" << c.dev << "," << c.port << "," << c.file.toStdString() << ","
              << c.text.toStdString() << "," << c.n << ")";
}

// The real limited copy of the RS-232 libraries, reported as the program reports it.
WriteResult limited_copy(const QString& source, const QString& target, int rows)
{
    return RS_RSCDatei_begrenzt_kopieren(source, target, rows);
}

// A project "Fix Projekt" in a folder with a blank: a C1 (device 5), an EIB gateway (7) and a
// touch panel (8); openers that record what they were given.
struct Fixture {
    // Members are destroyed in reverse order: the frame goes before the state it was built on, and
    // the program folder goes last.
    test::ProgramFolder pf;
    QString folder;
    QString project;
    // The window works on this object itself, so tests read results from it and set fields in it
    // between two commands.
    KorvexState st;
    std::unique_ptr<MDIForm1> frame;
    std::vector<Call> calls;
    // Answer of the e-mail, macro, input and radio openers; false plays a list that the user
    // cancelled.
    bool property_result = true;
    // What the window sent through put_line, such as the restart command after an FTP transfer.
    QList<QByteArray> lines;

    // Only writes the project to disk; no window exists until load(). Tests can therefore add port
    // files or change the catalogue in between.
    Fixture()
    {
        Projekt_Daten p;
        const int types[3] = {1, 4, 5};
        const char* codes[3] = {"KVLC1", "KVLEIB1", "KVLTP10"};
        // The device numbers differ from the positions 1 to 3, so code that confuses a system's
        // position with its device number fails. For i = 1 the loop gives type 4, device 7,
        // "KVLEIB1", "Raum 2" and 192.168.1.11.
        const int devs[3] = {5, 7, 8};
        for (int i = 0; i < 3; ++i) {
            SYS_Datensatz s;
            s.Katalog_Nr = qint16(types[i]);
            s.DevNr = qint16(devs[i]);
            s.Name = QStringLiteral("Raum %1").arg(i + 1);
            s.Dev_ID = QString::fromLatin1(codes[i]);
            s.IP = QStringLiteral("192.168.1.%1").arg(10 + i);
            p.append(s);
        }
        folder = QDir(pf.projects_folder()).filePath(QStringLiteral("Mit Leer"));
        // The folder has to exist before the project can be saved into it.
        QDir().mkpath(folder);
        project = QDir(folder).filePath(QStringLiteral("Fix Projekt.KVL"));
        // A fatal ASSERT contains a return statement that a constructor cannot hold, so this check
        // reports a failure and goes on.
        EXPECT_TRUE(Projekt_speichern(p, project, QStringLiteral("Fix Projekt")));
    }
    ~Fixture() { Sprachdatei_schliessen(); }

    // Loads the project as if it had been passed on the command line, shows the frame and installs
    // the recorders. Tests that change the catalogue do so before this call.
    KVL_Studio_Mainform* load()
    {
        frame = std::make_unique<MDIForm1>(st);
        MDIForm1::LoadOptions o;
        o.app_path = pf.path();
        o.arguments = {project};
        o.single_instance = false;
        o.splash = false;
        EXPECT_TRUE(frame->load(o));
        frame->show(); // the main window follows the frame's window state
        // The main form belongs to the loaded frame, so the openers can only be set from here on.
        // A test that needs other openers replaces the whole set afterwards.
        w()->set_openers(recording_openers());
        return w();
    }
    // Needs load() first; before that, frame is null.
    KVL_Studio_Mainform* w() { return frame->main_form(); }
    QString file(const QString& name) const { return QDir(folder).filePath(name); }
    // Creates the file or overwrites it, by default with one byte, which is enough where only its
    // existence counts. A failed ASSERT leaves this helper only, not the calling test.
    void touch(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The lambdas hold a pointer to this fixture, so it must stay where it is while the window can
    // call them. There is no FTP opener in the set; tests that need one add it to the returned
    // copy.
    StudioOpeners recording_openers()
    {
        StudioOpeners o;
        o.ir_window = [this](qint16 d, qint16 p, const QString& f) {
            calls.push_back({QStringLiteral("ir"), d, p, f, {}, 0});
            return true;
        };
        o.rs_window = [this](qint16 d, qint16 p, const QString& f, qint16 n) {
            calls.push_back({QStringLiteral("rs"), d, p, f, {}, n});
            return true;
        };
        o.response_editor = [this](qint16 d, qint16 p, const QString& f, qint16 n) {
            calls.push_back({QStringLiteral("response"), d, p, f, {}, n});
        };
        o.eib_editor = [this](qint16 d, const QString& f, const QString& name, int n) {
            calls.push_back({QStringLiteral("eib"), d, 0, f, name, n});
        };
        o.relay_names = [this](qint16 d, const QString& count, const QString& f) {
            calls.push_back({QStringLiteral("relay"), d, 0, f, count, 0});
        };
        // This one does real work instead of recording, because the library tests check the size
        // of the file it produces.
        o.rsc_limited_copy = limited_copy;
        // Builds one recorder per name. Only the pointer is kept, so the name has to be a string
        // literal, which lives as long as the program.
        auto prop = [this](const char* what) {
            return [this, what](qint16 d) {
                calls.push_back({QString::fromLatin1(what), d, 0, {}, {}, 0});
                // Read when the button is clicked, not when the openers are built, so a test can
                // change the result between clicks.
                return property_result;
            };
        };
        o.new_email = prop("new_email");
        o.edit_email = prop("edit_email");
        o.email_from_library = prop("email_from_library");
        o.delete_email = prop("delete_email");
        o.new_macro = prop("new_macro");
        o.edit_macro = prop("edit_macro");
        o.macro_from_library = prop("macro_from_library");
        o.delete_macro = prop("delete_macro");
        // Like prop, but the start or end flag is turned into text so that it takes part in the
        // comparison of calls.
        auto sys = [this](const char* what) {
            return [this, what](qint16 d, bool end) {
                calls.push_back({QString::fromLatin1(what), d, 0, {}, end ? QStringLiteral("end") : QStringLiteral("start"), 0});
                return property_result;
            };
        };
        o.edit_system_macro = sys("edit_system_macro");
        o.delete_system_macro = sys("delete_system_macro");
        o.system_macro_from_library = sys("system_macro_from_library");
        o.variable_names = [this](qint16 d, int n) { calls.push_back({QStringLiteral("variables"), d, 0, {}, {}, n}); };
        o.input_events = [this](qint16 d, qint16 push, qint16 release) {
            calls.push_back({QStringLiteral("inputs"), d, push, {}, {}, release});
            return property_result;
        };
        o.radio_events = [this](qint16 d, qint16 push, qint16 release) {
            calls.push_back({QStringLiteral("radio"), d, push, {}, {}, release});
            return property_result;
        };
        o.card_transfer = [this](const SYS_Datensatz& s, const QStringList& files) {
            // The order of the files matters here: "7_1.out,7_2.out" is not equal to the reverse.
            calls.push_back({QStringLiteral("card"), s.DevNr, 0, files.join(QLatin1Char(',')), {}, 0});
        };
        o.link_transfer = [this](const SYS_Datensatz& s, const QStringList& files) {
            calls.push_back({QStringLiteral("link"), s.DevNr, 0, files.join(QLatin1Char(',')), {}, 0});
        };
        o.config_assistant = [this](const SYS_Datensatz& s) {
            calls.push_back({QStringLiteral("assistant"), s.DevNr, 0, {}, s.IP, 0});
        };
        o.put_line = [this](const QByteArray& line) { lines << line; };
        return o;
    }

    // Port page of system k (1..3) in the output or input view.
    void port_page(int k, bool input_view)
    {
        // The first argument of choose_system goes with the step: these tests use list 0 with step
        // 1, list 1 with step 2, and so on up to list 3 with step 4.
        w()->Project_Steps_Click(1);
        w()->choose_system(0, k);
        w()->IN_OUT_Mode(input_view ? 1 : 0)->click();
        // Drops whatever paging may have recorded, so a test counts only the calls of its own
        // command.
        calls.clear();
    }
};

// Each block makes its own script. It answers dialogs while a ScopedResponder holds it, that is,
// up to the closing brace of the block.
std::shared_ptr<ScriptedResponder> responder()
{
    return std::make_shared<ScriptedResponder>();
}

// An RS-232 library file of `rows` named rows.
QString write_rsc(const QString& path, int rows)
{
    // Rows count from 1 and element 0 stays unused, hence one element more than there are rows.
    std::vector<Port_Zeile> r(size_t(rows) + 1);
    for (int i = 1; i <= rows; ++i) {
        r[size_t(i)].Funktionsname[0] = 'A';
        r[size_t(i)].Datenlaenge = 1;
        // Gives each row different data. The tests use up to 120 rows, which still fits a signed
        // char (127 at most).
        r[size_t(i)].Daten[0] = char(i);
    }
    PortHeaderTexts t;
    t.Hersteller = QStringLiteral("Acme");
    t.Modell = QStringLiteral("Beamer");
    // Checked without ASSERT because a function that returns a value cannot contain one.
    EXPECT_TRUE(RS_RSCDatei_speichern(path, t, RsParameter{}, r).ok());
    return path;
}

// A stand-in designer in `folder` that writes its arguments, one a line, to `out`.
bool write_stand_in_designer(const QString& folder, const QString& out)
{
    // The studio looks for a program of this name in the designer folder.
    QFile s(QDir(folder).filePath(QStringLiteral("pandrel")));
    if (!s.open(QIODevice::WriteOnly))
        return false;
    // printf repeats its format for each argument, so the file holds the argument count and then
    // one argument per line. It is written under a .tmp name and then renamed, so a test that
    // waits for the file never reads half of it. The path stands in single quotes and must not
    // contain one itself.
    s.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
    // Without the execute permission the script could not be started. The file is closed when s
    // goes out of scope, before the caller uses it.
    return s.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// Runs one command for each kind of port and view. Port 5 appears in both views, to show that the
// view picks between 5_5.out and 5_5.in. 5_9.out is not created: the relay editor gets its path
// even when there is no file yet.
TEST(PortCommands, EachKindAndViewOpensItsEditorWithThePortFile)
{
    Fixture f;
    for (const char* n : {"5_1.out", "5_10.out", "5_11.in", "5_5.out", "5_5.in", "7_1.out"})
        f.touch(QString::fromLatin1(n));
    KVL_Studio_Mainform* w = f.load();
    struct Case {
        int sys;
        bool input_view;
        int port;
        Call expected;
    };
    // The file names are bare here because the temporary folder is known only at run time; the
    // loop adds it before comparing.
    const Case cases[] = {
        {1, false, 1, {"rs", 5, 1, "5_1.out", {}, 50}},
        {1, false, 10, {"rs", 5, 10, "5_10.out", {}, 50}},
        {1, true, 11, {"response", 5, 11, "5_11.in", {}, 20}},
        {1, false, 5, {"ir", 5, 5, "5_5.out", {}, 0}},
        {1, true, 5, {"ir", 5, 5, "5_5.in", {}, 0}},
        {1, false, 9, {"relay", 5, 0, "5_9.out", "8", 0}},
        {2, false, 1, {"eib", 7, 0, "7_1.out", "Fix Projekt", 256}},
    };
    for (const Case& c : cases) {
        // Adds the case to a failure message, for example "rs port 10 out".
        SCOPED_TRACE(c.expected.what.toStdString() + " port " + std::to_string(c.port) + (c.input_view ? " in" : " out"));
        f.port_page(c.sys, c.input_view);
        // Reset after paging, so the 1 checked below is set by the command or by the return to the
        // full window.
        f.st.Projekt_geaendert = 0;
        // Command 2 opens the editor on the port's existing file.
        w->on_port_command(c.port, 2);
        Call want = c.expected;
        want.file = f.file(want.file);
        // Fatal, because the next line reads element 0 and must not do so on an empty list.
        ASSERT_EQ(f.calls.size(), 1u);
        EXPECT_EQ(f.calls[0], want);
        EXPECT_EQ(f.st.port.Uebergabe_DevNr, c.expected.dev);
        // A library window shrinks the main window until the last one closes.
        const bool library = c.expected.what == QLatin1String("rs") || c.expected.what == QLatin1String("ir");
        EXPECT_EQ(w->reduced(), library);
        // Also ends the reduced state before the next case. Otherwise the response editor, which
        // follows two library windows, would find the window still reduced.
        w->set_window_state(Qt::WindowMaximized);
        EXPECT_EQ(f.st.Projekt_geaendert, 1) << "the rows are redrawn";
    }
    // The flag marks unsaved changes, for which the studio asks before it ends. Tests leave it at
    // 0 before the fixture takes the frame down.
    f.st.Projekt_geaendert = 0;
}

// Follows ports 1, 5 and 10 of the C1 through new, edit and delete, with and without a file, and
// with both answers to the questions.
TEST(PortCommands, NewAsksBeforeReplacingAndEditOrDeleteNeedAFile)
{
    Fixture f;
    // Known contents, so the test can tell a file left alone from one that was emptied or written
    // again.
    f.touch(QStringLiteral("5_1.out"), "keep");
    f.touch(QStringLiteral("5_10.out"));
    KVL_Studio_Mainform* w = f.load();
    f.port_page(1, false);
    {
        auto r = responder();
        r->expect_question(QStringLiteral("Bereits vorhandene Funktionsdatei ersetzen ?"), QMessageBox::No);
        ScopedResponder g(r);
        w->Port_Neu_Button(1)->click();
        EXPECT_TRUE(r->all_used());
    }
    // After No, neither the editor opens nor the file changes.
    EXPECT_TRUE(f.calls.empty());
    QFile kept(f.file(QStringLiteral("5_1.out")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    kept.close();
    {
        auto r = responder();
        // Part of the question's text is enough for a match.
        r->expect_question(QStringLiteral("ersetzen"), QMessageBox::Yes);
        ScopedResponder g(r);
        w->Port_Neu_Button(1)->click();
    }
    // The recorder touches no files, so it is the command itself that removes the old file. The
    // editor then gets an empty file name but still the limit of 50 rows.
    EXPECT_FALSE(QFile::exists(f.file(QStringLiteral("5_1.out"))));
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0], (Call{"rs", 5, 1, {}, {}, 50})) << "a new window starts empty";
    // Brings back the full window that the library window had reduced.
    w->set_window_state(Qt::WindowMaximized);

    // Edit and delete without a file: 214; the rows are redrawn after the edit.
    f.calls.clear();
    f.st.Projekt_geaendert = 0;
    {
        auto r = responder();
        // One message for the edit click and one for the delete click; port 5 has no 5_5.out in
        // this test.
        r->expect_message(QStringLiteral("Keine Funktionsdatei vorhanden !!"));
        r->expect_message(QStringLiteral("Keine Funktionsdatei vorhanden !!"));
        ScopedResponder g(r);
        w->Port_Bearbeiten_Button(5)->click();
        w->Port_Loesch_Button(5)->click();
        EXPECT_TRUE(r->all_used());
    }
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.st.Projekt_geaendert, 1);

    // Delete: No keeps the file, Yes removes only that port's file.
    f.touch(QStringLiteral("5_1.out"));
    {
        auto r = responder();
        r->expect_question(QStringLiteral("Funktionsdatei wirklich entfernen ?"), QMessageBox::No);
        r->expect_question(QStringLiteral("Funktionsdatei wirklich entfernen ?"), QMessageBox::Yes);
        ScopedResponder g(r);
        // The first click uses up the No and the second the Yes, so the file has to survive
        // exactly one of them.
        w->Port_Loesch_Button(10)->click();
        EXPECT_TRUE(QFile::exists(f.file(QStringLiteral("5_10.out"))));
        w->Port_Loesch_Button(10)->click();
    }
    EXPECT_FALSE(QFile::exists(f.file(QStringLiteral("5_10.out"))));
    // This file was put back above as the neighbour that has to survive.
    EXPECT_TRUE(QFile::exists(f.file(QStringLiteral("5_1.out"))));
    f.st.Projekt_geaendert = 0;
}

// Copies the same file of 120 rows to a port with a limit of 100 and to one without a limit, then
// tries the port's own file and a file of another kind.
TEST(PortCommands, LibraryCopiesWithinThePortsRowLimit)
{
    Fixture f;
    // Port 1 takes 100 rows, port 2 has no limit.
    INI_schreiben(f.pf.catalogue_file(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("RSC,100"));
    INI_schreiben(f.pf.catalogue_file(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("RSC"));
    const QString big = write_rsc(f.file(QStringLiteral("Big.RSC")), 120);
    KVL_Studio_Mainform* w = f.load();
    f.port_page(1, false);
    const QString port1 = f.file(QStringLiteral("5_1.out"));
    const QString port2 = f.file(QStringLiteral("5_2.out"));
    {
        auto r = responder();
        // The file dialog is answered with the big file; the message after it belongs to port 1
        // only, as port 2 takes all the rows.
        r->expect_file(QStringLiteral("RS Code-Datei"), big);
        r->expect_message(QStringLiteral("Achtung: Die Daten wurden begrenzt übernommen !"));
        r->expect_file(QStringLiteral("RS Code-Datei"), big);
        // The port file itself: nothing to copy, nothing lost.
        r->expect_file(QStringLiteral("RS Code-Datei"), port1);
        ScopedResponder g(r);
        w->Port_Biblio_Button(1)->click();
        // A record takes 273 bytes, one for the header and one per row. The 120 rows are cut to
        // 100, which leaves 101 records or 27573 bytes.
        EXPECT_EQ(QFileInfo(port1).size(), 273 * 101);
        // Manufacturer and model from the header of the copied file, with two blanks between them.
        EXPECT_EQ(w->Port_Name_Label(1)->text(), QStringLiteral("Acme  Beamer"));
        w->Port_Biblio_Button(2)->click();
        // No limit, so all 120 rows and the header arrive: 121 records or 33033 bytes.
        EXPECT_EQ(QFileInfo(port2).size(), 273 * 121);
        w->Port_Biblio_Button(1)->click();
        EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
    }
    EXPECT_EQ(QFileInfo(port1).size(), 273 * 101);

    // A file of another kind over the limit: the copy says why and the port file stays.
    const QString wrong = f.file(QStringLiteral("Wrong.RSC"));
    {
        QFile in(big);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // Overwrites four bytes of the header with four others. The length and the 120 rows stay
        // the same, so the file is still over the limit and only its kind is wrong.
        bytes.replace(195, 4, "IRC_");
        QFile out(wrong);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Both files close at the end of this block, so the data is on disk before the window
        // reads it.
        out.write(bytes);
    }
    {
        auto r = responder();
        r->expect_file(QStringLiteral("RS Code-Datei"), wrong);
        r->expect_message(QStringLiteral("keine RSC-Datei"));
        ScopedResponder g(r);
        w->Port_Biblio_Button(1)->click();
        EXPECT_TRUE(r->all_used());
    }
    // Still the 101 records of the first copy: the refused file replaced nothing.
    EXPECT_EQ(QFileInfo(port1).size(), 273 * 101);
    f.st.Projekt_geaendert = 0;
}

// The client slot is the port's rank among the TCP ports, not its number: 5, 9, 12, 13 and 14 take
// slots 1 to 5, and 15 gets none.
TEST(PortCommands, AddressButtonsFollowTheFiveClientSlots)
{
    Fixture f;
    // TCP ports 5, 9, 12, 13, 14 and 15: port 9 is the second, port 15 the sixth.
    const QString cat = f.pf.catalogue_file();
    for (int p = 1; p <= 16; ++p)
        INI_schreiben(cat, QStringLiteral("1"), QString::number(p),
                      p == 16 ? QString() : (p == 5 || p == 9 || p >= 12) ? QStringLiteral("TCP,50")
                                                                          : QStringLiteral("RSC,50"));
    KVL_Studio_Mainform* w = f.load();
    f.port_page(1, false);
    EXPECT_TRUE(w->Port_IP_Button(14)->isEnabled());
    EXPECT_FALSE(w->Port_IP_Button(15)->isEnabled()) << "no client slot for the sixth TCP port";
    bool seen = false;
    // Has to be set up before the click, since the click does not return until the modal dialog is
    // closed.
    test::on_next_modal<KVL_Studio_Dev_IP_Port>([](KVL_Studio_Dev_IP_Port* d) {
        EXPECT_EQ(d->TCPNum()->text(), QStringLiteral("2"));
        d->SYS_Einstellung(0)->setText(QStringLiteral("10.0.0.9"));
        d->OK()->click();
    },
                                                &seen);
    w->Port_IP_Button(9)->click();
    // Without this check the test would pass even if the dialog never came up, because the checks
    // inside the lambda would not run.
    EXPECT_TRUE(seen);
    // Systems count from 1 but the slots from 0, so the second TCP port is index 1.
    EXPECT_EQ(f.st.projekt.sys(1).Client_IP[1], QStringLiteral("10.0.0.9"));
    f.st.Projekt_geaendert = 0;
}

// Covers the library windows opened from the menu, which belong to no port, and then a window that
// has only one of its openers.
TEST(PortCommands, ExtrasOpenFreeLibraryWindowsAndMissingOpenersStayDisabled)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    // Values other than 0, as left by an earlier port command, so the checks below can see that
    // the menu resets them.
    f.st.port.Uebergabe_DevNr = 5;
    f.st.rs.RSC_Max_Eintraege = 50;
    w->mnu_Extras_IRC()->trigger();
    w->mnu_Extras_RSC()->trigger();
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[0], (Call{"ir", 0, 0, {}, {}, 0}));
    EXPECT_EQ(f.calls[1], (Call{"rs", 0, 0, {}, {}, 0}));
    EXPECT_EQ(f.st.port.Uebergabe_DevNr, 0);
    EXPECT_EQ(f.st.rs.RSC_Max_Eintraege, 0);
    w->set_window_state(Qt::WindowMaximized);

    StudioOpeners partial;
    partial.ir_window = [](qint16, qint16, const QString&) { return true; };
    // Replaces the complete set, so each opener not given here is now missing. The page is then
    // drawn again, and its buttons must follow the new set.
    w->set_openers(partial);
    f.port_page(1, false);
    EXPECT_TRUE(w->mnu_Extras_IRC()->isEnabled());
    EXPECT_FALSE(w->mnu_Extras_RSC()->isEnabled());
    EXPECT_FALSE(w->mnu_Extras_Firmware_Update()->isEnabled());
    EXPECT_TRUE(w->Port_Bearbeiten_Button(5)->isEnabled());  // IRC
    EXPECT_FALSE(w->Port_Bearbeiten_Button(1)->isEnabled()); // RSC without its window
    EXPECT_FALSE(w->Port_Biblio_Button(1)->isEnabled());     // no limited copy
    EXPECT_FALSE(w->Port_Bearbeiten_Button(9)->isEnabled()); // relay names
    EXPECT_FALSE(w->PROPERTY_Neu(1)->isEnabled());
    EXPECT_FALSE(w->INPUT_Sys_Inputs_config()->isEnabled());
    EXPECT_FALSE(w->Config_Assistent()->isEnabled());
    f.st.Projekt_geaendert = 0;
}

// Clicks every listed button twice, once with openers that succeed and once with openers that
// report a cancel.
TEST(PropertyCommands, ButtonsOpenTheirEditorsForTheChosenSystem)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    w->Project_Steps_Click(2);
    w->choose_system(1, 1);
    struct Case {
        QPushButton* button;
        Call expected;
    };
    const Case cases[] = {
        {w->PROPERTY_Neu(0), {"new_email", 5}},
        {w->PROPERTY_Neu(1), {"new_macro", 5}},
        {w->PROPERTY_Bibliothek(0), {"email_from_library", 5}},
        {w->PROPERTY_Bibliothek(1), {"macro_from_library", 5}},
        {w->PROPERTY_Bearbeiten(0), {"edit_email", 5}},
        {w->PROPERTY_Bearbeiten(1), {"edit_macro", 5}},
        {w->PROPERTY_Bearbeiten(2), {"variables", 5, 0, {}, {}, 512}},
        {w->PROPERTY_Loeschen(0), {"delete_email", 5}},
        {w->PROPERTY_Loeschen(1), {"delete_macro", 5}},
        {w->PROPERTY_StartMacro(0), {"edit_system_macro", 5, 0, {}, "start"}},
        {w->PROPERTY_StartMacro(1), {"delete_system_macro", 5, 0, {}, "start"}},
        {w->PROPERTY_StartMacro(2), {"system_macro_from_library", 5, 0, {}, "start"}},
        {w->PROPERTY_EndeMacro(0), {"edit_system_macro", 5, 0, {}, "end"}},
        {w->PROPERTY_EndeMacro(1), {"delete_system_macro", 5, 0, {}, "end"}},
        {w->PROPERTY_EndeMacro(2), {"system_macro_from_library", 5, 0, {}, "end"}},
    };
    // The calls must be the same in both rounds; only the changed flag depends on the result.
    for (bool result : {true, false}) {
        f.property_result = result;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected.what.toStdString());
            f.calls.clear();
            f.st.Projekt_geaendert = 0;
            c.button->click();
            ASSERT_EQ(f.calls.size(), 1u);
            EXPECT_EQ(f.calls[0], c.expected);
            // A cancelled list leaves the project unchanged; the variable list always counts.
            EXPECT_EQ(f.st.Projekt_geaendert, result || c.expected.what == QLatin1String("variables") ? 1 : 0);
        }
    }
    // Inputs and radio remotes: the catalogue's counts of keys 202 and 201.
    f.property_result = true;
    w->Project_Steps_Click(3);
    w->choose_system(2, 1);
    f.calls.clear();
    w->INPUT_Sys_Inputs_config()->click();
    w->INPUT_Sys_Funk_config()->click();
    ASSERT_EQ(f.calls.size(), 2u);
    // The recorder keeps the push count as port and the release count as n, so both numbers are
    // checked.
    EXPECT_EQ(f.calls[0], (Call{"inputs", 5, 8, {}, {}, 8}));
    EXPECT_EQ(f.calls[1], (Call{"radio", 5, 128, {}, {}, 128}));
    f.st.Projekt_geaendert = 0;
}

// The files appear and vanish while the page stays open and nothing is clicked, so the window has
// to notice the changes by itself.
TEST(PropertyCommands, TickMarksFollowTheEventFilesWithoutRegardToCase)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    w->Project_Steps_Click(3);
    w->choose_system(2, 1);
    EXPECT_FALSE(w->Checked_Inputconfig()->isVisible());
    f.touch(QStringLiteral("5_INPUT.mac"));
    // Waits up to 1500 ms for the mark. A widget counts as visible only when its parents are shown
    // too, which load() sees to.
    EXPECT_TRUE(test::wait_until([w] { return w->Checked_Inputconfig()->isVisible(); }, 1500));
    EXPECT_FALSE(w->Checked_Funkconfig()->isVisible());
    f.touch(QStringLiteral("5_FUNK.mac"));
    QFile::remove(f.file(QStringLiteral("5_INPUT.mac")));
    // One wait covers both changes: the new file's mark must show and the removed file's mark must
    // be gone at the same time.
    EXPECT_TRUE(test::wait_until(
        [w] { return w->Checked_Funkconfig()->isVisible() && !w->Checked_Inputconfig()->isVisible(); }, 1500));
    f.st.Projekt_geaendert = 0;
}

// Runs the FTP command three times: with a new reference, with nothing transferred, and for a
// touch panel.
TEST(TransferCommands, FtpStoresTheNewReferenceAndOffersTheRestart)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    // Captured by reference below, so each assignment changes what the next FTP window returns.
    QString returned;
    std::vector<int> ftp_devices;
    StudioOpeners o = f.recording_openers();
    o.ftp_window = [&](const SYS_Datensatz& s) {
        ftp_devices.push_back(s.DevNr);
        return returned;
    };
    w->set_openers(o);
    w->Project_Steps_Click(4);

    // A newer file date: stored padded to 16 and written without "Speichern", no message.
    w->choose_system(3, 1);
    f.st.Projekt_geaendert = 1;
    // Blanks on both sides show that the value is trimmed first: ten digits remain, and six blanks
    // pad them to 16.
    returned = QStringLiteral("  2612141030  ");
    {
        auto r = responder();
        // The only dialog expected here; the save itself must stay silent.
        r->expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::Yes);
        ScopedResponder g(r);
        w->on_transfer_command(2);
        EXPECT_TRUE(r->all_used());
    }
    EXPECT_EQ(f.st.projekt.sys(1).FTP_SmartRef, QByteArray("2612141030      "));
    EXPECT_EQ(f.st.Projekt_geaendert, 0);
    Projekt_Daten back;
    // Reads the project from disk again, since the values in memory would not prove that it was
    // written.
    ASSERT_EQ(Projekt_laden(back, f.project), ProjectLoadStatus::Loaded);
    EXPECT_EQ(back.sys(1).smart_ref(), QStringLiteral("2612141030"));
    // The restart line carries the device number, 5, not the position in the list.
    EXPECT_EQ(f.lines, QList<QByteArray>{QByteArray("REBOOT[5]\r\n")});

    // Nothing transferred: the question still comes; No queues nothing.
    returned.clear();
    f.lines.clear();
    {
        auto r = responder();
        r->expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
        ScopedResponder g(r);
        w->on_transfer_command(2);
    }
    EXPECT_TRUE(f.lines.isEmpty());

    // A touch panel is not restarted: no question.
    {
        auto r = responder();
        // Raised by choosing the panel, not by the transfer command, which therefore runs after
        // this block.
        r->expect_message(QStringLiteral("kein Daten-Transfer notwendig"));
        ScopedResponder g(r);
        w->choose_system(3, 3);
    }
    w->on_transfer_command(2);
    // The FTP window opened all three times, for the panel too; only the restart question is left
    // out there.
    EXPECT_EQ(ftp_devices, (std::vector<int>{5, 5, 8}));
    EXPECT_TRUE(f.lines.isEmpty());
    f.st.Projekt_geaendert = 0;
}

// 7_START.mac has the right device but the wrong kind, and 5_1.out belongs to another device;
// neither may reach the transfer windows.
TEST(TransferCommands, CardLinkAndAssistantGetTheChosenSystemAndItsFiles)
{
    Fixture f;
    f.touch(QStringLiteral("7_1.out"));
    f.touch(QStringLiteral("7_2.out"));
    f.touch(QStringLiteral("7_START.mac"));
    f.touch(QStringLiteral("5_1.out"));
    KVL_Studio_Mainform* w = f.load();
    w->Project_Steps_Click(4);
    w->choose_system(3, 2); // KVLEIB1: its .out files only
    f.calls.clear();
    // 0 is the card transfer, 1 the link transfer and 3 the assistant; command 2, the FTP window,
    // has its own tests.
    w->on_transfer_command(0);
    w->on_transfer_command(1);
    w->on_transfer_command(3);
    ASSERT_EQ(f.calls.size(), 3u);
    EXPECT_EQ(f.calls[0], (Call{"card", 7, 0, "7_1.out,7_2.out", {}, 0}));
    EXPECT_EQ(f.calls[1], (Call{"link", 7, 0, "7_1.out,7_2.out", {}, 0}));
    // The address comes from the project: the second system has 10 + 1 as its last number.
    EXPECT_EQ(f.calls[2], (Call{"assistant", 7, 0, {}, "192.168.1.11", 0}));
    f.st.Projekt_geaendert = 0;
}

// Starts a real process, a small script that writes down its arguments, and then repeats the click
// with a folder that holds no program.
TEST(DesignerStart, SavesThenStartsTheDesignerWithTheProjectAsOneArgument)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    QTemporaryDir designer_dir;
    const QString out = QDir(designer_dir.path()).filePath(QStringLiteral("args.txt"));
    ASSERT_TRUE(write_stand_in_designer(designer_dir.path(), out));
    f.st.Prog_Pfad.RVPDesigner = designer_dir.path();
    f.st.Projekt_geaendert = 1;
    {
        auto r = responder();
        r->expect_message(QStringLiteral("gespeichert !"));
        ScopedResponder g(r);
        w->RVP_Designer_Starten()->click();
        EXPECT_TRUE(r->all_used());
    }
    EXPECT_EQ(f.st.Projekt_geaendert, 0);
    // The script runs in its own process, so its output can appear some time after the click has
    // returned.
    ASSERT_TRUE(test::wait_until([&] { return QFile::exists(out); }));
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The leading 1 is the argument count. The path has blanks in "Mit Leer" and "Fix
    // Projekt.KVL"; split at those, it would arrive as at least three arguments.
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("1\nP_Ref=%1\n").arg(f.project));

    // A folder without the designer: the project is saved, then the start error.
    QTemporaryDir empty;
    f.st.Prog_Pfad.RVPDesigner = empty.path();
    f.st.Projekt_geaendert = 1;
    {
        auto r = responder();
        r->expect_message(QStringLiteral("gespeichert !"));
        r->expect_message(QStringLiteral("Programm kann nicht gestartet werden !"));
        ScopedResponder g(r);
        w->RVP_Designer_Starten()->click();
        EXPECT_TRUE(r->all_used());
        // Fatal, because the next lines read the second dialog.
        ASSERT_EQ(r->seen().size(), 2);
        EXPECT_EQ(r->seen()[1].title, QStringLiteral("Programmstart-Fehler"));
        EXPECT_TRUE(r->seen()[1].text.contains(QStringLiteral("Programm-Optionen \\ Programm-Pfade prüfen !")));
    }
    EXPECT_EQ(f.st.Projekt_geaendert, 0);
}

namespace {
// The project file turned into a folder with something in it: every save of it fails, also for root.
void make_project_unwritable(const QString& project)
{
    // Call this only after load(), which needs the project as a readable file.
    ASSERT_TRUE(QFile::remove(project));
    // Creates the folder under the project's name together with one inside it. Since it is not
    // empty, a plain folder removal cannot clear it out of the way either.
    ASSERT_TRUE(QDir().mkpath(QDir(project).filePath(QStringLiteral("inside"))));
}
} // namespace

// The transfer itself succeeds here and only the save of the new reference fails.
TEST(StudioGuards, AFailedSaveAfterTheFtpWindowKeepsTheProjectChanged)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    StudioOpeners o = f.recording_openers();
    o.ftp_window = [](const SYS_Datensatz&) { return QStringLiteral("2612141030"); };
    w->set_openers(o);
    w->Project_Steps_Click(4);
    w->choose_system(3, 1);
    f.st.Projekt_geaendert = 1;
    make_project_unwritable(f.project);
    {
        auto r = responder();
        r->expect_message(QStringLiteral("Projektspeicherung fehlgeschlagen !"));
        // The restart question still follows, since the file transfer does not depend on the
        // project being saved.
        r->expect_question(QStringLiteral("System jetzt Neustarten ?"), QMessageBox::No);
        ScopedResponder g(r);
        w->on_transfer_command(2);
        EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
    }
    // The edits are not on disk: the studio must still ask before it ends.
    EXPECT_EQ(f.st.Projekt_geaendert, 1);
    f.st.Projekt_geaendert = 0;
}

// With the save refused, the click must stop there: one message, no start, and the changes still
// marked as unsaved.
TEST(StudioGuards, DesignerIsNotStartedWhenTheSaveBeforeItFails)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    // No designer in this folder: a start would show the start error as a second message.
    QTemporaryDir empty;
    f.st.Prog_Pfad.RVPDesigner = empty.path();
    f.st.Projekt_geaendert = 1;
    make_project_unwritable(f.project);
    {
        auto r = responder();
        r->expect_message(QStringLiteral("Projektspeicherung fehlgeschlagen !"));
        ScopedResponder g(r);
        w->RVP_Designer_Starten()->click();
        EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
        EXPECT_EQ(r->seen().size(), 1);
    }
    EXPECT_EQ(f.st.Projekt_geaendert, 1);
    f.st.Projekt_geaendert = 0;
}

// The port's file is over its limit, so a copy onto itself would cut it from 121 to 101 records
// and raise the limit message.
TEST(StudioGuards, ChoosingThePortFileItselfChangesNothing)
{
    Fixture f;
    // Port 1 takes 100 rows; its own file holds 120 (written before the limit was set).
    INI_schreiben(f.pf.catalogue_file(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("RSC,100"));
    const QString port1 = write_rsc(f.file(QStringLiteral("5_1.out")), 120);
    {
        QFile file(port1);
        // ReadWrite keeps the contents, and Qt sets a file time only on an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Three days back, so that writing the file again would show in its date even if the bytes
        // came out the same.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    const QByteArray before = test::read_file_bytes(port1);
    const QDateTime modified = QFileInfo(port1).lastModified();
    KVL_Studio_Mainform* w = f.load();
    f.port_page(1, false);
    {
        auto r = responder();
        r->expect_file(QStringLiteral("RS Code-Datei"), port1);
        ScopedResponder g(r);
        w->Port_Biblio_Button(1)->click();
        EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
        EXPECT_EQ(r->seen().size(), 1); // the file question only, no message
    }
    EXPECT_EQ(QFileInfo(port1).size(), 273 * 121);
    EXPECT_EQ(test::read_file_bytes(port1), before);
    // Equal bytes alone would not rule out a rewrite; the unchanged date does.
    EXPECT_EQ(QFileInfo(port1).lastModified(), modified);
    f.st.Projekt_geaendert = 0;
}

// No designer folder is a start error, also when a designer lies in the program folder.
TEST(AssembledDesignerStart, AnEmptyDesignerFolderIsAStartError)
{
    Fixture f;
    KVL_Studio_Mainform* w = f.load();
    QTemporaryDir marks;
    const QString out = QDir(marks.path()).filePath(QStringLiteral("args.txt"));
    ASSERT_TRUE(write_stand_in_designer(f.st.App_Pfad, out));
    // A null string and one of blanks only must both count as no folder.
    for (const QString& folder : {QString(), QStringLiteral("   ")}) {
        f.st.Prog_Pfad.RVPDesigner = folder;
        f.st.Projekt_geaendert = 1;
        // A new script for each round; the scope of the loop body removes it again before the next
        // one.
        auto r = responder();
        r->expect_message(QStringLiteral("gespeichert !"));
        r->expect_message(QStringLiteral("Programm kann nicht gestartet werden !"));
        ScopedResponder g(r);
        w->RVP_Designer_Starten()->click();
        EXPECT_TRUE(r->all_used()) << r->unused().toStdString();
        EXPECT_EQ(f.st.Projekt_geaendert, 0) << "saved before the start";
    }
    // The script would have created this file, so its absence shows that the one in the program
    // folder was not used.
    EXPECT_FALSE(QFile::exists(out));
}

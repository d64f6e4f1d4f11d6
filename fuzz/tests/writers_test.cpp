// Every whole-file writer, and the in-place record writers: over an existing file without
// write bits, and into a path whose folder is a file, the old bytes stay and the failure
// comes back with its reason. CI runs as root, whom write bits do not stop: the writers'
// read-only rule must.
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/records.h"
#include "common/settings_records.h"
#include "common/ui/print_canvas.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "designer/export/html_export.h"
#include "designer/export/scaled_copy.h"
#include "designer/link/watch_table.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/input_events.h"
#include "studio/events/macro_file.h"
#include "studio/events/relay_file.h"
#include "studio/events/variable_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/rin_file.h"
#include "transfer/card_transfer.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The common form for writers that report in different ways: a Result, a bool with an error text,
// a run object or a message window. Both tests can then judge every row by the same two fields.
struct Outcome {
    bool ok = false;
    QString reason;
};

// Drops the value of the Result and keeps only success and error text, so one template serves
// writers with different value types.
template <typename T>
Outcome from(const Result<T>& r)
{
    return {r.ok(), r.error()};
}

// A writer under test: `write(path)` writes the file at path and says how it went. `prepare`
// puts what the writer reads beside the path's folder (sources of copies).
struct WriterRow {
    const char* name;
    // This must be the name the writer really produces. Some writers get only the folder of `path`
    // and choose the file name themselves; with a wrong name here they would write beside the
    // prepared file, succeed, and fail the test.
    const char* file;
    std::function<Outcome(const QString& path, const QString& sources)> write;
};

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes through a plain QFile, so the starting bytes don't depend on a writer under test. A
// failed ASSERT leaves only this helper: the calling test is marked as failed but goes on.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

PortHeaderTexts header()
{
    PortHeaderTexts t;
    t.Hersteller = QStringLiteral("Acme");
    t.Modell = QStringLiteral("TV 5");
    return t;
}

// Element 0 stays blank and the one command sits at index 1, so a vector for n commands has n + 1
// elements.
std::vector<Port_Zeile> port_rows()
{
    std::vector<Port_Zeile> rows(2);
    rows[1] = Port_Zeile::filled(QStringLiteral("Power"), QByteArray("PWR\r"));
    return rows;
}

// The device number 12 matches the "12_" prefix of the macro file in the sources folder, which the
// project export is given as its source.
Projekt_Daten project()
{
    Projekt_Daten p;
    SYS_Datensatz s;
    s.Name = QStringLiteral("Hall");
    s.DevNr = 12;
    p.append(s);
    return p;
}

// A panel project of one page ("PA1") in sources/panel, and an empty applet folder.
void make_panel_project(const QString& sources)
{
    // Order matters: the folder has to exist before the project record is written into it, and
    // PanelFiles must have opened the folder before a page can be appended. The export and
    // scaled-copy rows read this project.
    const QString folder = QDir(sources).filePath(QStringLiteral("panel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(QDir(sources).filePath(QStringLiteral("applet"))));
    PROJEKT_Typ r;
    r.Tag = QStringLiteral("RVP_");
    ASSERT_TRUE(PROJEKT_Datei_schreiben(QDir(folder).filePath(PanelFiles::kProjectFile), r));
    PanelFiles files;
    ASSERT_TRUE(files.open(folder));
    SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Start"), 0, 0, 3000, 4000, 0);
    ASSERT_TRUE(files.append_page(page));
}

// The HTML export into the folder of `path`; a page file that is not written is in the list
// of unwritten pages with its reason, any other failure ends the run with its detail.
Outcome html_export(const QString& path, const QString& sources)
{
    HtmlExportSettings s;
    s.source = QDir(sources).filePath(QStringLiteral("panel"));
    s.destination = QFileInfo(path).path();
    // Without a subfolder the export writes straight into the folder of `path`, where the prepared
    // file stands in its way. With one, it would miss that file and the row would test nothing.
    s.sub_dir = false;
    s.applet_folder = QDir(sources).filePath(QStringLiteral("applet"));
    HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    // The list of unwritten pages replaces the general detail when it has entries, since it names
    // the reason for each page.
    QString reason = run.failure_detail();
    if (!run.unwritten_pages().isEmpty())
        reason = run.unwritten_pages().join(QLatin1Char('\n'));
    return {run.complete(), reason};
}

// Two rows share this function and differ only in which file is write-protected, the project
// record or the page file. The copy has to report failure in both cases, so no single file may
// fail unnoticed.
Outcome scaled_copy(const QString& path, const QString& sources)
{
    ScaledCopySettings s;
    s.source = QDir(sources).filePath(QStringLiteral("panel"));
    s.destination = QFileInfo(path).path();
    s.ratio_h = s.ratio_v = 0.5;
    ScaledCopyRun run;
    run.start(s);
    run.run_to_end();
    return {run.complete(), run.failure_detail()};
}

// A source folder for the copies: "12_1.MAC" of system 12 and a RS-232 file.
void make_sources(const QString& folder)
{
    // The macro file feeds the CompactFlash row and src.rsc the limited RS-232 copy. Both are made
    // with writers that are themselves under test, so a fault in their normal path already shows
    // here, during set-up, for every row.
    QDir().mkpath(folder);
    MAC_Header h;
    h.Name = QStringLiteral("m");
    h.Kennung = QStringLiteral("MAC_");
    ASSERT_TRUE(write_macro_file(QDir(folder).filePath(QStringLiteral("12_1.MAC")), h, {}));
    ASSERT_TRUE(RS_RSCDatei_speichern(QDir(folder).filePath(QStringLiteral("src.rsc")), header(), RsParameter{}, port_rows()).ok());
}

// The list is built on the first call and then kept, because the registration below and the
// running tests both index into it. A new writer needs only a new row here, as the test range
// follows the size.
const QList<WriterRow>& writers()
{
    static const QList<WriterRow> rows = {
        {"atomic writer", "a.bin", [](const QString& p, const QString&) { return from(write_file_atomic(p, "new")); }},
        {"atomic writer in pieces (FTP download)", "d.bin",
         [](const QString& p, const QString&) {
             // The chain stops at the first step that returns false, so the error text read
             // afterwards belongs to that step. Nothing counts as written before commit() has
             // succeeded.
             AtomicFileWriter w(p);
             const bool ok = w.open() && w.write("new") && w.commit();
             return Outcome{ok, w.error()};
         }},
        {"record file", "r.dat",
         [](const QString& p, const QString&) { return from(write_records_file(p, 10, {"0123456789"})); }},
        {"record in place", "r.dat",
         [](const QString& p, const QString&) { return from(write_record(p, 4, 1, "abcd")); }},
        {"INI", "k.ini", [](const QString& p, const QString&) { return from(ini_write(p, "S", "k", "v")); }},
        {"project file", "p.KVL",
         [](const QString& p, const QString&) {
             Projekt_Daten d = project();
             return from(Projekt_speichern(d, p, QStringLiteral("House")));
         }},
        {"project export", "e.KVL",
         [](const QString& p, const QString& src) {
             Projekt_Daten d = project();
             return from(export_project(d, QStringLiteral("House"), src, p));
         }},
        {"IR library", "x.irc",
         [](const QString& p, const QString&) {
             return from(IR_IRCDatei_speichern(p, header(), QStringLiteral("IRC"), port_rows()));
         }},
        {"RS-232 library", "x.rsc",
         [](const QString& p, const QString&) {
             return from(RS_RSCDatei_speichern(p, header(), RsParameter{}, port_rows()));
         }},
        {"RS-232 export", "x.TXT",
         [](const QString& p, const QString&) { return from(RS_RSCDatei_exportieren(p, header(), port_rows())); }},
        {"RS-232 limited copy", "c.rsc",
         [](const QString& p, const QString& src) {
             // The source file is valid and readable, so a failure of this row can only come from
             // the target. The limit of 1 covers its single command.
             return from(RS_RSCDatei_begrenzt_kopieren(QDir(src).filePath(QStringLiteral("src.rsc")), p, 1));
         }},
        {"response table", "x.rin",
         [](const QString& p, const QString&) {
             std::vector<RinRow> rows(1);
             rows[0][1] = QStringLiteral("Vol");
             return from(RIN_Datei_speichern(p, header(), rows));
         }},
        {"EIB table", "12_1.out",
         [](const QString& p, const QString&) {
             EibHeaderTexts t;
             t.name = QStringLiteral("House");
             return from(EIB_Datei_speichern(p, t, {}));
         }},
        {"macro", "12_2.MAC",
         [](const QString& p, const QString&) {
             MacroEditorData m;
             m.name = QStringLiteral("m");
             return from(MAC_Datei_speichern(p, m));
         }},
        {"e-mail", "12_1.CML",
         [](const QString& p, const QString&) {
             EmailFileContent m;
             m.name = QStringLiteral("mail");
             return from(EML_Datei_speichern(p, m));
         }},
        {"relay names", "12_REL1.OUT",
         [](const QString& p, const QString&) {
             return from(write_relay_names(p, {QStringLiteral("Door")}, false));
         }},
        {"variable names", "12_VARI.DAT",
         [](const QString& p, const QString&) { return from(VARI_Datei_speichern(p, {QStringLiteral("Light")})); }},
        {"input events", "12_INPUT.mac",
         [](const QString& p, const QString&) {
             EventRows rows(16);
             rows.set_line(1, QStringLiteral("MACRO [12] 1"));
             return from(IMAC_Datei_speichern(p, rows));
         }},
        {"radio events", "12_FUNK.mac",
         [](const QString& p, const QString&) {
             EventRows rows(256);
             rows.set_line(1, QStringLiteral("MACRO [12] 1"));
             return from(FMAC_Datei_speichern(p, rows));
         }},
        {"CompactFlash copy", "1.MAC",
         [](const QString& p, const QString& src) {
             // The copy gets the card's folder and not the file path. The source 12_1.MAC of
             // system 12 arrives there without its system prefix, which is why this row's file is
             // 1.MAC.
             return from(copy_to_card(src, 12, {QStringLiteral("12_1.MAC")}, QFileInfo(p).path()));
         }},
        {"designer project record", "RVP_PROJECT.RVP",
         [](const QString& p, const QString&) {
             PROJEKT_Typ r;
             r.Tag = QStringLiteral("RVP_");
             return from(PROJEKT_Datei_schreiben(p, r));
         }},
        {"designer element files (in place)", "RVP_PAGE.DAT",
         [](const QString& p, const QString&) {
             // Opening the folder may already fail, and then no page is appended. `r` holds the
             // result of the last step that ran, so the reason comes from whichever one failed.
             PanelFiles files;
             WriteResult r = files.open(QFileInfo(p).path());
             if (r) {
                 SEITE_Typ s;
                 r = files.append_page(s);
             }
             return from(r);
         }},
        {"designer watch table", "x.WDT",
         [](const QString& p, const QString&) {
             return from(WatchdogTabelle_speichern(p, {{"Hall", "12", "Light", "5", ""}}));
         }},
        {"designer HTML start page", "index.htm", html_export},
        {"designer XML page", "PA1.xml", html_export},
        {"designer scaled copy (project file)", "RVP_PROJECT.RVP", scaled_copy},
        {"designer scaled copy (page file)", "RVP_PAGE.DAT", scaled_copy},
        {"PDF print-out", "out.pdf",
         [](const QString& p, const QString&) {
             Druck_Einstellungen settings;
             settings.Pdf_Datei = p;
             // The responder must be in place before the canvas exists, so that a message from
             // begin() or end_doc() goes to the script and not to a window. Locals are destroyed
             // in reverse order, so it also outlasts the canvas. The canvas calls give only a
             // bool, so the reason is the first message seen; if there is none, the reason stays
             // empty and the test fails.
             auto script = std::make_shared<ScriptedResponder>();
             script->expect_message();
             ScopedResponder guard(script);
             PrintCanvas c(settings);
             bool ok = c.begin();
             if (ok) {
                 c.print_line(QStringLiteral("x"));
                 ok = c.end_doc();
             }
             // The message is the window's report of the failure.
             return Outcome{ok, script->seen().isEmpty() ? QString() : script->seen().first().text};
         }},
    };
    return rows;
}

// The parameter is an index into writers(). Each test gets its own fixture object and with it a
// new temporary folder, so no row sees files of another.
class Writers : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The folder is checked first because everything after it is created inside it. Failed
        // assertions inside the two helpers don't stop SetUp, but they still mark the test as
        // failed.
        ASSERT_TRUE(dir.isValid());
        sources = dir.filePath(QStringLiteral("sources"));
        make_sources(sources);
        make_panel_project(sources);
    }
    QTemporaryDir dir;
    QString sources;
};

TEST_P(Writers, OverAFileWithoutWriteBitsTheOldBytesStayAndTheReasonIsGiven)
{
    const WriterRow& row = writers().at(GetParam());
    const QString folder = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QString::fromLatin1(row.file));
    put(path, "OLD BYTES");
    // The bits are removed only now, as put() needs to write the file. On POSIX systems replacing
    // a file by renaming another over it asks for write access to the folder and not to the file,
    // so an atomic writer isn't stopped by the system here and has to look at the target's bits
    // itself.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    const Outcome out = row.write(path, sources);
    EXPECT_FALSE(out.ok) << row.name;
    EXPECT_FALSE(out.reason.trimmed().isEmpty()) << row.name;
    EXPECT_EQ(file_bytes(path), "OLD BYTES") << row.name;
    // The owner's write bit is restored so that QTemporaryDir can delete the file even on a
    // platform that refuses to remove read-only files, such as Windows. The checks above use
    // EXPECT, so this line runs even when one of them fails.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_P(Writers, IntoAFolderThatIsAFileNothingIsWrittenAndTheReasonIsGiven)
{
    const WriterRow& row = writers().at(GetParam());
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    put(blocker, "OLD BYTES");
    // filePath() only joins the names, so it doesn't matter that `blocker` is no folder. Opening
    // anything below a regular file fails for every user, root included.
    const QString path = QDir(blocker).filePath(QString::fromLatin1(row.file));

    const Outcome out = row.write(path, sources);
    EXPECT_FALSE(out.ok) << row.name;
    EXPECT_FALSE(out.reason.trimmed().isEmpty()) << row.name;
    // This also catches a writer that clears the way by deleting the file or putting a folder in
    // its place, since the bytes could then no longer be read.
    EXPECT_EQ(file_bytes(blocker), "OLD BYTES") << row.name;
}

// The end of the range is excluded, so the last index is size() - 1.
INSTANTIATE_TEST_SUITE_P(EveryWriter, Writers, ::testing::Range(0, int(writers().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique. "e-mail" becomes "e_mail", so two row
                             // names that differ only in punctuation would collide. The cast to
                             // uchar is needed because isalnum is undefined for negative char
                             // values.
                             std::string name = writers().at(info.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(uchar(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

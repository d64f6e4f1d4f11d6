// Every reader of a studio project's files, on a FIFO or a link to /dev/zero in a file's place:
// each returns at once (nothing waits, nothing reads without end) and says which file and why.
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "common/ini_file.h"
#include "common/language.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/core/korvex_state.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include "studio/events/variable_file.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/rin_file.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;
using test::Hostile;

namespace {

// A reader's outcome: whether it took the file, and the reason it gives ("" when it gives none).
struct Outcome {
    bool ok = false;
    QString why;
};
// Reduces a Result to its success flag and error text and drops the value, so that readers with
// different payload types fit into one table.
template <class T>
Outcome outcome(const Result<T>& r)
{
    return {r.ok(), r.error()};
}

struct Reader {
    const char* file; // the name the reader is given
    std::function<Outcome(const QString&)> read;
    // False for readers whose outcome carries no reason text; the test then checks the refusal
    // alone.
    bool says_why = true;
};

TEST(HostileStudioReaders, EveryReaderRefusesAFileThatIsNoFileAtOnce)
{
    // Declared before the table because the codes.irl entry captures it by reference and uses it
    // on each run.
    KorvexState st;
    // The Fremd.INI entry covers reading and writing: the write is tried when the read comes back
    // empty, and success of either one counts as taking the file.
    const Reader readers[] = {
        {"1_START.mac", [](const QString& p) { return outcome(read_macro_file(p)); }},
        {"1_7.cml", [](const QString& p) { return outcome(read_email_file(p)); }},
        {"1_8.cml", [](const QString& p) { return outcome(read_email_name(p)); }},
        {"1_VARI.DAT", [](const QString& p) { return outcome(VARI_Datei_laden(p, 512)); }},
        {"1_IR1.IRC", [](const QString& p) {
             std::vector<Port_Zeile> rows;
             return outcome(IR_IRCDatei_laden(p, rows));
         }},
        {"1_RS1.RSC", [](const QString& p) { return outcome(RS_RSCDatei_laden(p, 100, 100)); }},
        {"liste.csv", [](const QString& p) { return outcome(RS_RSCDatei_importieren(p, 100)); }},
        {"1_RIN.RIN", [](const QString& p) { return outcome(RIN_Datei_laden(p, 100)); }},
        {"1_EIB.EIB", [](const QString& p) { return outcome(EIB_Datei_laden(p)); }},
        {"Fremd.KVL", [](const QString& p) {
             const ProjectFileContent c = read_project_file(p);
             // Every status but NotProjectFile counts as taken, so a refusal under some other
             // status would fail the test too.
             return Outcome{c.status != ProjectLoadStatus::NotProjectFile, c.error};
         }},
        {"codes.irl", [&st](const QString& p) { return Outcome{ir_import_file(p, st).IR_Import_Fehler == kIrImportOk, {}}; }, false},
        {"Fremd.INI", [](const QString& p) { return Outcome{!INI_lesen(p, QStringLiteral("A"), QStringLiteral("B")).isEmpty()
                                                                || INI_schreiben(p, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")) == QLatin1String("ok"),
                                                            {}}; },
         false},
        {"Sprache.lng", [](const QString& p) { return Outcome{Sprachdatei_oeffnen(p), {}}; }, false},
    };
    QTemporaryDir dir;
    // The kinds share one directory, so a later kind is made at a path an earlier one has already
    // used, and make_hostile must succeed there as well.
    for (const Hostile kind : test::kHostileKinds) {
        for (const Reader& r : readers) {
            SCOPED_TRACE(std::string(r.file) + " as " + test::hostile_name(kind));
            const QString path = QDir(dir.path()).filePath(QLatin1String(r.file));
            ASSERT_TRUE(test::make_hostile(path, kind));
            Outcome got;
            {
                // Lives for the read alone: the inner block ends it before the expectations run,
                // which is why got is declared outside.
                test::Watchdog watchdog(std::string(r.file) + " as a " + test::hostile_name(kind));
                got = r.read(path);
            }
            EXPECT_FALSE(got.ok);
            if (r.says_why) {
                // The reason must hold both the file name and the note for this kind, so a general
                // "cannot open" text would not pass.
                EXPECT_TRUE(got.why.contains(QLatin1String(r.file))) << got.why.toStdString();
                EXPECT_TRUE(got.why.contains(test::hostile_note(kind))) << got.why.toStdString();
            }
        }
    }
    // The open call hands back just a bool, so its state lives outside this test; closing keeps it
    // from reaching later tests.
    Sprachdatei_schliessen();
}

} // namespace

// A macro file cut short or with a header count that disagrees: the editor says so and keeps
// what it could read.
#include "studio/events/ui/mac_main_form.h"
#include "events_fixture.h"

#include <QFile>
#include <QTableWidget>

using namespace kvl;
using namespace kvl::test;

namespace {

class DesktopMacroFile : public EventsFixture { };

} // namespace

TEST_F(DesktopMacroFile, ACutOrMiscountedFileIsReportedAndWhatWasReadIsKept)
{
    const QStringList commands = {"MACRO [12] 1~", "MACRO [12] 2~", "MACRO [12] 3~"};
    const struct {
        const char* what;
        qint64 length;     // the file is cut to this length (273 header + 3 rows of 273 = 1092)
        QStringList notes; // expected in the message; empty: no message
        int rows;          // grid rows filled
    } cases[] = {
        {"sound", 1092, {}, 3},
        {"last row cut in its reserve", 1092 - 5, {"unvollständig", "Nr. 4", "268 Bytes"}, 3},
        {"last row cut after its command", 273 * 3 + 60, {"unvollständig"}, 3},
        {"only a piece of row 1", 273 + 46, {"unvollständig", "laut Kopfsatz 3 Zeilen, die Datei enthält 1"}, 1},
        {"a whole row missing", 273 * 3, {"laut Kopfsatz 3 Zeilen, die Datei enthält 2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QDir(folders_.MAC).filePath("kurz.mac");
        write_macro(path, "Kurz", commands);
        ASSERT_TRUE(QFile::resize(path, c.length));

        MAC_MainForm f(ctx_);
        activate(f);
        script().expect_file("Kavelo Macro Datei laden", path);
        if (!c.notes.isEmpty())
            script().expect_message(c.notes.first());
        f.file_actions().open->trigger();
        if (!c.notes.isEmpty()) {
            const QString shown = script().seen().last().text;
            for (const QString& n : c.notes)
                EXPECT_TRUE(shown.contains(n)) << shown.toStdString();
        }
        for (int r = 0; r < kMacroGridRows; ++r)
            EXPECT_EQ(f.grid()->item(r, 2)->text(), r < c.rows ? commands[r] : QString()) << r;

        // Saving writes every row that could be read.
        f.file_actions().project->trigger();
        const Result<MacroLoad> back = MAC_Datei_laden(project("12_3.mac"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->file_rows, c.rows);
        EXPECT_TRUE(back->damage.isEmpty());
        QFile::remove(project("12_3.mac"));
    }
}

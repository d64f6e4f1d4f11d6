// Received files far past what their formats hold: a sparse 100 MB studio project loaded by
// the virtual server, a sparse 1 GiB page file opened by the designer (and its project tree built). Each round makes the
// file anew; a refused file costs no more than its size check. Counter `loaded`: 1 when the
// file was taken (the old behaviour), 0 when refused.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "designer/core/panel_project.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/project_tree.h"
#include "studio/core/project_file.h"
#include "virtual_server/command_interpreter.h"

using namespace kvl;

namespace {

struct FixedClock : ServerClock {
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 10), QTime(9, 5)); }
    qint64 monotonic_ms() const override { return 0; }
};

bool sparse(const QString& path, const QByteArray& head, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(size);
}

void BM_ServerLoadsSparse100MBProject(benchmark::State& st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.KVL"));
    PROJEKT_Kopfsatz head;
    head.Name = QStringLiteral("Huge");
    head.Kennung = QStringLiteral("KVL_");
    if (!sparse(path, head.write(), qint64(100) << 20))
        st.SkipWithError("no sparse file");
    bool loaded = false;
    for (auto _ : st) {
        FixedClock clock;
        SystemServerLocale locale;
        VServerState state;
        CommandInterpreter interp(state, clock, locale);
        loaded = interp.Server_Projekt_laden(path);
    }
    st.counters["loaded"] = loaded ? 1 : 0;
}
BENCHMARK(BM_ServerLoadsSparse100MBProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DesignerOpensSparse1GiBPageFile(benchmark::State& st)
{
    QTemporaryDir dir;
    NewProjectInput in;
    in.name = QStringLiteral("Gross");
    const PROJEKT_Typ record = new_project_record(PROJEKT_Typ{}, in);
    if (!PROJEKT_Datei_schreiben(QDir(dir.path()).filePath(QStringLiteral("RVP_PROJECT.RVP")), record) ||
        !sparse(QDir(dir.path()).filePath(QStringLiteral("RVP_PAGE.DAT")), {}, qint64(1) << 30))
        st.SkipWithError("no sparse file");
    bool loaded = false;
    for (auto _ : st) {
        PandrelState state;
        loaded = bool(enter_project(state, dir.path(), record));
        // What opening goes on with: the project tree reads every page record.
        benchmark::DoNotOptimize(Projekt_Uebersicht_aufbauen(state.Dateien));
    }
    st.counters["loaded"] = loaded ? 1 : 0;
}
BENCHMARK(BM_DesignerOpensSparse1GiBPageFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

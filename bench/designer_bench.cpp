// Opening a panel project of 100 pages with 50 elements each: project file check, element
// files and the tree descriptors.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "designer/core/panel_project.h"
#include "designer/core/project_tree.h"

namespace {

struct BigPanel {
    QTemporaryDir dir;
    QString file;

    BigPanel()
    {
        kvl::NewProjectInput in;
        in.name = QStringLiteral("Gross");
        const kvl::PROJEKT_Typ record = kvl::new_project_record(kvl::PROJEKT_Typ{}, in);
        file = QDir(dir.path()).filePath(QStringLiteral("RVP_PROJECT.RVP"));
        kvl::PROJEKT_Datei_schreiben(file, record);
        kvl::PanelFiles files;
        files.open(dir.path());
        for (int p = 1; p <= 100; ++p) {
            kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, p % 5 ? QStringLiteral("PA") : QStringLiteral("PP"),
                                                          QStringLiteral("Seite %1").arg(p), 0, 0, 9000, 12000, 0);
            files.append_page(page);
            for (int e = 0; e < 50; ++e) {
                if (e % 5 == 4) {
                    kvl::REGLER_Typ s = kvl::REGLER_Typ::created(0, page.ID, e % 2 ? QStringLiteral("H") : QStringLiteral("V"),
                                                                 QStringLiteral("Regler %1").arg(e), 0, 0);
                    files.append_slider(s);
                } else {
                    kvl::TASTE_Typ b = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(e), 0, 0);
                    files.append_button(b);
                }
            }
        }
    }
};

void BM_OpenPanelProject(benchmark::State& state)
{
    static BigPanel big;
    for (auto _ : state) {
        kvl::PandrelState st;
        const auto record = kvl::PROJEKT_Datei_pruefen(big.file, QStringLiteral("192.168.1.128"));
        kvl::enter_project(st, QFileInfo(big.file).absolutePath(), *record);
        const QList<kvl::TreeNode> nodes = kvl::Projekt_Uebersicht_aufbauen(st.Dateien);
        if (nodes.size() != 2 + 100 + 5000)
            state.SkipWithError("wrong node count");
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_OpenPanelProject)->Unit(benchmark::kMillisecond);

} // namespace

// Opening a project of 1,000 systems: project file, system view, choosers and the pages of one system.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "studio/core/project_file.h"
#include "studio/core/workspace_views.h"

namespace {

// Builds the project to be opened in a temporary folder that lives as long as the object and is
// deleted with it, so the object must outlast the timed loop.
struct BigProject {
    QTemporaryDir dir;
    QString path;
    kvl::KorvexState st;

    BigProject()
    {
        // st.catalogue() joins App_Pfad and DEV, so the device catalogue has to lie in the
        // temporary folder too.
        QFile::copy(QStringLiteral(KVL_SOURCE_DIR "/data/KVL_Geraete.INI"), dir.filePath(QStringLiteral("KVL_Geraete.INI")));
        st.App_Pfad = dir.path();
        st.Studio_Opt.DEV = QStringLiteral("KVL_Geraete.INI");
        st.Prog_Pfad.Projekt_Ordner = dir.path();
        kvl::Projekt_Daten p;
        for (int i = 1; i <= 1000; ++i) {
            kvl::SYS_Datensatz s;
            s.Katalog_Nr = qint16(1 + i % 4);
            s.DevNr = qint16(i);
            s.Name = QStringLiteral("System %1").arg(i);
            s.Dev_ID = QStringLiteral("KVLC1");
            // The third part grows by one every 250 systems and the last runs from 1 to 250, so no
            // value repeats: i = 249 gives 0 and 250, i = 250 gives 1 and 1.
            s.IP = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
            p.append(s);
        }
        path = dir.filePath(QStringLiteral("Big.KVL"));
        if (!kvl::Projekt_speichern(p, path, QStringLiteral("Big"))) path.clear();
    }
};

void BM_OpenProject1000(benchmark::State& state)
{
    BigProject b;
    for (auto _ : state) {
        kvl::Projekt_laden(b.st.projekt, b.path);
        // Set back on each pass, so that the system view starts from the same place whatever the
        // pass before left.
        b.st.SYS_Anzeige_Start = 1;
        benchmark::DoNotOptimize(kvl::System_Ansicht_aktualisieren(b.st));
        benchmark::DoNotOptimize(kvl::chooser_entries(b.st.projekt.SYS_Daten));
        benchmark::DoNotOptimize(kvl::Ports_anzeigen(b.st, 1, false));
        benchmark::DoNotOptimize(kvl::Eigenschaften_anzeigen(b.st, 1));
        benchmark::DoNotOptimize(kvl::Bedienung_anzeigen(b.st, 1));
        benchmark::DoNotOptimize(kvl::Transfer_anzeigen(b.st, 1));
    }
}
BENCHMARK(BM_OpenProject1000)->Unit(benchmark::kMillisecond);

} // namespace

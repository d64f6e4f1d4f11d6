// Starting a simulation of 100 pages x 50 elements with ResetAll "JA": 5,000 records reset (all
// of them on or away from 0 before each start), the start page opened and filled offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/offscreen_bench_main.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/panel_simulation.h"

namespace {

constexpr int kPages = 100;
constexpr int kButtons = 40; // per page, and 10 sliders

struct Project {
    QTemporaryDir dir;
    kvl::PandrelState st;
    kvl::pandrel::MDIForm1 frame{st};
    kvl::PanelSimulation sim{st, frame};

    Project()
    {
        st.Pfad_Projekt = dir.path();
        st.PROJEKT_Name = QStringLiteral("Bench");
        if (!st.Dateien.open(dir.path()))
            fail("open");
        for (int p = 0; p < kPages; ++p) {
            kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("S%1").arg(p), 0, 0,
                                                          600 * 15, 1000 * 15, 0xE0E0E0);
            if (!st.Dateien.append_page(page))
                fail("page");
            for (int i = 0; i < kButtons; ++i) {
                kvl::TASTE_Typ t = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("T%1").arg(i),
                                                           float((20 + (i / 10) * 60) * 15), float((20 + (i % 10) * 60) * 15));
                t.Width = 50 * 15;
                t.Height = 50 * 15;
                if (!st.Dateien.append_button(t))
                    fail("button");
            }
            for (int i = 0; i < 50 - kButtons; ++i) {
                kvl::REGLER_Typ g = kvl::REGLER_Typ::created(0, qint16(page.ID), QStringLiteral("H"), QStringLiteral("R%1").arg(i),
                                                             float((280 + (i / 5) * 60) * 15), float((20 + (i % 5) * 190) * 15));
                g.Width = 170 * 15;
                g.Height = 40 * 15;
                if (!st.Dateien.append_slider(g))
                    fail("slider");
            }
        }
        st.PROJEKT_Daten.StartPage = 1;
        st.PROJEKT_Daten.ResetAll = qEnvironmentVariableIsSet("NORESET") ? QString() : QStringLiteral("JA");
        st.PROJEKT_Daten.StartCommand = QStringLiteral("START~");
        frame.resize(1280, 900);
        frame.show();
    }
    static void fail(const char* what)
    {
        std::fprintf(stderr, "fixture: %s failed\n", what);
        std::exit(1);
    }
    // Every record away from its reset value, so the reset writes all 5,000.
    void dirty()
    {
        for (qint64 n = 1; n <= st.Dateien.Datei_Tasten().count(); ++n) {
            auto t = st.Dateien.read_button(n);
            t->State = 1;
            if (!st.Dateien.write_button(*t))
                fail("dirty");
        }
        for (qint64 n = 1; n <= st.Dateien.Datei_Regler().count(); ++n) {
            auto g = st.Dateien.read_slider(n);
            g->Value = 9;
            if (!st.Dateien.write_slider(*g))
                fail("dirty");
        }
    }
};

void BM_StartSimulationResetAll(benchmark::State& state)
{
    Project& p = kvl::bench::shared_fixture<Project>();
    for (auto _ : state) {
        state.PauseTiming();
        p.dirty();
        state.ResumeTiming();
        if (!p.sim.start())
            Project::fail("start");
        state.PauseTiming();
        if (p.sim.windows().size() != 1 || p.sim.windows().first()->page().count() != 50)
            Project::fail("start page");
        p.sim.end();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartSimulationResetAll)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

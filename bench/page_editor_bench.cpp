// The page editor on a full page: 255 elements, all selected, one drag step (move, snap, the
// elements and their handle sets placed), with and without the repaint that follows it.
// Runs its own offscreen QApplication.
#include "bench/offscreen_bench_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "common/ui/prompt.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_editor.h"

namespace {

struct FullPage {
    QTemporaryDir dir;
    kvl::PandrelState st;
    kvl::pandrel::MDIForm1 frame{st};
    kvl::PageEditor editor{st, frame};
    kvl::RVPForm* w = nullptr;

    FullPage()
    {
        st.Pfad_Projekt = dir.path();
        st.Optionen.Raster_Pixel = 5;
        st.Dateien.open(dir.path());
        kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Voll"), 0, 0,
                                                      600 * 15, 1000 * 15, 0xE0E0E0);
        st.Dateien.append_page(page);
        // 240 buttons in a grid and 15 sliders below them.
        for (int i = 0; i < 240; ++i) {
            kvl::TASTE_Typ t = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("T%1").arg(i),
                                                       float((20 + (i / 24) * 40) * 15), float((20 + (i % 24) * 40) * 15));
            t.Width = 30 * 15;
            t.Height = 30 * 15;
            st.Dateien.append_button(t);
        }
        for (int i = 0; i < 15; ++i) {
            kvl::REGLER_Typ g = kvl::REGLER_Typ::created(0, qint16(page.ID), QStringLiteral("H"), QStringLiteral("R%1").arg(i),
                                                         float((440 + (i / 5) * 50) * 15), float((20 + (i % 5) * 190) * 15));
            g.Width = 170 * 15;
            g.Height = 40 * 15;
            st.Dateien.append_slider(g);
        }
        frame.resize(1280, 900);
        frame.show();
        w = editor.Seite_im_Editor_oeffnen(page.ID);
        QCoreApplication::processEvents();
        // All selected by a band over the page, then grabbed at the first button.
        w->page().Rahmen_Start = QPoint(0, 0);
        w->page().Rahmen_Ende = QPoint(1000 * 15, 600 * 15);
        w->EDIT_FormLine_SelectControls();
        w->EDIT_SelectControls(0, Qt::ShiftModifier, QPointF(150, 150));
        QCoreApplication::processEvents();
        if (w->page().selection_count() != 255) {
            std::fprintf(stderr, "selected %d of 255\n", w->page().selection_count());
            std::exit(1);
        }
    }
};

FullPage& page()
{
    return kvl::bench::shared_fixture<FullPage>();
}

// The pointer goes 5 grid steps right and back, so every step moves all 255 elements.
void BM_DragStepFullPage(benchmark::State& state)
{
    FullPage& p = page();
    bool right = true;
    for (auto _ : state) {
        p.w->EDIT_MoveSelectControls(QPointF(right ? 150 + 375 : 150 - 375, 150));
        right = !right;
    }
}
BENCHMARK(BM_DragStepFullPage)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_DragStepFullPageRepainted(benchmark::State& state)
{
    FullPage& p = page();
    bool right = true;
    for (auto _ : state) {
        p.w->EDIT_MoveSelectControls(QPointF(right ? 150 + 375 : 150 - 375, 150));
        QCoreApplication::processEvents();
        right = !right;
    }
}
BENCHMARK(BM_DragStepFullPageRepainted)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

// The EIB editor with a full table of 250 rows (triggers, start poll, commands): reading the
// file into the window, and the print-out into a PDF file. Runs its own offscreen QApplication.
#include <benchmark/benchmark.h>

#include "bench/offscreen_bench_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/ui/eib_dialogs.h"
#include "studio/response_eib/ui/eib_main_form.h"

namespace {

// ctx is built from folders and print, so both must be declared before it: members are initialised
// in the order of declaration.
struct FullTable {
    QTemporaryDir dir;
    QString file;
    kvl::Programm_Pfade folders;
    kvl::Druck_Einstellungen print;
    kvl::ResponseEibContext ctx{folders, print, nullptr, nullptr, nullptr};

    FullTable()
    {
        folders.Projekt_Ordner = dir.path();
        folders.EIB = dir.path();
        print.Drucker = 0;
        print.Rand_oben = 5;
        print.Rand_links = 5;
        print.Pdf_Datei = dir.filePath(QStringLiteral("out.pdf"));
        std::vector<kvl::EibRow> rows(kvl::kEibRows);
        for (int i = 1; i <= kvl::kEibRows; ++i) {
            kvl::EibRow& r = rows[size_t(i - 1)];
            // Rows count from 1 and the vector from 0. The types go round in twelves: row 1 takes
            // entry 1, row 12 entry 0, row 13 entry 1 again.
            const int type = kvl::eib_types()[size_t(i % 12)].code;
            r[1] = QStringLiteral("Gruppe %1").arg(i);
            // Made from the same number and type that go into r[4] and r[5], so the fields of a
            // row agree: row 1 has 101 in both places.
            r[2] = kvl::eib_display_text(i + 100, type);
            r[3] = QStringLiteral("TO_SETVAR[0:1]%1VAR=%1~").arg(i);
            r[4] = QString::number(i + 100);
            r[5] = QString::number(type);
            r[6] = QString::number(i % 2);
            r[7] = QString::number(i + 2000);
        }
        file = dir.filePath(QStringLiteral("12_1.out"));
        // Without the file there is nothing to measure, so a failed write ends the program.
        if (!kvl::EIB_Datei_speichern(file, {QStringLiteral("Haus"), QStringLiteral("R1"), QStringLiteral("Info"), {}},
                                      rows)
                 .ok()) {
            std::fprintf(stderr, "cannot write the table\n");
            std::exit(1);
        }
    }
};

// Called before each benchmark's loop, so making the table is not timed.
FullTable& table()
{
    return kvl::bench::shared_fixture<FullTable>();
}

// Window made, file read into it, laid out and painted.
void BM_EibEditorLoad250(benchmark::State& state)
{
    FullTable& t = table();
    for (auto _ : state) {
        kvl::EIB_MainForm w(t.ctx, 12, 512);
        // Must be set before show(), as no load is called here; the row check below proves that
        // the file was read.
        w.EIB_LWPathFile_Uebergabe = t.file;
        w.show();
        QCoreApplication::processEvents();
        // Grabbing renders the whole window into a pixmap, which forces layout and painting even
        // offscreen.
        benchmark::DoNotOptimize(w.grab());
        if (w.table().used_rows() != kvl::kEibRows)
            state.SkipWithError("rows missing");
        // Hiding is left out of the time. The window itself is destroyed at the end of the pass,
        // with the clock running again.
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EibEditorLoad250)->Unit(benchmark::kMillisecond)->Iterations(10);

// Druck_Vorgang of the full table into a PDF file (must stay under 2 s).
void BM_EibPrint250(benchmark::State& state)
{
    FullTable& t = table();
    // The window is made, loaded and asked for its print data once, ahead of the loop, so the time
    // is that of eib_print() alone. It is never shown, hence the direct load.
    kvl::EIB_MainForm w(t.ctx, 12, 512);
    w.EIB_Datei_laden(t.file);
    const kvl::EibPrintData data = w.print_data();
    for (auto _ : state)
        if (!kvl::eib_print(t.print, data))
            state.SkipWithError("print failed");
}
BENCHMARK(BM_EibPrint250)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

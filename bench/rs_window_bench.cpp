// The RS window with a full table: opening a 32767-row RSC file, importing a 32767-line
// CSV file, and a row command with the redisplay. Runs its own offscreen QApplication.
#include <benchmark/benchmark.h>

#include "bench/offscreen_bench_main.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "common/atomic_file.h"
#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/ui/rs_main.h"
#include "studio/core/korvex_state.h"

namespace {

constexpr int kRows = 32767;

// One instance serves all three benchmarks, so the files are written once. It holds a widget, so
// the first call of table() has to come when a QApplication exists.
struct FullTable {
    QTemporaryDir dir;
    QString rsc, csv;
    kvl::KorvexState st;
    QMdiArea mdi;
    // The host takes st and the address of mdi, so it is declared after both: members are
    // constructed in the order of their declaration.
    kvl::LibraryHost host{st, nullptr, &mdi};

    // Codes in rows 2..32766: the first and last rows stay empty.
    FullTable()
    {
        st.rs.RSC_Array_Size = 50;
        st.rs.Prog_max_RSCwindows = 5;
        st.Prog_Pfad.RSC = dir.path();
        st.Prog_Pfad.Projekt_Ordner = dir.path();
        // One element more than there are rows makes a row's number its index; element 0 is not
        // filled.
        std::vector<kvl::Port_Zeile> rows(kRows + 1);
        QByteArray text = "Acme;TV 720;RS-232;Wohnzimmer;\r\n";
        for (int i = 2; i < kRows; ++i) {
            // For i = 2 the data is PWR2 and a carriage return, 5 bytes, and the CSV line reads
            // Code 2;505752320D; so both files carry the same codes.
            const QByteArray data = "PWR" + QByteArray::number(i) + "\r";
            rows[size_t(i)] = kvl::Port_Zeile::filled(QStringLiteral("Code %1").arg(i), data);
            rows[size_t(i)].Datenlaenge = quint8(data.size());
            rows[size_t(i)].Verzoegerung = qint16(i % 100);
            text += "Code " + QByteArray::number(i) + ";" + data.toHex().toUpper() + ";\r\n";
        }
        rsc = dir.filePath(QStringLiteral("12_3.out"));
        const kvl::PortHeaderTexts texts{QStringLiteral("Acme"), QString(), QStringLiteral("TV"), QString(), QString()};
        csv = dir.filePath(QStringLiteral("codes.csv"));
        if (!kvl::RS_RSCDatei_speichern(rsc, texts, kvl::RsParameter{}, rows).ok() || !kvl::write_file_atomic(csv, text).ok()) {
            std::fprintf(stderr, "the benchmark's files were not written\n");
            std::exit(1);
        }
        mdi.resize(1100, 850);
        mdi.show();
        QCoreApplication::processEvents();
    }

    void close_all()
    {
        // subWindowList returns its list by value, so deleting the windows does not disturb the
        // loop.
        for (QMdiSubWindow* s : mdi.subWindowList()) delete s;
        QCoreApplication::processEvents();
    }
};

FullTable& table()
{
    return kvl::bench::shared_fixture<FullTable>();
}

void open_file(benchmark::State& state, const QString& file)
{
    // The callers have already fetched the table to name the file, so building it is not part of
    // the measured time.
    FullTable& t = table();
    for (auto _ : state) {
        kvl::RS_Main* w = kvl::open_rs_window(t.host, 12, 3, file, 0);
        QCoreApplication::processEvents();   // laid out
        benchmark::DoNotOptimize(w->grab()); // and painted
        // Rows 2 to 32766 are 32765 codes, which is kRows - 2. SkipWithError does not leave the
        // loop body, so the window is still closed below.
        if (w->table().counter < kRows - 2) state.SkipWithError("rows missing");
        state.PauseTiming();
        w->table().changed = false; // closes without a question
        t.close_all();
        state.ResumeTiming();
    }
}

void BM_RsWindowOpenFullFile(benchmark::State& state)
{
    open_file(state, table().rsc);
}
BENCHMARK(BM_RsWindowOpenFullFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RsWindowImportFullCsv(benchmark::State& state)
{
    open_file(state, table().csv);
}
BENCHMARK(BM_RsWindowImportFullCsv)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RsWindowRowShift(benchmark::State& state)
{
    FullTable& t = table();
    // The window is opened once, outside the loop, so the time covers just the row command, the
    // redisplay and the painting.
    kvl::RS_Main* w = kvl::open_rs_window(t.host, 12, 3, t.rsc, 0);
    QCoreApplication::processEvents();
    bool up = false;
    for (auto _ : state) {
        // Down from row 1 (the last row is empty), then up again from row 2.
        w->select_row(up ? 2 : 1);
        if (up) w->move_up();
        else w->move_down();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w->grab());
        // Taking turns brings the codes back after every second iteration instead of pushing them
        // further down; the 40 iterations make 20 such pairs.
        up = !up;
    }
    w->table().changed = false;
    t.close_all();
}
BENCHMARK(BM_RsWindowRowShift)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

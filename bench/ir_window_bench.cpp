// The IR window with a full table: opening a 32767-row file into a window, and a row
// move with the table refresh. Runs its own offscreen QApplication.
#include <benchmark/benchmark.h>

#include "bench/offscreen_bench_main.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "studio/code_libraries/port_file.h"
#include "studio/code_libraries/ui/ir_main.h"
#include "studio/core/korvex_state.h"

namespace {

constexpr int kRows = 32767;

// Holds one saved file and the MDI area its windows open in. The host is built from st and mdi, so
// it has to be declared after them; members are destroyed in reverse order, which lets it go
// first.
struct FullTable {
    QTemporaryDir dir;
    QString file;
    kvl::KorvexState st;
    QMdiArea mdi;
    kvl::LibraryHost host{st, nullptr, &mdi};

    // 32765 codes: loaded as rows 1..32765, the last two rows stay empty.
    FullTable()
    {
        st.ir.IRC_Array_Size = kRows;
        st.ir.Prog_max_IRCwindows = 5;
        st.Prog_Pfad.IRC = dir.path();
        st.Prog_Pfad.Projekt_Ordner = dir.path();
        // Entries 0, 1 and 32767 stay unfilled. The loop fills 2 to 32766, which makes 32765
        // codes, and entry 2 becomes row 1 in the window.
        std::vector<kvl::Port_Zeile> rows(kRows + 1);
        const QByteArray packet = QByteArray::fromHex("2D2A0600FFFF0126000000000000000000000000000000000000000000"
                                                      "0000000000000000000000000000000100000030");
        for (int i = 2; i < kRows; ++i) {
            rows[size_t(i)] = kvl::Port_Zeile::filled(QStringLiteral("Code %1").arg(i), packet);
            rows[size_t(i)].Index_Gruppe = 1;
            rows[size_t(i)].Menge_Nr = 1;
            rows[size_t(i)].Datenlaenge = quint8(packet.size());
            rows[size_t(i)].Verzoegerung = qint16(i % 100);
        }
        // The name carries the same 12 and 3 that both benchmarks pass to open_ir_window.
        file = dir.filePath(QStringLiteral("12_3.out"));
        const kvl::PortHeaderTexts texts{QStringLiteral("Acme"), QString(), QStringLiteral("TV"), QString(), QString()};
        kvl::IR_IRCDatei_speichern(file, texts, QString(), rows);
        mdi.resize(1100, 850);
        mdi.show();
        QCoreApplication::processEvents();
    }

    void close_all()
    {
        // subWindowList returns a list of its own, so deleting the windows while walking it does
        // not disturb the loop.
        for (QMdiSubWindow* s : mdi.subWindowList()) delete s;
        QCoreApplication::processEvents();
    }
};

FullTable& table()
{
    // Both benchmarks get the same fixture, so the file is written once. The first call needs a
    // living QApplication, because the fixture makes widgets.
    return kvl::bench::shared_fixture<FullTable>();
}

void BM_IrWindowOpenFullFile(benchmark::State& state)
{
    FullTable& t = table();
    for (auto _ : state) {
        kvl::IR_Main* w = kvl::open_ir_window(t.host, 12, 3, t.file);
        QCoreApplication::processEvents();   // laid out
        benchmark::DoNotOptimize(w->grab()); // and painted
        benchmark::DoNotOptimize(w);
        // Closing is kept out of the time but done in each iteration, since ten windows left open
        // would exceed the limit of 5 set in the fixture.
        state.PauseTiming();
        t.close_all();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IrWindowOpenFullFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IrWindowRowMove(benchmark::State& state)
{
    FullTable& t = table();
    kvl::IR_Main* w = kvl::open_ir_window(t.host, 12, 3, t.file);
    QCoreApplication::processEvents();
    bool up = false;
    // Each pair of iterations moves one code down and back up, so an even iteration count such as
    // 40 leaves the rows in their starting order. Selecting the row is part of the measured time.
    for (auto _ : state) {
        // Down from row 1 (the last row is empty), then up again from row 2.
        w->select_row(up ? 2 : 1);
        if (up) w->move_up();
        else w->move_down();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w->grab());
        up = !up;
    }
    // The fixture outlives this function, so the window is removed here to leave the MDI area
    // empty for whatever runs next.
    t.close_all();
}
BENCHMARK(BM_IrWindowRowMove)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

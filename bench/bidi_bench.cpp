// The response-table editor with a 1,000-row table: reading the file into the window, and the
// print-out into a PDF file. Runs its own offscreen QApplication.
#include <benchmark/benchmark.h>

#include "bench/offscreen_bench_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "studio/response_eib/rin_file.h"
#include "studio/response_eib/ui/bidi_main_form.h"

namespace {

constexpr int kRows = 1000;

struct BigTable {
    QTemporaryDir dir;
    QString file;
    kvl::Programm_Pfade folders;
    kvl::Druck_Einstellungen print;
    kvl::ResponseEibContext ctx{folders, print, nullptr, nullptr, nullptr};

    BigTable()
    {
        folders.Projekt_Ordner = dir.path();
        folders.RSC = dir.path();
        print.Drucker = 0;
        print.Rand_oben = 10;
        print.Rand_links = 10;
        print.Pdf_Datei = dir.filePath(QStringLiteral("out.pdf"));
        std::vector<kvl::RinRow> rows;
        for (int i = 1; i <= kRows; ++i) {
            kvl::RinRow r;
            r[1] = QStringLiteral("Antwort %1").arg(i);
            r[3] = QStringLiteral("SETVAR [12] VAR=%1 VAL=%2~").arg(i % 512 + 1).arg(i);
            r[4] = QStringLiteral("02%1").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
            r[5] = QStringLiteral("1");
            r[6] = QStringLiteral("1");
            r[7] = QStringLiteral("03");
            r[8] = QStringLiteral("4");
            r[9] = QStringLiteral("1");
            r[23] = QStringLiteral("4");
            for (int k = 0; k < 6; ++k) {
                r[11 + k] = QString::number(k + 2);
                r[17 + k] = QString::number(k + 10);
            }
            r[24] = QStringLiteral("0");
            rows.push_back(r);
        }
        file = dir.filePath(QStringLiteral("12_3.in"));
        const kvl::PortHeaderTexts texts{QStringLiteral("Acme"), QStringLiteral("RS-232"), QStringLiteral("AV 1"),
                                         QStringLiteral("Info"), QStringLiteral("Audio")};
        if (!kvl::RIN_Datei_speichern(file, texts, rows).ok()) {
            std::fprintf(stderr, "cannot write the table\n");
            std::exit(1);
        }
    }
};

BigTable& table()
{
    return kvl::bench::shared_fixture<BigTable>();
}

// Window made, file read into it, laid out and painted.
void BM_BidiEditorLoad1000(benchmark::State& state)
{
    BigTable& t = table();
    for (auto _ : state) {
        kvl::BIDI_MainForm w(t.ctx, 12, 3, kRows);
        w.RIN_LWPathFile_Uebergabe = t.file;
        w.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.grab());
        if (w.table().named_rows() != kRows)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        w.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BidiEditorLoad1000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BidiEditorPrint1000(benchmark::State& state)
{
    BigTable& t = table();
    kvl::BIDI_MainForm w(t.ctx, 12, 3, kRows);
    w.RIN_LWPathFile_Uebergabe = t.file;
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        w.BIDI_Daten_drucken();
    w.hide();
}
BENCHMARK(BM_BidiEditorPrint1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return kvl::bench::run_offscreen_benchmarks(argc, argv);
}

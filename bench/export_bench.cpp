// The HTML export of a generated 100-page project (a background per page, ten buttons with two
// pictures each) against converting its pictures alone. Its own main() prints both times and
// their ratio; the export should stay within twice the pictures' time.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "common/atomic_file.h"
#include "designer/core/panel_files.h"
#include "designer/export/export_pictures.h"
#include "designer/export/html_export.h"

namespace {

struct GeneratedPanel {
    QTemporaryDir dir;
    QString folder, applet;

    GeneratedPanel()
    {
        folder = dir.filePath(QStringLiteral("Gross -RVP-"));
        applet = dir.filePath(QStringLiteral("RVP_Java"));
        QDir().mkpath(folder);
        QDir().mkpath(applet);
        kvl::PROJEKT_Typ project;
        project.Name = QStringLiteral("Gross");
        project.Tag = QStringLiteral("RVP_");
        project.StartPage = 1;
        (void)kvl::write_file_atomic(QDir(folder).filePath(QStringLiteral("RVP_PROJECT.RVP")), project.write());
        kvl::PanelFiles files;
        (void)files.open(folder);
        QImage background(800, 600, QImage::Format_RGB32);
        QImage button(65, 54, QImage::Format_RGB32);
        for (int p = 1; p <= 100; ++p) {
            kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite %1").arg(p), 0, 0,
                                                          9000, 12000, 0xC0C0C0);
            (void)files.append_page(page);
            background.fill(QColor::fromHsv(p * 3 % 360, 120, 220));
            QPainter(&background).drawText(40, 40, QStringLiteral("Seite %1").arg(p));
            background.save(QDir(folder).filePath(kvl::page_picture(page.ID)), "BMP");
            for (int e = 0; e < 10; ++e) {
                kvl::TASTE_Typ b = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(e),
                                                           float(600 + e * 900), float(600 + e * 300));
                b.Command[0] = QStringLiteral("SEND \"%1\"~").arg(e);
                (void)files.append_button(b);
                for (int state = 0; state < 2; ++state) {
                    button.fill(QColor::fromHsv((p + e * 30 + state * 90) % 360, 200, 200));
                    button.save(QDir(folder).filePath(kvl::button_picture(b.ID, state)), "BMP");
                }
            }
        }
    }
};

GeneratedPanel& panel()
{
    static GeneratedPanel p;
    return p;
}

void BM_ConvertPicturesAlone(benchmark::State& state)
{
    QTemporaryDir out;
    for (auto _ : state) {
        const auto r = kvl::convert_all_pictures({panel().folder, out.path(), 0.8, 0.8, true, kvl::PictureTarget::Png});
        benchmark::DoNotOptimize(r.converted);
    }
}
BENCHMARK(BM_ConvertPicturesAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HtmlExport100Pages(benchmark::State& state)
{
    QTemporaryDir out;
    kvl::HtmlExportSettings s;
    s.source = panel().folder;
    s.destination = out.path();
    s.sub_dir = false;
    s.ratio_h = s.ratio_v = 0.8;
    s.applet_folder = panel().applet;
    for (auto _ : state) {
        kvl::HtmlExportRun run;
        run.start(s);
        run.run_to_end();
        if (!run.complete())
            state.SkipWithError("export incomplete");
    }
}
BENCHMARK(BM_HtmlExport100Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    panel(); // generated before the timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pictures = reporter.times["BM_ConvertPicturesAlone/iterations:2"];
    const double export_ = reporter.times["BM_HtmlExport100Pages/iterations:2"];
    if (pictures > 0 && export_ > 0)
        std::printf("HTML export %.0f ms, pictures alone %.0f ms, ratio %.2f (limit 2.00)\n", export_, pictures,
                    export_ / pictures);
    benchmark::Shutdown();
    return 0;
}

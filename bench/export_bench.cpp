// The HTML export of generated projects (100 and 400 pages; a background per page, ten buttons
// with two pictures each) against ImageMagick on the same pictures.
//
// Google Benchmark times the export in this process: a first export into an empty folder and a
// re-export over its own output, separately. The main then times whole processes, rounds
// interleaved: this program exporting once (first export, then re-export), and
// `mogrify -resize 80% -format png` over the same pictures with 8 processes (xargs -P8), and
// prints medians and ratios. ImageMagick is a benchmark tool only: bench/setup.sh installs it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "common/atomic_file.h"
#include "designer/core/panel_files.h"
#include "designer/export/html_export.h"

namespace {

constexpr double kRatio = 0.8; // mogrify's -resize 80%

struct GeneratedPanel {
    QTemporaryDir dir;
    QString folder, applet;
    int pictures = 0;

    explicit GeneratedPanel(int pages)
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
        for (int p = 1; p <= pages; ++p) {
            kvl::SEITE_Typ page = kvl::SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite %1").arg(p), 0, 0,
                                                          9000, 12000, 0xC0C0C0);
            (void)files.append_page(page);
            background.fill(QColor::fromHsv(p * 3 % 360, 120, 220));
            QPainter(&background).drawText(40, 40, QStringLiteral("Seite %1").arg(p));
            background.save(QDir(folder).filePath(kvl::page_picture(page.ID)), "BMP");
            ++pictures;
            for (int e = 0; e < 10; ++e) {
                kvl::TASTE_Typ b = kvl::TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(e),
                                                           float(600 + e * 900), float(600 + e * 300));
                b.Command[0] = QStringLiteral("SEND \"%1\"~").arg(e);
                (void)files.append_button(b);
                for (int state = 0; state < 2; ++state) {
                    button.fill(QColor::fromHsv((p + e * 30 + state * 90) % 360, 200, 200));
                    button.save(QDir(folder).filePath(kvl::button_picture(b.ID, state)), "BMP");
                    ++pictures;
                }
            }
        }
    }
};

GeneratedPanel& panel(int pages)
{
    static std::map<int, std::unique_ptr<GeneratedPanel>> panels;
    auto& p = panels[pages];
    if (!p)
        p = std::make_unique<GeneratedPanel>(pages);
    return *p;
}

bool export_once(const QString& source, const QString& destination, const QString& applet)
{
    kvl::HtmlExportSettings s;
    s.source = source;
    s.destination = destination;
    s.sub_dir = false;
    s.ratio_h = s.ratio_v = kRatio;
    s.applet_folder = applet;
    kvl::HtmlExportRun run;
    run.start(s);
    run.run_to_end();
    return run.complete();
}

void BM_FirstExport(benchmark::State& state)
{
    GeneratedPanel& p = panel(int(state.range(0)));
    for (auto _ : state) {
        QTemporaryDir out;
        QElapsedTimer t;
        t.start();
        if (!export_once(p.folder, out.path(), p.applet))
            state.SkipWithError("export incomplete");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_FirstExport)->Arg(100)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReExport(benchmark::State& state)
{
    GeneratedPanel& p = panel(int(state.range(0)));
    QTemporaryDir out;
    (void)export_once(p.folder, out.path(), p.applet);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!export_once(p.folder, out.path(), p.applet))
            state.SkipWithError("export incomplete");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ReExport)->Arg(100)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Wall time of one process, in seconds; negative when it failed.
double timed_process(const QString& program, const QStringList& arguments)
{
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    proc.start(program, arguments);
    if (!proc.waitForFinished(-1) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Comparison {
    double first = 0, again = 0, mogrify = 0;
};

// Rounds interleaved: ours first export, ours re-export, mogrify; each a whole process.
Comparison compare(int pages, int rounds, const QString& mogrify)
{
    GeneratedPanel& p = panel(pages);
    const QString self = QCoreApplication::applicationFilePath();
    // Every picture of the project, 8 processes, a batch of files per mogrify call.
    const int batch = std::max(1, p.pictures / 64);
    const QString shell = QStringLiteral("cd \"$1\" && ls | grep -i '\\.bmp$' | xargs -P8 -n %1 \"$2\" -path \"$3\" "
                                         "-resize 80% -format png")
                              .arg(batch);
    std::vector<double> first, again, magick;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir ours, theirs;
        first.push_back(timed_process(self, {QStringLiteral("--export-once"), p.folder, ours.path(), p.applet}));
        again.push_back(timed_process(self, {QStringLiteral("--export-once"), p.folder, ours.path(), p.applet}));
        if (!mogrify.isEmpty())
            magick.push_back(timed_process(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell, QStringLiteral("sh"),
                                                                       p.folder, mogrify, theirs.path()}));
    }
    auto ok = [](const std::vector<double>& v) { return std::all_of(v.begin(), v.end(), [](double s) { return s >= 0; }); };
    if (!ok(first) || !ok(again) || !ok(magick))
        std::printf("%d pages: a process failed\n", pages);
    return {median(first), median(again), median(magick)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--export-once")
        return export_once(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])) ? 0 : 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int rounds = qEnvironmentVariableIsSet("KVL_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("KVL_BENCH_ROUNDS") : 3;
    const QString mogrify = QStandardPaths::findExecutable(QStringLiteral("mogrify"));
    std::map<int, Comparison> results;
    for (const int pages : {100, 400}) {
        const Comparison c = compare(pages, rounds, mogrify);
        results[pages] = c;
        std::printf("%d pages (%d pictures), median of %d rounds: first export %.2f s, re-export %.2f s", pages,
                    panel(pages).pictures, rounds, c.first, c.again);
        if (!mogrify.isEmpty())
            std::printf(", mogrify -P8 %.2f s, ratios %.2f and %.2f", c.mogrify, c.first / c.mogrify, c.again / c.mogrify);
        std::printf("\n");
    }
    if (mogrify.isEmpty())
        std::printf("mogrify not installed\n");
    else
        std::printf("first export ratio to mogrify %.2f at 400 pages\nfirst export ratio to mogrify %.2f at 100 pages\n",
                    results[400].first / results[400].mogrify, results[100].first / results[100].mogrify);
    return 0;
}

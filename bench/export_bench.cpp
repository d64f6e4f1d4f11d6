// The HTML export of generated projects (100 and 400 pages; a background per page, ten buttons
// with two pictures each) against ImageMagick on the same pictures.
//
// Google Benchmark times the export in this process: a first export into an empty folder and a
// re-export over its own output, separately. The main then times whole processes, rounds
// interleaved: this program exporting once (first export, then re-export), and
// `mogrify -resize 80% -format png` over the same pictures with 8 processes (xargs -P8), and
// prints medians and ratios. ImageMagick is a benchmark tool only: bench/setup.sh installs it.
// A panel with picture bombs beside its pictures (a PNG of zTXt chunks, a JPEG of APP1 markers)
// is exported once more, and the peak memory of the program and of its decoders is printed.
// `--short`: one export of a small panel and of the bomb panel, for the test run. The exit
// status is not 0 when a measured export failed.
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
#include <cstdlib>
#include <cstdio>
#include <map>
#include <vector>
#include <sys/resource.h>

#include "bench/bench_measures.h"
#include "bench/bench_runner.h"
#include "common/atomic_file.h"
#include "common/picture_decoders.h"
#include "designer/core/panel_files.h"
#include "designer/export/html_export.h"
#include "testing/hostile_files.h"

namespace {

constexpr double kRatio = 0.8; // mogrify's -resize 80%

struct GeneratedPanel {
    QTemporaryDir dir;
    QString folder, applet;
    int pictures = 0;

    explicit GeneratedPanel(int pages, bool bombs = false)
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
        if (bombs) {
            (void)kvl::write_file_atomic(QDir(folder).filePath(QStringLiteral("B_900_1.BMP")), ztxt_bomb());
            (void)kvl::write_file_atomic(QDir(folder).filePath(QStringLiteral("B_900_2.BMP")), app1_bomb());
            pictures += 2;
        }
    }
    // A PNG of 60 zTXt chunks, each inflating to 7.9 MB (below the reader's limit for one chunk).
    static QByteArray ztxt_bomb()
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::cyan);
        QByteArray png = kvl::test::picture_bytes(img, "PNG");
        const QByteArray text = QByteArray("Comment", 8) + char(0) + qCompress(QByteArray(7900000, 'a'), 9).mid(4);
        for (int i = 0; i < 60; ++i)
            png = kvl::test::png_with_chunk(png, "zTXt", text);
        return png;
    }
    // A JPEG behind 1,000 APP1 markers of the largest size.
    static QByteArray app1_bomb()
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        const QByteArray jpeg = kvl::test::picture_bytes(img, "JPEG");
        QByteArray segment("\xFF\xE1\xFF\xFF" "Exif\0\0", 10);
        segment.append(QByteArray(0xFFFF - 2 - 6, '\0'));
        QByteArray out = jpeg.left(2);
        for (int i = 0; i < 1000; ++i)
            out.append(segment);
        return out + jpeg.mid(2);
    }
};

// Negative pages: that many pages and the bombs.
GeneratedPanel& panel(int pages)
{
    static std::map<int, std::unique_ptr<GeneratedPanel>> panels;
    auto& p = panels[pages];
    if (!p)
        p = std::make_unique<GeneratedPanel>(std::abs(pages), pages < 0);
    return *p;
}

// One export of `source` into `destination`, run to its end in `run`.
void run_export(kvl::HtmlExportRun& run, const QString& source, const QString& destination, const QString& applet)
{
    kvl::HtmlExportSettings s;
    s.source = source;
    s.destination = destination;
    s.sub_dir = false;
    s.ratio_h = s.ratio_v = kRatio;
    s.applet_folder = applet;
    run.start(s);
    run.run_to_end();
}

bool export_once(const QString& source, const QString& destination, const QString& applet)
{
    kvl::HtmlExportRun run;
    run_export(run, source, destination, applet);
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

// The bomb panel exported in a process of its own: whether it refused nothing but the bombs and
// wrote the rest, and the peak memory (MB) of that process and of its decoders together.
bool bomb_export(double& peak_mb)
{
    GeneratedPanel& p = panel(-2);
    QTemporaryDir out;
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--export-bombs"), p.folder, out.path(), p.applet});
    if (!proc.waitForFinished(-1) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return false;
    peak_mb = QString::fromLatin1(proc.readAllStandardOutput()).trimmed().toDouble();
    return peak_mb > 0;
}

// The child's side: exports the bomb panel and prints the peak of itself and of its decoders.
int export_bombs(const QString& source, const QString& destination, const QString& applet)
{
    kvl::HtmlExportRun run;
    run_export(run, source, destination, applet);
    // This process, the decoders still running, and the largest of those that were ended (a
    // decoder that passed a limit is replaced): together at most what they held at once.
    const qint64 own = kvl::test::peak_memory();
    qint64 live = 0;
    for (const qint64 pid : kvl::picture_decoder_pids())
        live += std::max<qint64>(0, kvl::test::peak_memory(pid));
    rusage ended{};
    getrusage(RUSAGE_CHILDREN, &ended);
    const qint64 largest_ended = qint64(ended.ru_maxrss) * 1024;
    const QStringList refused = run.refused_pictures();
    // A bomb may be refused ("zu aufwendig" depends on the machine's speed) or pass its decoder's
    // limits; no other picture is refused.
    const bool named = refused.filter(QStringLiteral("B_900_")).size() == refused.size();
    std::printf("%.1f\n", double(own + live + largest_ended) / (1 << 20));
    std::fprintf(stderr, "bomb export: program %.0f MB, running decoders %.0f MB, largest ended decoder %.0f MB\n",
                 double(own) / (1 << 20), double(live) / (1 << 20), double(largest_ended) / (1 << 20));
    if (!named)
        std::fprintf(stderr, "bomb export: refused %s\n", qPrintable(refused.join(QStringLiteral("; "))));
    return named && run.unwritten_pages().isEmpty() && run.failure() == kvl::ExportFailure::None ? 0 : 1;
}

using kvl::bench::median;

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
    if (!ok(first) || !ok(again) || !ok(magick)) {
        std::printf("%d pages: a process failed\n", pages);
        return {-1, -1, -1};
    }
    return {median(first), median(again), median(magick)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (argc == 5 && QByteArray(argv[1]) == "--export-once")
        return export_once(arg(2), arg(3), arg(4)) ? 0 : 1;
    if (argc == 5 && QByteArray(argv[1]) == "--export-bombs")
        return export_bombs(arg(2), arg(3), arg(4));
    double bomb_peak = 0;
    if (argc == 2 && QByteArray(argv[1]) == "--short") {
        GeneratedPanel& p = panel(3);
        QTemporaryDir out;
        const bool exported = timed_process(QCoreApplication::applicationFilePath(),
                                            {QStringLiteral("--export-once"), p.folder, out.path(), p.applet}) >= 0;
        const bool bombs = bomb_export(bomb_peak);
        std::printf("3 pages exported: %s; bomb panel: %s, peak of the program and its decoders %.0f MB\n",
                    exported ? "yes" : "no", bombs ? "bombs named" : "failed", bomb_peak);
        return exported && bombs ? 0 : 1;
    }
    int failed = kvl::bench::run_checked_benchmarks(argc, argv);
    if (!bomb_export(bomb_peak))
        ++failed;
    std::printf("bomb panel: peak of the program and its decoders %.0f MB\n", bomb_peak);
    const int rounds = qEnvironmentVariableIsSet("KVL_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("KVL_BENCH_ROUNDS") : 3;
    const QString mogrify = QStandardPaths::findExecutable(QStringLiteral("mogrify"));
    std::map<int, Comparison> results;
    for (const int pages : {100, 400}) {
        const Comparison c = compare(pages, rounds, mogrify);
        if (c.first < 0)
            ++failed;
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
    return failed ? 1 : 0;
}

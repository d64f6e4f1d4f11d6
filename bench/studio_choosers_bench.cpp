// The studio's four system choosers filled for the pages (the page switch after the system list
// changed) at 4,000, 16,000 and 32,000 systems, rounds interleaved, medians printed.
// Arguments: --rounds=N (default 5).
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/ui/prompt.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A program folder from data/ with a project of `systems` systems, opened in the studio.
struct Studio {
    QTemporaryDir dir;
    kvl::KorvexState st;
    std::unique_ptr<kvl::MDIForm1> frame;
    int systems = 0;

    explicit Studio(int n)
        : systems(n)
    {
        const QDir src(QStringLiteral(KVL_SOURCE_DIR "/data"));
        QDirIterator it(src.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString rel = src.relativeFilePath(f);
            if (rel == QLatin1String("CMakeLists.txt"))
                continue;
            const QString target = dir.filePath(rel == QLatin1String("Default.INI") ? QStringLiteral("KVL_Studio.INI") : rel);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(f, target);
            QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
        }
        kvl::Projekt_Daten p;
        for (int i = 1; i <= n; ++i) {
            kvl::SYS_Datensatz s;
            s.Katalog_Nr = qint16(1 + i % 4);
            s.DevNr = qint16(i);
            s.Name = QStringLiteral("System %1").arg(i);
            s.Dev_ID = QStringLiteral("KVLC1");
            s.IP = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
            p.append(s);
        }
        const QString project = dir.filePath(QStringLiteral("Gross.KVL"));
        if (!kvl::Projekt_speichern(p, project, QStringLiteral("Gross"))) {
            std::fprintf(stderr, "cannot write the project\n");
            std::exit(1);
        }
        frame = std::make_unique<kvl::MDIForm1>(st);
        kvl::MDIForm1::LoadOptions o;
        o.app_path = dir.path();
        o.arguments = {project};
        o.single_instance = false;
        o.splash = false;
        if (!frame->load(o)) {
            std::fprintf(stderr, "the studio did not start\n");
            std::exit(1);
        }
        frame->show();
    }

    ~Studio() { frame.reset(); }

    // The page switch that fills the choosers, timed; back to page 0 outside the time.
    double fill_ms()
    {
        kvl::KVL_Studio_Mainform* w = frame->main_form();
        st.SYS_Liste_geaendert = 1;
        QElapsedTimer t;
        t.start();
        w->Project_Steps_Click(1);
        QCoreApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        for (int c = 0; c < 4; ++c) {
            if (w->AKTIV_DEV_SYSTEM_List(c)->count() != systems) {
                std::fprintf(stderr, "chooser %d holds %d of %d systems\n", c, w->AKTIV_DEV_SYSTEM_List(c)->count(), systems);
                std::exit(1);
            }
        }
        w->Project_Steps_Click(0);
        QCoreApplication::processEvents();
        return ms;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KVL_INSTANCE_SCOPE", QByteArray("choosers-bench-") + QByteArray::number(QCoreApplication::applicationPid()));
    QApplication app(argc, argv);
    kvl::PromptService::install_responder(std::make_shared<kvl::FailingResponder>());
    kvl::set_prompt_failure_handler([](const QString& what) {
        std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(what));
        std::exit(1);
    });
    int rounds = 5;
    std::vector<int> sizes{4000, 16000, 32000};
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--rounds="))
            rounds = std::max(1, QByteArray(argv[i]).mid(9).toInt());
        if (QByteArray(argv[i]) == "--short") { // one round of a small project (the test run)
            rounds = 1;
            sizes = {400};
        }
    }
    std::vector<std::unique_ptr<Studio>> studios;
    for (int n : sizes)
        studios.push_back(std::make_unique<Studio>(n));
    std::vector<std::vector<double>> times(studios.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < studios.size(); ++k)
            times[k].push_back(studios[k]->fill_ms());
    for (size_t k = 0; k < studios.size(); ++k)
        std::printf("choosers filled for %d systems (four lists), median of %d rounds: %.1f ms, %.2f us per system\n",
                    sizes[k], rounds, median(times[k]), median(times[k]) * 1000.0 / sizes[k]);
    studios.clear();
    return 0;
}

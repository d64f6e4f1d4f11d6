// A photo chosen as a page's picture in the designer as the program puts it together: a 24-megapixel
// progressive JPEG (6000 x 4000) is picked in the picture search of "Seiten-Eigenschaften" and ok is
// pressed with the page open. Prints, for each of five rounds, the time from ok until P_<id>.BMP is
// stored and until the editor shows the picture cut to the page, and the peak of the designer's and
// its decoders' resident memory together (sampled every 10 ms), with medians and the load.
// --megapixels=12 takes a 4000 x 3000 photo instead.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/pandrel/pandrel_program.h"
#include "bench/bench_measures.h"
#include "bench/designer_bench_setup.h"
#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_dialogs.h"

namespace {

using kvl::bench::loadavg;
using kvl::bench::median;

// Runs `act` on the modal dialog of type T once it shows.
template <typename T>
void when_shown(std::function<void(T*)> act)
{
    // A modal dialog blocks its caller but runs an event loop of its own, in which this timer
    // still fires. It belongs to qApp because the caller has usually returned to other work by
    // then.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before act runs: act may open another modal dialog, whose event loop would
            // otherwise fire this timer again. deleteLater is used because the timer is still
            // inside its own signal here.
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
}

} // namespace

int main(int argc, char** argv)
{
    int megapixels = 24;
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--megapixels=12"))
            megapixels = 12;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    // Any argument other than exactly --megapixels=12 leaves the 6000 x 4000 photo.
    const QSize own = megapixels == 24 ? QSize(6000, 4000) : QSize(4000, 3000);
    const QString photos = QDir(tmp.path()).filePath(QStringLiteral("Fotos"));
    QDir().mkpath(photos);
    const QString photo = QDir(photos).filePath(QStringLiteral("foto.jpg"));
    kvl::bench::DesignerFolders folders;
    const qint32 page_id = folders.make_with_page(tmp.path(), QStringLiteral("Foto"), QSize(1280, 800));
    if (page_id == 0)
        return 1;
    // The project files are closed before start_designer is given the same folders.
    folders.files.close();
    const QString& project = folders.project;

    QApplication app(argc, argv);
    {
        // The image lives in a block of its own: 6000 x 4000 pixels at 4 bytes are 96 MB, which
        // are released before the memory sampling starts.
        QImage img(own, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Red and green are gradients, blue is a fine pattern. At x = 3000, y = 2000 of the
            // large photo the pixel is (127, 127, 104).
            for (int x = 0; x < img.width(); ++x)
                row[x] = qRgb((x * 255) / own.width(), (y * 255) / own.height(), (x ^ y) & 0xFF);
        }
        QImageWriter w(photo, "jpeg");
        w.setProgressiveScanWrite(true);
        w.setQuality(90);
        if (!w.write(img)) {
            std::fprintf(stderr, "cannot write the photo\n");
            return 1;
        }
    }
    std::printf("photo %d x %d, progressive JPEG of %lld bytes\n", own.width(), own.height(), qint64(QFile(photo).size()));
    kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    int code = 0;
    {
        auto designer = kvl::bench::start_designer(folders, "photo-choice-bench");
        if (!designer)
            return 1;
        kvl::RVPForm* page = designer->pages().Seite_im_Editor_oeffnen(page_id);
        if (!page) {
            std::fprintf(stderr, "no page window\n");
            return 1;
        }
        const QString bmp = QDir(project).filePath(kvl::page_picture(page_id));
        // One set of peaks serves all rounds, so the figure printed at the end is the highest of
        // the whole run and not a median.
        kvl::bench::ResidentPeaks peaks;
        QTimer sampler;
        sampler.setInterval(10);
        QObject::connect(&sampler, &QTimer::timeout, [&] { peaks.sample(kvl::picture_decoder_pids()); });
        sampler.start();
        std::vector<double> stored, shown;
        for (int round = 0; round < 5 && code == 0; ++round) {
            // Each round must start without the stored bitmap and without a page picture.
            // Otherwise the wait for the editor further down could end at once on the picture of
            // the round before.
            QFile::remove(bmp);
            page->apply_page_change({page->windowTitle(), page->page().page_size(), Qt::white,
                                     kvl::PageWindowChange::Picture::Clear, {}, {}});
            // Left unstarted on purpose: isValid stays false until ok is pressed, and the times
            // then remain -1.
            QElapsedTimer clock;
            qint64 ok_at = -1, stored_at = -1, shown_at = -1;
            // Armed before page_properties is called, because that call has to stay inside the
            // dialog until it is finished. This also keeps the round's variables alive while the
            // handlers refer to them.
            when_shown<kvl::Design_Page_Eigenschaften>([&](kvl::Design_Page_Eigenschaften* d) {
                // The handler for the search dialog is armed before the click that opens it, for
                // the same reason. The folder it is given holds just the one photo.
                when_shown<kvl::Design_Picture_Search_Select>([&](kvl::Design_Picture_Search_Select* s) {
                    s->set_folder(photos);
                    s->pick(1);
                    s->ok_button()->click();
                });
                d->BackgrdPicture()->click();
                // A child of the dialog, so it cannot outlive it. d and wait are captured by value
                // because this handler returns before the timer first fires.
                auto* wait = new QTimer(d);
                wait->setInterval(5);
                QObject::connect(wait, &QTimer::timeout, [&, d, wait] {
                    // ok is pressed once nothing is pending and the preview exists. The clock
                    // starts right before the click, so decoding the preview is not counted in
                    // either time.
                    if (d->pictures_pending() || d->preview_image().isNull())
                        return;
                    wait->stop();
                    clock.start();
                    ok_at = 0;
                    d->ok_button()->click();
                });
                wait->start();
            });
            designer->properties().page_properties(QStringLiteral("PA%1").arg(page_id));
            // page_properties has returned, so this is the time from ok until the dialog's work is
            // done; the bitmap itself is checked further down.
            stored_at = clock.isValid() ? clock.elapsed() : -1;
            QElapsedTimer limit;
            limit.start();
            // background_size is compared with the photo's full size, while the picture held is
            // the one cut to the page. After 60 seconds the wait gives up.
            while (limit.elapsed() < 60000
                   && !(page->background_size() == own && !page->background().isNull()))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            shown_at = clock.isValid() ? clock.elapsed() : -1;
            // The bitmap is read back from disk after both times are taken, so loading it costs
            // the measurement nothing. A wrong size, a missing click on ok or a picture not cut to
            // the page ends the run with exit code 1.
            const QImage check(bmp, "BMP");
            if (ok_at < 0 || check.size() != own || page->background().size() != page->page().page_size()) {
                std::fprintf(stderr, "round %d: not stored or not shown (bitmap %dx%d)\n", round, check.width(),
                             check.height());
                code = 1;
                break;
            }
            stored.push_back(double(stored_at));
            shown.push_back(double(shown_at));
            std::printf("round %d: stored after %lld ms, shown cut to the page after %lld ms\n", round, stored_at,
                        shown_at);
        }
        sampler.stop();
        // After a failed round the medians cover only the rounds stored before it. The goals are
        // printed for comparison and do not affect the exit code.
        std::printf("median: stored %.0f ms, shown %.0f ms (goal 3000 ms)\n", median(stored), median(shown));
        std::printf("peak of the designer and its decoders together: %ld MB (goal 400 MB)\n", peaks.together_kb / 1024);
        std::printf("load average at the end: %s\n", loadavg().c_str());
        // The designer goes while the QApplication and the project folders still exist.
        designer.reset();
    }
    return code;
}

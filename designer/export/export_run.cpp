/*
 * Drives an export as numbered steps on a zero-interval single-shot timer, so the event loop gets
 * its turn between two steps. tick() runs step() and rearms the timer only when step() returns
 * true. While pictures convert the timer stays off, and pictures_done() moves step_ on to 2.
 * fail() and finish() both set step_ to -1 and emit finished().
 */
#include "designer/export/export_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace kvl {

ExportRun::ExportRun(QObject* parent)
    : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &ExportRun::tick);
    connect(&pictures_run_, &PictureConversion::file_started, this, &ExportRun::file_started);
    connect(&pictures_run_, &PictureConversion::progress, this, &ExportRun::progress);
    connect(&pictures_run_, &PictureConversion::finished, this, &ExportRun::pictures_done);
}

ExportRun::~ExportRun() = default;

void ExportRun::start_steps()
{
    pictures_ = {};
    skipped_ = {};
    failure_ = Failure::None;
    failure_detail_.clear();
    step_ = 0;
    to_end_ = false;
    cancelled_ = false;
    timer_->start();
}

void ExportRun::run_to_end()
{
    timer_->stop();
    to_end_ = true;
    while (step())
        ;
}

void ExportRun::cancel()
{
    // An ended run returns here, so finished() is not emitted a second time.
    if (step_ < 0)
        return;
    timer_->stop();
    cancelled_ = true;
    if (pictures_run_.running()) {
        pictures_run_.cancel(); // finished() follows once the running pictures are done
        return;
    }
    fail(Failure::Cancelled);
}

bool ExportRun::convert_pictures(const PictureRunInput& in)
{
    // The pictures run on other threads; pictures_done() goes on with step 2.
    step_ = 10;
    pictures_run_.start(in);
    // From the event loop, false keeps tick() from rearming the timer. Under run_to_end() the call
    // blocks instead, and step_ is -1 afterwards if pictures_done() ended the run.
    if (!to_end_)
        return false;
    pictures_run_.wait();
    return step_ >= 0;
}

void ExportRun::pictures_done()
{
    pictures_ = pictures_run_.result();
    skipped_.skip_all(pictures_.skipped);
    // Tested before cancellation, so a cancelled run without a converter still reports
    // NoConverter.
    if (pictures_.result == 1) {
        fail(Failure::NoConverter);
        return;
    }
    if (cancelled_ || pictures_.cancelled) {
        fail(Failure::Cancelled);
        return;
    }
    step_ = 2;
    if (!to_end_)
        timer_->start();
}

void ExportRun::tick()
{
    if (step())
        timer_->start();
}

void ExportRun::fail(Failure f, const QString& detail)
{
    failure_ = f;
    failure_detail_ = detail;
    // Cleared before the signal, so a slot already sees running() as false.
    step_ = -1;
    Q_EMIT finished();
}

void ExportRun::finish()
{
    Q_EMIT file_started(QStringLiteral("#..."));
    step_ = -1;
    Q_EMIT finished();
}

} // namespace kvl

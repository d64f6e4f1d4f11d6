#include "designer/export/scaled_copy.h"

#include "common/atomic_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/panel_files.h"
#include "designer/export/export_numbers.h"
#include "designer/export/export_project.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <functional>

namespace kvl {

QString scaled_copy_default_destination(const QString& source)
{
    return path_join(trim_blanks(source), QStringLiteral("Export -RVP-"));
}

bool same_folder(const QString& a, const QString& b)
{
    auto canon = [](const QString& p) {
        const QFileInfo fi(p);
        const QString c = fi.canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
    };
    return canon(a) == canon(b);
}

std::optional<QString> scaled_copy_destination(const QString& source, const QString& chosen)
{
    const QString c = trim_blanks(chosen);
    QString folder = c;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    const QString dest = folder + QStringLiteral(" -RVP-");
    if (same_folder(c, source) || same_folder(dest, source))
        return std::nullopt;
    return dest;
}

PROJEKT_Typ scaled_project(const PROJEKT_Typ& p, const ScaledCopySettings& s)
{
    PROJEKT_Typ out = p;
    out.Name = trim_blanks(s.name);
    out.DevNr = to_int16(Val(s.device_number)).value_or(0);
    out.PanelIP = trim_blanks(s.panel_ip);
    out.ServerIP = trim_blanks(s.server_ip);
    out.ServerPort = to_int16(Val(s.server_port)).value_or(0);
    out.SmartDate.clear();
    out.PageWidth = float(whole_part(double(p.PageWidth) * s.ratio_h));
    out.PageHeight = float(whole_part(double(p.PageHeight) * s.ratio_v));
    return out;
}

namespace {
template <typename R>
QByteArray scaled_geometry(const QByteArray& record, double rh, double rv)
{
    R r = R::read(record);
    r.Top = snapped_twips(r.Top, rv, kTwipsPerPixel);
    r.Left = snapped_twips(r.Left, rh, kTwipsPerPixel);
    r.Height = snapped_twips(r.Height, rv, kTwipsPerPixel);
    r.Width = snapped_twips(r.Width, rh, kTwipsPerPixel);
    return r.write();
}
} // namespace

QByteArray scaled_page(const QByteArray& record, double rh, double rv)
{
    return scaled_geometry<SEITE_Typ>(record, rh, rv);
}
QByteArray scaled_button(const QByteArray& record, double rh, double rv)
{
    return scaled_geometry<TASTE_Typ>(record, rh, rv);
}
QByteArray scaled_slider(const QByteArray& record, double rh, double rv)
{
    return scaled_geometry<REGLER_Typ>(record, rh, rv);
}

ScaledCopyRun::ScaledCopyRun(QObject* parent)
    : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &ScaledCopyRun::tick);
}

ScaledCopyRun::~ScaledCopyRun() = default;

void ScaledCopyRun::start(const ScaledCopySettings& settings)
{
    settings_ = settings;
    pictures_ = {};
    failure_ = Failure::None;
    failure_detail_.clear();
    step_ = 0;
    timer_->start();
}

void ScaledCopyRun::run_to_end()
{
    timer_->stop();
    while (step())
        ;
}

void ScaledCopyRun::tick()
{
    if (step())
        timer_->start();
}

void ScaledCopyRun::fail(Failure f, const QString& detail)
{
    failure_ = f;
    failure_detail_ = detail;
    step_ = -1;
    Q_EMIT finished();
}

bool ScaledCopyRun::write_records(const QString& name, qint64 count, const std::function<QByteArray(qint64)>& record)
{
    Q_EMIT file_started(name);
    Q_EMIT progress(0);
    QByteArray all;
    for (qint64 k = 1; k <= count; ++k) {
        all += record(k);
        Q_EMIT progress(int(100.0 / double(count) * double(k)));
    }
    const WriteResult w = write_file_atomic(path_join(settings_.destination, name), all);
    if (!w) {
        fail(Failure::ProjectFiles, w.error());
        return false;
    }
    return true;
}

bool ScaledCopyRun::step()
{
    const double rh = settings_.ratio_h, rv = settings_.ratio_v;
    switch (step_) {
    case 0:
        if (same_folder(settings_.destination, settings_.source) ||
            (!QFileInfo(settings_.destination).isDir() && !QDir().mkdir(settings_.destination))) {
            fail(Failure::Destination, settings_.destination);
            return false;
        }
        project_ = std::make_unique<ExportProject>(settings_.source);
        step_ = 1;
        return true;
    case 1:
        pictures_ = convert_all_pictures({settings_.source, settings_.destination, rh, rv, settings_.overwrite, PictureTarget::Bmp},
                                         [this](const QString& name, int percent) {
                                             if (percent < 0)
                                                 Q_EMIT file_started(name);
                                             else
                                                 Q_EMIT progress(percent);
                                         });
        if (pictures_.result == 1) {
            fail(Failure::NoConverter, {});
            return false;
        }
        step_ = 2;
        return true;
    case 2: {
        Q_EMIT file_started(PanelFiles::kProjectFile);
        const WriteResult w = write_file_atomic(path_join(settings_.destination, PanelFiles::kProjectFile),
                                                scaled_project(project_->project(), settings_).write());
        if (!w) {
            fail(Failure::ProjectFiles, w.error());
            return false;
        }
        step_ = 3;
        return true;
    }
    case 3:
        if (!write_records(PanelFiles::kPageFile, project_->page_count(),
                           [&](qint64 k) { return scaled_page(project_->page_bytes(k), rh, rv); }))
            return false;
        step_ = 4;
        return true;
    case 4:
        if (!write_records(PanelFiles::kButtonFile, project_->button_count(),
                           [&](qint64 k) { return scaled_button(project_->button_bytes(k), rh, rv); }))
            return false;
        step_ = 5;
        return true;
    case 5:
        if (!write_records(PanelFiles::kSliderFile, project_->slider_count(),
                           [&](qint64 k) { return scaled_slider(project_->slider_bytes(k), rh, rv); }))
            return false;
        Q_EMIT file_started(QStringLiteral("#..."));
        step_ = -1;
        Q_EMIT finished();
        return false;
    default: return false;
    }
}

} // namespace kvl

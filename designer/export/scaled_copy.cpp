/*
 * Makes a copy of a project in another folder with its geometry multiplied by a horizontal and a
 * vertical ratio. ScaledCopyRun keeps the settings given to start(), and step() does one stage at
 * a time, chosen by step_: check the destination and load the project, convert the pictures, write
 * the project record, then the pages, buttons and sliders. The record functions patch the bytes of
 * the source records. The stages after the pictures read the project_ loaded in stage 0, so their
 * order matters.
 */
#include "designer/export/scaled_copy.h"

#include "common/atomic_file.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/panel_files.h"
#include "designer/export/export_numbers.h"
#include "designer/export/export_project.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace kvl {

QString scaled_copy_default_destination(const QString& source)
{
    return path_join(trim_blanks(source), QStringLiteral("Export -RVP-"));
}

bool same_folder(const QString& a, const QString& b)
{
    auto canon = [](const QString& p) {
        // canonicalFilePath() is empty for a path that doesn't exist. Without the fallback to the
        // cleaned absolute path, two different missing folders would compare as equal.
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
    // The suffix has to extend the folder's own name: "/out/" becomes "/out -RVP-", not "/out/
    // -RVP-". A lone "/" is kept.
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    const QString dest = folder + QStringLiteral(" -RVP-");
    // Both are compared: choosing "/p/Demo" is refused when the project is "/p/Demo" and also when
    // it is "/p/Demo -RVP-".
    if (same_folder(c, source) || same_folder(dest, source))
        return std::nullopt;
    return dest;
}

namespace {
// Offsets of the fields the copy changes.
constexpr int kProjectName = 0, kProjectDevNr = 60, kProjectStudioRef = 66, kProjectServerIP = 566, kProjectServerPort = 581,
              kProjectPageSize = 585, kProjectSmartDate = 709, kProjectPanelIP = 728;
// Top, Left, Height, Width (four floats) of each element record.
constexpr int kPageGeometry = 64, kButtonGeometry = 66, kSliderGeometry = 54;

// Reads the old values through R and writes the four floats back over the same 16 bytes. The
// writes follow each other without a new seek, so their order must match the record; rv scales Top
// and Height, rh scales Left and Width.
template <typename R>
QByteArray scaled_geometry(const QByteArray& record, int offset, double rh, double rv)
{
    const R r = R::read(record);
    const int t = kTwipsPerPixel;
    return RecordWriter(R::kSize, record)
        .seek(offset)
        .f32(snapped_twips(r.Top, rv, t))
        .f32(snapped_twips(r.Left, rh, t))
        .f32(snapped_twips(r.Height, rv, t))
        .f32(snapped_twips(r.Width, rh, t))
        .bytes();
}
} // namespace

QByteArray scaled_project(const PROJEKT_Typ& p, const ScaledCopySettings& s)
{
    // The bytes as read are the base when they have the full record length; otherwise the record
    // is built from the fields by write().
    RecordWriter w(PROJEKT_Typ::kSize, p.bytes.size() == PROJEKT_Typ::kSize ? p.bytes : p.write());
    w.seek(kProjectName).text(PROJEKT_Typ::kNameWidth, trim_blanks(s.name));
    w.seek(kProjectDevNr).i16(to_int16(Val(s.device_number)).value_or(0));
    // A reference counted from the project folder still names the same studio project from the copy's.
    if (const QString ref = studio_reference_for_copy(p.StudioRef, s.source, s.destination); ref != p.StudioRef)
        w.seek(kProjectStudioRef).text(PROJEKT_Typ::kStudioRefWidth, ref);
    // One seek serves both fields: 15 bytes from 566 end at 581, where the port begins.
    w.seek(kProjectServerIP).text(15, trim_blanks(s.server_ip)).i16(to_int16(Val(s.server_port)).value_or(0));
    // The product is formed in double and passed through whole_part before it becomes a float.
    // Unlike the elements, the page size isn't put through snapped_twips.
    w.seek(kProjectPageSize)
        .f32(float(whole_part(double(p.PageWidth) * s.ratio_h)))
        .f32(float(whole_part(double(p.PageHeight) * s.ratio_v)));
    w.seek(kProjectSmartDate).text(19, QString());
    w.seek(kProjectPanelIP).text(15, trim_blanks(s.panel_ip));
    return w.bytes();
}

QByteArray scaled_page(const QByteArray& record, double rh, double rv)
{
    return scaled_geometry<SEITE_Typ>(record, kPageGeometry, rh, rv);
}
QByteArray scaled_button(const QByteArray& record, double rh, double rv)
{
    return scaled_geometry<TASTE_Typ>(record, kButtonGeometry, rh, rv);
}
QByteArray scaled_slider(const QByteArray& record, double rh, double rv)
{
    return scaled_geometry<REGLER_Typ>(record, kSliderGeometry, rh, rv);
}

ScaledCopyRun::ScaledCopyRun(QObject* parent)
    : ExportRun(parent)
{
}

// Defined here because the header only forward-declares ExportProject, and unique_ptr needs the
// complete type to delete it.
ScaledCopyRun::~ScaledCopyRun() = default;

void ScaledCopyRun::start(const ScaledCopySettings& settings)
{
    settings_ = settings;
    start_steps();
}

bool ScaledCopyRun::write_records(const QString& name, qint64 count, const std::function<QByteArray(qint64)>& record)
{
    Q_EMIT file_started(name);
    Q_EMIT progress(0);
    // The records are gathered in memory and written in one go, so a failed write leaves no
    // half-built file from this loop. With a count of 0 the loop is skipped, nothing divides by 0,
    // and an empty file is written. Record numbers start at 1; record 3 of 8 reports 37.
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
        // A link would take every file of the copy to where it leads.
        if (const QString link = symlink_note(settings_.destination); !link.isEmpty()) {
            fail(Failure::DestinationLink, QDir::toNativeSeparators(settings_.destination) + QStringLiteral(": ") + link);
            return false;
        }
        if (same_folder(settings_.destination, settings_.source)) {
            fail(Failure::Destination);
            return false;
        }
        if (const QString why = make_destination_folder(settings_.destination); !why.isEmpty()) {
            fail(Failure::Destination, why);
            return false;
        }
        project_ = std::make_unique<ExportProject>(settings_.source);
        skipped_.skip_all(project_->skipped());
        step_ = 1;
        return true;
    case 1:
        return convert_pictures({settings_.source, settings_.destination, rh, rv, settings_.overwrite, PictureTarget::Bmp});
    case 2: {
        Q_EMIT file_started(PanelFiles::kProjectFile);
        const WriteResult w = write_file_atomic(path_join(settings_.destination, PanelFiles::kProjectFile),
                                                scaled_project(project_->project(), settings_));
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
        // The last stage returns false too, as the failures do; finish() instead of fail() marks
        // the run as done.
        finish();
        return false;
    default: return false;
    }
}

} // namespace kvl

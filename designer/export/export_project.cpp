#include "designer/export/export_project.h"

#include "common/regular_file.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/panel_files.h"
#include "designer/export/export_numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>

namespace kvl {

namespace {
// The records of a file, read no further than the format holds (a sparse file past it is
// refused when the project opens).
QByteArray read_whole(const QString& folder, const QString& name, int record_size, ProjectFiles& skipped)
{
    const QString found = find_file_nocase(folder, name);
    if (found.isEmpty())
        return {};
    // A regular file of the folder only, never through a link.
    QFile f;
    const QString found_name = QFileInfo(found).fileName();
    ProjectFileKind kind = ProjectFileKind::Regular;
    if (!open_project_file(f, folder, found_name, &kind)) {
        skipped.skip(found_name, kind);
        return {};
    }
    // No more than the file holds: a read of the limit would reserve it whole.
    return read_bounded(f, qMin(f.size(), kMaxRecords * record_size));
}
} // namespace

ExportProject::ExportProject(const QString& folder)
    : folder_(folder)
{
    const QByteArray project = read_whole(folder, PanelFiles::kProjectFile, PROJEKT_Typ::kSize, skipped_);
    if (project.size() >= PROJEKT_Typ::kSize) {
        project_ = PROJEKT_Typ::read(project.left(PROJEKT_Typ::kSize));
        has_project_ = true;
    }
    pages_ = read_whole(folder, PanelFiles::kPageFile, SEITE_Typ::kSize, skipped_);
    buttons_ = read_whole(folder, PanelFiles::kButtonFile, TASTE_Typ::kSize, skipped_);
    sliders_ = read_whole(folder, PanelFiles::kSliderFile, REGLER_Typ::kSize, skipped_);
    // A linked picture is not exported: the pages do not refer to it.
    for (const QString& name : list_project_files(folder, QStringLiteral("*")).files)
        pictures_.insert(name.toCaseFolded());
}

QByteArray ExportProject::record(const QByteArray& file, int size, qint64 id)
{
    if (id < 1 || id > file.size() / size)
        return {};
    return file.mid((id - 1) * size, size);
}

std::optional<SEITE_Typ> ExportProject::page(qint64 id) const
{
    const QByteArray r = page_bytes(id);
    if (r.isEmpty())
        return std::nullopt;
    return SEITE_Typ::read(r);
}

std::optional<TASTE_Typ> ExportProject::button(qint64 id) const
{
    const QByteArray r = button_bytes(id);
    if (r.isEmpty())
        return std::nullopt;
    return TASTE_Typ::read(r);
}

std::optional<REGLER_Typ> ExportProject::slider(qint64 id) const
{
    const QByteArray r = slider_bytes(id);
    if (r.isEmpty())
        return std::nullopt;
    return REGLER_Typ::read(r);
}

bool ExportProject::has_picture(const QString& name) const
{
    return pictures_.contains(name.toCaseFolded());
}

QSize export_source_size(const ExportProject& p, int default_width, int default_height)
{
    if (p.project().StartPage <= 0)
        return {default_width, default_height};
    const auto page = p.page(p.project().StartPage);
    if (!page)
        return {default_width, default_height};
    return {int(whole_part(page->Width / kTwipsPerPixel)), int(whole_part(page->Height / kTwipsPerPixel))};
}

} // namespace kvl

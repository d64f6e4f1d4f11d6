#pragma once
#include <QByteArray>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/atomic_file.h"
#include "common/project_files.h"
#include "designer/core/panel_records.h"

namespace kvl {

// The record files of a project folder as they lie on disk, read once: the exports work on
// the stored project, not on the designer's buffers.
class ExportProject {
public:
    // Reads RVP_PROJECT.RVP and the three element files of folder (names without case);
    // missing files read as empty, and so do links and other non-regular files (named in skipped()).
    explicit ExportProject(const QString& folder);

    const QString& folder() const { return folder_; }
    const PROJEKT_Typ& project() const { return project_; }
    bool has_project() const { return has_project_; }

    qint64 page_count() const { return pages_.size() / SEITE_Typ::kSize; }
    qint64 button_count() const { return buttons_.size() / TASTE_Typ::kSize; }
    qint64 slider_count() const { return sliders_.size() / REGLER_Typ::kSize; }
    std::optional<SEITE_Typ> page(qint64 id) const;
    std::optional<TASTE_Typ> button(qint64 id) const;
    std::optional<REGLER_Typ> slider(qint64 id) const;
    // Record n of a file's bytes as stored (the whole records only).
    QByteArray page_bytes(qint64 id) const { return record(pages_, SEITE_Typ::kSize, id); }
    QByteArray button_bytes(qint64 id) const { return record(buttons_, TASTE_Typ::kSize, id); }
    QByteArray slider_bytes(qint64 id) const { return record(sliders_, REGLER_Typ::kSize, id); }

    // Whether the folder holds the picture as a regular file (name without case).
    bool has_picture(const QString& name) const;
    // Record files left out: links, FIFOs, devices (read as missing).
    const ProjectFiles& skipped() const { return skipped_; }

private:
    static QByteArray record(const QByteArray& file, int size, qint64 id);
    QString folder_;
    PROJEKT_Typ project_;
    bool has_project_ = false;
    QByteArray pages_, buttons_, sliders_;
    QSet<QString> pictures_; // case-folded names of the folder's regular files
    ProjectFiles skipped_;
};

// Source page size in pixels for the size fields: the start page's size (twips / 15, whole
// part) or, without a start page, the designer's default page size.
QSize export_source_size(const ExportProject& p, int default_width, int default_height);

} // namespace kvl

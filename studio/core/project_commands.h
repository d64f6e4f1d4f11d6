#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "common/project_files.h"
#include "studio/core/korvex_state.h"

namespace kvl {

// Recent projects: [STUDIO_RecentFiles] keys "1".."5", "1" the most recent (the designer's list
// is the same in [RVP_RecentFiles]).
constexpr int kRecentFiles = 5;
inline const QString kStudioRecentSection = QStringLiteral("STUDIO_RecentFiles");
// Always 5 entries, trimmed ("" = empty).
QStringList read_recent_files(const QString& ini, const QString& section = kStudioRecentSection);
// Puts path first: an exact (case-sensitive) match moves to the front, otherwise the fifth entry drops.
// A path the settings file cannot hold (ini_value_fits) is left out and the list stays (a failure).
// The five keys are written in one rewrite.
WriteResult RecentFiles_eintragen(const QString& ini, const QString& path, const QString& section = kStudioRecentSection);
// Menu caption of entry i: i, two blanks and the name of the folder holding the file.
QString recent_caption(int i, const QString& path);

// File name of the project: Dateiname_bereinigen of the trimmed name, trimmed, + ".KVL";
// text 286 + ".KVL" when nothing is left.
QString project_file_name(const QString& project_name);
// Folder of a new project below the projects folder.
QString new_project_folder(const QString& projects_folder, const QString& project_name);

// The project folder's entries an export copies (.out, .mac, .cml, *DAT, .in; any case): regular
// files, and what is left out (links, FIFOs, devices, names with control characters).
ProjectFiles export_files(const QString& project_folder);
// The names of the regular files among them.
QStringList export_file_names(const QString& project_folder);
// Writes the project file to target_path and copies the export files beside it, making a missing
// target folder first. Each copy goes in pieces and is refused past the bound of its kind
// (project_file_bound). A copy whose source and target are the same file is skipped. Fails when the
// folder cannot be made or the project file not written (naming why), or when copies failed (one
// line each, naming the file); the other copies are still made. The names left out are named in `*skipped`
// (its `files` empty).
WriteResult export_project(Projekt_Daten& project, const QString& name, const QString& project_folder,
                           const QString& target_path, ProjectFiles* skipped = nullptr);

// Device number and address of a new system k, from the previous live system.
qint16 AutoNext_DEVNR_config(const Projekt_Daten& project, int k);
QString AutoNext_IP_config(const Projekt_Daten& project, int k);

// Appends a system of catalogue type katalog_nr (numbers, name and addresses by the add rules)
// and returns its index.
int add_system(KorvexState& st, int katalog_nr);
// SYS_Anzeige_Start after adding system k: the fifth live system counted down from k, else unchanged.
int view_start_after_add(const Projekt_Daten& project, int k, int current_start);

// Removes the marked live systems with their files (<dev>_*, any case). Files of a number that another
// live system still holds are kept; those numbers are returned in kept_numbers.
struct RemoveResult {
    QList<int> removed; // indexes
    QStringList deleted_files;
    QList<int> kept_numbers;
};
RemoveResult remove_marked_systems(KorvexState& st);

// Mark / unmark system k.
void toggle_mark(Projekt_Daten& project, int k);
// Rename system k (cut to 30 characters).
void rename_system(Projekt_Daten& project, int k, const QString& name);

} // namespace kvl

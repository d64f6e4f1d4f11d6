#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/atomic_file.h"
#include "common/project_files.h"

namespace kvl {

// A volume of the target list (a mounted file system).
struct CardVolume {
    QString root;           // mount point
    QString label;          // what the list shows
    bool removable = false; // a card reader or stick: the format button shows
    QString device;         // block device (/dev/sdb1), "" for none
};
// The mounted volumes a user may copy to (pseudo file systems left out), by mount point.
QList<CardVolume> list_volumes();
// The index of the volume holding `folder` (the longest mount point in front of it), -1 when none.
int volume_of(const QList<CardVolume>& volumes, const QString& folder);
// The volume's root can be read.
bool volume_readable(const CardVolume& volume);

// The system files already in a folder: "*.mac;*.out;*.cml;*vari.dat;*.kvl" without
// regard to case, sorted.
QStringList card_files(const QString& folder);
// A folder that may be written: it exists and has a write permission bit (also for root).
bool folder_writable(const QString& folder);

// Copies the transferable names of the transfer list from the project folder into `folder`,
// without the device prefix, in list order; an existing file of the target name is replaced.
// Every file is on the medium (synced) before the run reports success. Stops at the first
// failure, whose reason starts with the name it stopped at; `progress(i)` runs before name i
// (skipped names too). Only regular files of the project are copied: links, FIFOs, devices and
// names with control characters are left out and named in `*skipped`. Each file is copied in
// pieces and refused past the bound of its kind (project_file_bound). `*written` counts the files
// written.
WriteResult copy_to_card(const QString& project_folder, qint16 dev, const QStringList& transfer_files,
                         const QString& folder, const std::function<void(qsizetype)>& progress = {},
                         ProjectFiles* skipped = nullptr, qsizetype* written = nullptr);

// Deletes the named files of `folder`; stops at the first failure (those before stay deleted).
WriteResult delete_card_files(const QString& folder, const QStringList& names,
                              const std::function<void(qsizetype)>& progress = {});

// [PROG_SUB_PATH] HDD_CF_Transfer := the folder, trimmed, as it stands; false when the INI refused it.
WriteResult store_card_folder(const QString& ini_file, const QString& folder);

} // namespace kvl

#pragma once
#include "common/project_files.h"
#include "common/result.h"
#include "transfer/ftp_pane_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kvl {

// A mounted volume of the local pane's drive list.
struct FtpDrive {
    QString root;       // its root path; also the entry text
    QString entry_text; // what the drive row shows
};

// The mounted volumes (QStorageInfo), in the order the system gives them.
QList<FtpDrive> ftp_mounted_drives();

// The local side of the FTP window: the drive list Drive(1), the folder list Dir(1)
// (current folder and its subfolders) and the file list File(1) (files of the
// current folder matching the filter, without case, hidden ones too). The lists
// hold what they read when they last moved or were re-read; they do not watch the
// disk. Paths use "/" joins (path_join).
class FtpLocalBrowser {
public:
    struct Entry {
        QString name;
        QString path;
        QDateTime modified;
        qint64 size = 0;
        QString link_target; // where a symbolic link leads; "" for no link
    };

    // The drives to offer (tests give their own); empty = ftp_mounted_drives().
    explicit FtpLocalBrowser(const QList<FtpDrive>& drives = {});

    // FTP_File_Pattern: "" or "*.*" shows every file.
    void set_pattern(const QString& pattern);
    QString pattern() const { return pattern_; }

    // Moves the folder list (and the file list and drive list with it); false when
    // the folder cannot be read (nothing moves). A folder below the chosen one is gone
    // down to; any other becomes the chosen folder.
    bool set_folder(const QString& folder);
    // Moves there as set_folder() does and takes it as the folder the user chose (the
    // start folder, the folder picker, the path box, a drive).
    bool choose_folder(const QString& folder);
    QString folder() const { return folder_; }
    // The folder the user chose last; the current folder is it or lies below it.
    QString chosen_folder() const { return chosen_; }
    // The folder that downloads and pastes write into and uploads and copies take from: the
    // current folder, resolved through the chosen folder (resolve_user_folder); refused when a
    // folder below the chosen one on the way there is a symbolic link.
    Result<QString> target_folder() const;
    // The folder's parent; "" at a root.
    QString parent_folder() const;
    // Up one folder; false at a root.
    bool go_up();

    const QList<FtpDrive>& drives() const { return drives_; }
    // The drive holding the current folder (longest root prefix); -1 when none does.
    int drive_index() const { return drive_index_; }
    // Moves to drive n (its root); false when it cannot be read (nothing moves).
    bool set_drive(int n);

    // Re-read the folder and file lists from the disk.
    void reread_folders();
    void reread_files();
    const QList<Entry>& subfolders() const { return folders_; }
    const QList<Entry>& files() const { return files_; }

    // LWPathFileBox_fuellen: up row (when the folder has a parent), drive rows,
    // folder rows, file rows, as the view options ask.
    QList<FtpPaneRow> rows(bool show_drives, bool show_folders) const;

private:
    void locate_drive();

    QList<FtpDrive> drives_;
    QString pattern_;
    QString folder_;
    QString chosen_;
    int drive_index_ = -1;
    QList<Entry> folders_;
    QList<Entry> files_;
};

// Local file operations of the local pane's menu, on QDir/QFile.

// "Einfügen": copies each file of the copy list into `folder`, replacing a file of
// that name (atomically, keeping the source's modification time; a link in the
// target's place is replaced, never written through). Regular files only: a source
// that is a symbolic link, a FIFO, a device or a folder is left out and named in
// `*skipped`. A source that is the target itself (same canonical path) is skipped, as
// is a source that cannot be read. Returns the number of files copied.
int ftp_paste_files(const QStringList& copy_list, const QString& folder, ProjectFiles* skipped = nullptr);

// "markierte Datei(en) löschen": removes each named plain file of `folder`;
// names that are no plain file there are skipped. Returns the number removed.
int ftp_delete_files(const QString& folder, const QStringList& names);

// "Neues Verzeichnis erstellen" / "Verzeichnis löschen" (only an empty folder).
bool ftp_make_folder(const QString& folder, const QString& name);
bool ftp_remove_folder(const QString& folder, const QString& name);

// "Datei umbenennen..." / "Verzeichnis umbenennen...": Unchanged when the trimmed
// new name is empty or the new path equals the old one (exact comparison);
// Failed when the rename did not happen (a name already taken included).
enum class FtpRenameResult { Unchanged,
                             Renamed,
                             Failed };
FtpRenameResult ftp_rename_entry(const QString& folder, const QString& old_name, const QString& new_name);

} // namespace kvl

/*
 * Keeps one local folder's contents in memory for the pane and carries out the pane's file
 * operations. Every move ends in set_folder(), which changes the current folder, the drive index
 * and both lists together or leaves them all alone. rows() only formats what was read last, so a
 * new pattern or a change on disk shows after the matching reread call. The free functions at the
 * end work on the disk alone and know nothing of the browser, so its lists stay as they were until
 * they are reread.
 */
#include "transfer/ftp_local_browser.h"

#include "common/atomic_file.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "transfer/smart_marker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace kvl {

namespace {

// Folder comparisons here are plain text comparisons, so paths need one form: "/" separators, no
// "." or ".." steps and no trailing "/" except at a root. Symbolic links are not resolved.
QString clean(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

bool readable_folder(const QString& path)
{
    const QFileInfo fi(path);
    // On Unix the execute right on a folder is what permits reaching its entries; with the read
    // right alone the names could be listed but not their sizes or dates.
    return fi.isDir() && fi.isReadable() && fi.isExecutable();
}

FtpLocalBrowser::Entry entry_of(const QFileInfo& fi)
{
    // For a symbolic link, date and size are those of what it leads to, and the link target is
    // what tells the entry apart from a plain one.
    return {fi.fileName(), fi.filePath(), fi.lastModified(), fi.size(), fi.isSymLink() ? fi.symLinkTarget() : QString()};
}

// `folder` is `root` or lies below it (paths as cleaned).
bool is_at_or_below(const QString& folder, const QString& root)
{
    // Without this an empty root would turn into "/" below and every absolute path would count as
    // lying under it.
    if (root.isEmpty()) return false;
    // The added "/" keeps "/data/ab" from counting as below "/data/a". A root that already ends in
    // "/" must not get a second one, since no cleaned path would start with it.
    return folder == root || folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

QList<FtpDrive> ftp_mounted_drives()
{
    QList<FtpDrive> out;
    QSet<QString> seen;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady()) continue;
        const QString root = clean(s.rootPath());
        // Several volumes can be mounted at the same path; only the first gets an entry.
        if (root.isEmpty() || seen.contains(root)) continue;
        seen.insert(root);
        out.append({root, root});
    }
    return out;
}

FtpLocalBrowser::FtpLocalBrowser(const QList<FtpDrive>& drives)
    : drives_(drives.isEmpty() ? ftp_mounted_drives() : drives)
{
}

void FtpLocalBrowser::set_pattern(const QString& pattern)
{
    // Does not read the disk: the file list follows the new pattern only after reread_files() or a
    // successful move.
    pattern_ = trim_blanks(pattern);
}

bool FtpLocalBrowser::set_folder(const QString& folder)
{
    const QString path = clean(folder);
    // All checks come before the first assignment, so a refused folder leaves the old state whole.
    if (path.isEmpty() || !readable_folder(path)) return false;
    folder_ = path;
    // With "/data/a" chosen, a move to "/data/a/b" keeps the choice, while a move to "/data" makes
    // that the chosen folder.
    if (!is_at_or_below(folder_, chosen_)) chosen_ = folder_;
    // This and the two rereads work from folder_, so they must follow its assignment.
    locate_drive();
    reread_folders();
    reread_files();
    return true;
}

bool FtpLocalBrowser::choose_folder(const QString& folder)
{
    if (!set_folder(folder)) return false;
    // set_folder() keeps the old choice when moving below it, so the choice is set here again, in
    // its cleaned form.
    chosen_ = folder_;
    return true;
}

Result<QString> FtpLocalBrowser::target_folder() const
{
    return resolve_user_folder(chosen_, folder_);
}

QString FtpLocalBrowser::parent_folder() const
{
    QDir d(folder_);
    // An empty folder_ has to be caught, because a QDir with an empty path means the working
    // directory of the process. cdUp() comes last since it changes d.
    if (folder_.isEmpty() || d.isRoot() || !d.cdUp()) return QString();
    return d.path();
}

bool FtpLocalBrowser::go_up()
{
    const QString parent = parent_folder();
    return !parent.isEmpty() && set_folder(parent);
}

// Mount points nest, so the longest matching root wins: with drives "/" and "/mnt/usb", the folder
// "/mnt/usb/x" matches both and gets the second. Of equal roots the first is kept.
void FtpLocalBrowser::locate_drive()
{
    drive_index_ = -1;
    qsizetype best = -1;
    for (int i = 0; i < drives_.size(); ++i) {
        const QString root = drives_[i].root;
        if (is_at_or_below(folder_, root) && root.size() > best) {
            best = root.size();
            drive_index_ = i;
        }
    }
}

bool FtpLocalBrowser::set_drive(int n)
{
    if (n < 0 || n >= drives_.size()) return false;
    // Goes through choose_folder(), so the drive's root also becomes the chosen folder, even when
    // the old choice lay above it.
    return choose_folder(drives_[n].root);
}

void FtpLocalBrowser::reread_folders()
{
    folders_.clear();
    if (folder_.isEmpty()) return;
    const QDir dir(folder_);
    // "." and ".." are left out because rows() makes the up row itself.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        folders_.append(entry_of(fi));
}

void FtpLocalBrowser::reread_files()
{
    files_.clear();
    if (folder_.isEmpty()) return;
    QString pattern = pattern_;
    // As a wildcard "*.*" asks for a dot in the name and would hide a file such as "README".
    if (pattern.isEmpty() || pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    const QDir dir(folder_);
    // Without QDir::CaseSensitive the name filter ignores case.
    for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files_.append(entry_of(fi));
}

QList<FtpPaneRow> FtpLocalBrowser::rows(bool show_drives, bool show_folders) const
{
    QList<FtpPaneRow> out;
    if (!parent_folder().isEmpty()) {
        FtpPaneRow up;
        up.icon = FileIcon::Up;
        up.name = QStringLiteral(" ..");
        up.date = up.size = up.type = QString();
        up.info = QStringLiteral("{UP}");
        out.append(up);
    }
    if (show_drives) {
        for (int i = 0; i < drives_.size(); ++i) {
            FtpPaneRow d;
            d.icon = FileIcon::Drive;
            d.name = drives_[i].entry_text;
            d.date = d.size = d.type = QString();
            // The drive's index stands between the "#" signs, so drive 0 with the text "/" gives
            // "#0#/".
            d.info = QLatin1Char('#') + QString::number(i) + QLatin1Char('#') + drives_[i].entry_text;
            d.bold = true;
            out.append(d);
        }
    }
    if (show_folders) {
        for (const Entry& e : folders_) {
            FtpPaneRow f;
            f.icon = FileIcon::Folder;
            f.name = QLatin1Char('[') + e.name + QLatin1Char(']');
            f.date = f.size = f.type = QString();
            f.info = e.path;
            f.bold = true;
            f.link_target = e.link_target;
            out.append(f);
        }
    }
    for (const Entry& e : files_) {
        FtpPaneRow f;
        f.icon = file_icon_for(e.name);
        f.name = e.name;
        f.date = ftp_date_text(e.modified);
        f.size = QString::number(e.size) + QStringLiteral("  ");
        f.info = QString();
        f.type = file_type_text(e.name);
        // False only for a file that is the very first row of the pane; a second file already
        // finds the first one in the list.
        f.small = !out.isEmpty();
        f.link_target = e.link_target;
        out.append(f);
    }
    return out;
}

// ---- file operations ----

int ftp_paste_files(const QStringList& copy_list, const QString& folder, ProjectFiles* skipped)
{
    int copied = 0;
    for (const QString& source : copy_list) {
        const QFileInfo src(source);
        // Regular files only: a link may lead anywhere, a FIFO would block the copy.
        if (const ProjectFileKind kind = file_kind(source); kind == ProjectFileKind::Link || kind == ProjectFileKind::Other) {
            if (skipped) skipped->skip(src.fileName(), kind);
            continue;
        }
        const QString target = listed_entry(folder, src.fileName());
        const QFileInfo dst(target);
        // Comparing canonical paths finds the same file even when the folder is reached through a
        // link. The exists() test is needed because the canonical path of a missing file is empty,
        // and two missing files would look equal.
        if (dst.exists() && dst.canonicalFilePath() == src.canonicalFilePath()) continue;
        if (copy_regular_file(source, target, LinkRule::Refuse)) {
            ++copied;
        } else if (const ProjectFileKind now = file_kind(source); skipped && now != ProjectFileKind::Regular) {
            // It took a link's place after the check.
            skipped->skip(src.fileName(), now);
        }
    }
    return copied;
}

int ftp_delete_files(const QString& folder, const QStringList& names)
{
    int removed = 0;
    for (const QString& name : names) {
        // The name as listed: a blank at either end belongs to it.
        if (trim_blanks(name).isEmpty()) continue;
        const QString path = listed_entry(folder, name);
        const QFileInfo fi(path);
        // isFile() follows links, so a link whose target is gone passes only through isSymLink()
        // and can still be deleted.
        if (!fi.isFile() && !fi.isSymLink()) continue;
        // Leaves a link to a folder in place. For a link to a file the removal below takes the
        // link and not its target.
        if (fi.isDir()) continue;
        if (QFile::remove(path)) ++removed;
    }
    return removed;
}

// QDir's own calls take a name beginning with ":" as a resource: each one gets the whole path.
bool ftp_make_folder(const QString& folder, const QString& name)
{
    // Here the blanks at both ends are dropped from the new name, whereas removing and renaming
    // take names exactly as given.
    const QString n = trim_blanks(name);
    return !n.isEmpty() && QDir().mkdir(listed_entry(folder, n));
}

bool ftp_remove_folder(const QString& folder, const QString& name)
{
    return !name.isEmpty() && QDir().rmdir(listed_entry(folder, name));
}

FtpRenameResult ftp_rename_entry(const QString& folder, const QString& old_name, const QString& new_name)
{
    const QString old_path = listed_entry(folder, old_name);
    const QString new_path = listed_entry(folder, new_name);
    if (trim_blanks(new_name).isEmpty() || new_path == old_path) return FtpRenameResult::Unchanged;
    const QFileInfo target(new_path);
    // exists() is false for a link that leads nowhere, so isSymLink() is asked too; otherwise such
    // a taken name would seem free.
    if (target.exists() || target.isSymLink()) return FtpRenameResult::Failed;
    return QDir().rename(old_path, new_path) ? FtpRenameResult::Renamed : FtpRenameResult::Failed;
}

} // namespace kvl

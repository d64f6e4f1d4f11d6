/*
 * Finds the mounted volumes a user may copy to, and copies project files to a folder there or
 * deletes them from it. list_volumes() filters and sorts the mounts, and volume_of() maps a folder
 * back to an index in that list. copy_to_card() handles the names one by one, opening the source
 * before it looks at the target, and flushes the file system once at the end, so success means the
 * data has left the cache. Copying and deleting both stop at the first failure and do not undo
 * what was done before it.
 */
#include "transfer/card_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <unistd.h>

#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/project_files.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "transfer/transfer_files.h"

namespace kvl {

namespace {

// Types are compared whole, so of the FUSE mounts only the two kinds named here drop out and
// others stay in the list.
bool pseudo_file_system(const QByteArray& type)
{
    static const QList<QByteArray> pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs",
        "debugfs", "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs",
        "fusectl", "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "squashfs",
        "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.contains(type);
}

bool hidden_mount_point(const QString& root)
{
    // The added slash keeps "/system" from matching "/sys". Under /run the mounts of removable
    // media are let through: "/run/media/u/CARD" is shown, "/run/user/1000" is hidden.
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run"})
        if (root == QLatin1String(prefix) || root.startsWith(QLatin1String(prefix) + QLatin1Char('/')))
            return !root.startsWith(QLatin1String("/run/media/"));
    return false;
}

// The kernel's removable flag of the disk that holds a block device (/dev/sdb1 -> sdb).
bool removable_device(const QString& device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolves links such as those below /dev/disk to the real node, because sysfs lists devices
    // by kernel name.
    const QString node = QFileInfo(device).canonicalFilePath().section(QLatin1Char('/'), -1);
    QString sys = QStringLiteral("/sys/class/block/") + node;
    if (!QFileInfo::exists(sys))
        return false;
    // A partition has no removable flag of its own. The resolved path of sdb1 ends in sdb/sdb1, so
    // its parent folder is the disk that has one.
    if (QFileInfo::exists(sys + QStringLiteral("/partition")))
        sys = QFileInfo(QFileInfo(sys).canonicalFilePath()).absolutePath();
    QFile f(sys + QStringLiteral("/removable"));
    return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1";
}

// Everything written below `folder` reaches the medium.
bool sync_folder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    // syncfs() flushes the whole file system that holds the folder, so one call covers all files
    // of a run.
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QList<CardVolume> list_volumes()
{
    QList<CardVolume> out;
    QStringList seen;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady() || pseudo_file_system(s.fileSystemType()))
            continue;
        const QString root = s.rootPath();
        // When several file systems are mounted on the same point, only the first one reported is
        // listed.
        if (hidden_mount_point(root) || seen.contains(root))
            continue;
        seen << root;
        CardVolume v;
        v.root = root;
        if (s.device().startsWith("/dev/"))
            v.device = QString::fromLocal8Bit(s.device());
        // The mount place counts as well as the kernel's flag, as some card readers and USB disks
        // do not report themselves as removable.
        v.removable = removable_device(QString::fromLocal8Bit(s.device())) ||
                      root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"));
        const QString name = s.name().isEmpty() ? QString::fromLocal8Bit(s.device()) : s.name();
        v.label = name.isEmpty() ? root : root + QStringLiteral("  [") + name + QLatin1Char(']');
        out << v;
    }
    // Indexes from volume_of() refer to this order, so they hold only for the list they were
    // computed from.
    std::sort(out.begin(), out.end(), [](const CardVolume& a, const CardVolume& b) { return a.root < b.root; });
    return out;
}

int volume_of(const QList<CardVolume>& volumes, const QString& folder)
{
    const QString f = QDir::cleanPath(folder);
    int best = -1;
    qsizetype best_len = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        const QString r = QDir::cleanPath(volumes[i].root);
        // The slash keeps "/media/card2" out of "/media/card". The root needs its own test,
        // because "/" plus a slash would match no clean path.
        const bool inside = f == r || r == QLatin1String("/") || f.startsWith(r + QLatin1Char('/'));
        // The longest match wins: for "/media/card/a" both "/" and "/media/card" fit, and the
        // second is taken.
        if (inside && r.size() > best_len) {
            best = i;
            best_len = r.size();
        }
    }
    return best;
}

bool volume_readable(const CardVolume& volume)
{
    const QFileInfo fi(volume.root);
    return fi.isDir() && fi.isReadable() && QDir(volume.root).exists();
}

QStringList card_files(const QString& folder)
{
    QDir dir(folder);
    // The empty name is tested first because QDir takes it as the current directory.
    if (folder.isEmpty() || !dir.exists())
        return {};
    static const QStringList endings = {QStringLiteral(".mac"), QStringLiteral(".out"), QStringLiteral(".cml"),
                                        QStringLiteral("vari.dat"), QStringLiteral(".kvl")};
    QStringList out;
    // Hidden files are included, so a file called just ".mac" is found too.
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        for (const QString& e : endings)
            if (n.endsWith(e, Qt::CaseInsensitive)) {
                out << n;
                break;
            }
    return out;
}

bool folder_writable(const QString& folder)
{
    const QFileInfo fi(folder);
    // Mode bits, not access(): root may write anywhere, a folder without write bits is still refused.
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return fi.isDir() && fi.isWritable() && (fi.permissions() & kWrite);
}

WriteResult copy_to_card(const QString& project_folder, qint16 dev, const QStringList& transfer_files,
                         const QString& folder, const std::function<void(qsizetype)>& progress,
                         ProjectFiles* skipped, qsizetype* written)
{
    QString last; // the name written last
    qsizetype wrote = 0;
    // The count is stored only after the loop, so a run that stops at a file leaves 0 here even if
    // earlier files were copied.
    if (written)
        *written = 0;
    for (qsizetype i = 0; i < transfer_files.size(); ++i) {
        // Called before any test, so the index also moves on for names that are passed over.
        if (progress)
            progress(i);
        const QString& name = transfer_files[i];
        if (!is_transfer_file(name))
            continue;
        const QString listed = trim_blanks(name);
        // The printable form is used for messages because a listed name may contain control
        // characters.
        const QString at = printable_name(listed) + QStringLiteral(": ");
        // A regular file of the project only: a link, a FIFO, a device or a name with a control
        // character is left out and named.
        QFile source;
        ProjectFileKind kind = ProjectFileKind::Regular;
        if (const Result<void> opened = open_project_file(source, project_folder, listed, &kind); !opened) {
            // A missing file, or a regular one that cannot be opened, ends the run. Any other kind
            // is noted in `skipped` and the run goes on.
            if (kind == ProjectFileKind::Regular || kind == ProjectFileKind::Missing)
                return Failure{at + opened.error()};
            if (skipped)
                skipped->skip(listed, kind);
            continue;
        }
        last = listed;
        // Tested anew for each file, since the card may be pulled or locked during the run. It
        // comes after the source is open, so a list with nothing to copy succeeds whatever the
        // folder is.
        if (!folder_writable(folder))
            return Failure{at + QStringLiteral("Ordner nicht beschreibbar: ") + folder};
        // In pieces, refused past the bound of its kind.
        const QString target = path_join(folder, target_file_name(dev, name));
        if (const Result<void> copied = copy_open_file(source, path_join(project_folder, listed), target,
                                                       project_file_bound(listed));
            !copied)
            return Failure{at + copied.error()};
        ++wrote;
    }
    // Set before the flush, so the count is still available when only the flush fails.
    if (written)
        *written = wrote;
    // Without this a card pulled out right after the success message could lack data still in the
    // cache. The loop is over by then, so the reason names the last file written.
    if (wrote > 0 && !sync_folder(folder))
        return Failure{last + QStringLiteral(": Daten nicht auf den Datenträger übertragen: ") + folder};
    return {};
}

WriteResult delete_card_files(const QString& folder, const QStringList& names,
                              const std::function<void(qsizetype)>& progress)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile f(path_join(folder, names[i]));
        // A file that is already gone counts as a failure and ends the run.
        if (!f.remove())
            return Failure{names[i] + QStringLiteral(": lässt sich nicht löschen (%1)").arg(f.errorString())};
        // Unlike in copy_to_card(), this runs after the work on name i, so it reports files that
        // are really deleted.
        if (progress)
            progress(i);
    }
    return {};
}

WriteResult store_card_folder(const QString& ini_file, const QString& folder)
{
    return ini_write(ini_file, QStringLiteral("PROG_SUB_PATH"), QStringLiteral("HDD_CF_Transfer"), trim_blanks(folder));
}

} // namespace kvl

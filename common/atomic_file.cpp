#include "common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kvl {

namespace {
thread_local ScopedAtomicWriteSeam* g_seam = nullptr;

// A device on the temporary file's handle that answers with the target's name (a device
// opened on a handle has none of its own), as messages and checks name the file.
class TargetNamedFile : public QFile {
public:
    explicit TargetNamedFile(const QString& target)
        : target_(target) { }
    QString fileName() const override { return target_; }

private:
    QString target_;
};

bool plain_write(QIODevice& out, const QByteArray& data, QString* error)
{
    // A short write is followed by another, which reports the cause (disk full, file size limit).
    for (qsizetype done = 0; done < data.size();) {
        const qint64 n = out.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            *error = out.errorString();
            return false;
        }
        done += qsizetype(n);
    }
    return true;
}

// The start of a temporary file's name: the target's name, cut so that "<start>.XXXXXX"
// stays within the longest name a folder takes (255 bytes).
constexpr qsizetype kLongestName = 255;
QByteArray temporary_start(const QByteArray& target_name)
{
    return target_name.left(kLongestName - 7);
}

// "<start>.XXXXXX" with six letters: the name of a writer's temporary file.
bool is_temporary_of(const char* name, const QByteArray& target_name)
{
    const QByteArray base = temporary_start(target_name);
    const size_t n = std::strlen(name);
    if (n != size_t(base.size()) + 7 || std::strncmp(name, base.constData(), size_t(base.size())) != 0 ||
        name[base.size()] != '.')
        return false;
    for (size_t i = size_t(base.size()) + 1; i < n; ++i)
        if (!((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z')))
            return false;
    return true;
}

// Removes temporary files of earlier writes of `path` that no writer holds (a crash left
// them). A writer locks its own file while it writes, so a save running elsewhere keeps its file.
void remove_stale_temporaries(const QString& path)
{
    const QFileInfo fi(path);
    const QByteArray folder = QFile::encodeName(fi.absolutePath());
    const QByteArray base = QFile::encodeName(fi.fileName());
    std::vector<QByteArray> found;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (is_temporary_of(e->d_name, base))
                found.emplace_back(folder + '/' + e->d_name);
        ::closedir(d);
    }
    for (const QByteArray& name : found) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat now = {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &now) == 0 &&
            now.st_ino == held.st_ino && now.st_dev == held.st_dev)
            ::unlink(name.constData());
        ::close(fd);
    }
}
} // namespace

QString symlink_note(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isSymLink())
        return {};
    return QStringLiteral("ein symbolischer Verweis auf %1").arg(QDir::toNativeSeparators(fi.symLinkTarget()));
}

bool file_is_read_only(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    // Mode bits only: WriteUser asks access(), which always grants root.
    constexpr auto kWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(fi.permissions() & kWrite);
}

QString missing_folder_note(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        return {};
    return QStringLiteral("Ordner nicht vorhanden: ") + QDir::toNativeSeparators(folder);
}

WriteResult write_file_atomic(const QString& path, const QByteArray& data, NewFileMode mode)
{
    AtomicFileWriter w(path, mode);
    if (w.open() && w.write(data) && w.commit())
        return {};
    if (path.isEmpty())
        return WriteResult::failure(w.error());
    return file_failure(path, w.error());
}

AtomicFileWriter::AtomicFileWriter(const QString& path, NewFileMode mode)
    : path_(path), mode_(mode) { }

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

void AtomicFileWriter::fail(const QString& what, const QString& system_text)
{
    error_ = system_text.isEmpty() ? what : what + QStringLiteral(" (") + system_text + QLatin1Char(')');
}

bool AtomicFileWriter::open()
{
    cancel();
    if (path_.isEmpty()) {
        fail(QStringLiteral("kein Dateiname"), {});
        return false;
    }
    // The target itself, never what a link in its place leads to: the rename replaces the link.
    const QByteArray target = QFile::encodeName(path_);
    struct stat old = {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    const bool regular = exists && S_ISREG(old.st_mode);
    if (exists && !regular && !S_ISLNK(old.st_mode)) {
        fail(QStringLiteral("keine Datei"), {});
        return false;
    }
    if (regular && file_is_read_only(path_)) {
        fail(QStringLiteral("die Datei ist schreibgeschützt"), {});
        return false;
    }
    remove_stale_temporaries(path_);
    // A new file gets 0666 less the umask (0600 for OwnerOnly); a replaced file keeps its mode.
    const mode_t create_mode = mode_ == NewFileMode::OwnerOnly ? 0600 : 0666;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QFileInfo where(path_);
    const QByteArray start = QFile::encodeName(where.path()) + '/' + temporary_start(QFile::encodeName(where.fileName()));
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp_ = start + '.';
        for (int i = 0; i < 6; ++i)
            temp_ += kLetters[QRandomGenerator::global()->bounded(52)];
        fd = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(QStringLiteral("die temporäre Datei kann nicht angelegt werden"), qt_error_string(errno));
        temp_.clear();
        return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (regular && ::fchmod(fd, old.st_mode & 07777) != 0) {
        fail(QStringLiteral("die Zugriffsrechte können nicht gesetzt werden"), qt_error_string(errno));
        ::close(fd);
        ::unlink(temp_.constData());
        temp_.clear();
        return false;
    }
    // The device is named after the target (as a message would name it); it writes the temporary file.
    file_ = std::make_unique<TargetNamedFile>(path_);
    // Unbuffered: each write reaches the file at once and a failure names its cause (a short
    // write is retried, and the retry reports the full disk).
    if (!file_->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        fail(QStringLiteral("die temporäre Datei kann nicht angelegt werden"), file_->errorString());
        ::close(fd);
        cancel();
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const QByteArray& bytes)
{
    if (!file_)
        return false;
    QString why;
    if (!(g_seam ? g_seam->seam_(*file_, bytes, &why) : plain_write(*file_, bytes, &why))) {
        fail(QStringLiteral("Schreiben fehlgeschlagen"), why);
        cancel();
        return false;
    }
    return true;
}

int AtomicFileWriter::handle() const
{
    return file_ ? file_->handle() : -1;
}

bool AtomicFileWriter::commit()
{
    if (!file_)
        return false;
    // Nothing may stay in a buffer: a failure to write it (a full disk) must fail the save
    // before a short file is renamed over the target.
    bool written = file_->flush();
    while (written && file_->bytesToWrite() > 0)
        written = file_->flush();
    if (!written) {
        fail(QStringLiteral("Schreiben fehlgeschlagen"), file_->errorString());
        cancel();
        return false;
    }
    if (::fsync(file_->handle()) != 0) {
        fail(QStringLiteral("Schreiben fehlgeschlagen"), qt_error_string(errno));
        cancel();
        return false;
    }
    // rename() replaces a link in the target's place instead of following it.
    if (::rename(temp_.constData(), QFile::encodeName(path_).constData()) != 0) {
        fail(QStringLiteral("Umbenennen fehlgeschlagen"), qt_error_string(errno));
        cancel();
        return false;
    }
    temp_.clear();
    file_.reset();
    return true;
}

void AtomicFileWriter::cancel()
{
    // Closing the device also drops the temporary file's lock.
    file_.reset();
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
    temp_.clear();
}

bool AtomicFileWriter::is_open() const
{
    return file_ != nullptr;
}

ScopedAtomicWriteSeam::ScopedAtomicWriteSeam(AtomicWriteSeam seam)
    : seam_(std::move(seam)), previous_(g_seam)
{
    g_seam = this;
}

ScopedAtomicWriteSeam::~ScopedAtomicWriteSeam()
{
    g_seam = previous_;
}

} // namespace kvl

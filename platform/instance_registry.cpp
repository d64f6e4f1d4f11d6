/*
 * Keeps one file per running instance with its caption in it, and tells live instances from ended
 * ones by the flock on that file. An instance holds its entry open and locked until it goes, so
 * the system frees the lock even after a crash, and the next scan that gets the lock deletes the
 * file. A separate registry lock joins the check for a refused caption and the making of the entry
 * into one step; captions() does not take it itself and relies on its callers.
 */
#include "platform/instance_registry.h"

#include "platform/process_lock.h"
#include "platform/single_instance.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

namespace {

// Sets apart entries made in the same process: 4711-0.entry, then 4711-1.entry.
QAtomicInt g_entry_counter;

// The registry folder exists, is a real folder of this user and nobody else may write in it.
bool usable_folder(const QString& path)
{
    // The result of mkpath() is not needed: lstat() below decides, and a link in the folder's
    // place does not pass.
    QDir().mkpath(path);
    struct stat st { };
    const QByteArray p = QFile::encodeName(path);
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0)
        ::chmod(p.constData(), 0700);
    return true;
}

QString compare_form(const QString& caption)
{
    // " Projekt " and "PROJEKT" count as the same caption.
    return caption.trimmed().toUpper();
}

QString read_all(int fd)
{
    QByteArray out;
    char buf[512];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, int(n));
    }
    return QString::fromUtf8(out);
}

bool write_all(int fd, const QString& caption)
{
    const QByteArray b = caption.toUtf8();
    // Emptied first, as a shorter caption would keep the old tail: "Be" over "Alpha" would read
    // "Bepha".
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.constData() + done, size_t(b.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Holds the registry lock for one check or change.
class RegistryLock {
public:
    explicit RegistryLock(const QString& folder)
        : lock_(QDir(folder).filePath(QStringLiteral("registry.lock")))
    {
        lock_.take(5000);
    }
    bool held() const { return lock_.held(); }

private:
    ProcessLock lock_;
};

} // namespace

InstanceRegistry::InstanceRegistry(const QString& program, QObject* parent)
    : QObject(parent), folder_(folder(program))
{
}

InstanceRegistry::~InstanceRegistry()
{
    // Unlinked while still locked, so that no scan finds the name with its lock free.
    if (fd_ >= 0) {
        ::unlink(QFile::encodeName(entry_).constData());
        ::close(fd_);
    }
}

QString InstanceRegistry::folder(const QString& program)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(SingleInstance::instance_name(program) + QStringLiteral(".registry"));
}

QStringList InstanceRegistry::captions(bool include_self) const
{
    QStringList out;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QStringLiteral("*.entry")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // flock() belongs to the opened file, not the process: opened a second time, the own entry
        // would look like another live instance.
        if (path == entry_) {
            if (include_self && fd_ >= 0)
                out.append(read_all(fd_));
            continue;
        }
        const QByteArray p = QFile::encodeName(path);
        const int fd = ::open(p.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // The trial does not block. The registry lock must be held here, because an entry just
        // created by register_unless() is unlocked for a moment and would be deleted as dead.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: the instance has ended.
            ::unlink(p.constData());
        } else if (errno == EWOULDBLOCK) {
            out.append(read_all(fd));
        }
        ::close(fd);
    }
    return out;
}

InstanceRegistry::Result InstanceRegistry::register_unless(const QString& caption, const QString& refused_caption)
{
    // A second call leaves the entry as it is; a new caption goes through update_caption().
    if (fd_ >= 0)
        return Result::Registered;
    if (!usable_folder(folder_))
        return Result::Unavailable;
    RegistryLock lock(folder_);
    if (!lock.held())
        return Result::Unavailable;
    const QString refused = compare_form(refused_caption);
    for (const QString& other : captions(false)) {
        if (compare_form(other) == refused)
            return Result::Refused;
    }
    const QString path = QDir(folder_).filePath(QStringLiteral("%1-%2.entry")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(g_entry_counter.fetchAndAddRelaxed(1)));
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !write_all(fd, caption)) {
        ::unlink(p.constData());
        ::close(fd);
        return Result::Unavailable;
    }
    // The descriptor is kept open, since closing it would release the lock and end the
    // registration.
    fd_ = fd;
    entry_ = path;
    return Result::Registered;
}

bool InstanceRegistry::update_caption(const QString& caption)
{
    if (fd_ < 0)
        return false;
    // Keeps others from reading between the truncation and the write.
    RegistryLock lock(folder_);
    if (!lock.held())
        return false;
    return write_all(fd_, caption);
}

QStringList InstanceRegistry::other_captions() const
{
    // An empty list can also mean that the lock was not had.
    RegistryLock lock(folder_);
    if (!lock.held())
        return {};
    return captions(false);
}

QStringList InstanceRegistry::live_captions() const
{
    RegistryLock lock(folder_);
    if (!lock.held())
        return {};
    return captions(true);
}

} // namespace kvl

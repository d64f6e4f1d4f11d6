#include "platform/process_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

ProcessLock::ProcessLock(const QString& path)
    : path_(QFile::encodeName(path))
{
}

ProcessLock::~ProcessLock()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.constData());
    ::close(fd_); // lets go of the lock
}

bool ProcessLock::take(int timeout_ms)
{
    if (fd_ >= 0)
        return true;
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        const int fd = ::open(path_.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(fd);
                return false;
            }
            QThread::msleep(5); // the holder is between two short steps
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path_.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            return true;
        }
        ::close(fd); // removed by its last holder meanwhile
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace kvl

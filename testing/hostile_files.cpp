#include "testing/hostile_files.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl::test {

bool make_hostile(const QString& path, Hostile kind)
{
    QFile::remove(path);
    if (kind == Hostile::Fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

bool hard_link(const QString& existing, const QString& new_name)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(new_name).constData()) == 0;
}

qint64 link_count(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_nlink) : -1;
}

std::string hostile_name(Hostile kind)
{
    return kind == Hostile::Fifo ? "FIFO" : "/dev/zero";
}

QString hostile_note(Hostile kind)
{
    return kind == Hostile::Fifo ? QStringLiteral("benannte Pipe") : QStringLiteral("Gerät");
}

Watchdog::Watchdog(const std::string& what, int seconds)
{
    thread_ = std::thread([this, what, seconds] {
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s still running after %d s (waits or reads without end)\n", what.c_str(),
                         seconds);
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

} // namespace kvl::test

#pragma once
#include <QByteArray>
#include <QString>

namespace kvl {

// A lock that processes take in turns for a few short steps (a start looking for a running
// instance, a change of the instance registry). The system lets go of it when its holder
// ends, so a crashed holder leaves nothing stale, and taking it writes nothing to the disk.
// The holder removes the file when it lets go; a process that waited on the removed file
// notices and takes the lock again on the path's current file.
class ProcessLock {
public:
    explicit ProcessLock(const QString& path);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // False when the lock was not had within `timeout_ms` or the file cannot be opened.
    bool take(int timeout_ms);
    bool held() const { return fd_ >= 0; }

private:
    QByteArray path_;
    int fd_ = -1;
};

} // namespace kvl

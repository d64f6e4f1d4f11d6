#pragma once
#include <QByteArray>
#include <QString>

namespace kvl {

// Outcome of writing or deleting one of the system files: the reason of a failure for the
// message that reports it.
struct FileWrite {
    bool ok = false;
    QString reason;
    explicit operator bool() const { return ok; }
};

// Replaces the file with `bytes` atomically (the old file stays on failure).
FileWrite write_whole_file(const QString& path, const QByteArray& bytes);
// Deletes the file; a missing file is no error.
FileWrite remove_file_if_present(const QString& path);
// The bytes of the file behind the first `keep_from` bytes ("" when it is shorter, missing or
// unreadable): what a rewrite in place left standing.
QByteArray file_tail(const QString& path, qint64 keep_from);

} // namespace kvl

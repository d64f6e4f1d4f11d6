#pragma once
#include "common/atomic_file.h"

#include <QByteArray>
#include <QString>

namespace kvl {

// Replaces the system file with `bytes` atomically (the old file stays on failure; the result
// carries the reason).
WriteResult write_system_file(const QString& path, const QByteArray& bytes);
// Deletes the file; a missing file is no error.
WriteResult remove_file_if_present(const QString& path);
// The bytes of the file behind the first `keep_from` bytes ("" when it is shorter, missing,
// unreadable or no regular file of its own, such as a link): what a rewrite in place left
// standing, at most up to the size of the largest record file of these formats.
QByteArray file_tail(const QString& path, qint64 keep_from);

} // namespace kvl

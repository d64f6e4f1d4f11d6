#include "studio/events/file_write.h"

#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"

#include <QFile>

namespace kvl {

WriteResult write_system_file(const QString& path, const QByteArray& bytes)
{
    return write_file_atomic(trim_blanks(path), bytes);
}

WriteResult remove_file_if_present(const QString& path)
{
    QFile f(path);
    if (!f.exists() || f.remove())
        return WriteResult();
    return WriteResult::failure(path + QStringLiteral(": lässt sich nicht löschen (%1)").arg(f.errorString()));
}

QByteArray file_tail(const QString& path, qint64 keep_from)
{
    // Only the project's own regular file: the bytes behind a link are never copied into the
    // project, and no further than the largest record file of these formats holds (273-byte records).
    QFile f;
    if (!open_regular_file(f, path, LinkRule::Refuse) || f.size() <= keep_from || !f.seek(keep_from))
        return QByteArray();
    constexpr qint64 kLargest = (kMaxRecords + 1) * 273;
    return read_bounded(f, qMin(f.size(), kLargest) - keep_from);
}

} // namespace kvl

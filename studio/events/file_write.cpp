#include "studio/events/file_write.h"

#include "common/atomic_file.h"
#include "common/text_utils.h"

#include <QFile>
#include <QFileInfo>

namespace kvl {

FileWrite write_whole_file(const QString& path, const QByteArray& bytes)
{
    FileWrite out;
    const QString target = trim_blanks(path);
    if (target.isEmpty()) {
        out.reason = QStringLiteral("kein Dateiname");
        return out;
    }
    if (file_is_read_only(target)) {
        out.reason = QStringLiteral("schreibgeschützt");
        return out;
    }
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        out.reason = QStringLiteral("Ordner nicht vorhanden");
        return out;
    }
    out.ok = write_file_atomic(target, bytes);
    if (!out.ok)
        out.reason = QStringLiteral("Schreibfehler");
    return out;
}

FileWrite remove_file_if_present(const QString& path)
{
    FileWrite out;
    QFile f(path);
    if (!f.exists() || f.remove()) {
        out.ok = true;
        return out;
    }
    out.reason = f.errorString();
    return out;
}

QByteArray file_tail(const QString& path, qint64 keep_from)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= keep_from || !f.seek(keep_from))
        return QByteArray();
    return f.readAll();
}

} // namespace kvl

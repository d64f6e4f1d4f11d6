#include "studio/events/file_write.h"

#include "common/atomic_file.h"
#include "common/text_utils.h"

#include <QFile>

namespace kvl {

FileWrite write_whole_file(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter w(trim_blanks(path));
    FileWrite out;
    out.ok = w.open() && w.write(bytes) && w.commit();
    if (!out.ok)
        out.reason = w.error();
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

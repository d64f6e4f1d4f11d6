#include "studio/response_eib/eib_variable_names.h"

#include "command_designer/designer_lists.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"

#include <QFile>
#include <QFileInfo>

namespace kvl {

QString variable_names_file(const QString& project_folder, int dev)
{
    const QString name = QString::number(dev) + QStringLiteral("_VARI.DAT");
    const QString existing = find_file_nocase(project_folder, name);
    return existing.isEmpty() ? path_join(project_folder, name) : existing;
}

WriteResult write_variable_name(const QString& path, int count, int r, const QString& name)
{
    if (count <= 0 || r < 1 || r > count)
        return {};
    QByteArray bytes;
    const bool exists = QFileInfo(path).isFile();
    if (exists) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return WriteResult::failure(path + QStringLiteral(": ") + f.errorString());
        bytes = f.readAll();
    }
    const int whole = int(bytes.size() / kVariNameWidth);
    const int needed = exists ? r : count;
    if (whole < needed) {
        // A short last record is replaced as a whole.
        bytes.truncate(qsizetype(whole) * kVariNameWidth);
        for (int i = whole + 1; i <= needed; ++i)
            bytes += RecordWriter(kVariNameWidth).text(kVariNameWidth, default_variable_name(i)).bytes();
    }
    const QByteArray record = RecordWriter(kVariNameWidth).text(kVariNameWidth, trim_blanks(name)).bytes();
    bytes.replace(qsizetype(r - 1) * kVariNameWidth, kVariNameWidth, record);
    return write_file_atomic(path, bytes);
}

} // namespace kvl

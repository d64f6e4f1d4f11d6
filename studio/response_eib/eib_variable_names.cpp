/*
 * Locates a device's variable-name file in a project folder and stores a single name in it,
 * leaving the file format to VARI_Name_setzen.
 */
#include "studio/response_eib/eib_variable_names.h"

#include "common/utilities.h"
#include "studio/events/variable_file.h"

namespace kvl {

QString variable_names_file(const QString& project_folder, int dev)
{
    const QString name = QString::number(dev) + QStringLiteral("_VARI.DAT");
    const QString existing = find_file_nocase(project_folder, name);
    // With dev 3 and no such file yet, the result is the path of a new 3_VARI.DAT.
    return existing.isEmpty() ? path_join(project_folder, name) : existing;
}

WriteResult write_variable_name(const QString& path, int count, int r, const QString& name)
{
    if (count <= 0 || r < 1 || r > count)
        return {};
    return VARI_Name_setzen(path, count, r, name);
}

} // namespace kvl

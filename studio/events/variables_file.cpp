/*
 * Reads the names all or none: the record count is checked before reading, and the names are
 * counted again afterwards in case the read came up short.
 */
#include "studio/events/variables_file.h"

#include "common/records.h"
#include "common/text_utils.h"

namespace kvl {

std::optional<QStringList> read_variables_file(const QString& path)
{
    if (path.isEmpty() || record_count(path, kVariablesFileRecord) != kVariablesFileCount)
        return std::nullopt;
    QStringList names;
    for (const QByteArray& rec : read_all_records(path, kVariablesFileRecord))
        names << trim_blanks(RecordReader(rec).text_raw(kVariablesFileRecord));
    if (names.size() != kVariablesFileCount)
        return std::nullopt;
    return names;
}

} // namespace kvl

#include "common/record_damage.h"

namespace kvl {

QString record_file_cut_note(const QString& file_name, qint64 length, int record_size)
{
    if (record_size <= 0 || length % record_size == 0)
        return {};
    return QStringLiteral("%1: die Datei ist unvollständig (%2 Bytes, kein Vielfaches der Satzlänge %3); "
                          "der letzte Datensatz (Nr. %4) hat nur %5 Bytes.")
        .arg(file_name)
        .arg(length)
        .arg(record_size)
        .arg(length / record_size + 1)
        .arg(length % record_size);
}

QString record_count_note(const QString& file_name, qint64 declared, qint64 found)
{
    if (declared == found)
        return {};
    return QStringLiteral("%1: laut Kopfsatz %2 Zeilen, die Datei enthält %3.").arg(file_name).arg(declared).arg(found);
}

} // namespace kvl

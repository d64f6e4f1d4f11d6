#pragma once
#include <QString>

namespace kvl {

// Notes (German, for a message) on a record file that is not what its writer left: empty when
// the file is sound.
// The length is not a whole number of records: the last record, number whole + 1, is cut short.
QString record_file_cut_note(const QString& file_name, qint64 length, int record_size);
// A count the file's header gives disagrees with the records the file holds.
QString record_count_note(const QString& file_name, qint64 declared, qint64 found);

} // namespace kvl

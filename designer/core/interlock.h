#pragma once
#include <QList>
#include <QString>

namespace kvl {

// Interlock lists of buttons ("12;15;"): the IDs of a group, each followed by ";".

// The IDs of a list: digits collect, ";" ends a number (kept when above 0), every other
// character is skipped; digits after the last ";" end no number and are ignored.
QList<qint32> parse_interlock_list(const QString& list);
// A group's list: every ID followed by ";".
QString interlock_list_text(const QList<qint32>& ids);
// A button belongs to a group when the leading number of its list is not 0 ("0" and blanks: none).
bool has_interlock(const QString& list);

} // namespace kvl

#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kvl {

// Date texts of the FTP window: yyyy-mm-dd/hh:mm (16 characters, 24-hour clock),
// compared as text character by character, so that the order of the texts is the
// order of the moments.
QString ftp_date_text(const QDateTime& moment);

// Marking by date: the rows (0-based, in order) whose date cell is at or after the
// reference. Empty date cells (up, drive and folder rows) are never marked.
QList<int> smart_marked_rows(const QStringList& date_cells, const QString& reference);

// The new reference after an upload: the greatest date text among the files the
// server confirmed (226) that is newer than the reference, trimmed; else the
// reference itself. With an empty reference every confirmed file counts as newer.
QString smart_new_reference(const QString& reference, const QStringList& confirmed_dates);

// The inputs of the reference dialog for a reference text: the year text and the
// list positions of month (0 = "01"), day (0 = "01"), hour (0 = "00") and minute.
// An empty reference takes the present moment; a number outside its list leaves
// that list at its first entry.
struct SmartDialogFields {
    QString year;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};
SmartDialogFields smart_dialog_fields(const QString& reference, const QDateTime& now);
// The reference text the dialog's OK writes.
QString smart_reference_text(const SmartDialogFields& fields);
// The year field after it loses the focus: at least four digits with leading zeros ("7" -> "0007").
QString smart_year_text(const QString& typed);

} // namespace kvl

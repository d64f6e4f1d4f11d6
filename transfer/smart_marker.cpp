/*
 * Turns moments into date texts of fixed width and then works on them as plain strings: cells are
 * compared with a reference text to mark rows, confirmed uploads move that reference forward, and
 * a dialog takes it apart into list positions and puts it together again. No state is kept here,
 * so the caller carries the reference from one call to the next.
 */
#include "transfer/smart_marker.h"

#include "common/text_utils.h"

namespace kvl {

namespace {

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The number in characters [from, from + 2) of the text, or -1.
int number_at(const QString& text, int from)
{
    bool ok = false;
    const int n = text.mid(from, 2).trimmed().toInt(&ok);
    return ok ? n : -1;
}

} // namespace

QString ftp_date_text(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd/HH:mm"));
}

QList<int> smart_marked_rows(const QStringList& date_cells, const QString& reference)
{
    QList<int> rows;
    // Equality counts as well: the texts stop at the minute, so a second file of the reference's
    // own minute is still marked.
    for (int i = 0; i < date_cells.size(); ++i)
        if (!trim_blanks(date_cells[i]).isEmpty() && QString::compare(date_cells[i], reference) >= 0) rows.append(i);
    return rows;
}

QString smart_new_reference(const QString& reference, const QStringList& confirmed_dates)
{
    QString newest = reference;
    bool found = false;
    for (const QString& d : confirmed_dates) {
        if (found ? QString::compare(d, newest) > 0 : QString::compare(d, reference) > 0) {
            newest = trim_blanks(d);
            found = true;
        }
    }
    return newest;
}

SmartDialogFields smart_dialog_fields(const QString& reference, const QDateTime& now)
{
    SmartDialogFields f;
    if (trim_blanks(reference).isEmpty()) {
        f.year = QStringLiteral("%1").arg(now.date().year(), 4, 10, QLatin1Char('0'));
        f.month = now.date().month() - 1;
        f.day = now.date().day() - 1;
        f.hour = now.time().hour();
        f.minute = now.time().minute();
        return f;
    }
    f.year = reference.left(4);
    // In "2024-03-09/14:05" the month starts at character 5, the day at 8, the hour at 11 and the
    // minute at 14; "03" becomes list position 2.
    const int month = number_at(reference, 5);
    const int day = number_at(reference, 8);
    const int hour = number_at(reference, 11);
    const int minute = number_at(reference, 14);
    if (month >= 1 && month <= 12) f.month = month - 1;
    if (day >= 1 && day <= 31) f.day = day - 1;
    if (hour >= 0 && hour <= 23) f.hour = hour;
    if (minute >= 0 && minute <= 59) f.minute = minute;
    return f;
}

// Month and day positions start at 0, so both gain one: 2024, 2, 8, 14, 5 gives
// "2024-03-09/14:05".
QString smart_reference_text(const SmartDialogFields& f)
{
    return f.year + QLatin1Char('-') + two(f.month + 1) + QLatin1Char('-') + two(f.day + 1) + QLatin1Char('/') + two(f.hour) +
           QLatin1Char(':') + two(f.minute);
}

QString smart_year_text(const QString& typed)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    return QStringLiteral("%1").arg(ok ? n : 0, 4, 10, QLatin1Char('0'));
}

} // namespace kvl

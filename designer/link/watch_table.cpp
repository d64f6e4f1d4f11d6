/*
 * Reads and writes watch table files and builds and parses the texts exchanged for watched
 * variables. A file is a row of records of equal size, the first holding only the "WDT_" mark;
 * values are never stored, so loaded rows start with an empty one. The row numbers are kept as
 * text and turned into numbers when a file or a command is written.
 */
#include "designer/link/watch_table.h"

#include "common/records.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

namespace kvl {

QByteArray WDT_Satz::write() const
{
    RecordWriter w(kSize);
    // The widths give the record size: 80 + 2 + 60 + 2 = 144. read() must take the fields in the
    // same order.
    w.text(80, System).i16(SystemNr).text(60, Variable).i16(VariableNr);
    return w.bytes();
}

WDT_Satz WDT_Satz::read(const QByteArray& record)
{
    RecordReader r(record);
    WDT_Satz s;
    s.System = r.text(80);
    s.SystemNr = r.i16();
    s.Variable = r.text(60);
    s.VariableNr = r.i16();
    return s;
}

Result<QList<WatchRow>> WatchDogTabelle_laden(const QString& path)
{
    const QList<QByteArray> records = read_all_records(path, WDT_Satz::kSize);
    if (records.isEmpty())
        return missing_record(path, WDT_Satz::kSize, 1);
    if (!WDT_Satz::read(records.first()).System.startsWith(QLatin1String("WDT_")))
        return file_failure(path, QStringLiteral("keine WDT-Datei (Kennung \"WDT_\" fehlt)"));
    QList<WatchRow> rows;
    // Starts at 1 to skip the header, so a file with only a header gives an empty list, not a
    // failure.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const WDT_Satz s = WDT_Satz::read(records[i]);
        rows << WatchRow{trim_blanks(s.System), QString::number(s.SystemNr), trim_blanks(s.Variable),
                         QString::number(s.VariableNr), QString()};
    }
    return rows;
}

WriteResult WatchdogTabelle_speichern(const QString& path, const QList<WatchRow>& rows)
{
    WDT_Satz header;
    header.System = QStringLiteral("WDT_");
    QByteArray bytes = header.write();
    for (const WatchRow& row : rows) {
        WDT_Satz s;
        s.System = trim_blanks(row.system_name);
        // The file has 16 bits for the number; text that gives none in that range is stored as 0.
        s.SystemNr = to_int16(Val(row.system_no)).value_or(0);
        s.Variable = trim_blanks(row.variable_name);
        s.VariableNr = to_int16(Val(row.variable_no)).value_or(0);
        bytes += s.write();
    }
    return write_file_atomic(path, bytes);
}

WatchAnswer parse_watch_answer(const QByteArray& line)
{
    WatchAnswer a;
    // "[12] VAR=34 VALUE=5" gives 12, 34 and 5. A missing word gives 0, a number watch_query()
    // does not ask for.
    auto after = [&](const QByteArray& word, int width) -> double {
        const qsizetype at = line.indexOf(word);
        return at < 0 ? 0 : line_number(line, at + word.size(), width);
    };
    const double s = after("[", 6), v = after("VAR=", 4), x = after("VALUE=", -1);
    a.system = (s >= 0 && s <= 2147483647.0) ? qint32(s) : 0;
    a.variable = (v >= 0 && v <= 2147483647.0) ? qint32(v) : 0;
    // Past 64 bits (or 19 digits) the value is not a number the table can show.
    a.value = (x > -9.2e18 && x < 9.2e18) ? qint64(x) : 0;
    return a;
}

QByteArray watch_query(const WatchRow& row)
{
    const double s = Val(row.system_no), v = Val(row.variable_no);
    if (s <= 0 || v <= 0)
        return {};
    return "GETVAR[" + QByteArray::number(qint64(s)) + "]VAR=" + QByteArray::number(qint64(v)) + "\r\n";
}

QByteArray watch_set(const WatchRow& row, qint32 value)
{
    const double s = Val(row.system_no), v = Val(row.variable_no);
    if (s <= 0 || v <= 0)
        return {};
    // No separator stands before VAL=: system 5, variable 12 and value 1 give
    // "SETVAR[5]VAR=12VAL=1".
    return "SETVAR[" + QByteArray::number(qint64(s)) + "]VAR=" + QByteArray::number(qint64(v)) +
           "VAL=" + QByteArray::number(value) + "\r\n";
}

} // namespace kvl

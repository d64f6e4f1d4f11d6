#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// One record of a watch table file *.WDT (144 bytes); record 1 is the header ("WDT_").
struct WDT_Satz {
    static constexpr int kSize = 144;
    QString System;        // 80 characters
    qint16 SystemNr = 0;   // at 80
    QString Variable;      // 60 characters at 82
    qint16 VariableNr = 0; // at 142

    QByteArray write() const;
    static WDT_Satz read(const QByteArray& record);
};

// One row of the watch grid: the texts of columns 1..5.
struct WatchRow {
    QString system_name;   // column 1
    QString system_no;     // column 2 (hidden)
    QString variable_name; // column 3
    QString variable_no;   // column 4 (hidden)
    QString value;         // column 5
    bool operator==(const WatchRow&) const = default;
};

// The rows of a watch table file; a failure when its first record does not begin with "WDT_"
// (or the file cannot be read). Values stay empty.
Result<QList<WatchRow>> WatchDogTabelle_laden(const QString& path);
// Header and one record per row (empty rows included), written whole.
WriteResult WatchdogTabelle_speichern(const QString& path, const QList<WatchRow>& rows);

// A watch answer "[s] VAR=v VALUE=x": system (up to 6 characters after the first "["), variable
// (up to 4 after "VAR="), value (the whole number after "VALUE=").
struct WatchAnswer {
    qint32 system = 0;
    qint32 variable = 0;
    qint64 value = 0;
};
WatchAnswer parse_watch_answer(const QByteArray& line);

// "GETVAR[s]VAR=v" CR LF for a row whose numbers are above 0; empty otherwise.
QByteArray watch_query(const WatchRow& row);
// "SETVAR[s]VAR=vVAL=x" CR LF for a row whose numbers are above 0; empty otherwise.
QByteArray watch_set(const WatchRow& row, qint32 value);

} // namespace kvl

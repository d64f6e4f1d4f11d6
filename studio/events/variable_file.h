#pragma once
#include "studio/events/file_write.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvl {

// The variable names of a system, "<dev>_VARI.DAT": 60-byte records without a header,
// record i holding the name of variable i. The one codec of these files.
struct VARI_Satz {
    static constexpr int kSize = 60;
    QString Variablenname; // CP1252, blank-padded; read trimmed at both ends

    static VARI_Satz read(const QByteArray& record);
    QByteArray write() const;
};

// "Variable-No " and the number with a leading blank ("Variable-No  7").
QString default_variable_name(int i);
// The defaults of variables 1..count.
QStringList default_variable_names(int count);

// Every whole record of the file, trimmed; empty when the file is missing or unreadable.
QStringList read_variable_names(const QString& path);
// The import: the names of records 1..count when the file holds exactly `count` records,
// else a failure that says why.
Result<QStringList> VARI_Datei_laden(const QString& path, int count);
// What the editor shows: the file's names up to `count`, the defaults for the variables the
// file has no record for.
// `why` says why a file that is there could not be read (a FIFO, a device), naming it.
QStringList variable_names_for_editor(const QString& path, int count, QString* why = nullptr);

// Writes the names as records 1..n over the file (atomically); the records behind them stay.
WriteResult VARI_Datei_speichern(const QString& path, const QStringList& names);
// Names variable r: a missing file is first made of the defaults 1..count; records up to r that
// the file lacks are written blank.
WriteResult VARI_Name_setzen(const QString& path, int count, int r, const QString& name);

} // namespace kvl

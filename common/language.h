#pragma once
#include <QByteArray>
#include <QString>

namespace kvl {

// The language file of the process: 83-byte records, record 1 the header,
// text n in record n. Opened once at start-up and kept until the end.
// The state is process-wide (one language file per process) and guarded by a mutex;
// opening another file first closes the current one.
bool Sprachdatei_oeffnen(const QString& path);
// The same for the bytes of a language file held in memory (fuzz targets).
bool open_language_bytes(const QByteArray& bytes);
void Sprachdatei_schliessen();
// True while a language file is open (Sprachdatei_Nr > 0).
bool Sprachdatei_offen();
// The two-letter code of the open file; "DE" when none is open.
QString Sprachdatei_Code();
// Text n trimmed, or "" when no file is open, n is past the end or the record is blank.
QString Sprachtext_lesen(int n);
// Text n, or the built-in German text when the file has none.
QString text(int n, const QString& german);

} // namespace kvl

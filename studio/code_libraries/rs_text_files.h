#pragma once
#include <QString>
#include <vector>

#include "studio/code_libraries/port_file.h"

namespace kvl {

// Text export of an RS table: CP1252, every line ended by CR LF. Line 1 holds maker,
// model, protocol and category (trimmed, "-" when empty), each followed by the
// separator; then one line per row with data: the trimmed name, the separator and the
// data bytes as upper-case hex (".CSV": and a final ";"). TAB for ".TXT", ";" for
// ".CSV"; another extension writes nothing and fails with "Export Error". The value is the
// number of rows written.
Result<int> RS_RSCDatei_exportieren(const QString& path, const PortHeaderTexts& texts, const std::vector<Port_Zeile>& rows);
// The separator of an export to `path` (TAB for ".TXT", ";" for ".CSV"); "" for another extension.
QString rsc_export_separator(const QString& path);

// A TXT or CSV list of names and hex strings read into rows. Lines end at CR, CR LF or
// LF. Each line finds its separator (";" before "," before TAB, from the second
// character on; a line without one keeps the one before), its hex field (blanks
// removed, only hex digits) and its name (the first other non-empty field, blanks
// removed); the first line without a hex field is the header. Our own export is read
// by position: a line of two non-empty fields is name then hex, and a first line of
// four fields ending in TAB or ";" is the header and fixes the file's separator.
struct RscImport {
    bool header_found = false;    // texts were taken from a header line
    PortHeaderTexts texts;        // as found (not trimmed)
    std::vector<Port_Zeile> rows; // rows[1..]: one per row line taken (index 0 unused)
    // Lines dropped, by reason.
    int without_hex = 0;  // no hex field (after the header)
    int without_name = 0; // a hex field but no name
    int past_limit = 0;   // row lines past the port limit
    int too_long = 0;     // a hex field of more than 460 digits (230 bytes)
    int dropped() const { return without_hex + without_name + past_limit + too_long; }
};
// `max_entries` = RSC_Max_Eintraege (0: no limit). Fails when the file cannot be read
// ("<file>: " and the cause).
Result<RscImport> RS_RSCDatei_importieren(const QString& path, int max_entries);

// The limited copy of a library into a port file: record 1 of `source` with the row
// count n and its records 2..n+1 (fewer when the file has fewer), written atomically
// over `target`. A source without the "RSC_" tag or a failed read or write leaves the
// target as it was; the reason is what a user is told: the write's reason, or that `source`
// is no RSC file (also when it cannot be read).
WriteResult RS_RSCDatei_begrenzt_kopieren(const QString& source, const QString& target, int n);

} // namespace kvl

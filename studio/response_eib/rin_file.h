#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

#include "studio/code_libraries/port_file.h"

namespace kvl {

// Response-table files: the port file "<dev>_<port>.in" and the library files "*.RIN".
// A 320-byte header, two filler bytes, then rows of 322 bytes (row k at 322 * k).

inline const QByteArray kRinTag = QByteArrayLiteral("RIN_");
constexpr int kRinCheckBytes = 5;    // bytes of an analysis byte string
constexpr int kRinSyntaxWidth = 230; // longest command line
constexpr int kRinColumns = 24;      // cells of a table row

// Record 1: the common port header (tag "RIN_", origin zero bytes) and blank reserves.
struct RIN_Header {
    static constexpr int kSize = 320;
    Port_Header port;
    static RIN_Header read(const QByteArray& record);
    QByteArray write() const;
};

// One row. Byte strings hold 0..5 bytes (zero bytes allowed; the count byte gives the length).
struct RIN_Zeile {
    static constexpr int kSize = 322;
    static constexpr int kNameWidth = 30;

    QString Kurzbeschreibung;
    quint8 Syntaxlaenge = 0;
    QString Syntax; // the first Syntaxlaenge characters count
    QByteArray FirstCheck;
    quint8 Pos1 = 0;
    quint8 Option1 = 0;
    QByteArray SecondCheck;
    quint8 Pos2 = 0;
    quint8 Option2 = 0;
    QByteArray ThirdCheck;
    quint8 Option3 = 0;
    std::array<quint8, 6> ValPos{};
    std::array<qint16, 6> ValNo{};
    quint8 Option4 = 0;

    // Count bytes above 5 read as 5, Syntaxlaenge above 230 as 230.
    static RIN_Zeile read(const QByteArray& record);
    // Blank reserves at 30 and 31, zero bytes in the reserve at 305.
    QByteArray write() const;
};

// The picture in column 2 of a table row.
enum class RinMarker { None,      // an empty row
                       Single,    // Option4 not set
                       NextRow }; // Option4 set: analysis goes on with the next row

// A table row as the editor holds it: cells 1..24 (index 0 unused) and the column-2 marker.
struct RinRow {
    std::array<QString, kRinColumns + 1> cells;
    RinMarker marker = RinMarker::None;

    QString& operator[](int column) { return cells[size_t(column)]; }
    const QString& operator[](int column) const { return cells[size_t(column)]; }
    // Column 1 is not blank: the row is written to a file.
    bool named() const;
    bool operator==(const RinRow&) const = default;
};

// The cells of a record and back. Writing: byte strings from their hex cells (the digits
// divided by 2, fractions dropped, at most 5 bytes), numbers rounded half to even and kept
// within their field, an empty command "~", and only the positions and variables that the
// kind of analysis 3 (Option3) uses; the others, and the search string of kinds 2 and 4, zero.
RinRow rin_row_from_record(const RIN_Zeile& z);
RIN_Zeile rin_record_from_row(const RinRow& row);

// Header and the named rows in order (renumbered without gaps); the value is the number of
// rows written.
Result<int> RIN_Datei_speichern(const QString& path, const PortHeaderTexts& texts, const std::vector<RinRow>& rows);
// The bytes RIN_Datei_speichern writes.
QByteArray rin_file_bytes(const PortHeaderTexts& texts, const std::vector<RinRow>& rows, int* written = nullptr);

struct RinFileContent {
    PortHeaderTexts texts;    // trimmed; the info text as stored
    std::vector<RinRow> rows; // the rows read, at most `limit`
    int dropped = 0;          // rows of the file past the limit
};
// Fails when the file cannot be read or its tag is not "RIN_" ("<file>: " and the cause).
Result<RinFileContent> RIN_Datei_laden(const QString& path, int limit);

// "Datei: "<path>" ist fehlerhaft oder keine RIN-Datei !!" (3, 1073).
QString rin_bad_file_text(const QString& path);

} // namespace kvl

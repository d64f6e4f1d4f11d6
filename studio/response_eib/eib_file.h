#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "common/atomic_file.h"

namespace kvl {

// EIB (KNX) group-address tables: the port file "<dev>_1.out" and the library files "*.EIB".
// Records of 273 bytes: record 1 the header, records 2.. the used rows without gaps.

inline const QByteArray kEibTag = QByteArrayLiteral("EIB_");
constexpr int kEibRecordSize = 273;
constexpr int kEibRows = 250;        // rows of the table
constexpr int kEibCells = 7;         // cells of a row
constexpr int kEibSyntaxWidth = 230; // longest command line
constexpr int kEibLastAddress = 32767;
constexpr int kEibLastVersion = 999999;

struct EIB_Header {
    static constexpr int kSize = kEibRecordSize;
    QString Projektname;  // 65 at 0
    QString Revision;     // 10 at 65
    QString Infotext;     // 100 at 75, CR LF line breaks
    qint16 Anzahl = 0;    // at 175
    QByteArray Kennung;   // 4 at 177
    QString Phys_Adresse; // 10 at 181, blanks when not set

    // Texts without trailing blanks.
    static EIB_Header read(const QByteArray& record);
    QByteArray write() const;
};

struct EIB_Zeile {
    static constexpr int kSize = kEibRecordSize;
    QString Kurzbeschreibung; // 30 at 0
    quint8 Syntaxlaenge = 0;  // at 32
    QString Syntax;           // 230 at 33
    qint16 Gruppenadresse = 0;
    quint8 Start_Poll = 0;
    quint8 Typcode = 0;
    qint16 Trigger_Adresse = 0;

    // Texts trimmed.
    static EIB_Zeile read(const QByteArray& record);
    QByteArray write() const;
};

// ---- group addresses ----
// main/middle/sub (0..15, 0..7, 0..255) is main * 2048 + middle * 256 + sub; the two-level
// view main/sub (0..15, 0..2047) gives the same number as main * 2048 + sub.
struct GroupAddress {
    int main = 0;
    int middle = 0;
    int sub = 0;
    int two_level_sub() const { return middle * 256 + sub; }
    bool operator==(const GroupAddress&) const = default;
};
int group_number(int main, int middle, int sub);
GroupAddress group_address(int number);
// "main/middle/sub" of a number.
QString group_text(int number);

// ---- data types ----
struct EibType {
    int code;
    int text_no;
    const char* german;
};
// The twelve types in the order of the editor's list.
const std::array<EibType, 12>& eib_types();
// The list text of a type code (language text or default); "" when no type has the code.
QString eib_type_text(int code);

// ---- the table in memory ----
// Cells 1..7 (index 0 unused): short name, "address    type", command line, group number,
// type code, start poll, trigger number.
struct EibRow {
    std::array<QString, kEibCells + 1> cells;
    QString& operator[](int c) { return cells[size_t(c)]; }
    const QString& operator[](int c) const { return cells[size_t(c)]; }
    // Used: the value of cell 5 is greater than 0.
    bool used() const;
    bool operator==(const EibRow&) const = default;
};

// Cell 2 of an address and type code: "m/mi/s", four blanks and the type text (without the
// blanks and text when no type has the code).
QString eib_display_text(int number, int type_code);

EibRow eib_row_from_record(const EIB_Zeile& z);
EIB_Zeile eib_record_from_row(const EibRow& row);

// The header texts as the editor's boxes hold them.
struct EibHeaderTexts {
    QString name;     // EIB_Name
    QString revision; // EIB_Revision
    QString info;     // EIB_Infotext, CR LF line breaks
    QString phys;     // Phys_EIB_Addr
    bool operator==(const EibHeaderTexts&) const = default;
};

// The bytes of a file: the header and the used rows of `rows` in order.
QByteArray eib_file_bytes(const EibHeaderTexts& texts, const std::vector<EibRow>& rows, int* written = nullptr);
// Writes the file atomically (the old one stays whole when the write fails); the value is the
// number of rows written.
Result<int> EIB_Datei_speichern(const QString& path, const EibHeaderTexts& texts, const std::vector<EibRow>& rows);

struct EibFileContent {
    EibHeaderTexts texts;     // name and revision trimmed, info without trailing blanks
    bool phys_valid = false;  // the stored physical address has more than 4 characters
    std::vector<EibRow> rows; // at most 250
    int dropped = 0;          // rows of the file past row 250
};
// Fails when the file cannot be read or its tag is not "EIB_" ("<file>: " and the cause).
Result<EibFileContent> EIB_Datei_laden(const QString& path);

// A file exists at the path (name compared without case) and is longer than 10 bytes.
bool EIB_Datei_vorhanden(const QString& path);

// "Datei: "<path>" ist fehlerhaft oder keine EIB-Datei !!" (3, 940).
QString eib_bad_file_text(const QString& path);

// The project copy "<project>/<dev>_1.out" (an existing spelling of it kept).
QString eib_project_file(const QString& project_folder, int dev);
// The name part of the automatic library name: the first 93 characters of the trimmed
// project name, trimmed and made file-safe.
QString eib_library_base(const QString& project_name);
// "<folder>/<base> Ver_<n>.EIB" for the smallest n (0..999999) without a usable file;
// nullopt when every number is taken.
std::optional<QString> eib_library_file(const QString& folder, const QString& project_name);

} // namespace kvl

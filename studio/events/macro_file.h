#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "common/atomic_file.h"

namespace kvl {

// Record 1 of a macro-family file (system macros, start/end macros, input and radio events).
struct MAC_Header {
    static constexpr int kSize = 273;
    static constexpr int kNameWidth = 93;
    static constexpr int kInfoWidth = 80;
    static constexpr int kKategorieWidth = 20;

    QString Name;                             // 93
    QString Infotext;                         // 80 (leading blanks kept)
    qint32 Vorgabe_Nr = 0;                    // default macro number, 0 = none
    qint16 Zeilenanzahl = 0;                  // rows declared by the writer
    QString Kennung = QStringLiteral("MAC_"); // "MAC_", "IMAC" or "FMAC" (compared exactly)
    QString Kategorie;                        // 20

    static MAC_Header read(const QByteArray& record);
    QByteArray write() const;
};

// Records 2..n: one command row.
struct MAC_Zeile {
    static constexpr int kSize = 273;
    static constexpr int kKurzWidth = 30;
    static constexpr int kSyntaxWidth = 230;

    QString Kurzbeschreibung; // 30
    quint8 Syntaxlaenge = 0;  // characters of Syntax that hold the command line
    QString Syntax;           // 230 characters as stored (padding kept)

    // The first Syntaxlaenge characters of Syntax.
    QString command() const;
    // A row for a command line: Syntaxlaenge = its length (cut to 230).
    static MAC_Zeile make(const QString& kurz, const QString& command_line);

    static MAC_Zeile read(const QByteArray& record);
    QByteArray write() const;
};

struct MacroFileContent {
    MAC_Header header;
    std::vector<MAC_Zeile> rows; // records 2..n (count from the file length)
    QByteArray trailing;         // the bytes of a last record cut short (not in rows)
};

// Reads a macro-family file; a failure when it cannot be read or is shorter than one record.
// The tag is not checked here (callers compare header.Kennung).
Result<MacroFileContent> read_macro_file(const QString& path);
// Writes header and rows as a complete new file (atomically).
WriteResult write_macro_file(const QString& path, const MAC_Header& header, const std::vector<MAC_Zeile>& rows);

// What the macro editor holds: the header boxes and the 20 grid rows.
constexpr int kMacroGridRows = 20;
struct MacroRow {
    QString kurz;   // column 1: short description
    QString syntax; // column 2: command line
    bool operator==(const MacroRow&) const = default;
};
using MacroRows = std::array<MacroRow, kMacroGridRows>;

struct MacroEditorData {
    QString name;
    QString kategorie;
    QString infotext;
    bool default_checked = false; // MAC_check_DefaultNr
    QString default_nr;           // MAC_DefaultNr
    MacroRows rows;
    bool operator==(const MacroEditorData&) const = default;
};

struct MacroLoad {
    MacroEditorData data;
    int file_rows = 0;   // rows of the file; those past the grid are not shown
    QStringList damage;  // what is wrong with the file (a last row cut short, a header count
                         // that disagrees); empty for a sound file
};

// Reads a macro file for the editor. A failure when the tag of record 1 is not "MAC_" (also a
// missing, empty or unreadable file): the editor keeps its content then. Names and command
// lines trimmed, the info text on the right only; the length byte unused. A last row cut short
// is read as far as it goes and, like a Zeilenanzahl that disagrees with the rows, noted in damage.
Result<MacroLoad> MAC_Datei_laden(const QString& path);
// The file as the editor writes it: header from the boxes, then only the rows with a command
// line, packed from record 2 (Zeilenanzahl = their number).
MacroFileContent macro_file_content(const MacroEditorData& data);
// Writes macro_file_content over the file (atomically; the old file stays on failure).
WriteResult MAC_Datei_speichern(const QString& path, const MacroEditorData& data);
// 1 when the file exists and is longer than 10 bytes, else 0.
int MAC_Datei_vorhanden(const QString& path);

} // namespace kvl

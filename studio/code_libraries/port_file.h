#pragma once
#include "common/atomic_file.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace kvl {

// The port and library files of IR and RS-232 codes: records of 273 bytes, record 1
// the header, records 2.. the rows. The one codec of these files; the IR, RS-232 and
// response-table editors read and write them through here.

constexpr int kPortRecordSize = 273;
// The most a code-list import (IR or RS-232 text files) reads: a list of a table's 32,767
// rows, each a line far wider than a row; a longer file is refused unread.
constexpr qint64 kMaxImportBytes = 32 * 1024 * 1024;
inline const QByteArray kIrcTag = QByteArrayLiteral("IRC_");
inline const QByteArray kRscTag = QByteArrayLiteral("RSC_");

// One row (records 2..n). Kept as the bytes of the file so that a row is written back
// exactly as it was read; the name is CP1252.
struct Port_Zeile {
    static constexpr int kSize = kPortRecordSize;
    static constexpr int kNameWidth = 30;
    static constexpr int kDataWidth = 230;

    std::array<char, kNameWidth> Funktionsname{}; // all 0x00: the row is not occupied
    quint8 Index_Gruppe = 0;                      // IR: position in its Multi-IRC set; RS: group
    quint8 Menge_Nr = 0;                          // IR: size of the set; RS: number in the group
    quint8 Datenlaenge = 0;                       // 0: empty row; IR: the packet's length byte
    std::array<char, kDataWidth> Daten{};
    qint16 Zeiterfassung = 0; // hour meter: 0 none, 1 start, 2 stop
    qint16 Verzoegerung = 0;  // follow-on delay, tenths of a second
    std::array<char, 6> Reserve{};

    static Port_Zeile read(const QByteArray& record);
    QByteArray write() const;

    // A row as a delete leaves it: name 0x00, data 0x00 and blanks, blank reserve.
    static Port_Zeile emptied();
    // Name and data blank-padded, as a new code is stored.
    static Port_Zeile filled(const QString& name, const QByteArray& data);

    bool empty() const { return Datenlaenge == 0; }
    // Shown and counted: a name that is not 30 bytes 0x00 (a blank name counts).
    bool occupied() const;
    QString name() const; // all 30 characters (a NUL name gives "")
    void set_name(const QString& name);
    // Blank-padded to 230 bytes, cut when longer.
    void set_data(const QByteArray& bytes);
    // The bytes to send: the first Datenlaenge bytes, at most the 230 stored.
    QByteArray payload() const;

    bool operator==(const Port_Zeile&) const = default;
};

// The common part (bytes 0..230) of record 1. Texts as the window's boxes hold them.
struct Port_Header {
    static constexpr int kSize = 231;
    QString Hersteller;     // 30 at 0
    QString Fernbedienung;  // 30 at 33 (RS-232: protocol)
    QString Modell;         // 30 at 63
    QString Infotext;       // 80 at 93
    QString Ursprungsdaten; // 20 at 173, as stored (IR origin)
    qint16 Datensatzanzahl = 0;
    QByteArray Kennung; // 4 at 195
    QString Dateiname;  // 12 at 199
    QString Kategorie;  // 20 at 211

    // Texts trimmed on reading; on writing trimmed and cut (the origin as it is).
    static Port_Header read(const QByteArray& record);
    QByteArray write() const;
};

// Record 1 of an IR file: the common part and 42 blanks.
struct IRC_Header {
    static constexpr int kSize = kPortRecordSize;
    Port_Header port;
    static IRC_Header read(const QByteArray& record);
    QByteArray write() const;
};

// Record 1 of an RS-232 or TCP file: the common part, the serial-parameter code
// (four list positions and six bytes 0x00) and 32 blanks.
struct RSC_Header {
    static constexpr int kSize = kPortRecordSize;
    Port_Header port;
    QByteArray Schnittstellencode = QByteArray(10, '\0');
    static RSC_Header read(const QByteArray& record);
    QByteArray write() const;
};

// Serial parameters as positions in the RS-232 window's lists (0-based).
struct RsParameter {
    quint8 baud = 5;   // "300" .. "115200"; 5 = 9600
    quint8 parity = 0; // NONE ODD EVEN MARK SPACE
    quint8 stop = 0;   // 1, 2
    quint8 data = 1;   // 7, 8
    bool operator==(const RsParameter&) const = default;
};
QByteArray RS_Schnittstellenparameter_kodieren(const RsParameter& p);
RsParameter rs_parameter_from_code(const QByteArray& code);

// The texts of the header boxes a window saves.
struct PortHeaderTexts {
    QString Hersteller, Fernbedienung, Modell, Infotext, Kategorie;
    bool operator==(const PortHeaderTexts&) const = default;
};

// How the codes of an IR table came in: the kind code of the origin field.
enum class IrImportKind { None,     // entered, learned or edited here: "IRC"
                          Amx,      // ".IRL" import: "IRL"
                          Crestron, // ".IR" import: "IR"
                          IrTrans   // ".REM" entry: "REM"
};
QString ir_origin_code(IrImportKind kind);
// The origin written into an IR header: `label` when it is not blank, otherwise
// "dd.mm.yyyy" of `today`, a blank and the kind code.
QString ir_origin_text(const QString& label, IrImportKind kind, const QDate& today);

// Writes the bytes over the (trimmed) path at once; a failure leaves the old file and
// says why (no name, read-only, no folder, write error).
WriteResult write_whole_file(const QString& path, const QByteArray& bytes);

// Writes an IR file: header from the texts, origin as given, Datensatzanzahl the rows
// written; rows 1.. with data, in order (empty rows and index 0 are left out). The value is
// the number of rows written.
Result<int> IR_IRCDatei_speichern(const QString& path, const PortHeaderTexts& texts, const QString& origin,
                                  const std::vector<Port_Zeile>& rows);
// The same for an RS-232 file with its serial parameters (origin blank).
Result<int> RS_RSCDatei_speichern(const QString& path, const PortHeaderTexts& texts, const RsParameter& params,
                                  const std::vector<Port_Zeile>& rows);

// The bad-file message: "Datei: "<path>" ist fehlerhaft oder keine IRC-Datei !!" (545 / 396).
QString port_file_bad_text(const QString& path, const QByteArray& tag);

// An IR file read into a table of rows 0..array_size.
struct IrcFileContent {
    PortHeaderTexts texts;        // trimmed
    QString origin;               // the 20 characters of the origin field
    std::vector<Port_Zeile> rows; // index 0 unused; array_size + 1 entries
    int dropped = 0;              // rows of the file beyond array_size
};
// Fails when the file cannot be read or is no IR file ("<file>: " and the cause).
Result<IrcFileContent> IR_IRCDatei_laden(const QString& path, int array_size);
// The same into a table's own rows (their count stays; rows past the file are emptied);
// a bad file leaves them untouched. `rows` of the result stays empty.
Result<IrcFileContent> IR_IRCDatei_laden(const QString& path, std::vector<Port_Zeile>& rows);

// Row capacity of an RS-232 window reading a file of n rows with port limit p (0: none)
// into a window of s rows.
struct RscCapacity {
    bool renew = false; // the row array is made anew with indexes 0..last
    int last = 0;       // its last index (unchanged: s)
    int add_from = 0;   // table rows added, add_from..add_to (0: none)
    int add_to = 0;
    bool first_p_only = false; // only the first p rows of the file are read
};
RscCapacity rsc_capacity(int p, int s, int n);

struct RscFileContent {
    PortHeaderTexts texts;
    RsParameter params; // the stored positions (the window applies its own rules)
    qint16 Datensatzanzahl = 0;
    RscCapacity capacity;
    std::vector<Port_Zeile> rows; // rows[i] = record i + 1 (index 0 unused), the rows read up to the array's end
    int dropped = 0;              // rows read beyond the array
};
// `max_entries` = RSC_Max_Eintraege of the port, `array_size` = the window's rows. Fails when
// the file cannot be read or is no RS-232 file ("<file>: " and the cause).
Result<RscFileContent> RS_RSCDatei_laden(const QString& path, int max_entries, int array_size);

// The first free automatic library path: folder, maker and model (each trimmed, cut
// to 30, trimmed) joined by a blank and cleaned, " Ver_" n, extension (".irc"/".rsc");
// n from 0 to `limit`. nullopt when every number is taken. Names compare without case.
std::optional<QString> Bibliotheksname_bilden(const QString& folder, const QString& maker, const QString& model,
                                              const QString& extension, int limit);
// The name part of it ("<maker> <model>" cleaned) for messages.
QString library_base_name(const QString& maker, const QString& model);

} // namespace kvl

#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "studio/code_libraries/port_file.h"
#include "studio/response_eib/rin_table.h"

namespace kvl {

class DeviceLink;

// Byte positions of the response grid (columns 1..100; column 0 holds the titles).
constexpr int kResponseColumns = 100;

// What the editor does with a collected answer of the link.
struct ResponseBlock {
    enum Kind { Dropped, // not for this port, or no block: consumed, the grid keeps its content
                Empty,   // nothing between the markers: the grid keeps its content
                Shown }; // `bytes` replace the grid's content
    Kind kind = Dropped;
    QByteArray bytes; // at most 100
};
// The bytes between the first "BIDI-RESPONSE=" and the last "!!!" CR LF of an answer that
// names "[dev:port]". One byte is shown (ACK, NAK); bytes past the 100th are not.
ResponseBlock extract_response(const QByteArray& answer, qint16 dev, qint16 port);

// One grid column: the byte as two upper-case hex digits and as a character.
struct ResponseCell {
    QString hex;
    QString ascii;
    bool operator==(const ResponseCell&) const = default;
};
// Received bytes: every byte as it came (0x00 shows as the character with code 1, as the
// byte picker shows it).
QList<ResponseCell> response_cells(const QByteArray& bytes);
// Typed hex digits (manual entry): pair by pair (a last single digit alone), the character
// by HEX_to_ASC and trimmed; at most 100 columns.
QList<ResponseCell> manual_cells(const QString& hex);

// Hex pairs to characters: "20" a blank, "00" the character with code 1, a last single digit
// read alone; characters by CP1252.
QString HEX_to_ASC(const QString& hex);
// Every character as two upper-case hex digits (CP1252 codes), trimmed.
QString ASC_to_HEX(const QString& text);

// Teach-in: the grid columns marked from the press to the release column, at most five,
// left to right. nullopt when the selection would take in the title column 0.
struct TeachSelection {
    int start = 0;
    int end = 0;
};
std::optional<TeachSelection> teach_selection(int press_column, int release_column);

// The fields the teach-in fills for the level shown (1..3) and, on level 3, the kind of analysis
// 3 (code 0..6): each with its new text. `hex` is the marked bytes, `start` their first column.
std::vector<std::pair<RinField, QString>> teach_in(int level, int option3, const QString& hex, int start);

// The byte picker's field of each picker button HEX_ASC_Tabelle(0..6).
RinField picker_field(int button);
// A picker result for a field: the 2-digit end-byte field takes the first byte only.
QString picker_text_for(const RinField& field, const QString& result);

// Byte picker entries: "00  NUL" .. "1F  US", then "20   " .. "FF  ÿ".
QString hex_asc_entry(int value);
// The picker's two texts; a pick adds one byte while the hex text holds at most 9 digits.
struct PickerTexts {
    QString hex;
    QString ascii;
};
bool picker_add(PickerTexts& t, int value);

// The send list: the rows of an RS-232 code file and its own copy of the header.
struct SendFile {
    QString path;
    PortHeaderTexts texts;
    RsParameter params;
    std::vector<Port_Zeile> rows; // in file order
    QStringList names;            // function names, trimmed
};
// A failure when the file is not an RS-232 code file (or cannot be read).
Result<SendFile> RSC_Sendedatei_laden(const QString& path);
// "SENDSTRING[dev:port] B=b D=d P=p S=s"<hex>"" CR LF for a row's data, with the serial
// parameters of the send file. "" when the row has no data.
QByteArray rs_send_line(const Port_Zeile& row, const RsParameter& params, qint16 dev, qint16 port);

// The monitor lines of the editor.
inline const QByteArray kMonitorOn = QByteArrayLiteral("BIDIMONITORON\r\n");
inline const QByteArray kMonitorOff = QByteArrayLiteral("BIDIMONITOROFF\r\n");

// Marks the response editor open on the link for its lifetime: the link hands the editor only
// its monitor markers and response blocks.
class ResponseEditorOpen {
public:
    explicit ResponseEditorOpen(DeviceLink* link);
    ~ResponseEditorOpen();
    ResponseEditorOpen(const ResponseEditorOpen&) = delete;
    ResponseEditorOpen& operator=(const ResponseEditorOpen&) = delete;

private:
    DeviceLink* link_;
    bool was_open_ = false;
};

} // namespace kvl

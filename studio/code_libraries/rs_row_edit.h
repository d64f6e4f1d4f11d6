#pragma once
#include <QString>

#include "studio/code_libraries/port_file.h"

namespace kvl {

// The RS row editor's fields for one row and what "ok" writes back.
struct RsEditValues {
    QString name;          // trimmed
    QString hex;           // two upper-case digits per data byte
    int zeiterfassung = 0; // 0 "-", 1 "Start", 2 "Stop"
    int delay = 0;         // tenths of a second
    int group = 0;         // Index_Gruppe
    int number = 0;        // Menge_Nr
};

// Most bytes a row holds, and the hex digits the field takes by typing.
constexpr int kRsMaxBytes = Port_Zeile::kDataWidth;
constexpr int kRsMaxTypedDigits = 2 * kRsMaxBytes;

RsEditValues rs_edit_values(const Port_Zeile& row);
// Name (cut to 30), hour meter, delay, data (the hex digits as bytes, blank-padded),
// length byte (digits / 2), group and number into the row. The caller has checked
// the values (rs_edit_check).
void rs_edit_write_back(Port_Zeile& row, const RsEditValues& values);

// What "ok" refuses: a blank name (344), an odd number of hex digits (345), more
// data bytes than a row holds.
enum class RsEditError { None,
                         NoName,
                         OddDigits,
                         TooManyBytes };
RsEditError rs_edit_check(const RsEditValues& values);

// The hex field's filter: 0-9 and A-F stay, a-f become A-F, others are dropped.
// `last_change` is the position (from 1) of the last character replaced or dropped,
// 0 when none was.
struct RsHexFilter {
    QString text;
    int last_change = 0;
};
RsHexFilter rs_hex_filter(const QString& typed);
// A count of digits or a caret position in bytes: digits / 2 in number formatting
// without the leading blank ("3", "2.5", ".5").
QString rs_hex_bytes_text(int digits);
// "Asc zu Hex": the hex digits of the characters (CP1252 codes) put in at the caret.
QString rs_hex_insert(const QString& hex, int caret, const QString& ascii);

} // namespace kvl

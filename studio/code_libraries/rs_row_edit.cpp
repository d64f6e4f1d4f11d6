/*
 * Moves one table row into editable values and back, and supports the hex field while it is
 * edited. The values are read from a row, changed by typing or by inserting characters, checked,
 * and only then written back. The write-back limits numbers and lengths itself but reports
 * nothing, so the check has to come first.
 */
#include "studio/code_libraries/rs_row_edit.h"

#include "common/cp1252.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

namespace kvl {

RsEditValues rs_edit_values(const Port_Zeile& row)
{
    RsEditValues v;
    v.name = trim_blanks(row.name());
    v.hex = Ascii_to_HexString(row.payload());
    v.zeiterfassung = row.Zeiterfassung;
    v.delay = row.Verzoegerung;
    v.group = row.Index_Gruppe;
    v.number = row.Menge_Nr;
    return v;
}

void rs_edit_write_back(Port_Zeile& row, const RsEditValues& v)
{
    row.set_name(trim_blanks(v.name).left(Port_Zeile::kNameWidth));
    row.Zeiterfassung = qint16(v.zeiterfassung);
    // Out-of-range numbers are pulled to the nearest limit rather than wrapped by the narrowing
    // cast: a group of 300 is stored as 255.
    row.Verzoegerung = qint16(qBound(0, v.delay, 32767));
    row.set_data(HexString_to_Ascii(v.hex).left(kRsMaxBytes));
    row.Datenlaenge = quint8(qMin(int(v.hex.size() / 2), kRsMaxBytes));
    row.Index_Gruppe = quint8(qBound(0, v.group, 255));
    row.Menge_Nr = quint8(qBound(0, v.number, 255));
}

// Returns the first failure in the order name, odd digits, length. It counts characters only and
// relies on the filter for their being hex digits.
RsEditError rs_edit_check(const RsEditValues& v)
{
    if (trim_blanks(v.name).isEmpty()) return RsEditError::NoName;
    if (v.hex.size() % 2 != 0) return RsEditError::OddDigits;
    if (v.hex.size() / 2 > kRsMaxBytes) return RsEditError::TooManyBytes;
    return RsEditError::None;
}

RsHexFilter rs_hex_filter(const QString& typed)
{
    // "1aG2" gives "1A2" with last_change 3, the place of the dropped G.
    RsHexFilter out;
    out.text.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const char16_t c = typed[i].unicode();
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
            out.text += QChar(c);
        } else if (c >= 'a' && c <= 'f') {
            out.text += QChar(char16_t(c - 'a' + 'A'));
            out.last_change = int(i) + 1;
        } else {
            out.last_change = int(i) + 1;
        }
    }
    return out;
}

QString rs_hex_bytes_text(int digits)
{
    return number_text(digits / 2.0);
}

QString rs_hex_insert(const QString& hex, int caret, const QString& ascii)
{
    // The caret counts digits, not bytes: "Z" (5A) put into "4142" at 2 gives "415A42", at 1 it
    // gives "45A142". The length is not limited here; rs_edit_check catches an overlong result.
    const int c = qBound(0, caret, int(hex.size()));
    return hex.left(c) + Ascii_to_HexString(ascii) + hex.mid(c);
}

} // namespace kvl

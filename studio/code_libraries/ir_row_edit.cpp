/*
 * Moves the editable values of an IR row between its stored packet bytes and the editor's plain
 * fields. ir_edit_values reads them out, and ir_edit_write_back puts them back while keeping the
 * packet checksum in step. Both go through has_byte, so a short or cut packet reads as 0 and is
 * not written beyond its end.
 */
#include "studio/code_libraries/ir_row_edit.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/vb_number.h"
#include "studio/code_libraries/ir_packet.h"

namespace kvl {

namespace {

constexpr int kCarrierByte = 8;
constexpr int kModeByte = 9;
constexpr int kRepeatByte = 43;

// The stored byte at a packet position (from 1) when the packet reaches it.
bool has_byte(const Port_Zeile& row, int position)
{
    // Both limits are needed, as Datenlaenge can exceed the bytes a row stores.
    return position <= row.Datenlaenge && position <= Port_Zeile::kDataWidth;
}

int stored_byte(const Port_Zeile& row, int position)
{
    return has_byte(row, position) ? quint8(row.Daten[size_t(position - 1)]) : 0;
}

} // namespace

IrEditValues ir_edit_values(const Port_Zeile& row)
{
    IrEditValues v;
    v.name = trim_blanks(row.name());
    v.frequenz = stored_byte(row, kCarrierByte);
    v.repeats = stored_byte(row, kRepeatByte);
    v.zeiterfassung = row.Zeiterfassung;
    v.delay = row.Verzoegerung;
    return v;
}

bool ir_edit_has_timings(const Port_Zeile& row)
{
    // A packet too short to have a mode byte reads as 0 and so counts as having timings.
    return stored_byte(row, kModeByte) < 16;
}

int ir_clamp_carrier(int value, const IrCarrierLimits& limits)
{
    // Tested first because the "none" value may lie outside the range: with 0, 30 and 56, 0 stays
    // 0, 20 becomes 30 and 60 becomes 56.
    if (value == limits.none) return value;
    if (value < limits.min) return limits.min;
    if (value > limits.max) return limits.max;
    return value;
}

QString ir_carrier_range_text(const IrCarrierLimits& limits)
{
    return QLatin1Char('(') + text(469, QStringLiteral("Bereich")) + QStringLiteral("= ") + number_format(limits.none) +
           QStringLiteral(" ;") + number_format(limits.min) + QStringLiteral(" - ") + number_format(limits.max) +
           QStringLiteral(" KHz)");
}

void ir_edit_write_back(Port_Zeile& row, const IrEditValues& v, const IrCarrierLimits& limits)
{
    row.set_name(v.name);
    int delta = 0;
    auto put = [&](int position, int value) {
        if (!has_byte(row, position)) return;
        const int old = quint8(row.Daten[size_t(position - 1)]);
        const int now = value & 0xFF;
        row.Daten[size_t(position - 1)] = char(now);
        delta += now - old;
    };
    put(kCarrierByte, ir_clamp_carrier(v.frequenz, limits));
    if (ir_edit_has_timings(row)) put(kRepeatByte, v.repeats);
    // Adding the difference avoids summing bytes the row no longer holds: carrier 38 to 56 gives
    // delta 18, so a checksum of 250 becomes 268 & 0xFF = 12.
    if (has_byte(row, 2)) row.Daten[1] = char((quint8(row.Daten[1]) + delta) & 0xFF);
    row.Zeiterfassung = qint16(v.zeiterfassung);
    row.Verzoegerung = qint16(v.delay);
}

} // namespace kvl

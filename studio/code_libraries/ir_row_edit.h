#pragma once
#include <QString>

#include "studio/code_libraries/port_file.h"

namespace kvl {

// What the IR row editor shows and writes back of a row.
struct IrEditValues {
    QString name;          // trimmed
    int frequenz = 0;      // packet byte 8, kHz
    int repeats = 0;       // packet byte 43 (modes below 16)
    int zeiterfassung = 0; // 0 "-", 1 "Start", 2 "Stop"
    int delay = 0;         // tenths of a second
};

// Carrier bounds of the settings (IRTrans_none/min/max_Frequenz).
struct IrCarrierLimits {
    int none = 0;
    int min = 0;
    int max = 0;
};

IrEditValues ir_edit_values(const Port_Zeile& row);
// Packet byte 9 below 16: the packet has repeats and timing pairs to show.
bool ir_edit_has_timings(const Port_Zeile& row);

// A carrier as the editor takes it: the "none" value stays, others are bounded by min and max.
int ir_clamp_carrier(int value, const IrCarrierLimits& limits);
// "(Bereich=  0 ; 30 -  56 KHz)".
QString ir_carrier_range_text(const IrCarrierLimits& limits);

// Writes name, carrier (clamped), repeats (modes below 16), hour meter and delay into the
// row. The checksum takes the change of bytes 8 and 43, so a packet stored cut to 230
// bytes keeps a right sum; bytes past the packet's length are not touched.
void ir_edit_write_back(Port_Zeile& row, const IrEditValues& values, const IrCarrierLimits& limits);

} // namespace kvl

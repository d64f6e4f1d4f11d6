#pragma once
#include <QByteArray>
#include <QString>

#include "studio/code_libraries/ir_packet.h"

namespace kvl {

// Pronto raw codes: words of four hex digits separated by single blanks: "0000", the
// carrier period N in units of 0.241246 µs, the once and repeat pair counts, then the
// burst pairs (on, off) in carrier periods.

// The entry field's filter: CR, LF, blank, 0-9 and A-F; a-f become upper case.
QString ccf_filtered(const QString& text);

// Outcome of an evaluation.
struct CcfResult {
    int row = 0;     // the row when accepted, 0 when refused
    int message = 0; // 1..5: the refusal's message; 6: the code cannot be stored (see errors)
    IrPairResult pair_error = IrPairResult::Ok;
    IrPacketError packet_error = IrPacketError::None;
    IRC_Codesatz code; // as far as the evaluation got
    QByteArray packet; // the packet to store when accepted
};

// Evaluates a Pronto raw text for `row`. `name` and `repeats` are the dialog's fields,
// `max_frequenz` the highest carrier (IRTrans_max_Frequenz). Count and burst words are
// read unsigned; a frequency word from 8000 hex is refused like a carrier too high.
CcfResult IR_CCFDaten_auswerten(const QString& text, int row, const QString& name, const QString& repeats,
                                qint16 max_frequenz);

// The text of a refusal (language texts 479 .. 486) and its title "CCF-Data" (480).
QString ccf_message_text(const CcfResult& r);
QString ccf_message_title();

} // namespace kvl

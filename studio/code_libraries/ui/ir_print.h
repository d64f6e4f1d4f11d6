#pragma once
#include <QImage>

#include "common/settings_records.h"
#include "studio/code_libraries/ir_table.h"

class QWidget;

namespace kvl {

// The print-out of an IR table: title (with the port when port >= 1), maker, model with
// the page, info text, and one numbered line per occupied row (name, delay, hour meter).
// The logo is left out on a monochrome printer. False when the printer failed (message
// 928 shown).
bool IR_IRCDaten_drucken(const Druck_Einstellungen& settings, int port, const IrTable& table, const QImage& logo,
                         QWidget* parent);

// The logo of the IR window's print-out (5 x 15 mm).
QImage ir_print_logo();

} // namespace kvl

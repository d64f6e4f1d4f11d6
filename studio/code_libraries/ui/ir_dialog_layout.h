#pragma once

class QLabel;
class QWidget;

namespace kvl {

// The dialogs an IR window opens centre themselves horizontally over it and put their
// middle `twips_below` below its middle.
void place_below_ir_window(QWidget* dialog, const QWidget* ir_window, int twips_below);

// A sunken label that shows a value (row number, packet bytes).
QLabel* sunken_value_label(QWidget* parent, int min_width_px = 40);

} // namespace kvl

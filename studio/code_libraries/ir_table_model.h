#pragma once
#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/library_table_model.h"

namespace kvl {

// The text of column 1..4 of an IR table row: name (30 characters), "i von m",
// hour meter ("-", "Start", "Stop") and the delay in number formatting; "" for a
// row that is not occupied.
QString ir_cell_text(const Port_Zeile& row, int column);

// The grid of an IR window: the table's rows 1..IRC_Array_Size.
class IrTableModel : public LibraryTableModel {
    Q_OBJECT
public:
    explicit IrTableModel(IrTable& table, QObject* parent = nullptr);

    IrTable& table() { return table_; }

protected:
    QString cell_text(const Port_Zeile& row, int column) const override { return ir_cell_text(row, column); }

private:
    IrTable& table_;
};

} // namespace kvl

#pragma once
#include "studio/code_libraries/library_table_model.h"
#include "studio/code_libraries/rs_table.h"

namespace kvl {

// The grid of an RS window: its data rows (RsTable::grid_rows) over the table's rows;
// a redisplay adds the grid rows the table has beyond them.
class RsTableModel : public LibraryTableModel {
    Q_OBJECT
public:
    explicit RsTableModel(RsTable& table, QObject* parent = nullptr);

    RsTable& table() { return table_; }

protected:
    QString cell_text(const Port_Zeile& row, int column) const override { return rs_cell_text(row, column); }
    int refresh_table() override { return table_.redisplay(); }
    int grid_rows() const override { return table_.grid_rows(); }

private:
    RsTable& table_;
};

} // namespace kvl

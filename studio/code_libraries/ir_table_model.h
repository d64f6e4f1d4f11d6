#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "studio/code_libraries/ir_table.h"

namespace kvl {

// The text of column 1..4 of an IR table row: name (30 characters), "i von m",
// hour meter ("-", "Start", "Stop") and the delay in number formatting; "" for a
// row that is not occupied.
QString ir_cell_text(const Port_Zeile& row, int column);

// The grid of an IR window over its table: column 0 the row number, columns 1..4
// the row texts. Rows are the table's rows 1..IRC_Array_Size.
class IrTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit IrTableModel(IrTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column headings, two lines each.
    void set_headings(const QStringList& headings);
    // After a change of rows: the table's refresh and the grid shows the rows anew.
    int refresh();
    // After the rows were replaced as a whole (a file read).
    void reload();

    // Table row of a model row and back (row r is model row r - 1).
    static int table_row(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex index_of(int table_row, int column = 1) const { return index(table_row - 1, column); }

    IrTable& table() { return table_; }

private:
    IrTable& table_;
    QStringList headings_;
};

} // namespace kvl

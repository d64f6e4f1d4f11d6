#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "studio/code_libraries/library_table.h"

namespace kvl {

// The grid of a library window over its table: column 0 the row number, columns 1..4
// the row texts (cell_text). Model row k shows table row k + 1.
class LibraryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LibraryTableModel(LibraryTable& table, const QStringList& headings, QObject* parent = nullptr);

    // The grid's data rows; the table's rows by default.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column headings, two lines each.
    void set_headings(const QStringList& headings);
    // After a change of rows: the table's refresh and the grid shows the rows anew.
    int refresh();
    // After the rows were replaced or added as a whole (a file read, an extension).
    void reload();

    // Table row of a model row and back (row r is model row r - 1).
    static int table_row(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex index_of(int table_row, int column = 1) const { return index(table_row - 1, column); }

protected:
    // Text of column 1..4 of a table row.
    virtual QString cell_text(const Port_Zeile& row, int column) const = 0;
    // The table's own refresh (LibraryTable::refresh by default).
    virtual int refresh_table() { return table_.refresh(); }
    virtual int grid_rows() const { return table_.last_row(); }

private:
    LibraryTable& table_;
    QStringList headings_;
};

} // namespace kvl

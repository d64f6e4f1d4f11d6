#pragma once
#include <QAbstractTableModel>
#include <QImage>
#include <QStringList>

#include "studio/response_eib/rin_table.h"

namespace kvl {

// The two markers of column 2 (EIB_Typ_Pic): 0 a row on its own, 1 analysis goes on with the next row.
QImage rin_marker_picture(int index);

// The grid of a response-table editor over its table: column 0 the row number, columns 1..24
// the row cells (column 2 the marker). Rows are the table's rows 1..limit.
class RinTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RinTableModel(RinTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column titles 0..24 (language texts applied by the window).
    void set_headings(const QStringList& headings);
    const QStringList& headings() const { return headings_; }
    // Rows r1..r2 changed (take-over, delete, move).
    void rows_changed(int first, int last);
    // Every row replaced (a file read, "Neu").
    void reload();

    static int table_row(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex index_of(int table_row, int column = 1) const { return index(table_row - 1, column); }

    RinTable& table() { return table_; }

private:
    RinTable& table_;
    QStringList headings_;
    QImage markers_[2];
};

} // namespace kvl

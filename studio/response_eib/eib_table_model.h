#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "studio/response_eib/eib_table.h"

namespace kvl {

// The grid of the EIB editor over its table: column 0 the row number, columns 1..7 the cells;
// rows are the table's rows 1..250.
class EibTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EibTableModel(EibTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void set_headings(const QStringList& headings);
    void rows_changed(int first, int last);
    void reload();
    QModelIndex index_of(int table_row, int column = 1) const { return index(table_row - 1, column); }

private:
    EibTable& table_;
    QStringList headings_;
};

} // namespace kvl

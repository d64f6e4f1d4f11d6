/*
 * Presents a LibraryTable to Qt views as a flat grid of five columns. Apart from the headings
 * nothing is cached: each cell is computed from the table on request, so views learn of changed
 * rows through refresh() or reload(). By default the first also recounts the table and marks it
 * changed; the second does neither.
 */
#include "studio/code_libraries/library_table_model.h"

#include <QColor>

namespace kvl {

LibraryTableModel::LibraryTableModel(LibraryTable& table, const QStringList& headings, QObject* parent)
    : QAbstractTableModel(parent), table_(table), headings_(headings)
{
}

int LibraryTableModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children, so a valid parent must report none.
    return parent.isValid() ? 0 : grid_rows();
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int r = table_row(index);
    if (role == Qt::DisplayRole) {
        if (index.column() == 0) return QString::number(r);
        // Grid rows past the table's last row stay empty.
        return table_.in_table(r) ? cell_text(table_.row(r), index.column()) : QString();
    }
    if (role == Qt::BackgroundRole && index.column() == 0) return QColor(224, 224, 224);
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headings_.size())
        return headings_[section];
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void LibraryTableModel::set_headings(const QStringList& headings)
{
    headings_ = headings;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Counts are taken on both sides of refresh_table() because an override may lengthen the table;
// growth from 10 to 12 rows announces 10..11.
int LibraryTableModel::refresh()
{
    const int before = rowCount();
    const int n = refresh_table();
    const int after = rowCount();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        endInsertRows();
    }
    // Only the texts can differ; colour and alignment depend on the column alone.
    if (after > 0) Q_EMIT dataChanged(index(0, 0), index(after - 1, 4), {Qt::DisplayRole});
    return n;
}

void LibraryTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

} // namespace kvl

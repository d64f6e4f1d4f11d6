/*
 * Shows an EibTable as a Qt grid. The model holds a reference to the table, which must outlive it,
 * and keeps nothing but the headings itself, so data() reads the cells live. Code that changes the
 * table has to call rows_changed() or reload() afterwards, or the views go on showing the old
 * cells.
 */
#include "studio/response_eib/eib_table_model.h"

#include <QColor>

namespace kvl {

EibTableModel::EibTableModel(EibTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    for (int c = 0; c <= kEibCells; ++c)
        headings_ << QString();
}

int EibTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : kEibRows;
}

int EibTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kEibCells + 1;
}

QVariant EibTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Model rows count from 0 and table rows from 1, so index row 0 reads table row 1.
    const int r = index.row() + 1;
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return c == 0 ? QString::number(r) : table_.row(r)[c];
    case Qt::TextAlignmentRole:
        return int((c == 6 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (c == 0)
            return QColor(0xe0, 0xe0, 0xe0);
        return {};
    default: return {};
    }
}

QVariant EibTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > kEibCells)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return headings_.value(section);
    if (role == Qt::TextAlignmentRole)
        return int((section == 0 || section == 3 || section == 6 ? Qt::AlignHCenter : Qt::AlignLeft) |
                   Qt::AlignBottom);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void EibTableModel::set_headings(const QStringList& headings)
{
    headings_ = headings;
    // A short list is padded to kEibCells + 1 entries, counting column 0.
    while (headings_.size() <= kEibCells)
        headings_ << QString();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kEibCells);
}

void EibTableModel::rows_changed(int first, int last)
{
    first = qBound(1, qMin(first, last), kEibRows);
    last = qBound(1, qMax(first, last), kEibRows);
    Q_EMIT dataChanged(index_of(first, 0), index_of(last, kEibCells));
}

void EibTableModel::reload()
{
    // The empty reset makes the views read everything again; they also lose their selection.
    beginResetModel();
    endResetModel();
}

} // namespace kvl

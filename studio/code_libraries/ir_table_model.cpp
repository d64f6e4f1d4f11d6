#include "studio/code_libraries/ir_table_model.h"

#include "common/vb_number.h"

#include <QColor>

namespace kvl {

QString ir_cell_text(const Port_Zeile& row, int column)
{
    if (column == 2 && row.occupied())
        return QChar(char16_t(48 + row.Index_Gruppe)) + QStringLiteral(" von ") + QChar(char16_t(48 + row.Menge_Nr));
    return library_cell_text(row, column);
}

IrTableModel::IrTableModel(IrTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    headings_ = {QStringLiteral("\nNr:"), QStringLiteral("\nFunktions-Name:"), QStringLiteral("Multi-IRC\nIndex/Menge"),
                 QStringLiteral("Betriebsstunden\n-Zeiterfassung"),
                 QStringLiteral("Folgekommando-\nVerzögerung in 1/10 Sek.")};
}

int IrTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.array_size();
}

int IrTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant IrTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int r = table_row(index);
    if (role == Qt::DisplayRole) {
        if (index.column() == 0) return QString::number(r);
        return ir_cell_text(table_.row(r), index.column());
    }
    if (role == Qt::BackgroundRole && index.column() == 0) return QColor(224, 224, 224);
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

QVariant IrTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headings_.size())
        return headings_[section];
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void IrTableModel::set_headings(const QStringList& headings)
{
    headings_ = headings;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int IrTableModel::refresh()
{
    const int n = table_.refresh();
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 4), {Qt::DisplayRole});
    return n;
}

void IrTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

} // namespace kvl

/*
 * Presents a response table held elsewhere as a Qt grid; the model keeps a reference and copies no
 * rows, so data() always reads the current cells. The table sends no signals of its own, so code
 * that changes it must call rows_changed or reload afterwards, or views may keep showing old
 * content. Table rows count from 1 and model rows from 0; table_row and index_of convert between
 * them.
 */
#include "studio/response_eib/rin_table_model.h"

#include <QPainter>
#include <QPainterPath>

namespace kvl {

QImage rin_marker_picture(int index)
{
    QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 1) {
        // An arrow down: the analysis goes on with the next row.
        QPainterPath arrow;
        arrow.moveTo(3, 1);
        arrow.lineTo(9, 1);
        arrow.lineTo(9, 6);
        arrow.lineTo(11.5, 6);
        arrow.lineTo(6, 11.5);
        arrow.lineTo(0.5, 6);
        arrow.lineTo(3, 6);
        arrow.closeSubpath();
        p.fillPath(arrow, QColor(0x00, 0x80, 0x00));
    } else {
        p.setBrush(QColor(0x80, 0x80, 0x80));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(3, 3, 6, 6));
    }
    return img;
}

// The table must outlive the model. Both pictures are drawn once here, as data() hands them out on
// each repaint.
RinTableModel::RinTableModel(RinTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    markers_[0] = rin_marker_picture(0);
    markers_[1] = rin_marker_picture(1);
    for (int c = 0; c <= kRinColumns; ++c)
        headings_ << QString();
}

int RinTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : table_.limit();
}

int RinTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kRinColumns + 1;
}

QVariant RinTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = table_row(index);
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (c == 0)
            return QString::number(r);
        // The marker column answers with an empty text, leaving only its picture visible.
        if (c == 2)
            return QString();
        return table_.row(r)[c];
    case Qt::DecorationRole:
        if (c == 2) {
            const RinMarker m = table_.row(r).marker;
            // A marker other than None and NextRow gets the dot, picture 0.
            if (m != RinMarker::None)
                return markers_[m == RinMarker::NextRow ? 1 : 0];
        }
        return {};
    case Qt::TextAlignmentRole:
        if (c == 0)
            return int(Qt::AlignLeft | Qt::AlignBottom);
        if (c == 2)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignTop);
    case Qt::BackgroundRole:
        if (c == 0)
            return QColor(0xe0, 0xe0, 0xe0);
        return {};
    default: return {};
    }
}

QVariant RinTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > kRinColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return headings_.value(section);
    if (role == Qt::TextAlignmentRole) {
        if (section == 2)
            return int(Qt::AlignCenter);
        if (section <= 3)
            return int(Qt::AlignLeft | Qt::AlignBottom);
        return int(Qt::AlignLeft | Qt::AlignTop);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RinTableModel::set_headings(const QStringList& headings)
{
    headings_ = headings;
    // A short list is padded so that columns 0..kRinColumns each have an entry.
    while (headings_.size() <= kRinColumns)
        headings_ << QString();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kRinColumns);
}

void RinTableModel::rows_changed(int first, int last)
{
    // With a limit of 0 the qBound calls below would get a maximum under their minimum.
    if (rowCount() == 0)
        return;
    first = qBound(1, first, table_.limit());
    last = qBound(1, last, table_.limit());
    // The ends may come in either order: with limit 10, (11, 3) is clamped to (10, 3) and reported
    // as model rows 2..9.
    Q_EMIT dataChanged(index_of(qMin(first, last), 0), index_of(qMax(first, last), kRinColumns));
}

void RinTableModel::reload()
{
    // The table already holds its new rows; the reset makes views read everything again and drops
    // their old indexes.
    beginResetModel();
    endResetModel();
}

} // namespace kvl

#include "transfer/ui/ftp_pane_grid.h"

#include "common/language.h"
#include "common/vb_number.h"
#include "transfer/ui/ftp_icons.h"

#include <QHeaderView>
#include <QScrollBar>

namespace kvl {

FtpPaneGrid::FtpPaneGrid(FtpPaneModel& model, QWidget* parent)
    : QTableWidget(0, 6, parent), model_(model)
{
    setHorizontalHeaderLabels({QStringLiteral("^"), text(161, QStringLiteral("Name")),
                               text(963, QStringLiteral("Datum/Uhrzeit")), text(793, QStringLiteral("Größe")),
                               text(8, QStringLiteral("Info")), QStringLiteral(".")});
    horizontalHeaderItem(4)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeaderItem(5)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(twips_to_pixels(250));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(0);
    setColumnHidden(4, true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(true);
    setIconSize(QSize(16, 16));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(&model_, &FtpPaneModel::rows_reset, this, &FtpPaneGrid::rebuild);
    connect(&model_, &FtpPaneModel::mark_changed, this, &FtpPaneGrid::paint_row);
    rebuild();
}

void FtpPaneGrid::rebuild()
{
    setUpdatesEnabled(false);
    const int n = model_.row_count();
    setRowCount(n);
    QFont small = font();
    small.setPointSize(9);
    QFont bold = font();
    bold.setBold(true);
    for (int r = 1; r <= n; ++r) {
        const FtpPaneRow& p = model_.row(r);
        auto* pic = new QTableWidgetItem;
        if (p.icon) pic->setIcon(ftp_file_icon(*p.icon));
        setItem(r - 1, 0, pic);
        const QString cells[5] = {p.name, p.date, p.size, p.info, p.type};
        for (int c = 1; c <= 5; ++c) {
            auto* it = new QTableWidgetItem(cells[c - 1]);
            it->setTextAlignment((c == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (c == 1 && p.bold) it->setFont(bold);
            if (c == 1 && p.small) it->setFont(small);
            setItem(r - 1, c, it);
        }
        paint_row(r);
    }
    setUpdatesEnabled(true);
}

void FtpPaneGrid::paint_row(int r)
{
    const bool marked = model_.is_marked(r);
    const QPalette& pal = palette();
    const QBrush back = marked ? pal.brush(QPalette::Highlight) : pal.brush(QPalette::Base);
    const QBrush fore = marked ? pal.brush(QPalette::Base) : pal.brush(QPalette::WindowText);
    for (int c = 1; c <= 5; ++c) {
        if (QTableWidgetItem* it = item(r - 1, c)) {
            it->setBackground(back);
            it->setForeground(fore);
        }
    }
}

int FtpPaneGrid::pane_row_at(const QPoint& viewport_pos) const
{
    const int r = rowAt(viewport_pos.y());
    return r < 0 ? 0 : r + 1;
}

QString FtpPaneGrid::cell(int r, int column) const
{
    const QTableWidgetItem* it = item(r - 1, column);
    return it ? it->text() : QString();
}

bool FtpPaneGrid::shows_marked(int r) const
{
    const QTableWidgetItem* it = item(r - 1, 1);
    return it && it->background() == palette().brush(QPalette::Highlight);
}

std::array<int, 6> FtpPaneGrid::column_twips() const
{
    std::array<int, 6> w{};
    for (int c = 0; c < 6; ++c) w[c] = int(pixels_to_twips(columnWidth(c)));
    return w;
}

void FtpPaneGrid::set_column_twips(const std::array<int, 6>& widths)
{
    for (int c = 0; c < 6; ++c)
        if (c != 4) setColumnWidth(c, twips_to_pixels(widths[c]));
}

void FtpPaneGrid::scroll_to_row(int r)
{
    if (r >= 1 && r <= rowCount()) verticalScrollBar()->setValue(r - 1);
}

int FtpPaneGrid::first_visible_row() const
{
    return rowAt(0) + 1;
}

} // namespace kvl

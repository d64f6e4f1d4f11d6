/*
 * Presents a pane model's rows through a Qt table view and shares the viewport width among its
 * columns. The pane model numbers rows from 1 and Qt from 0, so the table adapter and the grid's
 * public methods convert between the two. Signals of the pane model drive resets and repaints,
 * while the view pulls texts, fonts and colours from the adapter as it paints. The widths given or
 * dragged are kept in twips apart from the pixel widths in effect, and a guard flag tells the
 * grid's own resizing from the user's.
 */
#include "transfer/ui/ftp_pane_grid.h"

#include "common/language.h"
#include "common/vb_number.h"
#include "transfer/ui/ftp_icons.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <QTimer>

namespace kvl {

namespace {

constexpr int kColumns = 6;

} // namespace

FtpPaneTable::FtpPaneTable(FtpPaneModel& model, const QFont& font, const QPalette& palette, QObject* parent)
    : QAbstractTableModel(parent), model_(model), bold_(font), small_(font), palette_(palette)
{
    bold_.setBold(true);
    small_.setPointSize(9);
    // Qt needs the begin call before the rows change and the end call after, so the model has to
    // emit these two signals as a pair around the change.
    connect(&model_, &FtpPaneModel::rows_about_to_reset, this, [this] { beginResetModel(); });
    connect(&model_, &FtpPaneModel::rows_reset, this, [this] { endResetModel(); });
    // A mark affects only the colours of columns 1 to 5, so just those cells are repainted; pane
    // row 3 is Qt row 2.
    connect(&model_, &FtpPaneModel::mark_changed, this,
            [this](int r) { Q_EMIT dataChanged(index(r - 1, 1), index(r - 1, kColumns - 1)); });
}

int FtpPaneTable::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : model_.row_count();
}

int FtpPaneTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant FtpPaneTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int r = index.row() + 1;
    const int c = index.column();
    const FtpPaneRow& p = model_.row(r);
    switch (role) {
    case Qt::DisplayRole:
        switch (c) {
        case 1: return p.name;
        case 2: return p.date;
        case 3: return p.size;
        case 4: return p.info;
        case 5: return p.type;
        default: return {};
        }
    case Qt::DecorationRole:
        if (c == 0 && p.icon) return ftp_file_icon(*p.icon, !p.link_target.isEmpty());
        return {};
    case Qt::ToolTipRole:
        if (c <= 1 && !p.link_target.isEmpty())
            return QStringLiteral("symbolischer Verweis auf ") + QDir::toNativeSeparators(p.link_target);
        return {};
    case Qt::TextAlignmentRole:
        if (c == 0) return {};
        return int((c == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole:
        // Small wins over bold when a row has both flags; cells outside the name column keep the
        // view's own font.
        if (c == 1 && p.small) return small_;
        if (c == 1 && p.bold) return bold_;
        return {};
    case Qt::BackgroundRole:
        // The picture column returns no colour, so it looks the same in marked and unmarked rows.
        if (c == 0) return {};
        return model_.is_marked(r) ? palette_.brush(QPalette::Highlight) : palette_.brush(QPalette::Base);
    case Qt::ForegroundRole:
        if (c == 0) return {};
        return model_.is_marked(r) ? palette_.brush(QPalette::Base) : palette_.brush(QPalette::WindowText);
    default: return {};
    }
}

QVariant FtpPaneTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (section) {
        case 0: return QStringLiteral("^");
        case 1: return text(161, QStringLiteral("Name"));
        case 2: return text(963, QStringLiteral("Datum/Uhrzeit"));
        case 3: return text(793, QStringLiteral("Größe"));
        case 4: return text(8, QStringLiteral("Info"));
        default: return QStringLiteral(".");
        }
    case Qt::TextAlignmentRole:
        if (section >= 4) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // The value -1 matches no section, because negative sections were turned away above.
        if (section == highlighted_) return palette_.brush(QPalette::Highlight);
        return {};
    default: return {};
    }
}

void FtpPaneTable::set_highlighted_header(int column)
{
    // The column that loses the highlight is announced as well, or it could stay coloured until
    // something else repaints it. Going from 2 to -1 announces column 2 only.
    const int old = highlighted_;
    highlighted_ = column;
    if (old >= 0) Q_EMIT headerDataChanged(Qt::Horizontal, old, old);
    if (column >= 0) Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

FtpPaneGrid::FtpPaneGrid(FtpPaneModel& model, QWidget* parent)
    : QTableView(parent), model_(model), table_(new FtpPaneTable(model, font(), palette(), this))
{
    // The model comes first because hiding column 4 further down needs the header to have its
    // sections already.
    setModel(table_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(twips_to_pixels(250));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // Without this the style's minimum section width could override a narrow computed width.
    horizontalHeader()->setMinimumSectionSize(0);
    setColumnHidden(4, true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(true);
    setIconSize(QSize(16, 16));
    setFocusPolicy(Qt::StrongFocus);
    // In this mode the scroll bar's value counts rows, which scroll_to_row depends on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A column the user drags keeps its new width in the sharing rule.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        if (!own_resize_ && c >= 0 && c < 6) rule_twips_[size_t(c)] = int(pixels_to_twips(size));
    });
}

void FtpPaneGrid::changeEvent(QEvent* e)
{
    // The table holds its own copy of the palette. It must follow the widget's, because
    // shows_marked compares the two highlight brushes.
    if (e->type() == QEvent::PaletteChange) table_->set_palette(palette());
    QTableView::changeEvent(e);
}

int FtpPaneGrid::pane_row_at(const QPoint& viewport_pos) const
{
    // Only the height counts, so a position right of the last column still yields its row.
    const int r = rowAt(viewport_pos.y());
    return r < 0 ? 0 : r + 1;
}

QString FtpPaneGrid::cell(int r, int column) const
{
    // A row or column out of range gives an invalid index and therefore an empty text.
    return table_->index(r - 1, column).data().toString();
}

bool FtpPaneGrid::shows_marked(int r) const
{
    return table_->index(r - 1, 1).data(Qt::BackgroundRole).value<QBrush>() == palette().brush(QPalette::Highlight);
}

QRect FtpPaneGrid::cell_rect(int r, int column) const
{
    return visualRect(table_->index(r - 1, column));
}

QString FtpPaneGrid::header_text(int column) const
{
    return table_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void FtpPaneGrid::flash_header(int column)
{
    table_->set_highlighted_header(column);
    // The table is the timer's context object, so the call is dropped if the table is destroyed
    // within the 50 ms.
    QTimer::singleShot(50, table_, [t = table_] { t->set_highlighted_header(-1); });
}

std::array<int, 6> FtpPaneGrid::column_twips() const
{
    return rule_twips_;
}

void FtpPaneGrid::set_column_twips(const std::array<int, 6>& widths)
{
    rule_twips_ = widths;
    // setColumnWidth emits sectionResized at once. Without the flag the handler would replace the
    // stored twips with values converted back from pixels.
    const QScopedValueRollback<bool> own(own_resize_, true);
    for (int c = 0; c < 6; ++c)
        if (c != 4) setColumnWidth(c, twips_to_pixels(widths[c]));
}

int FtpPaneGrid::needed_width(int column) const
{
    // The item's text margin on both sides, plus 4 pixels of slack.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    const int header = horizontalHeader()->fontMetrics().horizontalAdvance(header_text(column)) +
                       2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 4;
    const QFontMetrics fm(font());
    switch (column) {
    case 0: return iconSize().width() + margin;
    // The name column reports only its header as a minimum, since fit_columns gives it the
    // remaining width and handles long names itself.
    case 1: return header;
    case 2: return std::max(header, fm.horizontalAdvance(model_.longest_text(2)) + margin);
    // A size ends in two blanks.
    case 3: return std::max(header, fm.horizontalAdvance(model_.longest_text(3) + QStringLiteral("  ")) + margin);
    // Extensions of up to four characters are shown whole; longer ones are cut.
    case 5: return std::max({header, fm.horizontalAdvance(QStringLiteral("MAC")) + margin,
                             fm.horizontalAdvance(model_.longest_text(5).left(4)) + margin});
    default: return 0;
    }
}

void FtpPaneGrid::fit_columns(const std::array<int, 6>& widths)
{
    // The given widths are stored, not the widened ones, so a later fit can start again from the
    // rule.
    rule_twips_ = widths;
    std::array<int, 6> px{};
    for (int c = 0; c < 6; ++c) px[size_t(c)] = twips_to_pixels(widths[size_t(c)]);
    // What the picture, the date, the size and the extension lack comes out of the
    // room the date and size columns have to spare, then out of the name column.
    int lacking = 0;
    std::array<int, 6> need{};
    // Raises each of these columns to its need and adds up the shortfall. With date 100 (need 80)
    // and size 60 (need 70), size becomes 70 and 10 pixels are lacking.
    for (const int c : {0, 2, 3, 5}) {
        need[size_t(c)] = needed_width(c);
        if (px[size_t(c)] < need[size_t(c)]) {
            lacking += need[size_t(c)] - px[size_t(c)];
            px[size_t(c)] = need[size_t(c)];
        }
    }
    // Takes the shortfall from date first, then size, and never below their need: in the example
    // date drops to 90. Whatever is still lacking falls on the name column, which is computed from
    // the remainder.
    for (const int c : {2, 3}) {
        const int spare = std::min(lacking, px[size_t(c)] - need[size_t(c)]);
        if (spare > 0) {
            px[size_t(c)] -= spare;
            lacking -= spare;
        }
    }
    // A name column too narrow for the longest name takes the rest of their spare room.
    QFont bold = font();
    bold.setBold(true);
    const int names = QFontMetrics(bold).horizontalAdvance(model_.longest_text(1)) + 10;
    // Size gives way before date, and room is measured again each round because the first may have
    // freed some. With a viewport of 400, picture 20, date 90, size 70 and extension 30, room is
    // 190; for names of 200, size has nothing to spare and date drops to 80. A negative difference
    // means the names already fit.
    for (const int c : {3, 2}) {
        const int room = viewport()->width() - px[0] - px[2] - px[3] - px[5];
        const int spare = std::min(names - room, px[size_t(c)] - need[size_t(c)]);
        if (spare > 0) px[size_t(c)] -= spare;
    }
    // The header text is the lower limit, so in a very narrow viewport the columns together can be
    // wider than it.
    px[1] = std::max(needed_width(1), viewport()->width() - px[0] - px[2] - px[3] - px[5]);
    const QScopedValueRollback<bool> own(own_resize_, true);
    for (int c = 0; c < 6; ++c)
        if (c != 4) setColumnWidth(c, px[size_t(c)]);
}

void FtpPaneGrid::scroll_to_row(int r)
{
    // The scroll bar stops at its maximum, so a row on the last page becomes visible without being
    // the topmost. Rows out of range are ignored.
    if (r >= 1 && r <= model_.row_count()) verticalScrollBar()->setValue(r - 1);
}

int FtpPaneGrid::first_visible_row() const
{
    // With no rows rowAt gives -1, so the result is 0.
    return rowAt(0) + 1;
}

} // namespace kvl

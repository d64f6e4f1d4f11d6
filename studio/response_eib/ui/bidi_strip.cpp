/*
 * Shows received bytes in a two-row grid and turns a mouse drag over it into a string of hex
 * digits for the owner. The send, monitor and toggle buttons only emit signals, while the pop-up
 * menu and its clear action are handled here. FLXGrid_formatieren creates the cell items, so it
 * has to run before cells are shown, read, cleared or taught. Two countings meet here: callers
 * number byte columns from 1 and keep 0 for the titles, whereas the table widget numbers them from
 * 0.
 */
#include "studio/response_eib/ui/bidi_strip.h"

#include "common/vb_number.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// The trailing notes give colours in blue-green-red order: &HFFC0C0 is blue FF, green C0, red C0.
const QColor kTitleBack(0xc0, 0xc0, 0xff); // &HFFC0C0
const QColor kAsciiText(0x00, 0x80, 0x00); // &H8000
const QColor kAsciiBack(0xe0, 0xe0, 0xe0);

// A style sheet background replaces the native button drawing, so border and padding have to be
// given along with it.
void set_button_colour(QPushButton* b, const QColor& c)
{
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; padding: 2px 8px; }")
                         .arg(c.name()));
}

} // namespace

QColor BidiTestStrip::monitor_off_colour()
{
    return QColor(0xff, 0xc0, 0xc0); // &HC0C0FF
}

QColor BidiTestStrip::monitor_on_colour()
{
    return QColor(0x00, 0xff, 0x00);
}

// Leaves the grid hidden and without cell items, and the send button disabled. Nothing in this
// class enables that button again; the owner does so through send_button().
BidiTestStrip::BidiTestStrip(TextRegistry& texts, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto* row = new QHBoxLayout;
    toggle_ = new QToolButton(this);
    toggle_->setArrowType(Qt::DownArrow);
    toggle_->setToolTip(QStringLiteral("Sende- und Empfangswerkzeug"));
    send_list_ = new QComboBox(this);
    send_list_->setEditable(false);
    send_list_->setMinimumWidth(twips_to_pixels(3000));
    send_ = new QPushButton(QStringLiteral("Senden"), this);
    texts.remember(send_, 191);
    send_->setEnabled(false);
    monitor_ = new QPushButton(QStringLiteral("Empfang"), this);
    texts.remember(monitor_, 1048);
    edit_ = new QPushButton(QStringLiteral("-->"), this);
    // Push buttons inside a dialog are auto-default, and Enter in an entry field could then press
    // one of them.
    for (QPushButton* b : {send_, monitor_, edit_})
        b->setAutoDefault(false);
    row->addWidget(toggle_);
    row->addWidget(send_list_, 1);
    row->addWidget(send_);
    row->addWidget(monitor_);
    row->addWidget(edit_);
    outer->addLayout(row);

    grid_ = new QTableWidget(2, kResponseColumns, this);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is permanent because FLXGrid_formatieren includes its height in the fixed height of
    // the grid.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setCornerButtonEnabled(false);
    outer->addWidget(grid_);
    // The table offers no text for the corner between its two headers, so a label laid over it
    // carries the title.
    corner_ = new QLabel(QStringLiteral("Pos"), grid_);
    static_cast<QLabel*>(corner_)->setAlignment(Qt::AlignCenter);
    corner_->setAutoFillBackground(true);
    // Mouse events of a scroll area arrive at its viewport, not at the table itself.
    grid_->viewport()->installEventFilter(this);
    grid_->hide();

    edit_menu_ = new QMenu(QStringLiteral("Tabelle editieren"), this);
    edit_menu_->addSection(QStringLiteral("Tabelle editieren"));
    act_clear_ = edit_menu_->addAction(QStringLiteral("löschen"));
    texts.remember(act_clear_, 369);
    act_inputs_ = edit_menu_->addAction(QStringLiteral("Eingaben"));
    texts.remember(act_inputs_, 934);

    connect(toggle_, &QToolButton::clicked, this, [this] { Q_EMIT toggle_clicked(); });
    connect(send_, &QPushButton::clicked, this, [this] { Q_EMIT send_clicked(); });
    connect(monitor_, &QPushButton::clicked, this, [this] { Q_EMIT monitor_clicked(); });
    connect(edit_, &QPushButton::clicked, this, [this] { edit_menu_->popup(QCursor::pos()); });
    connect(act_clear_, &QAction::triggered, this, [this] { clear_cells(); });
    connect(act_inputs_, &QAction::triggered, this, [this] { Q_EMIT inputs_requested(); });
    // A default QColor matches neither monitor colour, so without this call monitor() would report
    // Other.
    set_monitor(false);
}

// The colour last set is the only record of the state; there is no separate flag to keep in step.
BidiTestStrip::Monitor BidiTestStrip::monitor() const
{
    if (monitor_colour_ == monitor_on_colour())
        return Monitor::On;
    if (monitor_colour_ == monitor_off_colour())
        return Monitor::Off;
    return Monitor::Other;
}

void BidiTestStrip::set_monitor(bool on)
{
    monitor_colour_ = on ? monitor_on_colour() : monitor_off_colour();
    set_button_colour(monitor_, monitor_colour_);
}

void BidiTestStrip::set_open(bool open)
{
    open_ = open;
    grid_->setVisible(open);
    toggle_->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
}

// Sets fonts, sizes and headers and gives every cell a fresh item. A repeated call replaces the
// items and thereby empties the grid.
void BidiTestStrip::FLXGrid_formatieren()
{
    QFont numbers = grid_->font();
    numbers.setPointSizeF(11);
    QHeaderView* top = grid_->horizontalHeader();
    top->setFont(numbers);
    top->setSectionResizeMode(QHeaderView::Fixed);
    top->setDefaultSectionSize(twips_to_pixels(400));
    top->setDefaultAlignment(Qt::AlignCenter);
    // The nominal height is a lower bound: 240 twips are 16 pixels at 96 dpi, and a taller font
    // enlarges the header instead of being cut off.
    top->setFixedHeight(qMax(twips_to_pixels(240), QFontMetrics(numbers).height() + 2));
    QHeaderView* left = grid_->verticalHeader();
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setFixedWidth(twips_to_pixels(600));
    left->setDefaultAlignment(Qt::AlignCenter);
    const QString header_style = QStringLiteral("QHeaderView::section { background-color: %1; color: black; "
                                                "border: 1px solid #a0a0a0; padding: 0px; }")
                                     .arg(kTitleBack.name());
    top->setStyleSheet(header_style);
    left->setStyleSheet(header_style);

    QFont hex_font = grid_->font();
    hex_font.setPointSizeF(10);
    hex_font.setBold(true);
    QFont ascii_font = grid_->font();
    ascii_font.setPointSizeF(8);
    ascii_font.setBold(true);
    QFont small = grid_->font();
    small.setPointSizeF(8);

    auto* h_hex = new QTableWidgetItem(QStringLiteral("HEX"));
    h_hex->setFont(hex_font);
    grid_->setVerticalHeaderItem(0, h_hex);
    auto* h_ascii = new QTableWidgetItem(QStringLiteral("ASCII"));
    h_ascii->setFont(small);
    h_ascii->setForeground(kAsciiText);
    grid_->setVerticalHeaderItem(1, h_ascii);
    corner_->setFont(small);
    QPalette cp = corner_->palette();
    cp.setColor(QPalette::Window, kTitleBack);
    cp.setColor(QPalette::WindowText, Qt::black);
    corner_->setPalette(cp);
    // Needs the header sizes fixed above. The offset by the frame width puts the label exactly
    // over the corner inside the frame.
    corner_->setGeometry(grid_->frameWidth(), grid_->frameWidth(), left->width(), top->height());

    grid_->setRowHeight(0, qMax(twips_to_pixels(310), QFontMetrics(hex_font).height() + 2));
    grid_->setRowHeight(1, qMax(twips_to_pixels(230), QFontMetrics(ascii_font).height() + 2));
    for (int c = 0; c < kResponseColumns; ++c) {
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::number(c + 1)));
        auto* hex = new QTableWidgetItem;
        hex->setTextAlignment(Qt::AlignCenter);
        hex->setFont(hex_font);
        hex->setForeground(Qt::black);
        hex->setBackground(Qt::white);
        grid_->setItem(0, c, hex);
        auto* ascii = new QTableWidgetItem;
        ascii->setTextAlignment(Qt::AlignCenter);
        ascii->setFont(ascii_font);
        ascii->setForeground(kAsciiText);
        ascii->setBackground(kAsciiBack);
        grid_->setItem(1, c, ascii);
    }
    // Both rows, the header, the scroll bar and the upper and lower frame add up to the full
    // height, so nothing has to scroll vertically.
    const int height = top->height() + grid_->rowHeight(0) + grid_->rowHeight(1) +
                       grid_->horizontalScrollBar()->sizeHint().height() + 2 * grid_->frameWidth();
    grid_->setFixedHeight(height);
    grid_->setCurrentCell(0, 0);
}

// Columns beyond the end of the list are blanked, so no bytes of an earlier answer remain; cells
// past kResponseColumns are ignored.
void BidiTestStrip::show_cells(const QList<ResponseCell>& cells)
{
    for (int c = 0; c < kResponseColumns; ++c) {
        const bool has = c < cells.size();
        grid_->item(0, c)->setText(has ? cells[c].hex : QString());
        grid_->item(1, c)->setText(has ? cells[c].ascii : QString());
    }
}

void BidiTestStrip::clear_cells()
{
    show_cells({});
    grid_->setCurrentCell(0, 0);
}

// Maps title-inclusive coordinates to the widget: cell(1, 5) reads item(0, 4), the hex text of
// byte 5. Positions outside the range give an empty string.
QString BidiTestStrip::cell(int row, int column) const
{
    if (row < 0 || row > 2 || column < 0 || column > kResponseColumns)
        return {};
    if (row == 0)
        return column == 0 ? QStringLiteral("Pos") : QString::number(column);
    if (column == 0)
        return row == 1 ? QStringLiteral("HEX") : QStringLiteral("ASCII");
    return grid_->item(row - 1, column - 1)->text();
}

// teach_selection decides whether the two columns form a valid mark; if not, the old mark stays
// and no signal goes out. With start 3 and end 5, widget columns 2 to 4 are marked in both rows,
// and the hex texts of bytes 3, 4 and 5 are emitted joined, with start 3.
void BidiTestStrip::teach(int press_column, int release_column)
{
    const std::optional<TeachSelection> s = teach_selection(press_column, release_column);
    if (!s)
        return;
    sel_start_ = s->start;
    sel_end_ = s->end;
    grid_->clearSelection();
    // A table in NoSelection mode accepts no range, so the mode is opened for this one call.
    // Closing it again keeps the mark but stops the user from altering it.
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setRangeSelected(QTableWidgetSelectionRange(0, s->start - 1, 1, s->end - 1), true);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    QString hex;
    for (int c = s->start; c <= s->end; ++c)
        hex += cell(1, c);
    Q_EMIT taught(hex, s->start);
}

// Where no column lies under x, the result is still usable as the end of a drag: 0 on the left,
// the last column on the right.
int BidiTestStrip::column_at(int x) const
{
    const int c = grid_->columnAt(x);
    if (c >= 0)
        return c + 1;
    return x < 0 ? 0 : kResponseColumns;
}

QList<QWidget*> BidiTestStrip::focus_controls() const
{
    return {send_list_, send_, monitor_, grid_};
}

// Swallows presses, moves, releases and double clicks on the viewport, so the table's own mouse
// selection cannot interfere with the teach-in.
bool BidiTestStrip::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != grid_->viewport())
        return false;
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Only the left button starts a drag, though any button moves the focus to the grid.
        if (m->button() == Qt::LeftButton)
            press_column_ = column_at(int(m->position().x()));
        grid_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Without a recorded press there is no drag to finish. The second click of a double click
        // is such a case, as it arrives as MouseButtonDblClick and records no column.
        if (m->button() != Qt::LeftButton || press_column_ < 0)
            return true;
        // The mark is reset before teach() emits, so a slot that runs its own event loop finds no
        // drag still open.
        const int press = press_column_;
        press_column_ = -1;
        teach(press, column_at(int(m->position().x())));
        return true;
    }
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonDblClick)
        return true;
    return false;
}

} // namespace kvl

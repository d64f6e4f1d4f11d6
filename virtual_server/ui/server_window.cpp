/*
 * Builds and runs the frameless main window of the server and ties it to a ServerProgram that
 * outlives it by reference. The constructor creates the widgets, then connects them, then lays
 * them out by hand, because there are no Qt layouts; start() decides whether the window appears or
 * stays in the tray. User actions go to the program or its protocol list, and their signals come
 * back to update lamps, panels, lists and window state. Mouse handling moves and resizes the
 * window through one shared drag state. Every regular way out passes through end_program(), which
 * runs once.
 */
#include "virtual_server/ui/server_window.h"

#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "virtual_server/ui/filter_window.h"
#include "virtual_server/ui/server_icons.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace kvl {

namespace {
// Names ending in Tw are in twips and go through twips_to_pixels before use; the other sizes here
// are pixels.
constexpr int kWidthTw = 4500;
constexpr int kNormalHeightTw = 1550;
constexpr int kProtocolHeightTw = 4550;
constexpr int kMinWidthTw = 3600;
constexpr int kMinHeightTw = 400;
constexpr int kFrameTop = 104; // pixels, just below the normal height
constexpr int kSizerHeight = 4;
constexpr int kButton = 18;
constexpr int kProjectListHeight = 50; // pixels at most; whole rows of it

// The online lamp and its legend take their colours from the same constants, so the two cannot
// drift apart.
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kGreen(0x00, 0xC0, 0x00);
const QColor kOrange(0xFF, 0xC0, 0x80); // &H0080C0FF
// The protocol lamp swaps between these two shades as led_toggled reports light or dark.
const QColor kLedLight(0xE0, 0xE0, 0xE0);
const QColor kLedDark(0x80, 0x80, 0x80);

// Rows of the protocol list are as wide as the widest line so far, so the list scrolls
// sideways to it instead of cutting lines short.
class ProtocolRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The row is never narrower than its own text: with width_ at 300, a row needing 180 reports
    // 300 and one needing 340 reports 340.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {std::max(s.width(), width_), s.height()};
    }
    // Storing the width does not move any rows; the view must lay its items out again afterwards,
    // as widen_protocol_rows does.
    void set_width(int w) { width_ = w; }

private:
    int width_ = 0;
};

// The server label wraps before "[IP=", never inside the address part.
QString label_text(QString label)
{
    // The ordinary space after the equals sign becomes a no-break space, so word wrap cannot split
    // there. A label without that exact text comes back unchanged.
    return label.replace(QStringLiteral("[IP= "), QStringLiteral("[IP=\u00A0"));
}

} // namespace

// The order matters: the connect steps and layout_frame use widgets that the build steps create.
// The program is held by reference and must stay alive as long as the window.
ServerWindow::ServerWindow(ServerProgram& program, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), program_(program)
{
    setObjectName(QStringLiteral("KVL_Server_form"));
    setWindowTitle(QStringLiteral("Tolvane"));
    setWindowIcon(server_icon(ServerGlyph::Tray, 32));
    // The picture buttons explain themselves by tool tips, also while another program is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xD8, 0xDE, 0xE8));
    setPalette(pal);

    build_tool_buttons();
    build_status_area();
    build_protocol_area();
    connect_buttons();
    connect_program();

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // tray_ stays null when the desktop has no tray, and later code tests it to choose between
        // hiding the window and an ordinary minimise.
        tray_ = new QSystemTrayIcon(server_icon(ServerGlyph::Tray, 32), this);
        tray_->setToolTip(QStringLiteral("KVL virtual Server (Click)"));
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger) restore_from_tray();
        });
    }

    // Start geometry: 4500 x 1550 twips in the top right corner.
    resize(twips_to_pixels(kWidthTw), twips_to_pixels(kNormalHeightTw));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - twips_to_pixels(kWidthTw) - twips_to_pixels(100), twips_to_pixels(100));
    // Both stay hidden until a project has rows to show; with the list hidden, the "no Project
    // loaded" label behind it is seen.
    project_list_->hide();
    device_filter_->hide();
    show_info_panel();
    // Qt holds back the resize event of a window not yet shown, so the first layout is done by
    // hand.
    layout_frame();
}

// The picture buttons along the top and the width sizer.
void ServerWindow::build_tool_buttons()
{
    image1_ = make_button(QStringLiteral("Program info"), server_icon(ServerGlyph::Info));
    image3_ = make_button(QStringLiteral("Program error"), server_icon(ServerGlyph::Error));
    image5_ = make_button(QStringLiteral("Program DDE link"), server_icon(ServerGlyph::Dde));
    image2_ = make_button(QStringLiteral("Protocol"), server_icon(ServerGlyph::Protocol));
    open_file_ = make_button(QStringLiteral("load a KVL-project file"), server_icon(ServerGlyph::Open));
    device_filter_ = make_button(QStringLiteral("load a KVL-project file"), server_icon(ServerGlyph::Filter));
    topmost_ = make_button(QStringLiteral("Window Topmost"), server_icon(ServerGlyph::TopmostOff));
    progmin_ = make_button(QStringLiteral("Minimize in Windows-Systemtray"), server_icon(ServerGlyph::Minimize));
    prognorm_ = make_button(QStringLiteral("Normal size"), server_icon(ServerGlyph::Normal));
    progend_ = make_button(QStringLiteral("Program end"), server_icon(ServerGlyph::End));
    // Only the left group is placed here, since its positions do not depend on the window width.
    // The minimise, normal, end and width sizer positions do, so place_window_buttons sets them on
    // each layout.
    int x = 4;
    for (QToolButton* b : {image1_, image3_, image5_, image2_}) {
        b->move(x, 4);
        x += kButton + 2;
    }
    open_file_->move(x + 6, 4);
    device_filter_->move(x + 6 + kButton + 2, 4);
    topmost_->move(x + 12 + 2 * (kButton + 2), 4);

    sizer_ = new QLabel(this);
    sizer_->setPixmap(server_icon(ServerGlyph::Sizer).pixmap(12, kButton));
    sizer_->setToolTip(QStringLiteral("Program sizer"));
    sizer_->setCursor(Qt::SizeHorCursor);
    sizer_->resize(12, kButton);
    // A plain label has no drag behaviour; its mouse events are handled in eventFilter, as are
    // those of the height sizer.
    sizer_->installEventFilter(this);
}

// Lamps with their legend, the three panels' texts and the height sizer.
void ServerWindow::build_status_area()
{
    led_online_ = new Lamp(this, kRed);
    led_online_->move(6, 30);
    // lx walks to the right: the dot sits at lx, its text at lx + 9, and the next pair starts 20
    // pixels plus the text width further on. A text 30 pixels wide takes lx from 22 to 72.
    int lx = 22;
    for (const auto& [text, colour] : {std::pair{QStringLiteral("online"), kGreen},
                                       std::pair{QStringLiteral("offline"), kRed},
                                       std::pair{QStringLiteral("error"), kOrange}}) {
        auto* dot = new Lamp(this, colour);
        dot->setFixedSize(7, 7);
        dot->move(lx, 33);
        auto* legend = new QLabel(text, this);
        QFont f = legend->font();
        f.setPointSizeF(f.pointSizeF() * 0.8);
        legend->setFont(f);
        // The label must take its size from the smaller font before width() is used to advance lx.
        legend->adjustSize();
        legend->move(lx + 9, 29);
        lx += legend->width() + 20;
    }
    // The blink picture right of the legend, clear of it at the smallest width.
    blink_ = new Lamp(this, QColor(0x40, 0x80, 0xFF));
    blink_->setFixedSize(8, 8);
    // The last text ends 11 pixels before lx, so this leaves a gap of 5 pixels.
    blink_->move(lx - 6, 33);

    server_label_ = new QLabel(this);
    server_label_->setWordWrap(true);
    server_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    server_label_->setText(label_text(program_.server_label()));
    error_label_ = new QLabel(QStringLiteral("Error:"), this);
    error_text_ = new QLabel(program_.error_text(), this);
    error_text_->setWordWrap(true);
    error_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dde_box_ = new QLineEdit(this);
    dde_box_->setReadOnly(true);
    dde_box_->setText(program_.dde_text());

    vert_sizer_ = new QWidget(this);
    vert_sizer_->setAutoFillBackground(true);
    QPalette sp = vert_sizer_->palette();
    sp.setColor(QPalette::Window, QColor(0x90, 0x9C, 0xB0));
    vert_sizer_->setPalette(sp);
    vert_sizer_->setCursor(Qt::SizeVerCursor);
    vert_sizer_->installEventFilter(this);
}

// The protocol frame: project list, record switch, tools, search and the list view.
void ServerWindow::build_protocol_area()
{
    frame_ = new QGroupBox(QStringLiteral("Protocol"), this);
    project_list_ = new QListWidget(frame_);
    project_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // rows stay whole
    no_project_ = new QLabel(QStringLiteral("no Project loaded"), frame_);
    no_project_->setAlignment(Qt::AlignCenter);
    // The label shares the list's rectangle and lies underneath, so showing the list covers it and
    // hiding the list uncovers it.
    no_project_->lower();
    record_check_ = new QCheckBox(QStringLiteral("Protocol record"), frame_);
    led_protocol_ = new Lamp(frame_, kLedLight);
    led_protocol_->setFixedSize(10, 10);
    clear_ = new QToolButton(frame_);
    marker_ = new QToolButton(frame_);
    search_button_ = new QToolButton(frame_);
    const std::tuple<QToolButton*, ServerGlyph, const char*> tools[] = {
        {clear_, ServerGlyph::Clear, "clear the hole listing"},
        {marker_, ServerGlyph::Marker, "set Marker with continius number"},
        {search_button_, ServerGlyph::Search, "Search after text"}};
    for (const auto& [b, glyph, tip] : tools) {
        b->setIcon(server_icon(glyph));
        b->setToolTip(QString::fromLatin1(tip));
        b->setAutoRaise(true);
        b->resize(kButton, kButton);
    }
    search_box_ = new QLineEdit(frame_);
    protocol_view_ = new QListView(frame_);
    protocol_view_->setModel(&program_.protocol());
    // The view may measure one row and use that size for the others. This fits because the
    // delegate gives rows a common minimum width, but a changed width needs a fresh layout.
    protocol_view_->setUniformItemSizes(true);
    protocol_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    protocol_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    protocol_view_->setTextElideMode(Qt::ElideNone);
    // widen_protocol_rows casts the view's delegate back to this type without a check, so
    // replacing it here means changing the cast too.
    protocol_view_->setItemDelegate(new ProtocolRowDelegate(protocol_view_));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(font().pointSizeF() * 0.9);
    protocol_view_->setFont(mono);

    // Without a parent it is a window of its own and Qt does not delete it along with this one;
    // the destructor and end_program do.
    filter_ = new FilterWindow(program_.protocol(), nullptr);
}

// The buttons.
void ServerWindow::connect_buttons()
{
    connect(image1_, &QToolButton::clicked, this, &ServerWindow::show_info_panel);
    connect(image3_, &QToolButton::clicked, this, &ServerWindow::show_error_panel);
    connect(image5_, &QToolButton::clicked, this, &ServerWindow::show_dde_panel);
    connect(image2_, &QToolButton::clicked, this, &ServerWindow::open_protocol_area);
    connect(progmin_, &QToolButton::clicked, this, &ServerWindow::minimize_to_tray);
    connect(prognorm_, &QToolButton::clicked, this, &ServerWindow::set_normal_height);
    // Goes through closeEvent, so the button and a close request from the system end the program
    // the same way.
    connect(progend_, &QToolButton::clicked, this, [this] { close(); });
    connect(topmost_, &QToolButton::clicked, this, &ServerWindow::toggle_topmost);
    connect(open_file_, &QToolButton::clicked, this, &ServerWindow::open_project_file);
    connect(device_filter_, &QToolButton::released, this, [this] {
        filter_->show();
        filter_->raise();
    });
    connect(clear_, &QToolButton::clicked, this, &ServerWindow::clear_protocol);
    connect(marker_, &QToolButton::clicked, this, &ServerWindow::add_marker);
    connect(search_button_, &QToolButton::clicked, this, &ServerWindow::search);
    connect(search_box_, &QLineEdit::returnPressed, this, &ServerWindow::search);
    // A click sets where the protocol list searches from. Rows selected by code do not emit
    // clicked and so leave that position to the protocol list.
    connect(protocol_view_, &QListView::clicked, this,
            [this](const QModelIndex& i) { program_.protocol().set_search_position(i.row()); });
    connect(record_check_, &QCheckBox::toggled, this, [this](bool on) { program_.protocol().set_recording(on); });
}

// What the program reports.
void ServerWindow::connect_program()
{
    ProtocolList& protocol = program_.protocol();
    // The rows are widened first, so that scrolling works on the final layout. The new line
    // becomes the current one, which also makes it the row a marker is added at.
    connect(&protocol, &ProtocolList::line_added, this, [this](int row, const QString& text) {
        widen_protocol_rows(text);
        const QModelIndex i = program_.protocol().index(row);
        protocol_view_->setCurrentIndex(i);
        protocol_view_->scrollTo(i);
    });
    connect(&protocol, &ProtocolList::led_toggled, this,
            [this](bool light) { led_protocol_->set_colour(light ? kLedLight : kLedDark); });
    connect(&program_, &ServerProgram::error_text_changed, error_text_, &QLabel::setText);
    connect(&program_, &ServerProgram::dde_text_changed, dde_box_, &QLineEdit::setText);
    connect(&program_, &ServerProgram::panel_requested, this, [this](ServerProgram::Panel p) {
        if (p == ServerProgram::Panel::Info) show_info_panel();
        else if (p == ServerProgram::Panel::Error) show_error_panel();
        else show_dde_panel();
    });
    connect(&program_, &ServerProgram::window_command, this, &ServerWindow::on_window_command);
    // The check box follows a change made elsewhere. Its signals are blocked meanwhile, or toggled
    // would call set_recording again for a change that already took place.
    connect(&program_, &ServerProgram::recording_changed, this, [this](bool on) {
        const QSignalBlocker block(record_check_);
        record_check_->setChecked(on);
    });
    connect(&program_, &ServerProgram::end_requested, this, &ServerWindow::end_program);
    connect(&program_, &ServerProgram::ticked, this, &ServerWindow::on_tick);
    connect(&program_, &ServerProgram::project_changed, this, &ServerWindow::refill_project_list);
}

ServerWindow::~ServerWindow()
{
    if (filter_) {
        // Set before the delete, so the mark is already in place while the filter window is being
        // torn down.
        filter_->setProperty("unloading", true);
        delete filter_;
    }
}

// The window is the parent and owns the button; callers just keep the pointer and place it.
QToolButton* ServerWindow::make_button(const QString& tooltip, const QIcon& icon)
{
    auto* b = new QToolButton(this);
    b->setIcon(icon);
    b->setToolTip(tooltip);
    b->setAutoRaise(true); // flat; a pressed border while the mouse button is down
    b->resize(kButton, kButton);
    return b;
}

bool ServerWindow::tray_available() const
{
    return tray_ != nullptr;
}

void ServerWindow::start()
{
    // The label is read again because the program may have changed it since the constructor ran.
    server_label_->setText(label_text(program_.server_label()));
    // Without its control link the designer cannot drive the server: the window says why.
    if (!program_.control_link().listening()) show_error_panel();
    if (tray_) tray_->show();
    if (program_.started_with_project()) {
        // Started with a project: the program lives in the tray until the user restores it. Without a
        // tray a minimised window may have nothing to be restored from (no task bar): it stays a normal window.
        if (tray_) {
            // Marked as minimised without being shown; restore_from_tray clears that mark before
            // it shows the window.
            setWindowState(Qt::WindowMinimized);
            hide();
        } else {
            show();
        }
    } else {
        show();
    }
}

// Everything hangs on the right edge. With 15 twips to the pixel and a width of 300, the sizer is
// at 284 and the buttons at 264, 245 and 226, one pixel apart.
void ServerWindow::place_window_buttons()
{
    sizer_->move(width() - 16, 4);
    progend_->move(sizer_->x() - twips_to_pixels(300), 4);
    prognorm_->move(sizer_->x() - twips_to_pixels(585), 4);
    progmin_->move(sizer_->x() - twips_to_pixels(870), 4);
}

// Places every child from the current width and height, so it can be called again at any time:
// from the constructor, on resize, on leaving the minimised state and after the project list
// changed. The info, error and DDE texts overlap on purpose, as the panel methods show one set at
// a time.
void ServerWindow::layout_frame()
{
    const int w = width();
    const int h = height();
    place_window_buttons();
    server_label_->setGeometry(6, 50, w - 12, 44);
    error_label_->setGeometry(6, twips_to_pixels(880), twips_to_pixels(600), 16);
    error_text_->setGeometry(twips_to_pixels(630), twips_to_pixels(880), w - twips_to_pixels(630) - 6, twips_to_pixels(475) + 10);
    dde_box_->setGeometry(twips_to_pixels(630), twips_to_pixels(880), twips_to_pixels(3780), twips_to_pixels(475));
    vert_sizer_->setGeometry(0, h - kSizerHeight, w, kSizerHeight);

    const int fw = w - twips_to_pixels(150);
    // The frame keeps its old height while the window is short; it then lies wholly or partly
    // below the window's edge and is clipped. Only a window higher than kFrameTop plus 2500 twips
    // stretches it, less the sizer and a 100 twip margin.
    int fh = frame_->height();
    // A minimised window keeps its normal size here, so the frame follows the height in any state.
    if (h > kFrameTop + twips_to_pixels(2500)) fh = h - kFrameTop - kSizerHeight - twips_to_pixels(100);
    frame_->setGeometry(twips_to_pixels(75), kFrameTop, fw, std::max(fh, 40));
    // Read back because the minimum of 40 may have raised it.
    fh = frame_->height();
    project_list_->setGeometry(6, 18, fw - twips_to_pixels(190), project_list_height());
    no_project_->setGeometry(project_list_->geometry());
    record_check_->setGeometry(6, 72, 116, 20);
    led_protocol_->move(124, 77);
    clear_->move(140, 73);
    marker_->move(140 + kButton + 2, 73);
    search_button_->move(140 + 2 * (kButton + 2), 73);
    // The search box starts at 204 and fills the rest of the row. With 15 twips to the pixel, the
    // smallest window is 240 wide, fw is 230, and 230 - 6 - 204 leaves exactly the 20 pixel
    // minimum.
    const int sl = 140 + 3 * (kButton + 2) + 4;
    search_box_->setGeometry(sl, 72, std::max(20, fw - twips_to_pixels(90) - sl), 20);
    protocol_view_->setGeometry(6, 96, fw - twips_to_pixels(170), std::max(10, fh - twips_to_pixels(1600)));
}

// Rounds the height down to whole rows but shows at least one. With a frame of 2 and rows of 17,
// 48 / 17 gives 2 rows and a height of 36; a row of 60 gives 62, more than kProjectListHeight. An
// empty list is measured by its font, and the lower bound of 1 rules out a division by zero.
int ServerWindow::project_list_height() const
{
    const int frame = 2 * project_list_->frameWidth();
    const int row = std::max(1, project_list_->count() > 0 ? project_list_->sizeHintForRow(0)
                                                           : project_list_->fontMetrics().height());
    return std::max(1, (kProjectListHeight - frame) / row) * row + frame;
}

void ServerWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layout_frame();
}

void ServerWindow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Minimised: into the tray. Without a tray the window stays on the task bar.
    if (e->type() != QEvent::WindowStateChange) return;
    // This also catches a minimise that came from the window system instead of the button.
    if (isMinimized()) {
        if (tray_) hide();
    } else {
        layout_frame();
    }
}

// The three panel methods share one area, so each hides what the others may have left visible.
void ServerWindow::show_info_panel()
{
    server_label_->show();
    error_label_->hide();
    error_text_->hide();
    dde_box_->hide();
}

void ServerWindow::show_error_panel()
{
    server_label_->hide();
    dde_box_->hide();
    // The error and DDE panels use the same caption label, so each sets its text anew.
    error_label_->setText(QStringLiteral("Error:"));
    error_label_->show();
    error_text_->show();
}

void ServerWindow::show_dde_panel()
{
    server_label_->hide();
    error_text_->hide();
    error_label_->setText(QStringLiteral("DDE:"));
    error_label_->show();
    dde_box_->show();
}

void ServerWindow::open_protocol_area()
{
    // Grows the window only from the normal height or less; a taller one keeps the height the user
    // gave it.
    if (height() <= twips_to_pixels(kNormalHeightTw)) resize(width(), twips_to_pixels(kProtocolHeightTw));
}

void ServerWindow::set_normal_height()
{
    resize(width(), twips_to_pixels(kNormalHeightTw));
}

void ServerWindow::minimize_to_tray()
{
    if (tray_) {
        // Adding the flag keeps other states, such as maximised, for the restore.
        setWindowState(windowState() | Qt::WindowMinimized);
        hide();
    } else {
        showMinimized();
    }
}

void ServerWindow::restore_from_tray()
{
    // The minimised flag has to go first, or show() would bring the window back minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Flips topmost_state_, where 0 means off and any other value on; on_window_command presets it to
// force a direction.
void ServerWindow::toggle_topmost()
{
    const bool on = topmost_state_ == 0;
    // Changing a window flag makes Qt hide the window and may recreate it, so the geometry is put
    // back and show() is called again. A window hidden in the tray therefore appears too.
    const QRect g = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(g);
    show();
    topmost_->setIcon(server_icon(on ? ServerGlyph::TopmostOn : ServerGlyph::TopmostOff));
    topmost_state_ = on ? 1 : 0;
}

void ServerWindow::on_window_command(ServerProgram::WindowCommand c)
{
    switch (c) {
    case ServerProgram::WindowCommand::Minimize: minimize_to_tray(); break;
    case ServerProgram::WindowCommand::Normal: set_normal_height(); break;
    case ServerProgram::WindowCommand::Show: restore_from_tray(); break;
    case ServerProgram::WindowCommand::Topmost:
        // Presetting the opposite state makes the toggle end in the wanted one, so a repeated
        // command does not switch it off again.
        topmost_state_ = 0;
        toggle_topmost();
        break;
    case ServerProgram::WindowCommand::NoTopmost:
        topmost_state_ = 1;
        toggle_topmost();
        break;
    case ServerProgram::WindowCommand::OpenProtocol: open_protocol_area(); break;
    }
}

void ServerWindow::add_marker()
{
    const QModelIndex cur = protocol_view_->currentIndex();
    // Passes -1 when no row is current. A negative result means there is no row to select, and the
    // selection stays.
    const int row = program_.protocol().add_marker(cur.isValid() ? cur.row() : -1);
    if (row >= 0) {
        const QModelIndex i = program_.protocol().index(row);
        protocol_view_->setCurrentIndex(i);
        protocol_view_->scrollTo(i);
    }
}

// Selects and scrolls to the hit. Without one it selects the last line, if there is any, and
// beeps.
void ServerWindow::search()
{
    const int row = program_.protocol().search(search_box_->text());
    if (row < 0) {
        // The search went over every line up to the last, which stays selected.
        if (const int n = program_.protocol().count(); n > 0) {
            const QModelIndex last = program_.protocol().index(n - 1);
            protocol_view_->setCurrentIndex(last);
            protocol_view_->scrollTo(last);
        }
        beep();
        return;
    }
    const QModelIndex i = program_.protocol().index(row);
    protocol_view_->setCurrentIndex(i);
    protocol_view_->scrollTo(i);
}

void ServerWindow::clear_protocol()
{
    program_.protocol().clear();
}

void ServerWindow::widen_protocol_rows(const QString& text)
{
    // The line's width in the list's font plus 120 twips; the widest so far sets the row width.
    const int w = protocol_view_->fontMetrics().horizontalAdvance(text) + twips_to_pixels(120);
    // Lines no wider than the widest so far need no layout. With 500 stored, 480 returns here and
    // 520 becomes the new row width for the whole list.
    if (w <= widest_line_) return;
    widest_line_ = w;
    static_cast<ProtocolRowDelegate*>(protocol_view_->itemDelegate())->set_width(w);
    protocol_view_->doItemsLayout();
}

// The lamp is refreshed on every tick, the blinking and the list's visibility only on half second
// steps. Keep leaves the last colour standing.
void ServerWindow::on_tick(const ServerTickResult& r)
{
    switch (program_.transport().lamp()) {
    case TcpTransport::Lamp::Red: led_online_->set_colour(kRed); break;
    case TcpTransport::Lamp::Yellow: led_online_->set_colour(kYellow); break;
    case TcpTransport::Lamp::Green: led_online_->set_colour(kGreen); break;
    case TcpTransport::Lamp::Orange: led_online_->set_colour(kOrange); break;
    case TcpTransport::Lamp::Keep: break;
    }
    if (!r.half_second_step) return;
    blink_->setVisible(!blink_->isVisible());
    // Without a project file the visibility is left as it was.
    if (!program_.state().Server_Projekt_Datei.isEmpty()) {
        const bool any = project_list_->count() > 0;
        project_list_->setVisible(any);
        device_filter_->setVisible(any);
    }
}

void ServerWindow::refill_project_list()
{
    project_list_->clear();
    const QList<ServerProjectSystem>& systems = program_.state().project;
    for (const ServerProjectSystem& s : systems) {
        // Giving the list as parent also appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(s.name, project_list_);
        item->setData(Qt::UserRole, int(s.device));
    }
    const QString name = program_.state().Server_Projekt_Name;
    frame_->setTitle(name.isEmpty() ? QStringLiteral("Protocol") : name);
    // reset() rebuilds the filter's first list from the project set here, so this call has to come
    // first. An empty project is handed over as well, but without a reset.
    filter_->set_project(systems);
    if (!systems.isEmpty()) filter_->reset();
    const bool any = !systems.isEmpty();
    project_list_->setVisible(any);
    device_filter_->setVisible(any);
    layout_frame(); // the list's height follows its rows
}

void ServerWindow::open_project_file()
{
    // The working directory is saved around the dialog and put back even after a cancel, so
    // relative paths keep their meaning whatever folder was browsed.
    const QString current = QDir::currentPath();
    const QString file = PromptService::open_file(this, QStringLiteral("Kavelo Project loading"), QString(),
                                                  QStringLiteral("Kavelo Projekt            *.KVL|*.KVL"));
    QDir::setCurrent(current);
    // An empty name means nothing was chosen, and the loaded project stays.
    if (!file.isEmpty()) program_.choose_project(file);
}

void ServerWindow::end_program()
{
    // Reached from closeEvent and from end_requested; the flag keeps a second call from stopping
    // the program and deleting the helpers again.
    if (ending_) return;
    ending_ = true;
    program_.stop();
    if (tray_) {
        tray_->hide();
        delete tray_;
        // Later tests of tray_ must see that it is gone.
        tray_ = nullptr;
    }
    if (filter_) {
        // The mark has to be set before close(), so that it is in place when the filter's
        // closeEvent runs.
        filter_->setProperty("unloading", true);
        filter_->close();
        delete filter_;
    }
    hide();
    QCoreApplication::exit(0);
}

void ServerWindow::closeEvent(QCloseEvent* e)
{
    end_program();
    e->accept();
}

void ServerWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // With no title bar, the window is dragged by its own surface. The start point and
        // geometry are kept for the whole drag.
        drag_ = Drag::Move;
        drag_origin_ = e->globalPosition().toPoint();
        drag_geometry_ = geometry();
    }
    QWidget::mousePressEvent(e);
}

void ServerWindow::mouseMoveEvent(QMouseEvent* e)
{
    // The position is computed from the start of the drag, not from the last event, so no error
    // adds up. Pressed at (500, 100) with the window at (400, 50), a move to (520, 90) puts it at
    // (420, 40).
    if (drag_ == Drag::Move && (e->buttons() & Qt::LeftButton))
        move(drag_geometry_.topLeft() + (e->globalPosition().toPoint() - drag_origin_));
    QWidget::mouseMoveEvent(e);
}

void ServerWindow::mouseReleaseEvent(QMouseEvent* e)
{
    drag_ = Drag::None;
    QWidget::mouseReleaseEvent(e);
}

// Turns drags on the two sizers into a new width or height. Handled events return true and stop
// here; otherwise a press could reach mousePressEvent and start moving the window instead.
bool ServerWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != sizer_ && watched != vert_sizer_) return QWidget::eventFilter(watched, e);
    // The cast is valid for mouse events only, so me must not be used outside the mouse cases
    // below.
    auto* me = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton) break;
        drag_ = watched == sizer_ ? Drag::Width : Drag::Height;
        // Global coordinates are needed because the sizer itself moves as the window is resized.
        drag_origin_ = me->globalPosition().toPoint();
        drag_geometry_ = geometry();
        return true;
    case QEvent::MouseMove: {
        if (!(me->buttons() & Qt::LeftButton)) break;
        const QPoint d = me->globalPosition().toPoint() - drag_origin_;
        if (drag_ == Drag::Width) {
            const int w = drag_geometry_.width() + d.x();
            // A width below the minimum is ignored, not clamped, so a fast drag inwards stops at
            // the last accepted size. The height works the same way.
            if (w >= twips_to_pixels(kMinWidthTw)) resize(w, height());
        } else if (drag_ == Drag::Height) {
            const int h = drag_geometry_.height() + d.y();
            if (h >= twips_to_pixels(kMinHeightTw)) resize(width(), h);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        drag_ = Drag::None;
        return true;
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace kvl

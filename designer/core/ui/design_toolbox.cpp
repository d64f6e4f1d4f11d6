#include "designer/core/ui/design_toolbox.h"

#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/forms.h"
#include "common/text_utils.h"
#include "common/vb_number.h"
#include "platform/window_place.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kvl {

namespace {

const QString kOptions = QStringLiteral("RVP_OPTIONS");

// Pictures of the tool buttons.
QIcon tool_icon(int tool)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (tool) {
    case 0: { // arrow: edit
        QPainterPath arrow;
        arrow.moveTo(6, 3);
        arrow.lineTo(6, 19);
        arrow.lineTo(10, 15);
        arrow.lineTo(13, 21);
        arrow.lineTo(15, 20);
        arrow.lineTo(12, 14);
        arrow.lineTo(17, 14);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    case 1: // button
        p.setBrush(QColor(90, 140, 210));
        p.drawRoundedRect(3, 6, 18, 12, 3, 3);
        p.drawText(QRect(3, 6, 18, 12), Qt::AlignCenter, QStringLiteral("+"));
        break;
    case 2: // vertical slider
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(10, 2, 4, 20);
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(5, 12, 14, 5);
        break;
    case 3: // horizontal slider
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(2, 10, 20, 4);
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(7, 5, 5, 14);
        break;
    case 4: // hand: operate
        p.setBrush(QColor(250, 220, 180));
        p.drawEllipse(5, 9, 14, 12);
        p.drawRect(9, 2, 4, 10);
        break;
    case 5: // play: simulation
        p.setBrush(QColor(0, 150, 0));
        p.drawPolygon(QPolygon({QPoint(7, 4), QPoint(19, 12), QPoint(7, 20)}));
        break;
    case 6: // stop
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(6, 6, 12, 12);
        break;
    default: // page plus
        p.setBrush(Qt::white);
        p.drawRect(4, 3, 14, 18);
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.drawLine(14, 15, 22, 15);
        p.drawLine(18, 11, 18, 19);
        break;
    }
    return QIcon(pm);
}

QToolButton* tool_button(QWidget* parent, int tool, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setIcon(tool_icon(tool));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(twips_to_pixels(420), twips_to_pixels(420));
    b->setToolTip(tip);
    b->setAutoRaise(false);
    return b;
}

QLabel* section_label(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

} // namespace

Design_Toolbox::Design_Toolbox(PandrelState& st, QMainWindow& main, QWidget* parent)
    : QDockWidget(QStringLiteral("Toolbox"), parent), st_(st), main_(main)
{
    setObjectName(QStringLiteral("Design_Toolbox"));
    setProperty("Tag", QStringLiteral("Toolbox"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    texts_.remember_title(this, 774);

    edit_frame_ = new QFrame(this);
    edit_frame_->setAutoFillBackground(true);
    QPalette pal = edit_frame_->palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    edit_frame_->setPalette(pal);
    auto* v = new QVBoxLayout(edit_frame_);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);

    build_tools(v);

    edit_frame_->installEventFilter(this);
    edit_frame_->setMinimumWidth(twips_to_pixels(1000)); // wider where the texts need it
    // On a low screen the floating toolbox is cut to the screen and its tools scroll.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(edit_frame_);
    scroll->setMinimumWidth(edit_frame_->minimumSizeHint().width());
    setWidget(scroll);
    resize(twips_to_pixels(1050), twips_to_pixels(4400));
    connect(this, &QDockWidget::topLevelChanged, this, [this] { docking_changed(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { docking_changed(); });

    // Load: relabel, last floating position, then the editor mode.
    Sprachtexte_setzen();
    const QString top_text = INI_lesen(st_.INI_Datei, kOptions, QStringLiteral("Toolbox_Top"));
    const QString left_text = INI_lesen(st_.INI_Datei, kOptions, QStringLiteral("Toolbox_Left"));
    const double top = Val(top_text);
    const double left = Val(left_text);
    // Without a stored place the window manager places it the first time.
    has_place_ = !trim_blanks(top_text).isEmpty() || !trim_blanks(left_text).isEmpty();
    floating_geometry_ = QRect(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(1050),
                               twips_to_pixels(4400));
    apply(toolbox_tool_pressed(toolbox_reset(), 0));
}

// The dock button and the sections Design, Seiten, Aktion and the simulation frame.
void Design_Toolbox::build_tools(QVBoxLayout* v)
{
    dock_button_ = new QToolButton(edit_frame_);
    dock_button_->setFixedHeight(twips_to_pixels(135) + 2);
    dock_button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dock_button_->setToolTip(QStringLiteral("Dock"));
    dock_button_->installEventFilter(this);
    v->addWidget(dock_button_);
    connect(dock_button_, &QToolButton::clicked, this, &Design_Toolbox::dock_button_clicked);

    QLabel* label1 = section_label(QStringLiteral("Design"), edit_frame_);
    texts_.remember(label1, 775);
    v->addWidget(label1);
    const char* tips[7] = {"Editorfunktion aktivieren",
                           "Bedientaste hinzufügen",
                           "Vertikaler Regler hinzufügen",
                           "Horizontaler Regler hinzufügen",
                           "Bedienelemente aktivieren",
                           "Simulation starten",
                           "Simulation beenden"};
    const int tip_texts[7] = {779, 780, 781, 782, 784, 785, 0};
    for (int i = 0; i < 7; ++i) {
        tools_[size_t(i)] = tool_button(edit_frame_, i, QString::fromUtf8(tips[i]));
        tools_[size_t(i)]->setCheckable(true);
        texts_.remember_tooltip(tools_[size_t(i)], tip_texts[i]);
        // The tool acts on the press, as a latching button.
        connect(tools_[size_t(i)], &QToolButton::pressed, this, [this, i] { press_tool(i); });
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    grid->addWidget(tools_[0], 0, 0);
    grid->addWidget(tools_[1], 0, 1);
    grid->addWidget(tools_[2], 1, 0);
    grid->addWidget(tools_[3], 1, 1);
    v->addLayout(grid);

    QLabel* label3 = section_label(QStringLiteral("Seiten"), edit_frame_);
    texts_.remember(label3, 776);
    v->addWidget(label3);
    page_plus_ = tool_button(edit_frame_, 7, QStringLiteral("Seite / Popupseite hinzufügen"));
    texts_.remember_tooltip(page_plus_, 783);
    v->addWidget(page_plus_, 0, Qt::AlignHCenter);
    connect(page_plus_, &QToolButton::clicked, this, &Design_Toolbox::new_page_requested);

    QLabel* label2 = section_label(QStringLiteral("Aktion"), edit_frame_);
    texts_.remember(label2, 777);
    v->addWidget(label2);
    v->addWidget(tools_[4], 0, Qt::AlignHCenter);
    senden_ = texts_.check_box(QStringLiteral("Senden"), 191, edit_frame_);
    v->addWidget(senden_, 0, Qt::AlignHCenter);
    connect(senden_, &QCheckBox::clicked, this,
            [this](bool checked) { apply(toolbox_senden_clicked(state_, checked)); });

    auto* simu = new QFrame(edit_frame_);
    simu->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* sv = new QVBoxLayout(simu);
    sv->setContentsMargins(4, 4, 4, 4);
    sv->addWidget(tools_[5], 0, Qt::AlignHCenter);
    v->addWidget(simu);
    // Tool 6 lives in the simulation's own frame; tool 5 works once a simulation is offered.
    tools_[5]->setEnabled(false);
    tools_[6]->hide();
    v->addStretch(1);
}

Design_Toolbox::~Design_Toolbox() = default;

void Design_Toolbox::press_tool(int i)
{
    if (i == 5 || i == 6) {
        tools_[size_t(i)]->setChecked(i == state_.pressed_tool);
        if (i == 5 && state_.mode.Action != 5 && tools_[5]->isEnabled())
            Q_EMIT simulation_start_requested();
        else if (i == 6 && state_.mode.Action == 5)
            Q_EMIT simulation_end_requested();
        return;
    }
    if (i < 0 || i > 4)
        return;
    if (state_.mode.Action == 5)
        return; // the simulation ends by tool 6
    apply(toolbox_tool_pressed(state_, i));
}

void Design_Toolbox::set_simulation_available(bool available)
{
    tools_[5]->setEnabled(available);
}

void Design_Toolbox::enter_simulation()
{
    apply(toolbox_simulation_started(state_));
}

void Design_Toolbox::leave_simulation()
{
    ToolboxState s = toolbox_tool_pressed(state_, 0);
    apply(s);
}

void Design_Toolbox::reset_mode()
{
    apply(toolbox_tool_pressed(toolbox_reset(), 0));
}

void Design_Toolbox::apply(const ToolboxState& s)
{
    state_ = s;
    st_.EDIT_Modus = s.mode;
    for (int i = 0; i < 7; ++i)
        tools_[size_t(i)]->setChecked(i == s.pressed_tool);
    senden_->setEnabled(s.senden_enabled);
    senden_->setChecked(s.senden_checked);
    Q_EMIT status_text(text(s.status_text, s.status_german));
}

bool Design_Toolbox::docked() const
{
    return !isFloating() && !isHidden();
}

void Design_Toolbox::ToolBox_Dock(int side)
{
    ToolBox_Position(side);
}

void Design_Toolbox::ToolBox_Position(int side, int x, int y)
{
    applying_ = true;
    if (side == kLeft || side == kRight) {
        if (isFloating())
            floating_geometry_ = screen_geometry();
        main_.addDockWidget(side == kLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, this);
        setFloating(false);
        show();
    } else {
        QRect g = floating_geometry_;
        const QPoint origin = main_.mapToGlobal(QPoint(0, 0));
        if (x > 0)
            g.moveLeft(origin.x() + x - twips_to_pixels(200));
        if (y > 0)
            g.moveTop(origin.y() + y - twips_to_pixels(200));
        floating_geometry_ = g;
        has_place_ = has_place_ || x > 0 || y > 0;
        setFloating(true);
        setGeometry(g);
        show();
        keep_on_screen(this);
    }
    applying_ = false;
    remember_floating_place();
}

void Design_Toolbox::dock_button_clicked()
{
    const bool floating = isFloating();
    const QRect main_g = main_.geometry();
    const QRect own = floating ? screen_geometry() : floating_geometry_;
    const qint16 side = dock_button_side(floating, own.left(), main_g.left(), main_g.width());
    if (side == 0)
        ToolBox_Position(0);
    else
        ToolBox_Dock(side == 1 ? kLeft : kRight);
    st_.Optionen.ED_ToolboxDock = side;
}

void Design_Toolbox::docking_changed()
{
    keep_in_front();
    if (applying_ || isHidden())
        return;
    // Dragged by its title: the side it ends on is the new setting.
    if (isFloating())
        st_.Optionen.ED_ToolboxDock = 0;
    else
        st_.Optionen.ED_ToolboxDock = main_.dockWidgetArea(this) == Qt::RightDockWidgetArea ? 2 : 1;
}

void Design_Toolbox::save_position()
{
    if (!isFloating() || isMinimized() || isMaximized())
        return;
    const QRect g = isVisible() ? screen_geometry() : floating_geometry_;
    // A lost toolbox position is not worth a message: it only falls back to the default place.
    (void)ini_write_keys(st_.INI_Datei, kOptions,
                   {{QStringLiteral("Toolbox_Top"), number_text_single(float(pixels_to_twips(g.top())))},
                    {QStringLiteral("Toolbox_Left"), number_text_single(float(pixels_to_twips(g.left())))}});
}

bool Design_Toolbox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == dock_button_ && e->type() == QEvent::Enter)
        dock_button_->setToolTip(st_.Optionen.ED_ToolboxDock != 0 ? QStringLiteral("Undock") : QStringLiteral("Dock"));
    if (watched == edit_frame_ && e->type() == QEvent::MouseButtonDblClick) {
        dock_button_clicked();
        return true;
    }
    return QDockWidget::eventFilter(watched, e);
}

QRect Design_Toolbox::screen_geometry() const
{
    // Where the window system has the floating window: the window manager that places it again
    // when it is shown can leave Qt a stale place for it.
    const std::optional<QPoint> at = isWindow() ? window_system_position(windowHandle()) : std::nullopt;
    return at ? QRect(*at, size()) : geometry();
}

QPoint Design_Toolbox::screen_pos() const
{
    return screen_geometry().topLeft() - (geometry().topLeft() - pos());
}

void Design_Toolbox::remember_floating_place()
{
    // Only once the window manager has shown it: before that the window system has no place for
    // it yet, and a place taken then would be given back to it as the program's.
    const bool on_screen = windowHandle() && windowHandle()->isExposed();
    if (!applying_ && isFloating() && isVisible() && on_screen && !isMinimized() && !isMaximized()) {
        floating_geometry_ = screen_geometry();
        has_place_ = true;
    }
}

void Design_Toolbox::moveEvent(QMoveEvent* e)
{
    QDockWidget::moveEvent(e);
    remember_floating_place();
}

void Design_Toolbox::resizeEvent(QResizeEvent* e)
{
    QDockWidget::resizeEvent(e);
    remember_floating_place();
}

void Design_Toolbox::setVisible(bool visible)
{
    // A window manager minimises the floating toolbox together with the main window and it keeps
    // that state while hidden: shown minimised, the window manager would minimise the main
    // window with it again.
    if (visible && isWindow() && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (visible && isWindow() && has_place_) {
        // Its floating place goes to the native window as the window's own: shown without one,
        // or with one that only the window manager gave it (the place it chose, the user's drag),
        // the window manager places it anew (over the main window's tool bar).
        create();
        if (QWindow* w = windowHandle())
            w->setPosition(floating_geometry_.topLeft());
    }
    if (!visible)
        remember_floating_place(); // where it is on the screen, before it goes
    QDockWidget::setVisible(visible);
}

bool Design_Toolbox::event(QEvent* e)
{
    const bool handled = QDockWidget::event(e);
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::WinIdChange: // floated again: a native window of its own
        keep_in_front();
        break;
    default:
        break;
    }
    return handled;
}

void Design_Toolbox::keep_in_front()
{
    // Floating, it stays in front of every other window (the designer's terminal and page windows
    // whatever is clicked, other programs' windows); a dialog or message of the designer that
    // waits for an answer comes in front of it.
    front_.keep(isWindow() ? windowHandle() : nullptr);
}

void Design_Toolbox::closeEvent(QCloseEvent* e)
{
    // The toolbox has no close box; it goes with the main window.
    e->ignore();
}

} // namespace kvl

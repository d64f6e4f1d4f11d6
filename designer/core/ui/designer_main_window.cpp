/*
 * Puts together the Designer's main window: a menu bar, a fixed top bar, an MDI area for the page
 * windows and a status bar. Menu entries and tool buttons pass a DesignerCommand to run(), and
 * their actions are also listed in bound_, so update_enabling() can grey them from one
 * CommandContext. The constructor builds the widgets, load() then reads the settings and starts a
 * 500 ms timer, and from then on each tick hands the current state to Program_Timer() and applies
 * its answer. closeEvent() stops that timer before it saves the settings and closes the project
 * files.
 */
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_records.h"

#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/prompt.h"
#include "common/ui/status_fields.h"
#include "common/ui/task_check.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/page_windows.h"
#include "designer/core/ui/project_overview.h"
#include "platform/instance_registry.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// Small pictures of the menus and tool bars.
QIcon picture(int which)
{
    // The number selects a drawing on a transparent 16 x 16 pixmap. A number without a case, such
    // as 10, falls to the default and gives a fully transparent icon, not an error.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    switch (which) {
    case 0: // new
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        p.fillRect(9, 1, 4, 4, QColor(255, 220, 0));
        break;
    case 1: // open
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 5, 14, 9);
        p.drawLine(1, 5, 4, 2);
        p.drawLine(4, 2, 8, 2);
        break;
    case 2: // save
        p.setBrush(QColor(40, 60, 140));
        p.drawRect(1, 1, 14, 14);
        p.fillRect(4, 2, 8, 5, Qt::white);
        p.fillRect(5, 10, 6, 5, QColor(200, 200, 200));
        break;
    case 3: // close project
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 12, 12);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
        break;
    case 4: // project properties
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(1, 2, 14, 12);
        p.drawLine(3, 6, 12, 6);
        p.drawLine(3, 9, 12, 9);
        break;
    case 5: // construction kit
        p.setBrush(QColor(90, 140, 210));
        p.drawRoundedRect(1, 4, 9, 8, 2, 2);
        p.setBrush(QColor(250, 200, 0));
        p.drawEllipse(8, 2, 7, 7);
        break;
    case 6: // transfer
        p.setBrush(QColor(0, 140, 0));
        p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(10, 6), QPoint(10, 2), QPoint(15, 8), QPoint(10, 14),
                                QPoint(10, 10), QPoint(2, 10)}));
        break;
    case 7: // HTML export
        p.setBrush(QColor(230, 240, 255));
        p.drawEllipse(1, 1, 14, 14);
        p.drawLine(1, 8, 15, 8);
        p.drawEllipse(5, 1, 6, 14);
        break;
    case 8: // help
        p.setBrush(QColor(255, 255, 180));
        p.drawEllipse(1, 1, 14, 14);
        p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case 9: // reference studio project
        p.setBrush(QColor(200, 220, 255));
        p.drawRect(1, 3, 14, 10);
        p.drawText(QRect(1, 3, 14, 10), Qt::AlignCenter, QStringLiteral("K"));
        break;
    case 12: // project export
        p.setBrush(Qt::white);
        p.drawRect(1, 3, 8, 11);
        p.drawRect(6, 1, 8, 11);
        break;
    case 14: // print management
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(1, 6, 14, 7);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 6);
        break;
    default:
        break;
    }
    return QIcon(pm);
}

// Only the size is set here, from a width in twips and the bar's height of 345 twips less 4
// pixels. The position is left to the caller, mostly place_status_fields(), because the bar has no
// layout.
QLabel* status_label(QWidget* parent, const QString& t, int width_twips, Qt::Alignment a = Qt::AlignLeft)
{
    auto* l = new QLabel(t, parent);
    l->setAlignment(a | Qt::AlignVCenter);
    l->resize(twips_to_pixels(width_twips), twips_to_pixels(345) - 4);
    return l;
}

// A one-line label that gives way to its neighbours: where its text does not fit, the text ends in
// "…" instead of being cut off in the middle of a character.
class EllipsisLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A QLabel normally asks for at least the width of its text. Zero width lets the layout
    // squeeze the label; the height is kept so that the line stays readable.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // The text is shortened anew at each painting for the current width, while text() keeps the
    // full string. QLabel's own painting is not called, so a frame or pixmap set on such a label
    // would not appear.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
namespace {
// A free function, because its result is needed for the base class of Design_Impressum, before
// that object exists. An empty Programm_Version falls back to pandrel_version(), so the dialog can
// also be filled before a version has been stored.
ProgramInfo designer_info(const PandrelState& st)
{
    ProgramInfo info;
    info.caption = QStringLiteral(" Programm - Info");
    info.banner = QStringLiteral("Ravipad");
    info.product = QStringLiteral("Ravipad-Designer");
    info.version = st.Programm_Version.isEmpty() ? pandrel_version() : st.Programm_Version;
    info.exe_path = path_join(st.App_Pfad, QStringLiteral("pandrel"));
    info.credit_lines = {QStringLiteral("Ravipad-Designer"), QStringLiteral("Touch-Panels gestalten"),
                         QStringLiteral("für Kavelo-Systeme"), QStringLiteral("Kavelo")};
    return info;
}
} // namespace

Design_Impressum::Design_Impressum(const PandrelState& st, const QIcon& icon, QWidget* parent)
    : ProgramInfoDialog(designer_info(st), icon, parent)
{
    setObjectName(QStringLiteral("Design_Impressum"));
}

namespace pandrel {

// The order matters: build_top_bar() must come before top_bar_ is put into its holder, and
// build_status_bar() before bottom_ goes into the status bar. The closing update_enabling() uses
// the recent entries, the reference and transfer buttons and the lock submenu without a null test,
// so the builders must have run by then.
MDIForm1::MDIForm1(PandrelState& st, QWidget* parent)
    : QMainWindow(parent), st_(st)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setProperty("Tag", QStringLiteral("MDIForm"));
    setWindowTitle(kDesignerCaption);
    setWindowIcon(QIcon(banner_pixmap(32, 32, QStringLiteral("R"))));
    setDockOptions(QMainWindow::AnimatedDocks);

    // The top bar and the status bar span the whole width; a docked toolbox lies between them.
    setContextMenuPolicy(Qt::NoContextMenu);
    build_top_bar();
    top_holder_ = addToolBar(QStringLiteral("MDIForm_Top"));
    top_holder_->setMovable(false);
    top_holder_->setFloatable(false);
    top_holder_->layout()->setContentsMargins(0, 0, 0, 0);
    top_holder_->addWidget(top_bar_);
    mdi_ = new QMdiArea(this);
    mdi_->setBackground(QColor(128, 128, 128));
    // Page windows larger than the area stay reachable.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    build_status_bar();
    auto* status_bar = new QStatusBar(this);
    status_bar->setSizeGripEnabled(false);
    status_bar->setContentsMargins(0, 0, 0, 0);
    status_bar->addWidget(bottom_, 1);
    setStatusBar(status_bar);
    // The status fields are placed by hand, so bottom_ is watched for size and layout events;
    // eventFilter() answers them with place_status_fields().
    bottom_->installEventFilter(this);
    build_menus();
    build_context_menus();

    connect(&st_.Dateien, &PanelFiles::write_failed, this, [this](const QString& why) { status(why); });
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { update_enabling(); });
    // registry_ is set in load(), so title changes before that point are ignored here. Later ones
    // are passed on whether they come from set_caption() or from the timer.
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString& caption) {
        if (registry_)
            registry_->update_caption(caption);
    });
    // The timer is only prepared here. load() starts it as its last step, so no tick meets a
    // half-built start-up.
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &MDIForm1::Program_Timer_tick);
    update_enabling();
}

MDIForm1::~MDIForm1()
{
    // The MDI area outlives this part of the frame: its activations no longer reach it.
    disconnect(mdi_, nullptr, this, nullptr);
    // closeEvent() stops the timer and closes the files too; the calls here serve a window that is
    // destroyed without having been closed.
    timer_->stop();
    st_.Dateien.close();
}

// The German text is passed complete, with its prefix and suffix, and shows until a language text
// replaces it. Language texts come without these extras, so they are put back each time: with
// prefix " " and suffix "...", the text "Eigenschaften" becomes " Eigenschaften...".
QAction* MDIForm1::make_action(QMenu* menu, DesignerCommand c, const QString& german, int text_no,
                               const QString& prefix, const QString& suffix)
{
    QAction* a = menu->addAction(german);
    if (suffix.isEmpty())
        texts_.remember(a, text_no, prefix);
    else
        texts_.remember_custom(text_no, [a, prefix, suffix](const QString& t) { a->setText(prefix + t + suffix); });
    // actions_ holds one action per command, and a later one for the same command replaces it.
    // bound_ is a plain list, so a command with both a menu entry and a tool button, such as Neu,
    // has both greyed together.
    actions_[c] = a;
    bound_.append({c, a});
    connect(a, &QAction::triggered, this, [this, c] { run(c); });
    return a;
}

// The result can be null and must be tested. The buttons made by tool() in build_project_tools()
// go into bound_ but not into actions_, so a command offered only there, such as Schliessen, gets
// no entry from that code.
QAction* MDIForm1::action(DesignerCommand c) const
{
    const auto it = actions_.find(c);
    return it == actions_.end() ? nullptr : it->second;
}

void MDIForm1::build_menus()
{
    QMenuBar* bar = menuBar();
    menu_projekt_ = bar->addMenu(QStringLiteral("Projekt"));
    texts_.remember(menu_projekt_, 9);
    make_action(menu_projekt_, DesignerCommand::Neu, QStringLiteral("  Neu"), 11, QStringLiteral("  "))
        ->setIcon(picture(0));
    make_action(menu_projekt_, DesignerCommand::Oeffnen, QStringLiteral("  Oeffnen"), 12, QStringLiteral("  "))
        ->setIcon(picture(1));
    make_action(menu_projekt_, DesignerCommand::Speichern, QStringLiteral("  Speichern"), 13, QStringLiteral("  "))
        ->setIcon(picture(2));
    menu_projekt_->addSeparator();
    make_action(menu_projekt_, DesignerCommand::ProjektExportieren, QStringLiteral(" Projekt exportieren"), 15,
                QStringLiteral("  "))
        ->setIcon(picture(12));
    menu_projekt_->addSeparator();
    make_action(menu_projekt_, DesignerCommand::DruckManagement, QStringLiteral("  Druck-Management"), 1034,
                QStringLiteral("  "))
        ->setIcon(picture(14));
    recent_separator_ = menu_projekt_->addSeparator();
    // The slots run from 1 to 5 and index 0 is not used here; update_enabling() counts the same
    // way. They start empty and hidden, and each connection copies its own i, so a click opens the
    // matching slot.
    for (int i = 1; i <= 5; ++i) {
        recent_[size_t(i)] = menu_projekt_->addAction(QString());
        recent_[size_t(i)]->setVisible(false);
        connect(recent_[size_t(i)], &QAction::triggered, this, [this, i] { open_recent(i); });
    }
    menu_projekt_->addSeparator();
    make_action(menu_projekt_, DesignerCommand::ProgrammBeenden, QStringLiteral("  Programm beenden"), 16,
                QStringLiteral("  "));
    // Brings the entries up to date at the moment of opening; otherwise they could show the state
    // of the last tick, up to half a second old.
    connect(menu_projekt_, &QMenu::aboutToShow, this, [this] { update_enabling(); });

    QMenu* options = bar->addMenu(QStringLiteral("Optionen"));
    texts_.remember(options, 7);
    make_action(options, DesignerCommand::ProgrammOptionen, QStringLiteral("Programm Optionen"), 17);

    QMenu* view = bar->addMenu(QStringLiteral("Ansicht"));
    texts_.remember(view, 5);
    // Qt flips the check mark before the action is reported as triggered. Program_Timer_tick()
    // reads the mark as tree_ticked and shows or hides the tree according to the answer it gets.
    tree_item_ = make_action(view, DesignerCommand::ProjektUebersicht, QStringLiteral("Projekt-Übersicht"), 732);
    tree_item_->setCheckable(true);

    QMenu* extras = bar->addMenu(QStringLiteral("Extras"));
    texts_.remember(extras, 6);
    make_action(extras, DesignerCommand::Verbindung, QStringLiteral("Verbindung"), 18);
    make_action(extras, DesignerCommand::Terminal, QStringLiteral("Terminal und Variablenüberwachung"), 1033);

    menu_window_ = bar->addMenu(QStringLiteral("Fenster"));
    texts_.remember(menu_window_, 769);
    // The list is rebuilt at each opening, so closed windows drop out and changed titles appear.
    // clear() also deletes the old entries, as the menu owns them.
    connect(menu_window_, &QMenu::aboutToShow, this, [this] {
        menu_window_->clear();
        int n = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (!w->isVisible())
                continue;
            // The number rises for visible windows only: of three windows with the second hidden,
            // the first and third are listed as 1 and 2. The "&" makes the digit after it the
            // keyboard shortcut within the menu.
            QAction* a = menu_window_->addAction(QStringLiteral("&%1 ").arg(++n) + menu_text(w->windowTitle()));
            a->setCheckable(true);
            a->setChecked(w == mdi_->activeSubWindow());
            // The subwindow is the context of the connection, so Qt drops the connection if the
            // window is destroyed, and the captured pointer is not used after that.
            connect(a, &QAction::triggered, w, [this, w] { mdi_->setActiveSubWindow(w); });
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("Hilfe"));
    texts_.remember(help, 10);
    // The two help topics call show_help() directly and are not in bound_, so update_enabling()
    // leaves them alone.
    QAction* show = help->addAction(QStringLiteral("Hilfe anzeigen"));
    texts_.remember(show, 199);
    connect(show, &QAction::triggered, this, [this] { show_help(kHelpMain); });
    QAction* howto = help->addAction(QStringLiteral("Neues Ravipad-Projekt erstellen"));
    texts_.remember(howto, 833);
    connect(howto, &QAction::triggered, this, [this] { show_help(kHelpNewProject); });
    help->addSeparator();
    make_action(help, DesignerCommand::ProgrammInfo, QStringLiteral("Programm-Info"), 25);
}

void MDIForm1::build_top_bar()
{
    top_bar_ = new QWidget(this);
    top_bar_->setFixedHeight(twips_to_pixels(480) + 4);
    auto* row = new QHBoxLayout(top_bar_);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(4);

    build_file_tools(row);

    logo_ = new QLabel(top_bar_);
    logo_->setPixmap(banner_pixmap(twips_to_pixels(1400), twips_to_pixels(420), QStringLiteral("Ravipad")));
    logo_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter() watches for the mouse release on the logo and
    // opens the help topic.
    logo_->installEventFilter(this);
    row->addWidget(logo_);

    build_top_buttons(row);
    // The spacer takes the free width while top_buttons_ is hidden, which keeps the file tools and
    // the logo at the left. Once that group shows, its stretch factor of 1 gives it the width
    // instead.
    row->addStretch(0);
}

// Toolbar 1: new and open.
void MDIForm1::build_file_tools(QHBoxLayout* row)
{
    toolbar1_ = new QToolBar(top_bar_);
    toolbar1_->setIconSize(QSize(16, 16));
    QAction* neu = toolbar1_->addAction(picture(0), QString());
    neu->setToolTip(QStringLiteral("Neues Ravipad-Projekt erstellen"));
    texts_.remember_custom(833, [neu](const QString& t) { neu->setToolTip(t); });
    connect(neu, &QAction::triggered, this, [this] { run(DesignerCommand::Neu); });
    // The button joins bound_ for the enabling but not actions_, so action() goes on returning the
    // menu entry of the same command.
    bound_.append({DesignerCommand::Neu, neu});
    QAction* open = toolbar1_->addAction(picture(1), QString());
    open->setToolTip(QStringLiteral("Ravipad-Projekt öffnen"));
    texts_.remember_custom(861, [open](const QString& t) { open->setToolTip(t); });
    connect(open, &QAction::triggered, this, [this] { run(DesignerCommand::Oeffnen); });
    bound_.append({DesignerCommand::Oeffnen, open});
    toolbar1_->installEventFilter(this);
    // Measured after both buttons are in. Without this minimum a narrow window would make QToolBar
    // fold buttons away behind its extension arrow.
    toolbar1_->setMinimumWidth(toolbar1_->sizeHint().width());
    row->addWidget(toolbar1_);
}

// What shows while a project is open: toolbar 2, the studio reference and the mouse position.
void MDIForm1::build_top_buttons(QHBoxLayout* row)
{
    // The whole group sits in one widget, so the timer can show or hide it with a single
    // setVisible(). It starts hidden, since no project is open yet.
    top_buttons_ = new QWidget(top_bar_);
    auto* sammel = new QHBoxLayout(top_buttons_);
    sammel->setContentsMargins(0, 0, 0, 0);
    sammel->setSpacing(4);
    build_project_tools(sammel);

    // The caption gives way before the mouse position does; its tool tip holds it whole.
    auto* label3 = new EllipsisLabel(QStringLiteral("KVL-Studio Projekte (Ref.)"), top_buttons_);
    label3->setToolTip(label3->text());
    texts_.remember_custom(752, [label3](const QString& t) {
        label3->setText(t);
        label3->setToolTip(t);
    });
    sammel->addWidget(label3);
    studio_ref_ = new QLabel(top_buttons_);
    studio_ref_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The field can grow from 1200 to 4500 twips. Its stretch factor of 2 against 1 for the mouse
    // position gives it the larger share of spare width until it reaches that limit.
    studio_ref_->setMinimumWidth(twips_to_pixels(1200));
    studio_ref_->setMaximumWidth(twips_to_pixels(4500));
    studio_ref_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    studio_ref_->setStyleSheet(QStringLiteral("background: white; color: #000080;"));
    studio_ref_->setToolTip(QStringLiteral("zeigt das Kavelo Studio Projekt an, das als System-Referenz gilt"));
    texts_.remember_tooltip(studio_ref_, 866);
    sammel->addWidget(studio_ref_, 2);
    ref_select_ = new QToolButton(top_buttons_);
    ref_select_->setText(QStringLiteral("..."));
    ref_select_->setToolTip(QStringLiteral("Kavelo System Referenz wählen"));
    texts_.remember_tooltip(ref_select_, 867);
    connect(ref_select_, &QToolButton::clicked, this, [this] { run(DesignerCommand::StudioRefSelect); });
    sammel->addWidget(ref_select_);
    studio_start_ = new QToolButton(top_buttons_);
    studio_start_->setIcon(picture(9));
    studio_start_->setToolTip(QStringLiteral("Kavelo-Studio"));
    connect(studio_start_, &QToolButton::clicked, this, [this] { run(DesignerCommand::StudioStarten); });
    sammel->addWidget(studio_start_);
    // EllipsisLabel reports a minimum width of zero, so this label needs an explicit minimum to
    // keep the coordinates readable.
    mouse_pos_ = new EllipsisLabel(QStringLiteral("Position  X= / Y=  [=] "), top_buttons_);
    // The position of the largest page's corner stays whole; the grid after it gives way first.
    mouse_pos_->setMinimumWidth(mouse_pos_->fontMetrics().horizontalAdvance(
        QStringLiteral("Position  X=%1 / Y= %1 \u2026").arg(kMaxGeometryPixels)));
    sammel->addWidget(mouse_pos_, 1);
    top_buttons_->hide();
    row->addWidget(top_buttons_, 1);
}

// Toolbar 2: project commands, transfer and help with their drop-downs.
void MDIForm1::build_project_tools(QHBoxLayout* sammel)
{
    toolbar2_ = new QToolBar(top_buttons_);
    toolbar2_->setIconSize(QSize(16, 16));
    toolbar2_->installEventFilter(this);
    // These buttons show a picture without text, so a change of language goes to the tool tip. The
    // lambdas copy a and c because they are called long after this function has returned.
    auto tool = [this](int pic, DesignerCommand c, const QString& tip, int text_no) {
        QAction* a = toolbar2_->addAction(picture(pic), QString());
        bound_.append({c, a});
        a->setToolTip(tip);
        texts_.remember_custom(text_no, [a](const QString& t) { a->setToolTip(t); });
        connect(a, &QAction::triggered, this, [this, c] { run(c); });
        return a;
    };
    tool(2, DesignerCommand::Speichern, QStringLiteral("Projekt speichern"), 862);
    tool(3, DesignerCommand::Schliessen, QStringLiteral("Projekt schliessen"), 863);
    toolbar2_->addSeparator();
    tool(4, DesignerCommand::ProjektEigenschaften, QStringLiteral("Projekt-Eigenschaften"), 763);
    toolbar2_->addSeparator();
    tool(5, DesignerCommand::Baukasten, QStringLiteral("Baukasten öffnen"), 864);
    toolbar2_->addSeparator();

    // Button 8: a click is the manual transfer; its drop-down holds the three transfers.
    transfer_menu_ = new QMenu(this);
    const struct {
        DesignerCommand c;
        const char* german;
        int text_no;
    } transfers[3] = {{DesignerCommand::TransferManuell, "Manueller Transfer", 960},
                      {DesignerCommand::TransferVoll, "Automatischer Transfer [Voll]", 961},
                      {DesignerCommand::TransferSmart, "Automatischer Transfer [Smart]", 962}};
    // t refers into a local table that is gone when the function returns. The command is therefore
    // copied into c before the connection captures it.
    for (const auto& t : transfers) {
        QAction* a = texts_.action(transfer_menu_, QString::fromUtf8(t.german), t.text_no);
        actions_[t.c] = a;
        bound_.append({t.c, a});
        const DesignerCommand c = t.c;
        connect(a, &QAction::triggered, this, [this, c] { run(c); });
    }
    // A separate QToolButton is used because MenuButtonPopup splits the click from the arrow that
    // opens the menu. The button itself is not in bound_, so update_enabling() has to set its
    // state by a line of its own.
    transfer_button_ = new QToolButton(toolbar2_);
    QToolButton* transfer_button = transfer_button_;
    transfer_button->setIcon(picture(6));
    transfer_button->setToolTip(QStringLiteral("Datentransfer zum Bediener-PC"));
    texts_.remember_tooltip(transfer_button, 865);
    transfer_button->setMenu(transfer_menu_);
    transfer_button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(transfer_button, &QToolButton::clicked, this, [this] { run(DesignerCommand::TransferManuell); });
    toolbar2_->addWidget(transfer_button);
    tool(7, DesignerCommand::HtmlExport, QStringLiteral("HTML-Export"), 0);
    toolbar2_->addSeparator();

    // Button 11: a click shows the main help topic; its drop-down holds the topics.
    help_dropdown_ = new QMenu(this);
    // The topic is copied into the lambda, because h lasts only for its turn of the loop while the
    // menu entry stays.
    for (const HelpTopic& h : help_dropdown_topics()) {
        QAction* a = texts_.action(help_dropdown_, h.german, h.text_no);
        const QString topic = h.topic;
        connect(a, &QAction::triggered, this, [this, topic] { show_help(topic); });
    }
    auto* help_button = new QToolButton(toolbar2_);
    help_button->setIcon(picture(8));
    help_button->setToolTip(QStringLiteral("Hilfe"));
    texts_.remember_tooltip(help_button, 10);
    help_button->setMenu(help_dropdown_);
    help_button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(help_button, &QToolButton::clicked, this, [this] { show_help(kHelpMain); });
    toolbar2_->addWidget(help_button);
    // Must follow the last addWidget(), as the size hint covers just the buttons present at the
    // time of the call.
    toolbar2_->setMinimumWidth(toolbar2_->sizeHint().width());
    sammel->addWidget(toolbar2_);
}

// The fields get their widths and starting texts here but, apart from the status text, no
// horizontal place. That depends on the width of the bar and is worked out in
// place_status_fields().
void MDIForm1::build_status_bar()
{
    bottom_ = new QWidget(this);
    bottom_->setFixedHeight(twips_to_pixels(345));
    QFont bold = bottom_->font();
    bold.setBold(true);
    bold.setPointSizeF(8.25);
    bottom_->setFont(bold);
    foot_frame_ = new QLabel(bottom_);
    foot_frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    foot_frame_->resize(twips_to_pixels(5730), twips_to_pixels(345) - 2);
    info_label_ = status_label(bottom_, QString(), 4000);
    info_label_->move(twips_to_pixels(135), 2);
    page_count_ = status_label(bottom_, QStringLiteral("0"), 400, Qt::AlignHCenter);
    led_serial_ = make_led(bottom_, QStringLiteral("RS232_Verbindung_LED"));
    com_label_ = status_label(bottom_, QStringLiteral("COM"), 500);
    led_tcp_ = make_led(bottom_, QStringLiteral("TCPIP_Verbindung_LED"));
    ip_label_ = status_label(bottom_, QStringLiteral("IP"), 300);
    link_text_ = status_label(bottom_, QString(), 1900, Qt::AlignHCenter);
    ins_ = status_label(bottom_, QStringLiteral("INS"), 420);
    num_ = status_label(bottom_, QStringLiteral("NUM"), 420);
    caps_ = status_label(bottom_, QStringLiteral("CAP"), 420);
    key_states_ = new KeyStateLabels(this, ins_, num_, caps_);
    // Red "DE" is the starting state, with the built-in German texts in use. load() replaces it by
    // the code of the language file, in green, once such a file has been opened.
    lng_ = status_label(bottom_, QStringLiteral("DE"), 400);
    lng_->setStyleSheet(QStringLiteral("color: red;"));
    // The frame is a sibling of the fields, not their parent, so it has to lie at the bottom of
    // the stack to leave them visible.
    foot_frame_->lower();
}

void MDIForm1::build_context_menus()
{
    menu_tree_ = new QMenu(this);
    QAction* show = menu_tree_->addAction(picture(0), QStringLiteral(" Seite anzeigen"));
    texts_.remember(show, 868, QStringLiteral(" "));
    // These two entries are made by hand because they carry a picture, so they must be entered in
    // actions_ and bound_ here, as make_action() would otherwise do.
    actions_[DesignerCommand::TreeSeiteAnzeigen] = show;
    bound_.append({DesignerCommand::TreeSeiteAnzeigen, show});
    connect(show, &QAction::triggered, this, [this] { run(DesignerCommand::TreeSeiteAnzeigen); });
    QAction* del = menu_tree_->addAction(picture(3), QStringLiteral(" Seite löschen"));
    texts_.remember(del, 869, QStringLiteral(" "));
    actions_[DesignerCommand::TreeSeiteLoeschen] = del;
    bound_.append({DesignerCommand::TreeSeiteLoeschen, del});
    connect(del, &QAction::triggered, this, [this] { run(DesignerCommand::TreeSeiteLoeschen); });

    menu_page_ = new QMenu(this);
    make_action(menu_page_, DesignerCommand::SeitenEigenschaften, QStringLiteral(" Seiten-Eigenschaften..."), 836,
                QStringLiteral(" "));
    make_action(menu_page_, DesignerCommand::PopupPositionieren, QStringLiteral(" Popup-Seite positionieren / anpassen"),
                870, QStringLiteral(" "));
    make_action(menu_page_, DesignerCommand::SeiteLoeschen, QStringLiteral(" Seite löschen"), 869, QStringLiteral(" "));
    menu_page_->addSeparator();
    make_action(menu_page_, DesignerCommand::DarstellungUmschalten,
                QStringLiteral(" Umschaltung Touchpanel / Windows  -Darstellung"), 871, QStringLiteral(" "));
    connect(menu_page_, &QMenu::aboutToShow, this, [this] { update_enabling(); });

    menu_elements_ = new QMenu(this);
    make_action(menu_elements_, DesignerCommand::ElementEigenschaften, QStringLiteral(" Eigenschaften..."), 372,
                QStringLiteral(" "), QStringLiteral("..."));
    menu_elements_->addSeparator();
    make_action(menu_elements_, DesignerCommand::Vordergrund, QStringLiteral("...in den Vordergrund"), 872,
                QStringLiteral("..."));
    make_action(menu_elements_, DesignerCommand::Hintergrund, QStringLiteral("...in den Hintergrund"), 873,
                QStringLiteral("..."));
    menu_elements_->addSeparator();
    QMenu* lock = menu_elements_->addMenu(QStringLiteral(" Tasten-Verriegelung"));
    // The submenu is kept because its own entry is not in bound_. update_enabling() greys it by
    // the state of VerriegelungAufheben.
    menu_lock_ = lock;
    texts_.remember(lock, 874, QStringLiteral(" "));
    make_action(lock, DesignerCommand::VerriegelungSetzen, QStringLiteral(" setzen..."), 875, QStringLiteral(" "),
                QStringLiteral("..."));
    make_action(lock, DesignerCommand::VerriegelungAufheben, QStringLiteral(" aufheben..."), 876, QStringLiteral(" "),
                QStringLiteral("..."));
    menu_elements_->addSeparator();
    make_action(menu_elements_, DesignerCommand::ElementeLoeschen, QStringLiteral(" Löschen"), 369,
                QStringLiteral(" "));
    make_action(menu_elements_, DesignerCommand::Originalgroesse, QStringLiteral(" in Originalgröße setzen"), 877,
                QStringLiteral(" "));
    connect(menu_elements_, &QMenu::aboutToShow, this, [this] { update_enabling(); });
}

// A second call for the same command replaces the first function. An empty function unwires the
// command, since command_context() counts only those that can be called, and the refresh shows the
// change at once.
void MDIForm1::set_command(DesignerCommand c, std::function<void()> action)
{
    commands_[c] = std::move(action);
    update_enabling();
}

// Takes a snapshot of what command_enabled() needs to judge a command. Nothing is cached, so the
// state of the project, the active window and the selection is that of the moment of the call.
CommandContext MDIForm1::command_context() const
{
    CommandContext x;
    x.project_open = st_.project_open();
    x.simulation = st_.EDIT_Modus.Action == 5;
    // An empty key means that no page window is active, and then popup_page is false as well. A
    // key such as "PP3" sets both page_window and popup_page.
    const QString key = page_key_of(active_page_window());
    x.page_window = !key.isEmpty();
    x.popup_page = key.startsWith(QLatin1String("PP"));
    x.selection = pages_ && pages_->has_selection();
    x.selection_count = pages_ ? pages_->selection_count() : 0;
    // Without a page manager the selection counts as empty, but this flag is true, so a missing
    // pressed element does not by itself look like one of the wrong kind.
    x.element_is_button = !pages_ || pages_->pressed_is_button();
    for (const auto& [c, f] : commands_) {
        if (f)
            x.wired.insert(c);
    }
    // These commands need no entry in commands_: they count as wired as soon as the object behind
    // them exists. The same holds for the transfer windows below.
    if (pages_) {
        x.wired.insert(DesignerCommand::TreeSeiteAnzeigen);
        x.wired.insert(DesignerCommand::TreeSeiteLoeschen);
        x.wired.insert(DesignerCommand::SeiteLoeschen);
    }
    if (ftp_window_)
        x.wired.insert(DesignerCommand::TransferManuell);
    if (upload_window_) {
        x.wired.insert(DesignerCommand::TransferVoll);
        x.wired.insert(DesignerCommand::TransferSmart);
    }
    return x;
}

bool MDIForm1::enabled(DesignerCommand c) const
{
    // Builds a new context at each call. To test many commands, take one context and reuse it, as
    // update_enabling() does.
    return command_enabled(c, command_context());
}

void MDIForm1::update_enabling()
{
    // One snapshot serves the whole pass, so two buttons of the same command cannot end up in
    // different states.
    const CommandContext x = command_context();
    for (const auto& [c, a] : bound_)
        a->setEnabled(command_enabled(c, x));
    for (int i = 1; i <= 5; ++i)
        recent_[size_t(i)]->setEnabled(command_enabled(DesignerCommand::RecentFile, x));
    ref_select_->setEnabled(command_enabled(DesignerCommand::StudioRefSelect, x));
    // The button also carries the menu of the three transfers, so it stays usable while any one of
    // them is possible. Tested for the manual transfer alone, it could shut off the other two.
    transfer_button_->setEnabled(command_enabled(DesignerCommand::TransferManuell, x) || command_enabled(DesignerCommand::TransferVoll, x) || command_enabled(DesignerCommand::TransferSmart, x));
    studio_start_->setEnabled(command_enabled(DesignerCommand::StudioStarten, x));
    menu_lock_->setEnabled(command_enabled(DesignerCommand::VerriegelungAufheben, x));
}

QMdiSubWindow* MDIForm1::active_page_window() const
{
    QMdiSubWindow* w = mdi_->activeSubWindow();
    // Null is returned when the active subwindow has no page key. command_context() passes the
    // result straight back to page_key_of(), so that function has to accept null.
    return page_key_of(w).isEmpty() ? nullptr : w;
}

void MDIForm1::status(const QString& text)
{
    info_label_->setText(text);
    // Removes the list of pictures that pictures_left_out() may have attached to the previous
    // message; it would not belong to the new text.
    info_label_->setToolTip(QString());
    // Paints at once instead of waiting for the event loop, so the text is seen even if the caller
    // goes on with long work.
    info_label_->repaint();
}

void MDIForm1::report_pictures_left_out(PagePictures& pictures, const QString& page_name)
{
    // finish() keeps a callback that may run after this window is gone. The QPointer then reads as
    // null and the report is dropped; the page name is captured as a copy.
    const QPointer<MDIForm1> self(this);
    pictures.finish([self, page_name](const QStringList& left_out) {
        if (self)
            self->pictures_left_out(page_name, left_out);
    });
}

void MDIForm1::pictures_left_out(const QString& page_name, const QStringList& left_out)
{
    if (left_out.isEmpty())
        return;
    status(left_out_text(page_name, left_out));
    // Must come after status(), which clears the tool tip. The tip lists the pictures one to a
    // line, while the bar shows the summary.
    info_label_->setToolTip(left_out.join(QLatin1Char('\n')));
}

void MDIForm1::set_caption(const QString& name)
{
    // The title change also reaches the instance registry, through the windowTitleChanged
    // connection made in the constructor.
    setWindowTitle(designer_caption(name));
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool MDIForm1::load(const LoadOptions& o)
{
    // 1. size
    resize(twips_to_pixels(11500), twips_to_pixels(10500));
    // 2. program folder and settings file
    const QString app = o.app_path.isEmpty() ? App_Pfad() : o.app_path;
    // The folder given in the options wins over App_Pfad(). These paths come first because the
    // language file and the settings are found through them. load() returns false if another
    // instance holds the place or the settings cannot be read, and in both cases the timer has not
    // been started.
    st_.App_Pfad = app;
    st_.Programm_Ordner = app;
    st_.INI_Datei = path_join(app, QStringLiteral("KVL_Studio.INI"));
    // 3. language file (read before the settings file may be created)
    const QString lng = trim_blanks(INI_lesen(st_.INI_Datei, QStringLiteral("LANGUAGE"), QStringLiteral("FILE")));
    // Both conditions must hold, a name in the settings and a file that opens. If not, the label
    // stays red with "DE". The language is opened this early so that the error message of step 11
    // can already appear in it.
    if (!lng.isEmpty() && Sprachdatei_oeffnen(path_join(app, lng))) {
        lng_->setText(Sprachdatei_Code());
        lng_->setStyleSheet(QStringLiteral("color: #008000;"));
    }
    // 4.
    MDI_Sprache_setzen();
    // 5. command line
    st_.Kommandozeile = command_line_path(o.arguments);
    // 6. second instance
    if (o.single_instance) {
        // A null result means that the program is already running. Init_Fehler then keeps
        // closeEvent() from saving, which matters because the settings have not been read yet and
        // unread values would overwrite the stored ones.
        registry_ = Task_Check_Caption(windowTitle(), QStringLiteral("pandrel"), kTaskCheckDesignerSuffix, this);
        if (!registry_) {
            st_.Init_Fehler = 1; // nothing is written on the way out
            return false;
        }
    }
    // 9. centred
    centre_on_screen(this);
    // 10. toolbox (hidden until a project is open)
    toolbox_ = new Design_Toolbox(st_, *this, this);
    addDockWidget(Qt::LeftDockWidgetArea, toolbox_);
    toolbox_->ToolBox_Position(0); // floating at its saved place
    toolbox_->hide();
    connect(toolbox_, &Design_Toolbox::status_text, this, &MDIForm1::status);
    // pages_ is tested when the signal arrives, not when it is connected, so the page manager may
    // be set later than the toolbox.
    connect(toolbox_, &Design_Toolbox::new_page_requested, this, [this] {
        if (pages_ && st_.project_open())
            pages_->new_page();
    });
    // 11. settings
    if (!Designer_Initialisierung(st_, app)) {
        message(text(561, QStringLiteral("KVL_Studio.ini   -Datei fehlt oder ist fehlerhaft !!")), QMessageBox::Critical,
                text(562, QStringLiteral("Programm Initialisierungs-Fehler")));
        return false;
    }
    toolbox_->reset_mode();
    // 13. command line
    const DesignerCommandLine cmd = parse_designer_command_line(st_.Kommandozeile);
    // Cleared once it has been parsed, so the same path is not handled a second time; cmd holds
    // what is needed from here on.
    st_.Kommandozeile.clear();
    if (cmd.kind == DesignerCommandLine::Kind::Reference) {
        StudioReferenz_laden(cmd.path);
    } else if (cmd.kind == DesignerCommandLine::Kind::Project) {
        // Projekt_Oeffnen() takes no argument, so the path has to be in Projektdatei_Vorgabe
        // before the call.
        Projektdatei_Vorgabe = cmd.path;
        Projekt_Oeffnen();
    }
    // 14.
    RecentFiles_Menue_laden();
    timer_->start();
    update_enabling();
    return true;
}

void MDIForm1::show_restored()
{
    // The codes are those that window_state() returns: 2 maximised, 1 minimised, anything else
    // normal. A stored width or height of 0 or less leaves the size and centred place from load().
    // Negative left and top values are accepted, as they occur with a screen to the left of or
    // above the main one.
    const Studio_Einstellungen& f = st_.Fenster_Opt;
    if (f.WindowState == 2) {
        showMaximized();
    } else if (f.WindowState == 1) {
        showMinimized();
    } else {
        if (f.Width > 0 && f.Height > 0)
            setGeometry(twips_to_pixels(f.Left), twips_to_pixels(f.Top), twips_to_pixels(f.Width),
                        twips_to_pixels(f.Height));
        showNormal();
    }
}

// ---------------------------------------------------------------------------------------------
// Program_Timer

void MDIForm1::Program_Timer_tick()
{
    // Works in three steps: collect the state, let Program_Timer() decide, apply the answer. An
    // optional field left empty in the answer means "leave this as it is", not "off".
    TimerInputs in;
    in.simulation = st_.EDIT_Modus.Action == 5;
    in.project_open = st_.project_open();
    in.toolbox_visible = toolbox_ && !toolbox_->isHidden();
    // Not shown yet counts as minimised: the toolbox follows the main window onto the screen.
    in.main_minimised = isMinimized() || !isVisible();
    in.dock = st_.Optionen.ED_ToolboxDock;
    // Toolbox_Dock_Stand remembers what earlier ticks did: 0 for floating, -1 for hidden and to be
    // docked again, otherwise the side it was docked to.
    in.dock_stand = Toolbox_Dock_Stand;
    in.tree_visible = tree_ && !tree_->isHidden();
    in.tree_ticked = tree_item_->isChecked();
    in.page_windows = Form_Tag_Anzahl(kPageWindowTag);
    // Flips at each tick, so with 500 ms between ticks a full blink takes one second.
    blink_on_ = !blink_on_;
    in.blink_on = blink_on_;
    const TimerActions a = Program_Timer(in);

    top_holder_->setVisible(a.top_bar_visible);
    menu_projekt_->setEnabled(a.project_menu_enabled);
    // The comparison keeps a toolbox that is already in its basic state from being reset twice a
    // second.
    if (a.reset_editor_mode && toolbox_ && (toolbox_->state().mode != EDIT_Modus_Typ{} || toolbox_->state().senden_checked))
        toolbox_->reset_mode();
    if (a.project_bar_visible)
        top_buttons_->setVisible(*a.project_bar_visible);
    if (a.caption && windowTitle() != *a.caption)
        setWindowTitle(*a.caption);
    if (a.page_count)
        page_count_->setText(QString::number(*a.page_count));
    if (a.simulation_frame_colour)
        Q_EMIT simulation_blink(*a.simulation_frame_colour);
    // An empty toolbox_visible counts as "not wanted" here, so the signal goes out only on an
    // explicit yes.
    if (in.simulation && a.toolbox_visible.value_or(false))
        Q_EMIT simulation_toolbox_wanted();
    // During a simulation the toolbox rests: the simulation's own frame stands in for it.
    if (toolbox_ && !in.simulation) {
        // Docks the toolbox and notes the side, so that the next tick reports it in dock_stand.
        // Side 2 goes to the right, any other value to the left. The second branch merely shows a
        // toolbox that is docked but hidden.
        if (a.dock_side) {
            toolbox_->ToolBox_Dock(*a.dock_side == 2 ? Design_Toolbox::kRight : Design_Toolbox::kLeft);
            Toolbox_Dock_Stand = *a.dock_side;
        } else if (a.toolbox_docked && toolbox_->isHidden()) {
            toolbox_->show();
        }
        if (a.toolbox_visible) {
            // Handles the floating case: a toolbox that is still docked is first moved to its
            // floating place, then shown. With toolbox_docked set, the block above has done the
            // work and neither branch here applies.
            if (*a.toolbox_visible && !a.toolbox_docked) {
                if (!toolbox_->isFloating())
                    toolbox_->ToolBox_Position(0);
                Toolbox_Dock_Stand = 0;
                toolbox_->show();
            } else if (!*a.toolbox_visible) {
                toolbox_->hide();
                Toolbox_Dock_Stand = -1; // docked again when a project opens
            }
        }
    }
    if (a.tree_visible) {
        if (*a.tree_visible) {
            // The tree is made at the first request and afterwards hidden, not deleted, so showing
            // it again does not rebuild it.
            if (!tree_)
                make_tree();
            tree_->show();
            tree_->raise();
        } else if (tree_) {
            tree_->hide();
        }
    }
    // Catches changes that announce themselves nowhere in this window, such as a new selection on
    // a page.
    update_enabling();
}

// ---------------------------------------------------------------------------------------------
// Window events

void MDIForm1::place_status_fields()
{
    // The fields are placed by their distance from the right edge, in twips. At a width of 12000
    // and no shift, the frame starts at 12000 - 5800 = 6200, and the status text runs from 135 up
    // to that point. At 10000 or less nothing is moved and the fields keep their last places.
    const double w = pixels_to_twips(bottom_->width());
    if (w <= 10000)
        return;
    // The connection text ("IP= 127.0.0.1 : 18710") is wider in this font than the room the
    // twips give it before INS: it and the fields left of it move left by what it lacks.
    const int room = twips_to_pixels(3920 - 1860) - 4;
    const int need = std::max(twips_to_pixels(1900), link_text_->sizeHint().width());
    // If the gap before INS offers 133 pixels and the connection text needs 150, the shift is 17.
    // With enough room it is 0, never negative, so the fields do not drift to the right.
    const int shift = std::max(0, need - room);
    link_text_->resize(std::max(need, twips_to_pixels(1900)), link_text_->height());
    // The offset is the distance of the field's left edge from the right end of the bar; left is
    // an extra move in pixels. Each field is centred vertically in its parent.
    auto at = [w](QWidget* field, int offset, int left = 0) {
        field->move(twips_to_pixels(w - offset) - left, (field->parentWidget()->height() - field->height()) / 2);
    };
    foot_frame_->move(twips_to_pixels(w - 5800) - shift, 1);
    // The frame grows by as much as it has moved left, so its right edge stays 70 twips from the
    // end of the bar (5800 - 5730).
    foot_frame_->resize(twips_to_pixels(5730) + shift, foot_frame_->height());
    at(page_count_, 5600, shift);
    at(led_serial_, 5080, shift);
    at(com_label_, 4930, shift);
    at(led_tcp_, 4430, shift);
    at(ip_label_, 4260, shift);
    at(link_text_, 3920, shift);
    // From here on the fields stand to the right of the connection text, so they take no shift.
    at(ins_, 1860);
    at(num_, 1420);
    at(caps_, 980);
    at(lng_, 500);
    // The status text reaches up to the status fields.
    info_label_->resize(std::max(twips_to_pixels(4000), twips_to_pixels(w - 5800) - shift - twips_to_pixels(135)),
                        info_label_->height());
}


void MDIForm1::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // A floating toolbox is a window of its own and would stay on the screen after the main window
    // is minimised. A docked one disappears with it, and with Action at 5, a simulation, the
    // toolbox is left alone.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && st_.EDIT_Modus.Action < 5 && toolbox_ && toolbox_->isFloating())
        toolbox_->hide();
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* e)
{
    // Moves the keyboard focus to the main window as soon as the mouse reaches a toolbar, so
    // another widget has lost it before a button is clicked.
    if ((watched == toolbar1_ || watched == toolbar2_) && e->type() == QEvent::Enter)
        setFocus();
    if (watched == logo_ && e->type() == QEvent::MouseButtonRelease)
        show_help(kHelpLogo);
    // A new connection text asks its parent for a new layout.
    if (watched == bottom_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
        place_status_fields();
    // The filter only listens: the events go on to the base class, so the watched widgets still
    // receive them.
    return QMainWindow::eventFilter(watched, e);
}

QRectF MDIForm1::geometry_twips() const
{
    // Uses geometry(), the area without the window frame, to match setGeometry() in
    // show_restored(). With the outer frame position instead, the window would move by the height
    // of its title bar at each start.
    const QRect g = geometry();
    return QRectF(pixels_to_twips(g.left()), pixels_to_twips(g.top()), pixels_to_twips(g.width()),
                  pixels_to_twips(g.height()));
}

int MDIForm1::window_state() const
{
    // Minimised is tested first, because a window minimised from the maximised state carries both
    // flags in Qt and would otherwise be reported as 2.
    return isMinimized() ? 1 : (isMaximized() ? 2 : 0);
}

void MDIForm1::closeEvent(QCloseEvent* e)
{
    // The order counts: ending() goes out while everything is still in place, and the timer stops
    // next so that no tick acts on a closing window. Size and toolbox position are saved before
    // the windows are hidden. The close is accepted on every path, so nothing here can hold the
    // program open.
    Q_EMIT ending();
    timer_->stop();
    if (st_.Init_Fehler == 0) {
        Designer_Optionen_speichern(st_, window_state(), geometry_twips());
        if (toolbox_)
            toolbox_->save_position();
    }
    Q_EMIT closing();
    if (tree_)
        tree_->unload();
    // Ending the program ends it: no window of its own (the floating toolbox) keeps it running.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isWindow() && w->isVisible())
            w->hide();
    st_.Dateien.close();
    Sprachdatei_schliessen();
    e->accept();
}

void MDIForm1::message(const QString& t, QMessageBox::Icon icon, const QString& title)
{
    // An empty title is replaced by the Designer's caption, so callers can leave it out.
    PromptService::message(this, t, title.isEmpty() ? kDesignerCaption : title, icon);
}

} // namespace pandrel
} // namespace kvl

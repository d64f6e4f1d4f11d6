/*
 * Runs the FTP window: a local pane and a server pane with connection fields, transfer buttons and
 * a log. Signals go to FtpCommands, which answers through the FtpPaneHost methods, or to the local
 * methods, which work on browser_ and then refill the local model. A timer reads the session's
 * socket states and sets buttons, light, server side and progress bar from them. FTP_Load runs at
 * the first show, so the caller's members must be set before that. The closing paths share closed_
 * and wheel_hooked_, so that a step already done is not repeated.
 */
#include "transfer/ui/ftp_main_form.h"

#include "common/ini_file.h"
#include "common/language.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/folder_picker.h"
#include "common/ui/input_filters.h"
#include "common/ui/mouse_wheel.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "transfer/ftp_session.h"
#include "transfer/ui/ftp_commands.h"
#include "transfer/ui/ftp_pane_grid.h"
#include "transfer/ui/ftp_path_filename.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kvl {

namespace {

// FTP_Timer_Tick runs at this pace, so buttons and light follow the sockets up to a quarter of a
// second late. While connecting the light changes colour at each tick, which makes a full blink
// 500 ms long.
constexpr int kTimerMs = 250;
constexpr int kHeaderRow = 20; // pane titles
constexpr int kPathRow = 26;   // path boxes
constexpr int kFooterRow = 26; // buttons under the local pane
constexpr int kFtpWindowWidth = 920; // widest first width on a large screen

const QColor kTitleBlue(0, 0, 160);
const QColor kTitleGrey(192, 192, 192);

QString ftp_error_title()
{
    return text(595, QStringLiteral("FTP-Fehler"));
}

void colour_label(QLabel* label, const QColor& back, const QColor& fore)
{
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding-left: 4px; }")
                             .arg(back.name(), fore.name()));
}

// The 50 % picture: a frame split in two halves.
QIcon half_picture()
{
    QPixmap pm(24, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.fillRect(QRect(1, 1, 11, 14), QColor(0, 0, 160));
    p.fillRect(QRect(12, 1, 11, 14), QColor(192, 192, 192));
    p.drawRect(QRect(0, 0, 23, 15));
    p.drawLine(12, 0, 12, 15);
    return QIcon(pm);
}

QString program_version()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("1.0.0") : v;
}

} // namespace

// commands_ must exist before build(), which connects the buttons to it. The event filter comes
// last, because eventFilter looks at the panes and splitters that build() creates.
FTP_MainForm::FTP_MainForm(QWidget* parent, const QList<FtpDrive>& drives)
    : QDialog(parent), browser_(drives), local_(this), server_(this)
{
    // Mode 0 is the stand-alone way: FTP_Load then reads the window's own settings file,
    // close_steps writes it, and the end button asks first and finishes the program. The value set
    // here switches all of that off until the caller chooses otherwise.
    FTP_KVLinitial_Mode = -1;
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" File Transfer Protokoll"));
    commands_ = new FtpCommands(*this, this);
    // finish_end calls this in mode 0 and tests it first, so it may also be empty.
    end_program = [] { QCoreApplication::quit(); };
    build();
    build_menus();
    name_dialog_ = new FTP_PathFilename(this);
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &FTP_MainForm::FTP_Timer_Tick);
    // Ending has two halves: end_clicked sets ending_ and disconnects, and the window closes only
    // when the signal reports that the command is over. With ending_ unset a finished command
    // leaves the window open.
    connect(commands_, &FtpCommands::command_finished, this, [this] {
        if (ending_) finish_end();
    });
    // One filter for the whole window: keys before the controls see them, the panes'
    // mouse, the hover focus of the buttons and the splitter handles.
    qApp->installEventFilter(this);
}

// A window deleted without having been closed still saves its settings and disconnects here. After
// a regular end closed_ is set and close_steps returns early. The filter goes first, so that
// eventFilter is not entered while the window is being taken down.
FTP_MainForm::~FTP_MainForm()
{
    qApp->removeEventFilter(this);
    close_steps();
}

// ---- building ----

void FTP_MainForm::build()
{
    // texts_ notes which text number belongs to which widget. The German wordings given in the
    // builders are the first captions; Sprachtexte_setzen puts in the numbered texts at the end of
    // FTP_Load.
    texts_.remember_title(this, 571);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(3);
    build_connection(main);
    build_path_header(main);
    build_panes(main);
    build_footer(main);

    // Wiring.
    connect(connect_, &QPushButton::clicked, this, [this] {
        commands_->connect_to_server(trim_blanks(rhost_->text()), port_->text(), uname_->text(), pass_->text());
    });
    connect(disconnect_, &QPushButton::clicked, commands_, &FtpCommands::disconnect_from_server);
    connect(end_, &QPushButton::clicked, this, &FTP_MainForm::end_clicked);
    connect(rem_up_, &QPushButton::clicked, commands_, &FtpCommands::folder_up);
    // QComboBox sends activated for a choice by the user, not for setCurrentIndex. So
    // set_server_folder and LWPathFileBox_fuellen can select an entry without setting off another
    // folder change.
    connect(server_path_, &QComboBox::activated, this,
            [this](int i) { commands_->go_to_server_folder(server_path_->itemText(i)); });
    connect(local_path_, &QComboBox::activated, this, [this](int i) { set_local_folder(local_path_->itemText(i), false); });
    connect(picbox_, &QToolButton::clicked, this, &FTP_MainForm::choose_local_folder);
    connect(image1_, &QToolButton::clicked, this, &FTP_MainForm::Image1_Click);
    connect(stor_, &QPushButton::clicked, commands_, &FtpCommands::upload_marked);
    connect(retr_, &QPushButton::clicked, commands_, &FtpCommands::download_marked);
    connect(sel_all_, &QPushButton::clicked, this, [this] { local_.mark_all_files(); });
    connect(sel_none_, &QPushButton::clicked, this, [this] { local_.unmarkieren(); });
    connect(smart_, &QPushButton::clicked, commands_, &FtpCommands::mark_by_date);
    // clicked is not sent by setChecked either: FTP_Load and the toggle methods can set these
    // boxes without a refill, and the toggle methods ask for one themselves.
    connect(view_drives_, &QCheckBox::clicked, this, &FTP_MainForm::local_refill_request);
    connect(view_paths_, &QCheckBox::clicked, this, &FTP_MainForm::local_refill_request);
    for (FtpPaneGrid* g : {grid1_, grid2_}) {
        // Panes go by number in the whole class: 1 is the local one, 2 the server's.
        const int pane = g == grid1_ ? 1 : 2;
        connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, pane](int column) { header_click(pane, column); });
    }
}

// Connection fields and buttons.
void FTP_MainForm::build_connection(QVBoxLayout* main)
{
    auto* host_label = texts_.label(QStringLiteral("IP-Adresse oder URL:"), 575, this);
    auto* port_label = texts_.label(QStringLiteral("Port-Nr.: "), 88, this);
    auto* user_label = texts_.label(QStringLiteral("Benutzername:"), 576, this);
    auto* pass_label = texts_.label(QStringLiteral("Passwort :"), 418, this);
    // The values of the four fields are only a start: FTP_Load writes user and password from the
    // settings over them, then the caller's members where those are not blank.
    rhost_ = new QLineEdit(QStringLiteral("192.168.1.1"), this);
    led_ = new QLabel(this);
    led_->setFixedSize(14, 14);
    port_ = new QLineEdit(QStringLiteral("21"), this);
    port_->setMaximumWidth(60);
    uname_ = new QLineEdit(QStringLiteral("zuq"), this);
    pass_ = new QLineEdit(QStringLiteral("zuq"), this);
    pass_->setEchoMode(QLineEdit::Password);
    connect_ = texts_.button(QStringLiteral("Verbinden"), 572, this);
    disconnect_ = texts_.button(QStringLiteral("Trennen"), 573, this);
    disconnect_->setEnabled(false);
    end_ = texts_.button(QStringLiteral("Trennen und Beenden"), 574, this);
    for (QPushButton* b : {connect_, disconnect_, end_}) {
        // An auto-default button is pressed by Enter when it has the focus. These three get the
        // focus from the mouse merely passing over them, so a stray Enter could otherwise connect
        // or end.
        b->setAutoDefault(false);
        // Brings HoverMove events besides Enter. A button that becomes enabled while the pointer
        // already rests on it thus still gets the focus at the next movement.
        b->setAttribute(Qt::WA_Hover);
    }

    FieldRule port_rule;
    port_rule.keep = kDigits;
    install_filter(port_, port_rule);
    for (QLineEdit* e : {rhost_, uname_, pass_}) select_all_on_focus(e);
    enter_moves_focus(rhost_, uname_);
    enter_moves_focus(uname_, pass_);
    on_enter(pass_, [this] {
        if (connect_->isEnabled()) connect_->click();
    });

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(1);
    // Two columns wide, because the light stands beside the host field in the second one.
    fields->addWidget(host_label, 0, 0, 1, 2);
    fields->addWidget(port_label, 0, 2);
    fields->addWidget(user_label, 0, 3);
    fields->addWidget(pass_label, 0, 4);
    fields->addWidget(rhost_, 1, 0);
    fields->addWidget(led_, 1, 1);
    fields->addWidget(port_, 1, 2);
    fields->addWidget(uname_, 1, 3);
    fields->addWidget(pass_, 1, 4);
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(3, 2);
    fields->setColumnStretch(4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(connect_);
    buttons->addWidget(disconnect_);
    buttons->addWidget(end_);
    buttons->addStretch();
    main->addLayout(fields);
    main->addLayout(buttons);
}

// Titles and path boxes above the panes (placed by layout_panes).
void FTP_MainForm::build_path_header(QVBoxLayout* main)
{
    header_ = new QWidget(this);
    // The header has no layout of its own: its children must line up with the panes below, so
    // layout_panes computes their places from the splitter sizes. The two rows make 20 + 26 = 46
    // pixels.
    header_->setFixedHeight(kHeaderRow + kPathRow);
    title1_ = texts_.label(QStringLiteral("Lokaler Computer"), 966, header_);
    title2_ = texts_.label(QStringLiteral("FTP Server"), 967, header_);
    colour_label(title1_, kTitleBlue, Qt::white);
    colour_label(title2_, kTitleGrey, Qt::black);
    picbox_ = new QToolButton(header_);
    picbox_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    picbox_->setToolTip(QStringLiteral("direkte Verzeichnis-Auswahl"));
    texts_.remember_tooltip(picbox_, 968);
    local_path_ = new QComboBox(header_);
    local_path_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    local_path_->setMinimumContentsLength(4);
    func_frame_ = new QWidget(header_);
    server_path_ = new QComboBox(func_frame_);
    // The size hint then follows the minimum contents length of four characters instead of the
    // longest path, so that a deep folder does not squeeze out the button and the count beside it.
    server_path_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    server_path_->setMinimumContentsLength(4);
    rem_up_ = new QPushButton(QStringLiteral("/.."), func_frame_);
    rem_up_->setAutoDefault(false);
    rem_up_->setToolTip(QStringLiteral("1 Verzeichnis zurück"));
    texts_.remember_tooltip(rem_up_, 589);
    rem_up_->setFixedWidth(34);
    count_label_ = new QLabel(func_frame_);
    auto* func = new QHBoxLayout(func_frame_);
    func->setContentsMargins(0, 0, 0, 0);
    func->setSpacing(3);
    func->addWidget(server_path_, 1);
    func->addWidget(rem_up_);
    func->addWidget(count_label_);
    // Stays hidden until the timer finds the control connection established and calls
    // show_server_side.
    func_frame_->hide();
    main->addWidget(header_);
}

// The panes on two splitters: outer = local pane | inner; inner = middle column | server pane.
void FTP_MainForm::build_panes(QVBoxLayout* main)
{
    grid1_ = new FtpPaneGrid(local_, this);
    grid2_ = new FtpPaneGrid(server_, this);
    for (FtpPaneGrid* g : {grid1_, grid2_}) {
        // Without tracking a viewport gets mouse moves only while a button is held, and
        // eventFilter could not give the focus to the pane under the pointer.
        g->viewport()->setMouseTracking(true);
    }
    // New rows may need wider columns.
    connect(&local_, &FtpPaneModel::rows_reset, this, [this] { fit_pane(1); });
    // A hidden grid has no width worth fitting to. When the server side appears, the next timer
    // tick runs layout_panes, which fits pane 2 then.
    connect(&server_, &FtpPaneModel::rows_reset, this, [this] {
        if (inner_->isVisible()) fit_pane(2);
    });
    frame1_ = new QWidget(this);
    image1_ = new QToolButton(frame1_);
    image1_->setIcon(half_picture());
    image1_->setIconSize(QSize(24, 16));
    image1_->setToolTip(QStringLiteral("Bildschirmteilung  50%"));
    image1_->setAutoRaise(true);
    stor_ = new QPushButton(frame1_);
    stor_->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    stor_->setToolTip(QStringLiteral("Dateien zum FTP-Server übertragen"));
    texts_.remember_tooltip(stor_, 964);
    retr_ = new QPushButton(frame1_);
    retr_->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    retr_->setToolTip(QStringLiteral("Dateien vom FTP-Server holen"));
    texts_.remember_tooltip(retr_, 965);
    for (QPushButton* b : {stor_, retr_}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
    }
    kvl_check_ = new QCheckBox(QStringLiteral("KVL"), frame1_);
    kvl_check_->setToolTip(QStringLiteral("Entfernen/Hinzufügen z.B.: 1_..... vor dem Up-/Downloading"));
    bar_ = new QProgressBar(frame1_);
    bar_->setOrientation(Qt::Vertical);
    bar_->setTextVisible(false);
    // A fixed scale of thousandths: show_progress converts its 64-bit values to it, since the bar
    // itself works with int.
    bar_->setRange(0, 1000);
    bar_label_ = new QLabel(QStringLiteral("Transfer"), frame1_);
    bar_label_->setWordWrap(true);
    bar_label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont small_font = bar_label_->font();
    small_font.setPointSize(7);
    bar_label_->setFont(small_font);
    bar_->hide();
    bar_label_->hide();
    auto* column = new QVBoxLayout(frame1_);
    column->setContentsMargins(1, 2, 1, 2);
    column->setSpacing(4);
    column->addWidget(image1_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(stor_);
    column->addWidget(kvl_check_, 0, Qt::AlignHCenter);
    column->addWidget(retr_);
    column->addSpacing(8);
    column->addWidget(bar_, 1, Qt::AlignHCenter);
    column->addWidget(bar_label_);
    column->addStretch();
    frame1_->setMinimumWidth(0);

    outer_ = new QSplitter(Qt::Horizontal, this);
    // The holder stays visible while inner_ is hidden. A hidden child would drop out of the outer
    // splitter, the local pane would fill the whole width and the outer percentage would lose its
    // meaning.
    inner_holder_ = new QWidget(outer_);
    inner_ = new QSplitter(Qt::Horizontal, inner_holder_);
    auto* holder = new QVBoxLayout(inner_holder_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(inner_);
    outer_->addWidget(grid1_);
    outer_->addWidget(inner_holder_);
    inner_->addWidget(frame1_);
    inner_->addWidget(grid2_);
    for (QSplitter* s : {outer_, inner_}) {
        // Dragging stops at a child's minimum width instead of folding the pane away to nothing.
        s->setChildrenCollapsible(false);
        s->setHandleWidth(5);
    }
    // One split change per drag: the drag rule adds the whole move once.
    inner_->setOpaqueResize(false);
    inner_->hide();
    // QSplitter sends splitterMoved for a drag, not for setSizes, so the slots may set sizes
    // themselves without being called again.
    connect(outer_, &QSplitter::splitterMoved, this, [this] { splitter_split_changed(1); });
    connect(inner_, &QSplitter::splitterMoved, this, [this] { splitter_split_changed(2); });
    main->addWidget(outer_, 1);
}

// Buttons under the local pane (thirds of its width).
void FTP_MainForm::build_footer(QVBoxLayout* main)
{
    footer_ = new QWidget(this);
    footer_->setFixedHeight(kFooterRow);
    sel_all_ = texts_.button(QStringLiteral("alle markieren"), 173, footer_);
    smart_ = new QPushButton(QStringLiteral("<Smart-Marker>"), footer_);
    sel_none_ = texts_.button(QStringLiteral("demarkieren"), 578, footer_);
    for (QPushButton* b : {sel_all_, smart_, sel_none_}) b->setAutoDefault(false);
    smart_->setAttribute(Qt::WA_Hover);

    // The view options (hidden; the local menu switches them).
    view_frame_ = new QWidget(this);
    // These boxes hold the state of the two view options. LWPathFileBox_fuellen reads them for
    // each filling and close_steps passes them on for saving; the check marks in the local menu
    // are merely kept equal to them.
    view_drives_ = new QCheckBox(QStringLiteral("Laufwerke"), view_frame_);
    view_paths_ = new QCheckBox(QStringLiteral("Verzeichnisse"), view_frame_);
    view_frame_->hide();

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A twip is 1/1440 inch, so 990 twips are 66 pixels at 96 dots per inch.
    log_->setFixedHeight(twips_to_pixels(990));

    main->addWidget(footer_);
    main->addWidget(log_);
}

namespace {

using MenuEntry = FTP_MainForm::MenuEntry;

// One menu line, used for both menus. german is UTF-8 because of its umlauts and must be read with
// fromUtf8, as build_menus and command_name do.
struct MenuItem {
    MenuEntry entry;
    int text_no;
    const char* german;
    bool separator_before;
};
// The order matters: build_menus appends the actions in this order, while local_action and
// server_action use int(entry) as the index, so row n must hold the entry with value n. The server
// menu takes the rows up to DelFiles; an entry meant for both panes has to stand before the local
// ones.
const MenuItem kMenuItems[] = {
    {MenuEntry::Refresh, 582, "Aktualisieren", false},
    {MenuEntry::PathUP, 589, "1 Verzeichnis zurück (/..)", false},
    {MenuEntry::NewDir, 969, "Neues Verzeichnis erstellen", true},
    {MenuEntry::DelDir, 970, "Verzeichnis löschen", false},
    {MenuEntry::RenameDir, 972, "Verzeichnis umbenennen...", false},
    {MenuEntry::Rename, 974, "Datei umbenennen...", true},
    {MenuEntry::DelFiles, 172, "markierte Datei(en) löschen", false},
    {MenuEntry::Copy, 367, "Kopieren", true},
    {MenuEntry::Paste, 368, "Einfügen", false},
    {MenuEntry::showDrives, 975, "Laufwerke       -anzeigen", true},
    {MenuEntry::showPaths, 976, "Verzeichnisse  -anzeigen", false},
    {MenuEntry::setSmartMarker, 977, "Smart-Marker Datum/Uhrzeit setzen/ändern", true},
};

// The name of a local command in messages: its menu entry's text, without the dots of a dialog.
QString command_name(FTP_MainForm::MenuEntry e)
{
    // "Verzeichnis umbenennen..." loses its three dots one by one and becomes "Verzeichnis
    // umbenennen". An entry that is not in the table gives an empty string.
    for (const MenuItem& item : kMenuItems)
        if (item.entry == e) {
            QString name = text(item.text_no, QString::fromUtf8(item.german));
            while (name.endsWith(QLatin1Char('.'))) name.chop(1);
            return name;
        }
    return {};
}

// What a double-click on a file does, as the refusal names it: "Datei öffnen".
QString open_command_name()
{
    return text(3, QStringLiteral("Datei")) + QLatin1Char(' ') + text(12, QStringLiteral("Öffnen")).toLower();
}

} // namespace

// The two menus get separate actions even for the same entry, because prepare_menu sets captions
// and enabled states for one pane at a time.
void FTP_MainForm::build_menus()
{
    menu_local_ = new QMenu(QStringLiteral("Lokaler Computer"), this);
    menu_server_ = new QMenu(QStringLiteral("FTP Server"), this);
    for (const MenuItem& item : kMenuItems) {
        if (item.separator_before) menu_local_->addSeparator();
        QAction* a = menu_local_->addAction(QString::fromUtf8(item.german));
        texts_.remember(a, item.text_no);
        local_actions_.append(a);
        // The remaining entries belong to the local menu alone. As they all stand at the end of
        // the table, the server list has no gaps and int(entry) is a valid index there too.
        if (int(item.entry) > int(MenuEntry::DelFiles)) continue;
        if (item.separator_before) menu_server_->addSeparator();
        QAction* s = menu_server_->addAction(QString::fromUtf8(item.german));
        texts_.remember(s, item.text_no);
        server_actions_.append(s);
    }
    local_action(MenuEntry::Copy)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    local_action(MenuEntry::Paste)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    for (MenuEntry e : {MenuEntry::Copy, MenuEntry::Paste}) {
        // With this context the action does not answer the keys while a pane, a text field or the
        // log has the focus. The menu just displays the shortcut; key_preview carries out Ctrl+C
        // and Ctrl+V, and only when the local grid has the focus, so copying text from the log
        // still copies text.
        local_action(e)->setShortcutContext(Qt::WidgetShortcut);
        local_action(e)->setShortcutVisibleInContextMenu(true);
    }
    // Qt flips a checkable action by itself before it sends triggered. The toggle methods then set
    // the mark again from the check box, which stays the deciding state.
    local_action(MenuEntry::showDrives)->setCheckable(true);
    local_action(MenuEntry::showPaths)->setCheckable(true);

    // The action is also the context object, so the connection ends together with it.
    auto on = [](QAction* a, auto slot) { QObject::connect(a, &QAction::triggered, a, slot); };
    on(local_action(MenuEntry::Refresh), [this] { Refresh_List1(); });
    on(local_action(MenuEntry::PathUP), [this] { local_up(); });
    on(local_action(MenuEntry::NewDir), [this] { local_new_folder(); });
    on(local_action(MenuEntry::DelDir), [this] { local_remove_folder(); });
    on(local_action(MenuEntry::RenameDir), [this] { local_rename_folder(); });
    on(local_action(MenuEntry::Rename), [this] { local_rename_file(); });
    on(local_action(MenuEntry::DelFiles), [this] { local_delete_marked(); });
    on(local_action(MenuEntry::Copy), [this] { local_copy(); });
    on(local_action(MenuEntry::Paste), [this] { local_paste(); });
    on(local_action(MenuEntry::showDrives), [this] { toggle_drive_rows(); });
    on(local_action(MenuEntry::showPaths), [this] { toggle_folder_rows(); });
    on(local_action(MenuEntry::setSmartMarker), [this] { commands_->edit_smart_reference(); });
    on(server_action(MenuEntry::Refresh), [this] { commands_->refresh(); });
    on(server_action(MenuEntry::PathUP), [this] { commands_->folder_up(); });
    on(server_action(MenuEntry::NewDir), [this] { commands_->new_folder(); });
    on(server_action(MenuEntry::DelDir), [this] { commands_->remove_folder(); });
    on(server_action(MenuEntry::RenameDir), [this] { commands_->rename_folder(); });
    on(server_action(MenuEntry::Rename), [this] { commands_->rename_file(); });
    on(server_action(MenuEntry::DelFiles), [this] { commands_->delete_marked_files(); });
}

QAction* FTP_MainForm::local_action(MenuEntry e) const
{
    return local_actions_.value(int(e));
}

QAction* FTP_MainForm::server_action(MenuEntry e) const
{
    // value() gives a null pointer for an index past the end. Copy, at index 7, lies beyond the
    // server's seven actions; prepare_menu checks for that.
    return server_actions_.value(int(e));
}

void FTP_MainForm::Sprachtexte_setzen()
{
    texts_.apply();
    // Each button under the local pane takes a third of its width: the pane is kept wide enough
    // for three of the widest, so that a narrowed window cuts none of their texts.
    int widest = 0;
    for (QPushButton* b : {sel_all_, smart_, sel_none_})
        widest = std::max(widest, b->sizeHint().width());
    // A widest button of 110 pixels keeps the pane at 330 or more, and a third of that is 110
    // again. This has to follow apply(), since the size hints depend on the texts.
    grid1_->setMinimumWidth(3 * widest);
}

// ---- load ----

void FTP_MainForm::FTP_Load()
{
    // Loading happens once in the life of the window; a later show keeps folders, fields and log
    // as they were left.
    if (loaded_) return;
    loaded_ = true;
    // While this is set local_refill_request does nothing, so the pane is not filled before
    // folder, pattern and view options are settled.
    loading_ = true;

    resize(twips_to_pixels(9975), twips_to_pixels(9810));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Qt's type is wider than the design's: where the screen has room the window
        // grows to kFtpWindowWidth, so that both panes show names, dates and sizes whole.
        const int room = screen->availableGeometry().width() - 60;
        // A screen 1366 pixels wide leaves room for 1306, so the window takes 920. One of 900
        // pixels leaves 840 and the window takes those. With less room than the present width the
        // size stays.
        if (room > width()) resize(std::min(room, kFtpWindowWidth), height());
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    setWindowTitle(QStringLiteral(" File Transfer Protokoll"));

    MouseWheel_Hook_an(this, {grid1_, grid2_});
    // Remembers whether the wheel hook is on, so that hooking and unhooking stay paired: showEvent
    // sets it again only after one of the closing paths has removed it.
    wheel_hooked_ = true;

    program_folder_ = program_folder.isEmpty() ? App_Pfad() : program_folder;
    // A settings path given by the caller wins. With only a folder given it is KVL_Studio.INI
    // inside that folder, and with neither the program's usual INI_Datei().
    studio_ini_ = !studio_ini.isEmpty()      ? studio_ini
                  : program_folder.isEmpty() ? INI_Datei()
                                             : path_join(program_folder_, QStringLiteral("KVL_Studio.INI"));
    const FtpLogin login = ftp_login_settings(studio_ini_);
    uname_->setText(login.user);
    pass_->setText(login.password);

    FTP_ViewLwPath_Opt = QStringLiteral("  ");
    // This comes before the members are read further down, so that whatever the call puts into the
    // form already counts for the start folder, the pattern and the connection fields. The user
    // name goes in from the field and back into it.
    if (FTP_KVLinitial_Mode == 0) {
        QString user = uname_->text();
        FTP_Initial(ftp_standalone_ini(program_folder_), *this, user);
        uname_->setText(user);
    }

    // When the wanted start folder is refused the program folder takes its place. The drive
    // reached this way is noted at once, because change_drive returns to it after an access error.
    if (!browser_.choose_folder(ftp_start_folder(FTP_local_LWPath, program_folder_))) browser_.choose_folder(program_folder_);
    start_drive_ = browser_.drive_index();
    if (!trim_blanks(FTP_File_Pattern).isEmpty()) browser_.set_pattern(FTP_File_Pattern);

    for (FtpPaneGrid* g : {grid1_, grid2_})
        g->set_column_twips(ftp_formatted_columns(pixels_to_twips(g->viewport()->width())));
    local_.leeren();
    server_.leeren();

    const auto view = ftp_view_options(FTP_ViewLwPath_Opt);
    view_drives_->setChecked(view[0]);
    view_paths_->setChecked(view[1]);
    local_action(MenuEntry::showDrives)->setChecked(view[0]);
    local_action(MenuEntry::showPaths)->setChecked(view[1]);

    loading_ = false;
    browser_.reread_folders();
    browser_.reread_files();
    LWPathFileBox_fuellen();

    server_path_->clear();
    set_server_folder(QStringLiteral("/"));
    local_.unmarkieren();
    server_.unmarkieren();
    copy_list_.clear();

    commands_->FTP_SmartNewRefDataTime.clear();
    commands_->set_transfer_end_delay(ftp_end_delay(FTP_TransferEndDelay));
    commands_->session().set_idle_limit_ms(ftp_idle_limit_ms(studio_ini_));

    // A blank member leaves its field alone: host and port then keep the values from
    // build_connection, user and password those from the settings.
    if (!trim_blanks(FTP_Remote_IP).isEmpty()) rhost_->setText(trim_blanks(FTP_Remote_IP));
    if (!trim_blanks(FTP_Remote_PORT).isEmpty()) port_->setText(trim_blanks(FTP_Remote_PORT));
    if (!trim_blanks(FTP_RemoteUsername).isEmpty()) uname_->setText(trim_blanks(FTP_RemoteUsername));
    if (!trim_blanks(FTP_RemotePassword).isEmpty()) pass_->setText(trim_blanks(FTP_RemotePassword));

    // Three cases: -1 shows the box checked, 0 hides it, any other value shows it unchecked.
    // kvl_option() reads the box even when it is hidden, so the hidden case must clear the mark as
    // well.
    if (FTP_KVL_Option == -1) {
        kvl_check_->show();
        kvl_check_->setChecked(true);
    } else if (FTP_KVL_Option == 0) {
        kvl_check_->setChecked(false);
        kvl_check_->hide();
    } else {
        kvl_check_->show();
        kvl_check_->setChecked(false);
    }

    // The commands work on their own copies taken here; changing the form's members after loading
    // does not reach them.
    commands_->FTP_File_Pattern = FTP_File_Pattern;
    commands_->FTP_SmartRefDateTime = FTP_SmartRefDateTime;
    commands_->FTP_Splitt_Value = FTP_Splitt_Value;
    smart_->setEnabled(commands_->smart_marker_enabled_at_load());

    set_outer_split(ftp_outer_split(FTP_Splitt_Value));
    // Zeros differ from a real split such as 48, so the first timer tick sees a change and runs
    // layout_panes.
    last_split_inner_ = last_split_outer_ = 0;

    commands_->append_log(QStringLiteral("File Transfer Protokoll Version ") + program_version() +
                          QStringLiteral(" start..."));
    commands_->append_log(QStringLiteral("ok... ready."));
    Sprachtexte_setzen();
    set_led(Qt::red);
}

double FTP_MainForm::transfer_end_delay() const
{
    return commands_->session().transfer_end_delay();
}

QString FTP_MainForm::FTP_SmartNewRefDataTime() const
{
    return commands_->FTP_SmartNewRefDataTime;
}

void FTP_MainForm::showEvent(QShowEvent* e)
{
    if (!loaded_) FTP_Load();
    // Arms close_steps again: a window shown a second time must save and disconnect at its next
    // close too.
    closed_ = false;
    if (!wheel_hooked_) {
        MouseWheel_Hook_an(this, {grid1_, grid2_});
        wheel_hooked_ = true;
    }
    timer_->start();
    QDialog::showEvent(e);
    // FTP_Load may have set the split while the splitter had no width yet, in which case
    // apply_outer_split just returned. The percentage was kept in outer_percent_ and takes effect
    // here.
    apply_outer_split();
}

// ---- closing ----

void FTP_MainForm::close_steps()
{
    // Stands before the test of closed_ because the hook has a flag of its own and must go on
    // whichever path the window ends.
    if (wheel_hooked_) {
        MouseWheel_Hook_aus();
        wheel_hooked_ = false;
    }
    if (closed_) return;
    closed_ = true;
    // A window that was never loaded still holds the first values of its fields, and saving those
    // would overwrite the user's settings. The password is not among the values handed over.
    if (loaded_ && FTP_KVLinitial_Mode == 0) {
        FtpStandaloneSettings s;
        s.host = rhost_->text();
        s.port = port_->text();
        s.user = uname_->text();
        s.local_folder = local_path_->currentText();
        s.drives_shown = view_drives_->isChecked();
        s.folders_shown = view_paths_->isChecked();
        s.new_reference = commands_->FTP_SmartNewRefDataTime;
        FTP_Shuttdown(ftp_standalone_ini(program_folder_), s);
    }
    // The abort token, then the connections close.
    if (commands_->session().control_state() != QAbstractSocket::UnconnectedState || commands_->running())
        commands_->disconnect_from_server();
    // showEvent starts the timer again if the window comes back.
    if (timer_) timer_->stop();
}

void FTP_MainForm::closeEvent(QCloseEvent* e)
{
    // Closing by the title bar takes this path: it asks no question, and in mode 0 it saves the
    // settings, unlike the end button.
    close_steps();
    QDialog::closeEvent(e);
}

void FTP_MainForm::end_clicked()
{
    // A second click during the disconnect must not start the ending again.
    if (ending_) return;
    if (FTP_KVLinitial_Mode == 0) {
        beep();
        if (PromptService::ask(this, QStringLiteral("Programm wirklich beenden ?"), QStringLiteral("FTP-Programm")) !=
            QMessageBox::Yes)
            return;
    }
    // Set before the disconnect, because command_finished may arrive while that call is still
    // running, and its slot closes the window only when ending_ is set.
    ending_ = true;
    end_->setEnabled(false);
    // Sets the abort token, sends QUIT when connected and waits for its answer (at most 1.5 s).
    commands_->disconnect_from_server();
}

void FTP_MainForm::finish_end()
{
    // The window is first put back into its offline state: empty server pane, cleared history,
    // transfer buttons enabled, split reset. Shown again later, it therefore does not display
    // folders of the ended connection.
    ending_ = false;
    end_->setEnabled(true);
    empty_server_pane();
    set_caption(QStringLiteral("FTP Terminal (offline)"));
    clear_server_history();
    set_transfer_buttons_enabled(true);
    set_outer_split(commands_->split_after_disconnect());
    if (FTP_KVLinitial_Mode == 0) {
        // The program ends at once; the settings file is not written on this way.
        closed_ = true;
        if (wheel_hooked_) {
            MouseWheel_Hook_aus();
            wheel_hooked_ = false;
        }
        hide();
        if (end_program) end_program();
        return;
    }
    if (timer_) timer_->stop();
    if (wheel_hooked_) {
        MouseWheel_Hook_aus();
        wheel_hooked_ = false;
    }
    // Lets the close_steps of the destructor return early, so that nothing is disconnected a
    // second time.
    closed_ = true;
    // Ends the exec() in run_ftp_window, which then picks up the new reference.
    done(QDialog::Accepted);
    hide();
}

// QDialog's own handler would reject the dialog on Escape and press a default button on Enter.
// Calling QWidget's handler goes past it.
void FTP_MainForm::keyPressEvent(QKeyEvent* e)
{
    // Neither Escape nor Enter closes the window.
    QWidget::keyPressEvent(e);
}

// ---- timer and layout ----

void FTP_MainForm::set_led(const QColor& c)
{
    led_colour_ = c;
    led_->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid #404040; border-radius: 7px; }")
                            .arg(c.name()));
}

void FTP_MainForm::show_server_side(bool shown)
{
    // The timer calls this at each tick of a standing or missing connection, so without a real
    // change it returns before touching styles or layout.
    if (inner_->isVisible() == shown && func_frame_->isVisible() == shown) return;
    inner_->setVisible(shown);
    func_frame_->setVisible(shown);
    colour_label(title2_, shown ? kTitleBlue : kTitleGrey, shown ? QColor(Qt::white) : QColor(Qt::black));
    // Makes the next tick's comparison fail, and with it layout_panes places the title and path
    // box of the side that has just appeared.
    if (shown) last_split_inner_ = last_split_outer_ = 0;
}

int FTP_MainForm::outer_split() const
{
    const QList<int> s = outer_->sizes();
    const int total = s.value(0) + s.value(1);
    // Before the first layout both sizes are zero. The wanted percentage stands in for the
    // measured one, which also avoids dividing by zero.
    if (total <= 0) return outer_percent_;
    // Halves go to the even number: 100 of 800 pixels are 12.5 percent and give 12.
    return int(round_half_even(100.0 * s.value(0) / total));
}

int FTP_MainForm::inner_split() const
{
    const QList<int> s = inner_->sizes();
    const int total = s.value(0) + s.value(1);
    // A hidden server side counts as 0, which is also the value last_split_inner_ is reset to.
    if (!inner_->isVisible() || total <= 0) return 0;
    return int(round_half_even(100.0 * s.value(0) / total));
}

void FTP_MainForm::set_inner_split(int percent)
{
    const QList<int> s = inner_->sizes();
    const int total = s.value(0) + s.value(1);
    if (total <= 0) return;
    const int first = total * std::clamp(percent, 0, 100) / 100;
    inner_->setSizes({first, total - first});
}

void FTP_MainForm::set_outer_split(int percent)
{
    // The percentage is kept even when there is no width to divide yet; showEvent and the resize
    // handling apply it later.
    outer_percent_ = std::clamp(percent, 0, 100);
    apply_outer_split();
}

void FTP_MainForm::apply_outer_split()
{
    const QList<int> s = outer_->sizes();
    const int total = s.value(0) + s.value(1);
    if (total <= 0) return;
    // Whole-number division rounds down: 48 percent of 660 pixels are 316, and the other side gets
    // 344. outer_split() measures 47.9 there and rounds it back to 48, so the percentage does not
    // creep.
    const int first = total * outer_percent_ / 100;
    outer_->setSizes({first, total - first});
    // Needed here because setSizes sends no splitterMoved, so nobody else would move the titles
    // and buttons along.
    layout_panes();
}

void FTP_MainForm::fit_pane(int pane)
{
    FtpPaneGrid* g = LWPathFileBox(pane);
    // The rule leaves 600 twips beside columns 1 to 3; columns 0 and 5 take 740.
    const double width = pixels_to_twips(g->viewport()->width()) - 140;
    // A pane narrower than that keeps the columns it has.
    if (width <= 0) return;
    g->fit_columns(ftp_fitted_columns(g->column_twips(), width));
}

void FTP_MainForm::layout_panes()
{
    // The first splitter size is the width of the local pane. Everything above and below that pane
    // is derived from it, so this must run after each change of the splitters.
    const QList<int> outer = outer_->sizes();
    const int w = outer.value(0);
    const int strip = header_->width();
    const int pic = kPathRow;
    title1_->setGeometry(0, 0, w, kHeaderRow);
    picbox_->setGeometry(0, kHeaderRow, pic, kPathRow);
    local_path_->setGeometry(pic, kHeaderRow, std::max(0, w - pic), kPathRow);
    sel_all_->setGeometry(0, 0, w / 3, kFooterRow);
    smart_->setGeometry(w / 3, 0, w / 3, kFooterRow);
    // The last button takes what the division leaves over: at a width of 301 the first two are 100
    // pixels wide, and this one starts at 200 and gets 101.
    sel_none_->setGeometry(int(w / 1.5), 0, w - int(w / 1.5), kFooterRow);

    // The server side begins after the middle column (680 twips wide).
    const QList<int> inner = inner_->sizes();
    // With the server side hidden there is no measured column, so its nominal width is used and
    // the grey title already stands where the server pane will begin.
    const int column = inner_->isVisible() && inner.value(0) > 0 ? inner.value(0) : twips_to_pixels(kFtpMiddleColumnTwips);
    // With a local pane of 300 pixels, two handles of 5 and a column of 45 the server side starts
    // at 355. In a header 700 pixels wide it then gets 345; a negative rest is cut to 0.
    const int left = w + outer_->handleWidth() + column + inner_->handleWidth();
    const int width = std::max(0, strip - left);
    title2_->setGeometry(left, 0, width, kHeaderRow);
    func_frame_->setGeometry(left, kHeaderRow, width, kPathRow);
    fit_pane(1);
    if (inner_->isVisible()) fit_pane(2);
}

void FTP_MainForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The sizes of a minimised window say nothing about the layout. On other resizes the kept
    // percentage is applied again, so both sides grow and shrink in proportion.
    if (isMinimized()) return;
    apply_outer_split();
}

void FTP_MainForm::Image1_Click()
{
    // The right-hand share also contains the middle column, not just the server pane.
    set_outer_split(48);
}

void FTP_MainForm::splitter_drag_start(int n)
{
    // The inner drag is judged by how far it moved, so its start is needed. An outer drag is read
    // directly from the sizes afterwards and needs none.
    if (n == 2) inner_split_start_ = inner_split();
}

void FTP_MainForm::splitter_split_changed(int n)
{
    if (n == 1) {
        outer_percent_ = outer_split();
        layout_panes();
    } else {
        // A drag on the inner handle is turned into a move of the outer split, computed from the
        // present shares and the share at the start of the drag. The middle column itself is
        // brought back to its fixed width by the next timer tick.
        set_outer_split(ftp_outer_after_inner_drag(outer_split(), inner_split(), inner_split_start_));
    }
    inner_->setStyleSheet(QStringLiteral("QSplitter::handle { background: #c0c0c0; }"));
}

void FTP_MainForm::FTP_Timer_Tick()
{
    // The middle column stays 680 twips wide.
    const int inner_width = inner_->isVisible() ? inner_->width() : 0;
    const int inner_percent = ftp_inner_split(pixels_to_twips(inner_width));
    // The percentage only decides whether something is to be set; the width itself is set in
    // pixels, which whole percents would seldom hit.
    if (inner_percent >= 0) {
        const QList<int> s = inner_->sizes();
        const int want = twips_to_pixels(kFtpMiddleColumnTwips);
        // Sizes of 60 and 300 with a wanted 45 become 45 and 315. Nothing is set when the width
        // already fits or when there is no room for a server pane beside it.
        if (s.value(0) != want && s.value(0) + s.value(1) > want) inner_->setSizes({want, s.value(0) + s.value(1) - want});
    }
    // Catches changes that send no signal, such as the setSizes above or the server side coming
    // into view, and takes the measured outer split as the new percentage.
    if (inner_split() != last_split_inner_ || outer_split() != last_split_outer_) {
        last_split_inner_ = inner_split();
        last_split_outer_ = outer_split();
        outer_percent_ = last_split_outer_;
        layout_panes();
    }

    switch (commands_->session().control_state()) {
    case QAbstractSocket::UnconnectedState:
        disconnect_->setEnabled(false);
        connect_->setEnabled(true);
        show_server_side(false);
        set_led(Qt::red);
        break;
    case QAbstractSocket::ConnectingState:
        // led_blink_red_ flips at each tick, so yellow and red alternate for as long as the
        // connection is being made.
        set_led(led_blink_red_ ? QColor(Qt::yellow) : QColor(Qt::red));
        led_blink_red_ = !led_blink_red_;
        disconnect_->setEnabled(true);
        connect_->setEnabled(false);
        break;
    case QAbstractSocket::ConnectedState:
        disconnect_->setEnabled(true);
        connect_->setEnabled(false);
        show_server_side(true);
        set_led(Qt::green);
        break;
    // Host lookup, closing and similar states turn the light red, while buttons and panes keep
    // what the last tick gave them until the state settles.
    default:
        set_led(Qt::red);
        break;
    }

    // The wait cursor and the bar follow the data connection alone. The value goes back to 0 at
    // its end, so that the next transfer does not start with the old level.
    switch (commands_->session().data_state()) {
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::ConnectedState:
        setCursor(Qt::WaitCursor);
        bar_->show();
        bar_label_->show();
        break;
    default:
        unsetCursor();
        bar_->setValue(0);
        bar_->hide();
        bar_label_->hide();
        break;
    }
}

// ---- FtpPaneHost: window ----

void FTP_MainForm::set_caption(const QString& caption)
{
    setWindowTitle(caption);
}

void FTP_MainForm::set_transfer_buttons_enabled(bool enabled)
{
    stor_->setEnabled(enabled);
    retr_->setEnabled(enabled);
}

void FTP_MainForm::show_progress(qint64 value, qint64 maximum, const QString& label)
{
    // 300 of 1200 gives 250 thousandths. Multiplying first keeps the fraction, a maximum of 0
    // gives 0 instead of a division by zero, and a value above the maximum stays at 1000.
    bar_->setValue(maximum > 0 ? int(std::clamp<qint64>(value * 1000 / maximum, 0, 1000)) : 0);
    bar_label_->setText(label);
}

void FTP_MainForm::show_log(const QString& text)
{
    log_->setPlainText(text);
    log_->moveCursor(QTextCursor::End);
    log_->ensureCursorVisible();
    // The log takes the focus with each new text. A pane gets it back as soon as the mouse moves
    // over it, and only then do its keys work again.
    log_->setFocus();
}

bool FTP_MainForm::kvl_option() const
{
    return kvl_check_->isChecked();
}

void FTP_MainForm::set_smart_marker_enabled(bool enabled)
{
    smart_->setEnabled(enabled);
}

QString FTP_MainForm::ask_name(const QString& preview)
{
    name_dialog_->FTP_PathName_Preview = preview;
    return name_dialog_->ask();
}

// ---- FtpPaneHost: server pane ----

void FTP_MainForm::show_server_listing(FtpListing listing)
{
    // The counts must be read before the listing is moved into the rows below.
    count_label_->setText(ftp_count_label(listing.files, listing.folders));
    // The rows shown so far go before the new ones are made.
    server_.leeren();
    server_.set_rows(ftp_server_rows(std::move(listing)));
}

void FTP_MainForm::empty_server_pane()
{
    server_.leeren();
}

QList<FtpMarkedRow> FTP_MainForm::marked_rows_of(const FtpPaneModel& m) const
{
    QList<FtpMarkedRow> out;
    for (const int r : m.marked_rows()) {
        const FtpPaneRow& p = m.row(r);
        // The row number travels with the data, so that a command can later clear exactly this
        // mark through unmark_local_row or unmark_server_row. The last field tells whether the
        // name begins with a bracket.
        out.append({r, p.name, p.date, p.size, p.name.startsWith(QLatin1Char('['))});
    }
    return out;
}

QList<FtpMarkedRow> FTP_MainForm::server_marked_rows() const
{
    return marked_rows_of(server_);
}

void FTP_MainForm::unmark_server_row(int row)
{
    server_.clear_entry(row);
}

void FTP_MainForm::clear_server_marks()
{
    server_.unmarkieren();
}

void FTP_MainForm::set_server_folder(const QString& path)
{
    int i = -1;
    // Paths are compared without outer blanks and the first match ends the search, so a folder
    // visited again selects its old entry instead of adding another.
    for (int k = 0; k < server_path_->count() && i < 0; ++k)
        if (trim_blanks(server_path_->itemText(k)) == trim_blanks(path)) i = k;
    if (i < 0) {
        server_path_->addItem(path);
        i = server_path_->count() - 1;
        server_path_->setToolTip(path);
    }
    server_path_->setCurrentIndex(i);
}

void FTP_MainForm::clear_server_history()
{
    server_path_->clear();
}

// ---- FtpPaneHost: local pane ----

QString FTP_MainForm::local_folder() const
{
    return browser_.folder();
}

Result<QString> FTP_MainForm::local_target_folder() const
{
    return browser_.target_folder();
}

QList<FtpMarkedRow> FTP_MainForm::local_marked_rows() const
{
    return marked_rows_of(local_);
}

void FTP_MainForm::unmark_local_row(int row)
{
    local_.clear_entry(row);
}

void FTP_MainForm::refill_local_pane()
{
    // Only the files are read again here; after a change to folders Refresh_List1 is the fuller
    // way, as it reads both.
    browser_.reread_files();
    LWPathFileBox_fuellen();
}

QStringList FTP_MainForm::local_date_cells() const
{
    QStringList out;
    // Data rows count from 1, row 0 being the header, so item 0 of the list belongs to row 1. A
    // caller that marks rows from this list must add one.
    for (int r = 1; r <= local_.row_count(); ++r) out.append(local_.row(r).date);
    return out;
}

void FTP_MainForm::unmark_local_pane()
{
    local_.unmarkieren();
}

void FTP_MainForm::mark_local_row(int row)
{
    local_.mark(row);
}

void FTP_MainForm::scroll_local_to(int row)
{
    grid1_->scroll_to_row(row);
}

// ---- local pane ----

void FTP_MainForm::LWPathFileBox_fuellen()
{
    // The cursor object restores the normal cursor when the method ends.
    BusyCursor busy(Qt::BusyCursor);
    local_.set_rows(browser_.rows(view_drives_->isChecked(), view_paths_->isChecked()));
    const QString folder = QDir::toNativeSeparators(browser_.folder());
    // The box serves as a history as well: a known folder is selected, a new one appended. Entries
    // are stored with native separators, so the folder has to be converted before the search or it
    // would not be found.
    int i = local_path_->findText(folder);
    if (i < 0) {
        local_path_->addItem(folder);
        i = local_path_->count() - 1;
    }
    local_path_->setCurrentIndex(i);
    local_path_->setToolTip(folder);
}

void FTP_MainForm::local_refill_request()
{
    if (!loading_) LWPathFileBox_fuellen();
}

void FTP_MainForm::Refresh_List1()
{
    browser_.reread_folders();
    browser_.reread_files();
    LWPathFileBox_fuellen();
}

void FTP_MainForm::set_local_folder(const QString& folder, bool chosen)
{
    // A folder picked in the folder dialog goes through choose_folder, one from the history box or
    // a double-click through set_folder. If either refuses, the pane stays as it is.
    if (chosen ? browser_.choose_folder(folder) : browser_.set_folder(folder)) local_refill_request();
}

void FTP_MainForm::change_drive(int n)
{
    // A double-click on the drive already in use changes nothing, not even the folder.
    if (n == browser_.drive_index()) return;
    if (!browser_.set_drive(n)) {
        PromptService::message(this, text(187, QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !")),
                               text(188, QStringLiteral("Laufwerk-Error")), QMessageBox::Warning);
        // Back to the start volume (the folder stays when it lies there).
        if (browser_.drive_index() != start_drive_) browser_.set_drive(start_drive_);
    }
    // Runs after a failure as well, because going back to the start drive may have changed the
    // folder.
    local_refill_request();
}

std::optional<QString> FTP_MainForm::local_command_folder(const QString& command)
{
    // The folder the user chose is taken as it is; a link below it would act on files elsewhere.
    const Result<QString> folder = browser_.target_folder();
    // The user is told here, so a caller that gets no folder just returns. Commands ask for the
    // folder before a name or a confirmation, so that a refusal comes before any further question.
    if (!folder) {
        PromptService::message(this, ftp_refusal_text(command, folder.error()), text(966, QStringLiteral("Lokaler Computer")),
                               QMessageBox::Critical);
        return std::nullopt;
    }
    return *folder;
}

void FTP_MainForm::local_copy()
{
    // Emptied before the folder check, so a refused copy or one without marks leaves nothing to
    // paste; the menu's state is worked out from this list being empty.
    copy_list_.clear();
    const std::optional<QString> source = local_command_folder(command_name(MenuEntry::Copy));
    if (!source) return;
    BusyCursor busy(Qt::BusyCursor);
    // The entries are built with the folder of this moment, so the user can move to another folder
    // before pasting.
    for (const int r : local_.marked_rows()) copy_list_.append(listed_entry(*source, local_.row(r).name));
}

void FTP_MainForm::local_paste()
{
    const std::optional<QString> target = local_command_folder(command_name(MenuEntry::Paste));
    if (!target) return;
    ProjectFiles skipped;
    {
        // The inner block ends the busy cursor before a message can appear.
        BusyCursor busy(Qt::BusyCursor);
        ftp_paste_files(copy_list_, *target, &skipped);
    }
    browser_.reread_files();
    local_refill_request();
    // A skipped file means the list was not empty, so first() has an element. local_copy fills the
    // list from a single folder, so the path of the first entry speaks for all of them.
    if (skipped.any_skipped())
        PromptService::message(this,
                               QDir::toNativeSeparators(QFileInfo(copy_list_.first()).absolutePath()) +
                                   QStringLiteral(":\r\n") + skipped.skipped_note(QStringLiteral("nicht kopiert")),
                               text(966, QStringLiteral("Lokaler Computer")), QMessageBox::Warning);
}

void FTP_MainForm::local_delete_marked()
{
    // Counted before anything else: without a mark the command ends with a message and neither the
    // folder check nor the question comes up.
    if (local_.Markkontrolle() == 0) {
        PromptService::message(this, text(605, QStringLiteral("Funktion abgebrochen: keine Datei markiert.")),
                               text(966, QStringLiteral("Lokaler Computer")), QMessageBox::Critical);
        return;
    }
    const std::optional<QString> folder = local_command_folder(command_name(MenuEntry::DelFiles));
    if (!folder) return;
    beep();
    if (PromptService::ask(this, text(172, QStringLiteral("markierte Datei(en) löschen")) + QStringLiteral(" ?"),
                           QStringLiteral("FTP")) != QMessageBox::Yes)
        return;
    // Only file rows: a marked folder row names no file.
    QStringList names;
    for (const int r : local_.marked_rows())
        if (local_.row(r).kind() == FtpRowKind::File) names.append(local_.row(r).name);
    ftp_delete_files(*folder, names);
    local_.unmarkieren();
    browser_.reread_files();
    local_refill_request();
}

void FTP_MainForm::local_remove_folder()
{
    // prepare_menu stores this name when the menu opens. If it is empty nothing is removed and the
    // folders are just read again.
    if (!context_folder_.isEmpty()) {
        const std::optional<QString> folder = local_command_folder(command_name(MenuEntry::DelDir));
        if (!folder) return;
        beep();
        const QString question = text(971, QStringLiteral("Verzeichnis")) + QStringLiteral(": ") +
                                 trim_blanks(context_folder_) + QLatin1Char(' ') +
                                 text(400, QStringLiteral("wirklich löschen ?"));
        if (PromptService::ask(this, question, QStringLiteral("FTP")) != QMessageBox::Yes) return;
        // The name is stored in brackets: "[Bilder]" has 8 characters, and taking 6 from position
        // 1 leaves "Bilder".
        if (!ftp_remove_folder(*folder, context_folder_.mid(1, context_folder_.size() - 2))) {
            PromptService::message(this,
                                   text(980, QStringLiteral("Verzeichnis kann nicht gelöscht werden!")) +
                                       QStringLiteral("\r\n") + text(981, QStringLiteral("Verzeichnis ist nicht leer!")),
                                   ftp_error_title(), QMessageBox::Critical);
            return;
        }
    }
    browser_.reread_folders();
    browser_.reread_files();
    local_refill_request();
}

void FTP_MainForm::local_new_folder()
{
    const std::optional<QString> folder = local_command_folder(command_name(MenuEntry::NewDir));
    if (!folder) return;
    const QString name = ask_name(QString());
    // An empty answer creates nothing and is no error; the lists are still read again.
    if (!name.isEmpty() && !ftp_make_folder(*folder, name)) {
        PromptService::message(this,
                               text(979, QStringLiteral("Verzeichnis kann nicht erstellt werden!")) + QStringLiteral("\r\n") +
                                   text(187, QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !")),
                               ftp_error_title(), QMessageBox::Critical);
        return;
    }
    browser_.reread_folders();
    browser_.reread_files();
    local_refill_request();
}

void FTP_MainForm::local_rename_file()
{
    const std::optional<QString> folder = local_command_folder(command_name(MenuEntry::Rename));
    if (!folder) return;
    const QString answer = ask_name(trim_blanks(context_name_));
    // The dialog offers the name without outer blanks, but the rename gets it as the row held it,
    // so that a name with blanks still matches its entry. Unchanged returns without reading the
    // folder again.
    switch (ftp_rename_entry(*folder, context_name_, answer)) {
    case FtpRenameResult::Unchanged: return;
    case FtpRenameResult::Failed:
        PromptService::message(this, text(978, QStringLiteral("Funktion abgebrochen!")), ftp_error_title(),
                               QMessageBox::Critical);
        return;
    case FtpRenameResult::Renamed: break;
    }
    browser_.reread_files();
    local_refill_request();
}

void FTP_MainForm::local_rename_folder()
{
    const std::optional<QString> folder = local_command_folder(command_name(MenuEntry::RenameDir));
    if (!folder) return;
    const QString answer = ask_name(trim_blanks(context_name_));
    switch (ftp_rename_entry(*folder, context_name_, answer)) {
    case FtpRenameResult::Unchanged: return;
    case FtpRenameResult::Failed:
        PromptService::message(this, text(978, QStringLiteral("Funktion abgebrochen!")), ftp_error_title(),
                               QMessageBox::Critical);
        return;
    case FtpRenameResult::Renamed: break;
    }
    // Unlike after renaming a file, the folder list has to be read again too, or the pane would go
    // on showing the old name.
    browser_.reread_folders();
    browser_.reread_files();
    local_refill_request();
}

void FTP_MainForm::local_up()
{
    if (browser_.go_up()) local_refill_request();
}

void FTP_MainForm::toggle_drive_rows()
{
    // The box is changed first and the menu mark copied from it, which keeps the two equal even
    // though Qt has already flipped the mark.
    view_drives_->setChecked(!view_drives_->isChecked());
    local_action(MenuEntry::showDrives)->setChecked(view_drives_->isChecked());
    local_refill_request();
}

void FTP_MainForm::toggle_folder_rows()
{
    view_paths_->setChecked(!view_paths_->isChecked());
    local_action(MenuEntry::showPaths)->setChecked(view_paths_->isChecked());
    local_refill_request();
}

void FTP_MainForm::choose_local_folder()
{
    const QString folder = Ordner_auswaehlen(QStringLiteral("Bitte ein Verzeichnis wählen..."), browser_.folder(), this);
    if (!folder.isEmpty()) set_local_folder(folder, true);
}

// ---- pane events ----

void FTP_MainForm::click_pane(int pane, int row, bool ctrl, bool shift)
{
    // The parameter hides the method of the same name, hence this->. Row 0 stands for the header.
    this->pane(pane).click(row, ctrl, shift);
}

void FTP_MainForm::header_click(int pane, int column)
{
    // Column 0 does not sort.
    if (column < 1) return;
    LWPathFileBox(pane)->flash_header(column);
    // sort_column_ is shared by both panes.
    this->pane(pane).sort(column, sort_column_);
}

void FTP_MainForm::double_click_pane(int pane, int row)
{
    if (row < 1) return;
    // A copy on purpose: changing the folder or drive below refills the model, and a reference
    // into its rows would then point to nothing.
    const FtpPaneRow p = this->pane(pane).row(row);
    if (pane == 1) {
        switch (p.kind()) {
        case FtpRowKind::Up: local_up(); return;
        case FtpRowKind::Drive: {
            // The drive number is read from the second and third character: '1' and '2' give 1 and
            // then 12, '7' and a blank give 7. Without a digit n stays 0.
            const QString digits = p.info.mid(1, 2);
            int n = 0, i = 0;
            while (i < digits.size() && digits[i].isDigit()) n = n * 10 + digits[i++].digitValue();
            change_drive(n);
            return;
        }
        case FtpRowKind::Folder: set_local_folder(trim_blanks(p.info), false); return;
        case FtpRowKind::File:
            if (const std::optional<QString> folder = local_command_folder(open_command_name())) shell_open(listed_entry(*folder, p.name));
            return;
        }
        return;
    }
    // On the server side files and rows whose info begins with # do nothing; the rest are folders
    // to enter.
    if (p.kind() == FtpRowKind::File || p.info.startsWith(QLatin1Char('#'))) return;
    commands_->go_to_server_folder(p.kind() == FtpRowKind::Up ? QStringLiteral("..") : p.info);
}

FtpMenuState FTP_MainForm::prepare_menu(int pane)
{
    const bool local = pane == 1;
    // The copy list goes in as well, because pasting depends on it and not on the rows.
    const FtpMenuState st = this->pane(pane).menu_state(local, copy_list_.isEmpty());
    auto set = [&](MenuEntry e, bool on, const QString& caption = {}) {
        QAction* a = local ? local_action(e) : server_action(e);
        // A local-only entry has no action in the server menu.
        if (!a) return;
        a->setEnabled(on);
        if (!caption.isEmpty()) a->setText(caption);
    };
    set(MenuEntry::DelDir, st.del_dir, st.del_dir_caption);
    set(MenuEntry::RenameDir, st.rename_dir, st.rename_dir_caption);
    set(MenuEntry::Rename, st.rename_file, st.rename_file_caption);
    set(MenuEntry::DelFiles, st.del_files);
    if (local) {
        set(MenuEntry::Copy, st.copy);
        set(MenuEntry::Paste, st.paste);
    }
    // The menu's command runs after this method has returned, so the names it works on are kept in
    // members. Rename and remove read them; a state without a name leaves the earlier one in
    // place.
    if (st.context_name) context_name_ = *st.context_name;
    if (st.context_folder) context_folder_ = *st.context_folder;
    return st;
}

void FTP_MainForm::restore_menu_captions()
{
    // A caption that names a file or folder is valid only for the menu just shown. prepare_menu
    // skips empty captions, so without this reset the next menu could still carry the old name.
    // The enabled states are set anew each time and need no reset.
    for (QList<QAction*>* list : {&local_actions_, &server_actions_}) {
        (*list)[int(MenuEntry::RenameDir)]->setText(text(972, QStringLiteral("Verzeichnis umbenennen...")));
        (*list)[int(MenuEntry::DelDir)]->setText(text(970, QStringLiteral("Verzeichnis löschen")));
        (*list)[int(MenuEntry::Rename)]->setText(text(974, QStringLiteral("Datei umbenennen...")));
    }
}

void FTP_MainForm::pane_mouse(int pane, QEvent* e)
{
    FtpPaneGrid* g = LWPathFileBox(pane);
    auto* me = static_cast<QMouseEvent*>(e);
    const int row = g->pane_row_at(me->position().toPoint());
    // Both sources count: the flags that key_preview keeps and the modifiers of the event itself.
    const bool ctrl = ctrl_down_ || (me->modifiers() & Qt::ControlModifier);
    const bool shift = shift_down_ || (me->modifiers() & Qt::ShiftModifier);
    if (e->type() == QEvent::MouseButtonPress) {
        // eventFilter swallows the press, so the grid would not take the focus by itself.
        g->setFocus(Qt::MouseFocusReason);
        if (me->button() == Qt::LeftButton) {
            // A click below the last row or beside the rows leaves the marks alone.
            if (row > 0) click_pane(pane, row, ctrl, shift);
        } else if (me->button() == Qt::RightButton) {
            // The order is fixed: set the state, run the menu, then restore. exec() returns only
            // when the menu is closed and the chosen command has run.
            prepare_menu(pane);
            (pane == 1 ? menu_local_ : menu_server_)->exec(me->globalPosition().toPoint());
            restore_menu_captions();
        }
    } else if (e->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton) {
        double_click_pane(pane, row);
    }
}

bool FTP_MainForm::key_preview(QObject* watched, QKeyEvent* e)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter hangs on the application, so keys meant for other windows, such as the name
    // dialog, arrive here too and must pass untouched.
    if (!w || (w != this && !isAncestorOf(w)) || w->window() != this) return false;
    if (e->type() == QEvent::KeyRelease) {
        // The release of any key clears both flags; the next key press sets them again from its
        // modifiers.
        shift_down_ = ctrl_down_ = false;
        return false;
    }
    if (e->modifiers() & Qt::ShiftModifier) shift_down_ = true;
    if (e->modifiers() & Qt::ControlModifier) ctrl_down_ = true;
    QWidget* focus = focusWidget();
    // The keypad modifier is masked out, so Delete on the number pad counts as plain Delete. With
    // Shift, Ctrl or Alt held it does not delete.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (focus == grid1_) {
        // The comma runs the command and returns true, which keeps the key from reaching the grid.
        if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) return local_delete_marked(), true;
        if (e->key() == Qt::Key_C && (e->modifiers() & Qt::ControlModifier)) return local_copy(), true;
        if (e->key() == Qt::Key_V && (e->modifiers() & Qt::ControlModifier)) return local_paste(), true;
    } else if (focus == grid2_) {
        if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) return commands_->delete_marked_files(), true;
    }
    return false;
}

bool FTP_MainForm::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The window sees every key before its controls (once per key: at the control with the focus).
        if (watched->isWidgetType() && static_cast<QWidget*>(watched) == focusWidget())
            return key_preview(watched, static_cast<QKeyEvent*>(e));
        return false;
    default: break;
    }
    // Events of all objects in the program come through here, so anything that cannot concern the
    // panes leaves early.
    if (!watched->isWidgetType() || !outer_ || !inner_ || !grid2_) return false;
    for (FtpPaneGrid* g : {grid1_, grid2_}) {
        const int pane = g == grid1_ ? 1 : 2;
        if (watched == g->viewport()) {
            if (e->type() == QEvent::MouseMove) {
                // The focus follows the mouse, which decides in key_preview which pane Delete
                // applies to.
                if (!g->hasFocus()) g->setFocus(Qt::MouseFocusReason);
                return false;
            }
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
                pane_mouse(pane, e);
                // The grid never sees the press, so its own selection does not interfere with the
                // marks kept in the model.
                return true;
            }
            // The release is swallowed too, since the grid did not get the press that belongs to
            // it.
            if (e->type() == QEvent::MouseButtonRelease) return true;
        } else if (watched == g->horizontalHeader()->viewport() && e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            // A press on the header counts as a click on row 0. The event is passed on, so that
            // the header can still send sectionClicked and header_click sorts.
            if (me->button() == Qt::LeftButton)
                click_pane(pane, 0, ctrl_down_ || (me->modifiers() & Qt::ControlModifier),
                           shift_down_ || (me->modifiers() & Qt::ShiftModifier));
            return false;
        }
    }
    if ((watched == connect_ || watched == disconnect_ || watched == end_) &&
        (e->type() == QEvent::Enter || e->type() == QEvent::HoverMove)) {
        auto* b = static_cast<QPushButton*>(watched);
        if (b->isEnabled() && !b->hasFocus()) b->setFocus(Qt::MouseFocusReason);
    } else if (watched == smart_ && e->type() == QEvent::Enter) {
        // Built when the pointer enters, because the reference may have changed since the last
        // time.
        smart_->setToolTip(commands_->smart_marker_tooltip());
    } else if (watched == inner_->handle(1) && e->type() == QEvent::MouseButtonPress) {
        // Handle 1 lies between the two children of a splitter; handle 0 stands before the first
        // and is hidden.
        splitter_drag_start(2);
    } else if (watched == outer_->handle(1) && e->type() == QEvent::MouseButtonPress) {
        splitter_drag_start(1);
    } else if (watched == outer_ && e->type() == QEvent::Resize) {
        // A filter runs before the widget handles its own event, so the splitter has not yet
        // arranged its children. The split is applied once control is back in the event loop.
        QTimer::singleShot(0, this, [this] { apply_outer_split(); });
    }
    return false;
}

// ---- opener ----

QString run_ftp_window(const FtpWindowMembers& members, QWidget* parent)
{
    auto* form = new FTP_MainForm(parent);
    // Copies only the base part with the caller's settings. It must come before exec(), whose show
    // runs FTP_Load and reads them.
    static_cast<FtpWindowMembers&>(*form) = members;
    form->setWindowModality(Qt::ApplicationModal);
    form->exec();
    // Read before the form goes, since the value lives in its commands object. FTP_Load cleared
    // it, so without a new reference the result is empty.
    const QString reference = form->FTP_SmartNewRefDataTime();
    delete form;
    return reference;
}

} // namespace kvl

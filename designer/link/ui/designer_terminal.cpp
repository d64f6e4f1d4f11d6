/*
 * A terminal and a variable watch share one window and one send path to the device link. On the
 * terminal page, received chunks are echoed into the pane, and typed or pasted text goes out as
 * commands. On the watch page a timer queries one table row per tick; the answers collect in a
 * buffer through line_received and are written into the matching rows by a later tick. The table
 * always keeps at least one row, blank when nothing is watched. Both directions of the watch
 * depend on the table being visible, and an event filter gives the controls their key handling.
 */
#include "designer/link/ui/designer_terminal.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/link_dialog_fields.h"
#include "common/ui/clipboard_picture.h"
#include "common/ui/prompt.h"
#include "common/ui/status_fields.h"
#include "common/ui/terminal_echo.h"
#include "common/ui/text_paste.h"
#include "common/vb_number.h"
#include "designer/link/designer_link.h"
#include "studio/events/variable_file.h"

namespace kvl::pandrel {

namespace {

// Widths by table column; a width of 0 hides the column. The hidden columns 2 and 4 hold the
// system and variable numbers that identify a row.
constexpr int kColumnTwips[6] = {490, 3320, 0, 2300, 0, 2570};
// The value in the trailing note is ordered blue, green, red, so C0 FF FF there becomes red FF,
// green FF, blue C0 here.
const QColor kValueBack(0xFF, 0xFF, 0xC0); // &HC0FFFF

// Table items are created on first write, so a cell without an item reads as an empty string.
QString cell(QTableWidget* t, int row, int col)
{
    const QTableWidgetItem* it = t->item(row, col);
    return it ? it->text() : QString();
}

void set_cell(QTableWidget* t, int row, int col, const QString& text)
{
    QTableWidgetItem* it = t->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        // In-place editing is off because values are edited through cell_editor_, which also sends
        // them. Later writes keep the item and with it its background.
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        t->setItem(row, col, it);
    }
    it->setText(text);
}

// A list of the watch panel shows its entries whole: at least as wide as its widest entry, and
// only whole rows in the `room` the panel gives it. Kept so as entries come and go.
void show_entries_whole(QListWidget* list, int room)
{
    list->setUniformItemSizes(true);
    const auto fit = [list, room] {
        const int frame = 2 * list->frameWidth();
        // An empty list has no row to measure, so the font height stands in for one.
        const int row = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
        // Example: with room 84, frame 2 and rows of 17 pixels, 82 / 17 gives 4 whole rows and a
        // height of 2 + 68 = 70. The inner qMax prevents a division by zero, the outer one keeps
        // at least one row.
        list->setFixedHeight(frame + qMax(1, (room - frame) / qMax(1, row)) * qMax(1, row));
        list->setMinimumWidth(frame + list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width());
    };
    // Not on the model's reset: the list's end resets it while the list is half gone.
    QAbstractItemModel* m = list->model();
    // As resets are left out, a cleared list keeps its last size until the next entry arrives.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(m, signal, list, fit);
    QObject::connect(m, &QAbstractItemModel::dataChanged, list, fit);
    fit();
}

// A strip of controls wider than the window's designed width scrolls across; its bar takes room
// only while it is shown.
QScrollArea* scrolled_across(QWidget* strip, QWidget* parent)
{
    auto* across = new QScrollArea(parent);
    across->setFrameShape(QFrame::NoFrame);
    across->setWidgetResizable(true);
    across->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    across->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    across->setWidget(strip);
    // A maximum above 0 means there is something to scroll, so the bar's height is added to the
    // strip's own. The strip's height is held between its minimum and maximum, which lets a fixed
    // height win over the size hint.
    const auto fit_height = [across, strip](int, int most) {
        const int own = qBound(strip->minimumHeight(), strip->sizeHint().height(), strip->maximumHeight());
        across->setFixedHeight(own + (most > 0 ? across->horizontalScrollBar()->sizeHint().height() : 0));
    };
    QObject::connect(across->horizontalScrollBar(), &QScrollBar::rangeChanged, across, fit_height);
    fit_height(0, 0);
    return across;
}

QToolButton* tool(QWidget* parent, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The index is that of the button in sys_; outside 0 to 7 the result is empty. The caller adds the
// line end.
QByteArray KVL_Studio_Terminal::button_command(int i)
{
    static const char* const commands[8] = {"scansystem", "ShowSystem", "ShowIPconnect", "ShowPorts",
                                            "GetDate", "GetClock", "GetDayofWeek", "Help"};
    return i >= 0 && i < 8 ? QByteArray(commands[i]) : QByteArray();
}

KVL_Studio_Terminal::KVL_Studio_Terminal(DesignerLink& link, qint16 terminal_on_top, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link), on_top_(terminal_on_top)
{
    setObjectName(QStringLiteral("KVL_Studio_Terminal"));
    setWindowTitle(QString::fromLatin1(kTag));
    setProperty("Tag", QString::fromLatin1(kTag));
    texts_.remember_title(this, 189);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    pages_ = new QStackedWidget(this);
    auto* terminal_page = new QWidget(pages_);
    auto* watch_page = new QWidget(pages_);
    // Page order must equal tab order, since show_tab uses one index for both. That is why the
    // third tab has a page although it is blank.
    pages_->addWidget(terminal_page);
    pages_->addWidget(watch_page);
    pages_->addWidget(new QWidget(pages_)); // "Watchdog": neither
    build_terminal_page(terminal_page);
    build_watch_page(watch_page);
    top->addWidget(pages_, 1);
    tabs_ = new QTabBar(this);
    tabs_->addTab(QStringLiteral("Terminal"));
    tabs_->addTab(QStringLiteral("Variablen-Überwachung"));
    tabs_->addTab(QStringLiteral("Watchdog"));
    texts_.remember_custom(19, [this](const QString& t) { tabs_->setTabText(0, t); });
    texts_.remember_custom(1024, [this](const QString& t) { tabs_->setTabText(1, t); });
    top->addWidget(tabs_);
    // Connected after the tabs are added: the tab bar selects its first tab by itself, and that
    // must not run show_tab during the build. The constructor calls it at its end instead.
    connect(tabs_, &QTabBar::currentChanged, this, &KVL_Studio_Terminal::show_tab);

    watch_timer_ = new QTimer(this);
    watch_timer_->setInterval(kWatchTickMs);
    connect(watch_timer_, &QTimer::timeout, this, &KVL_Studio_Terminal::watch_tick);

    if (on_top_ == 1) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        resize(587, 370);
    } else {
        resize(twips_to_pixels(8800), twips_to_pixels(5500));
    }
    // There may be no primary screen; the window then stays where the platform puts it.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Goes before the language texts are set, because it registers the header captions in texts_.
    Watchdog_Tabelle_formatieren();
    Sprachtexte_setzen();
    show_tab(0);
}

KVL_Studio_Terminal::~KVL_Studio_Terminal() = default;

void KVL_Studio_Terminal::build_terminal_page(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    command_area_ = new QFrame(page);
    auto* g = new QGridLayout(command_area_);
    g->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Kommando"), command_area_);
    texts_.remember(label, 190);
    command_ = new QComboBox(command_area_);
    command_->setEditable(true);
    command_->setInsertPolicy(QComboBox::NoInsert);
    // The filter covers the box and its line edit, so Return is caught whichever of the two gets
    // the key.
    command_->installEventFilter(this);
    command_->lineEdit()->installEventFilter(this);
    // Slot 8 is the send button. Slots 0 to 7 are the fixed commands and share their index with
    // button_command.
    sys_[8] = new QPushButton(QStringLiteral("Senden"), command_area_);
    texts_.remember(sys_[8], 191);
    g->addWidget(label, 0, 0);
    g->addWidget(command_, 0, 1, 1, 6);
    g->addWidget(sys_[8], 0, 7);
    static const char* const captions[8] = {"Scan System", "Show System", "Show IPconnect", "Show Ports",
                                            "Get Date", "Get Clock", "Get Day", "Help"};
    static const char* const tips[8] = {"ALLE Systeme im KVL-Netzverbund auflisten",
                                        "System-Konfiguration anzeigen",
                                        "System IP-Kontakte anzeigen",
                                        "Geräte-Anschlüsse und deren Treiber auflisten",
                                        "Datum anzeigen",
                                        "Uhrzeit anzeigen",
                                        "Wochentag anzeigen",
                                        "Hilfe anzeigen"};
    for (int i = 0; i < 8; ++i) {
        sys_[i] = new QPushButton(QString::fromUtf8(captions[i]), command_area_);
        sys_[i]->setToolTip(QString::fromUtf8(tips[i]));
        // The tooltip texts are numbered in button order, from 192 for the first to 199 for the
        // eighth.
        texts_.remember_tooltip(sys_[i], 192 + i);
        g->addWidget(sys_[i], 1, i);
        connect(sys_[i], &QPushButton::clicked, this, [this, i] {
            send(button_command(i) + "\r\n");
            // Whatever was typed in the pane before the click is forgotten, so the next Return
            // there does not send it.
            typed_.clear();
        });
    }
    connect(sys_[8], &QPushButton::clicked, this, &KVL_Studio_Terminal::send_command);
    text_ = new QPlainTextEdit(page);
    text_->installEventFilter(this);
    text_->viewport()->installEventFilter(this);
    // The paste keys send the clipboard's text once it arrived (the pane shows it as well).
    guard_text_pastes();
    // Only a paste by keys is sent at once. Text pasted in another way stays in the pane until
    // Return, where pane_key compares lengths to notice it.
    on_text_pasted(text_, [this](const QString& text, PasteWay way) {
        if (way == PasteWay::Keys)
            send(to_cp1252(text));
    });
    // Cutting the text changes it and emits textChanged again; trimming_ stops that second round.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (trimming_)
            return;
        trimming_ = true;
        cut_terminal_text(text_, kTextLimit, kTextKeep);
        trimming_ = false;
    });
    echo_ = new TerminalEcho(text_, kTextLimit, kTextKeep, TerminalEcho::LoneCr::LineEnd, kEchoRefreshMs,
                             this);
    v->addWidget(text_, 1);
    // Made last: the window's filter looks at the page's other controls as these are polished.
    v->insertWidget(0, scrolled_across(command_area_, page));
}

void KVL_Studio_Terminal::build_watch_page(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    build_watch_panel(page);
    table_ = new QTableWidget(page);
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    table_->setMouseTracking(true);
    v->addWidget(table_, 1);
    v->addWidget(down_);
    // Needs the panel's fixed height as the room for the lists, so the panel has to be built
    // before this.
    for (QListWidget* list : {systems_, variables_})
        show_entries_whole(list, watch_panel_->height());
    down_->hide();
    // A child of the viewport, so the cell rectangles from visualRect can be used as its geometry
    // without conversion.
    cell_editor_ = new QLineEdit(table_->viewport());
    cell_editor_->hide();
    cell_editor_->installEventFilter(this);
    // Typed, pasted (keys, context menu, middle button) or dropped: the value stays a 16-bit number.
    filter_whole_number(cell_editor_, -32768, 32767);
    // Made last: the window's filter looks at the page's other controls as these are polished.
    v->insertWidget(0, scrolled_across(watch_panel_, page));

    systems_->addItem(text(46, QStringLiteral("Kavelo Systemgeräte Auswahlliste")));
    systems_->item(0)->setData(Qt::UserRole, 1);
    // Placeholder names until a variable file is loaded. The number is stored with the entry, so
    // picking one never depends on its text.
    for (int n = 1; n <= 512; ++n) {
        auto* it = new QListWidgetItem(QStringLiteral("Variable No ") + QString::number(n), variables_);
        it->setData(Qt::UserRole, n);
    }

    connect_number_fields();
    connect_watch_controls();
}

// The panel above the table: system and variable choice, the lists and the tool buttons.
void KVL_Studio_Terminal::build_watch_panel(QWidget* page)
{
    watch_panel_ = new QFrame(page);
    watch_panel_->setFixedHeight(twips_to_pixels(1260));
    auto* g = new QGridLayout(watch_panel_);
    g->setContentsMargins(0, 0, 0, 0);
    auto* sys_label = new QLabel(QStringLiteral("System ="), watch_panel_);
    auto* var_label = new QLabel(QStringLiteral("Variable ="), watch_panel_);
    texts_.remember(sys_label, 607, {}, QStringLiteral(" ="));
    texts_.remember(var_label, 678, {}, QStringLiteral(" ="));
    system_no_ = new QLineEdit(QStringLiteral("1"), watch_panel_);
    variable_no_ = new QLineEdit(QStringLiteral("1"), watch_panel_);
    for (QLineEdit* e : {system_no_, variable_no_}) {
        e->setMaximumWidth(70);
        e->installEventFilter(this);
    }
    systems_ = new QListWidget(watch_panel_);
    variables_ = new QListWidget(watch_panel_);
    variables_->installEventFilter(this);
    // The first "+" adds a row from the two number fields, the second one from the entry selected
    // in the variable list.
    add_[0] = tool(watch_panel_, QStringLiteral("+"));
    add_[1] = tool(watch_panel_, QStringLiteral("+"));
    del_ = tool(watch_panel_, QStringLiteral("−"));
    scan_ = tool(watch_panel_, QStringLiteral("Scan"));
    load_ = tool(watch_panel_, QStringLiteral("Laden"));
    save_ = tool(watch_panel_, QStringLiteral("Speichern"));
    vari_ = tool(watch_panel_, QStringLiteral("VARI"));
    start_stop_ = tool(watch_panel_, QStringLiteral("Start/Stop"));
    start_stop_->setCheckable(true);
    up_ = tool(watch_panel_, QStringLiteral("▲"));
    // Belongs to the page and not to the panel: table_up hides the panel, and this button must
    // stay reachable to bring it back.
    down_ = tool(page, QStringLiteral("▼"));
    const struct {
        QToolButton* b;
        const char* tip;
        int n;
    } tips[] = {{load_, "Überwachungstabelle laden", 1028},
                {save_, "Überwachungstabelle speichern unter...", 1029},
                {start_stop_, "Variablen-Überwachung starten/stoppen", 1026},
                {add_[0], "Hinzufügen", 41},
                {add_[1], "Hinzufügen", 41},
                {del_, "markierte Zeile entfernen", 1030},
                {scan_, "Systemscan durchführen", 1027},
                {vari_, "Variablen-Datei aus Projekten laden", 168}};
    for (const auto& t : tips) {
        t.b->setToolTip(QString::fromUtf8(t.tip));
        texts_.remember_tooltip(t.b, t.n);
    }
    for (int i = 0; i < 2; ++i) {
        blink_[i] = make_led(watch_panel_, QStringLiteral("LED_Blink"));
        blink_[i]->hide();
    }
    g->addWidget(sys_label, 0, 0);
    g->addWidget(system_no_, 0, 1);
    g->addWidget(add_[0], 0, 2);
    g->addWidget(var_label, 1, 0);
    g->addWidget(variable_no_, 1, 1);
    g->addWidget(add_[1], 1, 2);
    g->addWidget(systems_, 0, 3, 3, 1, Qt::AlignTop);
    g->addWidget(scan_, 0, 4);
    g->addWidget(variables_, 0, 5, 3, 1, Qt::AlignTop);
    g->addWidget(vari_, 0, 6);
    g->addWidget(load_, 1, 6);
    g->addWidget(save_, 2, 6);
    g->addWidget(start_stop_, 2, 0);
    g->addWidget(blink_[0], 2, 1);
    g->addWidget(blink_[1], 2, 2);
    g->addWidget(del_, 1, 4);
    g->addWidget(up_, 2, 4);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
}

// System 1 to 32000 and variable up to 512, digits only.
void KVL_Studio_Terminal::connect_number_fields()
{
    // The text is rewritten on each change: "40000" becomes "32000", "007" becomes "7", and an
    // emptied field becomes "1" at once. The corrected setText emits textChanged again, which
    // clamping_ cuts short.
    connect(system_no_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (clamping_)
            return;
        QString digits;
        // isDigit also accepts digits of other scripts; the limit of 128 leaves 0 to 9.
        for (QChar c : t)
            if (c.isDigit() && c.unicode() < 128)
                digits += c;
        double n = digits.isEmpty() ? 1 : Val(digits);
        n = qBound(1.0, n, 32000.0);
        const QString kept = QString::number(qint64(n));
        if (kept != t) {
            clamping_ = true;
            system_no_->setText(kept);
            clamping_ = false;
        }
    });
    // Unlike the system field this one may stay empty, and only the upper end is limited: "600"
    // becomes "512", while "0" is kept.
    connect(variable_no_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (clamping_)
            return;
        QString digits;
        for (QChar c : t)
            if (c.isDigit() && c.unicode() < 128)
                digits += c;
        if (Val(digits) > 512)
            digits = QStringLiteral("512");
        if (digits != t) {
            clamping_ = true;
            variable_no_->setText(digits);
            clamping_ = false;
        }
    });
}

void KVL_Studio_Terminal::connect_watch_controls()
{
    connect(add_[0], &QToolButton::clicked, this, &KVL_Studio_Terminal::add_row_a);
    connect(add_[1], &QToolButton::clicked, this, &KVL_Studio_Terminal::add_row_b);
    connect(del_, &QToolButton::clicked, this, &KVL_Studio_Terminal::delete_selected_row);
    connect(scan_, &QToolButton::clicked, this, [this] {
        // The map holds pointers to the list's items, and clear() deletes those items. Emptying
        // both together keeps line_received from writing to a deleted entry.
        system_items_.clear();
        systems_->clear();
        send("scansystem\r\n");
    });
    connect(systems_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // Only entries containing "/ID=" name a system; the list's initial heading has none in its
        // default text. The number is read after the first '[', so "[12]" puts 12 into the field,
        // and an entry without a bracket leaves the field alone.
        const QByteArray t = to_cp1252(it->text());
        if (!t.contains("/ID="))
            return;
        const qsizetype at = t.indexOf('[');
        const double n = at < 0 ? 0 : line_number(t, at + 1, 6);
        if (n > 0)
            system_no_->setText(QString::number(qint64(n)));
    });
    connect(variables_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { variable_no_->setText(QString::number(it->data(Qt::UserRole).toInt())); });
    connect(variables_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        variable_no_->setText(QString::number(it->data(Qt::UserRole).toInt()));
        add_row_b();
    });
    // A click and a setChecked from code both arrive through toggled, so the timer and the button
    // cannot take different paths.
    connect(start_stop_, &QToolButton::toggled, this, &KVL_Studio_Terminal::set_watch_running);
    connect(up_, &QToolButton::clicked, this, &KVL_Studio_Terminal::table_up);
    connect(down_, &QToolButton::clicked, this, &KVL_Studio_Terminal::table_down);
    // Needed beside currentCellChanged, which is silent when the clicked cell is already the
    // current one. A click in the value column hides the delete button, a click elsewhere shows it
    // again.
    connect(table_, &QTableWidget::cellClicked, this, [this](int, int col) {
        del_->show();
        if (col == 5) {
            Zellen_Editor_platzieren();
            del_->hide();
        }
    });
    // When the current cell moves on with the editor still open, the editor's text is kept in the
    // old cell but not sent; only commit_cell_editor sends. This has to come before the editor is
    // placed, as that replaces its text.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int col, int old_row, int old_col) {
        if (cell_editor_->isVisible() && old_row >= 0 && old_col == 5)
            set_cell(table_, old_row, 5, cell_editor_->text());
        if (col == 5 && row >= 0)
            Zellen_Editor_platzieren();
    });
    // The editor does not move with the scrolled rows, so its text is put into the cell and it is
    // hidden.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (cell_editor_->isVisible()) {
            set_cell(table_, table_->currentRow(), 5, cell_editor_->text());
            cell_editor_->hide();
        }
    });
    // An empty file name means nothing was chosen, and the variable list stays as it is. The load
    // and save buttons follow the same rule.
    connect(vari_, &QToolButton::clicked, this, [this] {
        const QString f = PromptService::open_file(this, QStringLiteral(" Kavelo Projekt-Variablen Datei laden "),
                                                   trim_blanks(Terminal_Watchdog_DataPath),
                                                   QStringLiteral("Kavelo Variablen-Datei      *VARI.DAT|*vari.dat"));
        if (!f.isEmpty())
            VARI_Datei_laden(f);
    });
    connect(load_, &QToolButton::clicked, this, [this] {
        const QString f = PromptService::open_file(this, QStringLiteral(" Kavelo Überwachungstabelle laden "),
                                                   QCoreApplication::applicationDirPath(),
                                                   QStringLiteral("Kavelo Überwachungstabelle      *.WDT|*.wdt"));
        if (!f.isEmpty())
            WatchDogTabelle_laden(f);
    });
    // The last file loaded or saved successfully is suggested as the name; before that it is the
    // bare pattern.
    connect(save_, &QToolButton::clicked, this, [this] {
        const QString f = PromptService::save_file(
            this, QStringLiteral(" Überwachungstabelle Datei speichern unter... "), QCoreApplication::applicationDirPath(),
            QStringLiteral("Kavelo Überwachungtabelle       *.WDT|*.WDT"), QStringLiteral("WDT"),
            last_file_.isEmpty() ? QStringLiteral("*.WDT") : last_file_);
        if (!f.isEmpty())
            WatchdogTabelle_speichern(f);
    });
}

void KVL_Studio_Terminal::Watchdog_Tabelle_formatieren()
{
    table_->clear();
    table_->setColumnCount(6);
    // From here on the table never drops below one row. A single row with an empty system number
    // counts as an empty table.
    table_->setRowCount(1);
    table_->verticalHeader()->hide();
    QFont f = table_->font();
    f.setPointSizeF(8.25);
    table_->setFont(f);
    struct Head {
        QString text;
        QColor colour;
        bool bold;
        qreal size;
    };
    const Head heads[6] = {{QStringLiteral(" "), Qt::black, false, 8},
                           {QStringLiteral("System"), QColor(0, 0, 0xFF), true, 8},
                           {QStringLiteral("No"), QColor(0x80, 0x80, 0x80), false, 8},
                           {QStringLiteral("Variable"), QColor(0, 0x80, 0), true, 8},
                           {QStringLiteral("No"), QColor(0x80, 0x80, 0x80), false, 8},
                           {QStringLiteral(" <<Variablen-Wert>>"), Qt::black, true, 10}};
    for (int c = 0; c < 6; ++c) {
        auto* it = new QTableWidgetItem(heads[c].text);
        QFont hf = it->font();
        hf.setBold(heads[c].bold);
        hf.setPointSizeF(heads[c].size);
        it->setFont(hf);
        it->setForeground(heads[c].colour);
        table_->setHorizontalHeaderItem(c, it);
        table_->setColumnWidth(c, twips_to_pixels(kColumnTwips[c]));
        table_->setColumnHidden(c, kColumnTwips[c] == 0);
    }
    // Headers are changed through the item looked up at that moment, so the callback keeps working
    // if the header item is replaced.
    texts_.remember_custom(607, [this](const QString& t) { table_->horizontalHeaderItem(1)->setText(t); });
    texts_.remember_custom(678, [this](const QString& t) { table_->horizontalHeaderItem(3)->setText(t); });
    texts_.remember_custom(665, [this](const QString& t) {
        table_->horizontalHeaderItem(5)->setText(QStringLiteral(" <<") + t + QStringLiteral(">>"));
    });
    table_->horizontalHeader()->setFixedHeight(twips_to_pixels(280));
    table_->verticalHeader()->setDefaultSectionSize(twips_to_pixels(260));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    set_cell(table_, 0, 0, QStringLiteral("1"));
}

// --- tabs and window ---

void KVL_Studio_Terminal::show_tab(int i)
{
    // Changing the tab emits currentChanged and enters this method a second time. There the index
    // already matches, so the nesting ends after one level.
    if (tabs_->currentIndex() != i)
        tabs_->setCurrentIndex(i);
    pages_->setCurrentIndex(i);
    if (i == 0)
        command_->setFocus();
    else if (i == 1)
        system_no_->setFocus();
}

// Both the collecting of answers and the watch tick ask this first, so a hidden window or another
// tab pauses the watch without stopping its timer.
bool KVL_Studio_Terminal::table_visible() const
{
    return isVisible() && pages_->currentIndex() == 1 && table_->isVisible();
}

void KVL_Studio_Terminal::closeEvent(QCloseEvent* e)
{
    // The close box only hides the window.
    e->ignore();
    // The window, its text and its table survive for the next open_terminal(). A running watch
    // timer keeps ticking, but its ticks return early while the window is hidden.
    hide();
}

void KVL_Studio_Terminal::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (on_top_ == 1)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// --- terminal ---

void KVL_Studio_Terminal::send(const QByteArray& text)
{
    // Common way out for buttons, typed lines, pastes, queries and set commands. The bytes are
    // Windows-1252, and a line end has to be part of the text already.
    link_.set_Direktkommando(from_cp1252(text));
}

void KVL_Studio_Terminal::send_command()
{
    const QString t = command_->currentText();
    if (trim_blanks(t).isEmpty())
        return;
    QByteArray line = to_cp1252(t);
    // A command ending in '~' goes out as it is, any other gets a line end: "GetDate" is sent as
    // "GetDate\r\n", "abc~" as "abc~".
    if (!line.endsWith('~'))
        line += "\r\n";
    send(line);
    typed_.clear();
    bool known = false;
    // History entries are compared without surrounding blanks, so " Help" does not add a second
    // entry beside "Help".
    for (int i = 0; i < command_->count(); ++i)
        if (trim_blanks(command_->itemText(i)) == trim_blanks(t))
            known = true;
    if (!known)
        command_->addItem(t);
    command_->clearEditText(); // the next command starts in an empty box
}

void KVL_Studio_Terminal::append_received(const QByteArray& chunk)
{
    // Chunks that arrive while the terminal page is not showing are dropped, not kept for later.
    if (!isVisible() || pages_->currentIndex() != 0)
        return;
    echo_->add(chunk);
}

void KVL_Studio_Terminal::line_received(const QByteArray& line)
{
    if (!table_visible())
        return;
    if (is_watch_line(line)) {
        // A line that would take the buffer past its cap is dropped whole, so the buffer never
        // holds a cut line. The added '\n' gives watch_tick something to split at.
        if (receive_str_.size() + line.size() <= kWatchReceiveCap)
            receive_str_ += line.endsWith('\n') ? line : line + '\n';
    }
    // One entry per system: a repeated answer updates its system's entry in place.
    if (const auto entry = find_system_entry(line)) {
        // A reference into the map: for a system not seen before it is null, and assigning the new
        // item through it also stores it for the next answer.
        QListWidgetItem*& item = system_items_[entry->system];
        if (!item)
            item = new QListWidgetItem(entry->text, systems_);
        else if (item->text() != entry->text)
            item->setText(entry->text);
    }
}

// Keeps typed_ in step with the keys while returning false, so the pane handles each key as well.
// Return sends the collected text, not the pane's line.
bool KVL_Studio_Terminal::pane_key(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A value of 0 or more means there was a right click since the last Return. With 100
        // characters then and 108 now, the text has grown and the clipboard is sent; without
        // growth nothing is sent and the typed text is dropped.
        if (right_click_length_ >= 0) {
            // Text pasted through the menu since the right click: the clipboard's text goes out.
            const bool grown = text_->toPlainText().size() > right_click_length_;
            right_click_length_ = -1;
            if (grown)
                clipboard_line_ = take_clipboard_text(this, QClipboard::Clipboard, [this](const QString& clip, const QString&) {
                    // Moving the ticket into a local empties the member for the next request and
                    // keeps the ticket alive until this handler ends.
                    const std::unique_ptr<AnswerTicket> arrived = std::move(clipboard_line_);
                    if (!clip.isEmpty())
                        send(to_cp1252(clip) + "\r\n");
                });
        } else {
            send(to_cp1252(typed_) + "\r\n");
        }
        typed_.clear();
        return false;
    }
    case Qt::Key_Backspace:
        typed_.chop(1);
        return false;
    default:
        // Keys without printable text, such as arrows or control combinations, add nothing to the
        // line.
        if (!k->text().isEmpty() && k->text().at(0).isPrint())
            typed_ += k->text();
        return false;
    }
}

// Returning true swallows the key, so the control does not handle it a second time; what falls
// through goes on as usual. The branches are told apart by the watched object.
bool KVL_Studio_Terminal::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (watched == text_ && type == QEvent::KeyPress)
        return pane_key(static_cast<QKeyEvent*>(event));
    if (watched == text_->viewport() && type == QEvent::MouseButtonPress) {
        // Remembers the pane's length before the context menu can paste; pane_key compares against
        // it on Return.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            right_click_length_ = int(text_->toPlainText().size());
    }
    if ((watched == command_ || watched == command_->lineEdit()) && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            send_command();
            return true;
        }
    }
    if ((watched == system_no_ || watched == variable_no_) && type == QEvent::FocusIn) {
        auto* e = static_cast<QLineEdit*>(watched);
        // Deferred until the focus event and a mouse press that caused it are done, as these set
        // the cursor and would undo the selection. The field is the timer's context, so nothing
        // runs if it is gone.
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    if ((watched == system_no_ || watched == variable_no_) && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return leads from the system number to the variable number, and from there adds the
            // row.
            if (watched == system_no_)
                variable_no_->setFocus();
            else
                add_row_a();
            return true;
        }
    }
    if (watched == variables_ && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && variables_->currentItem()) {
            variable_no_->setText(QString::number(variables_->currentItem()->data(Qt::UserRole).toInt()));
            add_row_b();
            return true;
        }
    }
    if (watched == table_ && type == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Shift+Delete is left to the table; only the plain key removes a row.
        if (k->key() == Qt::Key_Delete && !(k->modifiers() & Qt::ShiftModifier)) {
            delete_selected_row();
            return true;
        }
    }
    if (watched == table_->viewport() && type == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Only while no button is held. The tooltip shows a cell's full text if it is wider than
        // its column, and is emptied over the other cells.
        if (m->buttons() == Qt::NoButton) {
            const QModelIndex idx = table_->indexAt(m->position().toPoint());
            QString tip;
            if (idx.isValid()) {
                const QString t = cell(table_, idx.row(), idx.column());
                if (table_->fontMetrics().horizontalAdvance(t) > table_->columnWidth(idx.column()))
                    tip = t;
            }
            table_->setToolTip(tip);
        }
    }
    if (watched == cell_editor_) {
        if (type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const int key = k->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commit_cell_editor();
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Hiding the editor neither stores nor sends its text, so the cell keeps its old
                // value.
                cell_editor_->hide();
                table_->setFocus();
                return true;
            }
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left || key == Qt::Key_Right)
                return false;
            // The range is the validator's, on the text as the key leaves it (a selection replaced).
            const QString t = k->text();
            // Digits and a minus sign go on to the editor; other keys that reach this point are
            // swallowed.
            return t.isEmpty() || !(t.at(0).isDigit() || t.at(0) == QLatin1Char('-'));
        }
        if (type == QEvent::FocusOut)
            cell_editor_->hide();
    }
    return QWidget::eventFilter(watched, event);
}

// --- watch table ---

int KVL_Studio_Terminal::data_rows() const
{
    return table_->rowCount();
}

// Column 0 is left out because it is only the running number. An empty table still gives one blank
// row.
QList<WatchRow> KVL_Studio_Terminal::rows() const
{
    QList<WatchRow> out;
    for (int r = 0; r < table_->rowCount(); ++r)
        out << WatchRow{cell(table_, r, 1), cell(table_, r, 2), cell(table_, r, 3), cell(table_, r, 4),
                        cell(table_, r, 5)};
    return out;
}

void KVL_Studio_Terminal::set_rows(const QList<WatchRow>& rows)
{
    // Cutting down to one blank row first means an empty list leaves the empty table behind, and
    // no old row survives.
    table_->setRowCount(1);
    for (int c = 1; c < 6; ++c)
        set_cell(table_, 0, c, QString());
    table_->item(0, 5)->setBackground(Qt::white);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            table_->setRowCount(i + 1);
        set_cell(table_, i, 1, rows[i].system_name);
        set_cell(table_, i, 2, rows[i].system_no);
        set_cell(table_, i, 3, rows[i].variable_name);
        set_cell(table_, i, 4, rows[i].variable_no);
        set_cell(table_, i, 5, rows[i].value);
    }
    renumber();
    // watch_tick advances before it queries, so with several rows the next query goes to the
    // second row, not the first.
    row_pointer_ = 0;
}

void KVL_Studio_Terminal::renumber()
{
    for (int r = 0; r < table_->rowCount(); ++r)
        set_cell(table_, r, 0, QString::number(r + 1));
}

void KVL_Studio_Terminal::message(const QString& t)
{
    PromptService::message(this, t, windowTitle(), QMessageBox::Critical);
}

void KVL_Studio_Terminal::add_row(const QString& system_name, const QString& system_no, const QString& variable_name,
                                  const QString& variable_no)
{
    // A pair of system and variable number may be added once; names are not compared. Rows with an
    // empty system number never count as duplicates.
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (cell(table_, r, 2) == system_no && cell(table_, r, 4) == variable_no && !system_no.isEmpty()) {
            message(QStringLiteral("...") + text(1025, QStringLiteral("bereits vorhanden")) + QStringLiteral("!!!"));
            system_no_->setFocus();
            return;
        }
    }
    int row;
    // The single blank row is filled instead of adding a second one, so the first entry gets
    // number 1.
    if (table_->rowCount() == 1 && cell(table_, 0, 2).isEmpty()) {
        row = 0;
    } else {
        row = table_->rowCount();
        table_->setRowCount(row + 1);
    }
    set_cell(table_, row, 0, QString::number(row + 1));
    set_cell(table_, row, 1, system_name);
    set_cell(table_, row, 2, system_no);
    set_cell(table_, row, 3, variable_name);
    set_cell(table_, row, 4, variable_no);
    // Also creates the item if there is none yet, which the next line dereferences.
    set_cell(table_, row, 5, QString());
    table_->item(row, 5)->setBackground(kValueBack);
    // Moving to the value column opens the cell editor through currentCellChanged. It is closed
    // again at once, and the focus returns to the system field for the next entry.
    table_->setCurrentCell(row, 5);
    cell_editor_->hide();
    system_no_->setFocus();
}

void KVL_Studio_Terminal::add_row_a()
{
    add_row(QStringLiteral("System ") + system_no_->text(), trim_blanks(system_no_->text()),
            QStringLiteral("Variable-No ") + variable_no_->text(), trim_blanks(variable_no_->text()));
}

void KVL_Studio_Terminal::add_row_b()
{
    // Without a selected variable nothing is added. The system's name comes from the selected list
    // entry if there is one, but its number is taken from the field in either case.
    QListWidgetItem* var = variables_->currentItem();
    if (!var)
        return;
    QListWidgetItem* sys = systems_->currentItem();
    const QString system_name = sys ? trim_blanks(sys->text()) : QStringLiteral("System ") + system_no_->text();
    add_row(system_name, trim_blanks(system_no_->text()), trim_blanks(var->text()),
            QString::number(var->data(Qt::UserRole).toInt()));
}

void KVL_Studio_Terminal::delete_selected_row()
{
    // Must be hidden before the row goes: removing it moves the current cell, and that handler
    // would write an open editor's text into the table.
    cell_editor_->hide();
    // The last row is blanked instead of removed, which keeps the table at one row or more.
    if (table_->rowCount() == 1) {
        for (int c = 1; c < 6; ++c)
            set_cell(table_, 0, c, QString());
        table_->item(0, 5)->setBackground(Qt::white);
    } else if (table_->currentRow() >= 0) {
        table_->removeRow(table_->currentRow());
    }
    renumber();
    // The pointer may now lie past the end, for example 2 with only two rows left; the watch then
    // goes on from the top.
    if (row_pointer_ >= table_->rowCount())
        row_pointer_ = 0;
}

void KVL_Studio_Terminal::Zellen_Editor_platzieren()
{
    const int row = table_->currentRow();
    if (row < 0)
        return;
    const QRect r = table_->visualRect(table_->model()->index(row, 5));
    QRect placed = r;
    // The last column can reach past the visible area. With a right edge of 700 and a viewport 600
    // wide the editor ends at 599.
    placed.setRight(qMin(r.right(), table_->viewport()->width() - 1));
    cell_editor_->setFont(table_->font());
    cell_editor_->setGeometry(placed);
    cell_editor_->setText(cell(table_, row, 5));
    cell_editor_->show();
    cell_editor_->setFocus();
    cell_editor_->selectAll();
}

void KVL_Studio_Terminal::commit_cell_editor()
{
    const int row = table_->currentRow();
    if (row >= 0) {
        const QString v = trim_blanks(cell_editor_->text());
        // An unchanged value sends nothing, so pressing Return in a cell without editing it has no
        // effect on the device.
        if (v != trim_blanks(cell(table_, row, 5))) {
            // Clamped before the conversion to an integer: 40000 becomes 32767. The cell then
            // shows "->32767", and the arrow stays until a watch answer overwrites it with the
            // reported number.
            const double value = qBound(-32768.0, Val(v), 32767.0);
            set_cell(table_, row, 5, QStringLiteral("->") + QString::number(qint32(value)));
            const WatchRow r{cell(table_, row, 1), cell(table_, row, 2), cell(table_, row, 3), cell(table_, row, 4), {}};
            const QByteArray line = watch_set(r, qint32(value));
            if (!line.isEmpty())
                send(line);
        }
    }
    cell_editor_->hide();
    table_->setFocus();
}

void KVL_Studio_Terminal::edit_value(int row, const QString& value)
{
    // Takes the same route as an edit by hand. The editor is placed explicitly, since
    // setCurrentCell emits nothing if the cell was current already.
    table_->setCurrentCell(row, 5);
    Zellen_Editor_platzieren();
    cell_editor_->setText(value);
    commit_cell_editor();
}

bool KVL_Studio_Terminal::watch_running() const
{
    return watch_timer_->isActive();
}

void KVL_Studio_Terminal::set_watch_running(bool on)
{
    // The button's checked state leads. If it differs, setting it emits toggled, which calls this
    // method again with matching values, and that second call switches the timer.
    if (start_stop_->isChecked() != on) {
        start_stop_->setChecked(on); // comes back through toggled
        return;
    }
    if (on)
        watch_timer_->start();
    else
        watch_timer_->stop();
    set_blink(on);
}

void KVL_Studio_Terminal::stop_watch()
{
    set_watch_running(false);
}

void KVL_Studio_Terminal::set_blink(bool shown)
{
    // Shown dark green; the first tick turns them green.
    blink_on_ = false;
    for (QLabel* l : blink_) {
        set_led_colour(l, QColor(0x00, 0xC0, 0x00));
        l->setVisible(shown);
    }
    // Scanning, loading and saving are hidden while the watch runs and come back when it stops.
    for (QToolButton* b : {scan_, load_, save_})
        b->setVisible(!shown);
}

void KVL_Studio_Terminal::watch_tick()
{
    // With a nonzero direct-command flag the whole tick is skipped: no row is queried and the
    // buffered answers wait for a later tick.
    if (!table_visible() || link_.Direktkommando_Flag() != 0)
        return;
    // False after table_up, because the LEDs sit in the hidden panel; the blinking then rests
    // while the queries go on.
    if (blink_[0]->isVisible()) {
        blink_on_ = !blink_on_;
        for (QLabel* l : blink_)
            set_led_colour(l, blink_on_ ? QColor(0x00, 0xFF, 0x00) : QColor(0x00, 0xC0, 0x00));
    }
    // With three rows the pointer runs 0, 1, 2, 0. One row is queried per tick, so a full round
    // takes as many ticks as there are rows.
    row_pointer_ = row_pointer_ + 1 >= table_->rowCount() ? 0 : row_pointer_ + 1;

    // Every waiting answer (bounded) updates each row of its system and variable.
    for (int n = 0; n < kWatchLinesPerTick && !receive_str_.isEmpty(); ++n) {
        qsizetype end = receive_str_.indexOf('\n');
        // Without a line end the rest of the buffer is taken as the last line, which also
        // guarantees that the loop empties it.
        if (end < 0)
            end = receive_str_.size() - 1;
        const QByteArray line = receive_str_.left(end + 1);
        receive_str_.remove(0, end + 1);
        const WatchAnswer a = parse_watch_answer(line);
        // An answer lacking a system or variable number is skipped: "VAR=5 VALUE=1" parses to
        // system 0 and changes no row.
        if (a.system <= 0 || a.variable <= 0)
            continue;
        // Compared as numbers, so a cell "05" matches variable 5. The search does not stop at the
        // first hit, as a loaded table may hold the same pair twice.
        for (int r = 0; r < table_->rowCount(); ++r)
            if (Val(cell(table_, r, 2)) == a.system && Val(cell(table_, r, 4)) == a.variable)
                set_cell(table_, r, 5, QString::number(a.value));
    }

    const WatchRow r{cell(table_, row_pointer_, 1), cell(table_, row_pointer_, 2), cell(table_, row_pointer_, 3), cell(table_, row_pointer_, 4), {}};
    // Empty for a row without a usable system number, such as the blank row, and then nothing is
    // sent.
    const QByteArray query = watch_query(r);
    if (!query.isEmpty())
        send(query);
}

void KVL_Studio_Terminal::table_up()
{
    // With the tabs hidden as well, the user cannot leave the watch page by them; the down button
    // brings them back. Showing the table large also starts the watch, and table_down stops it.
    watch_panel_->hide();
    tabs_->hide();
    down_->show();
    set_watch_running(true);
}

void KVL_Studio_Terminal::table_down()
{
    watch_panel_->show();
    tabs_->show();
    down_->hide();
    set_watch_running(false);
}

// --- files ---

void KVL_Studio_Terminal::VARI_Datei_laden(const QString& file)
{
    // The kvl:: prefix is needed: without it the name would find this method instead of the
    // reading function. The same holds for the two table methods below.
    const auto names = kvl::VARI_Datei_laden(file, 512);
    if (!names) {
        message(with_reason(QStringLiteral(" ") + text(1031, QStringLiteral("Variablen-Datei fehlerhaft")) + QStringLiteral(" !!"), names));
        return;
    }
    // The old list is cleared only after the file was read, so a bad file leaves it usable. Names
    // are numbered by position: index 0 is variable 1.
    variables_->clear();
    for (int n = 0; n < names->size(); ++n) {
        auto* it = new QListWidgetItem(names->at(n), variables_);
        it->setData(Qt::UserRole, n + 1);
    }
}

void KVL_Studio_Terminal::WatchDogTabelle_laden(const QString& file)
{
    // On failure the method returns before touching the table, so the rows and last_file_ stay as
    // they were.
    const auto loaded = kvl::WatchDogTabelle_laden(file);
    if (!loaded) {
        message(with_reason(text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(QDir::toNativeSeparators(file)) +
                                QStringLiteral("\" ") + text(1032, QStringLiteral("ist fehlerhaft oder keine WDT-Datei !!")),
                            loaded));
        return;
    }
    set_rows(*loaded);
    last_file_ = file;
}

void KVL_Studio_Terminal::WatchdogTabelle_speichern(const QString& file)
{
    const WriteResult w = kvl::WatchdogTabelle_speichern(file, rows());
    if (!w) {
        message(with_reason(text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + QDir::toNativeSeparators(file) +
                                QStringLiteral("\""),
                            w));
        return;
    }
    // Remembered only after a successful write, so a failed save does not change the suggested
    // name.
    last_file_ = file;
}

} // namespace kvl::pandrel

/*
 * Builds the macro editor window and moves its contents between the widgets, the macro file and
 * the printer. The grid holds the command rows, and the two boxes above it are a working copy of
 * one row, so text typed there reaches a save only after take_over() has written it to the grid.
 * Loading runs from MAC_Datei_laden() through set_data() into the widgets; saving reads them back
 * through data() in write_file(). row_ counts from 1 while grid rows count from 0, and
 * select_row() alone changes it. filling_ mutes the grid's current-cell signal, and changed_
 * records edits.
 */
#include "studio/events/ui/mac_main_form.h"

#include "common/ui/editor_support.h"
#include "command_designer/ui/studio_designer.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/print_canvas.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/events/event_files.h"
#include "studio/events/event_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kvl {

namespace {

constexpr int kDesignWidth = 8265; // twips
constexpr int kDesignHeight = 9020;

// Gives the shared EventEditor what differs for macros: file extension, dialog titles, filters and
// questions. A pair in braces joins a language text number with its German wording.
EventEditor::Setup macro_setup()
{
    EventEditor::Setup s;
    s.extension = QStringLiteral("MAC");
    s.files.discard = {441, QStringLiteral("Bereits eingegebene Daten löschen ?")};
    s.files.discard_title = {466, QStringLiteral("Neues Makro")};
    s.files.open_title = QStringLiteral("Kavelo Macro Datei laden");
    s.files.open_filter = QStringLiteral("Kavelo Macro        *.MAC|*.mac");
    s.files.save_as_title = QStringLiteral("Kavelo Makro Datei speichern unter...");
    s.files.save_as_filter = QStringLiteral("Kavelo Makro        *.MAC|*.mac");
    s.files.library_title = {460, QStringLiteral("Kavelo Makro Datei speichern")};
    s.files.close_question = {464, QStringLiteral("Halt !!  Sollen diese Daten im MAC-Format gespeichert werden ?")};
    s.files.close_title = {465, QStringLiteral("Makro Daten geändert")};
    s.files.no_project_file = QStringLiteral("Keine freie Makro-Nummer (0 bis 32000) vorhanden: nichts gespeichert !");
    return s;
}

// The flags leave out Qt::ItemIsEditable, so the user cannot type into a cell. The table takes
// ownership of the item once it is passed to setItem().
QTableWidgetItem* cell_item(const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

} // namespace

// The order matters: build() creates the widgets, Macro_Initial() puts an item into every grid
// cell, and only then can rows be read or selected. The hand-over pointer refers to a member of
// this object, so it is passed here and not to the base constructor, which runs before that member
// exists.
MAC_MainForm::MAC_MainForm(EventsContext& ctx, QWidget* parent)
    : EventEditor(ctx, macro_setup(), parent)
{
    set_handover(&MAC_LWPathFile_Uebergabe);
    build();
    Macro_Initial();
    Sprachtexte_setzen();
    resize(twips_to_pixels(kDesignWidth), twips_to_pixels(kDesignHeight));
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Cleared last, so that nothing done during set-up counts as a user edit.
    changed_ = false;
}

MAC_MainForm::~MAC_MainForm() = default;

void MAC_MainForm::build()
{
    setObjectName(QStringLiteral("MAC_MainForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);

    build_file_menu(outer, QStringLiteral("Beenden"));
    build_header(outer);
    build_command_editor(outer);
    build_grid(outer);

    // File name and the button "Speichern".
    auto* bottom = new QHBoxLayout;
    file_label_ = new QLabel(this);
    file_label_->setStyleSheet(QStringLiteral("color: #404040"));
    bottom->addWidget(file_label_, 1);
    bottom->addWidget(build_save_button(QStringLiteral(" Speichern")));
    outer->addLayout(bottom);

    // Keys, focus and the changed flag.
    for (QWidget* w : std::initializer_list<QWidget*>{name_, kategorie_, info_, default_check_, default_nr_,
                                                      kommandobez_, syntax_, grid_, btn_take_})
        w->installEventFilter(this);
    // The entries go by position: syntax box, grid, description box, then the actions for take
    // over, load row, delete, up and down, with F10 added as an extra key. The widget pointers are
    // copied here, so this must follow build_command_editor() and build_grid().
    keys_ = {syntax_, grid_, kommandobez_, [this] { take_over(); }, [this] { row_into_boxes(row_); },
             [this] { delete_row(); }, [this] { move_row_up(); }, [this] { move_row_down(); },
             {{Qt::Key_F10, [this] { open_designer(); }}}};
    for (QLineEdit* e : {name_, kategorie_, default_nr_, kommandobez_, syntax_})
        watch_edits(e, [this] { mark_changed(); });
    watch_edits(info_, [this] { mark_changed(); });
    for (QLineEdit* e : {name_, kategorie_, default_nr_, kommandobez_, syntax_})
        select_all_on_focus(e);
    connect(default_check_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            default_nr_->hide();
    });
}

void MAC_MainForm::build_header(QVBoxLayout* outer)
{
    // Title and logo.
    auto* top = new QHBoxLayout;
    auto* title = texts_.label(QStringLiteral("System-Makro"), 446, this);
    QFont tf = title->font();
    tf.setPointSizeF(14);
    tf.setBold(true);
    title->setFont(tf);
    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap::fromImage(macro_symbol()).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    top->addWidget(title);
    top->addStretch();
    top->addWidget(logo);
    outer->addLayout(top);

    // Header fields.
    auto* fields = new QGridLayout;
    auto* l_name = texts_.label(QStringLiteral("Makro-Name :"), 447, this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(MAC_Header::kNameWidth);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    auto* l_kat = texts_.label(QStringLiteral("Benutzer-Kategorie :"), 355, this);
    kategorie_ = new QLineEdit(this);
    kategorie_->setMaxLength(MAC_Header::kKategorieWidth);
    kategorie_->setMaximumWidth(twips_to_pixels(2600));
    default_check_ = texts_.check_box(QStringLiteral("Vorgabe Makro-Nummer"), 448, this);
    default_check_->setToolTip(QStringLiteral("Makro-Nummer vorgeben für feste Zuweisungen (Selbstaufrufe)"));
    default_nr_ = new QLineEdit(this);
    default_nr_->setMaxLength(5);
    default_nr_->setMaximumWidth(twips_to_pixels(900));
    filter_digits(default_nr_, kMaxEventNumber);
    // The default number is only carried from a file to the next save.
    default_check_->hide();
    // Hidden widgets keep their state, so set_data() can fill both and data() can read them
    // although the user does not see them.
    default_nr_->hide();
    auto* kat_row = new QHBoxLayout;
    kat_row->addWidget(kategorie_);
    kat_row->addStretch();
    kat_row->addWidget(default_check_);
    kat_row->addWidget(default_nr_);
    auto* l_info = texts_.label(QStringLiteral("Infotext"), 356, this);
    auto* l_info_max = texts_.label(QStringLiteral("(max. 80-Zeichen)"), 357, this);
    info_ = new QPlainTextEdit(this);
    info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    info_->setTabChangesFocus(true);
    info_->setFixedHeight(twips_to_pixels(700));
    // QPlainTextEdit has no maximum length of its own, so a separate limiter does this; set_data()
    // suspends it while loading.
    info_limit_ = new TextLimit(info_, MAC_Header::kInfoWidth);
    auto* info_labels = new QVBoxLayout;
    info_labels->addWidget(l_info);
    info_labels->addWidget(l_info_max);
    info_labels->addStretch();
    fields->addWidget(l_name, 0, 0);
    fields->addWidget(name_, 0, 1);
    fields->addWidget(l_kat, 1, 0);
    fields->addLayout(kat_row, 1, 1);
    fields->addLayout(info_labels, 2, 0);
    fields->addWidget(info_, 2, 1);
    fields->setColumnStretch(1, 1);
    outer->addLayout(fields);
}

void MAC_MainForm::build_command_editor(QVBoxLayout* outer)
{
    // The command-line editor.
    auto* frame = texts_.group(QStringLiteral("Kommandozeilen-Editor"), 455, this);
    auto* fl = new QVBoxLayout(frame);
    auto* r1 = new QHBoxLayout;
    auto* l_kurz = texts_.label(QStringLiteral("Kommando-Kurzbeschreibung :"), 449, frame);
    kommandobez_ = new QLineEdit(frame);
    kommandobez_->setMaxLength(MAC_Zeile::kKurzWidth);
    auto* l_row = texts_.label(QStringLiteral("Zeile ="), 451, frame);
    row_label_ = new QLabel(QStringLiteral("1"), frame);
    row_label_->setMinimumWidth(twips_to_pixels(400));
    r1->addWidget(l_kurz);
    r1->addWidget(kommandobez_, 1);
    r1->addSpacing(12);
    r1->addWidget(l_row);
    r1->addWidget(row_label_);
    fl->addLayout(r1);
    syntax_ = new QLineEdit(frame);
    syntax_->setMaxLength(MAC_Zeile::kSyntaxWidth);
    QFont bold = syntax_->font();
    bold.setBold(true);
    syntax_->setFont(bold);
    QPalette pal = syntax_->palette();
    pal.setColor(QPalette::Text, QColor(0xc0, 0, 0));
    pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe0));
    syntax_->setPalette(pal);
    fl->addWidget(syntax_);
    auto* r3 = new QHBoxLayout;
    btn_designer_ = new QPushButton(QStringLiteral("Protokoll-Designer Hilfe  (F10)"), frame);
    // The caption is set through a callback because the key hint must be appended to the language
    // text; a plain replacement would lose it. The buttons below do the same with their own keys.
    texts_.remember_custom(150, [this](const QString& t) { btn_designer_->setText(t + QStringLiteral(" (F10)")); });
    btn_take_ = new QPushButton(QStringLiteral("Übernehmen  (F5)"), frame);
    btn_take_->setToolTip(QStringLiteral("Übernahme in aktive Zeile der Tabelle"));
    texts_.remember_custom(450, [this](const QString& t) { btn_take_->setText(t + QStringLiteral(" (F5)")); });
    btn_delete_ = new QPushButton(QStringLiteral("Löschen  (F6)"), frame);
    btn_delete_->setToolTip(QStringLiteral("Löschen der aktiven Zeile der Tabelle"));
    texts_.remember_custom(369, [this](const QString& t) { btn_delete_->setText(t + QStringLiteral(" (F6)")); });
    btn_up_ = new QPushButton(QStringLiteral("nach oben (F7)"), frame);
    texts_.remember_custom(453, [this](const QString& t) { btn_up_->setText(t + QStringLiteral(" (F7)")); });
    btn_down_ = new QPushButton(QStringLiteral("nach unten  (F8)"), frame);
    texts_.remember_custom(454, [this](const QString& t) { btn_down_->setText(t + QStringLiteral(" (F8)")); });
    auto_row_ = texts_.check_box(QStringLiteral("autom. Tabelle"), 452, frame);
    auto_row_->setChecked(true);
    // The buttons start hidden, and show_buttons() reveals the group that fits the focused widget.
    // In a QDialog an auto-default button would also react to Enter, which eventFilter() uses to
    // step from field to field.
    for (QPushButton* b : {btn_designer_, btn_take_, btn_delete_, btn_up_, btn_down_}) {
        b->setAutoDefault(false);
        b->hide();
        r3->addWidget(b);
    }
    r3->addStretch();
    r3->addWidget(auto_row_);
    fl->addLayout(r3);
    outer->addWidget(frame);

    connect(btn_designer_, &QPushButton::clicked, this, [this] { open_designer(); });
    connect(btn_take_, &QPushButton::clicked, this, [this] { take_over(); });
    connect(btn_delete_, &QPushButton::clicked, this, [this] { delete_row(); });
    connect(btn_up_, &QPushButton::clicked, this, [this] { move_row_up(); });
    connect(btn_down_, &QPushButton::clicked, this, [this] { move_row_down(); });
}

void MAC_MainForm::build_grid(QVBoxLayout* outer)
{
    // The 20 command rows.
    grid_ = new QTableWidget(kMacroGridRows, 3, this);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setMinimumHeight(twips_to_pixels(1700));
    outer->addWidget(grid_, 1);
    outer->addStretch(0);
    // Follows keyboard movement in the grid. Without the filling_ test, the setCurrentCell() call
    // in select_row() would re-enter select_row() through this signal; row is -1 when there is no
    // current cell.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!filling_ && row >= 0)
            select_row(row + 1);
    });
    // A click on the cell that is already current does not change the current cell, so it needs
    // its own signal.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { select_row(row + 1); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        select_row(row + 1);
        row_into_boxes(row_);
    });
}


void MAC_MainForm::Macro_Initial()
{
    MAC_Tabelle_formatieren();
}

// Sets fonts, headings and sizes and creates an item for every cell. rows(), set_rows(),
// take_over() and others rely on grid_->item() returning an item, so this has to run before any of
// them.
void MAC_MainForm::MAC_Tabelle_formatieren()
{
    filling_ = true;
    QFont f = grid_->font();
    f.setPointSizeF(8.25);
    f.setBold(false);
    grid_->setFont(f);
    grid_->horizontalHeader()->setMinimumHeight(twips_to_pixels(520));
    // The vertical header is hidden in build_grid() but still decides the height of the rows.
    grid_->verticalHeader()->setDefaultSectionSize(twips_to_pixels(232) + 2);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const QString h0 = QStringLiteral("\n") + text(459, QStringLiteral("Zeile"));
    const QString h1 = QStringLiteral(" ") + text(190, QStringLiteral("Kommando")) + QStringLiteral("\n  -") +
                       text(456, QStringLiteral("Kurzbeschreibung"));
    const QString h2 = QStringLiteral("\n") + text(457, QStringLiteral("Kommando-Syntax")) + QStringLiteral("   (") +
                       text(458, QStringLiteral("Protokoll-Design")) + QLatin1Char(')');
    const struct {
        QString text;
        Qt::Alignment align;
    } headers[] = {{h0, Qt::AlignCenter}, {h1, Qt::AlignLeft | Qt::AlignVCenter}, {h2, Qt::AlignCenter}};
    for (int c = 0; c < 3; ++c) {
        auto* h = new QTableWidgetItem(headers[c].text);
        h->setTextAlignment(headers[c].align);
        grid_->setHorizontalHeaderItem(c, h);
    }
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < kMacroGridRows; ++r) {
        auto* n = cell_item(QString::number(r + 1));
        n->setTextAlignment(Qt::AlignCenter);
        n->setBackground(palette().button());
        grid_->setItem(r, 0, n);
        grid_->setItem(r, 1, cell_item(QString()));
        grid_->setItem(r, 2, cell_item(QString()));
    }
    filling_ = false;
    // Grows with the window up to all 20 rows.
    QHeaderView* head = grid_->horizontalHeader();
    // The maximum is the sum of header, all rows, both frame edges and a horizontal scroll bar;
    // more height would only add empty space under the last row.
    grid_->setMaximumHeight(qMax(head->minimumHeight(), head->sizeHint().height()) +
                            kMacroGridRows * grid_->verticalHeader()->defaultSectionSize() + 2 * grid_->frameWidth() +
                            grid_->horizontalScrollBar()->sizeHint().height());
    size_columns();
    select_row(1);
}

void MAC_MainForm::size_columns()
{
    // Column 0 keeps 460 twips; columns 1 and 2 share the rest as 2000 to 4880.
    const double w = pixels_to_twips(grid_->width());
    const QFontMetrics header(grid_->horizontalHeader()->font());
    // A translated heading may need more than 460 twips, so the wider of the two wins, with 8
    // extra pixels for the text.
    grid_->setColumnWidth(0, qMax(twips_to_pixels(460), header.horizontalAdvance(text(459, QStringLiteral("Zeile"))) + 8));
    // 810 twips are taken off before sharing, and the rest is scaled against 6880 = 2000 + 4880. A
    // grid 7690 twips wide gives exactly 2000 and 4880; one of 14570 twips gives 4000 and 9760.
    grid_->setColumnWidth(1, twips_to_pixels(std::nearbyint((w - 810) / 6880.0 * 2000)));
    grid_->setColumnWidth(2, twips_to_pixels(std::nearbyint((w - 810) / 6880.0 * 4880)));
}

// ---------------------------------------------------------------------------------------------
// Data.

MacroRows MAC_MainForm::rows() const
{
    // Blank rows are copied too, so each command keeps its row position.
    MacroRows r;
    for (int i = 0; i < kMacroGridRows; ++i) {
        r[size_t(i)].kurz = grid_->item(i, 1)->text();
        r[size_t(i)].syntax = grid_->item(i, 2)->text();
    }
    return r;
}

void MAC_MainForm::set_rows(const MacroRows& rows)
{
    for (int i = 0; i < kMacroGridRows; ++i) {
        grid_->item(i, 1)->setText(rows[size_t(i)].kurz);
        grid_->item(i, 2)->setText(rows[size_t(i)].syntax);
    }
}

// Collects what a save or a print-out uses. The two editing boxes are not read, so a line there
// that has not been taken over is left out.
MacroEditorData MAC_MainForm::data() const
{
    MacroEditorData d;
    d.name = name_->text();
    d.kategorie = kategorie_->text();
    d.infotext = to_crlf(info_->toPlainText());
    d.default_checked = default_check_->isChecked();
    d.default_nr = default_nr_->text();
    d.rows = rows();
    return d;
}

void MAC_MainForm::set_data(const MacroEditorData& d)
{
    // Callers still have to clear the two boxes and pick a row, because neither is part of
    // MacroEditorData.
    name_->setText(d.name);
    kategorie_->setText(d.kategorie);
    // The limit is meant for typing, so it is paused while stored text is put in.
    info_limit_->set_suspended(true);
    info_->setPlainText(to_lf(d.infotext));
    info_limit_->set_suspended(false);
    default_check_->setChecked(d.default_checked);
    default_nr_->setText(d.default_nr);
    set_rows(d.rows);
}

// Makes the 1-based row the active one for the F5 to F8 commands; values outside 1 to
// kMacroGridRows are ignored and keep the old row. The boxes are not filled here; callers that
// want that call row_into_boxes() as well.
void MAC_MainForm::select_row(int row)
{
    if (row < 1 || row > kMacroGridRows)
        return;
    row_ = row;
    row_label_->setText(QString::number(row));
    // filling_ keeps the grid's signal from calling back into this method. It ends up false
    // whatever it was before, so a caller that needs it set across this call must set it again.
    filling_ = true;
    grid_->setCurrentCell(row - 1, 1);
    grid_->selectRow(row - 1);
    filling_ = false;
}

void MAC_MainForm::row_into_boxes(int row)
{
    kommandobez_->setText(grid_->item(row - 1, 1)->text());
    syntax_->setText(grid_->item(row - 1, 2)->text());
}

// ---------------------------------------------------------------------------------------------
// Files.

bool MAC_MainForm::MAC_Datei_laden(const QString& path)
{
    // The lambda ends the busy cursor's scope before any message box opens, so the wait cursor
    // covers only the reading.
    const Result<MacroLoad> load = [&] {
        BusyCursor busy;
        // The kvl:: prefix is needed: inside this class the bare name would find the member
        // function of the same name.
        return kvl::MAC_Datei_laden(path);
    }();
    // A failed read returns before any widget has been touched, so the previous macro stays in the
    // window.
    if (!load) {
        PromptService::message(this,
                               with_reason(text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) +
                                               QStringLiteral("\" ") +
                                               text(467, QStringLiteral("ist fehlerhaft oder keine Makro-Datei !!")),
                                           load),
                               kStudioTitle, QMessageBox::Critical);
        return false;
    }
    file_label_->setText(Dateiname_aus_Pfad(path));
    set_data(load->data);
    // Emptied so that a line left over from the previous macro cannot be taken over into this one.
    kommandobez_->clear();
    syntax_->clear();
    select_row(1);
    setWindowTitle(trim_blanks(path));
    // A load can succeed and still report damage; the readable part is then already in the window
    // when the warning appears.
    if (!load->damage.isEmpty())
        PromptService::message(this,
                               load->damage.join(QStringLiteral("\n")) +
                                   QStringLiteral("\nGezeigt wird, was sich lesen ließ; beim Speichern wird die Datei "
                                                  "mit diesen Zeilen neu geschrieben."),
                               kStudioTitle, QMessageBox::Warning);
    // For a file of 25 rows the message names rows 1 to 20 as shown and row 21 as the first one
    // lost on saving, because data() reads only the grid.
    if (load->file_rows > kMacroGridRows)
        PromptService::message(this,
                               QStringLiteral("Die Datei enthält %1 Zeilen; gezeigt werden die Zeilen 1 bis %2.\n"
                                              "Beim Speichern entfallen die Zeilen ab %3 !")
                                   .arg(load->file_rows)
                                   .arg(kMacroGridRows)
                                   .arg(kMacroGridRows + 1),
                               kStudioTitle, QMessageBox::Warning);
    return true;
}

WriteResult MAC_MainForm::write_file(const QString& path)
{
    return kvl::MAC_Datei_speichern(path, data());
}

QString MAC_MainForm::project_file() const
{
    return macro_project_file(ctx_.project_folder(), ctx_.events.Makro_System_Nr, ctx_.events.Makro_Nr);
}

std::optional<QString> MAC_MainForm::library_file(const QString& folder) const
{
    return macro_library_file(folder, name_->text());
}

QString MAC_MainForm::library_folder() const
{
    return ctx_.folders.MAC;
}

QString MAC_MainForm::item_name() const
{
    return name_->text();
}

// Runs the check on a copy and writes name and default number back even when it fails, so any
// change the check made to them is visible and part of the next data() call.
bool MAC_MainForm::MAC_Daten_pruefen()
{
    MacroEditorData d = data();
    const MacroCheck check = kvl::MAC_Daten_pruefen(d);
    name_->setText(d.name);
    default_nr_->setText(d.default_nr);
    if (check.ok())
        return true;
    // Name and DefaultNr lead to their own boxes; any other field value sends the focus to the
    // command description.
    QWidget* focus = check.focus == MacroField::Name        ? static_cast<QWidget*>(name_)
                     : check.focus == MacroField::DefaultNr ? static_cast<QWidget*>(default_nr_)
                                                            : static_cast<QWidget*>(kommandobez_);
    show_input_error(this, check.text_no, check.german, focus);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Commands.

void MAC_MainForm::clear_data()
{
    MacroEditorData empty;
    set_data(empty);
    kommandobez_->clear();
    syntax_->clear();
    select_row(1);
}

// Stores the first free number in the shared context, from which project_file() builds the path.
// Without a free number kNoFreeNumber is stored and the message shown, but the window stays open
// for editing.
void MAC_MainForm::new_item()
{
    name_->clear();
    const std::optional<int> nr =
        first_free_number(ctx_.project_folder(), ctx_.events.Makro_System_Nr, QStringLiteral("mac"));
    ctx_.events.Makro_Nr = nr ? qint16(*nr) : kNoFreeNumber;
    if (!nr)
        PromptService::message(this, setup_.files.no_project_file, kStudioTitle, QMessageBox::Critical);
    name_->setFocus();
}

void MAC_MainForm::mnu_Drucken()
{
    if (!run_print_setup(ctx_.print, this))
        return;
    // Lets the closed print set-up dialog disappear and the window repaint before printing
    // occupies the thread.
    QApplication::processEvents();
    MAC_Daten_drucken();
}

// Writes the boxes into the active row and, with the automatic option ticked, goes on to the next
// one. From row 3 it writes grid index 2, selects row 4 and looks at index 3; if that row has a
// command it is loaded into the boxes, otherwise the boxes keep their text.
void MAC_MainForm::take_over()
{
    const int row = row_;
    // The line is tested before any cell is written, so one that is too long leaves the grid as it
    // was.
    const std::optional<QString> line = macro_take_over_line(syntax_->text());
    if (!line) {
        show_input_error(this, 0,
                         QStringLiteral("Kommandozeile zu lang: höchstens 230 Zeichen einschließlich \"~\" !"),
                         syntax_);
        return;
    }
    grid_->item(row - 1, 1)->setText(trim_blanks(kommandobez_->text()));
    syntax_->setText(*line);
    syntax_->selectAll();
    grid_->item(row - 1, 2)->setText(*line);
    if (auto_row_->isChecked() && row < kMacroGridRows) {
        select_row(row + 1);
        if (!trim_blanks(grid_->item(row, 2)->text()).isEmpty())
            row_into_boxes(row + 1);
    }
    kommandobez_->setFocus();
    changed_ = true;
}

// Blanks the row in place: the rows below do not move up, and the boxes keep their text.
void MAC_MainForm::delete_row()
{
    grid_->item(row_ - 1, 1)->setText(QString());
    grid_->item(row_ - 1, 2)->setText(QString());
    changed_ = true;
}

// Works on a copy of all rows: move_macro_row() rearranges it and returns the row number to
// select. row_ must still hold the old position when it is passed in.
void MAC_MainForm::move_row(int delta)
{
    MacroRows r = rows();
    const int to = move_macro_row(r, row_, delta);
    set_rows(r);
    select_row(to);
    changed_ = true;
}

void MAC_MainForm::move_row_up()
{
    move_row(-1);
}

void MAC_MainForm::move_row_down()
{
    move_row(1);
}

// Does nothing without a designer or while it is busy. An empty result leaves the box as it was; a
// new line goes only into the box and still needs take_over() to reach the grid.
void MAC_MainForm::open_designer()
{
    if (!ctx_.designer || ctx_.designer->busy())
        return;
    const QString line = ctx_.designer->run(syntax_->text(), ctx_.project_folder(), MAC_Zeile::kSyntaxWidth);
    if (!line.isEmpty())
        syntax_->setText(line);
    syntax_->setFocus();
}

void MAC_MainForm::closing()
{
    if (ctx_.designer)
        ctx_.designer->unload();
}

// ---------------------------------------------------------------------------------------------
// Events.

void MAC_MainForm::showEvent(QShowEvent* e)
{
    // Layout gives the grid its real width only once the window is shown, so the widths set in the
    // constructor are provisional.
    EventEditor::showEvent(e);
    size_columns();
}

void MAC_MainForm::show_buttons(bool command_line, bool grid)
{
    btn_take_->setVisible(command_line);
    btn_designer_->setVisible(command_line);
    btn_delete_->setVisible(grid);
    btn_up_->setVisible(grid);
    btn_down_->setVisible(grid);
}

bool MAC_MainForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        // btn_take_ is excepted because moving the focus onto it would otherwise hide it at that
        // moment. The other buttons have no filter installed, so focusing them changes nothing
        // here.
        if (watched == syntax_)
            show_buttons(true, false);
        else if (watched == grid_)
            show_buttons(false, true);
        else if (watched != btn_take_)
            show_buttons(false, false);
        return false;
    }
    if (watched == grid_ && e->type() == QEvent::Resize) {
        size_columns();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // The default check box is skipped while hidden, so Enter in the info text then goes straight
    // to the command description.
    QWidget* after_info = default_check_->isVisible() ? static_cast<QWidget*>(default_check_) : kommandobez_;
    QWidget* after_default =
        default_check_->isChecked() && default_nr_->isVisible() ? static_cast<QWidget*>(default_nr_) : kommandobez_;
    // Each pair names a field and the one that follows it; the chain ends at syntax_. It is tried
    // before command_line_key(), so it has first claim on a key.
    if (enter_step(watched, k,
                   {{name_, kategorie_}, {kategorie_, info_}, {info_, after_info}, {default_check_, after_default},
                    {default_nr_, kommandobez_}, {kommandobez_, syntax_}}))
        return true;
    if (watched == kommandobez_ && k->key() == Qt::Key_Down) {
        syntax_->setFocus();
        return true;
    }
    if (command_line_key(watched, k, keys_))
        return true;
    // Any printable character typed on the button, the space bar included, takes the line over;
    // keys such as Tab or the arrows give no printable text and pass through.
    if (watched == btn_take_ && !k->text().isEmpty() && k->text().at(0).isPrint()) {
        take_over();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Print-out.

void MAC_MainForm::MAC_Daten_drucken()
{
    // Nothing is printed when begin() fails. After that the widgets are read once through data(),
    // so the print-out shows the grid as it stands, saved or not.
    PrintCanvas c(ctx_.print, this);
    if (!c.begin())
        return;
    const QString family = PrintCanvas::kDefaultFamily;
    const MacroEditorData d = data();
    const QString name = trim_blanks(d.name);
    const QString kategorie = trim_blanks(d.kategorie);
    const int nr = ctx_.events.Makro_Nr;

    c.set_font(family, 8);
    c.print_line();
    c.set_font(family, 18, true);
    if (!c.is_monochrome())
        c.picture(macro_symbol(), 170, 1, 15, 15);
    QString title = QStringLiteral("Kavelo MAC:   ");
    // From kStartMacroNr upwards the number is left out. A lower number such as 12 prints as 12,
    // two blanks and the file name in brackets.
    if (nr >= kStartMacroNr)
        title += file_label_->text();
    else
        title += QString::number(nr) + QStringLiteral("  (") + file_label_->text() + QLatin1Char(')');
    c.print_line(title);
    c.set_font(family, 12, true);
    c.print_line();
    c.print(name + QStringLiteral(" / ") + kategorie + QStringLiteral("            (") +
            text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') + QString::number(c.page()) + QLatin1Char(')'));
    c.set_font(family, 8);
    c.print_line(QStringLiteral(" "));
    c.print_line(QStringLiteral("Infotext:"));
    c.print_line(to_lf(d.infotext));
    c.print_line();

    double y = c.y_mm();
    c.set_font(family, 12, true);
    c.text_at(0, y, text(342, QStringLiteral("Nr :")));
    c.text_at(20, y, text(329, QStringLiteral("Funktions-Name :")));
    y += 5;
    c.line(0, y, 190, y);
    // The lambda holds references to family, name and kategorie, so it may be called only while
    // this method is running; end_doc() below finishes the document within that time. The first
    // page has already had its heading printed directly above.
    c.set_page_header([&](PrintCanvas& p) {
        p.set_font(family, 12, true);
        p.print(name + QStringLiteral(" / ") + kategorie + QStringLiteral("            (Seite ") +
                QString::number(p.page()) + QLatin1Char(')'));
    });

    // Counts printed lines, not grid rows: commands in rows 1 and 4 come out as 1 and 2. A row
    // with a description but no command is skipped.
    int i = 0;
    for (const MacroRow& row : d.rows) {
        const QString command = trim_blanks(row.syntax);
        if (command.isEmpty())
            continue;
        ++i;
        // The first line sits 2 below the rule. Later ones start 1 below the position the canvas
        // reached after the previous command, and a page break restarts them at 15.
        if (i == 1) {
            y += 2;
        } else {
            y = c.y() + 1;
            if (c.break_page_if_due(y))
                y = 15;
        }
        c.set_font(family, 10, true);
        c.text_at(0, y, QString::number(i));
        c.set_font(family, 10);
        c.text_at(20, y, trim_blanks(row.kurz));
        c.set_font(QStringLiteral("MS Serif"), 6);
        // The command goes under its description, 5 lower and indented to 25.
        c.move_to(25, y + 5);
        c.print_line(command);
        c.set_font_family(family);
    }
    c.end_doc();
}

} // namespace kvl

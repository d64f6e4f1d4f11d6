/*
 * Editor window for a table of EIB addresses, each row pairing an address and data type with a
 * command line. The input area holds one row: load_current_row fills it from the table, and
 * take_over checks it, writes it back and moves on. All address boxes are views of address_, so a
 * change in one is shown in the others. filling_ marks times when the code, not the user, sets
 * fields. Loading, saving and starting a new table run through hooks handed to a FileCommands
 * object, which calls back into this window.
 */
#include "studio/response_eib/ui/eib_main_form.h"

#include "common/ui/editor_support.h"
#include "common/ui/file_commands.h"
#include "command_designer/ui/studio_designer.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/events/event_rules.h"
#include "studio/events/ui/event_editor.h"
#include "studio/response_eib/eib_table_model.h"
#include "studio/response_eib/eib_variable_names.h"
#include "studio/response_eib/ui/eib_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include <cmath>

namespace kvl {

namespace {

constexpr int kDesignWidth = 8265; // twips
constexpr int kDesignHeight = 9020;
constexpr int kInfoWidth = 100;

// A hidden widget normally gives up its space in a Qt layout. Retaining it stops the rows from
// jumping when Anzeige_Tasten shows or hides the preset controls.
void keep_place_when_hidden(QWidget* w)
{
    QSizePolicy sp = w->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    w->setSizePolicy(sp);
}

QString file_text(const QString& path)
{
    return text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QLatin1Char('"');
}

} // namespace

// Runs the editor modally and returns when it closes. The form lives on the stack, so nothing may
// keep a pointer to it afterwards. The name is proposed just for a call without a file; blanks
// alone count as no file.
void show_eib_editor(ResponseEibContext& ctx, qint16 dev, const QString& file, const QString& new_table_name,
                     int variable_count)
{
    EIB_MainForm form(ctx, dev, variable_count, ctx.parent);
    // Must be set before exec: the file commands were given the address of this member in the
    // constructor and read the path through it.
    form.EIB_LWPathFile_Uebergabe = file;
    if (trim_blanks(file).isEmpty())
        form.propose_name(new_table_name);
    form.exec();
}

// ---------------------------------------------------------------------------------------------

EIB_MainForm::EIB_MainForm(ResponseEibContext& ctx, qint16 dev, int variable_count, QWidget* parent)
    : TableEditorForm(ctx, parent), dev_(dev), variable_count_(variable_count)
{
    files_ = make_file_commands();
    setObjectName(QStringLiteral("EIB_MainForm"));
    setWindowTitle(table_.caption);
    build();
    Sprachtexte_setzen();
    // Needs the widgets and model_ from build, because it fills the lists and sets the headings.
    EIB_Initial();
    Anzeige_Tasten(0);
    place_centred(kDesignWidth, kDesignHeight);
    // Comes last, so that defaults set while building do not count as user edits.
    table_.changed = false;
}

EIB_MainForm::~EIB_MainForm() = default;

void EIB_MainForm::propose_name(const QString& name)
{
    // The old value is put back instead of plain false, so a call made during another filling does
    // not end that one early.
    const bool filling = std::exchange(filling_, true);
    name_->setText(name);
    filling_ = filling;
}

// ---------------------------------------------------------------------------------------------
// Building.

void EIB_MainForm::build()
{
    QVBoxLayout* outer = outer_layout();
    build_file_menu(outer, {false, QStringLiteral("Beenden"), 14, [this] { mnu_Drucken(); }});
    outer->addWidget(build_header());
    outer->addWidget(build_input_area());

    // The model works on table_ directly, so code that changes rows must also tell the model, as
    // take_over and EIB_Datei_laden do. It has to exist before build_grid.
    model_ = new EibTableModel(table_, this);
    outer->addWidget(build_grid(model_), 1);

    // Every change of a header field marks the table changed (the physical address is stored too).
    mark_changes_of({name_, revision_, phys_});
    for (QLineEdit* e : {short_name_, syntax_})
        watch_edits(e, [this] { mark_changed(); });

    QList<QWidget*> watched{name_, revision_, info_, phys_, short_name_, type_list_, trigger_, syntax_, grid_};
    for (QLineEdit* a : addr_)
        watched << a;
    // F3 does the same as the preset button, and F10 opens the designer. The fields listed must
    // already be built, which is why this comes at the end.
    watch_fields(watched, short_name_,
                 {{Qt::Key_F3, [this] { apply_preset(); }}, {Qt::Key_F10, [this] { open_designer(); }}});
}

QWidget* EIB_MainForm::build_header()
{
    auto* w = new QWidget(this);
    QGridLayout* grid = make_header_grid(w);
    name_ = new QLineEdit(w);
    name_->setMaxLength(93);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    select_all_on_focus(name_);
    revision_ = new QLineEdit(w);
    revision_->setMaxLength(10);
    revision_->setMaximumWidth(twips_to_pixels(1500));
    phys_ = new QLineEdit(QStringLiteral("1.1.254"), w);
    // Nine characters hold the longest physical address, such as 15.15.255.
    phys_->setMaxLength(9);
    phys_->setFrame(false);
    phys_->setMaximumWidth(twips_to_pixels(1300));
    FieldRule phys_rule;
    phys_rule.keep = kDigitsDot;
    phys_rule.caret_to_end = false;
    phys_rule.select_on_focus = false;
    install_filter(phys_, phys_rule);
    // This call and make_save_button come before the grid is filled, since info_ and btn_save_ are
    // placed in it below.
    make_info_box(w, kInfoWidth)->setMaximumHeight(twips_to_pixels(900));
    file_label_ = new QLabel(w);
    file_label_->setStyleSheet(QStringLiteral("color: #000080"));
    make_save_button(w);

    grid->addWidget(texts_.label(QStringLiteral("Projekt-Name :"), 33, w), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 3);
    grid->addWidget(texts_.label(QStringLiteral("Revision :"), 890, w), 1, 0);
    grid->addWidget(revision_, 1, 1);
    grid->addWidget(texts_.label(QStringLiteral("Physikalische Adresse :"), 891, w), 1, 2, Qt::AlignRight);
    grid->addWidget(phys_, 1, 3);
    grid->addLayout(make_info_labels(w, QStringLiteral("(max. 80-Zeichen)")), 2, 0);
    grid->addWidget(info_, 2, 1, 1, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(file_label_);
    right->addStretch();
    right->addWidget(btn_save_, 0, Qt::AlignRight);
    // Spans the three header rows, so the stretch between the file label and the save button
    // pushes the button to the bottom.
    grid->addLayout(right, 0, 4, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return w;
}

QWidget* EIB_MainForm::build_input_area()
{
    const auto [frame, v] = make_panel(3);
    v->addLayout(build_short_name_row(frame));
    v->addLayout(build_address_row(frame));
    v->addLayout(build_trigger_row(frame));
    build_command_rows(frame, v);
    return frame;
}

QLayout* EIB_MainForm::build_short_name_row(QWidget* frame)
{
    auto* name_row = new QHBoxLayout;
    short_name_ = new QLineEdit(frame);
    short_name_->setMaxLength(30);
    short_name_->setFrame(false);
    short_name_->setMaximumWidth(twips_to_pixels(3600));
    select_all_on_focus(short_name_);
    name_row->addWidget(texts_.label(QStringLiteral("Kurzbeschreibung"), 456, frame));
    name_row->addWidget(short_name_, 1);
    name_row->addStretch();
    return name_row;
}

// Address boxes, arrows, type, start poll.
QLayout* EIB_MainForm::build_address_row(QWidget* frame)
{
    auto* addr_row = new QGridLayout;
    addr_row->setHorizontalSpacing(3);
    addr_row->setVerticalSpacing(0);
    addr_row->addWidget(texts_.label(QStringLiteral("EIB-Adresse"), 893, frame), 0, 0);
    // Digits per box. Boxes 0 to 2 are the three-part form, 3 and 4 the two-part form and 5 the
    // plain number. In the usual EIB split, 1/2/3, 1/515 and 2563 are one address: 1 * 2048 + 2 *
    // 256 + 3 = 2563, and 2 * 256 + 3 = 515.
    static const int widths[6] = {2, 1, 3, 2, 4, 5};
    for (int i = 0; i < 6; ++i) {
        auto* e = new QLineEdit(address_.box(i), frame);
        e->setMaxLength(widths[i]);
        // Room for one digit more than allowed, plus 14 pixels for the edges. With digits 8 pixels
        // wide, box 2 gets 8 * (3 + 1) + 14 = 46.
        e->setFixedWidth(QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('0')) * (widths[i] + 1) + 14);
        e->setAlignment(Qt::AlignCenter);
        select_all_on_focus(e);
        addr_[size_t(i)] = e;
        // textChanged also fires on setText, not just on typing, so address_edited has to tell the
        // two apart.
        connect(e, &QLineEdit::textChanged, this, [this, i] { address_edited(i); });
    }
    auto slash = [&] { return new QLabel(QStringLiteral("/"), frame); };
    auto* three = new QHBoxLayout;
    three->addWidget(addr_[0]);
    three->addWidget(slash());
    three->addWidget(addr_[1]);
    three->addWidget(slash());
    three->addWidget(addr_[2]);
    auto* two = new QHBoxLayout;
    two->addWidget(addr_[3]);
    two->addWidget(slash());
    two->addWidget(addr_[4]);
    addr_row->addLayout(three, 0, 1);
    addr_row->addLayout(two, 0, 2);
    addr_row->addWidget(addr_[5], 0, 3);
    arrow_up_ = new QToolButton(frame);
    arrow_up_->setArrowType(Qt::UpArrow);
    arrow_down_ = new QToolButton(frame);
    arrow_down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {arrow_up_, arrow_down_}) {
        b->setAutoRaise(true);
        // Clicking an arrow leaves the focus in the address box, so the source box noted by
        // focus_entered stays the one the user was in.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(arrow_up_, &QToolButton::pressed, this, [this] {
        address_.step_up();
        show_address();
    });
    connect(arrow_down_, &QToolButton::pressed, this, [this] {
        address_.step_down();
        show_address();
    });
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(arrow_up_);
    arrows->addWidget(arrow_down_);
    addr_row->addLayout(arrows, 0, 4, 2, 1);
    // When checked, take_over steps the address on for the next entry, and Enter in the short name
    // skips the address boxes.
    auto_updn_ = texts_.check_box(QStringLiteral("Autom."), 896, frame);
    auto_updn_->setChecked(true);
    addr_row->addWidget(auto_updn_, 0, 5);
    addr_row->addWidget(texts_.label(QStringLiteral("(3-stellig)"), 897, frame), 1, 1, Qt::AlignHCenter);
    addr_row->addWidget(texts_.label(QStringLiteral("(2-stellig)"), 898, frame), 1, 2, Qt::AlignHCenter);
    addr_row->addWidget(texts_.label(QStringLiteral("(Int-Wert)"), 899, frame), 1, 3, Qt::AlignHCenter);
    type_list_ = new QComboBox(frame);
    type_list_->setEditable(false);
    addr_row->addWidget(type_list_, 0, 6);
    start_poll_ = texts_.check_box(QStringLiteral("Start-Abfrage"), 892, frame);
    addr_row->addWidget(start_poll_, 1, 6);
    addr_row->setColumnStretch(7, 1);
    return addr_row;
}

// Trigger and test telegram.
QLayout* EIB_MainForm::build_trigger_row(QWidget* frame)
{
    auto* trig_row = new QHBoxLayout;
    trig_row->addWidget(texts_.label(QStringLiteral("Trigger-Adresse"), 894, frame));
    trigger_ = new QLineEdit(QStringLiteral("0"), frame);
    trigger_->setMaxLength(5);
    trigger_->setFixedWidth(QFontMetrics(trigger_->font()).horizontalAdvance(QStringLiteral("000000")) + 14);
    // The trigger is a plain address number, limited to digits and the range 0 to kEibLastAddress.
    // "0" is the value that the clear button sets too.
    FieldRule trig;
    trig.keep = kDigits;
    trig.max = kEibLastAddress;
    trig.min = 0;
    trig.below_min_text = QStringLiteral("0");
    install_filter(trigger_, trig);
    trigger_clear_ = plain_button(QStringLiteral("löschen"), frame);
    texts_.remember(trigger_clear_, 369);
    trigger_pick_ = plain_button(QStringLiteral("aus Tabelle wählen"), frame);
    trigger_pick_->setCheckable(true);
    trigger_pick_->setToolTip(QStringLiteral("Trigger-Adresse aus Tabelle wählen"));
    texts_.remember(trigger_pick_, 895);
    texts_.remember_tooltip(trigger_pick_, 947);
    trigger_row_ = new QLabel(frame);
    trigger_row_->setMinimumWidth(twips_to_pixels(500));
    btn_test_ = plain_button(QStringLiteral("Prüfe -EIB-"), frame);
    btn_test_->setToolTip(QStringLiteral("Nur verwendbar, wenn EIB-Bus System-Verbindung vorhanden !"));
    texts_.remember(btn_test_, 930);
    texts_.remember_tooltip(btn_test_, 946);
    trig_row->addWidget(trigger_);
    trig_row->addWidget(trigger_clear_);
    trig_row->addWidget(trigger_pick_);
    trig_row->addWidget(texts_.label(QStringLiteral("Zeile ="), 451, frame));
    trig_row->addWidget(trigger_row_);
    trig_row->addStretch();
    trig_row->addWidget(btn_test_);
    connect(trigger_clear_, &QPushButton::clicked, this, [this] { trigger_->setText(QStringLiteral("0")); });
    // Notes the row being edited, so that click_row can return to it after the pick. toggled fires
    // on release as well, and that must not overwrite the noted row.
    connect(trigger_pick_, &QPushButton::toggled, this, [this](bool down) {
        if (down)
            trigger_return_row_ = row_;
    });
    connect(btn_test_, &QPushButton::clicked, this, [this] { open_test_telegram(); });
    return trig_row;
}

// Command line, buttons, presets, edited row.
void EIB_MainForm::build_command_rows(QWidget* frame, QVBoxLayout* v)
{
    // The row indicator beside the command line, so that the buttons' row fits a small screen.
    auto* line = new QHBoxLayout;
    // The same width limit is passed to the designer in open_designer; keep the two equal.
    line->addWidget(make_command_line(frame, kEibSyntaxWidth), 1);
    add_row_indicator(frame, line, QStringLiteral("1"));
    v->addLayout(line);

    auto* row = new QHBoxLayout;
    add_row_buttons(frame, row);
    row->addStretch();
    preset_label_ = texts_.label(QStringLiteral("Presets:"), 334, frame);
    btn_preset_ = plain_button(QStringLiteral("(F3)"), frame);
    preset_list_ = new QComboBox(frame);
    preset_list_->setEditable(false);
    v->addLayout(row);
    auto* presets = new QHBoxLayout;
    for (QWidget* b : std::initializer_list<QWidget*>{preset_label_, btn_preset_, preset_list_}) {
        // All three are switched by Anzeige_Tasten, so they keep their space while hidden.
        keep_place_when_hidden(b);
        presets->addWidget(b);
    }
    presets->addStretch();
    v->addLayout(presets);
    connect(btn_preset_, &QPushButton::clicked, this, [this] { apply_preset(); });
}

void EIB_MainForm::EIB_Initial()
{
    EIB_Tabelle_formatieren();
    type_list_->clear();
    // The type code goes into the item data. select_type and entry work with that code, so neither
    // the order nor the language of the texts matters to them.
    for (const EibType& t : eib_types())
        type_list_->addItem(text(t.text_no, QString::fromUtf8(t.german)), t.code);
    type_list_->setCurrentIndex(0);
    preset_list_->clear();
    // The list position is what counts here: apply_preset turns the index straight into an
    // EibPreset, so the order must match that enum.
    for (const EibPresetText& p : eib_presets())
        preset_list_->addItem(text(p.text_no, QString::fromUtf8(p.german)));
    preset_list_->setCurrentIndex(0);
    preset_merker_ = false;
}

void EIB_MainForm::EIB_Tabelle_formatieren()
{
    const QString cr = QStringLiteral("\n");
    QStringList h;
    // Headings follow the cell order that load_current_row reads: 4 is the address number, 5 the
    // type code, 6 the start poll and 7 the trigger. A leading line break moves a one-line heading
    // to the second line.
    h << cr + text(459, QStringLiteral("Zeile")) << cr + text(456, QStringLiteral("Kurzbeschreibung"))
      << cr + text(900, QStringLiteral("Adresse  Typ"))
      << text(901, QStringLiteral("EIB Bus Empfangs-Ereignis")) + cr + QLatin1Char('(') +
             text(458, QStringLiteral("Protokoll-Design")) + QLatin1Char(')')
      << QStringLiteral("EIB(Int)") << QStringLiteral("EIB(Format)") << QStringLiteral("Start-Poll")
      << QStringLiteral("TrigAddr");
    model_->set_headings(h);
    format_grid(232);
    // The window opens wide enough for every column at its heading's width.
    int least = twips_to_pixels(460) + twips_to_pixels(1500);
    // Columns 0 and 2 are already in the sum with fixed widths of 460 and 1500 twips. The others
    // count with their headings.
    for (const int c : {1, 3, 4, 5, 6, 7})
        least += heading_width(c);
    // Adds both frame edges and the vertical scroll bar, which would otherwise take their space
    // from the columns.
    grid_->setMinimumWidth(least + 2 * grid_->frameWidth() + grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// Pixels needed by a heading. Headings may have several lines, so each is measured and the longest
// decides; the header margin is added on both sides, plus 2 spare pixels.
int EIB_MainForm::heading_width(int column) const
{
    const QFontMetrics fm(grid_->horizontalHeader()->font());
    int widest = 0;
    for (const QString& line : model_->headerData(column, Qt::Horizontal).toString().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest + 2 * grid_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
}

// Works in two passes: first widths from the fixed proportions, then a cut of columns 1 and 3 if
// the sum is wider than the visible grid. If both reach their heading width, the grid stays too
// wide.
void EIB_MainForm::size_columns()
{
    QHeaderView* head = grid_->horizontalHeader();
    // Qt does not make a section smaller than this minimum, so a larger default could block the
    // narrow widths set next.
    head->setMinimumSectionSize(1);
    size_grid_columns(twips_to_pixels(460), {1820, 5830.0, 2000, 3275, 1500, 120, kEibCells});
    // The value columns are at least as wide as their headings; the name and event columns give
    // up what the grid then lacks, by their parts, down to their headings' width.
    int total = 0;
    for (int c = 0; c <= kEibCells; ++c) {
        if (c >= 4)
            grid_->setColumnWidth(c, std::max(head->sectionSize(c), heading_width(c)));
        total += head->sectionSize(c);
    }
    // Pixels by which the columns exceed the visible area; zero or less means that they fit.
    const int over = total - grid_->viewport()->width();
    if (over <= 0)
        return;
    const int name = head->sectionSize(1);
    // The name column bears 2000 of 5275 parts. With 100 pixels too many, that is 37.9, rounded to
    // 38, which leaves 62 for the event column.
    const int name_cut = int(std::lround(over * 2000.0 / (2000 + 3275)));
    grid_->setColumnWidth(1, std::max(heading_width(1), name - name_cut));
    // Measured from the width really set, so what the name column could not give passes to the
    // event column. If it gave just 20 of its 38 pixels, the event column must give 80 of the 100.
    const int still_over = over - (name - head->sectionSize(1));
    grid_->setColumnWidth(3, std::max(heading_width(3), head->sectionSize(3) - still_over));
}

// ---------------------------------------------------------------------------------------------
// The input area.

void EIB_MainForm::address_edited(int i)
{
    // show_address is writing the boxes; taking its texts as input would feed half-updated values
    // back into address_.
    if (showing_address_)
        return;
    address_.edit(i, addr_[size_t(i)]->text());
    show_address();
}

// Copies address_ into the boxes with the guard set, so that address_edited ignores the resulting
// signals. Boxes that already match are left alone, which keeps the cursor in place in the box
// being typed in.
void EIB_MainForm::show_address()
{
    showing_address_ = true;
    for (int i = 0; i < 6; ++i)
        if (addr_[size_t(i)]->text() != address_.box(i))
            addr_[size_t(i)]->setText(address_.box(i));
    showing_address_ = false;
}

// A code that is not in the list leaves the current choice as it is.
void EIB_MainForm::select_type(int code)
{
    const int i = type_list_->findData(code);
    if (i >= 0)
        type_list_->setCurrentIndex(i);
}

EibEntry EIB_MainForm::entry() const
{
    EibEntry e;
    e.name = short_name_->text();
    e.address = address_.boxes();
    e.type_code = type_list_->currentData().toInt();
    e.type_text = type_list_->currentText();
    e.start_poll = start_poll_->isChecked();
    e.trigger = trigger_->text();
    e.syntax = syntax_->text();
    return e;
}

// The values are in the member order of EibTelegramSource: main, middle, sub and number, then type
// text and code. Boxes 3 and 4 are left out because they give the same address in two parts.
EibTelegramSource EIB_MainForm::telegram_source() const
{
    return EibTelegramSource{addr_[0]->text(), addr_[1]->text(), addr_[2]->text(), addr_[5]->text(),
                             type_list_->currentText(), type_list_->currentData().toInt()};
}

// The info text leaves the editor with CRLF line ends; set_header turns them back to LF for the
// text box.
EibHeaderTexts EIB_MainForm::header() const
{
    return EibHeaderTexts{name_->text(), revision_->text(), to_crlf(info_->toPlainText()), phys_->text()};
}

// Leaves the physical address alone: the loader sets it separately if it is valid, and a reset to
// empty header texts keeps the one shown.
void EIB_MainForm::set_header(const EibHeaderTexts& t)
{
    name_->setText(t.name);
    revision_->setText(t.revision);
    info_->setPlainText(to_lf(t.info));
}

void EIB_MainForm::rows_changed(int first, int last)
{
    model_->rows_changed(first, last);
}

// Mode 1 shows the controls for entering a command, mode 2 those for deleting and moving rows. Any
// other value, such as the 0 used at opening, hides both groups.
void EIB_MainForm::Anzeige_Tasten(int mode)
{
    for (QWidget* w : std::initializer_list<QWidget*>{btn_take_, btn_designer_, preset_label_, btn_preset_,
                                                      preset_list_})
        w->setVisible(mode == 1);
    for (QPushButton* b : {btn_delete_, btn_up_, btn_down_})
        b->setVisible(mode == 2);
}

// ---------------------------------------------------------------------------------------------
// Rows.

void EIB_MainForm::click_row(int row)
{
    // Clicks outside the table rows are dropped here, before the row is used as an index.
    if (!EibTable::in_table(row))
        return;
    row_label_->setText(QString::number(row));
    if (!trigger_pick_->isChecked()) {
        select_row(row);
        return;
    }
    // Pick mode: the clicked row supplies its address number as trigger instead of becoming the
    // edited row. The button is then released, so the next click selects normally, and the edited
    // row is selected again.
    trigger_->setText(trim_blanks(table_.row(row)[4]));
    trigger_row_->setText(QString::number(row));
    trigger_pick_->setChecked(false);
    if (trigger_return_row_ > 0)
        select_row(trigger_return_row_);
}

// Fills the input area from row_, so the wanted row must be selected first. The number cell drives
// all address boxes through address_, and Val turns the type and poll cells into numbers, with an
// empty cell giving 0.
void EIB_MainForm::load_current_row()
{
    const int r = row_;
    const EibRow& row = table_.row(r);
    short_name_->setText(row[1]);
    syntax_->setText(trim_blanks(row[3]));
    address_.set_number(trim_blanks(row[4]));
    show_address();
    select_type(int(Val(row[5])));
    start_poll_->setChecked(Val(row[6]) != 0);
    trigger_->setText(trim_blanks(row[7]));
    // Shows which row has the trigger address, or nothing if no row does.
    const int t = table_.trigger_row(trigger_->text());
    trigger_row_->setText(t > 0 ? QString::number(t) : QString());
    select_row(r);
}

// Stores the input area in the current row. Both checks come before the first write, so a refused
// entry leaves the table as it was.
void EIB_MainForm::take_over()
{
    const int r = row_;
    // The row itself is passed along so that storing an entry again under its own address is no
    // duplicate. The result is the row already using the address, or 0.
    const int dup = table_.EIB_Addr_Duplicat(address_.number(), r);
    if (dup != 0) {
        PromptService::message(this,
                               text(937, QStringLiteral("EIB-Adresse bereits vorhanden !")) + QStringLiteral("  ") +
                                   text(451, QStringLiteral("Zeile =")) + QLatin1Char(' ') + QString::number(dup),
                               text(343, QStringLiteral("Eingabefehler")), QMessageBox::Warning);
        addr_[0]->setFocus();
        return;
    }
    const std::optional<QString> line = eib_take_over_line(syntax_->text());
    if (!line) {
        show_input_error(this, 0,
                         QStringLiteral("Kommandozeile zu lang: höchstens 230 Zeichen einschließlich \"~\" !"),
                         syntax_);
        return;
    }
    // The box shows the line exactly as it is stored, which may differ from what was typed.
    syntax_->setText(*line);
    syntax_->selectAll();
    table_.take_over(r, entry(), *line);
    model_->rows_changed(r, r);
    if (preset_merker_)
        name_variable(r);
    bool loaded = false;
    // The last table row has no successor, so the selection stays there.
    if (auto_row_->isChecked() && r < kEibRows) {
        select_row(r + 1);
        // A following row that has an address is loaded for editing. An empty one keeps the
        // current inputs as the start for the next entry.
        if (Val(table_.row(r + 1)[4]) > 0) {
            load_current_row();
            loaded = true;
        }
    }
    if (!loaded) {
        // Stepping stops at kEibLastAddress, so the address does not run past the range.
        if (auto_updn_->isChecked() && address_.number() < kEibLastAddress) {
            address_.step_up();
            show_address();
        }
        // A typed command stays for the next entry. A preset line was built with the number of its
        // row, so it is cleared instead of being reused elsewhere.
        if (preset_merker_) {
            preset_merker_ = false;
            syntax_->clear();
        }
    }
    short_name_->setFocus();
}

// Saves the short name as name of variable r in the project's name file. The table row is already
// stored by then, so a failure is reported but does not undo it.
void EIB_MainForm::name_variable(int r)
{
    const QString path = variable_names_file(ctx_.project_folder(), dev_);
    const WriteResult w = write_variable_name(path, variable_count_, r, short_name_->text());
    if (!w)
        PromptService::message(this,
                               with_reason(QStringLiteral("Variablen-Name %1 konnte nicht gespeichert werden !").arg(r), w),
                               kStudioTitle, QMessageBox::Warning);
}

void EIB_MainForm::open_designer()
{
    run_designer(kEibSyntaxWidth, true);
}

void EIB_MainForm::apply_preset()
{
    // With no list selection the index is -1, which the bound turns into the first preset.
    const auto preset = EibPreset(qBound(0, preset_list_->currentIndex(), 2));
    EIB_SubForm_Preset dlg(preset, this);
    dlg.adjustSize();
    // Centred across the editor with its top at half height. An editor at x = 100 and 800 wide
    // puts a 300 wide dialog at 100 + 500 / 2 = 350. adjustSize comes first because the width is
    // needed here.
    const QRect f = frameGeometry();
    dlg.move(f.x() + (f.width() - dlg.frameGeometry().width()) / 2, f.y() + f.height() / 2);
    dlg.exec();
    // The dialog object still exists after exec, so its fields can be read here. The line also
    // depends on the current row and the device number.
    syntax_->setText(eib_preset_line(preset, row_, dlg.Dev_Nr()->text(), dlg.Ctrl_ID()->text(), dev_));
    syntax_->setFocus();
    // Tells take_over to store the short name as a variable name too.
    preset_merker_ = true;
}

void EIB_MainForm::open_test_telegram()
{
    // Passes a function instead of values, so the dialog asks the editor for its current address
    // and type whenever it needs them.
    EIB_SubForm_Check dlg([this] { return telegram_source(); }, dev_, ctx_.link, this);
    dlg.adjustSize();
    const QRect f = frameGeometry();
    dlg.move(f.x() + (f.width() - dlg.frameGeometry().width()) / 2, f.y() + f.height() / 3);
    dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// Files.

bool EIB_MainForm::EIB_Datei_laden(const QString& path)
{
    // The lambda limits the busy cursor to the reading; it is gone before a message box can
    // appear.
    const Result<EibFileContent> loaded = [&] {
        BusyCursor busy;
        // The kvl:: prefix picks the free function. Without it the name would mean this method
        // itself.
        return kvl::EIB_Datei_laden(path);
    }();
    // Leaves before any field or row is touched, so after a failed load the table shown is still
    // the old one.
    if (!loaded) {
        PromptService::message(this, with_reason(eib_bad_file_text(path), loaded), kStudioTitle, QMessageBox::Critical);
        return false;
    }
    const EibFileContent& load = *loaded;
    // The fields set from here on are loaded data, not edits.
    filling_ = true;
    // The file label is set just for paths ending in OUT, compared without regard to case; other
    // paths leave it as it is.
    if (trim_blanks(path).toUpper().endsWith(QLatin1String("OUT")))
        file_label_->setText(Dateiname_aus_Pfad(trim_blanks(path)));
    set_header(load.texts);
    if (load.phys_valid)
        phys_->setText(load.texts.phys);
    short_name_->clear();
    syntax_->clear();
    table_.take_file(load);
    model_->reload();
    grid_->scrollToTop();
    filling_ = false;
    // load_current_row reads the selected row, so row 1 is selected first. A file without rows
    // leaves the input fields cleared.
    select_row(1);
    if (!load.rows.empty())
        load_current_row();
    // Follows load_current_row, which sets fields after filling_ was switched off, so that the
    // loaded table ends up as saved under this path.
    mark_saved(path);
    // Rows that did not fit into the table are reported, but the load still counts as successful.
    warn_dropped_rows(path, load.dropped, kEibRows);
    return true;
}

// The first lambda writes the file and the second reports a failure. Both refer to the local
// target, so they must not be kept beyond this call.
bool EIB_MainForm::EIB_Datei_speichern(const QString& path)
{
    const QString target = trim_blanks(path);
    return write_table(
        target, [&] { return kvl::EIB_Datei_speichern(target, header(), table_.rows()); },
        [&](const Result<int>& w) {
            PromptService::message(this,
                                   with_reason(file_text(target) + QStringLiteral(" konnte nicht gespeichert werden !"), w),
                                   kStudioTitle, QMessageBox::Critical);
        });
}

void EIB_MainForm::mark_saved(const QString& path)
{
    table_.mark_saved(path);
    setWindowTitle(table_.caption);
}

// Check hook of the file commands. It needs a project name that is not blank and at least one used
// row; the first failure is shown with its field and ends the check.
bool EIB_MainForm::EIB_Daten_pruefen()
{
    if (trim_blanks(name_->text()).isEmpty()) {
        show_input_error(this, 938, QStringLiteral("EIB Projektname fehlt !"), name_);
        return false;
    }
    {
        const bool was = filling_;
        filling_ = true; // trimming the name is no change of the data
        // " Haus " becomes "Haus" in the field itself, so the file name and the header use the
        // same text.
        name_->setText(trim_blanks(name_->text()));
        filling_ = was;
    }
    if (table_.used_rows() == 0) {
        show_input_error(this, 939, QStringLiteral("Tabelle: keine EIB-Eintragungen vorhanden !"), short_name_);
        return false;
    }
    return true;
}

// Collects the texts and callbacks for the file commands. It runs before build, so the callbacks
// reach the widgets through this when called, not now.
FileCommands* EIB_MainForm::make_file_commands()
{
    FileCommandTexts t;
    t.discard = {943, QStringLiteral("Bereits eingegebene Daten löschen ?")};
    t.discard_title = {944, QStringLiteral("Neue EIB-Tabelle")};
    t.close_question = {941, QStringLiteral("Halt !!  Sollen diese Daten im EIB-Format gespeichert werden ?")};
    t.close_title = {942, QStringLiteral("EIB Daten geändert")};
    t.library_title = {945, QStringLiteral("Kavelo EIB Datei speichern")};
    t.open_title = QStringLiteral("Kavelo EIB Datei laden");
    t.open_filter = QStringLiteral("Kavelo EIB-Tabelle      *.EIB|*.eib|Kavelo Projektdatei   *.OUT|*.OUT");
    t.save_as_title = QStringLiteral("Kavelo EIB Datei speichern unter...");
    t.save_as_filter = QStringLiteral("Kavelo EIB        *.EIB|*.eib");
    t.save_as_suffix = QStringLiteral("eib");
    t.no_file = EibTable::kNoFile;

    // Clears the entry fields when the table is reset. The physical address stays, because
    // set_header does not touch it.
    FileCommandHooks h = table_hooks(table_, model_, [this] {
        set_header(EibHeaderTexts{});
        short_name_->clear();
        syntax_->clear();
    });
    h.check = [this] { return EIB_Daten_pruefen(); };
    h.load = [this](const QString& path) { return EIB_Datei_laden(path); };
    h.write = [this](const QString& path) { return EIB_Datei_speichern(path); };
    h.after_new = [this] { name_->setFocus(); };
    h.library_folder = [this] { return ctx_.folders.EIB; };
    h.project_file = [this] { return eib_project_file(ctx_.project_folder(), dev_); };
    h.library_route = [this] {
        return eib_library_route(caption(), ctx_.project_folder()) == EibLibrarySave::AskOverwrite
                   ? LibraryRoute::Overwrite
                   : LibraryRoute::NewName;
    };
    h.library_file = [this](const QString& folder) { return eib_library_file(folder, name_->text()); };
    h.no_free_name = [this](const QString& folder) {
        return no_free_version_text(kEibLastVersion, eib_library_base(name_->text()), folder);
    };
    h.save_as_start = [this] {
        const QString preset = eib_save_as_preset(caption(), name_->text());
        const QString c = trim_blanks(caption());
        // True just for a table that already has an EIB file. A new table or one from an OUT
        // project file gives false, and the EIB folder is passed along.
        const bool full_path = c != EibTable::kNoFile && c.toUpper().endsWith(QLatin1String("EIB"));
        return save_as_place(full_path, preset, ctx_.folders.EIB);
    };
    // Takes the address of the path member, so a path set after construction, as in
    // show_eib_editor, is still seen.
    return new FileCommands(this, std::move(t), std::move(h), &EIB_LWPathFile_Uebergabe);
}

// ---------------------------------------------------------------------------------------------
// Print-out.

EibPrintData EIB_MainForm::print_data() const
{
    return EibPrintData{header(), table_.rows()};
}

void EIB_MainForm::mnu_Drucken()
{
    // The settings go in by reference, so margins stored by the dialog remain for later. The data
    // comes through a function, so it is collected when the dialog asks for it.
    EIB_PrintForm dlg(
        ctx_.print, [this] { return print_data(); }, this);
    dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// Window events.

void EIB_MainForm::focus_entered(QObject* watched)
{
    for (int i = 0; i < 6; ++i)
        if (watched == addr_[size_t(i)])
            address_.set_source(i);
}

bool EIB_MainForm::key_pressed(QObject* watched, QKeyEvent* k)
{
    // The two pointer types have no common type of their own, so the cast to QWidget is needed for
    // the conditional to compile.
    QWidget* after_short_name = auto_updn_->isChecked() ? static_cast<QWidget*>(type_list_) : addr_[0];
    // Each pair names a field and the one that Enter leads to. The three-part boxes are passed in
    // order, while boxes 3 to 5 each hold the rest of an address and go straight to the type.
    if (enter_step(watched, k,
                   {{name_, revision_}, {revision_, info_}, {short_name_, after_short_name}, {addr_[0], addr_[1]},
                    {addr_[1], addr_[2]}, {addr_[2], type_list_}, {addr_[3], type_list_}, {addr_[4], type_list_},
                    {addr_[5], type_list_}, {type_list_, syntax_}}))
        return true;
    // Down jumps from the short name to the command line, past address and type. Returning true
    // marks the key as handled.
    if (watched == short_name_ && k->key() == Qt::Key_Down) {
        syntax_->setFocus();
        return true;
    }
    return false;
}

} // namespace kvl

/*
 * Runs a modal editor for the response rows of one device port: the entry fields, the analysis
 * pane and the command line hold a single row, table_ holds the rows and model_ shows them in the
 * grid. An entry goes into the table through RIN_Tabelle_pruefen and take_over and comes back
 * through load_current_row, while files and header texts pass through the hooks given to
 * FileCommands. A timer fetches received answers from the link into the test strip, whose cells
 * can be taught back into the analysis fields. build has to run before the set-up that follows it
 * in the constructor, and unload ends the use of the link once, from done or from the destructor.
 */
#include "studio/response_eib/ui/bidi_main_form.h"

#include "common/ui/editor_support.h"
#include "common/ui/file_commands.h"
#include "command_designer/ui/studio_designer.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/print_canvas.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/core/catalogue.h"
#include "studio/core/korvex_state.h"
#include "studio/events/event_rules.h"
#include "studio/events/ui/event_editor.h"
#include "studio/link/device_link.h"
#include "studio/response_eib/rin_table_model.h"
#include "studio/response_eib/ui/bidi_analysis.h"
#include "studio/response_eib/ui/bidi_dialogs.h"
#include "studio/response_eib/ui/bidi_strip.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace kvl {

namespace {

// A twip is 1/1440 inch, so at 96 dpi the design size is about 719 by 601 pixels.
constexpr int kDesignWidth = 10790; // twips
constexpr int kDesignHeight = 9020;
// Besides the mandatory fields this interval paces the look into the link, so an answer can wait
// about half a second before the open strip shows it.
constexpr int kBlinkMs = 500;

QLabel* red_star(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("*"), parent);
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    return l;
}

// The field a failed check puts the focus into.
RinField first_field_of(int level, int option3)
{
    if (level == 1)
        return {RinField::FirstCheck, 0};
    if (level == 2)
        return {RinField::SecondCheck, 0};
    // Indexed by option3: 0 leads to ThirdCheck 0, 4 to ValPos 2 and 6 to ValPos 8. The entries
    // have to keep pace with kRinOptions, because an option without an entry here would get a
    // default RinField.
    static const RinField of_option[kRinOptions] = {
        {RinField::ThirdCheck, 0}, {RinField::ThirdCheck, 1}, {RinField::ValPos, 1}, {RinField::ThirdCheck, 2}, {RinField::ValPos, 2}, {RinField::ThirdCheck, 3}, {RinField::ValPos, 8}};
    // A level other than 1 or 2 is decided by option3 alone; an option outside the table gives a
    // default RinField instead of reading past the array.
    return option3 >= 0 && option3 < kRinOptions ? of_option[option3] : RinField{};
}

} // namespace

// link may be null: the form then still edits, loads, saves and prints, and it tests the pointer
// before it sends or fetches anything.
ResponseEibContext response_eib_context(KorvexState& st, DeviceLink* link, QWidget* parent, StudioDesigner* designer)
{
    return ResponseEibContext{st.Prog_Pfad, st.Druck_Einst, link, parent, designer};
}

void show_response_editor(ResponseEibContext& ctx, qint16 dev, qint16 port, const QString& file, qint16 row_limit)
{
    BIDI_MainForm form(ctx, dev, port, row_limit, ctx.parent);
    // The constructor has already given FileCommands the address of this member, so the path can
    // be set after construction, but it must be in place before exec blocks until the dialog
    // closes.
    form.RIN_LWPathFile_Uebergabe = file;
    form.exec();
}

// ---------------------------------------------------------------------------------------------

BIDI_MainForm::BIDI_MainForm(ResponseEibContext& ctx, qint16 dev, qint16 port, qint16 row_limit, QWidget* parent)
    : TableEditorForm(ctx, parent), dev_(dev), port_(port), limit_(qMax<qint16>(row_limit, 0)), table_(limit_)
{
    // The lambdas handed over here touch the widgets only when a command runs, so the commands can
    // be made before build creates those widgets.
    files_ = make_file_commands();
    setObjectName(QStringLiteral("BIDI_MainForm"));
    setProperty("Tag", QStringLiteral("BIDI_MainForm"));
    setWindowTitle(table_.caption);
    // Held until unload resets it, which happens after the last line has been put to the link.
    link_guard_ = std::make_unique<ResponseEditorOpen>(ctx_.link);
    if (ctx_.link) {
        // Drops what arrived before the editor opened, so that the first tick does not show an old
        // answer in the strip.
        ctx_.link->clear_Empfang_Antwort();
        // strip_ does not exist yet; the lambda reads it when a marker arrives, and the connection
        // ends with this form.
        connect(ctx_.link, &DeviceLink::monitor_marker, this, [this](bool on) { strip_->set_monitor(on); });
    }
    // Everything down to the first timer tick relies on the widgets made here: the headings need
    // model_, the language texts need the registered labels, and Anzeige_Tasten needs the row
    // buttons.
    build();
    strip_->FLXGrid_formatieren();
    KVL_Tabelle_formatieren();
    Sprachtexte_setzen();
    Analyse_reset();
    Anzeige_Tasten(0);
    place_centred(kDesignWidth, kDesignHeight);

    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    connect(blink_, &QTimer::timeout, this, [this] { RIN_Blink_Timer_tick(); });
    blink_->start();
    // Run once by hand so that the stars and the disabled save commands are right from the start
    // and not only after the first 500 ms.
    RIN_Blink_Timer_tick();
    // Stands last because filling and resetting the controls above may have marked the table as
    // changed.
    table_.changed = false;
}

// Covers a form that is destroyed without having gone through done; after done, unload returns at
// once.
BIDI_MainForm::~BIDI_MainForm()
{
    unload();
}

// ---------------------------------------------------------------------------------------------
// Building.

void BIDI_MainForm::build()
{
    // Panels are added from top to bottom: menus, header, test strip, analysis with the short
    // description, command area, grid. Only the grid gets a stretch factor, so it takes the height
    // gained when the window grows.
    QVBoxLayout* outer = outer_layout();
    build_menus(outer);
    outer->addWidget(build_header());

    strip_ = new BidiTestStrip(texts_, this);
    outer->addWidget(strip_);

    const auto [analysis_frame, af] = make_panel(2);
    auto* name_row = new QHBoxLayout;
    auto* l_name = texts_.label(QStringLiteral("Kurzbeschreibung :"), 456, analysis_frame);
    name_ = new QLineEdit(analysis_frame);
    name_->setMaxLength(RIN_Zeile::kNameWidth);
    name_->setMaximumWidth(twips_to_pixels(4200));
    select_all_on_focus(name_);
    name_row->addWidget(l_name);
    name_row->addWidget(name_, 1);
    name_row->addStretch();
    af->addLayout(name_row);
    analysis_ = new BidiAnalysis(texts_, analysis_frame);
    af->addWidget(analysis_);
    outer->addWidget(analysis_frame);
    outer->addWidget(build_command_area());

    model_ = new RinTableModel(table_, this);
    outer->addWidget(build_grid(model_), 1);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->setEnabled(has_rows());

    // Signals.
    connect(analysis_, &BidiAnalysis::level_shown, this, [this] { Anzeige_Tasten(0); });
    connect(analysis_, &BidiAnalysis::pos1_entered, this, [this] { syntax_->setFocus(); });
    connect(analysis_, &BidiAnalysis::picker_requested, this, [this](int k) { open_picker(k); });
    connect(strip_, &BidiTestStrip::toggle_clicked, this, [this] { toggle_strip(); });
    connect(strip_, &BidiTestStrip::send_clicked, this, [this] { send_selected(); });
    connect(strip_, &BidiTestStrip::monitor_clicked, this, [this] { toggle_monitor(); });
    connect(strip_, &BidiTestStrip::inputs_requested, this, [this] { open_manual_entry(); });
    // teach_in turns the bytes marked in the strip into pairs of field and text, depending on the
    // level shown and the third option at that moment. One marking may therefore fill several
    // fields or none.
    connect(strip_, &BidiTestStrip::taught, this, [this](const QString& hex, int start) {
        for (const auto& [field, text] : teach_in(analysis_->shown_level(), analysis_->option3(), hex, start))
            analysis_->set_field(field, text);
    });

    mark_changes_of({maker_, model_box_, protocol_, category_});
    // The mandatory fields are checked by the timer, and at once when they change.
    for (QLineEdit* e : {maker_, model_box_})
        connect(e, &QLineEdit::textChanged, this, [this] { check_mandatory(); });
    watch_edits(syntax_, [this] { mark_changed(); });

    // Collected last, since the list needs widgets from the header, the strip, the analysis pane,
    // the command area and the grid.
    QList<QWidget*> watched{maker_, model_box_, protocol_, category_, info_, name_, syntax_, grid_, btn_save_};
    watched << analysis_->entry_controls() << strip_->focus_controls();
    watch_fields(watched, name_);
}

void BIDI_MainForm::build_menus(QVBoxLayout* outer)
{
    QMenuBar* bar = build_file_menu(outer, {true, QStringLiteral("Beenden"), 365, [this] { mnu_Drucken(); }});
    // The commands that check_mandatory locks while the maker or the model is blank. The list has
    // to be filled before the first timer tick.
    mandatory_actions_ = {menu_.save_menu->menuAction(), menu_.save_as, menu_.print};

    send_menu_ = bar->addMenu(QStringLiteral("RSC-Sendedatei"));
    texts_.remember(send_menu_, 1045);
    act_send_library_ = texts_.action(send_menu_, QStringLiteral("aus Bibliothek laden"), 1046);
    act_send_project_ = texts_.action(send_menu_, QStringLiteral("aus aktuellem Projekt laden"), 1047);
    // Has neither title nor visibility until RSC_Sendedatei_laden gives it the name of the loaded
    // file.
    send_name_menu_ = bar->addMenu(QString());
    act_send_info_ = send_name_menu_->addAction(QStringLiteral("Info"));
    send_name_menu_->menuAction()->setVisible(false);
    connect(act_send_library_, &QAction::triggered, this, [this] { load_send_file_from_library(); });
    connect(act_send_project_, &QAction::triggered, this, [this] { load_send_file_from_project(); });
    connect(act_send_info_, &QAction::triggered, this, [this] { open_send_file_info(); });
    // Opening either menu puts the row buttons away, as a change of the analysis level does.
    for (QMenu* m : {send_menu_, send_name_menu_})
        connect(m, &QMenu::aboutToShow, this, [this] { Anzeige_Tasten(0); });
}

QWidget* BIDI_MainForm::build_header()
{
    auto* w = new QWidget(this);
    QGridLayout* grid = make_header_grid(w);
    auto label = [&](const QString& caption, int text_no) { return texts_.label(caption, text_no, w); };
    // Makes an input line with a length limit that selects its text on focus, so that typing
    // replaces the old value.
    auto line = [&](int max) {
        auto* e = new QLineEdit(w);
        e->setMaxLength(max);
        select_all_on_focus(e);
        return e;
    };
    maker_ = line(30);
    model_box_ = line(30);
    protocol_ = line(30);
    category_ = line(20);
    QFont bold = maker_->font();
    bold.setBold(true);
    maker_->setFont(bold);
    model_box_->setFont(bold);
    star_maker_ = red_star(w);
    star_model_ = red_star(w);
    star_category_ = red_star(w);
    grid->addWidget(label(QStringLiteral("Hersteller :"), 352), 0, 0);
    grid->addWidget(maker_, 0, 1);
    grid->addWidget(star_maker_, 0, 2);
    grid->addWidget(label(QStringLiteral("Geräte-Modell :"), 353), 1, 0);
    grid->addWidget(model_box_, 1, 1);
    grid->addWidget(star_model_, 1, 2);
    grid->addWidget(label(QStringLiteral("Protokoll :"), 354), 2, 0);
    grid->addWidget(protocol_, 2, 1);
    grid->addWidget(label(QStringLiteral("Benutzer-Kategorie :"), 355), 3, 0);
    grid->addWidget(category_, 3, 1);
    // Row 3, column 2 lies directly left of the mandatory_ label in column 3, and check_mandatory
    // shows and hides the two together: the star belongs to that legend. check_mandatory does not
    // look at category_.
    grid->addWidget(star_category_, 3, 2);

    grid->addLayout(make_info_labels(w, QStringLiteral("(max.80-Zeichen)")), 0, 3, 3, 1);
    make_info_box(w, 512);
    grid->addWidget(info_, 0, 4, 3, 1);

    auto* bottom = new QHBoxLayout;
    mandatory_ = label(QStringLiteral("Pflichteintragungen"), 358);
    mandatory_->setStyleSheet(QStringLiteral("color: red"));
    make_save_button(w);
    bottom->addWidget(mandatory_);
    bottom->addStretch();
    bottom->addWidget(btn_save_);
    grid->addLayout(bottom, 3, 3, 1, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(4, 3);
    return w;
}

QWidget* BIDI_MainForm::build_command_area()
{
    const auto [frame, v] = make_panel(2);
    // The row indicator beside the command line, so that the buttons' row fits a small screen.
    auto* line = new QHBoxLayout;
    line->addWidget(make_command_line(frame, kRinSyntaxWidth), 1);
    add_row_indicator(frame, line, has_rows() ? QStringLiteral("1") : QString());
    v->addLayout(line);

    auto* row = new QHBoxLayout;
    add_row_buttons(frame, row);
    row->addStretch();
    btn_take_->setToolTip(QStringLiteral("Übernahme in aktive Zeile der Tabelle"));
    // Enabling depends on whether the port has rows and is set once here; whether a button is
    // visible is decided separately by Anzeige_Tasten.
    for (QPushButton* b : {btn_take_, btn_delete_, btn_up_, btn_down_})
        b->setEnabled(has_rows());
    v->addLayout(row);
    return frame;
}

// The headings follow the column order of the table rows, counted from 0: 1 is the short
// description, 3 the command, 4 to 10 the checks with their positions and options, 11 to 16
// ValPos, 17 to 22 ValNo, 23 and 24 the last two options. Printing and the tool tips use the same
// numbers, so a column moved here must move there too.
void BIDI_MainForm::KVL_Tabelle_formatieren()
{
    QStringList h;
    h << QStringLiteral("\n") + text(459, QStringLiteral("Zeile"));
    h << QStringLiteral("\n") + text(456, QStringLiteral("Kurzbeschreibung"));
    h << QStringLiteral("!");
    h << text(1050, QStringLiteral("nach erfolgreicher Analyse => Empfangs-Ereignis")) + QStringLiteral("   (") +
             text(458, QStringLiteral("Protokoll-Design")) + QLatin1Char(')');
    h << QStringLiteral("FirstCheck") << QStringLiteral("Pos1") << QStringLiteral("Option1")
      << QStringLiteral("SecondCheck") << QStringLiteral("Pos2") << QStringLiteral("Option2")
      << QStringLiteral("ThirdCheck");
    for (int i = 1; i <= 6; ++i)
        h << QStringLiteral("ValPos%1").arg(i);
    for (int i = 1; i <= 6; ++i)
        h << QStringLiteral("ValNo%1").arg(i);
    h << QStringLiteral("Option3") << QStringLiteral("Option4");
    model_->set_headings(h);
    format_grid(260);
}

void BIDI_MainForm::size_columns()
{
    // The value columns are 30 twips: they carry the row's values without showing them. (The
    // header's own minimum comes back with a change of style or font.)
    QHeaderView* head = grid_->horizontalHeader();
    head->setMinimumSectionSize(1);
    // Column 0 keeps 460 twips, or the width of its title where the font needs more.
    const int title = head->fontMetrics().horizontalAdvance(text(459, QStringLiteral("Zeile"))) +
                      2 * head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head) + 4;
    // The larger value wins: at 96 dpi 460 twips are about 31 pixels, so a title that needs 40
    // pixels with its margins gets 40.
    size_grid_columns(qMax(twips_to_pixels(460), title), {960, 6200.0, 2000, 4100, 250, 30, kRinColumns});
}

// ---------------------------------------------------------------------------------------------
// Rows and the entry fields.

void BIDI_MainForm::rows_changed(int first, int last)
{
    model_->rows_changed(first, last);
}

// The analysis pane supplies the checks and options; the name and the command line live in this
// form and are added to its result. set_entry splits an entry in the same way.
RinEntry BIDI_MainForm::entry() const
{
    RinEntry e = analysis_->entry();
    e.name = name_->text();
    e.syntax = syntax_->text();
    return e;
}

void BIDI_MainForm::set_entry(const RinEntry& e)
{
    analysis_->set_entry(e);
    name_->setText(e.name);
    syntax_->setText(e.syntax);
}

PortHeaderTexts BIDI_MainForm::header_texts() const
{
    // The values are given by position, with the protocol ahead of the model, unlike the order on
    // the screen. The info text gets CR LF line ends here and goes back to LF in set_header_texts.
    return PortHeaderTexts{maker_->text(), protocol_->text(), model_box_->text(), to_crlf(info_->toPlainText()),
                           category_->text()};
}

void BIDI_MainForm::set_header_texts(const PortHeaderTexts& t)
{
    // Changing the maker or the model runs check_mandatory at once through textChanged, so the
    // save commands follow a loaded or cleared header without waiting for the timer.
    maker_->setText(t.Hersteller);
    model_box_->setText(t.Modell);
    protocol_->setText(t.Fernbedienung);
    category_->setText(t.Kategorie);
    info_->setPlainText(to_lf(t.Infotext));
}

void BIDI_MainForm::Analyse_reset()
{
    analysis_->Analyse_reset();
}

// Mode 0 hides the row buttons, 1 shows take-over and designer, 2 shows delete, up and down. Other
// values leave the buttons as they are.
void BIDI_MainForm::Anzeige_Tasten(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    btn_take_->setVisible(mode == 1);
    btn_designer_->setVisible(mode == 1);
    for (QPushButton* b : {btn_delete_, btn_up_, btn_down_})
        b->setVisible(mode == 2);
}

bool BIDI_MainForm::RIN_Tabelle_pruefen()
{
    const RinEntry e = entry();
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // free function that does the checking.
    const RinCheck check = kvl::RIN_Tabelle_pruefen(e);
    if (check.ok())
        return true;
    // The failed level is brought up first, so that the field receiving the focus is on view. A
    // failure at level 3 with option3 = 4, for instance, leads to ValPos 2.
    analysis_->show_level(check.level);
    show_input_error(this, check.text_no, check.german, analysis_->field(first_field_of(check.level, e.option3)));
    return false;
}

void BIDI_MainForm::take_over()
{
    if (!has_rows())
        return;
    // The row number is kept in a local, so the check, the storing and the step to the next row
    // refer to the same row even if row_ changes meanwhile.
    const int r = row_;
    select_row(r);
    // A failed check leaves the table untouched and the entry in the fields for correction.
    if (!RIN_Tabelle_pruefen())
        return;
    table_.take_over(r, entry());
    model_->rows_changed(r, r);
    // With the automatic step on, row 7 leads to row 8, but the last row, where r equals limit_,
    // stays selected because no row follows.
    if (auto_row_->isChecked() && r < limit_) {
        select_row(r + 1);
        // Column 1 is the short description. If it is blank, the next row counts as unused and the
        // fields keep the entry just stored, which can serve as the pattern for the following one.
        if (!trim_blanks(table_.row(r + 1)[1]).isEmpty())
            load_current_row();
    }
    name_->setFocus();
}

void BIDI_MainForm::load_current_row()
{
    if (!has_rows())
        return;
    const int r = row_;
    select_row(r);
    // Clears the analysis first, so that nothing of the previous row remains in a field the new
    // entry does not fill.
    Analyse_reset();
    set_entry(table_.load_row(r));
    analysis_->show_level(1);
    select_row(r);
}

void BIDI_MainForm::open_designer()
{
    run_designer(kRinSyntaxWidth, false);
}

QString BIDI_MainForm::table_tooltip(int row, int column) const
{
    // Rows count from 1 here. The row number in column 0 and the mark in column 2 get no tool tip.
    if (!table_.in_table(row) || column < 1 || column > kRinColumns || column == 2)
        return {};
    const QString t = table_.row(row)[column];
    const QFontMetrics fm(grid_->font());
    // The cell's text margins on both sides.
    const int room = grid_->columnWidth(column) - 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    // A text gets a tip only if the column cuts it off. With a margin of 2, a 200 pixel column has
    // 194 pixels of room; a value column of 2 pixels has -4, so its text is handed back even when
    // short.
    return fm.horizontalAdvance(t) > room ? t : QString();
}

// ---------------------------------------------------------------------------------------------
// Files.

bool BIDI_MainForm::RIN_Datei_laden(const QString& path)
{
    // The lambda limits the busy cursor to the reading, so it is gone before a message box can
    // open.
    const Result<RinFileContent> loaded = [&] {
        BusyCursor busy;
        return kvl::RIN_Datei_laden(path, limit_);
    }();
    // The file is read completely before anything in the editor changes; on failure the old table
    // and fields remain.
    if (!loaded) {
        PromptService::message(this, with_reason(rin_bad_file_text(path), loaded), kStudioTitle, QMessageBox::Critical);
        return false;
    }
    const RinFileContent& load = *loaded;
    filling_ = true;
    Analyse_reset();
    table_.take_file(load);
    set_header_texts(load.texts);
    name_->clear();
    syntax_->clear();
    model_->reload();
    grid_->scrollToTop();
    filling_ = false;
    select_row(1);
    // Without rows in the file the entry fields stay empty, as cleared above.
    if (!load.rows.empty())
        load_current_row();
    maker_->setFocus();
    // Comes after the filling, because texts and rows set above may count as changes.
    mark_saved(path);
    warn_dropped_rows(path, load.dropped, limit_, QStringLiteral(" (Zeilen-Limit des Ports)"));
    return true;
}

bool BIDI_MainForm::RIN_Datei_speichern(const QString& path)
{
    const QString target = trim_blanks(path);
    // The header reaches the table only now, from the fields. Row entries are different: they have
    // to be taken over into the table beforehand to be part of the saved file.
    table_.header = header_texts();
    return write_table(
        target, [&] { return table_.save(target); },
        [&](const Result<int>& w) { report_write_failure(this, target, w); });
}

void BIDI_MainForm::mark_saved(const QString& path)
{
    // The table is told first, because the window title is then read from its caption.
    table_.mark_saved(path);
    setWindowTitle(table_.caption);
}

bool BIDI_MainForm::RIN_Daten_pruefen()
{
    table_.header = header_texts();
    const RinDataCheck check = table_.RIN_Daten_pruefen();
    if (check.ok())
        return true;
    // Findings that concern neither maker nor model have no field to jump to, so null is passed
    // on.
    QWidget* focus = check.focus == RinDataField::Maker   ? static_cast<QWidget*>(maker_)
                     : check.focus == RinDataField::Model ? static_cast<QWidget*>(model_box_)
                                                          : nullptr;
    show_input_error(this, check.text_no, check.german, focus);
    return false;
}

FileCommands* BIDI_MainForm::make_file_commands()
{
    FileCommandTexts t;
    t.discard = {441, QStringLiteral("Bereits eingegebene Daten löschen ?")};
    t.discard_beeps = true;
    t.close_question = {1069, QStringLiteral("Halt !!  Sollen diese Daten im RIN-Format gespeichert werden ?")};
    t.close_title = {1070, QStringLiteral("BIDI-Daten geändert")};
    t.library_title = {1071, QStringLiteral("Kavelo BIDI-Datei speichern")};
    t.open_title = QStringLiteral("Kavelo BIDI Datei laden");
    t.open_filter = QStringLiteral("Kavelo BIDI-Bibliothek      *.RIN|*.rin|Kavelo BIDI-Projektdatei   *.IN|*.IN");
    t.save_as_title = QStringLiteral("Kavelo RIN Datei speichern unter...");
    t.save_as_filter = QStringLiteral("Kavelo BIDI-Bibliothek        *.RIN|*.rin");
    t.save_as_suffix = QStringLiteral("RIN");
    t.no_file = RinTable::kNoFile;
    t.project_checks = false;

    // table_hooks supplies the basis, and the lambda given to it empties the fields outside the
    // table. The assignments below have to follow, since they complete the object returned here.
    FileCommandHooks h = table_hooks(table_, model_, [this] {
        Analyse_reset();
        set_header_texts(PortHeaderTexts{});
        name_->clear();
        syntax_->clear();
    });
    h.check = [this] { return RIN_Daten_pruefen(); };
    h.load = [this](const QString& path) { return RIN_Datei_laden(path); };
    h.write = [this](const QString& path) { return RIN_Datei_speichern(path); };
    h.after_new = [this] { maker_->setFocus(); };
    h.library_folder = [this] { return ctx_.folders.RSC; };
    h.project_file = [this] { return rin_port_file(ctx_.project_folder(), dev_, port_); };
    h.library_route = [this] {
        return rin_library_route(caption(), ctx_.project_folder()) == RinLibrarySave::AskOverwrite
                   ? LibraryRoute::Overwrite
                   : LibraryRoute::NewName;
    };
    h.library_file = [this](const QString& folder) {
        return rin_library_file(folder, maker_->text(), model_box_->text());
    };
    h.no_free_name = [this](const QString& folder) {
        return no_free_version_text(kRinLastVersion, library_base_name(maker_->text(), model_box_->text()), folder);
    };
    // A preset of exactly "*.RIN" means that there is no file name yet; anything else is treated
    // as a full path.
    h.save_as_start = [this] {
        const QString preset = rin_save_as_preset(caption());
        const bool full_path = preset != QLatin1String("*.RIN");
        return save_as_place(full_path, preset, ctx_.folders.RSC);
    };
    // The address of the member is passed, not its present text, because show_response_editor
    // fills it only after construction.
    return new FileCommands(this, std::move(t), std::move(h), &RIN_LWPathFile_Uebergabe);
}

// ---------------------------------------------------------------------------------------------
// Print-out.

void BIDI_MainForm::mnu_Drucken()
{
    if (!run_print_setup(ctx_.print, this))
        return;
    // Lets the closed set-up dialog disappear from the screen before printing occupies the thread.
    QApplication::processEvents();
    BIDI_Daten_drucken();
}

void BIDI_MainForm::BIDI_Daten_drucken()
{
    PrintCanvas c(ctx_.print, this);
    if (!c.begin())
        return;
    const QString family = PrintCanvas::kDefaultFamily;
    const QString maker = trim_blanks(maker_->text());
    const QString model = trim_blanks(model_box_->text());
    // The bracket stays open on purpose: the page number and the closing bracket are added for
    // each page.
    const QString heading = maker + QStringLiteral(" / ") + model + QStringLiteral("            (");

    c.set_font(family, 8);
    c.print_line();
    c.set_font(family, 18, true);
    c.print_line(QStringLiteral("Kavelo BIDI-Port =  [") + QString::number(dev_) + QLatin1Char(':') +
                 QString::number(port_) + QLatin1Char(']'));
    c.set_font(family, 12, true);
    c.print_line();
    c.print_line(heading + text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') + QString::number(c.page()) +
                 QLatin1Char(')'));
    c.set_font(family, 8);
    c.print_line();
    c.print_line(QStringLiteral("Infotext:"));
    c.print_line(info_->toPlainText());
    c.print_line();

    // The info text above can have any number of lines, so the table head starts where the
    // printing has really arrived.
    double y = c.y_mm();
    c.set_font(family, 12, true);
    c.text_at(0, y, text(342, QStringLiteral("Nr :")));
    c.text_at(20, y, text(329, QStringLiteral("Funktions-Name :")));
    y += 5;
    c.line(0, y, 190, y);
    // The lambda refers to heading and family by reference; both live until end_doc at the end of
    // this method.
    c.set_page_header([&](PrintCanvas& p) {
        p.set_font(family, 12, true);
        p.print(heading + QStringLiteral("Seite ") + QString::number(p.page()) + QLatin1Char(')'));
    });

    int i = 0;
    for (int r = 1; r <= table_.limit(); ++r) {
        const RinRow& row = table_.row(r);
        // Rows with nothing in column 6 are left out of the print-out.
        if (row[6].isEmpty())
            continue;
        // Counts printed rows, not table rows: if only rows 1 and 4 are printed, they appear as 1
        // and 2.
        ++i;
        if (i == 1) {
            y += 2;
        } else {
            // The command printed below may take more than one line, so the next row starts 1 mm
            // under the position actually reached. After a page break it starts at 15 mm, under
            // the page header.
            y = c.y_mm() + 1;
            if (c.break_page_if_due(y))
                y = 15;
        }
        c.set_font(family, 10, true);
        c.text_at(0, y, QString::number(i));
        c.set_font(family, 10);
        c.text_at(20, y, trim_blanks(row[1]));
        c.set_font(QStringLiteral("MS Serif"), 6);
        c.move_to(25, y + 5);
        c.print_line(trim_blanks(row[3]));
        c.set_font_family(family);
    }
    c.end_doc();
}

// ---------------------------------------------------------------------------------------------
// Test strip.

void BIDI_MainForm::RSC_Sendedatei_laden(const QString& path)
{
    Result<SendFile> f = [&] {
        BusyCursor busy;
        return kvl::RSC_Sendedatei_laden(path);
    }();
    // On failure the send file loaded before stays in use, together with its list and menu.
    if (!f) {
        PromptService::message(this, f.error(), kStudioTitle, QMessageBox::Critical);
        return;
    }
    send_file_ = std::move(*f);
    QComboBox* list = strip_->send_list();
    list->clear();
    list->addItems(send_file_->names);
    if (list->count() > 0)
        list->setCurrentIndex(0);
    // A file without entries is accepted, but then there is nothing to send.
    strip_->send_button()->setEnabled(list->count() > 0);
    send_name_menu_->setTitle(menu_text(Dateiname_aus_Pfad(trim_blanks(path))));
    send_name_menu_->menuAction()->setVisible(true);
}

void BIDI_MainForm::load_send_file_from_library()
{
    const QString path = PromptService::open_file(this, QStringLiteral(" Brasko RS Code-Datei laden "),
                                                  trim_blanks(ctx_.folders.RSC),
                                                  QStringLiteral("Brasko           *.RSC|*.RSC"));
    if (!trim_blanks(path).isEmpty())
        RSC_Sendedatei_laden(path);
}

void BIDI_MainForm::load_send_file_from_project()
{
    const QString existing = existing_port_file(ctx_.project_folder(), dev_, port_, false);
    // The project file of this port is loaded without asking; if it does not exist, the message
    // below names the path where it was expected.
    if (!existing.isEmpty()) {
        RSC_Sendedatei_laden(existing);
        return;
    }
    const QString path = port_file_path(ctx_.project_folder(), dev_, port_, false);
    const QString missing = Sprachtext_lesen(1072);
    // The German fallback brings its own leading blank and exclamation marks, while a text from
    // the language file gets both added.
    PromptService::message(this,
                           text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + path + QStringLiteral("\"") +
                               (missing.isEmpty() ? QStringLiteral(" nicht vorhanden !!")
                                                  : QLatin1Char(' ') + missing + QStringLiteral(" !!")),
                           kStudioTitle, QMessageBox::Critical);
}

void BIDI_MainForm::send_selected()
{
    const int i = strip_->send_list()->currentIndex();
    // The position in the list serves as the index into the rows, so it is checked against their
    // number as well; -1 stands for an empty list.
    if (!send_file_ || i < 0 || i >= int(send_file_->rows.size()))
        return;
    const QByteArray line = rs_send_line(send_file_->rows[size_t(i)], send_file_->params, dev_, port_);
    if (line.isEmpty()) {
        PromptService::message(this, text(395, QStringLiteral("Keine RS-Sendedaten vorhanden !")), kStudioTitle,
                               QMessageBox::Critical);
        return;
    }
    // Without a link the line is built and checked but sent nowhere, and no message appears.
    if (ctx_.link)
        ctx_.link->put_line(line);
}

void BIDI_MainForm::toggle_monitor()
{
    if (!ctx_.link)
        return;
    // The new state is not entered here: the indicator changes when the link reports it through
    // monitor_marker. In state Other nothing is sent.
    switch (strip_->monitor()) {
    case BidiTestStrip::Monitor::Off: ctx_.link->put_line(kMonitorOn); break;
    case BidiTestStrip::Monitor::On: ctx_.link->put_line(kMonitorOff); break;
    case BidiTestStrip::Monitor::Other: break;
    }
}

void BIDI_MainForm::toggle_strip()
{
    strip_->set_open(!strip_->is_open());
}

void BIDI_MainForm::RIN_Blink_Timer_tick()
{
    check_mandatory();
    // While the strip is closed, an answer stays in the link. An answer of 4 bytes or fewer also
    // waits for a later tick; one of 5 bytes is fetched.
    if (!strip_->is_open() || !ctx_.link || ctx_.link->Empfang_Antwort().size() <= 4)
        return;
    // Copied before the link is cleared, so the bytes outlive the clearing and the next tick does
    // not show them again.
    const QByteArray answer = ctx_.link->Empfang_Antwort();
    ctx_.link->clear_Empfang_Antwort();
    show_response(answer);
}

void BIDI_MainForm::check_mandatory()
{
    // Blanks alone count as empty. With maker "  " and model "X" the commands are locked and the
    // legend and the maker's star are visible, but the model's star is hidden.
    const bool ok = !trim_blanks(maker_->text()).isEmpty() && !trim_blanks(model_box_->text()).isEmpty();
    for (QAction* a : mandatory_actions_)
        a->setEnabled(ok);
    btn_save_->setEnabled(ok);
    star_category_->setVisible(!ok);
    mandatory_->setVisible(!ok);
    star_maker_->setVisible(trim_blanks(maker_->text()).isEmpty());
    star_model_->setVisible(trim_blanks(model_box_->text()).isEmpty());
}

void BIDI_MainForm::show_response(const QByteArray& answer)
{
    const ResponseBlock block = extract_response(answer, dev_, port_);
    // Any other kind of block leaves the cells as they are, so the last response shown for this
    // port stays readable.
    if (block.kind == ResponseBlock::Shown)
        strip_->show_cells(response_cells(block.bytes));
}

void BIDI_MainForm::teach(int press_column, int release_column)
{
    strip_->teach(press_column, release_column);
}

void BIDI_MainForm::open_picker(int button)
{
    frmHex_Asc_Tabelle picker(this);
    picker.exec();
    const RinField field = picker_field(button);
    const QString result = picker_text_for(field, picker.HEX_TextvonASC_HEX_Tabelle);
    // An empty result, as after cancelling, must not erase what is already in the field.
    if (!result.isEmpty())
        analysis_->set_field(field, result);
}

void BIDI_MainForm::open_manual_entry()
{
    // Created at the first use and then kept, which preserves the typed texts. The signal is
    // connected only at that point; connecting at each opening would run fill_manual several times
    // for one take-over.
    if (!manual_) {
        manual_ = new BIDI_manuellProtocol(this, [this](QWidget* d) { place_manual(d); });
        connect(manual_, &BIDI_manuellProtocol::taken_over, this, [this](const QString& hex) { fill_manual(hex); });
    }
    manual_->exec();
}

void BIDI_MainForm::place_manual(QWidget* dialog)
{
    const QPoint below = strip_->mapToGlobal(QPoint(0, strip_->height()));
    const QRect frame = frameGeometry();
    // Centred on the form, with its top at the lower edge of the strip: a form at x 100 and 720
    // wide puts a 400 wide dialog at x 260.
    dialog->move(frame.x() + (frame.width() - dialog->frameGeometry().width()) / 2, below.y());
}

void BIDI_MainForm::fill_manual(const QString& hex)
{
    strip_->show_cells(manual_cells(hex));
}

void BIDI_MainForm::open_send_file_info()
{
    if (!send_file_)
        return;
    BIDI_RSC_InfoForm info(
        send_name_menu_->title(), send_file_->texts,
        [this](const PortHeaderTexts& t) { set_header_texts(t); }, this);
    // Gives the dialog its final size first, since the position below is calculated from its width
    // and height.
    info.adjustSize();
    const QRect frame = frameGeometry();
    // The dialog's middle lies a quarter of the way down the form: with the form at y 100 and 600
    // high, a 200 high dialog starts at y 150.
    info.move(frame.x() + (frame.width() - info.width()) / 2, frame.y() + frame.height() / 4 - info.height() / 2);
    info.exec();
}

// ---------------------------------------------------------------------------------------------
// Window events.

bool BIDI_MainForm::grid_event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex i = grid_->indexAt(help->pos());
    // The model counts rows from 0, the table from 1.
    const QString tip = i.isValid() ? table_tooltip(i.row() + 1, i.column()) : QString();
    // An empty tip also removes the one still showing for the cell left before.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, grid_->viewport(), grid_->visualRect(i));
    return true;
}

void BIDI_MainForm::focus_entered(QObject* watched)
{
    // Unlike the input lines, which select their text, the info box puts the caret at its end so
    // that typing adds to the text.
    if (watched == info_)
        info_->moveCursor(QTextCursor::End);
}

bool BIDI_MainForm::key_pressed(QObject* watched, QKeyEvent* k)
{
    // Enter leads through the header from maker to info and on to the short description; from
    // there the code below continues into the analysis.
    if (enter_step(watched, k,
                   {{maker_, model_box_}, {model_box_, protocol_}, {protocol_, category_}, {category_, info_},
                    {info_, name_}}))
        return true;
    if (watched == name_ && is_enter(k->key())) {
        analysis_->show_level(1);
        // The focus moves only if level 1 is really on show; Enter counts as handled either way.
        if (analysis_->shown_level() == 1)
            analysis_->field({RinField::FirstCheck, 0})->setFocus();
        return true;
    }
    return false;
}

void BIDI_MainForm::done(int r)
{
    // Accepting and rejecting both end here, so the timer and the monitor are stopped before exec
    // returns to its caller.
    unload();
    QDialog::done(r);
}

void BIDI_MainForm::unload()
{
    if (unloaded_)
        return;
    // Set before the clean-up starts, so that a second call, normally from the destructor after
    // done, sends the monitor command no second time.
    unloaded_ = true;
    if (blink_)
        blink_->stop();
    // Removed here ahead of the other child widgets; the pointer is cleared so that it does not
    // dangle for the rest of the form's life.
    delete manual_;
    manual_ = nullptr;
    if (ctx_.link) {
        ctx_.link->clear_Empfang_Antwort();
        // Whatever the indicator shows: the controller stops its monitor for this editor.
        if (ctx_.link->is_open())
            ctx_.link->put_line(kMonitorOff);
    }
    link_guard_.reset();
}

} // namespace kvl

/*
 * The window around one table of IR codes. It builds menus, header, grid and buttons on the
 * LibraryWindow frame and turns commands into calls on table_, mostly followed by a redisplay of
 * the row concerned. table_ holds the codes, header texts and import kind, model_ presents it to
 * the grid, and selected_ is the row the commands act on. New and Open create a further window and
 * leave this one alone. Loading, saving, importing and deleting run under a BusyCursor whose scope
 * ends before a message can appear.
 */
#include "studio/code_libraries/ui/ir_main.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/ir_row_edit.h"
#include "studio/code_libraries/ui/ir_ccf_pronto.h"
#include "studio/code_libraries/ui/ir_edit.h"
#include "studio/code_libraries/ui/ir_importierung.h"
#include "studio/code_libraries/ui/ir_print.h"
#include "studio/code_libraries/ui/irlern_assistent.h"
#include "studio/core/korvex_state.h"
#include "studio/core/program_options.h"
#include "studio/link/device_link.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kWidthTwips = 10100;
constexpr int kHeightTwips = 8210;
// Each tick toggles the label once, so a full cycle of on and off takes 1000 ms.
constexpr int kBlinkMs = 500;

QString import_kind_text(IrImportKind k)
{
    switch (k) {
    case IrImportKind::Amx: return text(546, QStringLiteral("IRL-Import"));
    case IrImportKind::Crestron: return text(547, QStringLiteral("IR-Import"));
    case IrImportKind::IrTrans: return text(548, QStringLiteral("IRTrans-Import"));
    // No default branch, so a compiler can warn when a kind is added. None ends in the empty
    // string below, which blanks the label.
    case IrImportKind::None: break;
    }
    return QString();
}

// Describes this kind of window to the base class: its tag, a text number with the German default,
// and the LibraryHost members that belong to IR windows. They are passed as member pointers, so
// the base class needs no IR code of its own.
const LibraryWindowKind kIrKind{IR_Main::kTag, 539, "Zum Kavelo Studio-Portal zurück, durch Schließen aller IRC-Fenster",
                                &LibraryHost::set_ir_counter, &LibraryHost::ir_last_window_closed,
                                &LibraryHost::IR_inProjekt_gespeichert};

// Returns nullptr when library_window_allowed() refuses another window. Otherwise the window is
// shown and activated first and the file loaded afterwards. The result of load_file() is not
// passed on: the window is returned even if loading fails. A blank file name gives an empty table.
IR_Main* create_ir_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file)
{
    const int limit = host.st.ir.Prog_max_IRCwindows;
    int open = 0;
    if (!library_window_allowed(host, IR_Main::kTag, limit, ir_window_limit_text(limit), &open)) return nullptr;
    auto* w = new IR_Main(host, dev, port);
    show_library_window(host, w, open, kWidthTwips, kHeightTwips);
    w->activated();
    if (!trim_blanks(file).isEmpty()) w->load_file(trim_blanks(file));
    return w;
}

} // namespace

QString ir_window_limit_text(int limit)
{
    return library_window_limit_text(limit, text(541, QStringLiteral("IRC-Fenster geladen und geöffnet werden !!")));
}

// Differs from IR_Main::open_window() in clearing IR_inProjekt_gespeichert, and that only when a
// window was really created and device or port is not 0.
IR_Main* open_ir_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file)
{
    IR_Main* w = create_ir_window(host, dev, port, file);
    if (w && (dev != 0 || port != 0)) host.IR_inProjekt_gespeichert = false;
    return w;
}

IR_Main::IR_Main(LibraryHost& host, qint16 dev, qint16 port, QWidget* parent)
    : LibraryWindow(host, dev, port, kIrKind, parent), table_(host.st.ir.IRC_Array_Size)
{
    logo_ = ir_print_logo();
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
    IR_Tabelle_initialisieren();
    // Reset after the setup, so a new window does not start out as edited.
    table_.changed = false;
    setWindowTitle(table_.caption);
    // The options string decides whether importing is offered. This only hides the menu entries;
    // import_path() does not check it again.
    const bool imports = ir_import_features_shown(host_.st.ir.IRC_Progr_Optionen);
    line1_->setVisible(imports);
    act_import_menu_->setVisible(imports);
    // Started last, because blink_tick() uses kennung_ and limit_, which must exist by then.
    start_blinking(kBlinkMs, [this] { blink_tick(); });
}

IR_Main::~IR_Main() = default;

// ---- building ----

void IR_Main::build()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    build_menus();
    v->setMenuBar(menubar_);
    build_header({QStringLiteral("Fernbedienung :"), 474, false});

    // Sel / Max / Act / Limit, the import kind and the hidden origin.
    auto* status = new QHBoxLayout;
    kennung_ = new QLabel(this);
    kennung_->setStyleSheet(QStringLiteral("color: rgb(192,0,0); font-weight: bold;"));
    status->addWidget(kennung_);
    // Never shown, but show_header() and write_file() keep its text equal to the table's origin.
    ursprung_ = new QLabel(this);
    ursprung_->hide();
    status->addWidget(ursprung_);
    model_ = new IrTableModel(table_, this);
    build_status_and_grid(v, model_, status);

    build_lower_panel();
    v->addWidget(lower_panel_);
}

void IR_Main::build_menus()
{
    build_file_menu(QStringLiteral("IRC-Dateiverwaltung"), 533);
    // Adds an entry, registers its caption under text number `n` and connects it to a method of
    // this window. A null `slot` leaves the entry unconnected.
    auto add = [this](QMenu* m, const QString& caption, int n, void (IR_Main::*slot)()) {
        QAction* a = m->addAction(caption);
        texts_.remember(a, n);
        if (slot) connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    act_new_ = add(file_menu_, QStringLiteral("Neu"), 11, &IR_Main::cmd_new);
    act_open_ = add(file_menu_, QStringLiteral("Oeffnen"), 12, &IR_Main::cmd_open);
    add_save_entries(file_menu_);
    line1_ = file_menu_->addSeparator();
    import_menu_ = file_menu_->addMenu(QStringLiteral("Importieren ..."));
    texts_.remember(import_menu_, 532);
    act_import_menu_ = import_menu_->menuAction();
    act_import_file_ = add(import_menu_, QStringLiteral("Datei"), 3, &IR_Main::import_from_file);
    act_import_library_ = add(import_menu_, QStringLiteral("Bibliothek"), 203, &IR_Main::import_from_library);
    file_menu_->addSeparator();
    act_print_ = add(file_menu_, QStringLiteral("Drucken"), 889, &IR_Main::cmd_print);
    act_close_ = add(file_menu_, QStringLiteral("Aktives Fenster schliessen"), 365, &IR_Main::close_window);

    build_table_menu(QStringLiteral("IR-Signal senden"), 534);
    act_learn_ = add(table_menu_, QStringLiteral("IR-Signal lernen"), 535, &IR_Main::learn_selected);
    // Learning needs the device link. This is decided once, while the window is built, and the
    // button in the lower panel follows the same rule; learn_selected() tests the link again.
    act_learn_->setEnabled(host_.link != nullptr);
    act_ccf_ = add(table_menu_, QStringLiteral("Phillips-Pronto Eingabe"), 536, &IR_Main::ccf_selected);
}

void IR_Main::build_lower_panel()
{
    lower_panel_ = new QWidget(this);
    auto* h = new QHBoxLayout(lower_panel_);
    h->setContentsMargins(8, 2, 8, 6);
    add_row_buttons(h);
    ccf_ = library_tool_button(lower_panel_, library_glyph_icon(QStringLiteral("℗")), QStringLiteral("Phillips-Pronto Eingabe"), 536,
                               texts_);
    connect(ccf_, &QToolButton::clicked, this, &IR_Main::ccf_selected);
    ccf_->installEventFilter(this);
    h->addWidget(ccf_);
    h->addSpacing(12);
    add_send_button(h, QStringLiteral("IR-Signal senden"), 534);
    learn_ = add_panel_button(h, QStringLiteral("IR-Signal lernen"), 535);
    learn_->setEnabled(host_.link != nullptr);
    connect(learn_, &QPushButton::clicked, this, &IR_Main::learn_selected);
    h->addStretch();
    add_save_and_close_buttons(h);
}

// Fills everything that needs the finished grid: headings, column widths, the status numbers and
// the first selection. It requires build() to have run.
void IR_Main::IR_Tabelle_initialisieren()
{
    // All headings take two lines; the short ones begin with a line break, so that their text sits
    // on the lower line.
    model_->set_headings({QStringLiteral("\n") + text(342, QStringLiteral("Nr:")),
                          QStringLiteral("\n") + text(329, QStringLiteral("Funktions-Name:")),
                          text(537, QStringLiteral("Multi-IRC")) + QStringLiteral("\n") + text(538, QStringLiteral("Index/Menge")),
                          text(374, QStringLiteral("Betriebsstunden")) + QStringLiteral("\n") +
                              text(375, QStringLiteral("-Zeiterfassung")),
                          text(376, QStringLiteral("Folgekommando-")) + QStringLiteral("\n") +
                              text(377, QStringLiteral("Verzögerung in 1/10 Sek."))});
    // The columns share the window's width less 620 twips: 10100 - 620 = 9480.
    set_library_column_widths(grid_, kWidthTwips - 620);
    limit_->setText(QString::number(table_.array_size()));
    max_->setText(QString::number(model_->rowCount()));
    act_->setText(QString::number(table_.counter));
    select_row(1);
    grid_->scrollToTop();
}

void IR_Main::show_header()
{
    LibraryWindow::show_header();
    // The kind None gives an empty text, so the label of an earlier import disappears.
    kennung_->setText(import_kind_text(table_.import_kind));
    ursprung_->setText(table_.origin);
}

// ---- table ----

void IR_Main::IR_Tabelle_anzeigen(int r)
{
    redisplay(r);
}

// Loads straight into table_; only the `dropped` value or the error goes on to after_load(). The
// lambda confines the BusyCursor to the loading, so the normal cursor is back before the outcome
// is handled.
bool IR_Main::load_file(const QString& path)
{
    const Result<IrcFileContent> res = [&] {
        BusyCursor busy;
        return table_.load(path);
    }();
    return after_load(res ? Result<int>(res->dropped) : Failure{res.error()}, path, kIrcTag, table_.array_size());
}

// ---- commands ----

void IR_Main::open_window(const QString& file)
{
    // Calls create_ir_window() and not open_ir_window(), so IR_inProjekt_gespeichert stays
    // untouched. The new window takes over this one's device and port.
    create_ir_window(host_, dev_, port_, file);
}

void IR_Main::cmd_new()
{
    open_window(QString());
}

void IR_Main::cmd_open()
{
    const QString path = PromptService::open_file(this, text(540, QStringLiteral("Brasko Infrarot-Datei laden")),
                                                  host_.st.Prog_Pfad.IRC,
                                                  QStringLiteral("Kavelo Treiber          *.IRC|*.IRC|Kavelo Projektdatei   *.OUT|*.OUT"));
    // A blank path has to stop here, because open_window() would take it as the wish for an empty
    // window.
    if (trim_blanks(path).isEmpty()) return;
    open_window(path);
}

bool IR_Main::write_file(const QString& path)
{
    const Result<int> res = [&] {
        BusyCursor busy;
        return table_.save(path);
    }();
    if (!after_write(res, path)) return false;
    // Reached only after a successful save: the import mark goes from the display and the origin
    // is read again from the table. After a failure both labels stay as they are.
    kennung_->setText(QString());
    ursprung_->setText(table_.origin);
    return true;
}

QString IR_Main::library_folder() const
{
    return host_.st.Prog_Pfad.IRC;
}

// Supplies what the base class needs for saving. The texts are put together on each call; the
// first two titles are handed over as a text number with its default, the others already looked
// up.
LibraryFileTexts IR_Main::file_texts() const
{
    LibraryFileTexts t;
    t.extension = QStringLiteral(".irc");
    t.name_limit = 99999;
    t.files.library_title = {550, QStringLiteral("IRC-Bibliothek speichern")};
    t.files.overwrite_title = {551, QStringLiteral("IR-Code Daten speichern")};
    t.files.save_as_title = text(554, QStringLiteral("IR-Code Datei speichern"));
    t.files.save_as_filter = QStringLiteral("BRASKO         *.IRC|*.irc");
    t.files.save_as_suffix = QStringLiteral("IRC");
    t.changed_title = text(543, QStringLiteral("IR-Code Daten geändert"));
    t.save_format_question = text(542, QStringLiteral("Sollen diese Daten im IRC-Format gespeichert werden ?"));
    return t;
}

void IR_Main::cmd_print()
{
    if (!run_print_setup(host_.st.Druck_Einst, this)) return;
    // Works off pending events, such as the repaint where the setup dialog stood, before printing
    // starts.
    QCoreApplication::processEvents();
    IR_IRCDaten_drucken(host_.st.Druck_Einst, port_, table_, logo_, this);
}

void IR_Main::send_selected()
{
    const int r = selected_;
    // Tested before the link, so the message about missing data appears whether or not a device is
    // connected.
    if (!table_.in_table(r) || table_.row(r).empty()) {
        PromptService::message(this, text(544, QStringLiteral("Keine IR-Sendedaten vorhanden !")), kStudioTitle,
                               QMessageBox::Critical);
        return;
    }
    if (host_.link) host_.link->put_ir_packet(table_.row(r).payload(), dev_, port_);
}

void IR_Main::edit_selected()
{
    // The row number is taken once, so the row that filled the dialog is also the one written
    // back.
    const int r = selected_;
    if (!table_.in_table(r) || table_.row(r).empty()) return;
    const IrCarrierLimits limits{host_.st.ir.IRTrans_none_Frequenz, host_.st.ir.IRTrans_min_Frequenz, host_.st.ir.IRTrans_max_Frequenz};
    IR_Edit dlg(limits, table_.caption, this);
    dlg.fill(r, table_.row(r));
    if (dlg.exec() != QDialog::Accepted) return;
    // The row changes only here, after acceptance, and with the same limits that the dialog used;
    // cancelling leaves the table alone.
    ir_edit_write_back(table_.row(r), dlg.values(), limits);
    IR_Tabelle_anzeigen(r);
}

// Enters a Pronto code into the selected row. Unlike editing and sending, this also works on an
// empty row, so it can create a new code.
void IR_Main::ccf_selected()
{
    const int r = selected_;
    if (!table_.in_table(r)) return;
    IR_CCF_Pronto dlg(r, ir_cell_text(table_.row(r), 1), host_.st.ir.CCF_Continuous_Repeating, host_.st.ir.IRTrans_max_Frequenz, this);
    dlg.exec();
    // Decided by this value and not by the result of exec(): it is the row number once a code was
    // accepted and 0 otherwise.
    if (dlg.IR_CCF_Ergebnis() <= 0) return;
    table_.set_ccf_row(r, dlg.result().code.Funktions_Name, dlg.result().packet);
    IR_Tabelle_anzeigen(r);
}

void IR_Main::copy_selected()
{
    // The copied row is kept in the host and not in the window, so it can be pasted into another
    // IR window of the same host.
    host_.IR_Zeilenablage = table_.copy(selected_);
}

// Copies first, since the row may be gone afterwards. If the user declines the deletion, the cut
// has acted as a copy.
void IR_Main::cut_selected()
{
    copy_selected();
    delete_selected();
}

void IR_Main::paste_selected()
{
    const int r = selected_;
    if (!table_.in_table(r)) return;
    table_.paste(r, host_.IR_Zeilenablage);
    IR_Tabelle_anzeigen(r);
}

// Asks before deleting. The number in the question comes from the table, because delete_set() may
// cover more than the selected row. Without a value there is nothing to ask, and the method ends
// before the beep.
void IR_Main::delete_selected()
{
    const int r = selected_;
    const auto m = table_.delete_question(r);
    if (!m) return;
    beep();
    const auto answer = PromptService::ask(
        this, number_format(*m) + QLatin1Char(' ') + text(552, QStringLiteral("Tabellenzeile(n) wirklich löschen ?")), kStudioTitle);
    if (answer != QMessageBox::Yes) return;
    {
        BusyCursor busy;
        table_.delete_set(r);
    }
    IR_Tabelle_anzeigen(r);
}

// after_move() receives the table's answer together with the row the entry would move to: from row
// 5 that is 4 here and 6 in move_down().
void IR_Main::move_up()
{
    after_move(table_.move_up(selected_), selected_ - 1);
}

void IR_Main::move_down()
{
    after_move(table_.move_down(selected_), selected_ + 1);
}

// Puts learned codes into the table from the selected row on. take_learned() answers with the row
// to show, or 0 when they do not fit: three codes from row 99 in a table ending at row 100, for
// example. The message then names count, start row and last row.
bool IR_Main::take_learned_codes(const std::vector<Port_Zeile>& rows)
{
    const int r = selected_;
    const int target = table_.take_learned(r, rows);
    if (target == 0) {
        PromptService::message(this,
                               QStringLiteral("%1 gelernte Codes passen ab Zeile %2 nicht mehr in die Tabelle (letzte Zeile %3) !")
                                   .arg(rows.size())
                                   .arg(r)
                                   .arg(table_.array_size()),
                               kStudioTitle, QMessageBox::Critical);
        return false;
    }
    IR_Tabelle_anzeigen(target);
    return true;
}

void IR_Main::learn_selected()
{
    if (!host_.link) return;
    const int r = selected_;
    const QString name = table_.in_table(r) ? ir_cell_text(table_.row(r), 1) : QString();
    std::vector<Port_Zeile> learned;
    {
        IRlern_Assistent wizard(host_.st, *host_.link, r, name, dev_, port_, this);
        wizard.exec();
        // The rows are copied out inside the block, because the wizard and its sequencer are gone
        // after it. They count only when the link reports a status of 100.
        if (host_.link->IR_Lernstatus() == 100) learned = wizard.sequencer().learned_rows();
    }
    // Reset after every run, so a later one does not find the old 100.
    host_.link->set_IR_Lernstatus(0);
    if (!learned.empty()) take_learned_codes(learned);
}

void IR_Main::import_from_file()
{
    const QString path = PromptService::open_file(
        this, text(553, QStringLiteral("Infrarot-Datei importieren")), host_.st.Prog_Pfad.IRC,
        QStringLiteral("IRL-Dateien           *.IRL|*.IRL|IR-Dateien             *.IR|*.IR"));
    if (trim_blanks(path).isEmpty()) return;
    import_path(path);
}

void IR_Main::import_from_library()
{
    QString path;
    {
        // The browser's result code is not needed: unless OK was pressed with a file selected, the
        // path is empty and the import ends below. The dialog is destroyed before the import
        // begins.
        IR_Importierung browser(host_.st.Prog_Pfad.AMX_IRL, host_.st.Prog_Pfad.CRESTRON_IR, host_.st.ir.IRC_Progr_Optionen,
                                this);
        browser.exec();
        path = browser.IR_Importdatei();
    }
    if (trim_blanks(path).isEmpty()) return;
    import_path(path);
}

// Reads the file into `imp` first and touches the table only after both checks have passed. It
// then takes over codes and header texts, marks the import kind and refreshes the display. Codes
// left out on the way are reported at the end, but the import still counts as done and returns
// true. A path of kind None returns false without a message.
bool IR_Main::import_path(const QString& path)
{
    const QString p = trim_blanks(path);
    const IrImportKind kind = ir_import_kind(p);
    if (kind == IrImportKind::None) return false;
    IrImport imp;
    {
        BusyCursor busy;
        imp = ir_import_file(p, host_.st);
    }
    // A file that is not what its name says leaves the window as it was.
    if (imp.not_crestron) {
        PromptService::message(this, text(475, QStringLiteral("Import ist keine Crestron IR-Datei !")), kStudioTitle,
                               QMessageBox::Critical);
        return false;
    }
    if (imp.failed()) {
        QString why = ir_import_error_text(imp.IR_Import_Fehler);
        // The position is added only when there is one, that is when it is above 0.
        if (imp.error_position > 0) why += QStringLiteral(" (Byte %1)").arg(imp.error_position);
        PromptService::message(this,
                               text(484, QStringLiteral("Datenfehler")) + QStringLiteral(": ") +
                                   QString::number(imp.IR_Import_Fehler) + QLatin1Char(' ') + why,
                               kStudioTitle, QMessageBox::Critical);
        return false;
    }
    IrTable::ImportTakeOver taken;
    // For IrTrans neither codes nor header texts nor caption are taken over; only the kind is
    // marked below.
    if (kind != IrImportKind::IrTrans) {
        BusyCursor busy;
        taken = table_.IR_Importdaten_uebernehmen(imp.codes, host_.st.ir.IRTrans_max_Frequenz);
        table_.header = imp.texts;
        table_.caption = p;
    }
    table_.mark_import(kind);
    // Has to follow the header texts and mark_import(), because it displays both.
    show_header();
    if (kind != IrImportKind::IrTrans) {
        // An import can change the whole table, so the model is reloaded before the first row is
        // shown.
        model_->reload();
        IR_Tabelle_anzeigen(1);
    }
    if (taken.frequency_skipped)
        PromptService::message(this,
                               text(549, QStringLiteral("IR-Trägerfrequenz größer")) + QLatin1Char(' ') +
                                   number_format(host_.st.ir.IRTrans_max_Frequenz) + QStringLiteral(" KHz"),
                               kStudioTitle, QMessageBox::Critical);
    // Codes can be left out at two stages, while reading the file and while entering the table.
    // The message gives the sum: 2 and 3 are reported as 5.
    if (const int left = imp.left_out + taken.left_out; left > 0)
        PromptService::message(this,
                               QStringLiteral("%1 IR-Code(s) nicht übernommen: kein Platz mehr in der Import- oder "
                                              "Fenstertabelle, kein vollständiges Timingpaar oder nicht darstellbar !")
                                   .arg(left),
                               kStudioTitle, QMessageBox::Warning);
    return true;
}

// Besides toggling the import label, each tick refreshes the save state and the limit, so changes
// to the table show up without a call from the place that made them. Without an import kind the
// label is empty and its blinking cannot be seen.
void IR_Main::blink_tick()
{
    kennung_->setVisible(!kennung_->isVisible());
    update_save_state();
    limit_->setText(QString::number(table_.array_size()));
    blink_limit_label(limit_, limit_bold_);
}

} // namespace kvl

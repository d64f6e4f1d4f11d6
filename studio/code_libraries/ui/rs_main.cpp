/*
 * Runs the RS code window: a table of named rows with data bytes, plus a header and four interface
 * parameters, that can be edited, imported, exported, saved, printed and sent. Both open_rs_window
 * and the menu commands reach create_rs_window, which checks the window limit, shows the window
 * and hands a given path to take_file. Rows and parameters live in table_; a change goes there
 * first and is then shown through model_, show_header, show_params or RS_Tabelle_anzeigen. Row
 * commands start from selected_, while the row clipboard, print settings and device link are
 * reached through the host.
 */
#include "studio/code_libraries/ui/rs_main.h"

#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/code_libraries/ui/library_print.h"
#include "studio/code_libraries/ui/rs_edit.h"
#include "studio/core/korvex_state.h"
#include "studio/link/device_link.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kWidthTwips = 10000;
constexpr int kHeightTwips = 8210;
constexpr int kBlinkMs = 500;

const QString kCrLf = QStringLiteral("\r\n");
const QString kTextFilter = QStringLiteral("Textdatei          *.TXT|*.TXT|Excel CSV        *.CSV|*.CSV");

// Ties the shared window base to the RS members of the host: the last three entries are member
// pointers, so the base needs no RS names of its own.
const LibraryWindowKind kRsKind{RS_Main::kTag, 379, "Zum Kavelo Studio-Portal zurück, durch Schließen aller RSC-Fenster",
                                &LibraryHost::set_rs_counter, &LibraryHost::rs_last_window_closed,
                                &LibraryHost::RS_inProjekt_gespeichert};

// Returns null when the window limit refuses another window, so callers must test the result. The
// file is taken last, after the window has been handed to show_library_window, because messages
// about reading use the window as their parent.
RS_Main* create_rs_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file, int max_rows)
{
    const int limit = host.st.rs.Prog_max_RSCwindows;
    int open = 0;
    if (!library_window_allowed(host, RS_Main::kTag, limit, rs_window_limit_text(limit), &open)) return nullptr;
    auto* w = new RS_Main(host, dev, port, max_rows);
    show_library_window(host, w, open, kWidthTwips, kHeightTwips);
    w->activated();
    if (!trim_blanks(file).isEmpty()) w->take_file(trim_blanks(file));
    return w;
}

// Compares the last three characters of the trimmed path, ignoring case: "list.csv" gives "CSV"
// and is imported, "list.rsc" gives "RSC" and goes to load_file.
bool is_text_file(const QString& path)
{
    const QString kind = trim_blanks(path).toUpper().right(3);
    return kind == QLatin1String("TXT") || kind == QLatin1String("CSV");
}

} // namespace

QString rs_window_limit_text(int limit)
{
    // A blank more than the IR window's before the number (which brings its own).
    return library_window_limit_text(limit, text(387, QStringLiteral("RSC-Fenster geladen und geöffnet werden !!")), true);
}

// Differs from create_rs_window in marking the RS data as not stored in the project, and does so
// when a window was really created and the device or port is not 0. Device 2 with port 0 clears
// the flag, 0 with 0 leaves it alone.
RS_Main* open_rs_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file, int max_rows)
{
    RS_Main* w = create_rs_window(host, dev, port, file, max_rows);
    if (w && (dev != 0 || port != 0)) host.RS_inProjekt_gespeichert = false;
    return w;
}

// build() has to run first: the later steps write to the labels, lists, model and grid that it
// creates.
RS_Main::RS_Main(LibraryHost& host, qint16 dev, qint16 port, int max_rows, QWidget* parent)
    : LibraryWindow(host, dev, port, kRsKind, parent), table_(max_rows, host.st.rs.RSC_Array_Size, host.st.rs.RSC_Prog_Tabplus)
{
    logo_ = library_print_logo(QStringLiteral("RS"), 120);
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
    RS_Tabelle_initialisieren();
    show_params();
    // A new window starts with nothing to save, whatever the set-up above left in the flag.
    table_.changed = false;
    setWindowTitle(table_.caption);
    start_blinking(kBlinkMs, [this] { blink_tick(); });
}

RS_Main::~RS_Main() = default;

// ---- building ----

void RS_Main::build()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    // The menus come before setMenuBar because they provide menubar_; likewise model_ must exist
    // before the grid is built on it.
    build_menus();
    v->setMenuBar(menubar_);
    build_header({QStringLiteral("Protokoll :"), 354, true});
    v->addWidget(build_parameters());
    model_ = new RsTableModel(table_, this);
    build_status_and_grid(v, model_);
    build_lower_panel();
    v->addWidget(lower_panel_);
}

void RS_Main::build_menus()
{
    // Comes before the first add(), which appends to file_menu_.
    build_file_menu(QStringLiteral("RSC-Dateiverwaltung"), 361);
    // Commands that report a result (the export) ignore it here.
    auto add = [this](const QString& caption, int n, auto slot) {
        QAction* a = file_menu_->addAction(caption);
        texts_.remember(a, n);
        // The slot is captured by value, since the parameters of add are gone by the time the
        // action fires.
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    act_new_ = add(QStringLiteral("Neu"), 11, &RS_Main::cmd_new);
    act_open_ = add(QStringLiteral("Oeffnen"), 12, &RS_Main::cmd_open);
    add_save_entries(file_menu_);
    file_menu_->addSeparator();
    act_export_ = add(QStringLiteral("Export"), 1094, &RS_Main::cmd_export);
    act_import_ = add(QStringLiteral("Import"), 1093, &RS_Main::cmd_import);
    file_menu_->addSeparator();
    act_print_ = add(QStringLiteral("Drucken"), 889, &RS_Main::cmd_print);
    act_close_ = add(QStringLiteral("Aktives Fenster schliessen"), 365, &RS_Main::close_window);
    build_table_menu(QStringLiteral("RS-Code senden"), 360);
}

QGroupBox* RS_Main::build_parameters()
{
    auto* frame = new QGroupBox(QStringLiteral("Schnittstellen-Parameter"), this);
    texts_.remember(frame, 319);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(8, 4, 8, 4);
    v->setSpacing(2);
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    // `box` is a reference to the member pointer, so each call below also fills baud_, data_,
    // parity_ or stop_. The connected handler captures only `which`, by value, because it outlives
    // this call.
    auto list = [this, frame, h](QComboBox*& box, const QString& caption, const QStringList& entries, RsTable::Param which) {
        h->addWidget(new QLabel(caption, frame));
        box = new QComboBox(frame);
        box->addItems(entries);
        h->addWidget(box);
        h->addSpacing(10);
        // Only the user's choice: the reader's settings come through show_params.
        connect(box, &QComboBox::activated, this, [this, which](int i) {
            // The table decides what is stored; show_params then sets all four lists from it, so
            // they show what the table holds and not merely what was clicked.
            table_.choose(which, i);
            show_params();
        });
    };
    list(baud_, QStringLiteral("Baud ="), rs_baud_entries(), RsTable::Param::Baud);
    list(data_, QStringLiteral("Data ="), rs_data_entries(), RsTable::Param::Data);
    list(parity_, QStringLiteral("Parity ="), rs_parity_entries(), RsTable::Param::Parity);
    list(stop_, QStringLiteral("Stop ="), rs_stop_entries(), RsTable::Param::Stop);
    h->addStretch();
    // The note has a line of its own under the lists: the window is never narrower than it.
    auto* note = new QLabel(QStringLiteral("(bei TCP/IP Verbindungen sind diese Parameter wirkungslos)"), frame);
    texts_.remember(note, 359);
    v->addWidget(note);
    // With Maximum the frame may not grow beyond its size hint, so spare window height goes to
    // other widgets.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return frame;
}

void RS_Main::build_lower_panel()
{
    lower_panel_ = new QWidget(this);
    auto* h = new QHBoxLayout(lower_panel_);
    h->setContentsMargins(8, 2, 8, 6);
    add_row_buttons(h);
    h->addSpacing(12);
    add_send_button(h, QStringLiteral("RS-Code senden"), 360);
    // The stretch takes the spare width and pushes the save and close buttons to the right edge.
    h->addStretch();
    add_save_and_close_buttons(h);
}

// Headings have two lines. Those with one line of text start with a line break, which puts them on
// the lower line beside the others. Their order must match the model's columns.
void RS_Main::RS_Tabelle_initialisieren()
{
    model_->set_headings({QStringLiteral("\n") + text(342, QStringLiteral("Nr:")),
                          QStringLiteral("\n") + text(329, QStringLiteral("Funktions-Name:")),
                          text(373, QStringLiteral("Gruppierung")) + QStringLiteral("\n") + text(378, QStringLiteral("Gruppe/Nr.")),
                          text(374, QStringLiteral("Betriebsstunden")) + QStringLiteral("\n") +
                              text(375, QStringLiteral("-Zeiterfassung")),
                          text(376, QStringLiteral("Folgekommando-")) + QStringLiteral("\n") +
                              text(377, QStringLiteral("Verzögerung in 1/10 Sek."))});
    // The columns get 10000 - 620 = 9380 twips, less than the window's full width.
    set_library_column_widths(grid_, kWidthTwips - 620);
    max_->setText(QStringLiteral("0"));
    act_->setText(QString::number(table_.counter));
    grid_->scrollToTop();
}

// ---- header and parameters ----

void RS_Main::show_header()
{
    LibraryWindow::show_header();
    show_params();
}

// The parameters are positions in the lists, not values such as a baud rate, so the order of the
// rs_..._entries() texts must agree with what the table stores.
void RS_Main::show_params()
{
    const RsParameter& p = table_.params();
    const std::pair<QComboBox*, int> lists[4] = {{baud_, p.baud}, {data_, p.data}, {parity_, p.parity}, {stop_, p.stop}};
    for (const auto& [box, i] : lists) {
        // Keeps the boxes silent while they are set from the table. The user's choice arrives by
        // activated, which setCurrentIndex does not send, so choose() is not called from here.
        const QSignalBlocker block(box);
        box->setCurrentIndex(i);
    }
}

// ---- table ----

void RS_Main::row_selected(int r)
{
    LibraryWindow::row_selected(r);
    // The row's bytes as text and as hex, blanks at both ends removed.
    QByteArray d = table_.in_table(r) ? QByteArray(table_.row(r).Daten.data(), Port_Zeile::kDataWidth) : QByteArray();
    while (d.startsWith(' ')) d.remove(0, 1);
    while (d.endsWith(' ')) d.chop(1);
    grid_->setToolTip(QStringLiteral("ASCII=") + from_cp1252(d) + QStringLiteral(" / HEX=") + Ascii_to_HexString(d));
}

void RS_Main::RS_Tabelle_anzeigen(int s)
{
    redisplay(s);
}

// The ending alone picks the reader: TXT and CSV are imported as text, any other path is loaded as
// a library file.
void RS_Main::take_file(const QString& path)
{
    if (is_text_file(path)) import_file(path);
    else load_file(path);
}

bool RS_Main::load_file(const QString& path)
{
    // The lambda limits the busy cursor to the reading; it is gone before after_load handles the
    // outcome.
    const Result<RscFileContent> res = [&] {
        BusyCursor busy;
        return table_.load(path);
    }();
    // after_load expects a plain count, so a success is reduced to the number of dropped rows and
    // a failure passes on its error.
    return after_load(res ? Result<int>(res->dropped) : Failure{res.error()}, path, kRscTag, table_.last_row());
}

// Replaces the table even when reading fails, so false means the window now holds an empty table,
// not the former one. Rows left out bring a warning but still count as success.
bool RS_Main::import_file(const QString& path)
{
    RscImport res;
    // Gives take_import one empty row if the file cannot be read; a successful read overwrites the
    // whole of res.
    res.rows.emplace_back();
    // Starts as a failure so that it can be declared outside the block and still be tested after
    // the busy cursor has gone.
    Result<RscImport> read = Failure{};
    {
        BusyCursor busy;
        read = RS_RSCDatei_importieren(path, table_.max_entries());
        // An unreadable file empties the table as a file without rows does.
        if (read) res = std::move(*read);
        // Only the rows are moved out of res; its counters are still needed for the warning below.
        table_.take_import(res.texts, std::move(res.rows), res.header_found);
    }
    // The model has to learn the new rows before the first one is displayed.
    model_->reload();
    show_header();
    RS_Tabelle_anzeigen(1);
    const QString file = text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"");
    if (!read) {
        PromptService::message(this, with_reason(file + kCrLf + QStringLiteral("konnte nicht gelesen werden."), read),
                               kStudioTitle, QMessageBox::Critical);
        return false;
    }
    if (res.dropped() > 0) {
        QStringList why;
        // Reasons with a count of zero are left out: 2 rows without hex and 1 without a name give
        // "2 ohne Hex-Daten, 1 ohne Funktions-Namen".
        auto reason = [&why](int n, const QString& t) {
            if (n > 0) why << QStringLiteral("%1 %2").arg(n).arg(t);
        };
        reason(res.without_hex, QStringLiteral("ohne Hex-Daten"));
        reason(res.without_name, QStringLiteral("ohne Funktions-Namen"));
        reason(res.past_limit, QStringLiteral("über dem Zeilen-Limit von %1").arg(table_.max_entries()));
        // One data byte takes two hex digits, hence twice the data width.
        reason(res.too_long, QStringLiteral("mit mehr als %1 Hex-Stellen").arg(2 * Port_Zeile::kDataWidth));
        PromptService::message(this,
                               file + kCrLf + kCrLf + QStringLiteral("%1 Zeile(n) wurden nicht übernommen: ").arg(res.dropped()) +
                                   why.join(QStringLiteral(", ")) + QLatin1Char('.'),
                               kStudioTitle, QMessageBox::Warning);
    }
    return true;
}

// ---- commands ----

void RS_Main::open_window(const QString& file)
{
    create_rs_window(host_, dev_, port_, file, table_.max_entries());
}

void RS_Main::cmd_new()
{
    // With an empty path create_rs_window skips take_file and the table stays as constructed.
    open_window(QString());
}

void RS_Main::cmd_open()
{
    const QString path =
        PromptService::open_file(this, text(212, QStringLiteral("Brasko RS Code-Datei wählen")), host_.st.Prog_Pfad.RSC,
                                 QStringLiteral("Kavelo Treiber          *.RSC|*.RSC|Kavelo Projektdatei   *.OUT|*.OUT"));
    // A blank path means that no file was chosen.
    if (trim_blanks(path).isEmpty()) return;
    open_window(path);
}

void RS_Main::cmd_import()
{
    const QString path = PromptService::open_file(this, QStringLiteral(" Import"), host_.st.Prog_Pfad.RSC, kTextFilter);
    if (trim_blanks(path).isEmpty()) return;
    // The import itself is chosen in take_file by the ending; a path that ends in neither TXT nor
    // CSV would be loaded as a library file.
    open_window(path);
}

// Returns true only after the file was written. Unlike write_file it does not pass through
// after_write, as an export is not a save of the library.
bool RS_Main::cmd_export()
{
    const QString path =
        PromptService::save_file(this, QStringLiteral(" RS-Code Export "), host_.st.Prog_Pfad.RSC, kTextFilter, QStringLiteral("TXT"));
    if (trim_blanks(path).isEmpty()) return false;
    // Checked before writing: a path for which no separator is known ends the command with a
    // message and no file.
    if (rsc_export_separator(path).isEmpty()) {
        PromptService::message(this, QStringLiteral("Export Error"), kStudioTitle, QMessageBox::NoIcon);
        return false;
    }
    const Result<int> res = [&] {
        BusyCursor busy;
        return RS_RSCDatei_exportieren(path, table_.header, table_.rows());
    }();
    if (!res) {
        show_write_failure(this, path, res.error());
        return false;
    }
    return true;
}

// Both outcomes go to after_write, once the busy cursor has gone.
bool RS_Main::write_file(const QString& path)
{
    const Result<int> res = [&] {
        BusyCursor busy;
        return table_.save(path);
    }();
    return after_write(res, path);
}

QString RS_Main::library_folder() const
{
    return host_.st.Prog_Pfad.RSC;
}

// Gives the shared save code its RS wording. Extension, filter and suffix name the same ending and
// must be changed together.
LibraryFileTexts RS_Main::file_texts() const
{
    LibraryFileTexts t;
    t.extension = QStringLiteral(".rsc");
    t.name_limit = 999999;
    t.files.library_title = {393, QStringLiteral("RSC-Bibliothek speichern")};
    t.files.overwrite_title = {394, QStringLiteral("RS-Code Daten speichern")};
    t.files.save_as_title = QStringLiteral(" RS-Code Datei speichern unter... ");
    t.files.save_as_filter = QStringLiteral("Kavelo RSC           *.RSC|*.RSC");
    t.files.save_as_suffix = QStringLiteral("RSC");
    t.changed_title = text(385, QStringLiteral("RS-Code Daten geändert"));
    t.save_format_question = text(380, QStringLiteral("Sollen diese Daten im RSC-Format gespeichert werden ?"));
    return t;
}

void RS_Main::cmd_print()
{
    if (!run_print_setup(host_.st.Druck_Einst, this)) return;
    // Lets pending events run, such as repainting where the closed dialog stood, before printing
    // starts.
    QCoreApplication::processEvents();
    print_library_table(host_.st.Druck_Einst, table_, LibraryPrint{QStringLiteral("Kavelo RSC"), port_, logo_, 15, true, rs_cell_text},
                        this);
}

// Sends the selected row, or reports that it has no bytes to send. Without a link the call ends
// quietly.
void RS_Main::send_selected()
{
    const QByteArray bytes = table_.send_bytes(selected_);
    if (bytes.isEmpty()) {
        PromptService::message(this, text(395, QStringLiteral("Keine RS-Sendedaten vorhanden !")), kStudioTitle, QMessageBox::Critical);
        return;
    }
    const RsParameter& p = table_.params();
    // Baud, data, parity and stop travel as list positions, the same numbers show_params selects,
    // so the receiver has to translate them.
    if (host_.link) host_.link->put_rs_code(bytes, Sende_Ziel{dev_, port_, p.baud, p.data, p.parity, p.stop});
}

// Keeps the row number in s, so that dialog, write-back and the extension question all refer to
// the same row.
void RS_Main::edit_selected()
{
    const int s = selected_;
    if (!table_.in_table(s)) return;
    {
        RS_Edit dlg(table_.caption, this);
        dlg.fill(sel_->text(), table_.row(s));
        if (dlg.exec() == QDialog::Accepted) {
            // Writes into the table's own row; on cancel the row is not touched.
            rs_edit_write_back(table_.row(s), dlg.values());
            RS_Tabelle_anzeigen(s);
        }
    }
    // Stands outside the accepted branch, so the question can also follow a cancelled dialog.
    if (!table_.offers_extension(s)) return;
    beep();
    const auto a =
        PromptService::ask(this, text(398, QStringLiteral("Letzte Tabellenzeile wird genutzt; autom. Tabelle erweitern ?")), kStudioTitle);
    if (a == QMessageBox::Yes) extend_table();
}

// Does nothing when no rows were added. Otherwise the model is reloaded first, since the selection
// and the row count shown in max_ rely on its new size.
void RS_Main::extend_table()
{
    const int added = table_.RS_Tabelle_erweitern(table_.extension_step());
    if (added <= 0) return;
    model_->reload();
    select_row(selected_);
    max_->setText(QString::number(model_->rowCount()));
}

void RS_Main::copy_selected()
{
    // A copy that yields nothing leaves the clipboard as it was. The clipboard belongs to the
    // host, so a row can be pasted in another RS window of the same host.
    if (auto row = table_.copy(selected_)) host_.RS_Zeilenablage = row;
}

// Copies before asking: if the user declines the deletion, the row stays in the table and is on
// the clipboard as well.
void RS_Main::cut_selected()
{
    copy_selected();
    delete_selected();
}

void RS_Main::paste_selected()
{
    // The row is redisplayed only if paste reports success.
    if (table_.paste(selected_, host_.RS_Zeilenablage)) RS_Tabelle_anzeigen(selected_);
}

void RS_Main::delete_selected()
{
    // Fixed before the question, so the row named in the message is the row deleted.
    const int s = selected_;
    if (!table_.in_table(s)) return;
    beep();
    const auto a = PromptService::ask(this,
                                      QLatin1Char(' ') + text(399, QStringLiteral("Tabellenzeile")) + QLatin1Char(' ') +
                                          number_format(s) + QLatin1Char(' ') + text(400, QStringLiteral("wirklich löschen ?")),
                                      kStudioTitle);
    if (a != QMessageBox::Yes) return;
    table_.delete_row(s);
    RS_Tabelle_anzeigen(s);
}

// Hands after_move both the outcome and the target row: from row 5 that is row 4, and row 6 in
// move_down.
void RS_Main::move_up()
{
    after_move(table_.move_up(selected_), selected_ - 1);
}

void RS_Main::move_down()
{
    after_move(table_.move_down(selected_), selected_ + 1);
}

// ---- window events ----

void RS_Main::blink_tick()
{
    update_save_state();
    // Zero or less is shown as "no", in steady black. The style is set again here so that no blink
    // state remains on the label.
    if (table_.max_entries() <= 0) {
        limit_->setText(QStringLiteral("no"));
        limit_->setStyleSheet(QStringLiteral("color: black; font-weight: normal;"));
        return;
    }
    limit_->setText(QString::number(table_.max_entries()));
    // limit_bold_ carries the blink phase from one tick to the next.
    blink_limit_label(limit_, limit_bold_);
}

} // namespace kvl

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

#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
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

int rs_window_count()
{
    return Form_Tag_Anzahl(QString::fromLatin1(RS_Main::kTag));
}

RS_Main* create_rs_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file, int max_rows)
{
    const int limit = host.st.Prog_max_RSCwindows;
    const int open = rs_window_count();
    if (open >= limit) {
        PromptService::message(host.mdi, rs_window_limit_text(limit), QString(), QMessageBox::Critical);
        return nullptr;
    }
    auto* w = new RS_Main(host, dev, port, max_rows);
    show_library_window(host, w, open, kWidthTwips, kHeightTwips);
    w->activated();
    if (!trim_blanks(file).isEmpty()) w->take_file(trim_blanks(file));
    return w;
}

bool is_text_file(const QString& path)
{
    const QString kind = trim_blanks(path).toUpper().right(3);
    return kind == QLatin1String("TXT") || kind == QLatin1String("CSV");
}

} // namespace

QString rs_window_limit_text(int limit)
{
    return library_window_limit_text(limit, text(387, QStringLiteral("RSC-Fenster geladen und geöffnet werden !!")));
}

RS_Main* open_rs_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file, int max_rows)
{
    RS_Main* w = create_rs_window(host, dev, port, file, max_rows);
    if (w && (dev != 0 || port != 0)) host.RS_inProjekt_gespeichert = false;
    return w;
}

RS_Main::RS_Main(LibraryHost& host, qint16 dev, qint16 port, int max_rows, QWidget* parent)
    : QWidget(parent), host_(host), dev_(dev), port_(port),
      table_(max_rows, host.st.RSC_Array_Size, host.st.RSC_Prog_Tabplus)
{
    setProperty("Tag", QString::fromLatin1(kTag));
    setAttribute(Qt::WA_DeleteOnClose);
    logo_ = library_print_logo(QStringLiteral("RS"));
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
    RS_Tabelle_initialisieren();
    show_params();
    table_.changed = false;
    setWindowTitle(table_.caption);
    blink_tick();
    blink_->start();
    if (host_.mdi)
        connect(host_.mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
            if (s && s == sub_window()) activated();
        });
}

RS_Main::~RS_Main() = default;

// ---- building ----

void RS_Main::build()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    build_menus();
    v->setMenuBar(menubar_);
    header_ = new LibraryHeaderFrame({QStringLiteral("Protokoll :"), 354, true}, texts_, this);
    connect(header_, &LibraryHeaderFrame::changed, this, &RS_Main::header_changed);
    v->addWidget(header_);
    v->addWidget(build_parameters());
    v->addLayout(library_status_row(this, status_));

    grid_ = new QTableView(this);
    model_ = new RsTableModel(table_, this);
    grid_->setModel(model_);
    configure_library_grid(grid_);
    grid_->installEventFilter(this);
    v->addWidget(grid_, 1);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                status_.max->setText(QString::number(model_->rowCount()));
                if (current.isValid()) row_selected(LibraryTableModel::table_row(current));
            });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) { row_selected(LibraryTableModel::table_row(i)); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { edit_selected(); });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { table_menu_->popup(grid_->viewport()->mapToGlobal(p)); });

    build_lower_panel();
    v->addWidget(lower_panel_);

    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    connect(blink_, &QTimer::timeout, this, &RS_Main::blink_tick);
}

void RS_Main::build_menus()
{
    menubar_ = new QMenuBar(this);
    file_menu_ = menubar_->addMenu(QStringLiteral("RSC-Dateiverwaltung"));
    texts_.remember(file_menu_, 361);
    // Commands that report a result (saves, export) ignore it here.
    auto add = [this](QMenu* m, const QString& caption, int n, auto slot) {
        QAction* a = m->addAction(caption);
        texts_.remember(a, n);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    act_new_ = add(file_menu_, QStringLiteral("Neu"), 11, &RS_Main::cmd_new);
    act_open_ = add(file_menu_, QStringLiteral("Oeffnen"), 12, &RS_Main::cmd_open);
    save_menu_ = file_menu_->addMenu(QStringLiteral("Speichern"));
    texts_.remember(save_menu_, 13);
    act_save_menu_ = save_menu_->menuAction();
    act_in_file_ = add(save_menu_, QStringLiteral("in Datei"), 362, &RS_Main::save_in_file);
    act_in_project_ = add(save_menu_, QStringLiteral("in Projekt"), 363, &RS_Main::save_in_project);
    act_save_as_ = add(file_menu_, QStringLiteral("Speichern unter ..."), 364, &RS_Main::save_as);
    file_menu_->addSeparator();
    act_export_ = add(file_menu_, QStringLiteral("Export"), 1094, &RS_Main::cmd_export);
    act_import_ = add(file_menu_, QStringLiteral("Import"), 1093, &RS_Main::cmd_import);
    file_menu_->addSeparator();
    act_print_ = add(file_menu_, QStringLiteral("Drucken"), 889, &RS_Main::cmd_print);
    act_close_ = add(file_menu_, QStringLiteral("Aktives Fenster schliessen"), 365, &RS_Main::close_window);

    save_popup_ = new QMenu(this);
    add(save_popup_, QStringLiteral("in Datei"), 362, &RS_Main::save_in_file);
    act_in_project2_ = add(save_popup_, QStringLiteral("in Projekt"), 363, &RS_Main::save_in_project);
    add(save_popup_, QStringLiteral("Speichern unter ..."), 364, &RS_Main::save_as);

    table_menu_ = new QMenu(QStringLiteral("Bearbeiten"), this);
    add(table_menu_, QStringLiteral("Eigenschaften"), 372, &RS_Main::edit_selected);
    table_menu_->addSeparator();
    add(table_menu_, QStringLiteral("Ausschneiden       Strg+X"), 366, &RS_Main::cut_selected);
    add(table_menu_, QStringLiteral("Kopieren               Strg+C"), 367, &RS_Main::copy_selected);
    add(table_menu_, QStringLiteral("Einfügen               Strg+V"), 368, &RS_Main::paste_selected);
    add(table_menu_, QStringLiteral("Löschen                Entf"), 369, &RS_Main::delete_selected);
    table_menu_->addSeparator();
    add(table_menu_, QStringLiteral("ab Tabellenzeile nach oben"), 370, &RS_Main::move_up);
    add(table_menu_, QStringLiteral("ab Tabellenzeile nach unten"), 371, &RS_Main::move_down);
    table_menu_->addSeparator();
    act_send_ = add(table_menu_, QStringLiteral("RS-Code senden"), 360, &RS_Main::send_selected);
}

QGroupBox* RS_Main::build_parameters()
{
    auto* frame = new QGroupBox(QStringLiteral("Schnittstellen-Parameter"), this);
    texts_.remember(frame, 319);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(8, 4, 8, 4);
    auto list = [this, frame, h](QComboBox*& box, const QString& caption, const QStringList& entries, RsTable::Param which) {
        h->addWidget(new QLabel(caption, frame));
        box = new QComboBox(frame);
        box->addItems(entries);
        h->addWidget(box);
        h->addSpacing(10);
        // Only the user's choice: the reader's settings come through show_params.
        connect(box, &QComboBox::activated, this, [this, which](int i) { param_chosen(which, i); });
    };
    list(baud_, QStringLiteral("Baud ="), rs_baud_entries(), RsTable::Param::Baud);
    list(data_, QStringLiteral("Data ="), rs_data_entries(), RsTable::Param::Data);
    list(parity_, QStringLiteral("Parity ="), rs_parity_entries(), RsTable::Param::Parity);
    list(stop_, QStringLiteral("Stop ="), rs_stop_entries(), RsTable::Param::Stop);
    auto* note = new QLabel(QStringLiteral("(bei TCP/IP Verbindungen sind diese Parameter wirkungslos)"), frame);
    texts_.remember(note, 359);
    h->addWidget(note);
    h->addStretch();
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return frame;
}

void RS_Main::build_lower_panel()
{
    lower_panel_ = new QWidget(this);
    auto* h = new QHBoxLayout(lower_panel_);
    h->setContentsMargins(8, 2, 8, 6);
    auto tool = [this, h](QToolButton*& b, const QIcon& icon, const QString& tip, int n, void (RS_Main::*slot)()) {
        b = library_tool_button(lower_panel_, icon, tip, n, texts_);
        connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
        b->installEventFilter(this);
        h->addWidget(b);
    };
    tool(up_, library_glyph_icon(QStringLiteral("▲")), QStringLiteral("ab Tabellenzeile nach oben"), 370, &RS_Main::move_up);
    tool(down_, library_glyph_icon(QStringLiteral("▼")), QStringLiteral("ab Tabellenzeile nach unten"), 371, &RS_Main::move_down);
    h->addSpacing(8);
    tool(copy_, library_sheet_icon(false), QStringLiteral("Kopieren"), 367, &RS_Main::copy_selected);
    tool(paste_, library_sheet_icon(true), QStringLiteral("Einfügen"), 368, &RS_Main::paste_selected);
    tool(delete_, library_glyph_icon(QStringLiteral("✕")), QStringLiteral("Löschen"), 369, &RS_Main::delete_selected);
    tool(edit_, library_glyph_icon(QStringLiteral("✎")), QStringLiteral("Eigenschaften"), 372, &RS_Main::edit_selected);
    h->addSpacing(12);
    auto push = [this, h](QPushButton*& b, const QString& caption, int n) {
        b = new QPushButton(caption, lower_panel_);
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width());
        texts_.remember(b, n);
        b->installEventFilter(this);
        h->addWidget(b);
    };
    push(send_, QStringLiteral("RS-Code senden"), 360);
    h->addStretch();
    push(save_, QStringLiteral(" Speichern"), 13);
    push(close_, QStringLiteral("Schliessen"), 14);
    connect(send_, &QPushButton::clicked, this, &RS_Main::send_selected);
    connect(save_, &QPushButton::clicked, this, [this] {
        const QSize s = save_popup_->sizeHint();
        save_popup_->popup(QCursor::pos() - QPoint(s.width() / 2, s.height() / 2));
    });
    connect(close_, &QPushButton::clicked, this, &RS_Main::close_window);
}

void RS_Main::RS_Tabelle_initialisieren()
{
    model_->set_headings({QStringLiteral("\n") + text(342, QStringLiteral("Nr:")),
                          QStringLiteral("\n") + text(329, QStringLiteral("Funktions-Name:")),
                          text(373, QStringLiteral("Gruppierung")) + QStringLiteral("\n") + text(378, QStringLiteral("Gruppe/Nr.")),
                          text(374, QStringLiteral("Betriebsstunden")) + QStringLiteral("\n") +
                              text(375, QStringLiteral("-Zeiterfassung")),
                          text(376, QStringLiteral("Folgekommando-")) + QStringLiteral("\n") +
                              text(377, QStringLiteral("Verzögerung in 1/10 Sek."))});
    set_library_column_widths(grid_, kWidthTwips - 620);
    status_.max->setText(QStringLiteral("0"));
    status_.act->setText(QString::number(table_.counter));
    grid_->scrollToTop();
}

// ---- header and parameters ----

void RS_Main::header_changed()
{
    table_.header = header_->texts();
    table_.changed = true;
    update_save_state();
}

void RS_Main::show_header()
{
    header_->show_texts(table_.header);
    setWindowTitle(table_.caption);
}

void RS_Main::param_chosen(RsTable::Param which, int position)
{
    table_.choose(which, position);
    show_params();
}

void RS_Main::show_params()
{
    const RsParameter& p = table_.params();
    const std::pair<QComboBox*, int> lists[4] = {{baud_, p.baud}, {data_, p.data}, {parity_, p.parity}, {stop_, p.stop}};
    for (const auto& [box, i] : lists) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(i);
    }
}

// ---- table ----

void RS_Main::row_selected(int r)
{
    selected_ = r;
    status_.sel->setText(QString::number(r));
    // The row's bytes as text and as hex, blanks at both ends removed.
    QByteArray d = table_.in_table(r) ? QByteArray(table_.row(r).Daten.data(), Port_Zeile::kDataWidth) : QByteArray();
    while (d.startsWith(' ')) d.remove(0, 1);
    while (d.endsWith(' ')) d.chop(1);
    grid_->setToolTip(QStringLiteral("ASCII=") + from_cp1252(d) + QStringLiteral(" / HEX=") + Ascii_to_HexString(d));
}

void RS_Main::select_row(int r)
{
    if (r < 1 || r > model_->rowCount()) return;
    const QModelIndex i = model_->index_of(r, 1);
    grid_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(i);
    row_selected(r);
}

void RS_Main::RS_Tabelle_anzeigen(int s)
{
    BusyCursor busy;
    model_->refresh();
    select_row(s);
    status_.act->setText(QString::number(table_.counter));
    update_save_state();
}

void RS_Main::take_file(const QString& path)
{
    if (is_text_file(path)) import_file(path);
    else load_file(path);
}

bool RS_Main::load_file(const QString& path)
{
    RscFileLoad res;
    {
        BusyCursor busy;
        res = table_.load(path);
    }
    if (!res.ok) {
        PromptService::message(this, port_file_bad_text(path, kRscTag), QString(), QMessageBox::Critical);
        return false;
    }
    model_->reload();
    show_header();
    show_params();
    RS_Tabelle_anzeigen(1);
    table_.changed = false;
    show_rows_not_loaded(this, path, res.dropped, table_.last_row());
    return true;
}

bool RS_Main::import_file(const QString& path)
{
    RscImport res;
    {
        BusyCursor busy;
        res = RS_RSCDatei_importieren(path, table_.max_entries());
        table_.take_import(res.texts, std::move(res.rows), res.header_found);
    }
    model_->reload();
    show_header();
    RS_Tabelle_anzeigen(1);
    const QString file = text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"");
    if (!res.opened) {
        PromptService::message(this, file + kCrLf + QStringLiteral("konnte nicht gelesen werden."), QString(),
                               QMessageBox::Critical);
        return false;
    }
    if (res.dropped() > 0) {
        QStringList why;
        auto reason = [&why](int n, const QString& t) {
            if (n > 0) why << QStringLiteral("%1 %2").arg(n).arg(t);
        };
        reason(res.without_hex, QStringLiteral("ohne Hex-Daten"));
        reason(res.without_name, QStringLiteral("ohne Funktions-Namen"));
        reason(res.past_limit, QStringLiteral("über dem Zeilen-Limit von %1").arg(table_.max_entries()));
        reason(res.too_long, QStringLiteral("mit mehr als %1 Hex-Stellen").arg(2 * Port_Zeile::kDataWidth));
        PromptService::message(this,
                               file + kCrLf + kCrLf + QStringLiteral("%1 Zeile(n) wurden nicht übernommen: ").arg(res.dropped()) +
                                   why.join(QStringLiteral(", ")) + QLatin1Char('.'),
                               QString(), QMessageBox::Warning);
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
    open_window(QString());
}

void RS_Main::cmd_open()
{
    const QString path =
        PromptService::open_file(this, text(212, QStringLiteral("Brasko RS Code-Datei wählen")), host_.st.Prog_Pfad.RSC,
                                 QStringLiteral("Kavelo Treiber          *.RSC|*.RSC|Kavelo Projektdatei   *.OUT|*.OUT"));
    if (trim_blanks(path).isEmpty()) return;
    open_window(path);
}

void RS_Main::cmd_import()
{
    const QString path = PromptService::open_file(this, QStringLiteral(" Import"), host_.st.Prog_Pfad.RSC, kTextFilter);
    if (trim_blanks(path).isEmpty()) return;
    open_window(path);
}

bool RS_Main::cmd_export()
{
    const QString path =
        PromptService::save_file(this, QStringLiteral(" RS-Code Export "), host_.st.Prog_Pfad.RSC, kTextFilter, QStringLiteral("TXT"));
    if (trim_blanks(path).isEmpty()) return false;
    RscExport res;
    {
        BusyCursor busy;
        res = RS_RSCDatei_exportieren(path, table_.header, table_.rows());
    }
    if (res.bad_extension) {
        PromptService::message(this, QStringLiteral("Export Error"), QString(), QMessageBox::NoIcon);
        return false;
    }
    if (!res.ok) {
        show_write_failure(this, path, res.reason);
        return false;
    }
    return true;
}

bool RS_Main::write_file(const QString& path)
{
    PortFileWrite res;
    {
        BusyCursor busy;
        res = table_.save(path);
    }
    if (!res.ok) {
        show_write_failure(this, path, res.reason);
        return false;
    }
    setWindowTitle(table_.caption);
    return true;
}

LibraryFileCommands RS_Main::file_commands()
{
    LibraryFileTexts t;
    t.extension = QStringLiteral(".rsc");
    t.name_limit = 999999;
    t.auto_title = text(393, QStringLiteral("RSC-Bibliothek speichern"));
    t.overwrite_title = text(394, QStringLiteral("RS-Code Daten speichern"));
    t.save_as_title = QStringLiteral(" RS-Code Datei speichern unter... ");
    t.save_as_filter = QStringLiteral("Kavelo RSC           *.RSC|*.RSC");
    t.save_as_suffix = QStringLiteral("RSC");
    t.changed_title = text(385, QStringLiteral("RS-Code Daten geändert"));
    t.save_format_question = text(380, QStringLiteral("Sollen diese Daten im RSC-Format gespeichert werden ?"));
    return LibraryFileCommands(this, table_, t, [this](const QString& path) { return write_file(path); });
}

bool RS_Main::save_in_project()
{
    if (dev_ == 0 && port_ == 0) return false;
    if (!write_file(project_port_file(host_.st.project_folder(), dev_, port_))) return false;
    host_.RS_inProjekt_gespeichert = true;
    return true;
}

bool RS_Main::save_in_file()
{
    return file_commands().save_in_file(host_.st.Prog_Pfad.RSC);
}

bool RS_Main::save_as()
{
    return file_commands().save_as(host_.st.Prog_Pfad.RSC);
}

void RS_Main::cmd_print()
{
    if (!run_print_setup(host_.st.Druck_Einst, this)) return;
    QCoreApplication::processEvents();
    print_library_table(host_.st.Druck_Einst, table_, LibraryPrint{QStringLiteral("Kavelo RSC"), port_, logo_, rs_cell_text, true},
                        this);
}

void RS_Main::send_selected()
{
    const QByteArray bytes = table_.send_bytes(selected_);
    if (bytes.isEmpty()) {
        PromptService::message(this, text(395, QStringLiteral("Keine RS-Sendedaten vorhanden !")), QString(), QMessageBox::Critical);
        return;
    }
    const RsParameter& p = table_.params();
    if (host_.link) host_.link->put_rs_code(bytes, Sende_Ziel{dev_, port_, p.baud, p.data, p.parity, p.stop});
}

void RS_Main::edit_selected()
{
    const int s = selected_;
    if (!table_.in_table(s)) return;
    {
        RS_Edit dlg(table_.caption, this);
        dlg.fill(status_.sel->text(), table_.row(s));
        if (dlg.exec() == QDialog::Accepted) {
            rs_edit_write_back(table_.row(s), dlg.values());
            RS_Tabelle_anzeigen(s);
        }
    }
    if (!table_.offers_extension(s)) return;
    beep();
    const auto a =
        PromptService::ask(this, text(398, QStringLiteral("Letzte Tabellenzeile wird genutzt; autom. Tabelle erweitern ?")), QString());
    if (a == QMessageBox::Yes) extend_table();
}

void RS_Main::extend_table()
{
    const int added = table_.RS_Tabelle_erweitern(table_.extension_step());
    if (added <= 0) return;
    model_->reload();
    select_row(selected_);
    status_.max->setText(QString::number(model_->rowCount()));
}

void RS_Main::copy_selected()
{
    if (auto row = table_.copy(selected_)) host_.RS_Zeilenablage = row;
}

void RS_Main::cut_selected()
{
    copy_selected();
    delete_selected();
}

void RS_Main::paste_selected()
{
    if (table_.paste(selected_, host_.RS_Zeilenablage)) RS_Tabelle_anzeigen(selected_);
}

void RS_Main::delete_selected()
{
    const int s = selected_;
    if (!table_.in_table(s)) return;
    beep();
    const auto a = PromptService::ask(this,
                                      QLatin1Char(' ') + text(399, QStringLiteral("Tabellenzeile")) + QLatin1Char(' ') +
                                          number_format(s) + QLatin1Char(' ') + text(400, QStringLiteral("wirklich löschen ?")),
                                      QString());
    if (a != QMessageBox::Yes) return;
    table_.delete_row(s);
    RS_Tabelle_anzeigen(s);
}

void RS_Main::move_up()
{
    const int s = selected_;
    RsTable::Move m;
    {
        BusyCursor busy;
        m = table_.move_up(s);
    }
    if (m == RsTable::Move::Refused)
        PromptService::message(this, text(397, QStringLiteral("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)")),
                               QString(), QMessageBox::Critical);
    else if (m == RsTable::Move::Moved) RS_Tabelle_anzeigen(s - 1);
}

void RS_Main::move_down()
{
    const int s = selected_;
    RsTable::Move m;
    {
        BusyCursor busy;
        m = table_.move_down(s);
    }
    if (m == RsTable::Move::Refused)
        PromptService::message(this, text(397, QStringLiteral("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)")),
                               QString(), QMessageBox::Critical);
    else if (m == RsTable::Move::Moved) RS_Tabelle_anzeigen(s + 1);
}

QMdiSubWindow* RS_Main::sub_window() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void RS_Main::close_window()
{
    if (QMdiSubWindow* s = sub_window()) s->close();
    else close();
}

// ---- window events ----

void RS_Main::activated()
{
    if (host_.set_rs_counter) host_.set_rs_counter(QString::number(rs_window_count()));
    if (host_.set_info_label)
        host_.set_info_label(text(379, QStringLiteral("Zum Kavelo Studio-Portal zurück, durch Schließen aller RSC-Fenster")));
    const bool project = dev_ != 0 || port_ != 0;
    act_in_project_->setEnabled(project);
    act_in_project2_->setEnabled(project);
    send_->setVisible(project);
}

void RS_Main::blink_tick()
{
    update_save_state();
    if (table_.max_entries() <= 0) {
        status_.limit->setText(QStringLiteral("no"));
        status_.limit->setStyleSheet(QStringLiteral("color: black; font-weight: normal;"));
        return;
    }
    status_.limit->setText(QString::number(table_.max_entries()));
    blink_limit_label(status_.limit, limit_bold_);
}

void RS_Main::update_save_state()
{
    const bool can = table_.can_save();
    act_save_menu_->setEnabled(can);
    act_save_as_->setEnabled(can);
    save_->setEnabled(can);
    header_->show_save_state(can);
}

void RS_Main::closeEvent(QCloseEvent* e)
{
    if (!file_commands().close_questions(port_, host_.st.Prog_Pfad.RSC)) {
        e->ignore();
        return;
    }
    e->accept();
    blink_->stop();
    // A closed window no longer counts as an open RS window.
    setProperty("Tag", QString());
    if (rs_window_count() == 0) {
        if (host_.set_rs_counter) host_.set_rs_counter(QStringLiteral("0"));
        if (host_.set_info_label) host_.set_info_label(QStringLiteral(" "));
        if (host_.rs_last_window_closed) host_.rs_last_window_closed(host_.RS_inProjekt_gespeichert);
    }
}

void RS_Main::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Narrower windows keep the last column widths.
    if (pixels_to_twips(width()) - 620 > 8300) set_library_column_widths(grid_, pixels_to_twips(grid_->width()));
}

bool RS_Main::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        const bool taken = library_grid_key(static_cast<QKeyEvent*>(e),
                                            {[this] { cut_selected(); }, [this] { copy_selected(); }, [this] { paste_selected(); },
                                             [this] { delete_selected(); }, [this] {
                                                 if (send_->isVisible()) send_selected(); }});
        grid_->setFocus();
        return taken;
    }
    focus_panel_button(watched, e, lower_panel_);
    return QWidget::eventFilter(watched, e);
}

void RS_Main::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl

#include "studio/code_libraries/ui/ir_main.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/code_libraries/ir_row_edit.h"
#include "studio/code_libraries/ui/ir_ccf_pronto.h"
#include "studio/code_libraries/ui/ir_edit.h"
#include "studio/code_libraries/ui/ir_print.h"
#include "studio/core/korvex_state.h"
#include "studio/core/program_options.h"
#include "studio/link/device_link.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kWidthTwips = 10100;
constexpr int kHeightTwips = 8210;
constexpr int kBlinkMs = 500;

QString import_kind_text(IrImportKind k)
{
    switch (k) {
    case IrImportKind::Amx: return text(546, QStringLiteral("IRL-Import"));
    case IrImportKind::Crestron: return text(547, QStringLiteral("IR-Import"));
    case IrImportKind::IrTrans: return text(548, QStringLiteral("IRTrans-Import"));
    case IrImportKind::None: break;
    }
    return QString();
}

// The number of open IR windows (closing windows give up their tag).
int ir_window_count()
{
    return Form_Tag_Anzahl(QString::fromLatin1(IR_Main::kTag));
}

IR_Main* create_ir_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file)
{
    const int limit = host.st.Prog_max_IRCwindows;
    const int open = ir_window_count();
    if (open >= limit) {
        PromptService::message(host.mdi, ir_window_limit_text(limit), QString(), QMessageBox::Critical);
        return nullptr;
    }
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

IR_Main* open_ir_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file)
{
    IR_Main* w = create_ir_window(host, dev, port, file);
    if (w && (dev != 0 || port != 0)) host.IR_inProjekt_gespeichert = false;
    return w;
}

IR_Main::IR_Main(LibraryHost& host, qint16 dev, qint16 port, QWidget* parent)
    : QWidget(parent), host_(host), dev_(dev), port_(port), table_(host.st.IRC_Array_Size)
{
    setProperty("Tag", QString::fromLatin1(kTag));
    setAttribute(Qt::WA_DeleteOnClose);
    logo_ = ir_print_logo();
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
    IR_Tabelle_initialisieren();
    table_.changed = false;
    setWindowTitle(table_.caption);
    const bool imports = ir_import_features_shown(host_.st.IRC_Progr_Optionen);
    line1_->setVisible(imports);
    act_import_menu_->setVisible(imports);
    update_stars();
    blink_tick();
    blink_->start();
    if (host_.mdi)
        connect(host_.mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
            if (s && s == sub_window()) activated();
        });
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
    build_header();

    // Sel / Max / Act / Limit.
    LibraryStatusLabels status_labels;
    auto* status = library_status_row(this, status_labels);
    sel_ = status_labels.sel;
    max_ = status_labels.max;
    act_ = status_labels.act;
    limit_ = status_labels.limit;
    kennung_ = new QLabel(this);
    kennung_->setStyleSheet(QStringLiteral("color: rgb(192,0,0); font-weight: bold;"));
    status->addWidget(kennung_);
    ursprung_ = new QLabel(this);
    ursprung_->hide();
    status->addWidget(ursprung_);
    v->addLayout(status);

    grid_ = new QTableView(this);
    model_ = new IrTableModel(table_, this);
    grid_->setModel(model_);
    configure_library_grid(grid_);
    grid_->installEventFilter(this);
    v->addWidget(grid_, 1);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                max_->setText(QString::number(model_->rowCount()));
                if (!current.isValid()) return;
                selected_ = IrTableModel::table_row(current);
                sel_->setText(QString::number(selected_));
            });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        selected_ = IrTableModel::table_row(i);
        sel_->setText(QString::number(selected_));
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { edit_selected(); });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { table_menu_->popup(grid_->viewport()->mapToGlobal(p)); });

    build_lower_panel();
    v->addWidget(lower_panel_);

    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    connect(blink_, &QTimer::timeout, this, &IR_Main::blink_tick);
}

void IR_Main::build_menus()
{
    menubar_ = new QMenuBar(this);
    file_menu_ = menubar_->addMenu(QStringLiteral("IRC-Dateiverwaltung"));
    texts_.remember(file_menu_, 533);
    auto add = [this](QMenu* m, const QString& caption, int n, void (IR_Main::*slot)()) {
        QAction* a = m->addAction(caption);
        texts_.remember(a, n);
        if (slot) connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    // Save commands report their result; the menus ignore it.
    auto add_save = [this](QMenu* m, const QString& caption, int n, bool (IR_Main::*slot)()) {
        QAction* a = m->addAction(caption);
        texts_.remember(a, n);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    act_new_ = add(file_menu_, QStringLiteral("Neu"), 11, &IR_Main::cmd_new);
    act_open_ = add(file_menu_, QStringLiteral("Oeffnen"), 12, &IR_Main::cmd_open);
    save_menu_ = file_menu_->addMenu(QStringLiteral("Speichern"));
    texts_.remember(save_menu_, 13);
    act_save_menu_ = save_menu_->menuAction();
    act_in_file_ = add_save(save_menu_, QStringLiteral("in Datei"), 362, &IR_Main::save_in_file);
    act_in_project_ = add_save(save_menu_, QStringLiteral("in Projekt"), 363, &IR_Main::save_in_project);
    act_save_as_ = add_save(file_menu_, QStringLiteral("Speichern unter ..."), 364, &IR_Main::save_as);
    line1_ = file_menu_->addSeparator();
    import_menu_ = file_menu_->addMenu(QStringLiteral("Importieren ..."));
    texts_.remember(import_menu_, 532);
    act_import_menu_ = import_menu_->menuAction();
    // Wired by the import commands; until then they stay disabled.
    act_import_file_ = add(import_menu_, QStringLiteral("Datei"), 3, nullptr);
    act_import_library_ = add(import_menu_, QStringLiteral("Bibliothek"), 203, nullptr);
    act_import_file_->setEnabled(false);
    act_import_library_->setEnabled(false);
    file_menu_->addSeparator();
    act_print_ = add(file_menu_, QStringLiteral("Drucken"), 889, &IR_Main::cmd_print);
    act_close_ = add(file_menu_, QStringLiteral("Aktives Fenster schliessen"), 365, &IR_Main::close_window);

    save_popup_ = new QMenu(this);
    act_in_file2_ = add_save(save_popup_, QStringLiteral("in Datei"), 362, &IR_Main::save_in_file);
    act_in_project2_ = add_save(save_popup_, QStringLiteral("in Projekt"), 363, &IR_Main::save_in_project);
    act_save_as2_ = add_save(save_popup_, QStringLiteral("Speichern unter ..."), 364, &IR_Main::save_as);

    table_menu_ = new QMenu(this);
    act_props_ = add(table_menu_, QStringLiteral("Eigenschaften"), 372, &IR_Main::edit_selected);
    table_menu_->addSeparator();
    act_cut_ = add(table_menu_, QStringLiteral("Ausschneiden       Strg+X"), 366, &IR_Main::cut_selected);
    act_copy_ = add(table_menu_, QStringLiteral("Kopieren               Strg+C"), 367, &IR_Main::copy_selected);
    act_paste_ = add(table_menu_, QStringLiteral("Einfügen               Strg+V"), 368, &IR_Main::paste_selected);
    act_delete_ = add(table_menu_, QStringLiteral("Löschen                Entf"), 369, &IR_Main::delete_selected);
    table_menu_->addSeparator();
    act_up_ = add(table_menu_, QStringLiteral("ab Tabellenzeile nach oben"), 370, &IR_Main::move_up);
    act_down_ = add(table_menu_, QStringLiteral("ab Tabellenzeile nach unten"), 371, &IR_Main::move_down);
    table_menu_->addSeparator();
    act_send_ = add(table_menu_, QStringLiteral("IR-Signal senden"), 534, &IR_Main::send_selected);
    act_learn_ = add(table_menu_, QStringLiteral("IR-Signal lernen"), 535, nullptr);
    act_learn_->setEnabled(false); // wired by the learning wizard
    act_ccf_ = add(table_menu_, QStringLiteral("Phillips-Pronto Eingabe"), 536, &IR_Main::ccf_selected);
}

void IR_Main::build_header()
{
    header_ = new LibraryHeaderFrame({QStringLiteral("Fernbedienung :"), 474, false}, texts_, this);
    layout()->addWidget(header_);
    hersteller_ = header_->maker();
    fernbedienung_ = header_->third();
    modell_ = header_->model();
    kategorie_ = header_->category();
    infotext_ = header_->info();
    connect(header_, &LibraryHeaderFrame::changed, this, &IR_Main::header_changed);
}

void IR_Main::build_lower_panel()
{
    lower_panel_ = new QWidget(this);
    auto* h = new QHBoxLayout(lower_panel_);
    h->setContentsMargins(8, 2, 8, 6);
    auto tool = [this](QToolButton*& b, const QIcon& icon, const QString& tip, int n, void (IR_Main::*slot)()) {
        b = library_tool_button(lower_panel_, icon, tip, n, texts_);
        connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
        b->installEventFilter(this);
        return b;
    };
    h->addWidget(tool(up_, library_glyph_icon(QStringLiteral("▲")), QStringLiteral("ab Tabellenzeile nach oben"), 370, &IR_Main::move_up));
    h->addWidget(tool(down_, library_glyph_icon(QStringLiteral("▼")), QStringLiteral("ab Tabellenzeile nach unten"), 371, &IR_Main::move_down));
    h->addSpacing(8);
    h->addWidget(tool(copy_, library_sheet_icon(false), QStringLiteral("Kopieren"), 367, &IR_Main::copy_selected));
    h->addWidget(tool(paste_, library_sheet_icon(true), QStringLiteral("Einfügen"), 368, &IR_Main::paste_selected));
    h->addWidget(tool(delete_, library_glyph_icon(QStringLiteral("✕")), QStringLiteral("Löschen"), 369, &IR_Main::delete_selected));
    h->addWidget(tool(edit_, library_glyph_icon(QStringLiteral("✎")), QStringLiteral("Eigenschaften"), 372, &IR_Main::edit_selected));
    h->addWidget(tool(ccf_, library_glyph_icon(QStringLiteral("℗")), QStringLiteral("Phillips-Pronto Eingabe"), 536, &IR_Main::ccf_selected));
    h->addSpacing(12);
    auto push = [this, h](QPushButton*& b, const QString& caption, int n) {
        b = new QPushButton(caption, lower_panel_);
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width());
        texts_.remember(b, n);
        b->installEventFilter(this);
        h->addWidget(b);
        return b;
    };
    push(send_, QStringLiteral("IR-Signal senden"), 534);
    push(learn_, QStringLiteral("IR-Signal lernen"), 535);
    learn_->setEnabled(false); // wired by the learning wizard
    h->addStretch();
    push(save_, QStringLiteral(" Speichern"), 13);
    push(close_, QStringLiteral("Schliessen"), 14);
    connect(send_, &QPushButton::clicked, this, &IR_Main::send_selected);
    connect(save_, &QPushButton::clicked, this, [this] {
        const QSize s = save_popup_->sizeHint();
        save_popup_->popup(QCursor::pos() - QPoint(s.width() / 2, s.height() / 2));
    });
    connect(close_, &QPushButton::clicked, this, &IR_Main::close_window);
}

void IR_Main::IR_Tabelle_initialisieren()
{
    model_->set_headings({QStringLiteral("\n") + text(342, QStringLiteral("Nr:")),
                          QStringLiteral("\n") + text(329, QStringLiteral("Funktions-Name:")),
                          text(537, QStringLiteral("Multi-IRC")) + QStringLiteral("\n") + text(538, QStringLiteral("Index/Menge")),
                          text(374, QStringLiteral("Betriebsstunden")) + QStringLiteral("\n") +
                              text(375, QStringLiteral("-Zeiterfassung")),
                          text(376, QStringLiteral("Folgekommando-")) + QStringLiteral("\n") +
                              text(377, QStringLiteral("Verzögerung in 1/10 Sek."))});
    set_column_widths(kWidthTwips - 620);
    limit_->setText(QString::number(table_.array_size()));
    max_->setText(QString::number(model_->rowCount()));
    act_->setText(QString::number(table_.counter));
    select_row(1);
    grid_->scrollToTop();
}

void IR_Main::set_column_widths(double table_twips)
{
    set_library_column_widths(grid_, table_twips);
}

// ---- header ----

void IR_Main::header_changed()
{
    table_.header = header_->texts();
    table_.changed = true;
    update_save_state();
}

void IR_Main::update_stars()
{
    header_->update_stars();
}

void IR_Main::show_header()
{
    header_->show_texts(table_.header);
    kennung_->setText(import_kind_text(table_.import_kind));
    ursprung_->setText(table_.origin);
    setWindowTitle(table_.caption);
}

// ---- table ----

void IR_Main::select_row(int r)
{
    if (!table_.in_table(r)) return;
    const QModelIndex i = model_->index_of(r, 1);
    grid_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(i);
    selected_ = r;
    sel_->setText(QString::number(r));
}

void IR_Main::IR_Tabelle_anzeigen(int r)
{
    BusyCursor busy;
    model_->refresh();
    select_row(r);
    act_->setText(QString::number(table_.counter));
    update_save_state();
}

bool IR_Main::load_file(const QString& path)
{
    IrcFileLoad res;
    {
        BusyCursor busy;
        res = table_.load(path);
    }
    if (!res.ok) {
        PromptService::message(this, port_file_bad_text(path, kIrcTag), QString(), QMessageBox::Critical);
        return false;
    }
    model_->reload();
    show_header();
    IR_Tabelle_anzeigen(1);
    table_.changed = false;
    show_rows_not_loaded(this, path, res.dropped, table_.array_size());
    return true;
}

// ---- commands ----

void IR_Main::open_window(const QString& file)
{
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
    if (trim_blanks(path).isEmpty()) return;
    open_window(path);
}

bool IR_Main::write_file(const QString& path)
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
    kennung_->setText(QString());
    ursprung_->setText(table_.origin);
    setWindowTitle(table_.caption);
    return true;
}

bool IR_Main::save_in_project()
{
    if (dev_ == 0 && port_ == 0) return false;
    if (!write_file(project_port_file(host_.st.project_folder(), dev_, port_))) return false;
    host_.IR_inProjekt_gespeichert = true;
    return true;
}

LibraryFileCommands IR_Main::file_commands()
{
    LibraryFileTexts t;
    t.extension = QStringLiteral(".irc");
    t.name_limit = 99999;
    t.auto_title = text(550, QStringLiteral("IRC-Bibliothek speichern"));
    t.overwrite_title = text(551, QStringLiteral("IR-Code Daten speichern"));
    t.save_as_title = text(554, QStringLiteral("IR-Code Datei speichern"));
    t.save_as_filter = QStringLiteral("BRASKO         *.IRC|*.irc");
    t.save_as_suffix = QStringLiteral("IRC");
    t.changed_title = text(543, QStringLiteral("IR-Code Daten geändert"));
    t.save_format_question = text(542, QStringLiteral("Sollen diese Daten im IRC-Format gespeichert werden ?"));
    return LibraryFileCommands(this, table_, t, [this](const QString& path) { return write_file(path); });
}

bool IR_Main::save_in_file()
{
    return file_commands().save_in_file(host_.st.Prog_Pfad.IRC);
}

bool IR_Main::save_as()
{
    return file_commands().save_as(host_.st.Prog_Pfad.IRC);
}

void IR_Main::cmd_print()
{
    if (!run_print_setup(host_.st.Druck_Einst, this)) return;
    QCoreApplication::processEvents();
    IR_IRCDaten_drucken(host_.st.Druck_Einst, port_, table_, logo_, this);
}

void IR_Main::send_selected()
{
    const int r = selected_;
    if (!table_.in_table(r) || table_.row(r).empty()) {
        PromptService::message(this, text(544, QStringLiteral("Keine IR-Sendedaten vorhanden !")), QString(),
                               QMessageBox::Critical);
        return;
    }
    if (host_.link) host_.link->put_ir_packet(table_.row(r).payload(), dev_, port_);
}

void IR_Main::edit_selected()
{
    const int r = selected_;
    if (!table_.in_table(r) || table_.row(r).empty()) return;
    const IrCarrierLimits limits{host_.st.IRTrans_none_Frequenz, host_.st.IRTrans_min_Frequenz, host_.st.IRTrans_max_Frequenz};
    IR_Edit dlg(limits, table_.caption, this);
    dlg.fill(r, table_.row(r));
    if (dlg.exec() != QDialog::Accepted) return;
    ir_edit_write_back(table_.row(r), dlg.values(), limits);
    IR_Tabelle_anzeigen(r);
}

void IR_Main::ccf_selected()
{
    const int r = selected_;
    if (!table_.in_table(r)) return;
    IR_CCF_Pronto dlg(r, ir_cell_text(table_.row(r), 1), host_.st.CCF_Continuous_Repeating, host_.st.IRTrans_max_Frequenz, this);
    dlg.exec();
    if (dlg.IR_CCF_Ergebnis() <= 0) return;
    table_.set_ccf_row(r, dlg.result().code.Funktions_Name, dlg.result().packet);
    IR_Tabelle_anzeigen(r);
}

void IR_Main::copy_selected()
{
    host_.IR_Zeilenablage = table_.copy(selected_);
}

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

void IR_Main::delete_selected()
{
    const int r = selected_;
    const auto m = table_.delete_question(r);
    if (!m) return;
    beep();
    const auto answer = PromptService::ask(
        this, number_format(*m) + QLatin1Char(' ') + text(552, QStringLiteral("Tabellenzeile(n) wirklich löschen ?")), QString());
    if (answer != QMessageBox::Yes) return;
    {
        BusyCursor busy;
        table_.delete_set(r);
    }
    IR_Tabelle_anzeigen(r);
}

void IR_Main::move_up()
{
    const int r = selected_;
    switch (table_.move_up(r)) {
    case IrTable::Move::Refused:
        PromptService::message(this,
                               text(397, QStringLiteral("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)")),
                               QString(), QMessageBox::Critical);
        break;
    case IrTable::Move::Moved: IR_Tabelle_anzeigen(r - 1); break;
    case IrTable::Move::Nothing: break;
    }
}

void IR_Main::move_down()
{
    const int r = selected_;
    switch (table_.move_down(r)) {
    case IrTable::Move::Refused:
        PromptService::message(this,
                               text(397, QStringLiteral("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)")),
                               QString(), QMessageBox::Critical);
        break;
    case IrTable::Move::Moved: IR_Tabelle_anzeigen(r + 1); break;
    case IrTable::Move::Nothing: break;
    }
}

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
                               QString(), QMessageBox::Critical);
        return false;
    }
    IR_Tabelle_anzeigen(target);
    return true;
}

QMdiSubWindow* IR_Main::sub_window() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void IR_Main::close_window()
{
    if (QMdiSubWindow* s = sub_window()) s->close();
    else close();
}

// ---- window events ----

void IR_Main::activated()
{
    if (host_.set_ir_counter) host_.set_ir_counter(QString::number(ir_window_count()));
    if (host_.set_info_label)
        host_.set_info_label(text(539, QStringLiteral("Zum Kavelo Studio-Portal zurück, durch Schließen aller IRC-Fenster")));
    const bool project = dev_ != 0 || port_ != 0;
    act_in_project_->setEnabled(project);
    act_in_project2_->setEnabled(project);
    send_->setVisible(project);
}

void IR_Main::blink_tick()
{
    kennung_->setVisible(!kennung_->isVisible());
    update_save_state();
    limit_->setText(QString::number(table_.array_size()));
    blink_limit_label(limit_, limit_bold_);
}

void IR_Main::update_save_state()
{
    const bool can = table_.can_save();
    act_save_menu_->setEnabled(can);
    act_save_as_->setEnabled(can);
    save_->setEnabled(can);
    header_->show_save_state(can);
}

bool IR_Main::close_questions()
{
    return file_commands().close_questions(port_, host_.st.Prog_Pfad.IRC);
}

void IR_Main::closeEvent(QCloseEvent* e)
{
    if (!close_questions()) {
        e->ignore();
        return;
    }
    e->accept();
    blink_->stop();
    // A closed window no longer counts as an open IR window.
    setProperty("Tag", QString());
    if (ir_window_count() == 0) {
        if (host_.set_ir_counter) host_.set_ir_counter(QStringLiteral("0"));
        if (host_.set_info_label) host_.set_info_label(QStringLiteral(" "));
        if (host_.ir_last_window_closed) host_.ir_last_window_closed(host_.IR_inProjekt_gespeichert);
    }
}

void IR_Main::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Narrower windows keep the last column widths.
    if (pixels_to_twips(width()) - 620 > 8300) set_column_widths(pixels_to_twips(grid_->width()));
}

bool IR_Main::grid_key(QKeyEvent* k)
{
    return library_grid_key(k, {[this] { cut_selected(); }, [this] { copy_selected(); }, [this] { paste_selected(); },
                                [this] { delete_selected(); }, [this] {
                                    if (send_->isVisible()) send_selected(); }});
}

bool IR_Main::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid_ && e->type() == QEvent::KeyPress) return grid_key(static_cast<QKeyEvent*>(e));
    focus_panel_button(watched, e, lower_panel_);
    return QWidget::eventFilter(watched, e);
}

void IR_Main::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl

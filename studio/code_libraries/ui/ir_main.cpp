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

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kWidthTwips = 10100;
constexpr int kHeightTwips = 8210;
constexpr int kInfoTextTyped = 512;
constexpr int kBlinkMs = 500;
// Column shares of the grid's width (columns 1..4) and the fixed number column.
constexpr int kColumnShare[5] = {0, 3000, 1645, 1980, 2850};
constexpr int kColumnShareSum = 9475;
constexpr int kNumberColumnTwips = 460;

const QString kCrLf = QStringLiteral("\r\n");

// Hourglass for the length of a scope.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

QIcon glyph_icon(const QString& glyph)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(0, 0, 96));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Two sheets (copy) or a clipboard (paste), drawn in the glyphs' colour.
QIcon sheet_icon(bool clipboard)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 96), 1.4));
    if (clipboard) {
        p.setBrush(QColor(230, 210, 160));
        p.drawRoundedRect(QRectF(4.5, 3.5, 13, 16), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 7.5, 7, 9));
        p.setBrush(QColor(0, 0, 96));
        p.drawRect(QRectF(8.5, 2, 5, 3));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 10, 12));
        p.drawRect(QRectF(8.5, 7.5, 10, 12));
    }
    return QIcon(pm);
}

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
    const QPoint at(twips_to_pixels(100 + 200 * open), twips_to_pixels(100 + 350 * open));
    const QSize size(twips_to_pixels(kWidthTwips), twips_to_pixels(kHeightTwips));
    if (host.mdi) {
        QMdiSubWindow* sub = host.mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // No narrower than the buttons of the lower panel.
        sub->setMinimumSize(sub->minimumSizeHint());
        sub->resize(size);
        sub->move(at);
        sub->showNormal();
        host.mdi->setActiveSubWindow(sub);
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(size);
        w->show();
    }
    w->activated();
    if (!trim_blanks(file).isEmpty()) w->load_file(trim_blanks(file));
    return w;
}

} // namespace

QString ir_window_limit_text(int limit)
{
    return text(386, QStringLiteral("Es können max.")) + number_format(limit) + QLatin1Char(' ') +
           text(541, QStringLiteral("IRC-Fenster geladen und geöffnet werden !!"));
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
    auto* status = new QHBoxLayout;
    status->setContentsMargins(8, 0, 8, 0);
    auto value = [this](QLabel*& l) {
        l = new QLabel(this);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(48);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    const char* names[4] = {"Sel", "Max", "Act", "Limit"};
    QLabel** fields[4] = {&sel_, &max_, &act_, &limit_};
    for (int i = 0; i < 4; ++i) {
        status->addWidget(new QLabel(QString::fromLatin1(names[i]), this));
        status->addWidget(value(*fields[i]));
        status->addSpacing(10);
    }
    status->addStretch();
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
    QFont gf = grid_->font();
    gf.setPointSizeF(9.75);
    gf.setBold(false);
    grid_->setFont(gf);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(twips_to_pixels(270));
    grid_->horizontalHeader()->setFixedHeight(qMax(twips_to_pixels(520), 2 * grid_->fontMetrics().height() + 6));
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setWordWrap(false);
    grid_->setTabKeyNavigation(false);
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
    act_import_file_ = add(import_menu_, QStringLiteral("Datei"), 3, &IR_Main::import_from_file);
    act_import_library_ = add(import_menu_, QStringLiteral("Bibliothek"), 203, &IR_Main::import_from_library);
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
    act_learn_ = add(table_menu_, QStringLiteral("IR-Signal lernen"), 535, &IR_Main::learn_selected);
    act_learn_->setEnabled(host_.link != nullptr);
    act_ccf_ = add(table_menu_, QStringLiteral("Phillips-Pronto Eingabe"), 536, &IR_Main::ccf_selected);
}

void IR_Main::build_header()
{
    auto* frame = new QWidget(this);
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(8, 6, 8, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    auto caption = [this, frame](int i, const QString& t, int n) {
        captions_[i] = new QLabel(t, frame);
        texts_.remember(captions_[i], n);
        return captions_[i];
    };
    auto star = [frame] {
        auto* l = new QLabel(QStringLiteral("*"), frame);
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        return l;
    };
    hersteller_ = new QLineEdit(frame);
    hersteller_->setMaxLength(30);
    fernbedienung_ = new QLineEdit(frame);
    fernbedienung_->setMaxLength(30);
    modell_ = new QLineEdit(frame);
    modell_->setMaxLength(30);
    kategorie_ = new QLineEdit(frame);
    kategorie_->setMaxLength(20);
    infotext_ = new QPlainTextEdit(frame);
    infotext_->setTabChangesFocus(true);
    infotext_->setMinimumHeight(twips_to_pixels(700));
    infotext_->setMaximumHeight(twips_to_pixels(1300));
    star_maker_ = star();
    star_model_ = star();
    star_save_ = star();
    legend_ = new QLabel(QStringLiteral("Pflichteintragungen"), frame);
    texts_.remember(legend_, 358);

    g->addWidget(caption(0, QStringLiteral("Hersteller :"), 352), 0, 0);
    g->addWidget(hersteller_, 0, 1);
    g->addWidget(star_maker_, 0, 2);
    g->addWidget(caption(1, QStringLiteral("Fernbedienung :"), 474), 1, 0);
    g->addWidget(fernbedienung_, 1, 1);
    g->addWidget(caption(2, QStringLiteral("Geräte-Modell :"), 353), 2, 0);
    g->addWidget(modell_, 2, 1);
    g->addWidget(star_model_, 2, 2);
    g->addWidget(caption(4, QStringLiteral("Benutzer-Kategorie :"), 355), 0, 3);
    g->addWidget(kategorie_, 0, 4, 1, 2);
    auto* info_row = new QHBoxLayout;
    info_row->addWidget(caption(3, QStringLiteral("Infotext"), 356));
    info_row->addSpacing(6);
    info_hint_ = new QLabel(QStringLiteral("(max.80-Zeichen)"), frame);
    texts_.remember(info_hint_, 357);
    info_row->addWidget(info_hint_);
    info_row->addStretch();
    g->addLayout(info_row, 1, 3, 1, 3);
    g->addWidget(infotext_, 2, 3, 2, 3);
    auto* legend_row = new QHBoxLayout;
    legend_row->addWidget(star_save_);
    legend_row->addWidget(legend_);
    legend_row->addStretch();
    g->addLayout(legend_row, 3, 1);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(4, 2);
    g->setColumnStretch(5, 2);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout()->addWidget(frame);

    FieldRule box;
    box.caret_to_end = false;
    box.caret_home_on_leave = true;
    for (QLineEdit* e : {hersteller_, fernbedienung_, modell_, kategorie_}) {
        install_filter(e, box);
        connect(e, &QLineEdit::textChanged, this, &IR_Main::header_changed);
    }
    enter_moves_focus(hersteller_, fernbedienung_);
    enter_moves_focus(fernbedienung_, modell_);
    enter_moves_focus(modell_, kategorie_);
    enter_moves_focus(kategorie_, infotext_);
    infotext_->installEventFilter(this);
    connect(infotext_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = infotext_->toPlainText();
        if (t.size() > kInfoTextTyped) {
            QSignalBlocker block(infotext_);
            infotext_->setPlainText(t.left(kInfoTextTyped));
            infotext_->moveCursor(QTextCursor::End);
        }
        header_changed();
    });
}

void IR_Main::build_lower_panel()
{
    lower_panel_ = new QWidget(this);
    auto* h = new QHBoxLayout(lower_panel_);
    h->setContentsMargins(8, 2, 8, 6);
    auto tool = [this](QToolButton*& b, const QIcon& icon, const QString& tip, int n, void (IR_Main::*slot)()) {
        b = new QToolButton(lower_panel_);
        b->setIcon(icon);
        b->setIconSize(QSize(22, 22));
        b->setToolTip(tip);
        b->setAutoRaise(false);
        texts_.remember_tooltip(b, n);
        connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
        b->installEventFilter(this);
        return b;
    };
    h->addWidget(tool(up_, glyph_icon(QStringLiteral("▲")), QStringLiteral("ab Tabellenzeile nach oben"), 370, &IR_Main::move_up));
    h->addWidget(tool(down_, glyph_icon(QStringLiteral("▼")), QStringLiteral("ab Tabellenzeile nach unten"), 371, &IR_Main::move_down));
    h->addSpacing(8);
    h->addWidget(tool(copy_, sheet_icon(false), QStringLiteral("Kopieren"), 367, &IR_Main::copy_selected));
    h->addWidget(tool(paste_, sheet_icon(true), QStringLiteral("Einfügen"), 368, &IR_Main::paste_selected));
    h->addWidget(tool(delete_, glyph_icon(QStringLiteral("✕")), QStringLiteral("Löschen"), 369, &IR_Main::delete_selected));
    h->addWidget(tool(edit_, glyph_icon(QStringLiteral("✎")), QStringLiteral("Eigenschaften"), 372, &IR_Main::edit_selected));
    h->addWidget(tool(ccf_, glyph_icon(QStringLiteral("℗")), QStringLiteral("Phillips-Pronto Eingabe"), 536, &IR_Main::ccf_selected));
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
    learn_->setEnabled(host_.link != nullptr);
    h->addStretch();
    push(save_, QStringLiteral(" Speichern"), 13);
    push(close_, QStringLiteral("Schliessen"), 14);
    connect(send_, &QPushButton::clicked, this, &IR_Main::send_selected);
    connect(learn_, &QPushButton::clicked, this, &IR_Main::learn_selected);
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
    QHeaderView* h = grid_->horizontalHeader();
    h->resizeSection(0, twips_to_pixels(kNumberColumnTwips));
    for (int k = 1; k <= 4; ++k)
        h->resizeSection(k, twips_to_pixels(round_half_even(table_twips * kColumnShare[k] / kColumnShareSum - 210)));
}

// ---- header ----

void IR_Main::header_changed()
{
    if (filling_) return;
    table_.header.Hersteller = hersteller_->text();
    table_.header.Fernbedienung = fernbedienung_->text();
    table_.header.Modell = modell_->text();
    table_.header.Kategorie = kategorie_->text();
    QString info = infotext_->toPlainText();
    info.replace(QLatin1Char('\n'), kCrLf);
    table_.header.Infotext = info;
    table_.changed = true;
    update_stars();
    update_save_state();
}

void IR_Main::update_stars()
{
    star_maker_->setVisible(trim_blanks(hersteller_->text()).isEmpty());
    star_model_->setVisible(trim_blanks(modell_->text()).isEmpty());
}

void IR_Main::show_header()
{
    filling_ = true;
    hersteller_->setText(table_.header.Hersteller);
    fernbedienung_->setText(table_.header.Fernbedienung);
    modell_->setText(table_.header.Modell);
    kategorie_->setText(table_.header.Kategorie);
    QString info = table_.header.Infotext;
    info.replace(kCrLf, QStringLiteral("\n"));
    infotext_->setPlainText(info);
    filling_ = false;
    kennung_->setText(import_kind_text(table_.import_kind));
    ursprung_->setText(table_.origin);
    setWindowTitle(table_.caption);
    update_stars();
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
    if (res.dropped > 0)
        PromptService::message(this,
                               text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"") +
                                   kCrLf + kCrLf +
                                   QStringLiteral("%1 Tabellenzeile(n) nach Zeile %2 wurden nicht geladen (Zeilen-Limit). "
                                                  "Beim Speichern fehlen sie in der Datei.")
                                       .arg(res.dropped)
                                       .arg(table_.array_size()),
                               QString(), QMessageBox::Warning);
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
        PromptService::message(this,
                               text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"") +
                                   kCrLf + QStringLiteral("wurde nicht gespeichert: ") + res.reason,
                               QString(), QMessageBox::Critical);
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
    if (!write_file(ir_project_path(host_.st.project_folder(), dev_, port_))) return false;
    host_.IR_inProjekt_gespeichert = true;
    return true;
}

bool IR_Main::save_auto_name()
{
    const QString folder = host_.st.Prog_Pfad.IRC;
    const auto path = Bibliotheksname_bilden(folder, table_.header.Hersteller, table_.header.Modell, QStringLiteral(".irc"), 99999);
    const QString title = text(550, QStringLiteral("IRC-Bibliothek speichern"));
    if (!path) {
        const QString base = library_base_name(table_.header.Hersteller, table_.header.Modell);
        PromptService::message(this,
                               text(3, QStringLiteral("Datei")) + QStringLiteral(":  \"") + base +
                                   QStringLiteral(" Ver_0.irc\" ... \"") + base +
                                   QStringLiteral(" Ver_99999.irc\": alle Nummern sind vergeben.") + kCrLf +
                                   text(389, QStringLiteral("Keine Speicherung möglich!")),
                               title, QMessageBox::Critical);
        return false;
    }
    if (!write_file(*path)) return false;
    PromptService::message(this,
                           text(3, QStringLiteral("Datei")) + QStringLiteral(":  \"") + *path + QStringLiteral("\"  ") +
                               text(392, QStringLiteral("automatisch generiert und gespeichert !!")),
                           title, QMessageBox::Critical);
    return true;
}

bool IR_Main::save_in_file()
{
    QString folder = host_.st.Prog_Pfad.IRC;
    if (!Verzeichnis_existiert(folder)) {
        PromptService::message(this,
                               text(388, QStringLiteral("Programm-Pfad zur Speicherung existiert nicht.")) + kCrLf +
                                   text(389, QStringLiteral("Keine Speicherung möglich!")) + kCrLf + kCrLf +
                                   text(390, QStringLiteral("Siehe Menue= Optionen/Programm Optionen/Programm-Pfade")),
                               text(391, QStringLiteral("Programm-Options Fehler")), QMessageBox::Critical);
        return save_as();
    }
    if (table_.file_save_route() == IrFileSave::AutoName) return save_auto_name();
    beep();
    const auto answer = PromptService::ask(this,
                                           text(3, QStringLiteral("Datei")) + QStringLiteral(" = ") + table_.caption + kCrLf + kCrLf +
                                               QLatin1Char(' ') + text(429, QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?")),
                                           text(551, QStringLiteral("IR-Code Daten speichern")));
    if (answer != QMessageBox::Yes) return false;
    // The caption's own spelling: names differ by case here.
    return write_file(trim_blanks(table_.caption));
}

bool IR_Main::save_as()
{
    const QString path = PromptService::save_file(this, text(554, QStringLiteral("IR-Code Datei speichern")), host_.st.Prog_Pfad.IRC,
                                                  QStringLiteral("BRASKO         *.IRC|*.irc"), QStringLiteral("IRC"),
                                                  table_.save_as_proposal());
    if (trim_blanks(path).isEmpty()) return false;
    return write_file(trim_blanks(path));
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

void IR_Main::learn_selected()
{
    if (!host_.link) return;
    const int r = selected_;
    const QString name = table_.in_table(r) ? ir_cell_text(table_.row(r), 1) : QString();
    std::vector<Port_Zeile> learned;
    {
        IRlern_Assistent wizard(host_.st, *host_.link, r, name, dev_, port_, this);
        wizard.exec();
        if (host_.link->IR_Lernstatus() == 100) learned = wizard.sequencer().learned_rows();
    }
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
        IR_Importierung browser(host_.st.Prog_Pfad.AMX_IRL, host_.st.Prog_Pfad.CRESTRON_IR, host_.st.IRC_Progr_Optionen,
                                this);
        browser.exec();
        path = browser.IR_Importdatei();
    }
    if (trim_blanks(path).isEmpty()) return;
    import_path(path);
}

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
        PromptService::message(this, text(475, QStringLiteral("Import ist keine Crestron IR-Datei !")), QString(),
                               QMessageBox::Critical);
        return false;
    }
    if (imp.failed()) {
        QString why = ir_import_error_text(imp.IR_Import_Fehler);
        if (imp.error_position > 0) why += QStringLiteral(" (Byte %1)").arg(imp.error_position);
        PromptService::message(this,
                               text(484, QStringLiteral("Datenfehler")) + QStringLiteral(": ") +
                                   QString::number(imp.IR_Import_Fehler) + QLatin1Char(' ') + why,
                               QString(), QMessageBox::Critical);
        return false;
    }
    IrTable::ImportTakeOver taken;
    if (kind != IrImportKind::IrTrans) {
        BusyCursor busy;
        taken = table_.IR_Importdaten_uebernehmen(imp.codes, host_.st.IRTrans_max_Frequenz);
        table_.header = imp.texts;
        table_.caption = p;
    }
    table_.mark_import(kind);
    show_header();
    if (kind != IrImportKind::IrTrans) {
        model_->reload();
        IR_Tabelle_anzeigen(1);
    }
    if (taken.frequency_skipped)
        PromptService::message(this,
                               text(549, QStringLiteral("IR-Trägerfrequenz größer")) + QLatin1Char(' ') +
                                   number_format(host_.st.IRTrans_max_Frequenz) + QStringLiteral(" KHz"),
                               QString(), QMessageBox::Critical);
    if (const int left = imp.left_out + taken.left_out; left > 0)
        PromptService::message(this,
                               QStringLiteral("%1 IR-Code(s) nicht übernommen: kein Platz mehr in der Import- oder "
                                              "Fenstertabelle, kein vollständiges Timingpaar oder nicht darstellbar !")
                                   .arg(left),
                               QString(), QMessageBox::Warning);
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
    limit_bold_ = !limit_bold_;
    limit_->setStyleSheet(limit_bold_ ? QStringLiteral("color: black; font-weight: bold;")
                                      : QStringLiteral("color: rgb(128,128,128); font-weight: normal;"));
}

void IR_Main::update_save_state()
{
    const bool can = table_.can_save();
    act_save_menu_->setEnabled(can);
    act_save_as_->setEnabled(can);
    save_->setEnabled(can);
    star_save_->setVisible(!can);
    legend_->setVisible(!can);
}

bool IR_Main::close_questions()
{
    const IrCloseQuestion q = table_.close_question();
    if (q == IrCloseQuestion::None) return true;
    if (QMdiSubWindow* s = sub_window(); s && host_.mdi) host_.mdi->setActiveSubWindow(s);
    setFocus();
    beep();
    switch (q) {
    case IrCloseQuestion::SaveAsIrc: {
        const auto a = PromptService::ask(this,
                                          text(3, QStringLiteral("Datei")) + QStringLiteral(" = ") + table_.caption + kCrLf + kCrLf +
                                              QLatin1Char(' ') +
                                              text(542, QStringLiteral("Sollen diese Daten im IRC-Format gespeichert werden ?")),
                                          text(543, QStringLiteral("IR-Code Daten geändert")));
        // Closes only once the data are saved.
        return a == QMessageBox::Yes ? save_as() : true;
    }
    case IrCloseQuestion::SaveProject: {
        const auto a = PromptService::ask(this,
                                          text(383, QStringLiteral("System-Ausgang =")) + QLatin1Char(' ') + QString::number(port_) +
                                              kCrLf + kCrLf + QLatin1Char(' ') +
                                              text(384, QStringLiteral("Sollen diese Daten im Projekt gespeichert werden ?")),
                                          text(543, QStringLiteral("IR-Code Daten geändert")));
        return a == QMessageBox::Yes ? write_file(trim_blanks(table_.caption)) : true;
    }
    case IrCloseQuestion::Mandatory: {
        const auto a = PromptService::ask(this,
                                          text(381, QStringLiteral("Es fehlen noch Pflichteintragungen im oberen Fensterbereich !")) +
                                              kCrLf + kCrLf + text(382, QStringLiteral("Trotzdem ohne Speicherung schließen ?")),
                                          table_.caption);
        return a == QMessageBox::Yes;
    }
    case IrCloseQuestion::None: break;
    }
    return true;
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
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    switch (k->key()) {
    case Qt::Key_X:
        if (!ctrl) return false;
        cut_selected();
        return true;
    case Qt::Key_C:
        if (!ctrl) return false;
        copy_selected();
        return true;
    case Qt::Key_V:
        if (!ctrl) return false;
        paste_selected();
        return true;
    case Qt::Key_Delete: delete_selected(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (send_->isVisible()) send_selected();
        return true;
    default: break;
    }
    return false;
}

bool IR_Main::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid_ && e->type() == QEvent::KeyPress) return grid_key(static_cast<QKeyEvent*>(e));
    if (watched == infotext_) {
        if (e->type() == QEvent::FocusIn) infotext_->moveCursor(QTextCursor::End);
        else if (e->type() == QEvent::FocusOut) infotext_->moveCursor(QTextCursor::Start);
    }
    // The buttons of the lower panel take the focus when the mouse comes over them.
    if (e->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QAbstractButton*>(watched); w && w->parentWidget() == lower_panel_ && w->isEnabled())
            w->setFocus();
    }
    return QWidget::eventFilter(watched, e);
}

void IR_Main::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl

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
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kvl {

namespace {

constexpr int kDesignWidth = 8265; // twips
constexpr int kDesignHeight = 9020;
constexpr int kInfoWidth = 100;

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

void show_eib_editor(ResponseEibContext& ctx, qint16 dev, const QString& file, const QString& new_table_name,
                     int variable_count)
{
    EIB_MainForm form(ctx, dev, variable_count, ctx.parent);
    form.EIB_LWPathFile_Uebergabe = file;
    if (trim_blanks(file).isEmpty())
        form.name_box()->setText(new_table_name);
    form.exec();
}

// ---------------------------------------------------------------------------------------------

EIB_MainForm::EIB_MainForm(ResponseEibContext& ctx, qint16 dev, int variable_count, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      ctx_(ctx), dev_(dev), variable_count_(variable_count), files_(make_file_commands())
{
    setObjectName(QStringLiteral("EIB_MainForm"));
    setWindowTitle(table_.caption);
    build();
    Sprachtexte_setzen();
    EIB_Initial();
    Anzeige_Tasten(0);
    resize(twips_to_pixels(kDesignWidth), twips_to_pixels(kDesignHeight));
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    table_.changed = false;
}

EIB_MainForm::~EIB_MainForm() = default;

// ---------------------------------------------------------------------------------------------
// Building.

void EIB_MainForm::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 2, 6, 6);
    outer->setSpacing(3);
    build_menus(outer);
    outer->addWidget(build_header());
    outer->addWidget(build_input_area());

    model_ = new EibTableModel(table_, this);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setMinimumHeight(twips_to_pixels(1500));
    outer->addWidget(grid_, 1);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!filling_ && current.isValid())
                    select_row(current.row() + 1);
            });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) { click_row(i.row() + 1); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        select_row(i.row() + 1);
        load_current_row();
    });

    // Every change of a header field marks the table changed (the physical address is stored too).
    for (QLineEdit* e : {name_, revision_, phys_})
        connect(e, &QLineEdit::textChanged, this, [this] { mark_changed(); });
    connect(info_, &QPlainTextEdit::textChanged, this, [this] { mark_changed(); });
    watch_editing_keys(short_name_, [this] { mark_changed(); });
    watch_editing_keys(syntax_, [this] { mark_changed(); }, {Qt::Key_F10, Qt::Key_F5, Qt::Key_F3});

    QList<QWidget*> watched{name_, revision_, info_, phys_, short_name_, type_list_, trigger_, syntax_, grid_};
    for (QLineEdit* a : addr_)
        watched << a;
    for (QWidget* w : watched)
        w->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    keys_ = {syntax_, grid_, short_name_, [this] { take_over(); }, [this] { load_current_row(); },
             [this] { delete_row(); }, [this] { move_row_up(); }, [this] { move_row_down(); },
             {{Qt::Key_F3, [this] { apply_preset(); }}, {Qt::Key_F10, [this] { open_designer(); }}}};
}

void EIB_MainForm::build_menus(QVBoxLayout* outer)
{
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    menu_ = files_->build_menu(bar, texts_, {false, QStringLiteral("Beenden"), 14, [this] { mnu_Drucken(); }});
    connect(menu_.menu, &QMenu::aboutToShow, this, [this] { Anzeige_Tasten(0); });
}

QWidget* EIB_MainForm::build_header()
{
    auto* w = new QWidget(this);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    auto label = [&](const QString& caption, int n) {
        auto* l = new QLabel(caption, w);
        texts_.remember(l, n);
        return l;
    };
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
    phys_->setMaxLength(9);
    phys_->setFrame(false);
    phys_->setMaximumWidth(twips_to_pixels(1300));
    FieldRule phys_rule;
    phys_rule.keep = kDigitsDot;
    phys_rule.caret_to_end = false;
    phys_rule.select_on_focus = false;
    install_filter(phys_, phys_rule);
    info_ = new QPlainTextEdit(w);
    info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    info_->setTabChangesFocus(true);
    info_->setMaximumHeight(twips_to_pixels(900));
    new TextLimit(info_, kInfoWidth);
    file_label_ = new QLabel(w);
    file_label_->setStyleSheet(QStringLiteral("color: #000080"));
    btn_save_ = plain_button(QStringLiteral("Speichern"), w);
    texts_.remember(btn_save_, 13);
    connect(btn_save_, &QPushButton::clicked, this, [this] { pop_up_save_menu(menu_.popup); });

    grid->addWidget(label(QStringLiteral("Projekt-Name :"), 33), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Revision :"), 890), 1, 0);
    grid->addWidget(revision_, 1, 1);
    grid->addWidget(label(QStringLiteral("Physikalische Adresse :"), 891), 1, 2, Qt::AlignRight);
    grid->addWidget(phys_, 1, 3);
    auto* info_labels = new QVBoxLayout;
    info_labels->addWidget(label(QStringLiteral("Infotext"), 356));
    info_labels->addWidget(label(QStringLiteral("(max. 80-Zeichen)"), 357));
    info_labels->addStretch();
    grid->addLayout(info_labels, 2, 0);
    grid->addWidget(info_, 2, 1, 1, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(file_label_);
    right->addStretch();
    right->addWidget(btn_save_, 0, Qt::AlignRight);
    grid->addLayout(right, 0, 4, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return w;
}

QWidget* EIB_MainForm::build_input_area()
{
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(4, 3, 4, 3);
    v->setSpacing(3);
    auto label = [&](const QString& caption, int n) {
        auto* l = new QLabel(caption, frame);
        texts_.remember(l, n);
        return l;
    };

    // Short name.
    auto* name_row = new QHBoxLayout;
    short_name_ = new QLineEdit(frame);
    short_name_->setMaxLength(30);
    short_name_->setFrame(false);
    short_name_->setMaximumWidth(twips_to_pixels(3600));
    select_all_on_focus(short_name_);
    name_row->addWidget(label(QStringLiteral("Kurzbeschreibung"), 456));
    name_row->addWidget(short_name_, 1);
    name_row->addStretch();
    v->addLayout(name_row);

    // Address boxes, arrows, type, start poll.
    auto* addr_row = new QGridLayout;
    addr_row->setHorizontalSpacing(3);
    addr_row->setVerticalSpacing(0);
    addr_row->addWidget(label(QStringLiteral("EIB-Adresse"), 893), 0, 0);
    static const int widths[6] = {2, 1, 3, 2, 4, 5};
    for (int i = 0; i < 6; ++i) {
        auto* e = new QLineEdit(address_.box(i), frame);
        e->setMaxLength(widths[i]);
        e->setFixedWidth(QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('0')) * (widths[i] + 1) + 14);
        e->setAlignment(Qt::AlignCenter);
        select_all_on_focus(e);
        addr_[size_t(i)] = e;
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
    auto_updn_ = new QCheckBox(QStringLiteral("Autom."), frame);
    auto_updn_->setChecked(true);
    texts_.remember(auto_updn_, 896);
    addr_row->addWidget(auto_updn_, 0, 5);
    addr_row->addWidget(label(QStringLiteral("(3-stellig)"), 897), 1, 1, Qt::AlignHCenter);
    addr_row->addWidget(label(QStringLiteral("(2-stellig)"), 898), 1, 2, Qt::AlignHCenter);
    addr_row->addWidget(label(QStringLiteral("(Int-Wert)"), 899), 1, 3, Qt::AlignHCenter);
    type_list_ = new QComboBox(frame);
    type_list_->setEditable(false);
    addr_row->addWidget(type_list_, 0, 6);
    start_poll_ = texts_.check_box(QStringLiteral("Start-Abfrage"), 892, frame);
    addr_row->addWidget(start_poll_, 1, 6);
    addr_row->setColumnStretch(7, 1);
    v->addLayout(addr_row);

    // Trigger and test telegram.
    auto* trig_row = new QHBoxLayout;
    trig_row->addWidget(label(QStringLiteral("Trigger-Adresse"), 894));
    trigger_ = new QLineEdit(QStringLiteral("0"), frame);
    trigger_->setMaxLength(5);
    trigger_->setFixedWidth(QFontMetrics(trigger_->font()).horizontalAdvance(QStringLiteral("000000")) + 14);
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
    trig_row->addWidget(label(QStringLiteral("Zeile ="), 451));
    trig_row->addWidget(trigger_row_);
    trig_row->addStretch();
    trig_row->addWidget(btn_test_);
    v->addLayout(trig_row);
    connect(trigger_clear_, &QPushButton::clicked, this, [this] { trigger_->setText(QStringLiteral("0")); });
    connect(trigger_pick_, &QPushButton::toggled, this, [this](bool down) {
        if (down)
            trigger_return_row_ = row_;
    });
    connect(btn_test_, &QPushButton::clicked, this, [this] { open_test_telegram(); });

    // Command line.
    syntax_ = new QLineEdit(frame);
    syntax_->setMaxLength(kEibSyntaxWidth);
    QFont bold = syntax_->font();
    bold.setBold(true);
    syntax_->setFont(bold);
    QPalette pal = syntax_->palette();
    pal.setColor(QPalette::Text, QColor(0xff, 0, 0));
    pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe0));
    syntax_->setPalette(pal);
    select_all_on_focus(syntax_);
    v->addWidget(syntax_);

    // Buttons, presets, edited row.
    auto* row = new QHBoxLayout;
    btn_take_ = plain_button(QStringLiteral("Übernehmen  (F5)"), frame);
    texts_.remember_custom(450, [this](const QString& t) { btn_take_->setText(t + QStringLiteral(" (F5)")); });
    btn_designer_ = plain_button(QStringLiteral("Protokoll-Designer Hilfe  (F10)"), frame);
    texts_.remember_custom(150, [this](const QString& t) { btn_designer_->setText(t + QStringLiteral(" (F10)")); });
    btn_delete_ = plain_button(QStringLiteral("Löschen  (F6)"), frame);
    texts_.remember_custom(369, [this](const QString& t) { btn_delete_->setText(t + QStringLiteral(" (F6)")); });
    btn_up_ = plain_button(QStringLiteral("nach oben (F7)"), frame);
    texts_.remember_custom(453, [this](const QString& t) { btn_up_->setText(t + QStringLiteral(" (F7)")); });
    btn_down_ = plain_button(QStringLiteral("nach unten  (F8)"), frame);
    texts_.remember_custom(454, [this](const QString& t) { btn_down_->setText(t + QStringLiteral(" (F8)")); });
    preset_label_ = label(QStringLiteral("Presets:"), 334);
    btn_preset_ = plain_button(QStringLiteral("(F3)"), frame);
    preset_list_ = new QComboBox(frame);
    preset_list_->setEditable(false);
    for (QWidget* b : std::initializer_list<QWidget*>{btn_take_, btn_designer_, btn_delete_, btn_up_, btn_down_}) {
        keep_place_when_hidden(b);
        row->addWidget(b);
    }
    row->addStretch();
    row->addWidget(label(QStringLiteral("Zeile ="), 451));
    row_label_ = new QLabel(QStringLiteral("1"), frame);
    row_label_->setMinimumWidth(twips_to_pixels(500));
    row->addWidget(row_label_);
    auto_row_ = new QCheckBox(QStringLiteral("autom. Tabelle"), frame);
    auto_row_->setChecked(true);
    texts_.remember(auto_row_, 452);
    row->addWidget(auto_row_);
    v->addLayout(row);
    auto* presets = new QHBoxLayout;
    for (QWidget* b : std::initializer_list<QWidget*>{preset_label_, btn_preset_, preset_list_}) {
        keep_place_when_hidden(b);
        presets->addWidget(b);
    }
    presets->addStretch();
    v->addLayout(presets);

    connect(btn_take_, &QPushButton::clicked, this, [this] { take_over(); });
    connect(btn_designer_, &QPushButton::clicked, this, [this] { open_designer(); });
    connect(btn_delete_, &QPushButton::clicked, this, [this] { delete_row(); });
    connect(btn_up_, &QPushButton::clicked, this, [this] { move_row_up(); });
    connect(btn_down_, &QPushButton::clicked, this, [this] { move_row_down(); });
    connect(btn_preset_, &QPushButton::clicked, this, [this] { apply_preset(); });
    return frame;
}

void EIB_MainForm::EIB_Initial()
{
    EIB_Tabelle_formatieren();
    type_list_->clear();
    for (const EibType& t : eib_types())
        type_list_->addItem(text(t.text_no, QString::fromUtf8(t.german)), t.code);
    type_list_->setCurrentIndex(0);
    preset_list_->clear();
    for (const EibPresetText& p : eib_presets())
        preset_list_->addItem(text(p.text_no, QString::fromUtf8(p.german)));
    preset_list_->setCurrentIndex(0);
    preset_merker_ = false;
}

void EIB_MainForm::EIB_Tabelle_formatieren()
{
    const QString cr = QStringLiteral("\n");
    QStringList h;
    h << cr + text(459, QStringLiteral("Zeile")) << cr + text(456, QStringLiteral("Kurzbeschreibung"))
      << cr + text(900, QStringLiteral("Adresse  Typ"))
      << text(901, QStringLiteral("EIB Bus Empfangs-Ereignis")) + cr + QLatin1Char('(') +
             text(458, QStringLiteral("Protokoll-Design")) + QLatin1Char(')')
      << QStringLiteral("EIB(Int)") << QStringLiteral("EIB(Format)") << QStringLiteral("Start-Poll")
      << QStringLiteral("TrigAddr");
    model_->set_headings(h);
    QFont f = grid_->font();
    f.setPointSizeF(8.25);
    f.setBold(false);
    grid_->setFont(f);
    QHeaderView* head = grid_->horizontalHeader();
    head->setMinimumHeight(qMax(twips_to_pixels(520), 2 * QFontMetrics(head->font()).height() + 6));
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setHighlightSections(false);
    grid_->verticalHeader()->setDefaultSectionSize(qMax(twips_to_pixels(232), QFontMetrics(f).height() + 3));
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    size_columns();
    filling_ = true;
    grid_->scrollToTop();
    filling_ = false;
    select_row(1);
}

void EIB_MainForm::size_columns()
{
    QHeaderView* head = grid_->horizontalHeader();
    head->setMinimumSectionSize(1);
    const double w = pixels_to_twips(grid_->viewport()->width());
    grid_->setColumnWidth(0, twips_to_pixels(460));
    grid_->setColumnWidth(1, qMax(20, twips_to_pixels(std::nearbyint((w - 1820) / 5830.0 * 2000))));
    grid_->setColumnWidth(2, twips_to_pixels(1500));
    grid_->setColumnWidth(3, qMax(20, twips_to_pixels(std::nearbyint((w - 1820) / 5830.0 * 3275))));
    for (int c = 4; c <= kEibCells; ++c)
        grid_->setColumnWidth(c, twips_to_pixels(120));
}

// ---------------------------------------------------------------------------------------------
// The input area.

void EIB_MainForm::address_edited(int i)
{
    if (showing_address_)
        return;
    address_.edit(i, addr_[size_t(i)]->text());
    show_address();
}

void EIB_MainForm::show_address()
{
    showing_address_ = true;
    for (int i = 0; i < 6; ++i)
        if (addr_[size_t(i)]->text() != address_.box(i))
            addr_[size_t(i)]->setText(address_.box(i));
    showing_address_ = false;
}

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

EibTelegramSource EIB_MainForm::telegram_source() const
{
    return EibTelegramSource{addr_[0]->text(), addr_[1]->text(), addr_[2]->text(), addr_[5]->text(),
                             type_list_->currentText(), type_list_->currentData().toInt()};
}

EibHeaderTexts EIB_MainForm::header() const
{
    return EibHeaderTexts{name_->text(), revision_->text(), to_crlf(info_->toPlainText()), phys_->text()};
}

void EIB_MainForm::set_header(const EibHeaderTexts& t)
{
    name_->setText(t.name);
    revision_->setText(t.revision);
    info_->setPlainText(to_lf(t.info));
}

void EIB_MainForm::mark_changed()
{
    if (!filling_)
        table_.changed = true;
}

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

void EIB_MainForm::select_row(int row)
{
    if (!EibTable::in_table(row))
        return;
    row_ = row;
    row_label_->setText(QString::number(row));
    filling_ = true;
    grid_->setCurrentIndex(model_->index_of(row, 1));
    grid_->selectRow(row - 1);
    filling_ = false;
}

void EIB_MainForm::click_row(int row)
{
    if (!EibTable::in_table(row))
        return;
    row_label_->setText(QString::number(row));
    if (!trigger_pick_->isChecked()) {
        select_row(row);
        return;
    }
    trigger_->setText(trim_blanks(table_.row(row)[4]));
    trigger_row_->setText(QString::number(row));
    trigger_pick_->setChecked(false);
    if (trigger_return_row_ > 0)
        select_row(trigger_return_row_);
}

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
    const int t = table_.trigger_row(trigger_->text());
    trigger_row_->setText(t > 0 ? QString::number(t) : QString());
    select_row(r);
}

void EIB_MainForm::take_over()
{
    const int r = row_;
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
    syntax_->setText(*line);
    syntax_->selectAll();
    table_.take_over(r, entry(), *line);
    model_->rows_changed(r, r);
    if (preset_merker_)
        name_variable(r);
    bool loaded = false;
    if (auto_row_->isChecked() && r < kEibRows) {
        select_row(r + 1);
        if (Val(table_.row(r + 1)[4]) > 0) {
            load_current_row();
            loaded = true;
        }
    }
    if (!loaded) {
        if (auto_updn_->isChecked() && address_.number() < kEibLastAddress) {
            address_.step_up();
            show_address();
        }
        if (preset_merker_) {
            preset_merker_ = false;
            syntax_->clear();
        }
    }
    short_name_->setFocus();
}

void EIB_MainForm::name_variable(int r)
{
    const QString path = variable_names_file(ctx_.project_folder(), dev_);
    const WriteResult w = write_variable_name(path, variable_count_, r, short_name_->text());
    if (!w)
        PromptService::message(this,
                               with_reason(QStringLiteral("Variablen-Name %1 konnte nicht gespeichert werden !").arg(r), w),
                               kStudioTitle, QMessageBox::Warning);
}

void EIB_MainForm::delete_row()
{
    table_.delete_row(row_);
    model_->rows_changed(row_, row_);
}

void EIB_MainForm::move_row_up()
{
    const int from = row_;
    const int to = table_.move_up(from);
    model_->rows_changed(to, from);
    select_row(to);
}

void EIB_MainForm::move_row_down()
{
    const int from = row_;
    const int to = table_.move_down(from);
    model_->rows_changed(from, to);
    select_row(to);
}

void EIB_MainForm::open_designer()
{
    if (!ctx_.designer || ctx_.designer->busy())
        return;
    const QString line = ctx_.designer->run(syntax_->text(), ctx_.project_folder(), kEibSyntaxWidth);
    if (!trim_blanks(line).isEmpty())
        syntax_->setText(line);
    syntax_->setFocus();
}

void EIB_MainForm::apply_preset()
{
    const auto preset = EibPreset(qBound(0, preset_list_->currentIndex(), 2));
    EIB_SubForm_Preset dlg(preset, this);
    dlg.adjustSize();
    const QRect f = frameGeometry();
    dlg.move(f.x() + (f.width() - dlg.frameGeometry().width()) / 2, f.y() + f.height() / 2);
    dlg.exec();
    syntax_->setText(eib_preset_line(preset, row_, dlg.Dev_Nr()->text(), dlg.Ctrl_ID()->text(), dev_));
    syntax_->setFocus();
    preset_merker_ = true;
}

void EIB_MainForm::open_test_telegram()
{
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
    const Result<EibFileContent> loaded = [&] {
        BusyCursor busy;
        return kvl::EIB_Datei_laden(path);
    }();
    if (!loaded) {
        PromptService::message(this, with_reason(eib_bad_file_text(path), loaded), kStudioTitle, QMessageBox::Critical);
        return false;
    }
    const EibFileContent& load = *loaded;
    filling_ = true;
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
    select_row(1);
    if (!load.rows.empty())
        load_current_row();
    table_.mark_saved(path);
    setWindowTitle(table_.caption);
    if (load.dropped > 0)
        PromptService::message(this,
                               file_text(path) + QStringLiteral("\n\n") +
                                   QStringLiteral("%1 Tabellenzeile(n) nach Zeile %2 wurden nicht geladen. Beim "
                                                  "Speichern fehlen sie in der Datei.")
                                       .arg(load.dropped)
                                       .arg(kEibRows),
                               kStudioTitle, QMessageBox::Warning);
    return true;
}

bool EIB_MainForm::EIB_Datei_speichern(const QString& path)
{
    const QString target = trim_blanks(path);
    const Result<int> w = [&] {
        BusyCursor busy;
        return kvl::EIB_Datei_speichern(target, header(), table_.rows());
    }();
    if (!w) {
        PromptService::message(this,
                               with_reason(file_text(target) + QStringLiteral(" konnte nicht gespeichert werden !"), w),
                               kStudioTitle, QMessageBox::Critical);
        return false;
    }
    table_.mark_saved(target);
    setWindowTitle(table_.caption);
    return true;
}

bool EIB_MainForm::EIB_Daten_pruefen()
{
    if (trim_blanks(name_->text()).isEmpty()) {
        show_input_error(this, 938, QStringLiteral("EIB Projektname fehlt !"), name_);
        return false;
    }
    {
        const bool was = filling_;
        filling_ = true; // trimming the name is no change of the data
        name_->setText(trim_blanks(name_->text()));
        filling_ = was;
    }
    if (table_.used_rows() == 0) {
        show_input_error(this, 939, QStringLiteral("Tabelle: keine EIB-Eintragungen vorhanden !"), short_name_);
        return false;
    }
    return true;
}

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

    FileCommandHooks h;
    h.changed = [this] { return table_.changed; };
    h.check = [this] { return EIB_Daten_pruefen(); };
    h.load = [this](const QString& path) { return EIB_Datei_laden(path); };
    h.write = [this](const QString& path) { return EIB_Datei_speichern(path); };
    h.clear = [this] {
        filling_ = true;
        set_header(EibHeaderTexts{});
        short_name_->clear();
        syntax_->clear();
        table_.clear_rows();
        model_->reload();
        grid_->scrollToTop();
        filling_ = false;
        select_row(1);
        table_.changed = false;
    };
    h.caption = [this] { return table_.caption; };
    h.set_caption = [this](const QString& c) { table_.caption = c; };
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
        return QStringLiteral("Keine freie Versionsnummer (0 bis %1) für \"%2\" in \"%3\": nichts gespeichert !")
            .arg(kEibLastVersion)
            .arg(eib_library_base(name_->text()), folder);
    };
    h.save_as_start = [this] {
        const QString preset = eib_save_as_preset(caption(), name_->text());
        const QString c = trim_blanks(caption());
        const bool full_path = c != EibTable::kNoFile && c.toUpper().endsWith(QLatin1String("EIB"));
        return full_path ? std::pair{Pfad_aus_Dateipfad(preset), Dateiname_aus_Pfad(preset)}
                         : std::pair{trim_blanks(ctx_.folders.EIB), preset};
    };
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
    EIB_PrintForm dlg(
        ctx_.print, [this] { return print_data(); }, this);
    dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// Window events.

bool EIB_MainForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid_->viewport()) {
        if (e->type() == QEvent::Resize)
            size_columns();
        return false;
    }
    if (e->type() == QEvent::FocusIn) {
        for (int i = 0; i < 6; ++i)
            if (watched == addr_[size_t(i)])
                address_.set_source(i);
        Anzeige_Tasten(command_line_area(watched, keys_));
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    QWidget* after_short_name = auto_updn_->isChecked() ? static_cast<QWidget*>(type_list_) : addr_[0];
    if (enter_step(watched, k,
                   {{name_, revision_}, {revision_, info_}, {short_name_, after_short_name}, {addr_[0], addr_[1]},
                    {addr_[1], addr_[2]}, {addr_[2], type_list_}, {addr_[3], type_list_}, {addr_[4], type_list_},
                    {addr_[5], type_list_}, {type_list_, syntax_}}))
        return true;
    if (watched == short_name_ && k->key() == Qt::Key_Down) {
        syntax_->setFocus();
        return true;
    }
    return command_line_key(watched, k, keys_);
}

void EIB_MainForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    size_columns();
    take_handover();
}

void EIB_MainForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    size_columns();
}

void EIB_MainForm::reject()
{
    close();
}

// Reached once the file commands let the window close.
void EIB_MainForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    QDialog::done(QDialog::Rejected);
}

} // namespace kvl

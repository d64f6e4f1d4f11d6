/*
 * Puts together one command line from lists and fields in a modal dialog, then hands it back to
 * the caller, copies it or sends it. The constructor creates the controls; load() fills them at
 * the first show, and activate() runs at each later show as well. The chosen kinds in kommandoart_
 * and the two sub kinds tell place_frames() which kind frames are seen and where. A chosen system
 * gives the catalogue number and the file prefix from which ports, macros, e-mails and variables
 * are listed. Twice a second a timer gathers the controls into a CommandFields and rewrites the
 * line, unless the line itself has the focus. The closing buttons leave their result in
 * Protok_Syntax_Rueckgabe and hide the window.
 */
#include "command_designer/ui/protokoll_main_form.h"

#include "command_designer/designer_lists.h"
#include "command_designer/ui/kind_pictures.h"
#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kvl {

namespace {

// A new row of controls at the end of a condition frame.
QHBoxLayout* next_row(QVBoxLayout* fl)
{
    auto* r = new QHBoxLayout;
    // addLayout() makes fl the owner of the row, so the returned pointer is borrowed and must not
    // be deleted by the caller.
    fl->addLayout(r);
    return r;
}

// Handlers of fields and lists do not rebuild the line themselves; a change shows up in it at the
// next tick, so about half a second later at the latest.
constexpr int kTimerMs = 500;

// True for the two kinds that carry a second, nested command. The comparison is exact, so the keys
// must be spelled as in command_kinds().
bool is_if_or_wait(const QString& key)
{
    return key == QLatin1String("IF_THEN") || key == QLatin1String("WAIT");
}

// One text with a leading blank serves both as list entry and as first title of the kind's frame.
// The German name is stored as UTF-8 bytes, so it must not be read as Latin-1.
QString kind_text(const CommandKind& k)
{
    return QLatin1Char(' ') + text(k.text_no, QString::fromUtf8(k.german));
}

// Sets a combo to a position without running its handlers twice.
void choose(QComboBox* c, int index)
{
    // setCurrentIndex() sends currentIndexChanged when the index changes, but not activated.
    // Handlers connected to activated do not run here, so a caller that needs their effect has to
    // call them itself.
    c->setCurrentIndex(index);
}

// Gives back the same label, so the call can stand inside an addWidget() call.
QLabel* wrapped(QLabel* l)
{
    l->setWordWrap(true);
    return l;
}

// Turns the index that counts from 0 into the position from 1 that CommandFields carries: the
// third entry has index 2 and gives 3. With nothing selected the index is -1 and the result 0.
int position(const QComboBox* c)
{
    return c->currentIndex() + 1;
}

} // namespace

// The sender may be null, which on_send() tests for. Nothing is listed yet after construction: the
// combos stay empty until the first show runs load().
Protokoll_Main_Form::Protokoll_Main_Form(Sources sources, CommandSender* sender, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      sources_(std::move(sources)), sender_(sender)
{
    setObjectName(QStringLiteral("Protokoll_Main_Form"));
    setWindowTitle(QStringLiteral(" Kavelo Protokoll - Designer"));
    texts_.remember_title(this, 606);
    setModal(true);
    build_ui();
    // The timer is only set up here and stays stopped. load() starts it once the lists are filled,
    // so no line is built from empty lists.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Syntax_Timer"));
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &Protokoll_Main_Form::Syntax_Timer_tick);
}

Protokoll_Main_Form::~Protokoll_Main_Form() = default;

// ---------------------------------------------------------------------------------------------
// Building the window.

QLabel* Protokoll_Main_Form::label(const QString& german, int text_no, const QString& name)
{
    // The label has no parent until its caller puts it into a layout. Callers pass 0 as text_no
    // where the text comes from elsewhere, as with the maker and model labels or the computed
    // waiting times.
    auto* l = new QLabel(german);
    if (!name.isEmpty())
        l->setObjectName(name);
    texts_.remember(l, text_no);
    return l;
}

QLineEdit* Protokoll_Main_Form::field(const QString& name, FieldRule rule, const QString& design_text)
{
    // The start text goes in before the filter below is connected, so it is not filtered and has
    // to suit the rule as written.
    auto* e = new QLineEdit(design_text);
    e->setObjectName(name);
    // A length of 0 or less means the rule sets no limit, and the line edit keeps its own default.
    const int len = max_length(rule);
    if (len > 0)
        e->setMaxLength(len);
    // Number fields are as wide as their longest number.
    int chars = 0;
    // Value and HexText leave chars at 0 and so keep a width that the layout may stretch. The five
    // rules named next get room for 5 digits whatever their length limit; the others take that
    // limit. A limit of 2 reserves the width of three zeros plus 12 pixels.
    switch (rule) {
    case FieldRule::Value:
    case FieldRule::HexText: break;
    case FieldRule::DeviceNumber:
    case FieldRule::PanelId:
    case FieldRule::PanelVariable:
    case FieldRule::LevelValue:
    case FieldRule::Hours: chars = 5; break;
    default: chars = len; break;
    }
    if (chars > 0)
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars + 1, QLatin1Char('0'))) + 12);
    // eventFilter() selects the whole text when the field gets the focus, so typing replaces the
    // old value.
    e->installEventFilter(this);
    // Every change is filtered and leaves the caret at the end.
    connect(e, &QLineEdit::textChanged, e, [e, rule](const QString& t) {
        // setText() sends textChanged again, so this handler runs nested within itself. It ends as
        // soon as filter_field() returns its input unchanged; a filter that kept altering its own
        // result would never come to rest.
        const QString filtered = filter_field(rule, t);
        if (filtered != t)
            e->setText(filtered);
        // The length is taken from the field and not from t, which still holds the unfiltered text
        // after a correction.
        e->setCursorPosition(int(e->text().size()));
    });
    return e;
}

QComboBox* Protokoll_Main_Form::combo(const QString& name)
{
    // The lists cannot be edited, so the current index is enough to tell what was chosen, and
    // collect_fields() reads nothing else from them.
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(false);
    // Variable lists keep room for a whole default name ("Variable-No  512").
    if (name.startsWith(QLatin1String("VARIABL_NO")) || name.startsWith(QLatin1String("IF_VAR_Nr"))) {
        // The width now follows the fixed character count and not the entries, so long variable
        // names from a project do not widen the window. The object name decides this, so renaming
        // such a combo changes its width.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(14);
    }
    return c;
}

QGroupBox* Protokoll_Main_Form::frame(const QString& name, const QString& title, int text_no)
{
    auto* g = new QGroupBox(title);
    g->setObjectName(name);
    texts_.remember(g, text_no);
    return g;
}

QCheckBox* Protokoll_Main_Form::check(const QString& name, const QString& german, int text_no)
{
    auto* c = new QCheckBox(german);
    c->setObjectName(name);
    texts_.remember(c, text_no);
    return c;
}

QRadioButton* Protokoll_Main_Form::radio(const QString& name, const QString& german, int text_no)
{
    // Qt makes radio buttons with the same parent exclude each other. Two independent choices
    // therefore need separate parents, as the value frames of the touch panel have.
    auto* r = new QRadioButton(german);
    r->setObjectName(name);
    texts_.remember(r, text_no);
    return r;
}

// Makes the two labels for maker and model that belong to port_list_[i].
// PORT_Func_Names_Listing(i) writes to them without a null check, so each port list needs this
// call with its own index, 0 to 3.
QWidget* Protokoll_Main_Form::port_labels(int i)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    hersteller_[size_t(i)] = label({}, 0, QStringLiteral("PORT_OUT_Hersteller(%1)").arg(i));
    typbez_[size_t(i)] = label({}, 0, QStringLiteral("PORT_OUT_Typbez(%1)").arg(i));
    l->addWidget(hersteller_[size_t(i)]);
    l->addWidget(typbez_[size_t(i)]);
    return w;
}

// "System:", system chooser i and its hidden device number field in one row; returns the field.
QLineEdit* Protokoll_Main_Form::system_row(QHBoxLayout* row, int i, const QString& devnr_name)
{
    QLabel* sys = label(QStringLiteral("System:"), 0, QStringLiteral("System_Label(%1)").arg(i));
    // The colon is added by this function because text 607 is also used without one, for the
    // system labels in the touch panel frames.
    texts_.remember_custom(607, [sys](const QString& t) { sys->setText(t + QLatin1Char(':')); });
    system_auswahl_[size_t(i)] = combo(QStringLiteral("System_Auswahl(%1)").arg(i));
    QLineEdit* devnr = field(devnr_name, FieldRule::DeviceNumber, QStringLiteral("1"));
    // The user does not see this field. system_chosen() writes the number of the chosen system
    // into it, and collect_fields() reads it back for the line.
    devnr->hide();
    row->addWidget(sys);
    row->addWidget(system_auswahl_[size_t(i)], 1);
    row->addWidget(devnr);
    return devnr;
}

// Builds from top to bottom. The main rows and the sub area come first because the kind frames are
// put into main_place_layout_, and apply_field_rules() comes last because it runs through controls
// that the frames create.
void Protokoll_Main_Form::build_ui()
{
    auto* root = new QVBoxLayout(this);

    build_main_rows(root);
    build_sub_area(root);
    root->addStretch(1);

    // The twelve kind frames.
    kind_frames_.insert(QStringLiteral("PORT_OUT"), build_port_out());
    // The keys must equal those in command_kinds(): place_frames() compares them with the key that
    // the kind lists carry as item data.
    kind_frames_.insert(QStringLiteral("MACRO"), build_macro_email(true));
    kind_frames_.insert(QStringLiteral("EMAIL"), build_macro_email(false));
    kind_frames_.insert(QStringLiteral("IF_THEN"), build_if_then());
    kind_frames_.insert(QStringLiteral("WAIT"), build_wait());
    kind_frames_.insert(QStringLiteral("VARIABLE"), build_variable());
    kind_frames_.insert(QStringLiteral("TIMER"), build_timer());
    kind_frames_.insert(QStringLiteral("CLOCK"), build_clock());
    kind_frames_.insert(QStringLiteral("DATE"), build_date());
    kind_frames_.insert(QStringLiteral("TPANEL"), build_tpanel());
    kind_frames_.insert(QStringLiteral("HOURMETER"), build_hourmeter());
    kind_frames_.insert(QStringLiteral("ADD_STR"), build_add_str());
    for (QWidget* f : kind_frames_) {
        // Each frame starts out in the main place, even if it is later used for a nested command.
        // place_frames() moves it to the sub place and back as needed.
        main_place_layout_->addWidget(f);
        f->hide();
    }

    build_bottom_bar(root);

    // Cover panel over the sub-command area while an inserted line takes its place.
    leer_frame_ = new QFrame(this);
    leer_frame_->setObjectName(QStringLiteral("LEER_FRAME"));
    leer_frame_->setAutoFillBackground(true);
    leer_frame_->hide();
    sub_area_->installEventFilter(this); // the cover follows the area it covers

    // activated is sent for a choice by the user and not for choose(). With true the handlers take
    // the kind from the list; code that has already set the kind calls them with false.
    connect(kommando_auswahl_, qOverload<int>(&QComboBox::activated), this, [this] { kind_switch(true); });
    connect(if_then_auswahl_, qOverload<int>(&QComboBox::activated), this, [this] { sub_kind_switch(true); });
    connect(wait_auswahl_, qOverload<int>(&QComboBox::activated), this, [this] { sub_kind_switch(true); });
    // Row 0 is the system of the main command and row 1 that of the nested one. The same numbers
    // index system_auswahl_ and praefix_.
    connect(system_auswahl_[0], qOverload<int>(&QComboBox::activated), this, [this] { system_chosen(0); });
    connect(system_auswahl_[1], qOverload<int>(&QComboBox::activated), this, [this] { system_chosen(1); });
    apply_field_rules();
}

// System row and kind chooser of the main command, and the place of its frame.
void Protokoll_Main_Form::build_main_rows(QVBoxLayout* root)
{
    // A widget of its own, so place_frames() can hide the whole system row for the TPANEL kind.
    form_top_ = new QWidget;
    form_top_->setObjectName(QStringLiteral("Form_Top"));
    {
        auto* l = new QHBoxLayout(form_top_);
        l->setContentsMargins(0, 0, 0, 0);
        devnr_ = system_row(l, 0, QStringLiteral("DevNr"));
    }
    root->addWidget(form_top_);

    {
        auto* l = new QHBoxLayout;
        l->addWidget(label(QStringLiteral("Kommando"), 190));
        kommando_auswahl_ = combo(QStringLiteral("Kommando_Auswahl"));
        l->addWidget(kommando_auswahl_, 1);
        root->addLayout(l);
    }

    // place_frames() compares a frame's parent with this widget to see whether the frame already
    // lies in the main place.
    main_place_ = new QWidget;
    main_place_layout_ = new QVBoxLayout(main_place_);
    main_place_layout_->setContentsMargins(0, 0, 0, 0);
    root->addWidget(main_place_);
}

// Sub-command area: system row, the two sub-kind choosers and the sub frame's place.
void Protokoll_Main_Form::build_sub_area(QVBoxLayout* root)
{
    sub_area_ = new QWidget;
    sub_area_->setObjectName(QStringLiteral("Sub_Area"));
    {
        auto* l = new QVBoxLayout(sub_area_);
        // The left margin indents the nested command under its main command.
        l->setContentsMargins(twips_to_pixels(300), 0, 0, 0);
        // The nested system row sits apart from the sub-kind choosers, because it alone disappears
        // when the nested kind is TPANEL.
        subsystem_select_ = new QWidget;
        subsystem_select_->setObjectName(QStringLiteral("SubSystem_Select"));
        auto* sl = new QHBoxLayout(subsystem_select_);
        sl->setContentsMargins(0, 0, 0, 0);
        devnr_sub_ = system_row(sl, 1, QStringLiteral("DevNrSub"));
        l->addWidget(subsystem_select_);
        auto* kl = new QHBoxLayout;
        kl->addWidget(label(QStringLiteral("Kommando"), 190));
        // Both choosers share one row and place_frames() shows the one for the current main kind.
        // Each keeps its own selection, so changing between IF_THEN and WAIT does not lose the
        // nested kind of the other.
        if_then_auswahl_ = combo(QStringLiteral("IF_THEN_Kommando_Auswahl"));
        wait_auswahl_ = combo(QStringLiteral("WAIT_Kommando_Auswahl"));
        kl->addWidget(if_then_auswahl_, 1);
        kl->addWidget(wait_auswahl_, 1);
        l->addLayout(kl);
        sub_place_ = new QWidget;
        sub_place_layout_ = new QVBoxLayout(sub_place_);
        sub_place_layout_->setContentsMargins(0, 0, 0, 0);
        l->addWidget(sub_place_);
    }
    root->addWidget(sub_area_);
}

// Bottom bar: the command line and the buttons.
void Protokoll_Main_Form::build_bottom_bar(QVBoxLayout* root)
{
    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("Form_Bottom"));
    {
        auto* l = new QVBoxLayout(bottom);
        l->setContentsMargins(0, 0, 0, 0);
        auto* line = new QHBoxLayout;
        line->addWidget(label(QStringLiteral("Kommando-Syntax"), 457));
        // This line edit is not made by field(), so no rule filters or shortens what is typed. Its
        // length is checked when ok or append is pressed.
        kommando_syntax_ = new QLineEdit;
        kommando_syntax_->setObjectName(QStringLiteral("Kommando_Syntax"));
        QPalette pal = kommando_syntax_->palette();
        pal.setColor(QPalette::Text, Qt::red);
        kommando_syntax_->setPalette(pal);
        // The filter keeps syntax_focus_ up to date, which stops the timer from overwriting the
        // line during a hand edit.
        kommando_syntax_->installEventFilter(this);
        line->addWidget(kommando_syntax_, 1);
        l->addLayout(line);
        auto* buttons = new QHBoxLayout;
        const auto button = [&](const QString& name, const QString& german, int text_no) {
            auto* b = new QPushButton(german);
            b->setObjectName(name);
            // Push buttons in a QDialog are auto-default by themselves, so Enter in a field would
            // press one of them. Both settings are switched off to prevent that.
            b->setAutoDefault(false);
            b->setDefault(false);
            // A click leaves the focus where it is, so a hand edit of the line is what the button takes.
            b->setFocusPolicy(Qt::TabFocus);
            texts_.remember(b, text_no);
            buttons->addWidget(b);
            return b;
        };
        ok_ = button(QStringLiteral("Kommando_Uebergabe"), QStringLiteral("ok"), 60);
        append_ = button(QStringLiteral("Kommando_Uebergabe_addieren"), QStringLiteral("Anfügen"), 1021);
        cancel_ = button(QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"), 61);
        copy_ = button(QStringLiteral("Copy_Clipboard"), QStringLiteral("Kopieren"), 367);
        send_ = button(QStringLiteral("Send_Command"), QStringLiteral("Senden"), 191);
        copy_->setToolTip(QStringLiteral("Kopiert Kommando-Syntax in Zwischenablage"));
        send_->setToolTip(QStringLiteral("Kommando senden"));
        texts_.remember_tooltip(copy_, 662);
        texts_.remember_tooltip(send_, 661);
        connect(ok_, &QPushButton::clicked, this, &Protokoll_Main_Form::on_ok);
        connect(append_, &QPushButton::clicked, this, &Protokoll_Main_Form::on_append);
        connect(cancel_, &QPushButton::clicked, this, &Protokoll_Main_Form::on_cancel);
        connect(copy_, &QPushButton::clicked, this, &Protokoll_Main_Form::on_copy);
        connect(send_, &QPushButton::clicked, this, &Protokoll_Main_Form::on_send);
        l->addLayout(buttons);
    }
    root->addWidget(bottom);
}

QWidget* Protokoll_Main_Form::build_port_out()
{
    // The title comes from position 0 of command_kinds(), and the other build functions use fixed
    // positions up to 11 in the same way. Reordering that table without changing these numbers
    // would give the frames wrong titles.
    QGroupBox* g = frame(QStringLiteral("PORT_OUT"), kind_text(command_kinds()[0]), command_kinds()[0].text_no);
    auto* grid = new QGridLayout(g);
    {
        auto* left = new QVBoxLayout;
        left->addWidget(label(QStringLiteral("Ausgang"), 663));
        port_list_[0] = combo(QStringLiteral("PORT_LIST(0)"));
        left->addWidget(port_list_[0]);
        left->addWidget(port_labels(0));
        command_mode_ = combo(QStringLiteral("COMMAND_MODE"));
        left->addWidget(command_mode_);
        left->addStretch(1);
        grid->addLayout(left, 0, 0);
    }

    func_nr_frame_ = new QGroupBox(QStringLiteral("Funktion-Nr."));
    func_nr_frame_->setObjectName(QStringLiteral("Func_Nr_Frame"));
    func_nr_frame_->setProperty("tag", QStringLiteral("subFrame"));
    // Declared outside the block because the checkbox handler at the end of the function captures
    // it.
    QLabel* by_variable = nullptr;
    {
        auto* l = new QGridLayout(func_nr_frame_);
        port_func_names_ = new QListWidget;
        port_func_names_->setObjectName(QStringLiteral("PORT_FUNC_NAMES"));
        function_no_ = field(QStringLiteral("FUNCTION_NO"), FieldRule::DeviceNumber, QStringLiteral("1"));
        port_funcnr_vv_ = check(QStringLiteral("PORT_FuncNr_VV"), QStringLiteral("Variablen-Wert"), 665);
        variabl_no_[1] = combo(QStringLiteral("VARIABL_NO(1)"));
        // Hidden to match the unticked checkbox; the toggled handler below swaps it with the
        // function list and the number field.
        variabl_no_[1]->hide();
        by_variable = label(QStringLiteral("Funktions / Relais-Nr. wird per Variablen-Wert gesetzt"), 668);
        by_variable->setWordWrap(true);
        by_variable->hide();
        auto* list_column = new QVBoxLayout;
        list_column->addWidget(port_func_names_, 1);
        list_column->addWidget(by_variable);
        list_column->addWidget(variabl_no_[1]);
        list_column->addStretch(0);
        l->addLayout(list_column, 0, 0, 4, 1);
        l->addWidget(label(QStringLiteral("Funktions-Nr.  (Relais)"), 664), 0, 1);
        l->addWidget(function_no_, 1, 1);
        l->addWidget(port_funcnr_vv_, 2, 1);
        l->setRowStretch(3, 1);
        l->setColumnStretch(0, 1);
    }
    grid->addWidget(func_nr_frame_, 0, 1);
    grid->setColumnStretch(1, 1);

    // This frame is for EIB ports. PORT_OUTS_bestimmen() shows it when the catalogue has such a
    // port, and command_mode_chosen() decides whether the value field or the variable list is seen
    // in it.
    func_value_frame_ = new QGroupBox;
    func_value_frame_->setObjectName(QStringLiteral("Func_Value_Frame"));
    {
        auto* l = new QHBoxLayout(func_value_frame_);
        eib_value_label_ = label(QStringLiteral("Wert ="), 954);
        eib_data_value_ = field(QStringLiteral("EIB_DATA_Value"), FieldRule::Value, QStringLiteral("0"));
        variabl_no_[6] = combo(QStringLiteral("VARIABL_NO(6)"));
        variabl_no_[6]->hide();
        l->addWidget(eib_value_label_);
        l->addWidget(eib_data_value_);
        l->addWidget(variabl_no_[6], 1);
    }
    func_value_frame_->hide();
    grid->addWidget(func_value_frame_, 1, 0, 1, 2);

    // A choice by the user lists the functions through this connection. After a refill
    // PORT_OUTS_bestimmen() calls the listing directly, because choose() does not send activated.
    connect(port_list_[0], qOverload<int>(&QComboBox::activated), this, [this] { PORT_Func_Names_Listing(0); });
    // Unlike the port list, this one also reacts to changes made by code. PORT_OUTS_bestimmen()
    // therefore blocks its signals while refilling it.
    connect(command_mode_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &Protokoll_Main_Form::command_mode_chosen);
    connect(port_func_names_, &QListWidget::itemClicked, this, [this] {
        // Functions count from 1, so the row is raised by one: a click on the third entry writes
        // 3. A click on the placeholder in an otherwise empty list writes 1.
        function_no_->setText(QString::number(port_func_names_->currentRow() + 1));
    });
    // The function is given either by list and number or by a variable. The hidden side keeps its
    // contents, and collect_fields() hands over both together with the state of the checkbox.
    connect(port_funcnr_vv_, &QCheckBox::toggled, this, [this, by_variable](bool on) {
        port_func_names_->setVisible(!on);
        function_no_->setVisible(!on);
        variabl_no_[1]->setVisible(on);
        by_variable->setVisible(on);
    });
    return g;
}

QWidget* Protokoll_Main_Form::build_macro_email(bool macro)
{
    // MACRO must stand at position 1 of command_kinds() and EMAIL at position 2, since the frame
    // takes name, title and text number from there.
    const CommandKind& k = command_kinds()[macro ? 1 : 2];
    QGroupBox* g = frame(QLatin1String(k.key), kind_text(k), k.text_no);
    auto* l = new QHBoxLayout(g);
    QGroupBox* list_frame = macro ? frame(QStringLiteral("MACRO_List_Frame"), QStringLiteral("Makro aus Liste wählen"), 671)
                                  : frame(QStringLiteral("EMAIL_List_Frame"), QStringLiteral("Email aus Liste wählen"), 672);
    list_frame->setProperty("tag", QStringLiteral("subFrame"));
    auto* fl = new QHBoxLayout(list_frame);
    auto* list = new QListWidget;
    list->setObjectName(macro ? QStringLiteral("MACRO_NAMES_LIST") : QStringLiteral("EMAIL_NAMES_LIST"));
    QLineEdit* nr = field(macro ? QStringLiteral("MACRO_NR") : QStringLiteral("EMAIL_NR"), FieldRule::DeviceNumber,
                          QStringLiteral("0"));
    fl->addWidget(list, 1);
    fl->addWidget(nr);
    l->addWidget(list_frame);
    connect(list, &QListWidget::itemClicked, this, [nr](QListWidgetItem* item) {
        // The number comes from the item's data, where the listing functions put it, and not from
        // the row. An entry in row 0 may thus carry a number other than 0 or 1.
        nr->setText(QString::number(item->data(Qt::UserRole).toInt()));
    });
    // Both calls build the same controls; the members are set here so that the listings and
    // collect_fields() can tell macro and e-mail apart.
    if (macro) {
        macro_names_ = list;
        macro_nr_ = nr;
    } else {
        email_names_ = list;
        email_nr_ = nr;
    }
    return g;
}

QWidget* Protokoll_Main_Form::build_if_then()
{
    QGroupBox* g = frame(QStringLiteral("IF_THEN"), kind_text(command_kinds()[3]), command_kinds()[3].text_no);
    auto* l = new QVBoxLayout(g);
    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("Bedingung : (IF)"), 675));
    if_select_ = combo(QStringLiteral("IF_SELECT"));
    top->addWidget(if_select_, 1);
    l->addLayout(top);

    // The comparison and variable lists are made before the condition rows, which pick them by
    // index. Comparisons 0 to 5 go to conditions 0, 3, 4, 5, 6 and 7. Of the variable lists, 0
    // goes to condition 0, 2 to condition 6 and 1 to condition 7.
    for (int i = 0; i < 6; ++i)
        val_gr_kl_gl_[size_t(i)] = combo(QStringLiteral("VAL_gr_kl_gl(%1)").arg(i));
    for (int i = 0; i < 3; ++i)
        if_var_nr_[size_t(i)] = combo(QStringLiteral("IF_VAR_Nr(%1)").arg(i));

    build_if_value_conditions(l);
    build_if_counter_conditions(l);
    l->addWidget(label(QStringLiteral("Wenn Bedingung erfüllt, dann nachfolgendes Kommando durchführen  (THEN)"), 676));
    insert_wait_in_if_ = check(QStringLiteral("INSERT_WAIT_in_IF_THEN"),
                               QStringLiteral("oder Warteschleifen-Kommando einsetzen"), 677);
    l->addWidget(insert_wait_in_if_);

    // The position in the list is also the number of the condition frame, so the order in
    // fill_fixed_lists() must match the frames. While the list is empty the index is -1 and no
    // frame is shown.
    connect(if_select_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        for (int i = 0; i < 8; ++i)
            if_var_frame_[size_t(i)]->setVisible(i == index);
    });
    // clicked is sent for the user's click and not for setChecked(), so clearing the other box
    // does not start its handler. The two insert options exclude each other this way, and
    // update_layout() then sets or removes the cover.
    connect(insert_wait_in_if_, &QCheckBox::clicked, this, [this] {
        if (insert_wait_in_if_->isChecked())
            insert_if_in_wait_->setChecked(false);
        update_layout();
    });
    return g;
}

// Each condition frame: one or two rows of controls.
QVBoxLayout* Protokoll_Main_Form::if_condition_frame(QVBoxLayout* l, int i)
{
    // Creates the frame for condition i and returns its layout, to which the caller adds rows. The
    // layout belongs to the frame and the frame goes into l, so nothing has to be deleted.
    auto* f = new QWidget;
    f->setObjectName(QStringLiteral("IF_VAR_Frame(%1)").arg(i));
    f->setProperty("tag", QStringLiteral("subFrame"));
    if_var_frame_[size_t(i)] = f;
    l->addWidget(f);
    auto* fl = new QVBoxLayout(f);
    fl->setContentsMargins(0, 0, 0, 0);
    return fl;
}

// Conditions 0 to 3: variable, date, day of week, clock.
void Protokoll_Main_Form::build_if_value_conditions(QVBoxLayout* l)
{
    { // variable compared with a value or a variable
        QVBoxLayout* fl = if_condition_frame(l, 0);
        QHBoxLayout* r = next_row(fl);
        r->addWidget(label(QStringLiteral("Variable"), 678));
        r->addWidget(if_var_nr_[0], 1);
        r->addWidget(val_gr_kl_gl_[0]);
        r = next_row(fl);
        r->addWidget(label(QStringLiteral("Wert"), 669));
        if_var_value_ = field(QStringLiteral("IF_VAR_Value"), FieldRule::Value, QStringLiteral("1"));
        r->addWidget(if_var_value_);
        if_var_val_vv_ = check(QStringLiteral("IF_Var_VAL_VV"), QStringLiteral("Variablen-Wert"), 665);
        r->addWidget(if_var_val_vv_);
        variabl_no_[5] = combo(QStringLiteral("VARIABL_NO(5)"));
        variabl_no_[5]->hide();
        r->addWidget(variabl_no_[5], 1);
        r->addStretch(0);
        // The variable list appears next to the value field instead of replacing it. The state of
        // the box goes into the command fields as IF_Var_VAL_VV.
        connect(if_var_val_vv_, &QCheckBox::toggled, variabl_no_[5], &QWidget::setVisible);
    }
    { // date
        QVBoxLayout* fl = if_condition_frame(l, 1);
        QHBoxLayout* r = next_row(fl);
        r->addWidget(label(QStringLiteral("Datum :"), 401));
        r->addWidget(label(QStringLiteral("Tag"), 679));
        // These date fields are separate from those of the DATE frame, so a date condition and a
        // nested DATE command can hold different days.
        if_date_day_ = field(QStringLiteral("IF_DATE_Day"), FieldRule::Day, QStringLiteral("1"));
        r->addWidget(if_date_day_);
        r->addWidget(label(QStringLiteral("Monat"), 680));
        if_date_month_ = field(QStringLiteral("IF_DATE_Month"), FieldRule::Month, QStringLiteral("1"));
        r->addWidget(if_date_month_);
        r->addWidget(label(QStringLiteral("Jahr"), 681));
        if_date_year_ = field(QStringLiteral("IF_DATE_Year"), FieldRule::Year, QStringLiteral("2005"));
        r->addWidget(if_date_year_);
        r->addStretch(1);
        fl->addWidget(label(QStringLiteral("Datumvergleich auch für Tag;Monat und Jahr einzeln möglich."), 682));
        fl->addWidget(label(QStringLiteral("Eintragungen = 0 werden nicht mit verglichen."), 683));
    }
    { // day of week
        QHBoxLayout* r = next_row(if_condition_frame(l, 2));
        r->addWidget(label(QStringLiteral("Wochentag"), 684));
        if_day_of_week_ = combo(QStringLiteral("IF_DAY_OF_WEEK"));
        r->addWidget(if_day_of_week_);
        r->addStretch(1);
    }
    { // clock
        QHBoxLayout* r = next_row(if_condition_frame(l, 3));
        r->addWidget(label(QStringLiteral("Uhrzeit"), 685));
        r->addWidget(val_gr_kl_gl_[1]);
        if_clock_hours_ = field(QStringLiteral("IF_CLOCK_Hours"), FieldRule::ClockHour, QStringLiteral("23"));
        if_clock_minutes_ = field(QStringLiteral("IF_CLOCK_Minutes"), FieldRule::ClockMinute, QStringLiteral("59"));
        r->addWidget(if_clock_hours_);
        // Signs and keywords that are the same in each language are plain labels and are not
        // registered with texts_.
        r->addWidget(new QLabel(QStringLiteral(":")));
        r->addWidget(if_clock_minutes_);
        r->addWidget(label(QStringLiteral("Uhr"), 686));
        r->addStretch(1);
    }
}

// Conditions 4 to 7: hour meters and variables compared with clock or timer.
void Protokoll_Main_Form::build_if_counter_conditions(QVBoxLayout* l)
{
    { // operating hours of a port
        QVBoxLayout* fl = if_condition_frame(l, 4);
        QHBoxLayout* r = next_row(fl);
        r->addWidget(label(QStringLiteral("Betriebsstundenzähler :"), 618));
        // This list belongs to the condition and not to the nested command, so its ports come from
        // the main system even while a sub system is chosen.
        port_list_[2] = combo(QStringLiteral("PORT_LIST(2)"));
        r->addWidget(port_list_[2], 1);
        r->addWidget(port_labels(2), 1);
        r = next_row(fl);
        r->addWidget(val_gr_kl_gl_[2]);
        if_hourmeter_value_ = field(QStringLiteral("IF_HOURMETER_Value"), FieldRule::Hours, QStringLiteral("1"));
        r->addWidget(if_hourmeter_value_);
        r->addWidget(label(QStringLiteral("Stunden"), 670));
        r->addStretch(1);
        connect(port_list_[2], qOverload<int>(&QComboBox::activated), this, [this] { PORT_Func_Names_Listing(2); });
    }
    { // system hour meter
        QHBoxLayout* r = next_row(if_condition_frame(l, 5));
        r->addWidget(label(QStringLiteral("System-Stundenzähler"), 614));
        r->addWidget(label(QStringLiteral("Timerstunden"), 687));
        r->addWidget(val_gr_kl_gl_[3]);
        if_timer_value_ = field(QStringLiteral("IF_TIMER_Value"), FieldRule::Hours, QStringLiteral("1"));
        r->addWidget(if_timer_value_);
        r->addWidget(label(QStringLiteral("Stunden"), 670));
        r->addStretch(1);
    }
    { // variable with clock
        QVBoxLayout* fl = if_condition_frame(l, 6);
        QHBoxLayout* r = next_row(fl);
        // This condition uses variable list 2, while list 1 belongs to the timer comparison below.
        // The numbers follow IF_VAR_Nr in CommandFields, not the order on screen.
        r->addWidget(label(QStringLiteral("Variable/Uhrzeit Vergleich"), 688));
        r->addWidget(if_var_nr_[2], 1);
        r->addWidget(val_gr_kl_gl_[4]);
        r->addWidget(new QLabel(QStringLiteral("CLOCK")));
        fl->addWidget(new QLabel(QStringLiteral("Var.-Wert = 1800  entspricht  18:00Uhr")));
    }
    { // variable with timer hours
        QHBoxLayout* r = next_row(if_condition_frame(l, 7));
        r->addWidget(label(QStringLiteral("Variable"), 678));
        r->addWidget(if_var_nr_[1], 1);
        r->addWidget(val_gr_kl_gl_[5]);
        r->addWidget(new QLabel(QStringLiteral("TIMER")));
    }
}

QWidget* Protokoll_Main_Form::build_wait()
{
    QGroupBox* g = frame(QStringLiteral("WAIT"), kind_text(command_kinds()[4]), command_kinds()[4].text_no);
    auto* l = new QVBoxLayout(g);
    auto* row = new QHBoxLayout;
    row->addWidget(label(QStringLiteral("Warte"), 690));
    wait_time_ = field(QStringLiteral("WAIT_Time"), FieldRule::WaitTime, QStringLiteral("1"));
    row->addWidget(wait_time_);
    row->addWidget(label(QStringLiteral("1/10 Sekunden"), 340));
    // The start texts fit the start value 1, a tenth of a second. They are written out here
    // because the handler below is connected only after that value has been set.
    wait_sec_ = label(QStringLiteral("=  .1 Sekunde(n)"), 0, QStringLiteral("WAIT_TimeINsec"));
    wait_min_ = label(QStringLiteral("=   0 Minute(n)"), 0, QStringLiteral("WAIT_TimeINmin"));
    row->addWidget(wait_sec_);
    row->addWidget(wait_min_);
    row->addStretch(1);
    l->addLayout(row);
    l->addWidget(label(QStringLiteral("Wenn Wartezeit abgelaufen, dann nachfolgendes Kommando durchführen"), 691));
    insert_if_in_wait_ = check(QStringLiteral("INSERT_IF_THEN_in_WAIT"),
                               QStringLiteral("oder Bedingungsabhängiges-Kommando einsetzen"), 692);
    l->addWidget(insert_if_in_wait_);
    connect(wait_time_, &QLineEdit::textChanged, this, [this] {
        // The handler reads the field again and filters once more instead of trusting the signal's
        // text. The labels are then right whichever of the two textChanged handlers has run first.
        const int v = int(read_number(filter_field(FieldRule::WaitTime, wait_time_->text())));
        wait_sec_->setText(wait_seconds_label(v));
        wait_min_->setText(wait_minutes_label(v));
    });
    // Mirror of the checkbox in the IF_THEN frame: ticking one clears the other, so a line can
    // hold an inserted WAIT or an inserted IF_THEN but not both.
    connect(insert_if_in_wait_, &QCheckBox::clicked, this, [this] {
        if (insert_if_in_wait_->isChecked())
            insert_wait_in_if_->setChecked(false);
        update_layout();
    });
    return g;
}

QWidget* Protokoll_Main_Form::build_variable()
{
    QGroupBox* g = frame(QStringLiteral("VARIABLE"), kind_text(command_kinds()[5]), command_kinds()[5].text_no);
    auto* grid = new QGridLayout(g);
    var_val_action_[0] = radio(QStringLiteral("VAR_VAL_Action(0)"), QStringLiteral("Werte setzen"), 693);
    var_val_action_[1] = radio(QStringLiteral("VAR_VAL_Action(1)"), QStringLiteral("Werte berechnen"), 694);
    // One of the two must be set from the start. collect_fields() looks at the second button alone
    // and takes 0, setting a value, whenever that one is off.
    var_val_action_[0]->setChecked(true);
    grid->addWidget(var_val_action_[0], 0, 0);
    grid->addWidget(var_val_action_[1], 0, 2);

    variabl_no_[0] = combo(QStringLiteral("VARIABL_NO(0)"));
    var_command_ = combo(QStringLiteral("VAR_COMMAND"));
    varvalue_ = field(QStringLiteral("VARVALUE"), FieldRule::Value, QStringLiteral("1"));
    grid->addWidget(label(QStringLiteral("Variable"), 678), 1, 0);
    grid->addWidget(variabl_no_[0], 2, 0);
    grid->addWidget(var_command_, 3, 0);
    auto* value_row = new QHBoxLayout;
    value_row->addWidget(label(QStringLiteral("Wert"), 669));
    value_row->addWidget(varvalue_, 1);
    grid->addLayout(value_row, 4, 0);

    // Lists 2, 3 and 4 are the result X and the operands A and B. They stay visible when a value
    // is to be set; which half counts is told by VAR_VAL_Action.
    variabl_no_[2] = combo(QStringLiteral("VARIABL_NO(2)"));
    variabl_no_[3] = combo(QStringLiteral("VARIABL_NO(3)"));
    variabl_no_[4] = combo(QStringLiteral("VARIABL_NO(4)"));
    var_math_operation_ = combo(QStringLiteral("VAR_MATH_Operation"));
    grid->addWidget(label(QStringLiteral("Ergebniss-Variable  -X-"), 695), 1, 2);
    grid->addWidget(variabl_no_[2], 1, 3);
    grid->addWidget(label(QStringLiteral("Variable -A-"), 696), 2, 2);
    grid->addWidget(variabl_no_[3], 2, 3);
    grid->addWidget(label(QStringLiteral("Methode"), 697), 3, 2);
    grid->addWidget(var_math_operation_, 3, 3);
    grid->addWidget(label(QStringLiteral("Variable -B-"), 698), 4, 2);
    grid->addWidget(variabl_no_[4], 4, 3);
    return g;
}

QWidget* Protokoll_Main_Form::build_timer()
{
    QGroupBox* g = frame(QStringLiteral("TIMER"), kind_text(command_kinds()[6]), command_kinds()[6].text_no);
    auto* l = new QHBoxLayout(g);
    timer_command_ = combo(QStringLiteral("TIMER_COMMAND"));
    l->addWidget(timer_command_, 1);
    QLabel* wert = label(QStringLiteral("Wert="), 669);
    timer_hours_ = field(QStringLiteral("TIMER_Hours"), FieldRule::Hours, QStringLiteral("1"));
    QLabel* stunden = label(QStringLiteral("Stunden"), 670);
    l->addWidget(wert);
    l->addWidget(timer_hours_);
    l->addWidget(stunden);
    // Value label, field and unit label are kept together so they appear and vanish as one.
    timer_hours_widgets_ = {wert, timer_hours_, stunden};
    // Index 3 is the fourth entry, which sets the timer hours to a value; the other entries need
    // no number. Changing the order in fill_fixed_lists() would break this test.
    connect(timer_command_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        for (QWidget* w : timer_hours_widgets_)
            w->setVisible(index == 3);
    });
    return g;
}

QWidget* Protokoll_Main_Form::build_clock()
{
    QGroupBox* g = frame(QStringLiteral("CLOCK"), kind_text(command_kinds()[7]), command_kinds()[7].text_no);
    auto* l = new QHBoxLayout(g);
    l->addWidget(label(QStringLiteral("Uhrzeit setzen"), 701));
    // Hour and minute stay two texts with a rule each, and collect_fields() passes them on
    // separately.
    clock_hour_ = field(QStringLiteral("CLOCK_Hour_Val"), FieldRule::ClockHour, QStringLiteral("23"));
    clock_minute_ = field(QStringLiteral("CLOCK_Minute_Val"), FieldRule::ClockMinute, QStringLiteral("59"));
    l->addWidget(clock_hour_);
    l->addWidget(new QLabel(QStringLiteral(":")));
    l->addWidget(clock_minute_);
    l->addWidget(label(QStringLiteral("Uhr"), 686));
    l->addStretch(1);
    return g;
}

QWidget* Protokoll_Main_Form::build_date()
{
    QGroupBox* g = frame(QStringLiteral("DATE"), kind_text(command_kinds()[8]), command_kinds()[8].text_no);
    auto* l = new QHBoxLayout(g);
    l->addWidget(label(QStringLiteral("Datum setzen"), 702));
    l->addWidget(label(QStringLiteral("Tag"), 679));
    // Day, month and year follow different rules: each is filtered alone, so nothing here tests
    // whether the three make a real date.
    date_day_ = field(QStringLiteral("DATE_Day"), FieldRule::Day, QStringLiteral("1"));
    l->addWidget(date_day_);
    l->addWidget(label(QStringLiteral("Monat"), 680));
    date_month_ = field(QStringLiteral("DATE_Month"), FieldRule::Month, QStringLiteral("1"));
    l->addWidget(date_month_);
    l->addWidget(label(QStringLiteral("Jahr"), 681));
    date_year_ = field(QStringLiteral("DATE_Year"), FieldRule::Year, QStringLiteral("2005"));
    l->addWidget(date_year_);
    l->addStretch(1);
    return g;
}

QWidget* Protokoll_Main_Form::build_tpanel()
{
    QGroupBox* g = frame(QStringLiteral("TPANEL"), kind_text(command_kinds()[9]), command_kinds()[9].text_no);
    auto* l = new QHBoxLayout(g);
    auto* left = new QVBoxLayout;
    auto* nr = new QHBoxLayout;
    nr->addWidget(label(QStringLiteral("Bedienteil-Nr."), 703));
    tpan_devnr_ = field(QStringLiteral("TPAN_DevNr"), FieldRule::PanelNumber, QStringLiteral("128"));
    nr->addWidget(tpan_devnr_);
    left->addLayout(nr);
    tpan_an_alle_ = new QPushButton(QStringLiteral("an alle Bedienteile"));
    tpan_an_alle_->setObjectName(QStringLiteral("TPAN_an_alle"));
    tpan_an_alle_->setAutoDefault(false);
    texts_.remember(tpan_an_alle_, 704);
    left->addWidget(tpan_an_alle_);
    tpanel_command_ = combo(QStringLiteral("TPANEL_COMMAND"));
    left->addWidget(tpanel_command_);
    left->addStretch(1);
    l->addLayout(left);

    // The id, variable and system fields are created before the frames, because value_frame()
    // picks them by index and the slider frame adds some by hand.
    for (int i = 0; i < 7; ++i)
        tpan_page_num_[size_t(i)] = field(QStringLiteral("TPAN_PageNum(%1)").arg(i), FieldRule::PanelId,
                                          QStringLiteral("1"));
    for (int i = 0; i < 6; ++i) {
        tpan_var_no_[size_t(i)] = field(QStringLiteral("TPAN_VAR_NO(%1)").arg(i), FieldRule::PanelVariable,
                                        QStringLiteral("1"));
        send_com_dev_nr_[size_t(i)] = field(QStringLiteral("sendCom_DEV_Nr(%1)").arg(i), FieldRule::SystemNumber,
                                            QStringLiteral("0"));
    }
    tpan_level_val_ = field(QStringLiteral("TPAN_LEVEL_VAL"), FieldRule::LevelValue, QStringLiteral("1"));

    auto* values = new QVBoxLayout;
    // Value frame with a direct option (and its id field) and a variable option.
    const auto value_frame = [&](int i, const QString& title, int title_no, int direct, const QString& direct_text,
                                 int direct_no, int by_var, int group, int var_group) {
        // i is the position in the panel command list. direct and by_var index tpan_opt_page_,
        // group indexes tpan_page_num_, and var_group indexes tpan_var_no_ and send_com_dev_nr_;
        // -1 leaves a part out. The frame for switching a popup page off has i = 2 and uses
        // options 4 and 5 with group 2 for both.
        QGroupBox* f = frame(QStringLiteral("TPAN_PPL_VALUE_Frame(%1)").arg(i), title, title_no);
        f->setProperty("tag", QStringLiteral("subFrame"));
        tpan_value_frame_[size_t(i)] = f;
        auto* fl = new QGridLayout(f);
        // Counts the grid rows used so far, so parts that are left out leave no gap.
        int row = 0;
        if (group >= 0 && direct < 0) { // the slider: its id first
            fl->addWidget(label(QStringLiteral("Regler-ID"), 706), row, 0);
            fl->addWidget(tpan_page_num_[size_t(group)], row++, 1);
        }
        if (direct >= 0) {
            tpan_opt_page_[size_t(direct)] = radio(QStringLiteral("TPAN_Opt_PAGE(%1)").arg(direct), direct_text, direct_no);
            // The direct id is preselected. The group box is the parent of both options, so they
            // exclude each other without touching the other frames.
            tpan_opt_page_[size_t(direct)]->setChecked(true);
            fl->addWidget(tpan_opt_page_[size_t(direct)], row, 0);
            fl->addWidget(tpan_page_num_[size_t(group)], row++, 1);
        }
        if (by_var >= 0) {
            tpan_opt_page_[size_t(by_var)] = radio(QStringLiteral("TPAN_Opt_PAGE(%1)").arg(by_var),
                                                   QStringLiteral("Variablenwert von Var.-Nr."), 708);
            fl->addWidget(tpan_opt_page_[size_t(by_var)], row, 0);
            fl->addWidget(tpan_var_no_[size_t(var_group)], row++, 1);
            fl->addWidget(label(QStringLiteral("System"), 607), row, 0);
            fl->addWidget(send_com_dev_nr_[size_t(var_group)], row, 1);
            fl->addWidget(wrapped(label(QStringLiteral("0 = direkt kontaktiertes System"), 711)), row++, 2);
        }
        fl->setColumnStretch(2, 1);
        values->addWidget(f);
        // The slider frame needs more rows than this function makes and adds them to the returned
        // grid.
        return fl;
    };
    // The calls must follow the order of the panel commands in fill_fixed_lists(), because the
    // handler below shows the frame whose number equals the list index.
    value_frame(0, QStringLiteral("Seite wählen"), 709, 0, QStringLiteral("direkte Seiten-ID"), 710, 1, 0, 0);
    value_frame(1, QStringLiteral("POPUP-Seite wählen (AN)"), 712, 3, QStringLiteral("direkte Seiten-ID"), 710, 2, 1, 1);
    value_frame(2, QStringLiteral("POPUP-Seite wählen (AUS)"), 713, 4, QStringLiteral("direkte Seiten-ID"), 710, 5, 2, 2);
    // The command that removes all popup pages needs no value. Its empty frame keeps the
    // numbering, so entry 4 still leads to frame 4, and the handler finds no null pointer at index
    // 3.
    value_frame(3, {}, 0, -1, {}, 0, -1, -1, -1);
    value_frame(4, QStringLiteral("Taste wählen  (Status -AN-)"), 714, 7, QStringLiteral("direkte Tasten-ID"), 715, 6,
                3, 3);
    value_frame(5, QStringLiteral("Taste wählen  (Status -AUS-)"), 716, 8, QStringLiteral("direkte Tasten-ID"), 715, 9,
                4, 4);
    {
        // With direct at -1 and group at 6 the function puts just the slider's id into row 0. The
        // level options therefore start at row 1.
        QGridLayout* fl = value_frame(6, QStringLiteral("Levelregler wählen"), 705, -1, {}, 0, -1, 6, -1);
        tpan_opt_page_[11] = radio(QStringLiteral("TPAN_Opt_PAGE(11)"), QStringLiteral("direkter Pegel-Wert"), 707);
        // Option 11 is the direct level and option 10 the variable, so here the higher number is
        // the preselected one.
        tpan_opt_page_[11]->setChecked(true);
        tpan_opt_page_[10] = radio(QStringLiteral("TPAN_Opt_PAGE(10)"), QStringLiteral("Variablenwert von Var.-Nr."), 708);
        fl->addWidget(tpan_opt_page_[11], 1, 0);
        fl->addWidget(tpan_level_val_, 1, 1);
        fl->addWidget(tpan_opt_page_[10], 2, 0);
        fl->addWidget(tpan_var_no_[5], 2, 1);
        fl->addWidget(label(QStringLiteral("System"), 607), 3, 0);
        fl->addWidget(send_com_dev_nr_[5], 3, 1);
        fl->addWidget(wrapped(label(QStringLiteral("0 = direkt kontaktiertes System"), 711)), 3, 2);
    }
    l->addLayout(values, 1);

    // The text passes through the field's filter and length limit like typed text, so the
    // PanelNumber rule has to let this five-digit number through.
    connect(tpan_an_alle_, &QPushButton::clicked, this, [this] { tpan_devnr_->setText(QStringLiteral("32100")); });
    connect(tpanel_command_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // The frames are switched by visibility alone; entries in a hidden frame are kept and
        // still reach collect_fields().
        for (int i = 0; i < 7; ++i)
            tpan_value_frame_[size_t(i)]->setVisible(i == index);
    });
    return g;
}

QWidget* Protokoll_Main_Form::build_hourmeter()
{
    QGroupBox* g = frame(QStringLiteral("HOURMETER"), kind_text(command_kinds()[10]), command_kinds()[10].text_no);
    auto* grid = new QGridLayout(g);
    grid->addWidget(label(QStringLiteral("Ausgang"), 663), 0, 0);
    port_list_[1] = combo(QStringLiteral("PORT_LIST(1)"));
    grid->addWidget(port_list_[1], 1, 0);
    grid->addWidget(port_labels(1), 2, 0);
    hourmeter_command_ = combo(QStringLiteral("HOURMETER_COMMAND"));
    grid->addWidget(hourmeter_command_, 1, 1);
    auto* row = new QHBoxLayout;
    QLabel* wert = label(QStringLiteral("Wert"), 669);
    hourmeter_hours_ = field(QStringLiteral("HOURMETER_Hours"), FieldRule::Hours, QStringLiteral("0"));
    QLabel* stunden = label(QStringLiteral("Stunden"), 670);
    row->addWidget(wert);
    row->addWidget(hourmeter_hours_);
    row->addWidget(stunden);
    grid->addLayout(row, 2, 1);
    // Kept together so that the handler below can show or hide the value with its label and unit.
    hourmeter_hours_widgets_ = {wert, hourmeter_hours_, stunden};
    connect(port_list_[1], qOverload<int>(&QComboBox::activated), this, [this] { PORT_Func_Names_Listing(1); });
    connect(hourmeter_command_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Index 1 is the entry that sets the meter to a value. Resetting, starting and stopping
        // need no hours.
        for (QWidget* w : hourmeter_hours_widgets_)
            w->setVisible(index == 1);
    });
    return g;
}

QWidget* Protokoll_Main_Form::build_add_str()
{
    QGroupBox* g = frame(QStringLiteral("ADD_STR"), kind_text(command_kinds()[11]), command_kinds()[11].text_no);
    auto* grid = new QGridLayout(g);
    add_str_command_ = combo(QStringLiteral("ADD_STR_COMMAND"));
    grid->addWidget(add_str_command_, 0, 0);
    QLabel* hex_label = label(QStringLiteral("HEX-Eingaben"), 699);
    add_str_hex_ = field(QStringLiteral("ADD_STR_HexText"), FieldRule::HexText, QString());
    grid->addWidget(hex_label, 1, 0);
    grid->addWidget(add_str_hex_, 1, 1);
    add_str_hex_widgets_ = {hex_label, add_str_hex_};
    QLabel* port_label = label(QStringLiteral("an Ausgang senden"), 700);
    port_list_[3] = combo(QStringLiteral("PORT_LIST(3)"));
    // The holder widget of both port labels is kept in a variable so it can be hidden together
    // with the port list.
    QWidget* labels = port_labels(3);
    grid->addWidget(port_label, 2, 0);
    grid->addWidget(port_list_[3], 2, 1);
    grid->addWidget(labels, 3, 1);
    add_str_port_widgets_ = {port_label, port_list_[3], labels};
    connect(port_list_[3], qOverload<int>(&QComboBox::activated), this, [this] { PORT_Func_Names_Listing(3); });
    // Entry 0 resets and needs no input, entry 1 takes the hex text, and entry 2 takes the port to
    // send to.
    connect(add_str_command_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        for (QWidget* w : add_str_hex_widgets_)
            w->setVisible(index == 1);
        for (QWidget* w : add_str_port_widgets_)
            w->setVisible(index == 2);
    });
    // The starting state matches entry 0, which needs neither group.
    for (QWidget* w : add_str_hex_widgets_ + add_str_port_widgets_)
        w->hide();
    return g;
}

void Protokoll_Main_Form::apply_field_rules()
{
    // Design-time visibility of the dependent controls.
    for (QWidget* w : timer_hours_widgets_)
        w->hide();
    for (QWidget* w : hourmeter_hours_widgets_)
        w->hide();
    // Counting starts at 1 because frame 0 belongs to the first entry, with which the list starts.
    // The panel frames below follow the same rule.
    for (int i = 1; i < 8; ++i)
        if_var_frame_[size_t(i)]->hide();
    for (int i = 1; i < 7; ++i)
        tpan_value_frame_[size_t(i)]->hide();
}

// ---------------------------------------------------------------------------------------------
// Load and activation.

void Protokoll_Main_Form::showEvent(QShowEvent* e)
{
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. It must not clear the result or switch the kind in the middle of an entry.
    if (!e->spontaneous()) {
        if (!loaded_)
            load();
        // load() has to come first, since activate() selects an entry in the kind list. The tick
        // afterwards fills the line at once instead of after the first half second.
        activate();
        Syntax_Timer_tick();
    }
    QDialog::showEvent(e);
    // Comes after the base class call because update_layout() tests whether the sub area is
    // visible, and a child does not count as visible before its window is shown.
    update_layout();
}

void Protokoll_Main_Form::load()
{
    // Nothing resets this flag, so a window that is hidden and shown again keeps its lists and
    // entries.
    loaded_ = true;
    resize(twips_to_pixels(11200), twips_to_pixels(9500));
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // The size must be set before this step, as half of it is subtracted from the screen
        // centre. With the centre at 960,520 and a window of 800 by 600 the corner goes to
        // 560,220.
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    // Texts, lists, frames and timer come in this order: the frames depend on the kind that
    // Intial_Protokoll() sets, and the timer reads what the steps before it have filled.
    Sprachtexte_setzen();
    Intial_Protokoll();
    kind_switch(false);
    timer_->start();
}

void Protokoll_Main_Form::Sprachtexte_setzen()
{
    // Works on the texts registered while the controls were built, so it has to run after
    // build_ui().
    texts_.apply();
}

void Protokoll_Main_Form::Intial_Protokoll()
{
    BusyCursor busy;
    // Makes sure the timer may write the line, whatever the flag held before.
    syntax_focus_ = false;
    fill_fixed_lists();

    // Without a source the list gets a single element. Position 0 stands for "no system"
    // throughout, so one element means there is nothing to choose.
    systems_ = sources_.systems ? sources_.systems() : std::vector<SYS_Datensatz>(1);
    // Each entry carries its index into systems_ as item data, so the order of the list need not
    // be that of the vector.
    const QList<ChooserEntry> systems = chooser_entries(systems_);
    for (int row = 0; row < 2; ++row) {
        QComboBox* c = system_auswahl_[size_t(row)];
        c->clear();
        for (const ChooserEntry& e : systems)
            c->addItem(e.name, e.index);
    }
    if (!systems.isEmpty()) {
        // Both rows start with the first listed system, so main and nested command address the
        // same device until the user changes one.
        const QString dev = QString::number(systems_[size_t(systems.first().index)].DevNr);
        devnr_->setText(dev);
        devnr_sub_->setText(dev);
    }
    for (int row = 0; row < 2; ++row) {
        if (system_auswahl_[size_t(row)]->count() > 0) {
            // choose() does not send activated, so system_chosen() is called directly to set the
            // prefix and fill the dependent lists.
            choose(system_auswahl_[size_t(row)], 0);
            system_chosen(row);
        }
    }
    if (systems.isEmpty()) {
        // Nothing to list from: the lists show their placeholders and default names.
        port_func_names_->clear();
        port_func_names_->addItem(function_placeholder());
        command_mode_->clear();
        // Without a system no EIB port is known, so the modes are those for ordinary ports.
        command_mode_->addItems(command_mode_entries(false));
        command_mode_->setCurrentIndex(0);
        // No system has set a prefix at this point, so the three listings pass an empty path
        // instead of the project path.
        MACRO_Func_Names_Listing();
        EMAIL_Func_Names_Listing();
        VARIABLE_Names_Listing();
    }

    // Kind lists, each set to PORT_OUT.
    kommando_auswahl_->clear();
    if_then_auswahl_->clear();
    wait_auswahl_->clear();
    for (const CommandKind& k : command_kinds()) {
        // The key goes into the lists as item data, and the switch functions read the kind from
        // there and not from the translated text.
        const QString key = QString::fromLatin1(k.key);
        const QIcon picture = command_kind_picture(key);
        kommando_auswahl_->addItem(picture, kind_text(k), key);
        // Kinds without this mark can be chosen as main command only. The sub lists may thus be
        // shorter, and a position in them need not equal that in the main list.
        if (k.in_sub_lists) {
            if_then_auswahl_->addItem(picture, kind_text(k), key);
            wait_auswahl_->addItem(picture, kind_text(k), key);
        }
    }
    // The kinds are set by hand because filling the lists does not run their activated handlers.
    // system_chosen() above ran before this, which is why load() calls kind_switch() once more.
    kommandoart_ = if_then_kommandoart_ = wait_kommandoart_ = QStringLiteral("PORT_OUT");
    choose(kommando_auswahl_, 0);
    choose(if_then_auswahl_, 0);
    choose(wait_auswahl_, 0);

    // A project number above 0 replaces the design value 128; 0 or less leaves it in place.
    if (Protok_Projekt_DevNr > 0)
        tpan_devnr_->setText(QString::number(Protok_Projekt_DevNr));
}

void Protokoll_Main_Form::fill_fixed_lists()
{
    // A text number of 0 means the entry is not translated, as with the arithmetic signs. The
    // position in each of these lists is passed on as a code counted from 1, so entries must not
    // be reordered or left out: in var_command_ the last entry, which decreases the variable,
    // gives 3.
    const auto fill = [](QComboBox* c, const QList<QPair<int, const char*>>& entries) {
        c->clear();
        for (const auto& [n, german] : entries)
            c->addItem(n > 0 ? text(n, QString::fromUtf8(german)) : QString::fromUtf8(german));
        c->setCurrentIndex(0);
    };
    fill(var_command_, {{620, "Variable auf Wert setzen"}, {621, "Variable um Wert vergrößern"}, {622, "Variable um Wert verkleinern"}});
    fill(var_math_operation_, {{0, "+"}, {0, "-"}, {0, "*"}, {0, "/"}});
    fill(if_select_, {{623, "Variable vergleichen"}, {624, "Datum vergleichen"}, {625, "Wochentag vergleichen"}, {626, "Uhrzeit vergleichen"}, {627, "Betriebsstunden vergleichen"}, {628, "Timerstunden vergleichen"}, {629, "Variable mit Uhrzeit vergleichen"}, {630, "Variable mit Timerstunden vergleichen"}});
    fill(timer_command_, {{631, "Start Timer"}, {632, "Stop Timer"}, {633, "Timer zurücksetzen"}, {634, "Timerstunden auf Wert setzen"}});
    fill(hourmeter_command_, {{635, "Betriebsstundenzähler zurücksetzen"}, {636, "Betriebsstundenzähler auf Wert setzen"}, {955, "Betriebsstundenzähler starten"}, {956, "Betriebsstundenzähler stoppen"}});
    // The six comparison lists share one order, so the same position means the same operator in
    // each condition: "greater or equal" is fifth and gives 5.
    for (QComboBox* c : val_gr_kl_gl_)
        fill(c, {{637, "=    gleich"}, {638, "<>  ungleich"}, {639, ">    größer"}, {640, "<    kleiner"}, {641, ">=  größer-gleich"}, {642, "<=  kleiner-gleich"}});
    // The week starts with Sunday, so Sunday gives 1 and Saturday 7 in IF_DAY_OF_WEEK.
    fill(if_day_of_week_, {{643, "Sonntag"}, {644, "Montag"}, {645, "Dienstag"}, {646, "Mittwoch"}, {647, "Donnerstag"}, {648, "Freitag"}, {649, "Samstag"}});
    // The order is tied to the value frames of build_tpanel(), which are shown by index.
    fill(tpanel_command_, {{650, "Anzeige-Seite ändern"}, {651, "Popup-Seite anzeigen"}, {652, "Popup-Seite entnehmen"}, {653, "alle Popup-Seiten entnehmen"}, {654, "Taste in EIN-Schaltzustand setzen"}, {655, "Taste in AUS-Schaltzustand setzen"}, {656, "Pegelregler auf Wert setzen"}});
    fill(add_str_command_, {{658, "Löschen (reset)"}, {659, "Additionen durchführen"}, {660, "Senden an..."}});
}

void Protokoll_Main_Form::activate()
{
    // The result is emptied at each new show. The close box sets no result of its own, so a window
    // closed that way leaves this empty text for the caller.
    Protok_Syntax_Rueckgabe.clear();
    // Only the kind is taken from the caller's line; the fields keep what they held. If no kind is
    // found, the one used last stays selected.
    const std::optional<QString> kind = preselected_kind(Protok_Rueckwaerts_Aufloesung);
    if (!kind)
        return;
    kommandoart_ = *kind;
    // kind_position() counts from 1 and the combo from 0: position 4 selects index 3. This works
    // because the main list was filled in the order of command_kinds(), without leaving any out.
    choose(kommando_auswahl_, kind_position(*kind) - 1);
    kind_switch(false);
}

// ---------------------------------------------------------------------------------------------
// Kind switches and frames.

bool Protokoll_Main_Form::sub_row_in_force() const
{
    // Many lists depend on this test: while it is true, the nested command has its own system,
    // prefix and port lists.
    return is_if_or_wait(kommandoart_);
}

void Protokoll_Main_Form::place_frames()
{
    const bool nested = sub_row_in_force();
    // For a main kind other than IF_THEN and WAIT this yields the nested kind of WAIT, which is
    // harmless because sub_key is used together with nested only.
    const QString sub_key = kommandoart_ == QLatin1String("IF_THEN") ? if_then_kommandoart_ : wait_kommandoart_;
    for (auto it = kind_frames_.begin(); it != kind_frames_.end(); ++it) {
        QWidget* f = it.value();
        if (it.key() == kommandoart_) {
            // There is one frame per kind, and addWidget() moves it over from the other place with
            // its entries intact. The parent test avoids adding a frame again to the layout that
            // already holds it.
            if (f->parentWidget() != main_place_)
                main_place_layout_->addWidget(f);
            f->show();
        } else if (nested && it.key() == sub_key) {
            if (f->parentWidget() != sub_place_)
                sub_place_layout_->addWidget(f);
            // Needed even if the frame stays where it is, because it was hidden while its kind was
            // not in use.
            f->show();
        } else {
            f->hide();
        }
    }
    sub_area_->setVisible(nested);
    if_then_auswahl_->setVisible(kommandoart_ == QLatin1String("IF_THEN"));
    wait_auswahl_->setVisible(kommandoart_ == QLatin1String("WAIT"));
    // Panel commands carry a number field of their own, so the system row is hidden for them, here
    // for the nested command and below for the main one.
    subsystem_select_->setVisible(nested && sub_key != QLatin1String("TPANEL"));
    form_top_->setVisible(kommandoart_ != QLatin1String("TPANEL"));
}

void Protokoll_Main_Form::kind_switch(bool from_list)
{
    // From the list, the kind is read from the item data. Otherwise kommandoart_ has been set
    // beforehand and the list must not override it.
    if (from_list) {
        kommandoart_ = kommando_auswahl_->currentData().toString();
    }
    place_frames();
    // The nested side fills port lists 0 and 1 from the sub system. The call for row 0 that
    // follows then leaves those two alone and fills only the list of the condition.
    if (sub_row_in_force())
        sub_kind_switch(false);
    PORT_OUTS_bestimmen(0);
    // The macro, e-mail and variable lists follow the row in force.
    const int row = sub_row_in_force() ? 1 : 0;
    if (row != list_row_in_force_) {
        list_row_in_force_ = row;
        // With equal prefixes both rows would list the same names. Skipping the refill saves
        // reading the files and keeps the chosen variables, which a refill sets back to the first
        // entry.
        if (praefix_[0] != praefix_[1]) {
            MACRO_Func_Names_Listing();
            EMAIL_Func_Names_Listing();
            VARIABLE_Names_Listing();
        }
    }
    update_layout();
    // The window grows only on a choice by the user, and is never made smaller here, so a height
    // the user has set is kept when it is large enough.
    if (from_list && sub_row_in_force() && height() < twips_to_pixels(9500))
        resize(width(), twips_to_pixels(9500));
}

void Protokoll_Main_Form::sub_kind_switch(bool from_list)
{
    if (from_list) {
        // IF_THEN and WAIT remember their nested kinds separately. With any other main kind
        // nothing is read.
        if (kommandoart_ == QLatin1String("IF_THEN"))
            if_then_kommandoart_ = if_then_auswahl_->currentData().toString();
        else if (kommandoart_ == QLatin1String("WAIT"))
            wait_kommandoart_ = wait_auswahl_->currentData().toString();
    }
    place_frames();
    // Row 1 refills port lists 0 and 1 from the sub system, since a frame that has just moved to
    // the sub place may still list the main system's ports.
    PORT_OUTS_bestimmen(1);
    update_layout();
}

void Protokoll_Main_Form::update_layout()
{
    // Nothing is placed in a minimised window; showEvent() calls this again when the window
    // returns.
    if (isMinimized())
        return;
    // A tick counts only while its own main kind is chosen, so a box left ticked in the hidden
    // frame does not cover anything.
    const bool covered = (kommandoart_ == QLatin1String("IF_THEN") && insert_wait_in_if_->isChecked()) ||
                         (kommandoart_ == QLatin1String("WAIT") && insert_if_in_wait_->isChecked());
    leer_frame_->hide();
    if (covered && sub_area_->isVisible()) {
        // The cover lies on what holds the sub-command area (the window, or its scrolled content
        // on a small screen), whose layout places that area.
        QWidget* holder = leer_frame_->parentWidget();
        // Frames may have been shown or hidden just before, and Qt would lay them out later.
        // Forcing it now gives the new position of the sub area; otherwise the cover would be put
        // where the area used to be.
        if (holder->layout())
            holder->layout()->activate();
        // The cover spans the full width of the holder, including its margins, but just the height
        // of the sub area.
        leer_frame_->setGeometry(0, sub_area_->y(), holder->width(), sub_area_->height());
        leer_frame_->show();
        // Siblings that overlap are drawn in stacking order, so the cover has to be brought to the
        // top to hide the controls and keep clicks from them.
        leer_frame_->raise();
    }
}

void Protokoll_Main_Form::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A new width or height can move the sub area, so the cover is placed anew.
    update_layout();
}

// ---------------------------------------------------------------------------------------------
// Lists.

int Protokoll_Main_Form::system_index(int row) const
{
    // Returns the position in systems_ that the row has selected, or 0 for none.
    QComboBox* c = system_auswahl_[size_t(row)];
    if (c->currentIndex() < 0)
        return 0;
    const int k = c->currentData().toInt();
    // Position 0 is not a system, so valid values run from 1 to size minus 1: with three elements
    // 1 and 2 pass, and 3 becomes 0. Callers may index systems_ with any result above 0.
    return k >= 1 && k < int(systems_.size()) ? k : 0;
}

void Protokoll_Main_Form::system_chosen(int row)
{
    // The frames are brought in line with the current kind first. This step still lists with the
    // old prefix, so the ports are listed again below.
    if (row == 0)
        kind_switch(false);
    else if (sub_row_in_force())
        sub_kind_switch(false);
    const int k = system_index(row);
    // Without a valid system the number field, prefix and name lists keep their last state.
    if (k == 0)
        return;
    const SYS_Datensatz& sys = systems_[size_t(k)];
    (row == 0 ? devnr_ : devnr_sub_)->setText(QString::number(sys.DevNr));
    // Has to be set before the listings that follow, because they build on it: device number 12
    // gives "12_".
    praefix_[size_t(row)] = QString::number(sys.DevNr) + QLatin1Char('_');
    // Without a nested command the port lists belong to row 0, so a change in row 1 must not
    // refill them.
    if (row == 0 || sub_row_in_force())
        PORT_OUTS_bestimmen(row);
    MACRO_Func_Names_Listing();
    EMAIL_Func_Names_Listing();
    VARIABLE_Names_Listing();
}

// Refills the port lists that belong to the given system row, keeps the selected positions where
// possible, and adjusts the PORT_OUT modes to the catalogue of that system.
void Protokoll_Main_Form::PORT_OUTS_bestimmen(int row)
{
    const int k = system_index(row);
    if (k == 0)
        return;
    BusyCursor busy;
    const int katalog_nr = systems_[size_t(k)].Katalog_Nr;
    QList<int> lists;
    // List 2 belongs to the IF condition and follows the main system in both cases. With a nested
    // command, lists 0 and 1 serve that command and are left to row 1; without one, row 0 fills
    // all four.
    if (row == 0)
        lists = sub_row_in_force() ? QList<int>{2} : QList<int>{0, 1, 2, 3};
    else
        lists = {0, 1};
    for (int i : lists) {
        QComboBox* c = port_list_[size_t(i)];
        // The position is stored on the combo itself and only while there are entries. If a system
        // without ports comes in between, the older position survives and is used again for the
        // next one.
        if (c->count() > 0)
            c->setProperty("remembered", c->currentIndex());
        c->clear();
        for (const ListEntry& e : port_entries(sources_.catalogue_file, katalog_nr, i))
            c->addItem(e.text, e.number);
        const QVariant remembered = c->property("remembered");
        int pos = remembered.isValid() ? remembered.toInt() : 0;
        // A position the new list does not reach falls back to the first entry: 6 remembered in a
        // list of 4 becomes 0. It is the position that is kept, so the port behind it can differ.
        if (pos < 0 || pos >= c->count())
            pos = 0;
        if (c->count() > 0)
            choose(c, pos);
        // Called directly because choose() does not start the activated handler; maker, model and
        // functions would otherwise still be those of the former port.
        PORT_Func_Names_Listing(i);
    }
    // Read before the mode list is cleared below, because clearing loses the selection.
    const int mode = command_mode_->count() > 0 ? command_mode_->currentIndex() : 0;
    // The modes belong to the PORT_OUT frame, so they change only along with its port list 0.
    if (lists.contains(0)) {
        const bool eib = has_eib_port(sources_.catalogue_file, katalog_nr);
        // "EIB" or empty: command_mode_chosen() uses it to choose between its two ways, and
        // collect_fields() passes it on.
        port_modus_ = eib ? QStringLiteral("EIB") : QString();
        port_funcnr_vv_->setVisible(!eib);
        func_value_frame_->setVisible(eib);
        // Without the blocker, clearing and filling would run command_mode_chosen() with
        // half-filled lists. It is called once at the end instead.
        const QSignalBlocker block(command_mode_);
        command_mode_->clear();
        command_mode_->addItems(command_mode_entries(eib));
        // A remembered mode that the new list lacks falls back to the first mode.
        command_mode_->setCurrentIndex(mode >= 0 && mode < command_mode_->count() ? mode : 0);
    }
    command_mode_chosen();
}

void Protokoll_Main_Form::PORT_Func_Names_Listing(int i)
{
    QComboBox* c = port_list_[size_t(i)];
    if (i == 0) {
        // A port text beginning with "<" gets the relay title and leaves the variable option as it
        // was. Any other port gets the function title and goes back to list and number.
        if (c->currentText().startsWith(QLatin1Char('<'))) {
            func_nr_frame_->setTitle(text(666, QStringLiteral("Relais-Nr.")));
        } else {
            func_nr_frame_->setTitle(text(667, QStringLiteral("Funktion-Nr.")));
            port_funcnr_vv_->setChecked(false);
            // Set explicitly because setChecked(false) sends no signal when the box was already
            // off, and then the toggled handler would not restore the view.
            variabl_no_[1]->hide();
            port_func_names_->show();
            function_no_->show();
        }
    }
    // The same split as in PORT_OUTS_bestimmen(): lists 0 and 1 follow the nested system while
    // there is one, lists 2 and 3 the main system.
    const QString prefix = (i <= 1 && sub_row_in_force()) ? praefix_[1] : praefix_[0];
    if (i == 0)
        port_func_names_->clear();
    hersteller_[size_t(i)]->clear();
    typbez_[size_t(i)]->clear();
    // Port 0 stands for no selection.
    const int port = c->currentIndex() >= 0 ? c->currentData().toInt() : 0;
    const PortFileInfo info = read_port_file(Protok_Projekt_LW_Path, prefix, port);
    hersteller_[size_t(i)]->setText(info.maker);
    typbez_[size_t(i)]->setText(info.model);
    if (i == 0) {
        // Only list 0 has a function list beside it; for the other three just maker and model are
        // shown.
        port_func_names_->addItems(info.functions);
        if (port_func_names_->count() == 0)
            port_func_names_->addItem(function_placeholder());
    }
}

void Protokoll_Main_Form::command_mode_chosen()
{
    // Without EIB, the fourth mode hides the function number frame, and any other position,
    // including -1 for an empty list, shows it.
    const int pos = command_mode_->currentIndex();
    if (port_modus_.isEmpty()) {
        func_nr_frame_->setVisible(pos != 3);
        return;
    }
    func_nr_frame_->setVisible(true);
    // With EIB, the first mode takes a typed value; the second and third take a variable, as
    // source or as target, and differ in the title only.
    if (pos == 0) {
        eib_value_label_->show();
        eib_data_value_->show();
        variabl_no_[6]->hide();
        func_value_frame_->setTitle(QString());
        // A flat group box drops most of its border, which suits the single value field without a
        // title.
        func_value_frame_->setFlat(true);
    } else if (pos == 1 || pos == 2) {
        eib_value_label_->hide();
        eib_data_value_->hide();
        variabl_no_[6]->show();
        func_value_frame_->setTitle(pos == 1 ? text(952, QStringLiteral("aus Variable"))
                                             : text(953, QStringLiteral("in Variable")));
        func_value_frame_->setFlat(false);
    }
}

void Protokoll_Main_Form::MACRO_Func_Names_Listing()
{
    // The nested command decides which system's macros are offered, since a macro is chosen in the
    // frame of the command in force.
    const QString prefix = praefix_[sub_row_in_force() ? 1 : 0];
    macro_names_->clear();
    for (const ListEntry& e : macro_entries(prefix.isEmpty() ? QString() : Protok_Projekt_LW_Path, prefix)) {
        // Built with the list as parent, the item adds itself to it and is deleted by the next
        // clear(). The click handler reads the number stored here.
        auto* item = new QListWidgetItem(e.text, macro_names_);
        item->setData(Qt::UserRole, e.number);
    }
}

void Protokoll_Main_Form::EMAIL_Func_Names_Listing()
{
    // Uses the same prefix and item data as the macro list, so both have to be refilled when the
    // system in force changes.
    const QString prefix = praefix_[sub_row_in_force() ? 1 : 0];
    email_names_->clear();
    for (const ListEntry& e : email_entries(prefix.isEmpty() ? QString() : Protok_Projekt_LW_Path, prefix)) {
        auto* item = new QListWidgetItem(e.text, email_names_);
        item->setData(Qt::UserRole, e.number);
    }
}

void Protokoll_Main_Form::VARIABLE_Names_Listing()
{
    BusyCursor busy;
    const auto names = [this](const QString& prefix) {
        return variable_names(prefix.isEmpty() ? QString() : Protok_Projekt_LW_Path, prefix);
    };
    // names_a belongs to the command in force, nested or not. names_b belongs to the main system,
    // because the IF condition is part of the main command.
    const QStringList names_a = names(praefix_[sub_row_in_force() ? 1 : 0]);
    const QStringList names_b = names(praefix_[0]);
    // A refill sets the selection back to the first variable; earlier choices are not remembered
    // as they are for the ports.
    const auto fill = [](QComboBox* c, const QStringList& names) {
        c->clear();
        c->addItems(names);
        c->setCurrentIndex(0);
    };
    // List 5 is left out because it is the comparison value in the IF condition. It is filled
    // below with the names of the main system.
    for (int i : {0, 1, 2, 3, 4, 6})
        fill(variabl_no_[size_t(i)], names_a);
    for (QComboBox* c : if_var_nr_)
        fill(c, names_b);
    fill(variabl_no_[5], names_b);
    // Records which row the names now belong to, so kind_switch() refills only after a change
    // between main and nested.
    list_row_in_force_ = sub_row_in_force() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The line.

CommandFields Protokoll_Main_Form::collect_fields() const
{
    // Copies the state of the controls without judging it: hidden fields are included, and the
    // kind and mode entries tell the line builder which of them count.
    CommandFields f;
    f.Kommandoart = kommandoart_;
    f.IF_THEN_Kommandoart = if_then_kommandoart_;
    f.WAIT_Kommandoart = wait_kommandoart_;
    f.PORT_Modus = port_modus_;
    f.DevNr = devnr_->text();
    f.DevNrSub = devnr_sub_->text();
    for (int i = 0; i < 4; ++i) {
        QComboBox* c = port_list_[size_t(i)];
        // Ports go by the number stored with the entry and not by position; 0 means none is
        // selected.
        f.PORT_LIST[size_t(i)] = c->currentIndex() >= 0 ? c->currentData().toInt() : 0;
    }
    f.COMMAND_MODE = position(command_mode_);
    f.PORT_FuncNr_VV = port_funcnr_vv_->isChecked();
    f.FUNCTION_NO = function_no_->text();
    f.EIB_DATA_Value = eib_data_value_->text();
    // Positions count from 1, so the first variable gives 1 and an empty list 0.
    for (int i = 0; i < 7; ++i)
        f.VARIABL_NO[size_t(i)] = position(variabl_no_[size_t(i)]);
    for (int i = 0; i < 3; ++i)
        f.IF_VAR_Nr[size_t(i)] = position(if_var_nr_[size_t(i)]);
    f.MACRO_NR = macro_nr_->text();
    f.EMAIL_NR = email_nr_->text();
    f.IF_SELECT = position(if_select_);
    for (int i = 0; i < 6; ++i)
        f.VAL_gr_kl_gl[size_t(i)] = position(val_gr_kl_gl_[size_t(i)]);
    f.IF_Var_VAL_VV = if_var_val_vv_->isChecked();
    f.IF_VAR_Value = if_var_value_->text();
    f.IF_DATE_Year = if_date_year_->text();
    f.IF_DATE_Month = if_date_month_->text();
    f.IF_DATE_Day = if_date_day_->text();
    f.IF_DAY_OF_WEEK = position(if_day_of_week_);
    f.IF_CLOCK_Hours = if_clock_hours_->text();
    f.IF_CLOCK_Minutes = if_clock_minutes_->text();
    f.IF_HOURMETER_Value = if_hourmeter_value_->text();
    f.IF_TIMER_Value = if_timer_value_->text();
    f.INSERT_WAIT_in_IF_THEN = insert_wait_in_if_->isChecked();
    f.WAIT_Time = wait_time_->text();
    f.INSERT_IF_THEN_in_WAIT = insert_if_in_wait_->isChecked();
    f.VAR_VAL_Action = var_val_action_[1]->isChecked() ? 1 : 0;
    f.VAR_COMMAND = position(var_command_);
    f.VAR_MATH_Operation = position(var_math_operation_);
    f.VARVALUE = varvalue_->text();
    f.TIMER_COMMAND = position(timer_command_);
    f.TIMER_Hours = timer_hours_->text();
    f.HOURMETER_COMMAND = position(hourmeter_command_);
    f.HOURMETER_Hours = hourmeter_hours_->text();
    f.CLOCK_Hour_Val = clock_hour_->text();
    f.CLOCK_Minute_Val = clock_minute_->text();
    f.DATE_Day = date_day_->text();
    f.DATE_Month = date_month_->text();
    f.DATE_Year = date_year_->text();
    f.TPAN_DevNr = tpan_devnr_->text();
    f.TPANEL_COMMAND = position(tpanel_command_);
    // The option numbers are those given in build_tpanel(), so the order here does not follow the
    // frames on screen.
    for (int i = 0; i < 12; ++i)
        f.TPAN_Opt_PAGE[size_t(i)] = tpan_opt_page_[size_t(i)]->isChecked();
    for (int i = 0; i < 7; ++i)
        f.TPAN_PageNum[size_t(i)] = tpan_page_num_[size_t(i)]->text();
    for (int i = 0; i < 6; ++i) {
        f.TPAN_VAR_NO[size_t(i)] = tpan_var_no_[size_t(i)]->text();
        f.sendCom_DEV_Nr[size_t(i)] = send_com_dev_nr_[size_t(i)]->text();
    }
    f.TPAN_LEVEL_VAL = tpan_level_val_->text();
    f.ADD_STR_COMMAND = position(add_str_command_);
    f.ADD_STR_HexText = add_str_hex_->text();
    // The last IF and WAIT lines travel along so that the builder can put one into the other when
    // an insert box is ticked.
    f.Letzte_IF_Syntax = letzte_if_syntax_;
    f.Letzte_WAIT_Syntax = letzte_wait_syntax_;
    return f;
}

void Protokoll_Main_Form::Kommando_Syntax_erstellen()
{
    // A changeable copy, because the line builder also returns values in it.
    CommandFields f = collect_fields();
    // The kvl:: prefix is needed: inside the class the plain name would find this method and not
    // the free function.
    const QString line = kvl::Kommando_Syntax_erstellen(f);
    // Written back only on a difference. Setting the same text at each tick would move the caret
    // and drop the selection while the user is in the field.
    if (f.FUNCTION_NO != function_no_->text())
        function_no_->setText(f.FUNCTION_NO);
    // Kept for the next tick, which hands both lines to the builder again through
    // collect_fields().
    letzte_if_syntax_ = f.Letzte_IF_Syntax;
    letzte_wait_syntax_ = f.Letzte_WAIT_Syntax;
    kommando_syntax_->setText(line);
}

void Protokoll_Main_Form::Syntax_Timer_tick()
{
    // While the line has the focus it belongs to the user. Once the focus leaves it, the next tick
    // replaces a hand edit with the line built from the fields.
    if (!syntax_focus_)
        Kommando_Syntax_erstellen();
}

bool Protokoll_Main_Form::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == sub_area_) {
        // The layout may move the sub area after update_layout() has placed the cover, so a
        // visible cover follows here.
        if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && leer_frame_->isVisible())
            leer_frame_->setGeometry(0, sub_area_->y(), leer_frame_->parentWidget()->width(), sub_area_->height());
    } else if (watched == kommando_syntax_) {
        if (e->type() == QEvent::FocusIn)
            syntax_focus_ = true;
        else if (e->type() == QEvent::FocusOut)
            syntax_focus_ = false;
    } else if (e->type() == QEvent::FocusIn) {
        // Selecting is put off until the current event is done, since the mouse press that gave
        // the focus would otherwise set the caret and remove the selection. With edit as context
        // the call lapses if the field is deleted first.
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    // Events are only watched here and passed on, so the controls still handle them themselves.
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Bottom bar.

void Protokoll_Main_Form::line_too_long()
{
    // Shared by ok and append. Both leave the window open afterwards, so the user can shorten the
    // line and try again.
    PromptService::message(this,
                           QStringLiteral("Die Kommando-Syntax ist zu lang: höchstens %1 Zeichen können übernommen "
                                          "werden.")
                               .arg(Protok_Max_Zeichen_Laenge),
                           QStringLiteral("Eingabefehler"), QMessageBox::Warning);
}

void Protokoll_Main_Form::on_ok()
{
    // The text is taken from the line as it stands, including a hand edit, and is not rebuilt from
    // the fields. No value means it does not fit the limit.
    const std::optional<QString> r = ok_result(kommando_syntax_->text(), Protok_Max_Zeichen_Laenge);
    if (!r) {
        line_too_long();
        return;
    }
    // Set before hiding, because hide() ends a running exec() and the caller may then read the
    // result. accept() is not called, so the dialog's result code does not tell ok from cancel.
    Protok_Syntax_Rueckgabe = *r;
    hide();
}

void Protokoll_Main_Form::on_append()
{
    // Joins the caller's line with the new one. The limit is passed along with both parts, so a
    // new line that fits alone can still be refused here.
    const std::optional<QString> r =
        append_result(Protok_Rueckwaerts_Aufloesung, kommando_syntax_->text(), Protok_Max_Zeichen_Laenge);
    if (!r) {
        line_too_long();
        return;
    }
    Protok_Syntax_Rueckgabe = *r;
    hide();
}

void Protokoll_Main_Form::on_cancel()
{
    // The empty text tells the caller that nothing was taken over.
    Protok_Syntax_Rueckgabe.clear();
    hide();
}

void Protokoll_Main_Form::on_copy()
{
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    // Copies the line exactly as shown, with any blanks at its ends, whereas on_send() trims them.
    clip->setText(kommando_syntax_->text());
}

void Protokoll_Main_Form::on_send()
{
    // Without a sender the button does nothing. The line is trimmed and turned into Windows-1252
    // bytes before it goes out, and the window stays open so that it can be sent again.
    if (sender_)
        sender_->send_line(to_cp1252(trim_blanks(kommando_syntax_->text())));
}

void Protokoll_Main_Form::closeEvent(QCloseEvent* e)
{
    // The close box only hides the window; the caller decides when it is deleted.
    e->ignore();
    hide();
}

} // namespace kvl

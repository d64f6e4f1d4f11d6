/*
 * Builds a modal dialog for one IR table row, copies the row into its fields and hands the edited
 * fields back as a value struct. The caller constructs it, calls fill() and exec(), and on
 * acceptance reads values(); the dialog itself never writes to the row. The entry fields stand on
 * the left; the read-only packet view beside them starts hidden and is opened by a double click.
 * The carrier is clamped to the limits given at construction, both in its box and again in
 * values().
 */
#include "studio/code_libraries/ui/ir_edit.h"

#include "common/language.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/code_libraries/ir_packet.h"
#include "studio/code_libraries/library_table.h"
#include "studio/code_libraries/ui/ir_dialog_layout.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}

QLabel* value_label(QWidget* parent, int width_px = 40)
{
    return sunken_value_label(parent, width_px);
}

} // namespace

// Customised window flags with the title hint alone drop the default system menu and close button.
IR_Edit::IR_Edit(const IrCarrierLimits& limits, const QString& caption, QWidget* over)
    : QDialog(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), limits_(limits), over_(over)
{
    setModal(true);
    setWindowTitle(caption);
    // Must come before Sprachtexte_setzen(): the captions are registered with texts_ while the
    // widgets are created.
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
}

void IR_Edit::build()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(build_entry_fields());
    outer->addWidget(build_packet_view());
    install_field_rules();
    // Takes the larger of the designed size and what the layout asks for, so that large fonts do
    // not clip the fields. The packet view is hidden by now and therefore does not count in
    // sizeHint().
    resize(qMax(twips_to_pixels(kNarrowTwips), sizeHint().width()), qMax(twips_to_pixels(kHeightTwips), sizeHint().height()));
}

// The narrow view: the fields of the code and the buttons.
QWidget* IR_Edit::build_entry_fields()
{
    auto* left = new QWidget(this);
    left->setMinimumWidth(twips_to_pixels(kNarrowTwips) - 16);
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* g = new QGridLayout(left);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(4);

    auto* l0 = label(QStringLiteral("Listen-Nr. :"), left);
    row_no_ = value_label(left);
    g->addWidget(l0, 0, 0);
    g->addWidget(row_no_, 0, 1, Qt::AlignLeft);
    texts_.remember(l0, 328);

    name_label_ = label(QStringLiteral("Funktions-Name :"), left);
    name_ = new QLineEdit(left);
    name_->setMaxLength(30);
    // Shares the grid cell of name_; fill() shows exactly one of the two.
    toggle_ = new QLabel(left);
    toggle_->hide();
    g->addWidget(name_label_, 1, 0);
    g->addWidget(name_, 1, 1, 1, 3);
    g->addWidget(toggle_, 1, 1, 1, 3);
    texts_.remember(name_label_, 329);

    auto* l2 = label(QStringLiteral("IR-Trägerfrequenz :"), left);
    freq_ = new QLineEdit(left);
    // Two digits, 0 to 99. QLineEdit applies this length to setText() as well as to typing.
    freq_->setMaxLength(2);
    freq_->setFixedWidth(36);
    range_ = new QLabel(ir_carrier_range_text(limits_), left);
    auto* khz = label(QStringLiteral("KHz"), left);
    auto* freq_row = new QHBoxLayout;
    freq_row->addWidget(khz);
    freq_row->addWidget(range_);
    freq_row->addStretch();
    g->addWidget(l2, 2, 0);
    g->addWidget(freq_, 2, 1);
    g->addLayout(freq_row, 2, 2, 1, 2);
    // A callback instead of a plain registration, because " :" is appended to the translated text
    // each time.
    texts_.remember_custom(468, [l2](const QString& t) { l2->setText(t + QStringLiteral(" :")); });

    repeat_label_ = label(QStringLiteral("IR-Code Wiederholungen :"), left);
    repeats_ = new QLineEdit(left);
    repeats_->setMaxLength(2);
    repeats_->setFixedWidth(36);
    repeat_hint_ = label(QStringLiteral("(Repeating)"), left);
    g->addWidget(repeat_label_, 3, 0);
    g->addWidget(repeats_, 3, 1);
    g->addWidget(repeat_hint_, 3, 2, 1, 2);
    texts_.remember(repeat_label_, 81);
    texts_.remember(repeat_hint_, 82);

    auto* l3 = label(QStringLiteral("Betriebsstunden-Zeiterfassung :"), left);
    timecounter_ = new QComboBox(left);
    // The item's index is the stored value itself (0 "-", 1 Start, 2 Stop). fill() and values()
    // pass it through unchanged, so the order must stay.
    timecounter_->addItems({QStringLiteral("-"), QStringLiteral("Start"), QStringLiteral("Stop")});
    timecounter_->setCurrentIndex(0);
    g->addWidget(l3, 4, 0);
    g->addWidget(timecounter_, 4, 1, 1, 2);
    texts_.remember_custom(338, [l3](const QString& t) { l3->setText(t + QStringLiteral(" :")); });

    auto* l4 = label(QStringLiteral("Folgekommando-Verzögerung :"), left);
    delay_ = new QLineEdit(left);
    // Four digits in tenths of a second: the longest delay is 9999, which is 999.9 seconds or a
    // little under 17 minutes.
    delay_->setMaxLength(4);
    delay_->setFixedWidth(48);
    auto* l6 = label(QStringLiteral("1/10 Sekunden"), left);
    g->addWidget(l4, 5, 0);
    g->addWidget(delay_, 5, 1);
    g->addWidget(l6, 5, 2, 1, 2);
    texts_.remember_custom(339, [l4](const QString& t) { l4->setText(t + QStringLiteral(" :")); });
    texts_.remember_custom(340, [l6](const QString& t) { l6->setText(t + QStringLiteral(" :")); });
    wait_sec_ = new QLabel(left);
    wait_min_ = new QLabel(left);
    g->addWidget(wait_sec_, 6, 1, 1, 3);
    g->addWidget(wait_min_, 7, 1, 1, 3);

    build_buttons(left, g);
    return left;
}

void IR_Edit::build_buttons(QWidget* left, QGridLayout* g)
{
    auto* buttons = new QHBoxLayout;
    ok_ = texts_.button(QStringLiteral("ok"), 60, left);
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, left);
    ok_->setDefault(true);
    toggle_view_ = new QLabel(QStringLiteral("»"), left);
    toggle_view_->setToolTip(QStringLiteral("IRC-Send Data"));
    // A QLabel has no signal for a double click, so eventFilter() watches it.
    toggle_view_->installEventFilter(this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(toggle_view_);
    g->addLayout(buttons, 8, 0, 1, 4);
    g->setRowStretch(9, 1);
    g->setColumnStretch(3, 1);
}

// The packet, shown in the wide view.
QWidget* IR_Edit::build_packet_view()
{
    details_ = new QWidget(this);
    auto* d = new QGridLayout(details_);
    d->setContentsMargins(8, 0, 0, 0);
    d->setVerticalSpacing(2);
    d->addWidget(label(QStringLiteral("IRC-Send Data"), details_), 0, 0, 1, 4);
    hex_ = new QPlainTextEdit(details_);
    hex_->setReadOnly(true);
    hex_->setFixedHeight(54);
    d->addWidget(hex_, 1, 0, 1, 6);
    d->addWidget(label(QStringLiteral("Length"), details_), 2, 0);
    length_ = value_label(details_);
    d->addWidget(length_, 2, 1);
    d->addWidget(label(QStringLiteral("Byte"), details_), 2, 2);
    d->addWidget(label(QStringLiteral("Mode ="), details_), 2, 3);
    mode_ = value_label(details_, 28);
    d->addWidget(mode_, 2, 4);
    d->addWidget(label(QStringLiteral("hex"), details_), 2, 5);
    d->addWidget(label(QStringLiteral("Triggerstring"), details_), 3, 0);
    index_length_ = value_label(details_);
    d->addWidget(index_length_, 3, 1);
    index_ = new QLineEdit(details_);
    index_->setReadOnly(true);
    d->addWidget(index_, 3, 2, 1, 4);
    d->addWidget(label(QStringLiteral("Repeating-Pause"), details_), 4, 0);
    repeat_pause_ = value_label(details_);
    d->addWidget(repeat_pause_, 4, 1);
    d->addWidget(label(QStringLiteral("msec"), details_), 4, 2);
    d->addWidget(label(QStringLiteral("Timing-Pair"), details_), 4, 3);
    pairs_ = value_label(details_, 28);
    d->addWidget(pairs_, 4, 4);
    d->addWidget(label(QStringLiteral("Impulse in µsec"), details_), 5, 1, 1, 2);
    d->addWidget(label(QStringLiteral("Pause in µsec"), details_), 5, 3, 1, 2);
    // Each row ends with the character at its own position: row 0 shows S, row 1 shows 0 and row 7
    // shows 6.
    const QString index_chars = QStringLiteral("S0123456");
    for (int i = 0; i < 8; ++i) {
        d->addWidget(label(QString::number(i), details_), 6 + i, 0, Qt::AlignRight);
        pulses_[size_t(i)] = value_label(details_, 70);
        pauses_[size_t(i)] = value_label(details_, 70);
        d->addWidget(pulses_[size_t(i)], 6 + i, 1, 1, 2);
        d->addWidget(pauses_[size_t(i)], 6 + i, 3, 1, 2);
        d->addWidget(label(QString(index_chars[i]), details_), 6 + i, 5);
    }
    details_->hide();
    return details_;
}

// Sets the typing rules, the path of the Enter key and the button actions. Enter walks from name
// to carrier, repeats, hour meter, delay and ok. The step after the carrier is chosen when the key
// is pressed, because fill() hides the repeats box for a row without timings.
void IR_Edit::install_field_rules()
{
    FieldRule digits;
    digits.keep = kDigits;
    digits.caret_home_on_leave = true;
    install_filter(freq_, digits);
    install_filter(repeats_, digits);
    install_filter(delay_, digits);
    FieldRule name_rule;
    name_rule.caret_to_end = false;
    name_rule.caret_home_on_leave = true;
    install_filter(name_, name_rule);
    // Needed for the FocusOut branch of eventFilter().
    freq_->installEventFilter(this);
    enter_moves_focus(name_, freq_);
    on_enter(freq_, [this] {
        if (repeats_->isVisible()) repeats_->setFocus();
        else timecounter_->setFocus();
    });
    enter_moves_focus(repeats_, timecounter_);
    enter_moves_focus(timecounter_, delay_);
    enter_moves_focus(delay_, ok_);
    connect(delay_, &QLineEdit::textChanged, this, &IR_Edit::delay_changed);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // A click made by keyboard or by code need not take the focus from the carrier box, so the
        // box is bounded here too before the dialog closes.
        bound_carrier();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Shows one row: the editable values come from ir_edit_values(), the packet view from single
// payload bytes. Fields that depend on timings are written only when ir_edit_has_timings() holds;
// otherwise they keep what they had, which is nothing in a fresh dialog.
void IR_Edit::fill(int row_number, const Port_Zeile& row)
{
    const QByteArray p = row.payload();
    row_no_->setText(QString::number(row_number));
    const IrEditValues v = ir_edit_values(row);
    if (row.Index_Gruppe < 2) {
        name_->setText(v.name);
        name_->show();
        toggle_->hide();
    } else {
        // The name goes into the box even though it is hidden for a group of 2 or more: values()
        // reads it from there and would otherwise return an empty name.
        name_->setText(v.name);
        name_->hide();
        toggle_->setText(text(555, QStringLiteral("Toggle-Funktion")) + QLatin1Char(' ') + number_format(row.Index_Gruppe));
        toggle_->show();
    }
    freq_->setText(QString::number(v.frequenz));
    // A value outside 0 to 2 has no entry, so the selection stays where it was.
    if (v.zeiterfassung >= 0 && v.zeiterfassung <= 2) timecounter_->setCurrentIndex(v.zeiterfassung);
    delay_->setText(QString::number(v.delay));
    // Hexadecimal without a prefix: a byte of 26 reads 1A.
    mode_->setText(QString::number(ir_byte(p, 9), 16).toUpper());
    const bool timings = ir_edit_has_timings(row);
    repeats_->setVisible(timings);
    repeat_label_->setVisible(timings);
    repeat_hint_->setVisible(timings);
    if (timings) repeats_->setText(QString::number(v.repeats));
    hex_->setPlainText(Ascii_to_HexString(p));
    length_->setText(QString::number(ir_byte(p, 1)));
    index_length_->setText(QString::number(ir_byte(p, 7)));
    if (timings) {
        repeat_pause_->setText(QString::number(ir_byte(p, 44)));
        pairs_->setText(QString::number(ir_byte(p, 42)));
        // Byte 7 is the length of the trigger string, which forms the end of the payload: with a
        // value of 12 the last 12 bytes are shown. right() returns the whole payload when it is
        // shorter than that.
        index_->setText(QString::fromLatin1(p.right(ir_byte(p, 7))));
        for (int i = 0; i < 8; ++i) {
            pulses_[size_t(i)]->setText(QString::number(ir_pulse_us(p, i)));
            pauses_[size_t(i)]->setText(QString::number(ir_pause_us(p, i)));
        }
    }
    // textChanged stays silent when the new delay text equals the old one, so the wait labels are
    // refreshed directly.
    delay_changed();
}

// Reads the fields afresh without changing them. The carrier is clamped here as well, so the
// result is within the limits even while the box still has the focus and shows something else.
IrEditValues IR_Edit::values() const
{
    IrEditValues v;
    v.name = name_->text();
    v.frequenz = ir_clamp_carrier(int(leading_number(freq_->text())), limits_);
    v.repeats = int(leading_number(repeats_->text()));
    // currentIndex() is -1 when nothing is selected; that counts as 0.
    v.zeiterfassung = qMax(timecounter_->currentIndex(), 0);
    v.delay = int(leading_number(delay_->text()));
    return v;
}

// Keeps both wait labels in step with the delay box. It runs on every keystroke, so it also meets
// an empty box.
void IR_Edit::delay_changed()
{
    const int v = int(leading_number(delay_->text()));
    wait_sec_->setText(delay_seconds_text(v));
    wait_min_->setText(delay_minutes_text(v));
}

void IR_Edit::bound_carrier()
{
    const QString t = freq_->text();
    const int v = int(leading_number(t));
    const int bounded = ir_clamp_carrier(v, limits_);
    // Text whose number is already within the limits stays as typed. The empty box is tested
    // separately, because its number may already equal the clamped one and the box would then stay
    // blank.
    if (bounded != v || t.isEmpty()) freq_->setText(QString::number(bounded));
    freq_->setCursorPosition(0);
}

void IR_Edit::toggle_view()
{
    wide_ = !wide_;
    details_->setVisible(wide_);
    // The designed width; the layout's least where that is more.
    const int w = twips_to_pixels(wide_ ? kWideTwips : kNarrowTwips);
    // Showing or hiding a child only marks the layout as outdated. activate() recomputes it at
    // once, so that minimumSizeHint() below already reckons with the packet view's new state.
    if (QLayout* l = layout())
        l->activate();
    resize(qMax(w, minimumSizeHint().width()), height());
}

// The double click is consumed here. The focus loss is passed on after bounding, because the line
// edit has to handle it as well.
bool IR_Edit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == toggle_view_ && e->type() == QEvent::MouseButtonDblClick) {
        toggle_view();
        return true;
    }
    if (watched == freq_ && e->type() == QEvent::FocusOut) bound_carrier();
    return QDialog::eventFilter(watched, e);
}

void IR_Edit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Placed on the first show only, so a later show keeps the position the user gave it. Without
    // a parent window the placement is left to Qt.
    if (placed_ || !over_) return;
    placed_ = true;
    place_below_ir_window(this, over_, 1900);
}

void IR_Edit::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl

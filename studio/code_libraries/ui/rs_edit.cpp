/*
 * Modal dialog for one row of the RS library: function name, hex data bytes, operating-hours code
 * and the delay before the next command. fill() loads the row, the user edits it, and try_ok()
 * accepts the dialog when rs_edit_check() finds no error in values(). The hex field holds the data
 * that is kept. The ASCII box only helps to enter bytes or look at them, and its content counts
 * once it has been converted. Changes of the hex text pass through hex_changed(), which filters
 * them, applies the typing limit and updates the counters.
 */
#include "studio/code_libraries/ui/rs_edit.h"

#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/code_libraries/library_table.h"
#include "studio/code_libraries/ui/ir_dialog_layout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kvl {

namespace {

// in_front picks the side of the present hex text on which preset() adds the bytes: with 41 in the
// field, "STX..." gives 0241 and "...ETX" gives 4103.
struct Preset {
    const char* caption;
    const char* hex;
    bool in_front;
};
// Another entry also needs the loop in build_hex_group() and the bound in preset() changed, since
// both use a literal 5.
constexpr Preset kPresets[5] = {
    {"...CRLF", "0D0A", false},
    {"...CR", "0D", false},
    {"...LF", "0A", false},
    {"STX...", "02", true},
    {"...ETX", "03", false},
};

// The character a hidden group or number field shows: code value + 48.
QString digit_char(int v)
{
    // Gives a digit for 0 to 9 only: 7 becomes character 55, "7", but 10 becomes 58, a colon.
    // values() allows for this.
    return QString(QChar(char16_t(48 + v)));
}

} // namespace

// The window hints leave a title bar without a close button, so the dialog ends through ok, cancel
// or the Escape key. `over` is the parent and also the window used for placing; it may be null.
RS_Edit::RS_Edit(const QString& caption, QWidget* over)
    : QDialog(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), over_(over)
{
    setModal(true);
    setWindowTitle(caption);
    build();
    // build() registers the captions in texts_, so the language texts can be applied only after
    // it.
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
}

void RS_Edit::build()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(6);
    v->addLayout(build_name_rows());
    v->addWidget(build_hex_group());
    v->addLayout(build_timing_rows());
    v->addLayout(build_buttons());
    install_field_rules();
    // The fields are still empty and have sent no change signal, so the counters, the colour and
    // the waiting times get their first values by hand, before the size is measured.
    hex_changed();
    delay_changed();
    const QSize hint = sizeHint();
    // The twips size is a lower bound. A larger hint, for instance from a wider font, wins, so
    // that nothing is cut off in a window that cannot be resized.
    setFixedSize(qMax(twips_to_pixels(kWidthTwips), hint.width()), qMax(twips_to_pixels(kHeightTwips), hint.height()));
}

// Row number, the hidden group and number, the function name.
QLayout* RS_Edit::build_name_rows()
{
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(6);
    row_no_ = sunken_value_label(this, 48);
    top->addWidget(texts_.label(QStringLiteral("Listen-Nr. :"), 328, this), 0, 0);
    top->addWidget(row_no_, 0, 1, Qt::AlignLeft);
    // Group and number: kept with the row, not shown.
    group_fields_ = new QWidget(this);
    auto* gh = new QHBoxLayout(group_fields_);
    gh->setContentsMargins(0, 0, 0, 0);
    group_ = new QLineEdit(group_fields_);
    group_->setMaxLength(3);
    group_->setFixedWidth(40);
    number_ = new QLineEdit(group_fields_);
    number_->setMaxLength(2);
    number_->setFixedWidth(32);
    auto* gl = texts_.label(QStringLiteral("Gruppe :"), 341, group_fields_);
    auto* nl = texts_.label(QStringLiteral("Nr :"), 342, group_fields_);
    gh->addWidget(gl);
    gh->addWidget(group_);
    gh->addWidget(nl);
    gh->addWidget(number_);
    group_fields_->hide();
    top->addWidget(group_fields_, 0, 2, 1, 2, Qt::AlignRight);
    name_ = new QLineEdit(this);
    name_->setMaxLength(Port_Zeile::kNameWidth);
    top->addWidget(texts_.label(QStringLiteral("Funktions-Name :"), 329, this), 1, 0);
    top->addWidget(name_, 1, 1, 1, 3);
    top->setColumnStretch(3, 1);
    return top;
}

QGroupBox* RS_Edit::build_hex_group()
{
    QGroupBox* frame = texts_.group(QStringLiteral("Hex-Eingabedatenfeld"), 333, this);
    auto* g = new QGridLayout(frame);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    // The labels are created as children of the dialog; adding them to the frame's layout makes
    // them children of the frame.
    g->addWidget(texts_.label(QStringLiteral("HEX-Sende Daten (2-stellig)"), 332, this), 0, 0, 1, 6);
    hex_ = new QLineEdit(frame);
    QFont hf = hex_->font();
    hf.setPointSize(12);
    hf.setBold(true);
    hex_->setFont(hf);
    // Longer texts come from "Asc zu Hex" and the presets; typing stops at 460 digits.
    hex_->setMaxLength(32767);
    g->addWidget(hex_, 1, 0, 1, 6);
    caret_ = sunken_value_label(frame, 48);
    length_ = sunken_value_label(frame, 48);
    g->addWidget(texts_.label(QStringLiteral("Byte Cursor-Pos. ="), 330, this), 2, 0);
    g->addWidget(caret_, 2, 1);
    g->addWidget(texts_.label(QStringLiteral("Bytes-ges. ="), 331, this), 2, 2);
    g->addWidget(length_, 2, 3);
    auto* presets = new QHBoxLayout;
    presets->addWidget(texts_.label(QStringLiteral("Presets:"), 334, this));
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(kPresets[i].caption), frame);
        b->setToolTip(QStringLiteral("hex ") + QString::fromLatin1(kPresets[i].hex));
        // Without focus of its own, a click on a preset leaves the caret in the field being
        // edited.
        b->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press a
        // preset.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { preset(i); });
        presets_[size_t(i)] = b;
        presets->addWidget(b);
    }
    presets->addStretch();
    g->addLayout(presets, 3, 0, 1, 6);
    g->addWidget(texts_.label(QStringLiteral("Asc-Eingabehilfe"), 337, this), 4, 0);
    ascii_ = new QLineEdit(frame);
    // QLineEdit also cuts texts set by code at this length, so "Hinzufügen" cannot make the box
    // longer than this.
    ascii_->setMaxLength(kRsMaxBytes);
    g->addWidget(ascii_, 4, 1, 1, 5);
    // The buttons leave the focus where it is, so the hex field keeps its caret and selection.
    to_hex_ = new QPushButton(QStringLiteral("Asc zu Hex"), frame);
    to_ascii_ = new QPushButton(QStringLiteral("Hex zu Asc"), frame);
    for (QPushButton* b : {to_hex_, to_ascii_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    g->addWidget(to_hex_, 5, 0);
    auto* f10 = new QHBoxLayout;
    f10->addWidget(new QLabel(QStringLiteral("F10"), frame));
    f10->addSpacing(8);
    f10->addWidget(texts_.label(QStringLiteral("an aktuelle Byte Cursor-Pos. einfügen"), 335, this));
    f10->addStretch();
    g->addLayout(f10, 5, 1, 1, 5);
    g->addWidget(to_ascii_, 6, 0);
    auto* take = new QHBoxLayout;
    take->addWidget(texts_.label(QStringLiteral("markierten Bereich entnehmen"), 336, this));
    overwrite_ = new QRadioButton(QStringLiteral("Überschreiben"), frame);
    append_ = new QRadioButton(QStringLiteral("Hinzufügen"), frame);
    texts_.remember(overwrite_, 348);
    texts_.remember(append_, 349);
    // The two radio buttons share a parent and exclude each other. With one checked from the
    // start, hex_to_ascii() needs to ask only this one.
    overwrite_->setChecked(true);
    take->addSpacing(10);
    take->addWidget(overwrite_);
    take->addWidget(append_);
    take->addStretch();
    g->addLayout(take, 6, 1, 1, 5);
    g->setColumnStretch(5, 1);
    return frame;
}

// Operating-hours counter and the delay of the next command.
QLayout* RS_Edit::build_timing_rows()
{
    auto* lower = new QGridLayout;
    lower->setHorizontalSpacing(6);
    timecounter_ = new QComboBox(this);
    // The order is part of the data: fill() and values() use the index itself as the row's code, 0
    // for "-", 1 for "Start" and 2 for "Stop".
    timecounter_->addItems({QStringLiteral("-"), QStringLiteral("Start"), QStringLiteral("Stop")});
    timecounter_->setCurrentIndex(0);
    lower->addWidget(texts_.label(QStringLiteral("Betriebsstunden-Zeiterfassung :"), 338, this), 0, 0);
    lower->addWidget(timecounter_, 0, 1);
    delay_ = new QLineEdit(this);
    // Four digits of tenths of a second reach 9999, which is 999.9 seconds.
    delay_->setMaxLength(4);
    delay_->setFixedWidth(56);
    lower->addWidget(texts_.label(QStringLiteral("Folgekommando-Verzögerung :"), 339, this), 1, 0);
    lower->addWidget(delay_, 1, 1);
    lower->addWidget(texts_.label(QStringLiteral("1/10 Sekunden"), 340, this), 1, 2);
    wait_sec_ = new QLabel(this);
    wait_min_ = new QLabel(this);
    lower->addWidget(wait_sec_, 0, 3);
    lower->addWidget(wait_min_, 1, 3);
    lower->setColumnStretch(3, 1);
    return lower;
}

QLayout* RS_Edit::build_buttons()
{
    auto* buttons = new QHBoxLayout;
    ok_ = texts_.button(QStringLiteral("ok"), 60, this);
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    return buttons;
}

void RS_Edit::install_field_rules()
{
    FieldRule text_rule;
    text_rule.caret_to_end = false;
    text_rule.caret_home_on_leave = true;
    install_filter(name_, text_rule);
    FieldRule delay_rule;
    delay_rule.keep = kDigits;
    delay_rule.caret_home_on_leave = true;
    install_filter(delay_, delay_rule);
    FieldRule group_rule;
    group_rule.keep = kDigits;
    group_rule.max = 255;
    install_filter(group_, group_rule);
    group_rule.max = 25;
    install_filter(number_, group_rule);
    // Enter walks from the name through hex data, ASCII box, hours counter and delay to the ok
    // button. The hidden group and number are left out of the chain.
    enter_moves_focus(name_, hex_);
    enter_moves_focus(hex_, ascii_);
    enter_moves_focus(ascii_, timecounter_);
    enter_moves_focus(timecounter_, delay_);
    enter_moves_focus(delay_, ok_);
    ascii_->installEventFilter(this);
    hex_->installEventFilter(this);
    hex_->setMouseTracking(true); // moving over the field shows the caret position

    connect(hex_, &QLineEdit::textChanged, this, &RS_Edit::hex_changed);
    connect(hex_, &QLineEdit::cursorPositionChanged, this, &RS_Edit::show_caret);
    connect(delay_, &QLineEdit::textChanged, this, &RS_Edit::delay_changed);
    connect(to_hex_, &QPushButton::clicked, this, &RS_Edit::ascii_to_hex);
    connect(to_ascii_, &QPushButton::clicked, this, &RS_Edit::hex_to_ascii);
    connect(ok_, &QPushButton::clicked, this, &RS_Edit::try_ok);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void RS_Edit::fill(const QString& row_number, const Port_Zeile& row)
{
    const RsEditValues v = rs_edit_values(row);
    row_no_->setText(row_number);
    name_->setText(v.name);
    // A code outside 0 to 2 leaves the box as it stands, which is "-" in a new dialog.
    if (v.zeiterfassung >= 0 && v.zeiterfassung <= 2) timecounter_->setCurrentIndex(v.zeiterfassung);
    delay_->setText(QString::number(v.delay));
    // This runs hex_changed() at once, so the text is filtered, coloured and stored in last_hex_.
    // It does not count as typing, so a long row is loaded without the 460-digit stop.
    hex_->setText(v.hex);
    length_->setText(number_format(v.hex.size() / 2));
    // The originals are kept because the fields can show only one digit: group 12 would appear as
    // "<", and values() then returns the 12 stored here.
    orig_group_ = v.group;
    orig_number_ = v.number;
    group_->setText(digit_char(v.group));
    number_->setText(digit_char(v.number));
}

RsEditValues RS_Edit::values() const
{
    RsEditValues v;
    v.name = trim_blanks(name_->text());
    v.hex = hex_->text();
    // A combo box without a selection reports -1, which is stored as 0, the same as "-".
    v.zeiterfassung = qMax(timecounter_->currentIndex(), 0);
    v.delay = int(leading_number(delay_->text()));
    // Values of 10 and more have no digit to show: the row keeps them.
    v.group = orig_group_ > 9 ? orig_group_ : int(leading_number(group_->text()));
    v.number = orig_number_ > 9 ? orig_number_ : int(leading_number(number_->text()));
    return v;
}

void RS_Edit::hex_changed()
{
    // The flag is set by the user's edits, pasting included, and cleared by setText(). It must be
    // read before the setText() calls below, and it tells typing from fill(), the presets and "Asc
    // zu Hex".
    const bool typed = hex_->isModified();
    const RsHexFilter f = rs_hex_filter(hex_->text());
    // The last condition lets a text that is already too long be shortened by hand: going from 500
    // to 499 digits passes, while going from 460 to 461 brings the old text back.
    if (typed && f.text.size() > kRsMaxTypedDigits && f.text.size() > last_hex_.size()) {
        // Typing stops at 460 digits (230 bytes).
        const int caret = qMin(hex_->cursorPosition(), int(last_hex_.size()));
        // Blocked signals keep setText() from calling this method again. They also hold back the
        // caret signal, hence the show_caret() at the end.
        QSignalBlocker block(hex_);
        hex_->setText(last_hex_);
        hex_->setCursorPosition(caret);
    } else if (f.text != hex_->text()) {
        QSignalBlocker block(hex_);
        hex_->setText(f.text);
        // setText() leaves the caret at the end, and it stays there when last_change is 0.
        // Otherwise it goes back to the place of the change, limited to the filtered length.
        if (f.last_change > 0) hex_->setCursorPosition(qMin(f.last_change, int(f.text.size())));
    }
    // Read back from the field and not from the filter result, because the first branch may have
    // restored the earlier text. The next change is measured against this length.
    last_hex_ = hex_->text();
    const int digits = int(last_hex_.size());
    length_->setText(rs_hex_bytes_text(digits));
    // An odd count means that the last byte has only one digit: 0D0 is shown red, 0D0A green.
    // try_ok() refuses the odd case.
    hex_->setStyleSheet(digits % 2 ? QStringLiteral("color: rgb(255,0,0);") : QStringLiteral("color: rgb(0,128,0);"));
    show_caret();
}

void RS_Edit::show_caret()
{
    caret_->setText(rs_hex_bytes_text(hex_->cursorPosition()));
}

void RS_Edit::delay_changed()
{
    // The field counts tenths of a second, so 600 means 60 seconds or one minute.
    const int v = int(leading_number(delay_->text()));
    wait_sec_->setText(delay_seconds_text(v));
    wait_min_->setText(delay_minutes_text(v));
}

void RS_Edit::ascii_to_hex()
{
    // setText() moves the caret to the end, so its position is saved first and put back
    // afterwards. Pressing F10 again therefore inserts at the same position.
    const int c = hex_->cursorPosition();
    hex_->setText(rs_hex_insert(hex_->text(), c, ascii_->text()));
    hex_->setCursorPosition(c);
    show_caret();
}

void RS_Edit::hex_to_ascii()
{
    // Works on the marked digits only, which survive the click because the button takes no focus.
    // The bytes are decoded as Windows code page 1252.
    const QString taken = from_cp1252(HexString_to_Ascii(hex_->selectedText()));
    ascii_->setText(overwrite_->isChecked() ? taken : ascii_->text() + taken);
    hex_->deselect();
    hex_->setCursorPosition(0);
}

void RS_Edit::preset(int index)
{
    if (index < 0 || index >= 5) return;
    const QString h = QString::fromLatin1(kPresets[index].hex);
    // Setting the text by code is not held to the typing limit, so the total length is left to the
    // check in try_ok().
    hex_->setText(kPresets[index].in_front ? h + hex_->text() : hex_->text() + h);
}

void RS_Edit::refuse(const QString& message, QLineEdit* focus, bool caret_to_end)
{
    beep();
    PromptService::message(this, message, text(343, QStringLiteral("Eingabefehler")), QMessageBox::Critical);
    if (caret_to_end) focus->setCursorPosition(int(focus->text().size()));
    focus->setFocus();
}

void RS_Edit::try_ok()
{
    // Text entered only in the ASCII box is converted before values() is read, or the check would
    // see an empty data field. Once the hex field holds anything, the ASCII box is ignored.
    if (hex_->text().isEmpty() && !ascii_->text().isEmpty()) ascii_to_hex();
    switch (rs_edit_check(values())) {
    case RsEditError::NoName: refuse(text(344, QStringLiteral("fehlender Funktions-Name")), name_, false); return;
    case RsEditError::OddDigits:
        refuse(text(345, QStringLiteral("hexadezimales Eingabedatenfeld ist nicht 2-stellig abgeschlossen")), hex_, true);
        return;
    case RsEditError::TooManyBytes:
        // Needed besides the typing limit, because presets and "Asc zu Hex" can add bytes beyond
        // it. 600 digits are reported as 300 bytes.
        refuse(QStringLiteral("Mehr als %1 Datenbytes (%2) passen nicht in eine Tabellenzeile !")
                   .arg(kRsMaxBytes)
                   .arg(hex_->text().size() / 2),
               hex_, true);
        return;
    case RsEditError::None: break;
    }
    accept();
}

bool RS_Edit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ascii_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F10) {
        ascii_to_hex();
        // F10 is consumed here, so neither the field nor the window's own handling of that key
        // sees it.
        return true;
    }
    // The event is only observed and still goes on to the field.
    if (watched == hex_ && (e->type() == QEvent::KeyRelease || e->type() == QEvent::MouseMove)) show_caret();
    return QDialog::eventFilter(watched, e);
}

void RS_Edit::showEvent(QShowEvent* e)
{
    // QDialog positions a dialog that has not been moved in its own showEvent(), so the placing
    // below has to come after it.
    QDialog::showEvent(e);
    // Placed only on the first show, so a dialog shown again keeps the position the user gave it.
    if (placed_ || !over_) return;
    placed_ = true;
    place_below_ir_window(this, over_, 1900);
}

void RS_Edit::Sprachtexte_setzen()
{
    // Reaches only what was registered in texts_. The preset captions, "Asc zu Hex", "Hex zu Asc"
    // and the entries of the hours counter keep their built-in wording.
    texts_.apply();
}

} // namespace kvl

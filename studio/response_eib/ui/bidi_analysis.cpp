/*
 * Builds and runs the entry panel for the analysis settings of one row: two levels that look for a
 * hex string at a position, and a third with a choice of extraction kinds. The constructor creates
 * and connects the widgets, then Analyse_reset brings them to the start state. Ticking option1_ or
 * option2_ reveals the button of the next level, and show_level turns level_stack_ to the page of
 * that number. In level 3 the radio button id, the page of option_stack_ and the option3 code are
 * the same number. entry and set_entry carry the contents out to a RinEntry and back.
 */
#include "studio/response_eib/ui/bidi_analysis.h"

#include "common/ui/editor_support.h"
#include "common/ui/input_filters.h"
#include "common/vb_number.h"
#include "studio/response_eib/rin_table_model.h"
#include "studio/response_eib/ui/bidi_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel and the height of 915 corresponds to
// 61 pixels.
constexpr int kSubframeWidth = 7150; // twips
constexpr int kSubframeHeight = 915;

} // namespace

// The order matters: build_level and build_level3 fill the member pointers that the connects,
// entry_controls_ and the event filters use afterwards. Analyse_reset comes last because it writes
// to these fields and relies on the toggled connections.
BidiAnalysis::BidiAnalysis(TextRegistry& texts, QWidget* parent)
    : QWidget(parent), texts_(texts)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    auto* top = new QHBoxLayout;
    auto* l_analyse = new QLabel(QStringLiteral("Analyse"), this);
    texts_.remember(l_analyse, 1049);
    top->addWidget(l_analyse);
    for (int i = 0; i < 3; ++i) {
        levels_[i] = new QToolButton(this);
        levels_[i]->setText(QString::number(i + 1));
        levels_[i]->setCheckable(true);
        levels_[i]->setMinimumWidth(twips_to_pixels(450));
        top->addWidget(levels_[i]);
        // i is captured by value, since the loop variable is gone when the click arrives.
        connect(levels_[i], &QToolButton::clicked, this, [this, i] { show_level(i + 1); });
    }
    top->addStretch();
    option4_ = new QCheckBox(QStringLiteral("nach erfolgreicher Gesamt-Analyse, weiter mit nächster Zeile."), this);
    texts_.remember(option4_, 1051);
    option4_pic_ = new QLabel(this);
    option4_pic_->setFixedSize(16, 16);
    top->addWidget(option4_);
    top->addWidget(option4_pic_);
    outer->addLayout(top);

    // LEVEL_Mainframe: one level frame at a time (page 0: none).
    level_stack_ = new QStackedWidget(this);
    level_stack_->setFrameShape(QFrame::StyledPanel);
    // The blank page takes index 0, so that a page index equals its level number and shown_level
    // can return the index directly.
    level_stack_->addWidget(new QWidget(level_stack_));
    level_stack_->addWidget(build_level(1));
    level_stack_->addWidget(build_level(2));
    level_stack_->addWidget(build_level3());
    outer->addWidget(level_stack_);

    connect(option1_, &QCheckBox::toggled, this, [this](bool on) { option1_toggled(on); });
    connect(option2_, &QCheckBox::toggled, this, [this](bool on) { option2_toggled(on); });
    connect(option4_, &QCheckBox::toggled, this, [this] { update_option4_picture(); });
    // Skipping leaves an empty search string at position 0 and ticks the option, whose toggled
    // signal reveals the next level button. The page itself does not change; the user still
    // presses that button.
    connect(skip1_, &QPushButton::clicked, this, [this] {
        first_->clear();
        pos1_->setText(QStringLiteral("0"));
        option1_->setChecked(true);
    });
    connect(skip2_, &QPushButton::clicked, this, [this] {
        second_->clear();
        pos2_->setText(QStringLiteral("0"));
        option2_->setChecked(true);
    });
    // idClicked comes from clicks and not from setChecked, so the setChecked calls inside
    // select_option do not lead back here.
    connect(option_group_, &QButtonGroup::idClicked, this, [this](int code) { select_option(code); });

    entry_controls_ << first_ << pos1_ << option1_ << skip1_ << second_ << pos2_ << option2_ << skip2_ << option4_;
    for (QRadioButton* b : options_)
        entry_controls_ << b;
    for (QLineEdit* e : third_)
        entry_controls_ << e;
    for (QLineEdit* e : val_pos_)
        entry_controls_ << e;
    for (QLineEdit* e : val_no_)
        entry_controls_ << e;
    // These filters give Enter its meaning in eventFilter; a field handled there has to be
    // registered here as well.
    for (QLineEdit* e : {first_, pos1_, pos2_})
        e->installEventFilter(this);
    for (QLineEdit* e : val_pos_)
        e->installEventFilter(this);
    for (QLineEdit* e : val_no_)
        e->installEventFilter(this);
    Analyse_reset();
}

// Returns the edit field and, as a side effect, stores its "..." button in pickers_[picker]. The
// caller places both in a layout, which also gives them their final parent. Ten digits hold five
// bytes, two digits a single one, hence the two widths.
QLineEdit* BidiAnalysis::hex_field(int max_digits, int picker)
{
    auto* e = new QLineEdit(this);
    install_hex_field(e, max_digits);
    e->setFixedWidth(twips_to_pixels(max_digits > 2 ? 1700 : 600));
    pickers_[picker] = new QPushButton(QStringLiteral("..."), this);
    // Without this, Enter in a surrounding dialog could press the picker button.
    pickers_[picker]->setAutoDefault(false);
    pickers_[picker]->setToolTip(QStringLiteral("HEX/ASC -Hilfstabelle"));
    pickers_[picker]->setFixedWidth(twips_to_pixels(400));
    connect(pickers_[picker], &QPushButton::clicked, this, [this, picker] { Q_EMIT picker_requested(picker); });
    return e;
}

// Creates a short numeric field that starts at "0". Three characters would allow up to 999, so the
// real upper bound is given by max_on_leave, which the callers set to 255, 100 or 512. A lower
// bound of 0 is set just when to_zero is true.
QLineEdit* BidiAnalysis::number_field(qint64 max_on_leave, bool to_zero, bool decimal)
{
    auto* e = new QLineEdit(QStringLiteral("0"), this);
    e->setMaxLength(3);
    e->setFixedWidth(twips_to_pixels(560));
    FieldRule rule;
    rule.keep = decimal ? kDigitsDot : kDigits;
    rule.comma_as_dot = decimal;
    rule.caret_to_end = false;
    rule.max_on_leave = max_on_leave;
    if (to_zero)
        rule.min_on_leave = 0;
    install_filter(e, rule);
    return e;
}

// Builds the frame for level 1 or 2, which differ in captions, text numbers and the members they
// fill. A value other than 1 is treated as level 2.
QWidget* BidiAnalysis::build_level(int level)
{
    auto* w = new QWidget(this);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(4, 4, 4, 4);
    auto* l_string =
        new QLabel(level == 1 ? QStringLiteral("1. Zeichenfolge =") : QStringLiteral("2. Zeichenfolge ="), w);
    texts_.remember(l_string, level == 1 ? 1052 : 1057);
    QLineEdit* hex = hex_field(10, level == 1 ? 0 : 1);
    // The position of level 2 accepts a decimal point, and a comma as one; that of level 1 takes
    // digits alone.
    QLineEdit* pos = number_field(255, false, level == 2);
    auto* l_code = new QLabel(QStringLiteral("(hex-code)"), w);
    auto* l_at = new QLabel(QStringLiteral("an Position"), w);
    texts_.remember(l_at, 1053);
    auto* l_find = new QLabel(QStringLiteral("finden"), w);
    texts_.remember(l_find, 1054);
    auto* option = new QCheckBox(level == 1 ? QStringLiteral("weiter mit Analyse 2  (UND-verknüpft)")
                                            : QStringLiteral("weiter mit Analyse 3  (UND-verknüpft)"),
                                 w);
    texts_.remember(option, level == 1 ? 1055 : 1058);
    auto* skip = new QPushButton(level == 1 ? QStringLiteral("Analyse 1 übergehen") : QStringLiteral("Analyse 2 übergehen"), w);
    skip->setAutoDefault(false);
    texts_.remember(skip, level == 1 ? 1056 : 1059);

    auto* row = new QHBoxLayout;
    row->addWidget(l_string);
    row->addWidget(hex);
    row->addWidget(pickers_[level == 1 ? 0 : 1]);
    row->addWidget(l_code);
    row->addSpacing(12);
    row->addWidget(l_at);
    row->addWidget(pos);
    row->addWidget(l_find);
    row->addStretch();
    grid->addLayout(row, 0, 0, 1, 2);
    grid->addWidget(option, 1, 0);
    grid->addWidget(skip, 1, 1, Qt::AlignRight);
    // The empty third row takes the spare height and keeps the two real rows at the top.
    grid->setRowStretch(2, 1);
    if (level == 1) {
        first_ = hex;
        pos1_ = pos;
        option1_ = option;
        skip1_ = skip;
    } else {
        second_ = hex;
        pos2_ = pos;
        option2_ = option;
        skip2_ = skip;
    }
    return w;
}

// Creates the radio buttons and the fields of level 3 first, then the sub-frames that lay them
// out. build_subframe reads option_stack_, third_, val_pos_, val_no_ and pickers_, so these must
// exist before it runs.
QWidget* BidiAnalysis::build_level3()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* l_options = new QLabel(QStringLiteral("Optionen :"), w);
    // The colon is not part of the registered text, so a callback appends it whenever the registry
    // supplies the caption.
    texts_.remember_custom(7, [l_options](const QString& t) { l_options->setText(t + QStringLiteral(" :")); });
    row->addWidget(l_options);
    option_group_ = new QButtonGroup(this);
    for (int code = 0; code < kRinOptions; ++code) {
        options_[code] = new QRadioButton(QString::number(code + 1), w);
        // The explicit id ties the button to its code: the button captioned "1" has id 0, and
        // checkedId returns the code without a lookup.
        option_group_->addButton(options_[code], code);
        row->addWidget(options_[code]);
    }
    row->addStretch();
    v->addLayout(row);
    option_stack_ = new QStackedWidget(w);
    // The fields first; the sub-frames place them. Picker buttons 2..6 belong to the search strings.
    const int picker_of_third[5] = {2, 4, 3, 5, 6};
    // The last search string is limited to two digits, one byte; the others take ten. The picker
    // numbers are not in field order: third_[1] belongs to button 4 and third_[2] to button 3.
    for (int k = 0; k < 5; ++k)
        third_[k] = hex_field(k == 4 ? 2 : 10, picker_of_third[k]);
    for (int k = 0; k < 9; ++k)
        val_pos_[k] = number_field(100, true);
    for (int k = 0; k < 20; ++k)
        val_no_[k] = number_field(512, true);
    // Pages are added in code order, because select_option and show_level use the code as page
    // index.
    for (int code = 0; code < kRinOptions; ++code)
        option_stack_->addWidget(build_subframe(code));
    option_stack_->setMinimumSize(twips_to_pixels(kSubframeWidth), twips_to_pixels(kSubframeHeight));
    v->addWidget(option_stack_);
    v->addStretch();
    return w;
}

// Lays out the fields of one kind. Each field appears in one sub-frame, as a widget can have just
// one parent: val_pos_ 0 goes to code 1, 1 to code 2, 2..7 to code 4 and 8 to code 6; val_no_ 0
// goes to code 2, 1 to code 3, 2..7 to code 4, 8..13 to code 5 and 14..19 to code 6. eventFilter
// relies on the same ranges.
QWidget* BidiAnalysis::build_subframe(int code)
{
    auto* w = new QWidget(option_stack_);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    // A caption with a suffix needs a callback that puts the suffix back after a text change; a
    // plain caption is registered directly.
    auto label = [this, w](const QString& caption, int text_no, const QString& suffix = {}) {
        auto* l = new QLabel(caption + suffix, w);
        if (suffix.isEmpty())
            texts_.remember(l, text_no);
        else
            texts_.remember_custom(text_no, [l, suffix](const QString& t) { l->setText(t + suffix); });
        return l;
    };
    auto hex_with_picker = [this](QHBoxLayout* row, int third, int picker) {
        row->addWidget(third_[third]);
        row->addWidget(pickers_[picker]);
    };
    // Places six neighbouring fields in columns 1 to 6; column 0 is kept for the caption.
    auto six = [&](QGridLayout* grid, int grid_row, QLineEdit* const* fields) {
        for (int i = 0; i < 6; ++i)
            grid->addWidget(fields[i], grid_row, 1 + i);
    };
    auto* row = new QHBoxLayout;
    const QString var = QStringLiteral("in Variable");
    const QString sep = QStringLiteral(" =");
    switch (code) {
    case 0:
    case 1:
        row->addWidget(label(QStringLiteral("Suche nach"), 1060, QStringLiteral(" :")));
        hex_with_picker(row, code == 0 ? 0 : 1, code == 0 ? 2 : 4);
        row->addWidget(label(QStringLiteral("Zeichenfolge"), 1061));
        if (code == 1) {
            row->addSpacing(12);
            row->addWidget(label(QStringLiteral("ab Position"), 1053));
            row->addWidget(val_pos_[0]);
        }
        break;
    case 2:
        row->addWidget(label(QStringLiteral("Ascii-Zahlenwert ab Position"), 1062));
        row->addWidget(val_pos_[1]);
        row->addSpacing(12);
        row->addWidget(label(var, 1063, sep));
        row->addWidget(val_no_[0]);
        break;
    case 3:
        row->addWidget(label(QStringLiteral("Ascii-Zahlenwert ab Suche"), 1064));
        hex_with_picker(row, 2, 3);
        row->addSpacing(12);
        row->addWidget(label(var, 1063, sep));
        row->addWidget(val_no_[1]);
        break;
    // Positions and variables stand in two grid rows, so that field 2 + i of val_pos_ is directly
    // above field 2 + i of val_no_.
    case 4: {
        row->addWidget(label(QStringLiteral("bis zu 6 Zeichenwerte entnehmen"), 1065));
        auto* grid = new QGridLayout;
        grid->addWidget(label(QStringLiteral("Position"), 742), 0, 0);
        six(grid, 0, val_pos_ + 2);
        grid->addWidget(label(var, 1063, sep), 1, 0);
        six(grid, 1, val_no_ + 2);
        // Column 7 is empty and absorbs the spare width, which keeps the six fields together on
        // the left.
        grid->setColumnStretch(7, 1);
        v->addLayout(row);
        v->addLayout(grid);
        v->addStretch();
        return w;
    }
    case 5:
    case 6: {
        v->addWidget(label(QStringLiteral("bis zu 6 Zeichenwerte hintereinanderfolgend entnehmen"), 1066));
        if (code == 5) {
            row->addWidget(label(QStringLiteral("nach Suche "), 1067));
            hex_with_picker(row, 3, 5);
        } else {
            row->addWidget(label(QStringLiteral("ab Position"), 1053));
            row->addWidget(val_pos_[8]);
            row->addSpacing(12);
            row->addWidget(label(QStringLiteral("bis Zeichen "), 1068));
            hex_with_picker(row, 4, 6);
        }
        row->addStretch();
        v->addLayout(row);
        auto* grid = new QGridLayout;
        grid->addWidget(label(var, 1063, sep), 0, 0);
        // Code 5 uses variables 8..13 and code 6 uses 14..19, so both kinds keep their own entries
        // when the user switches between them.
        six(grid, 0, val_no_ + (code == 5 ? 8 : 14));
        grid->setColumnStretch(7, 1);
        v->addLayout(grid);
        v->addStretch();
        return w;
    }
    default: break;
    }
    // Shared ending of the kinds that need a single row; codes 4 to 6 have returned with their own
    // grid before this.
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
    return w;
}

// ---- state ----

RinEntry BidiAnalysis::entry() const
{
    // The texts are taken as typed, without conversion or a range check, and the fields of hidden
    // sub-frames are included.
    RinEntry e;
    e.first_check = first_->text();
    e.pos1 = pos1_->text();
    e.option1 = option1_->isChecked();
    e.second_check = second_->text();
    e.pos2 = pos2_->text();
    e.option2 = option2_->isChecked();
    e.option3 = option3();
    for (int k = 0; k < 5; ++k)
        e.third_check[size_t(k)] = third_[k]->text();
    for (int k = 0; k < 9; ++k)
        e.val_pos[size_t(k)] = val_pos_[k]->text();
    for (int k = 0; k < 20; ++k)
        e.val_no[size_t(k)] = val_no_[k]->text();
    e.option4 = option4_->isChecked();
    return e;
}

void BidiAnalysis::set_entry(const RinEntry& e)
{
    first_->setText(e.first_check);
    pos1_->setText(e.pos1);
    // option1 has to be set before option2: switching option1_ off also unticks option2_, which
    // would undo a value written earlier.
    option1_->setChecked(e.option1);
    second_->setText(e.second_check);
    pos2_->setText(e.pos2);
    option2_->setChecked(e.option2);
    for (int k = 0; k < 5; ++k)
        third_[k]->setText(e.third_check[size_t(k)]);
    for (int k = 0; k < 9; ++k)
        val_pos_[k]->setText(e.val_pos[size_t(k)]);
    for (int k = 0; k < 20; ++k)
        val_no_[k]->setText(e.val_no[size_t(k)]);
    select_option(e.option3);
    option4_->setChecked(e.option4);
}

// Hides the level buttons, shows the first again and turns to the blank page. The entry is then
// emptied through set_entry, so the option handlers run as they do for a loaded row.
void BidiAnalysis::Analyse_reset()
{
    for (QToolButton* b : levels_) {
        b->hide();
        b->setChecked(false);
    }
    levels_[0]->show();
    level_stack_->setCurrentIndex(0);
    option4_->hide();
    option4_pic_->hide();
    RinEntry empty;
    // The tick for going on with the next row outlasts a reset, so it is copied into the empty
    // entry before that is written back.
    empty.option4 = option4_->isChecked();
    set_entry(empty);
}

void BidiAnalysis::show_level(int level)
{
    if (level < 1 || level > 3)
        return;
    // A click has already toggled the checkable button. Setting the three states anew keeps the
    // button of the shown level pressed, even when it is clicked a second time.
    for (int i = 0; i < 3; ++i)
        levels_[i]->setChecked(i + 1 == level);
    level_stack_->setCurrentIndex(level);
    option4_->show();
    // With no kind selected, qMax keeps the page index from going below 0.
    option_stack_->setCurrentIndex(qMax(option3(), 0));
    update_option4_picture();
    option4_pic_->show();
    Q_EMIT level_shown();
}

int BidiAnalysis::shown_level() const
{
    return level_stack_->currentIndex();
}

bool BidiAnalysis::level_button_shown(int level) const
{
    // isHidden reads the button's own state. isVisible would also be false while a parent widget
    // is not on screen.
    return !levels_[level - 1]->isHidden();
}

bool BidiAnalysis::level_button_pressed(int level) const
{
    return levels_[level - 1]->isChecked();
}

// checkedId returns -1 when no button is checked; this is mapped to kNoOption.
int BidiAnalysis::option3() const
{
    const int id = option_group_->checkedId();
    return id >= 0 ? id : kNoOption;
}

void BidiAnalysis::select_option(int code)
{
    if (code < 0 || code >= kRinOptions) {
        // No kind selected: level 3 passes the check, the take-over leaves its columns empty.
        option_group_->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, which is why exclusivity is
        // lifted around this loop and restored after it.
        for (QRadioButton* b : options_)
            b->setChecked(false);
        option_group_->setExclusive(true);
        option_stack_->setCurrentIndex(0);
        return;
    }
    options_[code]->setChecked(true);
    option_stack_->setCurrentIndex(code);
}

int BidiAnalysis::shown_subframe() const
{
    return option_stack_->currentIndex();
}

// Maps a table field to its edit control. An index outside the array or the kind None gives
// nullptr, so callers must test the result.
QLineEdit* BidiAnalysis::field(const RinField& f) const
{
    switch (f.kind) {
    case RinField::FirstCheck: return first_;
    case RinField::Pos1: return pos1_;
    case RinField::SecondCheck: return second_;
    case RinField::Pos2: return pos2_;
    case RinField::ThirdCheck: return f.index >= 0 && f.index < 5 ? third_[f.index] : nullptr;
    case RinField::ValPos: return f.index >= 0 && f.index < 9 ? val_pos_[f.index] : nullptr;
    case RinField::ValNo: return f.index >= 0 && f.index < 20 ? val_no_[f.index] : nullptr;
    case RinField::None: break;
    }
    return nullptr;
}

void BidiAnalysis::set_field(const RinField& f, const QString& text)
{
    // The text is cut to the limit of the field: twelve digits for first_ become the first ten. A
    // field that does not exist is passed over silently.
    if (QLineEdit* e = field(f))
        e->setText(text.left(e->maxLength()));
}

int BidiAnalysis::option4_picture() const
{
    return option4_pic_->isHidden() ? -1 : option4_pic_index_;
}

QList<QWidget*> BidiAnalysis::entry_controls() const
{
    return entry_controls_;
}

// Level 3 depends on level 2, so switching option1_ off withdraws both buttons and option2_ too.
// Switching it on reveals level 2 alone; level 3 waits for option2_.
void BidiAnalysis::option1_toggled(bool on)
{
    if (on) {
        levels_[1]->show();
        return;
    }
    levels_[1]->hide();
    levels_[2]->hide();
    option2_->setChecked(false);
}

void BidiAnalysis::option2_toggled(bool on)
{
    levels_[2]->setVisible(on);
}

void BidiAnalysis::update_option4_picture()
{
    // The index is kept beside the pixmap so that option4_picture can report it.
    option4_pic_index_ = option4_->isChecked() ? 1 : 0;
    option4_pic_->setPixmap(QPixmap::fromImage(rin_marker_picture(option4_pic_index_)));
}

// Gives Enter a meaning per field. Returning true consumes the key, so it does not travel on to a
// dialog's default button; other events pass through unchanged.
bool BidiAnalysis::eventFilter(QObject* watched, QEvent* e)
{
    // The type test must come first, as the cast to QKeyEvent is valid for key events alone.
    if (e->type() != QEvent::KeyPress || !is_enter(static_cast<QKeyEvent*>(e)->key()))
        return false;
    if (watched == first_) {
        pos1_->setFocus();
        return true;
    }
    if (watched == pos1_) {
        Q_EMIT pos1_entered();
        return true;
    }
    // Enter is consumed here without moving the focus.
    if (watched == pos2_)
        return true;
    for (int k = 0; k < 9; ++k) {
        if (watched != val_pos_[k])
            continue;
        // Enter runs through the six position fields of code 4 in a ring: 2 to 3 and so on up to
        // 7, then back to 2. The single fields 0, 1 and 8 keep the focus.
        if (k >= 2 && k <= 6)
            val_pos_[k + 1]->setFocus();
        else if (k == 7)
            val_pos_[2]->setFocus();
        return true;
    }
    for (int k = 0; k < 20; ++k) {
        if (watched != val_no_[k])
            continue;
        // The same ring for each group of six variables: 2..7, 8..13 and 14..19. From 13, for
        // example, Enter returns to 8 and does not enter the next group, which is on another
        // sub-frame.
        if ((k >= 2 && k <= 6) || (k >= 8 && k <= 12) || (k >= 14 && k <= 18))
            val_no_[k + 1]->setFocus();
        else if (k == 7)
            val_no_[2]->setFocus();
        else if (k == 13)
            val_no_[8]->setFocus();
        else if (k == 19)
            val_no_[14]->setFocus();
        return true;
    }
    return false;
}

} // namespace kvl

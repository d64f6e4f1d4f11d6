#pragma once
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QComboBox;
class QKeyEvent;
class QObject;
class QWidget;

namespace kvl {

// Filters of the entry fields. After every change of the text (typed, pasted or
// written by the program) the characters outside the field's set are removed,
// the caret is placed, and a number above the field's maximum is replaced by the
// maximum. Writing the filtered text back changes nothing on the second pass.
struct FieldRule {
    QString keep;             // characters kept; empty = every character
    bool hex_upper = false;   // "a".."f" are kept as "A".."F"
    bool caret_to_end = true; // false: the caret stays where it was (less what was removed)
    qint64 max = -1;          // >= 0: a numeric value above it becomes this number
    QString above_max_text;   // not empty: ... becomes this text instead
    qint64 min = -1;          // >= 0: an empty text or a value below it becomes below_min_text at once
    QString below_min_text;
    qint64 max_exempt = -1;           // >= 0: this value stays although it is above `max`
    qint64 min_on_leave = -1;         // >= 0: leaving the field with a smaller value (or empty) writes it
    qint64 max_on_leave = -1;         // >= 0: leaving the field with a larger value writes it
    bool comma_as_dot = false;        // "," is kept as "."
    bool caret_home_on_leave = false; // leaving the field puts the caret at the start
    bool select_on_focus = true;      // receiving the focus selects the whole text
    bool refuse_space = false;        // the space key is swallowed with a beep
};

// Installs the rule on the field (replaces a rule installed before).
void install_filter(QLineEdit* edit, const FieldRule& rule);
void install_filter(QComboBox* editable_combo, const FieldRule& rule);

// The filtered text alone (keep, hex_upper and max of the rule).
QString filtered_text(const QString& text, const FieldRule& rule);

// The usual sets.
extern const QString kDigits;      // "0123456789"
extern const QString kDigitsDot;   // digits and "."
extern const QString kDigitsMinus; // digits and "-"
extern const QString kValueChars;  // digits, "+", "-", ".", ":", "e"
extern const QString kHexChars;    // digits and "A".."F" (with hex_upper also "a".."f")

// Short forms; `max` < 0 means no clamp.
void filter_digits(QLineEdit* edit, qint64 max = -1); // 0-9
void filter_hex(QLineEdit* edit);                     // 0-9 A-F, a-f upper-cased
void filter_ip_part(QLineEdit* edit);                 // 0-9 and "." (IP address fields)

// The IP address rule: how many Backspaces the text of an IP field calls for. More than four
// parts (split at ".") count one; then, in order, each part after the fourth counts one, and
// each of the first four that is a number above 255 counts one; the check ends at the first of
// the first four parts that is not a number (an empty part while typing).
// "1.256" gives 1, "1.2.3.4." gives 2 (the dot and the last digit of the fourth part).
int ip_backspaces(const QString& text);

// IP address fields: only digits and "." go in ("," is taken as "."); a change that breaks the
// rule above is refused and the text stays as it was (takes back the one keystroke).
void filter_ip_address(QLineEdit* edit);
// The rule alone, after "," became ".": digits and dots only, no Backspace called for.
bool ip_address_text_ok(const QString& text);
// IP address fields of the project and options dialogs: typed digits, "." and "," (taken as
// ".") pass, other typed characters are dropped; after every change the field takes as many
// Backspaces at the caret as ip_backspaces counts.
void filter_ip_backspacing(QLineEdit* edit);

// A field for a whole number in min..max: after every typed or pasted change the characters
// other than digits (and a minus in front, where min < 0) are removed and the caret goes to the
// end; a change that would leave a number outside the range, or more digits than the range's
// ends have, is refused and the text stays as it was. Text the program sets is shown as it is.
// Receiving the focus selects the whole text.
void filter_whole_number(QLineEdit* edit, qint64 min, qint64 max);
// What filter_whole_number leaves of a changed text: the digits and a minus in front (where
// min < 0); nothing when the change is refused.
std::optional<QString> whole_number_text(const QString& text, qint64 min, qint64 max);

// The width a line edit needs to show `text` whole in its font and style.
int width_for_text(const QLineEdit* edit, const QString& text);

// Enter (and Return) in `from` is swallowed and moves the focus to `to`.
void enter_moves_focus(QWidget* from, QWidget* to);
// Enter in `from` is swallowed and runs `action`.
void on_enter(QWidget* from, std::function<void()> action);
// Receiving the focus selects the whole text.
void select_all_on_focus(QLineEdit* edit);
// A text field of at most `max_length` characters, at least `width_twips` wide, that selects its
// whole text when it gets the focus.
QLineEdit* text_field(QWidget* parent, int max_length, int width_twips);

// The keys of a table editor's grid: Enter loads the current row, F6 deletes it, F7 and F8 move
// it up and down, Shift+Up goes back to the command line. True when the key was one of them
// (it is consumed then).
struct GridRowKeys {
    std::function<void()> load, remove, up, down, back;
};
bool grid_row_key(const QKeyEvent* key, const GridRowKeys& keys);

// The numeric value at the start of a text: leading blanks skipped, an optional
// sign, decimal digits; 0 when there is none.
qint64 leading_number(const QString& text);

} // namespace kvl

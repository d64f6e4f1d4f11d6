/*
 * Holds the editor's state without its widgets: the address boxes in their three forms and the 250
 * text rows with caption and changed mark. A box change goes through edit, which filters it with
 * put and then derives the other forms; the finished entry reaches a row through take_over.
 * Loading fills the rows with take_file, after which mark_saved sets the caption and clears the
 * mark. The rest builds command lines and the test telegram as plain text.
 */
#include "studio/response_eib/eib_table.h"

#include "common/text_utils.h"
#include "common/vb_number.h"
#include "studio/events/event_rules.h"

namespace kvl {

namespace {

// Signs and separators vanish instead of ending the number: "-12" gives "12" and "1.5" gives "15".
QString digits_only(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

} // namespace

// ---- address boxes ----

void EibAddress::put(int i, const QString& text)
{
    QString t = digits_only(text);
    // Clamp without overflowing on long digit strings.
    const QString bare = digits_as_number(t);
    // More than six digits without leading zeros exceed each maximum, so toInt only sees values
    // that fit. Box 2 turns "300" into "255", while "007" is kept as typed.
    if (!t.isEmpty() && (bare.size() > 6 || bare.toInt() > kMax[size_t(i)]))
        t = QString::number(kMax[size_t(i)]);
    boxes_[size_t(i)] = t;
    // Zero rules (an empty box counts as 0).
    if (value(0) == 0 && value(1) == 0 && value(2) == 0)
        boxes_[2] = QStringLiteral("1");
    if (value(3) == 0 && value(4) == 0)
        boxes_[4] = QStringLiteral("1");
    if (value(5) == 0)
        boxes_[5] = QStringLiteral("1");
}

void EibAddress::edit(int i, const QString& text)
{
    if (i < 0 || i > 5)
        return;
    // Filtered first, so the forms below are derived from the clamped value. If box i is outside
    // the source group, the other forms do not follow.
    put(i, text);
    const bool three = i <= 2 && source_ >= 0 && source_ <= 2;
    const bool two = (i == 3 || i == 4) && (source_ == 3 || source_ == 4);
    const bool number = i == 5 && source_ == 5;
    if (three) {
        // Main goes before sub, as put applies the zero rules each time. With an old main of 0,
        // writing sub 0 first would turn it into 1, and 1/0/0 would become 1/1. Example: 3/1/1
        // gives 3/257 and 6401.
        put(3, box(0));
        put(4, QString::number(value(1) * 256 + value(2)));
        put(5, QString::number(group_number(value(0), value(1), value(2))));
    } else if (two) {
        put(0, box(3));
        put(1, QString::number(value(4) / 256));
        put(2, QString::number(value(4) % 256));
        put(5, QString::number(value(3) * 2048 + value(4)));
    } else if (number) {
        // 6401 gives main 3 and two-level sub 257, which then splits into 1 and 1. Middle is set
        // before sub for the same zero rule.
        const int n = value(5);
        put(0, QString::number(n / 2048));
        put(3, QString::number(n / 2048));
        put(4, QString::number(n % 2048));
        put(1, QString::number(value(4) / 256));
        put(2, QString::number(value(4) % 256));
    }
    // Done last, because put stores an emptied box as it is and box 0 may have been copied empty
    // into box 3.
    for (QString& b : boxes_)
        if (b.isEmpty())
            b = QStringLiteral("0");
}

void EibAddress::set_number(const QString& text)
{
    // Has to precede edit; with another source only box 5 would change.
    source_ = 5;
    edit(5, text);
}

void EibAddress::step_up()
{
    source_ = 5;
    // Going through edit carries the step into all forms: 2047 to 2048 turns 0/7/255 into 1/0/0.
    if (number() < kEibLastAddress)
        edit(5, QString::number(number() + 1));
}

void EibAddress::step_down()
{
    source_ = 5;
    if (number() > 1)
        edit(5, QString::number(number() - 1));
}

// ---- take-over ----

std::optional<QString> eib_take_over_line(const QString& box)
{
    return macro_take_over_line(box);
}

// ---- the table ----

EibTable::EibTable()
    : rows_(size_t(kEibRows))
{
}

int EibTable::used_rows() const
{
    int n = 0;
    for (const EibRow& r : rows_)
        n += r.used() ? 1 : 0;
    return n;
}

// Empties the rows but keeps all 250, since row(r) indexes without a check of its own.
void EibTable::clear_rows()
{
    for (EibRow& r : rows_)
        r = EibRow{};
}

int EibTable::EIB_Addr_Duplicat(int number, int edited) const
{
    // Compares by value, so "0017" matches 17. Empty cells count as 0, which EibAddress does not
    // produce.
    for (int r = 1; r <= kEibRows; ++r)
        if (r != edited && qint64(Val(trim_blanks(row(r)[4]))) == number)
            return r;
    return 0;
}

void EibTable::take_over(int r, const EibEntry& e, const QString& line)
{
    changed = true;
    if (!in_table(r))
        return;
    EibRow& row = this->row(r);
    row[1] = trim_blanks(e.name);
    // Same form as eib_display_text, but from the boxes as typed: "007" stays here until the row
    // is loaded from a file again.
    row[2] = trim_blanks(e.address[0]) + QLatin1Char('/') + trim_blanks(e.address[1]) + QLatin1Char('/') +
             trim_blanks(e.address[2]) + QStringLiteral("    ") + trim_blanks(e.type_text);
    row[3] = trim_blanks(line);
    row[4] = trim_blanks(e.address[5]);
    row[5] = QString::number(e.type_code);
    row[6] = e.start_poll ? QStringLiteral("1") : QStringLiteral("0");
    row[7] = trim_blanks(e.trigger);
}

void EibTable::delete_row(int r)
{
    changed = true;
    if (in_table(r))
        row(r) = EibRow{};
}

int EibTable::move_up(int r)
{
    changed = true;
    if (!in_table(r) || r <= 1)
        return r;
    // Whole rows are exchanged, empty ones included; the returned number lets the selection follow
    // the moved row.
    std::swap(row(r), row(r - 1));
    return r - 1;
}

int EibTable::move_down(int r)
{
    changed = true;
    if (!in_table(r) || r >= kEibRows)
        return r;
    std::swap(row(r), row(r + 1));
    return r + 1;
}

// Compares text, not value as EIB_Addr_Duplicat does: trigger "007" does not find a row holding
// "7".
int EibTable::trigger_row(const QString& trigger) const
{
    const QString t = trim_blanks(trigger);
    if (t.isEmpty() || Val(t) == 0)
        return 0;
    for (int r = 1; r <= kEibRows; ++r)
        if (trim_blanks(row(r)[4]) == t)
            return r;
    return 0;
}

void EibTable::take_file(const EibFileContent& load)
{
    // Emptied first, so no old rows remain below a shorter file. Caption and changed mark stay as
    // they are.
    clear_rows();
    for (size_t i = 0; i < load.rows.size() && i < rows_.size(); ++i)
        rows_[i] = load.rows[i];
}

// ---- file names ----

EibLibrarySave eib_library_route(const QString& caption, const QString& project_folder)
{
    return library_save_route(caption, project_folder, QStringLiteral("EIB")) == LibrarySave::AskOverwrite
               ? EibLibrarySave::AskOverwrite
               : EibLibrarySave::AutoName;
}

QString eib_save_as_preset(const QString& caption, const QString& project_name)
{
    return save_as_preset(caption, project_name, QStringLiteral("EIB"));
}

// ---- presets ----

const std::array<EibPresetText, 3>& eib_presets()
{
    static const std::array<EibPresetText, 3> presets{{
        {914, "Bedien-Taste auf EIB-Wert setzen"},
        {915, "Bedien-Regler auf EIB-Wert setzen 0-255"},
        {916, "Bedien-Regler auf EIB-Wert setzen 0-100%"},
    }};
    return presets;
}

QString digits_as_number(const QString& typed)
{
    QString d = digits_only(typed);
    qsizetype zeros = 0;
    // Stops before the last digit, so "000" gives "0". The result stays text and cannot overflow,
    // which put relies on.
    while (zeros < d.size() - 1 && d[zeros] == QLatin1Char('0'))
        ++zeros;
    d.remove(0, zeros);
    return d.isEmpty() ? QStringLiteral("0") : d;
}

QString eib_preset_line(EibPreset preset, int row, const QString& panel, const QString& element, int dev)
{
    const QString R = QString::number(row);
    const QString P = digits_as_number(panel);
    const QString C = digits_as_number(element);
    // The row number also serves as the variable number. Button with row 5, panel 1 and element 12
    // gives TO_SETVAR[0:1]5VAR=5~, then IF[0]VAR=5VAL=0!SEND_COMMAND[1]BUTT_OFF=12.~ and the same
    // with VAL=1 and BUTT_ON.
    QString s = QStringLiteral("TO_SETVAR[0:1]") + R + QStringLiteral("VAR=") + R + QLatin1Char('~');
    if (preset == EibPreset::Button) {
        s += QStringLiteral("IF[0]VAR=") + R + QStringLiteral("VAL=0!SEND_COMMAND[") + P + QStringLiteral("]BUTT_OFF=") +
             C + QStringLiteral(".~");
        s += QStringLiteral("IF[0]VAR=") + R + QStringLiteral("VAL=1!SEND_COMMAND[") + P + QStringLiteral("]BUTT_ON=") +
             C + QStringLiteral(".~");
        return s;
    }
    // The two slider lines differ only in the value for variable 500, which is set before VARDIVI
    // names it as VAR2.
    s += QStringLiteral("SETVAR[0") +
         (preset == EibPreset::Slider255 ? QStringLiteral("]VAR=500VAL=10~") : QStringLiteral("]VAR=500VAL=4~"));
    s += QStringLiteral("VARDIVI=") + R + QStringLiteral("[0]VAR1=") + R + QStringLiteral("VAR2=500~");
    s += QStringLiteral("SEND_COMMAND[") + P + QStringLiteral("]LEVEL=") + C + QStringLiteral("VAL_VV=") + R +
         QStringLiteral("DEV=") + QString::number(dev) + QLatin1Char('~');
    return s;
}

// ---- test telegram ----

int eib_typ(int type_code)
{
    // Integer division drops the last digit: 10 and 11 both give 1, 140 gives 14.
    return type_code / 10;
}

QByteArray eib_test_line(const QString& system, const QString& main, const QString& middle, const QString& sub,
                         const QString& number, int type_code, const QString& value)
{
    // Number and address parts are sent side by side as passed in, without a check that they
    // agree. Only the system is reduced to digits, so an empty one becomes 0.
    const QString line = QStringLiteral("SENDEIB[") + digits_as_number(system) + QStringLiteral("] HH=") +
                         trim_blanks(main) + QStringLiteral(" M=") + trim_blanks(middle) + QStringLiteral(" UUU=") +
                         trim_blanks(sub) + QStringLiteral(" INT=") + trim_blanks(number) + QStringLiteral(" TYP=") +
                         QString::number(eib_typ(type_code)) + QStringLiteral(" VAL=") + trim_blanks(value) +
                         QStringLiteral("\r\n");
    return line.toLatin1();
}

void EibTable::mark_saved(const QString& path)
{
    caption = trim_blanks(path);
    changed = false;
}

} // namespace kvl

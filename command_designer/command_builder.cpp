/*
 * Turns the state of the command dialog, held in one CommandFields, into a single line of command
 * text. Kommando_Syntax_erstellen selects the form by Kommandoart: IF_THEN, WAIT and ADD_STR are
 * handled there, the other keys go to append_kind. IF_THEN and WAIT come back to append_kind
 * through append_sub, so a sub-command reads the same fields as a main line and differs only in
 * its address, DevNrSub instead of DevNr. Finished IF and WAIT lines are kept in the fields, so a
 * line has to be built once before the other kind can insert it. All numeric texts pass through
 * read_number, which yields a finite value for whatever was typed.
 */
#include "command_designer/command_builder.h"

#include "common/text_utils.h"
#include "common/vb_number.h"

#include <cmath>
#include <limits>

namespace kvl {

namespace {

// The order is part of the interface: kind_position returns the index plus one and
// sub_command_keys keeps this sequence. A new kind also needs a branch in append_kind or
// Kommando_Syntax_erstellen, otherwise its line stays empty.
const std::array<CommandKind, 12> kKinds{{
    {"PORT_OUT", 608, "Geräteanschluß-Ausgabekommandos", true},
    {"MACRO", 609, "Makro ausführen", true},
    {"EMAIL", 610, "E-Mail senden", true},
    {"IF_THEN", 611, "Bedingungsabhängiges Kommando (IF_THEN)", false},
    {"WAIT", 612, "Warteschleife mit abschließender Kommandoausführung (WAIT)", false},
    {"VARIABLE", 613, "System-Variablenverwaltung", true},
    {"TIMER", 614, "System-Stundenzähler", true},
    {"CLOCK", 615, "System-Uhrzeit", true},
    {"DATE", 616, "System-Datum", true},
    {"TPANEL", 617, "Bedienteil-Kommando", true},
    {"HOURMETER", 618, "Betriebsstundenzähler", true},
    {"ADD_STR", 619, "Additions-Universalsendestring verwalten/senden", false},
}};

int clamp16(double v)
{
    // NaN fails both range tests below, and converting it to int would be undefined.
    if (std::isnan(v))
        return 0;
    // Rounding comes before the range tests, so 32767.5 becomes 32768 and is then clamped to
    // 32767.
    const double r = round_half_even(v);
    if (r < -32768.0)
        return -32768;
    if (r > 32767.0)
        return 32767;
    return int(r);
}

// The address of a row: the number rule, "0" when not positive.
QString address(const QString& devnr_text)
{
    // Fractions and large values pass unchanged because clamp16 is not applied: "12" gives "12",
    // while "" and "-3" give "0".
    const double v = read_number(devnr_text);
    return v > 0 ? write_number(v) : QStringLiteral("0");
}

QString port_text(int port)
{
    // Without a port the text is empty, so the address keeps its colon, as in "[12:]".
    return port > 0 ? QString::number(port) : QString();
}

// Function part of the port-output kind.
QString function_part(CommandFields& f)
{
    // The variable number takes the place of the function number, and FUNCTION_NO is neither
    // checked nor changed. An unset variable is written as 0.
    if (f.PORT_FuncNr_VV)
        return QString::number(f.VARIABL_NO[1]);
    // The correction is written back into the field, which is why the fields are passed as
    // non-const down to here. "", "0" and "0.5" all become "1".
    if (read_number(f.FUNCTION_NO) < 1)
        f.FUNCTION_NO = QStringLiteral("1");
    // The text goes out as typed apart from outer blanks, so "007" stays "007" although it was
    // tested as 7.
    return trim_blanks(f.FUNCTION_NO);
}

void append_port_out(QString& line, const QString& a, CommandFields& f)
{
    const QString p = port_text(f.PORT_LIST[0]);
    // Called before the mode is looked at, so FUNCTION_NO is corrected even for TOTALOFF, which
    // leaves the function out.
    const QString fn = function_part(f);
    // Brings its own blank on both sides. The keywords therefore end without one, and TOTALOFF
    // keeps a trailing blank after the bracket.
    const QString addr = QStringLiteral(" [") + a + QLatin1Char(':') + p + QStringLiteral("] ");
    if (f.PORT_Modus == QLatin1String("EIB")) {
        switch (f.COMMAND_MODE) {
        case 1:
            // The value is only trimmed, not read as a number, so "12:30" and "1e3" reach the line
            // unchanged.
            line += QStringLiteral("TO_VAL") + addr + fn + QStringLiteral(" VAL=") + trim_blanks(f.EIB_DATA_Value);
            break;
        case 2:
            line += QStringLiteral("TO_VV") + addr + fn + QStringLiteral(" VAR=") + QString::number(f.VARIABL_NO[6]);
            break;
        case 3:
            line += QStringLiteral("TO_SETVAR") + addr + fn + QStringLiteral(" VAR=") +
                    QString::number(f.VARIABL_NO[6]);
            break;
        default: // no mode chosen: keyword and value part left out
            line += addr + fn;
            break;
        }
        // Leaves here because modes 1 to 3 mean different keywords in the normal table below.
        return;
    }
    // Marks that the number after the address names a variable: with variable 7, mode 2 gives
    // "ON_VV [12:3] 7" instead of "ON [12:3] 5".
    const QString vv = f.PORT_FuncNr_VV ? QStringLiteral("_VV") : QString();
    switch (f.COMMAND_MODE) {
    case 1: line += QStringLiteral("TO") + vv + addr + fn; break;
    case 2: line += QStringLiteral("ON") + vv + addr + fn; break;
    case 3: line += QStringLiteral("OFF") + vv + addr + fn; break;
    case 4: line += QStringLiteral("TOTALOFF") + addr; break;
    default: line += addr + fn; break;
    }
}

void append_variable(QString& line, const QString& a, const CommandFields& f)
{
    // An unset list (0) falls back to variable 1, so these lines name a variable even when nothing
    // was chosen.
    const auto var = [&](int i) { return QString::number(f.VARIABL_NO[size_t(i)] > 0 ? f.VARIABL_NO[size_t(i)] : 1); };
    if (f.VAR_VAL_Action == 1) {
        static const char* const kOps[] = {"VARADD=", "VARSUB=", "VARMULTI=", "VARDIVI="};
        // Guards the table index. With operation 0 the keyword is left out and the line starts at
        // the target, as in "3 [12] VAR1=1 VAR2=2".
        if (f.VAR_MATH_Operation >= 1 && f.VAR_MATH_Operation <= 4)
            line += QLatin1String(kOps[f.VAR_MATH_Operation - 1]);
        // Entry 2 of VARIABL_NO is the result, entries 3 and 4 are the operands.
        line += var(2) + QStringLiteral(" [") + a + QStringLiteral("] VAR1=") + var(3) + QStringLiteral(" VAR2=") +
                var(4);
        return;
    }
    const QString x = num(f.VARVALUE);
    const QString n = var(0);
    // Compared as a number, so "1", "01", "1.0" and "+1" all choose the short ++ or -- form.
    const bool by_one = read_number(trim_blanks(f.VARVALUE)) == 1.0;
    switch (f.VAR_COMMAND) {
    case 1:
        line += QStringLiteral("SETVAR [") + a + QStringLiteral("] VAR=") + n + QStringLiteral(" VAL=") + x;
        break;
    case 2:
        // In the long form the sign belongs to the keyword and the value keeps its own: -3 gives
        // "SETVAL=+-3".
        if (by_one)
            line += QStringLiteral("SETVAL++ [") + a + QStringLiteral("] VAR=") + n;
        else
            line += QStringLiteral("SETVAL=+") + x + QStringLiteral(" [") + a + QStringLiteral("] VAR=") + n;
        break;
    case 3:
        if (by_one)
            line += QStringLiteral("SETVAL-- [") + a + QStringLiteral("] VAR=") + n;
        else
            line += QStringLiteral("SETVAL=-") + x + QStringLiteral(" [") + a + QStringLiteral("] VAR=") + n;
        break;
    default:
        break;
    }
}

void append_timer(QString& line, const QString& a, const CommandFields& f)
{
    // The first three forms end in a blank after the bracket, which stays in front of whatever the
    // caller adds. An unknown command appends nothing.
    switch (f.TIMER_COMMAND) {
    case 1: line += QStringLiteral("START TIMER [") + a + QStringLiteral("] "); break;
    case 2: line += QStringLiteral("STOP TIMER [") + a + QStringLiteral("] "); break;
    case 3: line += QStringLiteral("RESET TIMER [") + a + QStringLiteral("] "); break;
    case 4: line += QStringLiteral("SET TIMER [") + a + QStringLiteral("] HOUR=") + num(f.TIMER_Hours); break;
    default: break;
    }
}

void append_hourmeter(QString& line, const QString& a, const CommandFields& f)
{
    // Uses port choice 1; choices 0, 2 and 3 belong to port output, the hour meter condition and
    // ADD_STRING_SEND.
    const QString addr = QStringLiteral(" [") + a + QLatin1Char(':') + port_text(f.PORT_LIST[1]) + QLatin1Char(']');
    switch (f.HOURMETER_COMMAND) {
    case 1: line += QStringLiteral("RESET HOURMETER") + addr; break;
    case 2: line += QStringLiteral("SET HOURMETER") + addr + QStringLiteral(" HOUR=") + num(f.HOURMETER_Hours); break;
    case 3: line += QStringLiteral("START HOURMETER") + addr; break;
    case 4: line += QStringLiteral("STOP HOURMETER") + addr; break;
    default: break;
    }
}

void append_tpanel(QString& line, const CommandFields& f)
{
    // The panel has its own number field, so neither DevNr nor DevNrSub shows up in this form. The
    // number goes through num, not address, so a negative one is not turned into "0".
    line += QStringLiteral("SEND_COMMAND [") + num(f.TPAN_DevNr) + QStringLiteral("] ");
    const auto dev = [&](int i) {
        // The device is optional: a value of zero or less, or an empty text, drops " DEV="
        // altogether.
        const double v = read_number(f.sendCom_DEV_Nr[size_t(i)]);
        return v > 0 ? QStringLiteral(" DEV=") + write_number(v) : QString();
    };
    // Rows 1..3, 5, 6: keyword, direct option, variable option, field group.
    struct Row {
        // Null only in the row of command 4, which is answered before the table is read.
        const char* word;
        int direct;
        int by_var;
        int group;
        int var_group;
    };
    // Indexed by command minus 1, so the empty fourth row must stay to keep BUTT_ON at 5 and
    // BUTT_OFF at 6. The option numbers are listed per row because the order of direct and
    // variable option changes: PPON has 3 and 2, PPOFF 4 and 5.
    static const Row kRows[] = {
        {"PAGE", 0, 1, 0, 0},
        {"PPON", 3, 2, 1, 1},
        {"PPOFF", 4, 5, 2, 2},
        {nullptr, 0, 0, 0, 0},
        {"BUTT_ON", 7, 6, 3, 3},
        {"BUTT_OFF", 8, 9, 4, 4},
    };
    const int cmd = f.TPANEL_COMMAND;
    if (cmd == 4) {
        line += QStringLiteral("PPALLOFF");
    } else if (cmd >= 1 && cmd <= 6) {
        const Row& r = kRows[cmd - 1];
        // The direct option wins when both are set. With neither set only the "SEND_COMMAND [..] "
        // prefix remains.
        if (f.TPAN_Opt_PAGE[size_t(r.direct)])
            line += QLatin1String(r.word) + QLatin1Char('=') + num(f.TPAN_PageNum[size_t(r.group)]);
        else if (f.TPAN_Opt_PAGE[size_t(r.by_var)])
            line += QLatin1String(r.word) + QStringLiteral("_VV=") + num(f.TPAN_VAR_NO[size_t(r.var_group)]) +
                    dev(r.var_group);
    } else if (cmd == 7) {
        // The level number is written whatever the options say; options 11 and 10 only decide
        // whether a value or a variable follows.
        line += QStringLiteral("LEVEL=") + num(f.TPAN_PageNum[6]);
        if (f.TPAN_Opt_PAGE[11])
            line += QStringLiteral(" VAL=") + num(f.TPAN_LEVEL_VAL);
        else if (f.TPAN_Opt_PAGE[10])
            line += QStringLiteral(" VAL_VV=") + num(f.TPAN_VAR_NO[5]) + dev(5);
    }
}

void append_add_str(QString& line, const QString& a, const CommandFields& f)
{
    switch (f.ADD_STR_COMMAND) {
    case 1: line += QStringLiteral("ADD_STRING_RESET [") + a + QStringLiteral("] "); break;
    case 2:
        // Braces are written even around an empty text, giving "{}".
        line += QStringLiteral("ADD_STRING_ADD [") + a + QStringLiteral("] {") + trim_blanks(f.ADD_STR_HexText) +
                QLatin1Char('}');
        break;
    case 3:
        line += QStringLiteral("ADD_STRING_SEND [") + a + QLatin1Char(':') + port_text(f.PORT_LIST[3]) +
                QLatin1Char(']');
        break;
    default: break;
    }
}

QString condition(const CommandFields& f)
{
    // A position of 0 yields no operator, so the value follows directly, as in "TIMER VAL5".
    const auto op = [&](int i) { return comparison_operator(f.VAL_gr_kl_gl[size_t(i)]); };
    switch (f.IF_SELECT) {
    case 1:
        if (f.IF_Var_VAL_VV)
            return QStringLiteral("VAR=") + QString::number(f.IF_VAR_Nr[0]) + QStringLiteral(" VAL_VV") + op(0) +
                   QString::number(f.VARIABL_NO[5]);
        return QStringLiteral("VAR=") + QString::number(f.IF_VAR_Nr[0]) + QStringLiteral(" VAL") + op(0) +
               num(f.IF_VAR_Value);
    case 2: {
        // Only parts above zero are added: year "0", month "0" and day "1" give "DATE D=1", and
        // with no part set the bare word remains.
        QString c = QStringLiteral("DATE");
        if (read_number(f.IF_DATE_Year) > 0)
            c += QStringLiteral(" Y=") + num(f.IF_DATE_Year);
        if (read_number(f.IF_DATE_Month) > 0)
            c += QStringLiteral(" M=") + num(f.IF_DATE_Month);
        if (read_number(f.IF_DATE_Day) > 0)
            c += QStringLiteral(" D=") + num(f.IF_DATE_Day);
        return c;
    }
    case 3: return QStringLiteral("DAYOFWEEK=") + QString::number(f.IF_DAY_OF_WEEK);
    case 4:
        return QStringLiteral("CLOCK") + op(1) + QString::number(clock_value(f.IF_CLOCK_Hours, f.IF_CLOCK_Minutes));
    case 5:
        return QStringLiteral("HOURMETER=") + port_text(f.PORT_LIST[2]) + QStringLiteral(" VAL") + op(2) +
               num(f.IF_HOURMETER_Value);
    case 6: return QStringLiteral("TIMER VAL") + op(3) + num(f.IF_TIMER_Value);
    // Variable and operator indexes run crosswise here: the clock comparison takes IF_VAR_Nr(2)
    // with operator 4, the timer comparison below IF_VAR_Nr(1) with operator 5.
    case 7: return QStringLiteral("VAR=") + QString::number(f.IF_VAR_Nr[2]) + QStringLiteral(" VV") + op(4) + "CLOCK";
    case 8: return QStringLiteral("VAR=") + QString::number(f.IF_VAR_Nr[1]) + QStringLiteral(" VV") + op(5) + "TIMER";
    default: return {};
    }
}

// The forms shared by main lines and sub-commands, addressed to a.
void append_kind(QString& line, const QString& key, const QString& a, CommandFields& f)
{
    // A key without a branch leaves the line untouched; the caller takes an empty line to mean
    // that no command was built.
    if (key == QLatin1String("PORT_OUT"))
        append_port_out(line, a, f);
    else if (key == QLatin1String("MACRO"))
        line += QStringLiteral("MACRO [") + a + QStringLiteral("] ") + num(f.MACRO_NR);
    else if (key == QLatin1String("EMAIL"))
        line += QStringLiteral("SENDEMAIL [") + a + QStringLiteral("] ") + num(f.EMAIL_NR);
    else if (key == QLatin1String("VARIABLE"))
        append_variable(line, a, f);
    else if (key == QLatin1String("TIMER"))
        append_timer(line, a, f);
    else if (key == QLatin1String("CLOCK"))
        line += QStringLiteral("SET CLOCK=") + QString::number(clock_value(f.CLOCK_Hour_Val, f.CLOCK_Minute_Val)) +
                QStringLiteral(" [") + a + QLatin1Char(']');
    else if (key == QLatin1String("DATE"))
        line += QStringLiteral("SET DATE=") + QString::number(whole(f.DATE_Day)) + QLatin1Char('.') +
                QString::number(whole(f.DATE_Month)) + QLatin1Char('.') + QString::number(whole(f.DATE_Year)) +
                QStringLiteral(" [") + a + QLatin1Char(']');
    else if (key == QLatin1String("TPANEL"))
        append_tpanel(line, f);
    else if (key == QLatin1String("HOURMETER"))
        append_hourmeter(line, a, f);
}

void append_sub(QString& line, const QString& key, CommandFields& f)
{
    // Keeps IF_THEN, WAIT and ADD_STR out of sub-commands; the THEN part or WAIT body then stays
    // empty.
    if (!sub_command_keys().contains(key))
        return;
    append_kind(line, key, address(f.DevNrSub), f);
}

} // namespace

const std::array<CommandKind, 12>& command_kinds()
{
    return kKinds;
}

int kind_position(const QString& key)
{
    // The comparison is case-sensitive and the result counts from 1, so that 0 stays free for an
    // unknown key.
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (key == QLatin1String(kKinds[i].key))
            return int(i) + 1;
    return 0;
}

QStringList sub_command_keys()
{
    QStringList keys;
    for (const auto& k : kKinds)
        if (k.in_sub_lists)
            keys << QLatin1String(k.key);
    return keys;
}

double read_number(const QString& text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text) {
        // Dropped anywhere in the text, so " 1 2 " reads as 12. A carriage return is kept and ends
        // the number: "1\r2" reads as 1.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'))
            continue;
        t += c;
    }
    // "D" as exponent letter reads like "E" (only after a mantissa, never in &H digits).
    if (!t.startsWith(QLatin1Char('&'))) {
        int i = 0;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        while (i < t.size() && (t[i].isDigit() || t[i] == QLatin1Char('.')))
            ++i;
        // Only the character right after sign, digits and points is looked at: "1D2" becomes "1E2"
        // and reads as 100.
        if (i < t.size() && (t[i] == QLatin1Char('d') || t[i] == QLatin1Char('D')))
            t[i] = QLatin1Char('E');
    }
    // A number too large for a double is clamped to the largest one.
    const double v = Val(t);
    if (std::isnan(v))
        return 0.0;
    // Keeps infinity out of the written line: "1e400" ends up as 1.79769313486232E+308.
    if (std::isinf(v))
        return v > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    return v;
}

QString write_number(double v)
{
    return number_text(v);
}

QString num(const QString& text)
{
    return write_number(read_number(text));
}

int whole(const QString& text)
{
    return clamp16(read_number(text));
}

int clock_value(const QString& hours, const QString& minutes)
{
    // Rounded once, after the sum: 7 and 2.5 give 702.5 and then 702. Hours and minutes are not
    // checked against a day, so 25 and 70 give 2570.
    return clamp16(read_number(hours) * 100.0 + read_number(minutes));
}

QString comparison_operator(int position)
{
    static const char* const kOps[] = {"=", "<>", ">", "<", ">=", "<="};
    // Positions count from 1 while the table counts from 0; this also catches the unset position
    // 0.
    if (position < 1 || position > 6)
        return {};
    return QLatin1String(kOps[position - 1]);
}

void Kommando_Syntax_IF_erstellen(QString& line, CommandFields& fields)
{
    append_sub(line, fields.IF_THEN_Kommandoart, fields);
}

void Kommando_Syntax_WAIT_erstellen(QString& line, CommandFields& fields)
{
    append_sub(line, fields.WAIT_Kommandoart, fields);
}

QString Kommando_Syntax_erstellen(CommandFields& f)
{
    // Main address only; sub-commands work out theirs from DevNrSub in append_sub.
    const QString d = address(f.DevNr);
    QString line;
    const QString& key = f.Kommandoart;
    if (key == QLatin1String("IF_THEN")) {
        line = QStringLiteral("IF [") + d + QStringLiteral("] ") + condition(f) + QStringLiteral(" !");
        if (f.INSERT_WAIT_in_IF_THEN) {
            // Inserts the WAIT line stored by an earlier call, or nothing if there was none. This
            // line is not stored, which keeps nesting to one level.
            line += f.Letzte_WAIT_Syntax + QLatin1Char('.');
        } else {
            Kommando_Syntax_IF_erstellen(line, f);
            line += QLatin1Char('.');
            // Stored before "~" is added, because the text may later sit inside a WAIT body where
            // no end mark belongs.
            f.Letzte_IF_Syntax = line;
        }
    } else if (key == QLatin1String("WAIT")) {
        line = QStringLiteral("WAIT ") + num(f.WAIT_Time) + QStringLiteral(" [") + d + QStringLiteral("] {");
        if (f.INSERT_IF_THEN_in_WAIT) {
            line += f.Letzte_IF_Syntax + QLatin1Char('}');
        } else {
            Kommando_Syntax_WAIT_erstellen(line, f);
            line += QLatin1Char('}');
            // As with the IF line, only a WAIT with its own body is stored, and without the end
            // mark.
            f.Letzte_WAIT_Syntax = line;
        }
    } else if (key == QLatin1String("ADD_STR")) {
        append_add_str(line, d, f);
    } else {
        append_kind(line, key, d, f);
    }
    // The end mark goes only on a line with content, so an unknown kind or a missing choice
    // returns an empty string rather than a lone "~".
    if (line.size() >= 2)
        line += QLatin1Char('~');
    return line;
}

} // namespace kvl

/*
 * Moves the options dialog's values between the program state, the settings file and a plain
 * ProgramOptions value. Initial_Options fills that value without touching the state, and
 * Save_Options takes it back, updates the state and writes the keys. Both walk the folder rows by
 * one row number, which picks the INI key on one side and the Programm_Pfade member on the other.
 * IRC_Progr_Optionen is handled by character position, and a save replaces just its first two
 * characters so that the import switch behind them survives.
 */
#include "studio/core/program_options.h"

#include "common/ini_file.h"
#include "common/text_utils.h"

#include <QtGlobal>

namespace kvl {

namespace {

// Val of one character: its digit value, 0 for anything else.
int digit_value(const QString& s, int pos)
{
    // A position past the end counts as 0, so a short option string needs no padding before it is
    // read. isDigit also accepts digits of other scripts, whose codes lie above '9'; the last test
    // keeps them out.
    if (pos >= s.size() || !s[pos].isDigit() || s[pos].unicode() > '9')
        return 0;
    return s[pos].unicode() - '0';
}

// Val of a box text, as a 16-bit number.
qint16 box_value(const QString& text)
{
    // Takes the leading digits and stops at the first other character: "12x" gives 12, while "x",
    // "-5" and an empty box give 0.
    qint64 v = 0;
    for (QChar c : trim_blanks(text)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = v * 10 + (c.unicode() - '0');
        // Testing after each digit keeps v small however long the text is, and caps the result at
        // the top of the 16-bit range: "40000" gives 32767.
        if (v > 32767)
            return 32767;
    }
    return qint16(v);
}

int nearest_entry(int value, int last)
{
    // With last = 5, a stored 0 becomes 1 and a stored 7 becomes 5.
    return qBound(1, value, last);
}

} // namespace

bool ir_import_features_shown(const QString& irc_progr_optionen)
{
    return irc_progr_optionen.size() >= 3 && irc_progr_optionen[2] == QChar(kIrImportSwitch);
}

QString program_path_key(int row)
{
    // The order must follow ProgramPathRow, because program_path picks the member by the same
    // number. The row is not checked here, so callers must stay within 0..8.
    static const char* const keys[kProgramPathRows] = {"Projects", "IRC", "RSC", "MAC", "CML",
                                                       "AMX_IRL", "CRESTRON_IR", "RVPDesigner", "EIB"};
    return QString::fromLatin1(keys[row]);
}

QString& program_path(Programm_Pfade& p, int row)
{
    // Hands out a reference into p, which lets Save_Options assign through it.
    switch (row) {
    case PathProjects: return p.Projects;
    case PathIRC: return p.IRC;
    case PathRSC: return p.RSC;
    case PathMAC: return p.MAC;
    case PathCML: return p.CML;
    case PathAMX_IRL: return p.AMX_IRL;
    case PathCRESTRON_IR: return p.CRESTRON_IR;
    case PathRVPDesigner: return p.RVPDesigner;
    default: return p.EIB;
    }
}

const QString& program_path(const Programm_Pfade& p, int row)
{
    // The cast lets both overloads share one switch; nothing is written through it, and the caller
    // gets a const reference again.
    return program_path(const_cast<Programm_Pfade&>(p), row);
}

QString ir_options_text(const QString& old, bool sound, bool ir_import)
{
    // Widening first makes positions 0 and 1 exist even when old is empty. With sound on and
    // ir_import off, an old "011" then starts with "101": the third character stays.
    QString t = fixed_width(old, 10);
    t[0] = sound ? QLatin1Char('1') : QLatin1Char('0');
    t[1] = ir_import ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

ProgramOptions Initial_Options(const KorvexState& st)
{
    ProgramOptions o;
    o.terminal_on_top = st.Studio_Opt.TerminalOnTop != 0;
    const QString sec = QStringLiteral("SYS_AUTO_IP");
    o.dev_nr = trim_blanks(INI_lesen(st.INI_Datei, sec, QStringLiteral("DEV_NR")));
    o.ip = trim_blanks(INI_lesen(st.INI_Datei, sec, QStringLiteral("IP")));
    o.mask = trim_blanks(INI_lesen(st.INI_Datei, sec, QStringLiteral("MASK")));
    o.gate = trim_blanks(INI_lesen(st.INI_Datei, sec, QStringLiteral("GATE")));
    o.auto_cascade = ini_read_int16(st.INI_Datei, sec, QStringLiteral("AutoCascade")) == 1;
    for (int row = 0; row < kProgramPathRows; ++row)
        o.paths[size_t(row)] = trim_blanks(program_path(st.Prog_Pfad, row));
    o.max_rsc_windows = nearest_entry(st.rs.Prog_max_RSCwindows, 5);
    o.tabplus = nearest_entry(st.rs.RSC_Prog_Tabplus, 9);
    o.max_irc_windows = nearest_entry(st.ir.Prog_max_IRCwindows, 5);
    o.sound = st.ir.IRC_Progr_Optionen.size() >= 1 && st.ir.IRC_Progr_Optionen[0] == QLatin1Char('1');
    // A digit other than 0 means true here, whereas sound needs exactly "1"; a save turns both
    // into "0" or "1".
    o.ir_import = digit_value(st.ir.IRC_Progr_Optionen, 1) != 0;
    o.import_features = ir_import_features_shown(st.ir.IRC_Progr_Optionen);
    o.learn_countdown = QString::number(st.ir.IR_Learn_Countdown);
    o.amx_repeat = QString::number(st.ir.AMX_Continuous_Repeating);
    o.crestron_repeat = QString::number(st.ir.CRESTRON_Continuous_Repeating);
    o.ccf_repeat = QString::number(st.ir.CCF_Continuous_Repeating);
    return o;
}

WriteResult Save_Options(KorvexState& st, const ProgramOptions& o)
{
    // Stays successful until a write fails. The lambda below keeps the first error and lets the
    // later keys be written all the same.
    WriteResult result; // the first failure
    auto put = [&](const char* section, const QString& key, const QString& value) {
        WriteResult r = ini_write(st.INI_Datei, QString::fromLatin1(section), key, value);
        if (!r && result)
            result = r;
    };
    auto num = [](int v) { return QString::number(v); };

    put("STUDIO_OPTIONS", QStringLiteral("TerminalOnTop"), num(st.Studio_Opt.TerminalOnTop));

    put("SYS_AUTO_IP", QStringLiteral("DEV_NR"), trim_blanks(o.dev_nr));
    put("SYS_AUTO_IP", QStringLiteral("IP"), trim_blanks(o.ip));
    put("SYS_AUTO_IP", QStringLiteral("MASK"), trim_blanks(o.mask));
    put("SYS_AUTO_IP", QStringLiteral("GATE"), trim_blanks(o.gate));
    put("SYS_AUTO_IP", QStringLiteral("AutoCascade"), o.auto_cascade ? QStringLiteral("1") : QStringLiteral("0"));
    st.AutoCascade_aktiv = o.auto_cascade ? 1 : 0;

    for (int row = 0; row < kProgramPathRows; ++row) {
        const QString path = trim_blanks(o.paths[size_t(row)]);
        // The state keeps the trimmed path, while the file gets what app_path_collapse makes of it
        // with App_Pfad, so the two texts can differ.
        program_path(st.Prog_Pfad, row) = path;
        put("PROG_SUB_PATH", program_path_key(row), app_path_collapse(path, st.App_Pfad));
    }

    // The state is set first and the keys are written from it, so both carry the same number after
    // the narrowing to 16 bits.
    st.rs.Prog_max_RSCwindows = qint16(o.max_rsc_windows);
    st.rs.RSC_Prog_Tabplus = qint16(o.tabplus);
    st.ir.Prog_max_IRCwindows = qint16(o.max_irc_windows);
    put("RS_PROG_OPTION", QStringLiteral("Prog_max_RSCwindows"), num(st.rs.Prog_max_RSCwindows));
    put("RS_PROG_OPTION", QStringLiteral("RSC_Prog_Tabplus"), num(st.rs.RSC_Prog_Tabplus));
    put("IR_PROG_OPTION", QStringLiteral("Prog_max_IRCwindows"), num(st.ir.Prog_max_IRCwindows));

    st.ir.IRC_Progr_Optionen = ir_options_text(st.ir.IRC_Progr_Optionen, o.sound, o.ir_import);
    // Trimmed for the file only; ir_options_text brings the text back to 10 characters at the next
    // save.
    put("IR_PROG_OPTION", QStringLiteral("IRC_Progr_Optionen"), trim_blanks(st.ir.IRC_Progr_Optionen));

    st.ir.IR_Learn_Countdown = box_value(o.learn_countdown);
    put("IR_PROG_OPTION", QStringLiteral("IR_Learn_Countdown"), num(st.ir.IR_Learn_Countdown));

    st.ir.AMX_Continuous_Repeating = box_value(o.amx_repeat);
    put("AMX_IMPORT", QStringLiteral("Continuous_Repeating"), num(st.ir.AMX_Continuous_Repeating));
    // The dialog has no box for the array sizes; they are written back as the state holds them.
    put("AMX_IMPORT", QStringLiteral("AMX_Array_Size"), num(st.ir.AMX_Array_Size));

    st.ir.CRESTRON_Continuous_Repeating = box_value(o.crestron_repeat);
    put("CRESTRON_IMPORT", QStringLiteral("Continuous_Repeating"), num(st.ir.CRESTRON_Continuous_Repeating));
    put("CRESTRON_IMPORT", QStringLiteral("CRESTRON_Array_Size"), num(st.ir.CRESTRON_Array_Size));

    st.ir.CCF_Continuous_Repeating = box_value(o.ccf_repeat);
    put("CCF_IMPORT", QStringLiteral("Continuous_Repeating"), num(st.ir.CCF_Continuous_Repeating));
    return result;
}

} // namespace kvl

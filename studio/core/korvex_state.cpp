/*
 * Fills a KorvexState from the settings file at start-up and writes part of it back at exit. The
 * order is init_settings_file, read_link_and_catalogue_settings, then read_folders_and_options:
 * the first clears Init_Fehler and tries to provide a file to read, and the second can end
 * start-up. Init_Fehler ties both ends together, for while it is not 0 Einstellungen_speichern
 * writes nothing. App_Pfad and INI_Datei must be set beforehand.
 */
#include "studio/core/korvex_state.h"

#include "common/ini_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/core/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvl {

namespace {

// [RS_PROG_OPTION]; a value that does not fit 16 bits leaves the field as it was.
void read_rs_options(const QString& ini, RsState& rs)
{
    const QString sec = QStringLiteral("RS_PROG_OPTION");
    rs.RSC_Array_Size = ini_read_int16(ini, sec, QStringLiteral("RSC_Array_Size"), rs.RSC_Array_Size);
    rs.Prog_max_RSCwindows = ini_read_int16(ini, sec, QStringLiteral("Prog_max_RSCwindows"), rs.Prog_max_RSCwindows);
    rs.RSC_Prog_Tabplus = ini_read_int16(ini, sec, QStringLiteral("RSC_Prog_Tabplus"), rs.RSC_Prog_Tabplus);
}

// [IR_PROG_OPTION] and the three import sections.
void read_ir_options(const QString& ini, IrState& ir)
{
    const QString sec = QStringLiteral("IR_PROG_OPTION");
    ir.IRC_Array_Size = ini_read_int16(ini, sec, QStringLiteral("IRC_Array_Size"), ir.IRC_Array_Size);
    ir.IRTrans_max_Frequenz = ini_read_int16(ini, sec, QStringLiteral("IRTrans_max_Frequenz"), ir.IRTrans_max_Frequenz);
    ir.IRTrans_min_Frequenz = ini_read_int16(ini, sec, QStringLiteral("IRTrans_min_Frequenz"), ir.IRTrans_min_Frequenz);
    ir.IRTrans_none_Frequenz =
        ini_read_int16(ini, sec, QStringLiteral("IRTrans_none_Frequenz"), ir.IRTrans_none_Frequenz);
    ir.Prog_max_IRCwindows = ini_read_int16(ini, sec, QStringLiteral("Prog_max_IRCwindows"), ir.Prog_max_IRCwindows);
    // Unlike the numbers, this has no fallback: what is read replaces the field, brought to the
    // ten characters it is declared with.
    ir.IRC_Progr_Optionen = fixed_width(trim_blanks(INI_lesen(ini, sec, QStringLiteral("IRC_Progr_Optionen"))), 10);
    ir.IR_Learn_Countdown = ini_read_int16(ini, sec, QStringLiteral("IR_Learn_Countdown"), ir.IR_Learn_Countdown);

    // The AMX, CRESTRON and CCF imports use the same key name; only the section tells them apart.
    const QString repeating = QStringLiteral("Continuous_Repeating");
    const QString amx = QStringLiteral("AMX_IMPORT");
    const QString crestron = QStringLiteral("CRESTRON_IMPORT");
    ir.AMX_Continuous_Repeating = ini_read_int16(ini, amx, repeating, ir.AMX_Continuous_Repeating);
    ir.AMX_Array_Size = ini_read_int16(ini, amx, QStringLiteral("AMX_Array_Size"), ir.AMX_Array_Size);
    ir.CRESTRON_Continuous_Repeating = ini_read_int16(ini, crestron, repeating, ir.CRESTRON_Continuous_Repeating);
    ir.CRESTRON_Array_Size = ini_read_int16(ini, crestron, QStringLiteral("CRESTRON_Array_Size"), ir.CRESTRON_Array_Size);
    ir.CCF_Continuous_Repeating =
        ini_read_int16(ini, QStringLiteral("CCF_IMPORT"), repeating, ir.CCF_Continuous_Repeating);
}

} // namespace

QString KorvexState::catalogue() const
{
    // Put together at each call, so it is right only once App_Pfad and DEV are set, and it follows
    // a later change of either.
    return catalogue_file(App_Pfad, Studio_Opt.DEV);
}

WriteResult init_settings_file(KorvexState& st)
{
    st.Init_Fehler = 0;
    // A missing settings file is made by renaming the template.
    if (find_file_nocase(st.App_Pfad, QStringLiteral("KVL_Studio.INI")).isEmpty()) {
        const QString templ = find_file_nocase(st.App_Pfad, QStringLiteral("Default.INI"));
        // The name as found is used, because its case may differ from Default.INI.
        if (!templ.isEmpty())
            rename_template_to_settings(path_join(st.App_Pfad, QFileInfo(templ).fileName()), st.INI_Datei);
    }
    // A failed rename leaves the template: then it is copied.
    WriteResult made;
    ensure_ini_file(st.App_Pfad, &made);
    return made;
}

bool read_link_and_catalogue_settings(KorvexState& st)
{
    const QString& ini = st.INI_Datei;
    st.link.Verbindungs_Param = read_link_settings(ini);
    st.Studio_Opt.DEV = trim_blanks(INI_lesen(ini, QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("DEV")));
    st.Studio_Opt.BED = trim_blanks(INI_lesen(ini, QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("BED")));
    // Without a catalogue name no device type can be looked up, so reading ends here; the link
    // parameters and BED are set by then, the window options are not.
    if (st.Studio_Opt.DEV.isEmpty()) {
        st.Init_Fehler = 1;
        return false;
    }
    const QString so = QStringLiteral("STUDIO_OPTIONS");
    st.Studio_Opt.WindowState = ini_read_int16(ini, so, QStringLiteral("WindowState"), st.Studio_Opt.WindowState);
    st.Studio_Opt.Top = float(ini_read_double(ini, so, QStringLiteral("Top")));
    st.Studio_Opt.Left = float(ini_read_double(ini, so, QStringLiteral("Left")));
    st.Studio_Opt.Height = float(ini_read_double(ini, so, QStringLiteral("Height")));
    st.Studio_Opt.Width = float(ini_read_double(ini, so, QStringLiteral("Width")));
    st.Studio_Opt.TerminalOnTop = ini_read_int16(ini, so, QStringLiteral("TerminalOnTop"), st.Studio_Opt.TerminalOnTop);
    return true;
}

void read_folders_and_options(KorvexState& st)
{
    const QString& ini = st.INI_Datei;
    st.AutoCascade_aktiv = ini_read_int16(ini, QStringLiteral("SYS_AUTO_IP"), QStringLiteral("AutoCascade"),
                                          st.AutoCascade_aktiv);

    st.projekt.clear();
    st.Prog_Pfad = read_program_folders(ini, st.App_Pfad);
    // Must follow read_program_folders, whose result replaces the whole Prog_Pfad record and would
    // wipe these two fields.
    st.Prog_Pfad.System_Ordner = Get_SystemDirectory();
    st.Prog_Pfad.Windows_Ordner = Get_WindowsDirectory();
    // mkpath also makes missing parent folders and is content with a folder that exists, so this
    // may run at every start.
    if (!st.Prog_Pfad.Projects.isEmpty())
        QDir().mkpath(st.Prog_Pfad.Projects);

    read_rs_options(ini, st.rs);
    read_ir_options(ini, st.ir);
}

WriteResult Einstellungen_speichern(KorvexState& st, int window_state, double top, double left, double height,
                                    double width)
{
    // After a failed start the window options may not have been read; the empty result reports no
    // failure to the caller.
    if (st.Init_Fehler != 0)
        return {};
    const WriteResult link = write_link_settings(st.INI_Datei, st.link.Verbindungs_Param);
    QList<std::pair<QString, QString>> keys{{QStringLiteral("WindowState"), QString::number(window_state)}};
    // Position and size are passed on in the normal state only, so those of a minimised or
    // maximised window do not replace them: state 2 hands over just WindowState = 2.
    if (window_state == 0)
        keys += {{QStringLiteral("Top"), number_text(top)},
                 {QStringLiteral("Left"), number_text(left)},
                 {QStringLiteral("Height"), number_text(height)},
                 {QStringLiteral("Width"), number_text(width)}};
    const WriteResult placement = ini_write_keys(st.INI_Datei, QStringLiteral("STUDIO_OPTIONS"), keys);
    // Both sections have been tried by now, so a failure on the link does not hold back the
    // placement; if both fail, the link's reason is returned.
    return link ? placement : link;
}

QString command_line_project(const QStringList& arguments)
{
    return command_line_path(arguments);
}

} // namespace kvl

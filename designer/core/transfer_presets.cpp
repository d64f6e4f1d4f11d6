/*
 * Fills the two preset records that the FTP windows are run with, and stores the reference time
 * they hand back. Both builders only read the shared state, trimming the project folder and panel
 * address. take_smart_reference() writes SmartDate there, and the presets of a later manual or
 * smart transfer carry it.
 */
#include "designer/core/transfer_presets.h"

#include "common/text_utils.h"

namespace kvl {

FtpWindowPresets manual_transfer_presets(const PandrelState& st)
{
    FtpWindowPresets p;
    p.FTP_local_LWPath = trim_blanks(st.Pfad_Projekt);
    p.FTP_Remote_PORT = QStringLiteral("21");
    p.FTP_Remote_IP = trim_blanks(st.PROJEKT_Daten.PanelIP);
    p.FTP_KVL_Option = 0;
    p.FTP_File_Pattern = QStringLiteral("*.*");
    p.FTP_Splitt_Value = 48;
    p.FTP_KVLinitial_Mode = true;
    p.FTP_TransferEndDelay = 0.6;
    p.FTP_ViewLwPath_Opt = QStringLiteral("01");
    p.FTP_SmartRefDateTime = trim_blanks(st.PROJEKT_Daten.SmartDate);
    return p;
}

FtpUploadPresets automatic_transfer_presets(const PandrelState& st, bool smart, const QRectF& main_window)
{
    FtpUploadPresets p;
    p.FTP_local_LWPath = trim_blanks(st.Pfad_Projekt);
    p.FTP_Remote_IP = trim_blanks(st.PROJEKT_Daten.PanelIP);
    p.FTP_Remote_PORT = QStringLiteral("21");
    p.FTP_KVL_Option = 0;
    p.FTP_File_Pattern = QStringLiteral("*.BMP;*.RVP;*.DAT");
    // Half the height below the top edge, then 640 twips up: top 0 and height 9600 give 4160.
    p.FTP_Vert_Position = main_window.top() + main_window.height() / 2 - 640;
    p.FTP_Horz_Position = main_window.left() + main_window.width() / 2 - 2880;
    p.FTP_MAKE_Directory = QString();
    p.FTP_TransferEndDelay = 0.6;
    p.FTP_SmartRefDateTime = smart ? trim_blanks(st.PROJEKT_Daten.SmartDate) : QString();
    return p;
}

WriteResult take_smart_reference(PandrelState& st, const QString& new_reference)
{
    const QString ref = trim_blanks(new_reference);
    if (ref.isEmpty())
        return {};
    // Memory changes before the file, so SmartDate keeps the new time even when the write fails.
    st.PROJEKT_Daten.SmartDate = ref;
    return PROJEKT_Datei_schreiben(st.project_file(), st.PROJEKT_Daten);
}

} // namespace kvl

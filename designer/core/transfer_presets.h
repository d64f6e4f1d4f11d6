#pragma once
#include <QRectF>
#include <QString>

#include "designer/core/pandrel_state.h"

namespace kvl {

// Members of the FTP window (FTP_MainForm) set before its modal show.
struct FtpWindowPresets {
    QString FTP_local_LWPath;
    QString FTP_File_Pattern;
    QString FTP_ViewLwPath_Opt;
    QString FTP_Remote_IP;
    QString FTP_Remote_PORT;
    QString FTP_RemoteUsername;
    QString FTP_RemotePassword;
    qint16 FTP_KVL_Option = 0;
    bool FTP_KVLinitial_Mode = false;
    int FTP_Splitt_Value = 0;
    double FTP_TransferEndDelay = 0;
    QString FTP_SmartRefDateTime;
};

// Members of the unattended upload window (FTP_Dummy).
struct FtpUploadPresets {
    QString FTP_local_LWPath;
    QString FTP_Remote_IP;
    QString FTP_Remote_PORT;
    qint16 FTP_KVL_Option = 0;
    QString FTP_File_Pattern;
    double FTP_Vert_Position = 0; // twips
    double FTP_Horz_Position = 0;
    QString FTP_MAKE_Directory;
    double FTP_TransferEndDelay = 0;
    QString FTP_SmartRefDateTime;
};

// The FTP windows of other subsystems, as the designer's transfers use them. Each shows its
// window modally and returns FTP_SmartNewRefDataTime ("" when nothing was uploaded).
class FtpTransferWindow {
public:
    virtual ~FtpTransferWindow() = default;
    virtual QString run(const FtpWindowPresets& presets) = 0;
};
class FtpUploadWindow {
public:
    virtual ~FtpUploadWindow() = default;
    virtual QString run(const FtpUploadPresets& presets) = 0;
};

// Manual transfer to the panel PC.
FtpWindowPresets manual_transfer_presets(const PandrelState& st);
// Automatic transfer: all files ("[Voll]") or those since the last upload ("[Smart]");
// main_window in twips places the upload window over the main window's middle.
FtpUploadPresets automatic_transfer_presets(const PandrelState& st, bool smart, const QRectF& main_window);
// After a transfer: a non-empty new reference time becomes SmartDate and the project record
// is written. Nothing happens for an empty one.
WriteResult take_smart_reference(PandrelState& st, const QString& new_reference);

} // namespace kvl

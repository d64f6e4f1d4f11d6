#pragma once
#include <QList>
#include <QString>
#include <array>

namespace kvl {

// The public members a caller sets before it shows the FTP window.
struct FtpWindowMembers {
    QString FTP_local_LWPath;   // local start folder (used when it exists)
    QString FTP_Remote_IP;      // replaces the host field when not empty
    QString FTP_Remote_PORT;    // replaces the port field when not empty
    QString FTP_RemoteUsername; // replaces the login preset when not empty
    QString FTP_RemotePassword;
    qint16 FTP_KVL_Option = 0;      // -1 prefix box shown and ticked, 0 hidden and off, else shown and off
    QString FTP_File_Pattern;       // local file filter; without its last character the download prefix
    qint16 FTP_KVLinitial_Mode = 0; // 0 standalone (QW_WSFTP.INI), -1 opened by a caller
    quint8 FTP_Splitt_Value = 0;    // outer split in percent when above 9, else 48
    float FTP_TransferEndDelay = 0; // seconds; 0 becomes 1
    QString FTP_ViewLwPath_Opt;     // "1"/"0" twice: drives shown, folders shown
    QString FTP_SmartRefDateTime;   // smart-marker reference

    // Where the window's files live; empty = the program folder and its KVL_Studio.INI.
    QString program_folder;
    QString studio_ini;
};

// The members the studio passes for one system (device number d, its IP address,
// device type code and stored reference, the project folder).
FtpWindowMembers ftp_studio_members(int device_number, const QString& ip_address, const QString& device_type,
                                    const QString& smart_reference, const QString& project_folder);

// The login preset: [FTP_LOGIN] User and Password of KVL_Studio.INI, "zuq" where missing.
struct FtpLogin {
    QString user;
    QString password;
};
FtpLogin ftp_login_settings(const QString& studio_ini);

// QW_WSFTP.INI of standalone use, in the program folder.
QString ftp_standalone_ini(const QString& program_folder);

// FTP_Initial: every key of QW_WSFTP.INI that is not empty sets its member; the
// name goes to `user` (the host, port and password keys to the members).
void FTP_Initial(const QString& ini_file, FtpWindowMembers& m, QString& user);

// What FTP_Shuttdown writes (the password is not stored).
struct FtpStandaloneSettings {
    QString host, port, user;
    QString local_folder;
    bool drives_shown = false;
    bool folders_shown = true;
    QString new_reference;
};
// FTP_Shuttdown: writes the keys; false when the file could not be written.
bool FTP_Shuttdown(const QString& ini_file, const FtpStandaloneSettings& s);

// Load rules.
// The start folder: the trimmed member without a trailing "\" or "/" when that
// folder exists, else the program folder.
QString ftp_start_folder(const QString& member, const QString& program_folder);
// FTP_TransferEndDelay: 0 (or less) becomes 1.
double ftp_end_delay(float member);
// Outer split: FTP_Splitt_Value above 9, else 48.
int ftp_outer_split(int splitt_value);
// View options from FTP_ViewLwPath_Opt: {drives shown, folders shown}; blank = folders only.
std::array<bool, 2> ftp_view_options(const QString& option);
// The port field after a change: digits only.
QString ftp_port_text(const QString& typed);

// Layout arithmetic in twips and percent.
inline constexpr int kFtpMiddleColumnTwips = 680;
// The inner split that keeps the middle column 680 twips wide; -1 when the inner
// splitter has no width (hidden).
int ftp_inner_split(double inner_width_twips);
// The outer split after the inner splitter was dragged from `start` to `inner`
// percent: grows by (inner - start) / r (r = the larger split over the smaller,
// both rounded half to even) when the inner split grew; 89 or more becomes 88.
// A split of 0 gives no growth.
int ftp_outer_after_inner_drag(int outer, int inner, int start);
// Column widths 0 to 5 of a formatted pane of the given width.
std::array<int, 6> ftp_formatted_columns(double pane_width_twips);
// Columns 1 to 3 shared out over a pane of the given width by their current
// weights (LWPathFileBox_Resizing); columns 0, 4 and 5 stay.
std::array<int, 6> ftp_fitted_columns(const std::array<int, 6>& current, double pane_width_twips);

} // namespace kvl

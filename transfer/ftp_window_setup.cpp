/*
 * Works out the values the FTP window starts with, stores between standalone sessions and uses for
 * its layout. A caller's values come from ftp_studio_members; standalone values come from an INI
 * file, where FTP_Initial reads the same IP and LOCAL keys that FTP_Shuttdown writes, so key names
 * must stay in step. Small rule functions turn raw members into usable values, and the layout
 * functions turn widths in twips into percentages or column widths. No state is kept between
 * calls.
 */
#include "transfer/ftp_window_setup.h"

#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kvl {

namespace {
const QString kDefaultLogin = QStringLiteral("zuq");

// Add 0.5 and drop the fraction.
int round_up_half(double v)
{
    // floor, not a bare cast, keeps negatives right: -2.7 gives -3, where casting -2.2 would give
    // -2.
    return int(std::floor(v + 0.5));
}
} // namespace

FtpWindowMembers ftp_studio_members(int device_number, const QString& ip_address, const QString& device_type,
                                    const QString& smart_reference, const QString& project_folder)
{
    FtpWindowMembers m;
    m.FTP_local_LWPath = trim_blanks(project_folder);
    m.FTP_Remote_PORT = QStringLiteral("21");
    m.FTP_Remote_IP = trim_blanks(ip_address);
    m.FTP_KVL_Option = -1;
    const bool eib = trim_blanks(device_type) == QLatin1String("KVLEIB1");
    // Device 7 of type KVLEIB1 gets "7_1.out", any other type "7_*"; the underscore keeps the
    // files of device 71 out.
    m.FTP_File_Pattern = QString::number(device_number) + (eib ? QStringLiteral("_1.out") : QStringLiteral("_*"));
    m.FTP_Splitt_Value = 48;
    m.FTP_KVLinitial_Mode = -1;
    m.FTP_TransferEndDelay = 0.6f;
    m.FTP_ViewLwPath_Opt = QStringLiteral("01");
    m.FTP_SmartRefDateTime = trim_blanks(smart_reference);
    return m;
}

FtpLogin ftp_login_settings(const QString& studio_ini)
{
    FtpLogin l;
    l.user = trim_blanks(INI_lesen(studio_ini, QStringLiteral("FTP_LOGIN"), QStringLiteral("User")));
    l.password = trim_blanks(INI_lesen(studio_ini, QStringLiteral("FTP_LOGIN"), QStringLiteral("Password")));
    // Each half falls back on its own, so a stored user without a password keeps its name and gets
    // the preset password.
    if (l.user.isEmpty()) l.user = kDefaultLogin;
    if (l.password.isEmpty()) l.password = kDefaultLogin;
    return l;
}

QString ftp_standalone_ini(const QString& program_folder)
{
    return path_join(program_folder, QStringLiteral("QW_WSFTP.INI"));
}

void FTP_Initial(const QString& ini_file, FtpWindowMembers& m, QString& user)
{
    auto take = [&ini_file](const char* section, const char* key, QString& into) {
        const QString v = INI_lesen(ini_file, QLatin1String(section), QLatin1String(key));
        // A missing or empty key leaves the caller's earlier value standing, so defaults must be
        // set before the call.
        if (!v.isEmpty()) into = v;
    };
    take("IP", "IP_addr", m.FTP_Remote_IP);
    take("IP", "IP_port", m.FTP_Remote_PORT);
    take("IP", "Name", user);
    // A password an older file still holds is used once; closing clears it.
    take("IP", "Pass", m.FTP_RemotePassword);
    take("LOCAL", "LWPath", m.FTP_local_LWPath);
    take("LOCAL", "Options", m.FTP_ViewLwPath_Opt);
    take("LOCAL", "SmartRef", m.FTP_SmartRefDateTime);
}

bool FTP_Shuttdown(const QString& ini_file, const FtpStandaloneSettings& s)
{
    const bool ip = bool(ini_write_keys(ini_file, QStringLiteral("IP"),
                                   {{QStringLiteral("IP_addr"), trim_blanks(s.host)},
                                    {QStringLiteral("IP_port"), trim_blanks(s.port)},
                                    {QStringLiteral("Name"), trim_blanks(s.user)},
                                    {QStringLiteral("Pass"), QString()}}));
    // Drives first, folders second, the order ftp_view_options reads back: folders alone give
    // "01".
    const QString options = QString(s.drives_shown ? QLatin1Char('1') : QLatin1Char('0')) +
                            QString(s.folders_shown ? QLatin1Char('1') : QLatin1Char('0'));
    // Written even when the IP section failed; the results are joined only afterwards, so one
    // failure does not cost the other section.
    const bool local = bool(ini_write_keys(ini_file, QStringLiteral("LOCAL"),
                                      {{QStringLiteral("LWPath"), trim_blanks(s.local_folder)},
                                       {QStringLiteral("Options"), options},
                                       {QStringLiteral("SmartRef"), trim_blanks(s.new_reference)}}));
    return ip && local;
}

QString ftp_start_folder(const QString& member, const QString& program_folder)
{
    QString folder = trim_blanks(member);
    if (!folder.isEmpty()) {
        // The size test keeps a lone "/" from being cut down to nothing.
        while (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
            folder.chop(1);
        if (QFileInfo(folder).isDir()) return folder;
    }
    return program_folder;
}

double ftp_end_delay(float member)
{
    return member > 0 ? double(member) : 1.0;
}

int ftp_outer_split(int splitt_value)
{
    return splitt_value > 9 ? splitt_value : 48;
}

std::array<bool, 2> ftp_view_options(const QString& option)
{
    if (trim_blanks(option).isEmpty()) return {false, true};
    // Positions count in the untrimmed text, so " 1" means folders only. A missing second
    // character reads as off: "1" shows drives only.
    return {option.mid(0, 1) == QLatin1String("1"), option.mid(1, 1) == QLatin1String("1")};
}

QString ftp_port_text(const QString& typed)
{
    QString out;
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

int ftp_inner_split(double inner_width_twips)
{
    if (inner_width_twips <= 0) return -1;
    return std::min(100, int(round_half_even(100.0 / inner_width_twips * kFtpMiddleColumnTwips)));
}

int ftp_outer_after_inner_drag(int outer, int inner, int start)
{
    int result = outer;
    const int low = std::min(outer, inner);
    const int high = std::max(outer, inner);
    // Testing low keeps the division below from hitting zero. With outer 48, inner 24 and start
    // 20, r is 2 and the outer split grows by 4 / 2 to 50.
    if (inner > start && low > 0) {
        const double r = round_half_even(double(high) / low);
        if (r > 0) result = outer + int(round_half_even((inner - start) / r));
    }
    // The cap also holds without a drag: an outer split of 95 comes back as 88.
    return result >= 89 ? 88 : result;
}

std::array<int, 6> ftp_formatted_columns(double pane_width_twips)
{
    // A pane of 6240 leaves 6000 to share, giving 240, 2000, 2000, 1200, 0 and 500; a pane below
    // 240 gives zero widths, not negative ones.
    const double w = pane_width_twips - 240;
    const int third = std::max(0, int(round_half_even(w / 3)));
    const int fifth = std::max(0, int(round_half_even(w / 5)));
    return {240, third, third, fifth, 0, 500};
}

std::array<int, 6> ftp_fitted_columns(const std::array<int, 6>& current, double pane_width_twips)
{
    std::array<int, 6> out = current;
    double weight[4] = {};
    double sum = 0;
    // The added 105 gives a column of width 0 some weight, so it can grow again.
    for (int i = 1; i <= 3; ++i) sum += weight[i] = current[i] + 105;
    if (sum <= 0) return out;
    const double a = pane_width_twips - 600;
    out[0] = 240;
    for (int i = 1; i <= 3; ++i) {
        // Shares are rounded to whole percent before the widths. Current widths 895, 895 and 395
        // weigh 1000, 1000 and 500, so 40, 40 and 20 percent; a pane of 5600 leaves 5000 and gives
        // 2000, 2000 and 1000.
        const int p = round_up_half(weight[i] / sum * 100);
        out[i] = std::max(0, round_up_half(a / 100 * p));
    }
    return out;
}

} // namespace kvl

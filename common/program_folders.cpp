/*
 * Finds the program's folder and its INI file, and turns the folders set there into paths.
 * App_Pfad gives the base and INI_Datei the settings file, filled from a template where there is
 * none yet. read_program_folders then sends its folder entries through app_path_resolve, which
 * puts the program's folder in place of the token; app_path_collapse goes the other way.
 */
#include "common/program_folders.h"

#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvl {

namespace {
const QString kToken = QStringLiteral("<App_Path>");
}

QString App_Pfad()
{
    // applicationDirPath needs the application object; before it exists, the link to the running
    // executable gives the folder.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString INI_Datei()
{
    return ensure_ini_file(App_Pfad());
}

QString ensure_ini_file(const QString& app_path, WriteResult* made)
{
    const QString wanted = path_join(app_path, QStringLiteral("KVL_Studio.INI"));
    const QString existing = find_file_nocase(app_path, QStringLiteral("KVL_Studio.INI"));
    if (!existing.isEmpty()) return existing;
    const QString templ = find_file_nocase(app_path, QStringLiteral("Default.INI"));
    if (!templ.isEmpty()) {
        const Result<QByteArray> bytes = read_regular_file(templ, kMaxIniBytes);
        const WriteResult r = bytes ? write_file_atomic(wanted, *bytes, NewFileMode::OwnerOnly) : WriteResult(Failure{bytes.error()});
        if (made) *made = r;
    }
    // Returned whether or not a file was written there. `made` is set only when a template was
    // found and no INI file existed.
    return wanted;
}

bool rename_template_to_settings(const QString& templ, const QString& ini)
{
    // QFile::rename replaces no existing file, so an `ini` already there gives false and keeps its
    // permissions.
    return QFile::rename(templ, ini) && QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString app_path_expand(const QString& value, const QString& app_path)
{
    const qsizetype at = value.indexOf(kToken);
    if (at < 0) return value;
    // With /opt/kvl as the program's folder, "<App_Path>\Projects" becomes /opt/kvl/Projects.
    // Backslashes are turned only in values that hold the token.
    QString rest = value.mid(at + kToken.size());
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return app_path + rest;
}

QString app_path_resolve(const QString& value, const QString& app_path)
{
    const QString folder = app_path_expand(value, app_path);
    // An empty value stays empty instead of becoming the program's folder; the EIB fallback in
    // read_program_folders relies on that.
    if (folder.isEmpty() || QDir::isAbsolutePath(folder)) return folder;
    return QDir::cleanPath(QDir(app_path).filePath(folder));
}

QString app_path_collapse(const QString& path, const QString& app_path)
{
    if (app_path.isEmpty() || !path.startsWith(app_path)) return path;
    return kToken + path.mid(app_path.size());
}

Programm_Pfade read_program_folders(const QString& ini_file, const QString& app_path)
{
    const QString sec = QStringLiteral("PROG_SUB_PATH");
    const auto folder = [&](const char* key) {
        return app_path_resolve(trim_blanks(INI_lesen(ini_file, sec, QLatin1String(key))), app_path);
    };
    Programm_Pfade p;
    p.Projekt_Ordner = app_path;
    p.Projects = folder("Projects");
    p.RVPDesigner = folder("RVPDesigner");
    p.IRC = folder("IRC");
    p.RSC = folder("RSC");
    p.MAC = folder("MAC");
    p.EIB = folder("EIB");
    if (p.EIB.isEmpty()) p.EIB = app_path;
    p.CML = folder("CML");
    p.FWQ = folder("FWQ");
    p.AMX_IRL = folder("AMX_IRL");
    p.CRESTRON_IR = folder("CRESTRON_IR");
    p.System_Ordner = Get_SystemDirectory();
    p.Windows_Ordner = Get_WindowsDirectory();
    // Taken as written, apart from the blanks: no token is replaced and no relative path
    // completed.
    p.HDD_CF_Transfer = trim_blanks(INI_lesen(ini_file, sec, QStringLiteral("HDD_CF_Transfer")));
    return p;
}

} // namespace kvl

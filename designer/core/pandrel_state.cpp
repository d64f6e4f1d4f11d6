/*
 * Fills the designer's program state from the settings file at start-up and writes the parts that
 * change back at the end. Designer_Initialisierung must run first: it finds the file and sets the
 * folders, and its Init_Fehler decides whether Designer_Optionen_speichern may write. Small
 * readers turn INI texts into trimmed text, integers or singles, and the window geometry functions
 * share them and the same section. The other functions resolve the studio reference against a
 * project folder, take the command line apart and record recent projects.
 */
#include "designer/core/pandrel_state.h"

#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/core/project_commands.h"

#include <QDir>
#include <QFile>

namespace kvl {

namespace {

const QString kOptions = QStringLiteral("RVP_OPTIONS");
const QString kPaths = QStringLiteral("PROG_SUB_PATH");

QString text_key(const QString& ini, const QString& section, const QString& key)
{
    return trim_blanks(INI_lesen(ini, section, key));
}

// Text that gives no number within the qint32 range ends as 0, so callers cannot tell a stored 0
// from an unusable value.
qint32 int32_key(const QString& ini, const QString& section, const QString& key)
{
    return to_int32(Val(INI_lesen(ini, section, key))).value_or(0);
}

float single_key(const QString& ini, const QString& section, const QString& key)
{
    return float(Val(INI_lesen(ini, section, key)));
}

} // namespace

QString PandrelState::catalogue() const
{
    return path_join(Programm_Ordner, trim_blanks(Fenster_Opt.DEV));
}

QString PandrelState::project_file() const
{
    return project_record_path(Pfad_Projekt);
}

// Uses the stored reference and the project folder together, so both must already belong to the
// same project when this is called.
QString PandrelState::studio_reference() const
{
    return studio_reference_file(PROJEKT_Daten.StudioRef, Pfad_Projekt);
}

QString studio_reference_file(const QString& stored, const QString& project_folder)
{
    const QString path = trim_blanks(stored);
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path))
        return path;
    // cleanPath folds the dots: "../ref/x" in the project folder "/p/a" becomes "/p/ref/x". The
    // file itself is not looked up.
    return QDir::cleanPath(QDir(project_folder).absoluteFilePath(path));
}

QString studio_reference_for_copy(const QString& stored, const QString& project_folder, const QString& copy_folder)
{
    const QString path = trim_blanks(stored);
    // Hands back the stored text itself, not the trimmed one, so the copy keeps the field
    // unchanged.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return stored;
    // First finds the file as seen from the old project, then counts the path anew from the copy.
    // "../ref/x" stored in "/p/a" becomes "../../ref/x" for a copy in "/p/b/c".
    const QString file = QDir(project_folder).absoluteFilePath(path);
    const QString moved = QDir(QDir(copy_folder).absolutePath()).relativeFilePath(file);
    return moved.size() <= PROJEKT_Typ::kStudioRefWidth ? moved : QDir::cleanPath(file);
}

QString pandrel_version()
{
    return QStringLiteral("1.0.0");
}

QString designer_folder(const QString& ini, const QString& key, const QString& app_path)
{
    return app_path_resolve(text_key(ini, kPaths, key), app_path);
}

QString panel_projects_folder(const QString& ini, const QString& app_path)
{
    // Only an empty result falls back to the older key; a folder that is named but does not exist
    // is still taken.
    const QString own = designer_folder(ini, QStringLiteral("RVPProjects"), app_path);
    return own.isEmpty() ? designer_folder(ini, QStringLiteral("Projects"), app_path) : own;
}

bool Designer_Initialisierung(PandrelState& st, const QString& app_path)
{
    // 1, 2: version, program folder and settings file.
    st.Programm_Version = pandrel_version();
    st.App_Pfad = app_path;
    st.Programm_Ordner = app_path;
    // This spelling is the target name when the template is renamed below; a file that already
    // exists replaces it with its own spelling.
    st.INI_Datei = path_join(app_path, QStringLiteral("KVL_Studio.INI"));
    // 3: a missing settings file is made from Default.INI (moved, not copied).
    if (find_file_nocase(app_path, QStringLiteral("KVL_Studio.INI")).isEmpty()) {
        // The rename uses up Default.INI, so this branch can succeed once per template. Without
        // one, INI_Datei names a file that does not exist, and the reading simply goes on to the
        // check in step 8.
        const QString templ = find_file_nocase(app_path, QStringLiteral("Default.INI"));
        if (!templ.isEmpty())
            rename_template_to_settings(templ, st.INI_Datei);
    } else {
        // On a case-sensitive file system the file may be spelled "kvl_studio.ini"; later reads
        // and writes have to use the name found on disk.
        st.INI_Datei = find_file_nocase(app_path, QStringLiteral("KVL_Studio.INI"));
    }
    // A reference, not a copy: it must be taken with the path settled, and INI_Datei must not
    // change during the reads that follow.
    const QString& ini = st.INI_Datei;
    // 4
    st.Init_Fehler = 0;
    st.Kopie_Puffer.clear();
    st.Popup_Timer_Liste.clear();
    // 5: main window
    Studio_Einstellungen& f = st.Fenster_Opt;
    f.WindowState = ini_read_int16(ini, kOptions, QStringLiteral("WindowState"));
    f.Top = single_key(ini, kOptions, QStringLiteral("Top"));
    f.Left = single_key(ini, kOptions, QStringLiteral("Left"));
    f.Height = single_key(ini, kOptions, QStringLiteral("Height"));
    f.Width = single_key(ini, kOptions, QStringLiteral("Width"));
    f.TerminalOnTop = ini_read_int16(ini, kOptions, QStringLiteral("TerminalOnTop"));
    // 6: device link
    st.Verbindungs_Param = read_link_settings(ini);
    // 7
    st.EDIT_Modus.SendFlag = 0;
    st.EDIT_Modus.ControlsActive = 0;
    // 8: the catalogue must be named
    f.DEV = text_key(ini, QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("DEV"));
    f.BED = text_key(ini, QStringLiteral("SYSTEM_LISTEN"), QStringLiteral("BED"));
    // Leaves before the designer defaults and the folders are read, so those members keep their
    // earlier values. Init_Fehler stays at 1 and later stops Designer_Optionen_speichern from
    // writing.
    if (f.DEV.isEmpty()) {
        st.Init_Fehler = 1;
        return false;
    }
    // 9: designer defaults
    Designer_Optionen& o = st.Optionen;
    o.ED_DEV_Nr = ini_read_int16(ini, kOptions, QStringLiteral("ED_DEV_Nr"));
    o.ED_DEV_IP = text_key(ini, kOptions, QStringLiteral("ED_DEV_IP"));
    o.ED_SERV_IP = text_key(ini, kOptions, QStringLiteral("ED_SERV_IP"));
    o.ED_SERV_PORT = text_key(ini, kOptions, QStringLiteral("ED_SERV_PORT"));
    o.Raster_Pixel = int32_key(ini, kOptions, QStringLiteral("ED_Pixelshift"));
    o.ED_PageWidth = int32_key(ini, kOptions, QStringLiteral("ED_PageWidth"));
    o.ED_PageHeight = int32_key(ini, kOptions, QStringLiteral("ED_PageHeight"));
    o.ED_PageLeft = int32_key(ini, kOptions, QStringLiteral("ED_PageLeft"));
    o.ED_PageTop = int32_key(ini, kOptions, QStringLiteral("ED_PageTop"));
    o.ED_PageColor = single_key(ini, kOptions, QStringLiteral("ED_PageColor"));
    o.ED_ToolTips = ini_read_int16(ini, kOptions, QStringLiteral("ED_ToolTips"));
    // Cut to two characters, one for buttons and one for sliders; a shorter text is not padded, so
    // readers must check the length.
    o.ED_ToolTipProtocol = text_key(ini, kOptions, QStringLiteral("ED_ToolTipProtocol")).left(2);
    o.ED_ToolboxDock = ini_read_int16(ini, kOptions, QStringLiteral("ED_ToolboxDock"));
    // 10
    st.Pfad_Projekt = app_path;
    // 11: folders; the projects folder is created (one level)
    st.Pfad_Projects = panel_projects_folder(ini, app_path);
    // mkdir also returns false for a folder that is already there, so its result would not show a
    // failure and start-up continues either way.
    if (!st.Pfad_Projects.isEmpty())
        QDir().mkdir(st.Pfad_Projects);
    st.Pfad_Referenzprojekte = designer_folder(ini, QStringLiteral("RVPtoKVLProjects"), app_path);
    st.Pfad_Bilder = designer_folder(ini, QStringLiteral("RVPPictures"), app_path);
    st.Pfad_Bilder_temp = designer_folder(ini, QStringLiteral("RVPPictemp"), app_path);
    return true;
}

bool Designer_Optionen_speichern(const PandrelState& st, int window_state, const QRectF& g)
{
    if (st.Init_Fehler != 0)
        return false;
    bool ok = bool(write_link_settings(st.INI_Datei, st.Verbindungs_Param, LinkSettingsKeys::WithoutTcpPort));
    // Of the ED_ options only the dock side is written here; the other keys are not touched by
    // this function.
    QList<std::pair<QString, QString>> keys{
        {QStringLiteral("WindowState"), number_text(window_state)},
        {QStringLiteral("ED_ToolboxDock"), number_text(st.Optionen.ED_ToolboxDock)},
    };
    // In any other window state the placement keys are left out, so the file keeps the last normal
    // placement for the next start.
    if (window_state == 0) {
        keys.append({QStringLiteral("Top"), number_text_single(float(g.top()))});
        keys.append({QStringLiteral("Left"), number_text_single(float(g.left()))});
        keys.append({QStringLiteral("Height"), number_text_single(float(g.height()))});
        keys.append({QStringLiteral("Width"), number_text_single(float(g.width()))});
    }
    // The write stands before "&& ok" on purpose of order: turned round, a failed link write would
    // short-circuit and the window keys would not be written.
    ok = bool(ini_write_keys(st.INI_Datei, kOptions, keys)) && ok;
    return ok;
}

QRectF read_window_geometry(const QString& ini, const QString& prefix, double fallback_height, double fallback_width)
{
    const double top = single_key(ini, kOptions, prefix + QStringLiteral("Top"));
    const double left = single_key(ini, kOptions, prefix + QStringLiteral("Left"));
    double height = single_key(ini, kOptions, prefix + QStringLiteral("Height"));
    double width = single_key(ini, kOptions, prefix + QStringLiteral("Width"));
    // Only the size has a fallback, since 0 or less cannot be shown as a window. Top and left are
    // taken as read, because 0 and negative positions are valid on a desktop with several screens.
    if (height <= 0)
        height = fallback_height;
    if (width <= 0)
        width = fallback_width;
    return QRectF(left, top, width, height);
}

bool write_window_geometry(const QString& ini, const QString& prefix, const QRectF& g)
{
    // The values are written as singles to match single_key, which reads them back as float.
    return bool(ini_write_keys(ini, kOptions,
                          {
                              {prefix + QStringLiteral("Top"), number_text_single(float(g.top()))},
                              {prefix + QStringLiteral("Left"), number_text_single(float(g.left()))},
                              {prefix + QStringLiteral("Height"), number_text_single(float(g.height()))},
                              {prefix + QStringLiteral("Width"), number_text_single(float(g.width()))},
                          }));
}

DesignerCommandLine parse_designer_command_line(const QString& kommandozeile)
{
    DesignerCommandLine c;
    const QString line = trim_blanks(kommandozeile);
    if (line.isEmpty())
        return c;
    static const QString kRef = QStringLiteral("P_Ref=");
    // The comparison is case-sensitive and looks only at the start of the trimmed line, so
    // "p_ref=" would be taken as a project file.
    if (line.startsWith(kRef)) {
        QString path = trim_blanks(line.mid(kRef.size()));
        // An opening quote is removed together with the last character, so "a b" in quotes becomes
        // a b. A lone quote gives an empty path while the kind is still Reference; callers have to
        // expect that.
        if (path.startsWith(QLatin1Char('"')))
            path = path.size() > 1 ? path.mid(1, path.size() - 2) : QString();
        c.kind = DesignerCommandLine::Kind::Reference;
        c.path = trim_blanks(path);
        return c;
    }
    // The rest of the line is one path, blanks included; it is not split into arguments and no
    // file is looked up here.
    c.kind = DesignerCommandLine::Kind::Project;
    c.path = line;
    return c;
}

void RecentFiles_aktualisieren(const QString& ini, const QString& path)
{
    RecentFiles_eintragen(ini, path, kDesignerRecentSection);
}

} // namespace kvl

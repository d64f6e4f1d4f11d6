/*
 * Sets up, enters and leaves a panel project and ties a studio project to it as its reference. The
 * record of a new project is built over the one in memory; enter_project puts a record into
 * PandrelState and opens the element files beside it. A reference is read first and applied in a
 * second step, which changes the shared state and, with a project open, its record on disk.
 */
#include "designer/core/panel_project.h"

#include "common/text_utils.h"
#include "common/utilities.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kvl {

QString new_panel_folder(const QString& projects_folder, const QString& name)
{
    return path_join(projects_folder, Dateiname_bereinigen(trim_blanks(name)) + QStringLiteral(" -RVP-"));
}

Result<FolderStatus> create_panel_folder(const QString& folder)
{
    if (QFileInfo::exists(folder))
        return FolderStatus::Exists;
    const QByteArray p = QFile::encodeName(folder);
    if (::mkdir(p.constData(), 0777) != 0) {
        // Saved at once, since later calls may change errno.
        const int err = errno;
        // The name can be taken between the test above and mkdir, and a dangling link shows up
        // only here; both count as Exists. A missing parent folder is a failure, as mkdir makes
        // one level only.
        if (err == EEXIST)
            return FolderStatus::Exists;
        return Failure{QDir::toNativeSeparators(folder) + QStringLiteral(": der Ordner kann nicht angelegt werden (") +
                       QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char(')')};
    }
    return FolderStatus::Created;
}

PROJEKT_Typ new_project_record(const PROJEKT_Typ& in_memory, const NewProjectInput& in)
{
    PROJEKT_Typ p = in_memory;
    p.Name = in.name;
    p.DevNr = in.dev_nr;
    p.Tag = QStringLiteral("RVP_");
    // Yes is stored as -1 and no as 0 in these 16-bit fields.
    p.DefaultStyle = in.touch_style ? -1 : 0;
    p.MouseVisible = in.mouse_visible ? -1 : 0;
    p.StartPage = 0;
    p.PageLeft = in.page_left;
    p.PageTop = in.page_top;
    p.PageWidth = in.page_width;
    p.PageHeight = in.page_height;
    p.StartCommand = QString();
    p.ResetAll = QStringLiteral("JA");
    p.PanelIP = trim_blanks(in.panel_ip);
    p.ServerIP = in.server_ip;
    p.ServerPort = in.server_port;
    p.blank_reserve();
    return p;
}

WriteResult enter_project(PandrelState& st, const QString& folder, const PROJEKT_Typ& record)
{
    st.Pfad_Projekt = folder;
    st.PROJEKT_Daten = record;
    st.PROJEKT_Name = trim_blanks(record.Name);
    st.Kopie_Puffer.clear();
    // st already names the new project when its files are opened, and keeps doing so if that
    // fails.
    return st.Dateien.open(folder);
}

void leave_project(PandrelState& st)
{
    st.PROJEKT_Name.clear();
    st.Dateien.close();
}

StudioReference read_studio_reference(const QString& path)
{
    StudioReference r;
    if (trim_blanks(path).isEmpty())
        return r;
    ProjectFileContent c = read_project_file(path);
    switch (c.status) {
    case ProjectLoadStatus::NotProjectFile:
        r.status = StudioReference::Status::NotProject;
        r.error = c.error;
        return r;
    case ProjectLoadStatus::NoSystems:
        r.status = StudioReference::Status::NoSystems;
        return r;
    case ProjectLoadStatus::TooBig:
        r.status = StudioReference::Status::TooBig;
        return r;
    case ProjectLoadStatus::Loaded:
        break;
    }
    r.status = StudioReference::Status::Loaded;
    r.name = trim_blanks(c.header.Name);
    r.systems = std::move(c.systems);
    return r;
}

WriteResult apply_studio_reference(PandrelState& st, const QString& path, const StudioReference& ref)
{
    // ref.status is not looked at: a reference that was not loaded would replace the systems with
    // its single default entry.
    st.Studio_Systeme = ref.systems;
    st.PROJEKT_StudioRef = ref.name;
    // A stored reference that names this file stays as it is written (a relative one stays relative).
    if (QDir::cleanPath(st.studio_reference()) != QDir::cleanPath(path))
        st.PROJEKT_Daten.StudioRef = path;
    if (!st.project_open())
        return {};
    return PROJEKT_Datei_schreiben(st.project_file(), st.PROJEKT_Daten);
}

} // namespace kvl

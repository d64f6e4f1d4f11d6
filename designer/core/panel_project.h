#pragma once
#include <QString>
#include <vector>

#include "designer/core/pandrel_state.h"

namespace kvl {

// What the new-project dialog hands to "Neu".
struct NewProjectInput {
    QString name; // trimmed; empty = cancelled
    qint16 dev_nr = 0;
    QString panel_ip;  // own address, trimmed
    QString server_ip; //
    qint16 server_port = 0;
    bool touch_style = true;                                            // "Touchpanel" chosen
    bool mouse_visible = false;                                         // "sichtbar" chosen
    float page_width = 0, page_height = 0, page_left = 0, page_top = 0; // pixels
};

// Folder of a new project: <projects>/<cleaned name> -RVP-.
QString new_panel_folder(const QString& projects_folder, const QString& name);

// Creating the folder of a new project (one level): made, or there already; a failure says why.
enum class FolderStatus { Created,
                          Exists };
Result<FolderStatus> create_panel_folder(const QString& folder);

// The project record of a new project: the dialog's values over the record in memory, whose
// StudioRef and SmartDate stay (a reference loaded before stays the reference).
PROJEKT_Typ new_project_record(const PROJEKT_Typ& in_memory, const NewProjectInput& input);

// The state of an open project after "Neu" or "Oeffnen" (the element files are opened in
// folder, the copy buffer emptied).
WriteResult enter_project(PandrelState& st, const QString& folder, const PROJEKT_Typ& record);
// Close: no project name, element files closed. PROJEKT_Daten stays in memory.
void leave_project(PandrelState& st);

// Reading a studio project as the reference project.
struct StudioReference {
    enum class Status { Ignored, // no path
                        Loaded,
                        NotProject,  // missing file or no "KVL_" tag: text 567
                        NoSystems,   // only the header: text 568
                        TooBig };    // more systems than the format holds
    Status status = Status::Ignored;
    QString name;                                                       // trimmed project name
    QString error; // NotProject: why the file could not be read, naming it ("" for a wrong tag)
    std::vector<SYS_Datensatz> systems = std::vector<SYS_Datensatz>(1); // 1..n, marks 0
};
StudioReference read_studio_reference(const QString& path);
// Takes a loaded reference into the state: systems, name and StudioRef of the project record.
// The record is written to the open project only (with no project open nothing is written);
// the result of that write is returned.
WriteResult apply_studio_reference(PandrelState& st, const QString& path, const StudioReference& ref);

} // namespace kvl

#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

#include "designer/core/pandrel_state.h"

namespace kvl {

// The four folders of the options dialog, in its order.
enum DesignerFolder {
    FolderProjects = 0,    // Pfad_Projects, key RVPProjects
    FolderReferences = 1,  // Pfad_Referenzprojekte, RVPtoKVLProjects
    FolderPictures = 2,    // Pfad_Bilder, RVPPictures
    FolderPicturesTemp = 3 // Pfad_Bilder_temp, RVPPictemp
};
constexpr int kDesignerFolders = 4;
// The key of [PROG_SUB_PATH] the options dialog writes a folder to. The panel-projects folder
// goes to "RVPProjects", which start-up reads first; "Projects" is the studio's own.
QString designer_folder_key(int folder);
QString& designer_folder(PandrelState& st, int folder);
const QString& designer_folder(const PandrelState& st, int folder);

// What the designer's options dialog shows and edits.
struct DesignerOptionFields {
    bool terminal_on_top = false;
    QString dev_nr, dev_ip, server_ip, server_port;
    QString pixel_shift;
    std::array<QString, 4> page; // width, height, left, top (pixels)
    QColor page_colour;
    bool id_tooltips = false;
    bool tooltip_buttons = false; // character 1 of ED_ToolTipProtocol
    bool tooltip_sliders = false; // character 2
    std::array<QString, kDesignerFolders> folders;
};

// Initial_Options: the fields from the option globals.
DesignerOptionFields Initial_Options(const PandrelState& st);

// Save_Options: every global set from the fields and then written, in the dialog's order
// (TerminalOnTop from the state, where the check box put it at its click). A folder below the
// program folder is written as "<App_Path>" and the rest. Returns the keys that could not be
// written (empty: all written); the globals are set all the same.
QStringList Save_Options(PandrelState& st, const DesignerOptionFields& f);

} // namespace kvl

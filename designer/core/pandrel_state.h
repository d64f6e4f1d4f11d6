#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/settings_records.h"
#include "designer/core/element_pictures.h"
#include "designer/core/link_queue.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "designer/core/popup_timers.h"
#include "studio/core/project_file.h"

namespace kvl {

// The global editor mode, set by the toolbox.
struct EDIT_Modus_Typ {
    qint16 SendFlag = 0;       // 1: the elements' commands are sent
    qint16 ControlsActive = 0; // 1 in modes 4 and 5
    qint16 Action = 0;         // 0 edit, 1 add button, 2 add vertical slider, 3 add horizontal slider,
                               // 4 operate elements, 5 simulation
    bool operator==(const EDIT_Modus_Typ&) const = default;
};

// One entry of the page editor's internal clipboard.
struct Kopie_Eintrag {
    QString Kind; // "BU" or "LE"
    qint32 ID = 0;
    // A cut keeps the element's two pictures (B_0_/B_1_ or L_0_/L_1_; empty = none): the
    // delete after the copy removes the files.
    bool kept_pictures = false;
    QByteArray picture0, picture1;
    QStringList kept_problems; // pictures a cut could not keep (a link, no regular file), with why
};

// What the page editor windows share across windows.
struct PageEditorState {
    bool Raster_aussetzen = false;  // the next snap leaves the first selected element alone
    int Aktives_Element_Index = 0;  // array index of the element pressed last on any editor window
    QImage Bedien_SelectPic;        // the picture of the element whose background was copied (for the kit)
};

// The designer's defaults and options of [RVP_OPTIONS] (the ED_ keys).
struct Designer_Optionen {
    qint16 ED_DEV_Nr = 0;
    QString ED_DEV_IP;
    QString ED_SERV_IP;
    QString ED_SERV_PORT;
    qint32 Raster_Pixel = 0;                                                     // key ED_Pixelshift
    qint32 ED_PageWidth = 0, ED_PageHeight = 0, ED_PageLeft = 0, ED_PageTop = 0; // pixels
    float ED_PageColor = 0;
    qint16 ED_ToolTips = 0;
    QString ED_ToolTipProtocol; // 2 characters: buttons, sliders
    qint16 ED_ToolboxDock = 0;  // 0 floating, 1 docked left, 2 docked right
};

// Hand-over values of the property dialogs that outlive them for the rest of the run.
struct Eigenschaften_Uebergabe {
    qint16 Design_LWPath_SearchMode = 0;  // picture search: 0 starts in Pfad_Bilder, else in Pfad_Bilder_temp
    QString Design_SelPicture_LWPathFile; // its last result: a full path or "_Abbrechen"
    qint32 Popup_Hintergrund_Index = 0;   // popup positioning: list index of the background page chosen last
};

// The designer's program state: one object owned by the program, handed to its windows.
struct PandrelState {
    QString App_Pfad;         // program folder
    QString Programm_Ordner;  // the same
    QString INI_Datei;        // <program folder>/KVL_Studio.INI
    QString Kommandozeile;    // the command line, trimmed, outer quotes removed
    QString Programm_Version; // "major.minor.revision"
    int Init_Fehler = 0;      // 1: the settings file is unusable, nothing is written at the end

    Studio_Einstellungen Fenster_Opt;
    Schnittstellen_Parameter Verbindungs_Param;
    Designer_Optionen Optionen;
    QString Pfad_Projects;
    QString Pfad_Referenzprojekte;
    QString Pfad_Bilder;
    QString Pfad_Bilder_temp;

    // The open project.
    QString Pfad_Projekt; // folder of the open project (the program folder before any)
    PROJEKT_Typ PROJEKT_Daten;
    PROJEKT_Typ PROJEKT_Daten_Pruefung;
    QString PROJEKT_Name;      // empty: no project open
    QString PROJEKT_StudioRef; // name of the reference studio project
    PanelFiles Dateien;        // the three element files while a project is open

    // Systems of the reference studio project, index 1..n (element 0 unused).
    std::vector<SYS_Datensatz> Studio_Systeme = std::vector<SYS_Datensatz>(1);

    EDIT_Modus_Typ EDIT_Modus;
    QList<Kopie_Eintrag> Kopie_Puffer;
    PageEditorState Editor;
    PopupTimerList Popup_Timer_Liste;
    // The device link counts the popups down with its own timer: the simulation's timer stays still.
    bool Popup_Countdown_extern = false;
    qint32 Regler_in_Bedienung = 0; // ID of the slider whose knob is being dragged
    LinkQueue* Sendepuffer = nullptr; // the device link's queue; none: lines are dropped
    Eigenschaften_Uebergabe Eigenschaften;
    // The decoded pictures of all page and simulation windows: one budget.
    ProgramPictures pictures;

    bool project_open() const { return !PROJEKT_Name.isEmpty(); }
    // The device catalogue: <program folder>/<DEV>.
    QString catalogue() const;
    // The project record file of the open project.
    QString project_file() const;
    // The reference studio project's file: StudioRef, a relative path counted from the project folder.
    QString studio_reference() const;
};

// The file a stored StudioRef names: trimmed; an absolute path as it stands, a relative one
// counted from the panel project's folder (so a project and its reference can move together).
// "" for none.
QString studio_reference_file(const QString& stored, const QString& project_folder);
// The StudioRef a copy of the project in copy_folder stores to name the same file: an empty or
// absolute one as it stands, a relative one counted anew from copy_folder (absolute when that
// does not fit the field).
QString studio_reference_for_copy(const QString& stored, const QString& project_folder, const QString& copy_folder);

QString pandrel_version();

// Designer_Initialisierung: the start-up reading of KVL_Studio.INI in app_path. False when
// [SYSTEM_LISTEN] DEV is empty (Init_Fehler = 1): the caller shows the message and ends.
bool Designer_Initialisierung(PandrelState& st, const QString& app_path);

// Folder keys of [PROG_SUB_PATH]: "<App_Path>" and what follows it, else the trimmed value.
QString designer_folder(const QString& ini, const QString& key, const QString& app_path);
// The folder of new panel projects: RVPProjects (written by the options dialog), else Projects.
QString panel_projects_folder(const QString& ini, const QString& app_path);

// Designer_Optionen_speichern: [Schnittstelle] without TCP_Port, WindowState and ED_ToolboxDock,
// and, in the normal state (0), the main window's placement in twips. Nothing while Init_Fehler is set.
bool Designer_Optionen_speichern(const PandrelState& st, int window_state, const QRectF& geometry_twips);

// Placement of a window from its keys (twips); height and width 0 or below take the fallbacks.
QRectF read_window_geometry(const QString& ini, const QString& prefix, double fallback_height,
                            double fallback_width);
// Writes <prefix>Top, Left, Height, Width.
bool write_window_geometry(const QString& ini, const QString& prefix, const QRectF& twips);

// The command line of the designer: "P_Ref=" at its start names a reference studio project
// (quotes around the path removed); any other text is a panel project file.
struct DesignerCommandLine {
    enum class Kind { None,
                      Reference,
                      Project };
    Kind kind = Kind::None;
    QString path;
};
DesignerCommandLine parse_designer_command_line(const QString& kommandozeile);

// The recent panel projects, [RVP_RecentFiles].
inline const QString kDesignerRecentSection = QStringLiteral("RVP_RecentFiles");
void RecentFiles_aktualisieren(const QString& ini, const QString& path);

} // namespace kvl

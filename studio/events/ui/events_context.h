#pragma once
#include "common/program_folders.h"
#include "common/settings_records.h"
#include "studio/events/events_state.h"

#include <QString>

namespace kvl {

class StudioDesigner;
struct KorvexState;

// What the macro and e-mail windows use of the studio: the hand-over values, the folders
// (project folder, macro and e-mail libraries), the print settings, the settings file that keeps
// the lists' placement, the project name of the list print-outs and the command-syntax designer.
struct EventsContext {
    EventsState& events;
    const Programm_Pfade& folders;
    Druck_Einstellungen& print;
    QString ini_file;
    QString project_name;
    StudioDesigner* designer = nullptr;

    const QString& project_folder() const { return folders.Projekt_Ordner; }
};

// The context of the studio's state.
EventsContext events_context(KorvexState& st, StudioDesigner* designer, const QString& project_name);

} // namespace kvl

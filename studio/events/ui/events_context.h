#pragma once
#include "common/program_folders.h"
#include "common/settings_records.h"
#include "studio/events/events_state.h"

#include <QString>

namespace kvl {

class DeviceLink;
class StudioDesigner;
struct KorvexState;

// What the event windows use of the studio: the hand-over values, the folders (project folder,
// macro and e-mail libraries, projects), the print settings, the settings file that keeps the
// lists' placement, the project name of the print-outs, the command-syntax designer and the
// device link that the input and radio editors send through.
struct EventsContext {
    EventsState& events;
    const Programm_Pfade& folders;
    Druck_Einstellungen& print;
    QString ini_file;
    QString project_name;
    StudioDesigner* designer = nullptr;
    DeviceLink* link = nullptr;

    const QString& project_folder() const { return folders.Projekt_Ordner; }
};

// The context of the studio's state.
EventsContext events_context(KorvexState& st, StudioDesigner* designer, const QString& project_name,
                             DeviceLink* link = nullptr);

} // namespace kvl

#pragma once
#include "common/program_folders.h"
#include "common/settings_records.h"

#include <QString>

class QWidget;

namespace kvl {

class DeviceLink;
class StudioDesigner;
struct KorvexState;

// What the response-table and EIB editors use of the studio: the folders (project folder,
// RS-232 code library, EIB library), the print settings, the device link, the window they open
// over and the studio's one command-syntax designer.
struct ResponseEibContext {
    const Programm_Pfade& folders;
    Druck_Einstellungen& print;
    DeviceLink* link = nullptr;
    QWidget* parent = nullptr;
    StudioDesigner* designer = nullptr;

    const QString& project_folder() const { return folders.Projekt_Ordner; }
};

// The context of the studio's state.
ResponseEibContext response_eib_context(KorvexState& st, DeviceLink* link, QWidget* parent,
                                        StudioDesigner* designer);

// Shows the response-table editor of port `port` of device `dev` modally: `file` is read when
// the window is activated ("" = a new table), `row_limit` is the port's row limit.
void show_response_editor(ResponseEibContext& ctx, qint16 dev, qint16 port, const QString& file, qint16 row_limit);

} // namespace kvl

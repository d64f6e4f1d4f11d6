#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "studio/code_libraries/port_file.h"

class QMdiArea;

namespace kvl {

struct KorvexState;
class DeviceLink;

// What the studio's frame offers its IR and RS library windows: the state, the device
// link, the MDI area they open in, the row clipboards shared between windows of a kind,
// and the frame's labels and reactions. One host per frame, alive while windows are open.
struct LibraryHost {
    explicit LibraryHost(KorvexState& state, DeviceLink* device_link = nullptr, QMdiArea* area = nullptr)
        : st(state), link(device_link), mdi(area)
    {
    }

    KorvexState& st;
    DeviceLink* link = nullptr;
    QMdiArea* mdi = nullptr;

    // IR_Zeilenablage: the rows copied last in any IR window.
    std::vector<Port_Zeile> IR_Zeilenablage;
    // An IR window saved into the project since the port's window was opened.
    bool IR_inProjekt_gespeichert = false;

    // RS_Zeilenablage: the row copied last in any RS window.
    std::optional<Port_Zeile> RS_Zeilenablage;
    // An RS window saved into the project since a port's RS window was opened.
    bool RS_inProjekt_gespeichert = false;

    // IR_Main_ZaehlerLabel: the number of IR windows, shown on each activation.
    std::function<void(const QString&)> set_ir_counter;
    // RS_Main_ZaehlerLabel: the same for the RS windows.
    std::function<void(const QString&)> set_rs_counter;
    // RS_Progr_InfoLabel of the frame.
    std::function<void(const QString&)> set_info_label;
    // The last IR window has closed (counter "0", info label blank already set): the
    // main window comes back; `saved_into_project` asks for the port view to be redrawn.
    std::function<void(bool saved_into_project)> ir_last_window_closed;
    // The same for the last RS window.
    std::function<void(bool saved_into_project)> rs_last_window_closed;
};

} // namespace kvl

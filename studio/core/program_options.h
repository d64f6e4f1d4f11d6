#pragma once
#include <QString>
#include <array>

#include "studio/core/korvex_state.h"

namespace kvl {

// Character 3 of IRC_Progr_Optionen that shows the IR import features (the options
// dialog never writes it; an installation's settings file carries it).
inline constexpr char16_t kIrImportSwitch = u'1';
bool ir_import_features_shown(const QString& irc_progr_optionen);

// The folder rows of the options dialog, by their row number in the dialog.
enum ProgramPathRow {
    PathProjects = 0,
    PathIRC = 1,
    PathRSC = 2,
    PathMAC = 3,
    PathCML = 4,
    PathAMX_IRL = 5,
    PathCRESTRON_IR = 6,
    PathRVPDesigner = 7,
    PathEIB = 8,
};
constexpr int kProgramPathRows = 9;
// INI key of [PROG_SUB_PATH] and the folder of Prog_Pfad of a row.
QString program_path_key(int row);
QString& program_path(Programm_Pfade& p, int row);
const QString& program_path(const Programm_Pfade& p, int row);

// What the options dialog shows and edits.
struct ProgramOptions {
    bool terminal_on_top = false;
    QString dev_nr, ip, mask, gate; // [SYS_AUTO_IP], as typed
    bool auto_cascade = false;
    std::array<QString, kProgramPathRows> paths;
    int max_rsc_windows = 1;                                          // 1..5
    int tabplus = 1;                                                  // 1..9
    int max_irc_windows = 1;                                          // 1..5
    bool sound = false;                                               // character 1 of IRC_Progr_Optionen
    bool ir_import = false;                                           // character 2: true "1" IR (Crestron), false "0" IRL (AMX)
    bool import_features = false;                                     // character 3 is the import switch
    QString learn_countdown, amx_repeat, crestron_repeat, ccf_repeat; // two-digit boxes
};

// The values at the dialog's opening: [SYS_AUTO_IP] afresh from the settings file,
// everything else from the state. A list value outside its list shows the nearest entry.
ProgramOptions Initial_Options(const KorvexState& st);

// OK: writes every option to the settings file and the state, in the dialog's order.
// Fails with the reason of the first key that could not be written (the state is updated all the same).
WriteResult Save_Options(KorvexState& st, const ProgramOptions& o);

// IRC_Progr_Optionen with characters 1 and 2 replaced, the rest kept (10 characters).
QString ir_options_text(const QString& old, bool sound, bool ir_import);

} // namespace kvl

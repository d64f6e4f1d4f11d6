/*
 * Turns the project state and the chosen system into the constructor arguments of four modal
 * dialogs. Each dialog is a local object that blocks in exec() and is destroyed before its opener
 * returns, so only the result code is left of it.
 */
#include "transfer/ui/maintenance_openers.h"

#include "studio/core/korvex_state.h"
#include "transfer/maintenance_handover.h"
#include "transfer/ui/card_transfer_window.h"
#include "transfer/ui/config_assistant_window.h"
#include "transfer/ui/firmware_update_window.h"
#include "transfer/ui/link_transfer_window.h"

namespace kvl {

int open_card_transfer(KorvexState& st, const SYS_Datensatz& system, const QStringList& transfer_files,
                       QWidget* parent)
{
    KVL_Studio_TransferHDD w(system.DevNr, st.project_folder(), transfer_files, st.Prog_Pfad.HDD_CF_Transfer,
                             st.INI_Datei, parent);
    return w.exec();
}

int open_link_transfer(KorvexState& st, DeviceLink& link, const SYS_Datensatz& system,
                       const QStringList& transfer_files, QWidget* parent)
{
    // The members are worked out from the system and the catalogue before the window exists, so
    // the window needs no access to the project state itself.
    KVL_Studio_TransferSystem w(link, transfer_system_members(system, st.catalogue()), st.project_folder(),
                                transfer_files, parent);
    return w.exec();
}

int open_config_assistant(DeviceLink& link, const SYS_Datensatz& system, QWidget* parent)
{
    KVL_Studio_KonfigAssistent w(link, konfig_assist_members(system), parent);
    return w.exec();
}

int open_firmware_update(KorvexState& st, DeviceLink& link, QWidget* parent)
{
    KVL_Studio_FirmwareUpdate w(link, st.Prog_Pfad.FWQ, st.INI_Datei, st.App_Pfad, parent);
    return w.exec();
}

} // namespace kvl

/*
 * Copies a stored system record into the members of the link transfer and the configuration
 * assistant, adding the target folder from the catalogue for the transfer.
 */
#include "transfer/maintenance_handover.h"

#include "common/text_utils.h"
#include "studio/core/catalogue.h"
#include "studio/core/project_file.h"

namespace kvl {

TransferSystemMembers transfer_system_members(const SYS_Datensatz& system, const QString& catalogue)
{
    TransferSystemMembers m;
    m.TransferSYS_Dev_Nr = system.DevNr;
    m.TransferSYS_DevName = fixed_width(system.Name, SYS_Datensatz::kNameWidth);
    // LinkTransfer puts this text directly in front of the target file name, so blanks left at its
    // end would land inside the path.
    m.TransferSYS_LW_Path = trim_blanks(read_capabilities(catalogue, system.Katalog_Nr).datafiles);
    return m;
}

KonfigAssistMembers konfig_assist_members(const SYS_Datensatz& system)
{
    KonfigAssistMembers m;
    m.KonfigAssist_DevName = fixed_width(system.Name, SYS_Datensatz::kNameWidth);
    m.KonfigAssist_Dev_Nr = system.DevNr;
    m.KonfigAssist_Dev_IP = fixed_width(system.IP, SYS_Datensatz::kIpWidth);
    m.KonfigAssist_Dev_MASK = fixed_width(system.MASK, SYS_Datensatz::kIpWidth);
    m.KonfigAssist_Dev_GATE = fixed_width(system.GATE, SYS_Datensatz::kIpWidth);
    m.KonfigAssist_Dev_DHCP = system.DHCP;
    m.KonfigAssist_Cascade_IP = fixed_width(system.Cascade_IP, SYS_Datensatz::kIpWidth);
    // Address and port are copied under the same index, so each client's pair stays together.
    for (size_t i = 0; i < 5; ++i) {
        m.KonfigAssist_Client_IP[i] = fixed_width(system.Client_IP[i], SYS_Datensatz::kIpWidth);
        m.KonfigAssist_Client_PORT[i] = system.Client_Port[i];
    }
    return m;
}

} // namespace kvl

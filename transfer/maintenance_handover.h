#pragma once
#include <QString>

#include "transfer/config_assistant.h"
#include "transfer/link_transfer.h"

namespace kvl {

struct SYS_Datensatz;

// What the main window hands to the maintenance windows for a chosen system.
// The link transfer: device number, stored name and the catalogue's Datafiles of its type, trimmed.
TransferSystemMembers transfer_system_members(const SYS_Datensatz& system, const QString& catalogue);
// The configuration assistant: the system's record as stored.
KonfigAssistMembers konfig_assist_members(const SYS_Datensatz& system);

} // namespace kvl

#pragma once
#include <QStringList>

class QWidget;

namespace kvl {

class DeviceLink;
struct KorvexState;
struct SYS_Datensatz;

// The main window's commands of the transfer page and the Extras menu. Each sets its
// window's members and shows it modally; `transfer_files` are the entries of the transfer
// page's file list (bare names in the project folder). They return the dialog's result.

// Transfer_Mode(0) "CompactFlash".
int open_card_transfer(KorvexState& st, const SYS_Datensatz& system, const QStringList& transfer_files,
                       QWidget* parent);
// Transfer_Mode(1) "System Transfer".
int open_link_transfer(KorvexState& st, DeviceLink& link, const SYS_Datensatz& system,
                       const QStringList& transfer_files, QWidget* parent);
// Config_Assistent "Konfigurations-Assistent".
int open_config_assistant(DeviceLink& link, const SYS_Datensatz& system, QWidget* parent);
// Extras / Firmware / Update.
int open_firmware_update(KorvexState& st, DeviceLink& link, QWidget* parent);

} // namespace kvl

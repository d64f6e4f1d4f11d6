#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include "common/atomic_file.h"
#include <functional>

namespace kvl {

struct SYS_Datensatz;

// The editors and windows of other subsystems that the main window opens, set by the program.
// Each takes its hand-over values; a button or entry whose opener is empty stays disabled.
struct StudioOpeners {
    // --- ports (device 0 and port 0: a free library window) ---
    // A new IR library window; `file` is read on its first activation ("" = empty). False when
    // none opened (the window limit said so).
    std::function<bool(qint16 dev, qint16 port, const QString& file)> ir_window;
    // A new RS-232 library window with the port's row limit (0 = none).
    std::function<bool(qint16 dev, qint16 port, const QString& file, qint16 max_rows)> rs_window;
    // The response-table editor of a port (modal); `row_limit` = RIN_DevDrv_Limiter.
    std::function<void(qint16 dev, qint16 port, const QString& file, qint16 row_limit)> response_editor;
    // The EIB editor (modal): EIB_ownDevNr_Uebergabe, EIB_LWPathFile_Uebergabe, EIB_Name.
    std::function<void(qint16 dev, const QString& file, const QString& new_table_name, int variable_count)>
        eib_editor;
    // The relay-name editor (modal): RelaisCount, RelaisFile.
    std::function<void(qint16 dev, const QString& relais_count, const QString& relais_file)> relay_names;
    // RS_RSCDatei_begrenzt_kopieren: header and the first `rows` rows of source over target; a
    // failure's reason is the message (bad file or failed write).
    std::function<WriteResult(const QString& source, const QString& target, int rows)> rsc_limited_copy;

    // --- properties and operation; each returns true when the project counts as changed ---
    std::function<bool(qint16 dev)> new_email, edit_email, email_from_library, delete_email;
    std::function<bool(qint16 dev)> new_macro, edit_macro, macro_from_library, delete_macro;
    // Start (false) or end (true) macro.
    std::function<bool(qint16 dev, bool end_macro)> edit_system_macro, delete_system_macro,
        system_macro_from_library;
    // Variable names: VariableCount.
    std::function<void(qint16 dev, int variable_count)> variable_names;
    // Input and radio events with the catalogue's push and release counts.
    std::function<bool(qint16 dev, qint16 push_count, qint16 release_count)> input_events, radio_events;

    // --- transfer page and Extras ---
    // CompactFlash and link transfer of a system with the entries of the transfer file list.
    std::function<void(const SYS_Datensatz&system, const QStringList&files)> card_transfer, link_transfer;
    // The FTP window for a system; returns its new smart reference ("" when none).
    std::function<QString(const SYS_Datensatz& system)> ftp_window;
    std::function<void(const SYS_Datensatz& system)> config_assistant;
    std::function<void()> firmware_update;
    // A line the device link sends unchanged (Sende_Puffer with Sende_Roh = 1).
    std::function<void(const QByteArray& line)> put_line;
};

} // namespace kvl

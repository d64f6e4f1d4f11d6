#pragma once
#include "common/result.h"
#include "transfer/ftp_listing.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace kvl {

// A marked row of a pane, as the FTP commands read it.
struct FtpMarkedRow {
    int row = 0;         // the pane's row number (1 = first data row)
    QString name_cell;   // file name, or "[folder]"
    QString date_cell;   // yyyy-mm-dd/hh:mm for local files
    QString size_cell;   // bytes and two blanks
    bool folder = false; // a folder row
};

// What the FTP commands need of the FTP window: its two panes, the server folder
// history, the name dialog and a few controls. The window implements it; tests
// record the calls.
class FtpPaneHost {
public:
    virtual ~FtpPaneHost() = default;

    // Parent of messages and dialogs.
    virtual QWidget* prompt_parent() = 0;

    // --- window ---
    virtual void set_caption(const QString& caption) = 0;
    // Outer split position in percent (the server side's room).
    virtual void set_outer_split(int percent) = 0;
    virtual void set_transfer_buttons_enabled(bool enabled) = 0;
    // Progress bar value and maximum and its label text.
    virtual void show_progress(qint64 value, qint64 maximum, const QString& label) = 0;
    // The protocol log's whole text after a change.
    virtual void show_log(const QString& text) = 0;
    // KVL_Opt_check ticked: uploads drop the prefix, downloads add it.
    virtual bool kvl_option() const = 0;
    virtual void set_smart_marker_enabled(bool enabled) = 0;
    // FTP_PathFilename: the trimmed name entered, "" when cancelled.
    virtual QString ask_name(const QString& preview) = 0;

    // --- server pane ---
    // Writes the rows (emptying the pane first), the count label, and empties the marks.
    virtual void show_server_listing(FtpListing listing) = 0;
    virtual void empty_server_pane() = 0;
    // Marked rows in the order they were marked (only rows still marked).
    virtual QList<FtpMarkedRow> server_marked_rows() const = 0;
    // Clears the row's mark-list entry and shows it unmarked.
    virtual void unmark_server_row(int row) = 0;
    virtual void clear_server_marks() = 0;
    // FTP_ContextName and FTP_ContextFolder, as the server pane's menu took them.
    virtual QString context_name() const = 0;
    virtual QString context_folder() const = 0;
    // The server folder history ComboBox(2): its text (a new text joins the list once).
    virtual void set_server_folder(const QString& path) = 0;
    virtual void clear_server_history() = 0;

    // --- local pane ---
    virtual QString local_folder() const = 0;
    // The folder a download writes into and an upload sends from (FtpLocalBrowser::target_folder),
    // or why it may not be used.
    virtual Result<QString> local_target_folder() const = 0;
    virtual QList<FtpMarkedRow> local_marked_rows() const = 0;
    virtual void unmark_local_row(int row) = 0;
    virtual void refill_local_pane() = 0;
    // The date cells of the data rows, row 1 first.
    virtual QStringList local_date_cells() const = 0;
    virtual void unmark_local_pane() = 0;
    virtual void mark_local_row(int row) = 0;
    // Scrolls so that the row is the first visible one.
    virtual void scroll_local_to(int row) = 0;
};

} // namespace kvl

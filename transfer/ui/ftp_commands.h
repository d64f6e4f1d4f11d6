#pragma once
#include "transfer/ftp_log.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_upload.h"
#include "transfer/ui/ftp_pane_host.h"

#include <QObject>
#include <QString>
#include <functional>

namespace kvl {

// A local command refused (the folder it would act in lies behind a link): the message names the
// command and why.
QString ftp_refusal_text(const QString& command, const QString& why);

// The user side of the FTP window: what its buttons, history box and the server
// pane's menu do, on an FtpSession, with the window reached through FtpPaneHost.
// One command runs at a time (a click while one runs is ignored); "Trennen"
// (disconnect_from_server) ends a running command at once.
class FtpCommands : public QObject {
    Q_OBJECT
public:
    explicit FtpCommands(FtpPaneHost& host, QObject* parent = nullptr);

    FtpSession& session() { return session_; }
    const FtpProtocolLog& log() const { return log_; }
    void append_log(const QString& entry);

    // Handed over by the window's caller (FTP_MainForm's members).
    QString FTP_File_Pattern;
    QString FTP_SmartRefDateTime;
    QString FTP_SmartNewRefDataTime; // out: the new smart reference after an upload
    int FTP_Splitt_Value = 48;
    void set_transfer_end_delay(double seconds) { session_.set_transfer_end_delay(seconds); }

    bool running() const { return running_; }

    // "Verbinden": login, split 48, first listing, PWD into the server history.
    void connect_to_server(const QString& host, const QString& port_text, const QString& user, const QString& password);
    // "Trennen": ends every running command, QUIT, then the window shows offline.
    void disconnect_from_server();
    // Server pane commands; each ends with the server folder listed again.
    void refresh();
    void folder_up();
    void go_to_server_folder(const QString& entry);
    void new_folder();
    void remove_folder();
    void rename_folder();
    void rename_file();
    void delete_marked_files();
    // Transfers of the marked files.
    void upload_marked();
    void download_marked();

    // "<Smart-Marker>": marks the local files dated at or after the reference.
    void mark_by_date();
    // The menu entry "Smart-Marker Datum/Uhrzeit setzen/ändern": the reference dialog.
    void edit_smart_reference();
    // "Ref= " and the trimmed reference (the button's tooltip).
    QString smart_marker_tooltip() const;
    // The button is enabled at load when the trimmed reference is not empty.
    bool smart_marker_enabled_at_load() const;
    // The outer split after a disconnect: FTP_Splitt_Value above 9, else 48.
    int split_after_disconnect() const;

Q_SIGNALS:
    // A command has ended (whatever its outcome).
    void command_finished();

private:
    enum class Relist { Connect,
                        Refresh,
                        After };
    using Step = std::function<void(const FtpResult&)>;

    bool begin_command();
    void end_command();
    Step guarded(Step step);
    void relist(Relist kind, std::function<void()> then);
    bool stop_on_failure(const FtpResult& r);
    void go_offline();
    void change_folder(const QString& path);
    void download_next(const QString& folder, QList<FtpMarkedRow> rows, int index, QStringList failures);
    void upload_finished();
    void report_broken_uploads(const QStringList& lines);

    FtpPaneHost& host_;
    FtpSession session_;
    FtpBatchUpload batch_;
    FtpProtocolLog log_;
    bool running_ = false;
    int command_id_ = 0;
    QList<FtpMarkedRow> upload_rows_;
    QStringList upload_failures_; // refused files
    QStringList upload_broken_;   // files whose transfer broke off
    QString upload_skipped_;      // marked names not sent (links, devices, control characters)
    int upload_command_ = -1;
};

} // namespace kvl

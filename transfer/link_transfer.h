#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/project_files.h"
#include "transfer/link_exchange.h"

namespace kvl {

class DeviceLink;

// What the main window hands to the system transfer window.
struct TransferSystemMembers {
    qint16 TransferSYS_Dev_Nr = 0; // addresses every line
    QString TransferSYS_DevName;   // shown
    QString TransferSYS_LW_Path;   // target folder on the controller (catalogue key Datafiles, trimmed)
};

// A progress bar: value of maximum (maximum 0: an empty range, shown as an empty bar).
struct BarValue {
    qint64 value = 0;
    qint64 maximum = 0;
    bool operator==(const BarValue&) const = default;
};

// The system transfer through the device link: a HALLO check, then every file of the
// transfer list as one FTP_DEL line and FTP_APPEND lines of 100-byte blocks, each line
// waiting for its answer; a restart line on request.
class LinkTransfer : public MaintenanceSteps {
    Q_OBJECT
public:
    // Steps (TransferSYS_Step).
    static constexpr int kIdle = 0;
    static constexpr int kCheckWaitLink = 10;
    static constexpr int kCheckFailed = 5;
    static constexpr int kCheckPassed = 6;
    static constexpr int kTransfer = 100;
    // Ticks of the step timer an answer to a block line is awaited.
    static constexpr int kAnswerTicks = 10;

    LinkTransfer(DeviceLink& link, const TransferSystemMembers& members, const QString& project_folder,
                 const QStringList& transfer_files, QObject* parent = nullptr);

    const TransferSystemMembers& members() const { return members_; }
    int TransferSYS_Step() const { return step(); }

    // What the window shows.
    QString dev_name_label() const; // "[dev] name"
    const QString& status_text() const { return status_; }
    bool panel_visible() const { return panel_visible_; }
    bool start_enabled() const { return start_enabled_; }
    bool check_enabled() const { return check_enabled_; }
    const QString& file_label() const { return file_label_; }
    BarValue files_bar() const { return files_bar_; }
    BarValue bytes_bar() const { return bytes_bar_; }
    bool transfer_running() const { return step() == kTransfer; }
    // The names of the last transfer that were left out (links, devices, control characters).
    const ProjectFiles& skipped() const { return skipped_; }

    // Buttons.
    void Kabel_ok();
    void TransferStarten();
    // Abbrechen and closing by the frame: stops at once, sends nothing more.
    void Abbrechen();
    // The restart question answered Yes: "REBOOT[dev]" and the window's controls reset.
    void restart_controller();

Q_SIGNALS:
    // The link is closed at the check's start: the connection dialog, modally.
    void connection_dialog_needed();
    void check_passed();
    // The transfer ended: message 177 and the restart question, or message 318.
    void transfer_succeeded();
    void transfer_failed();

protected:
    void run_step() override;

private:
    enum class Wait { Nothing,
                      DelAnswer,
                      AppendAnswer };

    QString dev() const;
    void set_status(const QString& text);
    void send_hallo();
    bool hallo_passed() const;
    void next_file();
    void send_block();
    void on_answer(const QString& answer);
    void await_answer(const QByteArray& line);
    bool read_block();
    void finish();
    // Message 318, with `reason` after a blank line when given.
    void fail(const QString& reason = {});

    LinkExchange exchange_;
    TransferSystemMembers members_;
    QString project_folder_;
    QStringList files_;

    QString status_;
    bool panel_visible_ = false;
    bool start_enabled_ = true;
    bool check_enabled_ = true;
    QString file_label_;
    BarValue files_bar_;
    BarValue bytes_bar_;

    // The transfer in work.
    Wait wait_ = Wait::Nothing;
    int wait_ticks_ = 0;
    qsizetype file_index_ = 0;
    QString target_;
    // The file in work, read one block ahead of the line that sends it: never whole.
    QFile file_;
    QString file_path_;
    qint64 length_ = 0;   // its size when it was opened
    qint64 position_ = 0; // bytes of it confirmed
    QByteArray block_;    // the next block; empty when the file is done
    int sent_files_ = 0;  // files of this transfer that went
    ProjectFiles skipped_;
};

} // namespace kvl

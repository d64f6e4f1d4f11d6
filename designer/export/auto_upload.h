#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include "common/project_files.h"
#include "designer/core/transfer_presets.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_upload.h"

class QTimer;

namespace kvl {

// The server name of a file: with the name option, the part after its first "_".
QString upload_remote_name(const QString& file_name, bool name_option);
// The new reference after an upload: the newest date text of the confirmed files that is later
// than the reference; "" when there is none.
QString upload_new_reference(const QString& reference, const QStringList& confirmed_dates);
// What the upload window says when a run failed: the reason and the files that did not arrive.
QString upload_failure_text(const QString& reason, const QStringList& files);

// The step machine of the unattended upload (FTP_Dummy): one tick every 250 ms; connect and
// log in, make and enter the server folder, store every matching file (or those dated on or
// after the reference), list the folder, disconnect. Every wait ends on its reply, cancel, a
// lost connection or the engine's time limit.
class AutoUpload : public QObject {
    Q_OBJECT
public:
    enum class Lamp { Red,
                      Yellow,
                      Green };
    static constexpr int kTickMs = 250;

    AutoUpload(const FtpUploadPresets& presets, const QString& user, const QString& password, QObject* parent = nullptr);
    ~AutoUpload() override;

    void set_idle_limit_ms(int ms) { session_.set_idle_limit_ms(ms); }
    // The step interval (kTickMs unless set; tests run faster).
    void set_tick_ms(int ms);
    // Lists the files and starts the timer.
    void start();
    // Cancel_FTP: the file under way is finished, no other is started; the new reference stays "".
    void cancel();
    // One tick (the timer's; tests may call it).
    void tick();

    int step() const { return step_; }
    bool cancelled() const { return cancelled_; }
    bool finished() const { return step_ == 32 && done_; }
    const QStringList& files() const { return files_; }
    // The matching names never sent (links, FIFOs, devices, names with control characters).
    const ProjectFiles& listing() const { return listing_; }
    QString skipped_note() const { return listing_.skipped_note(); }
    QString caption() const;
    QString status() const { return status_; }
    Lamp lamp() const { return lamp_; }
    // FTP_SmartNewRefDataTime.
    QString new_reference() const { return new_reference_; }
    // A run that ended without every due file confirmed (not by cancel): why, and which files.
    bool failed() const { return !cancelled_ && !failure_.isEmpty(); }
    QString failure_text() const { return upload_failure_text(failure_, unsent_); }
    const QStringList& unsent_files() const { return unsent_; }
    // Results of the stored files, by local name.
    const FtpBatchUpload& batch() const { return batch_; }
    FtpSession& session() { return session_; }

Q_SIGNALS:
    void status_changed(const QString& text);
    void lamp_changed(kvl::AutoUpload::Lamp lamp);
    // Progress after each listed file: percent, files done, files in all.
    void progress(int percent, int done, int total);
    // The upload part (animation) comes into view or goes.
    void uploading(bool on);
    // Step 32: the window hides.
    void done();

private:
    void set_status(const QString& text);
    void update_lamp();
    void start_upload();
    void after_upload();
    // The run failed for `reason`; `unsent` did not arrive.
    void fail(const QString& reason, const QStringList& unsent);
    // The listed files the run has to send (all, or those on or after the reference).
    QStringList due_files() const;

    FtpUploadPresets presets_;
    ProjectFiles listing_;
    QString user_, password_;
    FtpSession session_;
    FtpBatchUpload batch_;
    QTimer* timer_ = nullptr;
    QStringList files_;
    QList<int> sent_index_; // listed index of each batch item
    QString status_;
    QString new_reference_;
    QString failure_;
    QStringList unsent_;
    Lamp lamp_ = Lamp::Red;
    int step_ = 0;
    int counter_ = 0;
    bool pending_ = false; // an operation of the session runs
    bool failed_ = false;  // the login (or what followed) failed
    bool cancelled_ = false;
    bool done_ = false;
    bool in_tick_ = false;
};

} // namespace kvl

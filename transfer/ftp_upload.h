#pragma once
#include "transfer/ftp_session.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kvl {

// One file of an upload: the caller chooses the server name (FTP_RemoteFileName)
// and passes the file's date text for the new smart reference.
struct FtpUploadItem {
    QString local_path;
    QString remote_name;
    QString date_text;
    // Files of a received folder: a link that took the file's place is refused when it is sent.
    LinkRule links = LinkRule::Refuse;
};

// Uploads files in order over a logged-in session, one result per file. A file
// the server refuses (4xx/5xx), a local file that cannot be read and a second file
// whose server name an earlier file of the batch already took are that file's
// result and the batch goes on; a lost connection or the time limit ends it.
// Used by the FTP window and by the panel designer's unattended upload.
class FtpBatchUpload : public QObject {
    Q_OBJECT
public:
    enum class End { Running,
                     Completed,      // every file was tried
                     Stopped,        // stop_after_current()
                     Cancelled,      // cancel()
                     ConnectionLost, // a lost connection or the time limit (see last_result())
    };

    explicit FtpBatchUpload(FtpSession& session, QObject* parent = nullptr);

    // Starts the batch; an empty list finishes at once (from the event loop).
    void start(const QList<FtpUploadItem>& items);
    // Ends at once: the file under way is cancelled (the abort token of the session).
    void cancel();
    // Finishes the file under way and starts no other.
    void stop_after_current();

    bool running() const { return end_ == End::Running && started_; }
    End end() const { return end_; }
    const QList<FtpUploadItem>& items() const { return items_; }
    // One result per file tried, in order.
    const QList<FtpResult>& results() const { return results_; }
    // Date texts of the files the server confirmed (226), in order.
    QStringList confirmed_dates() const;
    // The result that ended the batch early (lost connection, time limit).
    const FtpResult& last_result() const { return last_; }

Q_SIGNALS:
    void file_started(int index);
    void file_finished(int index, const kvl::FtpResult& result);
    void finished();

private:
    void next();
    void done(End end);

    FtpSession& session_;
    QList<FtpUploadItem> items_;
    QList<FtpResult> results_;
    FtpResult last_;
    End end_ = End::Running;
    bool started_ = false;
    bool stop_requested_ = false;
    int run_ = 0; // tells the callbacks of an earlier run apart
};

} // namespace kvl

/*
 * Sends a list of files through one FTP session, one at a time. The count of stored results is the
 * position in the list, so each upload's callback appends its result before control returns to
 * next(). A run starts from the event loop and ends through done(), which emits finished() once.
 */
#include "transfer/ftp_upload.h"

#include <QTimer>

namespace kvl {

FtpBatchUpload::FtpBatchUpload(FtpSession& session, QObject* parent)
    : QObject(parent), session_(session) { }

void FtpBatchUpload::start(const QList<FtpUploadItem>& items)
{
    ++run_;
    items_ = items;
    results_.clear();
    last_ = FtpResult();
    end_ = End::Running;
    started_ = true;
    stop_requested_ = false;
    // The queued call carries this run's number, so a second start() before it fires leaves only
    // the newer call to act.
    const int run = run_;
    QTimer::singleShot(0, this, [this, run] {
        if (run == run_ && end_ == End::Running) next();
    });
}

void FtpBatchUpload::cancel()
{
    if (!running()) return;
    session_.cancel();
    // The session reports the cancelled file later from the event loop; by then end_ is no longer
    // Running, so that file gets no entry in results_.
    done(End::Cancelled);
}

void FtpBatchUpload::stop_after_current()
{
    stop_requested_ = true;
}

QStringList FtpBatchUpload::confirmed_dates() const
{
    QStringList dates;
    for (int i = 0; i < results_.size(); ++i)
        if (results_[i].ok()) dates.append(items_[i].date_text);
    return dates;
}

void FtpBatchUpload::next()
{
    while (end_ == End::Running) {
        const int index = int(results_.size());
        // Checked before the stop request, so a stop during the last file still ends as Completed.
        if (index >= items_.size()) return done(End::Completed);
        if (stop_requested_) return done(End::Stopped);
        const FtpUploadItem& item = items_[index];
        // A server name an earlier file of this batch took would replace that file.
        int taken = -1;
        // Only confirmed uploads hold a name: after "A.txt" succeeded, "a.TXT" clashes, but had it
        // been refused, "a.TXT" would be sent.
        for (int i = 0; i < index && taken < 0; ++i)
            if (results_[i].ok() && items_[i].remote_name.compare(item.remote_name, Qt::CaseInsensitive) == 0) taken = i;
        if (taken >= 0) {
            FtpResult clash;
            clash.outcome = FtpOutcome::NameClash;
            clash.detail = items_[taken].local_path;
            results_.append(clash);
            Q_EMIT file_finished(index, clash);
            continue;
        }
        Q_EMIT file_started(index);
        const int run = run_;
        session_.FTP_STOR_File(item.local_path, item.remote_name, this, [this, run, index](const FtpResult& r) {
            if (run != run_ || end_ != End::Running) return;
            results_.append(r);
            Q_EMIT file_finished(index, r);
            // A slot of file_finished may have called cancel(), and then no further file may
            // start.
            if (end_ != End::Running) return;
            switch (r.outcome) {
            case FtpOutcome::ConnectionLost:
                // A data connection that failed leaves the session logged in: the next file may go.
                if (session_.logged_in()) return next();
                [[fallthrough]];
            case FtpOutcome::TimeLimit:
            case FtpOutcome::NotConnected:
            case FtpOutcome::Busy:
                last_ = r;
                return done(End::ConnectionLost);
            case FtpOutcome::Cancelled:
                last_ = r;
                return done(End::Cancelled);
            default:
                next();
            }
        }, item.links);
        return;
    }
}

void FtpBatchUpload::done(End end)
{
    if (end_ != End::Running) return;
    end_ = end;
    Q_EMIT finished();
}

} // namespace kvl

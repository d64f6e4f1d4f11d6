/*
 * Uploads the project files over one FTP session, driven by a timer: log in, make and enter a
 * directory if one is set, send the batch, ask for a listing, quit. tick() does one step at a
 * time, and pending_ marks a command whose reply is still due. Replies come through callbacks that
 * clear pending_ and partly set the next step themselves. While the batch runs the ticks only keep
 * the lamp up to date, and after_upload takes over at its end. Success, failure and cancelling all
 * leave through steps 30 to 32, which end with done().
 */
#include "designer/export/auto_upload.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "transfer/smart_marker.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace kvl {

QString upload_remote_name(const QString& file_name, bool name_option)
{
    if (!name_option)
        return file_name;
    // Cuts up to and including the first underscore: "AB_plan_1.txt" becomes "plan_1.txt". A name
    // without one stays as it is.
    const int u = file_name.indexOf(QLatin1Char('_'));
    return u >= 0 ? file_name.mid(u + 1) : file_name;
}

QString upload_new_reference(const QString& reference, const QStringList& confirmed_dates)
{
    const QString ref = trim_blanks(reference);
    QString newest;
    // Compared as text, which follows time only while the date texts have a fixed width and the
    // largest unit first. Reference "B" with confirmed "A", "D" and "C" gives "D"; with nothing
    // newer the result is empty.
    for (const QString& d : confirmed_dates)
        if (d > ref && d > newest)
            newest = d;
    return newest;
}

QString upload_failure_text(const QString& reason, const QStringList& files)
{
    QString t = QStringLiteral("Übertragung fehlgeschlagen !");
    if (!reason.isEmpty())
        t += QStringLiteral("\n") + reason;
    if (files.isEmpty())
        return t;
    // Six files give four names and " und 2 weitere"; exactly four give no addition.
    constexpr int kNamed = 4;
    t += QStringLiteral("\nNicht übertragen: ") + QStringList(files.mid(0, kNamed)).join(QStringLiteral(", "));
    if (files.size() > kNamed)
        t += QStringLiteral(" und %1 weitere").arg(files.size() - kNamed);
    return t;
}

AutoUpload::AutoUpload(const FtpUploadPresets& presets, const QString& user, const QString& password, QObject* parent)
    : QObject(parent), presets_(presets), user_(user), password_(password), batch_(session_), timer_(new QTimer(this))
{
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &AutoUpload::tick);
    session_.set_transfer_end_delay(presets.FTP_TransferEndDelay);
    // The batch counts only the files it was given, while progress counts all listed ones. With
    // five files and the second skipped, batch index 1 is list index 2, reported as 3 of 5 and 60
    // percent.
    connect(&batch_, &FtpBatchUpload::file_finished, this, [this](int index, const FtpResult&) {
        const int listed = sent_index_.value(index, index);
        const int total = int(files_.size());
        Q_EMIT progress(int(100.0 / total * (listed + 1)), listed + 1, total);
    });
    connect(&batch_, &FtpBatchUpload::finished, this, &AutoUpload::after_upload);
}

AutoUpload::~AutoUpload() = default;

void AutoUpload::set_tick_ms(int ms)
{
    // Zero or a negative value brings back the default interval.
    timer_->setInterval(ms > 0 ? ms : kTickMs);
}

QString AutoUpload::caption() const
{
    return QStringLiteral(" ") + text(991, QStringLiteral("FTP-Files")) + QStringLiteral(" = ") +
           QString::number(files_.size()) + QStringLiteral("     [") + presets_.FTP_Remote_IP + QStringLiteral(" : ") +
           presets_.FTP_Remote_PORT + QStringLiteral("]");
}

void AutoUpload::start()
{
    // The file list is taken once, here. done_ and cancelled_ are not reset, so one object serves
    // one run.
    listing_ = list_project_files(trim_blanks(presets_.FTP_local_LWPath), presets_.FTP_File_Pattern);
    files_ = listing_.files;
    step_ = 0;
    timer_->start();
}

void AutoUpload::set_status(const QString& t)
{
    status_ = t;
    Q_EMIT status_changed(t);
}

void AutoUpload::update_lamp()
{
    Lamp l = lamp_;
    switch (session_.control_state()) {
    // While connecting, the lamp changes between red and yellow on each call, so it blinks at the
    // pace of the ticks.
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: l = lamp_ == Lamp::Red ? Lamp::Yellow : Lamp::Red; break;
    case QAbstractSocket::ConnectedState: l = Lamp::Green; break;
    case QAbstractSocket::BoundState: break;
    default: l = Lamp::Red; break;
    }
    if (l != lamp_) {
        lamp_ = l;
        Q_EMIT lamp_changed(l);
    }
}

void AutoUpload::cancel()
{
    // Steps that can still branch off look at this flag. A running batch finishes its current file
    // first and then reports through after_upload. Before step 20 a command under way is
    // cancelled; from then on the listing or the quit is left to end by itself.
    cancelled_ = true;
    new_reference_.clear();
    if (batch_.running()) {
        batch_.stop_after_current();
        return;
    }
    if (pending_ && step_ < 20)
        session_.cancel();
}

void AutoUpload::tick()
{
    // A receiver of the signals below may run an event loop in which the timer fires again; the
    // flag keeps such a tick from entering a step half done.
    if (in_tick_ || done_)
        return;
    in_tick_ = true;
    switch (step_) {
    case 0: step_ = 1; break;
    case 1:
        set_status(text(572, QStringLiteral("Verbinden")) + QStringLiteral("..."));
        step_ = 2;
        break;
    case 2: {
        lamp_ = Lamp::Yellow;
        Q_EMIT lamp_changed(lamp_);
        counter_ = 0;
        step_ = 3;
        // Set before the call, so that a reply arriving within it is not overwritten afterwards.
        // The same order holds for the other commands.
        pending_ = true;
        bool ok = false;
        // Text that is no number, or one outside 1 to 65535, gives port 0: "70000" becomes 0
        // rather than being cut to 16 bits.
        const int port = trim_blanks(presets_.FTP_Remote_PORT).toInt(&ok);
        session_.login(trim_blanks(presets_.FTP_Remote_IP), quint16(ok && port > 0 && port < 65536 ? port : 0), user_,
                       password_, this, [this](const FtpResult& r) {
                           pending_ = false;
                           if (r.ok())
                               return;
                           failed_ = true;
                           if (r.outcome == FtpOutcome::ConnectionLost || r.outcome == FtpOutcome::TimeLimit)
                               set_status(text(995, QStringLiteral("Verbindung; Zeitüberschreitungsfehler")));
                           const QString where = trim_blanks(presets_.FTP_Remote_IP) + QStringLiteral(" : ") +
                                                 trim_blanks(presets_.FTP_Remote_PORT);
                           fail(r.outcome == FtpOutcome::LoginRefused
                                    ? QStringLiteral("Anmeldung abgelehnt (") + where + QStringLiteral(")")
                                    : QStringLiteral("Verbindung zu ") + where + QStringLiteral(" nicht möglich"),
                                due_files());
                       });
        break;
    }
    case 3:
        // A successful login goes on at the next tick, but a failed one stays here until the
        // fourth tick. Cancelling leaves at once, and step 30 then waits for the outstanding
        // reply.
        ++counter_;
        if (cancelled_) {
            step_ = 30;
        } else if (!pending_ && !failed_) {
            set_status(text(18, QStringLiteral("Verbindung")) + QStringLiteral(" ok."));
            step_ = 4;
        } else if (failed_ && counter_ > 3) {
            step_ = 30;
        }
        break;
    case 4: step_ = 5; break;
    case 5:
        if (cancelled_) {
            step_ = 30;
        } else if (!trim_blanks(presets_.FTP_MAKE_Directory).isEmpty()) {
            set_status(text(993, QStringLiteral("Neues Verzeichnis")));
            step_ = 6;
        } else {
            set_status(text(992, QStringLiteral("Übertragung")) + QStringLiteral("..."));
            step_ = 20;
        }
        break;
    case 6:
        // The step stays at 6 until the reply moves it on, so later ticks stop here instead of
        // sending the command again.
        if (pending_)
            break;
        set_status(text(969, QStringLiteral("Neues Verzeichnis erstellen")));
        pending_ = true;
        // 257 or 550 (already there) both go on.
        session_.mkd(trim_blanks(presets_.FTP_MAKE_Directory), this, [this](const FtpResult& r) {
            pending_ = false;
            if (r.outcome == FtpOutcome::Done || r.outcome == FtpOutcome::Refused) {
                step_ = 7;
            } else {
                fail(QStringLiteral("Verbindung unterbrochen"), due_files());
                step_ = 30;
            }
        });
        break;
    case 7:
        if (pending_)
            break;
        set_status(text(994, QStringLiteral("Verzeichnis wechseln")));
        pending_ = true;
        // Set before the command, so that the step 30 chosen by a failing reply is not
        // overwritten.
        step_ = 8;
        session_.cwd(trim_blanks(presets_.FTP_MAKE_Directory), this, [this](const FtpResult& r) {
            pending_ = false;
            // A refusal is not counted as a failure here: the run goes on in the directory the
            // session is in.
            if (r.outcome != FtpOutcome::Done && r.outcome != FtpOutcome::Refused) {
                fail(QStringLiteral("Verbindung unterbrochen"), due_files());
                step_ = 30;
            }
        });
        break;
    case 8:
        if (!pending_)
            step_ = cancelled_ ? 30 : 20;
        break;
    case 20:
        if (cancelled_) {
            step_ = 30;
            break;
        }
        set_status(text(992, QStringLiteral("Übertragung")) + QStringLiteral("...") +
                   (listing_.any_skipped() ? QStringLiteral("  ") + listing_.skipped_note() : QString()));
        Q_EMIT uploading(true);
        // Set before the start, because a batch that ends within the call has already put step 30
        // in place through after_upload.
        step_ = 21;
        start_upload();
        break;
    case 21: break; // the batch and the listing move on by themselves
    case 30:
        // QUIT waits until the reply to an earlier command is in.
        if (pending_)
            break;
        Q_EMIT uploading(false);
        set_status(text(573, QStringLiteral("Trennen")) + QStringLiteral("..."));
        pending_ = true;
        step_ = 31;
        session_.quit(this, [this](const FtpResult&) { pending_ = false; });
        break;
    case 31:
        // The lamp is brought up to date before the test, as red here stands for a control
        // connection that is no longer up. Both the reply and the red lamp are needed to go on.
        update_lamp();
        if (!pending_ && lamp_ == Lamp::Red) {
            set_status(text(573, QStringLiteral("Trennen")) + QStringLiteral(" ok."));
            step_ = 32;
        }
        break;
    case 32:
        timer_->stop();
        done_ = true;
        // tick() still writes members after this signal, so a receiver must not delete the object
        // directly in its slot; deleteLater() is fine.
        Q_EMIT done();
        break;
    default: break;
    }
    if (step_ != 32)
        update_lamp();
    in_tick_ = false;
}

void AutoUpload::start_upload()
{
    const QString reference = trim_blanks(presets_.FTP_SmartRefDateTime);
    const QString folder = trim_blanks(presets_.FTP_local_LWPath);
    QList<FtpUploadItem> items;
    sent_index_.clear();
    for (int i = 0; i < files_.size(); ++i) {
        const QString path = path_join(folder, files_[i]);
        const QString date = ftp_date_text(QFileInfo(path).lastModified());
        // A file that became a link (or anything else) since the listing is not sent either;
        // one that changes after this look is refused at its open.
        const ProjectFileKind kind = project_file_kind(folder, files_[i]);
        listing_.skip(files_[i], kind);
        const bool skipped = kind != ProjectFileKind::Regular && kind != ProjectFileKind::Missing;
        // A file dated exactly at the reference is sent again, only older ones are left out. Files
        // left out report their progress here, as the batch never sees them.
        if (skipped || (!reference.isEmpty() && date < reference)) {
            const int total = int(files_.size());
            Q_EMIT progress(int(100.0 / total * (i + 1)), i + 1, total);
            continue;
        }
        // The value -1 switches on the cutting of the name prefix; with another value the name
        // goes out unchanged.
        items.append({path, upload_remote_name(files_[i], presets_.FTP_KVL_Option == -1), date, LinkRule::Refuse});
        // Appended together with the item, so position k in this list belongs to item k of the
        // batch.
        sent_index_.append(i);
    }
    pending_ = true;
    batch_.start(items);
}

void AutoUpload::fail(const QString& reason, const QStringList& unsent)
{
    // Later failures are often consequences of the first, so its reason and files are kept. An
    // empty reason gets a text, which also keeps failure_ from being empty after a failure.
    if (!failure_.isEmpty())
        return; // the first failure tells it
    failure_ = reason.isEmpty() ? QStringLiteral("Vom Server abgelehnt") : reason;
    unsent_ = unsent;
}

QStringList AutoUpload::due_files() const
{
    const QString reference = trim_blanks(presets_.FTP_SmartRefDateTime);
    const QString folder = trim_blanks(presets_.FTP_local_LWPath);
    QStringList due;
    // Uses the same date limit as start_upload, for failures that come before a batch exists.
    for (const QString& f : files_)
        if (reference.isEmpty() || ftp_date_text(QFileInfo(path_join(folder, f)).lastModified()) >= reference)
            due << f;
    return due;
}

void AutoUpload::after_upload()
{
    pending_ = false;
    // Only dates the batch confirmed can move the reference forward; a cancelled run leaves it
    // empty.
    if (!cancelled_)
        new_reference_ = upload_new_reference(presets_.FTP_SmartRefDateTime, batch_.confirmed_dates());
    // Refused files, the file under way when the connection broke and those never tried.
    QStringList unsent;
    const QList<FtpUploadItem>& items = batch_.items();
    // The results can be fewer than the items. With five items, three results and the second
    // refused, items 1, 3 and 4 (counted from 0) are unsent.
    for (int k = 0; k < items.size(); ++k)
        if (k >= batch_.results().size() || !batch_.results()[k].ok())
            unsent << QFileInfo(items[k].local_path).fileName();
    if (!unsent.isEmpty())
        fail(batch_.end() == FtpBatchUpload::End::ConnectionLost ? QStringLiteral("Verbindung unterbrochen") : QString(),
             unsent);
    // A lost connection, a cancel or a refusal of the last file: no listing, the run ends.
    const bool refused_last = !batch_.results().isEmpty() && !batch_.results().last().ok();
    if (batch_.end() != FtpBatchUpload::End::Completed || refused_last || cancelled_) {
        step_ = 30;
        return;
    }
    pending_ = true;
    // The listing's result is ignored: whether it succeeds or not, the run goes on to quit and the
    // upload's outcome stays as it is.
    session_.list(this, [this](const FtpResult&) {
        pending_ = false;
        step_ = 30;
    });
}

} // namespace kvl

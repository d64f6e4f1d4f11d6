/*
 * Runs the commands of an FTP window: connecting, listing, changing folders and files on the
 * server, transfers and marking by date. A server command claims the single command slot with
 * begin_command(), chains session calls through callbacks and gives the slot back with
 * end_command(). The callbacks are wrapped by guarded(), which drops answers to a command that has
 * been replaced; disconnecting relies on this to end whatever is running. The panes and the input
 * of names are reached through the host. Commands that change the server finish with relist(), so
 * the pane shows what the server really holds.
 */
#include "transfer/ui/ftp_commands.h"

#include "common/atomic_file.h"
#include "common/language.h"
#include "common/project_files.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "transfer/ftp_listing.h"
#include "transfer/ftp_local_browser.h"
#include "transfer/ftp_names.h"
#include "transfer/smart_marker.h"
#include "transfer/ui/ftp_smart_marker_form.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace kvl {

namespace {

QString ftp_error_title()
{
    return text(595, QStringLiteral("FTP-Fehler"));
}

} // namespace

// Both values go in with one arg call, so a percent sequence inside the first is not taken for the
// second placeholder.
QString ftp_refusal_text(const QString& command, const QString& why)
{
    return QStringLiteral("Funktion \"%1\" abgebrochen:\r\n%2").arg(command, why);
}

namespace {

// Why a file of a transfer failed, for the summary message.
QString failure_reason(const FtpResult& r)
{
    // A local failure says the local reason, whatever the server answered.
    if (r.outcome == FtpOutcome::LocalFileError && !r.detail.isEmpty()) return r.detail;
    // With a reply code the server's own words are the reason; without one the socket error comes
    // next, then the detail. The result may be empty, which broken_reason() covers with a general
    // text.
    if (r.code) return r.reply;
    if (!r.socket_error.isEmpty()) return r.socket_error.trimmed();
    return r.detail;
}

// A transfer that broke off (the file may lie on the server in part).
bool broke_off(const FtpResult& r)
{
    // Cancelled, Busy and NotConnected do not count here; stop_on_failure() deals with them.
    return r.outcome == FtpOutcome::ConnectionLost || r.outcome == FtpOutcome::TimeLimit;
}

// Why a transfer broke off.
QString broken_reason(const FtpResult& r)
{
    const QString why = r.outcome == FtpOutcome::TimeLimit ? text(995, QStringLiteral("Verbindung; Zeitüberschreitungsfehler"))
                                                           : failure_reason(r);
    // The reason is empty when the connection ended without a reply, socket error or detail.
    return why.isEmpty() ? text(984, QStringLiteral("Serververbindung wurde abgebrochen")) : why;
}

// "big.bin -> BIG.BIN: 4096 von 4096 Bytes an die Verbindung übergeben, Empfang nicht bestätigt; <why>".
// The count is what the connection took, not what the server stored.
QString broken_upload_line(const FtpUploadItem& item, const FtpResult& r)
{
    QString line = Dateiname_aus_Pfad(item.local_path);
    if (item.remote_name != line) line += QStringLiteral(" -> ") + item.remote_name;
    // The numbers are filled into the literal before it is appended, so a percent sign in a file
    // name stays as it is. The size is read from the disk at this moment and is 0 if the file is
    // gone.
    line += QStringLiteral(": %1 von %2 Bytes an die Verbindung übergeben, Empfang nicht bestätigt; ")
                .arg(r.bytes)
                .arg(QFileInfo(item.local_path).size());
    return line + broken_reason(r);
}

} // namespace

// batch_ works on session_, so session_ has to be constructed first, which means declared first.
FtpCommands::FtpCommands(FtpPaneHost& host, QObject* parent)
    : QObject(parent), host_(host), session_(this), batch_(session_, this)
{
    connect(&session_, &FtpSession::log_entry, this, &FtpCommands::append_log);
    connect(&session_, &FtpSession::control_connected, this, [this](const QString& h, quint16 port) {
        host_.set_caption(QStringLiteral("FTP Terminal (%1 : %2)").arg(h).arg(port));
    });
    connect(&session_, &FtpSession::transfer_progress, this, [this](qint64 done, qint64 total) {
        // With a known total the value is capped: 5000 of 4096 bytes is shown as 4096 of 4096. A
        // total of 0 or less gives no bound, and the count passes through unchanged.
        const qint64 value = total > 0 ? qMin(done, total) : done;
        host_.show_progress(value, total, ftp_status_label(value, total));
    });
    // A listing has no known total, so the bar is shown full as 1 of 1 and the label carries the
    // amount.
    connect(&session_, &FtpSession::listing_progress, this,
            [this](qint64 chunk) { host_.show_progress(1, 1, ftp_listing_label(chunk)); });
    // The message waits for the event loop: the session goes on meanwhile.
    connect(
        &session_, &FtpSession::connection_aborted_reply, this,
        [this](int, const QString&) {
            PromptService::message(host_.prompt_parent(), text(984, QStringLiteral("Serververbindung wurde abgebrochen")),
                                   QStringLiteral("FTP-Server"), QMessageBox::Critical);
        },
        Qt::QueuedConnection);
    // The index counts the items of the batch, and upload_rows_ has the same order because
    // upload_marked() fills both lists together.
    connect(&batch_, &FtpBatchUpload::file_finished, this, [this](int index, const FtpResult& r) {
        if (index < 0 || index >= upload_rows_.size()) return;
        const FtpUploadItem& item = batch_.items()[index];
        if (r.ok()) {
            // Only a successful file loses its mark; the others stay marked and can be sent again.
            host_.unmark_local_row(upload_rows_[index].row);
            return;
        }
        // Kept apart from refusals, because part of such a file may lie on the server and its
        // message says so.
        if (broke_off(r)) return upload_broken_.append(broken_upload_line(item, r));
        QString line = Dateiname_aus_Pfad(item.local_path);
        if (item.remote_name != line) line += QStringLiteral(" -> ") + item.remote_name;
        // For a name clash the detail is the path of the other file, so the line reads like
        // "long.name -> LONG.NAM = " followed by that file's name.
        if (r.outcome == FtpOutcome::NameClash)
            line += QStringLiteral(" = ") + Dateiname_aus_Pfad(r.detail);
        else
            line += QStringLiteral(": ") + failure_reason(r);
        upload_failures_.append(line);
    });
    // disconnect_from_server() raises the command id before it cancels the batch, so the end of a
    // batch cancelled there does not run upload_finished().
    connect(&batch_, &FtpBatchUpload::finished, this, [this] {
        if (upload_command_ == command_id_) upload_finished();
    });
}

void FtpCommands::append_log(const QString& entry)
{
    log_.append(entry);
    host_.show_log(log_.text());
}

// Returns false without a message while a command or the session is at work. After true, every
// path of the command has to reach end_command(), or be taken over by a disconnect; otherwise the
// slot stays taken. The new id makes callbacks of earlier commands stale.
bool FtpCommands::begin_command()
{
    if (running_ || session_.busy()) return false;
    running_ = true;
    ++command_id_;
    return true;
}

void FtpCommands::end_command()
{
    // Cleared before the signal, so a slot connected to it can start the next command at once.
    running_ = false;
    Q_EMIT command_finished();
}

// Takes the id at the time of wrapping, so it has to be called after begin_command(). Example: a
// listing runs as command 7, a disconnect raises the id to 8, and the late answer to 7 is dropped.
// A dropped answer does not call end_command(), because the slot then belongs to the newer
// command.
FtpCommands::Step FtpCommands::guarded(Step step)
{
    const int id = command_id_;
    return [this, id, step = std::move(step)](const FtpResult& r) {
        if (id == command_id_) step(r);
    };
}

// A stored value of 9 or less is replaced: 9 gives 48, 10 stays 10.
int FtpCommands::split_after_disconnect() const
{
    return FTP_Splitt_Value > 9 ? FTP_Splitt_Value : 48;
}

// Resets the window only; session and command slot are left to the caller. The transfer buttons
// are enabled here because a broken transfer had disabled them.
void FtpCommands::go_offline()
{
    host_.empty_server_pane();
    host_.set_caption(QStringLiteral("FTP Terminal (offline)"));
    host_.clear_server_history();
    host_.set_transfer_buttons_enabled(true);
    host_.set_outer_split(split_after_disconnect());
}

// Returns true when the command cannot go on; the caller then has to end it and do nothing more
// with the session. False covers success as well as refusals of a single step, which the caller
// judges itself.
bool FtpCommands::stop_on_failure(const FtpResult& r)
{
    switch (r.outcome) {
    case FtpOutcome::Done:
    case FtpOutcome::Refused:
    case FtpOutcome::LoginRefused:
    case FtpOutcome::InvalidName:
    case FtpOutcome::LocalFileError:
    case FtpOutcome::NameClash:
        return false;
    // Ends the command without a message and without touching the pane.
    case FtpOutcome::Cancelled:
    case FtpOutcome::Busy:
        return true;
    case FtpOutcome::TimeLimit:
        PromptService::message(host_.prompt_parent(), text(995, QStringLiteral("Verbindung; Zeitüberschreitungsfehler")),
                               ftp_error_title(), QMessageBox::Critical);
        break;
    case FtpOutcome::ConnectionLost:
        // A socket error is shown; the server closing the connection is not.
        if (!r.socket_error.isEmpty())
            PromptService::message(host_.prompt_parent(), r.socket_error, ftp_error_title(), QMessageBox::Critical);
        break;
    case FtpOutcome::NotConnected:
        break;
    }
    // Reached after a time limit, a lost connection or a missing one. The pane is emptied only if
    // the session no longer counts as logged in.
    if (!session_.logged_in()) go_offline();
    return true;
}

// ---- connecting ----

void FtpCommands::connect_to_server(const QString& host, const QString& port_text, const QString& user,
                                    const QString& password)
{
    if (!begin_command()) return;
    const double v = Val(port_text);
    // Text outside the port range is passed on as port 0: a value of 70000 becomes 0, while 21.9
    // is cut to 21.
    const quint16 port = v >= 1 && v <= 65535 ? quint16(v) : 0;
    session_.login(host, port, user, password, this, guarded([this](const FtpResult& r) {
                       if (r.outcome == FtpOutcome::LoginRefused) {
                           PromptService::message(host_.prompt_parent(),
                                                  text(603, QStringLiteral("-Benutzername-  oder/und  -Passwort- falsch !!")),
                                                  text(602, QStringLiteral("FTP-Login Fehler")), QMessageBox::Critical);
                           running_ = false;
                           // The disconnect takes over the command slot and emits command_finished
                           // when it is through, so this path must not call end_command() as well.
                           return disconnect_from_server();
                       }
                       if (r.outcome == FtpOutcome::Refused || r.outcome == FtpOutcome::InvalidName) {
                           // Without a reply code there is no server text to show, so a general
                           // one stands in.
                           PromptService::message(host_.prompt_parent(), r.code ? r.reply : text(978, QStringLiteral("Funktion abgebrochen!")),
                                                  ftp_error_title(), QMessageBox::Critical);
                           running_ = false;
                           return disconnect_from_server();
                       }
                       if (stop_on_failure(r)) return end_command();
                       host_.set_outer_split(48);
                       relist(Relist::Connect, [this] { end_command(); });
                   }));
}

// The id is raised first, so callbacks set off by the two cancel calls are already stale.
// begin_command() would refuse while a command runs, so the slot is taken directly. Whatever the
// answer to quit, the window goes offline, and one command_finished is emitted for both the ended
// command and the disconnect.
void FtpCommands::disconnect_from_server()
{
    ++command_id_; // every running command ends here
    batch_.cancel();
    session_.cancel();
    running_ = true;
    session_.quit(this, guarded([this](const FtpResult&) {
                      go_offline();
                      end_command();
                  }));
}

// ---- listing ----

void FtpCommands::relist(Relist kind, std::function<void()> then)
{
    // Lists the folder, then asks for its path, and only then runs `then`, which has to end the
    // command. If the connection fails on the way, the command is ended here and `then` is not
    // called.
    session_.list(this, guarded([this, kind, then](const FtpResult& r) {
                      if (stop_on_failure(r)) return end_command();
                      // A refused listing leaves the pane as it is; only the first listing goes on.
                      if (!r.ok() && kind != Relist::Connect) return then();
                      if (kind == Relist::Connect) host_.clear_server_history();
                      // A refused first listing is shown as an empty pane, so the user is still
                      // connected and can change folders.
                      host_.show_server_listing(Make_FTP_FileList(r.ok() ? r.listing : QByteArray()));
                      session_.pwd(this, guarded([this, then](const FtpResult& p) {
                                       if (stop_on_failure(p)) return end_command();
                                       // A refused path query leaves the shown folder as it was
                                       // and does not fail the command.
                                       if (p.ok()) host_.set_server_folder(p.path);
                                       then();
                                   }));
                  }));
}

void FtpCommands::refresh()
{
    // The login test stands before begin_command(), so a call without a login does not take the
    // slot.
    if (!session_.logged_in() || !begin_command()) return;
    relist(Relist::Refresh, [this] { end_command(); });
}

void FtpCommands::change_folder(const QString& path)
{
    if (!session_.logged_in() || !begin_command()) return;
    session_.cwd(path, this, guarded([this](const FtpResult& r) {
                     if (stop_on_failure(r)) return end_command();
                     // A refused change lists the current folder again.
                     relist(Relist::After, [this] { end_command(); });
                 }));
}

void FtpCommands::folder_up()
{
    // The parent folder takes the same way as any other name, including the new listing
    // afterwards.
    change_folder(QStringLiteral(".."));
}

void FtpCommands::go_to_server_folder(const QString& entry)
{
    change_folder(entry);
}

// ---- server pane menu ----

void FtpCommands::new_folder()
{
    // Only looks at the slot, without taking it, because the name is asked first. begin_command()
    // tests again below, since another command may have started while the prompt was open.
    if (!session_.logged_in() || running_) return;
    const QString name = trim_blanks(host_.ask_name(QString()));
    if (name.isEmpty() || !begin_command()) return;
    // A refusal brings no message; the new listing shows whether the folder is there.
    session_.mkd(name, this, guarded([this](const FtpResult& r) {
                     if (stop_on_failure(r)) return end_command();
                     relist(Relist::After, [this] { end_command(); });
                 }));
}

void FtpCommands::remove_folder()
{
    const QString folder = host_.context_folder();
    // The blank test works on a trimmed copy; the entry itself stays untouched for the name below.
    if (!session_.logged_in() || running_ || trim_blanks(folder).isEmpty()) return;
    beep();
    const QString question = text(971, QStringLiteral("Verzeichnis")) + QStringLiteral(": ") + trim_blanks(folder) +
                             QLatin1Char(' ') + text(400, QStringLiteral("wirklich löschen ?"));
    if (PromptService::ask(host_.prompt_parent(), question, QStringLiteral("FTP")) != QMessageBox::Yes) return;
    if (!begin_command()) return;
    // The entry carries one character on each side that is not part of the name: "[docs]" has six
    // characters, and mid(1, 4) gives "docs". Blanks inside the two characters are kept.
    const QString name = folder.mid(1, folder.size() - 2);
    session_.rmd(name, this, guarded([this](const FtpResult& r) {
                     if (stop_on_failure(r)) return end_command();
                     // Code 550 is taken to mean that the folder is not empty. Nothing has changed
                     // then, so there is no new listing; other refusals fall through to it.
                     if (r.code == 550) {
                         PromptService::message(host_.prompt_parent(),
                                                text(980, QStringLiteral("Verzeichnis kann nicht gelöscht werden !")) + QStringLiteral("\r\n") +
                                                    text(981, QStringLiteral("Verzeichnis ist nicht leer !")),
                                                QStringLiteral("FTP"), QMessageBox::Critical);
                         return end_command();
                     }
                     relist(Relist::After, [this] { end_command(); });
                 }));
}

// The same steps serve both kinds. The name comes from context_name(), not from context_folder(),
// so no characters have to be cut off.
void FtpCommands::rename_folder()
{
    rename_file();
}

void FtpCommands::rename_file()
{
    if (!session_.logged_in() || running_) return;
    // Names are used as listed: leading or trailing blanks belong to them.
    const QString old_name = host_.context_name();
    if (trim_blanks(old_name).isEmpty()) return;
    // The prompt proposes the trimmed name, while the old name is sent untrimmed: " a.txt" is
    // proposed as "a.txt" but still found on the server. The new name never begins or ends with
    // blanks.
    const QString new_name = trim_blanks(host_.ask_name(trim_blanks(old_name)));
    if (new_name.isEmpty() || !begin_command()) return;
    session_.rename(old_name, new_name, this, guarded([this](const FtpResult& r) {
                        if (stop_on_failure(r)) return end_command();
                        // Only an invalid name is reported; another refusal shows by the old name
                        // in the new listing.
                        if (r.outcome == FtpOutcome::InvalidName)
                            PromptService::message(host_.prompt_parent(), text(978, QStringLiteral("Funktion abgebrochen!")), ftp_error_title(),
                                                   QMessageBox::Critical);
                        relist(Relist::After, [this] { end_command(); });
                    }));
}

void FtpCommands::delete_marked_files()
{
    if (!session_.logged_in() || running_) return;
    // Marked folders are passed over silently; the message below appears only if no file remains.
    QList<FtpMarkedRow> files;
    for (const FtpMarkedRow& row : host_.server_marked_rows())
        if (!row.folder) files.append(row);
    if (files.isEmpty()) {
        PromptService::message(host_.prompt_parent(), text(605, QStringLiteral("Funktion abgebrochen: keine Datei markiert.")),
                               QStringLiteral("FTP Server"), QMessageBox::Critical);
        return;
    }
    beep();
    if (PromptService::ask(host_.prompt_parent(), text(172, QStringLiteral("markierte Datei(en) löschen")) + QLatin1Char('?'),
                           QStringLiteral("FTP")) != QMessageBox::Yes)
        return;
    if (!begin_command()) return;
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [this, files, next](int i) {
        // With three files, steps 0 to 2 delete one each and step 3 lands here, where the marks go
        // before the new listing arrives.
        if (i >= files.size()) {
            host_.clear_server_marks();
            return relist(Relist::After, [this] { end_command(); });
        }
        // Refusals are not reported: the new listing shows what is left.
        session_.dele(files[i].name_cell, this, guarded([this, next, i](const FtpResult& r) {
                          if (stop_on_failure(r)) return end_command();
                          (*next)(i + 1);
                      }));
    };
    (*next)(0);
}

// ---- transfers ----

void FtpCommands::upload_marked()
{
    host_.set_transfer_buttons_enabled(false);
    if (!session_.logged_in() || running_) return host_.set_transfer_buttons_enabled(true);
    const QList<FtpMarkedRow> rows = host_.local_marked_rows();
    // An empty selection counts like a marked folder: either refuses the whole upload with the
    // same message.
    bool folder = rows.isEmpty();
    for (const FtpMarkedRow& r : rows) folder = folder || r.folder;
    if (folder) {
        PromptService::message(host_.prompt_parent(), text(598, QStringLiteral("Bitte erst eine Datei auswählen")),
                               QStringLiteral("FTP"), QMessageBox::Warning);
        return host_.set_transfer_buttons_enabled(true);
    }
    // The folder the user chose is taken as it is; a link below it would send files from elsewhere.
    const Result<QString> source = host_.local_target_folder();
    if (!source) {
        PromptService::message(host_.prompt_parent(),
                               ftp_refusal_text(text(964, QStringLiteral("Dateien zum FTP-Server übertragen")), source.error()),
                               ftp_error_title(), QMessageBox::Critical);
        return host_.set_transfer_buttons_enabled(true);
    }
    if (!begin_command()) return;
    // Regular files of the folder only: links, FIFOs, devices and names with control
    // characters are left out and named when the batch ends.
    QStringList names;
    for (const FtpMarkedRow& r : rows) names << r.name_cell;
    const ProjectFiles sorted = sort_project_files(*source, names);
    upload_skipped_ = sorted.skipped_note();
    QList<FtpUploadItem> items;
    QList<FtpMarkedRow> sent;
    const bool kvl = host_.kvl_option();
    // Items and rows are appended together, so both lists share one index. If a, a link and b are
    // marked, the batch holds a as 0 and b as 1, and the result for index 1 unmarks the row of b.
    for (const FtpMarkedRow& r : rows) {
        const QString& name = r.name_cell;
        if (!sorted.files.contains(name)) continue;
        items.append({listed_entry(*source, name), FTP_RemoteFileName(name, kvl), r.date_cell});
        sent.append(r);
    }
    // Rows, empty result lists and the command id have to be in place before start(), because the
    // handlers of the batch signals read them.
    upload_rows_ = sent;
    upload_failures_.clear();
    upload_broken_.clear();
    upload_command_ = command_id_;
    batch_.start(items);
}

// Takes one of three ways: a cancelled batch ends silently, a lost connection gives one message
// without a new listing, and a batch that ran through reports its problems and lists the folder
// again.
void FtpCommands::upload_finished()
{
    if (batch_.end() == FtpBatchUpload::End::Cancelled) return end_command();
    if (batch_.end() == FtpBatchUpload::End::ConnectionLost) {
        // One message names the file that broke off and the files not sent; then offline.
        QStringList lines = upload_broken_;
        const QList<FtpUploadItem>& items = batch_.items();
        // The results cover the files already dealt with, so the rest begins at their count: with
        // five items and three results, items 3 and 4 are named as not sent.
        for (qsizetype i = batch_.results().size(); i < items.size(); ++i)
            lines.append(Dateiname_aus_Pfad(items[i].local_path) + QStringLiteral(": nicht gesendet"));
        report_broken_uploads(lines);
        if (!session_.logged_in()) go_offline();
        host_.set_transfer_buttons_enabled(true);
        return end_command();
    }
    // Built from the dates of confirmed uploads only, and not after a lost connection.
    // FTP_SmartRefDateTime, which mark_by_date() compares with, keeps its value here.
    FTP_SmartNewRefDataTime = smart_new_reference(FTP_SmartRefDateTime, batch_.confirmed_dates());
    if (!upload_skipped_.isEmpty())
        PromptService::message(host_.prompt_parent(),
                               QDir::toNativeSeparators(host_.local_folder()) + QStringLiteral(":\r\n") + upload_skipped_,
                               QStringLiteral("FTP"), QMessageBox::Warning);
    // A batch can run to its end and still hold broken files, so they are reported here too, apart
    // from the refused ones.
    report_broken_uploads(upload_broken_);
    if (!upload_failures_.isEmpty())
        PromptService::message(host_.prompt_parent(),
                               text(601, QStringLiteral("Dateiübertragung nicht zugelassen oder 8 zu 3 Konventionsfehler !")) +
                                   QStringLiteral("\r\n\r\n") + upload_failures_.join(QStringLiteral("\r\n")),
                               ftp_error_title(), QMessageBox::Critical);
    // The buttons come back only after the listing, so no transfer starts while the pane is being
    // refreshed.
    relist(Relist::After, [this] {
        host_.set_transfer_buttons_enabled(true);
        end_command();
    });
}

void FtpCommands::report_broken_uploads(const QStringList& lines)
{
    // An empty list gives no message, so callers need not test it.
    if (lines.isEmpty()) return;
    PromptService::message(host_.prompt_parent(),
                           QStringLiteral("Dateiübertragung fehlgeschlagen ! Auf dem FTP-Server ist die Datei unvollständig "
                                          "oder fehlt:") +
                               QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n")),
                           ftp_error_title(), QMessageBox::Critical);
}

void FtpCommands::download_marked()
{
    host_.set_transfer_buttons_enabled(false);
    if (!session_.logged_in() || running_) return host_.set_transfer_buttons_enabled(true);
    const QList<FtpMarkedRow> rows = host_.server_marked_rows();
    // As for an upload, nothing marked is treated like a marked folder and refuses the whole
    // command.
    bool folder = rows.isEmpty();
    for (const FtpMarkedRow& r : rows) folder = folder || r.folder;
    if (folder) {
        PromptService::message(host_.prompt_parent(), text(598, QStringLiteral("Bitte erst eine Datei auswählen")),
                               QStringLiteral("FTP"), QMessageBox::Warning);
        return host_.set_transfer_buttons_enabled(true);
    }
    // The folder the user chose is taken as it is; a link below it would take the files elsewhere.
    const Result<QString> target = host_.local_target_folder();
    if (!target) {
        PromptService::message(host_.prompt_parent(),
                               ftp_refusal_text(text(965, QStringLiteral("Dateien vom FTP-Server holen")), target.error()),
                               ftp_error_title(), QMessageBox::Critical);
        return host_.set_transfer_buttons_enabled(true);
    }
    if (!begin_command()) return;
    // Starts at the first row with no failures; the chain carries its state in the arguments and
    // not in members.
    download_next(*target, rows, 0, {});
}

// Fetches one file and calls itself with the next index from the answer, so the files come one
// after another. An index past the last row means the end: the local pane is refilled first, then
// the collected failures appear in one message.
void FtpCommands::download_next(const QString& folder, QList<FtpMarkedRow> rows, int index, QStringList failures)
{
    if (index >= rows.size()) {
        host_.refill_local_pane();
        if (!failures.isEmpty())
            PromptService::message(host_.prompt_parent(), failures.join(QStringLiteral("\r\n")), ftp_error_title(),
                                   QMessageBox::Critical);
        host_.set_transfer_buttons_enabled(true);
        return end_command();
    }
    const FtpMarkedRow row = rows[index];
    const QString name = row.name_cell;
    // The size comes from the text of the listing; a negative value is raised to 0.
    const qint64 size = qMax<qint64>(0, qint64(Val(row.size_cell)));
    const QString prefix = host_.kvl_option() ? ftp_download_prefix(FTP_File_Pattern) : QString();
    const QString path = ftp_download_path(folder, prefix, name);
    // The lambda is mutable because it adds to its own copy of the failures, which it then hands
    // to the next call.
    Step after = guarded([this, folder, rows, index, failures, row, name](const FtpResult& r) mutable {
        // The mark goes whatever the result, unlike an upload, where a failed file stays marked.
        host_.unmark_server_row(row.row);
        if (!r.ok()) {
            // Tested before stop_on_failure(), which would show its own message for the same event
            // and not name the files left over.
            if (broke_off(r)) {
                // Nothing of the file is written; the files after it are not fetched.
                QStringList lines{name + QStringLiteral(": ") + broken_reason(r)};
                // If the file at index 1 of 4 breaks off, rows 2 and 3 are listed as not fetched.
                for (int i = index + 1; i < rows.size(); ++i) lines.append(rows[i].name_cell + QStringLiteral(": nicht geholt"));
                PromptService::message(host_.prompt_parent(),
                                       QStringLiteral("Dateiübertragung fehlgeschlagen !") + QStringLiteral("\r\n\r\n") +
                                           lines.join(QStringLiteral("\r\n")),
                                       ftp_error_title(), QMessageBox::Critical);
                if (!session_.logged_in()) go_offline();
                host_.refill_local_pane();
                host_.set_transfer_buttons_enabled(true);
                return end_command();
            }
            // Since broken transfers are handled above, only a cancelled, busy or unconnected
            // session stops the chain here; a refused file is noted below and the next one
            // follows.
            if (stop_on_failure(r)) {
                host_.refill_local_pane();
                return end_command();
            }
            failures.append(name + QStringLiteral(": ") + failure_reason(r));
        }
        download_next(folder, rows, index + 1, failures);
    });
    // No usable local path: nothing is requested from the server. The same step runs with a
    // made-up result, so the file is unmarked, listed among the failures and the chain goes on.
    if (path.isEmpty()) {
        FtpResult refused;
        refused.outcome = FtpOutcome::InvalidName;
        refused.detail = text(978, QStringLiteral("Funktion abgebrochen!"));
        return after(refused);
    }
    session_.FTP_RETR_File(name, size, path, this, after);
}

// ---- smart marker ----

void FtpCommands::mark_by_date()
{
    // Old marks are removed first, so the marks afterwards are exactly the rows found. Only the
    // local pane is involved, so no command slot is needed.
    host_.unmark_local_pane();
    const QList<int> rows = smart_marked_rows(host_.local_date_cells(), FTP_SmartRefDateTime);
    // The result counts the date cells from 0 and the pane counts its rows from 1, so cell 0 is
    // row 1.
    for (const int i : rows) host_.mark_local_row(i + 1);
    if (!rows.isEmpty()) return host_.scroll_local_to(rows.last() + 1);
    PromptService::message(host_.prompt_parent(),
                           text(982, QStringLiteral("Smart-Marker hat keine Datei(en) zum Markieren gefunden !!")) +
                               QStringLiteral("\r\n\r\n") +
                               text(983, QStringLiteral("(Vergleichsreferenz= Datei- Datum/Uhrzeit)")),
                           QStringLiteral("Smart-Marker"), QMessageBox::Information);
}

void FtpCommands::edit_smart_reference()
{
    // The dialog starts with the present reference, which changes only if the dialog is accepted.
    FTP_SmartMarkerForm dialog(FTP_SmartRefDateTime, host_.prompt_parent());
    if (dialog.exec() != QDialog::Accepted) return;
    FTP_SmartRefDateTime = dialog.reference();
    host_.set_smart_marker_enabled(true);
}

QString FtpCommands::smart_marker_tooltip() const
{
    return QStringLiteral("Ref= ") + trim_blanks(FTP_SmartRefDateTime);
}

// A reference of blanks counts as none, so the marker starts disabled until edit_smart_reference()
// has been accepted.
bool FtpCommands::smart_marker_enabled_at_load() const
{
    return !trim_blanks(FTP_SmartRefDateTime).isEmpty();
}

} // namespace kvl

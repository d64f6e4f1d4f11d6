#include "transfer/link_transfer.h"

#include <QDir>
#include <QFile>

#include "common/language.h"
#include "common/project_files.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "platform/sound.h"
#include "studio/link/device_link.h"
#include "transfer/maintenance_lines.h"
#include "transfer/transfer_files.h"

namespace kvl {

LinkTransfer::LinkTransfer(DeviceLink& link, const TransferSystemMembers& members, const QString& project_folder,
                           const QStringList& transfer_files, QObject* parent)
    : MaintenanceSteps(parent), exchange_(link), members_(members), project_folder_(project_folder),
      files_(transfer_files)
{
    file_label_ = text(314, QStringLiteral("(Dateiname)"));
    connect(&exchange_, &LinkExchange::answer_arrived, this, &LinkTransfer::on_answer);
}

QString LinkTransfer::dev() const
{
    return QString::number(members_.TransferSYS_Dev_Nr);
}

QString LinkTransfer::dev_name_label() const
{
    return QLatin1Char('[') + dev() + QStringLiteral("] ") + trim_blanks(members_.TransferSYS_DevName);
}

void LinkTransfer::set_status(const QString& t)
{
    status_ = t;
}

void LinkTransfer::Kabel_ok()
{
    // A new check must not disturb a running transfer.
    if (transfer_running())
        return;
    set_step(1);
    timer_start();
    exchange_.link().clear_Empfang_Antwort();
    panel_visible_ = false;
    files_bar_ = {};
    bytes_bar_ = {};
    file_label_.clear();
    Q_EMIT changed();
}

void LinkTransfer::TransferStarten()
{
    if (transfer_running() || !panel_visible_ || !start_enabled_)
        return;
    set_step(kTransfer);
    timer_start();
    start_enabled_ = false;
    check_enabled_ = false;
    files_bar_ = {0, files_.size()};
    file_index_ = 0;
    sent_files_ = 0;
    skipped_ = {};
    next_file();
    Q_EMIT changed();
}

void LinkTransfer::Abbrechen()
{
    exchange_.withdraw();
    file_.close();
    wait_ = Wait::Nothing;
    start_enabled_ = true;
    check_enabled_ = true;
    set_step(kIdle);
    timer_stop();
    Q_EMIT changed();
}

void LinkTransfer::restart_controller()
{
    exchange_.post(reboot_line(dev()));
    status_.clear();
    files_bar_.value = 0;
    panel_visible_ = false;
    start_enabled_ = true;
    Q_EMIT changed();
}

void LinkTransfer::send_hallo()
{
    exchange_.send(hallo_line());
    set_status(text(108, QStringLiteral("Verbindungsaufbau in Funktion")));
}

bool LinkTransfer::hallo_passed() const
{
    return !exchange_.line_waiting() && hallo_answer_ok(exchange_.answer());
}

void LinkTransfer::run_step()
{
    DeviceLink& link = exchange_.link();
    switch (step()) {
    case 1:
        if (link.is_open()) {
            send_hallo();
            set_step(2);
        } else {
            set_step(kCheckWaitLink);
            Q_EMIT connection_dialog_needed();
        }
        break;
    case kCheckWaitLink:
        if (link.is_open()) {
            set_status(text(108, QStringLiteral("Verbindungsaufbau in Funktion")));
            exchange_.send(hallo_line());
            set_step(2);
        }
        break;
    case 2:
    case 20:
    case 4:
    case 40: set_step(hallo_check_next(step(), hallo_passed())); break;
    case 3:
        send_hallo();
        set_step(4);
        break;
    case kCheckFailed:
        set_status(text(304, QStringLiteral("Keine Verbindung möglich !!")));
        timer_stop();
        beep();
        set_step(kIdle);
        break;
    case kCheckPassed:
        panel_visible_ = true;
        start_enabled_ = true; // also after a finished transfer: the user may transfer again
        set_status(text(307, QStringLiteral("Verbindung vorhanden !!")));
        timer_stop();
        beep();
        set_step(kIdle);
        Q_EMIT changed();
        Q_EMIT check_passed();
        return;
    case kTransfer:
        // The transfer reacts to answers; ticks only limit the wait for one.
        if (wait_ != Wait::Nothing && ++wait_ticks_ >= kAnswerTicks) {
            set_status(text(304, QStringLiteral("Keine Verbindung möglich !!")));
            fail();
        }
        return;
    default: return;
    }
    Q_EMIT changed();
}

void LinkTransfer::await_answer(const QByteArray& line)
{
    wait_ticks_ = 0;
    exchange_.send(line);
}

void LinkTransfer::next_file()
{
    while (file_index_ < files_.size()) {
        const QString& name = files_[file_index_];
        files_bar_.value = file_index_;
        file_label_ = trim_blanks(name);
        if (!is_transfer_file(name)) {
            Q_EMIT changed(); // skipped, but shown and counted
            ++file_index_;
            continue;
        }
        // The file is opened and its first block read before its FTP_DEL, so an unreadable file
        // leaves the controller's copy alone. Only a regular file of the project goes, and no name
        // that would break the line: a link, a FIFO, a device or a name with a control character
        // is left out and named at the end.
        const QString listed = trim_blanks(name);
        file_.close();
        ProjectFileKind kind = ProjectFileKind::Regular;
        if (const Result<void> opened = open_project_file(file_, project_folder_, listed, &kind); !opened) {
            if (kind == ProjectFileKind::Regular || kind == ProjectFileKind::Missing) {
                fail(opened.error());
                return;
            }
            skipped_.skip(listed, kind);
            Q_EMIT changed();
            ++file_index_;
            continue;
        }
        file_path_ = path_join(project_folder_, listed);
        // Refused past the bound of its kind, before anything of it goes.
        if (const Result<void> fits = check_file_size(file_, file_path_, project_file_bound(listed)); !fits) {
            file_.close();
            fail(fits.error());
            return;
        }
        length_ = file_.size();
        position_ = 0;
        if (!read_block())
            return;
        target_ = members_.TransferSYS_LW_Path + target_file_name(members_.TransferSYS_Dev_Nr, name);
        wait_ = Wait::DelAnswer;
        await_answer(ftp_del_line(dev(), target_));
        Q_EMIT changed();
        return;
    }
    finish();
}

bool LinkTransfer::read_block()
{
    // The length the file had when it was opened, no more and no less: a file that changes
    // while it is sent is refused. After the last block one byte more shows one that grew.
    bool failed = false;
    const qint64 want = qMin<qint64>(kTransferBlockSize, length_ - position_);
    block_ = read_bounded(file_, want > 0 ? want : 1, &failed);
    QString why;
    if (failed)
        why = file_.errorString();
    else if (block_.size() < want)
        why = QStringLiteral("die Datei wurde beim Senden kürzer");
    else if (want <= 0 && !block_.isEmpty())
        why = QStringLiteral("die Datei wurde beim Senden länger");
    if (!why.isEmpty()) {
        file_.close();
        fail(QDir::toNativeSeparators(file_path_) + QStringLiteral(": nicht lesbar (%1)").arg(why));
        return false;
    }
    return true;
}

void LinkTransfer::send_block()
{
    bytes_bar_.value = position_ + block_.size();
    wait_ = Wait::AppendAnswer;
    await_answer(ftp_append_line(dev(), target_, block_));
    Q_EMIT changed();
}

void LinkTransfer::on_answer(const QString& answer)
{
    if (!transfer_running() || wait_ == Wait::Nothing || exchange_.line_waiting())
        return;
    const BlockAnswer a = block_answer(answer);
    if (a == BlockAnswer::None)
        return;
    if (wait_ == Wait::DelAnswer) {
        // Done or failed, the file goes on.
        bytes_bar_ = {0, length_};
    } else {
        if (a == BlockAnswer::Failed) {
            fail();
            return;
        }
        position_ += block_.size();
        if (!read_block())
            return;
    }
    if (!block_.isEmpty()) {
        send_block();
        return;
    }
    file_.close();
    wait_ = Wait::Nothing;
    ++sent_files_;
    ++file_index_;
    next_file();
}

void LinkTransfer::finish()
{
    wait_ = Wait::Nothing;
    beep();
    files_bar_.value = files_bar_.maximum;
    bytes_bar_ = {};
    set_step(kIdle);
    file_label_.clear();
    timer_stop();
    check_enabled_ = true;
    Q_EMIT changed();
    if (sent_files_ == 0) {
        // Nothing went (a list without files of the system, or every file left out): no success,
        // and no restart for files the controller never got.
        start_enabled_ = true;
        Q_EMIT notice(nothing_sent_text(skipped_), QString(), NoticeIcon::Exclamation);
        Q_EMIT transfer_failed();
        return;
    }
    Q_EMIT notice(transfer_done_text(skipped_), QString(), NoticeIcon::Exclamation);
    Q_EMIT transfer_succeeded();
}

void LinkTransfer::fail(const QString& reason)
{
    wait_ = Wait::Nothing;
    exchange_.withdraw();
    file_.close();
    start_enabled_ = true;
    check_enabled_ = true;
    set_step(kIdle);
    timer_stop();
    beep();
    Q_EMIT changed();
    QString failed = text(318, QStringLiteral("Transfer fehlerhaft abgebrochen !"));
    if (!reason.isEmpty())
        failed += QStringLiteral("\r\n\r\n") + reason;
    if (skipped_.any_skipped())
        failed += QStringLiteral("\r\n\r\n") + skipped_.skipped_note();
    Q_EMIT notice(failed, QString(), NoticeIcon::Critical);
    Q_EMIT transfer_failed();
}

} // namespace kvl

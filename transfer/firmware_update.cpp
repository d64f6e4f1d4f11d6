/*
 * Checks a controller and replaces its firmware with the file that an information file names. The
 * check walks numbered steps on timer ticks until the controller's ID matches and its version is
 * older, which enables the upload. The upload sends a delete line and then appends the firmware
 * block by block, driven by arriving answers. The step number is shared by both: from kUpdate on,
 * an update is running, and file choice and new checks are locked out. Check and update address
 * the number stored in active_dev_ when the check began, whatever the box shows later.
 */
#include "transfer/firmware_update.h"

#include "common/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/link/device_link.h"
#include "transfer/maintenance_lines.h"
#include "transfer/transfer_files.h"

namespace kvl {

namespace {

const QString kSection = QStringLiteral("INFOS");
const QString kFolderSection = QStringLiteral("PROG_SUB_PATH");
const QString kFolderKey = QStringLiteral("FWQ");

// The leading number of a version part and what follows it.
std::pair<quint64, QString> version_part(const QString& part)
{
    qsizetype i = 0;
    quint64 v = 0;
    // The bound keeps v from overflowing: a digit is added only while v is below 10^12, so v stays
    // below 10^13. Digits beyond that remain in the text part. "12b" gives 12 and "b"; an empty
    // part gives 0 and an empty text.
    while (i < part.size() && part[i].isDigit() && v < 1000000000000ULL) {
        v = v * 10 + quint64(part[i].digitValue());
        ++i;
    }
    return {v, part.mid(i)};
}

} // namespace

// Fills info on every return path, so the caller can name the missing file in its message. After
// Refused only KENNUNG is set and the other fields are empty.
FwqCheck FWQ_lesen(const QString& info_path, FWQ_Info* info)
{
    FWQ_Info r;
    auto key = [&](const char* k) { return trim_blanks(INI_lesen(info_path, kSection, QLatin1String(k))); };
    r.KENNUNG = key("KENNUNG");
    if (r.KENNUNG != kFwqKennung) {
        *info = r;
        return FwqCheck::Refused;
    }
    r.TARGET_DEV_ID = key("TARGET_DEV_ID");
    r.VERSION = key("VERSION");
    r.FILE_NAME = key("FILE_NAME");
    r.DEST_NAME = key("DEST_NAME");
    r.DESCRIPTION = key("DESCRIPTION");
    const QString folder = QFileInfo(info_path).absolutePath();
    // A provisional path, so that info holds one even when the lookup below fails.
    r.firmware_path = path_join(folder, r.FILE_NAME);
    *info = r;
    // The firmware lies beside the information file: a bare name only.
    if (r.FILE_NAME.isEmpty() || r.FILE_NAME.contains(QLatin1Char('/')) || r.FILE_NAME.contains(QLatin1Char('\\')) ||
        r.FILE_NAME == QLatin1String(".") || r.FILE_NAME == QLatin1String(".."))
        return FwqCheck::FirmwareMissing;
    // The lookup ignores case, so the name on disk may differ in case from FILE_NAME; the found
    // path then replaces the provisional one.
    const QString found = find_file_nocase(folder, r.FILE_NAME);
    if (found.isEmpty())
        return FwqCheck::FirmwareMissing;
    info->firmware_path = found;
    // An empty firmware file would leave the controller without firmware.
    if (QFileInfo(found).size() == 0)
        return FwqCheck::FirmwareMissing;
    return FwqCheck::Ok;
}

// Takes the text between the first "=" and the next blank: "[7] Version=KV12 S1.10 x" gives
// "KV12". Without "=" the field starts at the beginning of the answer.
std::optional<QString> Device_ID_pruefen(const QString& answer)
{
    const qsizetype eq = answer.indexOf(QLatin1Char('='));
    const qsizetype start = eq < 0 ? 0 : eq + 1;
    const qsizetype blank = answer.indexOf(QLatin1Char(' '), start);
    if (blank < 0)
        return std::nullopt;
    return trim_blanks(answer.mid(start, blank - start));
}

std::optional<QString> Device_VER_pruefen(const QString& answer)
{
    const qsizetype eq = answer.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    // Searching from the "=" skips any " S" in front of it. In "[7] Version=KV12 S1.10 x" the
    // field starts two characters after the match, behind the blank and the S, and gives "1.10".
    const qsizetype s = answer.indexOf(QStringLiteral(" S"), eq);
    if (s < 0)
        return std::nullopt;
    const qsizetype start = s + 2;
    const qsizetype blank = answer.indexOf(QLatin1Char(' '), start);
    if (blank < 0)
        return std::nullopt;
    return trim_blanks(answer.mid(start, blank - start));
}

// The first differing part decides. A missing part counts as 0 with no text, so "1.2" equals
// "1.2.0". The text behind a number matters only when the numbers are equal, and its case counts:
// "1.2a" is above "1.2".
int compare_versions(const QString& a, const QString& b)
{
    const QStringList pa = trim_blanks(a).split(QLatin1Char('.'));
    const QStringList pb = trim_blanks(b).split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const auto [na, ra] = version_part(i < pa.size() ? pa[i] : QString());
        const auto [nb, rb] = version_part(i < pb.size() ? pb[i] : QString());
        if (na != nb)
            return na < nb ? -1 : 1;
        if (const int c = QString::compare(ra, rb); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

QString read_fwq_folder(const QString& ini_file, const QString& app_path)
{
    return app_path_expand(trim_blanks(INI_lesen(ini_file, kFolderSection, kFolderKey)), app_path);
}

WriteResult write_fwq_folder(const QString& ini_file, const QString& app_path, const QString& folder)
{
    return ini_write(ini_file, kFolderSection, kFolderKey, trim_blanks(app_path_collapse(folder, app_path)));
}

QStringList fwq_files(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    return list_files_nocase(folder, QStringLiteral("*.FWQ"));
}

// Drops every character but 0 to 9 before the range test: "12a3" becomes "123" and "40000" becomes
// "32000". Leading zeros stay, as the digits are returned as typed.
QString device_number_filtered(const QString& typed)
{
    QString digits;
    for (QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (Val(digits) > 32000)
        return QStringLiteral("32000");
    return digits;
}

QString transfer_size_label(qint64 length)
{
    return text(130, QStringLiteral("Transferdatei=")) + QStringLiteral("  ") + QString::number(length) +
           QLatin1Char(' ') + text(131, QStringLiteral("Byte groß !!"));
}

QString block_progress_label(qint64 position, qint64 length)
{
    return text(132, QStringLiteral("Datenblock")) + QStringLiteral("  ") + QString::number(position) +
           QLatin1Char(' ') + text(133, QStringLiteral("von")) + QStringLiteral("  ") + QString::number(length) +
           QLatin1Char(' ') + text(134, QStringLiteral("übertragen")) + QStringLiteral("  ") +
           QString::number(block_percent(position, length)) + QLatin1Char('%');
}

// --- the window's model ---

FirmwareUpdate::FirmwareUpdate(DeviceLink& link, const QString& folder, QObject* parent)
    : MaintenanceSteps(parent), exchange_(link), folder_(folder)
{
    close_caption_ = text(100, QStringLiteral("Schließen"));
    // Answers reach on_answer as they arrive, but it ignores them outside an update; the check
    // steps read the exchange's stored answer on their ticks instead.
    connect(&exchange_, &LinkExchange::answer_arrived, this, &FirmwareUpdate::on_answer);
}

void FirmwareUpdate::set_folder(const QString& folder)
{
    folder_ = folder;
    Q_EMIT changed();
}

void FirmwareUpdate::firmware_missing_notice()
{
    Q_EMIT notice(text(102, QStringLiteral("Update-Datei:")) + QStringLiteral("   ") + info_.FILE_NAME +
                      QStringLiteral("   ") + text(103, QStringLiteral("fehlt oder ist fehlerhaft!")),
                  QString(), NoticeIcon::Critical);
}

// Locked during an update because info_ supplies the target name for each block sent. A failed
// choice still overwrites info_, and the missing-file message takes its file name from there.
void FirmwareUpdate::choose_info_file(const QString& name)
{
    if (update_running())
        return;
    // A new information file needs a new check.
    upload_enabled_ = false;
    const FwqCheck r = FWQ_lesen(path_join(folder_, name), &info_);
    if (r != FwqCheck::Ok) {
        info_label_.clear();
        checking_enabled_ = false;
        // The disabled state is complete and announced before the notice, so whoever handles the
        // notice already finds checking off.
        Q_EMIT changed();
        if (r == FwqCheck::Refused)
            Q_EMIT notice(text(101, QStringLiteral("Update-Infodatei fehlerhaft!")), QString(), NoticeIcon::Critical);
        else
            firmware_missing_notice();
        return;
    }
    info_label_ = text(104, QStringLiteral("Version =")) + QLatin1Char(' ') + info_.VERSION + QLatin1Char('\n') +
                  info_.FILE_NAME + QLatin1Char('\n') + QLatin1Char('\n') + info_.DESCRIPTION + QLatin1Char('\n');
    checking_enabled_ = true;
    Q_EMIT changed();
}

// Setting the same text again keeps a passed check valid. During an update only the box text
// changes, since the lines sent use active_dev_.
void FirmwareUpdate::set_device_number(const QString& text)
{
    if (text == dev_)
        return;
    dev_ = text;
    if (upload_enabled_ && !update_running()) {
        upload_enabled_ = false;
        Q_EMIT changed();
    }
}

void FirmwareUpdate::set_label(const QString& t, LabelColor c)
{
    label_ = t;
    color_ = c;
}

void FirmwareUpdate::Device_Checking()
{
    if (update_running() || !checking_enabled_)
        return;
    // Fixes the number for this check and the update after it; later edits of the box do not
    // redirect lines to another controller.
    active_dev_ = trim_blanks(dev_);
    set_step(1);
    timer_start();
}

void FirmwareUpdate::Upload_Start()
{
    if (update_running() || !upload_enabled_)
        return;
    // The step must be kUpdate before begin_update sends its first line, because on_answer drops
    // answers while no update is running. If the firmware cannot be read, begin_update itself
    // returns to idle and stops the timer.
    set_step(kUpdate);
    timer_start();
    begin_update();
}

// Ends through fail with the cancelled flag, which leaves out the retry notice and keeps the
// upload disabled.
void FirmwareUpdate::cancel_update()
{
    if (!update_running())
        return;
    transfer_active_ = 0;
    fail(true);
}

// Unlike fail, this ends things silently: no beep, notice or changed signal goes out.
void FirmwareUpdate::close()
{
    exchange_.withdraw();
    wait_ = Wait::Nothing;
    transfer_active_ = 0;
    set_step(kIdle);
    timer_stop();
}

void FirmwareUpdate::restart_controller()
{
    // Addresses the controller that was checked and updated, not the number now in the box.
    exchange_.post(reboot_firmware_line(active_dev_));
    label_.clear();
    Q_EMIT changed();
}

void FirmwareUpdate::send_hallo()
{
    exchange_.send(hallo_line());
}

// The answer is tested only when no line is waiting in the exchange, and it must fit the number
// being checked.
bool FirmwareUpdate::hallo_passed() const
{
    return !exchange_.line_waiting() && firmware_hallo_ok(exchange_.answer(), active_dev_);
}

bool FirmwareUpdate::version_answer() const
{
    return !exchange_.line_waiting() && contains_after_first(exchange_.answer(), QStringLiteral("Version"));
}

// Performs one step per timer tick. Cases that break reach the changed signal at the end; those
// that return have either signalled it themselves or altered nothing to show.
void FirmwareUpdate::run_step()
{
    DeviceLink& link = exchange_.link();
    switch (step()) {
    case 1:
        upload_enabled_ = false;
        set_step(2);
        if (link.is_open()) {
            send_hallo();
            set_label(text(107, QStringLiteral("Verbindung prüfen")), LabelColor::Green);
        } else {
            Q_EMIT changed();
            Q_EMIT connection_dialog_needed();
        }
        break;
    // While the link is closed this step repeats on each tick without a limit, which leaves time
    // for the connection dialog asked for in step 1. Once the link is open, HALLO goes out and
    // step 3 tests the answer.
    case 2:
        if (link.is_open()) {
            set_label(text(108, QStringLiteral("Verbindungsaufbau in Funktion")), LabelColor::Green);
            send_hallo();
            upload_enabled_ = false;
            set_step(3);
        }
        break;
    // A failed test is not final: step 5 sends HALLO again, and steps 6 and 7 each test the answer
    // before step 8 gives up.
    case 3: set_step(hallo_passed() ? 9 : 5); break;
    case 5:
        send_hallo();
        set_label(text(108, QStringLiteral("Verbindungsaufbau in Funktion")), LabelColor::Green);
        set_step(6);
        break;
    case 6: set_step(hallo_passed() ? 9 : 7); break;
    case 7: set_step(hallo_passed() ? 9 : 8); break;
    case 8: {
        beep();
        set_label(text(109, QStringLiteral("Keine -direkte- System-Verbindung vorhanden !!")) + QLatin1Char('\n') +
                      text(110, QStringLiteral("Direkte Verbindung über RS-232 oder IP herstellen.")),
                  LabelColor::Red);
        // Timer and step are reset before the notice, so no further tick can run this step again
        // while the notice is being handled.
        timer_stop();
        set_step(kIdle);
        Q_EMIT changed();
        const QString nl = QStringLiteral("\n");
        Q_EMIT notice(text(111, QStringLiteral("Unter einer direkten System-Verbindung versteht man:")) + nl + nl +
                          QStringLiteral("   ") +
                          text(112, QStringLiteral("1) RS-232 Kabelverbindung vom PC direkt zur Systemschnittstelle "
                                                   "des Geräts.")) +
                          nl + nl + QStringLiteral("     ") + text(113, QStringLiteral("oder")) + nl + nl +
                          QStringLiteral("   ") +
                          text(114, QStringLiteral("2) Verbindung per Netzwerk mit Angabe der geräteeigenen "
                                                   "IP-Adresse.")) +
                          nl,
                      text(115, QStringLiteral("Hinweis zum Firmware-Updating")), NoticeIcon::Exclamation);
        return;
    }
    case 9:
        set_label(text(116, QStringLiteral("Direkte System-Verbindung vorhanden !!")), LabelColor::Red);
        set_step(10);
        break;
    case 10:
        set_label(text(117, QStringLiteral("Kavelo System prüfen")), LabelColor::Green);
        exchange_.send(get_version_line(active_dev_));
        set_step(11);
        break;
    case 11:
    case 12:
    case 13:
    // Tests for the version answer on up to four ticks, steps 11 to 14. A miss in step 14 leads to
    // 15, which aborts the check; a hit at any of them jumps to 20.
    case 14: set_step(version_answer() ? 20 : step() + 1); break;
    case 15:
        set_label(text(118, QStringLiteral("Keine Versionsprüfung möglich; Updateprozess abgebrochen !!")),
                  LabelColor::Red);
        timer_stop();
        beep();
        set_step(kIdle);
        break;
    case 20:
        set_label(text(119, QStringLiteral("Kavelo Geräte-ID prüfen")), LabelColor::Green);
        set_step(21);
        break;
    case 21: {
        // Reads the answer already received for GET VERSION; no new line is sent for the ID, nor
        // for the version in step 31.
        const std::optional<QString> id = Device_ID_pruefen(exchange_.answer());
        if (!id) {
            fail(false);
            return;
        }
        // The comparison is exact, including case, so an information file for another device ends
        // the check in step 22 before any upload is possible.
        if (*id != info_.TARGET_DEV_ID) {
            set_label(text(121, QStringLiteral("Geräte-ID nicht korrekt; gewählte Updatedatei ist nicht für dieses "
                                               "Gerät !!")),
                      LabelColor::Red);
            set_step(22);
        } else {
            set_label(text(120, QStringLiteral("Geräte-ID korrekt !!")), LabelColor::Red);
            set_step(30);
        }
        break;
    }
    case 22:
        timer_stop();
        beep();
        set_step(kIdle);
        break;
    case 30:
        set_label(text(122, QStringLiteral("Kavelo Firmware-Version prüfen")), LabelColor::Green);
        set_step(31);
        break;
    case 31: {
        const std::optional<QString> version = Device_VER_pruefen(exchange_.answer());
        if (!version) {
            fail(false);
            return;
        }
        // Only a strictly newer file passes. File "1.10" against controller "1.9" gives 1 and
        // leads to kCheckPassed; "1.9" against "1.9" gives 0 and ends in step 32.
        if (compare_versions(info_.VERSION, *version) > 0) {
            set_label(text(123, QStringLiteral("Firmware-Version kleiner als Updatedatei")) + QStringLiteral(" ==> ") +
                          text(124, QStringLiteral("Update kann jetzt durchgeführt werden !!")),
                      LabelColor::Blue);
            beep();
            set_step(kCheckPassed);
            break;
        }
        const QString t =
            text(125, QStringLiteral("Firmware-Version größer/gleich Updatedatei;  Updateprozess nicht erforderlich !!"));
        set_label(t, LabelColor::Red);
        // Step 32 is set before the notice, so a tick during its handling just stops the timer
        // instead of raising the notice a second time.
        set_step(32);
        Q_EMIT changed();
        Q_EMIT focus_close();
        Q_EMIT notice(t, text(126, QStringLiteral("Update-Analyse")), NoticeIcon::Critical);
        return;
    }
    case 32:
        timer_stop();
        set_step(kIdle);
        break;
    case kCheckPassed:
        timer_stop();
        upload_enabled_ = true;
        set_step(kIdle);
        Q_EMIT changed();
        Q_EMIT update_ready();
        return;
    // The count starts anew with each line sent, so the tenth tick without a usable answer to that
    // line ends the update.
    case kUpdate:
        // The update reacts to answers; ticks only limit the wait for one. A silent block is
        // not sent again: it may have been written.
        if (wait_ != Wait::Nothing && transfer_active_ != 0 && ++wait_ticks_ >= kAnswerTicks) {
            set_label(text(109, QStringLiteral("Keine -direkte- System-Verbindung vorhanden !!")), LabelColor::Red);
            fail(false);
        }
        return;
    default: return;
    }
    Q_EMIT changed();
}

void FirmwareUpdate::await_answer(const QByteArray& line)
{
    wait_ticks_ = 0;
    exchange_.send(line);
}

void FirmwareUpdate::begin_update()
{
    // The firmware is read before anything is sent: an unreadable or empty file leaves the
    // controller's firmware alone.
    // A regular file only (a FIFO would wait, a device never end), no larger than a firmware.
    constexpr qint64 kMaxFirmwareBytes = 256 * 1024 * 1024;
    const Result<QByteArray> read = read_regular_file(info_.firmware_path, kMaxFirmwareBytes);
    // A failed read becomes empty data, so one test covers unreadable, oversized and empty files.
    data_ = read.value_or(QByteArray());
    if (data_.isEmpty()) {
        upload_enabled_ = false;
        set_step(kIdle);
        timer_stop();
        Q_EMIT changed();
        firmware_missing_notice();
        return;
    }
    position_ = 0;
    tries_ = 0;
    transfer_active_ = 1;
    upload_enabled_ = false;
    // Checking stays off after the update, however it ends, until choose_info_file accepts an
    // information file again.
    checking_enabled_ = false;
    close_caption_ = text(127, QStringLiteral("Abbrechen  (nur bei Stillstand)"));
    set_label(text(128, QStringLiteral("Transfer wird gestartet !!")), LabelColor::Red);
    // Set before the line is sent, since on_answer discards whatever arrives while wait_ is
    // Nothing.
    wait_ = Wait::DelAnswer;
    await_answer(ftp_del_line(active_dev_, info_.DEST_NAME));
    Q_EMIT changed();
}

// Cuts the block at position_, which moves only when a block is accepted, so calling this again
// after a refusal sends the same bytes. The last block may be shorter, and the label already
// counts the block being sent.
void FirmwareUpdate::send_block()
{
    // Each block is cut when it is sent: a firmware of the largest size costs no list of blocks.
    const QByteArray block = data_.mid(qsizetype(position_), kTransferBlockSize);
    set_label(block_progress_label(position_ + block.size(), data_.size()), color_);
    wait_ = Wait::AppendAnswer;
    await_answer(ftp_append_line(active_dev_, info_.DEST_NAME, block));
    Q_EMIT changed();
}

void FirmwareUpdate::on_answer(const QString& answer)
{
    // Drops answers that belong to no awaited line: outside an update, after a cancel, or while a
    // line is still waiting in the exchange.
    if (!update_running() || wait_ == Wait::Nothing || exchange_.line_waiting() || transfer_active_ == 0)
        return;
    const BlockAnswer a = block_answer(answer);
    // An answer without a verdict neither advances the transfer nor resets the tick count, so the
    // wait goes on.
    if (a == BlockAnswer::None)
        return;
    // Either verdict on the delete line starts the blocks; a refused delete does not stop the
    // update.
    if (wait_ == Wait::DelAnswer) {
        set_label(transfer_size_label(data_.size()), color_);
        send_block();
        return;
    }
    if (a == BlockAnswer::Failed) {
        // Counts refusals of the current block: the first three send it again, the fourth ends the
        // update. An accepted block sets the count back to 0.
        if (++tries_ >= kBlockTries) {
            fail(false);
            return;
        }
        send_block(); // the same block again
        return;
    }
    tries_ = 0;
    // The minimum stops position_ exactly at the end of the data. With 250 bytes and blocks of 100
    // it goes 0, 100, 200, 250, and the last value leads to finish_update.
    position_ += qMin<qint64>(kTransferBlockSize, data_.size() - position_);
    if (position_ < data_.size()) {
        send_block();
        return;
    }
    finish_update();
}

// Returns to idle before the signals go out, so their handlers no longer see a running update. The
// restart question comes last, after the success notice.
void FirmwareUpdate::finish_update()
{
    wait_ = Wait::Nothing;
    beep();
    set_label(text(135, QStringLiteral("Transfer-Status beendet !!")), color_);
    set_step(kIdle);
    transfer_active_ = 0;
    timer_stop();
    close_caption_ = text(100, QStringLiteral("Schließen"));
    Q_EMIT changed();
    Q_EMIT notice(text(136, QStringLiteral("Update erfolgreich abgeschlossen !")), QString(),
                  NoticeIcon::Exclamation);
    Q_EMIT update_done();
}

void FirmwareUpdate::fail(bool cancelled)
{
    // Must be read before the step is reset below, which would erase whether an update or only a
    // check was running.
    const bool begun = step() >= kUpdate;
    exchange_.withdraw();
    wait_ = Wait::Nothing;
    transfer_active_ = 0;
    timer_stop();
    upload_enabled_ = false;
    beep();
    set_step(kIdle);
    Q_EMIT changed();
    Q_EMIT notice(text(140, QStringLiteral("Update fehlerhaft abgebrochen !")), QString(), NoticeIcon::Critical);
    // A broken update may have deleted the old firmware already, so the upload is enabled again
    // without a new check. The next start reads the file anew and begins with the delete line and
    // position 0. A failed check or a cancel skips this.
    if (begun && !cancelled) {
        upload_enabled_ = true;
        Q_EMIT changed();
        Q_EMIT notice(text(142, QStringLiteral("Achtung:")) + QLatin1Char(' ') +
                          text(141, QStringLiteral("Direkt Neuversuch durchführen; sonst keine Gerätefunktion "
                                                   "garantiert !!!")),
                      QString(), NoticeIcon::Exclamation);
    }
}

} // namespace kvl

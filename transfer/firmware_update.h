#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/atomic_file.h"
#include "transfer/link_exchange.h"

namespace kvl {

class DeviceLink;

// The keys of section [INFOS] of an update-information file (*.FWQ), trimmed.
struct FWQ_Info {
    QString KENNUNG;
    QString TARGET_DEV_ID;
    QString VERSION;
    QString FILE_NAME;
    QString DEST_NAME;
    QString firmware_path; // the information file's folder and FILE_NAME
    QString DESCRIPTION;
};
inline const QString kFwqKennung = QStringLiteral("Kavelo-Firmware-File");

enum class FwqCheck { Ok,
                      Refused,           // KENNUNG is not exactly kFwqKennung
                      FirmwareMissing }; // no firmware file beside it, or an empty one
// Reads an information file; `info` holds what was read.
FwqCheck FWQ_lesen(const QString& info_path, FWQ_Info* info);

// The fields of the answer to "GET VERSION" ("[n] Version=<id> S<version> ...");
// nullopt when the field has no closing blank (and, for the version, without "=" or " S").
std::optional<QString> Device_ID_pruefen(const QString& answer);
std::optional<QString> Device_VER_pruefen(const QString& answer);
// Dotted version numbers compared part by part as numbers ("1.10" > "1.9"); <0, 0, >0.
int compare_versions(const QString& a, const QString& b);

// The folder of the information files: [PROG_SUB_PATH] FWQ, "<App_Path>" expanded.
QString read_fwq_folder(const QString& ini_file, const QString& app_path);
// Writes it back, a leading program folder as "<App_Path>"; false when the INI refused it.
WriteResult write_fwq_folder(const QString& ini_file, const QString& app_path, const QString& folder);
// The information files of a folder (*.FWQ without regard to case), sorted.
QStringList fwq_files(const QString& folder);

// The device-number box: digits only, a value above 32000 becomes "32000".
QString device_number_filtered(const QString& typed);

// Label texts of the update.
QString transfer_size_label(qint64 length);                   // "Transferdatei=  250 Byte groß !!"
QString block_progress_label(qint64 position, qint64 length); // "Datenblock  100 von  250 übertragen  40%"

enum class LabelColor { Black,
                        Green,
                        Red,
                        Blue };

// The firmware update: choose an information file, check the controller (HALLO, then
// GET VERSION with device ID and version), and send the firmware file block by block,
// a refused block up to four times.
class FirmwareUpdate : public MaintenanceSteps {
    Q_OBJECT
public:
    static constexpr int kIdle = 0;
    static constexpr int kCheckPassed = 40;
    static constexpr int kUpdate = 100;
    static constexpr int kBlockTries = 4;
    // Ticks of the step timer an answer to a transfer line is awaited.
    static constexpr int kAnswerTicks = 10;

    FirmwareUpdate(DeviceLink& link, const QString& folder, QObject* parent = nullptr);

    int Update_Step() const { return step(); }
    qint16 Update_TransferActive() const { return transfer_active_; }
    const FWQ_Info& info() const { return info_; }

    // The folder of the information files.
    const QString& folder() const { return folder_; }
    void set_folder(const QString& folder);
    // A click on an information file of the folder.
    void choose_info_file(const QString& name);
    // The device-number box's text (filtered by the window).
    // A changed number after a check needs a new check.
    void set_device_number(const QString& text);
    const QString& device_number() const { return dev_; }

    const QString& info_label() const { return info_label_; }
    const QString& process_label() const { return label_; }
    LabelColor process_color() const { return color_; }
    bool checking_enabled() const { return checking_enabled_; }
    bool upload_enabled() const { return upload_enabled_; }
    const QString& close_caption() const { return close_caption_; }
    bool update_running() const { return step() >= kUpdate; }

    void Device_Checking();
    void Upload_Start();
    // A confirmed cancel of the running update (Update_TransferActive 0).
    void cancel_update();
    // The window closes: step 0, timer off, nothing more sent.
    void close();
    // The restart question answered Yes: "REBOOT [n]".
    void restart_controller();

Q_SIGNALS:
    void connection_dialog_needed();
    void focus_close();
    // The check passed: Upload_Start enabled and focused.
    void update_ready();
    // The update ended well: the restart question.
    void update_done();

protected:
    void run_step() override;

private:
    enum class Wait { Nothing,
                      DelAnswer,
                      AppendAnswer };

    void set_label(const QString& text, LabelColor color);
    void send_hallo();
    bool hallo_passed() const;
    bool version_answer() const;
    void begin_update();
    void send_block();
    void on_answer(const QString& answer);
    void await_answer(const QByteArray& line);
    void finish_update();
    void fail(bool cancelled);
    void firmware_missing_notice();

    LinkExchange exchange_;
    QString folder_;
    FWQ_Info info_;
    QString dev_ = QStringLiteral("0");
    QString active_dev_; // the number of the running check and the update after it, trimmed
    qint16 transfer_active_ = 0;

    QString info_label_;
    QString label_;
    LabelColor color_ = LabelColor::Black;
    bool checking_enabled_ = false;
    bool upload_enabled_ = false;
    QString close_caption_;

    Wait wait_ = Wait::Nothing;
    int wait_ticks_ = 0;
    QByteArray data_;
    qint64 position_ = 0;
    int tries_ = 0;
};

} // namespace kvl

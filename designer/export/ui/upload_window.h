#pragma once
#include <QDialog>
#include <memory>

#include "common/ui/text_registry.h"
#include "designer/core/transfer_presets.h"
#include "designer/export/auto_upload.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kvl {

// The unattended upload window: lamp, status line, progress with file counter, a small
// transfer animation and "Abbrechen". A thin view of AutoUpload; it hides when the machine
// has ended, which ends the modal show; a failed transfer stays and says what did not arrive.
class FTP_Dummy : public QDialog {
    Q_OBJECT
public:
    FTP_Dummy(const FtpUploadPresets& presets, const QString& user, const QString& password, int idle_limit_ms,
              QWidget* parent = nullptr);
    ~FTP_Dummy() override;

    AutoUpload& machine() { return *machine_; }
    QLabel* Transfer_Label() const { return status_; }
    QLabel* LED_online() const { return lamp_; }
    QLabel* TransferFileCounter() const { return counter_; }
    QProgressBar* pic_bar() const { return bar_; }
    QPushButton* Cancel_FTP() const { return cancel_; }

    void Sprachtexte_setzen() { texts_.apply(); }

protected:
    void reject() override; // Escape and the close box do nothing: only "Abbrechen" ends it

private:
    void show_lamp(AutoUpload::Lamp l);
    // The machine has ended: a success closes the window, a failure is shown until "ok".
    void finish();
    void animate();
    // Height for the fixed width, the whole status text shown.
    void fit_height();

    std::unique_ptr<AutoUpload> machine_;
    TextRegistry texts_;
    QLabel* lamp_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* animation_ = nullptr;
    QLabel* document_ = nullptr;
    QTimer* animation_timer_ = nullptr;
};

// The designer's FTP windows: the unattended upload with the login of the settings file (or
// one typed in the export), and the FTP client window for the manual transfer.
class DesignerFtpWindows : public FtpUploadWindow, public FtpTransferWindow {
public:
    // `program_folder` and `studio_ini`: where the FTP windows find their settings, read at each
    // showing (they must outlive this object).
    DesignerFtpWindows(const QString& program_folder, const QString& studio_ini, QWidget* parent);

    // FtpUploadWindow: the login of [FTP_LOGIN].
    QString run(const FtpUploadPresets& presets) override;
    // The same with a given login.
    QString run_with_login(const FtpUploadPresets& presets, const QString& user, const QString& password);
    // FtpTransferWindow: FTP_MainForm.
    QString run(const FtpWindowPresets& presets) override;

    // Tests: called with the upload window once it is shown.
    std::function<void(FTP_Dummy&)> on_upload_shown;

private:
    const QString& program_folder_;
    const QString& studio_ini_;
    QWidget* parent_;
};

} // namespace kvl

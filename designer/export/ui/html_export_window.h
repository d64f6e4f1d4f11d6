#pragma once
#include "designer/export/html_export.h"
#include "designer/export/ui/export_window.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kvl {

class DesignerFtpWindows;

// "HTML/Java Export": turns the stored project into a folder a browser shows through the
// panel applet, then uploads it unattended or with the FTP window.
class RVPtoJava_Mainform : public ExportWindow {
    Q_OBJECT
public:
    RVPtoJava_Mainform(const PandrelState& st, DesignerFtpWindows* ftp, QWidget* parent = nullptr);
    ~RVPtoJava_Mainform() override;

    QString RVPtoJava_SourcePath;
    QString RVPtoJava_DestPath;

    void RVPtoJava_Initial();

    // What the buttons start.
    void choose_destination();
    void convert();              // convert_butt: starts the run
    void show_upload_settings(); // FTP_Transfer
    void start_upload();         // FTP_TransferStart
    HtmlExportRun& run() { return run_; }

    QCheckBox* Check_SubDir() const { return sub_dir_; }
    QLineEdit* HTTP_StartPage() const { return start_page_; }
    QPushButton* FTP_Transfer() const { return ftp_transfer_; }
    QGroupBox* FTP_Frame() const { return ftp_frame_; }
    QLineEdit* FTP_IPaddr() const { return ftp_ip_; }
    QLineEdit* FTP_IPport() const { return ftp_port_; }
    QLineEdit* FTP_Username() const { return ftp_user_; }
    QLineEdit* FTP_Password() const { return ftp_password_; }
    QRadioButton* FTP_automatisch() const { return auto_; }
    QRadioButton* FTP_manuell() const { return manual_; }
    QPushButton* FTP_TransferStart() const { return ftp_start_; }
    QPushButton* Abbrechen() const { return cancel_; }

Q_SIGNALS:
    void export_finished();

private:
    void build();
    QGroupBox* build_start_page(QGroupBox* ratio_frame);
    QGroupBox* build_kvl_frame();
    QGroupBox* build_ftp_frame();
    void run_finished() override;
    // The destination field's text becomes RVPtoJava_DestPath (an emptied field shows it again).
    void take_typed_destination();

    DesignerFtpWindows* ftp_;
    HtmlExportRun run_;
    QString preset_user_, preset_password_;

    QLineEdit* start_page_ = nullptr;
    QRadioButton* web_kvl_ = nullptr;
    QRadioButton* web_http_ = nullptr;
    QPushButton* ftp_transfer_ = nullptr;
    QGroupBox* kvl_frame_ = nullptr;
    QGroupBox* ftp_frame_ = nullptr;
    QLineEdit* ftp_ip_ = nullptr;
    QLineEdit* ftp_port_ = nullptr;
    QLineEdit* ftp_user_ = nullptr;
    QLineEdit* ftp_password_ = nullptr;
    QRadioButton* auto_ = nullptr;
    QRadioButton* manual_ = nullptr;
    QPushButton* ftp_start_ = nullptr;
};

} // namespace kvl

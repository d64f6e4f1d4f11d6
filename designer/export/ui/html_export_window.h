#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"
#include "designer/export/html_export.h"
#include "designer/export/ui/export_fields.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kvl {

struct PandrelState;
class DesignerFtpWindows;

// "HTML/Java Export": turns the stored project into a folder a browser shows through the
// panel applet, then uploads it unattended or with the FTP window.
class RVPtoJava_Mainform : public QDialog {
    Q_OBJECT
public:
    RVPtoJava_Mainform(const PandrelState& st, DesignerFtpWindows* ftp, QWidget* parent = nullptr);
    ~RVPtoJava_Mainform() override;

    QString RVPtoJava_SourcePath;
    QString RVPtoJava_DestPath;

    void RVPtoJava_Initial();
    void Sprachtexte_setzen() { texts_.apply(); }

    // What the buttons start.
    void choose_destination();
    void convert();              // convert_butt: starts the run
    void show_upload_settings(); // FTP_Transfer
    void start_upload();         // FTP_TransferStart
    HtmlExportRun& run() { return run_; }
    void reject() override; // Abbrechen and the close box; a running export stops between pictures

    QLineEdit* dest_path() const { return dest_path_; }
    QCheckBox* Check_SubDir() const { return sub_dir_; }
    QCheckBox* Check_OverwriteFiles() const { return overwrite_; }
    SizeRatioFields& sizes() { return *sizes_; }
    const ProjectFields& project_fields() const { return project_; }
    QLineEdit* HTTP_StartPage() const { return start_page_; }
    QPushButton* convert_butt() const { return convert_; }
    QPushButton* FTP_Transfer() const { return ftp_transfer_; }
    QLabel* Msg_Label() const { return msg_; }
    QProgressBar* pic_bar() const { return bar_; }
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
    void run_finished();
    void error_message(const QString& detail);

    const PandrelState& st_;
    DesignerFtpWindows* ftp_;
    TextRegistry texts_;
    HtmlExportRun run_;
    QString preset_user_, preset_password_;

    QLineEdit* dest_path_ = nullptr;
    QToolButton* dest_select_ = nullptr;
    QCheckBox* sub_dir_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    SizeRatioFields* sizes_ = nullptr;
    ProjectFields project_;
    QLineEdit* start_page_ = nullptr;
    QRadioButton* web_kvl_ = nullptr;
    QRadioButton* web_http_ = nullptr;
    QPushButton* convert_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* msg_ = nullptr;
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
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

#include "designer/export/ui/html_export_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/folder_picker.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "common/ui/editor_support.h"
#include "designer/export/export_project.h"
#include "designer/export/ui/upload_window.h"
#include "transfer/ftp_window_setup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

RVPtoJava_Mainform::RVPtoJava_Mainform(const PandrelState& st, DesignerFtpWindows* ftp, QWidget* parent)
    : QDialog(parent), st_(st), ftp_(ftp)
{
    const FtpLogin login = ftp_login_settings(st.INI_Datei);
    preset_user_ = login.user;
    preset_password_ = login.password;
    build();
    connect(&run_, &HtmlExportRun::file_started, msg_, &QLabel::setText);
    connect(&run_, &HtmlExportRun::progress, bar_, &QProgressBar::setValue);
    connect(&run_, &HtmlExportRun::finished, this, &RVPtoJava_Mainform::run_finished);
}

RVPtoJava_Mainform::~RVPtoJava_Mainform() = default;

void RVPtoJava_Mainform::build()
{
    setWindowTitle(QStringLiteral("HTML/Java Export"));
    texts_.remember_title(this, 959);
    auto* root = new QVBoxLayout(this);

    auto* path_frame = new QGroupBox(QStringLiteral("Zielpfad"), this);
    texts_.remember(path_frame, 996);
    auto* pl = new QGridLayout(path_frame);
    dest_path_ = new QLineEdit(path_frame);
    dest_path_->setReadOnly(true);
    dest_select_ = new QToolButton(path_frame);
    dest_select_->setText(QStringLiteral("..."));
    dest_select_->setToolTip(QStringLiteral("Zielpfad wählen"));
    texts_.remember_tooltip(dest_select_, 997);
    sub_dir_ = new QCheckBox(QStringLiteral("HTTP-Unterpfad automatisch erstellen"), path_frame);
    sub_dir_->setChecked(true);
    texts_.remember(sub_dir_, 998);
    overwrite_ = new QCheckBox(QStringLiteral("Überschreibe existierende Dateien"), path_frame);
    overwrite_->setChecked(true);
    texts_.remember(overwrite_, 999);
    pl->addWidget(dest_path_, 0, 0);
    pl->addWidget(dest_select_, 0, 1);
    pl->addWidget(sub_dir_, 1, 0, 1, 2);
    pl->addWidget(overwrite_, 2, 0, 1, 2);
    root->addWidget(path_frame);

    auto* ratio_frame = new QGroupBox(QStringLiteral("Pixel-Verhältnis"), this);
    texts_.remember(ratio_frame, 1000);
    auto* rl = new QGridLayout(ratio_frame);
    sizes_ = new SizeRatioFields(ratio_frame, rl, 0, texts_, true);
    auto* html_label = new QLabel(QStringLiteral("HTML-Startseite ="), ratio_frame);
    texts_.remember(html_label, 765, QStringLiteral("HTML-"), QStringLiteral(" ="));
    start_page_ = new QLineEdit(QStringLiteral("index.htm"), ratio_frame);
    start_page_->setEnabled(false);
    FieldRule start_rule;
    start_rule.keep = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.");
    start_rule.comma_as_dot = true;
    install_filter(start_page_, start_rule);
    rl->addWidget(html_label, 4, 0);
    rl->addWidget(start_page_, 4, 1, 1, 2);
    root->addWidget(ratio_frame);

    auto* kvl_frame = new QGroupBox(QStringLiteral("Kavelo Daten"), this);
    kvl_frame_ = kvl_frame;
    texts_.remember(kvl_frame, 1001);
    auto* kl = new QGridLayout(kvl_frame);
    auto add = [&](int row, const QString& german, int no, const QString& suffix, QLineEdit*& edit) {
        auto* l = new QLabel(german, kvl_frame);
        texts_.remember(l, no, {}, suffix);
        edit = new QLineEdit(kvl_frame);
        kl->addWidget(l, row, 0);
        kl->addWidget(edit, row, 1);
    };
    add(0, QStringLiteral("Projekt-Name :"), 33, {}, project_.Project_Name);
    add(1, QStringLiteral("System-Nr. :"), 931, {}, project_.System_No);
    add(2, QStringLiteral("Server-IP :"), 737, QStringLiteral(" :"), project_.Server_IP);
    add(3, QStringLiteral("Server-Port :"), 738, QStringLiteral(" :"), project_.Server_Port);
    install_project_rules(project_);
    auto* web_label = new QLabel(QStringLiteral("Web-Server"), kvl_frame);
    texts_.remember(web_label, 1002);
    web_kvl_ = new QRadioButton(QStringLiteral("Kavelo Controller"), kvl_frame);
    web_kvl_->setChecked(true);
    web_http_ = new QRadioButton(QStringLiteral("HTTP-Server"), kvl_frame);
    web_http_->setEnabled(false);
    kl->addWidget(web_label, 4, 0);
    kl->addWidget(web_kvl_, 4, 1);
    kl->addWidget(web_http_, 5, 1);
    root->addWidget(kvl_frame);

    auto* control = new QHBoxLayout;
    auto* control_label = new QLabel(QStringLiteral("Transfer-Kontrolle:"), this);
    texts_.remember(control_label, 313, {}, QStringLiteral(":"));
    msg_ = new QLabel(QStringLiteral("-"), this);
    control->addWidget(control_label);
    control->addWidget(msg_, 1);
    root->addLayout(control);
    bar_ = make_export_bar(this);
    root->addWidget(bar_);

    auto* buttons = new QHBoxLayout;
    convert_ = new QPushButton(QStringLiteral("Konvertierung starten"), this);
    texts_.remember(convert_, 1003);
    ftp_transfer_ = new QPushButton(QStringLiteral("FTP Transfer"), this);
    ftp_transfer_->setEnabled(false);
    texts_.remember(ftp_transfer_, 274);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    buttons->addWidget(convert_);
    buttons->addWidget(ftp_transfer_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    root->addLayout(buttons);

    ftp_frame_ = new QGroupBox(this);
    auto* fl = new QGridLayout(ftp_frame_);
    auto add_ftp = [&](int row, const QString& german, int no, QLineEdit*& edit) {
        auto* l = new QLabel(german, ftp_frame_);
        texts_.remember(l, no);
        edit = new QLineEdit(ftp_frame_);
        fl->addWidget(l, row, 0);
        fl->addWidget(edit, row, 1);
    };
    add_ftp(0, QStringLiteral("IP-Adresse oder URL:"), 575, ftp_ip_);
    add_ftp(1, QStringLiteral("Port-Nr.:"), 88, ftp_port_);
    add_ftp(2, QStringLiteral("Benutzername:"), 576, ftp_user_);
    add_ftp(3, QStringLiteral("Passwort:"), 418, ftp_password_);
    ftp_ip_->setText(QStringLiteral("192.168.1.1"));
    ftp_port_->setText(QStringLiteral("21"));
    filter_digits(ftp_port_);
    ftp_user_->setText(preset_user_);
    ftp_password_->setText(preset_password_);
    ftp_password_->setEchoMode(QLineEdit::Password);
    auto_ = new QRadioButton(QStringLiteral("automatisch"), ftp_frame_);
    auto_->setChecked(true);
    texts_.remember(auto_, 1004);
    manual_ = new QRadioButton(QStringLiteral("manuell"), ftp_frame_);
    texts_.remember(manual_, 1005);
    ftp_start_ = new QPushButton(QStringLiteral("FTP-Transfer starten ..."), ftp_frame_);
    texts_.remember(ftp_start_, 1006);
    fl->addWidget(auto_, 4, 0);
    fl->addWidget(manual_, 4, 1);
    fl->addWidget(ftp_start_, 5, 0, 1, 2);
    ftp_frame_->hide();
    root->addWidget(ftp_frame_);

    chain_enter({sizes_->new_H_Pixel(), sizes_->new_V_Pixel(), project_.Project_Name, project_.System_No,
                 project_.Server_IP, project_.Server_Port, convert_});
    chain_enter({ftp_ip_, ftp_port_, ftp_user_, ftp_password_, ftp_start_});

    connect(dest_select_, &QToolButton::clicked, this, &RVPtoJava_Mainform::choose_destination);
    connect(convert_, &QPushButton::clicked, this, &RVPtoJava_Mainform::convert);
    connect(ftp_transfer_, &QPushButton::clicked, this, &RVPtoJava_Mainform::show_upload_settings);
    connect(ftp_start_, &QPushButton::clicked, this, &RVPtoJava_Mainform::start_upload);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(web_kvl_, &QRadioButton::clicked, this, [this] {
        ftp_ip_->setText(project_.Server_IP->text());
        ftp_port_->setText(QStringLiteral("21"));
        start_page_->setText(QStringLiteral("index.htm"));
        start_page_->setEnabled(false);
        auto_->setEnabled(true);
    });
}

void RVPtoJava_Mainform::RVPtoJava_Initial()
{
    Sprachtexte_setzen();
    bar_->setValue(0);
    RVPtoJava_DestPath = trim_blanks(RVPtoJava_SourcePath);
    dest_path_->setText(RVPtoJava_DestPath);
    const ExportProject project(RVPtoJava_SourcePath);
    const PROJEKT_Typ& p = project.project();
    project_.Project_Name->setText(trim_blanks(p.Name));
    project_.System_No->setText(QString::number(p.DevNr));
    project_.Server_IP->setText(trim_blanks(p.ServerIP));
    project_.Server_Port->setText(QString::number(p.ServerPort));
    sizes_->set_source(export_source_size(project, st_.Optionen.ED_PageWidth, st_.Optionen.ED_PageHeight));
}

void RVPtoJava_Mainform::choose_destination()
{
    const QString chosen = Ordner_auswaehlen(text(968, QStringLiteral("direkte Verzeichnis-Auswahl")), dest_path_->text(), this);
    if (chosen.isEmpty())
        return;
    RVPtoJava_DestPath = chosen;
    dest_path_->setText(chosen);
}

void RVPtoJava_Mainform::convert()
{
    convert_->setEnabled(false);
    sizes_->leave_focused();
    HtmlExportSettings s;
    s.source = trim_blanks(RVPtoJava_SourcePath);
    s.destination = RVPtoJava_DestPath;
    s.sub_dir = sub_dir_->isChecked();
    s.overwrite = overwrite_->isChecked();
    s.ratio_h = sizes_->ratio_h();
    s.ratio_v = sizes_->ratio_v();
    s.start_page_name = trim_blanks(start_page_->text());
    s.index.name = project_.Project_Name->text();
    s.index.number = project_.System_No->text();
    s.index.address = project_.Server_IP->text();
    s.index.port = project_.Server_Port->text();
    s.applet_folder = path_join(st_.App_Pfad, QStringLiteral("RVP_Java"));
    setCursor(Qt::WaitCursor);
    run_.start(s);
}

void RVPtoJava_Mainform::error_message(const QString& detail)
{
    const QString fehler = text(927, QStringLiteral("Fehler")) + QStringLiteral("!");
    PromptService::message(this, fehler + QStringLiteral("\r\n") + detail + QStringLiteral("!"), fehler, QMessageBox::Critical);
}

void RVPtoJava_Mainform::reject()
{
    run_.cancel();
    QDialog::reject();
}

void RVPtoJava_Mainform::run_finished()
{
    unsetCursor();
    convert_->setEnabled(true);
    RVPtoJava_DestPath = run_.destination();
    dest_path_->setText(RVPtoJava_DestPath);
    if (run_.start_page_reset()) {
        start_page_->setText(run_.start_page_name());
        start_page_->setEnabled(true);
    }
    switch (run_.failure()) {
    case HtmlExportRun::Failure::Destination:
        error_message(text(1013, QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad")));
        break;
    case HtmlExportRun::Failure::NoConverter:
        error_message(text(1010, QStringLiteral("Die DLL 'QWBMP2PNG.dll' konnte nicht initialisiert werden")));
        break;
    case HtmlExportRun::Failure::StartPage:
        error_message(QStringLiteral("index.htm ") + text(927, QStringLiteral("Fehler")) + QStringLiteral("\r\n") +
                      run_.failure_detail());
        break;
    case HtmlExportRun::Failure::AppletFiles:
        error_message(text(1011, QStringLiteral("Dateikopierungs-Fehler")) + QStringLiteral("\r\n") + run_.failure_detail());
        break;
    case HtmlExportRun::Failure::Cancelled:
    case HtmlExportRun::Failure::None:
        break;
    }
    if (run_.failure() != HtmlExportRun::Failure::None) {
        cancel_->setFocus();
    } else if (run_.complete()) {
        start_page_->setEnabled(false);
        ftp_transfer_->setEnabled(true);
        ftp_transfer_->setFocus();
    } else {
        // Refused pictures and page files that could not be written are named.
        QStringList lines = run_.refused_pictures();
        lines += run_.unwritten_pages();
        PromptService::message(this,
                               QStringLiteral("Der Export ist nicht vollständig; nicht geschrieben:\r\n") +
                                   lines.join(QStringLiteral("\r\n")),
                               text(959, QStringLiteral("HTML/Java Export")), QMessageBox::Warning);
        cancel_->setFocus();
    }
    Q_EMIT export_finished();
}

void RVPtoJava_Mainform::show_upload_settings()
{
    // The upload frame takes the place of the project fields: the window keeps its size on the screen.
    kvl_frame_->hide();
    ftp_frame_->show();
    adjustSize();
    keep_on_screen(this);
    ftp_transfer_->hide();
    dest_select_->hide();
    for (QWidget* w : {static_cast<QWidget*>(dest_path_), static_cast<QWidget*>(sub_dir_), static_cast<QWidget*>(overwrite_),
                       static_cast<QWidget*>(project_.Project_Name), static_cast<QWidget*>(project_.System_No),
                       static_cast<QWidget*>(project_.Server_IP), static_cast<QWidget*>(project_.Server_Port),
                       static_cast<QWidget*>(start_page_)})
        w->setEnabled(false);
    sizes_->set_enabled(false);
    ftp_ip_->setText(project_.Server_IP->text());
    ftp_port_->setText(QStringLiteral("21"));
    ftp_user_->setText(preset_user_);
    ftp_password_->setText(preset_password_);
    if (start_page_->text() != QLatin1String("index.htm"))
        start_page_->setText(QStringLiteral("index.htm"));
    ftp_ip_->setFocus();
}

void RVPtoJava_Mainform::start_upload()
{
    if (!ftp_)
        return;
    if (auto_->isChecked()) {
        FtpUploadPresets p;
        p.FTP_local_LWPath = RVPtoJava_DestPath;
        p.FTP_Remote_IP = trim_blanks(ftp_ip_->text());
        p.FTP_Remote_PORT = trim_blanks(ftp_port_->text());
        p.FTP_KVL_Option = 0;
        p.FTP_File_Pattern = QStringLiteral("*.htm;*.png;*.xml;*.gif;*.jar");
        p.FTP_Vert_Position = pixels_to_twips(y()) + 4200;
        p.FTP_Horz_Position = pixels_to_twips(x()) + 180;
        p.FTP_MAKE_Directory = QStringLiteral("HTTP");
        p.FTP_TransferEndDelay = 0.6;
        ftp_->run_with_login(p, trim_blanks(ftp_user_->text()), trim_blanks(ftp_password_->text()));
    } else {
        FtpWindowPresets p;
        p.FTP_local_LWPath = RVPtoJava_DestPath;
        p.FTP_Remote_IP = trim_blanks(ftp_ip_->text());
        p.FTP_Remote_PORT = trim_blanks(ftp_port_->text());
        p.FTP_RemoteUsername = trim_blanks(ftp_user_->text());
        p.FTP_RemotePassword = trim_blanks(ftp_password_->text());
        p.FTP_KVL_Option = 0;
        p.FTP_File_Pattern = QStringLiteral("*.*");
        p.FTP_Splitt_Value = 48;
        p.FTP_KVLinitial_Mode = true;
        p.FTP_TransferEndDelay = 0.6;
        p.FTP_ViewLwPath_Opt = QStringLiteral("01");
        ftp_->run(p);
    }
}

} // namespace kvl

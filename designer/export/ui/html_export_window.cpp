/*
 * Runs the HTML export from its window and then offers the result for an FTP upload.
 * RVPtoJava_SourcePath has to be set before RVPtoJava_Initial, which fills the fields from that
 * project. convert collects the fields into the settings for run_, and run_finished reports the
 * outcome and enables the FTP button after a complete run. That button swaps the project frame for
 * the upload frame, from which start_upload passes the data to ftp_. RVPtoJava_DestPath links the
 * steps: the picker, a typed path and the finished run set it, and the upload reads it.
 */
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
#include <QDir>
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

// The login is read before build because the upload frame is filled from it, and attach follows
// build because it needs the message label and the bar. `ftp` may be null; start_upload then does
// nothing.
RVPtoJava_Mainform::RVPtoJava_Mainform(const PandrelState& st, DesignerFtpWindows* ftp, QWidget* parent)
    : ExportWindow(st, parent), ftp_(ftp)
{
    const FtpLogin login = ftp_login_settings(st.INI_Datei);
    preset_user_ = login.user;
    preset_password_ = login.password;
    build();
    attach(run_);
}

RVPtoJava_Mainform::~RVPtoJava_Mainform() = default;

void RVPtoJava_Mainform::build()
{
    setWindowTitle(QStringLiteral("HTML/Java Export"));
    texts_.remember_title(this, 959);
    auto* root = new QVBoxLayout(this);
    root->addWidget(build_path_frame(true));
    // A folder typed into the field counts as one chosen with the picker.
    dest_path_->setReadOnly(false);
    root->addWidget(build_start_page(build_ratio_frame(true)));
    root->addWidget(build_kvl_frame());
    build_progress(root);
    QHBoxLayout* buttons = build_buttons(QStringLiteral("Konvertierung starten"), 1003);
    ftp_transfer_ = texts_.button(QStringLiteral("FTP Transfer"), 274, this);
    ftp_transfer_->setEnabled(false);
    // Index 1 puts the button right after the start button, before the stretch. It stays disabled
    // until a run is complete.
    buttons->insertWidget(1, ftp_transfer_);
    root->addLayout(buttons);
    root->addWidget(build_ftp_frame());

    // The chains need every field to exist, so they come after all the frames are built. Enter in
    // the port field only moves the focus to the start button; that key press does not start the
    // export.
    chain_enter({sizes_->new_H_Pixel(), sizes_->new_V_Pixel(), project_.Project_Name, project_.System_No,
                 project_.Server_IP, project_.Server_Port, convert_});
    chain_enter({ftp_ip_, ftp_port_, ftp_user_, ftp_password_, ftp_start_});

    connect(dest_select_, &QToolButton::clicked, this, &RVPtoJava_Mainform::choose_destination);
    connect(convert_, &QPushButton::clicked, this, &RVPtoJava_Mainform::convert);
    connect(ftp_transfer_, &QPushButton::clicked, this, &RVPtoJava_Mainform::show_upload_settings);
    connect(ftp_start_, &QPushButton::clicked, this, &RVPtoJava_Mainform::start_upload);
    // clicked, unlike toggled, also fires when the button is already checked, so a click on it
    // sets these values again. The setChecked in build_kvl_frame does not fire it.
    connect(web_kvl_, &QRadioButton::clicked, this, [this] {
        ftp_ip_->setText(project_.Server_IP->text());
        ftp_port_->setText(QStringLiteral("21"));
        start_page_->setText(QStringLiteral("index.htm"));
        start_page_->setEnabled(false);
        auto_->setEnabled(true);
    });
}

// Adds to the grid of the ratio frame, where the size fields occupy rows 0 to 3. The name is
// locked at "index.htm" until run_finished opens it, which happens when the run has reset the
// name.
QGroupBox* RVPtoJava_Mainform::build_start_page(QGroupBox* ratio_frame)
{
    auto* html_label = new QLabel(QStringLiteral("HTML-Startseite ="), ratio_frame);
    texts_.remember(html_label, 765, QStringLiteral("HTML-"), QStringLiteral(" ="));
    start_page_ = new QLineEdit(QStringLiteral("index.htm"), ratio_frame);
    start_page_->setEnabled(false);
    FieldRule start_rule;
    // Letters, digits and the dot, but no slash or blank: the page name carries no folder part.
    start_rule.keep = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.");
    start_rule.comma_as_dot = true;
    install_filter(start_page_, start_rule);
    auto* grid = static_cast<QGridLayout*>(ratio_frame->layout());
    grid->addWidget(html_label, 4, 0);
    grid->addWidget(start_page_, 4, 1, 1, 2);
    return ratio_frame;
}

QGroupBox* RVPtoJava_Mainform::build_kvl_frame()
{
    kvl_frame_ = build_project_frame();
    project_.Project_Name = add_field(kvl_frame_, 0, QStringLiteral("Projekt-Name :"), 33);
    project_.System_No = add_field(kvl_frame_, 1, QStringLiteral("System-Nr. :"), 931);
    project_.Server_IP = add_field(kvl_frame_, 2, QStringLiteral("Server-IP :"), 737, QStringLiteral(" :"));
    project_.Server_Port = add_field(kvl_frame_, 3, QStringLiteral("Server-Port :"), 738, QStringLiteral(" :"));
    // Only after the four add_field calls, since the rules are installed through these pointers.
    install_project_rules(project_);
    auto* web_label = texts_.label(QStringLiteral("Web-Server"), 1002, kvl_frame_);
    // Radio buttons with the same parent exclude each other. This pair sits in the project frame
    // and the automatic/manual pair in the upload frame, so the two choices stay independent.
    web_kvl_ = new QRadioButton(QStringLiteral("Kavelo Controller"), kvl_frame_);
    web_kvl_->setChecked(true);
    web_http_ = new QRadioButton(QStringLiteral("HTTP-Server"), kvl_frame_);
    web_http_->setEnabled(false);
    auto* grid = static_cast<QGridLayout*>(kvl_frame_->layout());
    grid->addWidget(web_label, 4, 0);
    grid->addWidget(web_kvl_, 4, 1);
    grid->addWidget(web_http_, 5, 1);
    return kvl_frame_;
}

// Address, port, user and password set here are only starting values; show_upload_settings fills
// all four again when the frame appears.
QGroupBox* RVPtoJava_Mainform::build_ftp_frame()
{
    ftp_frame_ = new QGroupBox(this);
    auto* grid = new QGridLayout(ftp_frame_);
    ftp_ip_ = add_field(ftp_frame_, 0, QStringLiteral("IP-Adresse oder URL:"), 575);
    ftp_port_ = add_field(ftp_frame_, 1, QStringLiteral("Port-Nr.:"), 88);
    ftp_user_ = add_field(ftp_frame_, 2, QStringLiteral("Benutzername:"), 576);
    ftp_password_ = add_field(ftp_frame_, 3, QStringLiteral("Passwort:"), 418);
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
    ftp_start_ = texts_.button(QStringLiteral("FTP-Transfer starten ..."), 1006, ftp_frame_);
    grid->addWidget(auto_, 4, 0);
    grid->addWidget(manual_, 4, 1);
    grid->addWidget(ftp_start_, 5, 0, 1, 2);
    ftp_frame_->hide();
    return ftp_frame_;
}

// The destination starts out as the project folder itself until another one is picked or typed.
// The bar is set back because it may still show the last run.
void RVPtoJava_Mainform::RVPtoJava_Initial()
{
    Sprachtexte_setzen();
    bar_->setValue(0);
    RVPtoJava_DestPath = trim_blanks(RVPtoJava_SourcePath);
    dest_path_->setText(RVPtoJava_DestPath);
    show_project(ExportProject(RVPtoJava_SourcePath));
}

// An empty result leaves both the stored path and the field as they were; otherwise the two are
// set together so that they agree.
void RVPtoJava_Mainform::choose_destination()
{
    const QString chosen = Ordner_auswaehlen(text(968, QStringLiteral("direkte Verzeichnis-Auswahl")), dest_path_->text(), this);
    if (chosen.isEmpty())
        return;
    RVPtoJava_DestPath = chosen;
    dest_path_->setText(chosen);
}

// Brings the stored path in line with the field before a run. An emptied field gets the last
// stored path back instead of clearing it.
void RVPtoJava_Mainform::take_typed_destination()
{
    const QString typed = trim_blanks(dest_path_->text());
    if (typed.isEmpty()) {
        dest_path_->setText(RVPtoJava_DestPath);
        return;
    }
    // A relative folder lies below the project folder.
    const QString folder = QDir::cleanPath(QDir(trim_blanks(RVPtoJava_SourcePath)).absoluteFilePath(typed));
    // Both sides are compared in cleaned form, so a path that differs only in notation, such as a
    // trailing slash, keeps its stored spelling.
    if (QDir::cleanPath(RVPtoJava_DestPath) != folder)
        RVPtoJava_DestPath = folder;
}

// The typed destination is taken over even when the size check then stops the start. The ratios
// may be read only after prepare_run, which finishes a size field still being edited.
void RVPtoJava_Mainform::convert()
{
    take_typed_destination();
    if (!prepare_run())
        return;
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
    // Set before start: should the run finish inside that call, end_run would already have cleared
    // the cursor, and setting it afterwards would leave it on.
    launch_started();
    run_.start(s);
}

// end_run calls this with the cursor and the start button already restored. There are three
// outcomes: a failure, a complete export, and one that ended without a failure but left files
// unwritten.
void RVPtoJava_Mainform::run_finished()
{
    // The run has the final say on the folder, and the upload later reads from this path.
    RVPtoJava_DestPath = run_.destination();
    dest_path_->setText(RVPtoJava_DestPath);
    // The field then shows the name the run settled on and is opened for editing; a complete run
    // locks it again below.
    if (run_.start_page_reset()) {
        start_page_->setText(run_.start_page_name());
        start_page_->setEnabled(true);
    }
    // Links, FIFOs, devices and names with control characters are never copied: the messages name them.
    const QString note = skipped_note(run_);
    switch (run_.failure()) {
    case HtmlExportRun::Failure::StartPage:
        error_message(QStringLiteral("index.htm ") + text(927, QStringLiteral("Fehler")) + QStringLiteral("\r\n") +
                      run_.failure_detail() + note);
        break;
    case HtmlExportRun::Failure::AppletFiles:
        error_message(text(1011, QStringLiteral("Dateikopierungs-Fehler")) + QStringLiteral("\r\n") + run_.failure_detail() +
                      note);
        break;
    // Also reached without a failure, in which case no message appears.
    default: shared_failure_message(run_.failure(), run_.failure_detail()); break;
    }
    if (run_.failure() != HtmlExportRun::Failure::None) {
        cancel_->setFocus();
    } else if (run_.complete()) {
        start_page_->setEnabled(false);
        ftp_transfer_->setEnabled(true);
        ftp_transfer_->setFocus();
        // A complete run is confirmed by the enabled FTP button alone; a message appears only when
        // names were left out.
        if (!note.isEmpty())
            PromptService::message(this, text(285, QStringLiteral("Export erfolgreich abgeschlossen !")) + note,
                                   text(959, QStringLiteral("HTML/Java Export")), QMessageBox::Warning);
    } else {
        // Refused pictures and page files that could not be written are named.
        QStringList lines = run_.refused_pictures();
        // Pictures and pages go into one list, one name to a line, followed by the names the run
        // skipped.
        lines += run_.unwritten_pages();
        PromptService::message(this,
                               QStringLiteral("Der Export ist nicht vollständig; nicht geschrieben:\r\n") +
                                   lines.join(QStringLiteral("\r\n")) + note,
                               text(959, QStringLiteral("HTML/Java Export")), QMessageBox::Warning);
        cancel_->setFocus();
    }
    // Emitted after each of the three outcomes, so a receiver cannot take it as a sign of success.
    Q_EMIT export_finished();
}

// A one-way switch: no method here brings the project frame back. The export fields are locked so
// that they keep matching the files about to be uploaded.
void RVPtoJava_Mainform::show_upload_settings()
{
    // The upload frame takes the place of the project fields: the window keeps its size on the screen.
    kvl_frame_->hide();
    ftp_frame_->show();
    // The size is adapted only after the frames are swapped, and the position is checked last
    // because it depends on the new size.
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
    // The address is taken from the project's server field, but the port is not: that one belongs
    // to the project's server, while the FTP transfer gets 21.
    ftp_ip_->setText(project_.Server_IP->text());
    ftp_port_->setText(QStringLiteral("21"));
    ftp_user_->setText(preset_user_);
    ftp_password_->setText(preset_password_);
    if (start_page_->text() != QLatin1String("index.htm"))
        start_page_->setText(QStringLiteral("index.htm"));
    ftp_ip_->setFocus();
}

// Both branches upload from RVPtoJava_DestPath. The automatic one passes the login as separate
// arguments and limits the transfer to a fixed list of file types; the manual one carries the
// login inside the presets and uses the pattern "*.*".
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
        // The offsets are added after the conversion and so are twips. At 96 dpi a pixel is 15
        // twips, which makes 4200 twips 280 pixels down and 180 twips 12 pixels to the right of
        // the window's corner.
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

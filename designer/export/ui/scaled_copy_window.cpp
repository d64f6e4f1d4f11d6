/*
 * Lets the user export a project as a copy with new page sizes and changed project and network
 * data. RVPExport_Initial() fills the fields from the source project, choose_destination() may
 * change the target, and convert() gathers everything into a ScaledCopySettings for run_. When the
 * run ends, run_finished() reports the outcome and emits copy_finished. The frames, buttons and
 * progress bar shared with other export windows come from ExportWindow.
 */
#include "designer/export/ui/scaled_copy_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/folder_picker.h"
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/export/export_project.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

RVPExport_Mainform::RVPExport_Mainform(const PandrelState& st, QWidget* parent)
    : ExportWindow(st, parent)
{
    build();
    attach(run_);
}

RVPExport_Mainform::~RVPExport_Mainform() = default;

// The frames are built first because they create the fields and buttons that the Enter chain and
// the connections below refer to.
void RVPExport_Mainform::build()
{
    setWindowTitle(QStringLiteral("Projekt exportieren"));
    texts_.remember_title(this, 15);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    left->addWidget(build_path_frame(false));
    left->addWidget(build_ratio_frame(false));
    left->addStretch(1);
    top->addWidget(build_kvl_frame(), 1);
    build_progress(root);
    root->addLayout(build_buttons(QStringLiteral("Transfer starten"), 175));

    // The order given here is the order in which the fields are linked, ending at the start
    // button.
    chain_enter({project_.Project_Name, project_.System_No, own_ip_, project_.Server_IP, project_.Server_Port,
                 sizes_->new_H_Pixel(), sizes_->new_V_Pixel(), convert_});
    connect(dest_select_, &QToolButton::clicked, this, &RVPExport_Mainform::choose_destination);
    connect(convert_, &QPushButton::clicked, this, &RVPExport_Mainform::convert);
}

// Fills the frame with the data the copy gets. project_ holds the fields that ExportWindow
// handles; the panel's own address is a field of this window, so it needs its own rule here and
// its own filling in RVPExport_Initial().
QGroupBox* RVPExport_Mainform::build_kvl_frame()
{
    QGroupBox* frame = build_project_frame();
    project_.Project_Name = add_field(frame, 0, QStringLiteral("Projekt-Name :"), 33);
    project_.System_No = add_field(frame, 1, QStringLiteral("System-Nr. :"), 931);
    own_ip_ = add_field(frame, 2, QStringLiteral("IP-Adresse :"), 87);
    project_.Server_IP = add_field(frame, 3, QStringLiteral("Server-IP :"), 737, QStringLiteral(" :"));
    project_.Server_Port = add_field(frame, 4, QStringLiteral("Server-Port :"), 738, QStringLiteral(" :"));
    install_project_rules(project_);
    install_ip_rule(own_ip_);
    // The cast relies on build_project_frame() giving the frame a grid layout. Row 5, below the
    // five fields, takes the spare height so that they stay together at the top.
    static_cast<QGridLayout*>(frame->layout())->setRowStretch(5, 1);
    return frame;
}

// RVPExport_SourcePath must be set before this call, since both the suggested destination and the
// field contents are derived from it.
void RVPExport_Mainform::RVPExport_Initial()
{
    Sprachtexte_setzen();
    bar_->setValue(0);
    RVPExport_DestPath = scaled_copy_default_destination(RVPExport_SourcePath);
    dest_path_->setText(RVPExport_DestPath);
    const ExportProject project(RVPExport_SourcePath);
    show_project(project);
    own_ip_->setText(trim_blanks(project.project().PanelIP));
}

void RVPExport_Mainform::choose_destination()
{
    // The picker opens at the shown destination if that folder exists, otherwise at the source
    // project.
    const QString start = QFileInfo(dest_path_->text()).isDir() ? dest_path_->text() : trim_blanks(RVPExport_SourcePath);
    const QString chosen =
        Ordner_auswaehlen(text(968, QStringLiteral("direkte Verzeichnis-Auswahl")), start, this, false, {}, true);
    // An empty answer means no folder was chosen; the destination stays as it was.
    if (chosen.isEmpty())
        return;
    // The destination is derived from source and chosen folder together. If the pair gives none,
    // the old destination is kept, a message appears and the focus returns to the select button
    // for another try.
    if (const auto dest = scaled_copy_destination(RVPExport_SourcePath, chosen)) {
        RVPExport_DestPath = *dest;
        dest_path_->setText(*dest);
        return;
    }
    error_message(text(1013, QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad")));
    dest_select_->setFocus();
}

// Takes a snapshot of the fields for the run. If prepare_run() declines, nothing starts. The
// destination comes from RVPExport_DestPath, not from the text field.
void RVPExport_Mainform::convert()
{
    if (!prepare_run())
        return;
    ScaledCopySettings s;
    s.source = trim_blanks(RVPExport_SourcePath);
    s.destination = RVPExport_DestPath;
    s.overwrite = overwrite_->isChecked();
    s.ratio_h = sizes_->ratio_h();
    s.ratio_v = sizes_->ratio_v();
    s.name = project_.Project_Name->text();
    s.device_number = project_.System_No->text();
    s.panel_ip = own_ip_->text();
    s.server_ip = project_.Server_IP->text();
    s.server_port = project_.Server_Port->text();
    launch_started();
    run_.start(s);
}

// Tells the user how the run ended. Even without a failure the copy can be incomplete, in which
// case the pictures not written are listed. A complete copy with skipped entries is reported as a
// success, but with a warning icon.
void RVPExport_Mainform::run_finished()
{
    // Links, FIFOs, devices and names with control characters are never copied: the messages name them.
    const QString note = skipped_note(run_);
    switch (run_.failure()) {
    case ScaledCopyRun::Failure::ProjectFiles: error_message(run_.failure_detail() + note); break;
    case ScaledCopyRun::Failure::None:
        if (run_.complete())
            PromptService::message(this, text(285, QStringLiteral("Export erfolgreich abgeschlossen !")) + note,
                                   text(15, QStringLiteral("Projekt exportieren")),
                                   note.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
        else
            PromptService::message(this,
                                   QStringLiteral("Der Export ist nicht vollständig; nicht geschrieben:\r\n") +
                                       run_.refused_pictures().join(QStringLiteral("\r\n")) + note,
                                   text(15, QStringLiteral("Projekt exportieren")), QMessageBox::Warning);
        break;
    default: shared_failure_message(run_.failure(), run_.failure_detail()); break;
    }
    // Sent after failures and incomplete copies too, so a receiver must ask the run for its result
    // and not take the signal as success.
    Q_EMIT copy_finished();
}

} // namespace kvl

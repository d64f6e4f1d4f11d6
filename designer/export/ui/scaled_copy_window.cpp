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
    : QDialog(parent), st_(st)
{
    build();
    connect(&run_, &ScaledCopyRun::file_started, msg_, &QLabel::setText);
    connect(&run_, &ScaledCopyRun::progress, bar_, &QProgressBar::setValue);
    connect(&run_, &ScaledCopyRun::finished, this, &RVPExport_Mainform::run_finished);
}

RVPExport_Mainform::~RVPExport_Mainform() = default;

void RVPExport_Mainform::build()
{
    setWindowTitle(QStringLiteral("Projekt exportieren"));
    texts_.remember_title(this, 15);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    auto* path_frame = new QGroupBox(QStringLiteral("Zielpfad"), this);
    texts_.remember(path_frame, 996);
    auto* pl = new QGridLayout(path_frame);
    dest_path_ = new QLineEdit(path_frame);
    dest_path_->setReadOnly(true);
    dest_select_ = new QToolButton(path_frame);
    dest_select_->setText(QStringLiteral("..."));
    dest_select_->setToolTip(QStringLiteral("Zielpfad wählen"));
    texts_.remember_tooltip(dest_select_, 997);
    overwrite_ = new QCheckBox(QStringLiteral("Überschreibe existierende Dateien"), path_frame);
    overwrite_->setChecked(true);
    texts_.remember(overwrite_, 999);
    pl->addWidget(dest_path_, 0, 0);
    pl->addWidget(dest_select_, 0, 1);
    pl->addWidget(overwrite_, 1, 0, 1, 2);
    left->addWidget(path_frame);
    auto* ratio_frame = new QGroupBox(QStringLiteral("Pixel-Verhältnis"), this);
    texts_.remember(ratio_frame, 1000);
    auto* rl = new QGridLayout(ratio_frame);
    sizes_ = new SizeRatioFields(ratio_frame, rl, 0, texts_, false);
    left->addWidget(ratio_frame);
    left->addStretch(1);

    auto* kvl_frame = new QGroupBox(QStringLiteral("Kavelo Daten"), this);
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
    add(2, QStringLiteral("IP-Adresse :"), 87, {}, own_ip_);
    add(3, QStringLiteral("Server-IP :"), 737, QStringLiteral(" :"), project_.Server_IP);
    add(4, QStringLiteral("Server-Port :"), 738, QStringLiteral(" :"), project_.Server_Port);
    install_project_rules(project_);
    install_ip_rule(own_ip_);
    kl->setRowStretch(5, 1);
    top->addWidget(kvl_frame, 1);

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
    convert_ = new QPushButton(QStringLiteral("Transfer starten"), this);
    texts_.remember(convert_, 175);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    buttons->addWidget(convert_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    root->addLayout(buttons);

    chain_enter({project_.Project_Name, project_.System_No, own_ip_, project_.Server_IP, project_.Server_Port,
                 sizes_->new_H_Pixel(), sizes_->new_V_Pixel(), convert_});
    connect(dest_select_, &QToolButton::clicked, this, &RVPExport_Mainform::choose_destination);
    connect(convert_, &QPushButton::clicked, this, &RVPExport_Mainform::convert);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void RVPExport_Mainform::RVPExport_Initial()
{
    Sprachtexte_setzen();
    bar_->setValue(0);
    RVPExport_DestPath = scaled_copy_default_destination(RVPExport_SourcePath);
    dest_path_->setText(RVPExport_DestPath);
    const ExportProject project(RVPExport_SourcePath);
    const PROJEKT_Typ& p = project.project();
    project_.Project_Name->setText(trim_blanks(p.Name));
    project_.System_No->setText(QString::number(p.DevNr));
    own_ip_->setText(trim_blanks(p.PanelIP));
    project_.Server_IP->setText(trim_blanks(p.ServerIP));
    project_.Server_Port->setText(QString::number(p.ServerPort));
    sizes_->set_source(export_source_size(project, st_.Optionen.ED_PageWidth, st_.Optionen.ED_PageHeight));
}

void RVPExport_Mainform::error_message(const QString& detail)
{
    const QString fehler = text(927, QStringLiteral("Fehler")) + QStringLiteral("!");
    PromptService::message(this, fehler + QStringLiteral("\r\n") + detail + QStringLiteral("!"), fehler, QMessageBox::Critical);
}

void RVPExport_Mainform::choose_destination()
{
    const QString start = QFileInfo(dest_path_->text()).isDir() ? dest_path_->text() : trim_blanks(RVPExport_SourcePath);
    const QString chosen =
        Ordner_auswaehlen(text(968, QStringLiteral("direkte Verzeichnis-Auswahl")), start, this, false, {}, true);
    if (chosen.isEmpty())
        return;
    if (const auto dest = scaled_copy_destination(RVPExport_SourcePath, chosen)) {
        RVPExport_DestPath = *dest;
        dest_path_->setText(*dest);
        return;
    }
    error_message(text(1013, QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad")));
    dest_select_->setFocus();
}

void RVPExport_Mainform::convert()
{
    convert_->setEnabled(false);
    sizes_->leave_focused();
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
    setCursor(Qt::WaitCursor);
    run_.start(s);
}

void RVPExport_Mainform::reject()
{
    run_.cancel();
    QDialog::reject();
}

void RVPExport_Mainform::run_finished()
{
    unsetCursor();
    convert_->setEnabled(true);
    switch (run_.failure()) {
    case ScaledCopyRun::Failure::Destination:
        error_message(text(1013, QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad")));
        break;
    case ScaledCopyRun::Failure::NoConverter:
        error_message(text(1010, QStringLiteral("Die DLL 'QWBMP2PNG.dll' konnte nicht initialisiert werden")));
        break;
    case ScaledCopyRun::Failure::ProjectFiles: error_message(run_.failure_detail()); break;
    case ScaledCopyRun::Failure::Cancelled: break;
    case ScaledCopyRun::Failure::None:
        if (run_.complete())
            PromptService::message(this, text(285, QStringLiteral("Export erfolgreich abgeschlossen !")),
                                   text(15, QStringLiteral("Projekt exportieren")), QMessageBox::Information);
        else
            PromptService::message(this,
                                   QStringLiteral("Der Export ist nicht vollständig; nicht geschrieben:\r\n") +
                                       run_.refused_pictures().join(QStringLiteral("\r\n")),
                                   text(15, QStringLiteral("Projekt exportieren")), QMessageBox::Warning);
        break;
    }
    Q_EMIT copy_finished();
}

} // namespace kvl

/*
 * Builds the frames from which an export window is assembled and takes a run from the start button
 * to its end. A derived window calls the build functions first and attach afterwards, because
 * attach connects the run to the message label and the bar. At the start prepare_run turns the
 * button off and checks the sizes, then the derived class sets the wait cursor and starts its run.
 * When the run emits finished, end_run restores cursor and button and passes on to the derived
 * run_finished.
 */
#include "designer/export/ui/export_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/export/export_project.h"
#include "designer/export/export_run.h"

#include <QCheckBox>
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

// Keeps only a reference to `st`, which must outlive the window. The widget pointers stay null
// until the derived class calls the build functions.
ExportWindow::ExportWindow(const PandrelState& st, QWidget* parent)
    : QDialog(parent), st_(st)
{
}

ExportWindow::~ExportWindow() = default;

// Without `with_sub_dir`, sub_dir_ stays null and must not be used. The rows come from rowCount(),
// so the overwrite box lands in row 2 below the sub-path box, or in row 1 without it.
QGroupBox* ExportWindow::build_path_frame(bool with_sub_dir)
{
    auto* frame = texts_.group(QStringLiteral("Zielpfad"), 996, this);
    auto* grid = new QGridLayout(frame);
    dest_path_ = new QLineEdit(frame);
    dest_path_->setReadOnly(true);
    dest_select_ = new QToolButton(frame);
    dest_select_->setText(QStringLiteral("..."));
    dest_select_->setToolTip(QStringLiteral("Zielpfad wählen"));
    texts_.remember_tooltip(dest_select_, 997);
    grid->addWidget(dest_path_, 0, 0);
    grid->addWidget(dest_select_, 0, 1);
    if (with_sub_dir) {
        sub_dir_ = texts_.check_box(QStringLiteral("HTTP-Unterpfad automatisch erstellen"), 998, frame);
        sub_dir_->setChecked(true);
        grid->addWidget(sub_dir_, grid->rowCount(), 0, 1, 2);
    }
    overwrite_ = texts_.check_box(QStringLiteral("Überschreibe existierende Dateien"), 999, frame);
    overwrite_->setChecked(true);
    grid->addWidget(overwrite_, grid->rowCount(), 0, 1, 2);
    return frame;
}

QGroupBox* ExportWindow::build_ratio_frame(bool html)
{
    auto* frame = texts_.group(QStringLiteral("Pixel-Verhältnis"), 1000, this);
    // The size fields start at row 0 and take rows 0 to 3; a derived window can go on at row 4.
    sizes_ = new SizeRatioFields(frame, new QGridLayout(frame), 0, texts_, html);
    return frame;
}

QGroupBox* ExportWindow::build_project_frame()
{
    auto* frame = texts_.group(QStringLiteral("Kavelo Daten"), 1001, this);
    // The empty grid is needed already here because add_field fetches it from the frame.
    new QGridLayout(frame);
    return frame;
}

// The frame must already have a QGridLayout: the cast is unchecked and the result is used at once.
QLineEdit* ExportWindow::add_field(QGroupBox* frame, int row, const QString& german, int text_no, const QString& suffix)
{
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    auto* label = new QLabel(german, frame);
    texts_.remember(label, text_no, {}, suffix);
    auto* edit = new QLineEdit(frame);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void ExportWindow::build_progress(QVBoxLayout* root)
{
    auto* control = new QHBoxLayout;
    auto* control_label = new QLabel(QStringLiteral("Transfer-Kontrolle:"), this);
    texts_.remember(control_label, 313, {}, QStringLiteral(":"));
    msg_ = new QLabel(QStringLiteral("-"), this);
    control->addWidget(control_label);
    control->addWidget(msg_, 1);
    root->addLayout(control);
    bar_ = make_export_bar(this);
    root->addWidget(bar_);
}

// The returned layout has no parent yet, so the caller must add it to one. Index 1 is the place
// between the start button and the stretch.
QHBoxLayout* ExportWindow::build_buttons(const QString& start_caption, int start_text_no)
{
    auto* buttons = new QHBoxLayout;
    convert_ = texts_.button(start_caption, start_text_no, this);
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    buttons->addWidget(convert_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    // reject is virtual, so the click ends in ExportWindow::reject and also cancels the run.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

// The run is not owned, only remembered so that reject can cancel it.
void ExportWindow::attach(ExportRun& run)
{
    run_ = &run;
    connect(&run, &ExportRun::file_started, msg_, &QLabel::setText);
    connect(&run, &ExportRun::progress, bar_, &QProgressBar::setValue);
    connect(&run, &ExportRun::finished, this, &ExportWindow::end_run);
}

// After true the start button stays off until end_run, so the caller has to start a run that emits
// finished.
bool ExportWindow::prepare_run()
{
    convert_->setEnabled(false);
    // Must come before the size check, which would otherwise test the ratio from before the
    // current edit.
    sizes_->leave_focused();
    QString field;
    if (QLineEdit* empty = sizes_->empty_size_field(&field)) {
        error_message(field + QStringLiteral(": ") + QStringLiteral("die neue Größe muss mindestens 1 Pixel sein"));
        convert_->setEnabled(true);
        empty->setFocus();
        empty->selectAll();
        return false;
    }
    return true;
}

// Cursor and button are restored before run_finished, so the derived class shows its messages
// under the normal cursor and has the last word on the focus.
void ExportWindow::end_run()
{
    unsetCursor();
    convert_->setEnabled(true);
    run_finished();
}

// The derived window must have filled project_ with its fields before. set_source also puts both
// ratios back to 1.
void ExportWindow::show_project(const ExportProject& project)
{
    const PROJEKT_Typ& p = project.project();
    project_.Project_Name->setText(trim_blanks(p.Name));
    project_.System_No->setText(QString::number(p.DevNr));
    project_.Server_IP->setText(trim_blanks(p.ServerIP));
    project_.Server_Port->setText(QString::number(p.ServerPort));
    sizes_->set_source(export_source_size(project, st_.Optionen.ED_PageWidth, st_.Optionen.ED_PageHeight));
}

// No failure at all also ends in the default branch, so a caller may pass any result without
// testing it first.
bool ExportWindow::shared_failure_message(ExportFailure failure, const QString& detail)
{
    switch (failure) {
    case ExportFailure::Destination:
    case ExportFailure::DestinationLink: {
        const QString t = text(1013, QStringLiteral("Zuweisungsfehler: Quell- und Zielpfad"));
        error_message(detail.isEmpty() ? t : t + QStringLiteral("\r\n") + detail);
        return true;
    }
    case ExportFailure::NoConverter:
        error_message(text(1010, QStringLiteral("Die DLL 'QWBMP2PNG.dll' konnte nicht initialisiert werden")));
        return true;
    default: return false;
    }
}

// Adds the closing "!" itself: a detail "X" is shown as "Fehler!", a line break and "X!". Pass the
// detail without one.
void ExportWindow::error_message(const QString& detail)
{
    const QString fehler = text(927, QStringLiteral("Fehler")) + QStringLiteral("!");
    PromptService::message(this, fehler + QStringLiteral("\r\n") + detail + QStringLiteral("!"), fehler, QMessageBox::Critical);
}

QString ExportWindow::skipped_note(const ExportRun& run)
{
    return run.skipped().any_skipped() ? QStringLiteral("\r\n\r\n") + run.skipped().skipped_note() : QString();
}

// Escape comes here too, through QDialog. run_ is null until attach, and cancel is called whether
// or not a run is active.
void ExportWindow::reject()
{
    if (run_)
        run_->cancel();
    QDialog::reject();
}

} // namespace kvl

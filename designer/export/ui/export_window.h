#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"
#include "designer/export/ui/export_fields.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kvl {

class ExportProject;
class ExportRun;
enum class ExportFailure;
struct PandrelState;

// What both export windows share: the destination frame, the size ratios, the project fields,
// the message line with its progress bar, the start and Abbrechen buttons, and the run's
// messages, cursor and cancel.
class ExportWindow : public QDialog {
    Q_OBJECT
public:
    ~ExportWindow() override;

    void Sprachtexte_setzen() { texts_.apply(); }
    void reject() override; // Abbrechen and the close box; a running export stops between pictures

    QLineEdit* dest_path() const { return dest_path_; }
    QCheckBox* Check_OverwriteFiles() const { return overwrite_; }
    SizeRatioFields& sizes() { return *sizes_; }
    const ProjectFields& project_fields() const { return project_; }
    QPushButton* convert_butt() const { return convert_; }
    QLabel* Msg_Label() const { return msg_; }
    QProgressBar* pic_bar() const { return bar_; }

protected:
    ExportWindow(const PandrelState& st, QWidget* parent);

    // "Zielpfad": the destination, its "..." button, "HTTP-Unterpfad" (with_sub_dir) and
    // "Überschreibe existierende Dateien".
    QGroupBox* build_path_frame(bool with_sub_dir);
    // "Pixel-Verhältnis" with the size fields (html: the HTML export's labels).
    QGroupBox* build_ratio_frame(bool html);
    // "Kavelo Daten", empty; rows come with add_field.
    QGroupBox* build_project_frame();
    // A label and a line edit in a row of a frame's grid.
    QLineEdit* add_field(QGroupBox* frame, int row, const QString& german, int text_no, const QString& suffix = {});
    // "Transfer-Kontrolle:", the message line and the progress bar.
    void build_progress(QVBoxLayout* root);
    // The start button and Abbrechen; more buttons go in before the stretch.
    QHBoxLayout* build_buttons(const QString& start_caption, int start_text_no);

    // Messages, progress and end of the run go to the window.
    void attach(ExportRun& run);
    // The start button is off and a size field still being edited is left. False (the button
    // on again, the message shown) when a size is below 1 pixel.
    bool prepare_run();
    void launch_started() { setCursor(Qt::WaitCursor); }
    // The name, number, server fields and the source size of the project.
    void show_project(const ExportProject& project);
    virtual void run_finished() = 0;
    // The messages for the failures both runs share; false for the others.
    bool shared_failure_message(ExportFailure failure, const QString& detail);
    void error_message(const QString& detail);
    // "\r\n\r\n" and the names the run left out (links and the like), "" when none.
    static QString skipped_note(const ExportRun& run);

    const PandrelState& st_;
    TextRegistry texts_;
    QLineEdit* dest_path_ = nullptr;
    QToolButton* dest_select_ = nullptr;
    QCheckBox* sub_dir_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    SizeRatioFields* sizes_ = nullptr;
    ProjectFields project_;
    QPushButton* convert_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* msg_ = nullptr;
    QPushButton* cancel_ = nullptr;

private:
    void end_run();

    ExportRun* run_ = nullptr;
};

} // namespace kvl

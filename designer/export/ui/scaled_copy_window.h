#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"
#include "designer/export/scaled_copy.h"
#include "designer/export/ui/export_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kvl {

struct PandrelState;

// "Projekt exportieren": a copy of the project scaled to another panel size, with its own
// name, device number and addresses.
class RVPExport_Mainform : public QDialog {
    Q_OBJECT
public:
    RVPExport_Mainform(const PandrelState& st, QWidget* parent = nullptr);
    ~RVPExport_Mainform() override;

    QString RVPExport_SourcePath;
    QString RVPExport_DestPath;

    void RVPExport_Initial();
    void Sprachtexte_setzen() { texts_.apply(); }
    void choose_destination();
    void convert();
    ScaledCopyRun& run() { return run_; }
    void reject() override; // Abbrechen and the close box; a running export stops between pictures

    QLineEdit* dest_path() const { return dest_path_; }
    QToolButton* DestPath_select() const { return dest_select_; }
    QCheckBox* Check_OverwriteFiles() const { return overwrite_; }
    SizeRatioFields& sizes() { return *sizes_; }
    const ProjectFields& project_fields() const { return project_; }
    QLineEdit* ownIPAddr() const { return own_ip_; }
    QPushButton* convert_butt() const { return convert_; }
    QLabel* Msg_Label() const { return msg_; }
    QProgressBar* pic_bar() const { return bar_; }

Q_SIGNALS:
    void copy_finished();

private:
    void build();
    void run_finished();
    void error_message(const QString& detail);

    const PandrelState& st_;
    TextRegistry texts_;
    ScaledCopyRun run_;
    QLineEdit* dest_path_ = nullptr;
    QToolButton* dest_select_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    SizeRatioFields* sizes_ = nullptr;
    ProjectFields project_;
    QLineEdit* own_ip_ = nullptr;
    QPushButton* convert_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* msg_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

#pragma once
#include "designer/export/scaled_copy.h"
#include "designer/export/ui/export_window.h"

class QGroupBox;
class QLineEdit;
class QToolButton;

namespace kvl {

// "Projekt exportieren": a copy of the project scaled to another panel size, with its own
// name, device number and addresses.
class RVPExport_Mainform : public ExportWindow {
    Q_OBJECT
public:
    RVPExport_Mainform(const PandrelState& st, QWidget* parent = nullptr);
    ~RVPExport_Mainform() override;

    QString RVPExport_SourcePath;
    QString RVPExport_DestPath;

    void RVPExport_Initial();
    void choose_destination();
    void convert();
    ScaledCopyRun& run() { return run_; }

    QToolButton* DestPath_select() const { return dest_select_; }
    QLineEdit* ownIPAddr() const { return own_ip_; }

Q_SIGNALS:
    void copy_finished();

private:
    void build();
    QGroupBox* build_kvl_frame();
    void run_finished() override;

    ScaledCopyRun run_;
    QLineEdit* own_ip_ = nullptr;
};

} // namespace kvl

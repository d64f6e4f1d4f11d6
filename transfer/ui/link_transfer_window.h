/*
 * Declares the window that joins a LinkTransfer model to its widgets. The model holds the state
 * and the window displays it, while the base class supplies the modal frame and the closing path
 * that ends in stop().
 */
#pragma once
#include <QStringList>

#include "common/ui/text_registry.h"
#include "transfer/link_transfer.h"
#include "transfer/ui/maintenance_ui.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kvl {

class DeviceLink;

// "System Transfer": brings the system's files onto its controller through the device link.
class KVL_Studio_TransferSystem : public MaintenanceDialog {
    Q_OBJECT
public:
    KVL_Studio_TransferSystem(DeviceLink& link, const TransferSystemMembers& members, const QString& project_folder,
                              const QStringList& transfer_files, QWidget* parent = nullptr);
    ~KVL_Studio_TransferSystem() override;

    // The model is a member, so the reference is good only as long as the window lives.
    LinkTransfer& model() { return model_; }

    QLabel* DevNameLabel() const { return dev_name_; }
    QPushButton* Kabel_ok() const { return kabel_ok_; }
    QLabel* Response_InfoLabel() const { return status_; }
    QGroupBox* SYSTransfer_Frame() const { return frame_; }
    QPushButton* TransferStarten() const { return start_; }
    QLabel* TransferFileNameLabel() const { return file_name_; }
    QProgressBar* ProgressBarDateien() const { return files_bar_; }
    QProgressBar* ProgressBarBytes() const { return bytes_bar_; }
    QPushButton* Abbrechen() const { return cancel_; }

    void Sprachtexte_setzen();

protected:
    // Called by the base class's reject() before the dialog closes.
    void stop() override { model_.Abbrechen(); }

private:
    void render();

    // Held by reference for the connection dialog, so the link must outlive the window.
    DeviceLink& link_;
    LinkTransfer model_;
    TextRegistry texts_;
    // Set once by the constructor; the widgets belong to their Qt parents and are not deleted
    // here.
    QLabel* dev_name_ = nullptr;
    QPushButton* kabel_ok_ = nullptr;
    QLabel* status_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* file_name_ = nullptr;
    QProgressBar* files_bar_ = nullptr;
    QProgressBar* bytes_bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

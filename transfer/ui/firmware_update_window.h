#pragma once

#include "common/ui/text_registry.h"
#include "transfer/firmware_update.h"
#include "transfer/ui/maintenance_ui.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace kvl {

class DeviceLink;

// "Kavelo Firmware Updating": an update-information file, a check of the target
// controller and the update through the device link. Closed only by Schliessen.
class KVL_Studio_FirmwareUpdate : public MaintenanceDialog {
    Q_OBJECT
public:
    // `fwq_folder` is the studio's FWQ folder (Prog_Pfad): read from the INI at load and
    // replaced, and written back, when the window closes.
    KVL_Studio_FirmwareUpdate(DeviceLink& link, QString& fwq_folder, const QString& ini_file, const QString& app_path,
                              QWidget* parent = nullptr);
    ~KVL_Studio_FirmwareUpdate() override;

    FirmwareUpdate& model() { return model_; }

    QLabel* Location_Label() const { return location_; }
    QPushButton* Suchen() const { return search_; }
    QListWidget* FWQ_FileList() const { return files_; }
    QLabel* FWQ_Infolabel() const { return info_; }
    QLineEdit* Device_Number_Input() const { return dev_input_; }
    QPushButton* Device_Checking() const { return checking_; }
    QPushButton* Upload_Start() const { return upload_; }
    QLabel* Update_Prozess_Label() const { return process_; }
    QPushButton* Schliessen() const { return close_; }

    // A click on entry `row` of FWQ_FileList.
    void click_info_file(int row);

    void Sprachtexte_setzen();
    // Schliessen and Escape: asks before it cancels a running update.
    void reject() override;

private:
    void build_file_choice(QVBoxLayout* top);
    void build_target_group(QVBoxLayout* top);
    void render();
    void fill_file_list();
    void choose_folder();
    void on_schliessen();
    void on_done();
    void finish_closing();

    DeviceLink& link_;
    QString& fwq_folder_;
    QString ini_file_;
    QString app_path_;
    FirmwareUpdate model_;
    TextRegistry texts_;
    QLabel* location_ = nullptr;
    QPushButton* search_ = nullptr;
    QListWidget* files_ = nullptr;
    QLabel* info_ = nullptr;
    QLineEdit* dev_input_ = nullptr;
    QPushButton* checking_ = nullptr;
    QPushButton* upload_ = nullptr;
    QLabel* process_ = nullptr;
    QPushButton* close_ = nullptr;
    bool closing_ = false;
};

} // namespace kvl

/*
 * Declares the assistant window as a thin view: the model member holds the procedure, and the
 * getters hand out the widgets that show it.
 */
#pragma once

#include "common/ui/text_registry.h"
#include "transfer/config_assistant.h"
#include "transfer/ui/maintenance_ui.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kvl {

class DeviceLink;

// "Konfigurations-Assistent": gives the controller on the serial cable its device number
// and network settings.
class KVL_Studio_KonfigAssistent : public MaintenanceDialog {
    Q_OBJECT
public:
    KVL_Studio_KonfigAssistent(DeviceLink& link, const KonfigAssistMembers& members, QWidget* parent = nullptr);
    ~KVL_Studio_KonfigAssistent() override;

    ConfigAssistant& model() { return model_; }

    QLabel* DevNameLabel() const { return dev_name_; }
    QPushButton* Kabel_ok() const { return kabel_ok_; }
    QLabel* Response_InfoLabel() const { return status_; }
    QFrame* Konfig_Assist_Frame() const { return frame_; }
    QPushButton* Start() const { return start_; }
    QProgressBar* ProgressBarAutoconfig() const { return bar_; }
    QLabel* ConfigStep_PhaseLabel() const { return phase_; }
    QPushButton* Abbrechen() const { return cancel_; }

    void Sprachtexte_setzen();

protected:
    // Ends the model's work through the same call the destructor makes.
    void stop() override { model_.Abbrechen(); }

private:
    void render();
    void on_check_failed();

    // Held by reference and also passed to the model, so the link must outlive the window.
    DeviceLink& link_;
    // Held by value: it is destroyed before the base class deletes the child widgets, and its
    // connections to them end with it.
    ConfigAssistant model_;
    TextRegistry texts_;
    QLabel* dev_name_ = nullptr;
    QPushButton* kabel_ok_ = nullptr;
    QLabel* status_ = nullptr;
    QFrame* frame_ = nullptr;
    QPushButton* start_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* phase_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"
#include "studio/core/korvex_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvl {

// System settings of one system of the project (device number, name, DHCP, addresses).
// The caller sets DatSatz (index in SYS_Daten) and shows it modally; OK writes the system back.
class KVL_Studio_SYS_Einstellungen : public QDialog {
    Q_OBJECT
public:
    explicit KVL_Studio_SYS_Einstellungen(KorvexState& st, QWidget* parent = nullptr);
    void set_datsatz(int index);
    int datsatz() const;

    // Controls by their names (tests).
    QLabel* DatSatz() const { return datsatz_; }
    QLineEdit* SYS_Einstellung_DevNr() const { return sys_einstellung_devnr_; }
    QLineEdit* SYS_Einstellung(int i) const { return sys_einstellung_[i]; } // 0 name, 1 IP, 2 mask, 3 gateway, 4 cascade
    QCheckBox* DHCP_check() const { return dhcp_check_; }
    QLabel* Dev_ID() const { return dev_id_; }
    QPushButton* OKButton() const { return ok_button_; }

Q_SIGNALS:
    // After OK: the system view must be refreshed.
    void system_changed();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fill();
    void dhcp_clicked();
    void ok_clicked();
    void Sprachtexte_setzen() { texts_.apply(); }
    TextRegistry texts_;

    KorvexState& st_;
    QLabel* datsatz_ = nullptr;
    QLineEdit* sys_einstellung_devnr_ = nullptr;
    QLineEdit* sys_einstellung_[5] = {};
    QCheckBox* dhcp_check_ = nullptr;
    QLabel* dev_id_ = nullptr;
    QPushButton* ok_button_ = nullptr;
    QLabel* label_devnr_ = nullptr;
    QLabel* label_name_ = nullptr;
    QLabel* label_ip_ = nullptr;
    QLabel* label_mask_ = nullptr;
    QLabel* label_gate_ = nullptr;
    QLabel* label_cascade_ = nullptr;
    QLabel* label_cascade_note_ = nullptr;
    bool filled_ = false;
};

// Address and TCP port of the network device behind one TCP port of a system.
class KVL_Studio_Dev_IP_Port : public QDialog {
    Q_OBJECT
public:
    explicit KVL_Studio_Dev_IP_Port(QWidget* parent = nullptr);

    // Controls by their names: the caller fills the port, the client slot and the system (the
    // last two hidden) and the address fields, and reads the address fields after the dialog.
    QLabel* PortNr() const { return port_nr_; }
    QLabel* TCPNum() const { return tcp_num_; }
    QLabel* DatSatz() const { return datsatz_; }
    QLineEdit* SYS_Einstellung(int i) const { return sys_einstellung_[i]; } // 0 IP address, 1 TCP port
    QPushButton* OK() const { return ok_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ok_clicked();
    void Sprachtexte_setzen() { texts_.apply(); }
    TextRegistry texts_;
    QLabel* port_nr_ = nullptr;
    QLabel* tcp_num_ = nullptr;
    QLabel* datsatz_ = nullptr;
    QLineEdit* sys_einstellung_[2] = {};
    QPushButton* ok_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* label_ip_ = nullptr;
    QLabel* label_port_ = nullptr;
};

// Name of a new project; an empty (trimmed) name after the dialog means cancelled.
class KVL_Studio_ProjektName : public QDialog {
    Q_OBJECT
public:
    explicit KVL_Studio_ProjektName(QWidget* parent = nullptr);
    QLineEdit* Project_Name() const { return project_name_; }
    QPushButton* OK() const { return ok_; }
    QPushButton* Abbrechen() const { return cancel_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Sprachtexte_setzen() { texts_.apply(); }
    TextRegistry texts_;
    QLineEdit* project_name_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* label_ = nullptr;
};

} // namespace kvl

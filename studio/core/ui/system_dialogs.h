#pragma once
#include <QDialog>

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

    QLabel* DatSatz = nullptr;
    QLineEdit* SYS_Einstellung_DevNr = nullptr;
    QLineEdit* SYS_Einstellung[5] = {}; // 0 name, 1 IP, 2 mask, 3 gateway, 4 cascade
    QCheckBox* DHCP_check = nullptr;
    QLabel* Dev_ID = nullptr;
    QPushButton* OKButton = nullptr;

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
    void Sprachtexte_setzen();

    KorvexState& st_;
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

    QLabel* PortNr = nullptr;
    QLabel* TCPNum = nullptr;           // hidden
    QLabel* DatSatz = nullptr;          // hidden
    QLineEdit* SYS_Einstellung[2] = {}; // 0 IP address, 1 TCP port

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ok_clicked();
    void Sprachtexte_setzen();
    QPushButton* OK = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* label_ip_ = nullptr;
    QLabel* label_port_ = nullptr;
};

// Name of a new project; an empty (trimmed) name after the dialog means cancelled.
class KVL_Studio_ProjektName : public QDialog {
    Q_OBJECT
public:
    explicit KVL_Studio_ProjektName(QWidget* parent = nullptr);
    QLineEdit* Project_Name = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Abbrechen = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Sprachtexte_setzen();
    QLabel* label_ = nullptr;
};

} // namespace kvl

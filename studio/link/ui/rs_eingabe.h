#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;

namespace kvl {

class DeviceLink;
class LinkDialogFields;

// "Schnittstellen - Parameter": serial port and line settings or a TCP address
// and port for the link. OK stores them in the link's settings and opens the link.
class RS_EINGABE : public QDialog {
    Q_OBJECT
public:
    explicit RS_EINGABE(DeviceLink& link, QWidget* parent = nullptr);
    ~RS_EINGABE() override;

    // Controls by their names (tests and the language relabelling).
    QRadioButton* COM_Sel(int i) const { return i == 1 ? opt_serial_ : opt_tcp_; }
    QComboBox* Comport() const { return comport_; }
    QComboBox* Baudrate() const { return baud_; }
    QComboBox* Databit() const { return databit_; }
    QComboBox* Stopbit() const { return stopbit_; }
    QComboBox* Parity() const { return parity_; }
    QComboBox* Handshake() const { return handshake_; }
    QLineEdit* editHostName() const { return host_; }
    QLineEdit* editPortNr() const { return port_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

    // The list entries as the dialog shows them.
    static QStringList comport_entries();
    static QStringList baud_entries();
    static QStringList parity_entries();

    void Sprachtexte_setzen();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void load_values();
    void on_ok();
    void on_cancel();
    void filter_host_text();

    DeviceLink& link_;
    QRadioButton* opt_serial_ = nullptr;
    QRadioButton* opt_tcp_ = nullptr;
    QComboBox* comport_ = nullptr;
    QComboBox* baud_ = nullptr;
    QComboBox* databit_ = nullptr;
    QComboBox* stopbit_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* handshake_ = nullptr;
    QLabel* lists_labels_[6] = {};
    QLabel* host_label_ = nullptr;
    QLabel* port_label_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    LinkDialogFields* fields_ = nullptr;
    bool filtering_ = false;
};

} // namespace kvl

#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <functional>

#include "common/ui/text_registry.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kvl {

class DDE_Client_form;
class DesignerLink;
class LinkDialogFields;
struct PandrelState;

namespace pandrel {

// The designer's "Schnittstellen - Parameter": a serial port, a TCP address, or the virtual
// server on this computer. OK stores the choice in the link's settings and opens the link; for
// the virtual server it first links to the server program (starting it when needed) and hands
// it the reference studio project.
class RS_EINGABE : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 3500;
    static constexpr int kPollMs = 100;

    // dde: loads the control-link client (it links or starts the server).
    RS_EINGABE(PandrelState& st, DesignerLink& link, bool studio_reference, std::function<DDE_Client_form*()> dde,
               QWidget* parent = nullptr);
    ~RS_EINGABE() override;

    // Controls (tests and the language relabelling). COM_Sel(0) is the virtual server.
    QRadioButton* COM_Sel(int i) const { return options_[i]; }
    QComboBox* Comport() const { return lists_[0]; }
    QComboBox* Baudrate() const { return lists_[1]; }
    QComboBox* Databit() const { return lists_[2]; }
    QComboBox* Stopbit() const { return lists_[3]; }
    QComboBox* Parity() const { return lists_[4]; }
    QComboBox* Handshake() const { return lists_[5]; }
    QLineEdit* editHostName() const { return host_; }
    QLineEdit* editPortNr() const { return port_; }
    QLabel* Label8() const { return label8_; }
    QPushButton* Schnittst_OK() const { return ok_; }
    QPushButton* Schnittst_Abbruch() const { return cancel_; }
    // The OK of the virtual server is waiting for the server's link.
    bool waiting() const { return wait_timer_ != nullptr && wait_clock_.isValid(); }

    static QStringList comport_entries();
    static QStringList baud_entries();
    static QStringList parity_entries();

    void Sprachtexte_setzen() { texts_.apply(); }

Q_SIGNALS:
    // Abbrechen: the terminal stops its watch.
    void watch_stop_requested();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void load_values();
    void on_ok();
    void on_cancel();
    void wait_step();
    void finish();
    void filter_host_text();

    PandrelState& st_;
    DesignerLink& link_;
    std::function<DDE_Client_form*()> dde_;
    QRadioButton* options_[3] = {};
    QComboBox* lists_[6] = {};
    QLabel* list_labels_[6] = {};
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLabel* label7_ = nullptr;
    QLabel* label8_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    LinkDialogFields* fields_ = nullptr;
    QTimer* wait_timer_ = nullptr;
    QElapsedTimer wait_clock_;
    DDE_Client_form* waiting_for_ = nullptr;
    bool filtering_ = false;
    TextRegistry texts_;
};

} // namespace pandrel
} // namespace kvl

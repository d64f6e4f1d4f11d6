#pragma once
#include <QElapsedTimer>
#include <functional>
#include <optional>

#include "common/ui/connection_dialog.h"
#include "common/ui/editor_support.h"

class QLabel;
class QRadioButton;
class QTimer;

namespace kvl {

class DDE_Client_form;
class DesignerLink;
struct PandrelState;

namespace pandrel {

// The designer's "Schnittstellen - Parameter": a serial port, a TCP address, or the virtual
// server on this computer. OK stores the choice in the link's settings and opens the link; for
// the virtual server it first links to the server program (starting it when needed) and hands
// it the reference studio project.
class RS_EINGABE : public ConnectionDialog {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 3500;
    static constexpr int kPollMs = 100;

    // dde: loads the control-link client (it links or starts the server).
    RS_EINGABE(PandrelState& st, DesignerLink& link, bool studio_reference, std::function<DDE_Client_form*()> dde,
               QWidget* parent = nullptr);
    ~RS_EINGABE() override;

    // COM_Sel(0) is the virtual server; Label8 tells whether a studio reference project is set.
    QLabel* Label8() const { return label8_; }
    // The OK of the virtual server is waiting for the server's link.
    bool waiting() const { return wait_timer_ != nullptr && wait_clock_.isValid(); }

Q_SIGNALS:
    // Abbrechen: the terminal stops its watch.
    void watch_stop_requested();

protected:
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
    QRadioButton* virtual_server_ = nullptr;
    QLabel* label7_ = nullptr;
    QLabel* label8_ = nullptr;
    QTimer* wait_timer_ = nullptr;
    QElapsedTimer wait_clock_;
    DDE_Client_form* waiting_for_ = nullptr;
    std::optional<BusyCursor> busy_; // while the OK waits for the server
    bool filtering_ = false;
};

} // namespace pandrel
} // namespace kvl

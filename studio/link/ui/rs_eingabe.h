#pragma once
#include "common/ui/connection_dialog.h"

namespace kvl {

class DeviceLink;

// "Schnittstellen - Parameter": serial port and line settings or a TCP address
// and port for the link. OK stores them in the link's settings and opens the link.
class RS_EINGABE : public ConnectionDialog {
    Q_OBJECT
public:
    explicit RS_EINGABE(DeviceLink& link, QWidget* parent = nullptr);
    ~RS_EINGABE() override;

    // "Abbrechen" or the close box emptied the send slot: the attempt is over.
    bool line_dropped() const { return line_dropped_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void load_values();
    void on_ok();
    void on_cancel();
    void filter_host_text();

    DeviceLink& link_;
    bool filtering_ = false;
    bool line_dropped_ = false;
};

} // namespace kvl

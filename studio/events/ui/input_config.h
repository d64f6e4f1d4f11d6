#pragma once
#include "studio/events/ui/event_keys_form.h"

class QFrame;

namespace kvl {

// The input events of a system ("Systemeingänge konfigurieren"): for each of its 8 or 16 inputs
// the line the controller runs when the contact closes and the one when it opens, kept in
// "<dev>_INPUT.mac" of the project folder. The caller sets the three members, then load(), then
// shows the window modally.
class KVL_Studio_Input_config : public EventKeysForm {
    Q_OBJECT
public:
    explicit KVL_Studio_Input_config(EventsContext& ctx, QWidget* parent = nullptr);

    qint16 IMAC_Push_Count = 0;    // inputs (close events): 8 or 16
    qint16 IMAC_Release_Count = 0; // open events
    qint16 IMAC_DeviceNumber = 0;

    bool load() override;
    QString event_file() const override;
    void IMAC_Daten_drucken();

    QFrame* Backgrd_16() const { return backgrd_16_; }

protected:
    int close_row(int k) const override { return input_close_row(k); }
    int open_row(int k) const override { return input_open_row(IMAC_Push_Count, k); }
    WriteResult save(const QString& path) override { return IMAC_Datei_speichern(path, rows_); }
    void print_events() override { IMAC_Daten_drucken(); }

private:
    QFrame* backgrd_16_ = nullptr;
};

} // namespace kvl

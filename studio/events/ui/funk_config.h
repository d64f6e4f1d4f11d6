#pragma once
#include "studio/events/radio_receive.h"
#include "studio/events/ui/event_keys_form.h"

#include <array>

class QGridLayout;
class QGroupBox;
class QLabel;
class QTimer;

namespace kvl {

// The radio-remote events of a system ("Funksystem konfigurieren"): for each key of up to four
// remotes of 32 keys the line the controller runs when the key is pressed and the one when it is
// released, kept in "<dev>_FUNK.mac" of the project folder. The controller can be asked to report
// the radio codes it receives ("RFCODEON"); each reported code selects its remote and key. The
// caller sets the three members, then load(), then shows the window modally.
class KVL_Studio_Funk_config : public EventKeysForm {
    Q_OBJECT
public:
    static constexpr int kCodeTickMs = 400;

    explicit KVL_Studio_Funk_config(EventsContext& ctx, QWidget* parent = nullptr);

    qint16 FMAC_Push_Count = 0;    // key-press events: 128
    qint16 FMAC_Release_Count = 0; // key-release events
    qint16 FMAC_DeviceNumber = 0;

    bool load() override;
    QString event_file() const override;
    void FMAC_Daten_drucken();

    // FB_No_offset(r - 1): remote r (1..4) becomes the selected one.
    void select_remote(int r);
    int selected_remote() const { return remote_; }
    // "nur gewählte FB löschen": question 886, then the remote's rows empty and key 1 is selected.
    void clear_remote();
    // "Funk-Empfang Hilfe": asks the controller to report received codes.
    void request_codes();
    // One tick of RF_Code_Timer.
    void rf_code_tick();
    int receive_state() const { return receiver_.state(); }

    // Controls for tests.
    QPushButton* remote_button(int r) const { return remotes_.at(size_t(r - 1)); }
    QPushButton* request_button() const { return request_; }
    QPushButton* clear_remote_button() const { return clear_remote_; }
    QLabel* ampel(int i) const { return ampel_.at(size_t(i)); }
    QLabel* RF_Image() const { return rf_image_; }
    QTimer* RF_Code_Timer() const { return timer_; }
    // The colour a key button shows (its group's, or red when selected).
    static QColor key_colour(int k);

protected:
    int close_row(int k) const override { return radio_press_row(radio_key_number(remote_, k)); }
    int open_row(int k) const override { return radio_release_row(radio_key_number(remote_, k)); }
    WriteResult save(const QString& path) override { return FMAC_Datei_speichern(path, rows_); }
    void print_events() override { FMAC_Daten_drucken(); }
    void key_selected(int k) override;
    void closing() override;

private:
    QGroupBox* build_remote_row();
    void arrange(QGroupBox* frame, QLabel* field_caption, QGridLayout* field);
    int remote_ = 1;
    RfCodeReceiver receiver_;
    std::array<QPushButton*, 4> remotes_{};
    std::array<QLabel*, 2> ampel_{};
    QLabel* rf_image_ = nullptr;
    QPushButton* request_ = nullptr;
    QPushButton* clear_remote_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace kvl

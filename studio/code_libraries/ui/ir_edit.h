#pragma once
#include <QDialog>
#include <array>

#include "common/ui/text_registry.h"
#include "studio/code_libraries/ir_row_edit.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kvl {

// "IR_Edit": one IR code of an IR window: name, carrier, repeats, hour meter and delay,
// and, in the wide view, what its packet holds. Escape and the window's close act as
// "Abbrechen".
class IR_Edit : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNarrowTwips = 6165;
    static constexpr int kWideTwips = 11865;
    static constexpr int kHeightTwips = 3500;

    // `caption` is the IR window's caption; `over` the window it is centred on.
    IR_Edit(const IrCarrierLimits& limits, const QString& caption, QWidget* over = nullptr);

    // The caller's part: the row's values and packet into the fields.
    void fill(int row_number, const Port_Zeile& row);
    // The fields as they stand (the carrier bounded as on leaving its box).
    IrEditValues values() const;

    QLabel* IRC_TabellenNr() const { return row_no_; }
    QLineEdit* IRC_Tastenbezeichnung() const { return name_; }
    QLabel* Toggle_IndexAnzeige() const { return toggle_; }
    QLineEdit* IRC_Frequenz() const { return freq_; }
    QLabel* IR_CarrierRange() const { return range_; }
    QLineEdit* IRC_Repeatings() const { return repeats_; }
    QComboBox* IRC_Timecounter() const { return timecounter_; }
    QLineEdit* IRC_Delayafter() const { return delay_; }
    QLabel* WAIT_TimeINsec() const { return wait_sec_; }
    QLabel* WAIT_TimeINmin() const { return wait_min_; }
    QPlainTextEdit* IRC_SendeString() const { return hex_; }
    QLabel* IRC_Gesamtlaenge() const { return length_; }
    QLabel* IRC_Sende_mode() const { return mode_; }
    QLabel* Triggerstring_Laenge() const { return index_length_; }
    QLineEdit* IRC_TriggerString() const { return index_; }
    QLabel* Repeating_Pause() const { return repeat_pause_; }
    QLabel* Timingpaar_Menge() const { return pairs_; }
    QLabel* Impulse(int i) const { return pulses_[size_t(i)]; }
    QLabel* Pausen(int i) const { return pauses_[size_t(i)]; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* Abbrechen() const { return cancel_; }
    QLabel* Label5() const { return toggle_view_; }
    // The repeat labels Label1(5) and Label1(8).
    QLabel* repeat_label(int i) const { return i == 5 ? repeat_label_ : repeat_hint_; }
    bool wide() const { return wide_; }
    void toggle_view();

    void Sprachtexte_setzen();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    QWidget* build_entry_fields();
    void build_buttons(QWidget* left, QGridLayout* g);
    QWidget* build_packet_view();
    void install_field_rules();
    void delay_changed();
    void bound_carrier();

    IrCarrierLimits limits_;
    QWidget* over_ = nullptr;
    TextRegistry texts_;
    bool wide_ = false;
    bool placed_ = false;

    QLabel* row_no_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* name_label_ = nullptr;
    QLabel* toggle_ = nullptr;
    QLineEdit* freq_ = nullptr;
    QLabel* range_ = nullptr;
    QLineEdit* repeats_ = nullptr;
    QLabel* repeat_label_ = nullptr;
    QLabel* repeat_hint_ = nullptr;
    QComboBox* timecounter_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QLabel* wait_sec_ = nullptr;
    QLabel* wait_min_ = nullptr;
    QWidget* details_ = nullptr;
    QPlainTextEdit* hex_ = nullptr;
    QLabel* length_ = nullptr;
    QLabel* mode_ = nullptr;
    QLabel* index_length_ = nullptr;
    QLineEdit* index_ = nullptr;
    QLabel* repeat_pause_ = nullptr;
    QLabel* pairs_ = nullptr;
    std::array<QLabel*, 8> pulses_{};
    std::array<QLabel*, 8> pauses_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* toggle_view_ = nullptr;
};

} // namespace kvl

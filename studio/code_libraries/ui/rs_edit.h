#pragma once
#include <QDialog>
#include <array>

#include "common/ui/text_registry.h"
#include "studio/code_libraries/rs_row_edit.h"

class QComboBox;
class QGroupBox;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kvl {

// "RS_Edit": one row of an RS window: name, data bytes as hex text with an ASCII input
// help and presets, hour meter and delay; group and number in hidden fields. Only
// "ok" (when its checks pass) and "Abbrechen" (also Escape) end it.
class RS_Edit : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 8580;
    static constexpr int kHeightTwips = 5700;

    // `caption` is the RS window's caption; `over` the window it is placed on.
    explicit RS_Edit(const QString& caption, QWidget* over = nullptr);

    // The caller's part: the row number as the Sel label shows it and the row.
    void fill(const QString& row_number, const Port_Zeile& row);
    // The fields as "ok" takes them; group and number the hidden fields cannot show
    // (10 and more) keep the row's values.
    RsEditValues values() const;

    // "Asc zu Hex" (also F10 in the ASCII field) and "Hex zu Asc".
    void ascii_to_hex();
    void hex_to_ascii();
    // Preset 0 "...CRLF", 1 "...CR", 2 "...LF", 3 "STX...", 4 "...ETX".
    void preset(int index);

    QLabel* RSC_TabellenNr() const { return row_no_; }
    QLineEdit* RSC_Tastenbezeichnung() const { return name_; }
    QLineEdit* RSC_HEXSendeString() const { return hex_; }
    QLabel* HEX_aktCursPos() const { return caret_; }
    QLabel* RSC_Gesamtlaenge() const { return length_; }
    QPushButton* HEX_Helper(int i) const { return presets_[size_t(i)]; }
    QLineEdit* RSC_Ascii_Insert() const { return ascii_; }
    QPushButton* Ascii_to_Hex() const { return to_hex_; }
    QPushButton* Hex_to_Ascii() const { return to_ascii_; }
    QRadioButton* Opt_Ueberschr(int i) const { return i == 0 ? overwrite_ : append_; }
    QComboBox* RSC_Timecounter() const { return timecounter_; }
    QLineEdit* RSC_Delayafter() const { return delay_; }
    QLabel* WAIT_TimeINsec() const { return wait_sec_; }
    QLabel* WAIT_TimeINmin() const { return wait_min_; }
    QLineEdit* RSC_Gruppe() const { return group_; }
    QLineEdit* RSC_GroupNr() const { return number_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* Abbrechen() const { return cancel_; }

    // RS_Edit_Sprachtexte_setzen.
    void Sprachtexte_setzen();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    QLayout* build_name_rows();
    QGroupBox* build_hex_group();
    QLayout* build_timing_rows();
    QLayout* build_buttons();
    void install_field_rules();
    void hex_changed();
    void show_caret();
    void delay_changed();
    void try_ok();
    void refuse(const QString& message, QLineEdit* focus, bool caret_to_end);

    QWidget* over_ = nullptr;
    TextRegistry texts_;
    bool placed_ = false;
    QString last_hex_;
    int orig_group_ = 0;
    int orig_number_ = 0;

    QLabel* row_no_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QLabel* caret_ = nullptr;
    QLabel* length_ = nullptr;
    std::array<QPushButton*, 5> presets_{};
    QLineEdit* ascii_ = nullptr;
    QPushButton* to_hex_ = nullptr;
    QPushButton* to_ascii_ = nullptr;
    QRadioButton* overwrite_ = nullptr;
    QRadioButton* append_ = nullptr;
    QComboBox* timecounter_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QLabel* wait_sec_ = nullptr;
    QLabel* wait_min_ = nullptr;
    QLineEdit* group_ = nullptr;
    QLineEdit* number_ = nullptr;
    QWidget* group_fields_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

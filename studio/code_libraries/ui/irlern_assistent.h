#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"
#include "studio/code_libraries/ir_learn.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace kvl {

// "IRlern_Assistent": learns codes for the selected row of an IR window through the
// device link, in five pages: start, learn mode, function name, learning, finish. The
// learning page runs the step machine; "Fertigstellen" leaves the link's IR_Lernstatus at
// 100 and the learned rows in sequencer().learned_rows(). "Abbrechen", Escape and the
// close box end the learn (state 0, abort packet).
class IRlern_Assistent : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPages = 5;

    // `row` and `name` of the window's selected row; `dev` and `port` of the window.
    IRlern_Assistent(const KorvexState& st, DeviceLink& link, int row, const QString& name, qint16 dev, qint16 port,
                     QWidget* over = nullptr);
    ~IRlern_Assistent() override;

    IrLearnSequencer& sequencer() const { return *seq_; }
    int page() const { return page_; }
    // IRlern_Seite_anzeigen: shows page 1..5 (page 4 starts learning).
    void IRlern_Seite_anzeigen(int page);
    void next();     // "Weiter >"
    void previous(); // "< Zurück"
    IrLearnMode mode() const;

    // Controls.
    QStackedWidget* pages() const { return stack_; }
    QPushButton* weiter() const { return weiter_; }
    QPushButton* zurueck() const { return zurueck_; }
    QPushButton* fertigstellen() const { return fertig_; }
    QPushButton* Abbrechen() const { return cancel_; }
    QRadioButton* Option1(int i) const { return i >= 1 && i <= 4 ? modes_[i - 1] : nullptr; }
    QLabel* LernModus_Infolabel() const { return mode_info_; }
    QCheckBox* Multi_IRCode() const { return multi_; }
    QLineEdit* Funktions_Name() const { return name_; }
    QLabel* Tabellen_Nr() const { return row_no_; }
    QLabel* Lern_Name(int i) const { return i == 0 ? learn_name_[0] : learn_name_[1]; }
    QLabel* LernInfoLabel() const { return info_; }
    QLabel* LernCountdownLabel() const { return countdown_; }
    QPushButton* LernEnde_Nochmal() const { return nochmal_; }
    // The step labels of the pages (Label1, 2, 3, 4, 6); the current page's blinks.
    QLabel* step_label(int page) const { return page >= 1 && page <= kPages ? steps_[page - 1] : nullptr; }
    QTimer* Timer1() const { return blink_; }

    // IRlern_Assistent_Sprachtexte_setzen.
    void Sprachtexte_setzen();
    // One tick of the step indicator.
    void blink_tick();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    QWidget* build_start_page();
    QWidget* build_mode_page();
    QWidget* build_name_page();
    QWidget* build_learn_page();
    QWidget* build_finish_page();
    void start_learning();
    void show_state();
    void on_finish();
    void name_changed();
    bool name_given() const;

    const KorvexState& st_;
    DeviceLink& link_;
    IrLearnSequencer* seq_ = nullptr;
    QWidget* over_ = nullptr;
    int page_ = 1;
    bool placed_ = false;
    bool ended_ = false;
    bool nochmal_was_shown_ = false;
    TextRegistry texts_;

    QStackedWidget* stack_ = nullptr;
    QLabel* steps_[kPages] = {};
    QLabel* row_no_ = nullptr;
    QRadioButton* modes_[4] = {};
    QLabel* mode_info_ = nullptr;
    QCheckBox* multi_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* learn_name_[2] = {};
    QLabel* info_ = nullptr;
    QLabel* countdown_ = nullptr;
    QPushButton* nochmal_ = nullptr;
    QPushButton* weiter_ = nullptr;
    QPushButton* zurueck_ = nullptr;
    QPushButton* fertig_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* blink_ = nullptr;
};

} // namespace kvl

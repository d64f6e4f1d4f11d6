#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"
#include "studio/code_libraries/pronto_ccf.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kvl {

// "IR_CCF_Pronto": a Pronto raw code for one row of an IR window. "ok" evaluates the
// text; a refused text shows why and the dialog stays open. Escape and the close box
// act as "Abbrechen".
class IR_CCF_Pronto : public QDialog {
    Q_OBJECT
public:
    // `row` and `name` from the IR window's selection, `repeats` CCF_Continuous_Repeating.
    IR_CCF_Pronto(int row, const QString& name, int repeats, qint16 max_frequenz, QWidget* over = nullptr);

    // IR_CCF_Ergebnis: the row when a code was accepted, else 0.
    int IR_CCF_Ergebnis() const { return ergebnis_; }
    // The accepted evaluation (its code and packet).
    const CcfResult& result() const { return result_; }

    QLabel* Tabellen_Nr() const { return row_no_; }
    QLineEdit* Funktions_Name() const { return name_; }
    QLineEdit* IRC_Repeatings() const { return repeats_; }
    QPlainTextEdit* CCF_Pronto_String() const { return code_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* Abbrechen() const { return cancel_; }
    // The code text as evaluated: line breaks as CR LF.
    QString code_text() const;

    void Sprachtexte_setzen();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void on_ok();
    void filter_code();

    int row_ = 0;
    qint16 max_frequenz_ = 0;
    QWidget* over_ = nullptr;
    int ergebnis_ = 0;
    CcfResult result_;
    TextRegistry texts_;
    bool filtering_ = false;
    bool placed_ = false;

    QLabel* row_no_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* repeats_ = nullptr;
    QPlainTextEdit* code_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

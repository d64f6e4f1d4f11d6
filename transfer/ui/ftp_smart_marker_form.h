#pragma once
#include "common/ui/text_registry.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvl {

// FTP_SmartMarkerForm: sets the smart marker's reference date and time by hand.
// It starts from the reference (or the present moment when that is empty); OK
// composes yyyy-mm-dd/hh:mm from the inputs without a plausibility test.
class FTP_SmartMarkerForm : public QDialog {
    Q_OBJECT
public:
    explicit FTP_SmartMarkerForm(const QString& reference, QWidget* parent = nullptr);

    // The reference the inputs give (what OK hands back).
    QString reference() const;

    void Sprachtexte_setzen();

    // For tests.
    QLineEdit* year_field() const { return jahr_; }
    QComboBox* month_list() const { return monate_; }
    QComboBox* day_list() const { return tage_; }
    QComboBox* hour_list() const { return stunden_; }
    QComboBox* minute_list() const { return minuten_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QPushButton* system_time_button() const { return system_time_; }
    QString previous_reference() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_fields(const QString& reference);
    void set_present_moment();

    QLineEdit* jahr_ = nullptr;
    QComboBox* monate_ = nullptr;
    QComboBox* tage_ = nullptr;
    QComboBox* stunden_ = nullptr;
    QComboBox* minuten_ = nullptr;
    QPushButton* system_time_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* date_heading_ = nullptr;
    QLabel* time_heading_ = nullptr;
    QLabel* prev_label_ = nullptr;
    TextRegistry texts_;
};

} // namespace kvl

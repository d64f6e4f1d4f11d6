#pragma once
#include "common/ui/text_registry.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvl {

// FTP_PathFilename: asks for a new name. The caller sets FTP_PathName_Preview (the
// text the field starts with), shows the dialog modally and reads
// FTP_PathName_Input: the trimmed name after "OK", empty after "Abbrechen".
class FTP_PathFilename : public QDialog {
    Q_OBJECT
public:
    explicit FTP_PathFilename(QWidget* parent = nullptr);

    QString FTP_PathName_Preview;
    QString FTP_PathName_Input;

    // Shows the dialog modally with the preview; returns FTP_PathName_Input.
    QString ask();

    void Sprachtexte_setzen();

    QLineEdit* Pfadeingabe() const { return field_; }
    QPushButton* OKButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void on_ok();
    void on_cancel();

    QLabel* label_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    TextRegistry texts_;
};

} // namespace kvl

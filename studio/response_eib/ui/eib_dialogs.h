#pragma once
#include "common/settings_records.h"
#include "common/ui/print_setup.h"
#include "common/ui/text_registry.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/eib_table.h"

#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvl {

class DeviceLink;

// "Eingaben": panel number and element ID of a command preset. `ok` only hides it.
class EIB_SubForm_Preset : public QDialog {
    Q_OBJECT
public:
    EIB_SubForm_Preset(EibPreset preset, QWidget* parent = nullptr);
    QLineEdit* Dev_Nr() const { return dev_nr_; }
    QLineEdit* Ctrl_ID() const { return ctrl_id_; }
    QPushButton* ok_button() const { return ok_; }
    QLabel* element_label() const { return element_label_; }

private:
    QLineEdit* dev_nr_ = nullptr;
    QLineEdit* ctrl_id_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* element_label_ = nullptr;
    TextRegistry texts_;
};

// What the test telegram reads of the editor at each "Senden".
struct EibTelegramSource {
    QString main, middle, sub, number; // EIB_Addr (0), (1), (2), (5)
    QString type_text;
    int type_code = 10;
};

// "Prüfe -EIB-": one SENDEIB line through the device link per press of "Senden".
class EIB_SubForm_Check : public QDialog {
    Q_OBJECT
public:
    EIB_SubForm_Check(std::function<EibTelegramSource()> editor, qint16 dev, DeviceLink* link,
                      QWidget* parent = nullptr);
    QLineEdit* Dev_Nummer() const { return dev_; }
    QLineEdit* EIB_DATA_Value() const { return value_; }
    QLabel* address_label() const { return address_; }
    QLabel* type_label() const { return type_; }
    QPushButton* Send_EIB() const { return send_; }
    QPushButton* cancel_button() const { return cancel_; }
    // The line "Senden" gives now.
    QByteArray line() const;
    void send();

private:
    std::function<EibTelegramSource()> editor_;
    DeviceLink* link_ = nullptr;
    QLineEdit* dev_ = nullptr;
    QLineEdit* value_ = nullptr;
    QLabel* address_ = nullptr;
    QLabel* type_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
    TextRegistry texts_;
};

// What the print-out shows of the editor.
struct EibPrintData {
    EibHeaderTexts header;
    std::vector<EibRow> rows; // rows 1..250
};

// The logo of the first page.
QImage eib_logo();
// Druck_Vorgang: the used rows of the table, numbered 1.., on the printer of the settings.
// False when the printer failed (message shown).
bool eib_print(const Druck_Einstellungen& settings, const EibPrintData& data, QWidget* parent = nullptr);

// "EIB-Liste drucken": the print setup with the EIB caption and margins of 5 mm at every
// opening; "Ausdruck starten" stores the margins in the settings, prints and closes.
class EIB_PrintForm : public KVL_Studio_Drucken {
    Q_OBJECT
public:
    EIB_PrintForm(Druck_Einstellungen& einst, std::function<EibPrintData()> data, QWidget* parent = nullptr);
    EIB_PrintForm(Druck_Einstellungen& einst, const QStringList& printers, const QString& default_printer,
                  std::function<EibPrintData()> data, QWidget* parent = nullptr);
    bool printed() const { return printed_; }

public Q_SLOTS:
    void accept() override;

private:
    void adapt();
    Druck_Einstellungen& settings_;
    std::function<EibPrintData()> data_;
    bool printed_ = false;
};

} // namespace kvl

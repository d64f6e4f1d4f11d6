#pragma once
#include <QDialog>
#include <QStringList>

#include "common/settings_records.h"
#include "common/ui/text_registry.h"

class QComboBox;
class QRadioButton;
class QGridLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace kvl {

// The print setup dialog "Drucken": chooses the printer (the installed printers in
// the system's order, then always the entry for printing into a PDF file), the
// orientation, shows the printable area and takes the top and left margins.
// Afterwards Druck_Einst holds the choice; printer index -1 means "print nothing"
// ("Abbrechen", Escape or the close box).
class KVL_Studio_Drucken : public QDialog {
    Q_OBJECT
public:
    // `printers` and `default_printer` default to the system's (QPrinterInfo).
    explicit KVL_Studio_Drucken(Druck_Einstellungen& einst, QWidget* parent = nullptr);
    KVL_Studio_Drucken(Druck_Einstellungen& einst, const QStringList& printers, const QString& default_printer,
                       QWidget* parent = nullptr);

    // Text of the list entry that prints into a PDF file.
    static QString pdf_entry_text();

    // Controls by their names (tests).
    QComboBox* DruckerListe() const { return drucker_liste_; }
    QRadioButton* Hochformat() const { return hochformat_; } // DruckseitenFormat(0)
    QRadioButton* Querformat() const { return querformat_; } // DruckseitenFormat(1)
    QGroupBox* Druckbereich() const { return druckbereich_; }
    QLabel* PaperWidth() const { return paper_width_; }
    QLabel* PaperHeight() const { return paper_height_; }
    QLineEdit* DruckerRand_oben() const { return rand_oben_; }
    QLineEdit* DruckerRand_links() const { return rand_links_; }
    QPushButton* DruckStarten() const { return druck_starten_; }
    QPushButton* Abbrechen() const { return cancel_; }

public Q_SLOTS:
    void reject() override; // Abbrechen, Escape and the close box

private:
    void build();
    void build_printer_choice(QGridLayout* top);
    void build_print_area(QGridLayout* top);
    void build_margins(QGridLayout* top);
    void build_buttons(QVBoxLayout* outer);
    void Sprachtexte_setzen() { texts_.apply(); }
    void fill_list(const QStringList& printers, const QString& default_printer);
    void list_selected(int index);
    void orientation_clicked(qint16 orientation);
    void start_clicked();
    void set_options_enabled(bool on);
    QString name_at(int index) const; // "" for the PDF entry

    Druck_Einstellungen& einst_;
    TextRegistry texts_;
    QComboBox* drucker_liste_ = nullptr;
    QRadioButton* hochformat_ = nullptr;
    QRadioButton* querformat_ = nullptr;
    QGroupBox* druckbereich_ = nullptr;
    QLabel* paper_width_ = nullptr;
    QLabel* paper_height_ = nullptr;
    QLineEdit* rand_oben_ = nullptr;
    QLineEdit* rand_links_ = nullptr;
    QPushButton* druck_starten_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QStringList printers_;
    bool filling_ = false;
};

// Shows the dialog modally; true when a printer was chosen (printer index not -1).
bool run_print_setup(Druck_Einstellungen& einst, QWidget* parent);

} // namespace kvl

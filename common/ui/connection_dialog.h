#pragma once
#include <QDialog>
#include <functional>

#include "common/ui/link_dialog_fields.h"
#include "common/ui/text_registry.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kvl {

// The frame of the studio's and the designer's "Schnittstellen - Parameter": an always-on-top
// modal dialog with the serial option over its six lists, a rule, the TCP option over the host
// and port boxes, and OK and Abbrechen; the field behaviour of LinkDialogFields. A dialog adds
// its own controls to layout() and then calls add_buttons().
class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    ~ConnectionDialog() override;

    // Controls by their names (tests and the language relabelling). COM_Sel(1) serial, COM_Sel(2) TCP.
    QRadioButton* COM_Sel(int i) const;
    QComboBox* Comport() const { return c_.lists[0]; }
    QComboBox* Baudrate() const { return c_.lists[1]; }
    QComboBox* Databit() const { return c_.lists[2]; }
    QComboBox* Stopbit() const { return c_.lists[3]; }
    QComboBox* Parity() const { return c_.lists[4]; }
    QComboBox* Handshake() const { return c_.lists[5]; }
    QLineEdit* editHostName() const { return c_.host; }
    QLineEdit* editPortNr() const { return c_.port; }
    QPushButton* ok_button() const { return c_.ok; }
    QPushButton* cancel_button() const { return c_.cancel; }

    void Sprachtexte_setzen() { texts_.apply(); }

    // The list entries as the dialogs show them.
    static QStringList comport_entries(); // "COM -1- " .. "COM -8- "
    static QStringList baud_entries();    // "  1200" .. " 38400"
    static QStringList parity_entries();  // " (none)     ", " EVEN       ", " ODD        "

protected:
    // `showing` is told when the dialog is shown or hidden, and false when it goes.
    ConnectionDialog(std::function<void(bool)> showing, QWidget* parent);

    QVBoxLayout* top() const { return top_; }
    // A sunken horizontal rule under what stands so far.
    void add_rule();
    // The stretch, then OK and Abbrechen; the field behaviour starts.
    void add_buttons();
    void center_on_screen();
    // Comport's entries, each with its device as tooltip; `comport` "1" .. "8" selects one.
    void fill_comport(const QString& comport, const QString& ini_file);
    // COM_Sel(1) or COM_Sel(2) by the settings' Selektion; any other value checks none.
    void select_option(int selektion);
    // The parity letter of the chosen entry ("N", "E", "O"); "" when none is chosen.
    QString chosen_parity() const;

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

    TextRegistry texts_;
    LinkDialogControls c_;

private:
    std::function<void(bool)> showing_;
    QVBoxLayout* top_ = nullptr;
    LinkDialogFields* fields_ = nullptr;
};

} // namespace kvl

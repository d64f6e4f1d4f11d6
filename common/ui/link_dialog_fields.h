#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QButtonGroup;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kvl {

// The controls both connection dialogs have (ConnectionDialog builds them).
struct LinkDialogControls {
    QRadioButton* serial = nullptr; // COM_Sel(1)
    QRadioButton* tcp = nullptr;    // COM_Sel(2)
    QButtonGroup* options = nullptr; // the options by their COM_Sel number
    // Comport, Baudrate, Databit, Stopbit, Parity, Handshake, each under a framed label.
    QComboBox* lists[6] = {};
    QLabel* list_labels[6] = {};
    QLineEdit* host = nullptr; // editHostName, at most 15 characters
    QLineEdit* port = nullptr; // editPortNr, at most 10 characters
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// Field behaviour shared by the studio's and the designer's connection dialogs: the focus in a
// list selects the serial option; the focus in the host or port box selects its whole text and
// the TCP option; the port box keeps only digits and refuses a blank with a beep; Enter in the
// host box moves to the port box, Enter in the port box to OK; Esc in a list or button closes the
// dialog (reject). The activation of the dialog puts the focus on OK.
class LinkDialogFields : public QObject {
    Q_OBJECT
public:
    LinkDialogFields(QDialog* dialog, const LinkDialogControls& c);
    // Puts the focus on OK (the dialog calls it when it is shown).
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter_port_text();

    QDialog* dialog_;
    QRadioButton* serial_;
    QRadioButton* tcp_;
    QList<QComboBox*> lists_;
    QLineEdit* host_;
    QLineEdit* port_;
    QPushButton* ok_;
    bool filtering_ = false;
};

// Terminal text pane kept short: above `limit` characters it is cut to its last `keep`
// characters and the caret goes to the end. True when it was cut.
bool cut_terminal_text(QPlainTextEdit* pane, int limit = 6000, int keep = 4000);
// Appends received text at the end of a terminal pane and puts the caret there. Text that would
// take the pane above `limit` characters is cut first (the pane then holds its last `keep`
// characters, as cut_terminal_text leaves it), so the pane never lays out more than its limit.
void append_terminal_text(QPlainTextEdit* pane, const QString& received, int limit = 6000, int keep = 4000);

} // namespace kvl

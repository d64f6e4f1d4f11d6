/*
 * Builds the connection dialog shared by its subclasses and offers them helpers to fill and read
 * it. The constructor creates the controls and lays out the serial and TCP parts, but OK and
 * Abbrechen stay out of the layout until add_buttons(). In between a subclass can put in its own
 * controls. add_buttons() also creates the field behaviour that showEvent() uses, so it has to run
 * before the dialog is first shown. The showing_ callback hears of showing, hiding and
 * destruction, and must not be empty.
 */
#include "common/ui/connection_dialog.h"

#include "common/link_transport.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kvl {

namespace {

void add_rule(QDialog* dialog, QVBoxLayout* top)
{
    auto* rule = new QFrame(dialog);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    top->addWidget(rule);
}

LinkDialogControls build_controls(QDialog* dialog, QVBoxLayout* top, TextRegistry& texts)
{
    LinkDialogControls c;
    c.serial = new QRadioButton(QStringLiteral("RS-232 Verbindung"), dialog);
    c.serial->setObjectName(QStringLiteral("COM_Sel_1"));
    texts.remember(c.serial, 320);
    c.tcp = new QRadioButton(QStringLiteral("TCP/IP Verbindung"), dialog);
    c.tcp->setObjectName(QStringLiteral("COM_Sel_2"));
    texts.remember(c.tcp, 327);
    // The ids 1 and 2 are the numbers that COM_Sel() and select_option() work with.
    c.options = new QButtonGroup(dialog);
    c.options->addButton(c.serial, 1);
    c.options->addButton(c.tcp, 2);

    top->addWidget(c.serial);
    auto* grid = new QGridLayout;
    // The order is fixed: Comport() to Handshake() reach the lists by index 0 to 5, and captions
    // follows the same order.
    const char* names[6] = {"Comport", "Baudrate", "Databit", "Stopbit", "Parity", "Handshake"};
    const QString captions[6] = {QStringLiteral("Schnittstelle"), QStringLiteral("Baudrate"),
                                 QStringLiteral("Daten-Bits"), QStringLiteral("Stop-Bits"),
                                 QStringLiteral("Paritäts-Bit"), QStringLiteral("Handshake")};
    for (int i = 0; i < 6; ++i) {
        c.lists[i] = new QComboBox(dialog);
        c.lists[i]->setObjectName(QLatin1String(names[i]));
        c.lists[i]->setEditable(false);
        // The text numbers run on with the index, from 321 for Schnittstelle to 326 for Handshake,
        // so a new row in between would shift them.
        c.list_labels[i] = texts.label(captions[i], 321 + i, dialog);
        c.list_labels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        grid->addWidget(c.list_labels[i], i, 0);
        grid->addWidget(c.lists[i], i, 1);
    }
    top->addLayout(grid);
    add_rule(dialog, top);

    top->addWidget(c.tcp);
    auto* tcp = new QGridLayout;
    auto* host_label = texts.label(QStringLiteral("IP-Adresse :"), 87, dialog);
    auto* port_label = texts.label(QStringLiteral("Port-Nr.:"), 88, dialog);
    c.host = new QLineEdit(dialog);
    c.host->setObjectName(QStringLiteral("editHostName"));
    // Four groups of three digits and three dots make 15 characters, so a host name longer than
    // that doesn't fit.
    c.host->setMaxLength(15);
    c.port = new QLineEdit(dialog);
    c.port->setObjectName(QStringLiteral("editPortNr"));
    c.port->setMaxLength(10);
    for (QLineEdit* e : {c.host, c.port})
        e->setProperty("Tag", QStringLiteral("OL"));
    tcp->addWidget(host_label, 0, 0);
    tcp->addWidget(c.host, 0, 1);
    tcp->addWidget(port_label, 1, 0);
    tcp->addWidget(c.port, 1, 1);
    top->addLayout(tcp);

    c.ok = texts.button(QStringLiteral("OK"), 60, dialog);
    c.ok->setObjectName(QStringLiteral("OK"));
    c.cancel = texts.button(QStringLiteral("Abbrechen"), 61, dialog);
    c.cancel->setObjectName(QStringLiteral("Abbrechen"));
    // Push buttons in a QDialog are auto-default, and Enter in an input box would press one of
    // them.
    c.ok->setAutoDefault(false);
    c.cancel->setAutoDefault(false);
    return c;
}

} // namespace

QStringList ConnectionDialog::comport_entries()
{
    QStringList l;
    // Port i stands at index i - 1, which fill_comport() relies on.
    for (int i = 1; i <= 8; ++i)
        l << QStringLiteral("COM -%1- ").arg(i);
    return l;
}

QStringList ConnectionDialog::baud_entries()
{
    // Leading blanks bring each entry to six characters, so the numbers line up on the right; code
    // that reads the text back has to allow for them.
    return {QStringLiteral("  1200"), QStringLiteral("  2400"), QStringLiteral("  9600"),
            QStringLiteral(" 14400"), QStringLiteral(" 19200"), QStringLiteral(" 38400")};
}

QStringList ConnectionDialog::parity_entries()
{
    // chosen_parity() maps these entries by position, so their order must stay none, even, odd.
    return {QStringLiteral(" (none)     "), QStringLiteral(" EVEN       "), QStringLiteral(" ODD        ")};
}

ConnectionDialog::ConnectionDialog(std::function<void(bool)> showing, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      showing_(std::move(showing))
{
    setObjectName(QStringLiteral("RS_EINGABE"));
    setWindowTitle(QStringLiteral("Schnittstellen - Parameter"));
    texts_.remember_title(this, 319);
    setModal(true);
    top_ = new QVBoxLayout(this);
    c_ = build_controls(this, top_, texts_);
}

ConnectionDialog::~ConnectionDialog()
{
    // When a visible dialog is destroyed, the base class hides it after this part is gone, and the
    // hideEvent() below no longer runs. After a normal hide the callback hears false a second
    // time.
    showing_(false);
}

QRadioButton* ConnectionDialog::COM_Sel(int i) const
{
    // An id other than 1 or 2 gives null.
    return static_cast<QRadioButton*>(c_.options->button(i));
}

void ConnectionDialog::add_rule()
{
    kvl::add_rule(this, top_);
}

void ConnectionDialog::add_buttons()
{
    top_->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c_.ok);
    buttons->addWidget(c_.cancel);
    top_->addLayout(buttons);
    fields_ = new LinkDialogFields(this, c_);
}

void ConnectionDialog::center_on_screen()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void ConnectionDialog::fill_comport(const QString& comport, const QString& ini_file)
{
    Comport()->addItems(comport_entries());
    // Adding entries to an empty list selects the first one. Without this reset an unknown comport
    // would look like COM 1; "3" selects index 2, and "" or "9" selects nothing.
    Comport()->setCurrentIndex(-1);
    for (int i = 1; i <= 8; ++i) {
        Comport()->setItemData(i - 1, com_device_path(ini_file, i), Qt::ToolTipRole);
        if (comport == QString::number(i))
            Comport()->setCurrentIndex(i - 1);
    }
}

void ConnectionDialog::select_option(int selektion)
{
    if (selektion == 1 || selektion == 2)
        COM_Sel(selektion)->setChecked(true);
}

QString ConnectionDialog::chosen_parity() const
{
    const int i = Parity()->currentIndex();
    // Index 1 gives "E"; the range check covers -1, the index when nothing is chosen.
    return i >= 0 && i < 3 ? QStringLiteral("NEO").mid(i, 1) : QString();
}

void ConnectionDialog::showEvent(QShowEvent* e)
{
    showing_(true);
    QDialog::showEvent(e);
    // Runs on every showing, not just the first.
    fields_->activated();
}

void ConnectionDialog::hideEvent(QHideEvent* e)
{
    showing_(false);
    QDialog::hideEvent(e);
}

} // namespace kvl

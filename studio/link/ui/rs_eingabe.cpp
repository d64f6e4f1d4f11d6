/*
 * Fills the connection dialog from the link's settings and writes them back when OK is pressed.
 * load_values() shows a setting without a matching list entry as an empty selection. on_ok()
 * checks the port, stores the fields and starts the connection, while on_cancel() and closeEvent()
 * empty the link's send buffer and set line_dropped_, which the caller reads after exec(). The
 * host field is filtered on each change, whether it comes from typing, pasting or loading.
 */
#include "studio/link/ui/rs_eingabe.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "studio/link/device_link.h"

namespace kvl {

namespace {

constexpr int kWidthTwips = 4470;
constexpr int kHeightTwips = 5920;

// The serial lists' labels stand in grey framed boxes.
void grey_label(QLabel* l)
{
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    l->setPalette(pal);
    l->setMinimumWidth(twips_to_pixels(1500));
}

} // namespace

// The base class is constructed before link_, so the callback captures the address of the
// parameter and not the member.
RS_EINGABE::RS_EINGABE(DeviceLink& link, QWidget* parent)
    : ConnectionDialog([l = &link](bool on) { l->set_connection_dialog_showing(on); }, parent), link_(link)
{
    for (QLabel* l : c_.list_labels)
        grey_label(l);
    add_buttons();
    connect(c_.ok, &QPushButton::clicked, this, &RS_EINGABE::on_ok);
    connect(c_.cancel, &QPushButton::clicked, this, &RS_EINGABE::on_cancel);
    // Connected before load_values(), so a stored address is filtered too: "localhost" would show
    // as an empty field.
    connect(c_.host, &QLineEdit::textChanged, this, &RS_EINGABE::filter_host_text);

    setFixedSize(twips_to_pixels(kWidthTwips), twips_to_pixels(kHeightTwips));
    center_on_screen();
    Sprachtexte_setzen();
    load_values();
}

RS_EINGABE::~RS_EINGABE() = default;

void RS_EINGABE::load_values()
{
    const Schnittstellen_Parameter& p = link_.Verbindungs_Param();

    fill_comport(p.Comport, link_.ini_file());

    Baudrate()->addItems(baud_entries());
    Baudrate()->setCurrentIndex(-1);
    // Compared in the six-character form in which on_ok() stores the rate; the list entries
    // themselves are trimmed first.
    for (int i = 0; i < Baudrate()->count(); ++i)
        if (p.Baud == fixed_width(Baudrate()->itemText(i).trimmed(), 6))
            Baudrate()->setCurrentIndex(i);

    Databit()->addItem(QStringLiteral(" 8"));
    Databit()->setCurrentIndex(p.DataBit == QLatin1String("8") ? 0 : -1);
    Stopbit()->addItem(QStringLiteral("1"));
    // The stored value is three characters wide, hence the two trailing blanks in the comparison.
    Stopbit()->setCurrentIndex(p.StopBit == QLatin1String("1  ") ? 0 : -1);

    Parity()->addItems(parity_entries());
    Parity()->setCurrentIndex(-1);
    if (p.Parity == QLatin1String("N"))
        Parity()->setCurrentIndex(0);
    else if (p.Parity == QLatin1String("E"))
        Parity()->setCurrentIndex(1);
    else if (p.Parity == QLatin1String("O"))
        Parity()->setCurrentIndex(2);

    Handshake()->addItem(QStringLiteral("(none)   "));
    Handshake()->setCurrentIndex(p.Handshake == 0 ? 0 : -1);

    c_.port->setText(QString::number(p.TCP_Port));
    c_.host->setText(trim_blanks(p.IP_Addr));
    select_option(p.Selektion);
}

void RS_EINGABE::filter_host_text()
{
    // setText() below emits textChanged again; the flag makes that nested call return at once.
    if (filtering_)
        return;
    const QString t = c_.host->text();
    QString kept;
    int pos = c_.host->cursorPosition();
    int removed_before = 0;
    // Keeps ASCII digits and dots and counts the characters removed left of the cursor. With
    // "1a.2" and the cursor at 2, kept is "1.2" and removed_before is 1, so the cursor lands at 1,
    // still behind the "1".
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            kept += c;
        else if (c == QLatin1Char('.'))
            kept += c;
        else if (i < pos)
            ++removed_before;
    }
    // Without a change the text is not set again, which leaves cursor, selection and undo history
    // alone.
    if (kept == t)
        return;
    filtering_ = true;
    c_.host->setText(kept);
    c_.host->setCursorPosition(qMax(0, pos - removed_before));
    filtering_ = false;
}

void RS_EINGABE::closeEvent(QCloseEvent* e)
{
    // The window's close box drops the waiting line.
    if (isVisible()) {
        link_.clear_send_buffer();
        line_dropped_ = true;
    }
    QDialog::closeEvent(e);
}

void RS_EINGABE::on_cancel()
{
    link_.clear_send_buffer();
    link_.clear_ir_send_buffer();
    // Set before reject() ends exec(), because show_connection_dialog() reads it right afterwards.
    line_dropped_ = true;
    reject();
}

void RS_EINGABE::on_ok()
{
    // The port number must fit a TCP port.
    const double port = Val(trim_blanks(c_.port->text()));
    // Compared as a double, before the cast to qint32 below. 70000 brings up the message and
    // leaves the dialog open with none of the link's settings changed.
    if (port > 65535) {
        PromptService::message(this, text(559, QStringLiteral("Kommunikations-Error !! / Bitte alle Einstellungen prüfen !!")),
                               text(556, QStringLiteral("Achtung Kommunikations-Fehler")), QMessageBox::Information);
        c_.port->setFocus(Qt::OtherFocusReason);
        return;
    }

    Schnittstellen_Parameter& p = link_.Verbindungs_Param();
    // List position 0 is stored as "1". Without a selection the previous port stays, and parity
    // and handshake below follow the same rule.
    if (Comport()->currentIndex() >= 0)
        p.Comport = QString::number(Comport()->currentIndex() + 1);
    // Unlike the port, baud rate, data bits and stop bits are overwritten even when nothing is
    // selected, with an empty or blank value.
    p.Baud = fixed_width(Baudrate()->currentIndex() >= 0 ? Baudrate()->currentText().trimmed() : QString(), 6);
    p.DataBit = Databit()->currentIndex() >= 0 ? Databit()->currentText().trimmed() : QStringLiteral(" ");
    p.StopBit = fixed_width(Stopbit()->currentIndex() >= 0 ? Stopbit()->currentText() : QString(), 3);
    if (const QString parity = chosen_parity(); !parity.isEmpty())
        p.Parity = parity;
    if (Handshake()->currentIndex() == 0)
        p.Handshake = 0;
    p.TCP_Port = qint32(port);
    p.IP_Addr = trim_blanks(c_.host->text());
    p.Selektion = c_.serial->isChecked() ? 1 : 2;

    // p refers to the link's own settings, so the new values are already in place when the
    // connection is opened.
    link_.Verbindung_herstellen();
    accept();
}

} // namespace kvl

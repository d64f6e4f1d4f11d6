#include "studio/link/ui/rs_eingabe.h"

#include <QButtonGroup>
#include <QCloseEvent>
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
#include <QTimer>
#include <QVBoxLayout>

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/language_ui.h"
#include "common/ui/link_dialog_fields.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "studio/link/device_link.h"

namespace kvl {

namespace {

constexpr int kWidthTwips = 4470;
constexpr int kHeightTwips = 5920;

QLabel* list_label(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    l->setPalette(pal);
    l->setMinimumWidth(twips_to_pixels(1500));
    return l;
}

QComboBox* drop_list(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    return c;
}

} // namespace

QStringList RS_EINGABE::comport_entries()
{
    QStringList l;
    for (int i = 1; i <= 8; ++i)
        l << QStringLiteral("COM -%1- ").arg(i);
    return l;
}

QStringList RS_EINGABE::baud_entries()
{
    return {QStringLiteral("  1200"), QStringLiteral("  2400"), QStringLiteral("  9600"),
            QStringLiteral(" 14400"), QStringLiteral(" 19200"), QStringLiteral(" 38400")};
}

QStringList RS_EINGABE::parity_entries()
{
    return {QStringLiteral(" (none)     "), QStringLiteral(" EVEN       "), QStringLiteral(" ODD        ")};
}

RS_EINGABE::RS_EINGABE(DeviceLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      link_(link)
{
    setObjectName(QStringLiteral("RS_EINGABE"));
    setWindowTitle(QStringLiteral("Schnittstellen - Parameter"));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    opt_serial_ = new QRadioButton(QStringLiteral("RS-232 Verbindung"), this);
    opt_serial_->setObjectName(QStringLiteral("COM_Sel_1"));
    opt_tcp_ = new QRadioButton(QStringLiteral("TCP/IP Verbindung"), this);
    opt_tcp_->setObjectName(QStringLiteral("COM_Sel_2"));
    auto* group = new QButtonGroup(this);
    group->addButton(opt_serial_, 1);
    group->addButton(opt_tcp_, 2);

    top->addWidget(opt_serial_);
    auto* grid = new QGridLayout;
    comport_ = drop_list(this, QStringLiteral("Comport"));
    baud_ = drop_list(this, QStringLiteral("Baudrate"));
    databit_ = drop_list(this, QStringLiteral("Databit"));
    stopbit_ = drop_list(this, QStringLiteral("Stopbit"));
    parity_ = drop_list(this, QStringLiteral("Parity"));
    handshake_ = drop_list(this, QStringLiteral("Handshake"));
    const QString captions[6] = {QStringLiteral("Schnittstelle"), QStringLiteral("Baudrate"),
                                 QStringLiteral("Daten-Bits"), QStringLiteral("Stop-Bits"),
                                 QStringLiteral("Paritäts-Bit"), QStringLiteral("Handshake")};
    QComboBox* lists[6] = {comport_, baud_, databit_, stopbit_, parity_, handshake_};
    for (int i = 0; i < 6; ++i) {
        lists_labels_[i] = list_label(captions[i], this);
        grid->addWidget(lists_labels_[i], i, 0);
        grid->addWidget(lists[i], i, 1);
    }
    top->addLayout(grid);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    top->addWidget(rule);

    top->addWidget(opt_tcp_);
    auto* tcp = new QGridLayout;
    host_label_ = new QLabel(QStringLiteral("IP-Adresse :"), this);
    port_label_ = new QLabel(QStringLiteral("Port-Nr.:"), this);
    host_ = new QLineEdit(this);
    host_->setObjectName(QStringLiteral("editHostName"));
    host_->setMaxLength(15);
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("editPortNr"));
    port_->setMaxLength(10);
    for (QLineEdit* e : {host_, port_})
        e->setProperty("Tag", QStringLiteral("OL"));
    tcp->addWidget(host_label_, 0, 0);
    tcp->addWidget(host_, 0, 1);
    tcp->addWidget(port_label_, 1, 0);
    tcp->addWidget(port_, 1, 1);
    top->addLayout(tcp);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("Abbrechen"));
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &RS_EINGABE::on_ok);
    connect(cancel_, &QPushButton::clicked, this, &RS_EINGABE::on_cancel);
    connect(host_, &QLineEdit::textChanged, this, &RS_EINGABE::filter_host_text);
    fields_ = new LinkDialogFields(this, opt_serial_, opt_tcp_, {comport_, baud_, databit_, stopbit_, parity_, handshake_},
                                   host_, port_, ok_, {ok_, cancel_});

    setFixedSize(twips_to_pixels(kWidthTwips), twips_to_pixels(kHeightTwips));
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }

    Sprachtexte_setzen();
    load_values();
}

RS_EINGABE::~RS_EINGABE()
{
    link_.set_connection_dialog_showing(false);
}

void RS_EINGABE::Sprachtexte_setzen()
{
    relabel_title(this, 319);
    relabel(opt_serial_, 320);
    for (int i = 0; i < 6; ++i)
        relabel(lists_labels_[i], 321 + i);
    relabel(opt_tcp_, 327);
    relabel(host_label_, 87);
    relabel(port_label_, 88);
    relabel(ok_, 60);
    relabel(cancel_, 61);
}

void RS_EINGABE::load_values()
{
    const Schnittstellen_Parameter& p = link_.Verbindungs_Param();

    comport_->addItems(comport_entries());
    comport_->setCurrentIndex(-1);
    for (int i = 1; i <= 8; ++i) {
        comport_->setItemData(i - 1, com_device_path(link_.ini_file(), i), Qt::ToolTipRole);
        if (p.Comport == QString::number(i))
            comport_->setCurrentIndex(i - 1);
    }

    baud_->addItems(baud_entries());
    baud_->setCurrentIndex(-1);
    for (int i = 0; i < baud_->count(); ++i)
        if (p.Baud == fixed_width(baud_->itemText(i).trimmed(), 6))
            baud_->setCurrentIndex(i);

    databit_->addItem(QStringLiteral(" 8"));
    databit_->setCurrentIndex(p.DataBit == QLatin1String("8") ? 0 : -1);
    stopbit_->addItem(QStringLiteral("1"));
    stopbit_->setCurrentIndex(p.StopBit == QLatin1String("1  ") ? 0 : -1);

    parity_->addItems(parity_entries());
    parity_->setCurrentIndex(-1);
    if (p.Parity == QLatin1String("N"))
        parity_->setCurrentIndex(0);
    else if (p.Parity == QLatin1String("E"))
        parity_->setCurrentIndex(1);
    else if (p.Parity == QLatin1String("O"))
        parity_->setCurrentIndex(2);

    handshake_->addItem(QStringLiteral("(none)   "));
    handshake_->setCurrentIndex(p.Handshake == 0 ? 0 : -1);

    port_->setText(QString::number(p.TCP_Port));
    host_->setText(trim_blanks(p.IP_Addr));
    if (p.Selektion == 1)
        opt_serial_->setChecked(true);
    else if (p.Selektion == 2)
        opt_tcp_->setChecked(true);
}

void RS_EINGABE::filter_host_text()
{
    if (filtering_)
        return;
    const QString t = host_->text();
    QString kept;
    int pos = host_->cursorPosition();
    int removed_before = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            kept += c;
        else if (c == QLatin1Char('.'))
            kept += c;
        else if (i < pos)
            ++removed_before;
    }
    if (kept == t)
        return;
    filtering_ = true;
    host_->setText(kept);
    host_->setCursorPosition(qMax(0, pos - removed_before));
    filtering_ = false;
}

void RS_EINGABE::showEvent(QShowEvent* e)
{
    link_.set_connection_dialog_showing(true);
    QDialog::showEvent(e);
    fields_->activated();
}

void RS_EINGABE::hideEvent(QHideEvent* e)
{
    link_.set_connection_dialog_showing(false);
    QDialog::hideEvent(e);
}

void RS_EINGABE::closeEvent(QCloseEvent* e)
{
    // The window's close box drops the waiting line.
    if (isVisible())
        link_.clear_send_buffer();
    QDialog::closeEvent(e);
}

void RS_EINGABE::on_cancel()
{
    link_.clear_send_buffer();
    link_.clear_ir_send_buffer();
    reject();
}

void RS_EINGABE::on_ok()
{
    // The port number must fit a TCP port.
    const double port = Val(trim_blanks(port_->text()));
    if (port > 65535) {
        PromptService::message(this, text(559, QStringLiteral("Kommunikations-Error !! / Bitte alle Einstellungen prüfen !!")),
                               text(556, QStringLiteral("Achtung Kommunikations-Fehler")), QMessageBox::Information);
        port_->setFocus(Qt::OtherFocusReason);
        return;
    }

    Schnittstellen_Parameter& p = link_.Verbindungs_Param();
    if (comport_->currentIndex() >= 0)
        p.Comport = QString::number(comport_->currentIndex() + 1);
    p.Baud = fixed_width(baud_->currentIndex() >= 0 ? baud_->currentText().trimmed() : QString(), 6);
    p.DataBit = databit_->currentIndex() >= 0 ? databit_->currentText().trimmed() : QStringLiteral(" ");
    p.StopBit = fixed_width(stopbit_->currentIndex() >= 0 ? stopbit_->currentText() : QString(), 3);
    switch (parity_->currentIndex()) {
    case 0: p.Parity = QStringLiteral("N"); break;
    case 1: p.Parity = QStringLiteral("E"); break;
    case 2: p.Parity = QStringLiteral("O"); break;
    default: break;
    }
    if (handshake_->currentIndex() == 0)
        p.Handshake = 0;
    p.TCP_Port = qint32(port);
    p.IP_Addr = trim_blanks(host_->text());
    p.Selektion = opt_serial_->isChecked() ? 1 : 2;

    link_.Verbindung_herstellen();
    accept();
}

} // namespace kvl

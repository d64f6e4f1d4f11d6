#include "designer/link/ui/rs_eingabe.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "common/link_transport.h"
#include "common/text_utils.h"
#include "common/ui/link_dialog_fields.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/link/designer_link.h"
#include "designer/link/ui/dde_client_form.h"

namespace kvl::pandrel {

namespace {

constexpr int kWidthTwips = 4470;
constexpr int kHeightTwips = 7035;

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

RS_EINGABE::RS_EINGABE(PandrelState& st, DesignerLink& link, bool studio_reference,
                       std::function<DDE_Client_form*()> dde, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      st_(st), link_(link), dde_(std::move(dde))
{
    setObjectName(QStringLiteral("RS_EINGABE"));
    setWindowTitle(QStringLiteral("Schnittstellen - Parameter"));
    texts_.remember_title(this, 319);
    setModal(true);

    auto* top = new QVBoxLayout(this);
    options_[1] = new QRadioButton(QStringLiteral("RS-232 Verbindung"), this);
    options_[2] = new QRadioButton(QStringLiteral("TCP/IP Verbindung"), this);
    options_[0] = new QRadioButton(QStringLiteral("KAVELO virtueller Server"), this);
    texts_.remember(options_[1], 320);
    texts_.remember(options_[2], 327);
    texts_.remember(options_[0], 1095);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i)
        group->addButton(options_[i], i);

    top->addWidget(options_[1]);
    auto* grid = new QGridLayout;
    const QString captions[6] = {QStringLiteral("Schnittstelle"), QStringLiteral("Baudrate"),
                                 QStringLiteral("Daten-Bits"), QStringLiteral("Stop-Bits"),
                                 QStringLiteral("Paritäts-Bit"), QStringLiteral("Handshake")};
    for (int i = 0; i < 6; ++i) {
        lists_[i] = new QComboBox(this);
        list_labels_[i] = new QLabel(captions[i], this);
        list_labels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        texts_.remember(list_labels_[i], 321 + i);
        grid->addWidget(list_labels_[i], i, 0);
        grid->addWidget(lists_[i], i, 1);
    }
    top->addLayout(grid);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    top->addWidget(rule);

    top->addWidget(options_[2]);
    auto* tcp = new QGridLayout;
    auto* host_label = new QLabel(QStringLiteral("IP-Adresse :"), this);
    auto* port_label = new QLabel(QStringLiteral("Port-Nr.:"), this);
    texts_.remember(host_label, 87);
    texts_.remember(port_label, 88);
    host_ = new QLineEdit(this);
    host_->setMaxLength(15);
    port_ = new QLineEdit(this);
    port_->setMaxLength(10);
    for (QLineEdit* e : {host_, port_})
        e->setProperty("Tag", QStringLiteral("OL"));
    tcp->addWidget(host_label, 0, 0);
    tcp->addWidget(host_, 0, 1);
    tcp->addWidget(port_label, 1, 0);
    tcp->addWidget(port_, 1, 1);
    top->addLayout(tcp);

    auto* rule2 = new QFrame(this);
    rule2->setFrameShape(QFrame::HLine);
    rule2->setFrameShadow(QFrame::Sunken);
    top->addWidget(rule2);
    top->addWidget(options_[0]);
    label7_ = new QLabel(QStringLiteral("Hilfs-Programm für Tests ohne KAVELO Hardware"), this);
    label7_->setWordWrap(true);
    texts_.remember(label7_, 1096);
    top->addWidget(label7_);
    label8_ = new QLabel(this);
    label8_->setWordWrap(true);
    top->addWidget(label8_);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(ok_, 60);
    texts_.remember(cancel_, 61);
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    fields_ = new LinkDialogFields(this, options_[1], options_[2], {lists_[0], lists_[1], lists_[2], lists_[3], lists_[4], lists_[5]},
                                   host_, port_, ok_, {ok_, cancel_});
    connect(ok_, &QPushButton::clicked, this, &RS_EINGABE::on_ok);
    connect(cancel_, &QPushButton::clicked, this, &RS_EINGABE::on_cancel);
    connect(host_, &QLineEdit::textChanged, this, &RS_EINGABE::filter_host_text);

    setMinimumSize(twips_to_pixels(kWidthTwips), twips_to_pixels(kHeightTwips));
    resize(minimumSize());
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    const bool has_reference = studio_reference;
    label8_->setText(has_reference ? QStringLiteral("Studio Ref.-Projekt vorhanden")
                                   : QStringLiteral("Kein Ref.-Studio Projekt vorhanden"));
    label8_->setStyleSheet(has_reference ? QStringLiteral("color: #00C000;") : QStringLiteral("color: red;"));
    texts_.remember(label8_, has_reference ? 1097 : 1098);
    Sprachtexte_setzen();
    load_values();
}

RS_EINGABE::~RS_EINGABE()
{
    link_.set_connection_dialog_showing(false);
}

void RS_EINGABE::load_values()
{
    const Schnittstellen_Parameter& p = link_.Verbindungs_Param();
    auto fill = [](QComboBox* box, const QStringList& entries, int selected) {
        box->addItems(entries);
        box->setCurrentIndex(selected);
    };
    fill(Comport(), comport_entries(), -1);
    for (int i = 1; i <= 8; ++i) {
        Comport()->setItemData(i - 1, com_device_path(link_.ini_file(), i), Qt::ToolTipRole);
        if (p.Comport == QString::number(i))
            Comport()->setCurrentIndex(i - 1);
    }
    fill(Baudrate(), baud_entries(), -1);
    for (int i = 0; i < Baudrate()->count(); ++i)
        if (trim_blanks(p.Baud) == Baudrate()->itemText(i).trimmed())
            Baudrate()->setCurrentIndex(i);
    fill(Databit(), {QStringLiteral(" 8")}, trim_blanks(p.DataBit) == QLatin1String("8") ? 0 : -1);
    fill(Stopbit(), {QStringLiteral("1")}, trim_blanks(p.StopBit) == QLatin1String("1") ? 0 : -1);
    const int parity = QStringList{"N", "E", "O"}.indexOf(trim_blanks(p.Parity));
    fill(Parity(), parity_entries(), parity);
    fill(Handshake(), {QStringLiteral("(none)   ")}, p.Handshake == 0 ? 0 : -1);

    port_->setText(st_.PROJEKT_Daten.ServerPort != 0 ? QString::number(st_.PROJEKT_Daten.ServerPort)
                                                     : QStringLiteral("8010"));
    const QString server_ip = trim_blanks(st_.PROJEKT_Daten.ServerIP);
    host_->setText(server_ip.isEmpty() ? trim_blanks(p.IP_Addr) : server_ip);
    if (p.Selektion == 1)
        options_[1]->setChecked(true);
    else if (p.Selektion == 2)
        options_[2]->setChecked(true);
}

void RS_EINGABE::filter_host_text()
{
    if (filtering_)
        return;
    filtering_ = true;
    // Digits and points; "," becomes "."; at most four parts, each below 256.
    QString t = host_->text();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QString kept;
    for (QChar c : t)
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.'))
            kept += c;
    const QStringList parts = kept.split(QLatin1Char('.'));
    bool bad = parts.size() > 4;
    for (const QString& part : parts) {
        if (part.isEmpty())
            break;
        if (part.toInt() >= 256)
            bad = true;
    }
    if (bad) {
        // The last typed character is removed again.
        const int pos = host_->cursorPosition();
        if (pos > 0)
            kept.remove(pos - 1, 1);
    }
    if (kept != host_->text()) {
        const int pos = host_->cursorPosition();
        host_->setText(kept);
        host_->setCursorPosition(qMin(int(kept.size()), qMax(0, pos - (bad ? 1 : 0))));
    }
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
    if (waiting()) {
        e->ignore();
        return;
    }
    // The close box drops the waiting direct command (and its flag); the queue keeps its text.
    if (isVisible())
        link_.clear_Direktkommando();
    QDialog::closeEvent(e);
}

void RS_EINGABE::on_cancel()
{
    if (waiting())
        return;
    link_.clear_Direktkommando();
    link_.clear_transmit_queue();
    Q_EMIT watch_stop_requested();
    reject();
}

void RS_EINGABE::on_ok()
{
    if (waiting())
        return;
    Schnittstellen_Parameter& p = link_.Verbindungs_Param();
    if (Comport()->currentIndex() >= 0)
        p.Comport = QString::number(Comport()->currentIndex() + 1);
    if (Baudrate()->currentIndex() >= 0)
        p.Baud = fixed_width(Baudrate()->currentText().trimmed(), 6);
    if (Databit()->currentIndex() >= 0)
        p.DataBit = Databit()->currentText().trimmed();
    if (Stopbit()->currentIndex() >= 0)
        p.StopBit = fixed_width(Stopbit()->currentText().trimmed(), 3);
    switch (Parity()->currentIndex()) {
    case 0: p.Parity = QStringLiteral("N"); break;
    case 1: p.Parity = QStringLiteral("E"); break;
    case 2: p.Parity = QStringLiteral("O"); break;
    default: break;
    }
    if (Handshake()->currentIndex() == 0)
        p.Handshake = 0;
    const bool virtual_server = options_[0]->isChecked();
    if (virtual_server) {
        p.TCP_Port = DesignerLink::virtual_server_port();
        p.IP_Addr = QStringLiteral("127.0.0.1");
    } else {
        const double port = Val(trim_blanks(port_->text()));
        p.TCP_Port = port > 2147483647.0 ? 2147483647 : qint32(port); // above 65535 the opening reports it
        p.IP_Addr = trim_blanks(host_->text());
    }
    p.Selektion = options_[1]->isChecked() ? 1 : 2;

    if (virtual_server) {
        waiting_for_ = dde_ ? dde_() : nullptr;
        if (waiting_for_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            waiting_for_->load();
            wait_timer_ = new QTimer(this);
            wait_timer_->setInterval(kPollMs);
            connect(wait_timer_, &QTimer::timeout, this, &RS_EINGABE::wait_step);
            wait_clock_.start();
            wait_timer_->start();
            wait_step();
            return;
        }
    }
    finish();
}

void RS_EINGABE::wait_step()
{
    if (!wait_clock_.isValid())
        return;
    const bool up = waiting_for_ && waiting_for_->linked();
    if (!up && wait_clock_.elapsed() < kWaitMs)
        return;
    wait_timer_->stop();
    wait_clock_.invalidate();
    QApplication::restoreOverrideCursor();
    if (up) {
        const QString ref = trim_blanks(st_.PROJEKT_Daten.StudioRef);
        waiting_for_->set_DDE_Textbox(QStringLiteral("FILE=") + ref);
    }
    finish();
}

void RS_EINGABE::finish()
{
    link_.Verbindung_herstellen();
    accept();
}

} // namespace kvl::pandrel

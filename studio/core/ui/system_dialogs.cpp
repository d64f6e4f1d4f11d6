#include "studio/core/ui/system_dialogs.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/language_ui.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "studio/core/system_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr Qt::WindowFlags kNoCloseBox = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

void centre_on_screen(QWidget* w)
{
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}

bool is_enter(QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

// ---------------------------------------------------------------------------------------------
KVL_Studio_SYS_Einstellungen::KVL_Studio_SYS_Einstellungen(KorvexState& st, QWidget* parent)
    : QDialog(parent, kNoCloseBox), st_(st)
{
    setObjectName(QStringLiteral("KVL_Studio_SYS_Einstellungen"));
    setWindowTitle(QStringLiteral("System-Einstellungen"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    DatSatz = new QLabel(QStringLiteral("0"), this);
    DatSatz->setObjectName(QStringLiteral("DatSatz"));
    DatSatz->hide();

    label_devnr_ = new QLabel(QStringLiteral("Geräte-Nr"), this);
    SYS_Einstellung_DevNr = new QLineEdit(this);
    SYS_Einstellung_DevNr->setObjectName(QStringLiteral("SYS_Einstellung_DevNr"));
    SYS_Einstellung_DevNr->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    SYS_Einstellung_DevNr->setMaxLength(5);
    Dev_ID = new QLabel(this);
    Dev_ID->setObjectName(QStringLiteral("Dev_ID"));
    Dev_ID->setStyleSheet(QStringLiteral("font-weight: bold;"));

    label_name_ = new QLabel(QStringLiteral("Name"), this);
    label_ip_ = new QLabel(QStringLiteral("IP-Adresse :"), this);
    label_mask_ = new QLabel(QStringLiteral("IP-Maske :"), this);
    label_gate_ = new QLabel(QStringLiteral("Gateway :"), this);
    label_cascade_ = new QLabel(QStringLiteral("Cascade-IP"), this);
    label_cascade_note_ = new QLabel(QStringLiteral("IP-Adresse des Folgesystems"), this);
    for (int i = 0; i < 5; ++i) {
        SYS_Einstellung[i] = new QLineEdit(this);
        SYS_Einstellung[i]->setObjectName(QStringLiteral("SYS_Einstellung_%1").arg(i));
        SYS_Einstellung[i]->setMaxLength(i == 0 ? SYS_Datensatz::kNameWidth : SYS_Datensatz::kIpWidth);
    }
    DHCP_check = new QCheckBox(QStringLiteral(" DHCP"), this);
    DHCP_check->setObjectName(QStringLiteral("DHCP_check"));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAutoDefault(false);

    grid->addWidget(label_devnr_, 0, 0);
    grid->addWidget(SYS_Einstellung_DevNr, 0, 1);
    grid->addWidget(Dev_ID, 0, 2);
    grid->addWidget(label_name_, 1, 0);
    grid->addWidget(SYS_Einstellung[0], 1, 1, 1, 2);
    grid->addWidget(DHCP_check, 2, 1);
    grid->addWidget(label_ip_, 3, 0);
    grid->addWidget(SYS_Einstellung[1], 3, 1);
    grid->addWidget(label_mask_, 4, 0);
    grid->addWidget(SYS_Einstellung[2], 4, 1);
    grid->addWidget(label_gate_, 5, 0);
    grid->addWidget(SYS_Einstellung[3], 5, 1);
    grid->addWidget(label_cascade_, 6, 0);
    grid->addWidget(SYS_Einstellung[4], 6, 1);
    grid->addWidget(label_cascade_note_, 6, 2);
    grid->addWidget(OKButton, 7, 2);

    // Device number: digits only, at most 32000, at least 1 when the field is left.
    FieldRule devnr;
    devnr.keep = kDigits;
    devnr.max = 32000;
    devnr.min_on_leave = 1;
    install_filter(SYS_Einstellung_DevNr, devnr);
    for (int i = 1; i <= 4; ++i)
        filter_ip_part(SYS_Einstellung[i]);
    select_all_on_focus(SYS_Einstellung[0]);

    // Enter moves along the fields.
    enter_moves_focus(SYS_Einstellung_DevNr, SYS_Einstellung[0]);
    enter_moves_focus(SYS_Einstellung[0], DHCP_check);
    enter_moves_focus(SYS_Einstellung[1], SYS_Einstellung[2]);
    enter_moves_focus(SYS_Einstellung[2], SYS_Einstellung[3]);
    enter_moves_focus(SYS_Einstellung[3], SYS_Einstellung[4]);
    enter_moves_focus(SYS_Einstellung[4], OKButton);
    on_enter(DHCP_check, [this] {
        if (SYS_Einstellung[1]->isEnabled())
            SYS_Einstellung[1]->setFocus();
        else
            SYS_Einstellung[4]->setFocus();
    });
    setTabOrder(SYS_Einstellung_DevNr, SYS_Einstellung[0]);
    setTabOrder(SYS_Einstellung[0], DHCP_check);
    setTabOrder(DHCP_check, SYS_Einstellung[1]);
    setTabOrder(SYS_Einstellung[1], SYS_Einstellung[2]);
    setTabOrder(SYS_Einstellung[2], SYS_Einstellung[3]);
    setTabOrder(SYS_Einstellung[3], SYS_Einstellung[4]);
    setTabOrder(SYS_Einstellung[4], OKButton);

    connect(DHCP_check, &QCheckBox::toggled, this, [this] { dhcp_clicked(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { ok_clicked(); });

    Sprachtexte_setzen();
    adjustSize();
    centre_on_screen(this);
}

void KVL_Studio_SYS_Einstellungen::set_datsatz(int index)
{
    DatSatz->setText(QString::number(index));
    filled_ = false;
}

int KVL_Studio_SYS_Einstellungen::datsatz() const
{
    return int(Val(DatSatz->text()));
}

void KVL_Studio_SYS_Einstellungen::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!filled_) {
        filled_ = true;
        fill();
    }
}

void KVL_Studio_SYS_Einstellungen::keyPressEvent(QKeyEvent* e)
{
    // Escape does not close the dialog (it has no cancel); Enter is handled per field.
    if (e->key() == Qt::Key_Escape || is_enter(e))
        return;
    QDialog::keyPressEvent(e);
}

void KVL_Studio_SYS_Einstellungen::fill()
{
    const int k = datsatz();
    if (st_.projekt.valid_index(k)) {
        const SYS_Datensatz& s = st_.projekt.sys(k);
        SYS_Einstellung_DevNr->setText(QString::number(s.DevNr));
        Dev_ID->setText(trim_blanks(s.Dev_ID));
        SYS_Einstellung[0]->setText(trim_blanks(s.Name));
        DHCP_check->setChecked(s.DHCP == 1);
        dhcp_clicked();
        SYS_Einstellung[1]->setText(trim_blanks(s.IP));
        SYS_Einstellung[2]->setText(trim_blanks(s.MASK));
        SYS_Einstellung[3]->setText(trim_blanks(s.GATE));
        SYS_Einstellung[4]->setText(trim_blanks(s.Cascade_IP));
    }
    SYS_Einstellung[0]->setFocus();
}

void KVL_Studio_SYS_Einstellungen::dhcp_clicked()
{
    const bool fixed = !DHCP_check->isChecked();
    for (int i = 1; i <= 3; ++i)
        SYS_Einstellung[i]->setEnabled(fixed);
}

void KVL_Studio_SYS_Einstellungen::ok_clicked()
{
    const int k = datsatz();
    if (st_.projekt.valid_index(k)) {
        if (leading_number(SYS_Einstellung_DevNr->text()) < 1)
            SYS_Einstellung_DevNr->setText(QStringLiteral("1"));
        const int dev = int(Val(trim_blanks(SYS_Einstellung_DevNr->text())));
        if (device_number_taken(st_.projekt, k, dev)) {
            // Two systems with one number would share (and on removal lose) each other's files.
            PromptService::message(this,
                                   text(160, QStringLiteral("Geräte-Nr")) + QStringLiteral(" ") + QString::number(dev) + QStringLiteral(" ist bereits vergeben !"),
                                   QStringLiteral("Eingabefehler"), QMessageBox::Warning);
            SYS_Einstellung_DevNr->setFocus();
            return;
        }
        SystemSettingsInput in;
        in.devnr_text = SYS_Einstellung_DevNr->text();
        in.dev_id = Dev_ID->text();
        in.name = SYS_Einstellung[0]->text();
        in.dhcp = DHCP_check->isChecked();
        in.ip = SYS_Einstellung[1]->text();
        in.mask = SYS_Einstellung[2]->text();
        in.gate = SYS_Einstellung[3]->text();
        in.cascade_ip = SYS_Einstellung[4]->text();
        store_system_settings(st_.projekt, k, in);
    }
    st_.SYS_Liste_geaendert = 1;
    Q_EMIT system_changed();
    accept();
}

void KVL_Studio_SYS_Einstellungen::Sprachtexte_setzen()
{
    if (!Sprachdatei_offen())
        return;
    relabel_title(this, 164);
    relabel(label_devnr_, 160);
    relabel(label_name_, 161);
    relabel(DHCP_check, 165);
    relabel(label_ip_, 87);
    relabel(label_mask_, 58);
    relabel(label_gate_, 59);
    relabel(label_cascade_, 163);
    relabel(label_cascade_note_, 162);
    relabel(OKButton, 60);
}

// ---------------------------------------------------------------------------------------------
KVL_Studio_Dev_IP_Port::KVL_Studio_Dev_IP_Port(QWidget* parent)
    : QDialog(parent, kNoCloseBox)
{
    setObjectName(QStringLiteral("KVL_Studio_Dev_IP_Port"));
    setWindowTitle(QStringLiteral("Geräte IP-Adresse / -Port"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    explanation_ = new QLabel(
        QStringLiteral("Einstellung der IP-Adresse und Port-Nr. des steuerbaren Netzwerk-Geräts"), this);
    explanation_->setWordWrap(true);
    PortNr = new QLabel(this);
    PortNr->setObjectName(QStringLiteral("PortNr"));
    PortNr->setStyleSheet(QStringLiteral("font-weight: bold;"));
    TCPNum = new QLabel(QStringLiteral("0"), this);
    TCPNum->setObjectName(QStringLiteral("TCPNum"));
    TCPNum->hide();
    DatSatz = new QLabel(QStringLiteral("0"), this);
    DatSatz->setObjectName(QStringLiteral("DatSatz"));
    DatSatz->hide();
    label_ip_ = new QLabel(QStringLiteral("IP-Adr.:"), this);
    label_port_ = new QLabel(QStringLiteral("Port-Nr.:"), this);
    for (int i = 0; i < 2; ++i) {
        SYS_Einstellung[i] = new QLineEdit(this);
        SYS_Einstellung[i]->setObjectName(QStringLiteral("SYS_Einstellung_%1").arg(i));
    }
    SYS_Einstellung[0]->setMaxLength(15);
    SYS_Einstellung[1]->setMaxLength(5);
    filter_ip_part(SYS_Einstellung[0]);
    filter_digits(SYS_Einstellung[1]);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setAutoDefault(false);
    grid->addWidget(explanation_, 0, 0, 1, 3);
    grid->addWidget(PortNr, 1, 0);
    grid->addWidget(label_ip_, 2, 0);
    grid->addWidget(SYS_Einstellung[0], 2, 1);
    grid->addWidget(label_port_, 3, 0);
    grid->addWidget(SYS_Einstellung[1], 3, 1);
    grid->addWidget(OK, 4, 2);
    enter_moves_focus(SYS_Einstellung[0], SYS_Einstellung[1]);
    enter_moves_focus(SYS_Einstellung[1], OK);
    setTabOrder(SYS_Einstellung[0], SYS_Einstellung[1]);
    setTabOrder(SYS_Einstellung[1], OK);
    connect(OK, &QPushButton::clicked, this, [this] { ok_clicked(); });
    Sprachtexte_setzen();
    adjustSize();
    centre_on_screen(this);
}

void KVL_Studio_Dev_IP_Port::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || is_enter(e))
        return;
    QDialog::keyPressEvent(e);
}

void KVL_Studio_Dev_IP_Port::ok_clicked()
{
    // The record field is a signed 16-bit number: a larger port is refused, not wrapped.
    if (leading_number(SYS_Einstellung[1]->text()) > kMaxClientPort) {
        PromptService::message(this,
                               text(88, QStringLiteral("Port-Nr.:")) + QStringLiteral("  ") + trim_blanks(SYS_Einstellung[1]->text()) + QStringLiteral("   (0 - 32767) !"),
                               QStringLiteral("Eingabefehler"), QMessageBox::Warning);
        SYS_Einstellung[1]->setFocus();
        return;
    }
    accept();
}

void KVL_Studio_Dev_IP_Port::Sprachtexte_setzen()
{
    if (!Sprachdatei_offen())
        return;
    relabel_title(this, 85);
    relabel(explanation_, 86);
    relabel(label_ip_, 87);
    relabel(label_port_, 88);
    relabel(OK, 60);
}

// ---------------------------------------------------------------------------------------------
KVL_Studio_ProjektName::KVL_Studio_ProjektName(QWidget* parent)
    : QDialog(parent, kNoCloseBox)
{
    setObjectName(QStringLiteral("KVL_Studio_ProjektName"));
    setWindowTitle(QStringLiteral("Projekt"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto* product = new QLabel(QStringLiteral("Kavelo Studio"), this);
    product->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt; color: #000080;"));
    label_ = new QLabel(QStringLiteral("Projekt-Namen :"), this);
    Project_Name = new QLineEdit(this);
    Project_Name->setObjectName(QStringLiteral("Project_Name"));
    Project_Name->setMaxLength(PROJEKT_Kopfsatz::kNameWidth);
    Project_Name->setMinimumWidth(320);
    select_all_on_focus(Project_Name);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setAutoDefault(false);
    Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    Abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    Abbrechen->setAutoDefault(false);
    grid->addWidget(product, 0, 0, 1, 3);
    grid->addWidget(label_, 1, 0);
    grid->addWidget(Project_Name, 1, 1, 1, 2);
    grid->addWidget(OK, 2, 1);
    grid->addWidget(Abbrechen, 2, 2);
    on_enter(Project_Name, [this] {
        OK->setFocus();
        OK->click();
    });
    connect(OK, &QPushButton::clicked, this, [this] { accept(); });
    connect(Abbrechen, &QPushButton::clicked, this, [this] {
        Project_Name->clear();
        reject();
    });
    Sprachtexte_setzen();
    adjustSize();
    centre_on_screen(this);
}

void KVL_Studio_ProjektName::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Project_Name->setFocus();
}

void KVL_Studio_ProjektName::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || is_enter(e))
        return;
    QDialog::keyPressEvent(e);
}

void KVL_Studio_ProjektName::Sprachtexte_setzen()
{
    if (!Sprachdatei_offen())
        return;
    relabel_title(this, 9);
    relabel(label_, 33);
    relabel(OK, 60);
    relabel(Abbrechen, 61);
}

} // namespace kvl

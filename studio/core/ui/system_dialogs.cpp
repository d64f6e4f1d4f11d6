#include "studio/core/ui/system_dialogs.h"

#include "common/ui/editor_support.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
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

} // namespace

// ---------------------------------------------------------------------------------------------
KVL_Studio_SYS_Einstellungen::KVL_Studio_SYS_Einstellungen(KorvexState& st, QWidget* parent)
    : QDialog(parent, kNoCloseBox), st_(st)
{
    setObjectName(QStringLiteral("KVL_Studio_SYS_Einstellungen"));
    setWindowTitle(QStringLiteral("System-Einstellungen"));
    texts_.remember_title(this, 164);
    setModal(true);

    auto* grid = new QGridLayout(this);
    datsatz_ = new QLabel(QStringLiteral("0"), this);
    datsatz_->setObjectName(QStringLiteral("DatSatz"));
    datsatz_->hide();

    label_devnr_ = texts_.label(QStringLiteral("Geräte-Nr"), 160, this);
    sys_einstellung_devnr_ = new QLineEdit(this);
    sys_einstellung_devnr_->setObjectName(QStringLiteral("SYS_Einstellung_DevNr"));
    sys_einstellung_devnr_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    sys_einstellung_devnr_->setMaxLength(5);
    dev_id_ = new QLabel(this);
    dev_id_->setObjectName(QStringLiteral("Dev_ID"));
    dev_id_->setStyleSheet(QStringLiteral("font-weight: bold;"));

    label_name_ = texts_.label(QStringLiteral("Name"), 161, this);
    label_ip_ = texts_.label(QStringLiteral("IP-Adresse :"), 87, this);
    label_mask_ = texts_.label(QStringLiteral("IP-Maske :"), 58, this);
    label_gate_ = texts_.label(QStringLiteral("Gateway :"), 59, this);
    label_cascade_ = texts_.label(QStringLiteral("Cascade-IP"), 163, this);
    label_cascade_note_ = texts_.label(QStringLiteral("IP-Adresse des Folgesystems"), 162, this);
    for (int i = 0; i < 5; ++i) {
        sys_einstellung_[i] = new QLineEdit(this);
        sys_einstellung_[i]->setObjectName(QStringLiteral("SYS_Einstellung_%1").arg(i));
        sys_einstellung_[i]->setMaxLength(i == 0 ? SYS_Datensatz::kNameWidth : SYS_Datensatz::kIpWidth);
    }
    dhcp_check_ = texts_.check_box(QStringLiteral(" DHCP"), 165, this);
    dhcp_check_->setObjectName(QStringLiteral("DHCP_check"));
    ok_button_ = texts_.button(QStringLiteral("OK"), 60, this);
    ok_button_->setObjectName(QStringLiteral("OKButton"));
    ok_button_->setAutoDefault(false);

    grid->addWidget(label_devnr_, 0, 0);
    grid->addWidget(sys_einstellung_devnr_, 0, 1);
    grid->addWidget(dev_id_, 0, 2);
    grid->addWidget(label_name_, 1, 0);
    grid->addWidget(sys_einstellung_[0], 1, 1, 1, 2);
    grid->addWidget(dhcp_check_, 2, 1);
    grid->addWidget(label_ip_, 3, 0);
    grid->addWidget(sys_einstellung_[1], 3, 1);
    grid->addWidget(label_mask_, 4, 0);
    grid->addWidget(sys_einstellung_[2], 4, 1);
    grid->addWidget(label_gate_, 5, 0);
    grid->addWidget(sys_einstellung_[3], 5, 1);
    grid->addWidget(label_cascade_, 6, 0);
    grid->addWidget(sys_einstellung_[4], 6, 1);
    grid->addWidget(label_cascade_note_, 6, 2);
    grid->addWidget(ok_button_, 7, 2);

    // Device number: digits only, at most 32000, at least 1 when the field is left.
    FieldRule devnr;
    devnr.keep = kDigits;
    devnr.max = 32000;
    devnr.min_on_leave = 1;
    install_filter(sys_einstellung_devnr_, devnr);
    for (int i = 1; i <= 4; ++i)
        filter_ip_part(sys_einstellung_[i]);
    select_all_on_focus(sys_einstellung_[0]);

    // Enter moves along the fields.
    enter_moves_focus(sys_einstellung_devnr_, sys_einstellung_[0]);
    enter_moves_focus(sys_einstellung_[0], dhcp_check_);
    enter_moves_focus(sys_einstellung_[1], sys_einstellung_[2]);
    enter_moves_focus(sys_einstellung_[2], sys_einstellung_[3]);
    enter_moves_focus(sys_einstellung_[3], sys_einstellung_[4]);
    enter_moves_focus(sys_einstellung_[4], ok_button_);
    on_enter(dhcp_check_, [this] {
        if (sys_einstellung_[1]->isEnabled())
            sys_einstellung_[1]->setFocus();
        else
            sys_einstellung_[4]->setFocus();
    });
    setTabOrder(sys_einstellung_devnr_, sys_einstellung_[0]);
    setTabOrder(sys_einstellung_[0], dhcp_check_);
    setTabOrder(dhcp_check_, sys_einstellung_[1]);
    setTabOrder(sys_einstellung_[1], sys_einstellung_[2]);
    setTabOrder(sys_einstellung_[2], sys_einstellung_[3]);
    setTabOrder(sys_einstellung_[3], sys_einstellung_[4]);
    setTabOrder(sys_einstellung_[4], ok_button_);

    connect(dhcp_check_, &QCheckBox::toggled, this, [this] { dhcp_clicked(); });
    connect(ok_button_, &QPushButton::clicked, this, [this] { ok_clicked(); });

    Sprachtexte_setzen();
    adjustSize();
    centre_on_screen(this);
}

void KVL_Studio_SYS_Einstellungen::set_datsatz(int index)
{
    datsatz_->setText(QString::number(index));
    filled_ = false;
}

int KVL_Studio_SYS_Einstellungen::datsatz() const
{
    return int(Val(datsatz_->text()));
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
        sys_einstellung_devnr_->setText(QString::number(s.DevNr));
        dev_id_->setText(trim_blanks(s.Dev_ID));
        sys_einstellung_[0]->setText(trim_blanks(s.Name));
        dhcp_check_->setChecked(s.DHCP == 1);
        dhcp_clicked();
        sys_einstellung_[1]->setText(trim_blanks(s.IP));
        sys_einstellung_[2]->setText(trim_blanks(s.MASK));
        sys_einstellung_[3]->setText(trim_blanks(s.GATE));
        sys_einstellung_[4]->setText(trim_blanks(s.Cascade_IP));
    }
    sys_einstellung_[0]->setFocus();
}

void KVL_Studio_SYS_Einstellungen::dhcp_clicked()
{
    const bool fixed = !dhcp_check_->isChecked();
    for (int i = 1; i <= 3; ++i)
        sys_einstellung_[i]->setEnabled(fixed);
}

void KVL_Studio_SYS_Einstellungen::ok_clicked()
{
    const int k = datsatz();
    if (st_.projekt.valid_index(k)) {
        if (leading_number(sys_einstellung_devnr_->text()) < 1)
            sys_einstellung_devnr_->setText(QStringLiteral("1"));
        const int dev = int(Val(trim_blanks(sys_einstellung_devnr_->text())));
        if (device_number_taken(st_.projekt, k, dev)) {
            // Two systems with one number would share (and on removal lose) each other's files.
            PromptService::message(this,
                                   text(160, QStringLiteral("Geräte-Nr")) + QStringLiteral(" ") + QString::number(dev) + QStringLiteral(" ist bereits vergeben !"),
                                   QStringLiteral("Eingabefehler"), QMessageBox::Warning);
            sys_einstellung_devnr_->setFocus();
            return;
        }
        SystemSettingsInput in;
        in.devnr_text = sys_einstellung_devnr_->text();
        in.dev_id = dev_id_->text();
        in.name = sys_einstellung_[0]->text();
        in.dhcp = dhcp_check_->isChecked();
        in.ip = sys_einstellung_[1]->text();
        in.mask = sys_einstellung_[2]->text();
        in.gate = sys_einstellung_[3]->text();
        in.cascade_ip = sys_einstellung_[4]->text();
        store_system_settings(st_.projekt, k, in);
    }
    st_.SYS_Liste_geaendert = 1;
    Q_EMIT system_changed();
    accept();
}

// ---------------------------------------------------------------------------------------------
KVL_Studio_Dev_IP_Port::KVL_Studio_Dev_IP_Port(QWidget* parent)
    : QDialog(parent, kNoCloseBox)
{
    setObjectName(QStringLiteral("KVL_Studio_Dev_IP_Port"));
    setWindowTitle(QStringLiteral("Geräte IP-Adresse / -Port"));
    texts_.remember_title(this, 85);
    setModal(true);
    auto* grid = new QGridLayout(this);
    explanation_ = texts_.label(
        QStringLiteral("Einstellung der IP-Adresse und Port-Nr. des steuerbaren Netzwerk-Geräts"), 86, this);
    explanation_->setWordWrap(true);
    port_nr_ = new QLabel(this);
    port_nr_->setObjectName(QStringLiteral("PortNr"));
    port_nr_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    tcp_num_ = new QLabel(QStringLiteral("0"), this);
    tcp_num_->setObjectName(QStringLiteral("TCPNum"));
    tcp_num_->hide();
    datsatz_ = new QLabel(QStringLiteral("0"), this);
    datsatz_->setObjectName(QStringLiteral("DatSatz"));
    datsatz_->hide();
    label_ip_ = texts_.label(QStringLiteral("IP-Adr.:"), 87, this);
    label_port_ = texts_.label(QStringLiteral("Port-Nr.:"), 88, this);
    for (int i = 0; i < 2; ++i) {
        sys_einstellung_[i] = new QLineEdit(this);
        sys_einstellung_[i]->setObjectName(QStringLiteral("SYS_Einstellung_%1").arg(i));
    }
    sys_einstellung_[0]->setMaxLength(15);
    sys_einstellung_[1]->setMaxLength(5);
    filter_ip_part(sys_einstellung_[0]);
    filter_digits(sys_einstellung_[1]);
    ok_ = texts_.button(QStringLiteral("OK"), 60, this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setAutoDefault(false);
    grid->addWidget(explanation_, 0, 0, 1, 3);
    grid->addWidget(port_nr_, 1, 0);
    grid->addWidget(label_ip_, 2, 0);
    grid->addWidget(sys_einstellung_[0], 2, 1);
    grid->addWidget(label_port_, 3, 0);
    grid->addWidget(sys_einstellung_[1], 3, 1);
    grid->addWidget(ok_, 4, 2);
    enter_moves_focus(sys_einstellung_[0], sys_einstellung_[1]);
    enter_moves_focus(sys_einstellung_[1], ok_);
    setTabOrder(sys_einstellung_[0], sys_einstellung_[1]);
    setTabOrder(sys_einstellung_[1], ok_);
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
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
    if (leading_number(sys_einstellung_[1]->text()) > kMaxClientPort) {
        PromptService::message(this,
                               text(88, QStringLiteral("Port-Nr.:")) + QStringLiteral("  ") + trim_blanks(sys_einstellung_[1]->text()) + QStringLiteral("   (0 - 32767) !"),
                               QStringLiteral("Eingabefehler"), QMessageBox::Warning);
        sys_einstellung_[1]->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------
KVL_Studio_ProjektName::KVL_Studio_ProjektName(QWidget* parent)
    : QDialog(parent, kNoCloseBox)
{
    setObjectName(QStringLiteral("KVL_Studio_ProjektName"));
    setWindowTitle(QStringLiteral("Projekt"));
    texts_.remember_title(this, 9);
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto* product = new QLabel(QStringLiteral("Kavelo Studio"), this);
    product->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt; color: #000080;"));
    label_ = texts_.label(QStringLiteral("Projekt-Namen :"), 33, this);
    project_name_ = new QLineEdit(this);
    project_name_->setObjectName(QStringLiteral("Project_Name"));
    project_name_->setMaxLength(PROJEKT_Kopfsatz::kNameWidth);
    project_name_->setMinimumWidth(320);
    select_all_on_focus(project_name_);
    ok_ = texts_.button(QStringLiteral("OK"), 60, this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setAutoDefault(false);
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    cancel_->setObjectName(QStringLiteral("Abbrechen"));
    cancel_->setAutoDefault(false);
    grid->addWidget(product, 0, 0, 1, 3);
    grid->addWidget(label_, 1, 0);
    grid->addWidget(project_name_, 1, 1, 1, 2);
    grid->addWidget(ok_, 2, 1);
    grid->addWidget(cancel_, 2, 2);
    on_enter(project_name_, [this] {
        ok_->setFocus();
        ok_->click();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        project_name_->clear();
        reject();
    });
    Sprachtexte_setzen();
    adjustSize();
    centre_on_screen(this);
}

void KVL_Studio_ProjektName::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    project_name_->setFocus();
}

void KVL_Studio_ProjektName::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || is_enter(e))
        return;
    QDialog::keyPressEvent(e);
}

} // namespace kvl

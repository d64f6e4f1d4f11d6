/*
 * Builds the two-step assistant window and wires it to its ConfigAssistant model, which does the
 * work. Button clicks go straight to the model; it answers with changed, on which render() copies
 * its state into the widgets, or with separate signals for notices, focus, a failed check and the
 * restart offer. The window keeps no progress of its own.
 */
#include "transfer/ui/config_assistant_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/language.h"
#include "common/vb_number.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "transfer/ui/maintenance_ui.h"

namespace kvl {

KVL_Studio_KonfigAssistent::KVL_Studio_KonfigAssistent(DeviceLink& link, const KonfigAssistMembers& members,
                                                       QWidget* parent)
    : MaintenanceDialog(parent, QStringLiteral("KVL_Studio_KonfigAssistent"), QStringLiteral("Konfigurations-Assistent")),
      link_(link), model_(link, members)
{
    texts_.remember_title(this, 267);

    auto* top = new QVBoxLayout(this);
    auto* step1 = heading_label(QStringLiteral("1) Verbindung aufnehmen"), this);
    texts_.remember(step1, 301);
    top->addWidget(step1);
    auto* cable = new QLabel(
        QStringLiteral("RS232-Kabelverbindung zwischen Computer und folgendem System herstellen :"), this);
    texts_.remember(cable, 302);
    top->addWidget(cable);
    // Read once here and not in render(), so the label keeps the name it had at opening.
    dev_name_ = new QLabel(model_.dev_name_label(), this);
    dev_name_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    top->addWidget(dev_name_);

    auto* check_row = new QHBoxLayout;
    kabel_ok_ = new QPushButton(QStringLiteral("ok"), this);
    texts_.remember(kabel_ok_, 60);
    status_ = status_label(this);
    check_row->addWidget(kabel_ok_);
    check_row->addWidget(status_, 1);
    top->addLayout(check_row);

    frame_ = new QFrame(this);
    frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* fl = new QVBoxLayout(frame_);
    auto* step2 = heading_label(QStringLiteral("2) Automatische Konfiguration starten"), frame_);
    texts_.remember(step2, 303);
    fl->addWidget(step2);
    start_ = new QPushButton(QStringLiteral("Start"), frame_);
    texts_.remember(start_, 263);
    fl->addWidget(start_, 0, Qt::AlignLeft);
    bar_ = new QProgressBar(frame_);
    // The range is the model's own, so render() can pass bar_value() on unscaled.
    bar_->setRange(0, ConfigAssistant::kBarMaximum);
    bar_->setTextVisible(false);
    fl->addWidget(bar_);
    phase_ = new QLabel(frame_);
    QPalette grey = phase_->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    phase_->setPalette(grey);
    fl->addWidget(phase_);
    top->addWidget(frame_);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    connect(kabel_ok_, &QPushButton::clicked, &model_, &ConfigAssistant::Kabel_ok);
    connect(start_, &QPushButton::clicked, &model_, &ConfigAssistant::Start);
    connect(cancel_, &QPushButton::clicked, this, &KVL_Studio_KonfigAssistent::reject);
    connect(&model_, &ConfigAssistant::changed, this, &KVL_Studio_KonfigAssistent::render);
    connect(&model_, &ConfigAssistant::notice, this,
            [this](const QString& t, const QString& title, NoticeIcon icon) { show_notice(this, t, title, icon); });
    connect(&model_, &ConfigAssistant::check_failed, this, &KVL_Studio_KonfigAssistent::on_check_failed);
    connect(&model_, &ConfigAssistant::check_passed, this, [this] { start_->setFocus(); });
    // The restart is handed over as a function that goes back through the model, so this window
    // never talks to the controller itself.
    connect(&model_, &ConfigAssistant::configuration_done, this,
            [this] { offer_restart([this] { model_.restart_controller(); }, cancel_); });

    Sprachtexte_setzen();
    // The first state is drawn by hand, as render() otherwise runs only on changed; without this
    // call the second step would be visible whatever the model says.
    render();
    resize(twips_to_pixels(6500), twips_to_pixels(4500));
}

KVL_Studio_KonfigAssistent::~KVL_Studio_KonfigAssistent()
{
    // Cut first, so that signals emitted during Abbrechen() cannot draw or open notices in a
    // window being destroyed. model_ is a member and still alive at this point.
    disconnect(&model_, nullptr, this, nullptr);
    model_.Abbrechen();
}

void KVL_Studio_KonfigAssistent::Sprachtexte_setzen()
{
    texts_.apply();
}

// Takes over all displayed state at each change, so the model need not say what changed. Hiding
// the frame also hides the start button, bar and phase text inside it.
void KVL_Studio_KonfigAssistent::render()
{
    status_->setText(model_.status_text());
    frame_->setVisible(model_.panel_visible());
    bar_->setVisible(model_.bar_visible());
    bar_->setValue(model_.bar_value());
    phase_->setText(model_.phase_label());
}

// Explains the failure, then opens the connection dialog on the same link_ the model uses, so a
// connection chosen there serves the next check.
void KVL_Studio_KonfigAssistent::on_check_failed()
{
    show_notice(this, text(305, QStringLiteral("Keine Verbindung möglich !  Neue Verbindungsart wählen.")),
                text(306, QStringLiteral("Verbindungs-Fehler")), NoticeIcon::Critical);
    show_connection_dialog(link_);
}

} // namespace kvl

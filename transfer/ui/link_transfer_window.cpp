/*
 * Shows a transfer of files to a controller while the model does the work. The constructor builds
 * the widgets and wires both directions: button clicks go to slots of LinkTransfer, and its
 * signals come back as repaints, message boxes, the connection dialog, a focus change or the
 * restart question. The window keeps no transfer state of its own; render() copies it from the
 * model after each changed signal.
 */
#include "transfer/ui/link_transfer_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/vb_number.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "transfer/ui/maintenance_ui.h"

namespace kvl {

// The model is built in the initialiser list, so it can already supply the device name when the
// widgets are made.
KVL_Studio_TransferSystem::KVL_Studio_TransferSystem(DeviceLink& link, const TransferSystemMembers& members,
                                                     const QString& project_folder, const QStringList& transfer_files,
                                                     QWidget* parent)
    : MaintenanceDialog(parent, QStringLiteral("KVL_Studio_TransferSystem"), QStringLiteral("System Transfer")),
      link_(link), model_(link, members, project_folder, transfer_files)
{
    texts_.remember_title(this, 276);

    auto* top = new QVBoxLayout(this);
    auto* title = heading_label(QStringLiteral("Transferziel"), this);
    texts_.remember(title, 312);
    top->addWidget(title);

    // Read once here; render() does not refresh the device name.
    dev_name_ = new QLabel(model_.dev_name_label(), this);
    dev_name_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    dev_name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(dev_name_);

    auto* check_row = new QHBoxLayout;
    kabel_ok_ = new QPushButton(QStringLiteral("Verbindung prüfen"), this);
    texts_.remember(kabel_ok_, 107);
    status_ = status_label(this);
    check_row->addWidget(kabel_ok_);
    check_row->addWidget(status_, 1);
    top->addLayout(check_row);

    // start_, the file name and both bars are children of this group, so hiding it in render()
    // takes them off the screen together.
    frame_ = new QGroupBox(QStringLiteral("Transfer-Kontrolle"), this);
    texts_.remember(frame_, 313);
    auto* grid = new QGridLayout(frame_);
    start_ = new QPushButton(QStringLiteral("Transfer starten"), frame_);
    texts_.remember(start_, 175);
    auto* state_label = new QLabel(QStringLiteral("Transfer-Status"), frame_);
    texts_.remember(state_label, 316);
    file_name_ = new QLabel(frame_);
    file_name_->setMinimumWidth(twips_to_pixels(2500));
    auto* files_label = new QLabel(QStringLiteral("Gesamt"), frame_);
    texts_.remember(files_label, 315);
    files_bar_ = new QProgressBar(frame_);
    auto* bytes_label = new QLabel(QStringLiteral("Einzeln"), frame_);
    texts_.remember(bytes_label, 317);
    bytes_bar_ = new QProgressBar(frame_);
    for (QProgressBar* b : {files_bar_, bytes_bar_})
        b->setTextVisible(false);
    grid->addWidget(start_, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(state_label, 1, 0);
    grid->addWidget(file_name_, 1, 1);
    grid->addWidget(files_label, 2, 0);
    grid->addWidget(files_bar_, 2, 1);
    grid->addWidget(bytes_label, 3, 0);
    grid->addWidget(bytes_bar_, 3, 1);
    grid->setColumnStretch(1, 1);
    top->addWidget(frame_);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    connect(kabel_ok_, &QPushButton::clicked, &model_, &LinkTransfer::Kabel_ok);
    connect(start_, &QPushButton::clicked, &model_, &LinkTransfer::TransferStarten);
    connect(cancel_, &QPushButton::clicked, this, &KVL_Studio_TransferSystem::reject);
    connect(&model_, &LinkTransfer::changed, this, &KVL_Studio_TransferSystem::render);
    connect(&model_, &LinkTransfer::notice, this,
            [this](const QString& t, const QString& title, NoticeIcon icon) { show_notice(this, t, title, icon); });
    connect(&model_, &LinkTransfer::connection_dialog_needed, this, [this] { show_connection_dialog(link_); });
    connect(&model_, &LinkTransfer::check_passed, this, [this] { start_->setFocus(); });
    // restart_controller() runs only on Yes; No leaves the window open with the focus on cancel_.
    connect(&model_, &LinkTransfer::transfer_succeeded, this,
            [this] { offer_restart([this] { model_.restart_controller(); }, cancel_); });

    Sprachtexte_setzen();
    // The first paint is done by hand, since no changed signal has reached the window yet.
    // render() uses the widgets without null tests, so they must all exist by now.
    render();
    resize(twips_to_pixels(6200), twips_to_pixels(4300));
}

// The signals are cut first, so whatever the model emits while stopping no longer reaches render()
// or a message box of a dying window. After a normal close reject() has already called
// Abbrechen(), so that call must tolerate being repeated.
KVL_Studio_TransferSystem::~KVL_Studio_TransferSystem()
{
    // Nothing of a transfer stays in the send slot.
    disconnect(&model_, nullptr, this, nullptr);
    model_.Abbrechen();
}

void KVL_Studio_TransferSystem::Sprachtexte_setzen()
{
    texts_.apply();
}

// Repaints everything from the model and takes no argument, so it may run at any time after
// construction.
void KVL_Studio_TransferSystem::render()
{
    status_->setText(model_.status_text());
    frame_->setVisible(model_.panel_visible());
    start_->setEnabled(model_.start_enabled());
    kabel_ok_->setEnabled(model_.check_enabled());
    file_name_->setText(model_.file_label());
    show_bar(files_bar_, model_.files_bar());
    show_bar(bytes_bar_, model_.bytes_bar());
}

} // namespace kvl

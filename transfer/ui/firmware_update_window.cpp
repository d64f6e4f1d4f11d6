/*
 * Shows the dialog for a controller firmware update and ties its widgets to a FirmwareUpdate model
 * that holds the state. User input goes into the model through its setters and slots; the model
 * answers with its changed signal, and render() copies the whole visible state back into the
 * widgets. The file list stands apart: fill_file_list() reads it from the model's folder and has
 * to be called after each folder change. The close button and Escape share one path, which asks
 * before it cancels a running update, then closes the model and stores the folder in the INI.
 */
#include "transfer/ui/firmware_update_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/language.h"
#include "common/ui/folder_picker.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "transfer/ui/maintenance_ui.h"

namespace kvl {

namespace {

// Black leaves the switch and shares the last return with values outside the enumeration, so a
// colour comes back in every case.
QColor label_colour(LabelColor c)
{
    switch (c) {
    case LabelColor::Green: return QColor(0, 192, 0);
    case LabelColor::Red: return QColor(255, 0, 0);
    case LabelColor::Blue: return QColor(0, 0, 255);
    case LabelColor::Black: break;
    }
    return QColor(0, 0, 0);
}

} // namespace

// The folder is read from the INI before any widget exists. The body creates the widgets first,
// then connects them, and fills and renders last, because render() and fill_file_list() use the
// widget pointers, which start as null.
KVL_Studio_FirmwareUpdate::KVL_Studio_FirmwareUpdate(DeviceLink& link, QString& fwq_folder, const QString& ini_file,
                                                     const QString& app_path, QWidget* parent)
    : MaintenanceDialog(parent, QStringLiteral("KVL_Studio_FirmwareUpdate"), QStringLiteral("Kavelo Firmware Updating"),
                        false),
      link_(link), fwq_folder_(fwq_folder), ini_file_(ini_file), app_path_(app_path),
      model_(link, read_fwq_folder(ini_file, app_path))
{
    texts_.remember_title(this, 89);
    // Writes through the reference into the caller's variable, which therefore has to outlive the
    // window; finish_closing() writes it once more.
    fwq_folder_ = model_.folder();

    auto* top = new QVBoxLayout(this);

    build_file_choice(top);

    build_target_group(top);

    auto* process_box = texts_.group(QStringLiteral("Update-Prozess"), 94, this);
    auto* pl = new QVBoxLayout(process_box);
    process_ = new QLabel(process_box);
    process_->setWordWrap(true);
    process_->setMinimumHeight(twips_to_pixels(600));
    process_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pl->addWidget(process_);
    top->addWidget(process_box);

    auto* buttons = new QHBoxLayout;
    // Not created through texts_, because its caption depends on the model's state and is set by
    // render().
    close_ = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    top->addLayout(buttons);

    // Five characters would admit numbers up to 99999, so the rule carries its own upper bound.
    FieldRule rule;
    rule.keep = kDigits;
    rule.max = 32000;
    install_filter(dev_input_, rule);
    // Enter leads on to the check button, but the focus stays in the field while the model keeps
    // that button disabled.
    on_enter(dev_input_, [this] {
        if (checking_->isEnabled())
            checking_->setFocus();
    });
    connect(dev_input_, &QLineEdit::textChanged, &model_,
            [this](const QString& t) { model_.set_device_number(device_number_filtered(t)); });
    connect(search_, &QPushButton::clicked, this, &KVL_Studio_FirmwareUpdate::choose_folder);
    // Pressing the mouse on another row changes the current row, and its release emits
    // itemClicked. Without the button test one click would read the file twice. A click on the row
    // that is already current changes no row and is served by itemClicked alone.
    connect(files_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A mouse click reads on its release; keys read at once.
        if (!(QApplication::mouseButtons() & Qt::LeftButton))
            click_info_file(row);
    });
    connect(files_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { click_info_file(files_->row(item)); });
    connect(checking_, &QPushButton::clicked, &model_, &FirmwareUpdate::Device_Checking);
    connect(upload_, &QPushButton::clicked, &model_, &FirmwareUpdate::Upload_Start);
    connect(close_, &QPushButton::clicked, this, &KVL_Studio_FirmwareUpdate::on_schliessen);
    connect(&model_, &FirmwareUpdate::changed, this, &KVL_Studio_FirmwareUpdate::render);
    connect(&model_, &FirmwareUpdate::notice, this,
            [this](const QString& t, const QString& title, NoticeIcon icon) { show_notice(this, t, title, icon); });
    connect(&model_, &FirmwareUpdate::connection_dialog_needed, this, [this] { show_connection_dialog(link_); });
    connect(&model_, &FirmwareUpdate::focus_close, this, [this] { close_->setFocus(); });
    connect(&model_, &FirmwareUpdate::update_ready, this, [this] { upload_->setFocus(); });
    connect(&model_, &FirmwareUpdate::update_done, this, &KVL_Studio_FirmwareUpdate::on_done);

    // The widgets and connections are complete here, so the first fill and render can run.
    fill_file_list();
    Sprachtexte_setzen();
    render();
    resize(twips_to_pixels(8200), twips_to_pixels(6600));
}

// Where the update files are, their list and the information of the chosen one.
void KVL_Studio_FirmwareUpdate::build_file_choice(QVBoxLayout* top)
{
    auto* where = new QHBoxLayout;
    auto* where_label = texts_.label(QStringLiteral("Speicherort:"), 90, this);
    // A label and not an input field: the path changes only through the folder picker, but it can
    // be selected and copied.
    location_ = new QLabel(this);
    location_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    location_->setMinimumWidth(twips_to_pixels(2000));
    location_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    search_ = texts_.button(QStringLiteral("Suchen"), 91, this);
    search_->setToolTip(QStringLiteral("Update-Informationsdateien suchen"));
    where->addWidget(where_label);
    where->addWidget(location_, 1);
    where->addWidget(search_);
    top->addLayout(where);

    auto* middle = new QHBoxLayout;
    auto* file_box = texts_.group(QStringLiteral("1.)  Update-Informations Datei wählen"), 92, this);
    auto* file_layout = new QVBoxLayout(file_box);
    files_ = new QListWidget(file_box);
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    file_layout->addWidget(files_);
    middle->addWidget(file_box, 1);
    auto* info_column = new QVBoxLayout;
    auto* info_title = texts_.label(QStringLiteral("Update-Informationen :"), 93, this);
    info_ = new QLabel(this);
    info_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setWordWrap(true);
    info_->setMinimumWidth(twips_to_pixels(2500));
    info_column->addWidget(info_title);
    info_column->addWidget(info_, 1);
    middle->addLayout(info_column, 1);
    // Only this row gets a stretch factor, so extra window height goes to the list and the
    // information text.
    top->addLayout(middle, 1);
}

// The target system: device number, check and start.
void KVL_Studio_FirmwareUpdate::build_target_group(QVBoxLayout* top)
{
    auto* target = texts_.group(QStringLiteral("Ziel-System"), 95, this);
    auto* tg = new QGridLayout(target);
    auto* dev_title = texts_.label(QStringLiteral("Geräte-Nummer eingeben"), 96, target);
    dev_input_ = new QLineEdit(QStringLiteral("0"), target);
    dev_input_->setMaxLength(5);
    dev_input_->setFixedWidth(twips_to_pixels(1000));
    auto* dev_hint = texts_.label(QStringLiteral("(0  immer Direktkontaktgerät)"), 97, target);
    checking_ = texts_.button(QStringLiteral("2.)     Zielgerät prüfen"), 98, target);
    checking_->setToolTip(QStringLiteral("Zielgerät auf Dateiupdate/Kompatibilität prüfen"));
    upload_ = texts_.button(QStringLiteral("3.)      Update starten"), 99, target);
    upload_->setToolTip(QStringLiteral("Update-Prozess starten"));
    // The check and start buttons stand one above the other in column 2, so the numbered steps
    // read downwards; column 1 takes the spare width.
    tg->addWidget(dev_title, 0, 0, 1, 2);
    tg->addWidget(dev_input_, 1, 0);
    tg->addWidget(dev_hint, 1, 1);
    tg->addWidget(checking_, 0, 2);
    tg->addWidget(upload_, 1, 2);
    tg->setColumnStretch(1, 1);
    top->addWidget(target);
}

// The signals are cut first, so nothing that close() emits can reach render() or open a message
// from a window being destroyed. After a normal closing this is the second close() on the model,
// which has to bear it. The folder is not stored here.
KVL_Studio_FirmwareUpdate::~KVL_Studio_FirmwareUpdate()
{
    disconnect(&model_, nullptr, this, nullptr);
    model_.close();
}

// Reaches only the widgets registered through texts_; path, information, process text and close
// caption come from render().
void KVL_Studio_FirmwareUpdate::Sprachtexte_setzen()
{
    texts_.apply();
}

// Sets everything anew, so it may run at any time and any number of times. It leaves the file list
// and the device number alone, so selection and typing survive a change of the model.
void KVL_Studio_FirmwareUpdate::render()
{
    location_->setText(model_.folder());
    info_->setText(model_.info_label());
    checking_->setEnabled(model_.checking_enabled());
    upload_->setEnabled(model_.upload_enabled());
    close_->setText(model_.close_caption());
    process_->setText(model_.process_label());
    // Changes one role in a copy of the current palette, which keeps the label's other colours.
    QPalette p = process_->palette();
    p.setColor(QPalette::WindowText, label_colour(model_.process_color()));
    process_->setPalette(p);
}

// Signals are blocked until the end of the method, because clearing and refilling can change the
// current row and would then read an information file nobody chose.
void KVL_Studio_FirmwareUpdate::fill_file_list()
{
    const QSignalBlocker block(files_);
    files_->clear();
    files_->addItems(fwq_files(model_.folder()));
}

void KVL_Studio_FirmwareUpdate::click_info_file(int row)
{
    // Row -1 arrives when the list has no current row; item() would return null for it.
    if (row < 0 || row >= files_->count())
        return;
    model_.choose_info_file(files_->item(row)->text());
}

void KVL_Studio_FirmwareUpdate::choose_folder()
{
    const QString chosen = Ordner_auswaehlen(QStringLiteral("?"), model_.folder(), this);
    if (chosen.isEmpty())
        return;
    // The order matters: fill_file_list() lists the folder that the model holds at that moment. An
    // empty choice changes neither.
    model_.set_folder(chosen);
    fill_file_list();
}

// No is the default button, so a hasty Enter keeps the update running. Without a running update
// the window closes unasked.
void KVL_Studio_FirmwareUpdate::on_schliessen()
{
    if (model_.update_running()) {
        beep();
        const auto answer = PromptService::ask(
            this,
            text(105, QStringLiteral("Wollen Sie wirklich den Updateprozess abbrechen ?")) + QLatin1Char('\n') +
                text(106, QStringLiteral("Dies wird zum Verlust der Gerätefunktion führen !!")),
            QStringLiteral("Kavelo Studio"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
            QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        model_.cancel_update();
    }
    finish_closing();
}

// The flag is set before the work and not reset, so a second call, for instance from a repeated
// close request, neither stores the folder nor rejects the dialog again.
void KVL_Studio_FirmwareUpdate::finish_closing()
{
    if (closing_)
        return;
    closing_ = true;
    model_.close();
    fwq_folder_ = model_.folder();
    // A failed write is reported but does not keep the window open; the caller's variable already
    // holds the folder.
    if (const WriteResult stored = write_fwq_folder(ini_file_, app_path_, model_.folder()); !stored)
        show_notice(this,
                    with_reason(QStringLiteral("Der Speicherort konnte nicht in ") + ini_file_ +
                                    QStringLiteral(" gespeichert werden."),
                                stored),
                    QString(), NoticeIcon::Critical);
    // Calls the base class directly, since this class's own reject() would lead back into
    // on_schliessen().
    MaintenanceDialog::reject();
}

// The restart is sent only if the user agrees; either way the focus goes to the close button, the
// one step left.
void KVL_Studio_FirmwareUpdate::on_done()
{
    if (ask_restart(this))
        model_.restart_controller();
    close_->setFocus();
}

// Does not close the window itself. The base version runs only at the end of finish_closing(), so
// Escape can skip neither the question nor the storing of the folder.
void KVL_Studio_FirmwareUpdate::reject()
{
    // Escape works as Schliessen.
    on_schliessen();
}

} // namespace kvl

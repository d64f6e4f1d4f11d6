/*
 * Builds the window that decides which devices the protocol recording filters. Devices start in
 * the left list, filled from the project or by hand, and take effect only once copied to the right
 * list. Whatever changes the right list ends by passing its device numbers to the shared
 * ProtocolList, while the check box and the OUT/IN buttons pass on the active state and the mode.
 * The left list is only a pool to choose from, so refilling it leaves the running filter alone.
 * Closing normally just hides the window, which keeps both lists.
 */
#include "virtual_server/ui/filter_window.h"

#include "common/ui/prompt.h"
#include "virtual_server/ui/server_icons.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {
// The device number is stored beside the text of each list entry, so comparisons never have to
// parse the text.
constexpr int kDeviceRole = Qt::UserRole;

// Device 128 named Touchpanel gives "[128] Touchpanel". The name is inserted last, so a "%1"
// inside a name stays as it is.
QString entry_text(int device, const QString& name)
{
    return QStringLiteral("[%1] %2").arg(device).arg(name);
}
} // namespace

// Keeps a reference to the protocol list, which must therefore outlive the window.
FilterWindow::FilterWindow(ProtocolList& protocol, QWidget* parent)
    : QWidget(parent, Qt::Window), protocol_(protocol)
{
    setWindowTitle(QStringLiteral("Protocol recording filter"));
    auto* top = new QVBoxLayout(this);

    active_ = new QCheckBox(QStringLiteral("Active"), this);
    top->addWidget(active_);
    no_filter_ = new QLabel(QStringLiteral("no filter action"), this);
    no_filter_->setAlignment(Qt::AlignCenter);
    top->addWidget(no_filter_);

    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame_);
    grid->addWidget(new QLabel(QStringLiteral("all project devices"), frame_), 0, 0);
    mode_label_ = new QLabel(frame_);
    grid->addWidget(mode_label_, 0, 2);
    list1_ = new QListWidget(frame_);
    list1_->setSelectionMode(QAbstractItemView::MultiSelection);
    list2_ = new QListWidget(frame_);
    list2_->setSelectionMode(QAbstractItemView::MultiSelection);
    list2_->setAutoFillBackground(true);
    grid->addWidget(list1_, 1, 0, 4, 1);
    auto* add_right = new QToolButton(frame_);
    add_right->setIcon(server_icon(ServerGlyph::AddRight, 20));
    add_right->setIconSize(QSize(20, 20));
    add_right->setToolTip(QStringLiteral("Add all selected devices of the left list to the right list"));
    grid->addWidget(add_right, 2, 1);
    grid->addWidget(list2_, 1, 2, 4, 1);

    auto* right_buttons = new QHBoxLayout;
    auto* del_sel = new QPushButton(QStringLiteral("Delete selected"), frame_);
    del_sel->setToolTip(QStringLiteral("Delete all selected devices of the right list"));
    auto* del_all = new QPushButton(QStringLiteral("Delete all"), frame_);
    del_all->setToolTip(QStringLiteral("Delete all devices of the right list"));
    right_buttons->addWidget(del_sel);
    right_buttons->addWidget(del_all);
    grid->addLayout(right_buttons, 5, 2);

    auto* reset_button = new QPushButton(QStringLiteral("Reset"), frame_);
    reset_button->setToolTip(QStringLiteral("Clear list of all added devices"));
    grid->addWidget(reset_button, 5, 0);

    auto* manual = new QHBoxLayout;
    number_ = new QLineEdit(QStringLiteral("128"), frame_);
    number_->setMaxLength(5);
    // The pattern also accepts an empty field, which toInt() later reads as device 0.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_));
    number_->setFixedWidth(60);
    name_ = new QLineEdit(QStringLiteral("Touchpanel"), frame_);
    name_->setMaxLength(30);
    auto* add = new QPushButton(QStringLiteral("Add"), frame_);
    add->setToolTip(QStringLiteral("Add the manual device"));
    manual->addWidget(number_);
    manual->addWidget(name_);
    manual->addWidget(add);
    grid->addLayout(manual, 6, 0, 1, 3);

    auto* options = new QHBoxLayout;
    out_ = new QRadioButton(QStringLiteral("OUT"), frame_);
    in_ = new QRadioButton(QStringLiteral("IN"), frame_);
    out_->setChecked(true);
    options->addWidget(out_);
    options->addWidget(in_);
    options->addStretch();
    grid->addLayout(options, 7, 0, 1, 3);
    top->addWidget(frame_);

    auto* ok = new QPushButton(QStringLiteral("ok"), this);
    top->addWidget(ok, 0, Qt::AlignRight);

    number_->installEventFilter(this);
    name_->installEventFilter(this);

    // Switching off only hides the panel and tells the protocol list; the lists and the mode stay
    // for the next time.
    connect(active_, &QCheckBox::toggled, this, [this](bool on) {
        frame_->setVisible(on);
        no_filter_->setVisible(!on);
        protocol_.set_filter_active(on);
    });
    connect(add_right, &QToolButton::clicked, this, &FilterWindow::add_selected_to_right);
    connect(del_sel, &QPushButton::clicked, this, &FilterWindow::delete_selected);
    connect(del_all, &QPushButton::clicked, this, &FilterWindow::delete_all);
    connect(reset_button, &QPushButton::clicked, this, &FilterWindow::reset);
    connect(add, &QPushButton::clicked, this, &FilterWindow::add_manual_device);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // out_ toggles on every change of mode.
    connect(out_, &QRadioButton::toggled, this, &FilterWindow::apply_mode);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);

    // No signal has reached the handlers yet: the check box starts unchecked, and out_ was checked
    // before it was connected. The hidden panel and the first mode must therefore be set by hand.
    frame_->setVisible(false);
    apply_mode();
    resize(460, 380);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

// Refills the left list from the project, which drops devices added by hand. The right list is not
// touched.
void FilterWindow::reset()
{
    list1_->clear();
    for (const ServerProjectSystem& s : project_) {
        auto* item = new QListWidgetItem(entry_text(s.device, s.name), list1_);
        item->setData(kDeviceRole, int(s.device));
    }
}

// Compares by number only, so a known number is refused even with a new name. The new entry joins
// the left list and still has to be selected and moved right to count.
bool FilterWindow::add_manual_device()
{
    const int device = number_->text().toInt();
    for (int i = 0; i < list1_->count(); ++i) {
        if (list1_->item(i)->data(kDeviceRole).toInt() == device) {
            PromptService::message(this, QStringLiteral("Duplicate"), windowTitle());
            return false;
        }
    }
    auto* item = new QListWidgetItem(entry_text(device, name_->text()), list1_);
    item->setData(kDeviceRole, device);
    return true;
}

// Copies rather than moves: the left entries stay, still selected, and a number already on the
// right is skipped, so a second click adds nothing.
void FilterWindow::add_selected_to_right()
{
    for (int i = 0; i < list1_->count(); ++i) {
        QListWidgetItem* src = list1_->item(i);
        if (!src->isSelected()) continue;
        const int device = src->data(kDeviceRole).toInt();
        bool present = false;
        for (int k = 0; k < list2_->count() && !present; ++k)
            present = list2_->item(k)->data(kDeviceRole).toInt() == device;
        if (present) continue;
        auto* item = new QListWidgetItem(src->text(), list2_);
        item->setData(kDeviceRole, device);
    }
    sync_devices();
}

void FilterWindow::delete_selected()
{
    // Runs from the end because takeItem() shifts later rows up: going forward with rows 1 and 2
    // selected, removing row 1 would put the other at row 1 and skip it. The taken item belongs to
    // the caller, hence the delete.
    for (int i = list2_->count() - 1; i >= 0; --i)
        if (list2_->item(i)->isSelected()) delete list2_->takeItem(i);
    sync_devices();
}

void FilterWindow::delete_all()
{
    list2_->clear();
    sync_devices();
}

// Must follow every change to the right list, or the protocol list keeps working with the old
// devices. An emptied list is passed on too.
void FilterWindow::sync_devices()
{
    QList<int> devices;
    for (int i = 0; i < list2_->count(); ++i) devices.append(list2_->item(i)->data(kDeviceRole).toInt());
    protocol_.set_filter_devices(devices);
}

void FilterWindow::apply_mode()
{
    const bool out = out_->isChecked();
    protocol_.set_filter_mode(out ? ProtocolList::FilterMode::Out : ProtocolList::FilterMode::In);
    mode_label_->setText(out ? QStringLiteral("filter out devices") : QStringLiteral("filter in devices"));
    // The values at the end of the line have blue first and red last, so &H00C0C0FF is red FF,
    // green C0, blue C0.
    const QColor c = out ? QColor(0xFF, 0xC0, 0xC0) : QColor(0x80, 0xFF, 0x80); // &H00C0C0FF, &H0080FF80
    const QString css = QStringLiteral("background-color: %1;").arg(c.name());
    mode_label_->setStyleSheet(css);
    list2_->setStyleSheet(QStringLiteral("QListWidget { %1 }").arg(css));
}

void FilterWindow::closeEvent(QCloseEvent* e)
{
    // The close box only hides the window; it is unloaded when the server ends.
    if (property("unloading").toBool()) {
        e->accept();
        return;
    }
    e->ignore();
    hide();
}

// Return in the number field moves on to the name; in the name field it adds the device and goes
// back to the number, even after a duplicate. Returning true stops the key from going further.
bool FilterWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == number_ || watched == name_)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        // Selecting is put off until the event loop runs again, since the mouse press that gave
        // the focus would otherwise clear the selection. With edit as context, the call is dropped
        // if the field is gone by then.
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    } else if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == number_) {
                name_->setFocus();
                return true;
            }
            if (watched == name_) {
                add_manual_device();
                number_->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace kvl

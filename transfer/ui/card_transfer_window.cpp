/*
 * Builds the card transfer window and runs copying, deleting and formatting from it. Choosing a
 * volume or a folder, or calling show_folder(), sets folder_ and lists its files; transfer() and
 * delete_marked() work on that folder, while format_volume() works on the chosen volume. Copying
 * and deleting finish inside their slots, but formatting ends later in formatted(). A transfer
 * that wrote something without failing sets success_, and only then does done() store the folder.
 */
#include "transfer/ui/card_transfer_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/language.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "transfer/transfer_files.h"
#include "transfer/ui/maintenance_ui.h"

namespace kvl {

// card_folder_ is bound to the caller's string by reference and written in done(), so that string
// must outlive the window. The widgets are created and connected here, but no folder is shown
// before the first showEvent().
KVL_Studio_TransferHDD::KVL_Studio_TransferHDD(qint16 TransferHDD_Dev_Nr, const QString& project_folder,
                                               const QStringList& transfer_files, QString& card_folder,
                                               const QString& ini_file, QWidget* parent)
    : MaintenanceDialog(parent, QStringLiteral("KVL_Studio_TransferHDD"), QStringLiteral("CompactFlash oder HDD Transfer")),
      dev_(TransferHDD_Dev_Nr), project_folder_(project_folder), transfer_files_(transfer_files),
      card_folder_(card_folder), ini_file_(ini_file)
{
    texts_.remember_title(this, 169);

    auto* top = new QVBoxLayout(this);
    auto* title = heading_label(QStringLiteral("Transferziel bestimmen"), this);
    texts_.remember(title, 170);
    top->addWidget(title);

    auto* grid = new QGridLayout;
    drives_ = new QComboBox(this);
    dir_model_ = new QFileSystemModel(this);
    dir_model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirs_ = new QTreeView(this);
    dirs_->setModel(dir_model_);
    for (int c = 1; c < dir_model_->columnCount(); ++c)
        dirs_->hideColumn(c);
    dirs_->header()->hide();
    dirs_->setSortingEnabled(true);
    dirs_->sortByColumn(0, Qt::AscendingOrder);
    dirs_->setMinimumSize(twips_to_pixels(3200), twips_to_pixels(2500));
    format_ = new QPushButton(QStringLiteral("Windows-Formatieren"), this);
    texts_.remember(format_, 176);
    format_->hide();
    grid->addWidget(drives_, 0, 0);
    grid->addWidget(dirs_, 1, 0, 3, 1);
    grid->addWidget(format_, 4, 0, Qt::AlignLeft);

    auto* files_title = new QLabel(QStringLiteral("vorhandene Kavelo System-Dateien"), this);
    texts_.remember(files_title, 171);
    files_ = new QListWidget(this);
    files_->setSelectionMode(QAbstractItemView::MultiSelection);
    files_->setMinimumWidth(twips_to_pixels(3000));
    delete_ = new QPushButton(QStringLiteral("markierte Datei(en) löschen"), this);
    texts_.remember(delete_, 172);
    select_all_ = new QPushButton(QStringLiteral("Alles markieren"), this);
    texts_.remember(select_all_, 173);
    unselect_all_ = new QPushButton(QStringLiteral("Markierung aufheben"), this);
    texts_.remember(unselect_all_, 174);
    auto* marks = new QHBoxLayout;
    marks->addWidget(select_all_);
    marks->addWidget(unselect_all_);
    grid->addWidget(files_title, 0, 1);
    grid->addWidget(files_, 1, 1);
    grid->addWidget(delete_, 2, 1);
    grid->addLayout(marks, 3, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    top->addLayout(grid, 1);

    auto* bottom = new QHBoxLayout;
    start_ = new QPushButton(QStringLiteral("Transfer starten"), this);
    texts_.remember(start_, 175);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    show_bar(bar_, {});
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    bottom->addWidget(start_);
    bottom->addWidget(bar_, 1);
    bottom->addWidget(cancel_);
    top->addLayout(bottom);

    connect(drives_, &QComboBox::currentIndexChanged, this, &KVL_Studio_TransferHDD::drive_changed);
    // A new current row sets folder_ and lists its files. show_folder() and drive_changed() block
    // these signals while they move the row themselves, since they set folder_ and list the files
    // on their own.
    connect(dirs_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (!i.isValid())
            return;
        keep_in_view_ = false; // the user chose another folder
        folder_ = dir_model_->filePath(i);
        refresh_files();
    });
    // The tree lists and sorts a folder's siblings after it was selected, which moves it: it is
    // scrolled into view again until the user scrolls or chooses themselves.
    const auto follow = [this] {
        if (keep_in_view_ && dirs_->currentIndex().isValid())
            dirs_->scrollTo(dirs_->currentIndex());
    };
    // Queued, so that the scroll runs after the view has handled the model's change and not in the
    // middle of it.
    connect(dir_model_, &QFileSystemModel::layoutChanged, this, follow, Qt::QueuedConnection);
    connect(dir_model_, &QFileSystemModel::rowsInserted, this, follow, Qt::QueuedConnection);
    connect(dir_model_, &QFileSystemModel::directoryLoaded, this, follow, Qt::QueuedConnection);
    // actionTriggered comes from handling the scroll bar and not from scrollTo(), so following
    // does not switch itself off.
    connect(dirs_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { keep_in_view_ = false; });
    connect(select_all_, &QPushButton::clicked, files_, &QListWidget::selectAll);
    connect(unselect_all_, &QPushButton::clicked, files_, &QListWidget::clearSelection);
    connect(delete_, &QPushButton::clicked, this, &KVL_Studio_TransferHDD::delete_marked);
    connect(format_, &QPushButton::clicked, this, &KVL_Studio_TransferHDD::format_volume);
    connect(start_, &QPushButton::clicked, this, &KVL_Studio_TransferHDD::transfer);
    connect(cancel_, &QPushButton::clicked, this, &KVL_Studio_TransferHDD::reject);

    set_volumes(list_volumes());
    Sprachtexte_setzen();
    resize(twips_to_pixels(8000), twips_to_pixels(5200));
}

void KVL_Studio_TransferHDD::Sprachtexte_setzen()
{
    texts_.apply();
}

void KVL_Studio_TransferHDD::set_volumes(const QList<CardVolume>& volumes)
{
    volumes_ = volumes;
    // A combo box makes its first added item current, which would run drive_changed() and replace
    // folder_. With the signals blocked the list ends with no volume chosen and folder_ unchanged.
    const QSignalBlocker block(drives_);
    drives_->clear();
    for (const CardVolume& v : volumes_)
        drives_->addItem(v.label);
    drives_->setCurrentIndex(-1);
}

void KVL_Studio_TransferHDD::showEvent(QShowEvent* e)
{
    MaintenanceDialog::showEvent(e);
    // A show event comes again when a hidden window is shown once more; activated_ keeps that from
    // replacing the folder chosen meanwhile.
    if (!activated_) {
        activated_ = true;
        activate();
    }
}

void KVL_Studio_TransferHDD::activate()
{
    // The stored folder, else the user's home; errors leave the lists as they are.
    QString folder = card_folder_.trimmed();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    show_folder(folder);
    last_good_drive_ = drives_->currentIndex();
}

// Chooses the volume that holds the folder, then selects the folder itself. Without a matching
// volume the tree keeps its root; if the folder does not exist, folder_ and the file list stay as
// they were, even though the volume may have changed.
void KVL_Studio_TransferHDD::show_folder(const QString& folder)
{
    const int v = volume_of(volumes_, folder);
    if (v >= 0) {
        // Blocked because drive_changed() would set folder_ to the volume's root and could open
        // its error notice.
        const QSignalBlocker block(drives_);
        drives_->setCurrentIndex(v);
        set_tree_root(volumes_[v].root);
        format_->setVisible(volumes_[v].removable);
    }
    if (!QDir(folder).exists())
        return;
    folder_ = QDir::cleanPath(folder);
    const QModelIndex i = dir_model_->index(folder_);
    if (i.isValid()) {
        const QSignalBlocker block(dirs_->selectionModel());
        dirs_->setCurrentIndex(i);
        dirs_->scrollTo(i);
        keep_in_view_ = true;
    }
    refresh_files();
}

void KVL_Studio_TransferHDD::set_tree_root(const QString& root)
{
    dirs_->setRootIndex(dir_model_->setRootPath(root));
}

// Runs for a choice in the volume list. A readable volume becomes the tree's root and its root
// folder becomes folder_; an unreadable one leaves the tree, folder_ and the files untouched.
void KVL_Studio_TransferHDD::drive_changed(int index)
{
    if (index < 0 || index >= volumes_.size())
        return;
    const CardVolume& v = volumes_[index];
    if (!volume_readable(v)) {
        show_notice(this, text(187, QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !")),
                    text(188, QStringLiteral("Laufwerk-Error")), NoticeIcon::Exclamation);
        // Blocked, or setting the index back would start this method again, with a second notice
        // if that volume is unreadable too.
        const QSignalBlocker block(drives_);
        drives_->setCurrentIndex(last_good_drive_);
        return;
    }
    set_tree_root(v.root);
    format_->setVisible(v.removable);
    folder_ = QDir::cleanPath(v.root);
    {
        const QSignalBlocker block(dirs_->selectionModel());
        // With no current row, the next click on a folder counts as a change and reaches the
        // selection handler, even for the folder that was current before.
        dirs_->setCurrentIndex({});
    }
    refresh_files();
}

void KVL_Studio_TransferHDD::refresh_files()
{
    files_->clear();
    files_->addItems(card_files(folder_));
}

// Copies the listed files into folder_ and ends in one of three ways: failed, nothing written, or
// done. Only the last sets success_; the other two put the focus on the start button for another
// try.
void KVL_Studio_TransferHDD::transfer()
{
    show_bar(bar_, {0, transfer_files_.size()});
    ProjectFiles skipped;
    qsizetype written = 0;
    const WriteResult r = copy_to_card(
        project_folder_, dev_, transfer_files_, folder_,
        [this](qsizetype i) {
            // For i = 2 of 5 files the bar is given 2 of 5, and the folder is listed again to show
            // what has arrived so far.
            show_bar(bar_, {i, transfer_files_.size()});
            // repaint() draws at once instead of waiting for control to return to the event loop.
            bar_->repaint();
            if (i > 0)
                refresh_files();
        },
        &skipped, &written);
    refresh_files();
    const QString note = skipped.any_skipped() ? QStringLiteral("\r\n\r\n") + skipped.skipped_note() : QString();
    if (!r) {
        beep();
        // The reason after a blank line.
        show_notice(this, with_reason(text(178, QStringLiteral("Transfer fehlerhaft !")) + QLatin1Char('\n'), r) + note,
                    QString(), NoticeIcon::Critical);
        start_->setText(text(178, QStringLiteral("Transfer wiederholen")));
        start_->setFocus();
        return;
    }
    beep();
    show_bar(bar_, {transfer_files_.size(), transfer_files_.size()});
    if (written == 0) {
        // Nothing went: no success, the transfer can be started again.
        show_notice(this, nothing_sent_text(skipped), QString(), NoticeIcon::Exclamation);
        start_->setFocus();
        return;
    }
    show_notice(this, transfer_done_text(skipped), QString(), NoticeIcon::Exclamation);
    // Lets done() store the folder. Nothing in this class sets it back, so a later failed transfer
    // does not undo it.
    success_ = 1;
    cancel_->setText(text(100, QStringLiteral("Schließen")));
    cancel_->setFocus();
}

void KVL_Studio_TransferHDD::delete_marked()
{
    // The names are copied out first, since refresh_files() clears the list and deletes its items.
    QStringList names;
    for (QListWidgetItem* item : files_->selectedItems())
        names << item->text();
    if (names.isEmpty()) {
        show_notice(this, text(181, QStringLiteral("Es wurden keine Dateien zum Löschen markiert !")),
                    text(182, QStringLiteral("Datei(en) prüfen")), NoticeIcon::Critical);
        return;
    }
    beep();
    if (!PromptService::ask_yes_no(this,
                                   text(183, QStringLiteral("Halt !!  Wirklich alle markierten Dateien löschen ?")),
                                   text(184, QStringLiteral("Datei(en) löschen"))))
        return;
    // The lambda limits the life of the busy cursor, so that it ends before a notice opens. The
    // list is refreshed whatever the result, as a failed deletion may still have removed some of
    // the files.
    const WriteResult r = [&] {
        BusyCursor busy;
        WriteResult deleted = delete_card_files(folder_, names);
        refresh_files();
        return deleted;
    }();
    if (!r) {
        beep();
        show_notice(this, text(186, QStringLiteral("Löschung(en) fehlgeschlagen !")), QString(), NoticeIcon::Critical);
        return;
    }
    show_notice(this, text(185, QStringLiteral("Löschung(en) erfolgreich abgeschlossen !")), QString(),
                NoticeIcon::Exclamation);
}

// Replaces the formatter and, with it, the connection to formatted(). Deleting a null pointer is
// allowed, so the first call needs no special case; the new formatter is a child of the window and
// is deleted with it.
void KVL_Studio_TransferHDD::set_disk_service_bus(const QDBusConnection& bus)
{
    delete formatter_;
    formatter_ = new CardFormatter(bus, this);
    connect(formatter_, &CardFormatter::finished, this, &KVL_Studio_TransferHDD::formatted);
}

CardFormatter& KVL_Studio_TransferHDD::formatter()
{
    if (!formatter_)
        set_disk_service_bus(QDBusConnection::systemBus());
    return *formatter_;
}

// Starts a format and returns; the result arrives in formatted(). Without a device name or an
// available disk service it only points to the system's own tools, and nothing is formatted before
// the user agrees.
void KVL_Studio_TransferHDD::format_volume()
{
    const int index = drives_->currentIndex();
    const QString fat = text(180, QStringLiteral("CompactFlash-Karten für Kavelo nur im -FAT- Format formatieren"));
    if (formatting())
        return;
    beep();
    // The order matters: the index is checked before volumes_ is read, and formatter(), which may
    // connect to the system bus, is called only once a device is known.
    if (index < 0 || index >= volumes_.size() || volumes_[index].device.isEmpty() || !formatter().available()) {
        // No disk service to ask: the system's own tools format.
        show_notice(this,
                    fat + QStringLiteral("\n\nKarten werden mit den Werkzeugen des Systems formatiert (FAT), "
                                         "zum Beispiel der Laufwerksverwaltung oder mkfs.vfat."),
                    QString(), NoticeIcon::Exclamation);
        refresh_files();
        return;
    }
    const CardVolume& v = volumes_[index];
    if (!PromptService::ask_yes_no(this,
                                   fat + QStringLiteral("\n\n") + v.label + QStringLiteral(" (") + v.device +
                                       QStringLiteral(")\njetzt als FAT formatieren ? Alle Dateien darauf gehen verloren."),
                                   format_->text())) {
        refresh_files();
        return;
    }
    // Locked until formatted(), so that this window does not copy to or delete from the volume
    // while it is being rewritten.
    for (QWidget* w : {static_cast<QWidget*>(format_), static_cast<QWidget*>(start_), static_cast<QWidget*>(delete_)})
        w->setEnabled(false);
    setCursor(Qt::WaitCursor);
    formatter().format(v.device);
}

// Takes back the lock and the wait cursor before any notice, on failure as well. After success the
// volume is shown through its mount point if that exists; otherwise folder_ is kept and listed
// again.
void KVL_Studio_TransferHDD::formatted(bool ok, const QString& reason, const QString& mount_point)
{
    unsetCursor();
    for (QWidget* w : {static_cast<QWidget*>(format_), static_cast<QWidget*>(start_), static_cast<QWidget*>(delete_)})
        w->setEnabled(true);
    beep();
    if (!ok) {
        show_notice(this, QStringLiteral("Formatieren fehlgeschlagen !\n\n") + reason, QString(), NoticeIcon::Critical);
        refresh_files();
        return;
    }
    show_notice(this,
                QStringLiteral("Formatieren (FAT) abgeschlossen !") +
                    (mount_point.isEmpty() ? QString() : QStringLiteral("\n\n") + mount_point),
                QString(), NoticeIcon::Exclamation);
    if (!mount_point.isEmpty() && QDir(mount_point).exists())
        show_folder(mount_point);
    else
        refresh_files();
}

// QDialog's accept() and reject() end in done(), so the cancel button leads here too. The caller's
// string is set before the INI is written; a failed write is reported but neither restores the old
// string nor stops the closing.
void KVL_Studio_TransferHDD::done(int result)
{
    if (success_ == 1) {
        card_folder_ = folder_;
        if (const WriteResult stored = store_card_folder(ini_file_, folder_); !stored)
            show_notice(this,
                        with_reason(QStringLiteral("Der Zielordner konnte nicht in ") + ini_file_ +
                                        QStringLiteral(" gespeichert werden."),
                                    stored),
                        QString(), NoticeIcon::Critical);
    }
    MaintenanceDialog::done(result);
}

} // namespace kvl

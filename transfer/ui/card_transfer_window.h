#pragma once
#include <QList>
#include <QStringList>

#include "common/ui/text_registry.h"
#include "transfer/card_format.h"
#include "transfer/card_transfer.h"
#include "transfer/ui/maintenance_ui.h"

class QComboBox;
class QFileSystemModel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace kvl {

// "CompactFlash oder HDD Transfer": copies the system's files into a folder of any volume,
// typically the controller's card in a reader, and tidies the files already there.
class KVL_Studio_TransferHDD : public MaintenanceDialog {
    Q_OBJECT
public:
    // `card_folder` is the studio's HDD_CF_Transfer folder (Prog_Pfad): preselected, and
    // replaced and written to the INI when the window closes after a successful transfer.
    KVL_Studio_TransferHDD(qint16 TransferHDD_Dev_Nr, const QString& project_folder, const QStringList& transfer_files,
                           QString& card_folder, const QString& ini_file, QWidget* parent = nullptr);

    qint16 TransferHDD_Dev_Nr() const { return dev_; }

    QComboBox* DriveList() const { return drives_; }
    QTreeView* DirList() const { return dirs_; }
    QListWidget* FileList() const { return files_; }
    QPushButton* Win_FORMAT() const { return format_; }
    QPushButton* Delete_selected() const { return delete_; }
    QPushButton* Select_all() const { return select_all_; }
    QPushButton* Unselect_all() const { return unselect_all_; }
    QPushButton* TransferStarten() const { return start_; }
    QProgressBar* ProgressBarTransfer() const { return bar_; }
    QPushButton* Abbrechen() const { return cancel_; }

    // The folder the folder list shows.
    const QString& folder() const { return folder_; }
    // Shows a folder in the folder list (its volume chosen in the volume list).
    void show_folder(const QString& folder);
    bool transfer_succeeded() const { return success_ != 0; }
    // The volumes of the volume list (tests put their own).
    const QList<CardVolume>& volumes() const { return volumes_; }
    void set_volumes(const QList<CardVolume>& volumes);
    // The bus of the disk service that formats (the system bus unless set; tests give their own).
    void set_disk_service_bus(const QDBusConnection& bus);
    // A format is running.
    bool formatting() const { return formatter_ && formatter_->busy(); }

    void Sprachtexte_setzen();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void activate();
    void drive_changed(int index);
    void set_tree_root(const QString& root);
    void refresh_files();
    void transfer();
    void delete_marked();
    void format_volume();
    CardFormatter& formatter();
    void formatted(bool ok, const QString& reason, const QString& mount_point);

    qint16 dev_;
    QString project_folder_;
    QStringList transfer_files_;
    QString& card_folder_;
    CardFormatter* formatter_ = nullptr;
    QString ini_file_;
    QList<CardVolume> volumes_;
    QString folder_;
    int last_good_drive_ = -1;
    int success_ = 0;
    bool activated_ = false;
    bool keep_in_view_ = false; // the shown folder is scrolled into view as the tree fills

    TextRegistry texts_;
    QComboBox* drives_ = nullptr;
    QFileSystemModel* dir_model_ = nullptr;
    QTreeView* dirs_ = nullptr;
    QListWidget* files_ = nullptr;
    QPushButton* format_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* select_all_ = nullptr;
    QPushButton* unselect_all_ = nullptr;
    QPushButton* start_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

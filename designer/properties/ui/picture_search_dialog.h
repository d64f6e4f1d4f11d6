#pragma once
#include <QDialog>
#include <QStringList>
#include <array>
#include <memory>

#include "common/ui/text_registry.h"
#include "designer/properties/picture_library.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace kvl {

struct DecodedPicture;
class PictureOnTheWay;
struct PandrelState;

// "Bildauswahl": picks one picture file of a folder by its thumbnails, 25 at a time. It starts
// in the picture library (Design_LWPath_SearchMode 0) or in the temporary picture folder, and
// leaves its result in Design_SelPicture_LWPathFile: the full path after ok, "_Abbrechen" after
// "Abbrechen" or the close box. Ok remembers the folder shown for the mode.
class Design_Picture_Search_Select : public QDialog {
    Q_OBJECT
public:
    explicit Design_Picture_Search_Select(PandrelState& st, QWidget* parent = nullptr);
    ~Design_Picture_Search_Select() override;

    QComboBox* Drive1() const { return drive_; }
    QListWidget* Dir1() const { return dir_; }
    QScrollBar* Bild_Scroll() const { return scroll_; }
    QLineEdit* Search_Text() const { return search_; }
    QToolButton* Dir_FileList_Refresh() const { return refresh_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* VorschauLabel() const { return count_; }
    QLabel* PicData_Name() const { return data_name_; }
    QLabel* PicData_ListNum() const { return data_number_; }
    QLabel* PicData_Size() const { return data_size_; }
    QLabel* PicData_Format() const { return data_format_; }
    QLabel* PicData_FileSize() const { return data_bytes_; }
    QLabel* PicData_Preview() const { return preview_; }
    QString PicData_DirFileName() const { return picked_path_; }
    // Thumbnail i (1..25): its frame, picture and name label.
    QFrame* PicFrame(int i) const { return frames_[size_t(i - 1)]; }
    QLabel* PicImage(int i) const { return images_[size_t(i - 1)]; }
    QLabel* PicLabel(int i) const { return labels_[size_t(i - 1)]; }
    // The full path a thumbnail shows (its frame's tag).
    QString thumbnail_path(int i) const { return paths_[size_t(i - 1)]; }

    QString folder() const { return folder_; }
    const QStringList& files() const { return names_; }
    int Start_Idx() const { return start_idx_; }
    // Pictures asked for by the last fill of the thumbnails, and by all fills so far.
    int last_fill_loads() const { return last_loads_; }
    int pictures_loaded() const { return loads_; }
    // Pictures that arrived (thumbnails and previews); pictures asked for and not yet arrived.
    int pictures_arrived() const { return arrived_; }
    int pictures_pending() const;

    // The folder list chose a folder (Dir1's change).
    void set_folder(const QString& folder);
    // The drive list chose entry `index` (Drive1's change); false when the drive was unreadable.
    bool set_drive(int index);
    // A click on thumbnail i; a double click on its picture opens the file.
    void pick(int i);
    void open_file(int i);
    // Enter in Search_Text.
    void search();
    // Dir_FileList_Refresh.
    void refresh();

Q_SIGNALS:
    // The last picture asked for arrived: every thumbnail and the preview show what they can.
    void pictures_settled();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_details_frame();
    void build_thumbnails();
    void Sprachtexte_setzen() { texts_.apply(); }
    void fill_drives();
    void fill_dir_list();
    void Create_Picture_Lib(int first);
    void colour_frames();
    void ok_clicked();
    int thumbnail_of(QObject* o) const;
    void thumbnail_arrived(int i, const DecodedPicture& d);
    void preview_arrived(const DecodedPicture& d);
    void picture_arrived();

    PandrelState& st_;
    TextRegistry texts_;
    QString folder_;
    QStringList names_;
    int start_idx_ = 0;
    int Laufwerk_Index = 0;
    int loads_ = 0;
    int last_loads_ = 0;
    int arrived_ = 0;
    bool filled_ = false;
    QString picked_path_ = QStringLiteral("Dir_FileName");

    QComboBox* drive_ = nullptr;
    QListWidget* dir_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QWidget* field_ = nullptr;
    std::array<QFrame*, kThumbnails> frames_{};
    std::array<QLabel*, kThumbnails> images_{};
    std::array<QLabel*, kThumbnails> labels_{};
    std::array<QString, kThumbnails> captions_; // the whole name of each caption (shown shortened)
    std::array<QString, kThumbnails> paths_{};
    std::array<int, kThumbnails> numbers_{};
    QLabel* count_ = nullptr;
    QLabel* data_name_ = nullptr;
    QLabel* data_number_ = nullptr;
    QLabel* data_size_ = nullptr;
    QLabel* data_format_ = nullptr;
    QLabel* data_bytes_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* picked_mark_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // Pictures decoding for the thumbnails and the preview; a fill drops what it no longer shows.
    std::array<std::unique_ptr<PictureOnTheWay>, kThumbnails> thumbnails_on_the_way_;
    std::unique_ptr<PictureOnTheWay> preview_on_the_way_;
};

// Shows the picture search modally and returns its result trimmed: a full path, "_Abbrechen"
// or "" (nothing picked yet in this run).
QString run_picture_search(PandrelState& st, QWidget* parent);
// A result names a picture: neither empty nor "_Abbrechen", and an existing file.
bool picture_picked(const QString& result);

} // namespace kvl

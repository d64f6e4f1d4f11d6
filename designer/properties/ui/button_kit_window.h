#pragma once
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "common/ui/text_registry.h"
#include "designer/properties/kit_compositing.h"

class QAbstractButton;
class QCheckBox;
class QTemporaryFile;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace kvl {
class PictureOnTheWay;
class ClipboardPaste;
}

namespace kvl {

struct PandrelState;

// A picture at its own size from the top left; reports presses and releases.
class KitPicture : public QWidget {
    Q_OBJECT
public:
    explicit KitPicture(QWidget* parent = nullptr);
    void set_image(const QImage& image);
    const QImage& image() const { return image_; }

Q_SIGNALS:
    void pressed(QPoint at);
    void released(QPoint at);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage image_;
};

// Drive list, folder list and the picture files of the folder matching a pattern list
// (without regard to case).
class KitFileLists : public QWidget {
    Q_OBJECT
public:
    KitFileLists(const QString& patterns, QWidget* parent = nullptr);

    QComboBox* Drive() const { return drive_; }
    QListWidget* Dir() const { return dir_; }
    QListWidget* File() const { return file_; }
    QString folder() const { return folder_; }
    // The selected file's full path; "" when none is selected.
    QString selected_file() const;
    void clear_selection();

    void set_folder(const QString& folder);
    // The drive list chose entry `index`; an unreadable drive gives the access-error message and
    // the list goes back to the drive shown at load. False then.
    bool set_drive(int index);
    // Reads the folder's files again.
    void refresh();
    // Takes the drive shown now as the one to go back to.
    void remember_drive() { drive_at_load_ = current_drive_; }

Q_SIGNALS:
    void file_clicked(const QString& path);

private:
    void fill_drives();
    void fill_dirs();

    QStringList patterns_;
    QString folder_;
    int drive_at_load_ = 0;
    int current_drive_ = 0;
    QComboBox* drive_ = nullptr;
    QListWidget* dir_ = nullptr;
    QListWidget* file_ = nullptr;
};

// "Bedienelemente-Baukasten": makes button pictures in four pages (base, key picture with a
// transparent colour, placement, text) and keeps the result on the clipboard or saves it as a
// bitmap. It changes no project data.
class Design_Button_Baukasten : public QWidget {
    Q_OBJECT
public:
    // `show_help` shows a help topic (F1: topic 21).
    explicit Design_Button_Baukasten(PandrelState& st, std::function<void(const QString&)> show_help = {},
                                     QWidget* parent = nullptr);
    ~Design_Button_Baukasten() override;

    ButtonKit& kit() { return kit_; }
    int Kit_Schritt() const { return kit_.Kit_Schritt; }
    QStackedWidget* pages() const { return pages_; }
    KitFileLists* lists(int i) const { return i == 1 ? lists1_ : lists2_; } // 1 base, 2 key picture
    KitPicture* ScaleBase_Pic() const { return base_view_; }
    KitPicture* pictSource() const { return source_view_; }
    KitPicture* pictDest() const { return dest_view_; }
    KitPicture* Picture2() const { return result_view_; }
    QScrollBar* HScroll(int i) const { return h_[size_t(i - 1)]; }
    QScrollBar* VScroll(int i) const { return v_[size_t(i - 1)]; }
    QPushButton* NEXT_Step() const { return next_; }
    QPushButton* Preview_Step() const { return previous_; }
    QToolButton* toEnd_Step() const { return to_end_; }
    QToolButton* toStart_Step() const { return to_start_; }
    QPushButton* Base_orig_Size() const { return orig_size_; }
    QPushButton* Get_Clipboard() const { return get_clipboard_; }
    QPushButton* Temp_SelectBase() const { return temp_select_; }
    QCheckBox* Transparent_Mode_Check() const { return transparent_mode_; }
    QLabel* Transp_Descr_Label() const { return hint_; }
    QPushButton* no_Trans_Pic() const { return clear_key_; }
    QPushButton* Dummy_BedienPic() const { return select_pic_; }
    QPlainTextEdit* Button_Text() const { return text_; }
    QPushButton* Font_Select() const { return font_; }
    QPushButton* Font_BackColor() const { return back_colour_; }
    QCheckBox* Font_Transparent_Check() const { return font_transparent_; }
    QPushButton* Temp_store() const { return temp_store_; }
    QPushButton* File_store() const { return file_store_; }
    QLabel* Orig_Pixel_Size() const { return orig_size_label_; }
    QLabel* Aktuell_Pixel_Size() const { return act_size_label_; }
    QLabel* Pix_TranspColor() const { return transp_label_; }
    QLabel* Pic_Position() const { return pic_position_; }
    QLabel* Pic_Scaling() const { return pic_scaling_; }
    QLabel* Text_Font() const { return font_label_; }
    QLabel* Text_Position() const { return text_position_; }
    QTimer* BlinkTimer() const { return blink_; }

    // A base or key picture chosen from a file list is on its way (decoded away from the window
    // thread); it takes its place when it arrives.
    bool pictures_pending() const;
    // A step or a store while a picture is on its way takes that picture: its button waits for it,
    // disabled and with a busy cursor; true when it waits.
    bool hold_store(QAbstractButton* button, void (Design_Button_Baukasten::*store)());

    // The buttons, as their clicks run them.
    void next();
    void previous();
    void to_start();
    void to_end();
    void base_from_file(const QString& path, std::shared_ptr<QTemporaryFile> kept = {});
    void base_from_clipboard();
    void base_from_temporary();
    void key_from_file(const QString& path);
    void key_from_editor_copy();
    void clear_key_picture();
    void choose_font();
    void choose_back_colour();
    void store_temporary();
    void store_file();
    void blink();

    // The fixed size in the normal state.
    static QSize fixed_size();
    // In a window of the main window's area: the fixed size, at most what the area holds (the
    // pages scroll inside; the step buttons and the status bar stay in view). Follows the area.
    void fit_to_area();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    QWidget* build_page1();
    QWidget* build_page2();
    QWidget* build_page3();
    QWidget* build_page4();
    QWidget* build_status();
    void Sprachtexte_setzen() { texts_.apply(); }
    void base_taken();
    void show_page();
    void show_pictures();
    void show_scrolls();
    bool key_file_selected() const;
    bool handle_key(QKeyEvent* k, QObject* watched);
    void focus_preview();

    PandrelState& st_;
    std::function<void(const QString&)> show_help_;
    TextRegistry texts_;
    QSize size_;                      // the fixed size, fitted to the area
    QWidget* watched_area_ = nullptr; // the area whose resizing refits the window
    ButtonKit kit_;
    bool syncing_ = false;
    std::unique_ptr<PictureOnTheWay> base_on_the_way_;
    std::unique_ptr<ClipboardPaste> base_paste_; // the clipboard's base on its way
    QSize base_own_; // the base picture's own size (invalid: as the kit holds it)
    std::unique_ptr<PictureOnTheWay> key_on_the_way_;
    // A store asked for while a picture was on its way: run once every picture has arrived.
    void picture_settled();
    std::function<void()> held_store_;

    QStackedWidget* pages_ = nullptr;
    KitFileLists* lists1_ = nullptr;
    KitFileLists* lists2_ = nullptr;
    KitPicture* base_view_ = nullptr;
    KitPicture* source_view_ = nullptr;
    KitPicture* dest_view_ = nullptr;
    KitPicture* result_view_ = nullptr;
    std::array<QScrollBar*, 4> h_{};
    std::array<QScrollBar*, 4> v_{};
    QPushButton* next_ = nullptr;
    QPushButton* previous_ = nullptr;
    QToolButton* to_end_ = nullptr;
    QToolButton* to_start_ = nullptr;
    QPushButton* orig_size_ = nullptr;
    QPushButton* get_clipboard_ = nullptr;
    QPushButton* temp_select_ = nullptr;
    QCheckBox* transparent_mode_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* clear_key_ = nullptr;
    QPushButton* select_pic_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* font_ = nullptr;
    QPushButton* back_colour_ = nullptr;
    QCheckBox* font_transparent_ = nullptr;
    QPushButton* temp_store_ = nullptr;
    QPushButton* file_store_ = nullptr;
    QLabel* orig_size_label_ = nullptr;
    QLabel* act_size_label_ = nullptr;
    QLabel* transp_label_ = nullptr;
    QLabel* pic_position_ = nullptr;
    QLabel* pic_scaling_ = nullptr;
    QLabel* font_label_ = nullptr;
    QLabel* text_position_ = nullptr;
    QTimer* blink_ = nullptr;
};

} // namespace kvl

#pragma once
#include <QDialog>
#include <QImage>
#include <array>
#include <memory>

class QTemporaryFile;

#include "common/ui/text_registry.h"
#include "designer/core/panel_records.h"
#include "designer/properties/ui/property_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class QVBoxLayout;

namespace kvl {

class PictureRows;
class ClipboardPaste;

// "Bedientasten-Eigenschaften": name, size and position, mode, state, interlock, the two
// command lines and the two pictures (AUS, AN) of one button. Ok writes the button record, the
// pictures B_0_/B_1_<id>.BMP that were given anew, the button on the page's open editor windows
// and the tree node; "Abbrechen" and the close box write nothing.
class Design_Button_Eigenschaften : public QDialog {
    Q_OBJECT
public:
    // `id_str` is IDDatSatz_Str: the button's ID in decimal.
    Design_Button_Eigenschaften(PropertyContext& context, const QString& id_str, QWidget* parent = nullptr);
    ~Design_Button_Eigenschaften() override;

    QLabel* DatSatzNo() const { return id_label_; }
    QLineEdit* ButtonName() const { return name_; }
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; } // width, height, left, top
    QComboBox* Button_Mode() const { return mode_; }
    QRadioButton* Status_Opt(int i) const { return state_[size_t(i)]; } // 0 AUS, 1 AN
    QLineEdit* Verriegelung_txt() const { return interlock_; }
    QLineEdit* Kommando(int i) const { return command_[size_t(i)]; }
    QPushButton* Protok_Design(int i) const { return designer_[size_t(i)]; }
    // 0, 1 "Bild aus Bibliothek" (AUS, AN); 2, 3 "Bild (temporär)" (AUS, AN).
    QPushButton* Button_Picture(int i) const { return picture_buttons_[size_t(i)]; }
    QPushButton* Clipb_copy(int i) const { return clipboard_[size_t(i)]; }
    QToolButton* Changer_Button() const { return changer_; }
    QLabel* Button_Image(int i) const { return previews_[size_t(i)]; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

    QString Bild_Quelle(int i) const { return quelle_[size_t(i)]; }
    QString Bild_Ziel(int i) const { return ziel_[size_t(i)]; }
    // What preview i shows: its picture decoded no larger than the preview (a clipboard's whole).
    QImage preview_image(int i) const;
    // Pictures on their way: the previews', and at ok the pictures it writes at their own size.
    bool pictures_pending() const;
    bool Designer_laeuft() const { return designer_running_; }

    // The buttons, as their clicks run them.
    void choose_picture(int button);
    void take_clipboard(int row);
    void swap_pictures();
    void protocol_designer(int row);
    // Ok: pictures it writes from files are decoded at their own size first, away from the
    // window thread; the dialog closes once they arrived (ok is disabled meanwhile).
    void ok_clicked();

private:
    void build();
    void build_fields(QVBoxLayout* outer);
    void build_picture_rows(QVBoxLayout* outer);
    void Sprachtexte_setzen() { texts_.apply(); }
    void load();
    void clear_picture(int row);
    // Row `row` shows the picture of `path` once it arrived; a file that is no picture leaves the
    // row as it is.
    void show_file(int row, const QString& path, std::shared_ptr<QTemporaryFile> kept = {});
    void show_preview(int row);
    void finish_ok(const QStringList& picture_failures);

    PropertyContext& ctx_;
    TextRegistry texts_;
    QString id_str_;
    qint32 id_ = 0;
    TASTE_Typ button_;
    std::array<QString, 2> quelle_;
    std::array<QString, 2> ziel_;
    // Row 0 AUS, 1 AN: the picture of a file (decoded for the preview only) or a whole picture
    // of the clipboard; ok decodes the files it writes at their own size.
    std::unique_ptr<PictureRows> pictures_;
    std::array<std::unique_ptr<ClipboardPaste>, 2> pastes_; // a row's paste on its way
    bool designer_running_ = false;

    QLabel* id_label_ = nullptr;
    QLineEdit* name_ = nullptr;
    std::array<QLineEdit*, 4> resolution_{};
    QComboBox* mode_ = nullptr;
    std::array<QRadioButton*, 2> state_{};
    QLineEdit* interlock_ = nullptr;
    std::array<QLineEdit*, 2> command_{};
    std::array<QPushButton*, 2> designer_{};
    std::array<QPushButton*, 4> picture_buttons_{};
    std::array<QPushButton*, 2> clipboard_{};
    std::array<QLabel*, 2> previews_{};
    QToolButton* changer_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};


} // namespace kvl

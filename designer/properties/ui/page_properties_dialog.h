#pragma once
#include <QDialog>
#include <QImage>
#include <memory>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/core/panel_records.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/ui/property_context.h"

class QGroupBox;
class QTemporaryFile;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class QVBoxLayout;

class QGridLayout;

namespace kvl {

class ColourButton;
class PictureOnTheWay;
class ClipboardPaste;
class AnswerTicket;

// " Seiten-Eigenschaften": name, display style, size and position, back colour and picture of
// one standard page ("PA") or popup ("PP"), for popups also the bound flag and the popup timer.
// Ok writes the page record, renames the page's tree node and brings the page's open editor
// windows up to date; "Abbrechen" and the close box write nothing.
class Design_Page_Eigenschaften : public QDialog {
    Q_OBJECT
public:
    // `page_key` is IDDatSatz_Str: "PA" or "PP" and the page ID.
    Design_Page_Eigenschaften(PropertyContext& context, const QString& page_key, QWidget* parent = nullptr);
    ~Design_Page_Eigenschaften() override;

    QLabel* DatSatzNo() const { return key_label_; }
    QLineEdit* PageName() const { return name_; }
    QRadioButton* Action_Style(int i) const { return style_[size_t(i)]; } // 0 Windows, 1 Touchpanel
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; } // width, height, left, top
    ColourButton* BackgrdColor() const { return colour_; }
    QPushButton* BackgrdPicture() const { return picture_button_; }
    QPushButton* Clipb_copy() const { return clipboard_; }
    // The clipboard's owner is still being asked whether it holds a picture.
    bool clipboard_asking() const { return clipboard_asked_ != nullptr; }
    QPushButton* Pic_delete() const { return delete_; }
    QGroupBox* Popup_Frame() const { return popup_frame_; }
    QRadioButton* Modal_Unmodal(int i) const { return bound_[size_t(i)]; } // 0 Gebunden, 1 Ungebunden
    QLineEdit* PopupTime() const { return popup_time_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* Backgrd_Picture() const { return preview_; }

    // The picture the preview shows (null: the placeholder; decoded no larger than the preview)
    // and the picture state.
    QImage preview_image() const { return picture_; }
    // Pictures on their way: the preview's, and at ok the chosen picture at its own size.
    bool pictures_pending() const;
    QString Bild_Pfad() const { return bild_pfad_; }
    bool Bild_aus_Zwischenablage() const { return from_clipboard_; }
    int help_context() const { return help_context_; }

    // The buttons, as their clicks run them.
    void choose_picture(); // "Hintergrund Bild"
    void take_clipboard(); // "Zw.-Ablage"
    void delete_picture(); // "Löschen"
    // Ok: a chosen or pasted picture is written as the page picture at its own size first, by a
    // decoder process; the dialog closes once it was written (ok is disabled meanwhile).
    void ok_clicked();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void build_name_and_style(QGridLayout* grid);
    void build_background(QGridLayout* grid);
    void build_popup_frame(QVBoxLayout* outer);
    void Sprachtexte_setzen() { texts_.apply(); }
    void load();
    // What the fields hold now.
    PageFields shown_fields() const;
    void show_picture(const QImage& picture);
    void show_file(const QString& path);
    void finish_ok(const QStringList& picture_failures);

    PropertyContext& ctx_;
    TextRegistry texts_;
    QString key_;
    qint32 id_ = 0;
    bool popup_ = false;
    SEITE_Typ page_;
    PageFields loaded_; // the fields as load() left them
    QString bild_pfad_ = QStringLiteral("_Abbrechen");
    bool from_clipboard_ = false;
    QImage picture_;
    int help_context_ = 15;
    std::unique_ptr<PictureOnTheWay> preview_on_the_way_;
    std::unique_ptr<ClipboardPaste> paste_;            // a paste on its way
    std::unique_ptr<AnswerTicket> clipboard_asked_; // whether it holds a picture, on its way
    std::shared_ptr<QTemporaryFile> pasted_; // the clipboard's picture, as its bytes
    std::unique_ptr<AnswerTicket> writing_;

    QLabel* key_label_ = nullptr;
    QLineEdit* name_ = nullptr;
    std::array<QRadioButton*, 2> style_{};
    std::array<QLineEdit*, 4> resolution_{};
    ColourButton* colour_ = nullptr;
    QPushButton* picture_button_ = nullptr;
    QPushButton* clipboard_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* preview_ = nullptr;
    QGroupBox* popup_frame_ = nullptr;
    std::array<QRadioButton*, 2> bound_{};
    QLineEdit* popup_time_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The placeholder the preview shows for a page without a picture.
QImage no_picture_placeholder();

} // namespace kvl

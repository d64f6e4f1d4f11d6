#pragma once
#include <QDialog>
#include <QImage>
#include <array>
#include <memory>

class QTemporaryFile;

#include "common/ui/text_registry.h"
#include "designer/core/panel_records.h"
#include "designer/properties/element_properties.h"
#include "designer/properties/ui/property_context.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class QVBoxLayout;

namespace kvl {

class PictureRows;
class ClipboardPaste;

// "Pegelregler-Eigenschaften": name, size and position, active and jump lock, value, the 26
// value commands and the track and knob pictures of one slider. Ok writes the slider record,
// the pictures L_0_/L_1_<id>.BMP that were given anew, the slider on the page's open editor
// windows (knob at the track's top-left corner) and the tree node; "Abbrechen" and the close
// box write nothing.
class Design_Leveler_Eigenschaften : public QDialog {
    Q_OBJECT
public:
    Design_Leveler_Eigenschaften(PropertyContext& context, const QString& id_str, QWidget* parent = nullptr);
    ~Design_Leveler_Eigenschaften() override;

    QLabel* DatSatzNo() const { return id_label_; }
    QLineEdit* MAC_Name() const { return name_; }
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; }
    QCheckBox* Enabled_check() const { return active_; }
    QCheckBox* Jump_disable_check() const { return jump_; }
    QComboBox* Level_Status() const { return status_; }
    QTableWidget* Tabelle() const { return table_; }
    QLabel* Tabelle_SelectRow() const { return active_row_label_; }
    QLineEdit* MAC_KommandoSyntax() const { return command_; }
    QPushButton* Protokoll_Hilfe() const { return designer_; }
    QPushButton* TASTE_Uebernehmen() const { return take_; }
    QPushButton* TASTE_Loeschen() const { return clear_; }
    QPushButton* TASTE_nachoben() const { return up_; }
    QPushButton* TASTE_nachunten() const { return down_; }
    QCheckBox* AUTO_Zeile_check() const { return auto_; }
    // 0 "Basis", 1 "Knopf" (library); 2 "Basis", 3 "Knopf" (temporary); 5 "Basis", 4 "Knopf" (clipboard).
    QPushButton* Level_Picture(int i) const { return picture_buttons_[size_t(i)]; }
    // Previews: index 0 the vertical pair, 1 the horizontal pair.
    QLabel* LevelBasis_Image(int i) const { return tracks_[size_t(i)]; }
    QLabel* Leveler_Image(int i) const { return knobs_[size_t(i)]; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

    QString Bild_Quelle(int i) const { return quelle_[size_t(i)]; }
    QString Bild_Ziel(int i) const { return ziel_[size_t(i)]; }
    // What preview `kind` shows (0 track, 1 knob): its picture decoded no larger than the
    // previews (a clipboard's whole).
    QImage preview_image(int kind) const;
    // Pictures on their way: the previews', and at ok the pictures it writes at their own size.
    bool pictures_pending() const;
    bool Designer_laeuft() const { return designer_running_; }
    const LevelCommandTable& table() const { return model_; }

    // The buttons and keys, as they run.
    void choose_picture(int button);
    void take_clipboard(int kind);
    void take_line();         // F5
    void clear_row();         // F6
    void move_up();           // F7
    void move_down();         // F8
    void protocol_designer(); // F10
    // Ok: pictures it writes from files are decoded at their own size first, away from the
    // window thread; the dialog closes once they arrived (ok is disabled meanwhile).
    void ok_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_fields(QVBoxLayout* outer);
    void build_value_table(QVBoxLayout* outer);
    void build_command_editor(QVBoxLayout* outer);
    void build_pictures(QVBoxLayout* outer);
    void Sprachtexte_setzen() { texts_.apply(); }
    void load();
    void Level_Tabelle_formatieren();
    void show_rows();
    void select_active_row();
    // Kind 0 (track) or 1 (knob) shows the picture of `path` once it arrived; a file that is no
    // picture leaves it as it is.
    void show_file(int kind, const QString& path, std::shared_ptr<QTemporaryFile> kept = {});
    void show_preview(int kind);
    void finish_ok(const QStringList& picture_failures);
    void show_buttons_for(QWidget* focus);

    PropertyContext& ctx_;
    TextRegistry texts_;
    QString id_str_;
    qint32 id_ = 0;
    REGLER_Typ slider_;
    LevelCommandTable model_;
    std::array<QString, 2> quelle_;
    std::array<QString, 2> ziel_;
    std::unique_ptr<PictureRows> pictures_;
    std::array<std::unique_ptr<ClipboardPaste>, 2> pastes_; // a kind's paste on its way
    bool designer_running_ = false;
    bool filling_ = false;

    QLabel* id_label_ = nullptr;
    QLineEdit* name_ = nullptr;
    std::array<QLineEdit*, 4> resolution_{};
    QCheckBox* active_ = nullptr;
    QCheckBox* jump_ = nullptr;
    QComboBox* status_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* active_row_label_ = nullptr;
    QGroupBox* editor_ = nullptr;
    QLineEdit* command_ = nullptr;
    QPushButton* designer_ = nullptr;
    QPushButton* take_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QCheckBox* auto_ = nullptr;
    std::array<QPushButton*, 6> picture_buttons_{};
    std::array<QLabel*, 2> tracks_{};
    std::array<QLabel*, 2> knobs_{};
    std::array<QWidget*, 2> pairs_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

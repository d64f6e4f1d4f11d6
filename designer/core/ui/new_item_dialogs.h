#pragma once
#include <QDialog>
#include <QPixmap>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/core/panel_project.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class QVBoxLayout;

namespace kvl {

// The two display styles as pictures: a borderless panel or a window with a caption.
QPixmap display_style_picture(bool touch);

// Common ground of the four new-item dialogs: centred 600 twips above the middle of the
// screen, "Abbrechen" and the window's close box empty the name (= cancelled), the create
// button only closes.
class NewItemDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLineEdit* name_field() const { return name_; }
    // The name as typed (the project dialog's caller trims it); empty = cancelled.
    QString name() const;

protected:
    NewItemDialog(const QString& caption, QWidget* parent);
    // Builds the name row, the two buttons and the dialog frame; call from the constructor.
    QLineEdit* make_name(const QString& label_text, int text_no, QLayout* into);
    void make_buttons(const QString& ok_text, int ok_text_no, QLayout* into);
    void place();
    void Sprachtexte_setzen() { texts_.apply(); }
    void showEvent(QShowEvent* e) override;
    void reject() override;

    TextRegistry texts_;
    QLineEdit* name_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// "Neues Ravipad-Projekt erstellen".
class Design_New_Project : public NewItemDialog {
    Q_OBJECT
public:
    Design_New_Project(const Designer_Optionen& defaults, QWidget* parent = nullptr);

    QLineEdit* Projektname() const { return name_; }
    QLineEdit* DEV_Nr() const { return dev_nr_; }
    QLineEdit* ownIPAddr() const { return own_ip_; }
    QLineEdit* Server_IP() const { return server_ip_; }
    QLineEdit* Server_Port() const { return server_port_; }
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; }
    QRadioButton* Action_Style(int i) const { return style_[size_t(i)]; }
    QRadioButton* Action_Mouse(int i) const { return mouse_[size_t(i)]; }
    // The values as "Neu" takes them (name trimmed).
    NewProjectInput input() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build_device_fields(QVBoxLayout* outer);
    void build_display_options(QVBoxLayout* outer);
    void fill_from_options();
    void show_style(bool touch);

    const Designer_Optionen& defaults_;
    QLineEdit* dev_nr_ = nullptr;
    QLineEdit* own_ip_ = nullptr;
    QLineEdit* server_ip_ = nullptr;
    QLineEdit* server_port_ = nullptr;
    std::array<QLineEdit*, 4> resolution_{};
    std::array<QRadioButton*, 2> style_{}; // 0 Windows, 1 Touchpanel
    std::array<QRadioButton*, 2> mouse_{}; // 0 unsichtbar, 1 sichtbar
    QLabel* style_select_ = nullptr;
};

// "Neue Seite erstellen".
class Design_New_Page : public NewItemDialog {
    Q_OBJECT
public:
    explicit Design_New_Page(QWidget* parent = nullptr);
    QLineEdit* PageName() const { return name_; }
    QRadioButton* Page_Style(int i) const { return style_[size_t(i)]; }
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; }
    bool popup() const;
    int popup_width() const;  // pixels
    int popup_height() const; // pixels
    int help_context() const { return help_context_; }

private:
    void style_chosen();
    std::array<QRadioButton*, 2> style_{};
    std::array<QLineEdit*, 2> resolution_{};
    int help_context_ = 15;
};

// "Neue Taste erstellen".
class Design_New_Button : public NewItemDialog {
    Q_OBJECT
public:
    explicit Design_New_Button(QWidget* parent = nullptr);
    QLineEdit* ButtonName() const { return name_; }
};

// "Neuen Regler erstellen"; the caller shows the symbol of the slider's orientation.
class Design_New_Leveler : public NewItemDialog {
    Q_OBJECT
public:
    explicit Design_New_Leveler(QWidget* parent = nullptr);
    QLineEdit* LevelerName() const { return name_; }
    void show_orientation(bool vertical);
    QLabel* L_Horz() const { return horz_; }
    QLabel* L_Vert() const { return vert_; }

private:
    QLabel* horz_ = nullptr;
    QLabel* vert_ = nullptr;
};

} // namespace kvl

#pragma once
#include <QDialog>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/ui/property_context.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class QVBoxLayout;

namespace kvl {

// " Projekt-Eigenschaften": the open project's record in memory — name, panel device number
// and address, server address and port, start page and start command, the reset flag and the
// defaults of new pages. Ok writes it to RVP_PROJECT.RVP and sets the main window's caption;
// "Abbrechen" and the close box change nothing. The start command can be built with the
// command-syntax designer ("Protokoll-Designer Hilfe" or F10).
class Design_Projekt_Eigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit Design_Projekt_Eigenschaften(PropertyContext& context, QWidget* parent = nullptr);

    QLineEdit* Projektname() const { return name_; }
    QLineEdit* DEV_Nr() const { return dev_nr_; }
    QLineEdit* ownIPAddr() const { return own_ip_; }
    QLineEdit* Server_IP() const { return server_ip_; }
    QLineEdit* Server_Port() const { return server_port_; }
    QComboBox* Start_Page() const { return start_page_; }
    QLineEdit* Start_Kommando() const { return start_command_; }
    QCheckBox* Check_reset_all() const { return reset_all_; }
    QPushButton* Protok_Design() const { return designer_button_; }
    QRadioButton* Action_Style(int i) const { return style_[size_t(i)]; } // 0 Windows, 1 Touchpanel
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; }
    QRadioButton* Action_Mouse(int i) const { return mouse_[size_t(i)]; } // 0 unsichtbar, 1 sichtbar
    QLabel* Style_Select() const { return style_picture_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    bool Designer_laeuft() const { return designer_running_; }

    // The toolbox's order: the start page list takes the focus first.
    void put_start_page_first();
    // "Protokoll-Designer Hilfe".
    void open_command_designer();
    void ok_clicked();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_project_fields(QVBoxLayout* outer);
    void build_page_defaults(QVBoxLayout* outer);
    void Sprachtexte_setzen() { texts_.apply(); }
    void load();

    PropertyContext& ctx_;
    TextRegistry texts_;
    QList<PageEntry> pages_;
    bool designer_running_ = false;
    bool start_page_first_ = false;

    QLineEdit* name_ = nullptr;
    QLineEdit* dev_nr_ = nullptr;
    QLineEdit* own_ip_ = nullptr;
    QLineEdit* server_ip_ = nullptr;
    QLineEdit* server_port_ = nullptr;
    QComboBox* start_page_ = nullptr;
    QLineEdit* start_command_ = nullptr;
    QCheckBox* reset_all_ = nullptr;
    QPushButton* designer_button_ = nullptr;
    std::array<QRadioButton*, 2> style_{};
    std::array<QLineEdit*, 4> resolution_{};
    std::array<QRadioButton*, 2> mouse_{};
    QLabel* style_picture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

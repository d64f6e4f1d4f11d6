#pragma once
#include <QDialog>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/properties/designer_options.h"
#include "designer/properties/ui/property_context.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kvl {

class ColourButton;

// " Programm-Optionen" of the designer, three tabs: the defaults of new projects and the
// terminal flag, the defaults of new pages with grid and tool tips, the four folders. "OK"
// takes every field into the option globals and writes it to the settings file; "Abbrechen"
// leaves them, except the terminal flag, which is in force from its click on.
class Design_Progr_Optionen : public QDialog {
    Q_OBJECT
public:
    explicit Design_Progr_Optionen(PropertyContext& context, QWidget* parent = nullptr);

    QTabWidget* OptionTab() const { return tabs_; }
    QLineEdit* DEV_Nr() const { return dev_nr_; }
    QLineEdit* DEV_IP() const { return dev_ip_; }
    QLineEdit* Server_IP() const { return server_ip_; }
    QLineEdit* Server_Port() const { return server_port_; }
    QCheckBox* Allg_TerminalOnTop() const { return terminal_; }
    QLineEdit* Resolution(int i) const { return resolution_[size_t(i)]; }
    ColourButton* PageBackColor() const { return page_colour_; }
    QLineEdit* Pixel_shift_steps() const { return pixel_shift_; }
    QCheckBox* ID_TooltipCheck() const { return id_tooltips_; }
    QCheckBox* TooltipProtocol(int i) const { return i == 1 ? tooltip_buttons_ : tooltip_sliders_; } // 1 Tasten, 2 Regler
    QLineEdit* Project_Path(int i) const { return paths_[size_t(i)]; }
    QPushButton* Path_select(int i) const { return path_buttons_[size_t(i)]; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    int help_context() const { return help_context_; }

    // The values the controls hold now.
    DesignerOptionFields values() const;
    void choose_folder(int i);
    void ok_clicked();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void build_general_tab();
    void build_design_tab();
    void build_paths_tab();
    void Sprachtexte_setzen() { texts_.apply(); }
    void Initial_Options();

    PropertyContext& ctx_;
    TextRegistry texts_;
    int help_context_ = 3;

    QTabWidget* tabs_ = nullptr;
    QLineEdit* dev_nr_ = nullptr;
    QLineEdit* dev_ip_ = nullptr;
    QLineEdit* server_ip_ = nullptr;
    QLineEdit* server_port_ = nullptr;
    QCheckBox* terminal_ = nullptr;
    std::array<QLineEdit*, 4> resolution_{};
    ColourButton* page_colour_ = nullptr;
    QLineEdit* pixel_shift_ = nullptr;
    QCheckBox* id_tooltips_ = nullptr;
    QCheckBox* tooltip_buttons_ = nullptr;
    QCheckBox* tooltip_sliders_ = nullptr;
    std::array<QLineEdit*, kDesignerFolders> paths_{};
    std::array<QPushButton*, kDesignerFolders> path_buttons_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl

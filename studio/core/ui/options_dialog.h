#pragma once
#include <QDialog>
#include <array>

#include "common/ui/text_registry.h"
#include "studio/core/korvex_state.h"
#include "studio/core/program_options.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace kvl {

// " Programm-Optionen": the studio's program options in five tabs. OK writes every
// option to the settings file and the state; "Abbrechen" writes nothing. The terminal
// check box takes effect in the state at once.
class KVL_Studio_Optionen : public QDialog {
    Q_OBJECT
public:
    explicit KVL_Studio_Optionen(KorvexState& st, QWidget* parent = nullptr);

    // The values the controls hold now.
    ProgramOptions values() const;

    // Controls by their names (tests).
    QTabWidget* OptionTab() const { return option_tab_; }
    QCheckBox* Allg_TerminalOnTop() const { return terminal_on_top_; }
    QLineEdit* First_DEV_Nr() const { return first_dev_nr_; }
    QLineEdit* First_IP_Addr() const { return first_ip_; }
    QLineEdit* First_IP_Mask() const { return first_mask_; }
    QLineEdit* First_IP_Gateway() const { return first_gateway_; }
    QCheckBox* Auto_Cascading_check() const { return auto_cascading_; }
    QLineEdit* Project_Path(int row) const { return project_path_[size_t(row)]; }
    QPushButton* Path_select(int row) const { return path_select_[size_t(row)]; }
    QComboBox* maxRSCWindows() const { return max_rsc_windows_; }
    QComboBox* Tabellenerweiterung_autom() const { return tabplus_; }
    QComboBox* maxIRCWindows() const { return max_irc_windows_; }
    QCheckBox* IRC_ProgrOption_Sound() const { return sound_; }               // IRC_ProgrOption(1)
    QRadioButton* IR_Default_ImportBiblio_IR() const { return import_ir_; }   // (1) "IR-Import Optionen"
    QRadioButton* IR_Default_ImportBiblio_IRL() const { return import_irl_; } // (0) "IRL-Import Optionen"
    QLineEdit* IR_Learn_Contdown() const { return learn_countdown_; }
    QLineEdit* CCF_Repeatings() const { return ccf_repeatings_; }
    QLineEdit* Crestron_Repeatings() const { return crestron_repeatings_; }
    QLineEdit* AMX_Repeatings() const { return amx_repeatings_; }
    QGroupBox* Importe() const { return importe_; }                   // heading "Importe" on the paths page
    QGroupBox* IR_Import_Group() const { return ir_import_group_; }   // "IR-Import Optionen"
    QGroupBox* IRL_Import_Group() const { return irl_import_group_; } // "IRL-Import Optionen"
    QPushButton* OK() const { return ok_; }
    QPushButton* Abbrechen() const { return cancel_; }

private:
    void build();
    void build_general_page();
    void build_system_page();
    void build_paths_page();
    void build_rsc_page();
    void build_irc_page();
    void build_buttons(QVBoxLayout* outer);
    void Sprachtexte_setzen();
    void Initial_Options();
    void choose_folder(int row);
    void ok_clicked();

    KorvexState& st_;
    TextRegistry texts_;
    QTabWidget* option_tab_ = nullptr;
    QCheckBox* terminal_on_top_ = nullptr;
    QLineEdit* first_dev_nr_ = nullptr;
    QLineEdit* first_ip_ = nullptr;
    QLineEdit* first_mask_ = nullptr;
    QLineEdit* first_gateway_ = nullptr;
    QCheckBox* auto_cascading_ = nullptr;
    std::array<QLineEdit*, kProgramPathRows> project_path_{};
    std::array<QPushButton*, kProgramPathRows> path_select_{};
    QComboBox* max_rsc_windows_ = nullptr;
    QComboBox* tabplus_ = nullptr;
    QComboBox* max_irc_windows_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QRadioButton* import_ir_ = nullptr;
    QRadioButton* import_irl_ = nullptr;
    QLineEdit* learn_countdown_ = nullptr;
    QLineEdit* ccf_repeatings_ = nullptr;
    QLineEdit* crestron_repeatings_ = nullptr;
    QLineEdit* amx_repeatings_ = nullptr;
    QGroupBox* importe_ = nullptr;
    QGroupBox* ir_import_group_ = nullptr;
    QGroupBox* irl_import_group_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Menu "Optionen" / "Programm Optionen": shows the dialog modally; true after OK.
bool show_options_dialog(KorvexState& st, QWidget* parent);

} // namespace kvl

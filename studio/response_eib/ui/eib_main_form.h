#pragma once
#include "studio/response_eib/eib_table.h"
#include "studio/response_eib/ui/table_editor_form.h"

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace kvl {

class EibTableModel;
struct EibPrintData;
struct EibTelegramSource;

// The editor of one EIB group-address table: header fields, the input area of one row
// (short name, the address in three forms, type, start poll, trigger, command line) and the
// table of 250 rows. Modal.
class EIB_MainForm : public TableEditorForm {
    Q_OBJECT
public:
    // `variable_count`: the system's number of variables (catalogue key "103"); the names the
    // presets give go into this system's variable-name file.
    EIB_MainForm(ResponseEibContext& ctx, qint16 dev, int variable_count, QWidget* parent = nullptr);
    ~EIB_MainForm() override;

    // File to read when the window is activated (emptied once read).
    QString EIB_LWPathFile_Uebergabe;
    qint16 EIB_ownDevNr_Uebergabe() const { return dev_; }

    // ---- files ----
    // Reads a file; false (message 940 shown, nothing changed) when it is no EIB table.
    bool EIB_Datei_laden(const QString& path);
    // Writes the table; false (message shown, caption and mark kept) when the write failed.
    bool EIB_Datei_speichern(const QString& path);
    bool EIB_Daten_pruefen();
    FileCommands& files() const { return *files_; }
    void mnu_Drucken();
    EibPrintData print_data() const;

    // ---- rows ----
    void EIB_Initial();
    void take_over() override;        // F5
    void load_current_row() override; // double click, Enter in the table
    void open_designer() override;    // F10
    void apply_preset();              // F3
    void open_test_telegram();
    // A click on a table row (also serves the trigger choice).
    void click_row(int row);
    void Anzeige_Tasten(int mode) override;
    EibEntry entry() const;
    EibTelegramSource telegram_source() const;

    // The name a new table starts with (the project's), put into EIB_Name before the window
    // shows; the table stays unchanged.
    void propose_name(const QString& name);

    // ---- state ----
    bool changed() const { return table_.changed; }
    bool preset_pending() const { return preset_merker_; }
    QString caption() const { return table_.caption; }
    const EibTable& table() const { return table_; }
    const EibAddress& address() const { return address_; }

    // ---- controls for tests ----
    QLineEdit* name_box() const { return name_; }
    QLineEdit* revision_box() const { return revision_; }
    QPlainTextEdit* info_box() const { return info_; }
    QLineEdit* phys_box() const { return phys_; }
    QLabel* file_label() const { return file_label_; }
    QLineEdit* short_name_box() const { return short_name_; }
    QLineEdit* address_box(int i) const { return addr_[size_t(i)]; }
    QToolButton* up_arrow() const { return arrow_up_; }
    QToolButton* down_arrow() const { return arrow_down_; }
    QCheckBox* auto_increment_check() const { return auto_updn_; }
    QComboBox* type_list() const { return type_list_; }
    QCheckBox* start_poll_check() const { return start_poll_; }
    QLineEdit* trigger_box() const { return trigger_; }
    QPushButton* trigger_clear_button() const { return trigger_clear_; }
    QPushButton* trigger_from_table_button() const { return trigger_pick_; }
    QLabel* trigger_row_label() const { return trigger_row_; }
    QPushButton* test_button() const { return btn_test_; }
    QLineEdit* syntax_box() const { return syntax_; }
    QLabel* row_label() const { return row_label_; }
    QCheckBox* auto_row_check() const { return auto_row_; }
    QComboBox* preset_list() const { return preset_list_; }
    QPushButton* preset_button() const { return btn_preset_; }
    QTableView* grid() const { return grid_; }
    QPushButton* take_over_button() const { return btn_take_; }
    QPushButton* designer_button() const { return btn_designer_; }
    QPushButton* delete_button() const { return btn_delete_; }
    QPushButton* up_button() const { return btn_up_; }
    QPushButton* down_button() const { return btn_down_; }
    QPushButton* save_button() const { return btn_save_; }
    const FileMenu& file_actions() const { return menu_; }

protected:
    void focus_entered(QObject* watched) override;
    bool key_pressed(QObject* watched, QKeyEvent* k) override;
    void set_changed() override { table_.changed = true; }
    void mark_saved(const QString& path) override;
    bool in_table(int row) const override { return EibTable::in_table(row); }
    int move_in_table(int from, bool up) override { return up ? table_.move_up(from) : table_.move_down(from); }
    void remove_from_table(int row) override { table_.delete_row(row); }
    void rows_changed(int first, int last) override;
    void row_clicked(int row) override { click_row(row); }
    void size_columns() override;
    // The width of a column's heading, its widest line, with the header's margins.
    int heading_width(int column) const;
    void take_handover() override { files_->take_handover(EIB_LWPathFile_Uebergabe); }

private:
    void build();
    QWidget* build_header();
    QWidget* build_input_area();
    QLayout* build_short_name_row(QWidget* frame);
    QLayout* build_address_row(QWidget* frame);
    QLayout* build_trigger_row(QWidget* frame);
    void build_command_rows(QWidget* frame, QVBoxLayout* v);
    void EIB_Tabelle_formatieren();
    FileCommands* make_file_commands();
    void show_address();
    void address_edited(int i);
    void set_header(const EibHeaderTexts& t);
    EibHeaderTexts header() const;
    void select_type(int code);
    void name_variable(int r);
    bool write_to(const QString& path);

    qint16 dev_ = 0;
    int variable_count_ = 0;
    EibTable table_;
    EibAddress address_;
    EibTableModel* model_ = nullptr;
    int trigger_return_row_ = 0; // Trigger_Rueckzeile
    bool preset_merker_ = false; // Preset_Merker
    bool showing_address_ = false;

    QLineEdit* name_ = nullptr;
    QLineEdit* revision_ = nullptr;
    QLineEdit* phys_ = nullptr;
    QLabel* file_label_ = nullptr;
    QLineEdit* short_name_ = nullptr;
    std::array<QLineEdit*, 6> addr_{};
    QToolButton* arrow_up_ = nullptr;
    QToolButton* arrow_down_ = nullptr;
    QCheckBox* auto_updn_ = nullptr;
    QComboBox* type_list_ = nullptr;
    QCheckBox* start_poll_ = nullptr;
    QLineEdit* trigger_ = nullptr;
    QPushButton* trigger_clear_ = nullptr;
    QPushButton* trigger_pick_ = nullptr;
    QLabel* trigger_row_ = nullptr;
    QPushButton* btn_test_ = nullptr;
    QLabel* preset_label_ = nullptr;
    QPushButton* btn_preset_ = nullptr;
    QComboBox* preset_list_ = nullptr;
};

// Shows the EIB editor of system `dev` modally: `file` is read when the window is activated
// ("" = a new table named `new_table_name`); `variable_count` is the system's number of variables.
void show_eib_editor(ResponseEibContext& ctx, qint16 dev, const QString& file, const QString& new_table_name,
                     int variable_count);

} // namespace kvl

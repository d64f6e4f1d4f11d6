#pragma once
#include "studio/response_eib/response_monitor.h"
#include "studio/response_eib/rin_table.h"
#include "studio/response_eib/ui/table_editor_form.h"

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace kvl {

class BidiAnalysis;
class BidiTestStrip;
class BIDI_manuellProtocol;
class RinTableModel;

// The response-table editor of one bidirectional RS-232 or TCP port: header fields, the entry
// fields of one row with its three analysis levels, the test strip with the live monitor, and
// the table of RIN_DevDrv_Limiter rows. Modal.
class BIDI_MainForm : public TableEditorForm {
    Q_OBJECT
public:
    BIDI_MainForm(ResponseEibContext& ctx, qint16 dev, qint16 port, qint16 row_limit, QWidget* parent = nullptr);
    ~BIDI_MainForm() override;

    // File to read when the window is activated (emptied once read).
    QString RIN_LWPathFile_Uebergabe;
    qint16 RIN_DevDrv_Limiter() const { return limit_; }
    qint16 Uebergabe_DevNr() const { return dev_; }
    qint16 Uebergabe_Port() const { return port_; }

    // ---- files ----
    // Reads a file; false (message 1073 shown, nothing changed) when it is no response table.
    bool RIN_Datei_laden(const QString& path);
    // Writes the table; false (message shown, caption and flag kept) when the write failed.
    bool RIN_Datei_speichern(const QString& path);
    bool RIN_Daten_pruefen();
    FileCommands& files() const { return *files_; }
    void mnu_Drucken();
    void BIDI_Daten_drucken();

    // ---- rows ----
    bool RIN_Tabelle_pruefen();
    void take_over() override;        // F5
    void load_current_row() override; // double click, Enter in the table
    void open_designer() override;    // "Protokoll-Designer Hilfe"
    void Analyse_reset();
    void Anzeige_Tasten(int mode) override;
    // The entry fields (row name and command line included) and the header texts.
    RinEntry entry() const;
    void set_entry(const RinEntry& e);
    PortHeaderTexts header_texts() const;
    void set_header_texts(const PortHeaderTexts& t);

    // ---- test strip ----
    void RSC_Sendedatei_laden(const QString& path);
    void load_send_file_from_library();
    void load_send_file_from_project();
    void send_selected();
    void toggle_monitor();
    void toggle_strip();
    // One tick of RIN_Blink_Timer: mandatory fields, then a waiting response.
    void RIN_Blink_Timer_tick();
    // Teach-in from press to release column of the response grid.
    void teach(int press_column, int release_column);
    void open_picker(int button);
    void open_manual_entry();
    void open_send_file_info();
    const std::optional<SendFile>& send_file() const { return send_file_; }

    // ---- state ----
    bool changed() const { return table_.changed; }
    QString caption() const { return table_.caption; }
    const RinTable& table() const { return table_; }
    // The tool tip the table shows at a cell: its text when wider than the column, else "".
    QString table_tooltip(int row, int column) const;

    // ---- controls for tests ----
    QLineEdit* maker_box() const { return maker_; }
    QLineEdit* model_box() const { return model_box_; }
    QLineEdit* protocol_box() const { return protocol_; }
    QLineEdit* category_box() const { return category_; }
    QPlainTextEdit* info_box() const { return info_; }
    QLineEdit* name_box() const { return name_; }
    QLineEdit* syntax_box() const { return syntax_; }
    QLabel* row_label() const { return row_label_; }
    QCheckBox* auto_row_check() const { return auto_row_; }
    QLabel* mandatory_label() const { return mandatory_; }
    QTableView* grid() const { return grid_; }
    BidiAnalysis* analysis() const { return analysis_; }
    BidiTestStrip* strip() const { return strip_; }
    BIDI_manuellProtocol* manual_entry() const { return manual_; }
    QPushButton* take_over_button() const { return btn_take_; }
    QPushButton* designer_button() const { return btn_designer_; }
    QPushButton* delete_button() const { return btn_delete_; }
    QPushButton* up_button() const { return btn_up_; }
    QPushButton* down_button() const { return btn_down_; }
    QPushButton* save_button() const { return btn_save_; }
    const FileMenu& file_actions() const { return menu_; }
    QMenu* send_file_name_menu() const { return send_name_menu_; }
    QAction* action_send_library() const { return act_send_library_; }
    QAction* action_send_project() const { return act_send_project_; }
    QAction* action_send_info() const { return act_send_info_; }

protected:
    bool grid_event(QEvent* e) override;
    void focus_entered(QObject* watched) override;
    bool key_pressed(QObject* watched, QKeyEvent* k) override;
    void set_changed() override { table_.changed = true; }
    void mark_saved(const QString& path) override;
    void done(int r) override;
    bool in_table(int row) const override { return table_.in_table(row); }
    bool has_rows() const override { return limit_ > 0; }
    int move_in_table(int from, bool up) override { return up ? table_.move_up(from) : table_.move_down(from); }
    void remove_from_table(int row) override { table_.delete_row(row); }
    void rows_changed(int first, int last) override;
    void size_columns() override;
    void take_handover() override { files_->take_handover(RIN_LWPathFile_Uebergabe); }

private:
    void build();
    void build_menus(QVBoxLayout* outer);
    QWidget* build_header();
    QWidget* build_command_area();
    void KVL_Tabelle_formatieren();
    FileCommands* make_file_commands();
    void check_mandatory();
    void show_response(const QByteArray& answer);
    void fill_manual(const QString& hex);
    void place_manual(QWidget* dialog);
    void unload();

    qint16 dev_ = 0;
    qint16 port_ = 0;
    qint16 limit_ = 0;
    RinTable table_;
    RinTableModel* model_ = nullptr;
    std::unique_ptr<ResponseEditorOpen> link_guard_;
    std::optional<SendFile> send_file_;
    bool unloaded_ = false;

    QLineEdit* maker_ = nullptr;
    QLineEdit* model_box_ = nullptr;
    QLineEdit* protocol_ = nullptr;
    QLineEdit* category_ = nullptr;
    QLabel* star_maker_ = nullptr;
    QLabel* star_model_ = nullptr;
    QLabel* star_category_ = nullptr;
    QLabel* mandatory_ = nullptr;
    QLineEdit* name_ = nullptr;
    BidiAnalysis* analysis_ = nullptr;
    BidiTestStrip* strip_ = nullptr;
    BIDI_manuellProtocol* manual_ = nullptr;
    QMenu* send_menu_ = nullptr;
    QMenu* send_name_menu_ = nullptr;
    QAction* act_send_library_ = nullptr;
    QAction* act_send_project_ = nullptr;
    QAction* act_send_info_ = nullptr;
    QList<QAction*> mandatory_actions_;
    QTimer* blink_ = nullptr;
};

} // namespace kvl

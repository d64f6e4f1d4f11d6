#pragma once
#include "studio/events/macro_file.h"
#include "studio/events/ui/event_editor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kvl {

// The macro editor: name, category, info text and 20 command rows of one system macro (or of
// the start or end macro, or a library macro). Modal; the hand-over values are Makro_System_Nr
// and Makro_Nr of the context and the file in MAC_LWPathFile_Uebergabe.
class MAC_MainForm : public EventEditor {
    Q_OBJECT
public:
    explicit MAC_MainForm(EventsContext& ctx, QWidget* parent = nullptr);
    ~MAC_MainForm() override;

    // File to read when the window is shown (emptied once read).
    QString MAC_LWPathFile_Uebergabe;
    // Path of a new macro's file, set by the studio; not read here.
    QString MAC_LWPathFile_Uebergabe2;

    // Reads a macro file into the window; false (message 467 shown) when it is none.
    bool MAC_Datei_laden(const QString& path);
    // The input checks with their messages; true when the macro may be saved.
    bool MAC_Daten_pruefen();
    // Prints with the current print settings.
    void MAC_Daten_drucken();

    // Menu commands and keys.
    void mnu_Drucken() override;
    void take_over();     // F5
    void delete_row();    // F6
    void move_row_up();   // F7
    void move_row_down(); // F8
    void open_designer(); // F10

    // What the window holds.
    MacroEditorData data() const;
    void set_data(const MacroEditorData& d);
    int current_row() const { return row_; }
    void select_row(int row);

    // Controls for tests.
    QLineEdit* name_box() const { return name_; }
    QLineEdit* kategorie_box() const { return kategorie_; }
    QPlainTextEdit* info_box() const { return info_; }
    QCheckBox* default_check() const { return default_check_; }
    QLineEdit* default_box() const { return default_nr_; }
    QLineEdit* kommandobez_box() const { return kommandobez_; }
    QLineEdit* syntax_box() const { return syntax_; }
    QTableWidget* grid() const { return grid_; }
    QLabel* row_label() const { return row_label_; }
    QLabel* file_name_label() const { return file_label_; }
    QCheckBox* auto_row_check() const { return auto_row_; }
    QPushButton* designer_button() const { return btn_designer_; }
    QPushButton* take_over_button() const { return btn_take_; }
    QPushButton* delete_button() const { return btn_delete_; }
    QPushButton* up_button() const { return btn_up_; }
    QPushButton* down_button() const { return btn_down_; }

protected:
    bool check_input() override { return MAC_Daten_pruefen(); }
    WriteResult write_file(const QString& path) override;
    QString project_file() const override;
    std::optional<QString> library_file(const QString& folder) const override;
    QString library_folder() const override;
    QString item_name() const override;
    void closing() override;

    void clear_data() override;
    void new_item() override;
    bool read_file(const QString& path) override { return MAC_Datei_laden(path); }
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_header(QVBoxLayout* outer);
    void build_command_editor(QVBoxLayout* outer);
    void build_grid(QVBoxLayout* outer);
    void Macro_Initial();
    void MAC_Tabelle_formatieren();
    void size_columns();
    void show_buttons(bool command_line, bool grid);
    void row_into_boxes(int row);
    void set_rows(const MacroRows& rows);
    MacroRows rows() const;
    void move_row(int delta);
    void mark_changed() { changed_ = true; }

    QLineEdit* name_ = nullptr;
    QLineEdit* kategorie_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QCheckBox* default_check_ = nullptr;
    QLineEdit* default_nr_ = nullptr;
    QLineEdit* kommandobez_ = nullptr;
    QLineEdit* syntax_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* row_label_ = nullptr;
    QLabel* file_label_ = nullptr;
    QCheckBox* auto_row_ = nullptr;
    QPushButton* btn_designer_ = nullptr;
    QPushButton* btn_take_ = nullptr;
    QPushButton* btn_delete_ = nullptr;
    QPushButton* btn_up_ = nullptr;
    QPushButton* btn_down_ = nullptr;
    TextLimit* info_limit_ = nullptr;
    CommandLineKeys keys_;
    int row_ = 1;
    bool filling_ = false;
};

} // namespace kvl

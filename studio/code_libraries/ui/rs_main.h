#pragma once
#include <QImage>
#include <QWidget>

#include "common/ui/text_registry.h"
#include "studio/code_libraries/rs_table.h"
#include "studio/code_libraries/rs_table_model.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/code_libraries/ui/library_host.h"
#include "studio/code_libraries/ui/library_window.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace kvl {

// "RS_Main": the RS-232 (or TCP) code table of one port or library file, a child window
// of the frame's MDI area. It keeps the device, port and row limit it was opened for;
// "Neu", "Oeffnen" and "Import" open further windows with the same three, and its sends
// carry them with its own serial parameters.
class RS_Main : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTag = "RS_Main";

    // `max_rows` = RSC_Max_Eintraege of the port (0: no limit).
    RS_Main(LibraryHost& host, qint16 dev, qint16 port, int max_rows, QWidget* parent = nullptr);
    ~RS_Main() override;

    qint16 dev() const { return dev_; }
    qint16 port() const { return port_; }
    int max_rows() const { return table_.max_entries(); }
    RsTable& table() { return table_; }
    RsTableModel* model() const { return model_; }

    // A handed-over file: TXT or CSV (any case) is imported, any other loaded. Shown with
    // row 1 selected; a loaded file unchanged, an import changed.
    void take_file(const QString& path);
    // RS_RSCDatei_laden into the window (bad file: message 396, the window stays as it was).
    bool load_file(const QString& path);
    // RS_RSCDatei_importieren into the window; dropped lines are counted in one message.
    bool import_file(const QString& path);

    // The selected row (Tabelle_SelectRow; 0 while none) and selecting one.
    int selected_row() const { return selected_; }
    void select_row(int r);
    // RS_Tabelle_anzeigen: the rows shown anew, row s selected, the table changed.
    void RS_Tabelle_anzeigen(int s);

    // --- commands ---
    void cmd_new();         // "Neu"
    void cmd_open();        // "Oeffnen"
    bool save_in_file();    // "in Datei"
    bool save_in_project(); // "in Projekt"
    bool save_as();         // "Speichern unter ..."; false when cancelled or failed
    bool cmd_export();      // "Export"; false when cancelled or failed
    void cmd_import();      // "Import"
    void cmd_print();       // "Drucken"
    void send_selected();   // "RS-Code senden"
    void edit_selected();   // "Eigenschaften": RS_Edit, then the extension offer
    void copy_selected();   // "Kopieren"
    void cut_selected();    // "Ausschneiden"
    void paste_selected();  // "Einfügen"
    void delete_selected(); // "Löschen"
    void move_up();         // "ab Tabellenzeile nach oben"
    void move_down();       // "ab Tabellenzeile nach unten"
    void extend_table();    // Tabelle_Erweiterung: RS_Tabelle_erweitern by the configured step
    void close_window();    // "Aktives Fenster schliessen", "Schliessen"

    // --- controls (tests) ---
    QLineEdit* Text_Hersteller() const { return header_->maker(); }
    QLineEdit* Text_Fernbedienung() const { return header_->third(); }
    QLineEdit* Text_Modell() const { return header_->model(); }
    QLineEdit* Text_Kategorie() const { return header_->category(); }
    QPlainTextEdit* Text_Infotext() const { return header_->info(); }
    QLabel* maker_star() const { return header_->maker_star(); } // Label1
    QLabel* model_star() const { return header_->model_star(); } // Label4
    QLabel* save_star() const { return header_->save_star(); }   // Label5
    QLabel* save_legend() const { return header_->legend(); }    // Label6
    QComboBox* Param_Baud() const { return baud_; }
    QComboBox* Param_Data() const { return data_; }
    QComboBox* Param_Parity() const { return parity_; }
    QComboBox* Param_Stop() const { return stop_; }
    QLabel* Tabelle_SelectRow() const { return status_.sel; }
    QLabel* Tabelle_MaxRow() const { return status_.max; }
    QLabel* Datensatzcounter() const { return status_.act; }
    QLabel* Tabelle_Limited() const { return status_.limit; }
    QTableView* Tabelle() const { return grid_; }
    QPushButton* RS_Codesenden() const { return send_; }
    QPushButton* Speichern() const { return save_; }
    QPushButton* Schliessen() const { return close_; }
    QToolButton* Tabelle_UP() const { return up_; }
    QToolButton* Tabelle_DOWN() const { return down_; }
    QToolButton* Tabellenzeile_kopieren() const { return copy_; }
    QToolButton* Tabellenzeile_einsetzen() const { return paste_; }
    QToolButton* Tabellenzeile_loeschen() const { return delete_; }
    QToolButton* Tabellenzeile_bearbeiten() const { return edit_; }
    QMenuBar* menu_bar() const { return menubar_; }
    QMenu* menue_Main_Datei() const { return file_menu_; }
    QMenu* menue_Main_Datei2() const { return save_popup_; }
    QMenu* mnu_Bearbeiten() const { return table_menu_; }
    QAction* action_new() const { return act_new_; }
    QAction* action_open() const { return act_open_; }
    QAction* action_save_menu() const { return act_save_menu_; }
    QAction* action_in_file() const { return act_in_file_; }
    QAction* action_in_project() const { return act_in_project_; }
    QAction* action_save_as() const { return act_save_as_; }
    QAction* action_in_project2() const { return act_in_project2_; }
    QAction* action_export() const { return act_export_; }
    QAction* action_import() const { return act_import_; }
    QAction* action_print() const { return act_print_; }
    QAction* action_close() const { return act_close_; }
    QAction* action_send() const { return act_send_; }
    QTimer* RS_Blink_Timer() const { return blink_; }
    // The logo of the print-out (Image3).
    const QImage& logo() const { return logo_; }

    // RS_Main_Sprachtexte_setzen.
    void Sprachtexte_setzen();
    // One tick of RS_Blink_Timer.
    void blink_tick();
    // Activation: counter and info label of the frame, project entries and send button.
    void activated();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_menus();
    QGroupBox* build_parameters();
    void build_lower_panel();
    void RS_Tabelle_initialisieren();
    void header_changed();
    void param_chosen(RsTable::Param which, int position);
    void show_params();
    void update_save_state();
    void show_header();
    void row_selected(int r);
    bool write_file(const QString& path);
    LibraryFileCommands file_commands();
    void open_window(const QString& file);
    QMdiSubWindow* sub_window() const;

    LibraryHost& host_;
    qint16 dev_ = 0;
    qint16 port_ = 0;
    RsTable table_;
    RsTableModel* model_ = nullptr;
    TextRegistry texts_;
    int selected_ = 0;
    bool limit_bold_ = false;
    QImage logo_;

    QMenuBar* menubar_ = nullptr;
    QMenu* file_menu_ = nullptr;
    QMenu* save_menu_ = nullptr;
    QMenu* save_popup_ = nullptr;
    QMenu* table_menu_ = nullptr;
    QAction* act_new_ = nullptr;
    QAction* act_open_ = nullptr;
    QAction* act_save_menu_ = nullptr;
    QAction* act_in_file_ = nullptr;
    QAction* act_in_project_ = nullptr;
    QAction* act_save_as_ = nullptr;
    QAction* act_in_project2_ = nullptr;
    QAction* act_export_ = nullptr;
    QAction* act_import_ = nullptr;
    QAction* act_print_ = nullptr;
    QAction* act_close_ = nullptr;
    QAction* act_send_ = nullptr;

    LibraryHeaderFrame* header_ = nullptr;
    QComboBox* baud_ = nullptr;
    QComboBox* data_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* stop_ = nullptr;
    LibraryStatusLabels status_;
    QTableView* grid_ = nullptr;
    QWidget* lower_panel_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* paste_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* edit_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* blink_ = nullptr;
};

// Opens an RS window for device `dev` and port `port` (0 and 0: a free library window)
// with the port's row limit `max_rows` (RSC_Max_Eintraege, 0: none) in the host's MDI
// area; `file` (when not blank) is imported when it ends in TXT or CSV and loaded
// otherwise. nullptr after the limit message (Prog_max_RSCwindows windows are open).
// A port's window (dev or port not 0) clears RS_inProjekt_gespeichert.
RS_Main* open_rs_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file, int max_rows);

// The limit message: "Es können max. 5 RSC-Fenster geladen und geöffnet werden !!".
QString rs_window_limit_text(int limit);

} // namespace kvl

#pragma once
#include <QImage>
#include <QWidget>
#include <vector>

#include "common/ui/text_registry.h"
#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/ir_table_model.h"
#include "studio/code_libraries/ui/library_host.h"

class QAction;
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

// "IR_Main": the IR code table of one port or library file, a child window of the
// frame's MDI area. It keeps the device and port it was opened for; "Neu" and
// "Oeffnen" open further windows for the same device and port.
class IR_Main : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTag = "IR_Main";

    IR_Main(LibraryHost& host, qint16 dev, qint16 port, QWidget* parent = nullptr);
    ~IR_Main() override;

    qint16 dev() const { return dev_; }
    qint16 port() const { return port_; }
    IrTable& table() { return table_; }
    IrTableModel* model() const { return model_; }
    LibraryHost& host() const { return host_; }

    // Reads a file into the table (bad file: message 545, the window stays empty) and
    // shows it with row 1 selected, unchanged.
    bool load_file(const QString& path);

    // The selected row (Tabelle_SelectRow; 0 when none) and selecting one.
    int selected_row() const { return selected_; }
    void select_row(int r);
    // IR_Tabelle_anzeigen: the rows shown anew, row r selected, the table changed.
    void IR_Tabelle_anzeigen(int r);

    // --- commands ---
    void cmd_new();         // "Neu"
    void cmd_open();        // "Oeffnen"
    bool save_in_file();    // "in Datei"
    bool save_in_project(); // "in Projekt"
    bool save_as();         // "Speichern unter ..."; false when cancelled or failed
    void cmd_print();       // "Drucken"
    void send_selected();   // "IR-Signal senden"
    void edit_selected();   // "Eigenschaften": IR_Edit
    void ccf_selected();    // "Phillips-Pronto Eingabe": IR_CCF_Pronto
    void copy_selected();   // "Kopieren"
    void cut_selected();    // "Ausschneiden"
    void paste_selected();  // "Einfügen"
    void delete_selected(); // "Löschen"
    void move_up();         // "ab Tabellenzeile nach oben"
    void move_down();       // "ab Tabellenzeile nach unten"
    void close_window();    // "Aktives Fenster schliessen", "Schliessen"
    // Learned rows from the selected row on; refused with a message when they do not fit.
    bool take_learned_codes(const std::vector<Port_Zeile>& rows);
    // "IR-Signal lernen": the learning wizard for the selected row; its rows come in on
    // "Fertigstellen".
    void learn_selected();
    // "Importieren ..." "Datei" (file dialog) and "Bibliothek" (the import browser).
    void import_from_file();
    void import_from_library();
    // Imports a file by its kind (".IRL", ".IR", ".REM"); false when nothing was taken
    // (another kind, a failed import, not a Crestron file): the window stays as it was.
    bool import_path(const QString& path);

    // --- controls (tests, the import and learn commands) ---
    QLineEdit* Text_Hersteller() const { return hersteller_; }
    QLineEdit* Text_Fernbedienung() const { return fernbedienung_; }
    QLineEdit* Text_Modell() const { return modell_; }
    QLineEdit* Text_Kategorie() const { return kategorie_; }
    QPlainTextEdit* Text_Infotext() const { return infotext_; }
    QLabel* maker_star() const { return star_maker_; } // Label1
    QLabel* model_star() const { return star_model_; } // Label4
    QLabel* save_star() const { return star_save_; }   // Label5
    QLabel* save_legend() const { return legend_; }    // Label6
    QLabel* Tabelle_SelectRow() const { return sel_; }
    QLabel* Tabelle_MaxRow() const { return max_; }
    QLabel* Datensatzcounter() const { return act_; }
    QLabel* Tabelle_Limited() const { return limit_; }
    QLabel* IR_Datei_Kennung() const { return kennung_; }
    QLabel* IR_Ursprungsdaten() const { return ursprung_; }
    QTableView* Tabelle() const { return grid_; }
    QPushButton* IR_Codesenden() const { return send_; }
    QPushButton* IR_Codelernen() const { return learn_; }
    QPushButton* Speichern() const { return save_; }
    QPushButton* Schliessen() const { return close_; }
    QToolButton* Tabelle_UP() const { return up_; }
    QToolButton* Tabelle_DOWN() const { return down_; }
    QToolButton* Tabellenzeile_kopieren() const { return copy_; }
    QToolButton* Tabellenzeile_einsetzen() const { return paste_; }
    QToolButton* Tabellenzeile_loeschen() const { return delete_; }
    QToolButton* Tabellenzeile_bearbeiten() const { return edit_; }
    QToolButton* Tabellenzeile_CCFeinfuegen() const { return ccf_; }
    QMenuBar* menu_bar() const { return menubar_; }
    QMenu* menue_Main_Datei() const { return file_menu_; }
    QMenu* menue_Main_Datei2() const { return save_popup_; }
    QMenu* mnu_Bearbeiten() const { return table_menu_; }
    QMenu* import_menu() const { return import_menu_; }
    QAction* action_new() const { return act_new_; }
    QAction* action_open() const { return act_open_; }
    QAction* action_save_menu() const { return act_save_menu_; }
    QAction* action_in_file() const { return act_in_file_; }
    QAction* action_in_project() const { return act_in_project_; }
    QAction* action_save_as() const { return act_save_as_; }
    QAction* action_in_file2() const { return act_in_file2_; }
    QAction* action_in_project2() const { return act_in_project2_; }
    QAction* action_save_as2() const { return act_save_as2_; }
    QAction* action_import_file() const { return act_import_file_; }
    QAction* action_import_library() const { return act_import_library_; }
    QAction* action_print() const { return act_print_; }
    QAction* action_close() const { return act_close_; }
    QAction* action_send() const { return act_send_; }
    QAction* action_learn() const { return act_learn_; }
    QTimer* IR_Blink_Timer() const { return blink_; }
    // The logo of the print-out (Image3).
    const QImage& logo() const { return logo_; }

    // IR_Main_Sprachtexte_setzen.
    void Sprachtexte_setzen();
    // One tick of the blink timer.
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
    void build_header();
    void build_lower_panel();
    void IR_Tabelle_initialisieren();
    void set_column_widths(double table_twips);
    void header_changed();
    void update_stars();
    // Saving possible: the save entries and button enabled, the mandatory legend hidden.
    void update_save_state();
    void show_header();
    bool write_file(const QString& path);
    bool save_auto_name();
    bool close_questions();
    void open_window(const QString& file);
    bool grid_key(QKeyEvent* k);
    QMdiSubWindow* sub_window() const;

    LibraryHost& host_;
    qint16 dev_ = 0;
    qint16 port_ = 0;
    IrTable table_;
    IrTableModel* model_ = nullptr;
    TextRegistry texts_;
    int selected_ = 0;
    bool limit_bold_ = false;
    bool filling_ = false;
    QImage logo_;

    QMenuBar* menubar_ = nullptr;
    QMenu* file_menu_ = nullptr;
    QMenu* save_menu_ = nullptr;
    QMenu* import_menu_ = nullptr;
    QMenu* save_popup_ = nullptr;
    QMenu* table_menu_ = nullptr;
    QAction* act_new_ = nullptr;
    QAction* act_open_ = nullptr;
    QAction* act_save_menu_ = nullptr;
    QAction* act_in_file_ = nullptr;
    QAction* act_in_project_ = nullptr;
    QAction* act_save_as_ = nullptr;
    QAction* act_in_file2_ = nullptr;
    QAction* act_in_project2_ = nullptr;
    QAction* act_save_as2_ = nullptr;
    QAction* act_import_menu_ = nullptr;
    QAction* act_import_file_ = nullptr;
    QAction* act_import_library_ = nullptr;
    QAction* line1_ = nullptr;
    QAction* act_print_ = nullptr;
    QAction* act_close_ = nullptr;
    QAction* act_props_ = nullptr;
    QAction* act_cut_ = nullptr;
    QAction* act_copy_ = nullptr;
    QAction* act_paste_ = nullptr;
    QAction* act_delete_ = nullptr;
    QAction* act_up_ = nullptr;
    QAction* act_down_ = nullptr;
    QAction* act_send_ = nullptr;
    QAction* act_learn_ = nullptr;
    QAction* act_ccf_ = nullptr;

    QLabel* captions_[5] = {};    // Beschriftung(0..4)
    QLabel* info_hint_ = nullptr; // Label2
    QLineEdit* hersteller_ = nullptr;
    QLineEdit* fernbedienung_ = nullptr;
    QLineEdit* modell_ = nullptr;
    QLineEdit* kategorie_ = nullptr;
    QPlainTextEdit* infotext_ = nullptr;
    QLabel* star_maker_ = nullptr;
    QLabel* star_model_ = nullptr;
    QLabel* star_save_ = nullptr;
    QLabel* legend_ = nullptr;
    QLabel* sel_ = nullptr;
    QLabel* max_ = nullptr;
    QLabel* act_ = nullptr;
    QLabel* limit_ = nullptr;
    QLabel* kennung_ = nullptr;
    QLabel* ursprung_ = nullptr;
    QTableView* grid_ = nullptr;
    QWidget* lower_panel_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* paste_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* ccf_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* learn_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* blink_ = nullptr;
};

// Opens an IR window for device `dev` and port `port` (0 and 0: a free library window) in
// the host's MDI area and loads `file` when it is not blank. nullptr after the limit
// message (Prog_max_IRCwindows windows are open). A port's window (dev or port not 0)
// clears IR_inProjekt_gespeichert.
IR_Main* open_ir_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file);

// The limit message: "Es können max. 5 IRC-Fenster geladen und geöffnet werden !!".
QString ir_window_limit_text(int limit);

} // namespace kvl

#pragma once
#include <vector>

#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/ir_table_model.h"
#include "studio/code_libraries/ui/library_host.h"
#include "studio/code_libraries/ui/library_window.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace kvl {

// "IR_Main": the IR code table of one port or library file, a child window of the
// frame's MDI area. It keeps the device and port it was opened for; "Neu" and
// "Oeffnen" open further windows for the same device and port.
class IR_Main : public LibraryWindow {
    Q_OBJECT
public:
    static constexpr const char* kTag = "IR_Main";

    IR_Main(LibraryHost& host, qint16 dev, qint16 port, QWidget* parent = nullptr);
    ~IR_Main() override;

    IrTable& table() { return table_; }
    IrTableModel* model() const { return model_; }

    // Reads a file into the table (bad file: message 545, the window stays empty) and
    // shows it with row 1 selected, unchanged.
    bool load_file(const QString& path);

    // IR_Tabelle_anzeigen: the rows shown anew, row r selected, the table changed.
    void IR_Tabelle_anzeigen(int r);

    // --- commands ---
    void cmd_new();                  // "Neu"
    void cmd_open();                 // "Oeffnen"
    void cmd_print();                // "Drucken"
    void send_selected() override;   // "IR-Signal senden"
    void edit_selected() override;   // "Eigenschaften": IR_Edit
    void ccf_selected();             // "Phillips-Pronto Eingabe": IR_CCF_Pronto
    void copy_selected() override;   // "Kopieren"
    void cut_selected() override;    // "Ausschneiden"
    void paste_selected() override;  // "Einfügen"
    void delete_selected() override; // "Löschen"
    void move_up() override;         // "ab Tabellenzeile nach oben"
    void move_down() override;       // "ab Tabellenzeile nach unten"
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
    QLabel* IR_Datei_Kennung() const { return kennung_; }
    QLabel* IR_Ursprungsdaten() const { return ursprung_; }
    QPushButton* IR_Codesenden() const { return send_; }
    QPushButton* IR_Codelernen() const { return learn_; }
    QToolButton* Tabellenzeile_CCFeinfuegen() const { return ccf_; }
    QMenu* import_menu() const { return import_menu_; }
    QAction* action_import_file() const { return act_import_file_; }
    QAction* action_import_library() const { return act_import_library_; }
    QAction* action_learn() const { return act_learn_; }
    QTimer* IR_Blink_Timer() const { return blink_; }

    // One tick of the blink timer.
    void blink_tick();

protected:
    LibraryTable& library_table() override { return table_; }
    QString library_folder() const override;
    LibraryFileTexts file_texts() const override;
    bool write_file(const QString& path) override;

private:
    void build();
    void build_menus();
    void build_lower_panel();
    void IR_Tabelle_initialisieren();
    void show_header() override;
    void open_window(const QString& file);

    IrTable table_;
    IrTableModel* model_ = nullptr;

    QMenu* import_menu_ = nullptr;
    QAction* act_import_menu_ = nullptr;
    QAction* act_import_file_ = nullptr;
    QAction* act_import_library_ = nullptr;
    QAction* line1_ = nullptr;
    QAction* act_learn_ = nullptr;
    QAction* act_ccf_ = nullptr;

    QLabel* kennung_ = nullptr;
    QLabel* ursprung_ = nullptr;
    QToolButton* ccf_ = nullptr;
    QPushButton* learn_ = nullptr;
};

// Opens an IR window for device `dev` and port `port` (0 and 0: a free library window) in
// the host's MDI area and loads `file` when it is not blank. nullptr after the limit
// message (Prog_max_IRCwindows windows are open). A port's window (dev or port not 0)
// clears IR_inProjekt_gespeichert.
IR_Main* open_ir_window(LibraryHost& host, qint16 dev, qint16 port, const QString& file);

// The limit message: "Es können max. 5 IRC-Fenster geladen und geöffnet werden !!".
QString ir_window_limit_text(int limit);

} // namespace kvl

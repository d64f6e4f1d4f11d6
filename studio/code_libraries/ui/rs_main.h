#pragma once

#include "studio/code_libraries/rs_table.h"
#include "studio/code_libraries/rs_table_model.h"
#include "studio/code_libraries/rs_text_files.h"
#include "studio/code_libraries/ui/library_host.h"
#include "studio/code_libraries/ui/library_window.h"

class QAction;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace kvl {

// "RS_Main": the RS-232 (or TCP) code table of one port or library file, a child window
// of the frame's MDI area. It keeps the device, port and row limit it was opened for;
// "Neu", "Oeffnen" and "Import" open further windows with the same three, and its sends
// carry them with its own serial parameters.
class RS_Main : public LibraryWindow {
    Q_OBJECT
public:
    static constexpr const char* kTag = "RS_Main";

    // `max_rows` = RSC_Max_Eintraege of the port (0: no limit).
    RS_Main(LibraryHost& host, qint16 dev, qint16 port, int max_rows, QWidget* parent = nullptr);
    ~RS_Main() override;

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

    // RS_Tabelle_anzeigen: the rows shown anew, row s selected, the table changed.
    void RS_Tabelle_anzeigen(int s);

    // --- commands ---
    void cmd_new();                  // "Neu"
    void cmd_open();                 // "Oeffnen"
    bool cmd_export();               // "Export"; false when cancelled or failed
    void cmd_import();               // "Import"
    void cmd_print();                // "Drucken"
    void send_selected() override;   // "RS-Code senden"
    void edit_selected() override;   // "Eigenschaften": RS_Edit, then the extension offer
    void copy_selected() override;   // "Kopieren"
    void cut_selected() override;    // "Ausschneiden"
    void paste_selected() override;  // "Einfügen"
    void delete_selected() override; // "Löschen"
    void move_up() override;         // "ab Tabellenzeile nach oben"
    void move_down() override;       // "ab Tabellenzeile nach unten"
    void extend_table();             // Tabelle_Erweiterung: RS_Tabelle_erweitern by the configured step

    // --- controls (tests) ---
    QComboBox* Param_Baud() const { return baud_; }
    QComboBox* Param_Data() const { return data_; }
    QComboBox* Param_Parity() const { return parity_; }
    QComboBox* Param_Stop() const { return stop_; }
    QPushButton* RS_Codesenden() const { return send_; }
    QAction* action_export() const { return act_export_; }
    QAction* action_import() const { return act_import_; }
    QTimer* RS_Blink_Timer() const { return blink_; }

    // One tick of RS_Blink_Timer.
    void blink_tick();

protected:
    LibraryTable& library_table() override { return table_; }
    QString library_folder() const override;
    LibraryFileTexts file_texts() const override;
    bool write_file(const QString& path) override;
    void row_selected(int r) override;

private:
    void build();
    void build_menus();
    QGroupBox* build_parameters();
    void build_lower_panel();
    void RS_Tabelle_initialisieren();
    void show_params();
    void show_header() override;
    void open_window(const QString& file);

    RsTable table_;
    RsTableModel* model_ = nullptr;

    QAction* act_export_ = nullptr;
    QAction* act_import_ = nullptr;
    QComboBox* baud_ = nullptr;
    QComboBox* data_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* stop_ = nullptr;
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

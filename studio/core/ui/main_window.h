#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <map>

#include "studio/core/korvex_state.h"
#include "studio/core/ui/studio_openers.h"
#include "studio/core/workspace_views.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

namespace kvl {

class MDIForm1;
struct PortTarget;

// Commands of other modules of the studio; a menu entry or button whose command is not wired stays disabled.
enum class StudioCommand {
    ProgramOptions,       // Optionen / Programm Optionen
    Connection,           // Extras / Verbindung
    Terminal,             // Extras / Terminal
    PrintProject,         // Projekt / Drucken
};

// The studio's workspace window: project bar, step column, five pages and the menus.
class KVL_Studio_Mainform : public QWidget {
    Q_OBJECT
public:
    KVL_Studio_Mainform(KorvexState& st, MDIForm1& frame, QWidget* parent = nullptr);
    ~KVL_Studio_Mainform() override;

    // Window load: language texts, initialisation, command-line project. False: start-up failed
    // (message shown), the program must end.
    bool load();
    QMenuBar* menu_bar() const { return menu_bar_; }

    // Wires a command of another module; its entry is enabled (menu entries needing a project only while one is open).
    void set_command(StudioCommand c, std::function<void()> action);
    // Wires the editors of the pages and of the Extras entries (IRC/RSC library, firmware update).
    void set_openers(StudioOpeners openers);
    const StudioOpeners& openers() const { return openers_; }

    // Page switch; index 0..4.
    void Project_Steps_Click(int index);
    int current_page() const { return current_page_; }

    // The project loader as the window runs it: messages, views, page 0, menus. False when refused.
    bool load_project(const QString& path);
    // System_Ansicht_aktualisieren and show the result.
    void refresh_system_view();
    // Fill the current system's pages (choosers' item data).
    void show_ports();
    void show_properties();
    void show_operation();
    void show_transfer();
    // Chooser i (0..3): select the entry whose item data is sys_index and run its page handler.
    void choose_system(int chooser, int sys_index);
    // Item data of chooser i's selected entry; 0 when none.
    int chosen_system(int chooser) const;

    // Shows or hides the workspace of an open project (Form_Top, Main_Steps) and the project menu entries.
    void set_project_open(bool open);

    // The window's state in the frame as the IR and RS-232 library windows set it: Qt::WindowNoState while
    // they are open (the workspace shrinks to a disabled strip while a port is handed over, else to 1 x 1),
    // Qt::WindowMaximized when the last of them closes. Every other resize keeps the workspace filled.
    void set_window_state(Qt::WindowState state);
    bool reduced() const { return reduced_; }
    void enable_project_menus(bool on);

    // --- controls (names of the design) ---
    QFrame* Form_Top = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Project_Name = nullptr;
    QFrame* Main_Steps = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QToolButton*, 5> Project_Steps{};
    QLabel* Image1 = nullptr;
    QListWidget* Projekt_Export_FileList = nullptr;
    QLabel* BRASKO_Logo = nullptr;
    std::array<QFrame*, 5> MENUE_Frame{};
    std::array<QListWidget*, 4> AKTIV_DEV_SYSTEM_List{};

    // page 0
    QListWidget* DEV_SYSTEM_List = nullptr;
    QLabel* SYS_DEV_Image = nullptr;
    QLabel* SYS_DEV_Descript1 = nullptr;
    QLabel* SYS_DEV_Descript2 = nullptr;
    QPushButton* SYSTEM_Hinzufuegen = nullptr;
    QPushButton* SYSTEM_Loeschen = nullptr;
    QLabel* SYS_CollectionCounter = nullptr;
    std::array<QFrame*, 6> SYS_Collection_Frame{}; // 1..5 used
    std::array<QLabel*, 6> SYS_Collection_Pic{};
    std::array<QLabel*, 6> SYS_Collection_Typ{};
    std::array<QLineEdit*, 6> SYS_Collection_Name{};
    std::array<QPushButton*, 6> SYS_Collection_Button{};
    std::array<QLabel*, 6> SYS_Collection_DATSatz{};
    QToolButton* UpDown1_Up = nullptr;
    QToolButton* UpDown1_Down = nullptr;

    // page 1
    QGroupBox* Port_Collection_Frame = nullptr;
    std::array<QToolButton*, 2> IN_OUT_Mode{};
    QScrollBar* FlatScrollBar1 = nullptr;
    QToolButton* Port_Collection_UpDwn_Up = nullptr;
    QToolButton* Port_Collection_UpDwn_Down = nullptr;
    QWidget* port_area_ = nullptr;
    std::array<QFrame*, 23> Port_Single_Frame{}; // 1..22
    std::array<QLabel*, 23> Port_Num_Label{};
    std::array<QLabel*, 23> Port_ID_Label{};
    std::array<QLabel*, 23> Port_Name_Label{};
    std::array<QPushButton*, 23> Port_Neu_Button{};
    std::array<QPushButton*, 23> Port_Biblio_Button{};
    std::array<QPushButton*, 23> Port_Bearbeiten_Button{};
    std::array<QPushButton*, 23> Port_Loesch_Button{};
    std::array<QPushButton*, 23> Port_IP_Button{};

    // page 2
    QFrame* Property_Collection_Frame = nullptr;
    std::array<QPushButton*, 2> PROPERTY_Neu{};
    std::array<QPushButton*, 2> PROPERTY_Bibliothek{};
    std::array<QPushButton*, 3> PROPERTY_Bearbeiten{};
    std::array<QPushButton*, 2> PROPERTY_Loeschen{};
    std::array<QPushButton*, 3> PROPERTY_StartMacro{};
    std::array<QPushButton*, 3> PROPERTY_EndeMacro{};
    std::array<QFrame*, 2> PROPERTY_Pfeil_Frame{};
    QLabel* Label24 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Image9 = nullptr;
    QLabel* Image16 = nullptr;
    QLabel* Image18 = nullptr;
    QLabel* Image19 = nullptr;
    QLabel* Image21 = nullptr;
    std::array<QLabel*, 5> Label_ohne{};
    QTimer* PROPERTY_PfeilTimer = nullptr;

    // page 3
    QFrame* Input_Collection_Frame = nullptr;
    std::array<QGroupBox*, 3> INPUT_Single_Frame{};
    QPushButton* INPUT_Sys_Inputs_config = nullptr;
    QLabel* Checked_Inputconfig = nullptr;
    QPushButton* INPUT_Sys_Funk_config = nullptr;
    QLabel* Checked_Funkconfig = nullptr;
    QPushButton* RVP_Designer_Starten = nullptr;

    // page 4
    QFrame* Transfer_Collection_Frame = nullptr;
    std::array<QPushButton*, 3> Transfer_Mode{};
    QPushButton* Config_Assistent = nullptr;
    QPushButton* Transfer_Files_Visible = nullptr;
    QListWidget* Transfer_FileList = nullptr;
    QLabel* Transfer_FileLabel = nullptr;
    QPushButton* allTransferModes_activ = nullptr;
    QString transfer_folder_;
    QString transfer_pattern_ = QStringLiteral("___.___");

    // menus
    QMenu* menu_Projekt = nullptr;
    QAction* menu_Projekt_Neu = nullptr;
    QAction* menu_Projekt_Oeffnen = nullptr;
    QAction* menu_Projekt_Speichern = nullptr;
    QAction* menu_Projekt_Schliessen = nullptr;
    std::array<QAction*, 6> mnuRecentFile{}; // 1..5
    QAction* menu_Projekt_Projekt_Export = nullptr;
    QAction* menu_Projekt_drucken = nullptr;
    QAction* ProgrammBeenden = nullptr;
    QMenu* menu_Optionen = nullptr;
    QAction* menu_Optionen_ProgOptionen = nullptr;
    QMenu* menu_Extras = nullptr;
    QAction* mnu_Extras_Verbindung = nullptr;
    QAction* mnu_Extras_Terminal = nullptr;
    QAction* mnu_Extras_RSC = nullptr;
    QAction* mnu_Extras_IRC = nullptr;
    QMenu* mnu_Extras_Firmware = nullptr;
    QAction* mnu_Extras_Firmware_Update = nullptr;
    QMenu* menu_Info = nullptr;
    QAction* menu_Info_ProgInfo = nullptr;

    // Recent-file menu from the INI.
    void RecentFiles_Menue_aufbauen();
    QString RecentFile_Auswahl;

Q_SIGNALS:
    // "Programm beenden": the program ends at once (no question, no settings written).
    void end_program_requested();

public Q_SLOTS:
    // Project commands (menu Projekt).
    void on_menu_Projekt_Neu();
    void on_menu_Projekt_Oeffnen();
    void on_menu_Projekt_Speichern();
    void on_menu_Projekt_Schliessen();
    void on_menu_Projekt_Projekt_Export();
    void on_menu_Projekt_drucken();
    void on_ProgrammBeenden();
    void on_mnuRecentFile(int i);
    // System list commands (page 0).
    void on_SYSTEM_Hinzufuegen();
    void on_SYSTEM_Loeschen();
    void on_SYS_Collection_Pic(int slot);
    void on_SYS_Collection_Button(int slot);
    void on_DEV_SYSTEM_List_selected();
    // Port (which: 0 new, 1 library, 2 edit, 3 delete, 4 address), property, operation
    // (0 inputs, 1 radio, 2 designer start) and transfer commands (0..2 modes, 3 assistant).
    void on_port_command(int port, int which);
    void on_property_command(const QString& which, int index);
    void on_operation_command(int which);
    void on_transfer_command(int which);

public:
    // Save question of new, open, close and the close request. False when the user chose to save
    // and the save failed (288 shown): the command that asked ends and the project stays open.
    bool save_question();
    // Save command; true when the file was written.
    bool save_project();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void follow_window_state(Qt::WindowStates now);
    void apply_resize_rule();
    void build_menus();
    void build_steps();
    void build_page0();
    void build_page1();
    void build_page2();
    void build_page3();
    void build_page4();
    void Sprachtexte_setzen();
    bool Programm_Initialisierung();
    void status_text(int n, const QString& german);
    void show_status(const QString& text);
    // Puts path at the top of the recent list. A path the settings file cannot hold is left out
    // and a failed write is reported, both in the status text.
    void enter_recent_file(const QString& path);
    void fill_choosers();
    void chooser_clicked(int i);
    void wire_chooser(int i);
    void show_system_view(const SystemViewModel& m);
    void show_port_page(const PortPageModel& m);
    void place_port_rows(int value);
    void refresh_transfer_list();
    void arrow_tick();
    void slot_scroll(bool up);
    void port_scroll(bool up);
    int last_port_row() const; // the row before the first hidden one
    void update_command_entries();
    // The transfer modes the chosen system allows (transfer page), shown enabled once wired.
    std::array<bool, 3> transfer_allowed_{};
    QPixmap step_picture(int index, const QString& label) const;

    KorvexState& st_;
    MDIForm1& frame_;
    QMenuBar* menu_bar_ = nullptr;
    int current_page_ = -1;
    int arrow_direction_ = 0;
    bool scroll_guard_ = false;
    int wheel_rest_ = 0;   // wheel turn below one notch
    bool reduced_ = false; // normal state: library windows are open
    bool updating_names_ = false;
    std::array<bool, 4> chooser_ran_{}; // the current mouse press changed the choice
    std::map<StudioCommand, std::function<void()>> commands_;

    // Commands of the pages (port_commands.cpp, property_commands.cpp, transfer_commands.cpp).
    void wire_page_commands();
    void update_opener_buttons();
    bool port_command_available(PortKind kind, int which, bool input_view) const;
    void open_port_library_window(const PortTarget& t, const QString& file);
    void port_new(const PortTarget& t);
    void port_edit(const PortTarget& t);
    void port_library(const PortTarget& t);
    void port_delete(const PortTarget& t);
    void port_address(int port);
    void free_library_window(bool ir);
    void input_radio_tick();
    void ftp_transfer(int sys_index);
    void start_designer();
    StudioOpeners openers_;
    QTimer* Input_Funk_checkTimer = nullptr;
};

} // namespace kvl

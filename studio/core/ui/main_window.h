#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "common/ui/text_registry.h"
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
class AnswerTicket;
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

    // Controls by their names of the design (tests); an array control takes its index.
    QFrame* Form_Top() const { return form_top_; }
    QLineEdit* Project_Name() const { return project_name_; }
    QFrame* MENUE_Frame(int i) const { return menue_frame_[size_t(i)]; }
    QListWidget* AKTIV_DEV_SYSTEM_List(int i) const { return aktiv_dev_system_list_[size_t(i)]; }
    QListWidget* DEV_SYSTEM_List() const { return dev_system_list_; }
    QLabel* SYS_DEV_Image() const { return sys_dev_image_; }
    QLabel* SYS_DEV_Descript1() const { return sys_dev_descript1_; }
    QLabel* SYS_DEV_Descript2() const { return sys_dev_descript2_; }
    QPushButton* SYSTEM_Hinzufuegen() const { return system_hinzufuegen_; }
    QPushButton* SYSTEM_Loeschen() const { return system_loeschen_; }
    QLabel* SYS_CollectionCounter() const { return sys_collectioncounter_; }
    QFrame* SYS_Collection_Frame(int i) const { return sys_collection_frame_[size_t(i)]; }
    QLabel* SYS_Collection_Pic(int i) const { return sys_collection_pic_[size_t(i)]; }
    QLabel* SYS_Collection_Typ(int i) const { return sys_collection_typ_[size_t(i)]; }
    QLineEdit* SYS_Collection_Name(int i) const { return sys_collection_name_[size_t(i)]; }
    QLabel* SYS_Collection_DATSatz(int i) const { return sys_collection_datsatz_[size_t(i)]; }
    QGroupBox* Port_Collection_Frame() const { return port_collection_frame_; }
    QScrollBar* FlatScrollBar1() const { return flatscrollbar1_; }
    QToolButton* Port_Collection_UpDwn_Up() const { return port_collection_updwn_up_; }
    QToolButton* Port_Collection_UpDwn_Down() const { return port_collection_updwn_down_; }
    QFrame* Port_Single_Frame(int i) const { return port_single_frame_[size_t(i)]; }
    QLabel* Port_ID_Label(int i) const { return port_id_label_[size_t(i)]; }
    QLabel* Port_Name_Label(int i) const { return port_name_label_[size_t(i)]; }
    QPushButton* Port_Bearbeiten_Button(int i) const { return port_bearbeiten_button_[size_t(i)]; }
    QPushButton* Port_IP_Button(int i) const { return port_ip_button_[size_t(i)]; }
    QPushButton* Port_Neu_Button(int i) const { return port_neu_button_[size_t(i)]; }
    QPushButton* Port_Biblio_Button(int i) const { return port_biblio_button_[size_t(i)]; }
    QPushButton* Port_Loesch_Button(int i) const { return port_loesch_button_[size_t(i)]; }
    QToolButton* IN_OUT_Mode(int i) const { return in_out_mode_[size_t(i)]; }
    QPushButton* PROPERTY_Neu(int i) const { return property_neu_[size_t(i)]; }
    QPushButton* PROPERTY_Bibliothek(int i) const { return property_bibliothek_[size_t(i)]; }
    QPushButton* PROPERTY_Bearbeiten(int i) const { return property_bearbeiten_[size_t(i)]; }
    QPushButton* PROPERTY_Loeschen(int i) const { return property_loeschen_[size_t(i)]; }
    QPushButton* PROPERTY_StartMacro(int i) const { return property_startmacro_[size_t(i)]; }
    QPushButton* PROPERTY_EndeMacro(int i) const { return property_endemacro_[size_t(i)]; }
    QPushButton* INPUT_Sys_Inputs_config() const { return input_sys_inputs_config_; }
    QPushButton* INPUT_Sys_Funk_config() const { return input_sys_funk_config_; }
    QLabel* Checked_Inputconfig() const { return checked_inputconfig_; }
    QLabel* Checked_Funkconfig() const { return checked_funkconfig_; }
    QPushButton* RVP_Designer_Starten() const { return rvp_designer_starten_; }
    QPushButton* Config_Assistent() const { return config_assistent_; }
    QLabel* Label_ohne(int i) const { return label_ohne_[size_t(i)]; }
    QGroupBox* INPUT_Single_Frame(int i) const { return input_single_frame_[size_t(i)]; }
    QFrame* Transfer_Collection_Frame() const { return transfer_collection_frame_; }
    QPushButton* Transfer_Mode(int i) const { return transfer_mode_[size_t(i)]; }
    QListWidget* Transfer_FileList() const { return transfer_filelist_; }
    QAction* menu_Projekt_Neu() const { return menu_projekt_neu_; }
    QAction* menu_Projekt_Oeffnen() const { return menu_projekt_oeffnen_; }
    QAction* menu_Projekt_Speichern() const { return menu_projekt_speichern_; }
    QAction* menu_Projekt_Schliessen() const { return menu_projekt_schliessen_; }
    QAction* mnuRecentFile(int i) const { return mnurecentfile_[size_t(i)]; }
    QAction* menu_Projekt_drucken() const { return menu_projekt_drucken_; }
    QAction* menu_Projekt_Projekt_Export() const { return menu_projekt_projekt_export_; }
    QAction* ProgrammBeenden() const { return programmbeenden_; }
    QAction* menu_Optionen_ProgOptionen() const { return menu_optionen_progoptionen_; }
    QAction* mnu_Extras_Terminal() const { return mnu_extras_terminal_; }
    QAction* mnu_Extras_IRC() const { return mnu_extras_irc_; }
    QAction* mnu_Extras_RSC() const { return mnu_extras_rsc_; }
    QAction* mnu_Extras_Firmware_Update() const { return mnu_extras_firmware_update_; }

    // Recent-file menu from the INI.
    void RecentFiles_Menue_aufbauen();
    QString RecentFile_Auswahl;

Q_SIGNALS:
    // "Programm beenden": the program ends (no settings written), once the save question let it.
    void end_program_requested();
    // A project was opened, made new or closed: whatever read the old one reads again.
    void project_switched();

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
    // The project as it is now counts as unchanged (loaded, saved, new or closed); whether it has
    // changed since.
    void mark_unchanged();
    bool project_changed() const;
    QByteArray project_state() const;
    // Save command; true when the file was written.
    bool save_project();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void follow_window_state(Qt::WindowStates now);
    void apply_resize_rule();
    void fit_port_rows();
    int port_row_extra() const;
    void build_menus();
    void build_steps();
    void build_page0();
    void build_page1();
    void build_port_row(int n);
    void build_page2();
    void build_property_groups(QFrame* P);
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
    // Empties the choosers of pages 1 to 4 and hides what they showed: SYS_Daten is being replaced.
    void forget_chosen_systems();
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
    // A catalogue picture in `label`, fitted into `box`: the program folder's own pictures are
    // decoded at once, any other file later through a decoder (the window never waits for one).
    // `slot` is the label's ticket: a new picture drops the one still being decoded.
    void show_catalogue_picture(QLabel* label, const QString& file, QSize box, int slot);
    std::array<std::unique_ptr<AnswerTicket>, 6> picture_tickets_; // 0 the catalogue's, 1..5 the slots'

    // Controls of the design.
    QFrame* form_top_ = nullptr;
    QLabel* label4_ = nullptr;
    QLineEdit* project_name_ = nullptr;
    QFrame* main_steps_ = nullptr;
    QLabel* label1_ = nullptr;
    std::array<QToolButton*, 5> project_steps_{};
    QLabel* image1_ = nullptr;
    QListWidget* projekt_export_filelist_ = nullptr;
    QLabel* brasko_logo_ = nullptr;
    std::array<QFrame*, 5> menue_frame_{};
    std::array<QListWidget*, 4> aktiv_dev_system_list_{}; // page 0
    QListWidget* dev_system_list_ = nullptr;
    QLabel* sys_dev_image_ = nullptr;
    QLabel* sys_dev_descript1_ = nullptr;
    QLabel* sys_dev_descript2_ = nullptr;
    QPushButton* system_hinzufuegen_ = nullptr;
    QPushButton* system_loeschen_ = nullptr;
    QLabel* sys_collectioncounter_ = nullptr;
    std::array<QFrame*, 6> sys_collection_frame_{}; // 1..5 used
    std::array<QLabel*, 6> sys_collection_pic_{};
    std::array<QLabel*, 6> sys_collection_typ_{};
    std::array<QLineEdit*, 6> sys_collection_name_{};
    std::array<QPushButton*, 6> sys_collection_button_{};
    std::array<QLabel*, 6> sys_collection_datsatz_{};
    QToolButton* updown1_up_ = nullptr;
    QToolButton* updown1_down_ = nullptr; // page 1
    QGroupBox* port_collection_frame_ = nullptr;
    std::array<QToolButton*, 2> in_out_mode_{};
    QScrollBar* flatscrollbar1_ = nullptr;
    QToolButton* port_collection_updwn_up_ = nullptr;
    QToolButton* port_collection_updwn_down_ = nullptr;
    QWidget* port_area_ = nullptr;
    std::array<QFrame*, 23> port_single_frame_{}; // 1..22
    std::array<QLabel*, 23> port_num_label_{};
    std::array<QLabel*, 23> port_id_label_{};
    std::array<QLabel*, 23> port_name_label_{};
    std::array<QPushButton*, 23> port_neu_button_{};
    std::array<QPushButton*, 23> port_biblio_button_{};
    std::array<QPushButton*, 23> port_bearbeiten_button_{};
    std::array<QPushButton*, 23> port_loesch_button_{};
    std::array<QPushButton*, 23> port_ip_button_{}; // page 2
    QFrame* property_collection_frame_ = nullptr;
    std::array<QPushButton*, 2> property_neu_{};
    std::array<QPushButton*, 2> property_bibliothek_{};
    std::array<QPushButton*, 3> property_bearbeiten_{};
    std::array<QPushButton*, 2> property_loeschen_{};
    std::array<QPushButton*, 3> property_startmacro_{};
    std::array<QPushButton*, 3> property_endemacro_{};
    std::array<QFrame*, 2> property_pfeil_frame_{};
    QLabel* label24_ = nullptr;
    QLabel* label27_ = nullptr;
    QLabel* image9_ = nullptr;
    QLabel* image16_ = nullptr;
    QLabel* image18_ = nullptr;
    QLabel* image19_ = nullptr;
    QLabel* image21_ = nullptr;
    std::array<QLabel*, 5> label_ohne_{};
    QTimer* property_pfeiltimer_ = nullptr; // page 3
    QFrame* input_collection_frame_ = nullptr;
    std::array<QGroupBox*, 3> input_single_frame_{};
    QPushButton* input_sys_inputs_config_ = nullptr;
    QLabel* checked_inputconfig_ = nullptr;
    QPushButton* input_sys_funk_config_ = nullptr;
    QLabel* checked_funkconfig_ = nullptr;
    QPushButton* rvp_designer_starten_ = nullptr; // page 4
    QFrame* transfer_collection_frame_ = nullptr;
    std::array<QPushButton*, 3> transfer_mode_{};
    QPushButton* config_assistent_ = nullptr;
    QPushButton* transfer_files_visible_ = nullptr;
    QListWidget* transfer_filelist_ = nullptr;
    QLabel* transfer_filelabel_ = nullptr;
    QPushButton* alltransfermodes_activ_ = nullptr;
    QString transfer_folder_;
    QString transfer_pattern_ = QStringLiteral("___.___"); // menus
    QMenu* menu_projekt_ = nullptr;
    QAction* menu_projekt_neu_ = nullptr;
    QAction* menu_projekt_oeffnen_ = nullptr;
    QAction* menu_projekt_speichern_ = nullptr;
    QAction* menu_projekt_schliessen_ = nullptr;
    std::array<QAction*, 6> mnurecentfile_{}; // 1..5
    QAction* menu_projekt_projekt_export_ = nullptr;
    QAction* menu_projekt_drucken_ = nullptr;
    QAction* programmbeenden_ = nullptr;
    QMenu* menu_optionen_ = nullptr;
    QAction* menu_optionen_progoptionen_ = nullptr;
    QMenu* menu_extras_ = nullptr;
    QAction* mnu_extras_verbindung_ = nullptr;
    QAction* mnu_extras_terminal_ = nullptr;
    QAction* mnu_extras_rsc_ = nullptr;
    QAction* mnu_extras_irc_ = nullptr;
    QMenu* mnu_extras_firmware_ = nullptr;
    QAction* mnu_extras_firmware_update_ = nullptr;
    QMenu* menu_info_ = nullptr;
    QAction* menu_info_proginfo_ = nullptr;

    KorvexState& st_;
    // The project's data as last loaded or saved (its file's bytes and its folder's files): the
    // question before closing asks only when the data differ from it.
    QByteArray saved_state_;
    MDIForm1& frame_;
    TextRegistry texts_;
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
    QTimer* input_funk_checktimer_ = nullptr;
};

} // namespace kvl

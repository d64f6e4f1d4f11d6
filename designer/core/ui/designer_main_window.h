#pragma once
#include <QMainWindow>
#include <QMessageBox>
#include <QToolBar>
#include <QPointer>
#include <array>
#include <functional>
#include <map>

#include "common/ui/program_info.h"
#include "common/ui/text_registry.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/panel_project.h"
#include "designer/core/transfer_presets.h"
#include "designer/core/ui/project_overview.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QTimer;

class QHBoxLayout;

namespace kvl {

class Design_Toolbox;
class InstanceRegistry;
class KeyStateLabels;
class PagePictures;
class PageWindowCommands;

// About box of the designer.
class Design_Impressum : public ProgramInfoDialog {
    Q_OBJECT
public:
    Design_Impressum(const PandrelState& st, const QIcon& icon, QWidget* parent = nullptr);
};

namespace pandrel {

// The designer's main window (the studio's frame carries the same name in its own namespace):
// menus, tool bars, project bar, child windows, status bar, start-up and end.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(PandrelState& st, QWidget* parent = nullptr);
    ~MDIForm1() override;

    struct LoadOptions {
        QString app_path;            // program folder; empty = folder of the executable
        QStringList arguments;       // command line without the program name
        bool single_instance = true; // Task_Check
    };
    // Start-up in its order. False: the program ends (second instance, unusable settings file).
    bool load(const LoadOptions& options);
    // Shows the window in the state the settings give (maximised, minimised or the saved placement).
    void show_restored();

    // Commands of later parts: their entries stay disabled until wired.
    void set_command(DesignerCommand c, std::function<void()> action);
    void set_page_windows(PageWindowCommands* pages) { pages_ = pages; }
    void set_transfer_window(FtpTransferWindow* w) { ftp_window_ = w; }
    void set_upload_window(FtpUploadWindow* w) { upload_window_ = w; }

    // --- commands (menus, tool bars, command line) ---
    void Projekt_Neu();
    // Opens Projektdatei_Vorgabe when set, else asks for the file.
    void Projekt_Oeffnen();
    void Projekt_Speichern();
    void Projekt_Schliessen();
    void StudioReferenz_laden(const QString& path);
    void StudioReferenz_waehlen();
    void RecentFiles_Menue_laden();
    void open_recent(int i);
    void KVL_Studio_starten();
    void toggle_tree();
    void show_help(const QString& topic);
    void transfer(DesignerCommand which);
    void html_export();
    // Runs a command as its menu entry or button does (nothing when it is disabled).
    void run(DesignerCommand c);
    bool enabled(DesignerCommand c) const;
    // The context the enabling rules see now.
    CommandContext command_context() const;

    // One tick of Program_Timer.
    void Program_Timer_tick();
    void MDI_Sprache_setzen() { texts_.apply(); }

    // --- parts other windows use ---
    QMdiArea* mdi_area() const { return mdi_; }
    QLabel* Design_Progr_InfoLabel() const { return info_label_; }
    QLabel* MousePosLabel() const { return mouse_pos_; }
    QLabel* PAGE_Form_ZaehlerLabel() const { return page_count_; }
    QLabel* RS232_Verbindung_LED() const { return led_serial_; }
    QLabel* TCPIP_Verbindung_LED() const { return led_tcp_; }
    QLabel* Verbindung_Daten() const { return link_text_; }
    QLabel* PROJEKT_StudioRef() const { return studio_ref_; }
    QLabel* LNG_Label() const { return lng_; }
    QWidget* MDI_TopButtonSammel() const { return top_buttons_; }
    QWidget* MDIForm_Top() const { return top_holder_; }
    KeyStateLabels* key_states() const { return key_states_; }
    Design_Toolbox* toolbox() const { return toolbox_; }
    Design_Project_Overview* tree() const { return tree_; }
    QMenu* menu_Projekt() const { return menu_projekt_; }
    QAction* action(DesignerCommand c) const;
    QAction* mnuRecentFile(int i) const { return recent_[size_t(i)]; }
    QAction* tree_menu_item() const { return tree_item_; }
    QMenu* MDImenuProjExplorer() const { return menu_tree_; }
    QMenu* MDImenuContext_Page() const { return menu_page_; }
    QMenu* MDImenuContext_ButtLev() const { return menu_elements_; }
    QMenu* MDImenuContext_ButtLev_Verriegel() const { return menu_lock_; }
    QMenu* transfer_menu() const { return transfer_menu_; }
    QMenu* help_menu() const { return help_dropdown_; }
    // The active child window when it is a page editor window.
    QMdiSubWindow* active_page_window() const;
    // Sets the status line at once.
    void status(const QString& text);
    // The pictures of a page just opened that were left out: one status line naming them, the
    // whole list in its tool tip.
    void pictures_left_out(const QString& page_name, const QStringList& left_out);
    // Says the pictures left out of a page once all of them have arrived (nothing when the
    // main window is gone by then).
    void report_pictures_left_out(PagePictures& pictures, const QString& page_name);
    // Projektdatei_Vorgabe: a project file to open without a dialog.
    QString Projektdatei_Vorgabe;
    // The next project properties put the start page list first in the tab order (a simulation
    // refused for want of a start page).
    bool Start_Page_zuerst = false;

Q_SIGNALS:
    // A reference studio project was loaded (the virtual server link takes "FILE=" from it).
    void studio_reference_loaded(const QString& path);
    void closing();
    // The program ends: before anything is written or unloaded (a running simulation ends first).
    void ending();
    // The blinking colour of the simulation frame (every tick while a simulation runs).
    void simulation_blink(const QColor& colour);
    // The toolbox of a running simulation is to be shown (every tick while a simulation runs).
    void simulation_toolbox_wanted();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build_menus();
    void build_top_bar();
    void build_file_tools(QHBoxLayout* row);
    void build_top_buttons(QHBoxLayout* row);
    void build_project_tools(QHBoxLayout* sammel);
    void build_status_bar();
    void build_context_menus();
    // An entry of a command; its language text takes the prefix and suffix of the design text.
    QAction* make_action(QMenu* menu, DesignerCommand c, const QString& german, int text_no,
                         const QString& prefix = {}, const QString& suffix = {});
    void place_status_fields();
    void update_enabling();
    void set_caption(const QString& name);
    void unload_project_windows();
    void make_tree();
    void rebuild_tree();
    void tree_context_menu(const QString& page_key, const QPoint& pos);
    void tree_page_requested(const QString& page_key, const QString& element_key);
    void page_context_command(DesignerCommand c);
    void element_command(DesignerCommand c);
    void message(const QString& text, QMessageBox::Icon icon, const QString& title = {});
    QRectF geometry_twips() const;
    int window_state() const;

    PandrelState& st_;
    TextRegistry texts_;
    std::map<DesignerCommand, std::function<void()>> commands_;
    std::map<DesignerCommand, QAction*> actions_;       // the menu entry of each command
    QList<std::pair<DesignerCommand, QAction*>> bound_; // every entry and button of a command
    PageWindowCommands* pages_ = nullptr;
    FtpTransferWindow* ftp_window_ = nullptr;
    FtpUploadWindow* upload_window_ = nullptr;
    InstanceRegistry* registry_ = nullptr;
    KeyStateLabels* key_states_ = nullptr;
    Design_Toolbox* toolbox_ = nullptr;
    QPointer<Design_Project_Overview> tree_;
    QTimer* timer_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    bool blink_on_ = false;
    qint16 Toolbox_Dock_Stand = 0;
    QString tree_menu_page_; // page key of the open tree context menu

    QMenu* menu_projekt_ = nullptr;
    QMenu* menu_window_ = nullptr;
    std::array<QAction*, 6> recent_{}; // 1..5
    QAction* recent_separator_ = nullptr;
    QAction* tree_item_ = nullptr;
    QMenu* menu_tree_ = nullptr;
    QMenu* menu_page_ = nullptr;
    QMenu* menu_elements_ = nullptr;
    QMenu* menu_lock_ = nullptr;
    QMenu* transfer_menu_ = nullptr;
    QMenu* help_dropdown_ = nullptr;

    QWidget* top_bar_ = nullptr;
    QToolBar* top_holder_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QWidget* top_buttons_ = nullptr;
    QToolBar* toolbar2_ = nullptr;
    QLabel* studio_ref_ = nullptr;
    QLabel* mouse_pos_ = nullptr;
    QToolButton* ref_select_ = nullptr;
    QToolButton* studio_start_ = nullptr;
    QToolButton* transfer_button_ = nullptr;
    QLabel* logo_ = nullptr;

    QWidget* bottom_ = nullptr;
    QLabel* info_label_ = nullptr;
    QLabel* page_count_ = nullptr;
    QLabel* led_serial_ = nullptr;
    QLabel* com_label_ = nullptr;
    QLabel* led_tcp_ = nullptr;
    QLabel* ip_label_ = nullptr;
    QLabel* link_text_ = nullptr;
    QLabel* ins_ = nullptr;
    QLabel* num_ = nullptr;
    QLabel* caps_ = nullptr;
    QLabel* lng_ = nullptr;
    QLabel* foot_frame_ = nullptr;
};

} // namespace pandrel
} // namespace kvl

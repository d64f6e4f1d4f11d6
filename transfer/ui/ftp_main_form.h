#pragma once
#include "common/ui/text_registry.h"
#include "transfer/ftp_local_browser.h"
#include "transfer/ftp_pane_model.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/ui/ftp_pane_host.h"

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace kvl {

class FtpCommands;
class FtpPaneGrid;
class FTP_PathFilename;

// FTP_MainForm: the FTP window. The caller sets the public members (FtpWindowMembers),
// shows it modally, reads FTP_SmartNewRefDataTime() once the showing has ended
// (the window hides itself) and deletes it. The local pane is a browser over the
// local disk with a small file manager; the server pane shows the server's folder
// through the FTP commands, which reach the window through FtpPaneHost.
class FTP_MainForm : public QDialog, public FtpPaneHost, public FtpWindowMembers {
    Q_OBJECT
public:
    // The entries of the local pane's menu (mnu_Popup_links) in their order; the
    // server menu (mnu_Popup_rechts) has the first seven.
    enum class MenuEntry { Refresh,
                           PathUP,
                           NewDir,
                           DelDir,
                           RenameDir,
                           Rename,
                           DelFiles,
                           Copy,
                           Paste,
                           showDrives,
                           showPaths,
                           setSmartMarker };

    // `drives`: the local drive list (tests give their own); empty = the mounted volumes.
    explicit FTP_MainForm(QWidget* parent = nullptr, const QList<FtpDrive>& drives = {});
    ~FTP_MainForm() override;

    // The load steps; the first showing runs them when nobody did before.
    void FTP_Load();
    bool loaded() const { return loaded_; }
    // Out: the new smart reference of the uploads of this showing ("" when none).
    QString FTP_SmartNewRefDataTime() const;
    void Sprachtexte_setzen();
    // Standalone use: "Trennen und Beenden" ends the program through this (default: the application quits).
    std::function<void()> end_program;

    // --- what the controls start (the tests drive them the same way) ---
    void click_pane(int pane, int row, bool ctrl = false, bool shift = false);
    void double_click_pane(int pane, int row);
    void header_click(int pane, int column);
    // The menu's enabling, captions and context names, as a right-click sets them
    // before the menu opens; restore_menu_captions() as after it closed.
    FtpMenuState prepare_menu(int pane);
    void restore_menu_captions();
    void FTP_Timer_Tick();
    void Image1_Click();
    // A drag start and a split change of splitter n (1 outer, 2 inner).
    void splitter_drag_start(int n);
    void splitter_split_changed(int n);

    // Local pane and its operations.
    void LWPathFileBox_fuellen();
    void local_refill_request();
    void Refresh_List1();
    void local_copy();
    void local_paste();
    void local_delete_marked();
    void local_new_folder();
    void local_remove_folder();
    void local_rename_folder();
    void local_rename_file();
    void local_up();
    void toggle_drive_rows();
    void toggle_folder_rows();
    void choose_local_folder();

    // --- controls and state for tests ---
    FtpCommands& commands() const { return *commands_; }
    FtpLocalBrowser& local_browser() { return browser_; }
    FtpPaneModel& pane(int n) { return n == 1 ? local_ : server_; }
    FtpPaneGrid* LWPathFileBox(int n) const { return n == 1 ? grid1_ : grid2_; }
    QLineEdit* rhost() const { return rhost_; }
    QLineEdit* Port() const { return port_; }
    QLineEdit* txtUname() const { return uname_; }
    QLineEdit* txtPass() const { return pass_; }
    QPushButton* cmdConnect() const { return connect_; }
    QPushButton* cmdDisconnect() const { return disconnect_; }
    QPushButton* FTP_Progr_beenden() const { return end_; }
    QColor LED_online() const { return led_colour_; }
    QPlainTextEdit* txtCommand() const { return log_; }
    QComboBox* ComboBox(int n) const { return n == 1 ? local_path_ : server_path_; }
    QPushButton* STOR_Button() const { return stor_; }
    QPushButton* RETR_Button() const { return retr_; }
    QCheckBox* KVL_Opt_check() const { return kvl_check_; }
    QPushButton* Smart_Marker() const { return smart_; }
    QPushButton* F1Selallon() const { return sel_all_; }
    QPushButton* F1Selalloff() const { return sel_none_; }
    QToolButton* PicBox1() const { return picbox_; }
    QSplitter* SplitPanel(int n) const { return n == 1 ? outer_ : inner_; }
    QWidget* Frame1() const { return frame1_; }
    QWidget* FTP_Func_Frame() const { return func_frame_; }
    QLabel* DriveTop_Label(int n) const { return n == 1 ? title1_ : title2_; }
    QLabel* File_Dir_Count_Label() const { return count_label_; }
    QProgressBar* pbBar() const { return bar_; }
    QLabel* pbBarLabel() const { return bar_label_; }
    QCheckBox* View_Drives() const { return view_drives_; }
    QCheckBox* View_Paths() const { return view_paths_; }
    QAction* local_action(MenuEntry e) const;
    QAction* server_action(MenuEntry e) const;
    QMenu* local_menu() const { return menu_local_; }
    QMenu* server_menu() const { return menu_server_; }
    FTP_PathFilename* name_dialog() const { return name_dialog_; }
    // Split positions in percent (outer: the local pane's share; inner: the middle column's).
    int outer_split() const;
    int inner_split() const;
    void set_inner_split(int percent);
    const QStringList& LWPathFileBox_CopyList() const { return copy_list_; }
    QString FTP_ContextName() const { return context_name_; }
    QString FTP_ContextFolder() const { return context_folder_; }
    bool FTP_ShiftDown() const { return shift_down_; }
    bool FTP_CtrlDown() const { return ctrl_down_; }
    int FTP_StartDriveIndex() const { return start_drive_; }
    bool FTP_Loading() const { return loading_; }
    double transfer_end_delay() const;

    // --- FtpPaneHost ---
    QWidget* prompt_parent() override { return this; }
    void set_caption(const QString& caption) override;
    void set_outer_split(int percent) override;
    void set_transfer_buttons_enabled(bool enabled) override;
    void show_progress(qint64 value, qint64 maximum, const QString& label) override;
    void show_log(const QString& text) override;
    bool kvl_option() const override;
    void set_smart_marker_enabled(bool enabled) override;
    QString ask_name(const QString& preview) override;
    void show_server_listing(FtpListing listing) override;
    void empty_server_pane() override;
    QList<FtpMarkedRow> server_marked_rows() const override;
    void unmark_server_row(int row) override;
    void clear_server_marks() override;
    QString context_name() const override { return context_name_; }
    QString context_folder() const override { return context_folder_; }
    void set_server_folder(const QString& path) override;
    void clear_server_history() override;
    QString local_folder() const override;
    Result<QString> local_target_folder() const override;
    QList<FtpMarkedRow> local_marked_rows() const override;
    void unmark_local_row(int row) override;
    void refill_local_pane() override;
    QStringList local_date_cells() const override;
    void unmark_local_pane() override;
    void mark_local_row(int row) override;
    void scroll_local_to(int row) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The folder every local pane command acts in (local_target_folder); nullopt after the
    // message that says why a linked folder below the chosen one is refused.
    // The folder a local command acts in, or nothing after a message that names the command
    // refused and why.
    std::optional<QString> local_command_folder(const QString& command);
    void build();
    void build_connection(QVBoxLayout* main);
    void build_path_header(QVBoxLayout* main);
    void build_panes(QVBoxLayout* main);
    void build_footer(QVBoxLayout* main);
    void build_menus();
    void layout_window();
    void layout_panes();
    void fit_pane(int pane);
    void apply_outer_split();
    void close_steps();
    void end_clicked();
    void finish_end();
    // `chosen`: the user picked the folder in the folder picker (not went down into it).
    void set_local_folder(const QString& folder, bool chosen);
    void change_drive(int n);
    bool key_preview(QObject* watched, QKeyEvent* e);
    void pane_mouse(int pane, QEvent* e);
    QList<FtpMarkedRow> marked_rows_of(const FtpPaneModel& m) const;
    void set_led(const QColor& c);
    void show_server_side(bool shown);
    void set_menu_entry_texts();

    FtpCommands* commands_ = nullptr;
    FtpLocalBrowser browser_;
    FtpPaneModel local_;
    FtpPaneModel server_;
    TextRegistry texts_;

    QLineEdit* rhost_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* uname_ = nullptr;
    QLineEdit* pass_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QPushButton* end_ = nullptr;
    QLabel* led_ = nullptr;
    QColor led_colour_;
    QPlainTextEdit* log_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* title1_ = nullptr;
    QLabel* title2_ = nullptr;
    QToolButton* picbox_ = nullptr;
    QComboBox* local_path_ = nullptr;
    QWidget* func_frame_ = nullptr;
    QComboBox* server_path_ = nullptr;
    QPushButton* rem_up_ = nullptr;
    QLabel* count_label_ = nullptr;
    QSplitter* outer_ = nullptr;
    QWidget* inner_holder_ = nullptr;
    QSplitter* inner_ = nullptr;
    QWidget* frame1_ = nullptr;
    QToolButton* image1_ = nullptr;
    QPushButton* stor_ = nullptr;
    QPushButton* retr_ = nullptr;
    QCheckBox* kvl_check_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* bar_label_ = nullptr;
    FtpPaneGrid* grid1_ = nullptr;
    FtpPaneGrid* grid2_ = nullptr;
    QPushButton* sel_all_ = nullptr;
    QPushButton* smart_ = nullptr;
    QPushButton* sel_none_ = nullptr;
    QWidget* view_frame_ = nullptr;
    QCheckBox* view_drives_ = nullptr;
    QCheckBox* view_paths_ = nullptr;
    QMenu* menu_local_ = nullptr;
    QMenu* menu_server_ = nullptr;
    QList<QAction*> local_actions_;
    QList<QAction*> server_actions_;
    FTP_PathFilename* name_dialog_ = nullptr;
    QTimer* timer_ = nullptr;

    bool loaded_ = false;
    bool loading_ = false;
    bool closed_ = false;
    bool ending_ = false;
    bool wheel_hooked_ = false;
    bool shift_down_ = false;
    bool ctrl_down_ = false;
    bool led_blink_red_ = true;
    int outer_percent_ = 48;
    int last_split_inner_ = 0;
    int last_split_outer_ = 0;
    int inner_split_start_ = 0;
    int sort_column_ = 0;
    int start_drive_ = -1;
    QString context_name_, context_folder_;
    QStringList copy_list_;
    QString program_folder_;
    QString studio_ini_;
};

// Shows the FTP window modally with the members and returns the new smart
// reference ("" when no upload counted a file). The studio and the designer open it so.
QString run_ftp_window(const FtpWindowMembers& members, QWidget* parent = nullptr);

} // namespace kvl

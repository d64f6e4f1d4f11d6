#pragma once
#include "virtual_server/server_program.h"
#include "virtual_server/ui/filter_window.h"
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QSystemTrayIcon;
class QToolButton;

namespace kvl {

class Lamp;

// KVL_Server_form: the small borderless window of the virtual server with its status lamp,
// info / error / DDE panels, the protocol area and the tray icon.
class ServerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ServerWindow(ServerProgram& program, QWidget* parent = nullptr);
    ~ServerWindow() override;

    // Shows the window (or sends it to the tray when the program got a project to load).
    void start();
    // The end: sockets closed, tray icon removed, filter window unloaded; then the application quits.
    void end_program();

    // Buttons and panels, also for tests.
    void show_info_panel();
    void show_error_panel();
    void show_dde_panel();
    void open_protocol_area(); // Image2
    void set_normal_height();  // Win_Prognorm
    void minimize_to_tray();   // Win_Progmin
    void toggle_topmost();     // Topmost_Func
    void add_marker();
    void search();
    void clear_protocol();
    bool topmost() const { return topmost_state_ == 1; }
    // Width of the widest protocol line so far (pixels); the list scrolls sideways up to it.
    int widest_protocol_line() const { return widest_line_; }
    bool tray_available() const;

    FilterWindow* filter_window() const { return filter_; }
    QListView* protocol_view() const { return protocol_view_; }
    QListWidget* project_list() const { return project_list_; }
    QLabel* server_label() const { return server_label_; }
    QLabel* error_label() const { return error_label_; }
    QLabel* error_label_text() const { return error_text_; }
    QLineEdit* dde_textbox() const { return dde_box_; }
    QLineEdit* search_box() const { return search_box_; }
    QCheckBox* record_check() const { return record_check_; }
    QGroupBox* protocol_frame() const { return frame_; }
    QToolButton* device_filter_button() const { return device_filter_; }
    QToolButton* open_file_button() const { return open_file_; }
    Lamp* online_lamp() const { return led_online_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QToolButton* make_button(const QString& tooltip, const QIcon& icon);
    void build_tool_buttons();
    void build_status_area();
    void build_protocol_area();
    void connect_buttons();
    void connect_program();
    void place_window_buttons();
    void layout_frame();
    int project_list_height() const;
    void on_tick(const ServerTickResult& r);
    void refill_project_list();
    void on_window_command(ServerProgram::WindowCommand c);
    void open_project_file();
    void restore_from_tray();
    void widen_protocol_rows(const QString& text);

    ServerProgram& program_;
    QPointer<FilterWindow> filter_;
    QSystemTrayIcon* tray_ = nullptr;

    QToolButton* image1_ = nullptr; // info
    QToolButton* image3_ = nullptr; // error
    QToolButton* image5_ = nullptr; // DDE
    QToolButton* image2_ = nullptr; // protocol
    QToolButton* open_file_ = nullptr;
    QToolButton* device_filter_ = nullptr;
    QToolButton* topmost_ = nullptr;
    QToolButton* progmin_ = nullptr;
    QToolButton* prognorm_ = nullptr;
    QToolButton* progend_ = nullptr;
    QLabel* sizer_ = nullptr; // Image6
    QWidget* vert_sizer_ = nullptr;
    Lamp* led_online_ = nullptr;
    Lamp* blink_ = nullptr;
    QLabel* server_label_ = nullptr;
    QLabel* error_label_ = nullptr;
    QLabel* error_text_ = nullptr;
    QLineEdit* dde_box_ = nullptr;

    QGroupBox* frame_ = nullptr; // M_Frame(0)
    QListWidget* project_list_ = nullptr;
    QLabel* no_project_ = nullptr;
    QCheckBox* record_check_ = nullptr;
    Lamp* led_protocol_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* marker_ = nullptr;
    QToolButton* search_button_ = nullptr;
    QLineEdit* search_box_ = nullptr;
    QListView* protocol_view_ = nullptr;

    int topmost_state_ = 0; // Topmost_Zustand
    int widest_line_ = 0;
    bool ending_ = false;
    enum class Drag { None,
                      Move,
                      Width,
                      Height } drag_ = Drag::None;
    QPoint drag_origin_;
    QRect drag_geometry_;
};

} // namespace kvl

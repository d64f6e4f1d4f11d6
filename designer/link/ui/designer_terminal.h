#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "common/answer_later.h"
#include "common/ui/text_registry.h"
#include "designer/link/watch_table.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QTimer;
class QToolButton;

namespace kvl {

class DesignerLink;
class TerminalEcho;

namespace pandrel {

// The designer's "Kavelo Terminal-Programm": a terminal that sends typed commands and quick
// queries and shows what the link receives, and a watch table of system variables polled
// one row every 200 ms with "GETVAR" and overwritten with "SETVAR". Everything goes out as the
// link's direct command. Its close box only hides it.
class KVL_Studio_Terminal : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTag = "Kavelo Terminal-Programm";
    static constexpr int kWatchTickMs = 200;
    static constexpr int kTextLimit = 6000;
    static constexpr int kTextKeep = 4000;
    // Received text is shown at most this often (a piece after a quiet spell at once).
    static constexpr int kEchoRefreshMs = 50;
    static constexpr int kWatchLinesPerTick = 256; // answers taken per tick at most
    static constexpr qsizetype kWatchReceiveCap = 64 * 1024;

    // terminal_on_top 1: always on top, 587 x 370 pixels; else 8800 x 5500 twips.
    KVL_Studio_Terminal(DesignerLink& link, qint16 terminal_on_top, QWidget* parent = nullptr);
    ~KVL_Studio_Terminal() override;

    // The start folder of the variables-file dialog (the reference studio project's folder).
    QString Terminal_Watchdog_DataPath;
    // Watch answers waiting for the watch tick.
    const QByteArray& Terminal_Watchdog_ReceiveSTR() const { return receive_str_; }

    // --- what the link feeds ---
    void append_received(const QByteArray& chunk);
    void line_received(const QByteArray& line);
    // Switches the watch off (start/stop button off, timer stopped).
    void stop_watch();

    // --- tabs ---
    void show_tab(int i); // 0 Terminal, 1 Variablen-Überwachung, 2 Watchdog
    bool table_visible() const;

    // --- watch table ---
    QList<WatchRow> rows() const;
    void set_rows(const QList<WatchRow>& rows);
    // Add_Watchdog(0) / (1).
    void add_row_a();
    void add_row_b();
    void delete_selected_row();
    // The cell editor on the value cell of `row` (0-based), its Enter with `value`.
    void edit_value(int row, const QString& value);
    int watch_row_pointer() const { return row_pointer_; }
    bool watch_running() const;
    void set_watch_running(bool on);
    void watch_tick();
    void VARI_Datei_laden(const QString& file);
    void WatchDogTabelle_laden(const QString& file);
    void WatchdogTabelle_speichern(const QString& file);
    // Tabelle_nachoben / Tabelle_nachunten.
    void table_up();
    void table_down();

    // --- controls ---
    QPlainTextEdit* Terminal_Text() const { return text_; }
    QComboBox* EingabeKommando() const { return command_; }
    QPushButton* Sys_Command(int i) const { return sys_[i]; }
    QTableWidget* Tabelle() const { return table_; }
    QLineEdit* SystemNo() const { return system_no_; }
    QLineEdit* VariableNo() const { return variable_no_; }
    QListWidget* SystemListe() const { return systems_; }
    QListWidget* VariableListe() const { return variables_; }
    QLineEdit* cell_editor() const { return cell_editor_; }
    QLabel* LED_Blink(int i) const { return blink_[i]; }
    QToolButton* Watchdog_start_stop() const { return start_stop_; }
    QToolButton* SCAN_System() const { return scan_; }
    QToolButton* Load_Watchdog() const { return load_; }
    QToolButton* Save_Watchdog() const { return save_; }
    QToolButton* Image1() const { return vari_; }
    QTabBar* tabs() const { return tabs_; }
    QString last_file() const { return last_file_; }

    static QByteArray button_command(int i);
    void Sprachtexte_setzen() { texts_.apply(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build_terminal_page(QWidget* page);
    void build_watch_page(QWidget* page);
    void build_watch_panel(QWidget* page);
    void connect_number_fields();
    void connect_watch_controls();
    void Watchdog_Tabelle_formatieren();
    void send(const QByteArray& text);
    void send_command();
    bool pane_key(QKeyEvent* k);
    void add_row(const QString& system_name, const QString& system_no, const QString& variable_name,
                 const QString& variable_no);
    int data_rows() const;
    void renumber();
    void Zellen_Editor_platzieren();
    void commit_cell_editor();
    void set_blink(bool shown);
    void message(const QString& text);

    DesignerLink& link_;
    TextRegistry texts_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QFrame* command_area_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    TerminalEcho* echo_ = nullptr;
    QComboBox* command_ = nullptr;
    QPushButton* sys_[9] = {};
    QFrame* watch_panel_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* system_no_ = nullptr;
    QLineEdit* variable_no_ = nullptr;
    QListWidget* systems_ = nullptr;
    QHash<qint32, QListWidgetItem*> system_items_; // the entries of systems_ by system number
    QListWidget* variables_ = nullptr;
    QLineEdit* cell_editor_ = nullptr;
    QToolButton* start_stop_ = nullptr;
    QToolButton* scan_ = nullptr;
    QToolButton* load_ = nullptr;
    QToolButton* save_ = nullptr;
    QToolButton* vari_ = nullptr;
    QToolButton* add_[2] = {};
    QToolButton* del_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLabel* blink_[2] = {};
    QTimer* watch_timer_ = nullptr;
    QByteArray receive_str_;
    QString typed_;
    QString last_file_;
    int row_pointer_ = 0;
    int right_click_length_ = -1;
    std::unique_ptr<AnswerTicket> clipboard_line_; // the clipboard's text on its way, sent once it arrived
    bool blink_on_ = false;
    bool trimming_ = false;
    bool clamping_ = false;
    qint16 on_top_ = 0;
};

} // namespace pandrel
} // namespace kvl

#pragma once
// What the IR and RS library windows share: the header boxes, the status labels, the
// grid's look, the lower panel's buttons, their placement in the frame, and the file
// commands with their messages and the close question.
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/ui/editor_support.h"
#include "common/ui/file_commands.h"
#include "common/ui/text_registry.h"
#include "studio/code_libraries/library_table.h"
#include "studio/code_libraries/library_table_model.h"
#include "studio/code_libraries/ui/library_host.h"

class QAction;
class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace kvl {

// The lower panel's pictures: a glyph, or two sheets (copy) / a clipboard (paste).
QIcon library_glyph_icon(const QString& glyph);
QIcon library_sheet_icon(bool clipboard);
// A picture button of the lower panel with its tooltip (language text n).
QToolButton* library_tool_button(QWidget* panel, const QIcon& icon, const QString& tip, int text_no, TextRegistry& texts);

// The header boxes of a library window: maker, the third box (IR "Fernbedienung :",
// RS "Protokoll :"), model, category, info text, with the red stars of the mandatory
// boxes and the "Pflichteintragungen" legend. Enter moves on through the boxes.
class LibraryHeaderFrame : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        QString third_caption; // "Fernbedienung :" / "Protokoll :"
        int third_text_no = 0; // 474 / 354
        bool third_after_model = false;
    };
    LibraryHeaderFrame(const Layout& layout, TextRegistry& texts, QWidget* parent);

    QLineEdit* maker() const { return maker_; }
    QLineEdit* third() const { return third_; }
    QLineEdit* model() const { return model_; }
    QLineEdit* category() const { return category_; }
    QPlainTextEdit* info() const { return info_; }
    QLabel* maker_star() const { return star_maker_; } // Label1
    QLabel* model_star() const { return star_model_; } // Label4
    QLabel* save_star() const { return star_save_; }   // Label5
    QLabel* legend() const { return legend_; }         // Label6

    // The boxes as the table keeps them (the info text's lines joined by CR LF).
    PortHeaderTexts texts() const;
    // Shows texts without reporting a change.
    void show_texts(const PortHeaderTexts& t);
    // The stars of maker and model while their trimmed text is empty.
    void update_stars();
    // Star and legend shown while the table cannot be saved.
    void show_save_state(bool can_save);

Q_SIGNALS:
    // A box changed by the user (or by a program other than show_texts).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* maker_ = nullptr;
    QLineEdit* third_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* category_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QLabel* star_maker_ = nullptr;
    QLabel* star_model_ = nullptr;
    QLabel* star_save_ = nullptr;
    QLabel* legend_ = nullptr;
    bool filling_ = false;
};

// Sel / Max / Act / Limit as sunken value labels in a row.
struct LibraryStatusLabels {
    QLabel* sel = nullptr;
    QLabel* max = nullptr;
    QLabel* act = nullptr;
    QLabel* limit = nullptr;
};
QHBoxLayout* library_status_row(QWidget* parent, LibraryStatusLabels& labels);
// One blink of the limit label: black and bold, then grey and normal.
void blink_limit_label(QLabel* label, bool& bold);

// The grid of a library window: 9.75-point font, heading 520 and rows 270 twips high,
// whole rows selected one at a time, no editing, the popup on the right button.
void configure_library_grid(QTableView* grid);
// Column 0 460 twips; columns 1..4 shares of the grid's width (3000, 1645, 1980, 2850
// of 9475, less 210 twips each).
void set_library_column_widths(QTableView* grid, double grid_twips);

// The keys of a library grid: Ctrl+X, Ctrl+C, Ctrl+V, Del (with any modifier) and
// Enter (dropped in any case). True when the key was taken.
struct LibraryGridKeys {
    std::function<void()> cut, copy, paste, remove, enter;
};
bool library_grid_key(QKeyEvent* k, const LibraryGridKeys& keys);
// Buttons of the panel take the focus when the mouse comes over them (for an event filter).
void focus_panel_button(QObject* watched, QEvent* e, const QWidget* panel);

// Shows a new library window in the host's MDI area (or alone without one), the
// k-th of its kind: top 100 + 350 k, left 100 + 200 k twips, the given size in twips.
void show_library_window(LibraryHost& host, QWidget* window, int k, int width_twips, int height_twips);
// "Es können max. 5 IRC-Fenster geladen und geöffnet werden !!": text 386, (with `blank`, a
// blank,) the limit in number formatting, a blank and `tail`.
QString library_window_limit_text(int limit, const QString& tail, bool blank = false);

// The rows of a file that were not loaded (the table or port limit).
void show_rows_not_loaded(QWidget* parent, const QString& path, int dropped, int last_row);
// A write that failed, with its reason.
void show_write_failure(QWidget* parent, const QString& path, const QString& reason);

// The texts in which the file commands of the IR and the RS window differ.
struct LibraryFileTexts {
    QString extension;            // ".irc" / ".rsc"
    int name_limit = 0;           // the highest automatic number
    QString save_format_question; // 542 / 380
    QString changed_title;        // 543 / 385
    FileCommandTexts files;       // titles of "in Datei" (550 / 393, 551 / 394) and of the save dialog
};

// "in Datei"'s automatic name: the next free "<maker> <model> Ver_n" of the kind up to its
// limit, and the message when every number is taken.
std::optional<QString> library_auto_name(const QString& folder, const PortHeaderTexts& head, const LibraryFileTexts& t);
QString library_no_free_name(const PortHeaderTexts& head, const LibraryFileTexts& t);

// What an IR or RS window is to the frame: its tag, the frame's counter label and
// status text, and the host's flag and reaction for saves into the project.
struct LibraryWindowKind {
    const char* tag;       // "IR_Main" / "RS_Main"
    int info_text_no = 0;  // 539 / 379
    const char* info_text; // "Zum Kavelo Studio-Portal zurück, ..."
    std::function<void(const QString&)> LibraryHost::*counter;
    std::function<void(bool)> LibraryHost::*last_closed;
    bool LibraryHost::*saved_into_project;
};

// The part every library window shares: the header boxes, the status labels, the grid
// with its selection, keys and popup, the save state and its blinking, the save
// commands, the activation and the close with its question. The window of a kind
// builds its menus and lower panel and sets the controls named below.
class LibraryWindow : public QWidget {
    Q_OBJECT
public:
    ~LibraryWindow() override;

    qint16 dev() const { return dev_; }
    qint16 port() const { return port_; }
    LibraryHost& host() const { return host_; }

    // The selected row (Tabelle_SelectRow; 0 while none) and selecting one.
    int selected_row() const { return selected_; }
    void select_row(int r);

    // --- commands of every library window ---
    bool save_in_file();    // "in Datei"
    bool save_in_project(); // "in Projekt"
    bool save_as();         // "Speichern unter ..."; false when cancelled or failed
    void close_window();    // "Aktives Fenster schliessen", "Schliessen"
    virtual void send_selected() = 0;
    virtual void edit_selected() = 0;
    virtual void copy_selected() = 0;
    virtual void cut_selected() = 0;
    virtual void paste_selected() = 0;
    virtual void delete_selected() = 0;
    virtual void move_up() = 0;   // "ab Tabellenzeile nach oben"
    virtual void move_down() = 0; // "ab Tabellenzeile nach unten"

    // Activation: the frame's counter and status text, project entries and send button.
    void activated();
    // IR_Main_Sprachtexte_setzen / RS_Main_Sprachtexte_setzen: the window's numbered texts.
    void Sprachtexte_setzen();
    // The logo of the print-out (Image3).
    const QImage& logo() const { return logo_; }

    // --- controls (tests) ---
    QLineEdit* Text_Hersteller() const;
    QLineEdit* Text_Fernbedienung() const;
    QLineEdit* Text_Modell() const;
    QLineEdit* Text_Kategorie() const;
    QPlainTextEdit* Text_Infotext() const;
    QLabel* maker_star() const;  // Label1
    QLabel* model_star() const;  // Label4
    QLabel* save_star() const;   // Label5
    QLabel* save_legend() const; // Label6
    QLabel* Tabelle_SelectRow() const { return sel_; }
    QLabel* Tabelle_MaxRow() const { return max_; }
    QLabel* Datensatzcounter() const { return act_; }
    QLabel* Tabelle_Limited() const { return limit_; }
    QTableView* Tabelle() const { return grid_; }
    QPushButton* Speichern() const { return save_; }
    QToolButton* Tabelle_UP() const { return up_; }
    QToolButton* Tabelle_DOWN() const { return down_; }
    QToolButton* Tabellenzeile_kopieren() const { return copy_; }
    QToolButton* Tabellenzeile_einsetzen() const { return paste_; }
    QToolButton* Tabellenzeile_loeschen() const { return delete_; }
    QToolButton* Tabellenzeile_bearbeiten() const { return edit_; }
    QAction* action_send() const { return act_send_; }
    QPushButton* Schliessen() const { return close_; }
    QMenuBar* menu_bar() const { return menubar_; }
    QMenu* menue_Main_Datei() const { return file_menu_; }
    QMenu* menue_Main_Datei2() const { return save_popup_; }
    QMenu* mnu_Bearbeiten() const { return table_menu_; }
    QAction* action_save_menu() const { return act_save_menu_; }
    QAction* action_in_file() const { return act_in_file_; }
    QAction* action_in_project() const { return act_in_project_; }
    QAction* action_save_as() const { return act_save_as_; }
    QAction* action_in_file2() const { return act_in_file2_; }
    QAction* action_in_project2() const { return act_in_project2_; }
    QAction* action_save_as2() const { return act_save_as2_; }
    QAction* action_new() const { return act_new_; }
    QAction* action_open() const { return act_open_; }
    QAction* action_print() const { return act_print_; }
    QAction* action_close() const { return act_close_; }

protected:
    LibraryWindow(LibraryHost& host, qint16 dev, qint16 port, const LibraryWindowKind& kind, QWidget* parent);

    // The file commands over the table (made on first use).
    FileCommands& files();

    virtual LibraryTable& library_table() = 0;
    // The library folder of the kind (Prog_Pfad.IRC / RSC).
    virtual QString library_folder() const = 0;
    virtual LibraryFileTexts file_texts() const = 0;
    // Writes the table (the failure reported); true when written.
    virtual bool write_file(const QString& path) = 0;
    // A row became the selected one.
    virtual void row_selected(int r);
    // The table's header texts in the boxes and its caption in the title.
    virtual void show_header();

    // After a file read (its value: the rows left out): the bad-file message with the reason
    // (false), or the table shown with row 1 selected and unchanged, and the rows that were
    // left out reported.
    bool after_load(const Result<int>& dropped, const QString& path, const QByteArray& tag, int last_row);
    // After a write: the failure reported (false), or the caption shown.
    bool after_write(const Result<int>& res, const QString& path);

    // Building: the menu bar with the file menu, the header boxes, the status row and
    // the grid over `model` (its selection, double click, popup and keys), the save
    // entries of the file menu and of the save button's popup, the popup's row
    // commands, the lower panel's row buttons, and the blink timer.
    void build_file_menu(const QString& caption, int text_no);
    void build_header(const LibraryHeaderFrame::Layout& layout);
    void build_status_and_grid(QVBoxLayout* v, LibraryTableModel* model, QHBoxLayout* status = nullptr);
    void add_save_entries(QMenu* file_menu);
    // The popup: Eigenschaften, cut, copy, paste, delete, the shifts, then the send entry.
    void build_table_menu(const QString& send_caption, int send_text_no);
    void add_row_buttons(QHBoxLayout* panel);
    // The send button of the lower panel.
    void add_send_button(QHBoxLayout* panel, const QString& caption, int text_no);
    // A button of the lower panel (language text n) that takes the focus under the mouse.
    QPushButton* add_panel_button(QHBoxLayout* panel, const QString& caption, int text_no);
    // The lower panel's save and close buttons (the save button pops up the save menu).
    void add_save_and_close_buttons(QHBoxLayout* panel);
    void start_blinking(int ms, const std::function<void()>& tick);
    // The shared part of a table redisplay: rows shown anew, row r selected, counted.
    void redisplay(int r);
    // Saving possible: the save entries and button enabled, the mandatory legend hidden.
    void update_save_state();
    // After a row shift: 397 when refused, the table shown with `target` selected when moved.
    void after_move(LibraryTable::Move m, int target);

    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    LibraryHost& host_;
    qint16 dev_ = 0;
    qint16 port_ = 0;
    LibraryWindowKind kind_;
    TextRegistry texts_;
    int selected_ = 0;
    bool limit_bold_ = false;
    LibraryTableModel* model_base_ = nullptr;
    QImage logo_;

    LibraryHeaderFrame* header_ = nullptr;
    QLabel* sel_ = nullptr;
    QLabel* max_ = nullptr;
    QLabel* act_ = nullptr;
    QLabel* limit_ = nullptr;
    QTableView* grid_ = nullptr;
    QWidget* lower_panel_ = nullptr;
    QPushButton* send_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* paste_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* edit_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* blink_ = nullptr;
    QMenuBar* menubar_ = nullptr;
    QMenu* file_menu_ = nullptr;
    QMenu* save_menu_ = nullptr;
    QMenu* save_popup_ = nullptr;
    QMenu* table_menu_ = nullptr;
    QAction* act_save_menu_ = nullptr;
    QAction* act_in_file_ = nullptr;
    QAction* act_in_project_ = nullptr;
    QAction* act_save_as_ = nullptr;
    QAction* act_in_file2_ = nullptr;
    QAction* act_in_project2_ = nullptr;
    QAction* act_save_as2_ = nullptr;
    QAction* act_new_ = nullptr;
    QAction* act_open_ = nullptr;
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

private:
    // A menu entry running `slot` (language text n).
    QAction* add_entry(QMenu* m, const QString& caption, int n, void (LibraryWindow::*slot)());
    FileCommandHooks file_hooks();
    CloseQuestion close_question();
    FileCommands* files_ = nullptr; // child of the window
    QMdiSubWindow* sub_window() const;
    int window_count() const;
};

// Closing the studio's frame: every library window of `area` asks its own question
// first; when one stays open, the frame stays open too.
void ask_library_windows_before_closing(QWidget* frame, QMdiArea* area);
// Closes every library window of the area; false when one stays open.
bool close_library_windows(QMdiArea* area);

// The limit test before a new window of a kind: false after the limit message; `k` is
// the number of windows of the kind open now (their placement step).
bool library_window_allowed(LibraryHost& host, const char* tag, int limit, const QString& limit_text, int* k);

} // namespace kvl

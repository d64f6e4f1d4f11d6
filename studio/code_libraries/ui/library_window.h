#pragma once
// What the IR and RS library windows share: the header boxes, the status labels, the
// grid's look, the lower panel's buttons, their placement in the frame, and the file
// commands with their messages and the close question.
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>

#include "studio/code_libraries/library_table.h"

class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace kvl {

struct LibraryHost;
class TextRegistry;

// Hourglass for the length of a scope.
struct BusyCursor {
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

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
// "Es können max. 5 IRC-Fenster geladen und geöffnet werden !!": text 386, the limit in
// number formatting, a blank and `tail`.
QString library_window_limit_text(int limit, const QString& tail);

// The rows of a file that were not loaded (the table or port limit).
void show_rows_not_loaded(QWidget* parent, const QString& path, int dropped, int last_row);
// A write that failed, with its reason.
void show_write_failure(QWidget* parent, const QString& path, const QString& reason);

// The texts in which the file commands of the IR and the RS window differ.
struct LibraryFileTexts {
    QString extension;            // ".irc" / ".rsc"
    int name_limit = 0;           // the highest automatic number
    QString auto_title;           // 550 "IRC-Bibliothek speichern" / 393 "RSC-Bibliothek speichern"
    QString overwrite_title;      // 551 "IR-Code Daten speichern" / 394 "RS-Code Daten speichern"
    QString save_as_title;        // save dialog
    QString save_as_filter;       // save dialog
    QString save_as_suffix;       // "IRC" / "RSC"
    QString changed_title;        // 543 / 385
    QString save_format_question; // 542 / 380
};

// The file commands of a library window over its table; `write` saves the table under a
// path (and reports a failure itself), true when the file was written.
class LibraryFileCommands {
public:
    using Writer = std::function<bool(const QString& path)>;
    LibraryFileCommands(QWidget* window, const LibraryTable& table, const LibraryFileTexts& texts, Writer write);

    // "in Datei": a missing folder is reported, then "Speichern unter ..."; a library
    // file is overwritten after the question, anything else gets the automatic name.
    bool save_in_file(QString folder);
    // "Speichern unter ..."; false when cancelled or failed.
    bool save_as(const QString& folder);
    // The question before closing (port: the window's port for the port-file question);
    // true when the window may close. A save that is cancelled or fails keeps it open.
    bool close_questions(int port, const QString& folder);

private:
    bool save_auto_name(const QString& folder);

    QWidget* window_;
    const LibraryTable& table_;
    LibraryFileTexts texts_;
    Writer write_;
};

} // namespace kvl

#pragma once
#include "common/atomic_file.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kvl {

// Title of the studio's message boxes that have none of their own.
extern const QString kStudioTitle;

// Input-check message: exclamation icon, title 343 "Eingabefehler", then the focus to `focus`.
void show_input_error(QWidget* parent, int text_no, const QString& german, QWidget* focus);

// A file that could not be written: "Datei: "<path>"", "konnte nicht gespeichert werden !" and
// the reason on a line of its own; error icon, the studio's title.
void report_write_failure(QWidget* parent, const QString& path, const QString& reason);
template <class T>
void report_write_failure(QWidget* parent, const QString& path, const Result<T>& result)
{
    report_write_failure(parent, path, result.ok() ? QString() : result.error());
}

// Keeps a multi-line box within `max` characters as the file counts them (a line break two):
// typed and pasted text is cut where it reaches the limit. Text put in while suspended (a file
// being read) is left as it is.
class TextLimit : public QObject {
public:
    TextLimit(QPlainTextEdit* edit, int max);
    void set_suspended(bool on) { suspended_ = on; }
    int max() const { return max_; }

private:
    void changed(int position, int removed, int added);
    QPlainTextEdit* edit_;
    int max_;
    bool suspended_ = false;
    bool cutting_ = false;
};

// Calls `changed` for every edit of the box's text by the user, whatever made it: a key (a
// character, Backspace, Delete, Ctrl+K, Ctrl+Backspace, Shift+Delete, ...), paste, cut or delete
// from the context menu, drag and drop, undo, redo, an input method. Moving, selecting, copying
// and keys that change nothing call nothing; nor does text the program sets (setText).
void watch_edits(QLineEdit* box, std::function<void()> changed);
// The same for a multi-line box, decided by its characters: every change of them calls
// `changed`, a change of format or text still being composed by an input method does not. Text
// the program puts in counts too: the editor clears its mark after a load.
void watch_edits(QPlainTextEdit* box, std::function<void()> changed);

// Return or the Enter of the number pad; for events: a key press of one of them.
bool is_enter(int key);
bool is_enter(const QEvent* e);

// The keys of a table editor's command line and of the grid below it. In the line: Enter and F5
// take it over, the `line_keys` run their command, Down goes to the grid and Up to `above`. In
// the grid: the row keys, the loaded row followed by the focus in `above`, Shift+Up back to the
// line. True when the key was taken.
struct CommandLineKeys {
    QWidget* line = nullptr;
    QWidget* grid = nullptr;
    QWidget* above = nullptr;
    std::function<void()> take_over, load_row, remove, up, down;
    std::vector<std::pair<int, std::function<void()>>> line_keys;
};
bool command_line_key(const QObject* watched, const QKeyEvent* key, const CommandLineKeys& keys);
// What has the focus: 1 the line, 2 the grid, 0 anything else.
int command_line_area(const QObject* watched, const CommandLineKeys& keys);

// Enter in a box `from` moves the focus to its `to`; true when taken.
struct EnterStep {
    const QObject* from;
    QWidget* to;
};
bool enter_step(const QObject* watched, const QKeyEvent* key, std::initializer_list<EnterStep> steps);

// A push button that never becomes the dialog's default.
QPushButton* plain_button(const QString& caption, QWidget* parent);

// The hourglass (or another pointer) over the whole program while it lives. A pointer held
// across slots lives in a std::optional (emplace, reset) or, where starts nest, a vector; a
// moved-from holder gives nothing back. Pointers stack: the last one made shows.
class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyCursor();
    BusyCursor(BusyCursor&& other) noexcept;
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    BusyCursor& operator=(BusyCursor&&) = delete;

private:
    bool held_ = true;
};

} // namespace kvl

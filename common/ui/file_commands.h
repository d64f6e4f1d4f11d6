#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kvl {

class TextRegistry;

// The texts in which the file commands of one editor differ from another's. A text is
// language text `no` with its built-in German fallback.
struct FileCommandTexts {
    struct Text {
        int no = 0;
        QString german;
    };
    Text discard;               // "Bereits eingegebene Daten löschen ?" before new and open
    Text discard_title;         // no 0: the studio's title
    bool discard_beeps = false; // a beep before the discard question
    bool discard_default_no = true; // No is the discard question's default button
    bool open_asks_discard = true; // "Öffnen" of a changed table asks the discard question first
    Text close_question;        // "Halt !!  Sollen diese Daten ... gespeichert werden ?"
    Text close_title;
    Text library_title;         // title of the "in Datei" messages
    Text overwrite_title;       // no 0: the library title
    QString open_title, open_filter;
    QString save_as_title, save_as_filter, save_as_suffix;
    QString no_file;            // the caption of a table without a file
    QString no_project_file;    // "in Projekt" without a file to write: this message ("" none)
    QString line_break = QStringLiteral("\n");
    bool project_checks = true; // "in Projekt" runs the data check first
    bool closes_once_saved = false; // closing: the window closes once the save dialog saved
};

// What the close question asks, when the editor has its own.
struct CloseQuestion {
    enum Kind { None,   // closes without a question
                SaveAs, // Yes: "Speichern unter ..."
                SaveTo, // Yes: written to `target`; closes once written
                Leave   // Yes: closes without saving; No: stays open
    } kind = None;
    QString text, title;
    QString target;
};

// Where "in Datei" writes.
enum class LibraryRoute { NewName,   // the next automatic name in the library folder
                          Overwrite, // the caption's file, after a question
                          Nothing };

// What the file commands ask of the editor that owns them.
struct FileCommandHooks {
    std::function<bool()> changed;
    std::function<bool()> check;                    // the data check (messages shown); true: may save
    std::function<bool(const QString& path)> load;  // reads a file (failure reported)
    std::function<bool(const QString& path)> write; // writes the table (failure reported)
    std::function<void()> clear;                    // "Neu" answered Yes: an empty, unchanged table
    std::function<void()> after_new;                // after "Neu" whatever the answer (the focus)
    std::function<QString()> caption;               // optional: else the window's title
    std::function<void(const QString&)> set_caption; // optional: the table's caption after "Neu"
    std::function<QString()> library_folder;
    std::function<QString()> project_file; // the fixed file of "in Projekt"
    std::function<LibraryRoute()> library_route;
    // The next automatic name in the library folder (trimmed, ending in a separator), and the
    // message when there is none.
    std::function<std::optional<QString>(const QString& folder)> library_file;
    std::function<QString(const QString& folder)> no_free_name;
    std::function<std::pair<QString, QString>()> save_as_start; // folder and name of the save dialog
    std::function<void()> before_close;                 // optional: runs before the close question
    std::function<CloseQuestion()> close_question;      // optional: else the texts' question when changed
    std::function<void()> bring_forward;                // optional: else raised and activated
};

// The entries of a "Datei" menu over the file commands and the pop-up of a "Speichern" button.
struct FileMenu {
    QMenu* menu = nullptr;
    QMenu* save_menu = nullptr;
    QMenu* popup = nullptr;
    QAction* new_file = nullptr;
    QAction* open = nullptr;
    QAction* project = nullptr;
    QAction* library = nullptr;
    QAction* save_as = nullptr;
    QAction* print = nullptr;
    QAction* close = nullptr;
};
struct FileMenuLayout {
    bool library_first = false; // "in Datei" before "in Projekt" in the menu
    QString close_caption;
    int close_text_no = 14;
    std::function<void()> print;
};

// Opens the save pop-up centred under the mouse.
void pop_up_save_menu(QMenu* popup);

// The file commands of a table editor, owned by its window: "Neu", "Öffnen", "in Projekt",
// "in Datei", "Speichern unter ...", the hand-over file read on activation and the question
// before closing. Given a hand-over member, the commands watch the window: its activation
// reads the file it names, and a close waits for the close question (the window's own
// closeEvent runs only when it may close).
class FileCommands : public QObject {
public:
    FileCommands(QWidget* window, FileCommandTexts texts, FileCommandHooks hooks, QString* handover = nullptr);

    QString caption() const;
    void new_file();
    void open_file();
    // The saves; true when the table was written.
    bool save_in_project();
    bool save_in_library();
    bool save_as();
    // Reads `file` when it names one and empties it.
    void take_handover(QString& file);
    // The question before closing; false when the window stays open.
    bool may_close();
    // The menu "Datei" in `bar` and the pop-up of the save button.
    FileMenu build_menu(QMenuBar* bar, TextRegistry& texts, const FileMenuLayout& layout);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool ask_discard();
    QString text_of(const FileCommandTexts::Text& t, const FileCommandTexts::Text& fallback) const;

    QWidget* window_;
    QString* handover_ = nullptr;
    FileCommandTexts texts_;
    FileCommandHooks hooks_;
};

} // namespace kvl

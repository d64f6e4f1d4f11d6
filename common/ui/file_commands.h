#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace kvl {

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
    Text close_question;        // "Halt !!  Sollen diese Daten ... gespeichert werden ?"
    Text close_title;
    Text library_title; // title of the "in Datei" messages
    QString open_title, open_filter;
    QString save_as_title, save_as_filter, save_as_suffix;
    QString no_file;            // the caption of a table without a file
    bool project_checks = true; // "in Projekt" runs the data check first
};

// What the file commands ask of the editor that owns them.
struct FileCommandHooks {
    std::function<bool()> changed;
    std::function<bool()> check;                    // the data check (messages shown); true: may save
    std::function<bool(const QString& path)> load;  // reads a file (failure reported)
    std::function<bool(const QString& path)> write; // writes the table (failure reported)
    std::function<void()> clear;                    // "Neu" answered Yes: an empty, unchanged table
    std::function<void()> after_new;                // after "Neu" whatever the answer (the focus)
    std::function<QString()> library_folder;
    std::function<QString()> project_file;   // the fixed file of "in Projekt"
    std::function<bool()> library_overwrite; // the caption is a library file: ask, then overwrite
    // The next automatic name in the library folder (trimmed, ending in a separator), and the
    // message when there is none.
    std::function<std::optional<QString>(const QString& folder)> library_file;
    std::function<QString(const QString& folder)> no_free_name;
    std::function<std::pair<QString, QString>()> save_as_start; // folder and name of the save dialog
};

// The file commands of a table editor, owned by its window: "Neu", "Öffnen", "in Projekt",
// "in Datei", "Speichern unter ...", the hand-over file read on activation and the question
// before closing. The window's title is the table's caption. Given a hand-over member, the
// commands watch the window: its activation reads the file it names, and a close waits for
// the close question (the window's own closeEvent runs only when it may close).
class FileCommands : public QObject {
public:
    FileCommands(QWidget* window, FileCommandTexts texts, FileCommandHooks hooks, QString* handover = nullptr);

    QString caption() const;
    void new_file();
    void open_file();
    void save_in_project();
    void save_in_library();
    void save_as();
    // Reads `file` when it names one and empties it.
    void take_handover(QString& file);
    // The question before closing; false when the window stays open (the save dialog was offered).
    bool may_close();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool ask_discard();

    QWidget* window_;
    QString* handover_ = nullptr;
    FileCommandTexts texts_;
    FileCommandHooks hooks_;
};

} // namespace kvl

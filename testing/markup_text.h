#pragma once
// Received folders whose path reads as markup, and what the programs' windows show of such text.
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include "common/ui/prompt.h"

class QLabel;
class QWidget;

namespace kvl::test {

// Nested folders in `dir` whose path reads `<img src='<dir>/green.png'>` (a folder name holds no
// '/'), and that green picture beside them: a text naming anything in the folder, rendered, shows
// the picture and opens its file.
struct MarkupFolder {
    QString folder;  // <dir>/<img src='<dir>/green.png'>
    QString picture; // <dir>/green.png, 24 x 24 pixels of pure green
};
MarkupFolder make_markup_folder(const QString& dir);

// The opens of one file by any process from its construction on (inotify).
class OpenWatch {
public:
    explicit OpenWatch(const QString& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool ok() const { return fd_ >= 0; }
    // How often the file was opened since the watch began.
    int opens();

private:
    int fd_ = -1;
    int opens_ = 0;
};

// Whether the label shows its text as the characters it holds (not rendered as markup).
bool shows_characters(const QLabel* label);
// Whether the picture holds a pixel of the green picture's pure green.
bool holds_green(const QImage& picture);
// The tool tip `w` shows when the pointer rests on it at `at` (its middle when not given); null
// when none shows.
QLabel* shown_tool_tip(QWidget* w, QPoint at = QPoint(-1, -1));

// Shows each message and question in the program's own message box and, once the box is on the
// screen, keeps its text, how it is shown and its picture, then answers it as Escape does. Any
// other prompt fails the test and is cancelled.
class ShowingResponder : public PromptResponder {
public:
    struct Shown {
        PromptRequest request;
        QString text;              // the box's text as its label holds it
        bool as_characters = false; // shown as the characters it holds
        QImage picture;            // the box as it was drawn
    };
    PromptAnswer respond(QWidget* parent, const PromptRequest& request) override;
    const QList<Shown>& shown() const { return shown_; }

private:
    QList<Shown> shown_;
};

} // namespace kvl::test

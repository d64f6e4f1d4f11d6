#pragma once
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace kvl {

enum class PromptKind { Message,
                        Question,
                        OpenFile,
                        SaveFile,
                        Folder,
                        Colour,
                        Font };

// Reports a prompt that a test did not expect. The test main() routes it to the
// running test as a failure; the default only writes a warning.
void set_prompt_failure_handler(std::function<void(const QString&)> handler);
void report_prompt_failure(const QString& what);

// The language of the dialogs the prompt service shows. German (the studio and the designer, see
// GermanQtTexts): standard buttons and file-dialog labels that Qt's own translation does not cover are
// named in German here. Otherwise (the default, the English virtual server) Qt's texts stay as they are.
void set_german_dialogs(bool german);
bool german_dialogs();

// One request to the user, as the prompt service hands it to a responder.
struct PromptRequest {
    PromptKind kind = PromptKind::Message;
    QString text; // message / question text
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton; // questions: preselected (NoButton: Qt's)
    QString directory; // file and folder dialogs: start folder
    QString filter;    // file dialogs
    QString default_suffix;
    QString file_name; // save dialog: the name offered in the start folder
    QColor colour;     // colour dialog: the initial colour
    QFont font;        // font dialog: the initial font
};

struct PromptAnswer {
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    QString path;  // chosen file or folder; empty = cancelled
    QColor colour; // chosen colour; invalid = cancelled
    QFont font;    // chosen font (button Ok), else cancelled
};

// Answers prompts. The default responder shows real dialogs.
class PromptResponder {
public:
    virtual ~PromptResponder() = default;
    virtual PromptAnswer respond(QWidget* parent, const PromptRequest& request) = 0;
};

// Shows QMessageBox / QFileDialog.
class DialogResponder : public PromptResponder {
public:
    PromptAnswer respond(QWidget* parent, const PromptRequest& request) override;
};

// Fails the running test on any prompt (installed by the test main()).
class FailingResponder : public PromptResponder {
public:
    PromptAnswer respond(QWidget* parent, const PromptRequest& request) override;
};

// Scripted answers for tests: each expect_* takes the next prompt in order.
// A prompt that does not match, or comes when none is expected, fails the test
// and is answered with Cancel/No/empty so nothing blocks.
class ScriptedResponder : public PromptResponder {
public:
    // `contains` must occur in the prompt's text (or title for file dialogs); empty = any.
    ScriptedResponder& expect_message(const QString& contains = {});
    ScriptedResponder& expect_question(const QString& contains, QMessageBox::StandardButton answer);
    ScriptedResponder& expect_file(const QString& contains, const QString& path); // open or save
    ScriptedResponder& expect_folder(const QString& contains, const QString& path);
    // Colour and font dialogs (`contains` matches the title); an invalid colour or no font cancels.
    ScriptedResponder& expect_colour(const QColor& answer, const QString& contains = {});
    ScriptedResponder& expect_font(const std::optional<QFont>& answer, const QString& contains = {});
    PromptAnswer respond(QWidget* parent, const PromptRequest& request) override;
    // Prompts shown so far (for assertions) and whether every expectation was used.
    const QList<PromptRequest>& seen() const { return seen_; }
    // The window each prompt of seen() was shown over (null when it is gone).
    const QList<QPointer<QWidget>>& seen_parents() const { return seen_parents_; }
    bool all_used() const { return next_ == expected_.size(); }
    // The expectations not met yet, for failure messages ("" when all were used).
    QString unused() const;

private:
    struct Expected {
        PromptKind kind;
        QString contains;
        PromptAnswer answer;
    };
    QList<Expected> expected_;
    qsizetype next_ = 0;
    QList<PromptRequest> seen_;
    QList<QPointer<QWidget>> seen_parents_;
};

// The one way every window asks the user something.
class PromptService {
public:
    static void install_responder(std::shared_ptr<PromptResponder> r);
    static std::shared_ptr<PromptResponder> responder();

    // Message box with an OK button.
    static void message(QWidget* parent, const QString& text, const QString& title,
                        QMessageBox::Icon icon = QMessageBox::Information);
    // Question; returns the button chosen.
    static QMessageBox::StandardButton ask(QWidget* parent, const QString& text, const QString& title,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::Icon icon = QMessageBox::Question,
                                           QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static bool ask_yes_no(QWidget* parent, const QString& text, const QString& title);
    // File and folder dialogs; "" when cancelled.
    static QString open_file(QWidget* parent, const QString& title, const QString& directory, const QString& filter);
    static QString save_file(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                             const QString& default_suffix = {}, const QString& file_name = {});
    static QString choose_folder(QWidget* parent, const QString& title, const QString& directory);
    // Colour and font dialogs opened on the initial value; nullopt when cancelled.
    static std::optional<QColor> choose_colour(QWidget* parent, const QColor& initial, const QString& title = {});
    static std::optional<QFont> choose_font(QWidget* parent, const QFont& initial, const QString& title = {});
};

// A file filter in either form, "Text|*.a;*.b|..." or Qt's "Text (*.a *.b);;...",
// as a Qt filter; each pattern also matches its upper- and lower-case spelling.
QString qt_file_filter(const QString& filter);

// Installs a responder for the lifetime of the guard (tests). A scripted
// responder whose expectations were not all used reports that on destruction.
class ScopedResponder {
public:
    explicit ScopedResponder(std::shared_ptr<PromptResponder> r);
    ~ScopedResponder();
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;

private:
    std::shared_ptr<PromptResponder> previous_;
    std::shared_ptr<PromptResponder> installed_;
};

} // namespace kvl

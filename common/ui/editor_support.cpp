/*
 * Helpers for the editors' windows: error messages, a length limit for text boxes, change notices,
 * a busy pointer and keyboard movement between controls. TextLimit and TextEdits hang on a
 * document's signals and belong to their text box, so they end with it. The key functions get the
 * watched object and the key from an event filter's point of view and return true when they have
 * handled the key. They keep no state; the widgets and actions come from the caller with each
 * call.
 */
#include "common/ui/editor_support.h"

#include "common/ui/input_filters.h"

#include "common/language.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <utility>

namespace kvl {

const QString kStudioTitle = QStringLiteral("Kavelo Studio");

void show_input_error(QWidget* parent, int text_no, const QString& german, QWidget* focus)
{
    PromptService::message(parent, text(text_no, german), text(343, QStringLiteral("Eingabefehler")),
                           QMessageBox::Warning);
    // A null focus leaves the keyboard focus where it is.
    if (focus)
        focus->setFocus();
}

void report_write_failure(QWidget* parent, const QString& path, const QString& reason)
{
    const QString message = text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + path + QStringLiteral("\"\n") +
                            QStringLiteral("konnte nicht gespeichert werden !");
    PromptService::message(parent, with_reason(message, reason), kStudioTitle, QMessageBox::Critical);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Length of the box's text as a file holds it: every line break (LF, CR or CR LF) two characters.
int crlf_length(const QString& editor_text)
{
    QString t = editor_text;
    // CR LF has to be reduced first, or its two characters would count as two breaks. "a", CR LF,
    // "b" becomes three characters with one break, so the length is 4.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return int(t.size() + t.count(QLatin1Char('\n')));
}

} // namespace

TextLimit::TextLimit(QPlainTextEdit* edit, int max)
    : QObject(edit), edit_(edit), max_(max)
{
    // The range is noted while the document changes and cut once the change is complete.
    auto pending = std::make_shared<std::pair<int, int>>(-1, -1);
    // This signal comes while the document is still being changed, when it must not be edited, so
    // the range is just stored. Removals and the limiter's own cuts store nothing.
    connect(edit->document(), &QTextDocument::contentsChange, this, [this, pending](int pos, int removed, int added) {
        Q_UNUSED(removed);
        if (!suspended_ && !cutting_ && added > 0)
            *pending = {pos, pos + added};
    });
    connect(edit->document(), &QTextDocument::contentsChanged, this, [this, pending] {
        // The range is taken and cleared before changed() runs, because the cut made there emits
        // this signal again and would otherwise find the old range.
        const auto range = *pending;
        *pending = {-1, -1};
        if (range.first >= 0)
            changed(range.first, 0, range.second - range.first);
    });
}

// Cuts from the end of the inserted text until the whole fits, and leaves the text around it
// alone. With a limit of 10 and 8 characters present, inserting "XYZ" is one too many and only Z
// goes. A line break counts two, so cutting one can leave the text one below the limit.
void TextLimit::changed(int position, int, int added)
{
    const QString text = edit_->toPlainText();
    int over = crlf_length(text) - max_;
    if (over <= 0)
        return;
    // The count Qt reports can reach past the end of the plain text, so it is clamped to keep at()
    // in range.
    const int end = qMin(position + added, int(text.size()));
    int from = qMin(position, end);
    int cut = end;
    while (cut > from && over > 0) {
        --cut;
        over -= text.at(cut) == QLatin1Char('\n') ? 2 : 1;
    }
    // Nothing of the inserted range is left to cut, so a text that was already too long stays as
    // it is.
    if (cut == end)
        return;
    cutting_ = true;
    QTextCursor c(edit_->document());
    c.setPosition(cut);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    cutting_ = false;
    beep();
}

namespace {

// The characters of a text box as last seen: a change of format or an input method's text
// still being composed leaves them as they are.
class TextEdits : public QObject {
public:
    TextEdits(QPlainTextEdit* box, std::function<void()> changed)
        : QObject(box), document_(box->document()), seen_(document_->toPlainText()), changed_(std::move(changed))
    {
        connect(document_, &QTextDocument::contentsChanged, this, [this] {
            QString now = document_->toPlainText();
            if (now == seen_)
                return;
            // Stored before the callback, so that a callback which changes the text itself is
            // compared with the new state.
            seen_ = std::move(now);
            changed_();
        });
    }

private:
    QTextDocument* document_;
    QString seen_;
    std::function<void()> changed_;
};

} // namespace

void watch_edits(QLineEdit* box, std::function<void()> changed)
{
    // textEdited comes only from the user's input, not from setText(). The overload for
    // QPlainTextEdit also reports text set by the program if it differs.
    QObject::connect(box, &QLineEdit::textEdited, box, [changed = std::move(changed)] { changed(); });
}

void watch_edits(QPlainTextEdit* box, std::function<void()> changed)
{
    // The box is the parent and deletes the object.
    new TextEdits(box, std::move(changed));
}

bool is_enter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool is_enter(const QEvent* e)
{
    // The type is checked before the cast; a release of the key doesn't count.
    return e && e->type() == QEvent::KeyPress && is_enter(static_cast<const QKeyEvent*>(e)->key());
}

QPushButton* plain_button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

BusyCursor::BusyCursor(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(shape);
}

BusyCursor::~BusyCursor()
{
    // A moved-from object no longer holds the cursor. Override cursors form a stack, and a second
    // restore would take away someone else's.
    if (held_)
        QGuiApplication::restoreOverrideCursor();
}

BusyCursor::BusyCursor(BusyCursor&& other) noexcept
    : held_(std::exchange(other.held_, false))
{
}

bool command_line_key(const QObject* watched, const QKeyEvent* k, const CommandLineKeys& keys)
{
    // The grid's keys are left to grid_row_key(), with an action that loads the row and moves the
    // focus to the control above, and another that returns to the line.
    if (watched == keys.grid)
        return grid_row_key(k, {[&keys] {
                                    keys.load_row();
                                    keys.above->setFocus();
                                },
                                keys.remove, keys.up, keys.down, [&keys] { keys.line->setFocus(); }});
    if (watched != keys.line)
        return false;
    const int key = k->key();
    if (is_enter(key) || key == Qt::Key_F5) {
        keys.take_over();
        return true;
    }
    // These come after Enter and F5, which they can't replace, but before the arrows, so an entry
    // for Up or Down takes precedence over moving the focus.
    for (const auto& [code, run] : keys.line_keys) {
        if (key == code) {
            run();
            return true;
        }
    }
    QWidget* next = key == Qt::Key_Down ? keys.grid : key == Qt::Key_Up ? keys.above : nullptr;
    if (!next)
        return false;
    next->setFocus();
    return true;
}

int command_line_area(const QObject* watched, const CommandLineKeys& keys)
{
    return watched == keys.line ? 1 : watched == keys.grid ? 2 : 0;
}

bool enter_step(const QObject* watched, const QKeyEvent* key, std::initializer_list<EnterStep> steps)
{
    if (!is_enter(key->key()))
        return false;
    for (const EnterStep& s : steps) {
        // A step without a target is passed over, so a later step for the same widget can still
        // apply; if none does, the key stays unhandled.
        if (watched == s.from && s.to) {
            s.to->setFocus();
            return true;
        }
    }
    return false;
}

} // namespace kvl

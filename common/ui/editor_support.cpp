#include "common/ui/editor_support.h"

#include "common/ui/input_filters.h"

#include "common/language.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"

#include <QGuiApplication>
#include <QKeyEvent>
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
    connect(edit->document(), &QTextDocument::contentsChange, this, [this, pending](int pos, int removed, int added) {
        Q_UNUSED(removed);
        if (!suspended_ && !cutting_ && added > 0)
            *pending = {pos, pos + added};
    });
    connect(edit->document(), &QTextDocument::contentsChanged, this, [this, pending] {
        const auto range = *pending;
        *pending = {-1, -1};
        if (range.first >= 0)
            changed(range.first, 0, range.second - range.first);
    });
}

void TextLimit::changed(int position, int, int added)
{
    const QString text = edit_->toPlainText();
    int over = crlf_length(text) - max_;
    if (over <= 0)
        return;
    const int end = qMin(position + added, int(text.size()));
    int from = qMin(position, end);
    int cut = end;
    while (cut > from && over > 0) {
        --cut;
        over -= text.at(cut) == QLatin1Char('\n') ? 2 : 1;
    }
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

class EditingKeys : public QObject {
public:
    EditingKeys(QWidget* box, std::function<void()> changed, QList<int> also_not, bool enter_edits)
        : QObject(box), changed_(std::move(changed)), also_not_(std::move(also_not)), enter_edits_(enter_edits)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (!also_not_.contains(k->key()) && edits(*k))
            changed_();
        return false;
    }

private:
    // Keys that change a box's text: a character typed (as the text boxes take it: not with Ctrl),
    // Backspace, Delete, paste, cut, undo and redo, and Enter where it breaks a line. Keys that
    // only move, select or copy (Home, End, the page keys, Ctrl+C, Ctrl+A, the function keys)
    // change nothing.
    bool edits(const QKeyEvent& k) const
    {
        const int key = k.key();
        if (is_enter(key))
            return enter_edits_;
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            return true;
        if (k.matches(QKeySequence::Paste) || k.matches(QKeySequence::Cut) || k.matches(QKeySequence::Undo) ||
            k.matches(QKeySequence::Redo))
            return true;
        const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
            return false;
        const QString t = k.text();
        return !t.isEmpty() && t.at(0).isPrint();
    }

    std::function<void()> changed_;
    QList<int> also_not_;
    bool enter_edits_ = false;
};

} // namespace

void watch_editing_keys(QWidget* box, std::function<void()> changed, QList<int> also_not, bool enter_edits)
{
    new EditingKeys(box, std::move(changed), std::move(also_not), enter_edits);
}

bool is_enter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool is_enter(const QEvent* e)
{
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
    if (held_)
        QGuiApplication::restoreOverrideCursor();
}

BusyCursor::BusyCursor(BusyCursor&& other) noexcept
    : held_(std::exchange(other.held_, false))
{
}

bool command_line_key(const QObject* watched, const QKeyEvent* k, const CommandLineKeys& keys)
{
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
        if (watched == s.from && s.to) {
            s.to->setFocus();
            return true;
        }
    }
    return false;
}

} // namespace kvl

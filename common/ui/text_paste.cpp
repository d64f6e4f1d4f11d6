/*
 * Takes over pasting in editable text fields, so that clipboard text is asked for first and
 * inserted when the answer comes. One event filter on the application catches paste keys,
 * middle-button releases and context menus, finds the field with field_of(), and consumes the
 * event so that the widget does not paste or open a menu as well. paste() starts the request; its
 * callback looks the field up again, inserts the text and then calls the field's listener. Between
 * request and answer the field can be edited, made read-only or destroyed, so nothing found at the
 * start is relied on later.
 */
#include "common/ui/text_paste.h"

#include "common/ui/clipboard_picture.h"
#include "common/ui/prompt.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <map>

namespace kvl {

namespace {

// The fields' listeners, each until its field is destroyed (kept beside the field: a child or a
// property would be an event to the field, which its owner may filter while it is being built).
using Listener = std::function<void(const QString&, PasteWay)>;
std::map<const QWidget*, Listener>& listeners()
{
    static std::map<const QWidget*, Listener> map;
    return map;
}

// A clipboard answer on its way, dropped with the object it belongs to (a field, a menu).
class OnItsWay : public QObject {
public:
    using QObject::QObject;
    // Runs when the parent field or menu is destroyed, or through deleteLater() once the answer
    // has been handled.
    ~OnItsWay() override { ticket.reset(); }
    std::unique_ptr<AnswerTicket> ticket;
};

// An editable text field, as a line edit or a text edit.
struct Field {
    // At most one of the three is set, and none means no editable field. The pointers do not
    // notice a destroyed widget, so code that runs later needs a guard of its own.
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;
    QWidget* widget() const { return line ? static_cast<QWidget*>(line) : text ? static_cast<QWidget*>(text) : plain; }
    explicit operator bool() const { return widget() != nullptr; }
};

// The editable field an event for `w` goes to (a text edit's viewport stands for its edit, an
// editable combo box for its line); none where the field is read-only.
Field field_of(QObject* o)
{
    Field f;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return f;
    // A combo box that is not editable gives null here, which falls through the tests below to an
    // empty result.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->isEditable() ? combo->lineEdit() : nullptr;
    // Only the viewport leads to the parent edit; another child, such as a scroll bar, gives no
    // field.
    if (w && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QTextEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w)) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        w = area && area->viewport() == w ? area : nullptr;
    }
    if (auto* l = qobject_cast<QLineEdit*>(w); l && !l->isReadOnly())
        f.line = l;
    else if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->isReadOnly())
        f.text = t;
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && !p->isReadOnly())
        f.plain = p;
    return f;
}

// The standard menu texts, in Qt's words (its translation where the program installed it).
QString qt_text(const char* context, const char* text, QKeySequence::StandardKey key = QKeySequence::UnknownKey)
{
    QString t = QCoreApplication::translate(context, text);
    // The part after the tab is shown in the menu's shortcut column, as in "&Copy", tab, "Ctrl+C";
    // it is text only and registers no shortcut.
    if (key != QKeySequence::UnknownKey)
        t += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    return t;
}

class TextPasteGuard : public QObject {
public:
    explicit TextPasteGuard(QObject* parent)
        : QObject(parent)
    {
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            // matches() accepts each key sequence the platform binds to paste, not just one. Where
            // no editable field is found, the press goes on to the widget as usual.
            if (static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
                if (const Field f = field_of(watched)) {
                    paste(f, QClipboard::Clipboard, PasteWay::Keys);
                    return true;
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            // Without a selection clipboard on the platform, the middle button keeps its ordinary
            // meaning.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton
                && QGuiApplication::clipboard()->supportsSelection()) {
                if (const Field f = field_of(watched)) {
                    if (f.text || f.plain) {
                        auto* area = static_cast<QAbstractScrollArea*>(f.widget());
                        // The event's position is relative to the watched widget, which may be the
                        // edit or its viewport, while cursorForPosition() expects viewport
                        // coordinates.
                        const QPoint at = area->viewport()->mapFrom(static_cast<QWidget*>(watched),
                                                                     static_cast<QMouseEvent*>(e)->position().toPoint());
                        // The cursor is placed at the click now, because the position is no longer
                        // known when the text arrives.
                        f.text ? f.text->setTextCursor(f.text->cursorForPosition(at))
                               : f.plain->setTextCursor(f.plain->cursorForPosition(at));
                    }
                    paste(f, QClipboard::Selection, PasteWay::Middle);
                    return true;
                }
            }
            break;
        case QEvent::ContextMenu:
            if (const Field f = field_of(watched); f && menu_wanted(static_cast<QWidget*>(watched), f)) {
                auto* c = static_cast<QContextMenuEvent*>(e);
                menu(f, c->globalPos());
                return true;
            }
            break;
        default: break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    // The field shows the standard menu (a text edit's viewport: where the edit does).
    static bool menu_wanted(QWidget* watched, const Field& f)
    {
        // A widget with another policy, such as a custom menu or none, handles the event itself.
        if (watched->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        return f.widget() == watched || qobject_cast<QComboBox*>(watched)
               || f.widget()->contextMenuPolicy() == Qt::DefaultContextMenu;
    }

    // The text, once it arrived, inserted where the field's cursor is then.
    void paste(const Field& f, QClipboard::Mode mode, PasteWay way)
    {
        // The callback can run after the field is gone; this pointer is then null, and field_of()
        // finds nothing.
        QPointer<QWidget> field = f.widget();
        auto* on_its_way = new OnItsWay(field);
        on_its_way->ticket = take_clipboard_text(on_its_way, mode, [field, on_its_way, way](const QString& text,
                                                                                            const QString& why) {
            // Deletion is deferred, so the object and its ticket outlast the callback that is
            // still running.
            on_its_way->deleteLater();
            // Looked up afresh, so text that arrives after the field was made read-only is not
            // inserted.
            const Field f = field_of(field.data());
            if (!f)
                return;
            // A failed middle click stays silent, while keys and menu show the reason. A reason
            // does not by itself stop a text that came with it from being inserted.
            if (!why.isEmpty() && way != PasteWay::Middle)
                PromptService::message(f.widget(), why, f.widget()->window()->windowTitle(), QMessageBox::Warning);
            if (text.isEmpty())
                return;
            // Each of these calls replaces the current selection, and a rich text edit takes the
            // text without reading it as markup.
            if (f.line)
                f.line->insert(text);
            else if (f.text)
                f.text->insertPlainText(text);
            else
                f.plain->insertPlainText(text);
            // The listener runs after the insertion and gets the clipboard's text, which can be
            // longer than what a line edit with a maximum length took.
            if (const auto it = listeners().find(f.widget()); it != listeners().end())
                it->second(text, way);
        });
        // No ticket means that there is no request to wait for, so its holder is dropped too.
        if (!on_its_way->ticket)
            on_its_way->deleteLater();
    }

    // The field's edit menu, opened at once; its paste waits for the clipboard's answer.
    void menu(const Field& f, const QPoint& at)
    {
        QWidget* w = f.widget();
        auto* m = new QMenu(w);
        m->setObjectName(QStringLiteral("qt_edit_menu"));
        m->setAttribute(Qt::WA_DeleteOnClose);
        // Both kinds of text edit share one translation context in Qt; the line edit has its own.
        const char* ctx = f.line ? "QLineEdit" : "QWidgetTextControl";
        const bool selected = f.line ? f.line->hasSelectedText()
                                     : (f.text ? f.text->textCursor() : f.plain->textCursor()).hasSelection();
        // Cut and Copy are off for a line that does not echo normally, such as a password field,
        // even with a selection. Delete stays available, as it puts nothing on the clipboard.
        const bool plain_echo = !f.line || f.line->echoMode() == QLineEdit::Normal;
        QAction* a = m->addAction(qt_text(ctx, "&Undo", QKeySequence::Undo));
        a->setEnabled(f.line ? f.line->isUndoAvailable() : (f.text ? f.text->document() : f.plain->document())->isUndoAvailable());
        // The field is the connection's context, so its destruction disconnects the action before
        // the captured pointers could be used.
        connect(a, &QAction::triggered, w, [f] { f.line ? f.line->undo() : f.text ? f.text->undo() : f.plain->undo(); });
        a = m->addAction(qt_text(ctx, "&Redo", QKeySequence::Redo));
        a->setEnabled(f.line ? f.line->isRedoAvailable() : (f.text ? f.text->document() : f.plain->document())->isRedoAvailable());
        connect(a, &QAction::triggered, w, [f] { f.line ? f.line->redo() : f.text ? f.text->redo() : f.plain->redo(); });
        m->addSeparator();
        a = m->addAction(qt_text(ctx, "Cu&t", QKeySequence::Cut));
        a->setEnabled(selected && plain_echo);
        connect(a, &QAction::triggered, w, [f] { f.line ? f.line->cut() : f.text ? f.text->cut() : f.plain->cut(); });
        a = m->addAction(qt_text(ctx, "&Copy", QKeySequence::Copy));
        a->setEnabled(selected && plain_echo);
        connect(a, &QAction::triggered, w, [f] { f.line ? f.line->copy() : f.text ? f.text->copy() : f.plain->copy(); });
        QAction* paste_action = m->addAction(qt_text(ctx, "&Paste", QKeySequence::Paste));
        paste_action->setObjectName(QStringLiteral("kvl_paste"));
        paste_action->setEnabled(false);
        QPointer<QWidget> field = w;
        // The field is checked again on the click, since it can turn read-only while the menu is
        // open.
        connect(paste_action, &QAction::triggered, w, [this, field] {
            if (const Field f = field_of(field.data()))
                paste(f, QClipboard::Clipboard, PasteWay::Menu);
        });
        a = m->addAction(qt_text(ctx, "Delete"));
        a->setEnabled(selected);
        connect(a, &QAction::triggered, w, [f] {
            // del() removes the selection when there is one, and the action is enabled only then.
            // For a text edit, the cursor is a copy, but it edits the document itself.
            if (f.line)
                f.line->del();
            else
                (f.text ? f.text->textCursor() : f.plain->textCursor()).removeSelectedText();
        });
        m->addSeparator();
        a = m->addAction(qt_text(ctx, "Select All", QKeySequence::SelectAll));
        a->setEnabled(f.line ? !f.line->text().isEmpty() : !(f.text ? f.text->document() : f.plain->document())->isEmpty());
        connect(a, &QAction::triggered, w, [f] { f.line ? f.line->selectAll() : f.text ? f.text->selectAll() : f.plain->selectAll(); });
        // Enabled once the clipboard answered that it holds text (the menu may be gone by then).
        QPointer<QAction> enabled = paste_action;
        // Owned by the menu, so closing the menu drops the question; the one asked by paste()
        // belongs to the field and survives the menu.
        auto* on_its_way = new OnItsWay(m);
        on_its_way->ticket = ask_clipboard_has_text(on_its_way, QClipboard::Clipboard, [enabled](bool has) {
            if (!enabled)
                return;
            enabled->setEnabled(has);
            // Set for either answer, which tells a clipboard without text from one that has not
            // answered yet: Paste is disabled in both cases.
            enabled->setProperty("kvl_answered", true);
        });
        // popup() returns at once, so the event filter is not held up while the menu is open.
        m->popup(at);
    }
};

} // namespace

void guard_text_pastes()
{
    auto* app = QCoreApplication::instance();
    // The guard is recognised by its object name, so repeated calls install one filter; a second
    // would find the same events again. Without an application object the call does nothing.
    if (!app || app->findChild<QObject*>(QStringLiteral("kvl_text_paste_guard"), Qt::FindDirectChildrenOnly))
        return;
    auto* guard = new TextPasteGuard(app);
    guard->setObjectName(QStringLiteral("kvl_text_paste_guard"));
    app->installEventFilter(guard);
}

void on_text_pasted(QWidget* field, std::function<void(const QString& text, PasteWay way)> pasted)
{
    // Connected only when the field has no entry yet, so replacing a listener adds no second
    // connection. The pointer serves purely as a key during destruction. For an editable combo
    // box, `field` must be its line edit, as that is the widget paste() looks up.
    if (listeners().find(field) == listeners().end())
        QObject::connect(field, &QObject::destroyed, [field] { listeners().erase(field); });
    // A field has one listener: a later call replaces the earlier one.
    listeners()[field] = std::move(pasted);
}

} // namespace kvl

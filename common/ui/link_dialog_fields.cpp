#include "common/ui/link_dialog_fields.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "platform/sound.h"

namespace kvl {

LinkDialogFields::LinkDialogFields(QDialog* dialog, const LinkDialogControls& c)
    : QObject(dialog), dialog_(dialog), serial_(c.serial), tcp_(c.tcp), lists_(c.lists, c.lists + 6), host_(c.host),
      port_(c.port), ok_(c.ok)
{
    for (QComboBox* list : lists_)
        list->installEventFilter(this);
    for (QPushButton* b : {c.ok, c.cancel})
        b->installEventFilter(this);
    host_->installEventFilter(this);
    port_->installEventFilter(this);
    connect(port_, &QLineEdit::textChanged, this, &LinkDialogFields::filter_port_text);
}

void LinkDialogFields::activated()
{
    ok_->setFocus(Qt::ActiveWindowFocusReason);
}

void LinkDialogFields::filter_port_text()
{
    if (filtering_)
        return;
    const QString t = port_->text();
    QString kept;
    for (QChar c : t)
        if (c.isDigit() && c.unicode() < 128)
            kept += c;
    if (kept == t)
        return;
    filtering_ = true;
    port_->setText(kept);
    port_->setCursorPosition(int(kept.size()));
    filtering_ = false;
}

bool LinkDialogFields::eventFilter(QObject* watched, QEvent* event)
{
    const bool is_edit = watched == host_ || watched == port_;
    const bool is_list = lists_.contains(static_cast<QComboBox*>(watched));
    if (event->type() == QEvent::FocusIn) {
        if (is_edit) {
            auto* e = static_cast<QLineEdit*>(watched);
            tcp_->setChecked(true);
            // After the mouse press has placed the caret.
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
            e->selectAll();
        } else if (is_list) {
            serial_->setChecked(true);
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (is_edit) {
            switch (k->key()) {
            case Qt::Key_Space:
                beep();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (watched == host_)
                    port_->setFocus(Qt::TabFocusReason);
                else
                    ok_->setFocus(Qt::TabFocusReason);
                return true;
            case Qt::Key_Escape:
                return true;
            default:
                break;
            }
        } else if (k->key() == Qt::Key_Escape) {
            dialog_->reject();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool cut_terminal_text(QPlainTextEdit* pane, int limit, int keep)
{
    if (pane->document()->characterCount() - 1 <= limit) // the plain text's length, without making it
        return false;
    const QString t = pane->toPlainText();
    if (t.size() <= limit)
        return false;
    pane->setPlainText(t.right(keep));
    pane->moveCursor(QTextCursor::End);
    return true;
}

void append_terminal_text(QPlainTextEdit* pane, const QString& received, int limit, int keep)
{
    // The pane holds CR LF, a lone CR and U+2029 as one line end each: at most two received
    // characters make one shown, so only this tail can matter.
    const qsizetype tail = 2 * qsizetype(limit) + 2;
    QString t = received.size() > tail ? received.right(tail) : received;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const qsizetype held = pane->document()->characterCount() - 1;
    if (held + t.size() <= limit) {
        QTextCursor c = pane->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(t);
        pane->setTextCursor(c);
    } else {
        QString kept = t.size() >= keep ? t.right(keep) : pane->toPlainText().right(keep - t.size()) + t;
        kept.replace(QChar::Nbsp, QLatin1Char(' ')); // as the pane's plain text gives it back
        pane->setPlainText(kept);
        pane->moveCursor(QTextCursor::End);
    }
    pane->ensureCursorVisible();
}

} // namespace kvl

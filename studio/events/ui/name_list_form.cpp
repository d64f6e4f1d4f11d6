/*
 * Runs a dialog that edits a list of names one at a time: the box holds the text of the current
 * row, and Enter writes it back and steps to the next. current_ follows the list's selection, and
 * last_accepted_ keeps the last permitted text for undoing input that is too long. Text not
 * confirmed with Enter is not part of names().
 */
#include "studio/events/ui/name_list_form.h"

#include "common/text_utils.h"
#include "common/ui/print_canvas.h"
#include "platform/sound.h"
#include "studio/events/ui/event_editor.h"
#include "studio/events/ui/event_print.h"
#include "studio/events/ui/system_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kvl {

NameListForm::NameListForm(EventsContext& ctx, int max_chars, QWidget* parent)
    : QDialog(parent), ctx_(ctx), max_chars_(max_chars)
{
    make_fixed_dialog(this);
    menu_bar_ = make_print_menu(
        this, texts_, ctx_.print, [this] { print_names(); }, &print_);

    label1_ = new QLabel(QStringLiteral("funktionsbeschreibende Namen"), this);
    texts_.remember(label1_, 156);
    label2_ = new QLabel(QStringLiteral("eingeben und -ENTER-Taste drücken"), this);
    texts_.remember(label2_, 157);

    edit_ = new QLineEdit(this);
    edit_->setMaxLength(32767); // the limit beeps instead of cutting silently
    edit_->installEventFilter(this);
    // textEdited reports only the user's typing, so the setText() calls in edited() do not trigger
    // it again.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        current_ = row;
        const QString t = row >= 0 ? list_->item(row)->text() : QString();
        edit_->setText(t);
        last_accepted_ = t;
        entry_selected(row);
    });

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setAutoDefault(false);
    texts_.remember(ok_, 60);
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
}

QStringList NameListForm::names() const
{
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

void NameListForm::select_entry(int index)
{
    if (index >= 0 && index < list_->count())
        list_->setCurrentRow(index);
}

// Selecting the next row lets the list's handler load that name into the box. On the last row no
// signal comes, so the box is refreshed here with the trimmed text.
void NameListForm::take_entry()
{
    if (current_ < 0 || current_ >= list_->count())
        return;
    list_->item(current_)->setText(trim_blanks(edit_->text()));
    if (current_ + 1 < list_->count()) {
        list_->setCurrentRow(current_ + 1);
    } else {
        edit_->setText(list_->item(current_)->text());
        last_accepted_ = edit_->text();
    }
}

void NameListForm::set_names(const QStringList& names)
{
    list_->clear();
    current_ = -1;
    list_->addItems(names);
    select_entry(0);
}

void NameListForm::fix_size(int width_twips, int height_twips)
{
    fix_dialog_size(this, width_twips, height_twips);
}

void NameListForm::close_after(const QString& path, const WriteResult& written)
{
    // A failed write is reported and leaves the dialog open with its names.
    if (!written) {
        report_write_failure(this, path, written);
        return;
    }
    select_entry(0);
    accept();
}

void NameListForm::print_list(const QString& title, qint16 dev)
{
    PrintCanvas c(ctx_.print, this);
    if (!c.begin())
        return;
    // print_event_head() is evaluated as an argument, so the heading is printed before the names.
    print_numbered_names(c, print_event_head(c, title, ctx_.project_name, dev), names());
    c.end_doc();
}

void NameListForm::edited(const QString& text)
{
    // The length test comes first and rejects the whole edit: with a limit of 20 and 19 characters
    // accepted, pasting 5 more brings back the 19.
    if (text.size() > max_chars_) {
        beep();
        edit_->setText(last_accepted_);
        edit_->setCursorPosition(int(last_accepted_.size()));
        return;
    }
    const QString kept = accepted_text(text);
    if (kept != text) {
        // setText() moves the caret to the end, so its place is saved for edits in mid-text.
        const int caret = edit_->cursorPosition();
        edit_->setText(kept);
        edit_->setCursorPosition(caret);
    }
    last_accepted_ = kept;
}

void NameListForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // fill() runs at most once from here, and is skipped while the list already holds names.
    if (!filled_ && list_->count() == 0) {
        filled_ = true;
        fill();
    }
}

bool NameListForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edit_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // The key is swallowed, so Enter does not also reach the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            take_entry();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace kvl

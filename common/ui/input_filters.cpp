#include "common/ui/input_filters.h"

#include "common/ui/editor_support.h"
#include "common/vb_number.h"
#include "platform/sound.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace kvl {

const QString kDigits = QStringLiteral("0123456789");
const QString kDigitsDot = QStringLiteral("0123456789.");
const QString kDigitsMinus = QStringLiteral("0123456789-");
const QString kValueChars = QStringLiteral("0123456789+-.:e");
const QString kHexChars = QStringLiteral("0123456789ABCDEF");

namespace {

// A context menu takes the focus for a moment and gives it back: the caret and the selection it
// works on stay.
bool menu_focus(const QEvent* e)
{
    return (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) &&
           static_cast<const QFocusEvent*>(e)->reason() == Qt::PopupFocusReason;
}

// Keeps one field filtered; a child of the field.
class FieldFilter : public QObject {
public:
    FieldFilter(QLineEdit* edit, const FieldRule& rule)
        : QObject(edit), edit_(edit), rule_(rule)
    {
        setObjectName(QStringLiteral("kvl_field_filter"));
        connect(edit, &QLineEdit::textChanged, this, [this] { apply(); });
        edit->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != edit_)
            return false;
        if (menu_focus(e))
            return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            if (rule_.select_on_focus) {
                // After the mouse press that gave the focus has placed the caret.
                QPointer<QLineEdit> edit = edit_;
                QTimer::singleShot(0, edit_, [edit] {
                    if (edit && edit->hasFocus())
                        edit->selectAll();
                });
            }
            break;
        case QEvent::FocusOut:
            if (rule_.min_on_leave >= 0) {
                const QString t = edit_->text().trimmed();
                if (t.isEmpty() || leading_number(t) < rule_.min_on_leave)
                    edit_->setText(QString::number(rule_.min_on_leave));
            }
            if (rule_.max_on_leave >= 0 && leading_number(edit_->text().trimmed()) > rule_.max_on_leave)
                edit_->setText(QString::number(rule_.max_on_leave));
            if (rule_.caret_home_on_leave)
                edit_->setCursorPosition(0);
            break;
        case QEvent::KeyPress:
            if (rule_.refuse_space && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
                beep();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply()
    {
        if (busy_)
            return;
        const QString before = edit_->text();
        const QString after = filtered_text(before, rule_);
        if (after == before)
            return;
        int caret = edit_->cursorPosition();
        if (!rule_.caret_to_end) {
            // Characters removed before the caret move it left.
            FieldRule chars;
            chars.keep = rule_.keep;
            chars.hex_upper = rule_.hex_upper;
            chars.comma_as_dot = rule_.comma_as_dot;
            const QString head = filtered_text(before.left(caret), chars);
            caret = qMin<int>(head.size(), after.size());
        }
        busy_ = true;
        edit_->setText(after);
        edit_->setCursorPosition(rule_.caret_to_end ? int(after.size()) : caret);
        busy_ = false;
    }

    QLineEdit* edit_;
    FieldRule rule_;
    bool busy_ = false;
};

// Runs an action on Enter in one widget; a child of the widget.
class EnterAction : public QObject {
public:
    EnterAction(QWidget* from, std::function<void()> action)
        : QObject(from), action_(std::move(action))
    {
        from->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (!is_enter(e))
            return false;
        if (action_)
            action_();
        return true;
    }

private:
    std::function<void()> action_;
};

class SelectAllOnFocus : public QObject {
public:
    explicit SelectAllOnFocus(QLineEdit* edit)
        : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn && !menu_focus(e)) {
            QPointer<QLineEdit> edit = edit_;
            QTimer::singleShot(0, edit_, [edit] {
                if (edit && edit->hasFocus())
                    edit->selectAll();
            });
        }
        return false;
    }

private:
    QLineEdit* edit_;
};

} // namespace

qint64 leading_number(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            break; // far beyond every field's maximum
        v = v * 10 + (text[i].unicode() - '0');
    }
    return negative ? -v : v;
}

QString filtered_text(const QString& text, const FieldRule& rule)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (rule.hex_upper && c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            c = c.toUpper();
        if (rule.comma_as_dot && c == QLatin1Char(','))
            c = QLatin1Char('.');
        if (rule.keep.isEmpty() || rule.keep.contains(c))
            out.append(c);
    }
    if (rule.max >= 0) {
        const qint64 v = leading_number(out);
        if (v > rule.max && !(rule.max_exempt >= 0 && v == rule.max_exempt))
            out = rule.above_max_text.isEmpty() ? QString::number(rule.max) : rule.above_max_text;
    }
    if (rule.min >= 0 && (out.isEmpty() || leading_number(out) < rule.min))
        out = rule.below_min_text;
    return out;
}

void install_filter(QLineEdit* edit, const FieldRule& rule)
{
    if (!edit)
        return;
    for (QObject* child : edit->children())
        if (child->objectName() == QLatin1String("kvl_field_filter"))
            delete child;
    new FieldFilter(edit, rule);
}

void install_filter(QComboBox* editable_combo, const FieldRule& rule)
{
    if (editable_combo && editable_combo->lineEdit())
        install_filter(editable_combo->lineEdit(), rule);
}

void filter_digits(QLineEdit* edit, qint64 max)
{
    FieldRule r;
    r.keep = kDigits;
    r.max = max;
    install_filter(edit, r);
}

void filter_hex(QLineEdit* edit)
{
    FieldRule r;
    r.keep = kHexChars;
    r.hex_upper = true;
    install_filter(edit, r);
}

namespace {

int digit_count(qint64 v)
{
    int n = 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10)
        ++n;
    return n;
}

class WholeNumberValidator : public QValidator {
public:
    WholeNumberValidator(qint64 min, qint64 max, QObject* parent)
        : QValidator(parent), min_(min), max_(max) { }
    State validate(QString& input, int& pos) const override
    {
        const std::optional<QString> kept = whole_number_text(input, min_, max_);
        if (!kept)
            return Invalid;
        if (*kept != input) {
            input = *kept;
            pos = int(input.size());
        }
        return input.isEmpty() || input == QLatin1String("-") ? Intermediate : Acceptable;
    }

private:
    qint64 min_, max_;
};

} // namespace

std::optional<QString> whole_number_text(const QString& text, qint64 min, qint64 max)
{
    QString out;
    for (const QChar c : text)
        if ((c.unicode() >= '0' && c.unicode() <= '9') || (c == QLatin1Char('-') && min < 0 && out.isEmpty()))
            out.append(c);
    const qsizetype digits = out.size() - (out.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (digits == 0)
        return out;
    if (digits > std::max(digit_count(min), digit_count(max)))
        return std::nullopt;
    const qint64 v = leading_number(out);
    if (v < min || v > max)
        return std::nullopt;
    return out;
}

void filter_whole_number(QLineEdit* edit, qint64 min, qint64 max)
{
    if (!edit)
        return;
    edit->setMaxLength(32767);
    edit->setValidator(new WholeNumberValidator(min, max, edit));
    select_all_on_focus(edit);
}

int width_for_text(const QLineEdit* edit, const QString& text)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
    const QFontMetrics fm(edit->font());
    const QMargins m = edit->textMargins();
    // The line edit's own inner margin (2 pixels each side) and the cursor.
    const QSize inner(fm.horizontalAdvance(text) + m.left() + m.right() + 6, fm.height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inner, edit).width();
}

void filter_ip_part(QLineEdit* edit)
{
    FieldRule r;
    r.keep = kDigitsDot;
    install_filter(edit, r);
}

namespace {
class IpAddressValidator : public QValidator {
public:
    explicit IpAddressValidator(QObject* parent)
        : QValidator(parent) { }
    State validate(QString& input, int&) const override
    {
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        return ip_address_text_ok(input) ? Acceptable : Invalid;
    }
};
} // namespace

bool ip_address_text_ok(const QString& text)
{
    for (QChar c : text) {
        if (!kDigitsDot.contains(c))
            return false;
    }
    return ip_backspaces(text) == 0;
}

int ip_backspaces(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    int count = parts.size() > 4 ? 1 : 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i >= 4) {
            ++count;
            continue;
        }
        const QString& part = parts[i];
        const bool number = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
            return c.unicode() >= '0' && c.unicode() <= '9';
        });
        if (!number)
            break;
        if (leading_number(part) > 255)
            ++count;
    }
    return count;
}

void filter_ip_address(QLineEdit* edit)
{
    if (edit)
        edit->setValidator(new IpAddressValidator(edit));
}

namespace {

// The IP rule of filter_ip_backspacing; a child of the field.
class IpBackspacing : public QObject {
public:
    explicit IpBackspacing(QLineEdit* edit)
        : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { check(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false; // shortcuts (copy, paste, undo)
        const QString t = k->text();
        if (t.size() != 1 || !t[0].isPrint())
            return false; // Backspace, Enter, arrows and the like
        const QChar c = t[0];
        if (c == QLatin1Char(','))
            edit_->insert(QStringLiteral("."));
        else if (c.isDigit() && c.unicode() < 128)
            return false;
        else if (c == QLatin1Char('.'))
            return false;
        return true;
    }

private:
    void check()
    {
        if (busy_)
            return;
        busy_ = true;
        // Pasted text: the characters a key could not have typed go first.
        FieldRule digits_and_dots;
        digits_and_dots.keep = kDigitsDot;
        const QString kept =
            filtered_text(QString(edit_->text()).replace(QLatin1Char(','), QLatin1Char('.')), digits_and_dots);
        if (kept != edit_->text()) {
            edit_->setText(kept);
            edit_->setCursorPosition(int(kept.size()));
        }
        for (int n = ip_backspaces(edit_->text()); n > 0; --n) {
            if (edit_->hasSelectedText())
                edit_->del();
            else
                edit_->backspace();
        }
        busy_ = false;
    }

    QLineEdit* edit_;
    bool busy_ = false;
};

} // namespace

void filter_ip_backspacing(QLineEdit* edit)
{
    if (edit)
        new IpBackspacing(edit);
}

void enter_moves_focus(QWidget* from, QWidget* to)
{
    if (!from)
        return;
    QPointer<QWidget> target = to;
    new EnterAction(from, [target] {
        if (target)
            target->setFocus(Qt::TabFocusReason);
    });
}

void on_enter(QWidget* from, std::function<void()> action)
{
    if (from)
        new EnterAction(from, std::move(action));
}

void select_all_on_focus(QLineEdit* edit)
{
    if (edit)
        new SelectAllOnFocus(edit);
}

bool grid_row_key(const QKeyEvent* key, const GridRowKeys& keys)
{
    const auto run = [](const std::function<void()>& f) {
        if (f)
            f();
        return true;
    };
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return run(keys.load);
    case Qt::Key_F6: return run(keys.remove);
    case Qt::Key_F7: return run(keys.up);
    case Qt::Key_F8: return run(keys.down);
    case Qt::Key_Up: return (key->modifiers() & Qt::ShiftModifier) && run(keys.back);
    default: return false;
    }
}

QLineEdit* text_field(QWidget* parent, int max_length, int width_twips)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(max_length);
    e->setMinimumWidth(twips_to_pixels(width_twips));
    select_all_on_focus(e);
    return e;
}

} // namespace kvl

/*
 * Builds the input widgets that the export windows put together and keeps two pixel ratios in step
 * with the size fields. set_source loads a size and resets both ratios to 1; after that a ratio
 * changes only when a field is left, through a FocusOut event or an explicit leave call. Text
 * still being typed is therefore not in the ratio yet, and a caller about to read the ratios runs
 * leave_focused first and empty_size_field second. The free functions put input rules on line
 * edits, make the progress bar and link fields so that Enter walks through them.
 */
#include "designer/export/ui/export_fields.h"

#include "common/ui/input_filters.h"
#include "common/ui/text_registry.h"
#include "common/vb_number.h"
#include "designer/export/export_numbers.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace kvl {

// Fills columns 0 to 3 of the grid from `row` to `row + 3`, so a caller can add its own widgets
// from `row + 4` on. The labels, the fields and this object itself are children of `parent` and
// are deleted with it.
SizeRatioFields::SizeRatioFields(QWidget* parent, QGridLayout* grid, int row, TextRegistry& texts, bool html)
    : QObject(parent)
{
    h_label_ = texts.label(QStringLiteral("Horz."), 796, parent);
    v_label_ = texts.label(QStringLiteral("Vert."), 797, parent);
    grid->addWidget(h_label_, row, 1);
    grid->addWidget(v_label_, row, 2);
    org_h_ = new QLabel(parent);
    org_v_ = new QLabel(parent);
    new_h_ = new QLineEdit(parent);
    new_v_ = new QLineEdit(parent);
    ratio_h_label_ = new QLabel(QStringLiteral("1"), parent);
    ratio_v_label_ = new QLabel(QStringLiteral("1"), parent);
    for (QLineEdit* e : {new_h_, new_v_}) {
        FieldRule rule;
        rule.keep = kDigits;
        install_filter(e, rule);
        e->setMaxLength(5);
        e->installEventFilter(this);
    }
    const QString start = QStringLiteral("Startseite =");
    auto* org = new QLabel(html ? start : QStringLiteral("org. Startseite ="), parent);
    auto* neu = new QLabel(html ? start : QStringLiteral("neue Startseite ="), parent);
    new_label_ = neu;
    auto* ratio = new QLabel(QStringLiteral("Pixel-Verhältnis ="), parent);
    // empty_size_field cuts the " =" suffix off again when it names a field, so the suffix and
    // that cut have to change together.
    texts.remember(org, html ? 765 : 1016, {}, QStringLiteral(" ="));
    texts.remember(neu, html ? 765 : 1017, {}, QStringLiteral(" ="));
    texts.remember(ratio, 1000, {}, QStringLiteral(" ="));
    grid->addWidget(org, row + 1, 0);
    grid->addWidget(org_h_, row + 1, 1);
    grid->addWidget(org_v_, row + 1, 2);
    grid->addWidget(neu, row + 2, 0);
    grid->addWidget(new_h_, row + 2, 1);
    grid->addWidget(new_v_, row + 2, 2);
    grid->addWidget(texts.label(QStringLiteral("Pixel"), 741, parent), row + 2, 3);
    grid->addWidget(ratio, row + 3, 0);
    grid->addWidget(ratio_h_label_, row + 3, 1);
    grid->addWidget(ratio_v_label_, row + 3, 2);
}

// Sets the ratios directly instead of through the leave steps: a source of 800 x 600 shows 800 and
// 600 as the new size with both ratios 1. That also works for a zero size, where the leave steps
// return early.
void SizeRatioFields::set_source(QSize pixels)
{
    source_ = pixels;
    org_h_->setText(QString::number(pixels.width()));
    org_v_->setText(QString::number(pixels.height()));
    new_h_->setText(QString::number(pixels.width()));
    new_v_->setText(QString::number(pixels.height()));
    ratio_h_ = ratio_v_ = 1;
    show_ratios();
}

void SizeRatioFields::show_ratios()
{
    ratio_h_label_->setText(ratio_text(ratio_h_));
    ratio_v_label_->setText(ratio_text(ratio_v_));
}

// With a source of 800 x 600 and 400 typed, size_ratio gets 400 and 800, its result goes to both
// ratios, and the vertical field is refilled from that ratio and 600. A vertical size typed
// earlier is overwritten, so a different vertical ratio has to be entered after the horizontal
// size.
void SizeRatioFields::leave_h()
{
    if (source_.width() <= 0)
        return; // no ratio from a zero source size
    ratio_h_ = size_ratio(Val(new_h_->text()), source_.width());
    ratio_v_ = ratio_h_;
    new_v_->setText(QString::number(derived_size(ratio_h_, source_.height())));
    show_ratios();
}

// Runs even when the field is only passed through; ratio V is then taken from the text shown, no
// longer copied from ratio H.
void SizeRatioFields::leave_v()
{
    if (source_.height() <= 0)
        return;
    ratio_v_ = size_ratio(Val(new_v_->text()), source_.height());
    show_ratios();
}

QLineEdit* SizeRatioFields::empty_size_field(QString* name) const
{
    // A ratio is what the run scales by; a field left empty or 0 gives a ratio of 0.
    const double ratio[2] = {ratio_h_, ratio_v_};
    QLineEdit* field[2] = {new_h_, new_v_};
    const QLabel* axis[2] = {h_label_, v_label_};
    for (int i = 0; i < 2; ++i) {
        // Ratio and text can disagree, so both are tested. With a source width of 0 the ratio
        // stays 1 and only the text 0 fails; a field left at 0 and then retyped without being left
        // has a good text but still a ratio of 0.
        if (ratio[i] > 0 && Val(field[i]->text()) >= 1)
            continue;
        QString label = new_label_->text();
        if (label.endsWith(QStringLiteral(" =")))
            label.chop(2);
        // "neue Startseite =" and "Horz." give "neue Startseite Horz.".
        if (name)
            *name = label + QStringLiteral(" ") + axis[i]->text();
        return field[i];
    }
    return nullptr;
}

void SizeRatioFields::leave_focused()
{
    // Asks the window for its focus widget, not the application, so the field is found even while
    // another window is active.
    const QWidget* focus = new_h_->window()->focusWidget();
    if (focus == new_h_)
        leave_h();
    else if (focus == new_v_)
        leave_v();
}

void SizeRatioFields::set_enabled(bool on)
{
    new_h_->setEnabled(on);
    new_v_->setEnabled(on);
}

bool SizeRatioFields::eventFilter(QObject* watched, QEvent* e)
{
    // Another window taking the focus, or a menu, does not leave the field.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        if (watched == new_h_)
            leave_h();
        else if (watched == new_v_)
            leave_v();
    }
    // The event is not consumed: the line edit still needs its own FocusOut handling.
    return QObject::eventFilter(watched, e);
}

void install_ip_rule(QLineEdit* edit)
{
    filter_ip_part(edit);
    edit->setMaxLength(15);
}

// The four pointers must be set before this call. 40000 typed as the device number falls back to
// the limit, 32000, while the same number as the port falls back to 8010.
void install_project_rules(const ProjectFields& f)
{
    f.Project_Name->setMaxLength(60);
    FieldRule dev;
    dev.keep = kDigits;
    dev.max = 32000;
    dev.above_max_text = QStringLiteral("32000");
    dev.min = 1;
    dev.below_min_text = QStringLiteral("225");
    install_filter(f.System_No, dev);
    f.System_No->setMaxLength(5);
    install_ip_rule(f.Server_IP);
    FieldRule port;
    port.keep = kDigits;
    port.max = 32000;
    port.above_max_text = QStringLiteral("8010");
    port.min = 1;
    port.below_min_text = QStringLiteral("8010");
    install_filter(f.Server_Port, port);
    f.Server_Port->setMaxLength(5);
}

QProgressBar* make_export_bar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // With this range the value is itself the percentage that "%p%" prints, so callers must pass 0
    // to 100.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    bar->setFormat(QStringLiteral("%p%"));
    // Blue fill; the percentage in white where the blue lies under it and in the button-text
    // colour beside it, readable at every value.
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 255));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Text, pal.color(QPalette::ButtonText));
    bar->setPalette(pal);
    return bar;
}

namespace {
// Belongs to the widget it watches and goes with it; the target is a plain pointer and must live
// as long as that widget.
class EnterChain : public QObject {
public:
    EnterChain(QWidget* from, QWidget* to)
        : QObject(from), to_(to) { }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                to_->setFocus();
                // Consuming the key keeps Enter from also reaching the dialog, which would press
                // its default button.
                return true;
            }
        }
        return false;
    }

private:
    QWidget* to_;
};
} // namespace

// The last widget is only a target and gets no filter; a list with fewer than two entries does
// nothing.
void chain_enter(const QList<QWidget*>& chain)
{
    for (int i = 0; i + 1 < chain.size(); ++i)
        chain[i]->installEventFilter(new EnterChain(chain[i], chain[i + 1]));
}

} // namespace kvl

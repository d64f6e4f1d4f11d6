/*
 * Builds the labels, fields, rows and buttons that the property dialogs have in common. The
 * widgets belong to the Qt parent passed in, so the returned pointers are for use and not for
 * deletion. Captions are entered in the text registry under a number, and input rules are attached
 * as filters or validators when a field is made. The colour button keeps its colour, its face and
 * its signal together by sending every change through one setter.
 */
#include "designer/properties/ui/property_widgets.h"

#include "common/ui/prompt.h"
#include "common/vb_number.h"

#include "common/ui/text_registry.h"
#include "designer/core/panel_records.h"
#include "designer/properties/element_properties.h"
#include "designer/properties/project_properties.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace kvl {

QLabel* numbered_label(TextRegistry& texts, const QString& german, int n, QWidget* parent, const QString& before,
                       const QString& after)
{
    // The German text has to be complete, with what `before` and `after` hold, because the label
    // is created with it as it stands.
    auto* l = new QLabel(german, parent);
    texts.remember(l, n, before, after);
    return l;
}

QLineEdit* digit_field(QWidget* parent, int max_length, int width_twips, FieldRule rule)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(max_length);
    e->setFixedWidth(twips_to_pixels(width_twips));
    // Overwrites the character set of the caller's rule, which is a copy; callers contribute just
    // the range.
    rule.keep = kDigits;
    install_filter(e, rule); // selects the text on focus
    return e;
}

QLineEdit* geometry_field(QWidget* parent, bool position, int width_twips)
{
    auto* e = new QLineEdit(parent);
    filter_whole_number(e, position ? -kMaxGeometryPixels : 0, kMaxGeometryPixels);
    // The longest text is the largest value, with a minus for a position. Measuring it keeps the
    // field wide enough when the font needs more than the designed width.
    const QString widest = (position ? QStringLiteral("-") : QString()) + QString::number(kMaxGeometryPixels);
    e->setFixedWidth(std::max(twips_to_pixels(width_twips), width_for_text(e, widest)));
    return e;
}

std::array<QLineEdit*, 4> add_size_rows(TextRegistry& texts, QGridLayout* grid, int row, const QString& caption,
                                        int caption_no, QWidget* parent)
{
    std::array<QLineEdit*, 4> fields{};
    // Fields 0 and 1 are width and height and take no minus; 2 and 3 are left and top and do.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = geometry_field(parent, i >= 2);
    grid->addWidget(numbered_label(texts, caption + QStringLiteral(" :"), caption_no, parent, {}, QStringLiteral(" :")),
                    row, 0);
    auto* size_row = new QHBoxLayout;
    size_row->addWidget(fields[0]);
    size_row->addWidget(new QLabel(QStringLiteral("x"), parent));
    size_row->addWidget(fields[1]);
    size_row->addWidget(numbered_label(texts, QStringLiteral("Pixel"), 741, parent));
    size_row->addStretch();
    // A column span of -1 reaches to the grid's right edge, however many columns the caller uses.
    grid->addLayout(size_row, row, 1, 1, -1);
    grid->addWidget(numbered_label(texts, QStringLiteral("-Position :"), 742, parent, QStringLiteral("-"),
                                   QStringLiteral(" :")),
                    row + 1, 0);
    auto* pos_row = new QHBoxLayout;
    pos_row->addWidget(numbered_label(texts, QStringLiteral("Horizontal-"), 749, parent, {}, QStringLiteral("-")));
    pos_row->addWidget(fields[2]);
    pos_row->addWidget(numbered_label(texts, QStringLiteral("Vertikal-Pixel"), 743, parent));
    pos_row->addWidget(fields[3]);
    pos_row->addStretch();
    grid->addLayout(pos_row, row + 1, 1, 1, -1);
    return fields;
}

std::pair<QPushButton*, QPushButton*> add_closing_buttons(TextRegistry& texts, QBoxLayout* layout,
                                                          const QString& ok_text, QDialog* dialog)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(ok_text, dialog);
    texts.remember(ok, 60);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    texts.remember(cancel, 61);
    for (QPushButton* b : {ok, cancel}) {
        // A push button in a dialog is auto-default unless told otherwise, and Enter in a field
        // would then press it.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    // Only cancel is connected here. The caller connects ok and has to accept the dialog itself.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

FieldRule range_rule(qint64 max, const QString& above, const QString& below)
{
    FieldRule r;
    r.max = max;
    r.above_max_text = above;
    r.min = 1;
    r.below_min_text = below;
    return r;
}

QLineEdit* device_number_field(QWidget* parent)
{
    return digit_field(parent, 5, 900, range_rule(kMaxDevNr, QString::number(kMaxDevNr), kDefaultDevNr));
}

QLineEdit* server_port_field(QWidget* parent)
{
    return digit_field(parent, 5, 900, range_rule(kMaxServerPort, kDefaultServerPort, kDefaultServerPort));
}

namespace {

// Refuses typed text beyond a length; text set by the program is not validated.
class TypedLength : public QValidator {
public:
    TypedLength(int max, QObject* parent)
        : QValidator(parent), max_(max) { }
    // Invalid makes the line edit undo the keystroke; at exactly max_ characters the text still
    // passes.
    State validate(QString& input, int&) const override { return input.size() <= max_ ? Acceptable : Invalid; }

private:
    int max_;
};

// Appends "~" when the field loses the focus.
class TildeOnLeave : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                const QString t = command_left(edit->text());
                // setText moves the caret and clears the undo history, so it is called only when
                // the text really changes.
                if (t != edit->text())
                    edit->setText(t);
            }
        // The field still has to handle the loss of focus itself.
        return false;
    }
};

} // namespace

QLineEdit* command_field(QWidget* parent, int width_twips, bool tilde_on_leave)
{
    auto* e = new QLineEdit(parent);
    // setMaxLength would cut text set by the program as well, and with it a tilde placed after a
    // text of full length. The validator and the filter below are children of the field and go
    // with it.
    e->setValidator(new TypedLength(TASTE_Typ::kCommandWidth, e));
    e->setMinimumWidth(twips_to_pixels(width_twips));
    select_all_on_focus(e);
    if (tilde_on_leave)
        e->installEventFilter(new TildeOnLeave(e));
    return e;
}

QLabel* picture_preview(QWidget* parent, int width_twips, int height_twips)
{
    auto* l = new QLabel(parent);
    l->setFixedSize(twips_to_pixels(width_twips), twips_to_pixels(height_twips));
    l->setScaledContents(true);
    l->setFrameShape(QFrame::Box);
    return l;
}

QRgb picture_backdrop(const QLabel* preview)
{
    return preview->palette().color(preview->backgroundRole()).rgb();
}

ColourButton::ColourButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setAutoDefault(false);
    set_colour(Qt::white);
    connect(this, &QPushButton::clicked, this, &ColourButton::choose);
}

void ColourButton::set_colour(const QColor& c)
{
    colour_ = c;
    // Light ink on dark colours: 40, 60, 80 has the lightness (80 + 40) / 2 = 60 and gets white,
    // while 200, 220, 240 has 220 and gets black.
    const QColor ink = c.lightness() < 128 ? Qt::white : Qt::black;
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 2px outset %3; padding: 4px 10px; }")
                      .arg(c.name(), ink.name(), c.darker(130).name()));
    // Sent on every call, also for an unchanged colour, so a connected slot that calls set_colour
    // unconditionally would never end.
    Q_EMIT colour_changed(c);
}

void ColourButton::choose()
{
    if (const auto c = PromptService::choose_colour(window(), colour_, text()))
        set_colour(*c);
}

} // namespace kvl

#include "designer/properties/ui/property_widgets.h"

#include "common/ui/prompt.h"
#include "common/vb_number.h"

#include "common/ui/text_registry.h"
#include "designer/properties/project_properties.h"

#include <QLabel>
#include <QLineEdit>

namespace kvl {

QLabel* numbered_label(TextRegistry& texts, const QString& german, int n, QWidget* parent, const QString& before,
                       const QString& after)
{
    auto* l = new QLabel(german, parent);
    texts.remember(l, n, before, after);
    return l;
}

QLineEdit* digit_field(QWidget* parent, int max_length, int width_twips, FieldRule rule)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(max_length);
    e->setFixedWidth(twips_to_pixels(width_twips));
    rule.keep = kDigits;
    install_filter(e, rule); // selects the text on focus
    return e;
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
    const QColor ink = c.lightness() < 128 ? Qt::white : Qt::black;
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 2px outset %3; padding: 4px 10px; }")
                      .arg(c.name(), ink.name(), c.darker(130).name()));
    Q_EMIT colour_changed(c);
}

void ColourButton::choose()
{
    if (const auto c = PromptService::choose_colour(window(), colour_, text()))
        set_colour(*c);
}

} // namespace kvl

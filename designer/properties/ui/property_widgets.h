#pragma once
#include <QColor>
#include <QPushButton>

#include "common/ui/input_filters.h"

class QLabel;
class QLineEdit;

namespace kvl {

class TextRegistry;

// A label that takes language text n between `before` and `after` (" :", "-").
QLabel* numbered_label(TextRegistry& texts, const QString& german, int n, QWidget* parent, const QString& before = {},
                       const QString& after = {});

// Digits with a range: above `max` the field shows `above`, below 1 or empty `below`, at once.
FieldRule range_rule(qint64 max, const QString& above, const QString& below);
// The device number (above 32000 "32000", below 1 "128") and server port (outside 1..32000 "8010")
// of the project and options dialogs.
QLineEdit* device_number_field(QWidget* parent);
QLineEdit* server_port_field(QWidget* parent);

// A field keeping digits only (every other character is removed after each change, the caret
// goes to the end); `rule` adds range rules.
QLineEdit* digit_field(QWidget* parent, int max_length, int width_twips, FieldRule rule = {});

// A button whose face shows a colour. A click opens the colour dialog on that colour; its
// cancel changes nothing.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    ColourButton(const QString& text, QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    void set_colour(const QColor& c);
    // The colour dialog (through the prompt service).
    void choose();

Q_SIGNALS:
    void colour_changed(const QColor& c);

private:
    QColor colour_;
};

} // namespace kvl

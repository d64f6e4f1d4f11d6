#pragma once
#include <QColor>
#include <QPushButton>
#include <array>
#include <utility>

#include "common/ui/input_filters.h"

class QBoxLayout;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kvl {

class TextRegistry;

// A label that takes language text n between `before` and `after` (" :", "-").
QLabel* numbered_label(TextRegistry& texts, const QString& german, int n, QWidget* parent, const QString& before = {},
                       const QString& after = {});

// The frame of the property dialogs: a caption and a close box, no resizing.
inline constexpr Qt::WindowFlags kPropertyDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// A field of whole pixels as the records hold them: a size 0..kMaxGeometryPixels, a position
// as far either way (a minus in front). Other characters are removed, a value past the range
// is refused as it is typed; a stored value is shown whole. At least `width_twips` wide and as
// wide as its longest value.
QLineEdit* geometry_field(QWidget* parent, bool position, int width_twips = 750);

// The two rows of a page size and position in `grid` from `row` on (labels in column 0, fields
// after them): "<caption> : [width] x [height] Pixel" and "-Position : Horizontal- [left]
// Vertikal-Pixel [top]". Geometry fields; returned as width, height, left, top.
std::array<QLineEdit*, 4> add_size_rows(TextRegistry& texts, QGridLayout* grid, int row, const QString& caption,
                                        int caption_no, QWidget* parent);

// The closing buttons at the right of a row added to `layout`: ok (accept after the caller's
// action) and "Abbrechen" (reject), neither a default button.
std::pair<QPushButton*, QPushButton*> add_closing_buttons(TextRegistry& texts, QBoxLayout* layout,
                                                          const QString& ok_text, QDialog* dialog);

// Digits with a range: above `max` the field shows `above`, below 1 or empty `below`, at once.
FieldRule range_rule(qint64 max, const QString& above, const QString& below);
// The device number (above 32000 "32000", below 1 "128") and server port (outside 1..32000 "8010")
// of the project and options dialogs.
QLineEdit* device_number_field(QWidget* parent);
QLineEdit* server_port_field(QWidget* parent);

// A field keeping digits only (every other character is removed after each change, the caret
// goes to the end); `rule` adds range rules.
QLineEdit* digit_field(QWidget* parent, int max_length, int width_twips, FieldRule rule = {});

// A command line field of the element dialogs: typing stops at 100 characters, but the program
// may put a "~" after them; the whole text is selected on focus; leaving it appends "~" to a
// text that does not end in one (blanks only stay as they are).
QLineEdit* command_field(QWidget* parent, int width_twips, bool tilde_on_leave = true);

// A bordered picture preview of a fixed size in twips, showing its picture stretched.
QLabel* picture_preview(QWidget* parent, int width_twips, int height_twips);
// The colour a preview shows a picture's transparent parts on: the bitmap written of the picture
// holds them in it.
QRgb picture_backdrop(const QLabel* preview);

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

#pragma once
#include "common/ui/text_registry.h"
#include "studio/code_libraries/port_file.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kvl {

// "Protokoll:": a device response typed in hex or ASCII, taken over into the test strip's
// response grid as if it had been received. Its buttons only hide it: the texts stay for the
// next opening while the editor lives.
class BIDI_manuellProtocol : public QDialog {
    Q_OBJECT
public:
    // `place` positions the dialog each time it becomes active (below the editor's test strip).
    explicit BIDI_manuellProtocol(QWidget* parent = nullptr, std::function<void(QWidget*)> place = {});

    enum class Direction { HexToAscii,
                           AsciiToHex };
    Direction direction() const { return direction_; }

    // Presets 0..4: "...CRLF", "...CR", "...LF", "STX...", "...ETX".
    void preset(int k);
    // "Übernehmen": hands the hex text to the grid, then hides.
    void take_over();
    void Sprachtexte_setzen() { texts_.apply(); }

    QLineEdit* hex_box() const { return hex_; }
    QLineEdit* ascii_box() const { return ascii_; }
    QPushButton* take_over_button() const { return takeover_; }
    QPushButton* cancel_button() const { return cancel_; }
    QPushButton* preset_button(int k) const { return presets_[k]; }
    // The hex text is red while its digit count is odd.
    bool hex_complete() const;

Q_SIGNALS:
    void taken_over(const QString& hex);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void hex_changed();
    void ascii_changed();

    QLineEdit* hex_ = nullptr;
    QLineEdit* ascii_ = nullptr;
    QPushButton* presets_[5] = {};
    QPushButton* takeover_ = nullptr;
    QPushButton* cancel_ = nullptr;
    Direction direction_ = Direction::HexToAscii;
    std::function<void(QWidget*)> place_;
    bool writing_ = false;
    TextRegistry texts_;
};

// " Hex/ASCII": the 256 byte values with the names of the control characters; up to five are
// picked into HEX_TextvonASC_HEX_Tabelle. Made for each use and hidden by its buttons.
class frmHex_Asc_Tabelle : public QDialog {
    Q_OBJECT
public:
    explicit frmHex_Asc_Tabelle(QWidget* parent = nullptr);

    // The result: set by "OK", emptied by "Abbrechen"; empty when the picker opens.
    QString HEX_TextvonASC_HEX_Tabelle;

    // Picks the selected entry (mouse press, Enter); false when nothing was added.
    bool pick_selected();
    void ok();
    void cancel();
    void copy();
    void clear();
    void Sprachtexte_setzen() { texts_.apply(); }

    QListWidget* list() const { return list_; }
    QLineEdit* hex_box() const { return text1_; }
    QLineEdit* ascii_box() const { return text2_; }
    QPushButton* button(int k) const { return buttons_[k]; } // 0 Abbrechen, 1 Kopieren, 2 OK, 3 Löschen

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QListWidget* list_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QPushButton* buttons_[4] = {};
    Qt::MouseButton pressed_button_ = Qt::NoButton;
    TextRegistry texts_;
};

// The header of the loaded send file; "Übernehmen" copies its five fields into the editor.
class BIDI_RSC_InfoForm : public QDialog {
    Q_OBJECT
public:
    BIDI_RSC_InfoForm(const QString& caption, const PortHeaderTexts& header,
                      std::function<void(const PortHeaderTexts&)> take_over, QWidget* parent = nullptr);

    void take_over();
    void Sprachtexte_setzen() { texts_.apply(); }

    QLineEdit* maker_box() const { return maker_; }
    QLineEdit* model_box() const { return model_; }
    QLineEdit* protocol_box() const { return protocol_; }
    QLineEdit* category_box() const { return category_; }
    QPlainTextEdit* info_box() const { return info_; }
    QPushButton* take_over_button() const { return takeover_; }
    QPushButton* ok_button() const { return ok_; }

private:
    QLineEdit* maker_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* protocol_ = nullptr;
    QLineEdit* category_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QPushButton* takeover_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::function<void(const PortHeaderTexts&)> take_over_;
    TextRegistry texts_;
};

// A byte-string field: hex digits only (a-f upper-cased, the caret kept where the change was),
// red while the digit count is odd, green while even; with `ascii_tooltip` the tool tip shows
// "ASCII= " and the characters.
void install_hex_field(QLineEdit* edit, int max_digits, bool ascii_tooltip = true);
// The colours of a byte-string field.
QColor hex_field_colour(const QString& hex);

} // namespace kvl

#pragma once
#include <QLabel>
#include <QObject>
#include <functional>
#include <optional>

#include "platform/keyboard_locks.h"

class QColor;
class QLabel;
class QWidget;

namespace kvl {

// The INS, NUM and CAP fields of a main window's status bar: each is shown exactly
// while its key is on. The num and caps locks are read at start and whenever the window
// is activated, where the platform tells them; key presses in the window toggle the states.
class KeyStateLabels : public QObject {
    Q_OBJECT
public:
    using LockReader = std::function<std::optional<LockKeys>()>;
    KeyStateLabels(QWidget* window, QLabel* ins, QLabel* num, QLabel* caps,
                   LockReader read_locks = platform_lock_keys);
    ~KeyStateLabels() override;
    void set(bool insert, bool num, bool caps);
    bool insert() const { return insert_; }
    bool num() const { return num_; }
    bool caps() const { return caps_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void update_locks();

    LockReader read_locks_;
    QWidget* window_;
    QLabel* ins_;
    QLabel* num_label_;
    QLabel* caps_label_;
    bool insert_ = false, num_ = false, caps_ = false;
};

// A status line's message: a text longer than the field is drawn in a smaller font, down to a
// least size, and past that cut with "…"; the whole text is then its tool tip. text() stays whole.
// Without `shrink` the font stays and a long text is only cut.
class StatusTextLabel : public QLabel {
public:
    explicit StatusTextLabel(QWidget* parent, bool shrink = true);
    // The font the text is drawn in now, whether it had to be cut, and the text as drawn.
    QFont drawn_font() const;
    bool cut() const;
    QString shown_text() const { return drawn_text(drawn_font()); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString drawn_text(const QFont& f) const;

    bool shrink_;
};

// A round link indicator: green (on) or red (off).
void set_led(QLabel* led, bool on);
// The indicator in another colour (a blinking one).
void set_led_colour(QLabel* led, const QColor& colour);
QLabel* make_led(QWidget* parent, const QString& name);
// A status field's text colour, set through the palette.
void set_text_colour(QWidget* w, const QColor& c);

} // namespace kvl

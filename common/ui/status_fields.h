#pragma once
#include <QObject>

class QLabel;
class QWidget;

namespace kvl {

// The INS, NUM and CAP fields of a main window's status bar: each is shown exactly
// while its key is on. Key presses anywhere in the window toggle the states.
class KeyStateLabels : public QObject {
    Q_OBJECT
public:
    KeyStateLabels(QWidget* window, QLabel* ins, QLabel* num, QLabel* caps);
    ~KeyStateLabels() override;
    void set(bool insert, bool num, bool caps);
    bool insert() const { return insert_; }
    bool num() const { return num_; }
    bool caps() const { return caps_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* window_;
    QLabel* ins_;
    QLabel* num_label_;
    QLabel* caps_label_;
    bool insert_ = false, num_ = false, caps_ = false;
};

// A round link indicator: green (on) or red (off).
void set_led(QLabel* led, bool on);
QLabel* make_led(QWidget* parent, const QString& name);

} // namespace kvl

#pragma once
#include <QByteArray>
#include <QString>
#include <QWidget>

#include "common/answer_later.h"
#include "common/ui/text_registry.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class QFrame;

namespace kvl {

class DeviceLink;
class TerminalEcho;

// "Kavelo Terminal-Programm": shows what the controller sends and sends typed
// lines, the command box's text and the eight standard queries through the link.
class KVL_Studio_Terminal : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTag = "Kavelo Terminal-Programm";
    static constexpr int kTextLimit = 6000; // more than this ...
    static constexpr int kTextKeep = 4000;  // ... keeps the last 4000 characters

    // `terminal_on_top` 1: topmost, 587 x 370 pixels, shown without taking the focus.
    KVL_Studio_Terminal(DeviceLink& link, qint16 terminal_on_top, QWidget* parent = nullptr);

    QPlainTextEdit* Terminal_Text() const { return text_; }
    QComboBox* EingabeKommando() const { return command_; }
    QPushButton* Sys_Command(int i) const { return buttons_[i]; }
    const QString& typed_line() const { return typed_; }
    QStringList history() const;

    void Sprachtexte_setzen() { texts_.apply(); }
    // Appends a received chunk at the end of the text and puts the caret there.
    void append_received(const QByteArray& chunk);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void send_button(int i);
    void send_command();
    void send(const QString& text);
    void on_text_changed();
    bool text_key(QKeyEvent* k);

    DeviceLink& link_;
    TextRegistry texts_;
    QFrame* panel_ = nullptr;
    QFrame* command_frame_ = nullptr;
    QLabel* command_label_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    TerminalEcho* echo_ = nullptr;
    QComboBox* command_ = nullptr;
    QPushButton* buttons_[9] = {};
    QString typed_;
    int last_button_ = 0; // Qt::MouseButton of the last press in the text area, 0 none
    int right_click_length_ = 0;
    std::unique_ptr<AnswerTicket> clipboard_line_; // the clipboard's text on its way, sent once it arrived
    bool trimming_ = false;
};

} // namespace kvl

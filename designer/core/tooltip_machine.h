#pragma once
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

namespace kvl {

// What the floating tooltip looks at: the cursor (screen pixels), the window under it and the
// active window. The elements of a page have no windows of their own: for all of them the
// window under the cursor is their page window.
class ToolTipProbe {
public:
    virtual ~ToolTipProbe() = default;
    virtual QPoint cursor() const = 0;
    virtual const QObject* window_under_cursor() const = 0;
    virtual const QObject* active_window() const = 0;
};

// The tooltip window (frmToolTip): shows a text with its top-left corner at a screen point,
// sized to the text, without taking the focus.
class ToolTipDisplay {
public:
    virtual ~ToolTipDisplay() = default;
    virtual void show_tip(const QString& text, QPoint top_left) = 0;
    virtual void hide_tip() = 0;
    virtual bool tip_visible() const = 0;
};

// ToolTips2: the floating tooltip of the command lines. A request arms it; when the cursor has
// rested for 30 ms it shows 40 pixels below and 2 pixels left of the cursor and stays 2500 ms;
// leaving the window or another active window hides it at once (checked every 5 ms). It does not
// show again at the point of its last showing; a move of one pixel arms it again.
class ToolTipMachine : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowDelay = 30;
    static constexpr int kHold = 2500;
    static constexpr int kLeaveCheck = 5;

    ToolTipMachine(ToolTipProbe& probe, ToolTipDisplay& display, QObject* parent = nullptr);

    // ToolTip_anzeigen: a request for the window under the cursor.
    void ToolTip_anzeigen(const QString& text);
    // The editor hides the tooltip directly where no command tool tip applies.
    void hide();

    // The timers' ticks (tests drive them by hand).
    void tick();       // tmrToolTip: show after the rest, end of the hold
    void leave_tick(); // tmrToolTip2: the cursor left the window

    // tmrToolTip's interval as the window sees it: 30 (armed), 2500 (holding) or 0 (stopped).
    int interval() const;
    bool leave_check_running() const { return leave_.isActive(); }
    QString text() const { return text_; }

private:
    void restart_delay();
    void restart_hold();
    void stop();

    ToolTipProbe& probe_;
    ToolTipDisplay& display_;
    QTimer delay_; // tmrToolTip while waiting for the cursor to rest
    QTimer hold_;  // tmrToolTip while the tooltip is shown
    QTimer leave_; // tmrToolTip2

    QString text_;                     // ToolTip_Text
    QPoint mouse_{-1, -1};             // ToolTip_Mausposition
    const QObject* window_ = nullptr;  // ToolTip_Fenster
    const QObject* control_ = nullptr; // ToolTip_Control
    QPoint last_shown_{0, 0};          // Letzte_Anzeige_Position
};

// Where a second tip (an element's own one-line tool tip) goes so as not to cover the command
// tooltip `keep`: its top-left unchanged when the two do not meet, else moved up until its
// bottom edge lies just above `keep`.
QPoint tip_clear_of(const QRect& tip, const QRect& keep);

} // namespace kvl

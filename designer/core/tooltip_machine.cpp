/*
 * Runs the tooltip on three repeating timers. A request stores the window, point and text and
 * starts the delay and the leave check; tick() then shows the tip and changes to the hold timer,
 * whose own tick hides it again. Window pointers are only compared, never dereferenced.
 */
#include "designer/core/tooltip_machine.h"

namespace kvl {

ToolTipMachine::ToolTipMachine(ToolTipProbe& probe, ToolTipDisplay& display, QObject* parent)
    : QObject(parent), probe_(probe), display_(display)
{
    delay_.setInterval(kShowDelay);
    hold_.setInterval(kHold);
    leave_.setInterval(kLeaveCheck);
    connect(&delay_, &QTimer::timeout, this, &ToolTipMachine::tick);
    connect(&hold_, &QTimer::timeout, this, &ToolTipMachine::tick);
    connect(&leave_, &QTimer::timeout, this, &ToolTipMachine::leave_tick);
}

int ToolTipMachine::interval() const
{
    if (hold_.isActive())
        return kHold;
    if (delay_.isActive())
        return kShowDelay;
    return 0;
}

void ToolTipMachine::restart_delay()
{
    hold_.stop();
    delay_.start();
}

void ToolTipMachine::restart_hold()
{
    delay_.stop();
    hold_.start();
}

void ToolTipMachine::stop()
{
    delay_.stop();
    hold_.stop();
    leave_.stop();
}

void ToolTipMachine::ToolTip_anzeigen(const QString& text)
{
    window_ = probe_.active_window();
    const QPoint p = probe_.cursor();
    const QObject* w = probe_.window_under_cursor();
    const bool visible = display_.tip_visible();
    if (w == control_ && text == text_ && visible) {
        restart_hold();
        mouse_ = p;
        return;
    }
    if (w == control_ || !visible) {
        // Repeated requests at one point neither restart the delay nor bring the tip back after
        // its hold.
        if (p == mouse_)
            return;
        mouse_ = p;
        // Needed when a new text for the same window replaces one still showing.
        display_.hide_tip();
        restart_delay();
        leave_.start();
        control_ = w;
        text_ = text;
        return;
    }
    display_.hide_tip();
    stop();
}

void ToolTipMachine::hide()
{
    display_.hide_tip();
}

void ToolTipMachine::tick()
{
    const QPoint p = probe_.cursor();
    const QObject* w = probe_.window_under_cursor();
    const QObject* a = probe_.active_window();
    if (a == window_ && w == control_) {
        const bool visible = display_.tip_visible();
        if (p == mouse_ && !visible) {
            if (p != last_shown_) {
                restart_hold();
                display_.show_tip(text_, QPoint(p.x() - 2, p.y() + 40));
                last_shown_ = p;
                return;
            }
            stop();
            return;
        }
        // The delay timer keeps repeating. mouse_ stays at the point of the last request, so the
        // tip needs a new request or the cursor back there.
        if (!visible)
            return; // waits for the cursor to rest
    }
    display_.hide_tip();
    stop();
}

void ToolTipMachine::leave_tick()
{
    if (probe_.window_under_cursor() != control_) {
        display_.hide_tip();
        stop();
    }
}

QPoint tip_clear_of(const QRect& tip, const QRect& keep)
{
    if (!tip.intersects(keep))
        return tip.topLeft();
    // With keep.top() at 240 and a height of 20 the top becomes 220, and the last pixel row is
    // 219.
    return QPoint(tip.left(), keep.top() - tip.height());
}

} // namespace kvl

/*
 * Tracks one line at a time through the device link's send slot and runs step-based windows from a
 * timer. LinkExchange::send remembers its line, and answers are passed on only after the link
 * reports that same line as sent. MaintenanceSteps calls the derived class's run_step on each tick
 * while its timer is switched on.
 */
#include "transfer/link_exchange.h"

#include "studio/link/device_link.h"
#include "transfer/maintenance_lines.h"

namespace kvl {

LinkExchange::LinkExchange(DeviceLink& link, QObject* parent)
    : QObject(parent), link_(link)
{
    connect(&link_, &DeviceLink::line_sent, this, [this](const QByteArray& line) {
        // Only the exact bytes given to send() match; after post() or withdraw() nothing is
        // remembered, so listening stays off.
        if (waiting_.isEmpty() || line != waiting_)
            return;
        link_.clear_Empfang_Antwort();
        waiting_.clear();
        listening_ = true;
        Q_EMIT line_went_out(line);
    });
    connect(&link_, &DeviceLink::answer_received, this, [this](const QByteArray& answer) {
        if (listening_)
            Q_EMIT answer_arrived(answer_text(answer));
    });
}

void LinkExchange::send(const QByteArray& line)
{
    waiting_ = line;
    listening_ = false;
    link_.put_line(line);
}

void LinkExchange::post(const QByteArray& line)
{
    waiting_.clear();
    listening_ = false;
    link_.put_line(line);
}

QString LinkExchange::answer() const
{
    return answer_text(link_.Empfang_Antwort());
}

void LinkExchange::withdraw()
{
    // Comparing the buffer with our line leaves a different line in the slot untouched.
    if (!waiting_.isEmpty() && link_.Sende_Roh() == 1 && link_.Sende_Puffer() == waiting_)
        link_.clear_send_buffer();
    waiting_.clear();
    listening_ = false;
}

int hallo_check_next(int step, bool passed)
{
    switch (step) {
    case 2: return passed ? 6 : 20;
    case 20: return passed ? 6 : 3;
    case 4: return passed ? 6 : 40;
    case 40: return passed ? 6 : 5;
    default: return -1;
    }
}

MaintenanceSteps::MaintenanceSteps(QObject* parent)
    : QObject(parent)
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &MaintenanceSteps::tick);
}

void MaintenanceSteps::set_tick_interval(int ms)
{
    timer_.setInterval(ms);
}

void MaintenanceSteps::set_manual_ticks(bool manual)
{
    manual_ = manual;
    if (manual_)
        timer_.stop();
    else if (timer_on_)
        timer_.start();
}

void MaintenanceSteps::timer_start()
{
    // Set in manual mode too, because tick() refuses to run a step without it.
    timer_on_ = true;
    if (!manual_)
        timer_.start();
}

void MaintenanceSteps::timer_stop()
{
    timer_on_ = false;
    timer_.stop();
}

void MaintenanceSteps::tick()
{
    // A modal dialog inside a step runs its own event loop: no second step meanwhile.
    if (in_tick_ || !timer_on_)
        return;
    in_tick_ = true;
    run_step();
    in_tick_ = false;
}

} // namespace kvl

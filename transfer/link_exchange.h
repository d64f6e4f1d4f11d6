#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kvl {

class DeviceLink;

// One maintenance window's traffic on the device link: a line goes into the raw send
// slot, and once it has gone out the link's answer slot is emptied, so only an answer
// to that line can pass the next test.
class LinkExchange : public QObject {
    Q_OBJECT
public:
    explicit LinkExchange(DeviceLink& link, QObject* parent = nullptr);

    DeviceLink& link() const { return link_; }
    // Puts a complete line (ending in CR LF) into the send slot.
    void send(const QByteArray& line);
    // A line no answer is awaited for (a restart); withdraw() leaves it in the slot.
    void post(const QByteArray& line);
    // The last line is still waiting in the send slot.
    bool line_waiting() const { return !waiting_.isEmpty(); }
    // The link's latest answer, blanks trimmed at both ends.
    QString answer() const;
    // Takes a line of ours out of the send slot when it has not gone out yet, and stops
    // passing answers on (cancel).
    void withdraw();

Q_SIGNALS:
    void line_went_out(const QByteArray& line);
    // An answer arrived after the last line went out (blanks trimmed).
    void answer_arrived(const QString& answer);

private:
    DeviceLink& link_;
    QByteArray waiting_;
    bool listening_ = false;
};

// The two-HALLO connection check of the link transfer and the assistant: steps 2 and 20 test
// the first HALLO, step 3 sends the second, steps 4 and 40 test it; a passed test leads to
// step 6, the last failed one to step 5. The next step after a test step, -1 for other steps.
int hallo_check_next(int step, bool passed);

// Icons of the notices a maintenance model asks its window to show.
enum class NoticeIcon { Information,
                        Exclamation,
                        Critical };

// The step machine of a maintenance window: a 1000 ms window timer carries out one step
// per tick, chosen by the step number; a tick that falls due while a step is still
// running (a modal dialog inside it) does nothing.
class MaintenanceSteps : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    explicit MaintenanceSteps(QObject* parent = nullptr);

    int step() const { return step_; }
    // The window timer is switched on (also when ticks are driven by hand).
    bool timer_on() const { return timer_on_; }
    // Tests: the timer's interval, or no timer at all (ticks only through tick()).
    void set_tick_interval(int ms);
    void set_manual_ticks(bool manual);

    // One tick: the current step.
    void tick();

Q_SIGNALS:
    // Something the window shows changed.
    void changed();
    // A message box for the window: text, title ("" = the program's title), icon.
    void notice(const QString& text, const QString& title, kvl::NoticeIcon icon);

protected:
    virtual void run_step() = 0;
    void set_step(int step) { step_ = step; }
    void timer_start();
    void timer_stop();

private:
    QTimer timer_;
    int step_ = 0;
    bool timer_on_ = false;
    bool manual_ = false;
    bool in_tick_ = false;
};

} // namespace kvl

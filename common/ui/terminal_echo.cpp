/*
 * Collects received bytes and passes them to the pane at a limited rate. add() trims what waits,
 * then calls flush() at once or starts the single-shot timer that will; flush() restarts the clock
 * that add() measures the next interval from.
 */
#include "common/ui/terminal_echo.h"

#include <QPlainTextEdit>
#include <QTimer>

#include "common/cp1252.h"
#include "common/ui/link_dialog_fields.h"

namespace kvl {

TerminalEcho::TerminalEcho(QPlainTextEdit* pane, int limit, int keep, LoneCr lone_cr, int refresh_ms,
                           QObject* parent)
    : QObject(parent), pane_(pane), limit_(limit), keep_(keep), lone_cr_(lone_cr), refresh_ms_(refresh_ms)
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TerminalEcho::flush);
}

void TerminalEcho::add(const QByteArray& received)
{
    // At most two received bytes make one shown character (CR LF): more than this many bytes
    // before the end can no longer show.
    const qsizetype bound = 2 * qsizetype(qMax(limit_, keep_)) + 2;
    const char* p = received.constData();
    const qsizetype n = received.size();
    if (lone_cr_ == LoneCr::Dropped) {
        // Counts back from the end over bytes other than CR, so dropped ones use up none of the
        // bound. With a limit of 1000 and a smaller keep, the bound is 2002.
        qsizetype from = n, kept = 0;
        while (from > 0 && kept < bound)
            kept += p[--from] != '\r';
        for (qsizetype i = from; i < n; ++i)
            if (p[i] != '\r')
                pending_.append(p[i]);
    } else {
        const qsizetype from = qMax<qsizetype>(0, n - bound);
        pending_.append(p + from, n - from);
    }
    if (pending_.size() > bound)
        pending_.remove(0, pending_.size() - bound);

    if (timer_->isActive())
        return;
    // Before the first update the clock is not valid and counts as a full interval, so the first
    // piece shows without delay.
    const qint64 since = shown_.isValid() ? shown_.elapsed() : qint64(refresh_ms_);
    if (since >= refresh_ms_)
        flush();
    else
        timer_->start(int(refresh_ms_ - since));
}

void TerminalEcho::flush()
{
    timer_->stop();
    QByteArray shown;
    // A last CR is held back: "AB" CR shows "AB", and a LF arriving next is converted together
    // with the CR as one line end.
    if (lone_cr_ == LoneCr::LineEnd && pending_.endsWith('\r')) {
        shown = pending_.left(pending_.size() - 1);
        pending_ = QByteArrayLiteral("\r");
    } else {
        shown.swap(pending_);
    }
    if (shown.isEmpty())
        return;
    append_terminal_text(pane_, from_cp1252(shown), limit_, keep_);
    shown_.start();
}

} // namespace kvl

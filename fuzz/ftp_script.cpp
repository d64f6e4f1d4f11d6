#include "fuzz/ftp_script.h"
#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kvl::fuzz {

void serve_until(ScriptedServer& server, const std::function<bool()>& done, qint64 limit_ms)
{
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    QElapsedTimer clock;
    clock.start();
    int seen = server.activity;
    int idle_turns = 0;
    while (!done()) {
        check(clock.elapsed() < limit_ms);
        const bool busy = events->processEvents(QEventLoop::AllEvents);
        if (busy || server.activity != seen) {
            seen = server.activity;
            idle_turns = 0;
        } else if (++idle_turns >= kQuietTurns) {
            idle_turns = 0;
            // A server with nothing more to say leaves the client to its own timers.
            if (!server.advance() && !done()) {
                QTimer wake; // the wait ends in any case
                wake.setSingleShot(true);
                wake.start(5);
                events->processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
    }
}

} // namespace kvl::fuzz

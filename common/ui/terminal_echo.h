#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

class QPlainTextEdit;
class QTimer;

namespace kvl {

// Received bytes (CP1252) shown at the end of a terminal pane that keeps at most `limit`
// characters and is then cut to its last `keep` (append_terminal_text). Only the end of what was
// received that can still show is kept and converted, however large a piece is. With a refresh
// interval, a piece is shown at once when the pane was last updated an interval ago or more, and
// otherwise together with what follows when the interval is over: a flood lays the pane out once
// per interval, not once per piece read.
class TerminalEcho : public QObject {
    Q_OBJECT
public:
    // A CR without a LF after it shows as a line end, or not at all. A CR LF is one line end
    // either way, also when its two bytes arrive in different pieces.
    enum class LoneCr { LineEnd,
                        Dropped };

    // `refresh_ms` 0 shows every piece at once. `parent` (the pane's window) must not outlive the pane.
    TerminalEcho(QPlainTextEdit* pane, int limit, int keep, LoneCr lone_cr, int refresh_ms, QObject* parent);

    void add(const QByteArray& received);
    // Shows what waits now.
    void flush();
    // Received bytes not shown yet (a last CR waits for the byte after it).
    const QByteArray& pending() const { return pending_; }

private:
    QPlainTextEdit* pane_;
    int limit_;
    int keep_;
    LoneCr lone_cr_;
    int refresh_ms_;
    QByteArray pending_;
    QElapsedTimer shown_; // since the pane was last updated
    QTimer* timer_;
};

} // namespace kvl

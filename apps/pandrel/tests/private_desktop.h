#pragma once
// A desktop of its own for the tests that need a real X server with a window manager (stacking,
// always-on-top, minimising, placing): a private Xvfb with openbox on it, or without any window
// manager. The test binary runs one of its own session tests there (QT_QPA_PLATFORM=xcb); a
// session test outside such a run is skipped.
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QMenu>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

#include "testing/test_support.h"

namespace kvl::test {

class PrivateDesktop {
public:
    enum class Manager { Openbox, Bare };
    // `window_manager_arguments` go to openbox after its own (a configuration file, say).
    explicit PrivateDesktop(const QString& screen = QStringLiteral("1280x800x24"), Manager manager = Manager::Openbox,
                            const QStringList& window_manager_arguments = {});
    PrivateDesktop(const QString& screen, const QStringList& window_manager_arguments);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // The X server runs and the window manager (where one is asked for) has taken it over.
    bool ready() const { return ready_; }
    // Why not ready (a missing program, a start that failed).
    QString missing() const { return missing_; }
    QByteArray display() const { return display_; }

    using Session = ChildTestRun;
    // Runs the session test `name` ("Suite.Test") of this binary on the desktop.
    Session run_session(const QString& name, int timeout_ms = 180000) const;

private:
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> wm_;
    QByteArray display_;
    QString missing_;
    bool ready_ = false;
};

// In a session test: this process runs on a private desktop (started by run_session).
bool on_private_desktop();

// What the window manager of this process's display says (0 / empty when it cannot be read), of
// windows named by their native window's id now (QWindow::winId: a window whose stay-on-top state
// changed gets a new one when it is shown again):
// the client windows from the bottom of the stack to its top, whether a window is kept above
// the others, and a window's place on the screen (its inner area).
QList<quint64> stacking_order();
// A window manager runs on the display (it names itself on the root window).
bool window_manager_runs();
bool kept_above(quint64 window);
// A window's _NET_WM_STATE atoms as stored on it, and an atom by its name.
QList<quint64> window_states(quint64 window);
void set_window_states(quint64 window, const QList<quint64>& states);
quint64 atom(const char* name);
QRect screen_rect(quint64 window);
// The window with the frame the window manager put around it, as the X server has it now (the
// window itself while it is not framed).
QRect frame_rect(quint64 window);
// Moves a window on the screen as the window manager does when the user drags it (the program
// only hears of it).
void move_on_screen(quint64 window, const QPoint& to);
// What a user's click into a window makes of it: under a window manager asked as a pager asks
// (a request from the user, with the time of now), raised and focused; without one, raised and
// given the input focus.
void click_into(quint64 window);
// Another program lowers its window to the bottom of the stack.
void lower_window(quint64 window);
// The window manager is asked to close a window, as its close box does (without one the window is
// asked itself), or to minimise it, as its window menu does.
void close_by_window_manager(quint64 window);
void minimise_by_window_manager(quint64 window);
// The window is minimised (ICCCM WM_STATE is IconicState).
bool iconic(quint64 window);

// The longest the window thread was away from its event loop while it ran: a timer of 10 ms and
// the gaps between its turns, less the time the thread waited for a processor in each (on a loaded
// machine the scheduler, not the program, keeps it away then; the kernel counts that wait).
class WindowThreadGaps {
public:
    WindowThreadGaps()
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 waited = runqueue_wait_ns();
            const qint64 gap = since_.restart() - (waited - waited_) / 1000000;
            waited_ = waited;
            longest_ = std::max(longest_, gap);
        });
        waited_ = runqueue_wait_ns();
        since_.start();
        timer_.start(10);
    }
    qint64 longest() const { return longest_; }

private:
    // This thread's time waiting on a run queue (ns), from /proc/thread-self/schedstat; 0 without it.
    static qint64 runqueue_wait_ns()
    {
        QFile f(QStringLiteral("/proc/thread-self/schedstat"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() : 0;
    }
    QTimer timer_;
    QElapsedTimer since_;
    qint64 waited_ = 0;
    qint64 longest_ = 0;
};

// The edit menu a right click on `target` opens, once the clipboard answered whether it holds
// text: whether its paste is enabled then (and, with `take`, the paste chosen).
inline bool edit_menu_offers_paste(QWidget* target, bool take)
{
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &click);
    QMenu* menu = nullptr;
    QAction* paste = nullptr;
    EXPECT_TRUE(wait_until([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == QLatin1String("qt_edit_menu"))
                menu = m;
        paste = menu ? menu->findChild<QAction*>(QStringLiteral("kvl_paste")) : nullptr;
        return paste && paste->property("kvl_answered").toBool();
    }, 10000)) << "no edit menu, or its paste never answered";
    const bool offered = paste && paste->isEnabled();
    if (offered && take)
        paste->trigger();
    if (menu)
        menu->close();
    return offered;
}

} // namespace kvl::test

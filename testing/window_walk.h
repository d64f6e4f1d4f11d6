#pragma once
// A walk over the windows a program opens: each window shown while a command runs is checked
// against the available area of its screen (modal dialogs from inside their exec) and closed.
// The walk runs in a child run of the test binary on an offscreen screen of a given size.
#include <QList>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "testing/test_support.h"

class QTimer;
class QWidget;

namespace kvl::test {

using ScreenRun = ChildTestRun;
// Runs the test `name` ("Suite.Test") of this binary on the offscreen platform with one screen of `size`.
ScreenRun run_on_screen(const QString& name, QSize size, int timeout_ms = 300000);
// The same on screens side by side at the given places of one desktop (the first is the primary).
ScreenRun run_on_screens(const QString& name, const QList<QRect>& screens, int timeout_ms = 300000);
// The screen size this process was given by run_on_screen (invalid when it was not started so).
QSize given_screen();
// This process runs on a screen given by run_on_screen, and the screen has that size (else a failure).
bool on_given_screen();
// Runs the test `name` on screens of 800 x 600 and 1024 x 768; each run must pass.
void expect_passes_on_small_screens(const QString& name);

// What of `window` lies outside the available area of its screen: its frame, and each visible
// control's shown part; and each push button that is cut with no scroll bar to reach the rest.
QStringList off_screen_parts(QWidget* window);

// What of `window` a user cannot see without scrolling or moving it: its frame where it lies outside
// the available area of the screen under its middle, and each shown button, and each of `also`,
// that is not shown whole (cut by the screen's edge or by what holds it, a scroll area included).
QStringList out_of_view(QWidget* window, const QList<QWidget*>& also = {});

// A picture of the screen with `window` on it, for a person to look at, in the folder that
// KVL_WALK_SHOTS names (nothing when it is not set).
void screen_shot(const QString& what, QWidget* window);

class WindowWalk {
public:
    // Answers every prompt with No, Cancel or nothing while it lives.
    WindowWalk();
    ~WindowWalk();
    WindowWalk(const WindowWalk&) = delete;
    WindowWalk& operator=(const WindowWalk&) = delete;

    // Runs `command`; every window it shows is checked and closed again.
    void open(const QString& what, const std::function<void()>& command);
    // Checks a window that is open without closing it.
    void check(const QString& what, QWidget* window);

    // "<what>: <window>: <part> ..." for each part outside the screen.
    const QStringList& faults() const { return faults_; }
    // "<what>: <window> <w>x<h>" for each window checked.
    const QStringList& checked() const { return checked_; }

private:
    void poll();

    QStringList faults_;
    QStringList checked_;
    QString what_;
    QList<QPointer<QWidget>> seen_modal_;
    std::unique_ptr<QTimer> poll_;
    std::shared_ptr<void> responder_;
};

} // namespace kvl::test

// The virtual server's window and every window its buttons open lie inside screens of 800 x 600 and
// 1024 x 768 with every control they show.
#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

#include "apps/tolvane/tolvane_program.h"
#include "testing/test_support.h"
#include "testing/window_walk.h"

using namespace kvl;

// Runs in a child process on a screen of the size it is given.
TEST(UserMeetsWindowWalk, OnTheGivenScreen)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the test below)";
    TolvaneProgram program;
    program.start({}, test::free_tcp_port(), QStringLiteral("tolvane-walk-%1").arg(QCoreApplication::applicationPid()));
    ServerWindow& window = program.window();
    ASSERT_TRUE(test::wait_until([&] { return window.isVisible(); }));
    test::WindowWalk walk;
    walk.check(QStringLiteral("start"), &window);
    // Each of the window's buttons; the window is shown again after one that hid it.
    int run = 0;
    for (QToolButton* b : window.findChildren<QToolButton*>()) {
        if (!b->isVisible() || !b->isEnabled())
            continue;
        ++run;
        const QString what = QStringLiteral("button ") + b->toolTip();
        walk.open(what, [b] { b->click(); });
        if (!window.isVisible())
            window.showNormal();
        walk.check(what, &window);
    }
    EXPECT_TRUE(walk.faults().isEmpty()) << walk.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(run, 0);
    std::printf("%s\n", qPrintable(walk.checked().join(QLatin1Char('\n'))));
}

TEST(UserMeetsWindowWalkScreens, EveryServerWindowFitsScreensOf800x600And1024x768)
{
    test::expect_passes_on_small_screens(QStringLiteral("UserMeetsWindowWalk.OnTheGivenScreen"));
}

// Every window and dialog that the designer's commands open lies inside screens of 800 x 600 and
// 1024 x 768 with every control it shows.
#include <QAction>
#include <QScreen>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "designer/core/main_window_rules.h"
#include "testing/window_walk.h"

using namespace kvl;

namespace {

class UserMeetsWindowWalk : public test::PandrelAssembled {};

} // namespace

// Runs in a child process on a screen of the size it is given.
TEST_F(UserMeetsWindowWalk, OnTheGivenScreen)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the tests below)";
    // The demo with its panel on this machine, whose closed FTP port ends the transfers at once.
    if (!ftp_port_closed())
        GTEST_SKIP() << "port 21 of this machine is open";
    const QString panel = copy_demo_refusing_panel();
    ASSERT_TRUE(start({panel}) && program->state().project_open());
    ASSERT_TRUE(test::wait_until([&] { return program->frame().toolbox() && program->frame().toolbox()->isVisible(); }));
    test::WindowWalk walk;
    walk.check(QStringLiteral("start"), &program->frame());
    walk.check(QStringLiteral("start"), program->frame().toolbox());

    // Every command of the main window, those that leave the open project last; not the ones that
    // end the program or start another.
    using C = DesignerCommand;
    const QList<C> last = {C::Neu, C::Oeffnen};
    const QList<C> left_out = {C::ProgrammBeenden, C::StudioStarten, C::Schliessen, C::RecentFile};
    QList<C> commands;
    for (int c = int(C::Neu); c <= int(C::Originalgroesse); ++c)
        if (!last.contains(C(c)) && !left_out.contains(C(c)))
            commands.append(C(c));
    commands += last;
    int run = 0;
    for (C c : commands) {
        QAction* a = program->frame().action(c);
        if (!a || !a->isEnabled())
            continue;
        ++run;
        walk.open(QStringLiteral("command ") + a->text().trimmed(), [a] { a->trigger(); });
    }

    EXPECT_TRUE(walk.faults().isEmpty()) << walk.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(walk.checked().size(), run / 2) << walk.checked().join(QLatin1Char('\n')).toStdString();
    std::printf("%s\n", qPrintable(walk.checked().join(QLatin1Char('\n'))));
}

TEST(UserMeetsWindowWalkScreens, EveryDesignerWindowFitsScreensOf800x600And1024x768)
{
    test::expect_passes_on_small_screens(QStringLiteral("UserMeetsWindowWalk.OnTheGivenScreen"));
}

// What a user of the designer meets on a desktop of its own, under openbox and without a window
// manager: the toolbox in front after a minimise and restore, in front of another program's window
// while a designer dialog waits; a simulation that shows its page and can always be ended.
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "apps/pandrel/tests/private_desktop.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/export/ui/print_management.h"

using namespace kvl;
using test::wait_until;

namespace {

// A busy machine answers late: long bounds for what the window manager and the program's timer do.
constexpr int kDesktopMs = 30000;

quint64 id_of(const QWidget* w)
{
    return w->windowHandle() ? w->windowHandle()->winId() : 0;
}

bool on_screen(const QWidget* w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// `upper` stands above `lower` in the desktop's stack.
bool above(quint64 upper, quint64 lower)
{
    const QList<quint64> order = test::stacking_order();
    const qsizetype u = order.indexOf(upper), l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

QString places(std::initializer_list<std::pair<const char*, quint64>> windows)
{
    const QList<quint64> order = test::stacking_order();
    QStringList out;
    for (const auto& [name, id] : windows)
        out << QStringLiteral("%1 at %2").arg(QLatin1String(name)).arg(order.indexOf(id));
    return out.join(QStringLiteral(", ")) + QStringLiteral(" of %1").arg(order.size());
}

// The whole screen for a person, when KVL_SHOT_DIR names a folder.
void keep_screen(const QString& name)
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Another program with a plain window of its own on the desktop.
class OtherProgram {
public:
    explicit OtherProgram(const QStringList& how = {})
    {
#ifdef KVL_PLAIN_WINDOW
        process_.start(QStringLiteral(KVL_PLAIN_WINDOW), QStringList{QStringLiteral("anderes Programm")} + how);
        wait_until([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, kDesktopMs);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("shown "))
            id_ = line.mid(6).toULongLong();
#endif
    }
    ~OtherProgram()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            test::stop_program(process_);
    }
    quint64 id() const { return id_; }
    // The program printed `line`.
    bool said(const QByteArray& line)
    {
        return wait_until([&] {
            while (process_.canReadLine())
                if (process_.readLine().trimmed() == line)
                    return true;
            return process_.state() == QProcess::NotRunning;
        }, kDesktopMs) && process_.state() == QProcess::Running;
    }

private:
    QProcess process_;
    quint64 id_ = 0;
};

// The designer on a desktop of its own: the session tests below.
class ToolboxDesktop : public test::PandrelAssembled {
protected:
    void SetUp() override
    {
        if (!test::on_private_desktop())
            GTEST_SKIP() << "runs on a private desktop (UserMeetsToolboxDesktops)";
        PandrelAssembled::SetUp();
        managed_ = test::window_manager_runs();
    }
    // The demo open, the floating toolbox and the main window on the screen.
    Design_Toolbox* shown_toolbox()
    {
        Design_Toolbox* tb = start_demo();
        if (!tb)
            return nullptr;
        pandrel::MDIForm1& main = program->frame();
        const bool up = wait_until([&] { return on_screen(tb) && on_screen(&main); }, kDesktopMs);
        return up ? tb : nullptr;
    }
    // Tool 5 pressed: the simulation runs with its frame and start page on the screen.
    bool simulation_started(Design_Toolbox* tb)
    {
        QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
        PanelSimulation* sim = program->simulation();
        return wait_until([&] {
            return sim->running() && sim->frame() && on_screen(sim->frame()) && sim->Aktive_Standardseite()
                   && on_screen(sim->Aktive_Standardseite());
        }, kDesktopMs);
    }
    // The program's timer has ticked `n` times more while the simulation runs.
    bool ticks_passed(int n)
    {
        int ticks = 0;
        const QMetaObject::Connection c = QObject::connect(&program->frame(), &pandrel::MDIForm1::simulation_blink,
                                                           [&ticks] { ++ticks; });
        const bool passed = wait_until([&] { return ticks >= n; }, kDesktopMs);
        QObject::disconnect(c);
        return passed;
    }
    // Another program's window lowered beneath what `keeper` keeps in front, while a window that
    // is not shown stands over it in the stack: the keeper looks at the stack and raises nothing.
    static void expect_no_raise_when_lowered(const FrontKeeper& keeper, quint64 other)
    {
        QWindow unmapped; // made on the X server, never shown: at the top of the stack
        unmapped.create();
        // Idle once the windows stand in order (a modal window over the kept one, uncovered by
        // each raise, does not set off raise after raise).
        ASSERT_TRUE(wait_until([&] { return !keeper.checking(); }, kDesktopMs)) << "the keeper keeps looking at the stack";
        const int looked = keeper.looks(), raised = keeper.raises();
        test::lower_window(other);
        // The keeper looks where the lowering changed the stack (a window already at the bottom
        // changes nothing, and the X server tells nothing).
        wait_until([&] { return keeper.looks() > looked && !keeper.checking(); }, 5000);
        EXPECT_EQ(keeper.raises(), raised) << "raised though nothing covered it";
    }
    bool managed_ = false; // a window manager runs
};

} // namespace

// The main window minimised and restored, then a click into the terminal: the toolbox is in front
// of the terminal and the main window after each round.
TEST_F(ToolboxDesktop, TheToolboxIsInFrontAfterAMinimiseAndRestoreAndAClickIntoTheTerminal)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    pandrel::KVL_Studio_Terminal* term = program->link()->open_terminal();
    ASSERT_TRUE(term);
    ASSERT_TRUE(wait_until([&] { return on_screen(term); }, kDesktopMs));
    const quint64 main_id = id_of(&main), term_id = id_of(term);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        main.showMinimized();
        // The program has heard it too (its window went from the screen after the window manager
        // marked it minimised): a restore it has not heard of yet leaves it minimised for Qt.
        ASSERT_TRUE(wait_until([&] {
            return tb->isHidden() && (!managed_ || (test::iconic(main_id) && !main.windowHandle()->isExposed()));
        }, kDesktopMs));
        // Restored as from the task bar.
        if (managed_)
            test::click_into(main_id);
        else
            main.showNormal();
        ASSERT_TRUE(wait_until([&] { return !main.isMinimized() && on_screen(tb); }, kDesktopMs))
            << "main window " << (main.isMinimized() ? "minimised" : "restored") << (test::iconic(main_id) ? " (iconic)" : "")
            << ", toolbox " << (tb->isVisible() ? "shown" : "hidden") << (on_screen(tb) ? " on the screen" : "");
        const quint64 tb_id = id_of(tb);
        test::click_into(term_id);
        ASSERT_TRUE(wait_until([&] { return term->isActiveWindow(); }, kDesktopMs));
        EXPECT_TRUE(wait_until([&] { return above(tb_id, term_id) && above(tb_id, main_id); }, kDesktopMs))
            << places({{"toolbox", tb_id}, {"terminal", term_id}, {"main window", main_id}}).toStdString();
        if (managed_) {
            EXPECT_TRUE(test::kept_above(tb_id));
        }
    }
    keep_screen(managed_ ? QStringLiteral("toolbox_after_restore_and_terminal_click")
                         : QStringLiteral("toolbox_after_restore_and_terminal_click_no_window_manager"));
}

// A designer dialog waits (Druck-Management) and the user clicks into another program's window:
// the dialog stands in front of the toolbox, the toolbox in front of the other program's window;
// after the dialog the toolbox is still in front of it.
TEST_F(ToolboxDesktop, TheToolboxStaysInFrontOfAnotherProgramWhileADialogWaits)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    OtherProgram other;
    ASSERT_NE(other.id(), 0u) << "the other program's window did not show";
    const quint64 other_id = other.id(), main_id = id_of(&main), tb_id = id_of(tb);
    bool seen = false;
    test::on_next_modal<Design_Print_Management>(
        [&](Design_Print_Management* d) {
            const auto close = qScopeGuard([d] { d->reject(); });
            ASSERT_TRUE(wait_until([&] { return on_screen(d); }, kDesktopMs));
            const int fronts = tb->front_keeper().fronts();
            const quint64 d_id = id_of(d);
            test::click_into(other_id);
            ASSERT_TRUE(wait_until([&] { return above(other_id, main_id); }, kDesktopMs));
            EXPECT_TRUE(wait_until([&] { return above(d_id, tb_id) && above(tb_id, other_id); }, kDesktopMs))
                << places({{"dialog", d_id}, {"toolbox", tb_id}, {"other program", other_id}}).toStdString();
            if (managed_) {
                EXPECT_TRUE(test::kept_above(tb_id));
            } else {
                // The dialog over the toolbox is the program's own: it covers nothing to raise.
                expect_no_raise_when_lowered(tb->front_keeper(), other_id);
                // A second modal window over the dialog and the toolbox: each of the two is
                // brought in front once, however often a raise uncovers the other.
                QDialog box(d);
                box.setWindowModality(Qt::ApplicationModal);
                box.setGeometry(QRect(tb->geometry().topLeft() + QPoint(10, 10), QSize(220, 140)));
                box.show();
                ASSERT_TRUE(wait_until([&] { return on_screen(&box); }, kDesktopMs));
                EXPECT_TRUE(wait_until([&] { return !tb->front_keeper().checking(); }, kDesktopMs))
                    << "the keeper keeps looking at the stack";
                EXPECT_LT(tb->front_keeper().fronts() - fronts, 5);
                box.hide();
            }
            // Brought in front when it came, not again at each part of it that a raise uncovered.
            EXPECT_LT(tb->front_keeper().fronts() - fronts, 5);
        },
        &seen);
    main.run(DesignerCommand::DruckManagement);
    ASSERT_TRUE(seen);
    test::click_into(other_id);
    EXPECT_TRUE(wait_until([&] { return above(tb_id, other_id); }, kDesktopMs))
        << places({{"toolbox", tb_id}, {"other program", other_id}}).toStdString();
    // Without a window manager the program raises the toolbox only where something covers it:
    // another program's window lowered beneath it is looked at and left alone.
    if (!managed_) {
        expect_no_raise_when_lowered(tb->front_keeper(), other_id);
        // Another program lowers the toolbox itself, to the very bottom of the stack: the program
        // brings it back in front.
        test::lower_window(tb_id);
        EXPECT_TRUE(wait_until([&] { return above(tb_id, other_id); }, kDesktopMs))
            << places({{"toolbox", tb_id}, {"other program", other_id}}).toStdString();
    }
}

// Without a window manager, another program raises its window each time the toolbox stands over
// it, 50 times: the program gives way after a burst of 20 raises for the rest of its 2 s and takes
// the front back once the burst is over, so the fight lasts more than one burst, and when the other
// program has stopped, the toolbox is in front of it.
TEST_F(ToolboxDesktop, TheToolboxIsInFrontAgainOnceAnotherProgramStoppedFightingForTheFront)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    QElapsedTimer fight;
    fight.start();
    OtherProgram other({QStringLiteral("fight"), QStringLiteral("50")});
    ASSERT_NE(other.id(), 0u) << "the other program's window did not show";
    const quint64 other_id = other.id(), tb_id = id_of(tb);
    EXPECT_TRUE(other.said("stopped fighting")) << "the fight never ended";
    EXPECT_GE(fight.elapsed(), 2000) << "the program never gave way";
    EXPECT_TRUE(wait_until([&] { return above(tb_id, other_id); }, kDesktopMs))
        << places({{"toolbox", tb_id}, {"other program", other_id}}).toStdString();
}

// The simulation's toolbox minimised and closed through the window manager: the program's timer
// brings it back while the simulation runs, and closing it ends the simulation (the main window
// back, its toolbox and "Projekt" with it).
TEST_F(ToolboxDesktop, ASimulationEndsWhenItsToolboxIsClosed)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    ASSERT_TRUE(simulation_started(tb));
    pandrel::MDIForm1& main = program->frame();
    PanelSimulation* sim = program->simulation();
    Simulations_Frame* frame = sim->frame();
    const quint64 frame_id = id_of(frame);
    test::minimise_by_window_manager(frame_id);
    ASSERT_TRUE(wait_until([&] { return frame->isMinimized(); }, kDesktopMs));
    EXPECT_TRUE(wait_until([&] { return !test::iconic(id_of(frame)) && on_screen(frame); }, kDesktopMs))
        << "the simulation's toolbox stayed away";
    ASSERT_TRUE(sim->running());
    test::close_by_window_manager(id_of(frame));
    EXPECT_TRUE(wait_until([&] { return !sim->running(); }, kDesktopMs)) << "the simulation goes on";
    EXPECT_TRUE(wait_until([&] { return !main.isMinimized() && on_screen(&main) && on_screen(tb)
                                        && main.menu_Projekt()->isEnabled(); }, kDesktopMs));
}

// The main window closed during a simulation: the simulation and the program end (its event loop
// returns as main()'s does), no window of it left on the screen.
TEST_F(ToolboxDesktop, ClosingTheMainWindowDuringASimulationEndsTheProgram)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    ASSERT_TRUE(simulation_started(tb));
    pandrel::MDIForm1& main = program->frame();
    const quint64 main_id = id_of(&main);
    // Its task bar entry's "Schließen" ("Programm beenden" is in the menu disabled meanwhile).
    QTimer::singleShot(0, &main, [&] { test::close_by_window_manager(main_id); });
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    give_up.start(kDesktopMs);
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end";
    EXPECT_FALSE(program->simulation()->running());
    QStringList left;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            left << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
}

// Tool 5 pressed: the main window is minimised and stays so, the start page stands in front of
// it and the simulation's toolbox in front of the page.
TEST_F(ToolboxDesktop, TheSimulationStartsWithTheMainWindowMinimisedAndThePageInFront)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    ASSERT_TRUE(simulation_started(tb));
    PanelSimulation* sim = program->simulation();
    const quint64 main_id = id_of(&main), frame_id = id_of(sim->frame()),
                  page_id = id_of(sim->Aktive_Standardseite());
    if (managed_) {
        EXPECT_TRUE(wait_until([&] { return test::iconic(main_id); }, kDesktopMs)) << "the main window was not minimised";
    }
    ASSERT_TRUE(ticks_passed(3));
    if (managed_) {
        EXPECT_TRUE(test::iconic(main_id) && main.isMinimized()) << "the main window came back";
    } else {
        EXPECT_TRUE(above(page_id, main_id)) << places({{"page", page_id}, {"main window", main_id}}).toStdString();
    }
    EXPECT_TRUE(wait_until([&] { return above(frame_id, page_id); }, kDesktopMs))
        << places({{"simulation's toolbox", frame_id}, {"page", page_id}}).toStdString();
    keep_screen(managed_ ? QStringLiteral("simulation_just_started") : QStringLiteral("simulation_just_started_no_window_manager"));
}

namespace {

struct Session {
    const char* name;
    const char* test;
    const char* screen;
    test::PrivateDesktop::Manager manager;
};

class UserMeetsToolboxDesktops : public ::testing::TestWithParam<Session> {};

constexpr auto kOpenbox = test::PrivateDesktop::Manager::Openbox;
constexpr auto kBare = test::PrivateDesktop::Manager::Bare;

} // namespace

TEST_P(UserMeetsToolboxDesktops, OnAPrivateDesktop)
{
    const Session& p = GetParam();
    test::PrivateDesktop desktop(QString::fromLatin1(p.screen), p.manager);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.missing().toStdString();
    const test::PrivateDesktop::Session s = desktop.run_session(QStringLiteral("ToolboxDesktop.") + QLatin1String(p.test));
    EXPECT_TRUE(s.passed()) << s.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    UserMeetsDesktopWindowSessions, UserMeetsToolboxDesktops,
    ::testing::Values(
        Session{"MinimiseRestoreAndTerminalUnderOpenbox", "TheToolboxIsInFrontAfterAMinimiseAndRestoreAndAClickIntoTheTerminal",
                "1280x800x24", kOpenbox},
        Session{"MinimiseRestoreAndTerminalWithoutAWindowManager",
                "TheToolboxIsInFrontAfterAMinimiseAndRestoreAndAClickIntoTheTerminal", "1280x800x24", kBare},
        Session{"DialogAndOtherProgramUnderOpenbox", "TheToolboxStaysInFrontOfAnotherProgramWhileADialogWaits",
                "1280x800x24", kOpenbox},
        Session{"DialogAndOtherProgramWithoutAWindowManager", "TheToolboxStaysInFrontOfAnotherProgramWhileADialogWaits",
                "1280x800x24", kBare},
        Session{"FightForTheFrontWithoutAWindowManager",
                "TheToolboxIsInFrontAgainOnceAnotherProgramStoppedFightingForTheFront", "1280x800x24", kBare},
        Session{"SimulationToolboxClosedUnderOpenbox", "ASimulationEndsWhenItsToolboxIsClosed", "1280x800x24", kOpenbox},
        Session{"MainWindowClosedDuringASimulationUnderOpenbox", "ClosingTheMainWindowDuringASimulationEndsTheProgram",
                "1280x800x24", kOpenbox},
        Session{"MainWindowClosedDuringASimulationWithoutAWindowManager",
                "ClosingTheMainWindowDuringASimulationEndsTheProgram", "1280x800x24", kBare},
        Session{"SimulationStartAt800x600UnderOpenbox", "TheSimulationStartsWithTheMainWindowMinimisedAndThePageInFront",
                "800x600x24", kOpenbox},
        Session{"SimulationStartAt800x600WithoutAWindowManager",
                "TheSimulationStartsWithTheMainWindowMinimisedAndThePageInFront", "800x600x24", kBare}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

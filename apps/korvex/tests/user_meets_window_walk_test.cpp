// Every window and dialog of the studio, opened as a user opens it (its menus, the windows its main
// window opens for a system, the command-syntax designer), lies inside screens of 800 x 600 and
// 1024 x 768 with every control it shows.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "apps/korvex/tests/korvex_fixture.h"
#include "command_designer/ui/studio_designer.h"
#include "studio/core/ui/studio_openers.h"
#include "testing/window_walk.h"

using namespace kvl;

namespace {

class UserMeetsWindowWalk : public KorvexFixture {};

// The entries of a menu and its sub-menus, in menu order.
void menu_entries(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            menu_entries(a->menu(), out);
        else if (!a->isSeparator())
            out.append(a);
    }
}

} // namespace

// Runs in a child process on a screen of the size it is given.
TEST_F(UserMeetsWindowWalk, OnTheGivenScreen)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the tests below)";
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    test::WindowWalk walk;
    walk.check(QStringLiteral("start"), &program->frame());

    // The windows the main window opens for the first system, through the openers the program gave it.
    const StudioOpeners& o = w()->openers();
    const SYS_Datensatz system = program->state().projekt.SYS_Daten[1];
    const qint16 dev = system.DevNr;
    const QList<std::pair<QString, std::function<void()>>> openers = {
        {"IR library", [&] { o.ir_window(0, 0, QString()); }},
        {"RS library", [&] { o.rs_window(0, 0, QString(), 0); }},
        {"response table", [&] { o.response_editor(dev, 1, QString(), 0); }},
        {"EIB table", [&] { o.eib_editor(dev, QString(), QStringLiteral("EIB"), 16); }},
        {"relay names", [&] { o.relay_names(dev, QStringLiteral("8"), QString()); }},
        {"new e-mail", [&] { o.new_email(dev); }},
        {"e-mail from library", [&] { o.email_from_library(dev); }},
        {"new macro", [&] { o.new_macro(dev); }},
        {"macro from library", [&] { o.macro_from_library(dev); }},
        {"start macro", [&] { o.edit_system_macro(dev, false); }},
        {"end macro", [&] { o.edit_system_macro(dev, true); }},
        {"system macro from library", [&] { o.system_macro_from_library(dev, false); }},
        {"variable names", [&] { o.variable_names(dev, 32); }},
        {"input events", [&] { o.input_events(dev, 8, 8); }},
        {"radio events", [&] { o.radio_events(dev, 8, 8); }},
        {"card transfer", [&] { o.card_transfer(system, {}); }},
        {"FTP window", [&] { o.ftp_window(system); }},
        {"configuration assistant", [&] { o.config_assistant(system); }},
        {"firmware update", [&] { o.firmware_update(); }},
    };
    for (const auto& [what, open] : openers)
        walk.open(what, open);
    walk.open(QStringLiteral("command-syntax designer"), [&] {
        program->designer()->run(QString(), program->state().project_folder());
    });

    // Every entry of the main window's menus but the one that ends the program.
    QList<QAction*> entries;
    for (QAction* a : w()->menu_bar()->actions())
        if (a->menu())
            menu_entries(a->menu(), entries);
    for (QAction* a : entries)
        if (a->isVisible() && a->isEnabled() && a->objectName() != QLatin1String("ProgrammBeenden"))
            walk.open(QStringLiteral("menu ") + a->text().trimmed(), [a] { a->trigger(); });

    EXPECT_TRUE(walk.faults().isEmpty()) << walk.faults().join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(walk.checked().size(), openers.size()) << walk.checked().join(QLatin1Char('\n')).toStdString();
    std::printf("%s\n", qPrintable(walk.checked().join(QLatin1Char('\n'))));
}

TEST(UserMeetsWindowWalkScreens, EveryStudioWindowFitsScreensOf800x600And1024x768)
{
    test::expect_passes_on_small_screens(QStringLiteral("UserMeetsWindowWalk.OnTheGivenScreen"));
}

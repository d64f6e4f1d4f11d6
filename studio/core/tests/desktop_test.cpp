// The studio as a user meets it on a desktop: the workspace through frame resizes and library
// windows, the port rows' scrolling, the recent list and Qt's own dialog texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "testing/window_walk.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "common/ui/qt_texts.h"
#include "common/vb_number.h"
#include "studio/core/project_commands.h"
#include "studio/core/project_file.h"
#include "studio/core/ui/main_window.h"
#include "studio/core/ui/mdi_frame.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

// Writes <projects>/<folder>/<folder>.KVL with one system of each catalogue type given.
QString write_project(const QString& projects, const QString& folder, const QList<int>& types)
{
    Projekt_Daten p;
    for (int i = 0; i < types.size(); ++i) {
        SYS_Datensatz s;
        s.Katalog_Nr = qint16(types[i]);
        s.DevNr = qint16(10 + i);
        s.Name = QStringLiteral("System %1").arg(i + 1);
        s.Dev_ID = QStringLiteral("KVLC1");
        p.append(s);
    }
    const QString dir = QDir(projects).filePath(folder);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(folder + QStringLiteral(".KVL"));
    EXPECT_TRUE(Projekt_speichern(p, path, folder));
    return path;
}

struct Desktop {
    KorvexState st;
    MDIForm1 frame{st};
    bool load(const test::ProgramFolder& pf, const QStringList& args)
    {
        MDIForm1::LoadOptions o;
        o.app_path = pf.path();
        o.arguments = args;
        o.single_instance = false;
        o.splash = false;
        return frame.load(o);
    }
    KVL_Studio_Mainform* w() { return frame.main_form(); }
    QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(w()->parentWidget()); }
    // The workspace fills the MDI area: maximised, shown, enabled and covering the whole area.
    ::testing::AssertionResult filled()
    {
        QApplication::processEvents();
        QWidget* area = frame.mdi_area()->viewport();
        const QRect covered(w()->mapTo(area, QPoint(0, 0)), w()->size());
        if (!sub()->isMaximized() || !w()->isVisible() || !w()->isEnabled() || !covered.contains(area->rect()))
            return ::testing::AssertionFailure()
                   << "maximised " << sub()->isMaximized() << ", visible " << w()->isVisible() << ", enabled "
                   << w()->isEnabled() << ", workspace " << covered.width() << "x" << covered.height() << " of "
                   << area->width() << "x" << area->height();
        return ::testing::AssertionSuccess();
    }
    void resize_frame(int width, int height)
    {
        frame.resize(width, height);
        EXPECT_TRUE(test::wait_until([&] { return frame.size() == QSize(width, height); }, 2000));
    }
    ~Desktop() { Sprachdatei_schliessen(); }
};

} // namespace

TEST(StudioDesktop, WorkspaceStaysFilledThroughEveryFrameResize)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds the frame it sets (see the screen test below)";
    test::ProgramFolder pf;
    Desktop d;
    ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Haus"), {1})}));
    d.frame.show();
    EXPECT_TRUE(d.filled()) << "at start";
    d.resize_frame(640, 420);
    EXPECT_TRUE(d.filled()) << "smaller";
    d.resize_frame(1100, 780);
    EXPECT_TRUE(d.filled()) << "larger";
    d.frame.showMaximized();
    EXPECT_TRUE(test::wait_until([&] { return d.frame.isMaximized(); }, 2000));
    EXPECT_TRUE(d.filled()) << "maximised";
    d.frame.showNormal();
    EXPECT_TRUE(test::wait_until([&] { return !d.frame.isMaximized(); }, 2000));
    EXPECT_TRUE(d.filled()) << "restored";
    d.resize_frame(500, 360);
    EXPECT_TRUE(d.filled()) << "small again";
    EXPECT_FALSE(d.w()->Project_Name()->visibleRegion().isEmpty()) << "the project bar shows";
}

// The library windows set the workspace to the normal state while they are open: it shrinks to 1 x 1
// (free library editing) or to a 7230 x 490 twips strip (a port handed over), disabled, and stays so
// through frame resizes; the last library window to close maximises it again.
TEST(StudioDesktop, LibraryWindowsShrinkTheWorkspaceUntilTheLastCloses)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds the frame it sets (see the screen test below)";
    test::ProgramFolder pf;
    Desktop d;
    ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Haus"), {1})}));
    d.frame.show();
    ASSERT_TRUE(d.filled());

    // The opening command sets the workspace to the normal state, then shows the library window.
    d.w()->set_window_state(Qt::WindowNoState);
    auto* library = d.frame.mdi_area()->addSubWindow(new QLabel(QStringLiteral("IR-Bibliothek")));
    library->show();
    auto reduced_to = [&](QSize size) {
        return test::wait_until([&] { return d.sub()->size() == size && !d.w()->isEnabled(); }, 2000);
    };
    EXPECT_TRUE(d.w()->reduced());
    EXPECT_TRUE(reduced_to(QSize(1, 1)));
    d.resize_frame(900, 640);
    EXPECT_TRUE(reduced_to(QSize(1, 1))) << "a frame resize keeps the free library state";

    library->close();
    d.w()->set_window_state(Qt::WindowMaximized);
    EXPECT_FALSE(d.w()->reduced());
    EXPECT_TRUE(d.filled()) << "the last library window closed";
    d.resize_frame(700, 500);
    EXPECT_TRUE(d.filled()) << "resized after the libraries";

    // Port editing: the strip of the project bar stays.
    d.st.port.Uebergabe_DevNr = 10;
    d.st.port.Uebergabe_Port = 5;
    d.w()->set_window_state(Qt::WindowNoState);
    EXPECT_TRUE(reduced_to(QSize(twips_to_pixels(7230), twips_to_pixels(490))));
    d.resize_frame(1000, 700);
    EXPECT_TRUE(reduced_to(QSize(twips_to_pixels(7230), twips_to_pixels(490))));
    d.st.port.Uebergabe_DevNr = 0;
    d.st.port.Uebergabe_Port = 0;
    d.w()->set_window_state(Qt::WindowMaximized);
    EXPECT_TRUE(d.filled());
}

namespace {

// Answers prompts from a script, and lets every repeating timer of `window` tick once while a message
// shows, as it does beside a real modal box.
class TickingResponder : public PromptResponder {
public:
    explicit TickingResponder(QWidget* window) : window_(window) {}
    ScriptedResponder script;
    PromptAnswer respond(QWidget* parent, const PromptRequest& r) override
    {
        if (r.kind == PromptKind::Message)
            for (QTimer* t : window_->findChildren<QTimer*>())
                if (t->isActive() && !t->isSingleShot()) {
                    QSignalSpy tick(t, &QTimer::timeout);
                    EXPECT_TRUE(tick.wait(t->interval() + 3000)) << "timer of " << t->interval() << " ms";
                }
        return script.respond(parent, r);
    }

private:
    QWidget* window_;
};

} // namespace

// The pages keep indexes into the systems (the choosers' entries, the system slots). Opening a project
// without systems, by the menu or a recent entry, from each page with a system chosen there leaves no
// page pointing at the old systems: not while the "keine Systemdaten" message shows and the window's
// timers tick, not afterwards on any page or command.
TEST(StudioDesktop, OpeningAProjectWithoutSystemsFromEveryPageLeavesNoOldSystemChosen)
{
    test::ProgramFolder pf;
    const QString empty = write_project(pf.projects_folder(), QStringLiteral("Leer"), {});
    for (int page = 0; page <= 4; ++page) {
        const bool recent = page % 2 == 1;
        SCOPED_TRACE(QStringLiteral("page %1, %2").arg(page).arg(recent ? "recent entry" : "menu").toStdString());
        pf.set_ini(QStringLiteral("STUDIO_RecentFiles"), QStringLiteral("1"), empty);
        Desktop d;
        ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Demo"), {1, 2})}));
        d.frame.show();
        d.w()->Project_Steps_Click(page);
        if (page == 0) {
            d.w()->on_SYS_Collection_Pic(2);
            ASSERT_TRUE(d.st.projekt.sys(2).Markiert != 0);
        } else {
            d.w()->choose_system(page - 1, 2);
            ASSERT_EQ(d.w()->chosen_system(page - 1), 2);
        }
        // Choosing and marking change none of the project's data: no question before it goes.
        auto answers = std::make_shared<TickingResponder>(d.w());
        if (!recent)
            answers->script.expect_file(QStringLiteral("Kavelo Projekt laden"), empty);
        answers->script.expect_message(QStringLiteral("keine Systemdaten"));
        {
            ScopedResponder scope(answers);
            if (recent) {
                QAction* entry = nullptr;
                for (int i = 1; i <= 5; ++i)
                    if (d.w()->mnuRecentFile(i)->isVisible() && d.w()->mnuRecentFile(i)->data().toString() == empty)
                        entry = d.w()->mnuRecentFile(i);
                ASSERT_TRUE(entry);
                entry->trigger();
            } else
                d.w()->menu_Projekt_Oeffnen()->trigger();
            EXPECT_TRUE(answers->script.all_used()) << answers->script.unused().toStdString();
        }
        EXPECT_EQ(d.st.projekt.upper(), 0);
        EXPECT_EQ(d.w()->current_page(), 0);
        for (int s = 1; s <= kSystemSlots; ++s)
            EXPECT_FALSE(d.w()->SYS_Collection_Frame(s)->isVisible()) << "slot " << s;
        for (int p = 1; p <= 4; ++p) {
            d.w()->Project_Steps_Click(p);
            EXPECT_EQ(d.w()->AKTIV_DEV_SYSTEM_List(p - 1)->count(), 0) << "chooser of page " << p;
            EXPECT_EQ(d.w()->chosen_system(p - 1), 0) << "chooser of page " << p;
        }
        // The page commands find no system and do nothing.
        d.w()->on_port_command(1, 2);
        d.w()->on_property_command(QStringLiteral("PROPERTY_Bearbeiten_2"), 0);
        d.w()->on_operation_command(0);
        d.w()->on_transfer_command(2);
        EXPECT_EQ(d.st.projekt.upper(), 0);
    }
}

namespace {

enum class Scroll { ArrowUp,
                    ArrowDown,
                    PageUp,
                    PageDown,
                    WheelUp,
                    WheelDown };

// Clicks a part of the scroll bar as a user would.
void click_bar(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value();
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    o.upsideDown = bar->invertedAppearance();
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, part, bar);
    ASSERT_TRUE(r.isValid()) << int(part);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

// One notch of the wheel over a widget (turned away from the user: up).
void wheel(QWidget* over, bool up)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent e(at, over->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &e);
}

} // namespace

// Arrows, page clicks and the wheel over the rows move the port rows the way their direction says,
// one row per arrow click or notch, and the up/down buttons beside them move the bar along.
TEST(StudioDesktop, PortRowsScrollTheWayTheBarWheelAndButtonsSay)
{
    test::ProgramFolder pf;
    // A device type with all 22 port rows.
    const QString cat = pf.catalogue_file();
    ASSERT_EQ(INI_schreiben(cat, QStringLiteral("DEVICES"), QStringLiteral("6"), QStringLiteral("KVLBIG")), "ok");
    for (int n = 1; n <= 22; ++n)
        ASSERT_EQ(INI_schreiben(cat, QStringLiteral("6"), QString::number(n), QStringLiteral("RSC,50")), "ok");
    Desktop d;
    ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Haus"), {6, 1})}));
    d.frame.resize(1200, 800);
    d.frame.show();
    KVL_Studio_Mainform* w = d.w();
    w->Project_Steps_Click(1);
    w->choose_system(0, 1);
    QScrollBar* bar = w->FlatScrollBar1();
    ASSERT_TRUE(bar->isVisible());
    auto first_row = [w] {
        for (int n = 1; n <= 22; ++n)
            if (!w->Port_Single_Frame(n)->isHidden() && w->Port_Single_Frame(n)->y() >= 0)
                return n;
        return 0;
    };
    // The rows the bar shows are the rows in view.
    auto show_from = [&](int row) {
        bar->setValue((row - 1) * 440);
        ASSERT_EQ(first_row(), row);
    };

    const struct {
        int from;
        Scroll action;
        int to;
    } cases[] = {
        {1, Scroll::ArrowDown, 2},
        {1, Scroll::ArrowUp, 1},
        {6, Scroll::ArrowUp, 5},
        {6, Scroll::ArrowDown, 7},
        {12, Scroll::ArrowDown, 12},
        {12, Scroll::ArrowUp, 11},
        {1, Scroll::PageDown, 12},
        {12, Scroll::PageUp, 1},
        {1, Scroll::WheelDown, 2},
        {6, Scroll::WheelUp, 5},
        {12, Scroll::WheelDown, 12},
        {1, Scroll::WheelUp, 1},
    };
    const char* names[] = {"arrow up", "arrow down", "page up", "page down", "wheel up", "wheel down"};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 from row %2").arg(QLatin1String(names[int(c.action)])).arg(c.from).toStdString());
        show_from(c.from);
        switch (c.action) {
        case Scroll::ArrowUp: click_bar(bar, QStyle::SC_ScrollBarSubLine); break;
        case Scroll::ArrowDown: click_bar(bar, QStyle::SC_ScrollBarAddLine); break;
        case Scroll::PageUp: click_bar(bar, QStyle::SC_ScrollBarSubPage); break;
        case Scroll::PageDown: click_bar(bar, QStyle::SC_ScrollBarAddPage); break;
        case Scroll::WheelUp: wheel(w->Port_Name_Label(c.from + 2), true); break;
        case Scroll::WheelDown: wheel(w->Port_Bearbeiten_Button(c.from + 2), false); break;
        }
        EXPECT_EQ(first_row(), c.to);
    }

    // The buttons beside the rows move the bar along with the rows.
    show_from(1);
    w->Port_Collection_UpDwn_Down()->click();
    w->Port_Collection_UpDwn_Down()->click();
    EXPECT_EQ(first_row(), 3);
    EXPECT_EQ(bar->value(), 880);
    click_bar(bar, QStyle::SC_ScrollBarSubLine);
    EXPECT_EQ(first_row(), 2);

    // Twelve ports: one row to scroll, by bar and buttons alike.
    w->choose_system(0, 2);
    EXPECT_EQ(bar->maximum(), 440);
    click_bar(bar, QStyle::SC_ScrollBarAddLine);
    click_bar(bar, QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(first_row(), 2);
    w->Port_Collection_UpDwn_Down()->click();
    EXPECT_EQ(first_row(), 2);
    w->Port_Collection_UpDwn_Up()->click();
    EXPECT_EQ(first_row(), 1);
    EXPECT_EQ(bar->value(), 0);
}

// The settings file is CP1252: a path with characters outside it stays out of the recent list (the
// project opens and saves as before, the status text says why); an umlaut path is kept and reopens
// from the list after a restart.
TEST(StudioDesktop, RecentListKeepsOnlyPathsTheSettingsFileCanHold)
{
    test::ProgramFolder pf;
    const QString cyrillic = write_project(pf.projects_folder(), QStringLiteral("Дача"), {1});
    const QString umlaut = write_project(pf.projects_folder(), QStringLiteral("Müller"), {1, 2});
    {
        Desktop d;
        ASSERT_TRUE(d.load(pf, {cyrillic}));
        EXPECT_EQ(d.st.projekt.live_count(), 1);
        EXPECT_FALSE(read_recent_files(pf.ini_file()).contains(cyrillic));
        EXPECT_TRUE(d.frame.RS_Progr_InfoLabel()->text().contains(QStringLiteral("Projektliste")));
        // It still saves where it came from.
        d.st.Projekt_geaendert = 1;
        auto answers = std::make_shared<ScriptedResponder>();
        answers->expect_message(QStringLiteral("gespeichert"));
        ScopedResponder scope(answers);
        ASSERT_TRUE(d.w()->save_project());
        EXPECT_TRUE(QFileInfo::exists(cyrillic));

        auto open = std::make_shared<ScriptedResponder>();
        open->expect_file(QStringLiteral("Kavelo Projekt laden"), umlaut);
        ScopedResponder open_scope(open);
        d.w()->menu_Projekt_Oeffnen()->trigger();
        EXPECT_EQ(d.st.projekt.live_count(), 2);
        EXPECT_EQ(read_recent_files(pf.ini_file()).value(0), umlaut);
    }
    // After a restart the list offers the umlaut path and opens it.
    Desktop d;
    ASSERT_TRUE(d.load(pf, {}));
    for (const QString& p : read_recent_files(pf.ini_file()))
        EXPECT_FALSE(p.contains(QLatin1Char('?'))) << p.toStdString();
    QAction* first = d.w()->mnuRecentFile(1);
    ASSERT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("1  Müller"));
    first->trigger();
    EXPECT_EQ(d.st.projekt.live_count(), 2);
    EXPECT_EQ(d.w()->Project_Name()->text(), QStringLiteral("Müller"));
    EXPECT_EQ(d.st.Prog_Pfad.Projekt_Ordner, QFileInfo(umlaut).absolutePath());
}

// With Debian's qt6-translations-l10n installed, Qt's own dialogs opened by the studio speak German:
// the buttons and the file list's columns come from Qt's translation.
TEST(StudioDesktop, QtsOwnDialogTextsAreGerman)
{
    if (!QFileInfo::exists(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath("qtbase_de.qm")))
        GTEST_SKIP() << "Qt's German translation (qt6-translations-l10n) is not installed";
    const GermanQtTexts german;
    ASSERT_TRUE(german.translation_loaded());
    test::ProgramFolder pf;
    Desktop d;
    ASSERT_TRUE(d.load(pf, {}));
    ScopedResponder screen(std::make_shared<DialogResponder>());
    QStringList buttons, columns;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QFileDialog*>(top); dlg && dlg->isVisible()) {
                for (QPushButton* b : dlg->findChildren<QPushButton*>())
                    if (b->isVisible())
                        buttons << b->text().remove(QLatin1Char('&'));
                for (QHeaderView* h : dlg->findChildren<QHeaderView*>())
                    for (int i = 0; i < h->count(); ++i)
                        columns << h->model()->headerData(i, Qt::Horizontal).toString();
                dlg->reject();
            }
    });
    d.w()->menu_Projekt_Oeffnen()->trigger();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Öffnen"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("Größe"))) << columns.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(columns.contains(QStringLiteral("Size")));
}

TEST(StudioDesktop, TheRelayRowShowsItsWholeName)
{
    test::ProgramFolder pf;
    const QString cat = pf.catalogue_file();
    ASSERT_EQ(INI_schreiben(cat, QStringLiteral("DEVICES"), QStringLiteral("6"), QStringLiteral("KVLREL")), "ok");
    ASSERT_EQ(INI_schreiben(cat, QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("REL,50")), "ok");
    ASSERT_EQ(INI_schreiben(cat, QStringLiteral("6"), QStringLiteral("2"), QStringLiteral("RSC,50")), "ok");
    Desktop d;
    ASSERT_TRUE(d.load(pf, {write_project(pf.projects_folder(), QStringLiteral("Haus"), {6, 1})}));
    d.frame.show();
    KVL_Studio_Mainform* w = d.w();
    w->Project_Steps_Click(1);
    w->choose_system(0, 1);
    QLabel* relay = w->Port_Name_Label(1);
    ASSERT_EQ(relay->text(), QString::fromLatin1(kRelayName));
    EXPECT_GE(relay->contentsRect().width(), relay->fontMetrics().horizontalAdvance(relay->text()));
    // The relay's name stays clear of its "-Bearbeiten-" button; a file row keeps its narrow field.
    EXPECT_LE(relay->geometry().right(), w->Port_Single_Frame(1)->findChild<QPushButton*>(
                                             QStringLiteral("Port_Bearbeiten_Button_1"))->geometry().left());
    EXPECT_EQ(w->Port_Name_Label(2)->width(), 130);
}

TEST(StudioDesktopScreens, WorkspaceStaysFilledThroughEveryFrameResizeOnALargeScreen)
{
    const test::ScreenRun run = test::run_on_screen(QStringLiteral("StudioDesktop.WorkspaceStaysFilledThroughEveryFrameResize"), QSize(1600, 1200));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(StudioDesktopScreens, LibraryWindowsShrinkTheWorkspaceUntilTheLastClosesOnALargeScreen)
{
    const test::ScreenRun run = test::run_on_screen(QStringLiteral("StudioDesktop.LibraryWindowsShrinkTheWorkspaceUntilTheLastCloses"), QSize(1600, 1200));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

// What a user of the designer meets in its windows: names with "&" in the menus, the element's
// tool tip beside the command tooltip, the unattended upload's counter, the default window sizes
// and the floating toolbox under a dialog.
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "testing/window_walk.h"
#include "apps/pandrel/tests/private_desktop.h"
#include "common/ini_file.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/panel_records.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/core/ui/tooltip_window.h"
#include "designer/export/ui/designer_exports.h"
#include "designer/properties/ui/button_kit_window.h"
#include "platform/window_stacking.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/export/ui/upload_window.h"
#include "studio/core/project_commands.h"
#include "transfer/ui/ftp_main_form.h"

using namespace kvl;
using test::wait_until;

namespace {

class UserMeetsDesignerWindows : public test::PandrelAssembled {
protected:
    QMenu* window_menu() const
    {
        for (QAction* a : program->frame().menuBar()->actions())
            if (a->menu() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Fenster"))
                return a->menu();
        return nullptr;
    }
};

// Element windows of the open page (the window under the cursor for each of its elements).
QWidget* first_button_body(RVPForm* w)
{
    for (int i = 0; i < w->page().count(); ++i)
        if (w->page().at(i).is_button())
            if (QWidget* body = w->element_widget(i); body && body->isVisible())
                return body;
    return nullptr;
}

// Screenshots for a person: saved when KVL_SHOT_DIR names a folder.
void keep_shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// `w` lies whole inside `area` (a rectangle of `area_widget`).
bool lies_inside(QWidget* w, QWidget* area_widget, const QRect& area)
{
    return area.contains(QRect(w->mapTo(area_widget, QPoint(0, 0)), w->size()));
}

} // namespace

// The designer at its first size (800 x 600): the button kit from the tool bar lies whole in the
// work area, its step buttons and its status bar in view without scrolling.
TEST_F(UserMeetsDesignerWindows, TheButtonKitShowsItsStepsAndStatusInTheFirstSizedDesigner)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds an 800 x 600 frame (see the screen test below)";
    ASSERT_TRUE(start({copy_demo()}));
    pandrel::MDIForm1& main = program->frame();
    ASSERT_TRUE(wait_until([&] { return main.isVisible(); }));
    main.resize(800, 600);
    EXPECT_EQ(main.size(), QSize(800, 600));
    main.run(DesignerCommand::Baukasten);
    Design_Button_Baukasten* kit = program->properties().button_kit();
    ASSERT_TRUE(kit);
    auto* sub = qobject_cast<QMdiSubWindow*>(kit->parentWidget());
    ASSERT_TRUE(sub);
    ASSERT_TRUE(wait_until([sub] { return sub->isVisible(); }));
    QWidget* area = main.mdi_area()->viewport();
    keep_shot(&main, QStringLiteral("kit_in_first_sized_designer"));
    EXPECT_TRUE(area->rect().contains(sub->geometry()))
        << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height() << " in " << area->width() << "x"
        << area->height();
    EXPECT_FALSE(main.mdi_area()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(main.mdi_area()->verticalScrollBar()->isVisible());
    const QList<QWidget*> in_view = {kit->NEXT_Step(),       kit->Preview_Step(),   kit->toStart_Step(),
                                     kit->toEnd_Step(),      kit->Orig_Pixel_Size(), kit->Aktuell_Pixel_Size(),
                                     kit->Pix_TranspColor(), kit->Pic_Position(),    kit->Pic_Scaling(),
                                     kit->Text_Font(),       kit->Text_Position()};
    for (QWidget* w : in_view) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(lies_inside(w, area, area->rect())) << w->metaObject()->className();
        EXPECT_TRUE(lies_inside(w, kit, kit->rect())) << w->metaObject()->className();
    }
    // The steps still work: the last page, then back to the first.
    kit->toEnd_Step()->click();
    EXPECT_EQ(kit->Kit_Schritt(), 3);
    kit->toStart_Step()->click();
    EXPECT_EQ(kit->Kit_Schritt(), 0);
}

// The designer at its first size with the demo open: the tool bar's mouse position shows its
// "Position  X=... / Y=..." whole for the largest page coordinates.
TEST_F(UserMeetsDesignerWindows, TheToolBarShowsTheWholeMousePositionInTheFirstSizedDesigner)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds an 800 x 600 frame (see the screen test below)";
    ASSERT_TRUE(start({copy_demo()}));
    pandrel::MDIForm1& main = program->frame();
    ASSERT_TRUE(wait_until([&] { return main.isVisible() && main.MousePosLabel()->isVisible(); }));
    main.resize(800, 600);
    EXPECT_EQ(main.size(), QSize(800, 600));
    QLabel* pos = main.MousePosLabel();
    const QString needed = QStringLiteral("Position  X=%1 / Y= %1").arg(kMaxGeometryPixels);
    pos->setText(needed + QStringLiteral("  [Rastergitter=10] Pixel"));
    keep_shot(&main, QStringLiteral("designer_first_size_tool_bar"));
    // What the label paints: its text, ended by "…" where it does not fit.
    const QString shown = QFontMetrics(pos->font()).elidedText(pos->text(), Qt::ElideRight, pos->contentsRect().width());
    EXPECT_TRUE(shown.startsWith(needed)) << shown.toStdString();
    EXPECT_TRUE(lies_inside(pos, &main, main.rect()));
}

// A page and a project folder named with "&": the Fenster menu and the recent files show the
// names as they are, with no letter taken for a shortcut key.
TEST_F(UserMeetsDesignerWindows, NamesWithAnAmpersandShowInTheMenusAsTyped)
{
    QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    const QDir projects(folder.projects_folder());
    ASSERT_TRUE(QDir().rename(projects.filePath(QStringLiteral("Demo -RVP-")), projects.filePath(QStringLiteral("Haus & Hof"))));
    panel = projects.filePath(QStringLiteral("Haus & Hof/RVP_PROJECT.RVP"));
    ASSERT_TRUE(start({panel}));
    ASSERT_TRUE(program->state().project_open());

    const qint32 id = program->state().PROJEKT_Daten.StartPage;
    Result<SEITE_Typ> page = program->state().Dateien.read_page(id);
    ASSERT_TRUE(page);
    page->Name = QStringLiteral("Küche & Bad");
    ASSERT_TRUE(program->state().Dateien.write_page(*page).ok());
    ASSERT_TRUE(program->pages().Seite_im_Editor_oeffnen(id));

    QMenu* menu = window_menu();
    ASSERT_TRUE(menu);
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.filter(QStringLiteral("Küche && Bad (ID=")).size() == 1) << texts.join(QLatin1Char('|')).toStdString();

    QString recent;
    for (QAction* a : program->frame().menu_Projekt()->actions())
        if (a->data().toString() == panel)
            recent = a->text();
    EXPECT_EQ(recent, QStringLiteral("1  Haus && Hof"));
}

// The element's own tool tip ("ID=") and the command tooltip, in either order, do not cover each
// other, also with a tool tip font as large as a desktop may set.
TEST_F(UserMeetsDesignerWindows, TheElementToolTipLeavesTheCommandTooltipUncovered)
{
    ASSERT_TRUE(start({copy_demo()}));
    PandrelState& st = program->state();
    st.Optionen.ED_ToolTips = 1;
    st.Optionen.ED_ToolTipProtocol = QStringLiteral("11");
    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(st.PROJEKT_Daten.StartPage);
    ASSERT_TRUE(w);
    program->frame().mdi_area()->setActiveSubWindow(w);
    QWidget* body = first_button_body(w);
    ASSERT_TRUE(body);

    const QFont old_font = QToolTip::font();
    const auto restore = qScopeGuard([&] {
        QToolTip::hideText();
        QToolTip::setFont(old_font);
    });
    QFont big = old_font;
    big.setPixelSize(30);
    QToolTip::setFont(big);

    const QPoint local = body->rect().center();
    const QPoint global = body->mapToGlobal(local);
    QCursor::setPos(global);
    QTest::mouseMove(body, local);
    frmToolTip& tip = program->pages().floating_tooltip().window();
    ASSERT_TRUE(wait_until([&] { return tip.isVisible(); })) << "no command tooltip";
    EXPECT_EQ(tip.pos(), global + QPoint(-2, 40));

    auto show_element_tip = [&] {
        QHelpEvent help(QEvent::ToolTip, local, global);
        QApplication::sendEvent(body, &help);
        return wait_until([] { return frmToolTip::element_tip() != nullptr; });
    };
    ASSERT_TRUE(show_element_tip()) << "no element tool tip";
    QWidget* id_tip = frmToolTip::element_tip();
    EXPECT_TRUE(qobject_cast<QLabel*>(id_tip) && qobject_cast<QLabel*>(id_tip)->text().startsWith(QStringLiteral("ID=")));
    EXPECT_FALSE(id_tip->geometry().intersects(tip.geometry()))
        << "element tip " << id_tip->geometry().top() << ".." << id_tip->geometry().bottom() << ", command tooltip from "
        << tip.geometry().top();

    // The other order: the command tooltip shows while the element's tip is up.
    tip.hide_tip();
    QToolTip::hideText();
    ASSERT_TRUE(wait_until([] { return frmToolTip::element_tip() == nullptr; }));
    ASSERT_TRUE(show_element_tip());
    tip.show_tip(QStringLiteral("0 =LICHT=0~\r\n1 =LICHT=1~"), global + QPoint(-2, 40));
    id_tip = frmToolTip::element_tip();
    ASSERT_TRUE(id_tip);
    EXPECT_FALSE(id_tip->geometry().intersects(tip.geometry()));
    EXPECT_EQ(tip.pos(), global + QPoint(-2, 40));
}

// The unattended upload's counter says how many files go from the start, as its caption does.
TEST_F(UserMeetsDesignerWindows, TheUploadCounterShowsTheFileCountFromTheStart)
{
    if (!ftp_port_closed())
        GTEST_SKIP() << "something listens on port 21";
    const QString panel = copy_demo_refusing_panel();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    bool measured = false;
    QString counter, caption;
    qsizetype files = 0;
    program->exports().ftp_windows().on_upload_shown = [&](FTP_Dummy& w) {
        counter = w.TransferFileCounter()->text();
        caption = w.windowTitle();
        files = w.machine().files().size();
        measured = true;
        QObject::connect(&w.machine(), &AutoUpload::done, &w,
                         [&w] { QTimer::singleShot(0, &w, [&w] { w.Cancel_FTP()->click(); }); });
    };
    program->frame().run(DesignerCommand::TransferVoll);
    ASSERT_TRUE(measured);
    ASSERT_GT(files, 0);
    EXPECT_EQ(counter, QStringLiteral("0 / %1").arg(files));
    EXPECT_TRUE(caption.contains(QStringLiteral(" = %1 ").arg(files))) << caption.toStdString();
}

// The floating toolbox belongs to the main window; a dialog opened
// over the main window (the HTML export) is not covered by it (its stacking on a desktop with a
// window manager: DesktopWindows.TheToolboxStaysInFrontWhateverIsClicked).
TEST_F(UserMeetsDesignerWindows, TheFloatingToolboxStaysBelowADialog)
{
    Design_Toolbox* tb = start_demo();
    ASSERT_TRUE(tb);
    bool shown = false;
    Qt::WindowFlags flags;
    const QWindow* transient = nullptr;
    test::on_next_modal<RVPtoJava_Mainform>(
        [&](RVPtoJava_Mainform* d) {
            flags = tb->windowFlags();
            transient = tb->windowHandle() ? tb->windowHandle()->transientParent() : nullptr;
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::HtmlExport);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(tb->isFloating());
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(transient, program->frame().windowHandle());
}

// The FTP window of the manual transfer, narrowed as far as it goes: the buttons under the local
// pane still show their whole texts.
TEST_F(UserMeetsDesignerWindows, ANarrowedFtpWindowCutsNoButtonText)
{
    ASSERT_TRUE(start({copy_demo()}));
    bool shown = false;
    QStringList cut;
    test::on_next_modal<FTP_MainForm>(
        [&](FTP_MainForm* f) {
            f->resize(200, f->height());
            QApplication::processEvents();
            for (QPushButton* b : {f->F1Selallon(), f->Smart_Marker(), f->F1Selalloff()})
                if (b->width() < b->sizeHint().width() || !f->rect().contains(QRect(b->mapTo(f, QPoint(0, 0)), b->size())))
                    cut << QStringLiteral("%1 (%2 of %3)").arg(b->text()).arg(b->width()).arg(b->sizeHint().width());
            f->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::TransferManuell);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
}

namespace {

// The designer on a desktop of its own (Xvfb with openbox): the session tests below.
class DesktopWindows : public test::PandrelAssembled {
protected:
    void SetUp() override
    {
        if (!test::on_private_desktop())
            GTEST_SKIP() << "runs on a private desktop (UserMeetsDesktopWindowSessions)";
        PandrelAssembled::SetUp();
    }
    // The demo open, the floating toolbox and the main window on the screen.
    Design_Toolbox* shown_toolbox()
    {
        Design_Toolbox* tb = start_demo();
        if (!tb)
            return nullptr;
        pandrel::MDIForm1& main = program->frame();
        const bool up = wait_until([&] {
            return tb->isVisible() && tb->windowHandle() && tb->windowHandle()->isExposed() && main.windowHandle() &&
                   main.windowHandle()->isExposed() && test::screen_rect(tb->windowHandle()->winId()).isValid();
        });
        return up ? tb : nullptr;
    }
};

class UserMeetsDesktopWindows : public ::testing::TestWithParam<const char*> {};

} // namespace

// No place stored (a first start): the window manager places the toolbox, clear of the main
// window's tool bar.
TEST_F(DesktopWindows, TheToolboxIsFirstPlacedByTheWindowManager)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    QWidget* bar = main.MDIForm_Top();
    ASSERT_TRUE(bar->isVisible());
    const QRect bar_on_screen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QRect box = test::screen_rect(tb->windowHandle()->winId());
    EXPECT_FALSE(box.intersects(bar_on_screen)) << "toolbox " << box.x() << "," << box.y() << " " << box.width() << "x"
                                                << box.height() << ", tool bar " << bar_on_screen.x() << ","
                                                << bar_on_screen.y() << " " << bar_on_screen.width() << "x"
                                                << bar_on_screen.height();
}

// The window manager moves the toolbox (the user's drag) and the toolbox goes at once, before
// the program has heard of the move: saved while away and shown again, it keeps the place the
// user put it.
TEST_F(DesktopWindows, TheToolboxKeepsThePlaceTheWindowManagerGaveItJustBeforeItWent)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    const QRect before = test::screen_rect(tb->windowHandle()->winId());
    const QRect screen = tb->screen()->availableGeometry();
    const QPoint to(before.x() > screen.center().x() ? before.x() - 200 : before.x() + 200, before.y() + 50);
    test::move_on_screen(tb->windowHandle()->winId(), to);
    // Asked of the X server without running the program's events: it has not heard of it yet.
    QElapsedTimer moving;
    moving.start();
    while (test::screen_rect(tb->windowHandle()->winId()).topLeft() != to && moving.elapsed() < 5000)
        QThread::msleep(5);
    ASSERT_EQ(test::screen_rect(tb->windowHandle()->winId()).topLeft(), to);
    tb->hide();
    QApplication::processEvents();
    // Saved while it is away (the program ends during a simulation): the place the user gave it.
    tb->save_position();
    const QString ini = program->state().INI_Datei;
    EXPECT_EQ(Val(INI_lesen(ini, QStringLiteral("RVP_OPTIONS"), QStringLiteral("Toolbox_Left"))), pixels_to_twips(to.x()));
    EXPECT_EQ(Val(INI_lesen(ini, QStringLiteral("RVP_OPTIONS"), QStringLiteral("Toolbox_Top"))), pixels_to_twips(to.y()));
    tb->show();
    ASSERT_TRUE(wait_until([&] { return tb->windowHandle()->isExposed(); }));
    EXPECT_TRUE(wait_until([&] { return test::screen_rect(tb->windowHandle()->winId()).topLeft() == to; }, 3000))
        << "at " << test::screen_rect(tb->windowHandle()->winId()).x() << "," << test::screen_rect(tb->windowHandle()->winId()).y() << ", put at "
        << to.x() << "," << to.y();
}

// The terminal opened over the designer: the toolbox stays in front of it, and the terminal
// keeps the focus for typing.
TEST_F(DesktopWindows, TheToolboxStaysInFrontOfTheTerminal)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    pandrel::KVL_Studio_Terminal* term = program->link()->open_terminal();
    ASSERT_TRUE(term);
    ASSERT_TRUE(wait_until([&] { return term->windowHandle() && term->windowHandle()->isExposed() && term->isActiveWindow(); }, 20000));
    const quint64 tb_id = tb->windowHandle()->winId(), term_id = term->windowHandle()->winId();
    QList<quint64> order;
    EXPECT_TRUE(wait_until([&] {
        order = test::stacking_order();
        return order.contains(tb_id) && order.contains(term_id) && order.indexOf(tb_id) > order.indexOf(term_id);
    }, 20000)) << "toolbox at " << order.indexOf(tb_id) << ", terminal at " << order.indexOf(term_id);
    EXPECT_TRUE(term->isActiveWindow());
    // The main window clicked and the terminal clicked again: again under the toolbox. A click
    // reaches the window manager with the time it was made; a program's own request for the focus
    // carries the last time the program has heard of, which on a busy machine can lie before the
    // terminal got the focus, and the X server then refuses it.
    // The window manager answers late on a busy machine: a long wait, not a fault.
    constexpr int kActivationMs = 20000;
    test::click_into(program->frame().windowHandle()->winId());
    ASSERT_TRUE(wait_until([&] { return program->frame().isActiveWindow(); }, kActivationMs));
    test::click_into(term_id);
    ASSERT_TRUE(wait_until([&] { return term->isActiveWindow(); }, kActivationMs));
    EXPECT_TRUE(wait_until([&] {
        order = test::stacking_order();
        return order.indexOf(tb_id) > order.indexOf(term_id);
    }, 20000)) << "toolbox at " << order.indexOf(tb_id) << ", terminal at " << order.indexOf(term_id);
}

namespace {

// Where `a` and `b` stand in the window manager's stack (from the bottom); -1 when absent.
std::pair<qsizetype, qsizetype> stack_places(quint64 a, quint64 b)
{
    const QList<quint64> order = test::stacking_order();
    return {order.indexOf(a), order.indexOf(b)};
}

} // namespace

// The toolbox in front of every window, whatever comes to the front: the terminal raised (as a
// click raises it) while it is the active window already, the main window with a page window
// raised over it, the terminal again; the window manager keeps it above other programs' windows
// too. A message of the designer comes in front of it while it
// waits for its answer, the toolbox still kept in front of the rest, and in front after it.
TEST_F(DesktopWindows, TheToolboxStaysInFrontWhateverIsClicked)
{
    Design_Toolbox* tb = shown_toolbox();
    ASSERT_TRUE(tb);
    pandrel::MDIForm1& main = program->frame();
    RVPForm* page = program->pages().Seite_im_Editor_oeffnen(program->state().PROJEKT_Daten.StartPage);
    ASSERT_TRUE(page);
    pandrel::KVL_Studio_Terminal* term = program->link()->open_terminal();
    ASSERT_TRUE(term);
    constexpr int kWindowManagerMs = 20000; // a busy machine answers late
    ASSERT_TRUE(wait_until([&] { return term->windowHandle() && term->windowHandle()->isExposed() && term->isActiveWindow(); },
                           kWindowManagerMs));
    const quint64 tb_id = tb->windowHandle()->winId(), term_id = term->windowHandle()->winId(),
                  main_id = main.windowHandle()->winId();
    const auto above = [&](quint64 upper, quint64 lower) {
        const auto [u, l] = stack_places(upper, lower);
        return u >= 0 && l >= 0 && u > l;
    };
    ASSERT_TRUE(wait_until([&] { return above(tb_id, term_id); }, kWindowManagerMs));
    EXPECT_TRUE(test::kept_above(tb_id)) << "the window manager keeps it above other programs' windows";

    struct Raise {
        const char* what;
        QWidget* window;
        quint64 id, over; // the raised window comes over `over`
    } const raises[] = {{"the active terminal", term, term_id, main_id},
                        {"the main window with a page window", &main, main_id, term_id},
                        {"the terminal again", term, term_id, main_id}};
    for (const Raise& r : raises) {
        SCOPED_TRACE(r.what);
        if (r.window == &main)
            page->raise();
        r.window->raise();
        ASSERT_TRUE(wait_until([&] { return above(r.id, r.over); }, kWindowManagerMs));
        EXPECT_TRUE(above(tb_id, r.id)) << "toolbox " << stack_places(tb_id, r.id).first << ", raised window "
                                        << stack_places(tb_id, r.id).second;
        if (r.window == term && std::string(r.what) == "the active terminal") {
            EXPECT_TRUE(term->isActiveWindow());
            const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
            if (!dir.isEmpty())
                tb->screen()->grabWindow(0).save(QDir(dir).filePath(QStringLiteral("toolbox_over_terminal.png")));
        }
    }

    // A message of the designer: in front of the toolbox while it waits.
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            ADD_FAILURE() << "no message shown";
            return;
        }
        const bool shown = wait_until([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }, kWindowManagerMs);
        EXPECT_TRUE(shown);
        const quint64 box_id = box->windowHandle()->winId();
        EXPECT_TRUE(wait_until([&] { return above(box_id, tb_id) && test::kept_above(tb_id) && above(tb_id, term_id); },
                               kWindowManagerMs))
            << "toolbox " << stack_places(tb_id, box_id).first << ", message " << stack_places(tb_id, box_id).second
            << ", terminal " << stack_places(tb_id, term_id).second;
        answered = true;
        test::close_modal(box);
    });
    {
        ScopedResponder shown_for_real(std::make_shared<DialogResponder>());
        PromptService::message(&main, QStringLiteral("Eine Meldung"), QStringLiteral("Kavelo"), QMessageBox::Information);
    }
    EXPECT_TRUE(answered);
    EXPECT_TRUE(wait_until([&] { return test::kept_above(tb_id) && above(tb_id, term_id); }, kWindowManagerMs));
}

// A window kept in front before it is shown: nothing is written on it behind the window manager's
// back, its stored states stay atom for atom; shown, the window manager keeps it above.
TEST_F(DesktopWindows, AWindowNotShownYetKeepsItsOtherStates)
{
    QWidget w;
    w.setAttribute(Qt::WA_NativeWindow);
    const quint64 id = w.winId();
    ASSERT_TRUE(w.windowHandle());
    ASSERT_FALSE(w.isVisible());
    const QList<quint64> others = {test::atom("_NET_WM_STATE_SKIP_TASKBAR"), test::atom("_NET_WM_STATE_STICKY")};
    test::set_window_states(id, others);
    ASSERT_EQ(test::window_states(id), others);
    FrontKeeper keeper;
    keeper.keep(w.windowHandle());
    QApplication::processEvents();
    EXPECT_EQ(test::window_states(id), others);
    // Shown, it is kept above by the window manager.
    w.show();
    ASSERT_TRUE(wait_until([&] { return w.windowHandle()->isExposed(); }, 20000));
    EXPECT_TRUE(wait_until([&] { return test::kept_above(id); }, 20000));
    // Kept in front, the keeper idles: its look at the stack is not due again and again.
    EXPECT_TRUE(wait_until([&] { return !keeper.checking(); }, 5000)) << "the keeper keeps looking at the stack";
}

// A modal window shown, hidden and shown again (a dialog kept for the next time): it comes in front
// of the kept window each time it comes.
TEST_F(DesktopWindows, AModalWindowShownAgainComesInFrontOfTheKeptWindowEachTime)
{
    constexpr int kWindowManagerMs = 20000; // a busy machine answers late
    QWidget kept(nullptr, Qt::Tool);
    kept.resize(160, 120);
    kept.show();
    ASSERT_TRUE(wait_until([&] { return kept.windowHandle() && kept.windowHandle()->isExposed(); }, kWindowManagerMs));
    FrontKeeper keeper;
    keeper.keep(kept.windowHandle());
    const quint64 kept_id = kept.windowHandle()->winId();
    ASSERT_TRUE(wait_until([&] { return test::kept_above(kept_id); }, kWindowManagerMs));
    QDialog d;
    d.setWindowModality(Qt::ApplicationModal);
    d.resize(240, 160);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        d.show();
        ASSERT_TRUE(wait_until([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }, kWindowManagerMs));
        const quint64 d_id = d.windowHandle()->winId();
        EXPECT_TRUE(wait_until([&] {
            const auto [u, l] = stack_places(d_id, kept_id);
            return u >= 0 && l >= 0 && u > l;
        }, kWindowManagerMs)) << "dialog " << stack_places(d_id, kept_id).first << ", kept window "
                              << stack_places(d_id, kept_id).second;
        d.hide();
        ASSERT_TRUE(wait_until([&] { return !d.windowHandle()->isExposed(); }, kWindowManagerMs));
    }
}

TEST_P(UserMeetsDesktopWindows, OnAPrivateDesktop)
{
    test::PrivateDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.missing().toStdString();
    const test::PrivateDesktop::Session s = desktop.run_session(QStringLiteral("DesktopWindows.") + QLatin1String(GetParam()));
    EXPECT_TRUE(s.passed()) << s.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(UserMeetsDesktopWindowSessions, UserMeetsDesktopWindows,
                         ::testing::Values("TheToolboxIsFirstPlacedByTheWindowManager",
                                           "TheToolboxKeepsThePlaceTheWindowManagerGaveItJustBeforeItWent",
                                           "TheToolboxStaysInFrontOfTheTerminal",
                                           "TheToolboxStaysInFrontWhateverIsClicked",
                                           "AWindowNotShownYetKeepsItsOtherStates",
                                           "AModalWindowShownAgainComesInFrontOfTheKeptWindowEachTime"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The designer at its first size, 800 x 600 with its frame, on a screen that holds it.
TEST(UserMeetsDesignerWindowsScreens, AtTheFirstSizeOnAScreenOf1024x768)
{
    for (const char* name : {"UserMeetsDesignerWindows.TheButtonKitShowsItsStepsAndStatusInTheFirstSizedDesigner",
                             "UserMeetsDesignerWindows.TheToolBarShowsTheWholeMousePositionInTheFirstSizedDesigner",
                             "UserMeetsFields.TheButtonKitOpensInsideASmallMainWindow"}) {
        SCOPED_TRACE(name);
        const test::ScreenRun run = test::run_on_screen(QLatin1String(name), QSize(1024, 768));
        EXPECT_TRUE(run.passed()) << run.output.toStdString();
    }
}

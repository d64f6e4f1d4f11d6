// The studio's windows on small screens and on the second of two: each stands within its screen,
// title bar included, whenever its size or place changes, and shows every button without
// scrolling where the screen has room for it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

#include "apps/korvex/tests/korvex_fixture.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "command_designer/ui/studio_designer.h"
#include "common/ui/prompt.h"
#include "common/ui/screen_fit.h"
#include "common/vb_number.h"
#include "studio/code_libraries/tests/ir_test_rows.h"
#include "studio/code_libraries/ui/ir_edit.h"
#include "studio/core/ui/studio_openers.h"
#include "testing/window_walk.h"

using namespace kvl;
using test::on_next_modal;
using test::wait_until;

namespace {

const char* const kScreensVariable = "KVL_FIT_SCREENS";

class UserMeetsScreenFit : public KorvexFixture {
protected:
    // The studio as a user starts it without a project: the splash first, whose end applies the
    // frame's place from the settings (here the shipped ones). `at_splash_end` is called just before.
    bool start_with_splash(const std::function<void()>& at_splash_end = {})
    {
        program = std::make_unique<KorvexProgram>();
        MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.single_instance = false;
        o.splash = true;
        if (!program->start(o))
            return false;
        if (at_splash_end)
            at_splash_end();
        if (QWidget* splash = program->frame().splash())
            splash->close();
        return wait_until([&] { return !program->frame().splash() && program->frame().isVisible(); });
    }
    // The scroll area the screen rule put the window's content into, if any.
    static QScrollArea* fit_scroll(QWidget* window)
    {
        for (QScrollArea* s : window->findChildren<QScrollArea*>())
            if (s->objectName() == QLatin1String("kvl_fit_scroll"))
                return s;
        return nullptr;
    }
    static bool scrolls(QWidget* window)
    {
        QScrollArea* s = fit_scroll(window);
        return s && (s->verticalScrollBar()->isVisible() || s->horizontalScrollBar()->isVisible());
    }
    // Fields and buttons of the window that lie over one another.
    static QString overlaps(QWidget* window)
    {
        QList<QWidget*> controls;
        for (QWidget* c : window->findChildren<QWidget*>()) {
            bool in_view = false;
            for (QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
                in_view = in_view || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p);
            if (c->isVisible() && !in_view && (qobject_cast<QLineEdit*>(c) || qobject_cast<QAbstractButton*>(c)))
                controls.append(c);
        }
        QStringList out;
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                if (QRect(controls[i]->mapTo(window, QPoint(0, 0)), controls[i]->size())
                        .intersects(QRect(controls[j]->mapTo(window, QPoint(0, 0)), controls[j]->size())))
                    out << controls[i]->objectName() + QLatin1Char('/') + controls[i]->property("text").toString()
                               + QStringLiteral(" over ") + controls[j]->objectName() + QLatin1Char('/')
                               + controls[j]->property("text").toString();
        return out.join(QLatin1Char('\n'));
    }
    static QString faults(QWidget* window, const QList<QWidget*>& also = {})
    {
        return test::out_of_view(window, also).join(QLatin1Char('\n'));
    }
};

int twips(double pixels)
{
    return int(pixels * kTwipsPerPixel);
}

} // namespace

namespace {

// Each place and size a window takes, as the window hears of it (before any rule of the program).
class PlacesTaken : public QObject {
public:
    explicit PlacesTaken(QWidget* window)
        : window_(window)
    {
        qApp->installEventFilter(this); // the last installed hears first
    }
    ~PlacesTaken() override { qApp->removeEventFilter(this); }
    QList<QRect> frames;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == window_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && window_->isVisible()
            && !window_->isMaximized() && !window_->isMinimized())
            frames.append(window_->geometry().marginsAdded(expected_frame(window_)));
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

// The frame placed by the shipped settings (767 x 700 at 40,40), on a screen of 800 x 600 it is too
// high for: within the screen with its status bar shown whole, at every moment, and as near its place
// as it fits.
TEST_F(UserMeetsScreenFit, TheFrameFromTheShippedSettingsStandsWithinTheScreen)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen tests below)";
    std::unique_ptr<PlacesTaken> taken;
    ASSERT_TRUE(start_with_splash([&] { taken = std::make_unique<PlacesTaken>(&program->frame()); }));
    MDIForm1& frame = program->frame();
    const QRect avail = frame.screen()->availableGeometry();
    ASSERT_FALSE(taken->frames.isEmpty());
    for (const QRect& r : taken->frames)
        EXPECT_TRUE(avail.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // Moved no further than it must: it stood past the screen's right edge and below its bottom, and
    // its frame now stands at both.
    EXPECT_EQ(frame.frameGeometry().right(), avail.right());
    EXPECT_EQ(frame.frameGeometry().bottom(), avail.bottom());
    ASSERT_FALSE(frame.isMaximized());
    test::screen_shot(QStringLiteral("studio from the shipped settings"), &frame);
    EXPECT_EQ(faults(&frame, {frame.Picture3()}), QString());
    // As wide as the settings say: the screen has the room.
    EXPECT_EQ(frame.width(), twips_to_pixels(11500));
}

// The command-syntax designer switched to IF_THEN and to WAIT (which ask for 9500 twips, 633
// pixels): within the screen, its line box and its five buttons in view without scrolling; where
// the kinds' fields scroll, the cover panel over the sub-command area goes with them.
TEST_F(UserMeetsScreenFit, TheDesignerOnIfThenAndWaitKeepsItsLineAndButtonsInView)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen tests below)";
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    bool seen = false;
    on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* d) {
            const auto close = qScopeGuard([d] { d->reject(); }); // also when a check ends the callback
            for (const char* kind : {"IF_THEN", "WAIT"}) {
                SCOPED_TRACE(kind);
                QComboBox* kinds = d->Kommando_Auswahl();
                const int i = kinds->findData(QString::fromLatin1(kind));
                ASSERT_GE(i, 0);
                kinds->setCurrentIndex(i);
                Q_EMIT kinds->activated(i);
                QApplication::processEvents();
                test::screen_shot(QStringLiteral("designer on ") + QLatin1String(kind), d);
                // As high as asked for, or about as the screen is (a window manager's frame may be
                // smaller than the one kept free before it framed the window).
                EXPECT_GE(d->frameGeometry().height(),
                          std::min(twips_to_pixels(9500), d->screen()->availableGeometry().height() - 20));
                EXPECT_EQ(faults(d, {d->Kommando_Syntax()}), QString());
                for (QPushButton* b : d->findChildren<QPushButton*>())
                    if (b->parentWidget()->objectName() == QLatin1String("Form_Bottom") && b->isVisible())
                        EXPECT_FALSE(fit_scroll(d) && fit_scroll(d)->isAncestorOf(b)) << b->text().toStdString();
            }
            // The line inserted instead of a sub-command: the cover panel lies over the sub-command
            // area, also with the fields scrolled to their end.
            QComboBox* kinds = d->Kommando_Auswahl();
            const int i = kinds->findData(QStringLiteral("IF_THEN"));
            kinds->setCurrentIndex(i);
            Q_EMIT kinds->activated(i);
            if (!d->INSERT_WAIT_in_IF_THEN()->isChecked())
                d->INSERT_WAIT_in_IF_THEN()->click();
            QApplication::processEvents();
            QFrame* cover = d->LEER_FRAME();
            ASSERT_TRUE(cover->isVisible());
            if (QScrollArea* s = fit_scroll(d)) {
                s->verticalScrollBar()->setValue(s->verticalScrollBar()->maximum());
                QApplication::processEvents();
            }
            const QRect area(d->Sub_Area()->mapToGlobal(QPoint(0, 0)), d->Sub_Area()->size());
            const QRect covered(cover->mapToGlobal(QPoint(0, 0)), cover->size());
            EXPECT_TRUE(covered.contains(area)) << "cover at " << covered.y() << " " << covered.height()
                                                << ", sub-command area at " << area.y() << " " << area.height();
            seen = true;
        },
        nullptr);
    program->designer()->run(QString(), program->state().project_folder());
    EXPECT_TRUE(seen);
}

// The IR row editor's wide view is 11865 twips (791 pixels) wide: within an 800-pixel screen with
// its last column and its buttons in view.
TEST_F(UserMeetsScreenFit, TheIrRowEditorsWideViewFitsTheScreen)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen tests below)";
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    ASSERT_TRUE(w()->openers().ir_window(0, 0, QString()));
    IR_Main* ir = nullptr;
    ASSERT_TRUE(wait_until([&] {
        for (QMdiSubWindow* s : library_windows())
            ir = ir ? ir : qobject_cast<IR_Main*>(s->widget());
        return ir != nullptr;
    }));
    ir->table().row(1) = test::code_row(QStringLiteral("Power"), test::worked_example_packet());
    ir->IR_Tabelle_anzeigen(1);
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    bool seen = false;
    on_next_modal<IR_Edit>(
        [&](IR_Edit* d) {
            const auto close = qScopeGuard([d] { d->reject(); }); // also when a check ends the callback
            QTest::mouseDClick(d->Label5(), Qt::LeftButton);
            ASSERT_TRUE(d->wide());
            QApplication::processEvents();
            EXPECT_EQ(d->width(), twips_to_pixels(11865));
            EXPECT_EQ(faults(d, {d->Impulse(7), d->Pausen(7)}), QString());
            EXPECT_FALSE(scrolls(d));
        },
        &seen);
    ir->edit_selected();
    EXPECT_TRUE(seen);
}

// The system editors that ran past a screen of 800 x 600: within it, every button in view and
// nothing to scroll.
TEST_F(UserMeetsScreenFit, SystemEditorsShowEveryButtonWithoutScrolling)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen tests below)";
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    const StudioOpeners& o = w()->openers();
    const qint16 dev = program->state().projekt.SYS_Daten[1].DevNr;
    const struct {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"Systemeingänge konfigurieren", [&] { o.input_events(dev, 16, 16); }},
        {"response table", [&] { o.response_editor(dev, 1, QString(), 0); }},
        {"EIB table", [&] { o.eib_editor(dev, QString(), QStringLiteral("EIB"), 16); }},
    };
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        on_next_modal<QDialog>(
            [&](QDialog* d) {
            const auto close = qScopeGuard([d] { d->reject(); }); // also when a check ends the callback
                QApplication::processEvents();
                EXPECT_EQ(faults(d), QString());
                EXPECT_FALSE(scrolls(d));
                EXPECT_EQ(overlaps(d), QString());
                if (QMenuBar* bar = d->findChild<QMenuBar*>())
                    EXPECT_FALSE(fit_scroll(d) && fit_scroll(d)->isAncestorOf(bar)) << "the menu bar scrolls";
            },
            &seen);
        c.open();
        EXPECT_TRUE(seen);
    }
}

// The macro editor, centred by itself on a screen it is too high for: its frame with the title bar
// on the screen, also when the program makes it higher than the screen after it is shown.
TEST_F(UserMeetsScreenFit, TheMacroEditorsTitleBarStaysOnTheScreen)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen tests below)";
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    ScopedResponder guard(std::make_shared<ScriptedResponder>());
    bool seen = false;
    on_next_modal<QDialog>(
        [&](QDialog* d) {
            const auto close = qScopeGuard([d] { d->reject(); }); // also when a check ends the callback
            QApplication::processEvents();
            EXPECT_EQ(faults(d), QString());
            const QRect avail = d->screen()->availableGeometry();
            d->resize(d->width(), avail.height() + 100);
            d->move(d->x(), avail.top() - 40);
            EXPECT_EQ(faults(d), QString()) << "made higher than the screen and moved above it";
        },
        &seen);
    w()->openers().new_macro(program->state().projekt.SYS_Daten[1].DevNr);
    EXPECT_TRUE(seen);
}

// The frame maximised by the settings is the window manager's: the rule leaves its size, place and
// content as the window system maximised them.
TEST_F(UserMeetsScreenFit, TheMaximisedFrameIsLeftAsTheWindowSystemMaximisedIt)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen tests below)";
    const QString ini = folder.ini_file();
    ASSERT_EQ(INI_schreiben(ini, QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("WindowState"), QStringLiteral("2")),
              QStringLiteral("ok"));
    ASSERT_TRUE(start_with_splash());
    MDIForm1& frame = program->frame();
    ASSERT_TRUE(frame.isMaximized());
    // A bare window maximised on the same screen, which no rule of the program touches.
    QWindow bare;
    bare.showMaximized();
    ASSERT_TRUE(wait_until([&] { return bare.isExposed(); }));
    EXPECT_EQ(frame.geometry(), bare.geometry());
    EXPECT_FALSE(fit_scroll(&frame));
}

// The studio's frame on the second of two screens: it stays on the screen the settings put it on
// and is fitted into that screen, not the first one; moved by the program to the other screen, it
// is fitted into that one.
TEST_F(UserMeetsScreenFit, OnTwoScreens)
{
    const QByteArray screens = qgetenv(kScreensVariable);
    if (screens.isEmpty())
        GTEST_SKIP() << "runs on two screens of its own (see the screen tests below)";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    QScreen* left = QGuiApplication::screens()[0];
    QScreen* right = QGuiApplication::screens()[1];
    const QString ini = folder.ini_file();
    struct Case {
        const char* what;
        QRect saved; // pixels
        QScreen* screen;
        bool keeps_its_place;
    };
    const Case cases[] = {
        {"on the right, where it fits", QRect(right->geometry().left() + 200, 100, 767, 700), right, true},
        {"on the left, too high for it", QRect(100, 20, 767, 700), left, false},
        {"across both, its middle on the right", QRect(right->geometry().left() - 300, 50, 767, 700), right, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [key, value] : {std::pair{"Left", c.saved.left()}, std::pair{"Top", c.saved.top()},
                                         std::pair{"Width", c.saved.width()}, std::pair{"Height", c.saved.height()}})
            ASSERT_EQ(INI_schreiben(ini, QStringLiteral("STUDIO_OPTIONS"), QString::fromLatin1(key),
                                    QString::number(twips(value))),
                      QStringLiteral("ok"));
        ASSERT_TRUE(start_with_splash());
        MDIForm1& frame = program->frame();
        EXPECT_EQ(QGuiApplication::screenAt(frame.frameGeometry().center()), c.screen);
        EXPECT_TRUE(c.screen->availableGeometry().contains(frame.frameGeometry()));
        if (c.keeps_its_place)
            EXPECT_EQ(frame.geometry(), c.saved);
        else
            EXPECT_EQ(frame.width(), std::min(c.saved.width(), c.screen->availableGeometry().width()));
        EXPECT_EQ(faults(&frame, {frame.Picture3()}), QString());
        // Moved by the program to the other screen.
        QScreen* other = c.screen == left ? right : left;
        frame.move(other->geometry().topLeft() + QPoint(30, 30));
        EXPECT_TRUE(other->availableGeometry().contains(frame.frameGeometry()))
            << frame.frameGeometry().y() << " " << frame.frameGeometry().height();
        // Moved so that its middle lies below the left screen, off both, with most of it on the
        // right one: it goes to the right one.
        const QRect f = frame.frameGeometry();
        frame.move(QPoint(950, 800) - QPoint(f.width() / 2, f.height() / 2) + (frame.pos() - f.topLeft()));
        EXPECT_EQ(QGuiApplication::screenAt(frame.frameGeometry().center()), right);
        EXPECT_TRUE(right->availableGeometry().contains(frame.frameGeometry()))
            << frame.frameGeometry().x() << "," << frame.frameGeometry().y();
        program.reset();
    }
}

// Each test above on the screens it is written for.
TEST(UserMeetsScreenFitScreens, StudioWindowsOnAScreenOf800x600)
{
    for (const char* name : {"TheFrameFromTheShippedSettingsStandsWithinTheScreen",
                             "TheDesignerOnIfThenAndWaitKeepsItsLineAndButtonsInView",
                             "TheIrRowEditorsWideViewFitsTheScreen", "SystemEditorsShowEveryButtonWithoutScrolling",
                             "TheMacroEditorsTitleBarStaysOnTheScreen",
                             "TheMaximisedFrameIsLeftAsTheWindowSystemMaximisedIt"}) {
        SCOPED_TRACE(name);
        const test::ScreenRun run =
            test::run_on_screen(QStringLiteral("UserMeetsScreenFit.") + QLatin1String(name), QSize(800, 600));
        EXPECT_TRUE(run.passed()) << run.output.toStdString();
    }
}

TEST(UserMeetsScreenFitScreens, TheFrameOnTheSecondOfTwoScreens)
{
    qputenv(kScreensVariable, "2");
    const test::ScreenRun run = test::run_on_screens(QStringLiteral("UserMeetsScreenFit.OnTwoScreens"),
                                                     {QRect(0, 0, 1024, 600), QRect(1024, 0, 1856, 1000)});
    qunsetenv(kScreensVariable);
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

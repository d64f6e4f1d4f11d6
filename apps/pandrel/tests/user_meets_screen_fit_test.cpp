// The designer's dialogs on a small screen: within it, every button in view without scrolling where
// the screen has room for them.
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "apps/pandrel/tests/private_desktop.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"
#include "testing/window_walk.h"

using namespace kvl;
using test::on_next_modal;

namespace {

class UserMeetsScreenFit : public test::PandrelAssembled {
protected:
    // A slider on the demo's start page, for its dialog.
    qint32 add_slider()
    {
        PandrelState& st = program->state();
        REGLER_Typ slider = REGLER_Typ::created(0, qint16(st.PROJEKT_Daten.StartPage), QStringLiteral("V"),
                                                QStringLiteral("Regler"), 0, 0);
        EXPECT_TRUE(st.Dateien.append_slider(slider));
        return slider.ID;
    }
};

// The frames a window manager gives the program's windows, as the program hears of each (before the
// program answers it).
class FrameRecorder : public QObject {
public:
    FrameRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    QStringList outside;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::Move && e->type() != QEvent::Resize && e->type() != QEvent::Expose)
            return false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if ((w != obj && w->windowHandle() != obj) || !w->isVisible() || w->windowState() != Qt::WindowNoState
                || w->frameGeometry() == w->geometry())
                continue;
            const QRect f = w->frameGeometry();
            // While the window manager reparents a window, Qt may report its place in the new
            // parent for a moment: only a frame the X server has there too counts.
            const QMargins m(w->geometry().left() - f.left(), w->geometry().top() - f.top(),
                             f.right() - w->geometry().right(), f.bottom() - w->geometry().bottom());
            const QRect real = test::screen_rect(w->winId()).marginsAdded(m);
            if (!w->screen()->availableGeometry().contains(f) && !w->screen()->availableGeometry().contains(real))
                outside << QStringLiteral("%1 framed at %2,%3 %4x%5")
                               .arg(QString::fromLatin1(w->metaObject()->className()))
                               .arg(f.x())
                               .arg(f.y())
                               .arg(f.width())
                               .arg(f.height());
        }
        return false;
    }
};

// The frame's workspace is still in it and shown, whatever the fit did to make the frame fit.
void expect_workspace_in(QWidget& frame)
{
    auto* area = frame.findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr) << "the frame lost its workspace";
    EXPECT_EQ(area->window(), &frame);
    EXPECT_TRUE(area->isVisible());
}

} // namespace

// The slider dialog (553 x 658 as designed) on a screen of 800 x 600: within the screen, ok,
// Abbrechen and each "Zw.-Ablage" in view, and its value table, not the dialog, scrolls.
TEST_F(UserMeetsScreenFit, TheSliderDialogShowsEveryButtonWithoutScrolling)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen of its own (see the screen test below)";
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    const qint32 slider = add_slider();
    bool seen = false;
    on_next_modal<Design_Leveler_Eigenschaften>(
        [&](Design_Leveler_Eigenschaften* d) {
            const auto close = qScopeGuard([d] { d->reject(); }); // also when a check ends the callback
            QApplication::processEvents();
            test::screen_shot(QStringLiteral("slider dialog"), d);
            EXPECT_EQ(test::out_of_view(d).join(QLatin1Char('\n')), QString());
            for (QScrollArea* s : d->findChildren<QScrollArea*>())
                if (s->objectName() == QLatin1String("kvl_fit_scroll"))
                    EXPECT_FALSE(s->verticalScrollBar()->isVisible() || s->horizontalScrollBar()->isVisible());
        },
        &seen);
    program->properties().slider_properties(slider);
    EXPECT_TRUE(seen);
    expect_workspace_in(program->frame());
}

TEST(UserMeetsScreenFitScreens, TheSliderDialogOnAScreenOf800x600)
{
    const test::ScreenRun run =
        test::run_on_screen(QStringLiteral("UserMeetsScreenFit.TheSliderDialogShowsEveryButtonWithoutScrolling"),
                            QSize(800, 600));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

// Under a window manager (openbox) on 800 x 600: the designer's frame, placed by the shipped settings
// (800 x 600 at 40,40), and the slider dialog, higher than the screen as designed, stand within the
// screen from the moment the window manager frames them, their title bars never above it.
TEST_F(UserMeetsScreenFit, FramedByAWindowManager)
{
    if (!test::on_private_desktop())
        GTEST_SKIP() << "runs on a private desktop (see the session test below)";
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    FrameRecorder recorder;
    ASSERT_TRUE(start({panel}));
    QWidget& frame = program->frame();
    ASSERT_TRUE(test::wait_until([&] {
        return frame.windowHandle() && frame.windowHandle()->isExposed()
               && test::frame_rect(frame.winId()) != test::screen_rect(frame.winId());
    }, 30000));
    const qint32 slider = add_slider();
    bool seen = false;
    on_next_modal<Design_Leveler_Eigenschaften>(
        [&](Design_Leveler_Eigenschaften* d) {
            const auto close = qScopeGuard([d] { d->reject(); }); // also when a check ends the callback
            // Framed as the X server has it: Qt may learn of the frame later than it is drawn.
            ASSERT_TRUE(test::wait_until([&] {
                return d->windowHandle()->isExposed() && test::frame_rect(d->winId()) != test::screen_rect(d->winId());
            }, 30000));
            const QRect framed = test::frame_rect(d->winId());
            EXPECT_TRUE(d->screen()->availableGeometry().contains(framed))
                << "framed at " << framed.x() << "," << framed.y() << " " << framed.width() << "x" << framed.height();
            QApplication::processEvents();
            EXPECT_EQ(test::out_of_view(d).join(QLatin1Char('\n')), QString());
        },
        &seen);
    program->properties().slider_properties(slider);
    EXPECT_TRUE(seen);
    EXPECT_EQ(recorder.outside.join(QLatin1Char('\n')), QString());
    EXPECT_EQ(test::out_of_view(&frame).join(QLatin1Char('\n')), QString());
    expect_workspace_in(frame);
}

// With title bars higher than the program guesses before its first window is framed (a large title
// font): once framed, the designer's frame is fitted again, its title bar on the screen.
TEST_F(UserMeetsScreenFit, FramedWithALargeTitleBar)
{
    if (!test::on_private_desktop())
        GTEST_SKIP() << "runs on a private desktop (see the session test below)";
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    QWidget& frame = program->frame();
    ASSERT_TRUE(test::wait_until([&] {
        return frame.windowHandle() && frame.windowHandle()->isExposed() && frame.frameGeometry() != frame.geometry();
    }, 30000));
    ASSERT_GT(frame.geometry().top() - frame.frameGeometry().top(), 40) << "the title font was not taken";
    const QRect avail = frame.screen()->availableGeometry();
    EXPECT_TRUE(test::wait_until([&] { return avail.contains(frame.frameGeometry()); }, 10000))
        << "framed at " << frame.frameGeometry().y() << " " << frame.frameGeometry().height();
    EXPECT_EQ(test::out_of_view(&frame).join(QLatin1Char('\n')), QString());
}

TEST(UserMeetsScreenFitScreens, TheSliderDialogFramedByAWindowManager)
{
    const struct {
        const char* test;
        const char* title_size; // points, "" for the theme's own
    } cases[] = {{"FramedByAWindowManager", ""}, {"FramedWithALargeTitleBar", "28"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        QTemporaryDir dir;
        QStringList arguments;
        if (*c.title_size) {
            const QString rc = dir.filePath(QStringLiteral("rc.xml"));
            QFile f(rc);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QByteArray font;
            for (const char* place : {"ActiveWindow", "InactiveWindow"})
                font += QByteArray("<font place=\"") + place + "\"><name>DejaVu Sans</name><size>" + c.title_size
                        + "</size></font>";
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>" + font + "</theme></openbox_config>\n");
            f.close();
            arguments << QStringLiteral("--config-file") << rc;
        }
        test::PrivateDesktop desktop(QStringLiteral("800x600x24"), arguments);
        if (!desktop.ready())
            GTEST_SKIP() << desktop.missing().toStdString();
        const test::PrivateDesktop::Session s =
            desktop.run_session(QStringLiteral("UserMeetsScreenFit.") + QLatin1String(c.test));
        EXPECT_TRUE(s.passed()) << s.output.toStdString();
    }
}

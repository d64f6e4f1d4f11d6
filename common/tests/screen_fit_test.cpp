// Windows larger than their screen: within it with their frame, their content scrolling and every
// control still in the window, the menu bar and the closing row outside the scrolled part.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "common/ui/screen_fit.h"
#include "testing/window_walk.h"

using namespace kvl;

namespace {

QScrollArea* fit_scroll(QWidget* window)
{
    for (auto* s : window->findChildren<QScrollArea*>())
        if (s->objectName() == QLatin1String("kvl_fit_scroll") && s->window() == window)
            return s;
    return nullptr;
}

// Inside the scrolled part of the window.
bool scrolled(QWidget* w, QScrollArea* scroll)
{
    return scroll && scroll->widget() && (w == scroll->widget() || scroll->widget()->isAncestorOf(w));
}

} // namespace

TEST(ScreenFitGuards, AWindowLargerThanItsScreenFitsWithEveryControlStillInIt)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(avail.width(), 1500);

    struct Shown {
        std::unique_ptr<QWidget> window;
        std::function<void()> grow; // makes it larger than any screen of the tests
        QList<QWidget*> scrolled;   // controls that scroll with the content
        QList<QWidget*> outside;    // controls that stay in view outside it
        QWidget* hidden = nullptr;  // a control the window keeps hidden
    };
    // A block that grows larger than any screen of the tests.
    const auto block = [] { return new QLabel(QStringLiteral("Inhalt")); };
    const auto grown = [](QWidget* b) { return [b] { b->setMinimumSize(1500, 1200); }; };
    // A dialog of a block that grows to `size`, with no closing row, one, or one as high as a third
    // of the room (the screen without the window's frame: the highest row still kept in view).
    enum class Closing { None, Row, ThirdOfTheRoom, PastAThird };
    const auto dialog = [&](QSize size, Closing closing) {
        auto* d = new QDialog;
        auto* rows = new QVBoxLayout(d);
        QWidget* content = block();
        rows->addWidget(content);
        QDialogButtonBox* buttons = nullptr;
        if (closing != Closing::None) {
            buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            rows->addWidget(buttons);
        }
        const auto grow = [d, content, buttons, size, closing] {
            if (closing == Closing::ThirdOfTheRoom || closing == Closing::PastAThird) {
                d->winId(); // framed as the window system frames it
                const QRect avail = d->screen()->availableGeometry();
                const QMargins frame = expected_frame(d);
                buttons->setFixedHeight((avail.height() - frame.top() - frame.bottom()) / 3
                                        + (closing == Closing::PastAThird ? 1 : 0));
            }
            content->setMinimumSize(size);
        };
        // A row higher than a third of the room scrolls with the content.
        if (closing == Closing::PastAThird)
            return Shown{std::unique_ptr<QWidget>(d), grow, {content, buttons}, {}};
        return Shown{std::unique_ptr<QWidget>(d), grow, {content}, buttons ? QList<QWidget*>{buttons} : QList<QWidget*>{}};
    };
    const struct {
        const char* name;
        std::function<Shown()> make;
    } rows[] = {
        {"main window with a menu bar",
         [&] {
             auto* main = new QMainWindow;
             main->menuBar()->addMenu(QStringLiteral("Datei"))->addAction(QStringLiteral("Neu"));
             QWidget* content = block();
             main->setCentralWidget(content);
             return Shown{std::unique_ptr<QWidget>(main), grown(content), {content}, {main->menuBar()}};
         }},
        {"dialog with its closing row", [&] { return dialog(QSize(1500, 1200), Closing::Row); }},
        {"dialog with a closing row a third of the screen high",
         [&] { return dialog(QSize(1500, 1200), Closing::ThirdOfTheRoom); }},
        {"dialog with a row of buttons higher than a third of the screen",
         [&] { return dialog(QSize(1500, 1200), Closing::PastAThird); }},
        {"dialog whose closing row is a layout of its own",
         [&] {
             auto* d = new QDialog;
             auto* rows = new QVBoxLayout(d);
             QWidget* content = block();
             rows->addWidget(content);
             auto* closing = new QHBoxLayout;
             auto* ok = new QPushButton(QStringLiteral("ok"));
             auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
             closing->addStretch();
             closing->addWidget(ok);
             closing->addWidget(cancel);
             rows->addLayout(closing);
             return Shown{std::unique_ptr<QWidget>(d), grown(content), {content}, {ok, cancel}};
         }},
        {"dialog laid out in a grid",
         [&] {
             auto* d = new QDialog;
             auto* grid = new QGridLayout(d);
             QWidget* content = block();
             auto* ok = new QPushButton(QStringLiteral("ok"));
             grid->addWidget(content, 0, 0);
             grid->addWidget(ok, 1, 0);
             return Shown{std::unique_ptr<QWidget>(d), grown(content), {content, ok}, {}};
         }},
        {"dialog with content higher than the screen only", [&] { return dialog(QSize(300, 1200), Closing::None); }},
        {"dialog with content wider than the screen only", [&] { return dialog(QSize(1500, 200), Closing::None); }},
        {"window wider than the screen whose content is exactly as high as it",
         [&] {
             auto* w = new QWidget;
             auto* rows = new QVBoxLayout(w);
             rows->setContentsMargins(0, 0, 0, 0);
             QWidget* content = block();
             rows->addWidget(content);
             return Shown{std::unique_ptr<QWidget>(w), [content] { content->setMinimumSize(1500, 200); }, {content}, {}};
         }},
        {"window of hand-placed controls",
         [&] {
             auto* w = new QWidget;
             auto* top = new QPushButton(QStringLiteral("oben"), w);
             top->move(10, 10);
             auto* far = new QPushButton(QStringLiteral("unten"), w);
             far->move(100, 100);
             auto* hidden = new QPushButton(QStringLiteral("verborgen"), w);
             hidden->move(150, 150);
             hidden->hide();
             w->setFixedSize(300, 200); // as designed
             return Shown{std::unique_ptr<QWidget>(w),
                          [w, far] {
                              far->move(1400, 1100); // as designed for another view
                              w->setFixedSize(1500, 1200);
                          },
                          {top, far, hidden}, {}, hidden};
         }},
        {"window with a menu bar over its layout and a hand-placed control",
         [&] {
             auto* w = new QWidget;
             auto* rows = new QVBoxLayout(w);
             auto* bar = new QMenuBar;
             bar->addMenu(QStringLiteral("Datei"))->addAction(QStringLiteral("Neu"));
             rows->setMenuBar(bar);
             QWidget* content = block();
             rows->addWidget(content);
             auto* placed = new QPushButton(QStringLiteral("gesetzt"), w);
             placed->move(30, 100);
             return Shown{std::unique_ptr<QWidget>(w), grown(content), {content, placed}, {bar}, nullptr};
         }},
    };
    // Grown before it is shown, and after (as a window grows when a choice in it shows more).
    for (const bool after_shown : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (after_shown ? ", grown after it was shown" : ""));
            Shown s = row.make();
            QWidget* w = s.window.get();
            if (after_shown) {
                w->show();
                QApplication::processEvents();
                ASSERT_EQ(fit_scroll(w), nullptr) << "fitted while it fitted";
            }
            s.grow();
            // Where each hand-placed control stands in the window before the fit.
            QList<std::pair<QWidget*, QPoint>> placed;
            for (QWidget* c : s.scrolled)
                if (c->parentWidget() == w && (!w->layout() || w->layout()->indexOf(c) < 0))
                    placed.append({c, c->pos()});
            w->show();
            QApplication::processEvents();
            EXPECT_TRUE(avail.contains(w->geometry().marginsAdded(expected_frame(w))))
                << w->width() << "x" << w->height() << " framed " << expected_frame(w).top();
            QScrollArea* scroll = fit_scroll(w);
            ASSERT_NE(scroll, nullptr) << "the content does not scroll";
            EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame) << "the scrolled part draws a frame of its own";
            // Scrolled only the way it must: where the content is as narrow (low) as the screen,
            // the window takes room for the bar beside (below) it and nothing scrolls across (down).
            const QSize need = scroll->widget()->minimumSizeHint().expandedTo(scroll->widget()->minimumSize());
            if (need.width() + 40 < avail.width()) {
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "it scrolls across too";
                EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
            }
            if (need.height() + 40 < avail.height()) {
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "it scrolls down too";
                EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
            }
            for (QWidget* c : s.scrolled) {
                EXPECT_EQ(c->window(), w) << "a control left the window";
                EXPECT_TRUE(scrolled(c, scroll)) << "a control outside the scrolled part";
                EXPECT_EQ(c->isHidden(), c == s.hidden) << "a control shown or hidden by the fit";
            }
            for (const auto& [c, at] : placed) {
                EXPECT_EQ(c->mapTo(w, QPoint(0, 0)), at) << "a hand-placed control moved in its window";
                EXPECT_TRUE(QRect(QPoint(0, 0), need).contains(c->geometry()))
                    << "a hand-placed control cannot be scrolled wholly into view";
            }
            for (QWidget* c : s.outside) {
                EXPECT_EQ(c->window(), w);
                EXPECT_FALSE(scrolled(c, scroll)) << "the menu bar or the closing row scrolls away";
                EXPECT_TRUE(c->isVisible());
                EXPECT_TRUE(w->rect().contains(QRect(c->mapTo(w, QPoint(0, 0)), c->size())));
            }
        }
    }
}

namespace {

// Counts the show, move and resize events the window itself hears.
class Counting : public QWidget {
public:
    int shows = 0, moves = 0, resizes = 0;

protected:
    void showEvent(QShowEvent*) override { ++shows; }
    void moveEvent(QMoveEvent*) override { ++moves; }
    void resizeEvent(QResizeEvent*) override { ++resizes; }
};

} // namespace

// The rule fits a window after the window's own handling of the event: the window hears each event
// once, not once for the rule and again from Qt.
TEST(ScreenFitGuards, AWindowHearsItsShowMoveAndResizeOnce)
{
    Counting w;
    w.resize(200, 150);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.shows, 1);
    const int moves = w.moves, resizes = w.resizes;
    w.resize(220, 160);
    QApplication::processEvents();
    EXPECT_EQ(w.resizes, resizes + 1);
    w.move(w.pos() + QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(w.moves, moves + 1);
}

// Before a window is framed, its frame is guessed: from another window of the program that is
// framed, shown and not left to the window manager, else a usual title bar; a window without a
// frame keeps none, and fills its screen exactly where it is as large as the screen.
TEST(ScreenFitGuards, TheFrameOfAWindowNotFramedYetIsGuessedFromAFramedWindowOnly)
{
    QWidget probe; // not shown, not framed
    const QMargins usual = expected_frame(&probe);
    ASSERT_GT(usual.top(), usual.bottom()) << "no title bar guessed";
    QWidget framed;
    framed.resize(200, 150);
    framed.show();
    QApplication::processEvents();
    const QRect inner = framed.geometry(), outer = framed.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    ASSERT_FALSE(frame.isNull()) << "the window system draws no frame here";
    ASSERT_NE(frame, usual);
    framed.hide();

    const auto shown = [](QWidget* w, Qt::WindowFlags flags, Qt::WindowState state) {
        w->setWindowFlags(flags);
        w->resize(200, 150);
        if (state == Qt::WindowMaximized)
            w->showMaximized();
        else
            w->show();
        QApplication::processEvents();
    };
    const struct {
        const char* other; // the one other window shown
        Qt::WindowFlags flags;
        Qt::WindowState state;
        bool its_frame; // its frame is the guess (else the usual one)
    } rows[] = {
        {"a framed window", Qt::Window, Qt::WindowNoState, true},
        {"a maximised window", Qt::Window, Qt::WindowMaximized, false},
        {"a window without a frame", Qt::Window | Qt::FramelessWindowHint, Qt::WindowNoState, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.other);
        QWidget other;
        shown(&other, row.flags, row.state);
        QWidget later; // not framed yet
        EXPECT_EQ(expected_frame(&later), row.its_frame ? frame : usual);
    }

    // Without a frame of its own nothing is kept free around it, whatever others have.
    framed.show();
    QApplication::processEvents();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Qt::WindowFlags flags : {Qt::Window | Qt::FramelessWindowHint, Qt::Window | Qt::X11BypassWindowManagerHint,
                                        Qt::WindowFlags(Qt::SplashScreen)}) {
        SCOPED_TRACE(int(flags));
        QWidget bare;
        bare.setWindowFlags(flags);
        EXPECT_EQ(expected_frame(&bare), QMargins());
        if (!flags.testFlag(Qt::FramelessWindowHint))
            continue; // the window system here frames the others after all
        bare.setGeometry(avail);
        bare.show();
        QApplication::processEvents();
        EXPECT_EQ(bare.geometry(), avail);
    }
}

// A main window whose content needed more than the screen, and needs less again: the content fills
// the window, with nothing to scroll.
TEST(ScreenFitGuards, TheContentOfAMainWindowFillsItOnceItFitsAgain)
{
    QMainWindow main;
    auto* content = new QLabel(QStringLiteral("Inhalt"));
    main.setCentralWidget(content);
    content->setMinimumSize(1500, 1200);
    main.show();
    QApplication::processEvents();
    QScrollArea* scroll = fit_scroll(&main);
    ASSERT_NE(scroll, nullptr);
    content->setMinimumSize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(content->size(), scroll->viewport()->size());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

// Maximised, full-screen and minimised windows are the window system's: the rule neither moves,
// sizes nor wraps them, whatever their content asks for.
TEST(ScreenFitGuards, AWindowMaximisedFullScreenOrMinimisedIsLeftToTheWindowSystem)
{
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen, Qt::WindowMinimized}) {
        SCOPED_TRACE(int(state));
        QWindow bare; // the same state without the rule's help
        bare.show();
        bare.setWindowState(state);
        QApplication::processEvents();
        QMainWindow main;
        auto* content = new QLabel(QStringLiteral("Inhalt"));
        main.setCentralWidget(content);
        content->setMinimumSize(1500, 1200);
        main.setWindowState(state);
        main.show();
        QApplication::processEvents();
        EXPECT_EQ(fit_scroll(&main), nullptr) << "wrapped";
        if (state != Qt::WindowMinimized) {
            EXPECT_EQ(main.geometry(), bare.geometry());
        }
    }
}

// On two screens one above the other, a window the program placed but that is not framed yet: its
// screen is the one under the middle of its frame with the title bar it will get, which is above the
// edge where its own middle is just below it.
TEST(ScreenFitStacked, AWindowPlacedButNotFramedYetStandsOnTheScreenUnderTheMiddleOfItsFrame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QScreen* upper = screens[0];
    QScreen* lower = screens[1];
    ASSERT_EQ(upper->geometry().bottom() + 1, lower->geometry().top());
    QWidget w; // no other window is shown: the usual title bar is guessed
    w.resize(300, 200);
    const QMargins frame = expected_frame(&w);
    ASSERT_GT(frame.top() - frame.bottom(), 4);
    // Its own middle two pixels below the edge; its frame's middle above it.
    w.move(100, lower->geometry().top() + 2 - 200 / 2);
    ASSERT_EQ(QGuiApplication::screenAt(w.geometry().center()), lower);
    ASSERT_EQ(QGuiApplication::screenAt(w.geometry().marginsAdded(frame).center()), upper);
    EXPECT_EQ(screen_of(&w), upper);
    // Not placed by the program: the screen the window system gives it.
    QWidget unplaced;
    unplaced.resize(300, 200);
    EXPECT_EQ(screen_of(&unplaced), unplaced.screen());
}

TEST(ScreenFitGuards, OnTwoScreensOneAboveTheOther)
{
    const test::ScreenRun run =
        test::run_on_screens(QStringLiteral("ScreenFitStacked.*"), {QRect(0, 0, 800, 600), QRect(0, 600, 800, 600)});
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

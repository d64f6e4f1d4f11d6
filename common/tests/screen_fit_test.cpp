// Windows larger than their screen: within it with their frame, their content scrolling and every
// control still in the window, the menu bar and the closing row outside the scrolled part.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "common/ui/screen_fit.h"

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
    enum class Closing { None, Row, ThirdOfTheRoom };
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
            if (closing == Closing::ThirdOfTheRoom) {
                d->winId(); // framed as the window system frames it
                const QRect avail = d->screen()->availableGeometry();
                const QMargins frame = expected_frame(d);
                buttons->setFixedHeight((avail.height() - frame.top() - frame.bottom()) / 3);
            }
            content->setMinimumSize(size);
        };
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
        {"dialog with content higher than the screen only", [&] { return dialog(QSize(300, 1200), Closing::None); }},
        {"dialog with content wider than the screen only", [&] { return dialog(QSize(1500, 200), Closing::None); }},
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

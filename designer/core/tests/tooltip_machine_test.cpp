#include "designer/core/tooltip_machine.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The screen as the test sets it, and a tooltip window that records what it shows.
struct FakeScreen : ToolTipProbe, ToolTipDisplay {
    QPoint cursor() const override { return pos; }
    const QObject* window_under_cursor() const override { return under; }
    const QObject* active_window() const override { return active; }
    void show_tip(const QString& text, QPoint top_left) override
    {
        visible = true;
        shown_text = text;
        shown_at = top_left;
        ++shows;
    }
    void hide_tip() override { visible = false; }
    bool tip_visible() const override { return visible; }

    QPoint pos{100, 200};
    QObject page, other_page, main_window, dialog;
    const QObject* under = &page;
    const QObject* active = &main_window;
    bool visible = false;
    QString shown_text;
    QPoint shown_at;
    int shows = 0;
};

class PageEditorToolTip : public ::testing::Test {
protected:
    FakeScreen s;
    ToolTipMachine m{s, s};
};

} // namespace

TEST_F(PageEditorToolTip, ShowsAfterARestBelowAndLeftOfTheCursor)
{
    m.ToolTip_anzeigen(QStringLiteral("OFF= A\r\nON  = B"));
    EXPECT_EQ(m.interval(), ToolTipMachine::kShowDelay);
    EXPECT_TRUE(m.leave_check_running());
    EXPECT_FALSE(s.visible);
    m.tick();
    ASSERT_TRUE(s.visible);
    EXPECT_EQ(s.shown_text, QStringLiteral("OFF= A\r\nON  = B"));
    EXPECT_EQ(s.shown_at, QPoint(98, 240));
    EXPECT_EQ(m.interval(), ToolTipMachine::kHold);
}

TEST_F(PageEditorToolTip, WaitsWhileTheCursorMoves)
{
    m.ToolTip_anzeigen(QStringLiteral("x"));
    s.pos += QPoint(3, 0); // moved without a new request: not at rest
    m.tick();
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), ToolTipMachine::kShowDelay);
    m.ToolTip_anzeigen(QStringLiteral("x")); // the request at the new point restarts the wait
    m.tick();
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.shown_at, QPoint(101, 240));
}

TEST_F(PageEditorToolTip, NotAgainAtTheSamePointOnePixelRearms)
{
    m.ToolTip_anzeigen(QStringLiteral("x"));
    m.tick();
    ASSERT_TRUE(s.visible);
    m.tick(); // the hold is over
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), 0);
    EXPECT_FALSE(m.leave_check_running());
    m.ToolTip_anzeigen(QStringLiteral("x")); // same point: nothing
    EXPECT_EQ(m.interval(), 0);
    s.pos += QPoint(1, 0);
    m.ToolTip_anzeigen(QStringLiteral("x"));
    EXPECT_EQ(m.interval(), ToolTipMachine::kShowDelay);
    m.tick();
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.shows, 2);

    // Back at the point of the last showing after the hold: it stays hidden.
    s.pos += QPoint(1, 0);
    m.ToolTip_anzeigen(QStringLiteral("x")); // visible: the hold restarts, the point is taken
    m.tick();                                // hold over
    s.pos -= QPoint(1, 0);
    m.ToolTip_anzeigen(QStringLiteral("x"));
    m.tick();
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), 0);
    EXPECT_EQ(s.shows, 2);
}

TEST_F(PageEditorToolTip, TheSameTextRestartsTheHold)
{
    m.ToolTip_anzeigen(QStringLiteral("x"));
    m.tick();
    ASSERT_TRUE(s.visible);
    s.pos += QPoint(5, 5);
    m.ToolTip_anzeigen(QStringLiteral("x"));
    EXPECT_TRUE(s.visible); // stays where it is
    EXPECT_EQ(m.interval(), ToolTipMachine::kHold);
    EXPECT_EQ(s.shows, 1);
    // Another text on the same window hides it and arms it anew.
    s.pos += QPoint(1, 0);
    m.ToolTip_anzeigen(QStringLiteral("y"));
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), ToolTipMachine::kShowDelay);
    m.tick();
    EXPECT_EQ(s.shown_text, QStringLiteral("y"));
}

TEST_F(PageEditorToolTip, LeavingOrAnotherActiveWindowHides)
{
    m.ToolTip_anzeigen(QStringLiteral("x"));
    m.tick();
    ASSERT_TRUE(s.visible);
    s.under = &s.other_page;
    m.leave_tick();
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), 0);
    EXPECT_FALSE(m.leave_check_running());

    // A request over another window while one is shown only hides it.
    s.under = &s.page;
    s.pos += QPoint(2, 2);
    m.ToolTip_anzeigen(QStringLiteral("x"));
    m.tick();
    ASSERT_TRUE(s.visible);
    s.under = &s.other_page;
    m.ToolTip_anzeigen(QStringLiteral("z"));
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), 0);

    // Another active window before the rest is over: no tooltip.
    s.under = &s.page;
    s.pos += QPoint(2, 2);
    m.ToolTip_anzeigen(QStringLiteral("x"));
    s.active = &s.dialog;
    m.tick();
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(m.interval(), 0);
}

TEST_F(PageEditorToolTip, TimersDriveItUnattended)
{
    m.ToolTip_anzeigen(QStringLiteral("x"));
    ASSERT_TRUE(test::wait_until([&] { return s.visible; }, 2000));
    s.under = &s.other_page;
    ASSERT_TRUE(test::wait_until([&] { return !s.visible; }, 2000));
    EXPECT_FALSE(m.leave_check_running());
}

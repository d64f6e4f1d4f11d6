#include "designer/core/element_operating.h"

#include <gtest/gtest.h>

namespace kvl {
namespace {

const QRectF kTrack(1000, 500, 3450, 720); // horizontal
const QRectF kKnob(1000, 500, 566, 720);

QRectF knob_at(double offset)
{
    return kKnob.translated(offset, 0);
}

TEST(SliderGeometry, ValueFromTheKnobHalvesToEven)
{
    EXPECT_NEAR(slider_step(kTrack, kKnob, false), 115.36, 1e-9);
    struct Case {
        double offset;
        int value;
    };
    // 577 / 115.36 = 5.0017; the end is 25.
    const Case cases[] = {{0, 0}, {577, 5}, {2884, 25}, {5000, 25}, {-300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(slider_value(kTrack, knob_at(c.offset), false), c.value) << c.offset;
    // Halves go to the even neighbour: on a step of 100, 2.5 and 3.5 steps give 2 and 4.
    const QRectF track(0, 0, 3066, 720), knob(0, 0, 566, 720);
    EXPECT_EQ(slider_value(track, knob.translated(250, 0), false), 2);
    EXPECT_EQ(slider_value(track, knob.translated(350, 0), false), 4);
    EXPECT_EQ(slider_value(track, knob.translated(1250, 0), false), 12);
    // Vertical: the top end is 25, the bottom 0.
    const QRectF vt(0, 0, 720, 3450), vk(0, 0, 720, 566);
    EXPECT_EQ(slider_value(vt, vk, true), 25);
    EXPECT_EQ(slider_value(vt, vk.translated(0, 2884), true), 0);
    EXPECT_EQ(slider_value(vt, vk.translated(0, 577), true), 20);
    // A track no longer than its knob shows 0 (no division by zero).
    EXPECT_EQ(slider_value(QRectF(0, 0, 566, 720), kKnob.translated(-1000, -500), false), 0);
    EXPECT_EQ(slider_value(QRectF(0, 0, 0, 0), QRectF(0, 0, 0, 0), true), 0);
}

TEST(SliderGeometry, KnobFromAValueAndBackForEveryValue)
{
    for (int v = 0; v <= 25; ++v) {
        EXPECT_EQ(slider_value(kTrack, knob_for_value(kTrack, kKnob, false, v), false), v);
        const QRectF vt(0, 0, 720, 3450), vk(0, 0, 720, 566);
        const QRectF placed = knob_for_value(vt, vk, true, v);
        EXPECT_EQ(slider_value(vt, placed, true), v);
        EXPECT_NEAR(placed.top(), (3450 - 566) / 25.0 * (25 - v), 1e-6);
    }
    EXPECT_EQ(knob_for_value(kTrack, kKnob, false, 5).left(), kTrack.left() + 5 * 115.36);
}

TEST(SliderGeometry, AJumpStopsAtTheTrackEnd)
{
    EXPECT_EQ(knob_jumped(kTrack, kKnob, false, QPointF(577, 10)).left(), 1577);
    // Beyond the end the knob's right edge lies on the track's.
    EXPECT_EQ(knob_jumped(kTrack, kKnob, false, QPointF(3400, 10)).right(), kTrack.right());
    const QRectF vt(0, 0, 720, 3450), vk(0, 0, 720, 566);
    EXPECT_EQ(knob_jumped(vt, vk, true, QPointF(10, 3300)).bottom(), vt.bottom());
}

TEST(SliderGeometry, ADragMovesBySixthsInTheOuterThirdsAndNeverPassesTheEnds)
{
    const double sixth = 566.0 / 6;
    // Middle third: no move.
    EXPECT_EQ(knob_dragged(kTrack, knob_at(1000), false, QPointF(283, 0)), knob_at(1000));
    // Last third: one sixth on; first third: one sixth back.
    EXPECT_NEAR(knob_dragged(kTrack, knob_at(1000), false, QPointF(500, 0)).left(), 2000 + sixth, 1e-9);
    EXPECT_NEAR(knob_dragged(kTrack, knob_at(1000), false, QPointF(50, 0)).left(), 2000 - sixth, 1e-9);
    // Dragged on and on, the value ends at 25 and not beyond; back, at 0.
    QRectF k = knob_at(0);
    for (int n = 0; n < 200; ++n) {
        k = knob_dragged(kTrack, k, false, QPointF(560, 0));
        ASSERT_LE(k.right(), kTrack.right() + 1e-9);
        ASSERT_LE(slider_value(kTrack, k, false), 25);
    }
    EXPECT_DOUBLE_EQ(k.right(), kTrack.right());
    EXPECT_EQ(slider_value(kTrack, k, false), 25);
    for (int n = 0; n < 200; ++n) {
        k = knob_dragged(kTrack, k, false, QPointF(5, 0));
        ASSERT_GE(k.left(), kTrack.left());
    }
    EXPECT_EQ(k.left(), kTrack.left());
    EXPECT_EQ(slider_value(kTrack, k, false), 0);
}

TEST(SliderGeometry, CommandToolTipsByteExact)
{
    TASTE_Typ t;
    t.Command[0] = QStringLiteral("  LIGHT=0~ ");
    t.Command[1] = QStringLiteral("LIGHT=1~");
    EXPECT_EQ(button_command_tooltip(t), QStringLiteral("OFF= LIGHT=0~\r\nON  = LIGHT=1~"));
    REGLER_Typ r;
    for (int v = 0; v < 26; ++v)
        r.Commands[size_t(v)] = QStringLiteral("VOL=%1~").arg(v);
    r.Commands[3] = QString();
    const QStringList lines = slider_command_tooltip(r).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines[0], QStringLiteral("0 =VOL=0~"));
    EXPECT_EQ(lines[3], QStringLiteral("3 ="));
    EXPECT_EQ(lines[9], QStringLiteral("9 =VOL=9~"));
    EXPECT_EQ(lines[10], QStringLiteral("10=VOL=10~"));
    EXPECT_EQ(lines[25], QStringLiteral("25=VOL=25~"));
    EXPECT_FALSE(slider_command_tooltip(r).endsWith(QStringLiteral("\r\n")));
}

} // namespace
} // namespace kvl

#include "designer/core/editor_page.h"
#include "designer/core/interlock.h"
#include "designer/core/page_geometry.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kvl;

namespace {

// Pixels to twips (15 per pixel).
QRectF px(double l, double t, double w, double h)
{
    return QRectF(l * 15, t * 15, w * 15, h * 15);
}

} // namespace

TEST(PageEditorGeometry, ResizeStepsKeepSizeLimitsAndThePage)
{
    struct Row {
        const char* what;
        QSize page;
        QRectF element;
        Handle h;
        int mx, my;
        QRectF want;
    };
    const QSize small(400, 300), big(2000, 2000);
    const Row rows[] = {
        {"S above the top edge leaves 6 pixels", small, px(10, 20, 100, 50), Handle::S, 0, -100, px(10, 20, 100, 6)},
        {"S past 1600 pixels stops at 1600", big, px(10, 20, 100, 50), Handle::S, 0, 1700, px(10, 20, 100, 1600)},
        {"S below the page stops at its height", small, px(10, 20, 100, 50), Handle::S, 0, 400, px(10, 20, 100, 280)},
        {"N above the page stops at 0, the bottom stays", small, px(10, 20, 100, 50), Handle::N, 0, -100, px(10, 0, 100, 70)},
        {"N below the bottom leaves 6 pixels", small, px(10, 20, 100, 50), Handle::N, 0, 100, px(10, 64, 100, 6)},
        {"N more than 1600 above the bottom", big, px(10, 1700, 100, 50), Handle::N, 0, -1700, px(10, 150, 100, 1600)},
        {"W past the left stops at 0", small, px(10, 20, 100, 50), Handle::W, -50, 0, px(0, 20, 110, 50)},
        {"O past the page stops at its width", small, px(10, 20, 100, 50), Handle::O, 1000, 0, px(10, 20, 390, 50)},
        {"O left of the left edge leaves 6", small, px(10, 20, 100, 50), Handle::O, -200, 0, px(10, 20, 6, 50)},
        {"NW moves top and left", small, px(10, 20, 100, 50), Handle::NW, 5, -5, px(15, 15, 95, 55)},
        {"SO moves bottom and right", small, px(10, 20, 100, 50), Handle::SO, 5, 5, px(10, 20, 105, 55)},
        {"untouched edges land on whole pixels", small, QRectF(152, 299, 1501, 749), Handle::S, 0, 0, px(10, 20, 100, 50)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(resized_element(r.element, r.h, r.mx, r.my, r.page, {}), r.want) << r.what;
}

TEST(PageEditorGeometry, MovesKeepElementsOnThePage)
{
    const QSize page(400, 300);
    // Past the right edge: the right edge stops at the page's width.
    EXPECT_EQ(moved_element(px(300, 20, 100, 50), 50 * 15, 0, page, {}), px(300, 20, 100, 50));
    EXPECT_EQ(moved_element(px(250, 20, 100, 50), 100 * 15, 0, page, {}), px(300, 20, 100, 50));
    // Past the left and top: 0.
    EXPECT_EQ(moved_element(px(10, 20, 100, 50), -300, -600, page, {}), px(0, 0, 100, 50));
    // Wider than the page: the right-edge clamp wins, the left edge is negative.
    EXPECT_EQ(moved_element(px(0, 0, 500, 50), 0, 0, page, {}), px(-100, 0, 500, 50));
    // Whole twips, halves to even.
    EXPECT_EQ(moved_element(QRectF(100, 100, 150, 150), 0.5, 1.5, page, {}).topLeft(), QPointF(100, 102));
}

TEST(PageEditorGeometry, SnapTruncatesToTheGrid)
{
    const TwipsPerPixel t;
    EXPECT_EQ(snapped_corner(QPointF(119, 119), 4, t), QPointF(60, 60)); // step 60
    EXPECT_EQ(snapped_corner(QPointF(-30, 120), 4, t), QPointF(0, 120));
    EXPECT_EQ(snapped_corner(QPointF(-300, 0), 4, t), QPointF(-300, 0));
    EXPECT_EQ(snapped_corner(QPointF(150, 300), 1, t), QPointF(150, 300)); // whole pixels stay
    // A grid step below 1 counts as 1 (a missing key gave a division by zero).
    EXPECT_EQ(snapped_corner(QPointF(29, 44), 0, t), QPointF(15, 30));
    EXPECT_EQ(snapped_corner(QPointF(29, 44), -3, t), QPointF(15, 30));
    EXPECT_EQ(raster_pixels(0), 1);
}

TEST(PageEditorGeometry, HandlesSizeLabelAndItsPlace)
{
    const auto h = handle_rects(QRectF(300, 600, 1500, 750));
    const QPointF want[kHandleCount] = {{180, 480}, {990, 480}, {1800, 480}, {180, 915}, {1800, 915}, {180, 1350}, {990, 1350}, {1800, 1350}};
    for (int i = 0; i < kHandleCount; ++i) {
        EXPECT_EQ(h[size_t(i)].topLeft(), want[i]) << i;
        EXPECT_EQ(h[size_t(i)].size(), QSizeF(120, 120));
    }
    EXPECT_EQ(size_label_text(px(10, 20, 100, 50), {}), QStringLiteral(" 10,20  100 x 50 "));
    EXPECT_EQ(size_label_text(QRectF(29, 44, 1514, 759), {}), QStringLiteral(" 1,2  100 x 50 "));

    const QRect handle(100, 50, 8, 8);
    const QSize label(60, 16);
    EXPECT_EQ(size_label_position(handle, label, Handle::N), QPoint(100, 34));
    EXPECT_EQ(size_label_position(handle, label, Handle::NW), QPoint(100, 34));
    EXPECT_EQ(size_label_position(handle, label, Handle::W), QPoint(40, 34));
    EXPECT_EQ(size_label_position(handle, label, Handle::S), QPoint(100, 58));
    EXPECT_EQ(size_label_position(handle, label, Handle::NO), QPoint(100, 58));
    EXPECT_EQ(size_label_position(handle, label, Handle::SO), QPoint(100, 58));

    // Hovering N, W, NW, NO and SW suspends the next snap; S, O and SO do not.
    for (const Handle p : {Handle::N, Handle::W, Handle::NW, Handle::NO, Handle::SW})
        EXPECT_TRUE(handle_pauses_grid(p));
    for (const Handle p : {Handle::S, Handle::O, Handle::SO})
        EXPECT_FALSE(handle_pauses_grid(p));
}

TEST(PageEditorGeometry, CtrlAndShiftArrowsAreEdgeSteps)
{
    using S = QList<KeyStep>;
    EXPECT_EQ(key_move_steps(Qt::Key_Up, true, false), (S{{Handle::S, -1}, {Handle::N, -1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Down, true, false), (S{{Handle::S, 1}, {Handle::N, 1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Left, true, false), (S{{Handle::W, -1}, {Handle::O, -1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Right, true, false), (S{{Handle::W, 1}, {Handle::O, 1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Up, false, true), (S{{Handle::S, -1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Down, false, true), (S{{Handle::S, 1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Left, false, true), (S{{Handle::O, -1}}));
    EXPECT_EQ(key_move_steps(Qt::Key_Right, false, true), (S{{Handle::O, 1}}));
    // Both: the Ctrl row first.
    EXPECT_EQ(key_move_steps(Qt::Key_Right, true, true), (S{{Handle::W, 1}, {Handle::O, 1}, {Handle::O, 1}}));
    EXPECT_TRUE(key_move_steps(Qt::Key_Right, false, false).isEmpty());
    EXPECT_TRUE(key_move_steps(Qt::Key_A, true, true).isEmpty());
}

TEST(PageEditorGeometry, BandNormalisesAndTakesCornersInside)
{
    const Band b = normalised_band(QPoint(1500, 1200), QPoint(300, 150));
    EXPECT_EQ(b, (Band{300, 150, 1500, 1200}));
    EXPECT_EQ(normalised_band(QPoint(300, 150), QPoint(1500, 1200)), b);
    EXPECT_TRUE(corner_in_band(b, QPointF(300, 150))); // bounds included
    EXPECT_TRUE(corner_in_band(b, QPointF(1500, 1200)));
    EXPECT_FALSE(corner_in_band(b, QPointF(285, 600))); // starts left of it
    EXPECT_FALSE(corner_in_band(b, QPointF(600, 1215)));

    EXPECT_FALSE(band_copies_background(Band{0, 0, 100, 100}));
    EXPECT_TRUE(band_copies_background(Band{0, 0, 101, 100}));
    EXPECT_TRUE(band_copies_background(Band{0, 0, 0, 101}));
}

TEST(PageEditorGeometry, StatusLineTexts)
{
    EXPECT_EQ(position_status_text(10, 20, 5), QStringLiteral("Position  X=10 / Y= 20  [Rastergitter=5] Pixel"));
    EXPECT_EQ(position_status_text(0, 0, 1), QStringLiteral("Position  X=0 / Y= 0  [Rastergitter=1] Pixel"));
    EXPECT_EQ(position_status_text(-4, -3, 1), QStringLiteral("Position  X=-4 / Y=-3  [Rastergitter=1] Pixel"));
    EXPECT_EQ(band_status_text(30, 40, 20, -5), QStringLiteral("Position  X=30 / Y= 40   Größe=20 x -5 "));
}

TEST(PageEditorGeometry, InterlockLists)
{
    EXPECT_EQ(parse_interlock_list(QStringLiteral("12;15;")), (QList<qint32>{12, 15}));
    EXPECT_EQ(parse_interlock_list(QStringLiteral("12;15")), (QList<qint32>{12})); // no ";" after 15
    EXPECT_EQ(parse_interlock_list(QStringLiteral(" 1a2 ;;0;7x;")), (QList<qint32>{12, 7}));
    EXPECT_TRUE(parse_interlock_list(QStringLiteral("0")).isEmpty());
    EXPECT_TRUE(parse_interlock_list(QString()).isEmpty());
    EXPECT_TRUE(parse_interlock_list(QStringLiteral("99999999999999;")).isEmpty());
    EXPECT_EQ(interlock_list_text({12, 15}), QStringLiteral("12;15;"));
    EXPECT_FALSE(has_interlock(QStringLiteral("0")));
    EXPECT_FALSE(has_interlock(QStringLiteral("   ")));
    EXPECT_TRUE(has_interlock(QStringLiteral("6;7;")));
}

namespace {

EditorElement button(qint32 id, const QRectF& g)
{
    EditorElement e;
    e.id = id;
    e.geometry = g;
    return e;
}

EditorElement hslider(qint32 id, const QRectF& g)
{
    EditorElement e;
    e.kind = ElementKind::HorizontalSlider;
    e.id = id;
    e.geometry = g;
    e.knob = QRectF(g.left() + 1000, g.top(), g.width() / 6.1, g.height());
    return e;
}

} // namespace

TEST(PageEditorModel, PressesSelectAddAndKeepTheSelection)
{
    EditorPage p;
    p.set_page_size(QSize(400, 300));
    p.set_raster(1);
    const int a = p.add(button(1, px(10, 10, 50, 40)));
    const int b = p.add(button(2, px(100, 10, 50, 40)));
    const int c = p.add(hslider(1, px(10, 100, 200, 40)));
    EXPECT_EQ(p.at(c).array_index, 1);
    EXPECT_EQ(p.at(b).array_index, 2);
    EXPECT_EQ(p.array_count(ElementKind::Button), 3);

    p.select_press(a, false, QPointF(30.4, 45.6));
    EXPECT_EQ(p.selection(), (QList<int>{a}));
    EXPECT_TRUE(p.Auswahl_aktiv && p.Verschieben_aktiv);
    EXPECT_EQ(p.Greifpunkt, QPointF(30, 46));
    p.select_press(b, false, {});
    EXPECT_EQ(p.selection(), (QList<int>{b})); // without Shift the press starts anew
    p.select_press(a, true, {});
    EXPECT_EQ(p.selection(), (QList<int>{a, b})); // Shift adds; control order
    p.select_press(b, false, {});
    EXPECT_EQ(p.selection_count(), 2); // a selected element keeps the whole selection
    EXPECT_EQ(p.element_of_set(1), b);
    EXPECT_EQ(p.element_of_set(2), a);
    p.clear_selection();
    EXPECT_EQ(p.selection_count(), 0);
    EXPECT_FALSE(p.Auswahl_aktiv);

    // A band takes the elements whose top-left corner lies in it.
    p.band_select(normalised_band(QPoint(0, 0), QPoint(1500, 1500)));
    EXPECT_EQ(p.selection(), (QList<int>{a, b, c}));
    // Selecting a slider snaps it: its knob goes to the track's corner.
    EXPECT_EQ(p.at(c).knob.topLeft(), p.at(c).geometry.topLeft());
}

TEST(PageEditorModel, MoveSnapResizeAndKeys)
{
    bool pause = false;
    EditorPage p(&pause);
    p.set_page_size(QSize(400, 300));
    p.set_raster(4); // step 60 twips
    const int a = p.add(button(1, QRectF(119, 119, 750, 600)));
    const int b = p.add(hslider(2, px(20, 100, 200, 40)));

    // A press on a button suspends the next snap: it stays off the grid.
    pause = true;
    p.select_press(a, false, QPointF(150, 150));
    EXPECT_EQ(p.at(a).geometry.topLeft(), QPointF(119, 119));
    EXPECT_FALSE(pause);
    // The first move step snaps it: truncation, 119 + 30 = 149 -> 120.
    ASSERT_TRUE(p.move_selection(QPointF(180, 150)));
    EXPECT_EQ(p.at(a).geometry.topLeft(), QPointF(120, 60));

    // Two elements: the O handle widens both by the same pixels; the knob is 1/6.1 long.
    p.select_press(b, true, {});
    p.Groesse_aendern_aktiv = true;
    std::optional<EditorPage::SizeLabel> label;
    ASSERT_TRUE(p.resize_selection(Handle::O, 1, 10, 0, &label));
    EXPECT_EQ(p.at(a).geometry.width(), 750 + 150);
    EXPECT_EQ(p.at(b).geometry.width(), 3000 + 150);
    EXPECT_DOUBLE_EQ(p.at(b).knob.width(), 3150 / 6.1);
    EXPECT_EQ(p.at(b).knob.topLeft(), p.at(b).geometry.topLeft());
    EXPECT_FALSE(label); // two selected: no size label
    p.Groesse_aendern_aktiv = false;
    EXPECT_FALSE(p.resize_selection(Handle::O, 1, 10, 0, &label)); // no handle held

    // Keys: Ctrl+Up moves by the grid step; at the top edge it shrinks instead.
    p.clear_selection();
    p.select_press(a, false, {});
    ASSERT_TRUE(p.key_move(Qt::Key_Up, true, false, &label));
    EXPECT_EQ(p.at(a).geometry, QRectF(120, 0, 900, 600));
    ASSERT_TRUE(p.key_move(Qt::Key_Up, true, false, &label));
    EXPECT_EQ(p.at(a).geometry, QRectF(120, 0, 900, 540));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, QStringLiteral(" 8,0  60 x 36 "));
    EXPECT_FALSE(p.Groesse_aendern_aktiv);
    ASSERT_TRUE(p.key_move(Qt::Key_Right, false, true, &label)); // wider
    EXPECT_EQ(p.at(a).geometry.width(), 900 + 60);
}

// An element of a panel file may stand at any float: the size label and a resize step stay in
// range (the pixel numbers end at 32 bits, the handle edges 2^24 pixels from 0).
TEST(PageEditorGuardsGeometry, ExtremeFileValuesStayInRange)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(size_label_text(QRectF(1e30, -1e30, 1.5e19, kNaN), {}),
              QStringLiteral(" 2147483647,-2147483648  2147483647 x 0 "));
    EXPECT_EQ(size_label_text(QRectF(kInf, -kInf, 0, 0), {}), QStringLiteral(" 2147483647,-2147483648  0 x 0 "));
    // Far off the page: the right edge pulled in stays where the page ends, the rest in range.
    const QRectF far = resized_element(QRectF(1e30, 1e30, 1e30, 1e30), Handle::SO, 10, 10, QSize(800, 600), {});
    EXPECT_EQ(far, QRectF(16777216.0 * 15, 16777216.0 * 15, (800 - 16777216.0) * 15, (600 - 16777216.0) * 15));
    const QRectF nan = resized_element(QRectF(kNaN, kNaN, kNaN, kNaN), Handle::SO, 10, 10, QSize(800, 600), {});
    EXPECT_EQ(nan, QRectF(0, 0, 10 * 15, 10 * 15));
}

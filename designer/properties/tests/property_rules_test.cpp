// Pure rules of the property dialogs: handles, keys, centring, half size, fields, search,
// preview fit, pictures, IP and range rules.
#include "common/ui/input_filters.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/picture_library.h"
#include "designer/properties/popup_geometry.h"
#include "designer/properties/project_properties.h"
#include "testing/test_support.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace kvl;

namespace kvl {
// Readable edges in failure messages.
void PrintTo(const Edges& e, std::ostream* os)
{
    *os << "{L" << e.left << " R" << e.right << " T" << e.top << " B" << e.bottom << "}";
}
} // namespace kvl

namespace {

// The background preview of 529 x 418 pixels at 120, 51.
const Edges kBounds{120, 649, 51, 469};

// One pull of a popup handle by dx, dy screen pixels and the edges it must give. follows_x and
// follows_y tell whether the handle travelled the full way on that axis, so a pull cut short by a
// limit is false, and so is an axis the handle does not move.
struct HandleCase {
    const char* what;
    Edges start;
    Handle handle;
    int dx, dy;
    Edges expected;
    bool follows_x, follows_y;
};

} // namespace

// Rows share a popup of 100 x 100 pixels, well inside kBounds, so a row meets a limit through its
// pull and not through its start. In the rows O moves the right edge and W the left one.
TEST(PopupHandles, EachEdgeKeepsSixToSixteenHundredPixelsAndTheBounds)
{
    const Edges popup{200, 300, 100, 200}; // 100 x 100
    // The pulled edge is limited against its opposite edge, which stays put. Right 300 - 97 = 203
    // would leave 3 pixels, so it stops at 200 + 6 = 206; left 200 + 150 = 350 would cross the
    // right edge, so it stops at 300 - 6 = 294. At a corner the two axes are limited apart from
    // each other: NO takes 305 on the right while its top stops at 194.
    const HandleCase cases[] = {
        {"free pull right", popup, Handle::O, 20, 0, {200, 320, 100, 200}, true, false},
        {"right to 3 px stops at 6", popup, Handle::O, -97, 0, {200, 206, 100, 200}, false, false},
        {"left over the right edge stops 6 before it", popup, Handle::W, 150, 0, {294, 300, 100, 200}, false, false},
        {"top to 1 px stops at 6", popup, Handle::N, 0, 99, {200, 300, 194, 200}, false, false},
        {"bottom up to 2 px stops at 6", popup, Handle::S, 0, -98, {200, 300, 100, 106}, false, false},
        {"right past the background stops at its edge", popup, Handle::O, 500, 0, {200, 649, 100, 200}, false, false},
        {"left past the background stops at its edge", popup, Handle::W, -150, 0, {120, 300, 100, 200}, false, false},
        {"top past the background", popup, Handle::N, 0, -80, {200, 300, 51, 200}, false, false},
        {"bottom past the background", popup, Handle::S, 0, 400, {200, 300, 100, 469}, false, false},
        {"corner: left limited, top free, the handle keeps its x only", popup, Handle::NW, -100, -20, {120, 300, 80, 200}, false, true},
        {"corner: both free", popup, Handle::SO, 10, 15, {200, 310, 100, 215}, true, true},
        {"corner NO: right free, top stops 6 above the bottom", popup, Handle::NO, 5, 120, {200, 305, 194, 200}, true, false},
        {"N moves no x", popup, Handle::N, 40, -10, {200, 300, 90, 200}, false, true},
    };
    for (const HandleCase& c : cases) {
        const HandleStep s = move_handle(c.start, c.handle, c.dx, c.dy, kBounds);
        // The edges and both flags are checked apart, so a failure names the row and shows whether
        // the geometry or the flag is off.
        EXPECT_EQ(s.edges, c.expected) << c.what;
        EXPECT_EQ(s.follows_x, c.follows_x) << c.what;
        EXPECT_EQ(s.follows_y, c.follows_y) << c.what;
    }
    // 1600 pixels: only wider bounds let it show.
    const Edges wide{0, 3000, 0, 3000};
    // The size is cut, not the pull refused: right 200 + 2000 = 2200 becomes 100 + 1600 = 1700.
    // For W and N the limit counts back from the fixed edge, 1900 - 1600 = 300.
    EXPECT_EQ(move_handle({100, 200, 100, 200}, Handle::O, 2000, 0, wide).edges, (Edges{100, 1700, 100, 200}));
    EXPECT_EQ(move_handle({100, 200, 100, 200}, Handle::S, 0, 1601, wide).edges, (Edges{100, 200, 100, 1700}));
    EXPECT_EQ(move_handle({1800, 1900, 100, 200}, Handle::W, -1700, 0, wide).edges, (Edges{300, 1900, 100, 200}));
    EXPECT_EQ(move_handle({100, 200, 1800, 1900}, Handle::N, 0, -1700, wide).edges, (Edges{100, 200, 300, 1900}));
}

// The limits of 6 and 1600 hold for preview pixels. With a divisor of 2 a preview pixel stands for
// two page pixels, so the fields show twice as much.
TEST(PopupHandles, HalfScaleMakesTheLimitsTwelveAndThirtyTwoHundredPagePixels)
{
    const int tpp = 15;
    const Edges wide{0, 3000, 0, 3000};
    // Pulling right from 200 by -200 stops at 106, a width of 6 pixels or 90 twips. The field is
    // then 90 / 15 * 2 = 12. The large pull stops at 1600 pixels, which gives 3200.
    const Edges small = move_handle({100, 200, 100, 200}, Handle::O, -200, 0, wide).edges;
    const Edges big = move_handle({100, 200, 100, 200}, Handle::O, 3000, 0, wide).edges;
    const QRectF small_twips = rect_of(small, tpp, tpp);
    const QRectF big_twips = rect_of(big, tpp, tpp);
    EXPECT_EQ(field_from_preview(small_twips.width(), tpp, 2), 12);
    EXPECT_EQ(field_from_preview(big_twips.width(), tpp, 2), 3200);
    EXPECT_EQ(field_from_preview(small_twips.width(), tpp, 1), 6);
    // One key step is one screen pixel per grid pixel: two page pixels at half scale.
    const Edges moved = key_step({100, 200, 100, 200}, Arrow::Right, true, false, 1, wide);
    // The left edge goes from 100 to 101 on the preview, so the field goes from 200 to 202. The
    // difference is tested because a single value would not show the step.
    EXPECT_EQ(field_from_preview(rect_of(moved, tpp, tpp).left(), tpp, 2) -
                  field_from_preview(rect_of({100, 200, 100, 200}, tpp, tpp).left(), tpp, 2),
              2);
}

// The step is 5 pixels against kBounds. A Ctrl move with an edge already on the bound leaves that
// edge there and still moves the opposite one: at the bottom edge 469 the top goes from 100 to
// 105, so the popup gets smaller. With Ctrl+Shift+Down the move gives 105 to 205 and the resize
// then takes the bottom to 210.
TEST(PopupKeys, CtrlMovesShiftResizesAndAnEdgeAtTheBoundShrinks)
{
    const Edges p{200, 300, 100, 200};
    const struct {
        const char* what;
        Edges start;
        Arrow key;
        bool ctrl, shift;
        Edges expected;
    } cases[] = {
        {"Ctrl+Down moves", p, Arrow::Down, true, false, {200, 300, 105, 205}},
        {"Ctrl+Up moves", p, Arrow::Up, true, false, {200, 300, 95, 195}},
        {"Ctrl+Left moves", p, Arrow::Left, true, false, {195, 295, 100, 200}},
        {"Ctrl+Right moves", p, Arrow::Right, true, false, {205, 305, 100, 200}},
        {"Shift+Down grows the bottom", p, Arrow::Down, false, true, {200, 300, 100, 205}},
        {"Shift+Left narrows the right edge", p, Arrow::Left, false, true, {200, 295, 100, 200}},
        {"Ctrl+Shift: the move first, then the resize", p, Arrow::Down, true, true, {200, 300, 105, 210}},
        {"Ctrl+Down at the bottom edge shrinks by one step", {200, 300, 100, 469}, Arrow::Down, true, false, {200, 300, 105, 469}},
        {"Ctrl+Up at the top edge", {200, 300, 51, 200}, Arrow::Up, true, false, {200, 300, 51, 195}},
        {"Ctrl+Left at the left edge", {120, 300, 100, 200}, Arrow::Left, true, false, {120, 295, 100, 200}},
        {"Ctrl+Right at the right edge", {200, 649, 100, 200}, Arrow::Right, true, false, {205, 649, 100, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_step(c.start, c.key, c.ctrl, c.shift, 5, kBounds), c.expected) << c.what;
}

TEST(PopupPlacement, HandlesDragFieldsCentringAndHalfSize)
{
    // Handles around a preview at 1000, 2000 of 600 x 300 twips, handles of 120.
    const QRectF r(1000, 2000, 600, 300);
    // Handles lie outside the preview and touch it, so the left and top ones are set back by their
    // own size: 1000 - 120 = 880. A handle in the middle of a side is centred there, 1000 + (600 -
    // 120) / 2 = 1240.
    const QSizeF h(120, 120);
    EXPECT_EQ(handle_position(Handle::NW, r, h), QPointF(880, 1880));
    EXPECT_EQ(handle_position(Handle::N, r, h), QPointF(1240, 1880));
    EXPECT_EQ(handle_position(Handle::O, r, h), QPointF(1600, 2090));
    EXPECT_EQ(handle_position(Handle::SW, r, h), QPointF(880, 2300));
    EXPECT_EQ(handle_position(Handle::SO, r, h), QPointF(1600, 2300));

    // The drag keeps the size and stops with an edge on the bound.
    const Edges bounds{120, 649, 51, 469};
    const QRectF popup(3000, 1500, 1500, 1500);
    // The position moves by the way from the grab point to the mouse: 3000 + 300 and 1500 - 60.
    // Bounds are in pixels and the popup in twips, so the right limit is 649 * 15 less the width
    // of 1500, and the upper left limit is 120 * 15 = 1800 and 51 * 15 = 765.
    EXPECT_EQ(drag_position(popup, QPointF(100, 100), QPointF(400, 40), bounds, 15, 15), QPointF(3300, 1440));
    EXPECT_EQ(drag_position(popup, QPointF(100, 100), QPointF(9000, 100), bounds, 15, 15), QPointF(649 * 15 - 1500, 1500));
    EXPECT_EQ(drag_position(popup, QPointF(100, 100), QPointF(-9000, -9000), bounds, 15, 15), QPointF(1800, 765));

    // Fields are page pixels; the preview shows them divided by the scale divisor.
    EXPECT_EQ(field_from_preview(1507, 15, 1), 100); // truncated
    EXPECT_EQ(field_from_preview(757, 15, 2), 100);
    // The way back from a field is not rounded: 101 / 2 * 15 = 757.5.
    EXPECT_DOUBLE_EQ(preview_from_field(101, 15, 2), 757.5);

    // Centring: the truncated half; a popup larger than its background at 0.
    EXPECT_EQ(centred_position(800 * 15, 1, 15, 301), 249);
    // 400 preview pixels at divisor 2 are 800 page pixels, so both calls compute (800 - 301) / 2 =
    // 249.5 and cut it to 249.
    EXPECT_EQ(centred_position(400 * 15, 2, 15, 301), 249); // the same page previewed at half size
    EXPECT_EQ(centred_position(800 * 15, 1, 15, 801), 0);
    EXPECT_EQ(centred_position(800 * 15, 1, 15, 2000), 0);

    // Half size: 529 x 418 pixels (7935 x 6270 twips) full, 530 wide or 419 high half.
    EXPECT_FALSE(large_page(529 * 15, 418 * 15));
    // One side over the limit is enough to count as large; exactly 529 x 418 still fits.
    EXPECT_TRUE(large_page(530 * 15, 418 * 15));
    EXPECT_TRUE(large_page(529 * 15, 419 * 15));

    // Switching the divisor keeps the preview relative to the background.
    const QPointF origin(1800, 765);
    const QRectF half(1800 + 300, 765 + 150, 1000, 500);
    // The distance from the background's corner and the size are scaled, the corner itself is not:
    // 300, 150 becomes 600, 300. The next check runs the same numbers back.
    EXPECT_EQ(rescaled_preview(half, origin, 2, 1), QRectF(1800 + 600, 765 + 300, 2000, 1000));
    EXPECT_EQ(rescaled_preview(QRectF(2400, 1065, 2000, 1000), origin, 1, 2), half);

    // Edges to the nearest pixel, ties to even.
    EXPECT_EQ(edges_of(QRectF(22.5, 37.5, 15, 15), 15, 15), (Edges{2, 2, 2, 4}));
}

// Pages of a panel file may hold any float: the popup dialog's pixels stay in range (edges
// 2^24 pixels from 0, fields at 32 bits, 0 for what is no number) and a handle pulled from
// such an edge does not overflow.
TEST(PopupGuards, ExtremePageValuesStayInRange)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr int kFar = 1 << 24;
    // Each edge is limited by itself after the sum is formed, so left and right may both end at
    // kFar and the width becomes 0. The bottom is -1e30 + 3e38, far above 0, and ends at +kFar.
    EXPECT_EQ(edges_of(QRectF(1e30, -1e30, 1.5e19, 3e38), 15, 15), (Edges{kFar, kFar, -kFar, kFar}));
    EXPECT_EQ(edges_of(QRectF(kNaN, kNaN, kNaN, kNaN), 15, 15), Edges{});
    EXPECT_EQ(field_from_preview(1e30, 15, 1), 2147483647);
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    EXPECT_EQ(field_from_preview(-1.5e19, 15, 2), -2147483647 - 1);
    EXPECT_EQ(field_from_preview(kNaN, 15, 1), 0);
    EXPECT_EQ(centred_position(1e30, 1, 15, 100), 2147483647);
    EXPECT_EQ(centred_position(kNaN, 1, 15, 100), 0);
    // A popup far beyond its background, pulled by each handle and moved by the keys.
    const Edges far = edges_of(QRectF(-1e30, -1e30, 2e30, 2e30), 15, 15);
    // These bounds run from 0 to kFar, while the popup reaches from -kFar to kFar on both axes, so
    // it starts outside them on the left and at the top.
    const Edges bounds = edges_of(QRectF(0, 0, 1e30, 1e30), 15, 15);
    // The handles are reached by number, which needs the enumerators to run from 0 to kHandles -
    // 1.
    for (int h = 0; h < kHandles; ++h) {
        const HandleStep s = move_handle(far, Handle(h), -7, 9, bounds);
        for (const int edge : {s.edges.left, s.edges.right, s.edges.top, s.edges.bottom}) {
            // An edge may be set from its opposite edge by up to the largest size, so 1600 pixels
            // beyond kFar are allowed. That is still far from the int range.
            EXPECT_GE(edge, -kFar - 1600) << h;
            EXPECT_LE(edge, kFar + 1600) << h;
        }
    }
    // The right edge starts at kFar, which is also the bound. Neither the move nor the resize that
    // follows may push it further.
    const Edges moved = key_step(far, Arrow::Right, true, true, 10, bounds);
    EXPECT_LE(moved.right, kFar);
}

TEST(PictureSearchRules, SearchWrapsPreviewFitsAndDetails)
{
    const QStringList names{"a.bmp", "b.BMP", "logo.jpg", "c.bmp"};
    // "BMP" finds each bitmap in turn and, after the last, starts over.
    int start = 0;
    QList<int> found;
    // A search reports no match once it passes the last name and hands back 0 as the next start,
    // so the fifth call finds the first name again. The search word has blanks around it and lower
    // case letters, yet it finds "b.BMP".
    for (int i = 0; i < 5; ++i) {
        const PictureSearchStep s = search_pictures(names, QStringLiteral(" bmp "), start);
        found << s.found.value_or(-1);
        start = s.next_start;
    }
    EXPECT_EQ(found, (QList<int>{0, 1, 3, -1, 0}));
    EXPECT_FALSE(search_pictures(names, QStringLiteral("gif"), 2).found);
    // A search without a match that began at 2 also sends the next one back to the start.
    EXPECT_EQ(search_pictures(names, QStringLiteral("gif"), 2).next_start, 0);

    // The longer side fills its side of the 1830 x 1605 box. The shorter side takes the picture's
    // ratio of the box's other side, so 200 x 100 gives 1605 / 2 = 802.5 and not 1830 / 2 = 915.
    EXPECT_EQ(preview_size(200, 100), QSizeF(1830, 802.5));
    EXPECT_EQ(preview_size(100, 200), QSizeF(915, 1605));
    EXPECT_EQ(preview_size(50, 50), QSizeF(1830, 1605));

    // The name ends at the first dot, not the last. Without a dot nothing is left.
    EXPECT_EQ(picture_display_name(QStringLiteral("Taste.rot.bmp")), "Taste");
    EXPECT_EQ(picture_display_name(QStringLiteral("ohnepunkt")), "");
    const struct {
        const char* name;
        const char* format;
    } formats[] = {{"a.bmp", "Bitmap"}, {"a.JPG", "JPEG-File"}, {"a.jpeg", "JPEG-File"}, {"a.gif", "Compuserve GIF"}, {"a.ico", "Icon-File"}, {"a.wmf", "Windows Metafile"}};
    // The ending decides without regard to case, and an unknown ending gives no value at all
    // rather than an empty text.
    for (const auto& f : formats)
        EXPECT_EQ(picture_format(QString::fromLatin1(f.name)).value_or(QString()), f.format) << f.name;
    EXPECT_FALSE(picture_format(QStringLiteral("a.png")));

    // Numbers count from 1 in steps of 1260 across and 1125 down, five to a line: 7 - 1 = 6 is one
    // full five and one more, so 7 lies one step across and one down.
    EXPECT_EQ(thumbnail_position(1), QPoint(3735, 585));
    EXPECT_EQ(thumbnail_position(7), QPoint(3735 + 1260, 585 + 1125));
    EXPECT_EQ(thumbnail_position(25), QPoint(3735 + 4 * 1260, 585 + 4 * 1125));
}

TEST(PictureSearchRules, PatternsMatchWithoutCase)
{
    QTemporaryDir dir;
    for (const char* name : {"b.BMP", "a.bmp", "c.Jpeg", "d.gif", "e.ICO", "f.wmf", "g.png", "h.bmp.txt", "Z.jpg"})
        ASSERT_TRUE(test::write_file_bytes(QDir(dir.path()).filePath(QString::fromLatin1(name)), "x"));
    // A folder with a matching name has to be left out, since only files count.
    QDir(dir.path()).mkdir(QStringLiteral("sub.bmp"));
    // "h.bmp.txt" fails because the pattern must match the end of the name. The order ignores case
    // as well, otherwise "Z.jpg" would come before "a.bmp".
    EXPECT_EQ(picture_files(dir.path()),
              (QStringList{"a.bmp", "b.BMP", "c.Jpeg", "d.gif", "e.ICO", "f.wmf", "Z.jpg"}));
    EXPECT_TRUE(picture_files(QDir(dir.path()).filePath(QStringLiteral("missing"))).isEmpty());
}

// The clipboard flag is looked at first and wins over any path. After it, an existing file is
// taken, an empty path deletes, and "_Abbrechen" or a file that is gone keeps the present picture.
TEST(PagePictureRules, FirstMatchingCaseDecides)
{
    const struct {
        bool clipboard;
        const char* path;
        bool exists;
        PagePicture expected;
    } cases[] = {
        {true, "_Abbrechen", false, PagePicture::FromPreview},
        {true, "", false, PagePicture::FromPreview},
        {false, "/x/pic.bmp", true, PagePicture::FromPreview},
        {false, "/x/gone.bmp", false, PagePicture::Keep},
        {false, "", false, PagePicture::Delete},
        {false, "_Abbrechen", false, PagePicture::Keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page_picture_action(c.clipboard, QString::fromLatin1(c.path), c.exists), c.expected) << c.path;
}

TEST(PageFields, PixelsTruncatedAndStoredAsTwips)
{
    // The numbers after the name are top, left, height and width in twips. Across, a pixel is 12
    // twips and down it is 15, so left 150 gives 12 (12.5 cut) and top 300 gives 20.
    SEITE_Typ p = SEITE_Typ::created(3, QStringLiteral("PA"), QStringLiteral(" Start "), 300, 150, 6000, 9015, 255);
    p.Display = -1;
    PageFields f = page_fields(p, 12, 15);
    EXPECT_EQ(f.width, "751"); // 9015 twips at 12 twips per pixel
    EXPECT_EQ(f.height, "400");
    EXPECT_EQ(f.left, "12");
    EXPECT_EQ(f.top, "20");
    EXPECT_EQ(f.name, "Start");
    EXPECT_TRUE(f.windows_style);
    // The colour number holds red in its lowest byte, so 255 is pure red.
    EXPECT_EQ(f.colour, QColor(255, 0, 0));

    f.width.clear(); // an empty size stores 0
    f.bound = false;
    f.popup_time = QStringLiteral("25");
    // The third argument tells whether the page is a popup. Here it is false, so the changed bound
    // and popup_time in f must not reach the page.
    take_page_fields(p, f, false, 12, 15);
    EXPECT_EQ(p.Width, 0.f);
    EXPECT_EQ(p.Display, -1);
    EXPECT_EQ(p.Bound, 1); // not a popup: the popup fields stay
    EXPECT_EQ(p.PopupTime, 0);

    p.Kind = QStringLiteral("PP");
    // For the kind "PP" the style reads as false although Display still holds -1.
    EXPECT_FALSE(page_fields(p, 12, 15).windows_style);
    // f still carries windows_style as true from the first read, so Display can become 0 only
    // through the popup rule.
    take_page_fields(p, f, true, 12, 15);
    EXPECT_EQ(p.Display, 0); // every popup is "Touchpanel"
    EXPECT_EQ(p.Bound, 0);
    EXPECT_EQ(p.PopupTime, 25);
}

TEST(ProjectFieldRules, StartCommandAndRecordFields)
{
    // The closing "~" is added once and not doubled. A blank command stays as it is, blanks
    // included.
    EXPECT_EQ(start_command_left(QStringLiteral("ON [1:1] 1")), "ON [1:1] 1~");
    EXPECT_EQ(start_command_left(QStringLiteral("ON [1:1] 1~")), "ON [1:1] 1~");
    EXPECT_EQ(start_command_left(QStringLiteral("   ")), "   ");
    EXPECT_EQ(start_command_left(QString()), "");

    PROJEKT_Typ p;
    p.StartPage = 4;
    // In a project -1 stands for the touch style, while Display = -1 on a page reads as the
    // Windows style. The two flags must not be mixed up.
    p.DefaultStyle = -1;
    p.MouseVisible = 0;
    p.ResetAll = QStringLiteral("JA");
    ProjectFields f = project_fields(p);
    EXPECT_TRUE(f.touch_style);
    EXPECT_FALSE(f.mouse_visible);
    EXPECT_TRUE(f.reset_all);
    EXPECT_EQ(f.start_page.value_or(0), 4);
    f.start_page.reset(); // nothing selected: StartPage stays
    f.width.clear();
    f.reset_all = false;
    take_project_fields(p, f);
    EXPECT_EQ(p.StartPage, 4);
    EXPECT_EQ(p.PageWidth, 0.f);
    // A cleared flag is stored as two blanks, as long as "JA", and not as an empty text.
    EXPECT_EQ(p.ResetAll, "  ");
    EXPECT_EQ(p.DefaultStyle, -1);
}

TEST(IpRule, BackspacesCountedFromTheText)
{
    // Each part above 255 costs one backspace, so "300.300" needs two. Anything from a fourth dot
    // on costs two. A last part that is still empty is fine while typing, as in "192.168.1.".
    const struct {
        const char* text;
        int backspaces;
    } cases[] = {
        {"", 0},
        {"1.2.3.4", 0},
        {"1.256", 1},
        {"256", 1},
        {"1.2.3.4.", 2},
        {"1..300", 0}, // the check ends at the empty part
        {"1.2.3.999", 1},
        {"300.300", 2},
        {"1.2.3.4.5", 2},
        {"192.168.1.", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ip_backspaces(QString::fromLatin1(c.text)), c.backspaces) << c.text;
    // The whole text is judged here: a closing dot after four parts or a letter makes it invalid.
    EXPECT_TRUE(ip_address_text_ok(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(ip_address_text_ok(QStringLiteral("10.0.0.1.")));
    EXPECT_FALSE(ip_address_text_ok(QStringLiteral("10.a")));
}

TEST(IpRule, TypedKeysInABackspacingField)
{
    QLineEdit e;
    filter_ip_backspacing(&e);
    // The field is shown and focused before the keys are sent, so it handles them as it would
    // under a user's hands.
    e.show();
    e.setFocus();
    QTest::keyClicks(&e, "192,168");
    EXPECT_EQ(e.text(), "192.168"); // "," is taken as "."
    e.clear();
    QTest::keyClicks(&e, "1.256");
    EXPECT_EQ(e.text(), "1.25"); // 256 loses the 6
    e.clear();
    // At the last key the text is "1.2.3.4.", which costs two characters and leaves "1.2.3.".
    QTest::keyClicks(&e, "1.2.3.4.");
    EXPECT_EQ(e.text(), "1.2.3."); // the fifth "." takes the dot and the last digit
    e.clear();
    QTest::keyClicks(&e, "1a2 b");
    EXPECT_EQ(e.text(), "12"); // other keys are dropped
    // setText sends no key events, so this checks the rule on the text itself and not the one on
    // typed keys.
    e.setText(QStringLiteral("10,x0"));
    EXPECT_EQ(e.text(), "10.0"); // pasted text keeps digits and dots
}

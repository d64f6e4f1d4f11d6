// The construction kit's picture pipeline and the slider's command table, without windows.
#include "designer/properties/element_properties.h"
#include "designer/properties/kit_compositing.h"
#include "designer/properties/picture_library.h"

#include <QFontMetrics>
#include <QImage>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The alpha byte is 0xFF in each constant because QImage::pixel returns opaque values for
// Format_RGB32; with another alpha the comparisons of whole QRgb values would fail.
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kKey = 0xFFFF00FF, kGrey = 0xFF808080;

// 4 x 4: a key-coloured frame round a 2 x 2 centre of red, green, blue and red.
QImage key_picture()
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(kKey);
    img.setPixel(1, 1, kRed);
    img.setPixel(2, 1, kGreen);
    img.setPixel(1, 2, kBlue);
    img.setPixel(2, 2, kRed);
    return img;
}

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The alpha of the QRgb is dropped here, since QColor built from a QRgb is always opaque. The kit
// compares against this number form of a colour, not against the QRgb itself.
quint32 value_of(QRgb c)
{
    return value_of_colour(QColor(c));
}

// The colours a picture uses.
QSet<QRgb> colours(const QImage& img)
{
    QSet<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.insert(img.pixel(x, y));
    return out;
}

} // namespace

TEST(KitCompositing, StretchKeepsExactColoursAndTheKeyStillMatches)
{
    const QImage src = key_picture();
    const QSet<QRgb> allowed{kKey, kRed, kGreen, kBlue};
    // One size shrinks the 4 x 4 source to half and the other doubles it, so picking pixels is
    // checked in both directions.
    for (const int size : {2, 8}) {
        SCOPED_TRACE(size);
        QImage dest = solid(size, size, kGrey);
        Bild_transparent_einfuegen(0, dest, 0, 0, size, size, src, 0, 0, 4, 4, value_of(kKey));
        // Grey is not among the allowed colours either, so an empty rest also proves that mode 0
        // wrote every pixel of the destination.
        EXPECT_TRUE(colours(dest).subtract(allowed).isEmpty()); // no blended colour
        EXPECT_EQ(dest.pixel(0, 0), kKey);
        // Mode 1 leaves every key pixel out: the grey shows exactly where the key was.
        QImage keyed = solid(size, size, kGrey);
        Bild_transparent_einfuegen(1, keyed, 0, 0, size, size, src, 0, 0, 4, 4, value_of(kKey));
        // The mode 0 result serves as the mask: where it holds the key colour the keyed picture
        // must still be grey, elsewhere both must agree.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                EXPECT_EQ(keyed.pixel(x, y), dest.pixel(x, y) == kKey ? kGrey : dest.pixel(x, y));
    }
    QImage big = solid(8, 8, kGrey);
    Bild_transparent_einfuegen(1, big, 0, 0, 8, 8, src, 0, 0, 4, 4, value_of(kKey));
    // At double size source column or row 1 covers 2 to 3 and 2 covers 4 to 5. So (2, 2) comes
    // from source (1, 1), (5, 3) from (2, 1) and (3, 5) from (1, 2).
    EXPECT_EQ(big.pixel(2, 2), kRed);
    EXPECT_EQ(big.pixel(5, 3), kGreen);
    EXPECT_EQ(big.pixel(3, 5), kBlue);
}

TEST(KitCompositing, ModeZeroCoversItsRectangleAndOutsideStays)
{
    const QImage src = key_picture();
    QImage dest = solid(10, 10, kGrey);
    Bild_transparent_einfuegen(0, dest, 3, 2, 4, 4, src, 0, 0, 4, 4, value_of(kKey));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
            EXPECT_EQ(dest.pixel(x, y), inside ? src.pixel(x - 3, y - 2) : kGrey) << x << "," << y;
        }
    // Partly outside the destination: clipped, no crash.
    Bild_transparent_einfuegen(0, dest, 8, 8, 4, 4, src, 0, 0, 4, 4, 0);
    // Only the first 2 x 2 source pixels fit at (8, 8); the last destination pixel is 9 - 8 = 1 in
    // both directions, the red one at (1, 1).
    EXPECT_EQ(dest.pixel(9, 9), src.pixel(1, 1));
}

TEST(KitGuards, KeyPastTheRightEdgeIsClippedNotWrapped)
{
    // Without the clip the two columns past the edge land at the start of the next rows.
    const QImage src = solid(4, 4, kRed);
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        QImage dest = solid(10, 10, kGrey);
        // The rectangle spans columns 8 to 11 of a picture 10 wide. The source has no key-coloured
        // pixel, so both modes must give the same picture.
        Bild_transparent_einfuegen(mode, dest, 8, 0, 4, 4, src, 0, 0, 4, 4, value_of(kKey));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 8 && y < 4;
                EXPECT_EQ(dest.pixel(x, y), inside ? kRed : kGrey) << x << "," << y;
            }
    }
}

TEST(KitCompositing, MovingTheKeyPictureLeavesNoTrace)
{
    ButtonKit kit;
    kit.set_base(solid(20, 10, kGrey));
    kit.Basis_uebernehmen();
    kit.set_key_picture(solid(3, 3, kRed));
    kit.set_key_width(3);
    kit.set_key_height(3);
    kit.set_key_x(1);
    EXPECT_EQ(kit.pictDest.pixel(1, 0), kRed);
    // Taken after the first placement, so the comparison below counts only scalings caused by
    // moving the key picture.
    const int scalings = kit.base_scalings();
    kit.set_key_x(10);
    kit.set_key_y(5);
    EXPECT_EQ(kit.pictDest.pixel(1, 0), kGrey); // the earlier place is the base again
    EXPECT_EQ(kit.pictDest.pixel(10, 5), kRed);
    // The last pixel of the 3 x 3 key picture placed at (10, 5): 10 + 2 and 5 + 2.
    EXPECT_EQ(kit.pictDest.pixel(12, 7), kRed);
    EXPECT_EQ(kit.base_scalings(), scalings); // page 3 steps redraw from the kept base
}

// A width of zero must pass through each stage as a null picture: the scaled base, the composed
// picture and the one with text. Taking such a base and setting a text on it are both legal calls.
TEST(KitCompositing, EmptyBaseGivesEmptyPictureAndZeroRanges)
{
    ButtonKit kit;
    kit.set_base(solid(30, 20, kGrey));
    kit.set_base_width(0);
    EXPECT_TRUE(kit.ScaleBase_Pic.isNull());
    kit.Basis_uebernehmen();
    for (const KitScroll* s : {&kit.HScroll1, &kit.VScroll1, &kit.HScroll2, &kit.VScroll2, &kit.HScroll3, &kit.VScroll3})
        EXPECT_EQ(s->max, 0);
    EXPECT_TRUE(kit.pictDest.isNull());
    kit.set_text(QStringLiteral("A"));
    EXPECT_TRUE(kit.Picture2.isNull());
}

TEST(KitCompositing, BaseStartsAtMostFourHundredAndTakingSetsRanges)
{
    ButtonKit kit;
    kit.set_base(solid(500, 120, kGrey));
    // Each direction is limited by itself, so the proportions are not kept: 500 x 120 becomes 400
    // x 120.
    EXPECT_EQ(kit.HScroll4.value, 400);
    EXPECT_EQ(kit.VScroll4.value, 120);
    EXPECT_FALSE(kit.original_size_allowed());
    EXPECT_EQ(kit.ScaleBase_Pic.size(), QSize(400, 120));
    // Set by a new base and cleared once the base has been taken on leaving the first page, as the
    // step test below checks.
    EXPECT_EQ(kit.Basis_geaendert, 1);
    kit.Basis_uebernehmen();
    // The ranges follow the scaled base of 400 x 120, not the 500 pixels of the picture loaded.
    EXPECT_EQ(kit.HScroll1.max, 400);
    EXPECT_EQ(kit.HScroll2.value, 400);
    EXPECT_EQ(kit.VScroll2.value, 120);
    EXPECT_EQ(kit.VScroll3.max, 120);
    kit.set_base(solid(50, 40, kGrey));
    EXPECT_TRUE(kit.original_size_allowed());
}

TEST(KitGuards, BaseSizeLimitIsFourHundredInEachDirection)
{
    ButtonKit kit;
    // The limit itself: 400 in each direction is allowed, one more in either is not.
    const struct {
        int w, h;
        bool allowed;
    } sizes[] = {{400, 400, true}, {401, 400, false}, {400, 401, false}, {1, 1, true}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.w).arg(c.h).toStdString());
        kit.set_base(solid(c.w, c.h, kGrey));
        EXPECT_EQ(kit.original_size_allowed(), c.allowed);
        EXPECT_EQ(kit.ScaleBase_Pic.size(), QSize(std::min(c.w, 400), std::min(c.h, 400)));
    }
}

TEST(KitCompositing, TextLinesPrintAtOneXOneLineHeightApart)
{
    ButtonKit kit;
    kit.set_base(solid(120, 80, kGrey));
    kit.Basis_uebernehmen();
    kit.set_text_x(7);
    kit.set_text_y(3);
    // The line height is measured with the kit's own font, so the expected positions hold whatever
    // font the machine supplies.
    const int line = QFontMetrics(kit.text_font).height();
    kit.set_text(QStringLiteral("A\r\nB"));
    EXPECT_EQ(kit.printed_lines(),
              (QList<PrintedLine>{{QStringLiteral("A"), QPoint(7, 3)}, {QStringLiteral("B"), QPoint(7, 3 + line)}}));
    EXPECT_NE(kit.Picture2, kit.pictDest); // ink on the picture
    // A line break at the end does not add an empty second line.
    kit.set_text(QStringLiteral("A\n"));
    EXPECT_EQ(kit.printed_lines().size(), 1);
    kit.set_text(QString());
    EXPECT_TRUE(kit.printed_lines().isEmpty());
    // Without text the result equals the composed picture again, so text is drawn on a fresh copy
    // and no ink of the earlier lines stays.
    EXPECT_EQ(kit.Picture2, kit.pictDest);
}

TEST(KitCompositing, TransparentColourLabels)
{
    // Red sits in the low byte and blue in the third, the reverse of QRgb: 0x00FF8080 gives red
    // 0x80 = 128, green 128 and blue 0xFF = 255.
    const std::pair<qint64, const char*> cases[] = {
        {0, "R:0 G:0 B:0"}, {0x00FF8080, "R:128 G:128 B:255"}, {0x00E0E0E0, "R:224 G:224 B:224"}};
    for (const auto& [colour, label] : cases)
        EXPECT_EQ(TransColor_to_RGBLabel(colour), QString::fromLatin1(label));
}

TEST(KitModel, StepsAndTheWorkOfLeavingAPage)
{
    ButtonKit kit;
    kit.previous(); // "ZURÜCK" on page 1 stays
    EXPECT_EQ(kit.Kit_Schritt, 0);
    kit.set_base(solid(30, 20, kRed));
    kit.to_start();
    kit.previous();
    EXPECT_TRUE(kit.Picture1.isNull()); // a base changed reaches page 3 only by "WEITER" or the end
    kit.set_key_picture(solid(2, 2, kBlue));
    kit.next(false); // no file in the key list: the key picture is cleared
    EXPECT_EQ(kit.Kit_Schritt, 1);
    // Leaving the first page forward takes the changed base, which is why the flag checked below
    // is back at 0.
    EXPECT_EQ(kit.Picture1.size(), QSize(30, 20));
    EXPECT_TRUE(kit.pictSource.isNull());
    EXPECT_EQ(kit.Transparenzfarbe, ButtonKit::kKeyBackground);
    EXPECT_EQ(kit.Basis_geaendert, 0);

    kit.previous();
    kit.set_base(solid(10, 10, kGreen));
    // The jump to the end takes the changed base just as a single step forward does; otherwise the
    // result would still be the red 30 x 20 picture.
    kit.to_end(true);
    EXPECT_EQ(kit.Kit_Schritt, 3);
    EXPECT_EQ(kit.Picture2.size(), QSize(10, 10));
    EXPECT_EQ(kit.Picture2.pixel(0, 0), kGreen);
    kit.next(true); // "WEITER" on page 4 stays and does nothing
    EXPECT_EQ(kit.Kit_Schritt, 3);

    kit.temp_store();
    kit.to_start();
    kit.set_base(kit.Temp_Pic); // the temporary result as a new base
    // The result is 10 x 10, below the limit of 400, so it comes back as a base without scaling
    // and can be compared pixel by pixel.
    EXPECT_EQ(kit.ScaleBase_Pic, kit.Temp_Pic);
}

TEST(KitModel, PickingTheTransparentColour)
{
    ButtonKit kit;
    kit.set_base(solid(8, 8, kGrey));
    kit.Basis_uebernehmen();
    kit.set_key_picture(key_picture());
    kit.pick_transparent(QPoint(0, 0));
    EXPECT_EQ(kit.Transparenzfarbe, value_of(kKey));
    EXPECT_EQ(kit.pictDest.pixel(0, 0), kGrey);
    // Taking the base sets the key picture's size to that of the base, so the 4 x 4 picture is
    // stretched over 8 x 8. Pixel (3, 3) then comes from source (1, 1), which is red, and not from
    // the key-coloured corner.
    EXPECT_EQ(kit.pictDest.pixel(3, 3), kRed);
    kit.set_transparent_mode(false); // the key picture covers its whole rectangle
    EXPECT_EQ(kit.pictDest.pixel(0, 0), kKey);
}

// ---- the slider's command table ----

TEST(LevelTable, TakeUpperCasesAppendsTildeAndAdvances)
{
    // The return value of take is the text the input field shows next: the command of the next row
    // if it has one, otherwise the line just taken.
    LevelCommandTable t;
    REGLER_Typ r;
    r.Commands[1] = QStringLiteral(" ON [1:1] 2~ ");
    t.load(r);
    // Takes into row 0; the next row holds a command: it comes into the field.
    EXPECT_EQ(t.take(QStringLiteral(" on [1:1] 1 ")), "ON [1:1] 2~");
    EXPECT_EQ(t.row(0), "ON [1:1] 1~");
    EXPECT_EQ(t.active(), 1);
    // An empty next row keeps the text, so the same line fills the following rows.
    t.set_active(2);
    // A "~" already present is not doubled, so a returned line can be taken again unchanged.
    EXPECT_EQ(t.take(QStringLiteral("x~")), "X~");
    EXPECT_EQ(t.take(QStringLiteral("X~")), "X~");
    EXPECT_EQ(t.row(2), "X~");
    EXPECT_EQ(t.row(3), "X~");
    EXPECT_EQ(t.active(), 4);
    // An empty field writes "~".
    t.take(QString());
    EXPECT_EQ(t.row(4), "~");
    // On value 25 the take stays there.
    t.set_active(25);
    // The rows run from 0 to 25, so there is no row to advance to.
    t.take(QStringLiteral("last"));
    EXPECT_EQ(t.row(25), "LAST~");
    EXPECT_EQ(t.active(), 25);
    // Without auto-advance the row stays.
    t.auto_advance = false;
    t.set_active(10);
    t.take(QStringLiteral("a"));
    EXPECT_EQ(t.active(), 10);
}

TEST(LevelTable, MovesAndClearAndStore)
{
    LevelCommandTable t;
    REGLER_Typ r;
    r.Commands[0] = QStringLiteral("A~");
    r.Commands[1] = QStringLiteral("B~");
    r.Commands[25] = QStringLiteral("Z~");
    t.load(r);
    // At either end a move returns false and leaves the rows as they are.
    EXPECT_FALSE(t.move_up()); // value 0
    EXPECT_EQ(t.row(0), "A~");
    // A move swaps the command with its neighbour, and the active row follows the moved command:
    // "A~" goes to row 1 and "B~" to row 0.
    EXPECT_TRUE(t.move_down());
    EXPECT_EQ(t.active(), 1);
    EXPECT_EQ(t.row(0), "B~");
    EXPECT_EQ(t.row(1), "A~");
    EXPECT_TRUE(t.move_up());
    EXPECT_EQ(t.active(), 0);
    EXPECT_EQ(t.row(0), "A~");
    t.set_active(25);
    EXPECT_FALSE(t.move_down());
    EXPECT_EQ(t.row(25), "Z~");
    t.clear();
    EXPECT_EQ(t.row(25), "");
    // Stored trimmed and cut to 100: a 100-character line with its "~" loses the "~".
    const QString long_line = t.take(QString(100, QLatin1Char('A')));
    // The table itself keeps the full 101 characters; the cut to 100 happens only in store.
    EXPECT_EQ(long_line.size(), 101);
    t.store(r);
    EXPECT_EQ(r.Commands[25], QString(100, QLatin1Char('A')));
    // Row 0 still holds its command, so clear emptied the active row and not the whole table.
    EXPECT_EQ(r.Commands[0], "A~");
}

// For an inactive element the lock is checked and cannot be changed; making it active unchecks the
// lock and frees it.
TEST(ElementProperties, JumpLockFollowsActive)
{
    EXPECT_EQ(jump_lock_after_active(false).checked, true);
    EXPECT_EQ(jump_lock_after_active(false).enabled, false);
    EXPECT_EQ(jump_lock_after_active(true).checked, false);
    EXPECT_EQ(jump_lock_after_active(true).enabled, true);
}

TEST(ElementProperties, CommandsAndPictureMarkers)
{
    // Leaving the field appends a missing "~" but keeps blanks as typed; only storing trims them
    // to an empty command.
    EXPECT_EQ(command_left(QStringLiteral("ON 1")), "ON 1~");
    EXPECT_EQ(command_left(QStringLiteral("ON 1~")), "ON 1~");
    EXPECT_EQ(command_left(QStringLiteral("   ")), "   ");
    EXPECT_EQ(stored_command(QStringLiteral("   ")), "");
    EXPECT_EQ(stored_command(QString(100, QLatin1Char('B')) + QLatin1Char('~')), QString(100, QLatin1Char('B')));
    // A clipboard picture is written even when the second argument is false, while a path needs it
    // true. A cancelled or empty choice is not written even with true.
    EXPECT_TRUE(picture_to_write(kFromClipboard, false));
    EXPECT_TRUE(picture_to_write(QStringLiteral("/x.bmp"), true));
    EXPECT_FALSE(picture_to_write(QStringLiteral("/x.bmp"), false));
    EXPECT_FALSE(picture_to_write(kPictureCancelled, true));
    EXPECT_FALSE(picture_to_write(QString(), true));
    // The knob keeps the corner and the width of the track and takes 1/6.1 of its length, here
    // 2220 / 6.1, about 364. The horizontal case divides the width instead.
    EXPECT_EQ(knob_at_corner(QRectF(150, 300, 465, 2220), true), QRectF(150, 300, 465, 2220 / 6.1));
    EXPECT_EQ(knob_at_corner(QRectF(150, 300, 2400, 465), false), QRectF(150, 300, 2400 / 6.1, 465));
}

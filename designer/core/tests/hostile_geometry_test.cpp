// Geometry of panel records comes from files others made: an erased region reads FF FF FF FF
// (not a number), and any float may stand in a size or position field. Readers hold it to what
// the dialogs take, and the painter never asks for a picture larger than the largest page.
#include "designer/core/element_painter.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "testing/test_support.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace kvl;
using kvl::test::write_file_bytes;

namespace {

constexpr quint32 kErased = 0xFFFFFFFF; // a quiet NaN
constexpr float kMax = kMaxGeometryTwips;
constexpr float kInf = std::numeric_limits<float>::infinity();

QByteArray bits(float v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<float>(v, b.data());
    return b;
}

// Record bytes with four raw geometry fields (Top, Left, Height, Width) at `offset`.
QByteArray with_geometry(QByteArray record, int offset, const QByteArray (&fields)[4])
{
    for (int i = 0; i < 4; ++i)
        record.replace(offset + 4 * i, 4, fields[i]);
    return record;
}

bool held(float v, bool size)
{
    return std::isfinite(v) && v <= kMax && v >= (size ? 0 : -kMax);
}

} // namespace

// A page of NaN height and a width under a pixel asked the popup positioning for an 8.6 GB
// picture, one of a normal width for 2.3 TB; a button far off the page overflowed the pixel
// arithmetic. Read from the files and painted through the painter, each stays bounded.
TEST(HostileGeometry, PagesAndElementsOfAnyGeometryPaintBounded)
{
    const QByteArray erased = QByteArray(4, char(0xFF));
    const struct {
        const char* what;
        QByteArray page[4];   // Top, Left, Height, Width
        QByteArray button[4]; // of the button on the page
        QSize picture;        // the background picture's size
    } cases[] = {
        {"NaN height, width under a pixel", {bits(0), bits(0), erased, bits(10)},
         {bits(-1.7e38f), bits(-1.7e38f), bits(3.4e38f), bits(3.4e38f)}, QSize(1, 1)},
        {"NaN height, a normal width", {bits(0), bits(0), erased, bits(12000)},
         {erased, erased, erased, erased}, QSize(800, 1)},
        {"huge sizes", {bits(3e38f), bits(-3e38f), bits(1e30f), bits(30)},
         {bits(kInf), bits(-kInf), bits(-kInf), bits(1e20f)}, QSize(2, kMaxGeometryPixels)},
        {"negative sizes", {bits(-1), bits(-1), bits(-12000), bits(-9000)},
         {bits(0), bits(0), bits(-810), bits(975)}, QSize(1, 1)},
        {"sizes the dialogs take", {bits(150), bits(300), bits(6000), bits(9000)},
         {bits(-300), bits(30), bits(810), bits(975)}, QSize(600, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        SEITE_Typ page = SEITE_Typ::created(1, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 0, 0, 0xFFFFFF);
        page.Slots[0] = {QStringLiteral("BU"), 1};
        TASTE_Typ button = TASTE_Typ::created(1, 1, QStringLiteral("Taste 1"), 0, 0);
        ASSERT_TRUE(write_file_bytes(dir.filePath("RVP_PAGE.DAT"), with_geometry(page.write(), 64, c.page)));
        ASSERT_TRUE(write_file_bytes(dir.filePath("RVP_BUTTON.DAT"), with_geometry(button.write(), 66, c.button)));
        PanelFiles files;
        ASSERT_TRUE(files.open(dir.path()).ok());

        const auto p = files.read_page(1);
        ASSERT_TRUE(p.has_value());
        EXPECT_TRUE(held(p->Top, false) && held(p->Left, false)) << p->Top << " " << p->Left;
        EXPECT_TRUE(held(p->Height, true) && held(p->Width, true)) << p->Height << " " << p->Width;
        const auto b = files.read_button(1);
        ASSERT_TRUE(b.has_value());
        EXPECT_TRUE(held(b->Top, false) && held(b->Left, false)) << b->Top << " " << b->Left;
        EXPECT_TRUE(held(b->Height, true) && held(b->Width, true)) << b->Height << " " << b->Width;

        const ElementPainter painter(files, dir.path());
        EXPECT_EQ(painter.background_picture(*p).size(), c.picture);
        // A popup preview whose widget grew past any page.
        const QImage popup = painter.popup_picture(*p, 0.5, QSize(16777215, 3));
        EXPECT_EQ(popup.size(), QSize(kMaxGeometryPixels, 3));
    }
}

// Fields the dialogs wrote come back as they were, what is not finite reads 0, the rest stops at the limits;
// the project record's default page (pixels) likewise.
TEST(HostileGeometry, ReadersHoldGeometryToTheDialogsLimits)
{
    const struct {
        float stored;
        float position;
        float size;
    } cases[] = {
        {12000, 12000, 12000},
        {-300, -300, 0},
        {kMax, kMax, kMax},
        {kMax + 15, kMax, kMax},
        {-1.7e38f, -kMax, 0},
        {kInf, 0, 0},
        {-kInf, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const QByteArray v = bits(c.stored);
        const QByteArray four[4] = {v, v, v, v};
        const SEITE_Typ s = SEITE_Typ::read(with_geometry(SEITE_Typ().write(), 64, four));
        EXPECT_EQ(s.Top, c.position);
        EXPECT_EQ(s.Left, c.position);
        EXPECT_EQ(s.Height, c.size);
        EXPECT_EQ(s.Width, c.size);
        const TASTE_Typ t = TASTE_Typ::read(with_geometry(TASTE_Typ().write(), 66, four));
        EXPECT_EQ(t.Top, c.position);
        EXPECT_EQ(t.Width, c.size);
        const REGLER_Typ r = REGLER_Typ::read(with_geometry(REGLER_Typ().write(), 54, four));
        EXPECT_EQ(r.Left, c.position);
        EXPECT_EQ(r.Height, c.size);
    }
    PROJEKT_Typ p;
    p.PageWidth = std::numeric_limits<float>::quiet_NaN();
    p.PageHeight = 1e9f;
    p.PageLeft = -1e9f;
    p.PageTop = 600;
    const PROJEKT_Typ back = PROJEKT_Typ::read(p.write());
    EXPECT_EQ(back.PageWidth, 0.0f);
    EXPECT_EQ(back.PageHeight, float(kMaxGeometryPixels));
    EXPECT_EQ(back.PageLeft, -float(kMaxGeometryPixels));
    EXPECT_EQ(back.PageTop, 600.0f);
}

// The painter on its own: a page scaled up (as a print-out may) stays within the largest page,
// and the pixel rectangle of edges far apart keeps its extent instead of wrapping.
TEST(HostileGeometry, ThePainterBoundsPicturesAndEdgesItself)
{
    QTemporaryDir dir;
    PanelFiles files;
    ASSERT_TRUE(files.open(dir.path()).ok());
    const ElementPainter painter(files, dir.path());
    SEITE_Typ tall = SEITE_Typ::created(1, QStringLiteral("PP"), QString(), 0, 0, kMax, 10, 0);
    EXPECT_EQ(painter.page_surface(tall, 20).size(), QSize(13, kMaxGeometryPixels));

    const QRect r = scaled_pixels(-1.7e38, -1.7e38, 3.4e38, 3.4e38, 1.0);
    EXPECT_GT(r.width(), 0);
    EXPECT_GT(r.height(), 0);
}

// The project record's default page is in pixels: each of its four fields is held to the pixel
// limit (not the twips limit), at the limit and past it, either way for the position.
TEST(PanelRecordGuards, TheProjectPageIsHeldToThePixelLimit)
{
    constexpr float kPixels = float(kMaxGeometryPixels);
    const struct {
        float stored, size, position;
    } cases[] = {
        {50000, kPixels, kPixels},
        {kPixels, kPixels, kPixels},
        {kPixels + 1, kPixels, kPixels},
        {kPixels - 1, kPixels - 1, kPixels - 1},
        {-50000, 0, -kPixels},
        {-kPixels - 1, 0, -kPixels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PROJEKT_Typ p;
        p.PageWidth = p.PageHeight = p.PageLeft = p.PageTop = c.stored;
        const PROJEKT_Typ back = PROJEKT_Typ::read(p.write());
        EXPECT_EQ(back.PageWidth, c.size);
        EXPECT_EQ(back.PageHeight, c.size);
        EXPECT_EQ(back.PageLeft, c.position);
        EXPECT_EQ(back.PageTop, c.position);
    }
}

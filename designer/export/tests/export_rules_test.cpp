// The rules of the exports as tables: picture names and sizes, ratios, destinations, snapping.
#include "designer/export/export_numbers.h"
#include "designer/export/export_pictures.h"
#include "designer/export/html_export.h"
#include "designer/export/html_pages.h"
#include "designer/export/scaled_copy.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace kvl {
namespace {

TEST(ExportRules, PictureNames)
{
    const struct {
        const char* in;
        const char* png;
    } cases[] = {
        {"P_3.BMP", "P3.png"}, // the names the page files refer to
        {"B_0_17.bmp", "B0_17.png"},
        {"L_1_5.BMP", "L1_5.png"},
        {"Bild.bmp", "Bild.png"},
        {"logo.bmp", "logo.bmp"},
        {"p_4.bmp", "p_4.bmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture_export_name(QString::fromLatin1(c.in), PictureTarget::Png), QString::fromLatin1(c.png)) << c.in;
        EXPECT_EQ(picture_export_name(QString::fromLatin1(c.in), PictureTarget::Bmp), QString::fromLatin1(c.in)) << c.in;
    }
}

TEST(ExportRules, PictureSizes)
{
    EXPECT_EQ(picture_export_size({101, 75}, 1, 1), QSize(0, 0));       // unscaled
    EXPECT_EQ(picture_export_size({101, 75}, 0.5, 0.5), QSize(50, 38)); // halves to even
    EXPECT_EQ(picture_export_size({100, 100}, 1, 0.5), QSize(100, 50));
}

TEST(ExportRules, RatiosAndSizes)
{
    EXPECT_DOUBLE_EQ(size_ratio(400, 800), 0.5);
    EXPECT_EQ(derived_size(size_ratio(400, 800), 600), 300);
    EXPECT_DOUBLE_EQ(size_ratio(1024, 800), 1.28);
    EXPECT_EQ(derived_size(1.28, 600), 768);
    EXPECT_DOUBLE_EQ(size_ratio(500, 0), 1.0); // a zero source leaves the ratio
    EXPECT_EQ(ratio_text(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(ratio_text(1.28), QStringLiteral("1.28"));
    // Binary fractions: 0.57 x 100 is 56.999... as a double.
    EXPECT_EQ(whole_part(0.57 * 100), 57);
    EXPECT_EQ(whole_part(50.33), 50);
    EXPECT_EQ(whole_part(-2.5), -2);
}

TEST(ExportRules, SnapAndCoordinates)
{
    EXPECT_EQ(snapped_twips(1510, 1, 15), 1500.0f);
    EXPECT_EQ(snapped_twips(1510, 0.5, 15), 750.0f);
    EXPECT_EQ(snapped_twips(12000, 1.28, 15), 15360.0f); // 800 px -> 1024 px
    EXPECT_EQ(scaled_pixels_of(1510, 0.5, 15), 50);
    EXPECT_EQ(scaled_pixels_of(1500, 0.57, 15), 57);
}

// Numbers of a panel file can be any float: the page files get the nearest 32-bit number (0 for
// what is no number), the scaled copy the nearest float, never an undefined conversion.
TEST(ExportGuardsNumbers, ExtremeValuesStayInTheFormatsRange)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kMaxFloat = std::numeric_limits<float>::max();
    const struct {
        float twips;
        double ratio;
        qint32 pixels;
        float snapped;
    } cases[] = {
        {1e30f, 1, 2147483647, 1e30f},
        {-1e30f, 1, -2147483647 - 1, -1e30f},
        {1.5e19f, 1, 2147483647, 1.5e19f}, // 1e18 pixels: x 15 overflowed a 64-bit product
        {3e38f, 2, 2147483647, kMaxFloat},
        {-3e38f, 2, -2147483647 - 1, -kMaxFloat},
        {kInf, 1, 0, 0},
        {-kInf, 1, 0, 0},
        {kNaN, 1, 0, 0},
        {1510, 1e300, 2147483647, kMaxFloat}, // a ratio from a typed size
        {32212254720.0f, 1, 2147483647, 32212254720.0f}, // 2^31 pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twips << " x " << c.ratio);
        EXPECT_EQ(scaled_pixels_of(c.twips, c.ratio, 15), c.pixels);
        EXPECT_FLOAT_EQ(snapped_twips(c.twips, c.ratio, 15), c.snapped);
    }
    EXPECT_EQ(whole_part(2147483647.5), 2147483647);
    EXPECT_EQ(whole_part(-2147483648.5), -2147483647 - 1);
    EXPECT_EQ(derived_size(1e300, 600), 2147483647);
    EXPECT_EQ(derived_size(-1e300, 600), -2147483647 - 1);
}

TEST(ExportRules, HtmlDestinationAndStartPage)
{
    EXPECT_EQ(html_destination(QStringLiteral("/x/HTTP"), true), QStringLiteral("/x/HTTP"));
    EXPECT_EQ(html_destination(QStringLiteral("/x/HTTP/"), true), QStringLiteral("/x/HTTP/"));
    EXPECT_EQ(html_destination(QStringLiteral("/x/http"), true), QStringLiteral("/x/http/HTTP"));
    EXPECT_EQ(html_destination(QStringLiteral("/x/http"), false), QStringLiteral("/x/http"));
    EXPECT_EQ(html_start_page_name(QStringLiteral("start")), QStringLiteral("index.htm"));
    EXPECT_EQ(html_start_page_name(QStringLiteral("INDEX.HTM")), QStringLiteral("index.htm"));
    EXPECT_EQ(html_start_page_name(QStringLiteral(".htm")), QStringLiteral("index.htm"));
    EXPECT_EQ(html_start_page_name(QStringLiteral("panel.html")), QStringLiteral("panel.html"));
}

TEST(ExportRules, MarkupValues)
{
    EXPECT_EQ(markup_value(QStringLiteral("SEND \"A\"<1>&~")), QStringLiteral("SEND &quot;A&quot;&lt;1&gt;&amp;~"));
    EXPECT_EQ(markup_value(QStringLiteral("LEVEL=3~")), QStringLiteral("LEVEL=3~"));
}

TEST(ExportRules, CopyDestinationRefusesTheProjectFolder)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Demo -RVP-"));
    QDir().mkpath(project);
    EXPECT_EQ(scaled_copy_destination(project, dir.filePath(QStringLiteral("Panels"))),
              std::optional<QString>(dir.filePath(QStringLiteral("Panels -RVP-"))));
    EXPECT_FALSE(scaled_copy_destination(project, project).has_value());
    EXPECT_FALSE(scaled_copy_destination(project, project + QStringLiteral("/")).has_value());
    // "Demo" + " -RVP-" is the project folder too.
    EXPECT_FALSE(scaled_copy_destination(project, dir.filePath(QStringLiteral("Demo"))).has_value());
    // Through a link: the canonical paths are compared.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(project, link));
    EXPECT_FALSE(scaled_copy_destination(project, link).has_value());
}

} // namespace
} // namespace kvl

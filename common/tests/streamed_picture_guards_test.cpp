// The row-by-row decoder at its edges: where a picture starts to stream, codes at and past the
// end of a GIF's table, a full table, an interlaced GIF whose data ends early, and a PNG read no
// further than the rows shown, but to its end when the last row is shown.
#include "common/picture_file.h"
#include "common/picture_header.h"
#include "common/streamed_pictures.h"
#include "common/tests/picture_test_support.h"
#include "testing/hostile_files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;
using kvl::test::largest_difference;
using kvl::test::qt_scaled;
using kvl::test::written;

namespace {

constexpr int kW = 2100;
constexpr int kH = 2050;
static_assert(qint64(kW) * kH * 4 > kStreamedPictureBytes);

QImage indexed(int w = kW, int h = kH)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table.append(qRgb((i * 37) & 0xFF, (i * 91) & 0xFF, 255 - i));
    img.setColorTable(table);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < w; ++x) line[x] = uchar((x % 7 == 0 || y % 5 == 0) ? (x + y) % 256 : (x / 3 + y / 2) % 256);
    }
    return img;
}

QImage rgb(int w = kW, int h = kH)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = qRgb((x * 13 + y) & 0xFF, (y * 11) & 0xFF, (x ^ y) & 0xFF);
    }
    return img;
}

DecodedPicture decode(const QString& path, QSize shown, QRect clip, bool* streamed = nullptr)
{
    PictureRequest r;
    r.shown = shown;
    r.clip = clip;
    return decode_picture_here(path, r, [&](const PictureHeader& h) {
        if (streamed) *streamed = h.streamed;
        return QString();
    });
}

} // namespace

// A picture streams once it takes more than 16 MiB at four bytes a pixel: 2048 x 2048 keeps
// Qt's readers, 2048 x 2049 streams.
TEST(StreamedPictureGuards, APictureStreamsPastSixteenMebibytes)
{
    for (const int h : {2048, 2049}) {
        for (const char* format : {"png", "gif"}) {
            SCOPED_TRACE(testing::Message() << format << " 2048x" << h);
            const QByteArray bytes = QByteArray(format) == "png" ? test::picture_bytes(rgb(2048, h), "PNG")
                                                                 : test::gif_encoded(indexed(2048, h));
            QBuffer device;
            device.setData(bytes);
            ASSERT_TRUE(device.open(QIODevice::ReadOnly));
            PictureHeader header = read_picture_header(device);
            ASSERT_EQ(header.own, QSize(2048, h));
            mark_streamed_picture(device, header);
            EXPECT_EQ(header.streamed, h == 2049);
        }
    }
}

// The code that names the entry the table gets next (a run of one colour) is decoded; a code
// past it names nothing yet and is refused.
TEST(StreamedPictureGuards, AGifCodePastItsTableIsRefused)
{
    QTemporaryDir dir;
    // Codes of three bits: clear, 1, then 6 (the next entry: 1 1) or 7 (past it), end.
    const QString next = written(dir, QStringLiteral("next.gif"), test::gif_with(kW, kH, QByteArray::fromHex("8C0B")));
    const QString past = written(dir, QStringLiteral("past.gif"), test::gif_with(kW, kH, QByteArray::fromHex("CC0B")));
    bool streamed = false;
    const DecodedPicture d = decode(next, {}, QRect(0, 0, 5, 1), &streamed);
    ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
    EXPECT_TRUE(streamed);
    const QRgb white = qRgb(255, 255, 255);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(d.image.pixel(x, 0), white) << x;
    EXPECT_NE(d.image.pixel(3, 0), white);
    const DecodedPicture refused = decode(past, {}, QRect(0, 0, 5, 1));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_TRUE(refused.why.contains(QLatin1String("kein lesbares Bild"))) << qPrintable(refused.why);
}

// A table that fills and is kept to the end decodes as Qt decodes it.
TEST(StreamedPictureGuards, AGifWhoseTableFillsDecodesAsQtDecodesIt)
{
    QTemporaryDir dir;
    const QString path = written(dir, QStringLiteral("full.gif"), test::gif_encoded(indexed(), false, -1, true));
    const QImage whole = QImageReader(path).read();
    ASSERT_FALSE(whole.isNull());
    for (const QSize shown : {QSize(97, 61), QSize()}) {
        SCOPED_TRACE(shown.width());
        const QRect clip = shown.isEmpty() ? QRect(1500, 1700, 300, 200) : QRect();
        const DecodedPicture d = decode(path, shown, clip);
        ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
        const QImage expected = shown.isEmpty() ? whole.copy(clip) : qt_scaled(whole, shown);
        ASSERT_EQ(d.image.size(), expected.size());
        EXPECT_LE(largest_difference(d.image, expected), shown.isEmpty() ? 0 : 2);
    }
}

// An interlaced GIF whose data ends a third of the way: scaled, every row shows what came of it
// (a row ended halfway too), as the same part at its own size shows it.
TEST(StreamedPictureGuards, AnInterlacedGifEndedEarlyScalesWhatCame)
{
    QTemporaryDir dir;
    const QByteArray g = test::gif_encoded(indexed(), true);
    const QString path = written(dir, QStringLiteral("cut.gif"), g.left(g.size() / 3));
    const DecodedPicture own = decode(path, {}, QRect(0, 0, kW, kH));
    ASSERT_FALSE(own.image.isNull()) << qPrintable(own.why);
    // The row the data ended in, and where in it.
    const QImage full = QImageReader(written(dir, QStringLiteral("whole.gif"), g)).read().convertToFormat(own.image.format());
    QPoint end(-1, -1);
    for (int y = 0; y < kH && end.y() < 0; ++y) {
        int x = 0;
        while (x < kW && own.image.pixel(x, y) == full.pixel(x, y)) ++x;
        if (x > 0 && x < kW) end = QPoint(x, y);
    }
    ASSERT_GE(end.y(), 0) << "the data ends at the end of a row";
    ASSERT_GT(end.x(), 150);
    ASSERT_LT(end.x(), kW - 150);
    const QRect around_end(end.x() - 150, std::max(0, end.y() - 20), 300, 40);
    const struct {
        QSize shown;
        QRect clip;
    } cases[] = {
        {{kW / 2, kH}, {}},                 // rows as they are: a row left out shows
        {{300, 849}, {17, 1201, 733, 849}}, // a part right of the left edge
        {{150, 40}, around_end},            // the row the data ended in, cut short
        {{97, 61}, {}},
        {{53, 41}, {17, 1201, 733, 849}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.width() << "x" << c.shown.height());
        bool streamed = false;
        const DecodedPicture d = decode(path, c.shown, c.clip, &streamed);
        ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
        EXPECT_TRUE(streamed);
        const QRect part = c.clip.isEmpty() ? QRect(0, 0, kW, kH) : c.clip;
        const QImage expected = qt_scaled(own.image.copy(part), c.shown);
        ASSERT_EQ(d.image.size(), expected.size());
        EXPECT_LE(largest_difference(d.image, expected), 2);
    }
}

// A PNG is read no further than the rows shown: broken below them, its top still shows. When
// the last row is shown it is read to its end, and a broken end refuses it.
TEST(StreamedPictureGuards, APngIsReadToTheLastRowShownAndToItsEndWithIt)
{
    QTemporaryDir dir;
    const QByteArray png = test::picture_bytes(rgb(), "PNG");
    const QImage whole = QImageReader(written(dir, QStringLiteral("whole.png"), png)).read();
    ASSERT_FALSE(whole.isNull());
    const QString cut = written(dir, QStringLiteral("cut.png"), png.left(png.size() / 2));
    QByteArray end_off = png;
    end_off[end_off.size() - 1] = char(end_off.back() ^ 0x01); // the check sum of its end
    const QString broken_end = written(dir, QStringLiteral("end.png"), end_off);
    const struct {
        const char* name;
        QString path;
        QSize shown;
        QRect clip;
        bool shows;
    } cases[] = {
        {"top rows of a cut picture", cut, {}, {0, 0, kW, 10}, true},
        {"top rows of a cut picture, scaled", cut, {210, 5}, {0, 0, kW, 10}, true},
        {"rows past the cut", cut, {}, {0, kH - 10, kW, 10}, false},
        {"a broken end, its last row shown", broken_end, {}, {0, kH - 1, 10, 1}, false},
        {"a broken end, scaled whole", broken_end, {100, 80}, {}, false},
        {"a broken end, its top rows shown", broken_end, {}, {0, 0, 10, 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool streamed = false;
        const DecodedPicture d = decode(c.path, c.shown, c.clip, &streamed);
        EXPECT_TRUE(streamed);
        EXPECT_EQ(!d.image.isNull(), c.shows) << qPrintable(d.why);
        if (d.image.isNull()) {
            EXPECT_TRUE(d.why.contains(QLatin1String("kein lesbares Bild"))) << qPrintable(d.why);
            continue;
        }
        const QImage expected = c.shown.isEmpty() ? whole.copy(c.clip) : qt_scaled(whole.copy(c.clip), c.shown);
        EXPECT_LE(largest_difference(d.image, expected), c.shown.isEmpty() ? 0 : 2);
    }
}

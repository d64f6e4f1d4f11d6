// Large PNG and GIF pictures are decoded row by row: scaled as Qt's decode-then-smooth-scale
// gives them (within a step or two of a channel), cut exactly as Qt's decode-then-copy, refused
// where Qt's reader refuses, and within a share of the decoders' memory that lets several decode
// at once.
#include "common/picture_decoders.h"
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

#include <functional>

using namespace kvl;
using kvl::test::largest_difference;
using kvl::test::qt_scaled;
using kvl::test::written;

namespace {

// Just past what Qt's readers keep decoding: 2100 x 2050 pixels at four bytes are 16.4 MB.
constexpr int kW = 2100;
constexpr int kH = 2050;
static_assert(qint64(kW) * kH * 4 > kStreamedPictureBytes);

// Fine detail in every row and column, so that a row or column taken from the wrong place shows.
QImage detailed(QImage::Format format)
{
    QImage img(kW, kH, QImage::Format_ARGB32);
    for (int y = 0; y < kH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kW; ++x) {
            const int stripe = (x % 7 == 0 || y % 5 == 0) ? 0x90 : 0;
            line[x] = qRgba((x * 13 + y) & 0xFF, (y * 11 + stripe) & 0xFF, (x ^ y) & 0xFF, 0x40 + ((x + 3 * y) % 0xC0));
        }
    }
    return img.convertToFormat(format);
}

QImage indexed(bool with_alpha)
{
    QImage img(kW, kH, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgba((i * 37) & 0xFF, (i * 91) & 0xFF, 255 - i, with_alpha ? (i * 29) & 0xFF : 255));
    img.setColorTable(table);
    for (int y = 0; y < kH; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < kW; ++x)
            line[x] = uchar((x % 7 == 0 || y % 5 == 0) ? (x + y) % 256 : (x / 3 + y / 2) % 256);
    }
    return img;
}

// The same GIF with its colours in its frame's own table instead of the file's.
QByteArray with_local_colours(QByteArray g)
{
    constexpr int kHead = 13, kTable = 768; // the table of 256 colours behind the head (flags 0xF7)
    const QByteArray table = g.mid(kHead, kTable);
    g[10] = char(0); // no table of the file's
    g.remove(kHead, kTable);
    const qsizetype frame = g.indexOf(char(0x2C), kHead); // no extension here holds 0x2C before it
    g[frame + 9] = char(uchar(g[frame + 9]) | 0x87); // a table of 256 colours of its own
    g.insert(frame + 10, table);
    return g;
}

// The same GIF with its data ended (a block of no bytes) a third of the way, and bytes past the
// file's end that are no codes of it.
QByteArray ended_in_its_data(const QByteArray& g)
{
    const qsizetype data = 13 + 768 + 10 + 1; // head, colours, frame, code size
    const qsizetype blocks = (g.size() - data) / 256 / 3;
    return g.left(data + blocks * 256) + QByteArray(1, char(0)) + QByteArray(1, char(0x3B)) + QByteArray(300, char(0x55));
}

struct Kind {
    const char* name;
    std::function<QByteArray()> bytes;
};

const Kind kKinds[] = {
    {"png_rgb", [] { return test::picture_bytes(detailed(QImage::Format_RGB32), "PNG"); }},
    {"png_rgba", [] { return test::picture_bytes(detailed(QImage::Format_ARGB32), "PNG"); }},
    {"png_palette_trns", [] { return test::picture_bytes(indexed(true), "PNG"); }},
    {"png_grey", [] { return test::picture_bytes(detailed(QImage::Format_Grayscale8), "PNG"); }},
    {"png_rgba16", [] { return test::picture_bytes(detailed(QImage::Format_RGBA64), "PNG"); }},
    {"png_grey16", [] { return test::picture_bytes(detailed(QImage::Format_Grayscale16), "PNG"); }},
    // A gamma of 1/2.2 that Qt's reader does not apply to the pixels.
    {"png_gamma",
     [] {
         return test::png_with_chunk(test::picture_bytes(detailed(QImage::Format_RGB32), "PNG"), "gAMA",
                                     QByteArray::fromHex("0000B18F"));
     }},
    {"gif", [] { return test::gif_encoded(indexed(false)); }},
    {"gif_interlaced", [] { return test::gif_encoded(indexed(false), true); }},
    {"gif_transparent", [] { return test::gif_encoded(indexed(false), false, 7); }},
    {"gif_ended_in_its_data", [] { return ended_in_its_data(test::gif_encoded(indexed(false))); }},
    // Its table full, kept to the end without a clear code.
    {"gif_full_table_kept", [] { return test::gif_encoded(indexed(false), false, -1, true); }},
    {"gif_local_colours", [] { return with_local_colours(test::gif_encoded(indexed(false))); }},
    {"gif_interlaced_transparent", [] { return test::gif_encoded(indexed(false), true, 7); }},
    // Its data stops a third of the way: Qt's reader shows what came, the rest blank.
    {"gif_cut_in_its_data",
     [] {
         const QByteArray g = test::gif_encoded(indexed(false));
         return g.left(g.size() / 3);
     }},
};

void PrintTo(const Kind& k, std::ostream* os)
{
    *os << k.name;
}

class HostileStreamedPictures : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("picture"));
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().bytes());
    }

    // The decode as a decoder does it, and whether it went row by row.
    DecodedPicture decode(QSize shown, QRect clip, bool* streamed = nullptr)
    {
        PictureRequest r;
        r.shown = shown;
        r.clip = clip;
        return decode_picture_here(path_, r, [&](const PictureHeader& h) {
            if (streamed)
                *streamed = h.streamed;
            return QString();
        });
    }

    QImage qt_whole() const
    {
        QImageReader reader(path_);
        QImage img = reader.read();
        EXPECT_FALSE(img.isNull()) << qPrintable(reader.errorString());
        return img;
    }

    QTemporaryDir dir_;
    QString path_;
};

// The same pixels (a colour space Qt's reader noted is no pixel).
bool same_pixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace

TEST_P(HostileStreamedPictures, ScaledAsQtScalesItsWholeDecode)
{
    const QImage whole = qt_whole();
    ASSERT_FALSE(whole.isNull());
    // Shrunk far and little, on both axes, on one of them; and a part of it shrunk.
    const struct {
        QSize shown;
        QRect clip;
    } cases[] = {{{97, 61}, {}}, {{1999, 1311}, {}}, {{kW, 300}, {}}, {{301, kH}, {}}, {{53, 41}, {17, 1201, 733, 849}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.width() << "x" << c.shown.height());
        bool streamed = false;
        const DecodedPicture d = decode(c.shown, c.clip, &streamed);
        ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
        EXPECT_TRUE(streamed);
        const QRect part = c.clip.isEmpty() ? whole.rect() : c.clip;
        const QImage expected = qt_scaled(whole.copy(part), c.shown.boundedTo(part.size()));
        ASSERT_EQ(d.image.size(), expected.size());
        EXPECT_EQ(d.image.hasAlphaChannel(), whole.hasAlphaChannel());
        EXPECT_LE(largest_difference(d.image, expected), 2);
        EXPECT_EQ(d.own_size, whole.size());
        EXPECT_EQ(d.covers, part.size());
    }
}

TEST_P(HostileStreamedPictures, ACutIsQtsOwnPixels)
{
    const QImage whole = qt_whole();
    ASSERT_FALSE(whole.isNull());
    const QRect cuts[] = {{1001, 733, 211, 157}, {0, 0, 5, 3}, {kW - 9, kH - 4, 9, 4}, {0, 1, kW, 2}};
    for (const QRect& cut : cuts) {
        SCOPED_TRACE(testing::Message() << cut.x() << "," << cut.y());
        bool streamed = false;
        const DecodedPicture d = decode({}, cut, &streamed);
        ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
        EXPECT_TRUE(streamed);
        const QImage expected =
            whole.copy(cut).convertToFormat(whole.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_TRUE(same_pixels(d.image, expected));
    }
}

INSTANTIATE_TEST_SUITE_P(HostileKinds, HostileStreamedPictures, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Broken pictures that Qt's reader refuses are refused on the streamed path too, named as any
// unreadable picture is; nothing is shown of them.
TEST(HostileStreamedPictureFaults, BrokenLargePicturesAreRefusedAsQtRefusesThem)
{
    QTemporaryDir dir;
    const QByteArray png = test::picture_bytes(detailed(QImage::Format_RGB32), "PNG");
    const QByteArray palette = test::picture_bytes(indexed(true), "PNG");
    QByteArray crc_off = png;
    const int idat = int(png.indexOf("IDAT"));
    crc_off[idat + 4 + 100] = char(crc_off.at(idat + 4 + 100) ^ 0x01); // a byte of its data, its check sum as it was
    QByteArray data_off = png;
    for (int i = 0; i < 64; ++i)
        data_off[idat + 4 + 2 + i] = char(0xFF);
    QByteArray end_crc_off = png; // after the last row
    end_crc_off[end_crc_off.size() - 1] = char(end_crc_off.back() ^ 0x01);
    QByteArray no_plte = palette;
    const int plte = int(palette.indexOf("PLTE")) - 4; // its length, name, colours and check sum taken out
    no_plte.remove(plte, 12 + ((uchar(palette[plte + 2]) << 8) | uchar(palette[plte + 3])));
    const struct {
        const char* name;
        QByteArray bytes;
        bool streams; // else its header already fails
    } broken[] = {
        {"png_cut_in_its_data", png.left(png.size() / 2), true},
        {"png_end_crc_off", end_crc_off, true},
        {"png_crc_off", crc_off, true},
        {"png_data_off", data_off, true},
        {"png_palette_missing", no_plte, false},
        {"png_critical_chunk_crc_off", test::png_with_chunk(png, "IDAT", QByteArray(16, 'x'), true), true},
        {"gif_code_not_in_its_table", test::gif_with(kW, kH, QByteArray::fromHex("FFFFFFFF")), true},
        {"gif_cut_in_its_head", test::gif_encoded(indexed(false)).left(400), false},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        const QString path = written(dir, QString::fromLatin1(b.name), b.bytes);
        QImageReader reader(path);
        ASSERT_TRUE(reader.read().isNull()) << "Qt's reader shows it";
        PictureRequest r;
        r.shown = QSize(100, 80);
        bool streamed = false;
        const DecodedPicture d = decode_picture_here(path, r, [&](const PictureHeader& h) {
            streamed = h.streamed;
            return QString();
        });
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.why.contains(QLatin1String("kein lesbares Bild"))) << qPrintable(d.why);
        EXPECT_EQ(streamed, b.streams);
    }
}

// An index past the colour table: Qt's reader makes up a colour for it; row by row it is refused.
TEST(HostileStreamedPictureFaults, AnIndexPastTheColourTableIsRefused)
{
    QTemporaryDir dir;
    // Two colours, codes of three bits: clear, 0, 1, 2 (not a colour), end (four bits).
    const QString gif = written(dir, QStringLiteral("g"), test::gif_with(kW, kH, QByteArray::fromHex("4454")));
    // Three colours, two bits a pixel, and an index of 3 in one row.
    QImage few(kW, kH, QImage::Format_Indexed8);
    few.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)});
    few.fill(1);
    few.scanLine(kH / 3)[kW / 2] = 3;
    const QString png = written(dir, QStringLiteral("p"), test::picture_bytes(few, "PNG"));
    for (const QString& path : {gif, png}) {
        PictureRequest r;
        r.shown = QSize(64, 64);
        const DecodedPicture d = decode_picture_here(path, r);
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.why.contains(QLatin1String("kein lesbares Bild"))) << qPrintable(d.why);
    }
}

// An interlaced PNG keeps Qt's reader (its passes need the whole picture): its decode is Qt's.
TEST(HostileStreamedPictureFaults, AnInterlacedLargePngKeepsQtsReader)
{
    QTemporaryDir dir;
    QByteArray png = test::picture_bytes(detailed(QImage::Format_RGB32), "PNG");
    png[28] = 1; // claims passes (its check sum made again)
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= uchar(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k)
        png[29 + k] = char(crc >> (24 - 8 * k));
    const QString path = written(dir, QStringLiteral("interlaced"), png);
    PictureRequest r;
    r.shown = QSize(97, 61);
    bool streamed = true;
    PictureHeader seen;
    const DecodedPicture d = decode_picture_here(path, r, [&](const PictureHeader& h) {
        streamed = h.streamed;
        seen = h;
        return QString();
    });
    EXPECT_FALSE(streamed);
    EXPECT_TRUE(seen.interlaced);
    EXPECT_EQ(picture_decode_memory(seen, r) >= qint64(kW) * kH * 4, true);
}

// The share a streamed picture asks for is a few rows and its result: with four decoders, each
// of the largest pictures a page holds decodes beside three others.
TEST(HostileStreamedPictureFaults, AStreamedPictureNeedsAFewRowsNotTheWhole)
{
    PictureHeader h;
    h.own = QSize(kMaxPictureSide, kMaxPictureSide);
    h.format = "png";
    h.streamed = true;
    PictureRequest r;
    r.shown = QSize(256, 256);
    EXPECT_LE(picture_decode_memory(h, r), kPictureDecoderMemory / kMaxPictureDecoders);
    h.format = "gif";
    EXPECT_LE(picture_decode_memory(h, r), kPictureDecoderMemory / kMaxPictureDecoders);
    h.interlaced = true; // scaled, it keeps an index for each pixel
    EXPECT_GE(picture_decode_memory(h, r), qint64(kMaxPictureSide) * kMaxPictureSide);
    // Cut at its own pixels it keeps none: it needs what the same cut of a GIF in one pass needs.
    r.shown = {};
    r.clip = QRect(0, 0, 256, 256);
    const qint64 cut = picture_decode_memory(h, r);
    EXPECT_LE(cut, kPictureDecoderMemory / kMaxPictureDecoders);
    h.interlaced = false;
    EXPECT_EQ(cut, picture_decode_memory(h, r));
}

// Through a decoder process, under its limit of data: the share it asks for is enough.
TEST(HostileStreamedPictureFaults, ADecoderDecodesALargePictureWithinTheShareItAskedFor)
{
    QTemporaryDir dir;
    const QString png = written(dir, QStringLiteral("p.png"), test::picture_bytes(detailed(QImage::Format_ARGB32), "PNG"));
    const QString gif = written(dir, QStringLiteral("g.gif"), test::gif_encoded(indexed(false), true));
    for (const QString& path : {png, gif}) {
        for (const PictureRequest& r : {PictureRequest{QSize(120, 90), 0, LinkRule::Follow, kMaxPicturePixels, {}}, PictureRequest{{}, 0, LinkRule::Follow, kMaxPicturePixels, QRect(5, 7, 640, 480)}}) {
            const DecodedPicture d = decode_picture_file(path, r);
            ASSERT_FALSE(d.image.isNull()) << qPrintable(d.why);
            EXPECT_EQ(d.image.size(), r.clip.isEmpty() ? r.shown : r.clip.size());
        }
    }
}

// Asked for a part the picture does not have, or for more pixels than its part holds: refused,
// nothing decoded.
TEST(HostileStreamedPictureFaults, APartOutsideThePictureOrATargetLargerThanItsPartIsRefused)
{
    const QRect whole(0, 0, kW, kH);
    const struct {
        const char* name;
        QRect part;
        QSize target;
        bool decodes;
    } asked[] = {
        {"whole, scaled", whole, QSize(100, 80), true},
        {"its own size", whole, whole.size(), true},
        {"one column past the right", QRect(1, 0, kW, kH), QSize(100, 80), false},
        {"one row past the bottom", QRect(0, 1, kW, kH), QSize(100, 80), false},
        {"nothing asked", whole, QSize(), false},
        {"wider than its part", QRect(0, 0, 100, 100), QSize(101, 50), false},
        {"taller than its part", QRect(0, 0, 100, 100), QSize(50, 101), false},
    };
    for (const QByteArray& bytes : {test::picture_bytes(detailed(QImage::Format_RGB32), "PNG"), test::gif_encoded(indexed(false))}) {
        QBuffer device;
        device.setData(bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        PictureHeader header = read_picture_header(device);
        mark_streamed_picture(device, header);
        ASSERT_TRUE(header.streamed) << header.format.constData();
        for (const auto& a : asked) {
            SCOPED_TRACE(std::string(header.format.constData()) + ": " + a.name);
            QString error;
            const QImage img = decode_streamed_picture(device, header, a.part, a.target, &error);
            EXPECT_EQ(img.isNull(), !a.decodes) << qPrintable(error);
            if (a.decodes)
                EXPECT_EQ(img.size(), a.target);
            else
                EXPECT_EQ(error, QStringLiteral("nicht lesbar"));
        }
    }
}

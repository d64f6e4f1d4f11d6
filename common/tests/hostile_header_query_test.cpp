// A picture's header read in a decoder: its own size and format as its bytes say (whatever its
// name), a refusal with why (nothing waits on a FIFO), the pixel limit at the limit, and the
// same decoder decodes the next picture afterwards.
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "testing/hostile_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QImage filled(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    return img;
}

} // namespace

TEST(HostileHeaderQuery, AnswersFromTheBytesAndTheDecoderGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes; // empty: a FIFO
        QSize own;
        QByteArray format;
        const char* why; // a piece of the refusal; "" when read
    } cases[] = {
        {"Taste.bmp", test::picture_bytes(filled(40, 30), "PNG"), {40, 30}, "png", ""},
        {"Seite Ä.jpg", test::picture_bytes(filled(33, 17), "JPEG"), {33, 17}, "jpeg", ""},
        {"B_1_1.BMP", test::picture_bytes(filled(12, 8), "ICO"), {12, 8}, "ico", ""},
        {"kein.bmp", "kein Bild", {}, "", ""},
        // The largest page's pixels pass; one row more is refused before anything is decoded.
        {"gross.png", test::png_claiming(9999, 9999), {9999, 9999}, "png", ""},
        {"zu_gross.png", test::png_claiming(9999, 10000), {9999, 10000}, "", "zu groß"},
        {"fifo.bmp", {}, {}, "", "nicht lesbar"},
        {"fehlt.bmp", "-", {}, "", "nicht lesbar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (c.bytes.isEmpty())
            ASSERT_TRUE(test::make_hostile(path, test::Hostile::Fifo));
        else if (c.bytes != "-")
            ASSERT_TRUE(write(path, c.bytes));
        test::Watchdog watchdog("a header read in a decoder");
        const std::vector<qint64> before = picture_decoder_pids();
        const PictureHeaderAnswer h = read_picture_header_in_decoder(path);
        EXPECT_EQ(h.own, c.own);
        EXPECT_EQ(h.format, c.format);
        if (*c.why)
            EXPECT_TRUE(h.why.contains(QString::fromUtf8(c.why))) << h.why.toStdString();
        else
            EXPECT_TRUE(h.why.isEmpty()) << h.why.toStdString();
        // The decoder that answered was told to stop and is kept for the next picture.
        if (!before.empty())
            EXPECT_EQ(picture_decoder_pids(), before);
        const QString next = dir.filePath(QStringLiteral("next.png"));
        ASSERT_TRUE(write(next, test::picture_bytes(filled(12, 9), "PNG")));
        const DecodedPicture d = decode_picture_file(next, PictureRequest{});
        EXPECT_EQ(d.image.size(), QSize(12, 9)) << d.why.toStdString();
    }
}

// A link in the picture's place is refused when asked, and followed otherwise.
TEST(HostileHeaderQuery, ALinkIsRefusedWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("echt.png"));
    ASSERT_TRUE(write(real, test::picture_bytes(filled(20, 10), "PNG")));
    const QString link = dir.filePath(QStringLiteral("P_1.BMP"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(read_picture_header_in_decoder(link).own, QSize(20, 10));
    const PictureHeaderAnswer refused = read_picture_header_in_decoder(link, LinkRule::Refuse);
    EXPECT_FALSE(refused.why.isEmpty());
    EXPECT_TRUE(refused.format.isEmpty());
}

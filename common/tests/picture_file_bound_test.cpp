// A picture is read up to its bounds: a file of exactly the size bound is read (and found to be no
// picture), one byte more is left out as too large before any reader sees it; a picture of exactly
// the pixels allowed is decoded, one pixel more is left out. An honest decoder, idle between
// pictures, is kept for the next one.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/tests/rogue_decoder_support.h"

using namespace kvl;

TEST(DecoderGuardsFileBound, AFileIsLeftOutOnlyPastTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const qint64 size : {kMaxPictureFileBytes, kMaxPictureFileBytes + 1}) {
        SCOPED_TRACE(size);
        QFile f(dir.filePath(QStringLiteral("gross.png")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(size)); // sparse: no disk taken
        ASSERT_TRUE(f.seek(0));
        const DecodedPicture d = decode_open_picture(f, f.fileName(), PictureRequest{}, {});
        EXPECT_TRUE(d.image.isNull());
        EXPECT_EQ(d.failure == PictureFailure::FileTooLarge, size > kMaxPictureFileBytes) << d.why.toStdString();
        EXPECT_NE(d.failure, PictureFailure::None);
        f.close();
        f.remove();
    }
}

TEST(DecoderGuardsFileBound, APictureIsDecodedUpToThePixelsAllowed)
{
    QTemporaryDir dir;
    const QString png = test::png_file(dir, QStringLiteral("Taste.png"), QSize(30, 20));
    for (const qint64 most : {qint64(600), qint64(599)}) {
        SCOPED_TRACE(most);
        PictureRequest r;
        r.max_pixels = most;
        const DecodedPicture d = decode_picture_file(png, r);
        EXPECT_EQ(d.image.isNull(), most < 600) << d.why.toStdString();
        EXPECT_EQ(d.failure == PictureFailure::TooManyPixels, most < 600);
    }
}

TEST(DecoderGuardsFileBound, AnIdleDecoderIsKeptForTheNextPicture)
{
    QTemporaryDir dir;
    const QString png = test::png_file(dir, QStringLiteral("Seite.png"), QSize(16, 16));
    ASSERT_FALSE(decode_picture_file(png, {}).image.isNull());
    const std::vector<qint64> first = picture_decoder_pids();
    ASSERT_FALSE(first.empty());
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(decode_picture_file(png, {}).image.isNull());
        EXPECT_EQ(picture_decoder_pids(), first) << "a decoder ended or another started for picture " << i;
    }
}

// A picture file is read up to its size bound: one of exactly the bound is read (and found to be no
// picture), one byte more is left out as too large before any reader sees it.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/picture_file.h"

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

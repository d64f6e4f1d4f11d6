// What the program reckons a JPEG decoder keeps of its coefficients, and which pictures count as
// the program's own (decoded without a decoder).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/picture_file.h"

using namespace kvl;

namespace {

// A JPEG of `size` (grey: one component, else three) with its frame's sampling factors set to
// `sampling` (one byte a component, horizontal in the high half).
QByteArray jpeg(QSize size, bool grey, const QByteArray& sampling)
{
    QImage img(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    img.fill(Qt::gray);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(img.save(&buffer, "JPEG"));
    }
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    EXPECT_EQ(int(uchar(bytes[sof + 9])), int(sampling.size()));
    for (qsizetype c = 0; c < sampling.size(); ++c)
        bytes[sof + 11 + 3 * c] = sampling[c];
    return bytes;
}

// The coefficient bytes the header of `path` tells, read without decoding the picture.
qint64 coefficients(const QString& path)
{
    qint64 bytes = -1;
    decode_picture_here(path, PictureRequest{}, [&bytes](const PictureHeader& h) {
        bytes = h.coefficient_bytes;
        return QStringLiteral("nur der Kopf");
    });
    return bytes;
}

} // namespace

// Each component's blocks rounded up to whole blocks of 8 pixels as its sampling gives them, and
// then to whole units of its sampling factors (libjpeg's coefficient arrays): a size one pixel past
// a block, a unit or both.
TEST(DecoderGuardsJpegNeed, CoefficientsAreCountedInWholeBlocksAndUnits)
{
    const struct Case {
        QSize size;
        bool grey;
        QByteArray sampling;
        qint64 bytes;
    } cases[] = {
        {{8, 8}, true, QByteArray("\x11", 1), 1 * 1 * 128},
        {{9, 8}, true, QByteArray("\x11", 1), 2 * 1 * 128},
        {{17, 9}, false, QByteArray("\x11\x11\x11", 3), 3 * (3 * 2) * 128},
        // 4:2:0: Y 17 px -> 3 blocks -> 4 (units of 2), 9 px -> 2; Cb, Cr 2 x 1.
        {{17, 9}, false, QByteArray("\x22\x11\x11", 3), (4 * 2 + 2 * (2 * 1)) * 128},
        {{16, 8}, false, QByteArray("\x22\x11\x11", 3), (2 * 2 + 2 * (1 * 1)) * 128},
        // 4:2:2: Y 33 px -> 5 blocks -> 6, 17 px -> 3; Cb, Cr 3 x 3.
        {{33, 17}, false, QByteArray("\x21\x11\x11", 3), (6 * 3 + 2 * (3 * 3)) * 128},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 sampling %3").arg(c.size.width()).arg(c.size.height())
                         .arg(QString::fromLatin1(c.sampling.toHex())).toStdString());
        const QString path = dir.filePath(QStringLiteral("bild.jpg"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(jpeg(c.size, c.grey, c.sampling));
        f.close();
        EXPECT_EQ(coefficients(path), c.bytes);
    }
}

// A picture of the program folder is the program's own; one of a folder whose name merely begins
// with the program folder's (…/bin against …/bin2), or a link inside the program folder to it, is not.
TEST(DecoderGuardsProgramPictures, OnlyAPictureInsideTheProgramFolderIsTheProgramsOwn)
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString bin2 = root.filePath(QStringLiteral("bin2"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(bin2));
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(QDir(bin).filePath(QStringLiteral("eigen.png")), "PNG"));
    ASSERT_TRUE(img.save(QDir(bin2).filePath(QStringLiteral("fremd.png")), "PNG"));
    ASSERT_TRUE(QFile::link(QDir(bin2).filePath(QStringLiteral("fremd.png")), QDir(bin).filePath(QStringLiteral("link.png"))));

    const std::optional<DecodedPicture> own = decode_program_picture(QDir(bin).filePath(QStringLiteral("eigen.png")), bin);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->image.size(), QSize(6, 4));
    EXPECT_FALSE(decode_program_picture(QDir(bin2).filePath(QStringLiteral("fremd.png")), bin).has_value());
    EXPECT_FALSE(decode_program_picture(QDir(bin).filePath(QStringLiteral("link.png")), bin).has_value());
}

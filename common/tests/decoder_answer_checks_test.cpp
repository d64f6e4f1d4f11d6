// What the program makes of its decoders' answers: their reasons name the picture by its own name,
// a bitmap's header counts what the file holds, a bitmap is taken only at the picture's own size,
// and a refused header carries its reason.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "common/tests/rogue_decoder_support.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

using DecoderGuardsAnswers = test::RogueDecoderTest;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

// A decoder names its picture by a name of its own; the program's reason names the picture by its
// path, once, and not by the decoder's name.
TEST_F(DecoderGuardsAnswers, AReasonNamesThePictureByItsPathOnly)
{
    const QString garbage = dir.filePath(QStringLiteral("Taste.png"));
    ASSERT_TRUE(test::write_file_bytes(garbage, QByteArray("no picture at all ").repeated(20)));
    const QString large = test::png_file(dir, QStringLiteral("Hintergrund.png"), QSize(100, 100));
    PictureRequest few;
    few.max_pixels = 9999;
    const struct {
        QString path;
        PictureRequest request;
        const char* said;
    } rows[] = {{garbage, {}, "kein lesbares Bild"}, {large, few, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const DecodedPicture d = decode_picture_file(row.path, row.request);
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.why.startsWith(native(row.path) + QStringLiteral(": ") + QString::fromUtf8(row.said)))
            << qPrintable(d.why);
        EXPECT_EQ(d.why.count(QFileInfo(row.path).fileName()), 1) << qPrintable(d.why);
        EXPECT_FALSE(d.why.contains(QString::fromLatin1(picture_protocol::kPictureName) + QStringLiteral(":")))
            << qPrintable(d.why);
        EXPECT_FALSE(picture_decoder_pids().empty()); // an honest refusal: its decoder is kept
    }
}

// A bitmap written from a decoder's rows: its file size field counts the header and the rows, its
// image size field the rows (each padded to 4 bytes), at widths with each padding; its pixels are
// the picture's, each colour in its place.
TEST_F(DecoderGuardsAnswers, ABitmapsHeaderCountsWhatItsFileHolds)
{
    const QSize sizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 7}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(10 + 40 * x, 20 + 30 * y, 250 - 20 * (x + y)));
        const QString source = dir.filePath(QStringLiteral("Bild.png"));
        ASSERT_TRUE(picture.save(source, "PNG"));
        const QString target = dir.filePath(QStringLiteral("B_0_1.BMP"));
        ASSERT_TRUE(write_pictures_as_bitmaps({{source, target}}).isEmpty());
        const QByteArray bmp = test::read_file_bytes(target);
        const qint64 stride = (size.width() * 3 + 3) / 4 * 4;
        const auto u32 = [&](int at) { return qint64(qFromLittleEndian<quint32>(bmp.constData() + at)); };
        ASSERT_EQ(bmp.size(), 54 + stride * size.height());
        EXPECT_EQ(bmp.left(2), QByteArray("BM"));
        EXPECT_EQ(u32(2), bmp.size());
        EXPECT_EQ(u32(10), 54);
        EXPECT_EQ(u32(18), size.width());
        EXPECT_EQ(u32(22), size.height());
        EXPECT_EQ(u32(34), stride * size.height());
        EXPECT_EQ(QImage(target).convertToFormat(QImage::Format_RGB32), picture);
    }
}

// Pictures stored in other forms (grey, a palette, 24 bits, transparency) are written as bitmaps with
// their own colours; a transparent part shows the white it is stored on.
TEST_F(DecoderGuardsAnswers, ABitmapHasThePicturesColoursWhateverItsForm)
{
    const QSize size(5, 3);
    QImage colours(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            colours.setPixel(x, y, qRgba(40 * x, 90 * y, 200 - 30 * x, x == 4 && y == 2 ? 0 : 255));
    const struct {
        const char* name;
        QImage::Format format;
    } rows[] = {{"grey", QImage::Format_Grayscale8},
                {"palette", QImage::Format_Indexed8},
                {"24 bits", QImage::Format_RGB888},
                {"transparency", QImage::Format_ARGB32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage picture = colours.convertToFormat(row.format);
        const QString source = dir.filePath(QStringLiteral("Bild_%1.png").arg(int(row.format)));
        ASSERT_TRUE(picture.save(source, "PNG"));
        const QString target = dir.filePath(QStringLiteral("B_0_%1.BMP").arg(int(row.format)));
        ASSERT_TRUE(write_pictures_as_bitmaps({{source, target}}).isEmpty());
        const QImage stored(source);
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, stored);
        EXPECT_EQ(QImage(target).convertToFormat(QImage::Format_RGB32), expected);
    }
}

// A decoder's bitmap is taken at the picture's own size only: rows a pixel narrower or wider, a row
// more or less, or of a picture scaled down are refused and nothing is written; so is an answer of
// no rows and no reason.
TEST_F(DecoderGuardsAnswers, ABitmapIsTakenOnlyAtThePicturesOwnSize)
{
    test::Watchdog watchdog("bitmap sizes", 60);
    const QString source = test::png_file(dir, QStringLiteral("Bild.png"), QSize(40, 30));
    const struct {
        const char* rogue;
        bool taken;
    } rows[] = {{"bitmap-40x30-40x30", true},  {"bitmap-40x30-39x30", false}, {"bitmap-40x30-41x30", false},
                {"bitmap-40x30-40x29", false}, {"bitmap-40x30-40x31", false}, {"bitmap-40x30-20x15", false},
                {"no-reason", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rogue);
        set_picture_decoder_program(test::rogue_decoder(dir, QLatin1String(row.rogue)));
        const QString target = dir.filePath(QStringLiteral("B_0_%1.BMP").arg(QLatin1String(row.rogue)));
        const QStringList failed = write_pictures_as_bitmaps({{source, target}});
        if (row.taken) {
            EXPECT_TRUE(failed.isEmpty()) << qPrintable(failed.join(QLatin1Char('\n')));
            EXPECT_EQ(QImage(target).size(), QSize(40, 30));
        } else {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_TRUE(failed[0].contains(QLatin1String("nicht lesbar"))) << qPrintable(failed[0]);
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_TRUE(picture_decoder_pids().empty());
        }
        EXPECT_EQ(picture_decoder_memory_held(), 0);
    }
}

// A header refused without a reason is not believed: the decoder is ended and the picture named
// as not readable. A refusal with its reason is taken, and its decoder kept.
TEST_F(DecoderGuardsAnswers, AHeaderRefusedWithoutAReasonIsNotBelieved)
{
    const QString huge = dir.filePath(QStringLiteral("Taste.png"));
    ASSERT_TRUE(test::write_file_bytes(huge, test::png_claiming(kMaxPictureSide + 1, kMaxPictureSide + 1)));
    const PictureHeaderAnswer refused = read_picture_header_in_decoder(huge);
    EXPECT_TRUE(refused.why.startsWith(native(huge) + QStringLiteral(": "))) << qPrintable(refused.why);
    EXPECT_FALSE(refused.why.contains(QLatin1String("nicht lesbar"))) << qPrintable(refused.why);
    EXPECT_FALSE(picture_decoder_pids().empty());

    set_picture_decoder_program(test::rogue_decoder(dir, QStringLiteral("no-reason")));
    const PictureHeaderAnswer silent = read_picture_header_in_decoder(huge);
    EXPECT_TRUE(silent.why.startsWith(native(huge) + QStringLiteral(": nicht lesbar"))) << qPrintable(silent.why);
    EXPECT_FALSE(silent.own.isValid());
    EXPECT_TRUE(silent.format.isEmpty());
    EXPECT_TRUE(picture_decoder_pids().empty());
}

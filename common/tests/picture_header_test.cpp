// The header of a picture read by what its bytes hold, whatever its file's name; the device is
// left where it was.
#include "common/picture_header.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

TEST(HostilePictureHeader, FormatAndSizeComeFromTheBytesNotTheName)
{
    const struct {
        const char* name;
        const char* written; // "": no picture
        QSize size;
        const char* format;
    } cases[] = {
        {"P_1.BMP", "PNG", {300, 200}, "png"},
        {"B_0_1.BMP", "JPEG", {64, 48}, "jpeg"},
        {"bild.jpg", "BMP", {7, 5}, "bmp"},
        {"echt.bmp", "BMP", {9, 3}, "bmp"},
        {"leer.BMP", "", {}, ""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        if (*c.written) {
            QImage img(c.size, QImage::Format_RGB32);
            img.fill(Qt::darkRed);
            ASSERT_TRUE(img.save(path, c.written));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(500, 'x'));
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.seek(3));
        const PictureHeader h = read_picture_header(f);
        EXPECT_EQ(f.pos(), 3); // left where it was
        ASSERT_TRUE(f.seek(0));
        const PictureHeader again = read_picture_header(f);
        EXPECT_EQ(again.format, QByteArray(c.format));
        EXPECT_EQ(again.own, *c.written ? c.size : QSize());
        EXPECT_EQ(f.pos(), 0);
        (void)h;
    }
}

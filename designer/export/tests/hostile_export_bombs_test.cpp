// Both exports size each picture from its header, read in a decoder: a PNG whose text chunks
// inflate to hundreds of MB and a JPEG of a thousand APP1 markers cost the exporting program
// nothing, are named, and the ordinary pictures beside them are written.
#include "designer/export/html_export.h"
#include "designer/export/scaled_copy.h"
#include "export_fixture.h"
#include "testing/hostile_files.h"

#include <QDir>
#include <QFileInfo>

namespace kvl::test {
namespace {

// A PNG of 40 x 30 pixels with `chunks` zTXt chunks, each inflating to `inflated` bytes.
QByteArray ztxt_bomb(int chunks, qint64 inflated)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::cyan);
    QByteArray png = picture_bytes(img, "PNG");
    const QByteArray text = QByteArray("Comment", 8) + char(0) + qCompress(QByteArray(inflated, 'a'), 9).mid(4);
    for (int i = 0; i < chunks; ++i)
        png = png_with_chunk(png, "zTXt", text);
    return png;
}

// A JPEG of 40 x 30 pixels behind `markers` APP1 markers of the largest size.
QByteArray app1_bomb(int markers)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    const QByteArray jpeg = picture_bytes(img, "JPEG");
    QByteArray segment("\xFF\xE1\xFF\xFF" "Exif\0\0", 10);
    segment.append(QByteArray(0xFFFF - 2 - 6, '\0'));
    QByteArray out = jpeg.left(2); // SOI
    out.reserve(jpeg.size() + markers * segment.size());
    for (int i = 0; i < markers; ++i)
        out.append(segment);
    return out + jpeg.mid(2);
}

class HostileExportBombs : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& p = disk.project;
        p.Name = QStringLiteral("Bomben");
        p.DevNr = 1;
        p.StartPage = 0;
        disk.write_project();
        const qint32 page = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("Start"));
        disk.button(page, 1500, 1500, 975, 810);
        write_bmp(disk.file(QStringLiteral("P_1.BMP")), 101, 75);
        write_bmp(disk.file(QStringLiteral("B_0_1.BMP")), 65, 54, Qt::green);
        // The bombs under the names of pictures the export converts.
        ASSERT_TRUE(write_file_atomic(disk.file(QStringLiteral("B_1_1.BMP")), ztxt_bomb(60, 7900000)));
        ASSERT_TRUE(write_file_atomic(disk.file(QStringLiteral("L_0_1.BMP")), app1_bomb(1000)));
        applet = dir.filePath(QStringLiteral("RVP_Java"));
        QDir().mkpath(applet);
        ASSERT_TRUE(write_file_atomic(applet + QStringLiteral("/RVPClass.jar"), "jar"));
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
    }

    QTemporaryDir dir;
    PanelProjectOnDisk disk;
    QString applet, out;
};

// The most the exporting program may grow while it exports these few small pictures.
constexpr qint64 kMostGrowth = 96 << 20;

TEST_F(HostileExportBombs, BothExportsStaySmallNameTheBombsAndWriteTheRest)
{
    const struct {
        const char* name;
        bool html;
        const char* written[2];
    } cases[] = {{"HTML export", true, {"HTTP/P1.png", "HTTP/B0_1.png"}},
                 {"scaled copy", false, {"P_1.BMP", "B_0_1.BMP"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList refused;
        int result = -1;
        reset_peak_memory();
        const qint64 before = peak_memory();
        ASSERT_GT(before, 0);
        if (c.html) {
            HtmlExportSettings s;
            s.source = disk.folder;
            s.destination = out;
            s.ratio_h = s.ratio_v = 0.5;
            s.applet_folder = applet;
            HtmlExportRun run;
            run.start(s);
            run.run_to_end();
            EXPECT_EQ(run.failure(), ExportFailure::None);
            result = run.picture_result();
            refused = run.refused_pictures();
        } else {
            ScaledCopySettings s;
            s.source = disk.folder;
            s.destination = path_join(out, QStringLiteral("Kopie -RVP-"));
            s.ratio_h = s.ratio_v = 0.5;
            s.device_number = QStringLiteral("1");
            s.server_port = QStringLiteral("8010");
            ScaledCopyRun run;
            run.start(s);
            run.run_to_end();
            EXPECT_EQ(run.failure(), ExportFailure::None);
            result = run.picture_result();
            refused = run.refused_pictures();
        }
        const qint64 growth = peak_memory() - before;
        EXPECT_LT(growth, kMostGrowth) << growth / (1 << 20) << " MB";
        // A bomb is refused when it passes its decoder's limits, which depends on the machine's
        // speed; one that stays within them is a small picture and is written. Each refused one
        // is named once, with why; nothing else is refused.
        EXPECT_EQ(result, refused.isEmpty() ? 0 : 2);
        EXPECT_LE(refused.size(), 2) << refused.join(QLatin1Char('\n')).toStdString();
        for (const QString& r : refused)
            EXPECT_TRUE(r.startsWith(QStringLiteral("B_1_1.BMP: ")) || r.startsWith(QStringLiteral("L_0_1.BMP: ")))
                << r.toStdString();
        EXPECT_EQ(refused.removeDuplicates(), 0);
        const QString folder = c.html ? out : path_join(out, QStringLiteral("Kopie -RVP-"));
        for (const char* name : c.written) {
            const QString path = path_join(folder, QString::fromLatin1(name));
            EXPECT_TRUE(header_matches_extension(path)) << name;
        }
    }
}

} // namespace
} // namespace kvl::test

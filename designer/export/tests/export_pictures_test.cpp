// The picture step: compressed PNGs, one folder listing per export, threads that write what
// one thread writes, cancel between pictures, pictures that cannot be written.
#include "designer/export/export_pictures.h"
#include "designer/export/html_export.h"
#include "export_fixture.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>

namespace kvl::test {
namespace {

struct Messages {
    QStringList names;
    QList<int> percents;
};

PictureRunResult run_collecting(const PictureRunInput& in, Messages& m)
{
    return convert_all_pictures(in, [&](const QString& name, int percent) {
        if (percent < 0)
            m.names << name;
        else
            m.percents << percent;
    });
}

// Files of folder that are not pictures of the given suffix (left-over temporary files).
QStringList others(const QString& folder, const QString& suffix)
{
    QStringList out;
    for (const QString& n : QDir(folder).entryList(QDir::Files))
        if (!n.endsWith(suffix, Qt::CaseInsensitive))
            out << n;
    return out;
}

TEST(ExportPictures, APlainPictureIsStoredCompressed)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("P_1.BMP"));
    write_bmp(bmp, 640, 480, Qt::white);
    const QString png = dir.filePath(QStringLiteral("P1.png"));
    ASSERT_EQ(convert_picture(bmp, png, {0, 0}), QString());
    const qint64 size = QFileInfo(png).size();
    EXPECT_GT(size, 0);
    EXPECT_LT(size, 16 * 1024) << size << " bytes"; // without compression about 900 KB
    QImageReader back(png);
    EXPECT_EQ(back.size(), QSize(640, 480));
    EXPECT_EQ(back.read().pixel(320, 240), QColor(Qt::white).rgb());
}

TEST(ExportPictures, AFirstExportOf400PagesListsEachFolderOnce)
{
    PanelProjectOnDisk disk;
    disk.project.StartPage = 1;
    disk.write_project();
    for (int p = 1; p <= 400; ++p) {
        const qint32 id = disk.page(QStringLiteral("PA"), 8, 6, QStringLiteral("Seite %1").arg(p));
        write_bmp(disk.file(page_picture(id)), 8, 6);
        write_bmp(disk.file(button_picture(id, 0)), 2, 2);
        write_bmp(disk.file(button_picture(id, 1)), 2, 2);
    }
    disk.files.close();
    QTemporaryDir out, applet;
    HtmlExportSettings s;
    s.source = disk.folder;
    s.destination = out.path();
    s.sub_dir = false;
    s.ratio_h = s.ratio_v = 0.5;
    s.applet_folder = applet.path();
    HtmlExportRun run;
    ScopedFolderListingCount listings;
    run.start(s);
    run.run_to_end();
    ASSERT_TRUE(run.complete());
    // The source for the pictures and for the page files, the destination once.
    EXPECT_LE(listings.count(), 4);
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1200);
    EXPECT_TRUE(QFileInfo::exists(path_join(out.path(), QStringLiteral("B1_400.png"))));
}

class PictureRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 40; ++i) {
            QImage img(20 + i * 7, 10 + i * 3, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb(x * 5 + i, y * 7, (x * y + i) & 0xFF));
            ASSERT_TRUE(img.save(source.filePath(button_picture(i, i % 2)), "BMP"));
        }
        ASSERT_TRUE(write_file_atomic(source.filePath(QStringLiteral("B_0_99.BMP")), "not a picture"));
    }
    PictureRunInput input(const QString& destination, int threads) const
    {
        return {source.path(), destination, 0.7, 0.9, true, PictureTarget::Png, threads};
    }
    QTemporaryDir source;
};

TEST_F(PictureRuns, ThreadsWriteTheFilesAndMessagesOfOneThread)
{
    QTemporaryDir one, many;
    Messages m1, m8;
    const PictureRunResult r1 = run_collecting(input(one.path(), 1), m1);
    const PictureRunResult r8 = run_collecting(input(many.path(), 8), m8);
    EXPECT_EQ(r1.result, 2);
    EXPECT_EQ(r8.result, r1.result);
    EXPECT_EQ(r8.refused, r1.refused);
    EXPECT_EQ(r8.converted, 40);
    EXPECT_EQ(m8.names, m1.names);
    EXPECT_EQ(m8.percents, m1.percents);
    EXPECT_EQ(m8.names.size(), 41);
    const QStringList files = QDir(one.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 40);
    EXPECT_EQ(QDir(many.path()).entryList(QDir::Files), files);
    for (const QString& f : files)
        EXPECT_EQ(read_bytes(path_join(many.path(), f)), read_bytes(path_join(one.path(), f))) << f.toStdString();
}

TEST_F(PictureRuns, CancelStopsBetweenPicturesAndLeavesWholeFiles)
{
    QTemporaryDir out;
    PictureConversion run;
    QSignalSpy finished(&run, &PictureConversion::finished);
    int progressed = 0;
    QObject::connect(&run, &PictureConversion::progress, [&](int) { ++progressed; });
    run.start(input(out.path(), 1));
    run.cancel(); // the picture being converted is finished, no other starts
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(run.result().cancelled);
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.result().converted, progressed);
    EXPECT_LT(progressed, 40);
    const QStringList written = QDir(out.path()).entryList(QDir::Files);
    EXPECT_GE(written.size(), progressed);
    for (const QString& f : written)
        EXPECT_TRUE(header_matches_extension(path_join(out.path(), f))) << f.toStdString();
    EXPECT_EQ(others(out.path(), QStringLiteral(".png")), QStringList());
}

TEST_F(PictureRuns, TargetsThatCannotBeWrittenAreRefusedWithoutTemporaryFiles)
{
    QTemporaryDir out;
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("B0_2.png")));      // a folder of its name
    ASSERT_TRUE(write_file_atomic(out.filePath(QStringLiteral("B1_3.png")), "old"));
    ASSERT_TRUE(QFile::setPermissions(out.filePath(QStringLiteral("B1_3.png")), QFile::ReadOwner)); // read-only
    Messages m;
    const PictureRunResult r = run_collecting(input(out.path(), 4), m);
    EXPECT_EQ(r.result, 2);
    ASSERT_EQ(r.refused.size(), 3) << r.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.refused[0].startsWith(QStringLiteral("B_0_2.BMP: ")));
    EXPECT_TRUE(r.refused[1].startsWith(QStringLiteral("B_0_99.BMP: ")));
    EXPECT_TRUE(r.refused[2].startsWith(QStringLiteral("B_1_3.BMP: ")));
    EXPECT_EQ(read_bytes(out.filePath(QStringLiteral("B1_3.png"))), QByteArray("old"));
    EXPECT_EQ(r.converted, 38);
    EXPECT_EQ(m.percents.size(), 38);
    EXPECT_EQ(others(out.path(), QStringLiteral(".png")), QStringList());
}

} // namespace
} // namespace kvl::test

namespace kvl::test {
namespace {

// A picture Qt decodes may still grow past memory once scaled: past 16,384 pixels on a side
// it is refused, unread, and the message names it; the other pictures are written.
TEST(HostilePictures, AScaledPicturePastTheSideLimitIsRefusedNamingIt)
{
    QTemporaryDir src;
    QTemporaryDir dst;
    write_bmp(src.filePath(QStringLiteral("P_1.BMP")), 11000, 8);
    write_bmp(src.filePath(QStringLiteral("P_2.BMP")), 100, 100);
    write_bmp(src.filePath(QStringLiteral("P_3.BMP")), 10922, 10); // 16383 wide: still written
    PictureRunInput in;
    in.source = src.path();
    in.destination = dst.path();
    in.ratio_h = in.ratio_v = 1.5;
    const PictureRunResult r = convert_all_pictures(in);
    EXPECT_EQ(r.result, 2);
    ASSERT_EQ(r.refused.size(), 1) << r.refused.join('\n').toStdString();
    EXPECT_TRUE(r.refused[0].startsWith(QStringLiteral("P_1.BMP: Bild zu groß: 16500 x 12 Pixel"))) << r.refused[0].toStdString();
    EXPECT_TRUE(r.refused[0].contains(QStringLiteral("16384"))) << r.refused[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dst.filePath(QStringLiteral("P1.png"))));
    EXPECT_EQ(QImageReader(dst.filePath(QStringLiteral("P2.png"))).size(), QSize(150, 150));
    EXPECT_EQ(QImageReader(dst.filePath(QStringLiteral("P3.png"))).size(), QSize(16383, 15));
    EXPECT_EQ(r.converted, 2);
}

// Eight threads would each hold a decoded and a scaled picture: together they stay within the
// budget, and a picture larger than the whole budget still runs, alone.
TEST(HostilePictures, PicturesConvertedAtOnceStayWithinTheMemoryBudget)
{
    QTemporaryDir src;
    for (int i = 1; i <= 16; ++i)
        write_bmp(src.filePath(QStringLiteral("P_%1.BMP").arg(i)), 300, 300);
    const qint64 one = picture_memory({300, 300}, {450, 450});
    for (const qint64 budget : {3 * one, qint64(1)}) {
        SCOPED_TRACE(budget);
        QTemporaryDir dst;
        PictureRunInput in;
        in.source = src.path();
        in.destination = dst.path();
        in.ratio_h = in.ratio_v = 1.5;
        in.threads = 8;
        in.memory_budget = budget;
        const PictureRunResult r = convert_all_pictures(in);
        EXPECT_EQ(r.result, 0) << r.refused.join('\n').toStdString();
        EXPECT_EQ(r.converted, 16);
        EXPECT_GE(r.peak_memory, one);
        EXPECT_LE(r.peak_memory, std::max(budget, one));
    }
}

// A .BMP that holds a PNG or a JPEG is counted against the budget and scaled by the size its own
// header gives, never as 0 x 0; one that holds no picture is refused and named.
TEST(HostilePictures, APictureNamedBmpIsCountedAndScaledByWhatItHolds)
{
    const struct {
        const char* format; // "": no picture
        QSize size;
    } cases[] = {{"PNG", {3000, 2000}}, {"JPEG", {1000, 3000}}, {"", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.format ? c.format : "no picture");
        QTemporaryDir src, dst;
        const QString path = src.filePath(QStringLiteral("P_1.BMP"));
        if (*c.format) {
            QImage img(c.size, QImage::Format_RGB32);
            img.fill(Qt::darkGreen);
            ASSERT_TRUE(img.save(path, c.format));
        } else {
            ASSERT_TRUE(write_file_bytes(path, QByteArray("BM") + QByteArray(100, '\0')));
        }
        PictureRunInput in;
        in.source = src.path();
        in.destination = dst.path();
        in.ratio_h = 0.5;
        in.ratio_v = *c.format ? 0.5 : 1.0; // one ratio alone asks for the size as well
        const PictureRunResult r = convert_all_pictures(in);
        if (*c.format) {
            EXPECT_TRUE(r.refused.isEmpty()) << r.refused.join('\n').toStdString();
            EXPECT_EQ(r.peak_memory, picture_memory(c.size, c.size / 2));
            EXPECT_EQ(QImageReader(dst.filePath(QStringLiteral("P1.png"))).size(), c.size / 2);
        } else {
            ASSERT_EQ(r.refused.size(), 1);
            EXPECT_EQ(r.refused[0], QStringLiteral("P_1.BMP: Bild nicht lesbar (keine Größe im Kopf)"));
            EXPECT_FALSE(QFileInfo::exists(dst.filePath(QStringLiteral("P1.png"))));
            EXPECT_EQ(r.result, 2);
        }
    }
}

// One picture by its path: a FIFO (which would hold the export) or a link to a device is
// refused at once, naming the file and what stands there, and nothing is written. A normal
// picture with blanks and umlauts, in a folder reached through a link, is converted.
TEST(HostilePictures, APictureByItsPathIsReadFromARegularFileOnly)
{
    QTemporaryDir root;
    const QString real = root.filePath(QStringLiteral("Bilder Ä ö"));
    const QString linked = root.filePath(QStringLiteral("Verweis ü"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, linked));
    const QString target = root.filePath(QStringLiteral("Ziel.png"));
    for (const Hostile kind : kHostileKinds) {
        SCOPED_TRACE(hostile_name(kind));
        const QString source = QDir(linked).filePath(QStringLiteral("Bild ä.bmp"));
        ASSERT_TRUE(make_hostile(source, kind));
        Watchdog watchdog("convert_picture on " + hostile_name(kind));
        const QString refused = convert_picture(source, target, {0, 0});
        EXPECT_TRUE(refused.startsWith(QStringLiteral("Bild nicht lesbar ("))) << refused.toStdString();
        EXPECT_TRUE(refused.contains(source)) << refused.toStdString();
        EXPECT_TRUE(refused.contains(hostile_note(kind))) << refused.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    const QString source = QDir(linked).filePath(QStringLiteral("Bild ä ü.bmp"));
    write_bmp(source, 30, 20);
    EXPECT_EQ(convert_picture(source, target, {60, 40}), QString());
    EXPECT_EQ(QImageReader(target).size(), QSize(60, 40));
}

} // namespace
} // namespace kvl::test

namespace kvl::test {
namespace {

// The side limit holds for the height as for the width: a picture that only becomes too tall is
// refused unread as well, and one just within the limit either way is written.
TEST(ExportGuardsPictures, TheSideLimitHoldsForEitherSide)
{
    const struct {
        const char* what;
        int w, h;
        QSize written; // empty: refused
    } cases[] = {
        {"too wide", 11000, 8, {}},
        {"too tall", 8, 11000, {}},
        {"just wide enough", 10922, 10, {16383, 15}},
        {"just tall enough", 10, 10922, {15, 16383}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir src;
        QTemporaryDir dst;
        write_bmp(src.filePath(QStringLiteral("P_1.BMP")), c.w, c.h);
        PictureRunInput in;
        in.source = src.path();
        in.destination = dst.path();
        in.ratio_h = in.ratio_v = 1.5;
        const PictureRunResult r = convert_all_pictures(in);
        if (c.written.isEmpty()) {
            ASSERT_EQ(r.refused.size(), 1);
            const QString size = QStringLiteral("%1 x %2 Pixel").arg(c.w * 3 / 2).arg(c.h * 3 / 2);
            EXPECT_TRUE(r.refused[0].startsWith(QStringLiteral("P_1.BMP: Bild zu groß: ") + size)) << r.refused[0].toStdString();
            EXPECT_FALSE(QFileInfo::exists(dst.filePath(QStringLiteral("P1.png"))));
            EXPECT_EQ(r.converted, 0);
        } else {
            EXPECT_TRUE(r.refused.isEmpty()) << r.refused.join('\n').toStdString();
            EXPECT_EQ(QImageReader(dst.filePath(QStringLiteral("P1.png"))).size(), c.written);
        }
    }
}

} // namespace
} // namespace kvl::test

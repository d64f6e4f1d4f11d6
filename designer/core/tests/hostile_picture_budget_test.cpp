// Pictures of a project folder are decoded no larger than shown, within a pixel limit that fits
// the largest page, and what a page window holds stays within its budget.
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_records.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace kvl;

namespace {

QString picture_file(const QTemporaryDir& dir, const QString& name, QSize size, const char* format = "PNG")
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, format));
    return path;
}

} // namespace

static_assert(kMaxPictureSide == kMaxGeometryPixels, "the pixel limit is the largest page");

// The largest page is 9999 x 9999 pixels: a header of that many pixels passes the pixel limit (and
// then meets the decoders' memory), one row or column more is refused by it before anything is
// decoded.
TEST(HostilePictureBudget, ThePixelLimitIsTheLargestPage)
{
    QTemporaryDir dir;
    const struct {
        quint32 w, h;
        bool refused;
    } cases[] = {{9999, 9999, false}, {9999, 10000, true}, {10000, 9999, true}, {30000, 30000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.w).arg(c.h).toStdString());
        const QString path = dir.filePath(QStringLiteral("P_%1_%2.BMP").arg(c.w).arg(c.h));
        ASSERT_TRUE(test::write_file_bytes(path, test::png_claiming(c.w, c.h)));
        PictureRequest r;
        r.shown = QSize(65, 54);
        const DecodedPicture d = decode_picture_file(path, r);
        EXPECT_TRUE(d.image.isNull());
        EXPECT_EQ(d.own_size, QSize(int(c.w), int(c.h)));
        EXPECT_EQ(d.why.contains(QStringLiteral("Bildpunkte, höchstens %1").arg(kMaxPicturePixels)), c.refused)
            << d.why.toStdString();
        EXPECT_TRUE(d.why.contains(QFileInfo(path).fileName())) << d.why.toStdString();
    }
    // The limit of a request, at its edge, with a picture that decodes.
    const QString path = picture_file(dir, QStringLiteral("real.png"), QSize(100, 100));
    PictureRequest r;
    r.max_pixels = 10000;
    EXPECT_EQ(decode_picture_file(path, r).image.size(), QSize(100, 100));
    r.max_pixels = 9999;
    EXPECT_TRUE(decode_picture_file(path, r).image.isNull());
    // The old entry point keeps the limit too.
    QString why;
    EXPECT_TRUE(read_picture_file(dir.filePath(QStringLiteral("P_9999_10000.BMP")), &why).isNull());
    EXPECT_TRUE(why.contains(QStringLiteral("zu groß"))) << why.toStdString();
}

// Decoded no larger than shown, each axis on its own (the picture is stretched), and no more
// bytes than allowed: at the limit as it is, one byte less makes it smaller.
TEST(HostilePictureBudget, DecodedNoLargerThanShownNorPastItsBytes)
{
    const struct {
        QSize own, shown;
        qint64 max_bytes;
        QSize expected;
    } cases[] = {
        {{5600, 5600}, {65, 54}, 0, {65, 54}},
        {{30, 30}, {65, 54}, 0, {30, 30}},
        {{100, 20}, {65, 54}, 0, {65, 20}},
        {{100, 100}, {}, 0, {100, 100}},
        {{100, 100}, {100, 100}, 40000, {100, 100}},
        {{100, 100}, {100, 100}, 39999, {99, 99}},
        {{100, 100}, {}, 10000, {50, 50}},
        {{1000, 1}, {}, 400, {100, 1}},
        {{100, 100}, {}, 4, {1, 1}},
        {{100, 100}, {}, 3, {}},
    };
    for (const auto& c : cases) {
        PictureRequest r;
        r.shown = c.shown;
        r.max_bytes = c.max_bytes;
        const QSize got = decoded_size(c.own, r);
        EXPECT_EQ(got, c.expected) << c.own.width() << "x" << c.own.height() << " max " << c.max_bytes;
        if (c.max_bytes > 0 && got.isValid())
            EXPECT_LE(qint64(got.width()) * got.height() * 4, c.max_bytes);
    }
    // A real decode takes the scaled size.
    QTemporaryDir dir;
    const QString path = picture_file(dir, QStringLiteral("B_0_1.BMP"), QSize(1200, 900));
    PictureRequest r;
    r.shown = QSize(65, 54);
    const DecodedPicture d = decode_picture_file(path, r);
    EXPECT_EQ(d.image.size(), QSize(65, 54));
    EXPECT_EQ(d.own_size, QSize(1200, 900));
    EXPECT_EQ(d.image.pixelColor(30, 30), QColor(Qt::darkGreen));

    // A picture of 16 bits a channel is held at 4 bytes a pixel, as the budget counts it.
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(QColor(Qt::darkGreen));
    const QString deep_path = dir.filePath(QStringLiteral("B_0_2.PNG"));
    ASSERT_TRUE(deep.save(deep_path, "PNG"));
    const DecodedPicture dd = decode_picture_file(deep_path, PictureRequest{});
    ASSERT_FALSE(dd.image.isNull()) << dd.why.toStdString();
    EXPECT_EQ(dd.image.size(), QSize(40, 30));
    EXPECT_LE(dd.image.depth(), 32);
    EXPECT_LE(dd.image.sizeInBytes(), qint64(40) * 30 * kPictureBytesPerPixel);
    EXPECT_EQ(dd.image.pixelColor(20, 15), QColor(Qt::darkGreen));
}

// A page's pictures share its budget: at the budget each is decoded as shown, one byte under it
// all of them smaller, and what the window holds never passes it.
TEST(HostilePictureBudget, APageSharesItsBudgetAmongItsPictures)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths << picture_file(dir, QStringLiteral("B_0_%1.BMP").arg(i + 1), QSize(100, 100));
    constexpr qint64 kAll = 4 * 100 * 100 * 4;
    for (const qint64 budget : {kAll, kAll - 1}) {
        SCOPED_TRACE(budget);
        QObject owner;
        std::map<int, QImage> shown;
        PagePictures pictures(&owner, [&](int key, const DecodedPicture& d) {
            shown[key] = d.image;
            EXPECT_EQ(d.own_size, QSize(100, 100));
        }, budget);
        for (int i = 0; i < 4; ++i)
            pictures.want(i, paths[i], QSize(100, 100));
        int finished = 0;
        pictures.finish([&](const QStringList& left_out) {
            ++finished;
            EXPECT_TRUE(left_out.isEmpty()) << left_out.join(QLatin1Char('\n')).toStdString();
        });
        ASSERT_TRUE(test::wait_until([&] { return finished == 1; }));
        ASSERT_EQ(shown.size(), 4u);
        qint64 held = 0;
        for (const auto& [key, p] : shown) {
            EXPECT_EQ(p.size(), budget == kAll ? QSize(100, 100) : QSize(99, 99)) << key;
            held += p.sizeInBytes();
        }
        EXPECT_EQ(pictures.budget().held(), held);
        EXPECT_LE(held, budget);
    }
}

// One picture more on a full page (a paste, a state) gets what is left of the budget: none left,
// it is left out and the key keeps what it showed; a key's new picture may use its old room.
TEST(HostilePictureBudget, APictureOnAFullPageGetsOnlyWhatIsLeft)
{
    QTemporaryDir dir;
    const QString a = picture_file(dir, QStringLiteral("a.png"), QSize(100, 100));
    const QString b = picture_file(dir, QStringLiteral("b.png"), QSize(100, 100));
    QObject owner;
    std::map<int, QImage> shown;
    PagePictures pictures(&owner, [&](int key, const DecodedPicture& d) { shown[key] = d.image; }, 40000);
    const auto decoded = [&pictures] { return test::wait_until([&pictures] { return pictures.pending() == 0; }); };
    pictures.load(0, a, QSize(100, 100));
    ASSERT_TRUE(decoded());
    ASSERT_EQ(shown[0].size(), QSize(100, 100));
    EXPECT_EQ(pictures.budget().held(), 40000);
    pictures.load(2, b, QSize(100, 100));
    ASSERT_TRUE(decoded());
    EXPECT_EQ(shown.count(2), 0u);
    EXPECT_EQ(pictures.budget().held(), 40000);
    pictures.load(0, b, QSize(100, 100)); // in place of its own: the same room
    ASSERT_TRUE(decoded());
    EXPECT_EQ(shown[0].size(), QSize(100, 100));
    pictures.drop(0);
    EXPECT_EQ(pictures.budget().held(), 0);
    pictures.load(2, b, QSize(100, 100));
    ASSERT_TRUE(decoded());
    EXPECT_EQ(shown[2].size(), QSize(100, 100));
}

// Every picture is decoded while the window goes on: the page is done when the last arrives; a
// window gone before that gets nothing.
TEST(HostilePictureBudget, LargePicturesArriveLaterAndNeverAfterTheWindow)
{
    QTemporaryDir dir;
    const QString large = picture_file(dir, QStringLiteral("gross.png"), QSize(1100, 1000));
    const QString link = dir.filePath(QStringLiteral("verweis.png"));
    ASSERT_TRUE(QFile::link(large, link));
    // Large by its header, and no picture behind it: its decode fails later.
    const QString broken = dir.filePath(QStringLiteral("kaputt.png"));
    ASSERT_TRUE(test::write_file_bytes(broken, test::png_claiming(1100, 1000)));
    {
        QObject owner;
        std::map<int, QImage> shown;
        PagePictures pictures(&owner, [&](int key, const DecodedPicture& d) { shown[key] = d.image; });
        pictures.want(0, large, QSize(65, 54));
        pictures.want(1, link, QSize(65, 54));
        pictures.want(2, broken, QSize(65, 54));
        QStringList left;
        int finished = 0;
        pictures.finish([&](const QStringList& l) {
            ++finished;
            left = l;
        });
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(pictures.pending(), 3);
        ASSERT_TRUE(test::wait_until([&] { return finished == 1; }));
        EXPECT_EQ(shown[0].size(), QSize(65, 54));
        EXPECT_EQ(shown.count(1), 0u);
        EXPECT_EQ(shown.count(2), 0u);
        ASSERT_EQ(left.size(), 2);
        EXPECT_TRUE(left.join(QLatin1Char('|')).contains(QStringLiteral("verweis.png"))) << left.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(left.join(QLatin1Char('|')).contains(QStringLiteral("kaputt.png"))) << left.join(QLatin1Char('|')).toStdString();
        // A decode that failed gives back what was kept for it.
        EXPECT_EQ(pictures.budget().held(), shown[0].sizeInBytes());
    }
    // The window's pictures go while the decode is under way (the owner stays): nothing arrives.
    int called = 0;
    QObject owner;
    auto pictures = std::make_unique<PagePictures>(&owner, [&](int, const DecodedPicture&) { ++called; });
    pictures->want(0, large, QSize(65, 54));
    pictures->finish([&](const QStringList&) { ++called; });
    EXPECT_EQ(pictures->pending(), 1);
    pictures.reset();
    wait_for_picture_decodes();
    bool ran = false;
    QMetaObject::invokeMethod(&owner, [&] { ran = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::wait_until([&] { return ran; }));
    EXPECT_EQ(called, 0);
}

// The status line names three pictures left out with why and counts the rest: exactly three are
// all named, a fourth is counted.
TEST(HostilePictureBudget, TheLeftOutLineNamesThreeAndCountsTheRest)
{
    const QStringList four = {QStringLiteral("a.bmp: zu groß"), QStringLiteral("b.bmp: zu aufwendig"),
                              QStringLiteral("c.bmp: nicht lesbar"), QStringLiteral("d.bmp: zu groß")};
    const struct {
        int count;
        const char* counted; // null: none counted
    } cases[] = {{1, nullptr}, {3, nullptr}, {4, "; und 1 weitere"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const QString line = left_out_text(QStringLiteral("S"), four.mid(0, c.count));
        for (int i = 0; i < std::min(c.count, 3); ++i)
            EXPECT_TRUE(line.contains(four[i])) << line.toStdString();
        EXPECT_FALSE(line.contains(four[3]) && c.count > 3) << line.toStdString();
        EXPECT_EQ(line.contains(QStringLiteral("weitere")), c.counted != nullptr) << line.toStdString();
        if (c.counted)
            EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.counted))) << line.toStdString();
    }
}

// A decoder that takes a second of processor time to start (a loaded machine, a cold disk): its
// start is not counted against its first picture, which is decoded as any other.
TEST(HostileDecoderStart, ADecoderSlowToStartStillDecodesItsFirstPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = picture_decoder_program();
    const QString slow = dir.filePath(QStringLiteral("slow_decoder"));
    {
        QFile script(slow);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ni=0\nwhile [ $i -lt 1200000 ]; do i=$((i+1)); done\nexec '%1'\n")
                         .arg(real)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("Taste.png"));
    ASSERT_TRUE(picture.save(path));

    set_picture_decoder_program(slow);
    const DecodedPicture d = decode_picture_file(path, PictureRequest{});
    set_picture_decoder_program(real);
    ASSERT_FALSE(d.image.isNull()) << d.why.toStdString();
    EXPECT_EQ(d.image.pixelColor(5, 5), QColor(Qt::red));
}

// The decoders are kept for the whole session: a picture leaves none of its files open in them.
TEST(HostileDecoderStart, ADecoderKeepsNoFileOpenFromOnePictureToTheNext)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = picture_file(dir, QStringLiteral("Taste.png"), QSize(40, 30));
    const auto most_files_open = [] {
        qsizetype most = 0;
        for (const qint64 pid : picture_decoder_pids())
            most = std::max(most, QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
        return most;
    };
    ASSERT_FALSE(decode_picture_file(path, PictureRequest{}).image.isNull());
    const qsizetype before = most_files_open();
    ASSERT_GT(before, 0);
    constexpr int kPictures = 64;
    for (int i = 0; i < kPictures; ++i)
        ASSERT_FALSE(decode_picture_file(path, PictureRequest{}).image.isNull()) << i;
    EXPECT_LE(most_files_open(), before + 2);
}

// Pictures loaded at the same time (a paste, a group of buttons) share the room left: each keeps
// its share while it decodes, none is starved to nothing, and together they never pass the budget.
TEST(HostilePictureBudget, PicturesLoadedAtTheSameTimeShareTheRoomAndKeepWithinTheBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = picture_file(dir, QStringLiteral("a.png"), QSize(100, 100));
    const QString b = picture_file(dir, QStringLiteral("b.png"), QSize(100, 100));
    const QString c = picture_file(dir, QStringLiteral("c.png"), QSize(100, 100));
    QObject owner;
    std::map<int, QImage> shown;
    // Room for two pictures of 100 x 100 at their shown size, not three.
    PagePictures pictures(&owner, [&](int key, const DecodedPicture& d) { shown[key] = d.image; }, 80000);
    pictures.load(0, a, QSize(100, 100));
    pictures.load(1, b, QSize(100, 100));
    pictures.load(2, c, QSize(100, 100));
    ASSERT_TRUE(test::wait_until([&pictures] { return pictures.pending() == 0; }));
    EXPECT_LE(pictures.budget().held(), pictures.budget().limit());
    ASSERT_EQ(shown.count(0), 1u);
    ASSERT_EQ(shown.count(1), 1u);
    EXPECT_EQ(shown[0].size(), QSize(100, 100));
    EXPECT_EQ(shown[1].size(), QSize(100, 100));
    EXPECT_EQ(shown.count(2), 0u); // no room left for it
}

// The element painter on a fixture project with generated bitmaps and missing files, checked
// by sampled pixels.
#include "designer/core/element_painter.h"
#include "panel_fixture.h"

#include "common/utilities.h"

#include <QDir>
#include <QFile>

#include <QPainter>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

const QColor kRed(220, 0, 0), kGreen(0, 200, 0), kBlue(0, 0, 230), kYellow(240, 240, 0), kCyan(0, 220, 220),
    kMagenta(220, 0, 220), kGrey(90, 90, 90);

QColor at(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y);
}

QColor centre_of(DefaultPicture which)
{
    const QImage d = default_picture(which);
    return d.pixelColor(d.width() / 2, d.height() / 2);
}

// The pixel at (x, y) of a default picture stretched over `target`, as the painter draws it.
QColor stretched_at(DefaultPicture which, const QRect& target, int x, int y)
{
    QImage img(target.right() + 1, target.bottom() + 1, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw_stretched(p, target, default_picture(which));
    p.end();
    return img.pixelColor(x, y);
}

class ElementPainterTest : public ::testing::Test {
protected:
    test::PanelFixture f;
};

} // namespace

TEST_F(ElementPainterTest, BackgroundPageInSlotOrderWithPicturesAndDefaults)
{
    const qint32 page = f.page(QStringLiteral("PA"), QStringLiteral("Start"), 300, 200, kGreen);
    f.bitmap(QStringLiteral("p_1.bmp"), QSize(50, 40), kRed); // any case of the name
    const qint32 lit = f.button(page, 60, 20, 80, 60, 1, 1);
    f.bitmap(QStringLiteral("B_0_%1.BMP").arg(lit), QSize(10, 10), kYellow);
    f.bitmap(QStringLiteral("B_1_%1.BMP").arg(lit), QSize(10, 10), kBlue);
    f.button(page, 160, 20, 60, 60); // no pictures
    f.slider(page, QStringLiteral("H"), 20, 120, 200, 40, 25);
    const qint32 vertical = f.slider(page, QStringLiteral("V"), 250, 20, 30, 160, 25);
    f.bitmap(QStringLiteral("L_0_%1.BMP").arg(vertical), QSize(8, 40), kCyan);
    f.bitmap(QStringLiteral("L_1_%1.BMP").arg(vertical), QSize(8, 8), kMagenta);
    const qint32 gone = f.button(page, 20, 85, 30, 30);
    TASTE_Typ b = *f.st.Dateien.read_button(gone);
    b.Deleted = 1;
    ASSERT_TRUE(f.st.Dateien.write_button(b));

    ElementPainter painter(f.st.Dateien, f.folder);
    const QImage img = painter.background_picture(*f.st.Dateien.read_page(page));
    ASSERT_EQ(img.size(), QSize(300, 200));
    EXPECT_EQ(at(img, 5, 5), kRed);       // the small page picture at the top left
    EXPECT_EQ(at(img, 150, 100), kGreen); // the back colour beside it
    EXPECT_EQ(at(img, 35, 100), kGreen);  // the deleted button is not drawn
    EXPECT_EQ(at(img, 100, 50), kBlue);   // State 1: the B_1_ picture
    EXPECT_EQ(at(img, 190, 50), centre_of(DefaultPicture::Button));
    // The knob at the start of the track although Value is 25; the track's far end shows the track.
    const QRect knob = scaled_pixels(pixels_to_twips(20), pixels_to_twips(120), pixels_to_twips(200) / 6.1, pixels_to_twips(40), 1);
    EXPECT_EQ(at(img, 36, 140), stretched_at(DefaultPicture::HorizontalKnob, knob, 36, 140));
    EXPECT_NE(at(img, 36, 140), centre_of(DefaultPicture::HorizontalTrack));
    EXPECT_EQ(at(img, 200, 140), centre_of(DefaultPicture::HorizontalTrack));
    // Vertical: the knob at the top, 1/6.1 of the height.
    EXPECT_EQ(at(img, 265, 30), kMagenta);
    EXPECT_EQ(at(img, 265, 50), kCyan);
    EXPECT_EQ(at(img, 265, 170), kCyan);
}

TEST_F(ElementPainterTest, PopupPassesPutButtonsOfZOrderZeroInFront)
{
    const qint32 popup = f.page(QStringLiteral("PP"), QStringLiteral("Popup"), 200, 150, kGreen);
    f.bitmap(QStringLiteral("P_%1.BMP").arg(popup), QSize(40, 30), kRed);
    const qint32 front = f.button(popup, 60, 10, 40, 20, 0);   // slot 0, in front
    const qint32 behind = f.button(popup, 130, 10, 40, 20, 1); // slot 1, behind
    f.slider(popup, QStringLiteral("H"), 0, 0, 200, 40);       // slot 2
    const qint32 later = f.button(popup, 160, 10, 30, 20, 1);  // slot 3, behind but after the slider
    f.bitmap(QStringLiteral("B_0_%1.BMP").arg(front), QSize(4, 4), kBlue);
    f.bitmap(QStringLiteral("B_0_%1.BMP").arg(behind), QSize(4, 4), kGrey);
    f.bitmap(QStringLiteral("B_0_%1.BMP").arg(later), QSize(4, 4), kYellow);
    const SEITE_Typ page = *f.st.Dateien.read_page(popup);
    const QColor track = centre_of(DefaultPicture::HorizontalTrack);

    ElementPainter painter(f.st.Dateien, f.folder);
    const QImage full = painter.popup_picture(page, 1.0, QSize(250, 150));
    ASSERT_EQ(full.size(), QSize(250, 150));
    EXPECT_EQ(at(full, 80, 20), kBlue);    // ZOrder 0 over the slider of a later slot
    EXPECT_EQ(at(full, 150, 20), track);   // ZOrder 1 of an earlier slot under it
    EXPECT_EQ(at(full, 175, 20), kYellow); // ZOrder 1 of a later slot over it
    EXPECT_EQ(at(full, 220, 100), kGreen); // the canvas beyond the popup in its back colour
    EXPECT_EQ(at(full, 20, 60), kGreen);   // below the picture

    // In slot order (the background preview) the slider covers the earlier button.
    const QImage in_slot_order = painter.background_picture(page);
    EXPECT_EQ(at(in_slot_order, 80, 20), track);

    // Half scale: every coordinate and the picture halved.
    const QImage half = painter.popup_picture(page, 0.5, QSize(100, 75));
    EXPECT_EQ(at(half, 40, 10), kBlue);
    EXPECT_EQ(at(half, 2, 27), kGreen); // below the slider and the halved picture
    EXPECT_EQ(at(half, 90, 60), kGreen);
}

TEST_F(ElementPainterTest, DefaultsAreOneSourceAndOddRecordsAreSkipped)
{
    // The same picture every time (the page editor and the simulation show these too).
    EXPECT_EQ(default_picture(DefaultPicture::Button), default_picture(DefaultPicture::Button));
    EXPECT_NE(centre_of(DefaultPicture::HorizontalKnob), centre_of(DefaultPicture::HorizontalTrack));
    EXPECT_NE(centre_of(DefaultPicture::Button), centre_of(DefaultPicture::HorizontalTrack));

    const qint32 page = f.page(QStringLiteral("PA"), QStringLiteral("Seite"), 100, 100, kGreen);
    const qint32 odd = f.slider(page, QStringLiteral("V"), 10, 10, 30, 80);
    REGLER_Typ r = *f.st.Dateien.read_slider(odd);
    r.Orientation = QStringLiteral("X");
    ASSERT_TRUE(f.st.Dateien.write_slider(r));
    // A slot pointing past the button file is skipped too.
    SEITE_Typ p = *f.st.Dateien.read_page(page);
    p.Slots[5] = {QStringLiteral("BU"), 99};
    ASSERT_TRUE(f.st.Dateien.write_page(p));
    ElementPainter painter(f.st.Dateien, f.folder);
    const QImage img = painter.background_picture(*f.st.Dateien.read_page(page));
    EXPECT_EQ(at(img, 25, 50), kGreen);
    EXPECT_EQ(stored_colour(float(0x00FF8080)), QColor(0x80, 0x80, 0xFF));
}

// Print-outs and the popup-position previews draw many elements: one listing of the project folder
// per painter, again after reread_folder, which then finds what was written since in any case.
TEST(ScaleElementPainter, ListsTheFolderOncePerOperation)
{
    test::PanelFixture f;
    const qint32 page = f.page(QStringLiteral("PA"), QStringLiteral("Start"), 300, 200, kGreen);
    qint32 first = 0;
    for (int i = 0; i < 40; ++i) {
        const qint32 id = f.button(page, (i % 10) * 30, (i / 10) * 30, 20, 20);
        if (i == 0)
            first = id;
    }
    f.slider(page, QStringLiteral("H"), 20, 150, 200, 40, 0);
    f.bitmap(QStringLiteral("b_0_%1.bmp").arg(first), QSize(10, 10), kYellow);
    ElementPainter painter(f.st.Dateien, f.folder);

    ScopedFolderListingCount listings;
    QImage img = painter.background_picture(*f.st.Dateien.read_page(page));
    EXPECT_EQ(at(img, 5, 5), kYellow);
    EXPECT_EQ(listings.count(), 1);
    (void)painter.popup_picture(*f.st.Dateien.read_page(page), 0.5, QSize(150, 100));
    EXPECT_EQ(listings.count(), 1);

    QFile::remove(QDir(f.folder).filePath(QStringLiteral("b_0_%1.bmp").arg(first)));
    f.bitmap(QStringLiteral("b_0_%1.BMP").arg(first), QSize(10, 10), kBlue);
    painter.reread_folder();
    img = painter.background_picture(*f.st.Dateien.read_page(page));
    EXPECT_EQ(at(img, 5, 5), kBlue);
    EXPECT_EQ(listings.count(), 2);
}

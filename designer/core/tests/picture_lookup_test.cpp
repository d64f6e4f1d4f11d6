// Element pictures in a project folder of many files: each operation lists the folder at most
// once, finds the pictures in any case, and sees what the program wrote before it.
#include "designer/core/tests/page_editor_fixture.h"

#include "common/utilities.h"
#include "designer/core/element_pictures.h"
#include "designer/core/ui/panel_simulation.h"

namespace kvl::test {
namespace {

class ScalePictureLookups : public PageEditorFixture {
protected:
    void SetUp() override
    {
        PageEditorFixture::SetUp();
        // Files that are no pictures of the page: every lookup that lists the folder reads them.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(write_file_bytes(QDir(dir).filePath(QStringLiteral("Anderes_%1.txt").arg(i)), "x"));
    }
    static QRgb colour_of(const QImage& img) { return img.isNull() ? 0 : img.pixel(0, 0); }
};

TEST_F(ScalePictureLookups, APageOpensFromOneListingWithItsPicturesInAnyCase)
{
    const qint32 p = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 lower = add_button(p, 10, 10);
    const qint32 upper = add_button(p, 100, 10);
    const qint32 none = add_button(p, 200, 10);
    for (int i = 0; i < 30; ++i)
        add_button(p, 10 + i * 15, 100, 10, 10); // without pictures
    const qint32 s = add_slider(p, false, 10, 300, 230, 48);
    picture(QStringLiteral("p_%1.bmp").arg(p), Qt::darkBlue, QSize(600, 400));
    picture(QStringLiteral("b_0_%1.bmp").arg(lower), Qt::red);
    picture(QStringLiteral("B_0_%1.BMP").arg(upper), Qt::green);
    picture(QStringLiteral("l_0_%1.Bmp").arg(s), Qt::gray);
    picture(QStringLiteral("L_1_%1.bmp").arg(s), Qt::black);

    ScopedFolderListingCount listings;
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    EXPECT_EQ(listings.count(), 1); // one listing for 35 elements and the page, not one per missing picture
    EXPECT_EQ(colour_of(w->background()), QColor(Qt::darkBlue).rgb());
    EXPECT_EQ(colour_of(w->shown_picture(element(w, ElementKind::Button, lower))), QColor(Qt::red).rgb());
    EXPECT_EQ(colour_of(w->shown_picture(element(w, ElementKind::Button, upper))), QColor(Qt::green).rgb());
    EXPECT_NE(colour_of(w->shown_picture(element(w, ElementKind::Button, none))), QColor(Qt::red).rgb());
    const int track = element(w, ElementKind::HorizontalSlider, s);
    EXPECT_EQ(colour_of(w->shown_picture(track)), QColor(Qt::gray).rgb());
    EXPECT_EQ(colour_of(w->shown_knob_picture(track)), QColor(Qt::black).rgb());
}

// A picture written after the page was opened, in another case than the names asked for, is
// shown by the next operation on the window.
TEST_F(ScalePictureLookups, APictureWrittenAfterTheOpenIsShownByTheNextOperation)
{
    const qint32 p = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 b = add_button(p, 10, 10);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    const int i = element(w, ElementKind::Button, b);
    const QRgb template_colour = colour_of(w->shown_picture(i));
    picture(QStringLiteral("b_1_%1.bmp").arg(b), Qt::cyan);
    editor->Editor_Taste_Status_setzen(b, 1);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(i)), QColor(Qt::cyan).rgb());
    ASSERT_TRUE(QFile::remove(QDir(dir).filePath(QStringLiteral("b_1_%1.bmp").arg(b))));
    picture(QStringLiteral("B_0_%1.bmp").arg(b), Qt::magenta);
    editor->Editor_Taste_Status_setzen(b, 0);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(i)), QColor(Qt::magenta).rgb());
    EXPECT_NE(template_colour, QColor(Qt::magenta).rgb());
}

// A paste writes over stale pictures of the new IDs that lie there in another case: the files
// found are the ones written (no second file of the name), the window shows what was written,
// and the whole paste lists the folder once.
TEST_F(ScalePictureLookups, APasteWritesOverStalePicturesInAnyCaseFromOneListing)
{
    const qint32 p = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 a = add_button(p, 10, 10);
    const qint32 b = add_button(p, 100, 10);
    picture(QStringLiteral("b_0_%1.bmp").arg(a), Qt::yellow);
    picture(QStringLiteral("B_0_%1.BMP").arg(b), Qt::blue);
    // The IDs the paste makes (3, 4) have stale pictures from an element deleted outside the program.
    picture(QStringLiteral("b_0_3.bmp"), Qt::magenta);
    picture(QStringLiteral("B_1_4.bmp"), Qt::magenta);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    Kopie_Eintrag first, second;
    first.Kind = second.Kind = QStringLiteral("BU");
    first.ID = a;
    second.ID = b;
    st.Kopie_Puffer = {first, second};

    ScopedFolderListingCount listings;
    key(w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(listings.count(), 1);
    // Pasted last first: button 3 is the copy of b, button 4 the copy of a.
    EXPECT_EQ(file_bytes(QStringLiteral("b_0_3.bmp")), file_bytes(QStringLiteral("B_0_%1.BMP").arg(b)));
    EXPECT_FALSE(has_file(QStringLiteral("B_0_3.BMP")));
    EXPECT_EQ(file_bytes(QStringLiteral("B_0_4.BMP")), file_bytes(QStringLiteral("b_0_%1.bmp").arg(a)));
    EXPECT_FALSE(has_file(QStringLiteral("B_1_4.bmp"))); // its source has none: the stale one goes
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(element(w, ElementKind::Button, 3))), QColor(Qt::blue).rgb());
    EXPECT_EQ(colour_of(w->shown_picture(element(w, ElementKind::Button, 4))), QColor(Qt::yellow).rgb());
}

// The simulation: opening its start page lists the folder once, and so does each button press
// that shows pictures of a whole interlock group.
TEST_F(ScalePictureLookups, SimulationPagesAndPressesListOnceEach)
{
    const qint32 p = add_page(QStringLiteral("PA"), 600, 400);
    QList<qint32> group;
    for (int i = 0; i < 6; ++i)
        group << add_button(p, 10 + i * 80, 10);
    for (int i = 0; i < 20; ++i)
        add_button(p, 10 + i * 20, 200, 10, 10);
    QString list;
    for (qint32 id : group)
        list += QString::number(id) + QLatin1Char(';');
    for (qint32 id : group) {
        TASTE_Typ t = *st.Dateien.read_button(id);
        t.Mode = 2;
        t.Interlock = list;
        t.State = id == group[1] ? 1 : 0;
        ASSERT_TRUE(st.Dateien.write_button(t));
        picture(QStringLiteral("b_0_%1.bmp").arg(id), Qt::red);
        picture(QStringLiteral("b_1_%1.bmp").arg(id), Qt::green);
    }
    st.PROJEKT_Daten.StartPage = p;
    st.PROJEKT_Daten.ResetAll = QString();
    PanelSimulation sim(st, *window, editor.get());
    ScopedFolderListingCount opening;
    ASSERT_TRUE(sim.start());
    RVPForm2* w = sim.Aktive_Standardseite();
    ASSERT_TRUE(w);
    EXPECT_LE(opening.count(), 1);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(w->page().find(ElementKind::Button, group[1]))), QColor(Qt::green).rgb());

    ScopedFolderListingCount pressing;
    sim.Simulation_Taste_Status_setzen(group[0], 1);
    EXPECT_EQ(pressing.count(), 1);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(w->page().find(ElementKind::Button, group[0]))), QColor(Qt::green).rgb());
    EXPECT_EQ(colour_of(w->shown_picture(w->page().find(ElementKind::Button, group[1]))), QColor(Qt::red).rgb());
    sim.end();
}

} // namespace
} // namespace kvl::test

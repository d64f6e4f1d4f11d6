// The print management: page list and sizes, popups painted in tick order, the description,
// the layout rule and the print-out into a PDF file.
#include "common/tests/print_test_pdf.h"
#include "designer/core/pandrel_state.h"
#include "designer/export/print_layout.h"
#include "designer/export/ui/print_management.h"
#include "export_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QCheckBox>

namespace kvl::test {
namespace {

TEST(PrintLayout, PictureSizeOnPaper)
{
    constexpr double k = kTwipsPerMm;
    const QSizeF a4(210, 297), a4_across(297, 210);
    const QPointF ten(10, 10);
    const struct {
        double w, h;
        QSizeF printable;
        QPointF margins;
        qint16 orientation;
        double mm_w;
    } cases[] = {
        {9000, 6000, {168.75, 250}, {}, 1, 158.75}, // fits: design size
        {9000, 6000, {168.0, 250}, {}, 1, 158.0},   // 10 mm less than the printable width
        {15000, 6000, {200, 287}, {}, 1, 190},      // wider page: fitted
        {9000, 6000, {300, 168.75}, {}, 2, 158.75}, // landscape looks at the height
        // A4 with margins of 10 mm: the room is the printable size less 10 mm, whatever the margins.
        {11100, 7500, a4, ten, 1, 11100 / k},  // 740 x 500 pixels
        {12000, 9000, a4, ten, 1, 200},        // 800 x 600 pixels
        {11338, 7500, a4, ten, 1, 11338 / k},  // Fix(200 * 56.69...) = 11338: design size
        {11339, 7500, a4, ten, 1, 200},        // one twip wider: fitted
        {12000, 9000, a4, {15, 10}, 1, 195},   // a wider margin: only what stays on the paper
        {11100, 15137, a4, ten, 1, 11100 / k}, // the last height that ends on the paper (267 mm)
        {11100, 15138, a4, ten, 1, 267 * 11100 / 15138.0}, // one twip higher: fitted to the paper
        {11100, 18000, a4, ten, 1, 267 * 11100 / 18000.0},
        {12000, 9000, a4_across, ten, 2, 12000 / k},
        {12000, 10500, a4_across, ten, 2, 180 * 12000 / 10500.0}, // 800 x 700: the paper's height
        {16000, 11338, a4_across, ten, 2, 180 * 16000 / 11338.0}, // design size, past the paper
        {16000, 11339, a4_across, ten, 2, 200},                   // fitted to 200 mm wide
        {16270, 6000, a4_across, ten, 2, 16270 / k},              // the widest on the paper (287 mm)
        {16271, 6000, a4_across, ten, 2, 287},
        {12000, 10204, a4_across, ten, 2, 12000 / k}, // the highest on the paper (180 mm)
        {12000, 10205, a4_across, ten, 2, 180 * 12000 / 10205.0},
        {12000, 9000, {5, 297}, {}, 1, 0}, // no room at all: nothing
        {12000, 9000, a4, {210, 10}, 1, 0},
        {12000, 9000, a4, {215, 10}, 1, 0}, // a margin past the paper: nothing, not a mirrored picture
        {12000, 9000, a4, {10, 280}, 1, 0},
    };
    for (const auto& c : cases) {
        const QSizeF mm = printed_picture_mm(c.w, c.h, c.printable, c.margins, c.orientation);
        EXPECT_NEAR(mm.width(), c.mm_w, 1e-6) << c.w << " x " << c.h << " on " << c.printable.width();
        EXPECT_NEAR(mm.height(), mm.width() * c.h / c.w, 1e-6);
    }
    EXPECT_EQ(page_ratio(7000, 5000, 0, 0), 0.0); // no page: no scale, no division
    EXPECT_DOUBLE_EQ(page_ratio(7000, 5000, 14000, 5000), 0.5);
}

TEST(PrintLayout, PopupOrder)
{
    PopupOrder o;
    o.update({2});    // B (id 2) first
    o.update({1, 2}); // then A (id 1)
    EXPECT_EQ(o.painting(), (QList<qint32>{2, 1}));
    o.update({1}); // B off
    EXPECT_EQ(o.order(), (QList<qint32>{0, 1}));
    EXPECT_EQ(o.painting(), (QList<qint32>{1}));
}

class PrintManagementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk.project.Name = QStringLiteral("Demo");
        disk.project.ServerIP = QStringLiteral("192.168.1.10");
        disk.project.ServerPort = 8010;
        disk.project.DevNr = 128;
        disk.write_project();
        small = disk.page(QStringLiteral("PA"), 800, 600, QStringLiteral("Klein"));
        big = disk.page(QStringLiteral("PA"), 1024, 768, QStringLiteral("Gross"));
        b = disk.page(QStringLiteral("PP"), 200, 100, QStringLiteral("B"), 1500, 1500);
        a = disk.page(QStringLiteral("PP"), 200, 100, QStringLiteral("A"), 1500, 1500);
        set_colour(a, 0x0000FF); // red (&H00BBGGRR)
        set_colour(b, 0xFF0000); // blue
        disk.button(small, 300, 300, 975, 810);
        write_bmp(disk.file(QStringLiteral("P_1.BMP")), 800, 600, Qt::green);
        st.Pfad_Projekt = disk.folder;
        st.INI_Datei = ini.filePath(QStringLiteral("KVL_Studio.INI"));
        st.PROJEKT_Name = QStringLiteral("Demo");
        st.PROJEKT_Daten = disk.project;
        ASSERT_TRUE(st.Dateien.open(disk.folder));
    }
    void set_colour(qint32 id, quint32 bgr)
    {
        auto p = *disk.files.read_page(id);
        p.BackColor = float(bgr);
        ASSERT_TRUE(disk.files.write_page(p));
    }
    QColor pixel_at_twips(const Design_Print_Management& w, double x, double y)
    {
        return w.preview().pixelColor(int(x * w.PageRatio() / 15), int(y * w.PageRatio() / 15));
    }

    PanelProjectOnDisk disk;
    QTemporaryDir ini;
    PandrelState st;
    qint32 small = 0, big = 0, a = 0, b = 0;
};

TEST_F(PrintManagementTest, FirstEntryShowsTheLargestPage)
{
    Design_Print_Management w(st);
    ASSERT_EQ(w.Backgrd_Page()->count(), 3);
    EXPECT_EQ(w.Backgrd_Page()->itemText(0), QStringLiteral("-ohne-"));
    EXPECT_EQ(w.max_Horz_Text()->text(), QStringLiteral("1024"));
    EXPECT_EQ(w.max_Vert_Text()->text(), QStringLiteral("768"));
    EXPECT_EQ(pixel_at_twips(w, 100, 100), QColor(Qt::white));
    EXPECT_EQ(w.Popup_List()->item(0)->text(), QStringLiteral("A")); // sorted
}

TEST_F(PrintManagementTest, PopupsTickedBThenAPaintAOnTopWhileTheTextListsAB)
{
    Design_Print_Management w(st);
    w.Backgrd_Page()->setCurrentIndex(1); // "Klein"
    EXPECT_EQ(w.max_Horz_Text()->text(), QStringLiteral("800"));
    EXPECT_EQ(pixel_at_twips(w, 6000, 6000), QColor(Qt::green)); // the page's picture
    w.tick_popup(QStringLiteral("B"), true);
    EXPECT_EQ(pixel_at_twips(w, 2500, 2500), QColor(Qt::blue));
    w.tick_popup(QStringLiteral("A"), true);
    EXPECT_EQ(w.Popup_Reihenfolge().painting(), (QList<qint32>{b, a}));
    EXPECT_EQ(pixel_at_twips(w, 2500, 2500), QColor(Qt::red));
    const QString text = w.TextBox_DN()->toPlainText();
    const qsizetype pos_a = text.indexOf(QStringLiteral("\nA  (200 x 100 Pixel)  [X=100/Y=100]"));
    const qsizetype pos_b = text.indexOf(QStringLiteral("\nB  (200 x 100 Pixel)  [X=100/Y=100]"));
    EXPECT_GT(pos_a, 0) << text.toStdString();
    EXPECT_GT(pos_b, pos_a);
    EXPECT_TRUE(text.contains(QStringLiteral("Standardseite = Klein (800 x 600 Pixel)  [X=0/Y=0]")));
    // Typing unticks the automatic text; a page choice then leaves it.
    w.TextBox_DN()->setPlainText(QStringLiteral("eigener Text"));
    EXPECT_FALSE(w.AutoText_check()->isChecked());
    w.Backgrd_Page()->setCurrentIndex(2);
    EXPECT_EQ(w.TextBox_DN()->toPlainText(), QStringLiteral("eigener Text"));
}

TEST_F(PrintManagementTest, PrintsHeaderPictureAndDescriptionToPdf)
{
    Design_Print_Management w(st);
    w.Backgrd_Page()->setCurrentIndex(1);
    w.Print_HeaderText()->setText(QStringLiteral("Kopfzeile Test"));
    Druck_Einstellungen einst;
    einst.Drucker = 0;
    einst.Ausrichtung = 1;
    einst.Pdf_Datei = ini.filePath(QStringLiteral("druck.pdf"));
    ASSERT_TRUE(w.Design_drucken(einst));
    const QString text = pdf_text(einst.Pdf_Datei);
    EXPECT_TRUE(text.contains(QStringLiteral("Kopfzeile Test"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Projekt-Name : Demo")));
    EXPECT_TRUE(text.contains(QStringLiteral("Server-IP:Port = 192.168.1.10:8010")));
    EXPECT_TRUE(text.contains(QStringLiteral("System = 128")));
    EXPECT_EQ(pdf_image_count(einst.Pdf_Datei), 1);
    // 800 px = 12000 twips = 211.7 mm do not fit on A4: fitted to the printable width less 10 mm.
    const QString list = run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), einst.Pdf_Datei});
    // 800 pixels over 200 mm: 101.6 pixels per inch.
    const QStringList row = list.split(QLatin1Char('\n')).value(2).simplified().split(QLatin1Char(' '));
    ASSERT_GE(row.size(), 14) << list.toStdString();
    EXPECT_EQ(row[3], QStringLiteral("800"));
    EXPECT_EQ(row[12], QStringLiteral("102")) << list.toStdString();
}

TEST_F(PrintManagementTest, ProjectWithoutStandardPagesShowsAnEmptyPreview)
{
    for (qint32 id : {small, big}) {
        auto p = *disk.files.read_page(id);
        p.Deleted = 1;
        ASSERT_TRUE(disk.files.write_page(p));
    }
    Design_Print_Management w(st);
    EXPECT_EQ(w.PageRatio(), 0.0);
    EXPECT_TRUE(w.preview().isNull());
    w.Lupe_plus();
    w.Lupe_max();
    w.tick_popup(QStringLiteral("A"), true);
    EXPECT_EQ(w.PageRatio(), 0.0);
}

} // namespace
} // namespace kvl::test

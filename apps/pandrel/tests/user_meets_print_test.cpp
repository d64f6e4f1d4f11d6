// What a user of the designer meets in the print-out: the picture's size on paper in both
// orientations, slider knobs on paper and in the preview beside the page editor's, and the page
// size fields of Druck-Management.
#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/ini_file.h"
#include "common/tests/print_test_pdf.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/export/ui/print_management.h"
#include "pandrel_fixture.h"

using namespace kvl;
using kvl::test::on_next_modal;
using kvl::test::wait_until;

namespace {

// Screenshots for a person: saved when KVL_SHOT_DIR names a folder.
void keep_shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The bounding box of the pixels of `image` that `match` takes; empty when there are none.
QRect box_of(const QImage& image, const std::function<bool(QRgb)>& match)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Near a pure colour (the pictures are drawn smoothly, so edges blend).
std::function<bool(QRgb)> near(QRgb colour)
{
    return [colour](QRgb p) {
        return std::abs(qRed(p) - qRed(colour)) < 60 && std::abs(qGreen(p) - qGreen(colour)) < 60 &&
               std::abs(qBlue(p) - qBlue(colour)) < 60;
    };
}

// The first page of a PDF at 10 pixels per millimetre.
QImage render_pdf(const QString& pdf)
{
    return test::pdf_page_image(pdf, QStringLiteral("254"));
}

class UserMeetsPrintOut : public kvl::test::PandrelAssembled {
protected:
    // A standard page of its own in the started demo, in a plain back colour; returns its ID.
    qint32 add_page(const QString& name, int width_px, int height_px, quint32 back_colour)
    {
        SEITE_Typ p = SEITE_Typ::created(0, QStringLiteral("PA"), name, 0, 0, float(height_px * kTwipsPerPixel),
                                         float(width_px * kTwipsPerPixel), float(back_colour));
        EXPECT_TRUE(program->state().Dateien.append_page(p));
        return p.ID;
    }
    // A slider on a page, with a track and a knob picture of one colour each.
    qint32 add_slider(qint32 page_id, const QString& orientation, QRect pixels, qint16 value, QColor track, QColor knob)
    {
        PandrelState& st = program->state();
        REGLER_Typ r = REGLER_Typ::created(0, qint16(page_id), orientation, orientation + QStringLiteral("-Regler"),
                                           float(pixels.top() * kTwipsPerPixel), float(pixels.left() * kTwipsPerPixel));
        r.Width = float(pixels.width() * kTwipsPerPixel);
        r.Height = float(pixels.height() * kTwipsPerPixel);
        r.Value = value;
        EXPECT_TRUE(st.Dateien.append_slider(r));
        for (const auto& [file, colour] : {std::pair{track_picture(r.ID), track}, std::pair{knob_picture(r.ID), knob}}) {
            QImage picture(20, 20, QImage::Format_RGB32);
            picture.fill(colour);
            EXPECT_TRUE(picture.save(QDir(st.Pfad_Projekt).filePath(file), "BMP"));
        }
        return r.ID;
    }
    // Druck-Management opened from the menu with `act` run on it.
    void with_print_management(const std::function<void(Design_Print_Management*)>& act)
    {
        bool shown = false;
        on_next_modal<Design_Print_Management>(
            [&](Design_Print_Management* d) {
                act(d);
                d->reject();
            },
            &shown);
        program->frame().run(DesignerCommand::DruckManagement);
        EXPECT_TRUE(shown);
    }
};

} // namespace

// A page printed into a PDF with margins of 10 mm on A4, measured on the rendered page. The
// picture keeps its design size (twips / 56.69 mm) while Fix((printable size - 10) * 56.69)
// holds its width (portrait) or height (landscape), else it is fitted to a width of that size
// less 10 mm (200 mm); one that would then reach past the paper from its place (10 mm, 30 mm)
// is printed as large as it stays on it (287 x 180 mm landscape, 200 x 267 mm portrait).
TEST_F(UserMeetsPrintOut, APrintedPageHasItsSizeInBothOrientations)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    const QRgb dark_blue = qRgb(0, 0, 0x80);
    const qint32 id = add_page(QStringLiteral("Druckmass"), 800, 600, 0x800000); // &H00BBGGRR
    constexpr double k = kTwipsPerMm;
    const struct {
        qint16 orientation;
        double width, height; // twips
        double width_mm;
    } cases[] = {
        {1, 11100, 7500, 11100 / k},              // 740 x 500 pixels: design size
        {1, 12000, 9000, 200},                    // 800 x 600 pixels: fitted to 200 mm
        {1, 11338, 7500, 11338 / k},              // the widest at design size
        {1, 11339, 7500, 200},                    // one twip wider: fitted
        {1, 11100, 15137, 11100 / k},             // the highest that ends on the paper
        {1, 11100, 15138, 267 * 11100 / 15138.0}, // one twip higher: as large as stays on it
        {1, 11100, 18000, 267 * 11100 / 18000.0}, // 740 x 1200 pixels
        {2, 12000, 9000, 12000 / k},              // 800 x 600 pixels: design size
        {2, 12000, 10500, 180 * 12000 / 10500.0}, // 800 x 700 pixels: as large as stays on the paper
        {2, 16000, 11338, 180 * 16000 / 11338.0}, // the highest at design size, then kept on the paper
        {2, 16000, 11339, 200},                   // one twip higher: fitted to 200 mm
        {2, 16270, 6000, 16270 / k},              // the widest that ends on the paper
        {2, 16271, 6000, 287},
        {2, 12000, 10204, 12000 / k},             // the highest that ends on the paper
        {2, 12000, 10205, 180 * 12000 / 10205.0},
    };
    QTemporaryDir out;
    with_print_management([&](Design_Print_Management* d) {
        d->Backgrd_Page()->setCurrentIndex(d->Backgrd_Page()->findText(QStringLiteral("Druckmass")));
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: %2 x %3").arg(c.orientation).arg(c.width).arg(c.height).toStdString());
            Result<SEITE_Typ> page = program->state().Dateien.read_page(id);
            ASSERT_TRUE(page);
            page->Width = float(c.width);
            page->Height = float(c.height);
            ASSERT_TRUE(program->state().Dateien.write_page(*page));
            const QString pdf = out.filePath(QStringLiteral("druck-%1-%2x%3.pdf").arg(c.orientation).arg(c.width).arg(c.height));
            ASSERT_TRUE(d->Design_drucken(test::pdf_print_settings(pdf, c.orientation)));
            const QImage image = render_pdf(pdf);
            ASSERT_FALSE(image.isNull());
            const QSize paper = c.orientation == 1 ? QSize(2100, 2970) : QSize(2970, 2100); // 10 pixels per mm
            ASSERT_NEAR(image.width(), paper.width(), 1);
            ASSERT_NEAR(image.height(), paper.height(), 1);
            const QRect picture = box_of(image, near(dark_blue));
            ASSERT_FALSE(picture.isEmpty());
            EXPECT_NEAR(picture.left() / 10.0, 10, 0.2);
            EXPECT_NEAR(picture.top() / 10.0, 30, 0.2);
            EXPECT_NEAR(picture.width() / 10.0, c.width_mm, 0.3);
            EXPECT_NEAR(picture.height() / 10.0, c.width_mm * c.height / c.width, 0.3);
        }
    });
}

namespace {

// Where the picture of a PDF's first page lies, in points from the page's top left corner
// (poppler's SVG output names each picture's place); empty when there is none.
QRectF pdf_picture_rect(const QString& pdf)
{
    const QString svg = pdf + QStringLiteral(".svg");
    test::run_tool(QStringLiteral("pdftocairo"), {QStringLiteral("-svg"), QStringLiteral("-f"), QStringLiteral("1"),
                                                  QStringLiteral("-l"), QStringLiteral("1"), pdf, svg});
    QFile f(svg);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression image(QStringLiteral("<image id=\"([^\"]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    const auto i = image.match(text);
    if (!i.hasMatch())
        return {};
    const QRegularExpression use(QStringLiteral("<use xlink:href=\"#%1\" transform=\"matrix\\(([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+)\\)\"")
                                     .arg(QRegularExpression::escape(i.captured(1))));
    const auto u = use.match(text);
    if (!u.hasMatch())
        return {};
    const double a = u.captured(1).toDouble(), d = u.captured(4).toDouble();
    return QRectF(u.captured(5).toDouble(), u.captured(6).toDouble(), i.captured(2).toDouble() * a,
                  i.captured(3).toDouble() * d);
}

} // namespace

// A picture fitted to the paper (landscape to the page's height, portrait to its width) ends on
// the PDF's page, whose A4 is 595 x 842 points (209.9 x 297.0 mm), not 0.1 mm past it.
TEST_F(UserMeetsPrintOut, APictureFittedToThePaperEndsOnThePdfPage)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    const struct {
        qint16 orientation;
        int width_px, height_px;
        qint16 top, left; // margins, mm
    } cases[] = {
        {2, 800, 800, 0, 0},  // fitted to 200 x 200 mm, then to what stays below 20 mm
        {1, 1600, 200, 0, 10}, // fitted to 200 mm wide from 10 mm
    };
    QTemporaryDir out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation == 1 ? "portrait" : "landscape");
        const qint32 id = add_page(QStringLiteral("Rand%1").arg(c.orientation), c.width_px, c.height_px, 0x800000);
        with_print_management([&](Design_Print_Management* d) {
            d->Backgrd_Page()->setCurrentIndex(d->Backgrd_Page()->findText(QStringLiteral("Rand%1").arg(c.orientation)));
            const QString pdf = out.filePath(QStringLiteral("rand-%1.pdf").arg(c.orientation));
            ASSERT_TRUE(d->Design_drucken(test::pdf_print_settings(pdf, c.orientation, c.top, c.left)));
            const QSizeF page = test::pdf_page_size(pdf);
            ASSERT_EQ(page, c.orientation == 1 ? QSizeF(595, 842) : QSizeF(842, 595));
            const QRectF picture = pdf_picture_rect(pdf);
            ASSERT_FALSE(picture.isEmpty());
            constexpr double kPoint = 0.01; // rounding of the PDF's numbers
            EXPECT_LE(picture.right(), page.width() + kPoint);
            EXPECT_LE(picture.bottom(), page.height() + kPoint);
            // As large as stays on the page: it reaches the page's edge.
            EXPECT_NEAR(c.orientation == 1 ? picture.right() : picture.bottom(),
                        c.orientation == 1 ? page.width() : page.height(), 0.5);
            Q_UNUSED(id);
        });
    }
}

// A vertical slider at value 0 and a horizontal one at value 25: the page editor shows their
// knobs by the value (bottom, right end); the preview of Druck-Management and the print-out draw
// every knob at the start of its track (top, left end), whatever the value.
TEST_F(UserMeetsPrintOut, SliderKnobsLieByValueInTheEditorAndAtTheStartOnPaper)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    const qint32 id = add_page(QStringLiteral("Regler"), 800, 600, 0xFFFFFF);
    add_slider(id, QStringLiteral("V"), QRect(100, 100, 40, 305), 0, Qt::green, Qt::red);
    add_slider(id, QStringLiteral("H"), QRect(300, 100, 305, 40), 25, Qt::cyan, Qt::blue);

    // The knobs in a picture of the page, against their sliders (track and knob together): as
    // long as the slider across, 1/6.1 of it along, at its start or by the value.
    const auto check_knobs = [&](const QImage& image, int slack, bool by_value) {
        const QRect v = box_of(image, near(qRgb(255, 0, 0)));
        const QRect h = box_of(image, near(qRgb(0, 0, 255)));
        ASSERT_FALSE(v.isEmpty());
        ASSERT_FALSE(h.isEmpty());
        const QRect v_slider = v | box_of(image, near(qRgb(0, 255, 0)));
        const QRect h_slider = h | box_of(image, near(qRgb(0, 255, 255)));
        EXPECT_NEAR(v.height(), v_slider.height() / 6.1, slack);
        EXPECT_NEAR(v.left(), v_slider.left(), slack);
        EXPECT_NEAR(v.right(), v_slider.right(), slack);
        EXPECT_NEAR(by_value ? v.bottom() : v.top(), by_value ? v_slider.bottom() : v_slider.top(), slack);
        EXPECT_NEAR(h.width(), h_slider.width() / 6.1, slack);
        EXPECT_NEAR(h.top(), h_slider.top(), slack);
        EXPECT_NEAR(h.bottom(), h_slider.bottom(), slack);
        EXPECT_NEAR(by_value ? h.right() : h.left(), by_value ? h_slider.right() : h_slider.left(), slack);
    };

    {
        SCOPED_TRACE("page editor");
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(id);
        ASSERT_TRUE(w);
        ASSERT_TRUE(wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        check_knobs(w->surface()->grab().toImage(), 2, true);
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("regler.pdf"));
    with_print_management([&](Design_Print_Management* d) {
        d->Backgrd_Page()->setCurrentIndex(d->Backgrd_Page()->findText(QStringLiteral("Regler")));
        d->Lupe_max();
        SCOPED_TRACE("preview");
        check_knobs(d->preview(), 2, false);
        keep_shot(d, QStringLiteral("print_management_sliders"));
        EXPECT_TRUE(d->Design_drucken(test::pdf_print_settings(pdf, 2)));
    });
    SCOPED_TRACE("print-out");
    const QImage paper = render_pdf(pdf);
    ASSERT_FALSE(paper.isNull());
    check_knobs(paper, 4, false); // edges blend over a pixel or two at 2.6 times the size
}

// Druck-Management at its default size with a page of 1024 x 768: both size fields show their
// numbers whole.
TEST_F(UserMeetsPrintOut, ThePrintManagementShowsTheWholePageSize)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    add_page(QStringLiteral("Gross"), 1024, 768, 0xFFFFFF);
    with_print_management([&](Design_Print_Management* d) {
        ASSERT_TRUE(wait_until([d] { return d->isVisible(); }));
        d->Backgrd_Page()->setCurrentIndex(d->Backgrd_Page()->findText(QStringLiteral("Gross")));
        keep_shot(d, QStringLiteral("print_management_default"));
        for (QLineEdit* f : {d->max_Horz_Text(), d->max_Vert_Text()}) {
            SCOPED_TRACE(f->text().toStdString());
            // The text's room: the contents less the line edit's own margin of 2 pixels each side.
            const int room = f->contentsRect().width() - f->textMargins().left() - f->textMargins().right() - 4;
            EXPECT_GE(room, QFontMetrics(f->font()).horizontalAdvance(f->text()));
        }
        EXPECT_EQ(d->max_Horz_Text()->text(), QStringLiteral("1024"));
        EXPECT_EQ(d->max_Vert_Text()->text(), QStringLiteral("768"));
        // Width, then height, side by side on one row in the window.
        const QRect h(d->max_Horz_Text()->mapTo(d, QPoint(0, 0)), d->max_Horz_Text()->size());
        const QRect v(d->max_Vert_Text()->mapTo(d, QPoint(0, 0)), d->max_Vert_Text()->size());
        EXPECT_LT(h.right(), v.left());
        EXPECT_EQ(h.center().y(), v.center().y());
        EXPECT_TRUE(d->rect().contains(v)) << v.x() << "," << v.y();
    });
}


// Druck-Management opened for the first time (no place stored) in the designer: 10125 x 9000
// twips, every control inside the window at no less than its own smallest size, and that size
// is what closing writes back. Narrowed as far as it goes, the header still shows its whole text.
TEST_F(UserMeetsPrintOut, ThePrintManagementOpensAtItsOwnSizeWithEveryControlInside)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    add_page(QStringLiteral("Gross"), 1024, 768, 0xFFFFFF);
    const QString ini = program->state().INI_Datei;
    ASSERT_TRUE(INI_lesen(ini, QStringLiteral("RVP_OPTIONS"), QStringLiteral("PrintMan_Width")).trimmed().isEmpty());
    const auto header_whole = [](Design_Print_Management* d) {
        QLineEdit* h = d->Print_HeaderText();
        const int room = h->contentsRect().width() - h->textMargins().left() - h->textMargins().right() - 4;
        return room >= QFontMetrics(h->font()).horizontalAdvance(h->text());
    };
    const auto every_control_inside = [](Design_Print_Management* d) {
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(d) || w->inherits("QSplitterHandle") || !w->parentWidget() ||
                w->parentWidget()->inherits("QAbstractScrollArea") || w->inherits("QScrollBar"))
                continue;
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
                !qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractScrollArea*>(w))
                continue;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->pixmap().isNull())
                continue; // the preview picture, which zooms and moves over its grey area
            const QRect at(w->mapTo(d, QPoint(0, 0)), w->size());
            const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                                 (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : QString());
            EXPECT_TRUE(d->rect().contains(at)) << name.toStdString() << " at " << at.x() << "," << at.y() << " "
                                                << at.width() << "x" << at.height();
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
        }
    };
    with_print_management([&](Design_Print_Management* d) {
        ASSERT_TRUE(wait_until([d] { return d->isVisible(); }));
        d->Backgrd_Page()->setCurrentIndex(d->Backgrd_Page()->findText(QStringLiteral("Gross")));
        keep_shot(d, QStringLiteral("print_management_first_open"));
        EXPECT_EQ(d->size(), QSize(twips_to_pixels(10125), twips_to_pixels(9000)));
        every_control_inside(d);
        EXPECT_TRUE(header_whole(d));
        d->close();
    });
    EXPECT_EQ(INI_lesen(ini, QStringLiteral("RVP_OPTIONS"), QStringLiteral("PrintMan_Width")), QStringLiteral("10125"));
    EXPECT_EQ(INI_lesen(ini, QStringLiteral("RVP_OPTIONS"), QStringLiteral("PrintMan_Height")), QStringLiteral("9000"));
    with_print_management([&](Design_Print_Management* d) {
        ASSERT_TRUE(wait_until([d] { return d->isVisible(); }));
        EXPECT_EQ(d->size(), QSize(twips_to_pixels(10125), twips_to_pixels(9000)));
        d->resize(1, d->height());
        ASSERT_TRUE(wait_until([d] { return d->width() == d->minimumWidth(); }));
        keep_shot(d, QStringLiteral("print_management_narrowest"));
        every_control_inside(d);
        EXPECT_TRUE(header_whole(d));
    });
}

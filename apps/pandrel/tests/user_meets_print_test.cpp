// What a user of the designer meets in the print-out: the picture's size on paper in both
// orientations, slider knobs on paper and in the preview beside the page editor's, and the page
// size fields of Druck-Management.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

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

// A page printed into a PDF with margins of 10 mm on A4 (printable 287 x 200 mm right of and
// below the origin in landscape, 200 x 287 in portrait), measured on the rendered page. In
// landscape a page keeps its design size (twips / 56.69 mm) while it fits the paper from its
// place at 20 mm: 180 mm high (680 px) and 287 mm wide (1084 px); past that it is fitted to
// 190 mm as before; portrait fits its width to 190 mm.
TEST_F(UserMeetsPrintOut, APrintedPageHasItsSizeInBothOrientations)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    const QRgb dark_blue = qRgb(0, 0, 0x80);
    const qint32 id = add_page(QStringLiteral("Druckmass"), 800, 600, 0x800000); // &H00BBGGRR
    const struct {
        qint16 orientation;
        int width_px, height_px;
        double width_mm;
    } cases[] = {
        {2, 800, 600, 12000 / kTwipsPerMm},  // the height fits: design size
        {2, 800, 680, 12000 / kTwipsPerMm},  // the last height inside the paper
        {2, 800, 681, 190},                  // one pixel higher: fitted
        {2, 1084, 400, 16260 / kTwipsPerMm}, // the widest page inside the printable width
        {2, 1085, 400, 190},                 // past it: fitted as before
        {1, 800, 600, 190},                  // portrait: fitted to its width
    };
    QTemporaryDir out;
    with_print_management([&](Design_Print_Management* d) {
        d->Backgrd_Page()->setCurrentIndex(d->Backgrd_Page()->findText(QStringLiteral("Druckmass")));
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: %2 x %3").arg(c.orientation).arg(c.width_px).arg(c.height_px).toStdString());
            Result<SEITE_Typ> page = program->state().Dateien.read_page(id);
            ASSERT_TRUE(page);
            page->Width = float(c.width_px * kTwipsPerPixel);
            page->Height = float(c.height_px * kTwipsPerPixel);
            ASSERT_TRUE(program->state().Dateien.write_page(*page));
            const QString pdf = out.filePath(QStringLiteral("druck-%1-%2x%3.pdf").arg(c.orientation).arg(c.width_px).arg(c.height_px));
            ASSERT_TRUE(d->Design_drucken(test::pdf_print_settings(pdf, c.orientation)));
            const QImage image = render_pdf(pdf);
            ASSERT_FALSE(image.isNull());
            ASSERT_NEAR(image.width(), c.orientation == 1 ? 2100 : 2970, 1); // the paper at 10 pixels per mm
            const QRect picture = box_of(image, near(dark_blue));
            ASSERT_FALSE(picture.isEmpty());
            EXPECT_NEAR(picture.left() / 10.0, 10, 0.2);
            EXPECT_NEAR(picture.top() / 10.0, 30, 0.2);
            EXPECT_NEAR(picture.width() / 10.0, c.width_mm, 0.3);
            EXPECT_NEAR(picture.height() / 10.0, c.width_mm * c.height_px / c.width_px, 0.3);
        }
    });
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
    });
}


// The designer as the program puts it together, where it shows or exports pictures of a received
// folder: the picture search over large pictures keeps answering while its thumbnails decode, and
// a scroll drops the thumbnails it no longer shows; the HTML export sizes and scales a picture by
// what its bytes hold whatever its name, and names one that is no picture.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_file.h"
#include "common/ui/prompt.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/panel_files.h"
#include "designer/export/ui/export_fields.h"
#include "designer/export/ui/html_export_window.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_dialogs.h"

using namespace kvl;
using kvl::test::on_next_modal;

namespace {

// A PNG of 5600 x 5600 grey pixels, about 70 KB, that Qt cannot decode scaled: 31 MB and a
// good part of a second each, decoded.
QString large_png(const QString& path)
{
    QImage img(5600, 5600, QImage::Format_Grayscale8);
    img.fill(0x80);
    for (int y = 0; y < img.height(); y += 400)
        std::memset(img.scanLine(y), 0xFF, size_t(img.width()));
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

// Kept for a person to look at when KVL_SHOT_DIR names a folder.
void keep(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

QColor colour_of(int i)
{
    return QColor::fromHsv((i * 37) % 360, 255, 255).toRgb();
}

class HostilePictureCallers : public test::PandrelAssembled {
protected:
    // The first button of the open project.
    qint32 first_button()
    {
        for (qint32 id = 1; id < 1000; ++id)
            if (const auto b = program->state().Dateien.read_button(id); b && b->ID == id)
                return id;
        return 0;
    }
    // Opens the button dialog and its picture search from "Bild aus Bibliothek"; `act` answers
    // the search from inside its exec(), which is cancelled afterwards, as is the button dialog.
    void in_picture_search(const std::function<void(Design_Picture_Search_Select*)>& act)
    {
        const qint32 id = first_button();
        ASSERT_GT(id, 0);
        bool searched = false;
        on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* b) {
            on_next_modal<Design_Picture_Search_Select>(
                [&](Design_Picture_Search_Select* d) {
                    act(d);
                    d->cancel_button()->click();
                },
                &searched);
            b->Button_Picture(0)->click();
            b->cancel_button()->click();
        });
        program->properties().button_properties(id);
        EXPECT_TRUE(searched);
    }
};

} // namespace

// 25 pictures of 5600 x 5600 pixels in the library: the search shows at once, its thumbnails come
// one by one at thumbnail size while a timer of the window thread keeps ticking; a scroll at once
// to 25 small pictures drops the large ones, and none of them turns up later in a thumbnail.
TEST_F(HostilePictureCallers, ThePictureSearchAnswersWhileLargeThumbnailsDecodeAndAScrollDropsThem)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    QTemporaryDir library;
    // PNGs named .bmp (the search lists no .png): read by what they hold.
    const QString first = large_png(library.filePath(QStringLiteral("a00.bmp")));
    for (int i = 1; i < 25; ++i)
        ASSERT_TRUE(QFile::copy(first, library.filePath(QStringLiteral("a%1.bmp").arg(i, 2, 10, QLatin1Char('0')))));
    for (int i = 0; i < 25; ++i) {
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(colour_of(i));
        ASSERT_TRUE(small.save(library.filePath(QStringLiteral("b%1.bmp").arg(i, 2, 10, QLatin1Char('0'))), "BMP"));
    }
    ASSERT_TRUE(start({panel}));
    program->state().Pfad_Bilder = library.path();

    const auto arrived = [](Design_Picture_Search_Select* d) {
        int n = 0;
        for (int i = 1; i <= kThumbnails; ++i)
            n += d->PicImage(i)->pixmap().isNull() ? 0 : 1;
        return n;
    };
    in_picture_search([&](Design_Picture_Search_Select* d) {
        ASSERT_EQ(d->folder(), QDir(library.path()).absolutePath());
        ASSERT_EQ(d->last_fill_loads(), 25);
        QWidget* field = d->PicFrame(1)->parentWidget(); // the busy pointer while thumbnails come
        EXPECT_EQ(field->cursor().shape(), Qt::BusyCursor);
        QSignalSpy settled(d, &Design_Picture_Search_Select::pictures_settled);
        // Ticks of the window thread while thumbnails are still missing.
        int ticks_while_decoding = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (arrived(d) < 25 && d->pictures_pending() > 0)
                ++ticks_while_decoding;
        });
        tick.start();
        keep(d, QStringLiteral("picture-search-decoding.png"));
        EXPECT_TRUE(test::wait_until([&] { return d->pictures_pending() == 0; }, 120000));
        tick.stop();
        EXPECT_GT(ticks_while_decoding, 0) << "the window thread waited for the thumbnails";
        EXPECT_EQ(settled.count(), 1);
        EXPECT_NE(field->cursor().shape(), Qt::BusyCursor);
        const QSize thumb = d->PicImage(1)->size();
        for (int i = 1; i <= kThumbnails; ++i) {
            const QPixmap pm = d->PicImage(i)->pixmap();
            if (pm.isNull())
                continue; // left out by the decoder's limits: an empty thumbnail, as for no picture
            EXPECT_LE(pm.width(), thumb.width()) << i;
            EXPECT_LE(pm.height(), thumb.height()) << i;
        }
        // A large picture picked: its own size and its preview follow.
        d->pick(2);
        EXPECT_TRUE(test::wait_until([&] { return d->pictures_pending() == 0; }, 120000));
        EXPECT_EQ(d->PicData_Size()->text(), QStringLiteral("5600 x 5600"));
        keep(d, QStringLiteral("picture-search-large.png"));

        // A new fill of the large pictures, then at once a scroll to the small ones.
        d->refresh();
        ASSERT_EQ(d->pictures_pending(), 25);
        d->Bild_Scroll()->setValue(25);
        EXPECT_EQ(d->PicLabel(1)->text(), QStringLiteral("b00.bmp"));
        EXPECT_TRUE(test::wait_until([&] { return d->pictures_pending() == 0; }, 60000));
        // Whatever of the dropped fill was decoding ends and is delivered nowhere.
        wait_for_picture_decodes();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (int i = 1; i <= kThumbnails; ++i) {
            const QImage shown = d->PicImage(i)->pixmap().toImage();
            ASSERT_FALSE(shown.isNull()) << i;
            EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), colour_of(i - 1).rgb()) << i;
        }
        EXPECT_EQ(arrived(d), 25);
        d->pick(3);
        EXPECT_TRUE(test::wait_until([&] { return d->pictures_pending() == 0; }, 60000));
        EXPECT_EQ(d->PicData_Size()->text(), QStringLiteral("40 x 30"));
        keep(d, QStringLiteral("picture-search-small.png"));
    });
}

// The HTML export at half size of a project whose .BMP files hold a PNG, a JPEG and an icon, and one
// that holds no picture: each picture is scaled by its own size, and the one that is no picture is
// named in the closing message.
TEST_F(HostilePictureCallers, TheHtmlExportScalesPicturesByWhatTheyHoldAndNamesOneThatIsNone)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    const QString project = QFileInfo(panel).path();
    ASSERT_TRUE(QDir().mkpath(QDir(folder.path()).filePath(QStringLiteral("RVP_Java"))));
    const struct {
        const char* name;
        const char* format; // "": no picture
        QSize size;
        const char* written;
    } cases[] = {
        {"P_1.BMP", "PNG", {300, 200}, "P1.png"},
        {"B_0_1.BMP", "JPEG", {240, 160}, "B0_1.png"},
        {"B_1_1.BMP", "ICO", {120, 80}, "B1_1.png"},
        {"L_0_1.BMP", "", {}, "L0_1.png"},
    };
    for (const auto& c : cases) {
        const QString path = QDir(project).filePath(QLatin1String(c.name));
        if (*c.format) {
            QImage img(c.size, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            ASSERT_TRUE(img.save(path, c.format)) << c.name;
        } else {
            ASSERT_TRUE(test::write_file_bytes(path, QByteArray(4000, 'x')));
        }
    }
    ASSERT_TRUE(start({panel}));
    QTemporaryDir out;
    auto script = std::make_shared<ScriptedResponder>();
    ScopedResponder guard(script);
    script->expect_message(QStringLiteral("Der Export ist nicht vollständig; nicht geschrieben:\r\nL_0_1.BMP: Bild nicht lesbar"));
    bool shown = false, complete = true;
    on_next_modal<RVPtoJava_Mainform>(
        [&](RVPtoJava_Mainform* d) {
            d->dest_path()->setText(out.path());
            d->Check_SubDir()->setChecked(false);
            SizeRatioFields& s = d->sizes();
            s.new_H_Pixel()->setFocus();
            s.new_H_Pixel()->setText(QString::number(s.org_H_Pixel()->text().toInt() / 2));
            s.leave_h();
            QSignalSpy done(d, &RVPtoJava_Mainform::export_finished);
            QTest::mouseClick(d->convert_butt(), Qt::LeftButton);
            EXPECT_TRUE(done.count() > 0 || done.wait(60000));
            complete = d->FTP_Transfer()->isEnabled();
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::HtmlExport);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_FALSE(complete);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = QDir(out.path()).filePath(QLatin1String(c.written));
        if (!*c.format) {
            EXPECT_FALSE(QFileInfo::exists(written));
            continue;
        }
        QImageReader back(written);
        EXPECT_EQ(back.format(), QByteArray("png"));
        EXPECT_EQ(back.size(), c.size / 2);
    }
}

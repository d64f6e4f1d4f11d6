// A picture with transparency pasted into a button or a slider of the designer, as a user meets
// it: the picture written into the project shows what the dialog's preview showed, its transparent
// parts on the colour the preview shows them on, a half-transparent blue as mixed there.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "designer/core/panel_records.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"

using namespace kvl;
using test::on_next_modal;
using test::wait_until;

namespace {

// 60 x 30 in three stripes: opaque red at the top, half-transparent blue, fully transparent.
QByteArray transparent_png()
{
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 60; ++x) {
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
            image.setPixel(x, y + 10, qRgba(0, 0, 255, 128));
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return png;
}

// The clipboard holds the PNG's bytes only, as another program puts them there.
void put_png_on_clipboard(const QByteArray& png)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(data);
}

// The colours within each stripe (at three quarters of the width, and below the first sixth of
// the height: clear of a slider's knob at the start of its track).
QList<QColor> stripes(const QImage& image, const QRect& within)
{
    QList<QColor> out;
    for (const double y : {0.25, 0.5, 0.8})
        out << image.pixelColor(within.left() + int(within.width() * 0.75), within.top() + int(within.height() * y));
    return out;
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

class UserMeetsPastedPicture : public test::PandrelAssembled {
protected:
    // A button and a slider of the demo.
    void SetUp() override
    {
        test::PandrelAssembled::SetUp();
        const QString panel = copy_demo();
        ASSERT_FALSE(panel.isEmpty());
        ASSERT_TRUE(start({panel}));
        PanelFiles& files = program->state().Dateien;
        for (qint32 id = 1; id < 1000 && (!button_id || !slider_id); ++id) {
            if (const auto b = files.read_button(id); !button_id && b && b->ID == id)
                button_id = id;
            if (const auto s = files.read_slider(id); !slider_id && s && s->ID == id)
                slider_id = id;
        }
        ASSERT_GT(button_id, 0);
        ASSERT_GT(slider_id, 0);
    }
    QString project_file(const QString& name) const
    {
        return QDir(program->state().Pfad_Projekt.trimmed()).filePath(name);
    }
    qint32 button_id = 0;
    qint32 slider_id = 0;
};

} // namespace

// The slider's knob is pasted over a track of opaque green: its preview shows its transparent
// parts on its own colour, not on the track, as it is stored.
TEST_F(UserMeetsPastedPicture, ThePictureIsStoredAsItsPreviewShowedIt)
{
    enum class Into { ButtonAus, SliderTrack, SliderKnob };
    const QByteArray png = transparent_png();
    for (const Into into : {Into::ButtonAus, Into::SliderTrack, Into::SliderKnob}) {
        SCOPED_TRACE(into == Into::ButtonAus ? "button's AUS" : into == Into::SliderTrack ? "slider's track" : "slider's knob");
        bool shown = false;
        QList<QColor> previewed;
        // Pasted, and the preview as the dialog shows it (with what lies beneath it).
        const auto paste = [&](QDialog* d, QPushButton* from_clipboard, const std::function<bool()>& pending,
                               const std::function<QLabel*()>& preview) {
            from_clipboard->click();
            ASSERT_TRUE(wait_until([&] { return !pending() && preview() && !preview()->pixmap().isNull(); }, 30000));
            QLabel* label = preview();
            const QImage seen = d->grab(QRect(label->mapTo(d, QPoint(0, 0)), label->size())).toImage();
            previewed = stripes(seen, label->contentsRect());
        };
        const auto close = [&](QDialog* d, QPushButton* ok) {
            ok->click();
            EXPECT_TRUE(wait_until([&] { return !d->isVisible(); }, 30000));
            if (d->isVisible())
                d->reject();
        };
        if (into != Into::ButtonAus) {
            on_next_modal<Design_Leveler_Eigenschaften>(
                [&](Design_Leveler_Eigenschaften* d) {
                    const auto shown_of = [d](bool knob) -> QLabel* {
                        for (int i = 0; i < 2; ++i) {
                            QLabel* l = knob ? d->Leveler_Image(i) : d->LevelBasis_Image(i);
                            if (l->isVisible() && !l->pixmap().isNull())
                                return l;
                        }
                        return nullptr;
                    };
                    const auto pending = [d] { return d->pictures_pending(); };
                    if (into == Into::SliderKnob) {
                        QImage green(60, 30, QImage::Format_RGB32);
                        green.fill(qRgb(0, 200, 0));
                        QByteArray track;
                        QBuffer buffer(&track);
                        buffer.open(QIODevice::WriteOnly);
                        EXPECT_TRUE(green.save(&buffer, "PNG"));
                        put_png_on_clipboard(track);
                        paste(d, d->Level_Picture(5), pending, [&] { return shown_of(false); });
                        put_png_on_clipboard(png);
                        paste(d, d->Level_Picture(4), pending, [&] { return shown_of(true); });
                    } else {
                        put_png_on_clipboard(png);
                        paste(d, d->Level_Picture(5), pending, [&] { return shown_of(false); });
                    }
                    close(d, d->ok_button());
                },
                &shown);
            program->properties().slider_properties(slider_id);
        } else {
            on_next_modal<Design_Button_Eigenschaften>(
                [&](Design_Button_Eigenschaften* d) {
                    put_png_on_clipboard(png);
                    paste(d, d->Clipb_copy(0), [d] { return d->pictures_pending(); }, [d] { return d->Button_Image(0); });
                    close(d, d->ok_button());
                },
                &shown);
            program->properties().button_properties(button_id);
        }
        ASSERT_TRUE(shown);
        ASSERT_EQ(previewed.size(), 3);
        // The preview: red, blue over its background, its background.
        EXPECT_EQ(previewed[0], QColor(255, 0, 0));
        EXPECT_NE(previewed[1], QColor(0, 0, 255));
        EXPECT_NE(previewed[2], QColor(0, 0, 0));
        const QString file = into == Into::ButtonAus     ? button_picture(button_id, 0)
                             : into == Into::SliderTrack ? track_picture(slider_id)
                                                         : knob_picture(slider_id);
        const QImage stored(project_file(file));
        ASSERT_EQ(stored.size(), QSize(60, 30));
        EXPECT_FALSE(stored.hasAlphaChannel());
        const QList<QColor> kept = stripes(stored, stored.rect());
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(near(kept[i], previewed[i])) << "stripe " << i << ": stored " << kept[i].name().toStdString()
                                                     << ", previewed " << previewed[i].name().toStdString();
    }
}

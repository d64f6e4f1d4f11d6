// The designer as the program puts it together, with the slider dialog over pictures of a received
// folder: the dialog answers while its track and knob pictures decode, shows each when it
// arrives, and lets a picture given later win over one on its way; ok waits for the pictures it
// writes, writes them at their own size and puts them on the page's editor window; a picture the
// decoders refuse leaves what a missing one leaves.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <gtest/gtest.h>
#include <signal.h>

#include "common/ui/clipboard_picture.h"
#include "common/ui/prompt.h"
#include "apps/pandrel/tests/decoder_hold.h"
#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_decoders.h"
#include "common/picture_file.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/properties/element_properties.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"

using namespace kvl;
using kvl::test::DecoderHold;
using kvl::test::on_next_modal;

namespace {

QImage solid(QSize size, QColor c)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QColor centre_of(const QImage& img)
{
    return img.pixelColor(img.width() / 2, img.height() / 2);
}


// Kept for a person to look at when KVL_SHOT_DIR names a folder.
void keep(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KVL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

// True once a zero timer of the window thread has run.
bool window_thread_answers(QObject* context)
{
    bool answered = false;
    QTimer::singleShot(0, context, [&answered] { answered = true; });
    return test::wait_until([&answered] { return answered; }, 3000);
}

// Runs `act` on the slider dialog once it shows; a dialog that `act` left open (a check failed
// before ok) is cancelled.
void on_slider_dialog(std::function<void(Design_Leveler_Eigenschaften*)> act, bool* seen)
{
    test::answer_when_shown<Design_Leveler_Eigenschaften>([act, seen](Design_Leveler_Eigenschaften* d) {
        *seen = true;
        act(d);
        if (d->ok_button()->isEnabled())
            d->reject();
    });
}

// The decoder is held (waiting for it up to a while) and the window thread answers meanwhile.
bool held_while_answering(const DecoderHold& hold, QObject* context)
{
    return test::wait_until([&hold] { return hold.holding(); }, 10000) && window_thread_answers(context)
           && hold.holding();
}

class HostileSliderPictures : public test::PandrelAssembled {
protected:
    // The demo panel project with a page of its own holding one vertical slider of 31 x 148
    // pixels, the size of the dialog's vertical track preview; returns the project file.
    QString make_project()
    {
        const QString file = copy_demo();
        dir = QFileInfo(file).path();
        PanelFiles files;
        EXPECT_TRUE(files.open(dir));
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Regler"), 0, 0, 600 * 15,
                                            800 * 15, 0xE0E0E0);
        EXPECT_TRUE(files.append_page(page));
        page_id = page.ID;
        REGLER_Typ r = REGLER_Typ::created(0, qint16(page.ID), QStringLiteral("V"), QStringLiteral("Pegel"),
                                           20 * 15, 30 * 15);
        r.Width = 31 * 15;
        r.Height = 148 * 15;
        EXPECT_TRUE(files.append_slider(r));
        id = r.ID;
        return file;
    }
    QString in_project(const QString& name) const { return QDir(dir).filePath(name); }
    // The program on the project with a blue track and a yellow knob, pictures shown together
    // at most `show_every_ms` apart; the page opened with the knob's decode held by `hold`.
    RVPForm* open_with_knob_held(test::GrantHold& hold, qint64 show_every_ms)
    {
        const QString project = make_project();
        if (!solid(QSize(62, 296), Qt::blue).save(in_project(track_picture(id)), "BMP")
            || !solid(QSize(31, 24), Qt::yellow).save(in_project(knob_picture(id)), "BMP") || !start({project}))
            return nullptr;
        program->state().pictures.set_show_every_ms(show_every_ms);
        hold.arm(knob_picture(id));
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
        slider = w ? w->page().find(ElementKind::VerticalSlider, id) : -1;
        return slider >= 0 ? w : nullptr;
    }
    // The page on an editor window, its pictures arrived; the slider's place on it.
    RVPForm* open_page()
    {
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
        EXPECT_TRUE(w);
        if (!w)
            return nullptr;
        EXPECT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        slider = w->page().find(ElementKind::VerticalSlider, id);
        EXPECT_GE(slider, 0);
        return w;
    }

    QString dir;
    qint32 page_id = 0;
    qint32 id = 0;
    int slider = -1;
};

} // namespace

// The track's decoder is held stopped while the dialog opens: the dialog answers with the track
// still on its way and shows it when it arrives, at its preview's size. The knob is a cut file,
// which the decoders refuse: its preview stays empty and framed, and ok writes nothing for it, as
// for a missing knob.
TEST_F(HostileSliderPictures, TheDialogAnswersWhileItsPicturesDecodeAndShowsThemWhenTheyArrive)
{
    const QString project = make_project();
    ASSERT_TRUE(solid(QSize(62, 296), Qt::blue).save(in_project(track_picture(id)), "BMP"));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(solid(QSize(31, 24), Qt::green).save(&buffer, "PNG"));
    }
    const QByteArray cut = png.left(png.size() / 2);
    ASSERT_TRUE(test::write_file_bytes(in_project(knob_picture(id)), cut));
    const QByteArray track_bytes = test::read_file_bytes(in_project(track_picture(id)));
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);
    const QImage knob_before = w->shown_knob_picture(slider);

    DecoderHold hold;
    hold.arm(track_picture(id));
    bool seen = false;
    on_slider_dialog(
        [&](Design_Leveler_Eigenschaften* d) {
            // The track's decoder is stopped: the dialog answers all the same.
            EXPECT_TRUE(held_while_answering(hold, d)) << "the dialog waited for its track picture";
            EXPECT_TRUE(d->preview_image(0).isNull());
            EXPECT_EQ(d->LevelBasis_Image(0)->frameShape(), QFrame::Box);
            keep(d, QStringLiteral("slider-track-on-its-way.png"));
            hold.resume();
            ASSERT_TRUE(test::wait_until([d] { return !d->preview_image(0).isNull(); }, 30000))
                << "the track never arrived";
            EXPECT_EQ(d->preview_image(0).size(), d->LevelBasis_Image(0)->size());
            EXPECT_EQ(d->preview_image(0).size(), QSize(31, 148));
            EXPECT_EQ(centre_of(d->preview_image(0)), QColor(Qt::blue));
            EXPECT_FALSE(d->LevelBasis_Image(0)->pixmap().isNull());
            EXPECT_EQ(d->LevelBasis_Image(0)->frameShape(), QFrame::NoFrame);
            // The cut knob: as a missing knob, no picture and the frame.
            wait_for_picture_decodes();
            QCoreApplication::processEvents();
            EXPECT_TRUE(d->preview_image(1).isNull());
            EXPECT_TRUE(d->Leveler_Image(0)->pixmap().isNull());
            EXPECT_EQ(d->Leveler_Image(0)->frameShape(), QFrame::Box);
            keep(d, QStringLiteral("slider-track-arrived.png"));
            d->ok_button()->click();
        },
        &seen);
    program->properties().slider_properties(id);
    ASSERT_TRUE(seen);
    // Nothing was given anew: both files stay as they were; the window keeps its knob.
    EXPECT_EQ(test::read_file_bytes(in_project(track_picture(id))), track_bytes);
    EXPECT_EQ(test::read_file_bytes(in_project(knob_picture(id))), cut);
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 30000));
    EXPECT_EQ(w->shown_knob_picture(slider), knob_before);
    EXPECT_EQ(centre_of(w->shown_picture(slider)), QColor(Qt::blue));
}

// The knob's decoder is held while the dialog opens and the clipboard's knob is given before it
// arrived: the clipboard's stays. The track comes from the library; ok decodes it at its own size
// with its decoder held: ok is disabled and the dialog open and answering until it arrived; then
// the files hold the library's track at its own size and the clipboard's knob (a picture given
// while ok waits is ignored), and the editor
// window shows both, the knob at the track's top corner.
TEST_F(HostileSliderPictures, OkWaitsForThePicturesItWritesAndPutsThemOnTheEditorWindow)
{
    const QString project = make_project();
    ASSERT_TRUE(solid(QSize(31, 24), Qt::yellow).save(in_project(knob_picture(id)), "BMP"));
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    QImage track(40, 200, QImage::Format_RGB32);
    track.fill(Qt::blue);
    for (int y = 0; y < track.height(); y += 2)
        for (int x = 0; x < track.width(); ++x)
            track.setPixelColor(x, y, Qt::white);
    const QString spur = library.filePath(QStringLiteral("spur.bmp"));
    ASSERT_TRUE(track.save(spur, "BMP"));
    ASSERT_TRUE(start({project}));
    program->state().Pfad_Bilder = library.path();
    RVPForm* w = open_page();
    ASSERT_TRUE(w);
    kvl::put_picture_on_clipboard(solid(QSize(5, 4), Qt::red));

    DecoderHold hold;
    hold.arm(knob_picture(id));
    bool seen = false;
    bool waited = false;
    on_slider_dialog(
        [&](Design_Leveler_Eigenschaften* d) {
            EXPECT_TRUE(held_while_answering(hold, d)) << "the dialog waited for its knob picture";
            d->Level_Picture(4)->click(); // the clipboard's knob, before the file's arrived
            // The clipboard's bytes are decoded by a decoder too: the file's, held, must not win.
            hold.resume();
            wait_for_picture_decodes();
            QCoreApplication::processEvents();
            EXPECT_EQ(centre_of(d->preview_image(1)), QColor(Qt::red));
            EXPECT_EQ(d->Bild_Quelle(1), kFromClipboard);

            on_next_modal<Design_Picture_Search_Select>([](Design_Picture_Search_Select* s) {
                EXPECT_TRUE(test::wait_until([s] { return s->pictures_pending() == 0; }, 30000));
                s->pick(1);
                s->ok_button()->click();
            });
            d->Level_Picture(0)->click();
            ASSERT_TRUE(d->Bild_Quelle(0).endsWith(QStringLiteral("spur.bmp"))) << d->Bild_Quelle(0).toStdString();
            ASSERT_TRUE(test::wait_until([d] { return !d->preview_image(0).isNull(); }, 30000));
            EXPECT_EQ(d->preview_image(0).size(), QSize(31, 148));

            hold.arm(QStringLiteral("spur.bmp"));
            d->ok_button()->click();
            ASSERT_TRUE(held_while_answering(hold, d)) << "ok wrote without decoding the track at its own size";
            EXPECT_FALSE(d->ok_button()->isEnabled());
            // A picture given while ok waits changes nothing.
            kvl::put_picture_on_clipboard(solid(QSize(5, 4), Qt::green));
            d->Level_Picture(4)->click();
            d->Level_Picture(5)->click();
            EXPECT_NE(centre_of(d->preview_image(0)), QColor(Qt::green));
            EXPECT_EQ(centre_of(d->preview_image(1)), QColor(Qt::red));
            EXPECT_TRUE(d->isVisible());
            EXPECT_NE(d->result(), QDialog::Accepted);
            EXPECT_FALSE(QFileInfo::exists(in_project(track_picture(id))));
            waited = true;
            hold.resume();
        },
        &seen);
    program->properties().slider_properties(id);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(waited);
    QApplication::clipboard()->clear();

    const QImage written = QImage(in_project(track_picture(id))).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(written, track);
    const QImage knob = QImage(in_project(knob_picture(id)));
    EXPECT_EQ(knob.size(), QSize(5, 4));
    EXPECT_EQ(centre_of(knob), QColor(Qt::red));

    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 30000));
    const QImage shown_track = w->shown_picture(slider);
    EXPECT_LE(shown_track.width(), 31);
    EXPECT_LE(shown_track.height(), 148);
    EXPECT_EQ(w->natural_picture_size(slider), QSize(40, 200));
    EXPECT_EQ(centre_of(w->shown_knob_picture(slider)), QColor(Qt::red));
    EXPECT_EQ(w->knob_widget(slider)->geometry().topLeft(), w->element_widget(slider)->geometry().topLeft());
}

// A button and a slider on one page: their pictures given back while the window is minimised and
// broken meanwhile, the window shown again shows each element's own template where its picture
// is missing, not its neighbour's.
TEST_F(HostileSliderPictures, APictureMissingWhenShownAgainIsItsElementsOwnTemplate)
{
    const QString project = make_project();
    qint32 button_id = 0;
    qint32 other_page = 0;
    qint32 other_button = 0;
    {
        PanelFiles files;
        ASSERT_TRUE(files.open(dir));
        TASTE_Typ t = TASTE_Typ::created(0, page_id, QStringLiteral("Taste"), float(300 * 15), float(30 * 15));
        ASSERT_TRUE(files.append_button(t));
        button_id = t.ID;
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Andere"), 0, 0, 600 * 15,
                                            800 * 15, 0xE0E0E0);
        ASSERT_TRUE(files.append_page(page));
        other_page = page.ID;
        TASTE_Typ o = TASTE_Typ::created(0, page.ID, QStringLiteral("Andere"), float(30 * 15), float(30 * 15));
        ASSERT_TRUE(files.append_button(o));
        other_button = o.ID;
    }
    const QStringList names = {track_picture(id), knob_picture(id), button_picture(button_id, 0)};
    for (const QString& name : names)
        ASSERT_TRUE(solid(QSize(31, 24), Qt::blue).save(in_project(name), "BMP"));
    ASSERT_TRUE(solid(QSize(31, 24), Qt::green).save(in_project(button_picture(other_button, 0)), "BMP"));
    ASSERT_TRUE(start({project}));
    RVPForm* w = open_page();
    ASSERT_TRUE(w);
    const int button = w->page().find(ElementKind::Button, button_id);
    ASSERT_GE(button, 0);
    ASSERT_NE(button, slider);
    ASSERT_EQ(centre_of(w->shown_picture(button)), QColor(Qt::blue));
    ASSERT_EQ(centre_of(w->shown_picture(slider)), QColor(Qt::blue));
    w->show();
    w->showMinimized();
    ASSERT_FALSE(w->pictures().shown());
    // Another page opens with no room left: the minimised one gives its pictures back.
    ProgramPictures& all = program->state().pictures;
    all.set_limit(all.budget().held());
    RVPForm* other = program->pages().Seite_im_Editor_oeffnen(other_page);
    ASSERT_TRUE(other);
    ASSERT_TRUE(test::wait_until([other] { return other->pictures().pending() == 0; }, 30000));
    ASSERT_GE(w->pictures().given_back(), 3);
    other->close();
    all.set_limit(kProgramPictureBudget);
    for (const QString& name : names) {
        QFile f(in_project(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kein Bild");
    }
    w->showNormal();
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().shown() && w->pictures().pending() == 0; }, 30000));
    EXPECT_EQ(w->shown_picture(button), default_picture(DefaultPicture::Button));
    EXPECT_EQ(w->shown_picture(slider), default_picture(DefaultPicture::VerticalTrack));
    EXPECT_EQ(w->shown_knob_picture(slider), default_picture(DefaultPicture::VerticalKnob));
}

// The knob's decoder is held while the page opens: the track, decoded meanwhile, waits for it no
// longer than the window's interval for pictures shown together, and is on the window while the
// knob is still on its way; the knob follows once it is let go.
TEST_F(HostileSliderPictures, APictureDecodedWaitsForTheOthersOfItsWindowOnlyAWhile)
{
    test::GrantHold hold;
    RVPForm* w = open_with_knob_held(hold, kShowPicturesEveryMs);
    ASSERT_TRUE(w);
    EXPECT_TRUE(test::wait_until([&] { return centre_of(w->shown_picture(slider)) == QColor(Qt::blue); }, 30000))
        << "the track waited for the knob";
    // The knob was on its way all along: it is held once its decoder read its header.
    EXPECT_TRUE(test::wait_until([&] { return hold.holding(); }, 30000));
    EXPECT_GT(w->pictures().pending(), 0);
    EXPECT_EQ(w->pictures().decoded_not_shown(), 0);
    hold.resume();
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 30000));
    EXPECT_EQ(centre_of(w->shown_knob_picture(slider)), QColor(Qt::yellow));
}

// The track is decoded and waits for the knob, held on its way, to be put on the window with it;
// then the slider is cut: neither picture comes to its window any more, nothing waits, and the
// window holds none of their bytes.
TEST_F(HostileSliderPictures, AnElementCutWhileItsPictureWaitsToBeShownTakesItAlong)
{
    test::GrantHold hold;
    RVPForm* w = open_with_knob_held(hold, 10 * 60 * 1000);
    ASSERT_TRUE(w);
    ASSERT_TRUE(test::wait_until([&] { return w->pictures().decoded_not_shown() == 1 && hold.holding(); }, 30000));
    EXPECT_NE(centre_of(w->shown_picture(slider)), QColor(Qt::blue)) << "shown before the knob came";
    const qint64 held_before = w->pictures().budget().held();

    w->EDIT_RemoveSelectBoxes();
    QWidget* e = w->element_widget(slider);
    QTest::mousePress(e, Qt::LeftButton, Qt::ShiftModifier, e->rect().center());
    QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, e->rect().center());
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("entfernen"), QMessageBox::Yes);
    {
        ScopedResponder guard(script);
        w->surface()->setFocus();
        QTest::keyClick(w->surface(), Qt::Key_X, Qt::ControlModifier);
    }
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_FALSE(w->element_widget(slider)->isVisible());
    EXPECT_EQ(w->pictures().pending(), 0);
    EXPECT_LT(w->pictures().budget().held(), held_before);
    EXPECT_EQ(w->pictures().budget().held(), 0);
    hold.resume();
    wait_for_picture_decodes();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->pictures().pending(), 0);
    EXPECT_NE(centre_of(w->shown_picture(slider)), QColor(Qt::blue));
    EXPECT_EQ(w->pictures().budget().held(), 0);
}

// The designer as the program puts it together, with a page of heavy pictures decoding: a page
// opened beside it shows its one ordinary picture in its turn, not behind the heavy page's
// pictures (each window's pictures reach the decoders, and the decoders' memory, in turn).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_decoders.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

class HostileTurns : public test::PandrelAssembled {
protected:
    void TearDown() override
    {
        test::PandrelAssembled::TearDown();
        set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    }
    // A panel project with a page of `heavy` buttons and a page of one; returns the project file.
    QString make_project(int heavy)
    {
        PROJEKT_Typ p;
        PanelFiles files;
        const QString file = test::blank_panel_project(folder.projects_folder(), QStringLiteral("Reihum"), dir, p, files);
        for (qint32* id : {&heavy_page, &light_page}) {
            SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite"), 0, 0,
                                                float(600 * 15), float(800 * 15), 0xE0E0E0);
            EXPECT_TRUE(files.append_page(page));
            *id = page.ID;
        }
        p.StartPage = heavy_page;
        EXPECT_TRUE(PROJEKT_Datei_schreiben(file, p));
        for (int i = 0; i <= heavy; ++i) {
            const bool light = i == heavy;
            TASTE_Typ t = TASTE_Typ::created(0, light ? light_page : heavy_page, QStringLiteral("Taste %1").arg(i + 1),
                                             float((10 + (i / 10) * 60) * 15), float((10 + (i % 10) * 70) * 15));
            t.Width = float(65 * 15);
            t.Height = float(54 * 15);
            EXPECT_TRUE(files.append_button(t));
        }
        return file;
    }
    QString in_project(const QString& name) const { return QDir(dir).filePath(name); }

    QString dir;
    qint32 heavy_page = 0;
    qint32 light_page = 0;
};

} // namespace

// The heavy page hands the decoders many times more pictures than there are decoders; the page
// opened just after it gets its picture after at most a few of the heavy ones, long before the
// heavy page is done (one first-come queue kept it behind all the heavy pictures handed over).
TEST_F(HostileTurns, APageOpenedBesideAHeavyPageShowsItsPictureInItsTurn)
{
    const int decoders = picture_decoder_count();
    const int heavy = 16 * decoders;
    const QString project = make_project(heavy);
    const QByteArray interlaced = test::png_interlaced(4000, 4000);
    for (int i = 0; i < heavy; ++i)
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(i + 1, 0)), interlaced));
    QImage light(40, 30, QImage::Format_RGB32);
    light.fill(Qt::darkGreen);
    ASSERT_TRUE(light.save(in_project(button_picture(heavy + 1, 0)), "BMP"));
    ASSERT_TRUE(start({project}));
    program->state().pictures.set_page_work_ms(600000); // the heavy page is slow, never refused

    QElapsedTimer since;
    since.start();
    RVPForm* a = program->pages().Seite_im_Editor_oeffnen(heavy_page);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->pictures().pending(), heavy);
    RVPForm* b = program->pages().Seite_im_Editor_oeffnen(light_page);
    ASSERT_TRUE(b);
    ASSERT_TRUE(wait_until([b] { return b->pictures().pending() == 0; }, 300000));
    const qint64 light_ms = since.elapsed();
    const int heavy_done_then = heavy - a->pictures().pending();
    EXPECT_NE(b->shown_picture(0), default_picture(DefaultPicture::Button));
    ASSERT_TRUE(wait_until([a] { return a->pictures().pending() == 0; }, 600000));
    const qint64 heavy_ms = since.elapsed();
    std::printf("the light page's picture after %lld ms and %d of %d heavy ones; the heavy page after %lld ms\n",
                static_cast<long long>(light_ms), heavy_done_then, heavy, static_cast<long long>(heavy_ms));
    // In its turn: after at most about two heavy pictures for each decoder.
    EXPECT_LE(heavy_done_then, 3 * decoders);
    EXPECT_LT(light_ms * 3, heavy_ms);
}

// Pictures of one page that each claim all the decoders' memory and then stall (a decoder taken
// over) cannot keep another page's ordinary picture waiting for more than one of them: the room
// goes in turns of the windows, and a worker and a decoder stay for the other window. Each stalled
// decoder is ended as stuck once the time for that passed.
TEST_F(HostileTurns, AnotherWindowsPictureWaitsForOneStalledPictureAtMost)
{
    const int heavy = 40;
    const QString project = make_project(heavy);
    const QByteArray claiming = test::striped_picture(13, 13, "PNG"); // the stand-in's picture that takes it over
    for (int i = 0; i < heavy; ++i)
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(i + 1, 0)), claiming));
    ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(heavy + 1, 0)), test::striped_picture(65, 54, "PNG")));
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    const QString liar = liars.filePath(QStringLiteral("lie-act-claim"));
    ASSERT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), liar));
    set_picture_decoder_program(liar);
    ASSERT_TRUE(start({project}));
    program->state().pictures.set_page_work_ms(600000);

    RVPForm* a = program->pages().Seite_im_Editor_oeffnen(heavy_page);
    ASSERT_TRUE(a);
    // The heavy page's pictures hold the decoders: each claims all of the memory, or waits for it.
    ASSERT_TRUE(wait_until([] { return picture_decoder_memory_held() == kPictureDecoderMemory; }, 60000));
    QElapsedTimer since;
    since.start();
    RVPForm* b = program->pages().Seite_im_Editor_oeffnen(light_page);
    ASSERT_TRUE(b);
    ASSERT_TRUE(wait_until([b] { return b->pictures().pending() == 0; }, 120000));
    const qint64 light_ms = since.elapsed();
    EXPECT_NE(b->shown_picture(0), default_picture(DefaultPicture::Button));
    const int heavy_left = a->pictures().pending();
    std::printf("the other page's picture after %lld ms, %d of %d stalled pictures left\n",
                static_cast<long long>(light_ms), heavy_left, heavy);
    EXPECT_LT(light_ms, kPictureDecoderStuckMs + 1000);
    EXPECT_GE(heavy_left, heavy - 2 * picture_decoder_count());
}

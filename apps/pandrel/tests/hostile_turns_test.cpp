// The designer as the program puts it together, with a page of heavy pictures decoding: a page
// opened beside it shows its one ordinary picture in its turn, not behind the heavy page's
// pictures (each window's pictures reach the decoders in turn).
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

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

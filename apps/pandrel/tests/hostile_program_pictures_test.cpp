// The designer as the program puts it together, holding the decoded pictures of several page
// windows and the simulation: all of them within one budget of the program, the pictures of
// windows not shown given back first and decoded again when shown; and a page of costly pictures
// that stops at the page's processor time, naming the rest "zu aufwendig".
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/decoder_hold.h"
#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_decoders.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/panel_simulation.h"
#include "designer/core/ui/simulation_window.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

constexpr QSize kButton(160, 120);

const QColor kColours[] = {QColor(0xC0, 0x20, 0x20), QColor(0x20, 0xA0, 0x20), QColor(0x20, 0x40, 0xC0)};

QByteArray coloured(int page)
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(kColours[page % 3]);
    return test::picture_bytes(img, "PNG");
}

class HostileProgramPictures : public test::PandrelAssembled {
protected:
    // A panel project of `pages` pages of `buttons` buttons each (kButton pixels), the first page
    // its start page; each button's picture is `picture(page)`. Returns the project file.
    QString make_project(int pages, int buttons, const std::function<QByteArray(int page)>& picture)
    {
        PROJEKT_Typ p;
        PanelFiles files;
        const QString file = test::blank_panel_project(folder.projects_folder(), QStringLiteral("Viele"), dir, p, files);
        for (int n = 0; n < pages; ++n) {
            SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite %1").arg(n + 1), 0, 0,
                                                float(600 * 15), float(1000 * 15), 0xE0E0E0);
            page.NoPicture = QString();
            EXPECT_TRUE(files.append_page(page));
            page_ids.push_back(page.ID);
            const QByteArray bytes = picture(n);
            for (int i = 0; i < buttons; ++i) {
                TASTE_Typ t = TASTE_Typ::created(0, page.ID, QStringLiteral("T%1").arg(i + 1),
                                                 float((5 + (i / 6) * (kButton.height() + 5)) * 15),
                                                 float((5 + (i % 6) * (kButton.width() + 5)) * 15));
                t.Width = float(kButton.width() * 15);
                t.Height = float(kButton.height() * 15);
                EXPECT_TRUE(files.append_button(t));
                EXPECT_TRUE(test::write_file_bytes(QDir(dir).filePath(button_picture(t.ID, 0)), bytes));
            }
        }
        p.StartPage = page_ids.front();
        EXPECT_TRUE(PROJEKT_Datei_schreiben(file, p));
        return file;
    }
    ProgramPictures& pictures() { return program->state().pictures; }
    // The program on three pages of kButtons coloured buttons, its windows' budget that of
    // `pages` pages and a quarter; the budget (0 when it did not start).
    qint64 start_three_pages(int pages)
    {
        if (!start({make_project(3, kButtons, coloured)}))
            return 0;
        const qint64 limit = pages * page_bytes + page_bytes / 4;
        pictures().set_limit(limit);
        return limit;
    }
    static constexpr int kButtons = 12;
    static constexpr qint64 page_bytes = qint64(kButtons) * kButton.width() * kButton.height() * kPictureBytesPerPixel;
    // Notes the most the program's windows hold together, at every turn of the event loop.
    void watch_held()
    {
        sampler = std::make_unique<QTimer>();
        QObject::connect(sampler.get(), &QTimer::timeout, [this] {
            most_held = std::max(most_held, pictures().budget().held());
        });
        sampler->start(0);
    }
    // Every button of a window shows its own picture of the page's colour at the size it is shown.
    template <class Window>
    static int pictures_as_shown(const Window& w, QColor colour)
    {
        int right = 0;
        for (int i = 0; i < w.page().count(); ++i) {
            const QImage shown = w.shown_picture(i);
            right += shown.size() == kButton && shown.pixelColor(kButton.width() / 2, kButton.height() / 2) == colour;
        }
        return right;
    }

    QString dir;
    std::vector<qint32> page_ids;
    std::unique_ptr<QTimer> sampler;
    qint64 most_held = 0;
};

} // namespace

// Three page windows and the simulation, each with twelve pictures of 160 x 120 pixels: the
// program's budget holds the three pages but not the simulation beside them. The pages, not shown
// while the simulation runs (the main window is minimised), give their pictures back, and the
// simulation shows its own at full size; when it ends the pages decode theirs again. What all
// windows hold together is never above the program's budget.
TEST_F(HostileProgramPictures, AllWindowsShareOneBudgetAndWindowsNotShownGiveTheirsBack)
{
    const qint64 limit = start_three_pages(3);
    ASSERT_GT(limit, 0);
    watch_held();

    std::vector<RVPForm*> pages;
    for (int n = 0; n < 3; ++n) {
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_ids[size_t(n)]);
        ASSERT_TRUE(w);
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        pages.push_back(w);
    }
    qint64 held = 0;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(pictures_as_shown(*pages[size_t(n)], kColours[n]), kButtons);
        held += pages[size_t(n)]->pictures().budget().held();
    }
    EXPECT_EQ(pictures().budget().held(), held);

    Design_Toolbox* tb = program->frame().toolbox();
    ASSERT_TRUE(tb);
    QTest::mouseClick(tb->Design_Action(5), Qt::LeftButton);
    ASSERT_TRUE(program->simulation()->running());
    RVPForm2* sim = program->simulation()->window_of(QStringLiteral("PA%1").arg(page_ids[0]));
    ASSERT_TRUE(sim);
    ASSERT_TRUE(test::wait_until([sim] { return sim->pictures().pending() == 0; }, 60000));
    EXPECT_EQ(pictures_as_shown(*sim, kColours[0]), kButtons);
    int given_back = 0;
    for (RVPForm* w : pages) {
        given_back += w->pictures().given_back();
        if (w->pictures().given_back() == kButtons) {
            for (int i = 0; i < w->page().count(); ++i)
                EXPECT_TRUE(w->shown_picture(i).isNull()) << i; // nothing held there
        }
    }
    EXPECT_GE(given_back, kButtons);
    EXPECT_LE(pictures().budget().held(), limit);
    held = sim->pictures().budget().held();
    for (RVPForm* w : pages)
        held += w->pictures().budget().held();
    EXPECT_EQ(pictures().budget().held(), held);
    EXPECT_LE(held, limit);

    // The simulation ends: the pages are shown again and decode what they gave back.
    program->simulation()->frame()->Design_Action6()->click();
    ASSERT_FALSE(program->simulation()->running());
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        RVPForm* w = pages[size_t(n)];
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0 && w->pictures().given_back() == 0; },
                                     60000));
        EXPECT_EQ(pictures_as_shown(*w, kColours[n]), kButtons);
        EXPECT_EQ(w->natural_picture_size(0), QSize(640, 480));
    }
    EXPECT_LE(most_held, limit);
    EXPECT_GT(most_held, 3 * page_bytes - page_bytes / 4);
}

// A page window minimised in the main window counts as not shown: a page opened beside it takes
// its room, and restored it shows its pictures again. A window only covered by another is shown:
// it keeps its pictures.
TEST_F(HostileProgramPictures, AMinimisedPageGivesItsPicturesBackAndACoveredOneKeepsThem)
{
    const qint64 limit = start_three_pages(2);
    ASSERT_GT(limit, 0);
    watch_held();
    RVPForm* first = program->pages().Seite_im_Editor_oeffnen(page_ids[0]);
    ASSERT_TRUE(first);
    ASSERT_TRUE(test::wait_until([first] { return first->pictures().pending() == 0; }, 60000));
    RVPForm* covering = program->pages().Seite_im_Editor_oeffnen(page_ids[1]);
    ASSERT_TRUE(covering);
    ASSERT_TRUE(test::wait_until([covering] { return covering->pictures().pending() == 0; }, 60000));
    first->showMinimized();
    EXPECT_FALSE(first->pictures().shown());
    EXPECT_TRUE(covering->pictures().shown());
    RVPForm* third = program->pages().Seite_im_Editor_oeffnen(page_ids[2]);
    ASSERT_TRUE(third);
    ASSERT_TRUE(test::wait_until([third] { return third->pictures().pending() == 0; }, 60000));
    EXPECT_EQ(pictures_as_shown(*third, kColours[2]), kButtons);
    EXPECT_EQ(pictures_as_shown(*covering, kColours[1]), kButtons);
    EXPECT_EQ(first->pictures().given_back(), kButtons);
    EXPECT_EQ(first->pictures().budget().held(), 0);

    // Restored, it decodes its pictures again within what is left.
    third->showMinimized();
    first->showNormal();
    EXPECT_TRUE(first->pictures().shown());
    ASSERT_TRUE(test::wait_until([first] { return first->pictures().pending() == 0; }, 60000));
    EXPECT_EQ(first->pictures().given_back(), 0);
    EXPECT_EQ(pictures_as_shown(*first, kColours[0]), kButtons);
    EXPECT_LE(most_held, limit);
}

// A minimised page whose two buttons change state (as the link says): one state picture is held on
// its way, the other decoded waits to be put on the window with it. A page opened beside it takes
// its room: the pictures on their way and the one waiting are not given back (it would be held
// again as soon as it is shown, past the program's budget); the other ten are. Once the held one
// comes, both are shown and all windows stay within the budget.
TEST_F(HostileProgramPictures, APictureWaitingToBeShownIsNotGivenBack)
{
    const qint64 limit = start_three_pages(2);
    ASSERT_GT(limit, 0);
    pictures().set_show_every_ms(10 * 60 * 1000);
    watch_held();
    RVPForm* first = program->pages().Seite_im_Editor_oeffnen(page_ids[0]);
    ASSERT_TRUE(first);
    ASSERT_TRUE(test::wait_until([first] { return first->pictures().pending() == 0; }, 60000));
    const qint32 held_id = first->page().at(0).id;
    const qint32 waiting_id = first->page().at(1).id;
    for (const qint32 id : {held_id, waiting_id})
        ASSERT_TRUE(test::write_file_bytes(QDir(dir).filePath(button_picture(id, 1)), coloured(2)));
    first->showMinimized();
    ASSERT_FALSE(first->pictures().shown());

    test::GrantHold hold;
    hold.arm(button_picture(held_id, 1));
    program->pages().Editor_Taste_Status_setzen(held_id, 1);
    program->pages().Editor_Taste_Status_setzen(waiting_id, 1);
    ASSERT_TRUE(test::wait_until([&] { return hold.holding() && first->pictures().decoded_not_shown() == 1; }, 30000));

    RVPForm* beside = program->pages().Seite_im_Editor_oeffnen(page_ids[1]);
    ASSERT_TRUE(beside);
    RVPForm* third = program->pages().Seite_im_Editor_oeffnen(page_ids[2]);
    ASSERT_TRUE(third);
    ASSERT_TRUE(test::wait_until([&] { return beside->pictures().pending() == 0 && third->pictures().pending() == 0; }, 60000));
    EXPECT_EQ(first->pictures().given_back(), kButtons - 2);
    hold.resume();
    ASSERT_TRUE(test::wait_until([first] { return first->pictures().pending() == 0; }, 60000));
    EXPECT_EQ(first->shown_picture(0).pixelColor(kButton.width() / 2, kButton.height() / 2), kColours[2]);
    EXPECT_EQ(first->shown_picture(1).pixelColor(kButton.width() / 2, kButton.height() / 2), kColours[2]);
    EXPECT_LE(most_held, limit);
}

namespace {

// Counts the pictures a decoder was given, while it lives.
class DecodesStarted {
public:
    DecodesStarted()
    {
        set_picture_decode_started_hook([this](qint64, const QString&) { ++count; });
    }
    ~DecodesStarted() { set_picture_decode_started_hook(nullptr); }
    std::atomic<int> count{0};
};

} // namespace

// A page of two ordinary pictures and then interlaced PNGs of 5600 x 5600 pixels (30 KB each,
// decoded whole, pass by pass): once the page's processor time is spent, the rest are left out
// at once and named "zu aufwendig"; the page settles. At the limit: with no time at all no
// picture goes to a decoder; with one millisecond the first does, and no other.
TEST_F(HostileProgramPictures, APageOfCostlyPicturesStopsAtItsProcessorTime)
{
    constexpr int kCostly = 14;
    const QByteArray costly = test::png_interlaced(5600, 5600);
    ASSERT_LT(costly.size(), 64 * 1024);
    {
        QImage probe;
        ASSERT_TRUE(probe.loadFromData(costly)) << "the costly picture is a picture";
    }
    ASSERT_TRUE(start({make_project(1, 2 + kCostly, [&](int) { return costly; })}));
    for (const int id : {1, 2})
        ASSERT_TRUE(test::write_file_bytes(QDir(dir).filePath(button_picture(id, 0)), coloured(0)));
    const QString page_name = QStringLiteral("Seite 1");
    const auto left_out_lines = [this] {
        return program->frame().Design_Progr_InfoLabel()->toolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    const struct {
        qint64 budget_ms;
        int least_started; // pictures given to a decoder, at least and at most
        int most_started;
        int named_most; // "zu aufwendig" at most
    } rows[] = {{0, 0, 0, 2 + kCostly}, {1, 1, 2 + kCostly, 2 + kCostly}, {1500, 3, kCostly + 1, kCostly}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.budget_ms);
        pictures().set_page_work_ms(row.budget_ms);
        program->frame().status(QString());
        DecodesStarted started;
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_ids[0]);
        ASSERT_TRUE(w);
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 120000));
        EXPECT_GE(started.count, row.least_started);
        EXPECT_LE(started.count, row.most_started);
        const QStringList lines = left_out_lines();
        int named = 0;
        for (int i = 0; i < w->page().count(); ++i) {
            SCOPED_TRACE(i);
            const QString name = button_picture(i + 1, 0);
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(name); });
            if (w->shown_picture(i) != default_picture(DefaultPicture::Button)) {
                EXPECT_EQ(line, lines.end());
                continue;
            }
            ASSERT_NE(line, lines.end()) << lines.join(QLatin1Char('\n')).toStdString(); // left out and named
            EXPECT_TRUE(line->contains(QStringLiteral("zu aufwendig"))) << line->toStdString();
            ++named;
        }
        EXPECT_LE(named, row.named_most);
        EXPECT_GT(named, 0);
        if (row.budget_ms > 1) {
            // The ordinary pictures first are shown; the page's time holds, give or take what a
            // decoder takes before it is stopped.
            EXPECT_EQ(pictures_as_shown(*w, kColours[0]), 2);
            EXPECT_LE(w->pictures().work_done(), row.budget_ms + picture_decoder_count() * 100);
            // The rest were left out by the page, without a decoder.
            const int by_the_page = int(std::count_if(lines.begin(), lines.end(), [](const QString& l) {
                return l.contains(QStringLiteral("Rechenzeit"));
            }));
            EXPECT_GT(by_the_page, 0);
        }
        EXPECT_TRUE(program->frame().Design_Progr_InfoLabel()->text().contains(page_name));
        w->close();
        QCoreApplication::processEvents();
    }
}

// Small pictures (a millisecond or two each) on a page whose time is the least share of one
// picture times one less than the decoders it may use at once: each starts with that share, and
// while some are on their way none is refused for the time they hold; what they leave goes to the
// next, so more pictures are shown than the first ones given a share.
TEST_F(HostileProgramPictures, TimeHeldByPicturesOnTheirWayIsWaitedForNotRefused)
{
    constexpr int kButtons = 24;
    QImage small(20, 15, QImage::Format_RGB32);
    small.fill(kColours[1]);
    const QByteArray bytes = test::picture_bytes(small, "BMP");
    ASSERT_TRUE(start({make_project(1, kButtons, [&](int) { return bytes; })}));
    const int first = std::max(1, picture_decoder_count() - 1);
    const qint64 page_ms = first * kLeastPictureWorkMs;
    pictures().set_page_work_ms(page_ms);
    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_ids[0]);
    ASSERT_TRUE(w);
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    int shown = 0;
    for (int i = 0; i < w->page().count(); ++i)
        shown += w->shown_picture(i) != default_picture(DefaultPicture::Button);
    EXPECT_GT(shown, first);
    EXPECT_LE(w->pictures().work_done(), page_ms + picture_decoder_count() * 100);
}

namespace {

// The same program pictures, for the guards of the shared budget: two or three page windows and
// the program's room between them.
class PandrelGuardsProgramPictures : public HostileProgramPictures {
protected:
    RVPForm* open_page(int n)
    {
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_ids[size_t(n)]);
        EXPECT_TRUE(w);
        if (w)
            EXPECT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        return w;
    }
    // The first button of `w` shows its second state's picture (of the third page's colour).
    void change_state(RVPForm* w)
    {
        const qint32 id = w->page().at(0).id;
        ASSERT_TRUE(test::write_file_bytes(QDir(dir).filePath(button_picture(id, 1)), coloured(2)));
        program->pages().Editor_Taste_Status_setzen(id, 1);
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        ASSERT_EQ(w->shown_picture(0).pixelColor(w->shown_picture(0).width() / 2, w->shown_picture(0).height() / 2),
                  kColours[2]);
    }
    void loads_within_the_programs_room(bool asking_minimised)
    {
        ASSERT_GT(start_three_pages(3), 0);
        RVPForm* first = open_page(0);
        RVPForm* second = open_page(1);
        ASSERT_TRUE(first && second);
        const qint64 limit = pictures().budget().held() - picture_bytes / 2;
        pictures().set_limit(limit);
        if (asking_minimised) {
            second->showMinimized();
            ASSERT_FALSE(second->pictures().shown());
        }
        change_state(second);
        EXPECT_EQ(first->pictures().given_back(), 0);
        EXPECT_EQ(second->pictures().given_back(), 0);
        const QSize shown = second->shown_picture(0).size();
        EXPECT_LT(qint64(shown.width()) * shown.height() * kPictureBytesPerPixel, picture_bytes) << shown.width();
        EXPECT_LE(pictures().budget().held(), limit);
    }
    static constexpr qint64 picture_bytes = qint64(kButton.width()) * kButton.height() * kPictureBytesPerPixel;
};

} // namespace

// A page window closed gives what it held back to the program: the program holds what the open
// window holds.
TEST_F(PandrelGuardsProgramPictures, AClosedWindowGivesItsPicturesBackToTheProgram)
{
    ASSERT_GT(start_three_pages(3), 0);
    QPointer<RVPForm> first = open_page(0);
    RVPForm* second = open_page(1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(pictures().budget().held(), 2 * page_bytes);
    first->close();
    ASSERT_TRUE(test::wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    EXPECT_EQ(second->pictures().budget().held(), page_bytes);
    EXPECT_EQ(pictures().budget().held(), page_bytes);
}

// Two shown windows fill the program's budget but for half a picture. A picture one of them
// loads gets what the program has left (not what the window itself holds), and the other shown
// window keeps its pictures, whichever window asks. Where the asking window is minimised, it gives
// none of its own back either.
TEST_F(PandrelGuardsProgramPictures, APictureLoadedGetsTheProgramsRoomAndShownWindowsKeepTheirs)
{
    loads_within_the_programs_room(false);
}

TEST_F(PandrelGuardsProgramPictures, APictureLoadedInAMinimisedWindowGetsTheProgramsRoomAndItKeepsItsOwn)
{
    loads_within_the_programs_room(true);
}

// The program's budget full but for half a picture, one of the windows minimised: a picture the
// shown window loads makes room from the minimised one and is decoded at the size it is shown.
TEST_F(PandrelGuardsProgramPictures, APictureLoadedMakesRoomFromMinimisedWindows)
{
    ASSERT_GT(start_three_pages(3), 0);
    RVPForm* first = open_page(0);
    RVPForm* second = open_page(1);
    ASSERT_TRUE(first && second);
    const qint64 limit = pictures().budget().held() - picture_bytes / 2;
    pictures().set_limit(limit);
    first->showMinimized();
    ASSERT_FALSE(first->pictures().shown());
    second->activateWindow();
    change_state(second);
    EXPECT_GT(first->pictures().given_back(), 0);
    EXPECT_EQ(second->shown_picture(0).size(), kButton);
    EXPECT_LE(pictures().budget().held(), limit);
}

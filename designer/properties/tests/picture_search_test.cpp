// The picture search on generated folders.
#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "platform/shell.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace kvl;

namespace {

// Drives the picture search dialog on folders that are generated anew for each test. The fixture
// fills a temporary root and points the state at it; open() builds and shows the dialog from that
// state, so folders and search mode have to be set before it. Thumbnails and previews arrive later
// than the call that asks for them, so a test that reads a pixmap, a preview or a picture's size
// calls settle() first, while names, counts and pick marks can be read at once. The results are
// read back from the state: the chosen path and the folder remembered.
const QColor kPickedColour(0x80, 0x80, 0xFF);

// Writes BMP data whatever the extension says, which lets a test make a ".jpg" that holds a
// bitmap. The ASSERT leaves only this helper; the calling test goes on after a failed save.
void bitmap(const QString& folder, const QString& name, const QSize& size, const QColor& c = Qt::gray)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(QDir(folder).filePath(name), "BMP"));
}

class PictureSearch : public ::testing::Test {
protected:
    // Builds three folders: 26 small bitmaps, a mixed one with a file that cannot be decoded, and
    // an empty one. Tests that need other folders change the state between this and open().
    void SetUp() override
    {
        st.App_Pfad = root.path();
        library = QDir(root.path()).filePath(QStringLiteral("Bilder"));
        temp = QDir(root.path()).filePath(QStringLiteral("Temp"));
        empty = QDir(root.path()).filePath(QStringLiteral("Leer"));
        for (const QString& d : {library, temp, empty})
            ASSERT_TRUE(QDir().mkpath(d));
        // 26 files are one more than the 25 the dialog shows at once, so scrolling by one still
        // fills the frames. The number is padded to two digits so that name order is number order:
        // pic02 before pic10.
        for (int i = 1; i <= 26; ++i)
            bitmap(library, QStringLiteral("pic%1.bmp").arg(i, 2, 10, QLatin1Char('0')), QSize(8, 6));
        // One wide and one tall picture, so that the preview is limited by its width in one case
        // and by its height in the other.
        bitmap(temp, QStringLiteral("Breit.BMP"), QSize(200, 100), Qt::red);
        bitmap(temp, QStringLiteral("hoch.bmp"), QSize(100, 200), Qt::blue);
        ASSERT_TRUE(test::write_file_bytes(QDir(temp).filePath(QStringLiteral("kaputt.jpg")), "no picture"));
        // Search mode 0 starts in and remembers Pfad_Bilder, mode 1 does the same with
        // Pfad_Bilder_temp.
        st.Pfad_Bilder = library;
        st.Pfad_Bilder_temp = temp;
    }

    std::unique_ptr<Design_Picture_Search_Select> open()
    {
        auto d = std::make_unique<Design_Picture_Search_Select>(st);
        // shown() relies on this: isVisible() is false for the children of a window that is itself
        // hidden.
        d->show();
        return d;
    }

    // Captions of the visible frames in frame order, counted from 1. They are the texts as
    // displayed, so a long name comes back broken or shortened and not as its file name.
    QStringList shown(const Design_Picture_Search_Select& d) const
    {
        QStringList out;
        for (int i = 1; i <= kThumbnails; ++i)
            if (d.PicFrame(i)->isVisible())
                out << d.PicLabel(i)->text();
        return out;
    }

    // Waits until every picture asked for has arrived.
    static void settle(const Design_Picture_Search_Select& d)
    {
        // A timeout ends only this helper, with the failure recorded; the checks after the call
        // still run.
        ASSERT_TRUE(test::wait_until([&d] { return d.pictures_pending() == 0; }, 30000));
    }

    // Frame and caption must both carry the pick colour, so a thumbnail marked by half counts as
    // not picked.
    static bool picked(const Design_Picture_Search_Select& d, int i)
    {
        return d.PicFrame(i)->palette().color(QPalette::Window) == kPickedColour &&
               d.PicLabel(i)->palette().color(QPalette::Window) == kPickedColour;
    }

    // Declared before the state, so the folder is removed only after the state has been destroyed.
    QTemporaryDir root;
    QString library, temp, empty;
    PandrelState st;
};

} // namespace

// A scroll value v puts file v + 1 into the first frame: 0 shows files 1 to 25, 1 shows 2 to 26,
// and 25 shows file 26 alone.
TEST_F(PictureSearch, TwentySixFilesScrolledByOneShowTwoToTwentySixLoadingOnlyTwentyFive)
{
    auto d = open();
    EXPECT_EQ(d->folder(), QDir(library).absolutePath());
    EXPECT_EQ(d->VorschauLabel()->text(), "26");
    // One less than the number of files, 26 - 1, so that the last file can be scrolled into the
    // first frame.
    EXPECT_EQ(d->Bild_Scroll()->maximum(), 25);
    QStringList first = shown(*d);
    ASSERT_EQ(first.size(), 25);
    EXPECT_EQ(first.front(), "pic01.bmp");
    EXPECT_EQ(first.back(), "pic25.bmp");
    EXPECT_EQ(d->last_fill_loads(), 25);
    EXPECT_FALSE(d->ok_button()->isEnabled());

    d->Bild_Scroll()->setValue(1);
    const QStringList second = shown(*d);
    ASSERT_EQ(second.size(), 25);
    EXPECT_EQ(second.front(), "pic02.bmp");
    EXPECT_EQ(second.back(), "pic26.bmp");
    EXPECT_EQ(d->last_fill_loads(), 25);
    // 25 + 25: the second fill asks for each of its pictures again, although 24 of those files
    // were already on display before the scroll.
    EXPECT_EQ(d->pictures_loaded(), 50);

    d->Bild_Scroll()->setValue(25); // the last file alone
    EXPECT_EQ(shown(*d), QStringList{"pic26.bmp"});
    EXPECT_EQ(d->last_fill_loads(), 1);
}

// The pick is bound to the file and not to the frame: it outlasts folders that do not contain it,
// and its frame is marked again once the file is back on display.
TEST_F(PictureSearch, EmptyFolderShowsZeroAndAPickSurvivesAFolderChange)
{
    auto d = open();
    d->set_folder(empty);
    EXPECT_EQ(d->VorschauLabel()->text(), "0");
    EXPECT_TRUE(shown(*d).isEmpty());
    EXPECT_FALSE(d->ok_button()->isEnabled());

    d->set_folder(library);
    QTest::mouseClick(d->PicLabel(3), Qt::LeftButton); // a click on the name picks as well
    EXPECT_TRUE(picked(*d, 3));
    EXPECT_FALSE(picked(*d, 2));
    const QString pic03 = QDir(library).filePath(QStringLiteral("pic03.bmp"));
    EXPECT_EQ(d->PicData_DirFileName(), pic03);

    d->set_folder(empty);
    EXPECT_TRUE(d->ok_button()->isEnabled()); // the pick of before
    d->set_folder(temp);
    EXPECT_FALSE(picked(*d, 1));
    d->set_folder(library);
    EXPECT_TRUE(picked(*d, 3)); // shown again: picked again
    d->set_folder(temp);
    // Confirmed while another folder is on display: the result is still the file picked in the
    // library, but the folder remembered is the one shown now.
    d->ok_button()->click();
    EXPECT_EQ(st.Eigenschaften.Design_SelPicture_LWPathFile, pic03);
    EXPECT_EQ(st.Pfad_Bilder, QDir(temp).absolutePath()); // the folder shown at ok, mode 0
    // Mode 0 leaves the folder of mode 1 alone.
    EXPECT_EQ(st.Pfad_Bilder_temp, temp);
    EXPECT_TRUE(picture_picked(pic03));
}

TEST_F(PictureSearch, CloseBoxAndAbbrechenGiveCancelled)
{
    // An earlier result is put in first, so the check sees that cancelling overwrites it and does
    // not merely leave the field empty.
    st.Eigenschaften.Design_SelPicture_LWPathFile = QStringLiteral("/frueher/gewaehlt.bmp");
    {
        auto d = open();
        d->pick(1);
        d->close(); // the window's close box
        EXPECT_EQ(st.Eigenschaften.Design_SelPicture_LWPathFile, kPictureCancelled);
    }
    st.Eigenschaften.Design_SelPicture_LWPathFile = QStringLiteral("/frueher/gewaehlt.bmp");
    auto d = open();
    d->pick(1);
    d->cancel_button()->click();
    EXPECT_EQ(st.Eigenschaften.Design_SelPicture_LWPathFile, kPictureCancelled);
    EXPECT_EQ(st.Pfad_Bilder, library); // nothing remembered
    // Neither the cancel value nor an empty path counts as a pick, so a caller can test the result
    // with picture_picked() alone.
    EXPECT_FALSE(picture_picked(kPictureCancelled));
    EXPECT_FALSE(picture_picked(QString()));
}

TEST_F(PictureSearch, EnterFindsEachMatchInTurnAndStartsOver)
{
    auto d = open();
    QTest::keyClicks(d->Search_Text(), "pic2");
    QStringList firsts;
    // Nine rounds: seven matches from pic20 to pic26, one search that finds nothing, and one that
    // begins again at the top.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(d->Search_Text(), Qt::Key_Return);
        // The star records that the match is also picked, so one list checks both the scrolling
        // and the pick.
        firsts << d->PicLabel(1)->text() + (picked(*d, 1) ? "*" : "");
    }
    // pic20 .. pic26, then no match (nothing changes), then pic20 again.
    EXPECT_EQ(firsts, (QStringList{"pic20.bmp*", "pic21.bmp*", "pic22.bmp*", "pic23.bmp*", "pic24.bmp*", "pic25.bmp*",
                                   "pic26.bmp*", "pic26.bmp*", "pic20.bmp*"}));
    // File 20 stands in the first frame at scroll value 19, while Start_Idx() holds the file's own
    // number, 20.
    EXPECT_EQ(d->Bild_Scroll()->value(), 19);
    EXPECT_EQ(d->Start_Idx(), 20);
    QTest::keyClick(d->Search_Text(), Qt::Key_X); // a change starts the search over
    EXPECT_EQ(d->Start_Idx(), 0);
}

TEST_F(PictureSearch, PickShowsDetailsAndAFittedPreviewAndModeOneStartsInTheTemporaryFolder)
{
    st.Eigenschaften.Design_LWPath_SearchMode = 1;
    auto d = open();
    EXPECT_EQ(d->folder(), QDir(temp).absolutePath());
    // An upper-case extension is listed too, and so is the file without a picture in it: the list
    // does not wait for a decode.
    ASSERT_EQ(shown(*d), (QStringList{"Breit.BMP", "hoch.bmp", "kaputt.jpg"}));
    d->pick(1);
    settle(*d);
    EXPECT_EQ(d->PicData_Name()->text(), "Breit");
    EXPECT_EQ(d->PicData_ListNum()->text(), "1");
    EXPECT_EQ(d->PicData_Size()->text(), "200 x 100");
    EXPECT_EQ(d->PicData_Format()->text(), "Bitmap");
    // The size in bytes as plain digits, without grouping or a unit.
    EXPECT_EQ(d->PicData_FileSize()->text(), QString::number(QFileInfo(QDir(temp).filePath("Breit.BMP")).size()));
    // At 15 twips to the pixel, 1830 are 122 pixels and 802.5 are 53.5, rounded up to 54. The wide
    // picture takes the full width and half of the 107 pixels of height.
    EXPECT_EQ(d->PicData_Preview()->size(), QSize(122, 54)); // 1830 x 802.5 twips
    d->pick(2);
    settle(*d);
    EXPECT_EQ(d->PicData_Preview()->size(), QSize(61, 107)); // 915 x 1605 twips
    // No readable picture: an empty thumbnail that can still be picked.
    EXPECT_TRUE(d->PicImage(3)->pixmap().isNull());
    d->pick(3);
    settle(*d);
    // The format follows the file's name; the content here is plain text.
    EXPECT_EQ(d->PicData_Format()->text(), "JPEG-File");
    EXPECT_EQ(d->PicData_Size()->text(), "100 x 200"); // left as it was
    d->ok_button()->click();
    EXPECT_EQ(st.Eigenschaften.Design_SelPicture_LWPathFile, QDir(temp).filePath("kaputt.jpg"));
    // Mode 1 remembers its folder in Pfad_Bilder_temp, and Pfad_Bilder stays as it was.
    EXPECT_EQ(st.Pfad_Bilder_temp, QDir(temp).absolutePath());
    EXPECT_EQ(st.Pfad_Bilder, library);
}

TEST_F(PictureSearch, DoubleClickOpensTheFileAndAnUnreadableDriveGoesBack)
{
    QStringList opened;
    // The handler stays installed beyond this call and refers to a local list, so it is taken out
    // again right after the double click.
    set_shell_open_handler([&](const QString& f) {
        opened << f;
        return true;
    });
    auto d = open();
    QTest::mouseDClick(d->PicImage(2), Qt::LeftButton);
    set_shell_open_handler({});
    EXPECT_EQ(opened, QStringList{QDir(library).filePath(QStringLiteral("pic02.bmp"))});

    const int before = d->Drive1()->currentIndex();
    // The entry's data is a path that does not exist, so selecting it has to fail.
    d->Drive1()->addItem(QStringLiteral("weg"), QDir(root.path()).filePath(QStringLiteral("nicht-da")));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !"));
    {
        ScopedResponder guard(script);
        // The failed change is reported by one message, then by the return value; the drive box
        // and the folder shown go back to what they were.
        EXPECT_FALSE(d->set_drive(d->Drive1()->count() - 1));
    }
    EXPECT_EQ(script->seen().front().title, "Laufwerk-Error");
    EXPECT_EQ(d->Drive1()->currentIndex(), before);
    EXPECT_EQ(d->folder(), QDir(library).absolutePath());
}

// A name wider than its box is shown whole on two lines, broken after a "_", or shortened in
// its middle; the pick still takes the whole name.
class PictureCaptions : public PictureSearch {};

TEST_F(PictureCaptions, LongNamesKeepTheirEndsAndThePickTheWholeName)
{
    const QString folder = QDir(root.path()).filePath(QStringLiteral("Lang"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString broken = QStringLiteral("Hintergrund_Abend.bmp");
    const QString shortened = QStringLiteral("HintergrundAbendstimmungBlau.bmp");
    bitmap(folder, broken, QSize(8, 6));
    bitmap(folder, shortened, QSize(8, 6));
    st.Pfad_Bilder_temp = folder;
    st.Eigenschaften.Design_LWPath_SearchMode = 1;
    auto d = open();
    ASSERT_EQ(d->folder(), QDir(folder).absolutePath());
    const QStringList captions = shown(*d);
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(captions[0], QStringLiteral("Hintergrund_\nAbend.bmp"));
    // Only the ends and the ellipsis are checked, since how many characters fit between them
    // depends on the font in use.
    EXPECT_TRUE(captions[1].startsWith(QStringLiteral("Hinter"))) << captions[1].toStdString();
    EXPECT_TRUE(captions[1].endsWith(QStringLiteral(".bmp"))) << captions[1].toStdString();
    EXPECT_TRUE(captions[1].contains(QChar(0x2026))) << captions[1].toStdString();
    for (int i = 1; i <= 2; ++i) {
        QLabel* caption = d->PicLabel(i);
        // Measured with the caption's own font, line by line, because a broken name has to fit on
        // each of its two lines.
        for (const QString& line : caption->text().split(QLatin1Char('\n')))
            EXPECT_LE(caption->fontMetrics().horizontalAdvance(line), caption->width()) << line.toStdString();
        EXPECT_GE(caption->height(), 2 * caption->fontMetrics().lineSpacing());
    }
    d->pick(2);
    EXPECT_EQ(d->PicData_Name()->text(), QStringLiteral("HintergrundAbendstimmungBlau"));
    d->ok_button()->click();
    EXPECT_EQ(st.Eigenschaften.Design_SelPicture_LWPathFile, QDir(folder).filePath(shortened));
}

// The pictures of the folder are read by the picture reader of received folders: a FIFO or a
// link to /dev/zero shows an empty thumbnail and an empty preview at once; the normal pictures
// of a folder with blanks and umlauts, reached through a link, show as before.
class HostilePictureSearch : public PictureSearch {};

// Opening a FIFO for reading can block until a writer comes, and /dev/zero never ends, so a plain
// read of either would hang the dialog.
TEST_F(HostilePictureSearch, APictureThatIsNoFileShowsEmptyAndTheOthersShow)
{
    const QString real = QDir(root.path()).filePath(QStringLiteral("Bilder Ä ö"));
    const QString linked = QDir(root.path()).filePath(QStringLiteral("Verweis ü"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, linked));
    bitmap(real, QStringLiteral("a Bild ä.bmp"), QSize(40, 20), Qt::red);
    ASSERT_TRUE(test::make_hostile(QDir(real).filePath(QStringLiteral("b Pipe.bmp")), test::Hostile::Fifo));
    ASSERT_TRUE(test::make_hostile(QDir(real).filePath(QStringLiteral("c Null.bmp")), test::Hostile::Zero));
    // A bitmap under a ".jpg" name. It is expected to show, so decoding goes by the content and
    // not by the extension.
    bitmap(real, QStringLiteral("d Bild ü.jpg"), QSize(20, 40), Qt::blue);
    st.Pfad_Bilder_temp = linked;
    st.Eigenschaften.Design_LWPath_SearchMode = 1;

    // Set up before open(), because the first reads start there and a blocked one would otherwise
    // hold up the whole run.
    test::Watchdog watchdog("picture search on a FIFO and a device");
    auto d = open();
    ASSERT_EQ(shown(*d), (QStringList{"a Bild ä.bmp", "b Pipe.bmp", "c Null.bmp", "d Bild ü.jpg"}));
    // The two that are no files are asked for as well; they come back as empty pictures and are
    // not left out beforehand.
    EXPECT_EQ(d->last_fill_loads(), 4);
    settle(*d);
    EXPECT_FALSE(d->PicImage(1)->pixmap().isNull());
    EXPECT_TRUE(d->PicImage(2)->pixmap().isNull());
    EXPECT_TRUE(d->PicImage(3)->pixmap().isNull());
    EXPECT_FALSE(d->PicImage(4)->pixmap().isNull());
    d->pick(1);
    settle(*d);
    EXPECT_EQ(d->PicData_Size()->text(), "40 x 20");
    EXPECT_FALSE(d->PicData_Preview()->pixmap().isNull());
    for (const int i : {2, 3}) {
        d->pick(i);
        settle(*d);
        EXPECT_TRUE(d->PicData_Preview()->pixmap().isNull()) << i;
        EXPECT_EQ(d->PicData_Size()->text(), "40 x 20") << i; // left as it was
    }
    d->pick(4);
    settle(*d);
    EXPECT_EQ(d->PicData_Size()->text(), "20 x 40");
    // 20 x 40 has the proportions of 100 x 200 and gets the same preview size, so small pictures
    // are enlarged to fit.
    EXPECT_EQ(d->PicData_Preview()->size(), QSize(61, 107)); // 915 x 1605 twips
    EXPECT_FALSE(d->PicData_Preview()->pixmap().isNull());
}

namespace {

// Holds every decode of a picture under `folder` once its decoder has read the header, until
// released (or a minute passed); lets the others through.
class HeldDecodes {
public:
    // The folder is compared as a text prefix, so it must be given in the form in which the
    // decoder receives its paths, here an absolute path.
    explicit HeldDecodes(const QString& folder)
        : folder_(folder)
    {
        set_picture_decode_started_hook([this](qint64, const QString& path) {
            if (!path.startsWith(folder_))
                return;
            std::unique_lock<std::mutex> hold(lock_);
            // The condition is tested before sleeping, so a decode that starts after release()
            // passes straight through. The minute keeps a failed test from blocking for good.
            released_.wait_for(hold, std::chrono::minutes(1), [this] { return free_; });
        });
    }
    // The order matters: held decodes are freed first, or the wait would last until their timeout,
    // and the hook goes last, once no decode can still be using this object's members.
    ~HeldDecodes()
    {
        release();
        wait_for_picture_decodes();
        set_picture_decode_started_hook(nullptr);
    }
    void release()
    {
        // The flag is set under the lock, so a decode that has just tested it and is about to
        // sleep cannot miss the wake-up.
        const std::lock_guard<std::mutex> hold(lock_);
        free_ = true;
        released_.notify_all();
    }

private:
    const QString folder_;
    std::mutex lock_;
    std::condition_variable released_;
    bool free_ = false;
};

} // namespace

// Another folder with fewer pictures while the thumbnails of the first are still on their way:
// the frames it leaves hidden decode nothing more and show nothing, and the busy pointer waits
// only for the pictures shown.
TEST_F(HostilePictureSearch, HiddenFramesStopDecodingAndTheBusyPointerWaitsOnlyForTheShown)
{
    const QString few = QDir(root.path()).filePath(QStringLiteral("Wenige"));
    ASSERT_TRUE(QDir().mkpath(few));
    for (int i = 1; i <= 2; ++i)
        bitmap(few, QStringLiteral("neu%1.bmp").arg(i), QSize(40, 30), Qt::green);
    int arrived_before = 0;
    {
        // Declared before the dialog, so the dialog goes first and the destructor then frees and
        // awaits the decodes, even when an ASSERT leaves the test early.
        HeldDecodes held(QDir(library).absolutePath());
        auto d = open();
        QWidget* field = d->PicFrame(1)->parentWidget();
        ASSERT_EQ(d->last_fill_loads(), 25);
        EXPECT_EQ(d->pictures_pending(), 25);
        EXPECT_EQ(field->cursor().shape(), Qt::BusyCursor);
        arrived_before = d->pictures_arrived();
        d->set_folder(few);
        ASSERT_EQ(shown(*d), (QStringList{"neu1.bmp", "neu2.bmp"}));
        // The count drops from 25 to 2 while the old decodes are still held: pictures of the
        // folder left behind are no longer waited for. The new folder lies outside the held
        // prefix, so its two can finish.
        EXPECT_EQ(d->pictures_pending(), 2);
        held.release();
        settle(*d);
        EXPECT_FALSE(field->testAttribute(Qt::WA_SetCursor)); // the busy pointer is gone
        wait_for_picture_decodes(); // the first folder's decodes that had begun end
        // Delivers what those late decodes may have queued, so a result that wrongly reached a
        // frame would show in the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(d->pictures_arrived(), arrived_before + 2);
        for (int i = 3; i <= kThumbnails; ++i) {
            EXPECT_FALSE(d->PicFrame(i)->isVisible()) << i;
            EXPECT_TRUE(d->PicImage(i)->pixmap().isNull()) << i;
        }
        EXPECT_FALSE(field->testAttribute(Qt::WA_SetCursor));
    }
}

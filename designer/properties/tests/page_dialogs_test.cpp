// The page properties and popup positioning dialogs, offscreen on a fixture panel project.
#include "common/ui/clipboard_picture.h"
#include "common/language.h"
#include "common/ui/prompt.h"
#include "designer/core/ui/page_window_updates.h"
#include "designer/core/ui/page_windows.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/popup_position_dialog.h"
#include "designer/properties/ui/property_widgets.h"
#include "panel_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// A page editor window as the page editor makes them.
QMdiSubWindow* page_window(QMdiArea& area, const QString& key, const QString& caption)
{
    // addSubWindow gives the widget to the sub window and the sub window to the area, so nothing
    // is freed here. A test may still delete the returned pointer to stand for a closed page.
    auto* w = new QWidget;
    w->setProperty("Tag", kPageWindowTag);
    // Windows made here differ in key and caption alone, so the key has to be exactly that of the
    // page under test, such as "PA1".
    w->setProperty(kPageKeyProperty, key);
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->setWindowTitle(caption);
    sub->show();
    set_page_window_inner_size(sub, QSize(300, 200));
    return sub;
}

// Records what the dialogs ask of the page windows.
class RecordingWindows : public PageWindowUpdates {
public:
    // Keys pile up while the change is overwritten: comparing keys with a one-entry list proves a
    // single call, and last describes the latest one.
    void page_changed(const QString& key, const PageWindowChange& c) override
    {
        keys << key;
        last = c;
    }
    // Shares the key list with page_changed, so an empty list proves that neither call was made.
    void popup_resized(const QString& key, const QSize& inner) override
    {
        keys << key;
        size = inner;
    }
    QStringList keys;
    PageWindowChange last;
    QSize size;
};

// QImage's == also compares the pixel format. That is why the tests convert stored and previewed
// pictures to Format_RGB32 before comparing them with this one.
QImage solid(const QSize& size, const QColor& c)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class PageDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of creation matters: the tests spell out the keys "PA1" and "PP2", so the
        // standard page must be the first page of the project and the popup the second.
        start = f.page(QStringLiteral("PA"), QStringLiteral("Start"), 300, 200, Qt::white);
        popup = f.page(QStringLiteral("PP"), QStringLiteral("Auswahl"), 100, 80, Qt::yellow, 50, 40);
        // The clipboard belongs to the whole application, so a picture left by another test would
        // enable the copy button. It is cleared before and after each test.
        QApplication::clipboard()->clear();
        // Stands in for the project tree: each rename is logged as key=text, for example
        // "PA1=Wohnen".
        ctx.rename_node = [this](const QString& key, const QString& text) { renamed << key + QLatin1Char('=') + text; };
    }
    void TearDown() override { QApplication::clipboard()->clear(); }

    std::unique_ptr<Design_Page_Eigenschaften> page_dialog(const QString& key)
    {
        return std::make_unique<Design_Page_Eigenschaften>(ctx, key);
    }

    // The picture search answered: pick thumbnail `i` of `folder` and ok, or cancel.
    void answer_search(const QString& folder, int i)
    {
        // The handler must be installed before the click that opens the search, because that click
        // does not return until the modal dialog is closed. An index of 0 cancels; picks start at
        // 1.
        test::on_next_modal<Design_Picture_Search_Select>([folder, i](Design_Picture_Search_Select* d) {
            d->set_folder(folder);
            if (i > 0) {
                d->pick(i);
                d->ok_button()->click();
            } else {
                d->cancel_button()->click();
            }
        });
    }

    test::PanelFixture f;
    RecordingWindows windows;
    // Refers to f.st and windows, so it must stay declared after both: members are built in the
    // order of their declaration.
    PropertyContext ctx{f.st, &windows, {}, {}, {}};
    QStringList renamed;
    qint32 start = 0, popup = 0;
};

} // namespace

TEST_F(PageDialogs, PageOkWritesOnlyTheFieldsItOwns)
{
    auto d = page_dialog(QStringLiteral("PA1"));
    EXPECT_EQ(d->DatSatzNo()->text(), "PA1");
    EXPECT_EQ(d->help_context(), 15);
    EXPECT_FALSE(d->Popup_Frame()->isEnabled());
    EXPECT_TRUE(d->Action_Style(1)->isChecked()); // Display 0: "Touchpanel"
    EXPECT_EQ(d->Resolution(0)->text(), "300");
    EXPECT_FALSE(d->Pic_delete()->isEnabled()); // no P_1.BMP
    EXPECT_FALSE(d->Clipb_copy()->isEnabled()); // no bitmap on the clipboard

    // The blanks around the name are trimmed on ok: the record, the tree and the caption below all
    // get "Wohnen".
    d->PageName()->setText(QStringLiteral("  Wohnen  "));
    // The first style is stored as Display -1, the second as 0, so this turns the 0 of the new
    // page into -1.
    d->Action_Style(0)->setChecked(true);
    d->Resolution(0)->setText(QStringLiteral("64x0")); // digits only: 640
    d->Resolution(1)->clear();                         // an empty size stores 0
    d->Resolution(2)->setText(QStringLiteral("10"));
    d->Resolution(3)->setText(QStringLiteral("20"));
    auto script = std::make_shared<ScriptedResponder>();
    // The colour to answer with has to be queued before the button is clicked; the responder is in
    // force just for the life of the guard.
    script->expect_colour(QColor(10, 20, 30));
    {
        ScopedResponder guard(script);
        d->BackgrdColor()->click();
    }
    EXPECT_EQ(script->seen().front().colour, QColor(Qt::white)); // opened on the face colour
    // The expected file is built from the bytes on disk before ok, with these fields replaced.
    // Comparing whole files then also catches a change to a field that the dialog should leave
    // alone.
    const QByteArray expected = f.page_file_with(start, [](SEITE_Typ& p) {
        p.Name = QStringLiteral("Wohnen");
        p.Display = -1;
        // Records hold 15 units per pixel: 640 pixels become 9600, and the position 10, 20 becomes
        // 150, 300.
        p.Width = 640 * 15;
        p.Height = 0;
        p.Left = 150;
        p.Top = 300;
        // Red sits in the lowest byte: 10 + 5120 + 1966080 = 1971210. A float holds such 24-bit
        // whole numbers exactly, so the byte comparison is sound.
        p.BackColor = float(10 + 20 * 256 + 30 * 65536);
    });
    d->ok_button()->click();
    EXPECT_EQ(f.page_file(), expected);
    EXPECT_EQ(renamed, QStringList{"PA1=Wohnen"});
    ASSERT_EQ(windows.keys, QStringList{"PA1"});
    // The caption joins the trimmed name and the page number, while the tree gets the name alone.
    EXPECT_EQ(windows.last.caption, "Wohnen (ID=1)");
    // The window is told pixels, not record units, and the height of 0 is passed on as it is.
    EXPECT_EQ(windows.last.inner, QSize(640, 0));
    EXPECT_EQ(windows.last.back_colour, QColor(10, 20, 30));
    EXPECT_EQ(windows.last.picture, PageWindowChange::Picture::Keep);
}

TEST_F(PageDialogs, AbbrechenAndTheCloseBoxWriteNothing)
{
    f.bitmap(QStringLiteral("P_1.BMP"), QSize(20, 10), Qt::red);
    // Both files are captured before a dialog opens, so a write at any point of the two rounds
    // shows in the comparison at the end.
    const QByteArray pages = f.page_file();
    const QByteArray picture = test::read_file_bytes(QDir(f.folder).filePath(QStringLiteral("P_1.BMP")));
    kvl::put_picture_on_clipboard(solid(QSize(5, 5), Qt::blue));
    // One round leaves by the cancel button, the other by closing the window; both must drop the
    // same pending edits.
    for (bool close_box : {false, true}) {
        auto d = page_dialog(QStringLiteral("PA1"));
        EXPECT_TRUE(d->Pic_delete()->isEnabled());
        d->PageName()->setText(QStringLiteral("Anders"));
        d->Resolution(0)->setText(QStringLiteral("99"));
        d->take_clipboard();
        auto script = std::make_shared<ScriptedResponder>();
        // The question is answered with Yes, so the removal is really pending when the dialog is
        // left. It must not touch P_1.BMP before ok.
        script->expect_question(QStringLiteral("Wollen Sie wirklich das Hintergrundbild entfernen ?"), QMessageBox::Yes);
        {
            ScopedResponder guard(script);
            d->Pic_delete()->click();
        }
        if (close_box)
            d->close();
        else
            d->cancel_button()->click();
    }
    EXPECT_EQ(f.page_file(), pages);
    EXPECT_EQ(test::read_file_bytes(QDir(f.folder).filePath(QStringLiteral("P_1.BMP"))), picture);
    EXPECT_TRUE(renamed.isEmpty());
    EXPECT_TRUE(windows.keys.isEmpty());
}

TEST_F(PageDialogs, PicturePrecedenceClipboardChosenFileDeleteUnchanged)
{
    const QString picture_file = QDir(f.folder).filePath(QStringLiteral("P_1.BMP"));
    const QString pictures = QDir(f.folder).filePath(QStringLiteral("Bilder"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // The two pictures differ in size and colour, so the stored result tells which was taken. The
    // name prefixes fix their order: pick 2 is b_rot.bmp.
    f.bitmap(QStringLiteral("a_gruen.bmp"), QSize(12, 8), Qt::green, pictures);
    f.bitmap(QStringLiteral("b_rot.bmp"), QSize(9, 9), Qt::red, pictures);
    f.st.Pfad_Bilder = pictures;
    // Reads the file from disk at each call, so the same helper shows the state after each of the
    // steps.
    auto stored = [&] { return QImage(picture_file).convertToFormat(QImage::Format_RGB32); };
    // The record's own mark for the background: empty while the page has a picture, "NO" once it
    // was deleted.
    auto no_picture = [&] { return f.st.Dateien.read_page(start)->NoPicture; };

    // 1. The clipboard: ok takes the preview, not the clipboard of the moment.
    kvl::put_picture_on_clipboard(solid(QSize(6, 4), Qt::blue));
    {
        auto d = page_dialog(QStringLiteral("PA1"));
        ASSERT_TRUE(d->Clipb_copy()->isEnabled());
        d->Clipb_copy()->click();
        EXPECT_TRUE(d->Bild_aus_Zwischenablage());
        EXPECT_TRUE(d->Pic_delete()->isEnabled());
        kvl::put_picture_on_clipboard(solid(QSize(3, 3), Qt::cyan)); // changed meanwhile
        d->ok_button()->click();
        // With a new picture ok does not finish within the click, so the test has to wait for the
        // result before it looks at the file. The limit is 30 seconds.
        ASSERT_TRUE(test::wait_until([&] { return d->result() == QDialog::Accepted; }, 30000));
    }
    EXPECT_EQ(stored(), solid(QSize(6, 4), Qt::blue));
    EXPECT_EQ(no_picture(), "");
    EXPECT_EQ(windows.last.picture, PageWindowChange::Picture::Set);
    // The window is given the stored file, to decode cut to the page off its thread.
    EXPECT_EQ(windows.last.path, picture_file);

    // 2. A chosen file; a second search that is cancelled keeps the first pick.
    QApplication::clipboard()->clear();
    {
        auto d = page_dialog(QStringLiteral("PA1"));
        // Has to precede the click, as it answers the next modal search; index 2 picks the red
        // picture, index 0 further down cancels.
        answer_search(pictures, 2);
        d->BackgrdPicture()->click();
        EXPECT_EQ(d->Bild_Pfad(), QDir(pictures).filePath(QStringLiteral("b_rot.bmp")));
        answer_search(pictures, 0);
        d->BackgrdPicture()->click();
        EXPECT_EQ(d->Bild_Pfad(), QDir(pictures).filePath(QStringLiteral("b_rot.bmp")));
        d->ok_button()->click();
        EXPECT_FALSE(d->ok_button()->isEnabled()); // the chosen picture on its way at its own size
        ASSERT_TRUE(test::wait_until([&] { return d->result() == QDialog::Accepted; }, 30000));
    }
    EXPECT_EQ(stored(), solid(QSize(9, 9), Qt::red));

    // 3. Unchanged: the file stays as it is.
    const QByteArray before = test::read_file_bytes(picture_file);
    {
        auto d = page_dialog(QStringLiteral("PA1"));
        // The stored picture reaches the preview some time after opening; read earlier, the
        // preview would not show it yet.
        ASSERT_TRUE(test::wait_until([&] { return !d->pictures_pending(); }, 30000));
        EXPECT_EQ(d->preview_image().convertToFormat(QImage::Format_RGB32), solid(QSize(9, 9), Qt::red));
        d->ok_button()->click();
    }
    EXPECT_EQ(test::read_file_bytes(picture_file), before);
    // Keep tells the window that its picture is unchanged, although step 2 had stored a new one
    // through another dialog.
    EXPECT_EQ(windows.last.picture, PageWindowChange::Picture::Keep);

    // 4. "Löschen": No changes nothing; Yes and ok delete P_1.BMP.
    {
        auto d = page_dialog(QStringLiteral("PA1"));
        ASSERT_TRUE(test::wait_until([&] { return !d->pictures_pending(); }, 30000));
        auto script = std::make_shared<ScriptedResponder>();
        // Answers are used in the order they are queued: the first click on delete gets No and
        // must leave the preview, the second gets Yes and empties it.
        script->expect_question(QStringLiteral("Hintergrundbild entfernen"), QMessageBox::No);
        script->expect_question(QStringLiteral("Hintergrundbild entfernen"), QMessageBox::Yes);
        ScopedResponder guard(script);
        d->Pic_delete()->click();
        EXPECT_FALSE(d->preview_image().isNull());
        d->Pic_delete()->click();
        EXPECT_TRUE(d->preview_image().isNull());
        EXPECT_TRUE(d->Bild_Pfad().isEmpty());
        d->ok_button()->click();
    }
    EXPECT_FALSE(QFileInfo::exists(picture_file));
    EXPECT_EQ(no_picture(), "NO");
    EXPECT_EQ(windows.last.picture, PageWindowChange::Picture::Clear);
}

TEST_F(PageDialogs, APopupStoresDisplayZeroAndItsPopupFields)
{
    SEITE_Typ p = *f.st.Dateien.read_page(popup);
    // The record is given -1 on purpose, a style a popup should not have: the dialog must show
    // "Touchpanel" all the same and store 0 on ok.
    p.Display = -1;
    ASSERT_TRUE(f.st.Dateien.write_page(p));
    auto d = page_dialog(QStringLiteral("PP2"));
    EXPECT_EQ(d->help_context(), 17);
    EXPECT_TRUE(d->Popup_Frame()->isEnabled());
    EXPECT_FALSE(d->Action_Style(0)->isEnabled());
    EXPECT_TRUE(d->Action_Style(1)->isChecked());
    EXPECT_TRUE(d->Modal_Unmodal(0)->isChecked());
    EXPECT_EQ(d->PopupTime()->text(), "0");
    // The second choice is stored as Bound 0.
    d->Modal_Unmodal(1)->setChecked(true);
    // Non-digits are dropped as in the size fields: "5a5" becomes 55.
    d->PopupTime()->setText(QStringLiteral("5a5"));
    // Starts from the file that already holds Display -1, so the 0 here proves that ok rewrites
    // the style although its buttons are disabled.
    const QByteArray expected = f.page_file_with(popup, [](SEITE_Typ& s) {
        s.Display = 0;
        s.Bound = 0;
        s.PopupTime = 55;
    });
    d->ok_button()->click();
    EXPECT_EQ(f.page_file(), expected);
}

TEST_F(PageDialogs, OkChangesTheWindowOfThePageKeyNotTheActiveOne)
{
    RegistryPageWindows registry;
    // Replaces the recorder with the implementation that looks up real windows. This must happen
    // before the dialog is made from ctx; the registry is declared first so that it outlives both
    // dialogs.
    ctx.windows = &registry;
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    QMdiSubWindow* own = page_window(area, QStringLiteral("PA1"), QStringLiteral("Start (ID=1)"));
    QMdiSubWindow* other = page_window(area, QStringLiteral("PP2"), QStringLiteral("Auswahl (ID=2)"));
    area.setActiveSubWindow(other); // a link command activated another page meanwhile
    // Taken after the activation, so that a size change caused by activating the window is not
    // blamed on ok.
    const QSize other_size = other->size();

    kvl::put_picture_on_clipboard(solid(QSize(40, 30), Qt::blue));
    auto d = page_dialog(QStringLiteral("PA1"));
    d->PageName()->setText(QStringLiteral("Wohnen"));
    d->Resolution(0)->setText(QStringLiteral("320"));
    d->Resolution(1)->setText(QStringLiteral("240"));
    d->take_clipboard();
    d->ok_button()->click();
    ASSERT_TRUE(test::wait_until([&] { return d->result() == QDialog::Accepted; }, 30000));
    EXPECT_EQ(own->windowTitle(), "Wohnen (ID=1)");
    // The size in the fields is that of the inner widget; the sub window around it is larger by
    // its frame.
    EXPECT_EQ(own->widget()->size(), QSize(320, 240));
    // The picture itself goes to the window as its stored file (decoded there off the window thread).
    EXPECT_EQ(QImage(QDir(f.folder).filePath(QStringLiteral("P_1.BMP"))).convertToFormat(QImage::Format_RGB32),
              solid(QSize(40, 30), Qt::blue));
    EXPECT_EQ(other->windowTitle(), "Auswahl (ID=2)");
    EXPECT_EQ(other->size(), other_size);

    // Without an open window only record and tree change.
    delete own;
    // The window is gone but the key still names a page. No picture was changed this time, so ok
    // is finished when the click returns and the record can be read at once.
    auto again = page_dialog(QStringLiteral("PA1"));
    again->PageName()->setText(QStringLiteral("Ohne Fenster"));
    again->ok_button()->click();
    EXPECT_EQ(f.st.Dateien.read_page(start)->Name, "Ohne Fenster");
    EXPECT_EQ(renamed.last(), "PA1=Ohne Fenster");
}

TEST_F(PageDialogs, APictureThatCannotBeWrittenIsReportedAndTheRecordStillWritten)
{
    // A folder in the place of the picture file: the bitmap cannot be written.
    ASSERT_TRUE(QDir(f.folder).mkdir(QStringLiteral("P_1.BMP")));
    kvl::put_picture_on_clipboard(solid(QSize(4, 4), Qt::blue));
    auto d = page_dialog(QStringLiteral("PA1"));
    d->take_clipboard();
    d->PageName()->setText(QStringLiteral("Trotzdem"));
    auto script = std::make_shared<ScriptedResponder>();
    // The message has to name the file that failed. It may come only while the picture is being
    // written, so the guard also spans the wait and not just the click.
    script->expect_message(QStringLiteral("P_1.BMP"));
    {
        ScopedResponder guard(script);
        d->ok_button()->click();
        ASSERT_TRUE(test::wait_until([&] { return d->result() == QDialog::Accepted; }, 30000));
    }
    // A failed picture does not hold back the other fields: the dialog is accepted and the new
    // name is on disk.
    EXPECT_EQ(f.st.Dateien.read_page(start)->Name, "Trotzdem");
}

// ---- popup positioning ----

namespace {

class PopupPosition : public PageDialogs {
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();                                                                   // PA1 "Start" 300 x 200, PP2 "Auswahl" 100 x 80 at 50, 40
        // Created after "Start" but sorted before it by name, so the background list can be told
        // apart from file order: "alpha" is index 0, "Start" index 1.
        alpha = f.page(QStringLiteral("PA"), QStringLiteral("alpha"), 800, 600, Qt::darkGreen); // large: half size
        other = f.page(QStringLiteral("PP"), QStringLiteral("Andere"), 200, 150, Qt::cyan, 10, 20);
        // This name would come first in the sorted list. Were deleted pages listed, every
        // background index used below would be off by one.
        gone = f.page(QStringLiteral("PA"), QStringLiteral("Aaa geloescht"), 300, 200);
        f.delete_page(gone);
        // The grid step in pixels for the arrow keys: 5 is what the key test adds to the top and
        // takes from the sizes.
        f.st.Optionen.Raster_Pixel = 5;
    }
    std::unique_ptr<Design_Popup_Position> open(const QString& key = QStringLiteral("PP2"))
    {
        // The dialog must be shown, as the tests check the visibility of the handles and send
        // mouse and key events to its widgets. Settings it reads on opening have to be set before
        // this call.
        auto d = std::make_unique<Design_Popup_Position>(ctx, key);
        d->show();
        return d;
    }
    // Left, top, width, height in this order; the tests index the list by it, so [2] is the width.
    static QStringList fields(const Design_Popup_Position& d)
    {
        return {d.Pos_Left_txt()->text(), d.Pos_Top_txt()->text(), d.Pos_Width_txt()->text(),
                d.Pos_Height_txt()->text()};
    }
    qint32 alpha = 0, other = 0, gone = 0;
};

// The page's stored picture arrives from a decoder; the clipboard taken meanwhile wins, and the
// stored picture shows nowhere.
class HostileLatePagePictures : public PageDialogs {};

TEST_F(HostileLatePagePictures, TheClipboardWinsOverTheStoredPictureOnItsWay)
{
    f.bitmap(QStringLiteral("P_1.BMP"), QSize(9, 9), Qt::green);
    kvl::put_picture_on_clipboard(solid(QSize(6, 4), Qt::blue));
    auto d = page_dialog(QStringLiteral("PA1"));
    ASSERT_TRUE(d->pictures_pending()); // nothing decoded before the event loop turns
    // Taken while the stored picture is still on its way. Waiting until nothing is pending gives
    // the late green picture its chance to overwrite the blue one, which must not happen.
    d->take_clipboard();
    ASSERT_TRUE(test::wait_until([&] { return !d->pictures_pending(); }, 30000));
    EXPECT_EQ(d->preview_image().convertToFormat(QImage::Format_RGB32), solid(QSize(6, 4), Qt::blue));
}

} // namespace

TEST_F(PopupPosition, ListsPreviewsAndTheRememberedBackgroundIndex)
{
    // Set before opening, since the dialog picks its background page from it.
    f.st.Eigenschaften.Popup_Hintergrund_Index = 1;
    auto d = open();
    EXPECT_EQ(d->DatSatzNo()->text(), "PP2");
    EXPECT_EQ(d->PopupName_Label()->text(), "Auswahl");
    ASSERT_EQ(d->Backgrd_Page()->count(), 2); // sorted by name, without the deleted page
    EXPECT_EQ(d->Backgrd_Page()->itemText(0), "alpha");
    EXPECT_EQ(d->Backgrd_Page()->itemText(1), "Start");
    ASSERT_EQ(d->Popup_List()->count(), 2); // file order
    EXPECT_EQ(d->Popup_List()->itemText(0), "Auswahl");
    EXPECT_EQ(d->Popup_List()->currentIndex(), 0);
    EXPECT_EQ(d->Backgrd_Page()->currentIndex(), 1); // "Start", 300 x 200 at full size
    EXPECT_EQ(d->Vorschau_Faktor(), 1);
    EXPECT_EQ(fields(*d), (QStringList{"50", "40", "100", "80"}));
    EXPECT_EQ(d->Backgrd_Page_Pic()->geometry(), QRect(120, 51, 300, 200));
    // The popup is placed relative to the background at 120, 51: 120 + 50 = 170 and 51 + 40 = 91.
    EXPECT_EQ(d->Popup_Page_Pic()->geometry(), QRect(170, 91, 100, 80));
    // Edges are given as left, right, top, bottom of the background: 120 + 300 = 420 and 51 + 200
    // = 251.
    EXPECT_EQ(d->bounds(), (Edges{120, 420, 51, 251}));
    // The popup preview shows the popup's colour; the background the page's.
    EXPECT_EQ(d->Popup_Page_Pic()->picture().pixelColor(50, 40), QColor(Qt::yellow));

    // A large page: both previews at half size, the popup kept relative to the page.
    d->Backgrd_Page()->setCurrentIndex(0);
    EXPECT_EQ(d->Vorschau_Faktor(), 2);
    EXPECT_EQ(d->Backgrd_Page_Pic()->geometry(), QRect(120, 51, 400, 300));
    // At factor 2 offset and size are halved: 120 + 50 / 2 = 145, 51 + 40 / 2 = 71, size 50 x 40.
    // The fields keep the page's own pixels.
    EXPECT_EQ(d->Popup_Page_Pic()->geometry(), QRect(145, 71, 50, 40));
    EXPECT_EQ(fields(*d), (QStringList{"50", "40", "100", "80"}));
    EXPECT_EQ(d->bounds(), (Edges{120, 520, 51, 351}));
    // And back: full size again at the same place.
    d->Backgrd_Page()->setCurrentIndex(1);
    EXPECT_EQ(d->Vorschau_Faktor(), 1);
    EXPECT_EQ(d->Popup_Page_Pic()->geometry(), QRect(170, 91, 100, 80));
    // Leaves index 0 selected, so that the value kept on closing differs from the 1 the test began
    // with.
    d->Backgrd_Page()->setCurrentIndex(0);
    d->close();
    EXPECT_EQ(f.st.Eigenschaften.Popup_Hintergrund_Index, 0); // a list index, kept for the next opening

    // An index past the list selects the first entry.
    f.st.Eigenschaften.Popup_Hintergrund_Index = 7;
    auto again = open();
    EXPECT_EQ(again->Backgrd_Page()->currentIndex(), 0);
}

TEST_F(PopupPosition, PopupDatenVonLendsPlaceAndSizeAndOkWritesOnlyTheFourFields)
{
    auto d = open();
    // Entry 1 is "Andere". Its numbers go into the fields, but the dialog goes on editing PP2:
    // key, name and colour stay those of "Auswahl".
    d->Popup_List()->setCurrentIndex(1);
    EXPECT_EQ(fields(*d), (QStringList{"10", "20", "200", "150"}));
    // The preview keeps showing the dialog's own popup.
    EXPECT_EQ(d->Popup_Page_Pic()->picture().pixelColor(5, 5), QColor(Qt::yellow));
    // The borrowed 10, 20, 200, 150 times 15 gives 150, 300, 3000 and 2250. The other bytes must
    // equal the file before ok.
    const QByteArray expected = f.page_file_with(popup, [](SEITE_Typ& p) {
        p.Left = 150;
        p.Top = 300;
        p.Width = 3000;
        p.Height = 2250;
    });
    d->ok_button()->click();
    EXPECT_EQ(f.page_file(), expected);
    EXPECT_EQ(windows.keys, QStringList{"PP2"});
    EXPECT_EQ(windows.size, QSize(200, 150));
}

TEST_F(PopupPosition, OkRaisesSizesBelowFortyWithAMessage)
{
    auto d = open();
    // Below the smallest size of 40, so ok stores 40 * 15 = 600 units; the height of 300 is large
    // enough and is stored unchanged.
    d->Pos_Width_txt()->setText(QStringLiteral("25"));
    d->Pos_Height_txt()->setText(QStringLiteral("300"));
    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Seitengröße korrigiert !!"));
    {
        ScopedResponder guard(script);
        d->ok_button()->click();
    }
    EXPECT_EQ(script->seen().front().icon, QMessageBox::Information);
    const SEITE_Typ p = *f.st.Dateien.read_page(popup);
    EXPECT_EQ(p.Width, 40 * 15);
    EXPECT_EQ(p.Height, 300 * 15);
}

TEST_F(PopupPosition, HandlesDragAndKeysStayInsideTheBackground)
{
    f.st.Eigenschaften.Popup_Hintergrund_Index = 1;
    auto d = open(); // over "Start" 300 x 200: bounds 120..420, 51..251; popup 170..270, 91..171
    QTest::mousePress(d->Popup_Page_Pic(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(d->handles_shown());
    EXPECT_TRUE(d->SelectBox(Handle::SO)->isVisible());
    // The handle of the lower right corner: 170 + 100 = 270 and 91 + 80 = 171.
    EXPECT_EQ(d->SelectBox(Handle::SO)->pos(), QPoint(270, 171));
    // The drag stops with the popup's edge on the background's edge, keeping its size.
    d->drag_popup(QPointF(10 * 15 + 3000, 10 * 15));
    QTest::mouseRelease(d->Popup_Page_Pic(), Qt::LeftButton);
    EXPECT_EQ(d->Popup_Page_Pic()->geometry(), QRect(320, 91, 100, 80));
    EXPECT_EQ(fields(*d), (QStringList{"200", "40", "100", "80"}));

    // The right handle pulled to 3 pixels stops at 6; past the background at its edge.
    d->press_handle(Handle::O);
    // 100 - 97 would leave 3 pixels, so the width is held at 6. Pulled far to the right, the edge
    // stops at 420 and the width is 420 - 320 = 100 again.
    d->pull_handle(Handle::O, -97, 0);
    EXPECT_EQ(fields(*d)[2], "6");
    d->pull_handle(Handle::O, 500, 0);
    d->release_handle(Handle::O);
    EXPECT_EQ(fields(*d)[2], "100");
    EXPECT_EQ(d->SelectBox(Handle::O)->x(), 420);

    // Ctrl+Down moves by the grid step; at the bottom edge the popup shrinks by one step.
    d->Pos_Top_txt()->setText(QStringLiteral("120")); // bottom on the edge (120 + 80 = 200)
    // A press without a drag makes sure the popup is selected for the keys and leaves it where it
    // is.
    QTest::mousePress(d->Popup_Page_Pic(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(d->Popup_Page_Pic(), Qt::LeftButton);
    // The keys go to the ok button to show that the dialog handles them while a child has them.
    // The top moves from 120 to 125 and the height falls from 80 to 75, so the bottom stays at
    // 200.
    QTest::keyClick(d->ok_button(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(fields(*d), (QStringList{"200", "125", "100", "75"}));
    // Shift with an arrow changes the size and not the place: one step off the width, 100 - 5 =
    // 95.
    QTest::keyClick(d->ok_button(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(fields(*d)[2], "95");
    // Esc hides the handles; arrows then do nothing.
    QTest::keyClick(d->ok_button(), Qt::Key_Escape);
    EXPECT_FALSE(d->handles_shown());
    // Escape would by default reject a QDialog; here it is used up by hiding the handles.
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d->ok_button(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(fields(*d)[1], "125");

    // Typed values are not limited.
    d->Pos_Left_txt()->setText(QStringLiteral("900"));
    // The page is 300 wide, yet the preview follows to 1020; the limits hold for dragging and
    // keys, not for typing.
    EXPECT_EQ(d->Popup_Page_Pic()->x(), 120 + 900);
}

TEST_F(PopupPosition, CentringAndAbbrechenWriteNothing)
{
    f.st.Eigenschaften.Popup_Hintergrund_Index = 0; // "alpha" 800 x 600 at half size
    const QByteArray before = f.page_file();
    auto d = open();
    ASSERT_EQ(d->Vorschau_Faktor(), 2);
    d->Pos_Width_txt()->setText(QStringLiteral("301"));
    d->Horz_zentrieren()->click();
    // Centring uses the page's full 800 pixels although the preview is halved: (800 - 301) / 2 =
    // 249.5, cut to 249.
    EXPECT_EQ(d->Pos_Left_txt()->text(), "249");
    d->Pos_Height_txt()->setText(QStringLiteral("700")); // higher than the page
    d->Vert_zentrieren()->click();
    // (600 - 700) / 2 would be -50; a popup higher than the page is put at 0 instead.
    EXPECT_EQ(d->Pos_Top_txt()->text(), "0");
    d->cancel_button()->click();
    EXPECT_EQ(f.page_file(), before);
    EXPECT_TRUE(windows.keys.isEmpty());
}

TEST_F(PopupPosition, WithoutStandardPagesTheBackgroundStaysBlankAtItsDesignSize)
{
    // A separate project with a popup as its single page, as the shared fixture has standard
    // pages. It is declared before the dialog, which uses its data.
    test::PanelFixture empty;
    const qint32 only = empty.page(QStringLiteral("PP"), QStringLiteral("Nur Popup"), 100, 50);
    PropertyContext c{empty.st, &windows, {}, {}, {}};
    Design_Popup_Position d(c, QStringLiteral("PP%1").arg(only));
    EXPECT_EQ(d.Backgrd_Page()->count(), 0);
    EXPECT_TRUE(d.Backgrd_Page_Pic()->picture().isNull());
    EXPECT_EQ(d.Backgrd_Page_Pic()->geometry(), QRect(120, 51, 529, 418));
    // With no page to measure, the bounds follow the design size: 120 + 529 = 649 and 51 + 418 =
    // 469.
    EXPECT_EQ(d.bounds(), (Edges{120, 649, 51, 469}));
}

TEST_F(PageDialogs, LanguageTextsRelabelWithTheDesignEndings)
{
    const QString file = QDir(f.folder).filePath(QStringLiteral("Test.lng"));
    // Text numbers with their translations. The dialog keeps the punctuation of its own labels
    // around them: 161 gives "Name :", 749 "Horizontal-" and 843 "Popup timer =".
    ASSERT_TRUE(test::write_file_bytes(
        file, test::language_file_bytes({{836, "Page properties"}, {161, "Name"}, {742, "Position"}, {749, "Horizontal"}, {843, "Popup timer"}, {60, "OK"}, {792, "Popup placement"}, {798, "centre"}})));
    ASSERT_TRUE(Sprachdatei_oeffnen(file));
    // Both dialogs must be built while the language file is open. It is closed before the checks,
    // so the labels have to keep their texts by themselves.
    auto d = page_dialog(QStringLiteral("PA1"));
    Design_Popup_Position p(ctx, QStringLiteral("PP2"));
    Sprachdatei_schliessen();
    EXPECT_EQ(d->windowTitle(), "Page properties");
    EXPECT_EQ(d->ok_button()->text(), "OK");
    EXPECT_EQ(d->cancel_button()->text(), "Abbrechen"); // no text 61: the design text stays
    QStringList labels;
    for (const QLabel* l : d->findChildren<QLabel*>())
        labels << l->text();
    for (const char* t : {"Name :", "-Position :", "Horizontal-", "Popup timer ="})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(t))) << t;
    EXPECT_EQ(p.windowTitle(), "Popup placement");
    EXPECT_EQ(p.Horz_zentrieren()->text(), "centre");
}

// The button and slider property dialogs, offscreen on a designer with an open panel project and
// its page editor: records, picture files, tree nodes and the controls on the editor windows.
#include "testing/window_walk.h"
#include "common/ui/clipboard_picture.h"
#include "designer/core/tests/page_editor_fixture.h"

#include "command_designer/ui/protokoll_main_form.h"
#include "designer/core/project_tree.h"
#include "designer/core/ui/project_overview.h"
#include "designer/properties/element_properties.h"
#include "designer/properties/ui/button_kit_window.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace kvl;

namespace {

// A picture of one colour lets a test tell by a single pixel which source a preview or a file came
// from.
QImage solid(QSize size, QColor c)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Gives each test a PropertyDialogs on the base fixture's window and editor, an empty temporary
// picture library and one page of 400 x 300. A test adds an element and opens its dialog either
// through the element menu, which needs the element placed and the page shown, or directly with
// props->context(). Changes are then checked in the record files, in the project's pictures and on
// the editor window.
class ElementDialogs : public test::PageEditorFixture {
protected:
    void SetUp() override
    {
        PageEditorFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would use a window or an editor that may not exist.
        if (HasFatalFailure())
            return;
        props = std::make_unique<PropertyDialogs>(st, *window);
        props->set_page_windows(editor.get());
        ASSERT_TRUE(library.isValid());
        // Both picture folders are the same one, so a thumbnail number means the same file
        // whichever folder a button searches.
        st.Pfad_Bilder = library.path();
        st.Pfad_Bilder_temp = library.path();
        page = add_page(QStringLiteral("PA"), 400, 300);
        // The clipboard is shared by the whole process; a picture left by an earlier test would
        // otherwise be taken here.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        // The dialogs were built on the fixture's state and window, so they go before the base
        // class takes its part down.
        props.reset();
        PageEditorFixture::TearDown();
    }

    // Puts an element into the page's next free slot; then the tree and a window show it.
    void place(const QString& kind, qint32 id)
    {
        // Only the page record in the file changes, so show_page has to come afterwards. Without a
        // free slot the page is written back as it was.
        SEITE_Typ p = *st.Dateien.read_page(page);
        for (Element_Slot_Typ& s : p.Slots)
            if (!s.used()) {
                s = {kind, id};
                break;
            }
        ASSERT_TRUE(st.Dateien.write_page(p));
    }
    RVPForm* show_page()
    {
        // The tree is rebuilt from the files, so elements placed before this call get their nodes;
        // the tests later read the renamed node from it.
        window->tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
        return open(page);
    }
    // " Eigenschaften..." of the element menu on the element of that kind and ID.
    void element_menu(RVPForm* w, const QString& kind, qint32 id)
    {
        // The command works on the selected element, so the selection comes first. The handler for
        // the modal dialog must already be set with on_next_modal when this is called.
        editor->EDIT_SelectControl_byID(*w, kind, id);
        window->run(DesignerCommand::ElementEigenschaften);
    }
    QByteArray button_file() const { return file_bytes(PanelFiles::kButtonFile); }
    QByteArray slider_file() const { return file_bytes(PanelFiles::kSliderFile); }
    QString tree_text(const QString& key) { return window->tree()->item(key)->text(0); }

    // Waits until the dialog's pictures arrived; until its ok closed it.
    template <class D>
    static void settle(const D& d)
    {
        // A timeout here ends only this helper, not the calling test, because a fatal assertion
        // returns from the function it stands in.
        ASSERT_TRUE(test::wait_until([&d] { return !d.pictures_pending(); }, 30000));
    }
    template <class D>
    static void closed(const D& d)
    {
        // Ok does not close the dialog at once, so files may be checked only after the result has
        // turned to Accepted.
        ASSERT_TRUE(test::wait_until([&d] { return d.result() == QDialog::Accepted; }, 30000));
    }

    // The picture search answered: thumbnail i of the library (0: cancel).
    static void answer_search(int i)
    {
        // Only prepares the answer; it has to be called before the click that opens the search.
        // Thumbnails count from 1 in name order, so with a_gone.bmp and b_keep.bmp in the library
        // 1 picks a_gone.bmp.
        test::on_next_modal<Design_Picture_Search_Select>([i](Design_Picture_Search_Select* d) {
            if (i > 0) {
                d->pick(i);
                d->ok_button()->click();
            } else {
                d->cancel_button()->click();
            }
        });
    }
    QString library_picture(const QString& name, QColor c, QSize size = QSize(12, 8))
    {
        // The name decides the thumbnail number, since the search lists the library sorted by
        // name.
        const QString path = QDir(library.path()).filePath(name);
        EXPECT_TRUE(solid(size, c).save(path, "BMP"));
        return path;
    }
    // A missing file gives a null image, so tests of absence use has_file instead.
    QImage project_picture(const QString& name) const { return QImage(QDir(dir).filePath(name)); }

    std::unique_ptr<PropertyDialogs> props;
    QTemporaryDir library;
    qint32 page = 0;
};

} // namespace

// ---- button ----

TEST_F(ElementDialogs, ButtonOkWritesItsFieldsTheTreeNodeAndTheControl)
{
    const qint32 id = add_button(page, 10, 20, 65, 54, QStringLiteral("Licht"));
    place(QStringLiteral("BU"), id);
    RVPForm* w = show_page();
    ASSERT_TRUE(w);
    // Starts from the stored record and changes just the fields edited below, so whatever the
    // dialog does not offer must come back unchanged.
    TASTE_Typ expected = *st.Dateien.read_button(id);
    // Set when the handler runs. Without the check on it the test would pass although no dialog
    // opened and none of the expectations inside were tried.
    bool shown = false;
    test::on_next_modal<Design_Button_Eigenschaften>(
        [&](Design_Button_Eigenschaften* d) {
            EXPECT_EQ(d->DatSatzNo()->text(), QString::number(id));
            EXPECT_EQ(d->ButtonName()->text(), "Licht");
            // The Resolution fields are width, height, left and top, in pixels: the button was
            // added at 10, 20 with 65 x 54.
            EXPECT_EQ(d->Resolution(0)->text(), "65");
            EXPECT_EQ(d->Resolution(3)->text(), "20");
            EXPECT_EQ(d->Button_Mode()->count(), 3);
            EXPECT_EQ(d->Button_Mode()->itemText(2), "aktive Verriegelung");
            EXPECT_TRUE(d->Status_Opt(0)->isChecked());
            EXPECT_FALSE(d->Protok_Design(0)->isEnabled()); // no reference project
            EXPECT_TRUE(d->preview_image(0).isNull());
            d->ButtonName()->setText(QStringLiteral("  Deckenlicht  "));
            // The letter is dropped and the digits close up, so the width becomes 80.
            d->Resolution(0)->setText(QStringLiteral("8a0")); // digits only
            d->Resolution(1)->setText(QStringLiteral("40"));
            d->Resolution(2)->setText(QStringLiteral("5"));
            d->Resolution(3)->setText(QStringLiteral("6"));
            d->Button_Mode()->setCurrentIndex(2);
            d->Status_Opt(1)->setChecked(true);
            d->Kommando(0)->setText(QString(100, QLatin1Char('C')) + QLatin1Char('~'));
            d->Kommando(1)->setText(QStringLiteral("   "));
            d->ok_button()->click();
        },
        &shown);
    element_menu(w, QStringLiteral("BU"), id);
    ASSERT_TRUE(shown);

    expected.Name = QStringLiteral("Deckenlicht");
    // The record holds twips at 15 to the pixel, so 80 pixels are 1200.
    expected.Width = 80 * 15;
    expected.Height = 40 * 15;
    expected.Left = 5 * 15;
    expected.Top = 6 * 15;
    expected.Mode = 2;
    expected.State = 1;
    expected.Command[0] = QString(100, QLatin1Char('C')); // cut to 100: the "~" goes
    expected.Command[1] = QString();
    QByteArray file = button_file();
    // Records have a fixed size and IDs count from 1, so record id starts at (id - 1) * kSize.
    // Comparing the raw bytes also catches changes in fields the test does not name.
    EXPECT_EQ(file.mid(qsizetype(id - 1) * TASTE_Typ::kSize, TASTE_Typ::kSize), expected.write());
    EXPECT_EQ(tree_text(QStringLiteral("BU") + QString::number(id)), "Deckenlicht");
    EXPECT_EQ(window->tree()->Proj_Explorer()->currentItem(), window->tree()->item(QStringLiteral("BU") + QString::number(id)));
    const int i = element(w, ElementKind::Button, id);
    // The page model keeps twips and the widget pixels: 75, 90, 1200 and 600 divided by 15 are the
    // 5, 6, 80 and 40 below.
    EXPECT_EQ(w->page().at(i).geometry, QRectF(75, 90, 1200, 600));
    EXPECT_EQ(w->element_widget(i)->geometry(), QRect(5, 6, 80, 40));
    EXPECT_FALSE(has_file(button_picture(id, 0))); // no picture given: none written
}

TEST_F(ElementDialogs, ButtonCancelAndCloseBoxWriteNothing)
{
    const qint32 id = add_button(page, 10, 20);
    const QByteArray before = button_file();
    // Runs the same edits twice, since the close box and the cancel button are separate ways out
    // and both must drop them.
    for (const bool close_box : {false, true}) {
        Design_Button_Eigenschaften d(props->context(), QString::number(id));
        d.ButtonName()->setText(QStringLiteral("anders"));
        d.Kommando(0)->setText(QStringLiteral("ON 1~"));
        kvl::put_picture_on_clipboard(solid(QSize(4, 4), Qt::red));
        // Takes a picture as well as texts, so that a wrongly written picture file would show up
        // too.
        d.take_clipboard(0);
        if (close_box)
            d.close();
        else
            d.cancel_button()->click();
        EXPECT_EQ(button_file(), before);
        EXPECT_FALSE(has_file(button_picture(id, 0)));
    }
}

TEST_F(ElementDialogs, ButtonPictureMarkers)
{
    // The blocks below build on each other's files: row 0 starts with a yellow picture, row 1 gets
    // its file from the clipboard in the second block, and the third removes it again.
    const qint32 id = add_button(page, 10, 20);
    const QString gone = library_picture(QStringLiteral("a_gone.bmp"), Qt::blue);
    library_picture(QStringLiteral("b_keep.bmp"), Qt::green);
    picture(button_picture(id, 0), Qt::yellow); // B_0_ exists, B_1_ not

    // A cancelled search sets "_Abbrechen" and writes nothing; the preview stays.
    {
        Design_Button_Eigenschaften d(props->context(), QString::number(id));
        // The yellow preview is decoded after the constructor, so it is waited for before its
        // pixel is read.
        settle(d);
        EXPECT_EQ(d.preview_image(0).pixelColor(0, 0), QColor(Qt::yellow));
        // Set before the click, because the click opens the modal search that this answers.
        answer_search(0);
        d.Button_Picture(0)->click();
        EXPECT_EQ(d.Bild_Quelle(0), kPictureCancelled);
        EXPECT_EQ(d.preview_image(0).pixelColor(0, 0), QColor(Qt::yellow));
        // A library file chosen and gone at ok is not written.
        answer_search(1);
        // Thumbnail 1 is a_gone.bmp, the first name in the sorted library.
        d.Button_Picture(3)->click(); // temporary folder, row AN
        EXPECT_EQ(d.Bild_Quelle(1), gone);
        EXPECT_EQ(st.Eigenschaften.Design_LWPath_SearchMode, 1);
        settle(d);
        EXPECT_EQ(d.preview_image(1).pixelColor(0, 0), QColor(Qt::blue));
        // Removed only after its preview has arrived, so the dialog still shows blue while ok
        // finds no file to copy.
        ASSERT_TRUE(QFile::remove(gone));
        // An empty clipboard changes nothing.
        d.Clipb_copy(0)->click();
        EXPECT_EQ(d.Bild_Quelle(0), kPictureCancelled);
        d.ok_button()->click();
        closed(d);
        // Neither row is written: row 1 has lost its source file, and row 0 still carries the
        // cancelled marker, so its yellow picture stays as it was.
        EXPECT_FALSE(has_file(button_picture(id, 1)));
        EXPECT_EQ(project_picture(button_picture(id, 0)).pixelColor(0, 0), QColor(Qt::yellow));
    }
    // The clipboard writes its row.
    {
        Design_Button_Eigenschaften d(props->context(), QString::number(id));
        kvl::put_picture_on_clipboard(solid(QSize(6, 5), Qt::red));
        // The size of 6 x 5 differs from the library's 12 x 8, so the check on the written file
        // shows that it came from the clipboard and kept its size.
        d.Clipb_copy(1)->click();
        EXPECT_EQ(d.Bild_Quelle(1), kFromClipboard);
        d.ok_button()->click();
        closed(d);
        EXPECT_EQ(project_picture(button_picture(id, 1)).size(), QSize(6, 5));
        EXPECT_EQ(project_picture(button_picture(id, 1)).pixelColor(0, 0), QColor(Qt::red));
    }
    // A swap writes both rows; an empty preview writes nothing.
    ASSERT_TRUE(QFile::remove(QDir(dir).filePath(button_picture(id, 1))));
    {
        Design_Button_Eigenschaften d(props->context(), QString::number(id));
        // Row 1 has no file now, so the swap moves yellow to row 1 and leaves row 0 empty. Both
        // rows are marked as coming from the clipboard, yet only the one with a picture is
        // written.
        d.Changer_Button()->click();
        EXPECT_EQ(d.Bild_Quelle(0), kFromClipboard);
        EXPECT_EQ(d.Bild_Quelle(1), kFromClipboard);
        EXPECT_TRUE(d.preview_image(0).isNull());
        d.ok_button()->click();
        closed(d);
        EXPECT_EQ(project_picture(button_picture(id, 1)).pixelColor(0, 0), QColor(Qt::yellow));
        EXPECT_EQ(project_picture(button_picture(id, 0)).pixelColor(0, 0), QColor(Qt::yellow)); // stays
    }
}

TEST_F(ElementDialogs, ButtonCommandGetsTildeOnLeavingAndTheProtocolDesigner)
{
    const qint32 id = add_button(page, 10, 20);
    // A reference project is what enables the protocol designer buttons; the first button test,
    // without one, finds them disabled.
    st.PROJEKT_StudioRef = QStringLiteral("Haus");
    st.PROJEKT_Daten.StudioRef = QDir(dir).filePath(QStringLiteral("ref/Haus.KVL"));
    st.PROJEKT_Daten.DevNr = 131;
    Design_Button_Eigenschaften d(props->context(), QString::number(id));
    d.show();
    // Leaving a field is seen through focus changes, which need a shown and active window.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(d.Protok_Design(1)->isEnabled());
    // Leaving the field appends "~"; blanks only get none.
    d.Kommando(0)->setFocus();
    d.Kommando(0)->setText(QStringLiteral("ON [1:1] 1"));
    d.Kommando(1)->setFocus();
    EXPECT_EQ(d.Kommando(0)->text(), "ON [1:1] 1~");
    d.Kommando(1)->setText(QStringLiteral("  "));
    // Moving the focus on is the step that makes the second command field be left.
    d.ButtonName()->setFocus();
    EXPECT_EQ(d.Kommando(1)->text(), "  ");
    // Typing stops at 100 characters.
    d.Kommando(1)->clear();
    QTest::keyClicks(d.Kommando(1), QString(105, QLatin1Char('x')));
    EXPECT_EQ(d.Kommando(1)->text().size(), 100);

    bool shown = false;
    test::on_next_modal<Protokoll_Main_Form>(
        [&](Protokoll_Main_Form* form) {
            // The designer receives the command as the field holds it, the limit of 100
            // characters, the folder of the reference project without the file name, and the
            // device number.
            EXPECT_EQ(form->Protok_Rueckwaerts_Aufloesung, "ON [1:1] 1~");
            EXPECT_EQ(form->Protok_Max_Zeichen_Laenge, 100);
            EXPECT_EQ(form->Protok_Projekt_LW_Path, QDir(dir).filePath(QStringLiteral("ref")));
            EXPECT_EQ(form->Protok_Projekt_DevNr, 131);
            EXPECT_TRUE(d.Designer_laeuft());
            // The surrounding blanks test the trimming: the field ends up with "OFF [1:1] 1~" and
            // no second "~".
            form->Protok_Syntax_Rueckgabe = QStringLiteral(" OFF [1:1] 1~ ");
            // Hiding the form ends its modal run and lets the click below return.
            form->hide();
        },
        &shown);
    d.Protok_Design(0)->click();
    EXPECT_TRUE(shown);
    // The running flag was true inside the handler and must be cleared again once the designer has
    // closed.
    EXPECT_FALSE(d.Designer_laeuft());
    EXPECT_EQ(d.Kommando(0)->text(), "OFF [1:1] 1~");
}

// ---- slider ----

TEST_F(ElementDialogs, SliderOkWritesItsFieldsAndPutsTheKnobAtTheTrackCorner)
{
    // A vertical slider at 30, 20 with 31 x 148 and value 12, which the dialog shows as the
    // selected index of Level_Status.
    const qint32 id = add_slider(page, true, 30, 20, 31, 148, 12);
    REGLER_Typ r = *st.Dateien.read_slider(id);
    r.Active = 1;
    // Row 0 is stored with blanks around it to test the trimming, and row 3 is never touched, so
    // it must survive ok unchanged.
    r.Commands[0] = QStringLiteral(" a~ ");
    r.Commands[3] = QStringLiteral("D~");
    ASSERT_TRUE(st.Dateien.write_slider(r));
    place(QStringLiteral("LE"), id);
    RVPForm* w = show_page();
    ASSERT_TRUE(w);
    // A copy of the record just written; only the edited fields are changed in it before the byte
    // comparison.
    REGLER_Typ expected = r;
    bool shown = false;
    test::on_next_modal<Design_Leveler_Eigenschaften>(
        [&](Design_Leveler_Eigenschaften* d) {
            EXPECT_EQ(d->Level_Status()->currentIndex(), 12);
            EXPECT_TRUE(d->Enabled_check()->isChecked());
            EXPECT_TRUE(d->Jump_disable_check()->isEnabled());
            EXPECT_EQ(d->Tabelle()->item(0, 1)->text(), "a~");
            EXPECT_EQ(d->Tabelle()->item(25, 0)->text(), "25");
            EXPECT_EQ(d->Tabelle_SelectRow()->text(), "0");
            // For a vertical slider the base image 0 is shown; the horizontal slider in the next
            // test shows image 1.
            EXPECT_TRUE(d->LevelBasis_Image(0)->isVisibleTo(d));
            EXPECT_FALSE(d->LevelBasis_Image(1)->isVisibleTo(d));
            d->MAC_Name()->setText(QString(60, QLatin1Char('N')));
            d->Resolution(0)->setText(QStringLiteral("40"));
            d->Resolution(1)->setText(QStringLiteral("122"));
            d->Resolution(2)->setText(QStringLiteral("7"));
            d->Resolution(3)->setText(QStringLiteral("9"));
            d->Level_Status()->setCurrentIndex(25);
            d->Enabled_check()->click(); // cleared: jump lock checked and disabled
            EXPECT_TRUE(d->Jump_disable_check()->isChecked());
            EXPECT_FALSE(d->Jump_disable_check()->isEnabled());
            d->Tabelle()->setCurrentCell(1, 0); // narrowed to the command cell
            EXPECT_EQ(d->Tabelle()->currentColumn(), 1);
            EXPECT_EQ(d->Tabelle_SelectRow()->text(), "1");
            // With 100 characters the added "~" makes 101, one more than the record keeps.
            d->MAC_KommandoSyntax()->setText(QString(100, QLatin1Char('l')));
            // Taking the command turns it to upper case, adds the "~", stores it in the active row
            // 1 and moves on to row 2.
            d->TASTE_Uebernehmen()->click();
            EXPECT_EQ(d->MAC_KommandoSyntax()->text(), QString(100, QLatin1Char('L')) + QLatin1Char('~'));
            EXPECT_EQ(d->Tabelle_SelectRow()->text(), "2");
            d->ok_button()->click();
        },
        &shown);
    element_menu(w, QStringLiteral("LE"), id);
    ASSERT_TRUE(shown);

    // 60 characters were entered; the record keeps 50, and the tree node shows the same cut name.
    expected.Name = QString(50, QLatin1Char('N'));
    expected.Width = 40 * 15;
    expected.Height = 122 * 15;
    expected.Left = 7 * 15;
    expected.Top = 9 * 15;
    expected.Value = 25;
    expected.Active = 0;
    // Was not set directly: clearing the enabled box checks the jump lock.
    expected.JumpLock = 1;
    expected.Commands[0] = QStringLiteral("a~");
    // The field shows 101 characters, but the stored command is cut to 100, so its closing "~" is
    // gone.
    expected.Commands[1] = QString(100, QLatin1Char('L'));
    EXPECT_EQ(slider_file().mid(qsizetype(id - 1) * REGLER_Typ::kSize, REGLER_Typ::kSize), expected.write());
    EXPECT_EQ(tree_text(QStringLiteral("LE") + QString::number(id)), QString(50, QLatin1Char('N')));
    const int i = element(w, ElementKind::VerticalSlider, id);
    ASSERT_GE(i, 0);
    // The entered pixels times 15: 7 and 9 give 105 and 135, 40 and 122 give 600 and 1830.
    const QRectF track(105, 135, 600, 1830);
    EXPECT_EQ(w->page().at(i).geometry, track);
    EXPECT_EQ(w->page().at(i).knob, knob_at_corner(track, true)); // at the top end, whatever the value
    // The knob widget must follow the model, so both widgets share their top left corner.
    EXPECT_EQ(w->knob_widget(i)->geometry().topLeft(), w->element_widget(i)->geometry().topLeft());
}

TEST_F(ElementDialogs, SliderEditorKeysButtonsAndPictures)
{
    const qint32 id = add_slider(page, false, 30, 20, 160, 31);
    // Kept to prove that table edits stay inside the dialog until ok; this dialog is cancelled
    // after many of them.
    const QByteArray before = slider_file();
    library_picture(QStringLiteral("track.bmp"), Qt::blue, QSize(20, 4));
    {
        Design_Leveler_Eigenschaften d(props->context(), QString::number(id));
        d.show();
        // Key presses and the buttons that follow the focus need an active window.
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(d.Jump_disable_check()->isEnabled()); // Active 1
        EXPECT_TRUE(d.LevelBasis_Image(1)->isVisibleTo(&d));
        EXPECT_FALSE(d.LevelBasis_Image(0)->isVisibleTo(&d));
        // The buttons follow the focus.
        d.MAC_KommandoSyntax()->setFocus();
        EXPECT_TRUE(d.TASTE_Uebernehmen()->isVisibleTo(&d));
        EXPECT_FALSE(d.Protokoll_Hilfe()->isVisibleTo(&d)); // no reference project
        EXPECT_FALSE(d.TASTE_nachoben()->isVisibleTo(&d));
        // F5 takes, auto-advance on; Down goes to the grid, Up to the y position.
        QTest::keyClicks(d.MAC_KommandoSyntax(), QStringLiteral("on 1"));
        QTest::keyClick(d.MAC_KommandoSyntax(), Qt::Key_F5);
        EXPECT_EQ(d.table().row(0), "ON 1~");
        // Return takes as well. The field already holds "ON 1~", so no second "~" is added, and
        // the active row goes from 1 to 2.
        QTest::keyClick(d.MAC_KommandoSyntax(), Qt::Key_Return);
        EXPECT_EQ(d.table().row(1), "ON 1~");
        EXPECT_EQ(d.table().active(), 2);
        QTest::keyClick(d.MAC_KommandoSyntax(), Qt::Key_Down);
        EXPECT_TRUE(d.Tabelle()->hasFocus());
        EXPECT_TRUE(d.TASTE_nachunten()->isVisibleTo(&d));
        EXPECT_FALSE(d.TASTE_Uebernehmen()->isVisibleTo(&d));
        // F7 moves up, F6 clears, Enter copies into the field.
        QTest::keyClick(d.Tabelle(), Qt::Key_F7);
        // From row 2 the move up ends at row 1, and the grid's own current row must agree with the
        // table's active one.
        EXPECT_EQ(d.table().active(), 1);
        EXPECT_EQ(d.Tabelle()->currentRow(), 1);
        // Clears row 1 only; row 0 keeps "ON 1~" for the copy tested next.
        QTest::keyClick(d.Tabelle(), Qt::Key_F6);
        EXPECT_EQ(d.Tabelle()->item(1, 1)->text(), "");
        d.Tabelle()->setCurrentCell(0, 1);
        // Emptied first, so the text found afterwards can only have come from the grid.
        d.MAC_KommandoSyntax()->clear();
        QTest::keyClick(d.Tabelle(), Qt::Key_Return);
        EXPECT_EQ(d.MAC_KommandoSyntax()->text(), "ON 1~");
        EXPECT_TRUE(d.MAC_KommandoSyntax()->hasFocus());
        QTest::keyClick(d.MAC_KommandoSyntax(), Qt::Key_Up);
        // Resolution(3) is the top position, the field the Up key leads to.
        EXPECT_TRUE(d.Resolution(3)->hasFocus());
        d.MAC_Name()->setFocus();
        EXPECT_FALSE(d.TASTE_Uebernehmen()->isVisibleTo(&d));
        EXPECT_FALSE(d.TASTE_Loeschen()->isVisibleTo(&d));

        // F10 opens the command-syntax designer even without a reference project.
        bool shown = false;
        // The handler only hides the form, since the test is about the key opening it; the button
        // for it is hidden without a reference project, as checked above.
        test::on_next_modal<Protokoll_Main_Form>([](Protokoll_Main_Form* form) { form->hide(); }, &shown);
        QTest::keyClick(d.MAC_KommandoSyntax(), Qt::Key_F10);
        EXPECT_TRUE(shown);

        // Track from the library, knob from the clipboard.
        answer_search(1);
        d.Level_Picture(0)->click();
        settle(d);
        // The size of 20 x 4 is that of track.bmp, so the preview holds the library file unscaled.
        EXPECT_EQ(d.preview_image(0).size(), QSize(20, 4));
        EXPECT_EQ(d.LevelBasis_Image(0)->frameShape(), QFrame::NoFrame);
        kvl::put_picture_on_clipboard(solid(QSize(3, 3), Qt::red));
        d.Level_Picture(4)->click();
        EXPECT_EQ(d.Bild_Quelle(1), kFromClipboard);
        // Both rows hold a new picture at this point, which makes the missing files below a real
        // check of cancelling.
        d.cancel_button()->click();
    }
    EXPECT_EQ(slider_file(), before);
    EXPECT_FALSE(has_file(track_picture(id)));
    EXPECT_FALSE(has_file(knob_picture(id)));
    {
        Design_Leveler_Eigenschaften d(props->context(), QString::number(id));
        answer_search(1);
        d.Level_Picture(2)->click();
        kvl::put_picture_on_clipboard(solid(QSize(3, 3), Qt::red));
        // Taken without waiting for the library picture chosen just before; the knob file must
        // still end up red.
        d.Level_Picture(4)->click();
        answer_search(0); // a cancelled search: the track is not written
        d.Level_Picture(0)->click();
        d.ok_button()->click();
        // The pictures are written before the dialog counts as accepted, so the files are read
        // after this.
        closed(d);
    }
    EXPECT_FALSE(has_file(track_picture(id)));
    EXPECT_EQ(project_picture(knob_picture(id)).pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(ElementDialogs, TheToolBarOpensOneKitAsAChildWindow)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds the frame it sets (see the screen test below)";
    EXPECT_TRUE(window->enabled(DesignerCommand::Baukasten));
    window->run(DesignerCommand::Baukasten);
    Design_Button_Baukasten* kit = props->button_kit();
    ASSERT_TRUE(kit);
    // The kit is wrapped in an MDI sub-window, which is its parent widget; closing and activating
    // go through that wrapper.
    auto* sub = qobject_cast<QMdiSubWindow*>(kit->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(window->mdi_area()->activeSubWindow(), sub);
    window->run(DesignerCommand::Baukasten); // the same window again
    EXPECT_EQ(props->button_kit(), kit);
    EXPECT_EQ(kit->size(), Design_Button_Baukasten::fixed_size());
    // The editor's copy reaches the kit's key picture.
    st.Editor.Bedien_SelectPic = solid(QSize(5, 5), Qt::red);
    // The kit fetches the picture from the shared editor state on this click, so the state is
    // filled first.
    kit->Dummy_BedienPic()->click();
    EXPECT_EQ(kit->kit().pictSource.size(), QSize(5, 5));
    // Closed, it goes; the tool bar then makes a fresh one.
    QPointer<Design_Button_Baukasten> old = kit;
    sub->close();
    // The deletion is only queued by closing. Sending the queued events by hand carries it out
    // now, without a running event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QPointer turns null when the object is destroyed. Comparing addresses would prove little, as
    // a new window may get the old one's address.
    EXPECT_TRUE(old.isNull());
    window->run(DesignerCommand::Baukasten);
    EXPECT_TRUE(props->button_kit()->isVisible());
}

namespace {
// Adds nothing to the fixture; the derived class gives the tests a suite name of their own, by
// which they can be selected.
class DesktopElementDialogs : public ElementDialogs { };
// The pictures the dialogs show arrive from decoders; one given later (the clipboard, a swap)
// wins over a picture still on its way, which then shows nowhere.
class HostileLateButtonPictures : public ElementDialogs {};

TEST_F(HostileLateButtonPictures, TheClipboardAndASwapWinOverPicturesOnTheirWay)
{
    const qint32 id = add_button(page, 10, 20);
    // Each source has its own colour: yellow for row 0, blue for row 1 and red for the clipboard.
    picture(button_picture(id, 0), Qt::yellow);
    picture(button_picture(id, 1), Qt::blue);
    kvl::put_picture_on_clipboard(solid(QSize(5, 4), Qt::red));
    {
        Design_Button_Eigenschaften d(props->context(), QString::number(id));
        ASSERT_TRUE(d.pictures_pending()); // nothing decoded before the event loop turns
        // Row 0 gets red while its yellow file is still on its way.
        d.Clipb_copy(0)->click();
        // Waits until nothing is pending, so a late yellow picture would have had its chance to
        // replace the red one.
        settle(d);
        EXPECT_EQ(d.preview_image(0).pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(d.preview_image(1).pixelColor(0, 0), QColor(Qt::blue));
    }
    {
        Design_Button_Eigenschaften d(props->context(), QString::number(id));
        // The swap happens with both rows still empty, so the pictures have to arrive in each
        // other's row: blue in row 0 and yellow in row 1.
        d.Changer_Button()->click(); // before either picture arrived
        settle(d);
        EXPECT_EQ(d.preview_image(0).pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(d.preview_image(1).pixelColor(0, 0), QColor(Qt::yellow));
        d.ok_button()->click();
        closed(d);
        // Ok must write the swapped rows, which exchanges the contents of the two project files.
        EXPECT_EQ(project_picture(button_picture(id, 0)).pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(project_picture(button_picture(id, 1)).pixelColor(0, 0), QColor(Qt::yellow));
    }
    QApplication::clipboard()->clear();
}

} // namespace

// The slider table's value column holds its header also while drawn bold (the columns of the
// selected row have bold headers).
TEST_F(DesktopElementDialogs, TheSliderValueHeaderFitsItsColumn)
{
    const qint32 id = add_slider(page, false, 30, 20, 160, 31);
    Design_Leveler_Eigenschaften d(props->context(), QString::number(id));
    d.show();
    QTableWidget* t = d.Tabelle();
    // Selects a cell, so the grid is in the state that the bold headers belong to.
    t->setCurrentCell(3, 1);
    QHeaderView* h = t->horizontalHeader();
    QFont bold = h->font();
    bold.setBold(true);
    const QString caption = t->horizontalHeaderItem(0)->text();
    EXPECT_EQ(caption, QStringLiteral("Regler-Wert"));
    // The caption is measured in bold, the wider case, with the style's header margin on both
    // sides.
    EXPECT_GE(t->columnWidth(0), QFontMetrics(bold).horizontalAdvance(caption) +
                                     2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h));
    // The header's own size hint is checked too, as it may ask for more than text and margins.
    EXPECT_GE(t->columnWidth(0), h->sectionSizeHint(0));
}

TEST(ElementDialogsScreens, TheToolBarOpensOneKitAsAChildWindowOnALargeScreen)
{
    // Runs the named test on a screen of 1600 x 1200, where it does not skip itself. The test is
    // found by this string, so renaming it means changing the name here as well.
    const test::ScreenRun run = test::run_on_screen(QStringLiteral("ElementDialogs.TheToolBarOpensOneKitAsAChildWindow"), QSize(1600, 1200));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

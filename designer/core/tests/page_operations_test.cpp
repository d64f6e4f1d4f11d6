// Element operations on a temporary project, each checked in the files, the page slots, the
// project tree and the open windows together; the opener and the editor setters.
#include "designer/core/tests/page_editor_fixture.h"

#include "common/language.h"
#include "designer/core/project_tree.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/project_overview.h"

#include <QClipboard>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

using namespace kvl;
using kvl::test::PageEditorFixture;

namespace {

// Drives the page editor through toolbox clicks, key presses, mouse presses and menu commands,
// then reads the results back from the record files, page slots, picture files, project tree and
// open windows. A test first writes its records with the fixture's helpers, fills the tree from
// them where it checks tree items, and then opens a window on the page. Dialog handlers and
// scripted answers have to be in place before the action that needs them, because that action
// returns only after the dialog is closed. Records hold twips, 15 to a pixel, while presses and
// widgets use pixels.
class PageEditorOperations : public PageEditorFixture {
protected:
    // The toolbox's new-page button with the dialog answered; `seen` takes the offered name.
    void new_page(const QString& name, bool popup, const QString& width = {}, const QString& height = {},
                  QString* seen = nullptr)
    {
        // Registered before the click below, since the modal dialog runs inside click(). The
        // lambda copies its arguments, but `seen` is a bare pointer, so its string must live until
        // the click returns.
        test::on_next_modal<Design_New_Page>([=](Design_New_Page* d) {
            if (seen)
                *seen = d->PageName()->text();
            // The offered name has to be read before this overwrites it.
            d->PageName()->setText(name);
            // Size fields are filled for a popup only; a standard page takes its size from the
            // project.
            if (popup) {
                d->Page_Style(1)->setChecked(true);
                d->Resolution(0)->setText(width);
                d->Resolution(1)->setText(height);
            }
            // An empty name is this helper's sign for Cancel, so it cannot be used to test OK with
            // an empty name.
            if (name.isEmpty())
                d->cancel_button()->click();
            else
                d->ok_button()->click();
        });
        window->toolbox()->Design_Action_PagePlus()->click();
    }
    Design_Project_Overview* tree() { return window->tree(); }
    // Gives the key of the parent node, or an empty string both for a missing item and for one at
    // the top level. Comparing with a real key therefore also proves that the item is in the tree.
    QString parent_of(const QString& key)
    {
        QTreeWidgetItem* item = tree()->item(key);
        return item && item->parent() ? item->parent()->data(0, Qt::UserRole).toString() : QString();
    }
    // Takes positions in the window's element list, which start at 0, not record IDs. On a page
    // filled only with buttons 1 to 15, {11, 14} selects the buttons with IDs 12 and 15.
    void select(RVPForm* w, const QList<int>& elements)
    {
        w->EDIT_RemoveSelectBoxes();
        for (const int i : elements) {
            QWidget* e = w->element_widget(i);
            // Shift makes the press add to the selection. Without it, pressing an element not yet
            // selected would drop the ones chosen in earlier rounds.
            press(w, e, centre(e), Qt::LeftButton, Qt::ShiftModifier);
            release(w, e, centre(e));
        }
    }
    // Shared with the ScopedResponder a test creates, so the test can go on adding expectations
    // and can ask all_used() at the end.
    std::shared_ptr<ScriptedResponder> script = std::make_shared<ScriptedResponder>();
};

class PageEditorOpener : public PageEditorFixture {
};

} // namespace

// The start page is checked both in memory and in the project file read afresh, so a change that
// was never saved would fail here.
TEST_F(PageEditorOperations, NewPagesTheFirstStandardPageBecomesStartPage)
{
    QString offered;
    new_page(QStringLiteral("Start"), false, {}, {}, &offered);
    EXPECT_EQ(offered, QStringLiteral("Seite 1"));
    const SEITE_Typ p1 = *st.Dateien.read_page(1);
    EXPECT_EQ(p1.Kind, QStringLiteral("PA"));
    EXPECT_EQ(p1.Name, QStringLiteral("Start"));
    // The project gives page sizes in pixels and the page record in twips: 800 pixels would be
    // stored as 12000.
    EXPECT_EQ(p1.Width, st.PROJEKT_Daten.PageWidth * 15);
    EXPECT_EQ(p1.Height, st.PROJEKT_Daten.PageHeight * 15);
    EXPECT_EQ(p1.NoPicture, QStringLiteral("NO"));
    EXPECT_EQ(st.PROJEKT_Daten.StartPage, 1);
    EXPECT_EQ(read_project_record(st.project_file())->StartPage, 1);
    EXPECT_EQ(parent_of(QStringLiteral("PA1")), QStringLiteral("PA"));
    RVPForm* w = editor->window_of(QStringLiteral("PA1"));
    ASSERT_TRUE(w);
    // The window's surface goes back to pixels, so it matches the project's size without the
    // factor 15.
    EXPECT_EQ(w->surface()->size(), QSize(int(st.PROJEKT_Daten.PageWidth), int(st.PROJEKT_Daten.PageHeight)));

    new_page(QStringLiteral("Zweite"), false);
    EXPECT_EQ(st.Dateien.read_page(2)->Kind, QStringLiteral("PA"));
    // A second standard page leaves the start page alone; only an unset start page is filled.
    EXPECT_EQ(read_project_record(st.project_file())->StartPage, 1);

    // A popup with empty size fields is 0 x 0.
    new_page(QStringLiteral("Pop"), true, QString(), QString());
    const SEITE_Typ p3 = *st.Dateien.read_page(3);
    EXPECT_EQ(p3.Kind, QStringLiteral("PP"));
    EXPECT_EQ(p3.Width, 0.0f);
    EXPECT_EQ(p3.Height, 0.0f);
    // Page IDs run through both kinds. The first popup is the third page record, so its key is PP3
    // and not PP1.
    EXPECT_EQ(parent_of(QStringLiteral("PP3")), QStringLiteral("PP"));
    EXPECT_TRUE(editor->window_of(QStringLiteral("PP3")));
    EXPECT_EQ(st.PROJEKT_Daten.StartPage, 1);

    // Cancelled: nothing.
    new_page(QString(), false);
    EXPECT_EQ(st.Dateien.Datei_Seiten().count(), 3);
}

// Each creation goes in the same order: choose the tool, register the dialog's answer, press on
// the surface. The press opens the dialog, and its position becomes the element's top-left corner.
TEST_F(PageEditorOperations, ElementsMadeByPressesInTheAddModes)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    RVPForm* w = open(p);
    ASSERT_TRUE(w);

    window->toolbox()->press_tool(1);
    test::on_next_modal<Design_New_Button>([](Design_New_Button* d) {
        EXPECT_EQ(d->ButtonName()->text(), QStringLiteral("Taste 1"));
        d->ok_button()->click();
    });
    // The point (30, 40) gives Left 30 * 15 = 450 and Top 40 * 15 = 600.
    press(w, w->surface(), QPoint(30, 40));
    const TASTE_Typ b = *st.Dateien.read_button(1);
    EXPECT_EQ(b.Left, 450.0f);
    EXPECT_EQ(b.Top, 600.0f);
    // The default button is 65 x 54 pixels: 65 * 15 = 975 and 54 * 15 = 810. The widget's geometry
    // below shows the same size in pixels.
    EXPECT_EQ(b.Width, 975.0f);
    EXPECT_EQ(b.Height, 810.0f);
    EXPECT_EQ(b.Mode, 1);
    EXPECT_EQ(b.Interlock, QStringLiteral("0"));
    EXPECT_EQ(b.PageID, p);
    // A slot holds the kind code and the record ID. Slots count from 0, record IDs from 1.
    EXPECT_EQ(st.Dateien.read_page(p)->Slots[0], (Element_Slot_Typ{QStringLiteral("BU"), 1}));
    EXPECT_EQ(parent_of(QStringLiteral("BU1")), QStringLiteral("PA1"));
    EXPECT_EQ(tree()->item(QStringLiteral("BU1"))->data(0, Qt::UserRole + 1).toString(), QStringLiteral("1PA1"));
    ASSERT_EQ(w->page().count(), 1);
    EXPECT_EQ(w->element_widget(0)->geometry(), QRect(30, 40, 65, 54));
    EXPECT_EQ(st.EDIT_Modus.Action, 0); // back to the editor tool
    EXPECT_EQ(window->Design_Progr_InfoLabel()->text(), QStringLiteral("Funktion =  Design-Editor aktiviert"));

    window->toolbox()->press_tool(2);
    test::on_next_modal<Design_New_Leveler>([](Design_New_Leveler* d) {
        EXPECT_EQ(d->LevelerName()->text(), QStringLiteral("Vert. Regler 1"));
        EXPECT_TRUE(d->L_Vert()->isVisibleTo(d));
        d->ok_button()->click();
    });
    press(w, w->surface(), QPoint(200, 20));
    const REGLER_Typ v = *st.Dateien.read_slider(1);
    EXPECT_EQ(v.Orientation, QStringLiteral("V"));
    // The default vertical slider is 48 x 230 pixels: 48 * 15 = 720 and 230 * 15 = 3450.
    EXPECT_EQ(v.Width, 720.0f);
    EXPECT_EQ(v.Height, 3450.0f);
    // Buttons and sliders are numbered separately, so the page now holds a BU 1 and an LE 1. Only
    // the kind code tells them apart.
    EXPECT_EQ(st.Dateien.read_page(p)->Slots[1], (Element_Slot_Typ{QStringLiteral("LE"), 1}));
    EXPECT_EQ(parent_of(QStringLiteral("LE1")), QStringLiteral("PA1"));
    EXPECT_EQ(w->page().at(1).kind, ElementKind::VerticalSlider);

    // Cancelled: nothing is written.
    window->toolbox()->press_tool(3);
    test::on_next_modal<Design_New_Leveler>([](Design_New_Leveler* d) { d->cancel_button()->click(); });
    press(w, w->surface(), QPoint(20, 200));
    EXPECT_EQ(st.Dateien.Datei_Regler().count(), 1);
    // Unlike a finished creation, a cancelled one keeps its tool active, which is why the test
    // switches back to tool 0 itself.
    EXPECT_EQ(st.EDIT_Modus.Action, 3);
    window->toolbox()->press_tool(0);
}

// The limit of 255 counts occupied slots, not visible widgets. Creation is refused as a whole,
// while a paste makes elements until the slots run out and then reports it.
TEST_F(PageEditorOperations, AFullPageRefusesCreationAndPastesWhatFits)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    // The modulo keeps the left edges below 300 on a page 400 wide. That the buttons overlap does
    // not matter here.
    for (int i = 0; i < 255; ++i)
        add_button(p, i % 300, 10);
    ASSERT_EQ(st.Dateien.read_page(p)->element_count(), 255);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    // An element hidden on the window still holds its slot.
    ScopedResponder guard(script);
    script->expect_question(QStringLiteral("Bedienelement(e) entfernen"), QMessageBox::Yes);
    select(w, {0});
    // Called on the window directly, this hides the element but leaves its slot taken, so the page
    // stays full. The delete command used in other tests also frees the slot.
    w->EDIT_Action_RemoveBedElement();
    EXPECT_FALSE(w->element_widget(0)->isVisible());
    EXPECT_EQ(editor->EDIT_Count_Controls(), 255);

    window->toolbox()->press_tool(1);
    test::on_next_modal<Design_New_Button>([](Design_New_Button* d) { d->ok_button()->click(); });
    script->expect_message(QStringLiteral("Seite kann insgesamt nur 255 Bedienelemente aufnehmen"));
    press(w, w->surface(), QPoint(30, 200));
    // The file still has 255 records, so the refusal comes without a new record being left behind
    // in the button file.
    EXPECT_EQ(st.Dateien.Datei_Tasten().count(), 255);
    EXPECT_EQ(w->page().count(), 255);
    EXPECT_EQ(script->seen().last().icon, QMessageBox::Critical);

    // Paste of two onto a page with one slot left: one is made, 881 once.
    const qint32 q = add_page(QStringLiteral("PA"), 400, 300);
    // 254 buttons leave exactly one free slot for the two entries in the copy buffer.
    for (int i = 0; i < 254; ++i)
        add_button(q, 5, 5);
    RVPForm* wq = open(q);
    // The buffer is filled by hand with kind and ID only, which spares selecting and copying on
    // the first page.
    Kopie_Eintrag one, two;
    one.Kind = two.Kind = QStringLiteral("BU");
    one.ID = 1;
    two.ID = 2;
    st.Kopie_Puffer = {one, two};
    script->expect_message(QStringLiteral("255 Bedienelemente"));
    key(wq, Qt::Key_V, Qt::ControlModifier);
    // 255 on the first page, 254 on the second and one pasted make 510 records.
    EXPECT_EQ(st.Dateien.Datei_Tasten().count(), 255 + 254 + 1);
    EXPECT_EQ(st.Dateien.read_page(q)->element_count(), 255);
    EXPECT_EQ(wq->page().count(), 255);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
}

// The sources get values that differ from what a paste should produce, so a field copied by
// mistake shows up. The target page is small enough that some elements fit and others do not.
TEST_F(PageEditorOperations, PasteOrderNamesDefaultsClampsAndPictures)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    // A button name holds 60 characters. 58 X leave room for two more, so the suffix " (Kopie)" is
    // cut to " (".
    const qint32 b1 = add_button(p, 10, 10, 65, 54, QString(58, QLatin1Char('X')));
    add_button(p, 40, 30, 65, 54, QStringLiteral("Zwei"));
    // Value 7 is there to show that the pasted slider starts at 0.
    const qint32 s1 = add_slider(p, false, 10, 100, 230, 48, 7);
    TASTE_Typ t = *st.Dateien.read_button(b1);
    t.Mode = 2;
    t.State = 1;
    t.Interlock = QStringLiteral("1;2;");
    t.Command = {QStringLiteral("AUS"), QStringLiteral("AN")};
    st.Dateien.write_button(t);
    REGLER_Typ g = *st.Dateien.read_slider(s1);
    // Slider names hold 50 characters, so 48 Y are again followed by only two characters of the
    // suffix.
    g.Name = QString(48, QLatin1Char('Y'));
    g.JumpLock = 1;
    g.Commands[3] = QStringLiteral("DREI");
    st.Dateien.write_slider(g);
    picture(QStringLiteral("B_0_1.BMP"), Qt::yellow);
    // Button pictures are named by state and then ID: B_1_1 is button 1 switched on. Button 2 gets
    // no picture for state 1, which matters for the stale file below.
    picture(QStringLiteral("B_1_1.BMP"), Qt::red);
    picture(QStringLiteral("B_0_2.BMP"), Qt::green);
    picture(QStringLiteral("L_0_1.BMP"), Qt::gray);
    picture(QStringLiteral("L_1_1.BMP"), Qt::black);
    picture(QStringLiteral("B_0_3.BMP"), Qt::magenta); // stale: overwritten
    picture(QStringLiteral("B_1_3.BMP"), Qt::magenta); // stale: its source has none
    const qint32 small = add_page(QStringLiteral("PP"), 100, 80, QStringLiteral("Klein"));
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));

    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    select(w, {0, 1, 2});
    key(w, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(st.Kopie_Puffer.size(), 3);
    // The copy buffer belongs to the shared state, not to a window, so a copy in one window can be
    // pasted in another.
    RVPForm* ws = open(small);
    key(ws, Qt::Key_V, Qt::ControlModifier);

    // The element copied last is made first and takes the lowest new ID.
    EXPECT_EQ(st.Dateien.Datei_Regler().count(), 2);
    ASSERT_EQ(st.Dateien.Datei_Tasten().count(), 4);
    // The buffer is worked off from its end: the slider becomes slider 2, then button 2 becomes
    // button 3, and button 1 becomes button 4. Hence c2 is read before c1.
    const TASTE_Typ c2 = *st.Dateien.read_button(3);
    const TASTE_Typ c1 = *st.Dateien.read_button(4);
    EXPECT_EQ(c2.Name, QStringLiteral("Zwei (Kopie)"));
    EXPECT_EQ(c1.Name, QString(58, QLatin1Char('X')) + QStringLiteral(" ("));
    EXPECT_EQ(c1.PageID, small);
    // A latching button becomes momentary without group, state 0, and keeps its commands.
    EXPECT_EQ(c1.Mode, 1);
    EXPECT_EQ(c1.State, 0);
    EXPECT_EQ(c1.Interlock, QStringLiteral("0"));
    // 1 is the value the Hintergrund command writes, so a pasted button starts at the back.
    EXPECT_EQ(c1.ZOrder, 1);
    EXPECT_EQ(c1.Command[1], QStringLiteral("AN"));
    // Within the page it stays; past the page's client area it goes to 0 on that axis.
    EXPECT_EQ(c1.Left, 150.0f);
    // The button fits on both axes: 10 + 65 = 75 of 100 wide and 10 + 54 = 64 of 80 high. It keeps
    // 10 * 15 = 150.
    EXPECT_EQ(c1.Top, 150.0f);
    EXPECT_EQ(c2.Left, 0.0f); // 40 + 65 > 100
    EXPECT_EQ(c2.Top, 0.0f);  // 30 + 54 > 80
    const REGLER_Typ cs = *st.Dateien.read_slider(2);
    EXPECT_EQ(cs.Name, QString(48, QLatin1Char('Y')) + QStringLiteral(" ("));
    EXPECT_EQ(cs.Value, 0);
    // Unlike the value, the jump lock and the commands are taken over from the source.
    EXPECT_EQ(cs.JumpLock, 1);
    EXPECT_EQ(cs.Commands[3], QStringLiteral("DREI"));
    EXPECT_EQ(cs.PageID, small);
    // Slots in paste order; pictures copied.
    const SEITE_Typ sp = *st.Dateien.read_page(small);
    EXPECT_EQ(sp.Slots[0], (Element_Slot_Typ{QStringLiteral("LE"), 2}));
    EXPECT_EQ(sp.Slots[1], (Element_Slot_Typ{QStringLiteral("BU"), 3}));
    EXPECT_EQ(sp.Slots[2], (Element_Slot_Typ{QStringLiteral("BU"), 4}));
    EXPECT_EQ(file_bytes(QStringLiteral("B_0_4.BMP")), file_bytes(QStringLiteral("B_0_1.BMP")));
    EXPECT_EQ(file_bytes(QStringLiteral("B_1_4.BMP")), file_bytes(QStringLiteral("B_1_1.BMP")));
    EXPECT_EQ(file_bytes(QStringLiteral("B_0_3.BMP")), file_bytes(QStringLiteral("B_0_2.BMP")));
    // Had the old file stayed, the new button 3 would have an "on" picture that its source never
    // had.
    EXPECT_FALSE(has_file(QStringLiteral("B_1_3.BMP")));
    EXPECT_EQ(file_bytes(QStringLiteral("L_1_2.BMP")), file_bytes(QStringLiteral("L_1_1.BMP")));
    // Tree and window.
    EXPECT_EQ(parent_of(QStringLiteral("BU4")), QStringLiteral("PP") + QString::number(small));
    EXPECT_EQ(tree()->item(QStringLiteral("LE2"))->text(0), cs.Name);
    ASSERT_EQ(ws->page().count(), 3);
    EXPECT_EQ(ws->page().selection_count(), 3);
    // The picture shown is looked at only once the window has settled; right after the paste it
    // need not be there yet.
    ASSERT_TRUE(settled(ws));
    EXPECT_EQ(ws->shown_picture(element(ws, ElementKind::Button, 4)).pixelColor(0, 0), QColor(Qt::yellow));
}

// Cutting removes the source's picture files before the paste runs, so the pasted button must get
// its pictures from somewhere other than those files.
TEST_F(PageEditorOperations, CutAndPasteKeepsThePictures)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 10);
    picture(QStringLiteral("B_0_1.BMP"), Qt::yellow);
    picture(QStringLiteral("B_1_1.BMP"), Qt::red);
    // Kept now because the files are gone after the cut, when there is nothing left to compare the
    // copies with.
    const QByteArray off = file_bytes(QStringLiteral("B_0_1.BMP"));
    const QByteArray on = file_bytes(QStringLiteral("B_1_1.BMP"));
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    select(w, {0});
    ScopedResponder guard(script);
    script->expect_question(QStringLiteral("entfernen"), QMessageBox::Yes);
    key(w, Qt::Key_X, Qt::ControlModifier);
    // The record is only marked as deleted and keeps its number, so the paste appends button 2
    // instead of reusing ID 1.
    EXPECT_EQ(st.Dateien.read_button(1)->Deleted, 1);
    EXPECT_FALSE(has_file(QStringLiteral("B_0_1.BMP")));
    EXPECT_FALSE(tree()->item(QStringLiteral("BU1")));
    EXPECT_EQ(st.Dateien.read_page(p)->element_count(), 0);

    key(w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(st.Dateien.read_button(2)->Deleted, 0);
    EXPECT_EQ(file_bytes(QStringLiteral("B_0_2.BMP")), off);
    EXPECT_EQ(file_bytes(QStringLiteral("B_1_2.BMP")), on);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w->shown_picture(element(w, ElementKind::Button, 2)).pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_TRUE(tree()->item(QStringLiteral("BU2")));
}

// The button and the slider both have ID 1. Looking for the slot by ID alone would find the
// button's first.
TEST_F(PageEditorOperations, DeleteFreesTheSlotOfTheRightKind)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 10);
    add_slider(p, false, 10, 100, 230, 48);
    picture(QStringLiteral("B_0_1.BMP"), Qt::yellow);
    picture(QStringLiteral("L_0_1.BMP"), Qt::gray);
    picture(QStringLiteral("L_1_1.BMP"), Qt::black);
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    RVPForm* w = open(p);
    RVPForm* second = open(p); // a second window of the page follows
    ASSERT_TRUE(w && second);
    // Opening the second window made it the active one. The command works on the active window,
    // and the selection is made in this one.
    window->mdi_area()->setActiveSubWindow(w);
    select(w, {1});
    ScopedResponder guard(script);
    script->expect_question(QStringLiteral("entfernen"), QMessageBox::Yes);
    window->run(DesignerCommand::ElementeLoeschen);
    EXPECT_TRUE(script->all_used());

    EXPECT_EQ(st.Dateien.read_slider(1)->Deleted, 1);
    EXPECT_EQ(st.Dateien.read_button(1)->Deleted, 0);
    const SEITE_Typ page = *st.Dateien.read_page(p);
    EXPECT_EQ(page.Slots[0], (Element_Slot_Typ{QStringLiteral("BU"), 1}));
    // A freed slot goes back to a default entry.
    EXPECT_EQ(page.Slots[1], Element_Slot_Typ{});
    EXPECT_FALSE(has_file(QStringLiteral("L_0_1.BMP")));
    EXPECT_FALSE(has_file(QStringLiteral("L_1_1.BMP")));
    EXPECT_TRUE(has_file(QStringLiteral("B_0_1.BMP")));
    EXPECT_FALSE(tree()->item(QStringLiteral("LE1")));
    EXPECT_TRUE(tree()->item(QStringLiteral("BU1")));
    EXPECT_FALSE(w->element_widget(1)->isVisible());
    // A slider consists of two widgets, track and knob, and both have to disappear.
    EXPECT_FALSE(w->knob_widget(1)->isVisible());
    // The second window had no selection of its own; it follows because it shows the same page.
    EXPECT_FALSE(second->element_widget(1)->isVisible());
    EXPECT_TRUE(second->element_widget(0)->isVisible());
    EXPECT_EQ(w->page().selection_count(), 0);
}

// Deleting a page is not the same as deleting its elements: their pictures and tree nodes go, but
// their records and the page's slot list remain.
TEST_F(PageEditorOperations, DeletingAPageClosesItsWindowsAndResetsTheStartPage)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300, QStringLiteral("Start"));
    const qint32 other = add_page(QStringLiteral("PA"), 400, 300, QStringLiteral("Andere"));
    add_button(p, 10, 10);
    add_slider(p, false, 10, 100, 230, 48);
    // P_2.BMP belongs to the other page and must survive; it shows that the removal is limited to
    // page 1.
    for (const char* f : {"P_1.BMP", "B_0_1.BMP", "B_1_1.BMP", "L_0_1.BMP", "L_1_1.BMP", "P_2.BMP"})
        picture(QLatin1String(f), Qt::gray);
    // The start page is set in memory and in the file, so the later checks can tell whether both
    // were reset.
    st.PROJEKT_Daten.StartPage = p;
    ASSERT_TRUE(PROJEKT_Datei_schreiben(st.project_file(), st.PROJEKT_Daten));
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    open(p);
    open(other);
    // A second window of page 1, opened last so that it is the active one. Both windows of the
    // page have to close, while the one of page 2 stays.
    RVPForm* w = open(p);
    ASSERT_TRUE(w);

    ScopedResponder guard(script);
    script->expect_question(QStringLiteral("\"Start\" wirklich löschen ?"), QMessageBox::Yes);
    window->run(DesignerCommand::SeiteLoeschen);
    ASSERT_TRUE(script->all_used()) << script->unused().toStdString();
    // Lets the closing of the windows finish before they are looked up.
    QApplication::processEvents();

    const SEITE_Typ page = *st.Dateien.read_page(p);
    EXPECT_EQ(page.Deleted, 1);
    EXPECT_EQ(page.element_count(), 2); // the slots stay
    EXPECT_EQ(st.Dateien.read_button(1)->Deleted, 0);
    EXPECT_EQ(st.Dateien.read_slider(1)->Deleted, 0);
    for (const char* f : {"P_1.BMP", "B_0_1.BMP", "B_1_1.BMP", "L_0_1.BMP", "L_1_1.BMP"})
        EXPECT_FALSE(has_file(QLatin1String(f))) << f;
    EXPECT_TRUE(has_file(QStringLiteral("P_2.BMP")));
    EXPECT_FALSE(editor->window_of(QStringLiteral("PA1")));
    EXPECT_TRUE(editor->window_of(QStringLiteral("PA2")));
    EXPECT_FALSE(tree()->item(QStringLiteral("PA1")));
    EXPECT_FALSE(tree()->item(QStringLiteral("BU1")));
    // The remaining standard page 2 does not move up; the project has no start page until a new
    // one is made.
    EXPECT_EQ(st.PROJEKT_Daten.StartPage, 0);
    EXPECT_EQ(read_project_record(st.project_file())->StartPage, 0);

    // The next standard page becomes the start page.
    test::on_next_modal<Design_New_Page>([](Design_New_Page* d) { d->ok_button()->click(); });
    window->toolbox()->Design_Action_PagePlus()->click();
    // The deleted record still occupies number 1, so the new page is number 3. It becomes the
    // start page because the entry was 0.
    EXPECT_EQ(read_project_record(st.project_file())->StartPage, 3);
}

TEST_F(PageEditorOperations, InterlockGroupsAndTheirDissolving)
{
    const qint32 p = add_page(QStringLiteral("PA"), 800, 600);
    // Rows of ten: index 11 lies at x = 10 + 1 * 70 = 80 and y = 10 + 1 * 60 = 70.
    for (int i = 0; i < 15; ++i)
        add_button(p, 10 + (i % 10) * 70, 10 + (i / 10) * 60);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    // Indexes 11 and 14 are the buttons with IDs 12 and 15.
    select(w, {11, 14});
    ASSERT_TRUE(window->enabled(DesignerCommand::VerriegelungSetzen));
    window->run(DesignerCommand::VerriegelungSetzen);
    for (const qint32 id : {12, 15}) {
        const TASTE_Typ t = *st.Dateien.read_button(id);
        // Each member stores the whole group including itself, with a ";" after the last ID too.
        // parse_interlock_list drops a number that has none.
        EXPECT_EQ(t.Interlock, QStringLiteral("12;15;"));
        EXPECT_EQ(t.Mode, 2);
    }
    // Button 13 lies between the two IDs and stays free: the group is a list, not a range.
    EXPECT_EQ(st.Dateien.read_button(13)->Interlock, QStringLiteral("0"));
    EXPECT_EQ(w->page().selection_count(), 0); // the command clears the selection

    // Setting the interlock cleared the selection, so it has to be made again.
    select(w, {11, 14});
    window->run(DesignerCommand::VerriegelungAufheben);
    for (const qint32 id : {12, 15}) {
        const TASTE_Typ t = *st.Dateien.read_button(id);
        // Dissolving leaves an empty text, not the "0" of a new button. parse_interlock_list
        // returns an empty list for either.
        EXPECT_EQ(t.Interlock, QString());
        EXPECT_EQ(t.Mode, 1);
    }
}

// Two buttons and two sliders make ID 2 exist in both kinds, so the opener has to use the kind in
// the tree key as well.
TEST_F(PageEditorOperations, TreeDoubleClickOnBU2SelectsTheButtonNotSlider2)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 10);
    add_button(p, 100, 10);
    add_slider(p, false, 10, 100, 230, 48);
    add_slider(p, true, 300, 10, 48, 230);
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    ASSERT_FALSE(editor->window_of(QStringLiteral("PA1")));
    // The signal is emitted directly, so the test needs neither a visible tree nor a mouse
    // position.
    Q_EMIT tree()->Proj_Explorer()->itemDoubleClicked(tree()->item(QStringLiteral("BU2")), 0);
    RVPForm* w = editor->window_of(QStringLiteral("PA1"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->page().selection_count(), 1);
    const EditorElement& e = w->page().at(w->page().selection().first());
    EXPECT_TRUE(e.is_button());
    EXPECT_EQ(e.id, 2);
    // Again: the open window is brought up, not a second one.
    Q_EMIT tree()->Proj_Explorer()->itemDoubleClicked(tree()->item(QStringLiteral("LE2")), 0);
    EXPECT_EQ(editor->editor_windows().size(), 1);
    // The second double click adds to the selection instead of replacing it. The selection is in
    // control order, so the slider comes last.
    EXPECT_EQ(w->page().selection_count(), 2);
    EXPECT_TRUE(w->page().at(w->page().selection().last()).vertical());
}

// Button 5 names 6, 7 and 8 in its interlock list, and each stands for one case: latching on the
// open page, momentary on the open page, and latching on a page without a window. Only the first
// is released.
TEST_F(PageEditorOpener, SettersReleaseLatchingButtonsAndMoveKnobs)
{
    const qint32 p = add_page(QStringLiteral("PA"), 800, 600);
    const qint32 q = add_page(QStringLiteral("PA"), 800, 600);
    for (int i = 1; i <= 7; ++i)
        add_button(p, 10 + i * 70, 10);
    // Gets ID 8 after the seven buttons of page p, which is how the list "6;7;8;" reaches it.
    const qint32 b8 = add_button(q, 10, 10);
    const qint32 h = add_slider(p, false, 10, 100, 230, 48, 0);
    const qint32 v = add_slider(p, true, 300, 100, 48, 230, 10);
    auto set = [&](qint32 id, qint16 mode, qint16 state, const QString& lock = QStringLiteral("0")) {
        TASTE_Typ t = *st.Dateien.read_button(id);
        t.Mode = mode;
        t.State = state;
        t.Interlock = lock;
        st.Dateien.write_button(t);
    };
    set(5, 2, 0, QStringLiteral("6;7;8;"));
    set(6, 2, 1);
    set(7, 1, 1);
    set(b8, 2, 1);
    // Pictures exist just for the states expected after the call: button 5 on in red, button 6 off
    // in green. A wrong state could not show these colours.
    picture(QStringLiteral("B_1_5.BMP"), Qt::red);
    picture(QStringLiteral("B_0_6.BMP"), Qt::green);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);

    editor->Editor_Taste_Status_setzen(5, 1);
    EXPECT_EQ(st.Dateien.read_button(5)->State, 1);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w->shown_picture(element(w, ElementKind::Button, 5)).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(st.Dateien.read_button(6)->State, 0); // latching: released
    EXPECT_EQ(w->shown_picture(element(w, ElementKind::Button, 6)).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(st.Dateien.read_button(7)->State, 1);  // momentary: kept
    EXPECT_EQ(st.Dateien.read_button(b8)->State, 1); // on no editor window: kept

    // IDs past the files and values outside 0..25 write nothing.
    const QByteArray buttons = test::read_file_bytes(st.Dateien.Datei_Tasten().path());
    // Comparing whole files also catches a write that lands in some other record.
    const QByteArray sliders = test::read_file_bytes(st.Dateien.Datei_Regler().path());
    editor->Editor_Taste_Status_setzen(99, 1);
    // Record IDs start at 1, so 0 lies before the first record just as 99 lies past the last.
    editor->Editor_Taste_Status_setzen(0, 1);
    editor->Editor_Regler_Wert_setzen(99, 3);
    // 26 and -1 are the nearest values outside the range on either side.
    editor->Editor_Regler_Wert_setzen(h, 26);
    editor->Editor_Regler_Wert_setzen(h, -1);
    EXPECT_EQ(test::read_file_bytes(st.Dateien.Datei_Tasten().path()), buttons);
    EXPECT_EQ(test::read_file_bytes(st.Dateien.Datei_Regler().path()), sliders);

    // Knobs: horizontal 25 at the right end, vertical 25 at the top and 0 at the bottom.
    editor->Editor_Regler_Wert_setzen(h, 25);
    EXPECT_EQ(st.Dateien.read_slider(h)->Value, 25);
    const EditorElement& he = w->page().at(element(w, ElementKind::HorizontalSlider, h));
    // The tolerance is needed because a length of 1/6.1 of the track is not exact: 3450 / 6.1 is
    // about 565.57 twips.
    EXPECT_NEAR(he.knob.right(), he.geometry.right(), 0.01);
    const int vi = element(w, ElementKind::VerticalSlider, v);
    editor->Editor_Regler_Wert_setzen(v, 25);
    // The vertical scale runs upwards while y grows downwards, so the highest value gives the
    // smallest y.
    EXPECT_NEAR(w->page().at(vi).knob.top(), w->page().at(vi).geometry.top(), 0.01);
    editor->Editor_Regler_Wert_setzen(v, 0);
    EXPECT_NEAR(w->page().at(vi).knob.bottom(), w->page().at(vi).geometry.bottom(), 0.01);
    // In pixels QRect::bottom() is top + height - 1. Both sides are off by the same one, so they
    // can be compared directly.
    EXPECT_EQ(w->knob_widget(vi)->geometry().bottom(), w->element_widget(vi)->geometry().bottom());
}

TEST_F(PageEditorOperations, ZOrderAndNaturalSizeChangeButtonsAndTracks)
{
    const qint32 p = add_page(QStringLiteral("PA"), 600, 400);
    add_button(p, 10, 10);
    add_button(p, 40, 20);
    add_slider(p, false, 10, 100, 230, 48);
    picture(QStringLiteral("B_0_1.BMP"), Qt::yellow, QSize(120, 30));
    picture(QStringLiteral("L_0_1.BMP"), Qt::gray, QSize(200, 40));
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    // The button behind the other and the slider selected: only the button changes.
    select(w, {0, 2});
    window->run(DesignerCommand::Vordergrund);
    // 0 is the front and 1 the back. The selected slider keeps its 1, since the command passes
    // over sliders.
    EXPECT_EQ(st.Dateien.read_button(1)->ZOrder, 0);
    EXPECT_EQ(st.Dateien.read_slider(1)->ZOrder, 1);
    // Qt stacks sibling widgets in the order of children(), later ones on top, so a higher index
    // means further in front.
    const QObjectList kids = w->surface()->children();
    EXPECT_GT(kids.indexOf(w->element_widget(0)), kids.indexOf(w->element_widget(1)));
    // The selection survived the first command, so this one works on the same elements without
    // selecting again.
    window->run(DesignerCommand::Hintergrund);
    EXPECT_EQ(st.Dateien.read_button(1)->ZOrder, 1);
    // children() is asked again because `kids` is a copy from before the restacking.
    EXPECT_LT(w->surface()->children().indexOf(w->element_widget(0)), w->surface()->children().indexOf(w->element_widget(1)));

    // Natural size: the picture's size; a horizontal knob 1/6.1 of the track.
    window->run(DesignerCommand::Originalgroesse);
    const TASTE_Typ b = *st.Dateien.read_button(1);
    // The picture of 120 x 30 pixels gives 1800 x 450 twips.
    EXPECT_EQ(QSizeF(b.Width, b.Height), QSizeF(120 * 15, 30 * 15));
    EXPECT_EQ(w->element_widget(0)->size(), QSize(120, 30));
    const REGLER_Typ g = *st.Dateien.read_slider(1);
    EXPECT_EQ(QSizeF(g.Width, g.Height), QSizeF(200 * 15, 40 * 15));
    // The track is now 200 * 15 = 3000 twips wide, so the knob is about 491.80 wide. Its height is
    // the track's full 40 * 15 = 600.
    EXPECT_NEAR(w->page().at(2).knob.width(), 3000 / 6.1, 0.01);
    EXPECT_EQ(w->page().at(2).knob.height(), 600);
    EXPECT_EQ(w->page().selection_count(), 0); // the command ends with the selection cleared
}

namespace {
class PageEditorGuards : public PageEditorOperations {
};
} // namespace

// The popup takes page ID 1, so a rule that simply made the first record the start page would fail
// here.
TEST_F(PageEditorGuards, APopupMadeFirstIsNotTheStartPage)
{
    // 0 stands for no start page and is the condition under which a new standard page is entered.
    ASSERT_EQ(st.PROJEKT_Daten.StartPage, 0);
    new_page(QStringLiteral("Pop"), true, QStringLiteral("200"), QStringLiteral("100"));
    ASSERT_EQ(st.Dateien.read_page(1)->Kind, QStringLiteral("PP"));
    EXPECT_EQ(st.PROJEKT_Daten.StartPage, 0);
    EXPECT_EQ(read_project_record(st.project_file())->StartPage, 0);

    new_page(QStringLiteral("Start"), false);
    ASSERT_EQ(st.Dateien.read_page(2)->Kind, QStringLiteral("PA"));
    EXPECT_EQ(st.PROJEKT_Daten.StartPage, 2);
    EXPECT_EQ(read_project_record(st.project_file())->StartPage, 2);
}

// Calls the create functions without window or dialog, which shows that the limit is enforced
// below the user interface.
TEST_F(PageEditorGuards, CreatingOnAFullPageIsRefusedAsPageFull)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    for (int i = 0; i < 255; ++i)
        add_button(p, i % 300, 10);
    const qint64 buttons = st.Dateien.Datei_Tasten().count();
    const qint64 sliders = st.Dateien.Datei_Regler().count();
    const ElementResult b = create_button(st.Dateien, p, QStringLiteral("Eine zu viel"), QPointF(30, 30));
    // A full page is not an error: the result is ok() and the refusal is in its status. error() is
    // for work that failed, such as a record that could not be written.
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    EXPECT_EQ(b->status, ElementStatus::PageFull);
    EXPECT_EQ(page_full_text(), text(881, QStringLiteral("Seite kann insgesamt nur 255 Bedienelemente aufnehmen")));
    for (const bool vertical : {false, true}) {
        const ElementResult s = create_slider(st.Dateien, p, vertical, QStringLiteral("Regler"), QPointF(30, 30));
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        EXPECT_EQ(s->status, ElementStatus::PageFull);
    }
    // A record appended before the slot check would belong to no slot, so both files must keep
    // their length.
    EXPECT_EQ(st.Dateien.Datei_Tasten().count(), buttons);
    EXPECT_EQ(st.Dateien.Datei_Regler().count(), sliders);
}

// delete_element on the records: Deleted 1, the slot of its kind freed, its pictures removed.
// A record it cannot write is reported by number, and nothing else is changed then.
TEST_F(PageEditorGuards, DeleteElementAndItsFailedWrite)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 first = add_button(p, 10, 10);
    const qint32 second = add_button(p, 100, 10);
    for (const char* name : {"B_0_1.BMP", "B_1_1.BMP", "B_0_2.BMP", "B_1_2.BMP"})
        picture(QString::fromLatin1(name), Qt::yellow);

    FolderIndex pictures(st.Pfad_Projekt);
    // Kind and ID are enough for delete_element to find the record, the slot and the pictures; the
    // geometry stays at its default.
    EditorElement e;
    e.kind = ElementKind::Button;
    e.id = first;
    const ElementResult done = delete_element(st, e, p, pictures);
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    EXPECT_EQ(done->status, ElementStatus::Done);
    EXPECT_TRUE(done->picture_problems.isEmpty());
    EXPECT_EQ(st.Dateien.read_button(first)->Deleted, 1);
    EXPECT_EQ(st.Dateien.read_page(p)->Slots[0], Element_Slot_Typ{});
    EXPECT_FALSE(has_file(QStringLiteral("B_0_1.BMP")));
    EXPECT_FALSE(has_file(QStringLiteral("B_1_1.BMP")));

    // The button file may not grow past the start of the second record: its write fails.
    e.id = second;
    const QByteArray pages_before = file_bytes(PanelFiles::kPageFile);
    // Declared outside the block so that the result can be checked after the file size limit is
    // gone.
    std::optional<ElementResult> result;
    {
        test::FileSizeLimit limit(TASTE_Typ::kSize - 10);
        ASSERT_TRUE(limit.ok());
        result = delete_element(st, e, p, pictures);
    }
    const ElementResult& refused = *result;
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("Datensatz %1 nicht geschrieben").arg(second)))
        << refused.error().toStdString();
    EXPECT_TRUE(refused.error().contains(PanelFiles::kButtonFile)) << refused.error().toStdString();
    // The record is written before slot and pictures are touched. When that write fails the
    // element stays whole: not deleted, still in slot 1, with both pictures.
    EXPECT_EQ(st.Dateien.read_button(second)->Deleted, 0);
    EXPECT_EQ(file_bytes(PanelFiles::kPageFile), pages_before);
    EXPECT_EQ(st.Dateien.read_page(p)->Slots[1], (Element_Slot_Typ{QStringLiteral("BU"), second}));
    EXPECT_TRUE(has_file(QStringLiteral("B_0_2.BMP")));
    EXPECT_TRUE(has_file(QStringLiteral("B_1_2.BMP")));

    // Outside the file: skipped.
    e.id = 99;
    const ElementResult skipped = delete_element(st, e, p, pictures);
    ASSERT_TRUE(skipped.ok());
    // An ID without a record is no error either, so a caller has to look at the status and not
    // just at ok().
    EXPECT_EQ(skipped->status, ElementStatus::Skipped);
}

// The delete command with a record it cannot write: the message names the record, and the
// element stays on the page, in the tree and in its file.
TEST_F(PageEditorGuards, AFailedDeleteKeepsTheElementShown)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 10);
    const qint32 second = add_button(p, 100, 10);
    tree()->show_nodes(Projekt_Uebersicht_aufbauen(st.Dateien));
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    select(w, {1});
    ScopedResponder guard(script);
    script->expect_question(QStringLiteral("entfernen"), QMessageBox::Yes);
    // Both answers are queued before the command runs: first the confirmation, then the message
    // about the failed write.
    script->expect_message(QStringLiteral("Datensatz %1 nicht geschrieben").arg(second));
    {
        // The limit covers only the command, so the preparation and the checks work on the files
        // without it.
        test::FileSizeLimit limit(TASTE_Typ::kSize - 10);
        ASSERT_TRUE(limit.ok());
        window->run(DesignerCommand::ElementeLoeschen);
    }
    EXPECT_TRUE(script->all_used());
    EXPECT_EQ(st.Dateien.read_button(second)->Deleted, 0);
    EXPECT_TRUE(w->element_widget(1)->isVisible());
    // The tree and the window must follow the outcome of the write. Removing the node anyway would
    // show a state that the files do not have.
    EXPECT_TRUE(tree()->item(QStringLiteral("BU%1").arg(second)));
}

// A new slider shows its knob where the page shows it when opened again: by its value 0, at
// the left end of a horizontal track and at the bottom of a vertical one.
class NewSliderKnob : public PageEditorOperations {};

// Places one slider of each orientation, remembers where the knob sits on its track, and compares
// that with a newly opened window. This ties the code that shows a new element to the code that
// loads a page.
TEST_F(NewSliderKnob, ANewSliderShowsItsKnobAsTheReopenedPageDoes)
{
    const qint32 p = add_page(QStringLiteral("PA"), 600, 400);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    // The two positions keep the sliders apart and on the page: the vertical one starts at 20, is
    // 230 high and so ends at 250 of 400.
    const struct {
        int tool;
        ElementKind kind;
        QPoint at;
    } cases[] = {{2, ElementKind::VerticalSlider, QPoint(200, 20)}, {3, ElementKind::HorizontalSlider, QPoint(20, 300)}};
    QList<QRect> created; // knob relative to its track, in pixels
    for (const auto& c : cases) {
        window->toolbox()->press_tool(c.tool);
        // Registered anew in each round, because a handler answers only the next dialog.
        test::on_next_modal<Design_New_Leveler>([](Design_New_Leveler* d) { d->ok_button()->click(); });
        press(w, w->surface(), c.at);
        // A new element is appended, so it is the last in the list.
        const int i = int(w->page().count()) - 1;
        ASSERT_EQ(w->page().at(i).kind, c.kind);
        const QRect track = w->element_widget(i)->geometry();
        // Subtracting the track's corner leaves the knob's place on the track, which does not
        // depend on where the slider was put.
        created << w->knob_widget(i)->geometry().translated(-track.topLeft());
    }
    // QRect::bottom() is top + height - 1, so on a track 230 high the knob's last pixel row is
    // 229.
    EXPECT_EQ(created[0].bottom(), w->element_widget(0)->height() - 1); // value 0: at the bottom
    EXPECT_EQ(created[1].left(), 0);                                    // value 0: at the left end

    // The window has to be gone before the page is opened again, so that the knobs come from the
    // saved records. `w` must not be used until it is assigned anew.
    w->close();
    QApplication::processEvents();
    w = open(p);
    ASSERT_TRUE(w);
    // The elements come back in slot order, which is the order of creation, so index i still fits
    // created[i].
    ASSERT_EQ(w->page().count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QRect track = w->element_widget(i)->geometry();
        EXPECT_EQ(w->knob_widget(i)->geometry().translated(-track.topLeft()), created[i]) << i;
    }
}

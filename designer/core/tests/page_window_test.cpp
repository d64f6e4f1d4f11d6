// The page editor window on a fixture project: opening, the mouse and key gestures and the
// records they write, the band and the clipboard, the context menus.
#include "designer/core/tests/page_editor_fixture.h"

#include "designer/core/ui/page_windows.h"

#include <QAction>
#include <QClipboard>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>

using namespace kvl;
using kvl::test::PageEditorFixture;

namespace {

class PageEditorWindow : public PageEditorFixture {
};

QRect px_of(float l, float t, float w, float h)
{
    return QRect(twips_to_pixels(l), twips_to_pixels(t), twips_to_pixels(w), twips_to_pixels(h));
}

} // namespace

TEST_F(PageEditorWindow, OpenerFillsTheWindowFromTheRecords)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300, QStringLiteral("Start"));
    const qint32 b1 = add_button(p, 10, 20);
    const qint32 b2 = add_button(p, 100, 20);
    const qint32 gone = add_button(p, 200, 20);
    const qint32 h = add_slider(p, false, 10, 100, 230, 48, 25);
    const qint32 v = add_slider(p, true, 300, 50, 48, 230, 0);
    TASTE_Typ t = *st.Dateien.read_button(b2);
    t.State = 1;
    t.ZOrder = 0;
    st.Dateien.write_button(t);
    TASTE_Typ d = *st.Dateien.read_button(gone);
    d.Deleted = 1;
    st.Dateien.write_button(d);
    picture(QStringLiteral("B_1_2.BMP"), Qt::red);
    picture(QStringLiteral("b_0_2.bmp"), Qt::green); // any case
    picture(QStringLiteral("P_1.BMP"), Qt::blue, QSize(50, 40));

    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Start (ID=1)"));
    EXPECT_EQ(page_key_of(w), QStringLiteral("PA1"));
    EXPECT_EQ(w->surface()->size(), QSize(400, 300)); // the client area is the page
    EXPECT_EQ(w->size() - w->surface()->size(), w->size() - w->widget()->size());
    EXPECT_EQ(editor->Aktive_Editorseite(), w);
    EXPECT_EQ(w->background().pixelColor(0, 0), QColor(Qt::blue));

    // Control order and arrays: buttons 1 and 2, one horizontal, one vertical slider.
    ASSERT_EQ(w->page().count(), 4);
    EXPECT_EQ(w->page().at(0).array_index, 1);
    EXPECT_EQ(w->page().at(1).array_index, 2);
    EXPECT_EQ(w->page().at(2).kind, ElementKind::HorizontalSlider);
    EXPECT_EQ(w->page().at(2).array_index, 1);
    EXPECT_EQ(w->page().at(3).array_index, 1);
    EXPECT_EQ(w->element_widget(0)->geometry(), QRect(10, 20, 65, 54));
    // State 1 shows B_1_; z-order 0 puts it in front.
    EXPECT_EQ(w->shown_picture(1).pixelColor(0, 0), QColor(Qt::red));
    const QObjectList kids = w->surface()->children();
    EXPECT_GT(kids.indexOf(w->element_widget(1)), kids.indexOf(w->element_widget(0)));
    // Knobs: value 25 at the right end (2884.4 twips right), value 0 at the bottom.
    const QRectF hk = w->page().at(element(w, ElementKind::HorizontalSlider, h)).knob;
    EXPECT_NEAR(hk.left() - 150, 3450 - 3450 / 6.1, 0.01);
    EXPECT_NEAR(hk.width(), 3450 / 6.1, 0.01);
    const int vi = element(w, ElementKind::VerticalSlider, v);
    const QRectF vk = w->page().at(vi).knob;
    EXPECT_NEAR(vk.bottom(), w->page().at(vi).geometry.bottom(), 0.01);
    EXPECT_EQ(w->knob_widget(vi)->geometry(), px_of(vk.left(), vk.top(), vk.width(), vk.height()));
    EXPECT_GT(kids.indexOf(w->knob_widget(vi)), kids.indexOf(w->element_widget(vi)));
    (void)b1;

    // Page 0, past the file, deleted: nothing.
    const int windows = window->mdi_area()->subWindowList().size();
    SEITE_Typ dp = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("weg"), 0, 0, 300, 300, 0);
    dp.Deleted = 1;
    st.Dateien.append_page(dp);
    EXPECT_FALSE(editor->Seite_im_Editor_oeffnen(0));
    EXPECT_FALSE(editor->Seite_im_Editor_oeffnen(dp.ID + 1));
    EXPECT_FALSE(editor->Seite_im_Editor_oeffnen(dp.ID));
    EXPECT_EQ(window->mdi_area()->subWindowList().size(), windows);
}

TEST_F(PageEditorWindow, DragAndHandlesWriteSnappedGeometryAtReleaseOnly)
{
    st.Optionen.Raster_Pixel = 4; // 60 twips
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 b = add_button(p, 10, 10, 65, 54);
    const QByteArray before = *st.Dateien.Datei_Tasten().read(b);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    QWidget* e = w->element_widget(0);

    // The press suspends the snap: the button stays at 10, 10 until it moves.
    press(w, e, QPoint(15, 15));
    EXPECT_EQ(w->page().selection_count(), 1);
    EXPECT_EQ(e->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(e->geometry().topLeft(), QPoint(10, 10));
    drag(w, e, QPoint(32, 15)); // 17 pixels right: left 27 px = 405 twips -> 360
    EXPECT_EQ(e->geometry().topLeft(), QPoint(24, 8));
    EXPECT_EQ(*st.Dateien.Datei_Tasten().read(b), before); // nothing written while moving
    release(w, e, QPoint(32, 15));
    TASTE_Typ t = *st.Dateien.read_button(b);
    EXPECT_EQ(t.Left, 360.0f);
    EXPECT_EQ(t.Top, 120.0f);

    // The SO handle: a resize step, the size label with one element selected. The mouse reaches
    // the handle through whatever lies under it; the handle keeps it until the release.
    const QRect so = w->handle_rect(1, Handle::SO);
    EXPECT_EQ(so, QRect(24 + 65, 8 + 54, 8, 8));
    QWidget* under = at(w, so.topLeft());
    press(w, under, so.topLeft());
    drag(w, under, so.topLeft() + QPoint(11, 6));
    EXPECT_EQ(e->geometry(), QRect(24, 8, 76, 60));
    EXPECT_EQ(w->handle_rect(1, Handle::SO).topLeft(), QPoint(100, 68)); // the handle follows the edge
    ASSERT_TRUE(w->SizerLabel()->isVisible());
    EXPECT_EQ(w->SizerLabel()->text(), QStringLiteral(" 24,8  76 x 60 "));
    EXPECT_EQ(w->SizerLabel()->pos(), QPoint(100, 68 + 8));
    EXPECT_EQ(st.Dateien.read_button(b)->Width, 65.0f * 15); // not yet
    release(w, under, QPoint(100, 68));
    EXPECT_FALSE(w->SizerLabel()->isVisible());
    t = *st.Dateien.read_button(b);
    EXPECT_EQ(t.Width, 76.0f * 15);
    EXPECT_EQ(t.Height, 60.0f * 15);

    // Hovering the N handle suspends the next snap and shows its pointer; S does neither.
    EXPECT_FALSE(st.Editor.Raster_aussetzen);
    const QPoint s_handle = w->handle_rect(1, Handle::S).center();
    hover(w, at(w, s_handle), s_handle);
    EXPECT_FALSE(st.Editor.Raster_aussetzen);
    EXPECT_EQ(at(w, s_handle)->cursor().shape(), Qt::SizeVerCursor);
    const QPoint n_handle = w->handle_rect(1, Handle::N).center();
    hover(w, at(w, n_handle), n_handle);
    EXPECT_TRUE(st.Editor.Raster_aussetzen);
    hover(w, w->surface(), QPoint(300, 250));
    EXPECT_EQ(w->surface()->cursor().shape(), Qt::ArrowCursor);

    // Ctrl+Right moves by the grid step and writes at the key's release.
    st.Editor.Raster_aussetzen = false;
    key(w, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(e->geometry().topLeft(), QPoint(28, 8));
    EXPECT_EQ(st.Dateien.read_button(b)->Left, 28.0f * 15);
}

TEST_F(PageEditorWindow, ShiftAddsRightPressDoesNotSelectEscClears)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 10);
    add_button(p, 100, 10);
    add_button(p, 200, 10);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    QWidget* a = w->element_widget(0);
    QWidget* b = w->element_widget(1);
    QWidget* c = w->element_widget(2);
    press(w, a, centre(a));
    release(w, a, centre(a));
    press(w, b, centre(b), Qt::LeftButton, Qt::ShiftModifier);
    release(w, b, centre(b));
    EXPECT_EQ(w->page().selection(), (QList<int>{0, 1}));
    EXPECT_EQ(w->handle_rect(2, Handle::NW), QRect(100 - 8, 10 - 8, 8, 8));
    // A press on a selected element keeps the whole selection.
    press(w, a, centre(a));
    release(w, a, centre(a));
    EXPECT_EQ(w->page().selection_count(), 2);
    // A right press on an unselected element neither selects nor shows a menu.
    press(w, c, centre(c), Qt::RightButton);
    release(w, c, centre(c), Qt::RightButton);
    EXPECT_EQ(w->page().selection_count(), 2);
    EXPECT_EQ(st.Editor.Aktives_Element_Index, 3);
    key(w, Qt::Key_Escape);
    EXPECT_EQ(w->page().selection_count(), 0);
    EXPECT_TRUE(w->handle_rect(1, Handle::NW).isEmpty());
    EXPECT_NE(a->cursor().shape(), Qt::SizeAllCursor);

    // In the add modes a press on a track selects it, a press on a button does not.
    const qint32 s = add_slider(p, false, 10, 200, 230, 48);
    RVPForm* w2 = open(p);
    window->toolbox()->press_tool(1);
    QWidget* track = w2->element_widget(element(w2, ElementKind::HorizontalSlider, s));
    press(w2, w2->element_widget(0), QPoint(20, 20));
    EXPECT_EQ(w2->page().selection_count(), 0);
    press(w2, track, centre(track));
    EXPECT_EQ(w2->page().selection_count(), 1);
    window->toolbox()->press_tool(0);
}

TEST_F(PageEditorWindow, DelOnlyInEditModeAndAfterYes)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 b = add_button(p, 10, 10);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    press(w, w->element_widget(0), QPoint(20, 20));
    release(w, w->element_widget(0), QPoint(20, 20));
    window->toolbox()->press_tool(4);
    key(w, Qt::Key_Delete); // no question: the failing responder would report one
    EXPECT_EQ(st.Dateien.read_button(b)->Deleted, 0);
    window->toolbox()->press_tool(0);

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(QStringLiteral("das/die Bedienelement(e) entfernen"), QMessageBox::No);
    script->expect_question(QStringLiteral("das/die Bedienelement(e) entfernen"), QMessageBox::Yes);
    ScopedResponder guard(script);
    key(w, Qt::Key_Delete);
    EXPECT_EQ(st.Dateien.read_button(b)->Deleted, 0);
    EXPECT_EQ(w->page().selection_count(), 0); // Del clears the selection either way
    press(w, w->element_widget(0), QPoint(20, 20));
    release(w, w->element_widget(0), QPoint(20, 20));
    key(w, Qt::Key_Delete);
    EXPECT_EQ(st.Dateien.read_button(b)->Deleted, 1);
    EXPECT_FALSE(w->element_widget(0)->isVisible());
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Ravipad-Designer"));
}

TEST_F(PageEditorWindow, BandSelectsCornersAndCopiesOnlyPastHundredTwips)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 40, 40, 30, 30);  // corner in the bands
    add_button(p, 20, 45, 100, 30); // covers the band, starts left of it
    // Background: red left half, blue right half.
    QImage bg(400, 300, QImage::Format_RGB32);
    bg.fill(Qt::red);
    for (int y = 0; y < 300; ++y)
        for (int x = 200; x < 400; ++x)
            bg.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(bg.save(QDir(dir).filePath(QStringLiteral("P_1.BMP")), "BMP"));
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    QClipboard* clip = QGuiApplication::clipboard();

    auto band = [&](QPoint from, QPoint to) {
        key(w, Qt::Key_Escape); // a handle of the last band's selection would take the press
        press(w, w->surface(), from);
        drag(w, w->surface(), to);
        EXPECT_TRUE(w->rubber_band()->isVisible());
        release(w, w->surface(), to);
        EXPECT_FALSE(w->rubber_band()->isVisible());
    };
    // 6 x 6 pixels = 90 twips: selects, copies nothing.
    clip->setText(QStringLiteral("marker"));
    band(QPoint(38, 38), QPoint(44, 44));
    EXPECT_EQ(w->page().selection(), (QList<int>{0}));
    EXPECT_EQ(clip->text(), QStringLiteral("marker"));
    // 7 pixels wide = 105 twips: also copies the background under the band.
    band(QPoint(38, 38), QPoint(45, 44));
    EXPECT_EQ(w->page().selection(), (QList<int>{0}));
    const QImage small = clip->image();
    EXPECT_EQ(small.size(), QSize(7, 6));
    // Drawn from bottom right to top left: the same elements and region.
    band(QPoint(45, 44), QPoint(38, 38));
    EXPECT_EQ(w->page().selection(), (QList<int>{0}));
    EXPECT_EQ(clip->image(), small);
    // Across the colour border: the region under the band, nothing selected.
    band(QPoint(240, 80), QPoint(190, 30));
    EXPECT_EQ(w->page().selection_count(), 0);
    const QImage copied = clip->image();
    ASSERT_EQ(copied.size(), QSize(50, 50));
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(copied.pixelColor(49, 49), QColor(Qt::blue));
    EXPECT_EQ(copied.pixelColor(9, 0), QColor(Qt::red));
    EXPECT_EQ(copied.pixelColor(10, 0), QColor(Qt::blue));
    // The rubber band never reaches the page picture.
    EXPECT_EQ(w->background().pixelColor(200, 30), QColor(Qt::blue));

    // The status line while moving and while drawing.
    hover(w, w->surface(), QPoint(12, 34));
    EXPECT_EQ(window->MousePosLabel()->text(), QStringLiteral("Position  X=12 / Y= 34  [Rastergitter=1] Pixel"));
    press(w, w->surface(), QPoint(10, 10));
    drag(w, w->surface(), QPoint(30, 15));
    EXPECT_EQ(window->MousePosLabel()->text(), QStringLiteral("Position  X=30 / Y= 15   Größe=20 x 5 "));
    release(w, w->surface(), QPoint(30, 15));
}

TEST_F(PageEditorWindow, CtrlCCopiesBackgroundsAndElements)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 b1 = add_button(p, 10, 10, 20, 20);
    const qint32 b2 = add_button(p, 100, 10, 20, 20);
    picture(QStringLiteral("B_0_1.BMP"), Qt::yellow);
    RVPForm* w = open(p);
    ASSERT_TRUE(w);
    QClipboard* clip = QGuiApplication::clipboard();

    // Nothing selected, no background picture: a plain picture of the back colour, page size.
    key(w, Qt::Key_C, Qt::ControlModifier);
    QImage img = clip->image();
    EXPECT_EQ(img.size(), QSize(400, 300));
    EXPECT_EQ(img.pixelColor(5, 5), w->back_color());
    EXPECT_TRUE(st.Kopie_Puffer.isEmpty()); // nothing to copy

    // One selected: the background behind it, its picture for the kit, the element copied.
    press(w, w->element_widget(0), QPoint(15, 15));
    release(w, w->element_widget(0), QPoint(15, 15));
    key(w, Qt::Key_C, Qt::ControlModifier);
    img = clip->image();
    EXPECT_EQ(img.size(), QSize(20, 20));
    EXPECT_EQ(st.Editor.Bedien_SelectPic.pixelColor(0, 0), QColor(Qt::yellow));
    ASSERT_EQ(st.Kopie_Puffer.size(), 1);
    EXPECT_EQ(st.Kopie_Puffer[0].ID, b1);
    EXPECT_EQ(w->page().selection_count(), 0);

    // Two selected: the system clipboard stays as it was; both are copied in control order.
    clip->setText(QStringLiteral("marker"));
    press(w, w->element_widget(1), QPoint(105, 15));
    press(w, w->element_widget(0), QPoint(15, 15), Qt::LeftButton, Qt::ShiftModifier);
    key(w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), QStringLiteral("marker"));
    ASSERT_EQ(st.Kopie_Puffer.size(), 2);
    EXPECT_EQ(st.Kopie_Puffer[0].ID, b1);
    EXPECT_EQ(st.Kopie_Puffer[1].ID, b2);
}

TEST_F(PageEditorWindow, ContextMenusEnableByPageAndElementAndKeepTheSelection)
{
    const qint32 pa = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 pp = add_page(QStringLiteral("PP"), 200, 150);
    add_button(pa, 10, 10);
    add_button(pa, 100, 10);
    add_slider(pa, false, 10, 100, 230, 48);
    bool wired = false;
    window->set_command(DesignerCommand::ElementEigenschaften, [&] { wired = true; });
    window->set_command(DesignerCommand::SeitenEigenschaften, [] {});
    window->set_command(DesignerCommand::PopupPositionieren, [] {});

    // What a menu offers while it is open.
    struct Seen {
        bool popup_pos = false, properties = false, lock = false, set = false, dissolve = false;
    };
    auto pop = [&](RVPForm* w, QWidget* target, QMenu* menu, Seen& seen) {
        QTimer::singleShot(0, menu, [&, menu] {
            seen.popup_pos = window->action(DesignerCommand::PopupPositionieren)->isEnabled();
            seen.properties = window->action(DesignerCommand::ElementEigenschaften)->isEnabled();
            seen.lock = window->MDImenuContext_ButtLev_Verriegel()->isEnabled();
            seen.set = window->action(DesignerCommand::VerriegelungSetzen)->isEnabled();
            seen.dissolve = window->action(DesignerCommand::VerriegelungAufheben)->isEnabled();
            menu->close();
        });
        press(w, target, centre(target), Qt::RightButton);
        release(w, target, centre(target), Qt::RightButton);
    };

    RVPForm* popup = open(pp);
    Seen s;
    pop(popup, popup->surface(), window->MDImenuContext_Page(), s);
    EXPECT_TRUE(s.popup_pos);
    RVPForm* w = open(pa);
    pop(w, w->surface(), window->MDImenuContext_Page(), s);
    EXPECT_FALSE(s.popup_pos);

    // One button selected: properties yes, interlock group no.
    QWidget* b1 = w->element_widget(0);
    press(w, b1, centre(b1));
    release(w, b1, centre(b1));
    pop(w, b1, window->MDImenuContext_ButtLev(), s);
    EXPECT_TRUE(s.properties);
    EXPECT_TRUE(s.lock);
    EXPECT_FALSE(s.set);
    EXPECT_TRUE(s.dissolve);
    EXPECT_EQ(w->page().selection_count(), 1); // the menu took the focus, the selection stays
    // Two: the other way round.
    QWidget* b2 = w->element_widget(1);
    press(w, b2, centre(b2), Qt::LeftButton, Qt::ShiftModifier);
    pop(w, b2, window->MDImenuContext_ButtLev(), s);
    EXPECT_FALSE(s.properties);
    EXPECT_TRUE(s.set);
    // Pressed on a slider: no interlock entries.
    QWidget* track = w->element_widget(2);
    press(w, track, centre(track), Qt::LeftButton, Qt::ShiftModifier);
    pop(w, track, window->MDImenuContext_ButtLev(), s);
    EXPECT_FALSE(s.lock);
    EXPECT_FALSE(s.set);
    EXPECT_EQ(w->page().selection_count(), 3);
    EXPECT_FALSE(wired);

    // Focus lost to the window's own menu keeps the selection (its commands need it); lost to
    // another window it clears it.
    QFocusEvent to_menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(w->surface(), &to_menu);
    EXPECT_EQ(w->page().selection_count(), 3);
    QFocusEvent elsewhere(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w->surface(), &elsewhere);
    EXPECT_EQ(w->page().selection_count(), 0);
}

// The property dialogs reach the open windows of one page through the editor; others stay.
TEST_F(PageEditorWindow, PageChangesReachOnlyTheWindowsOfThatPage)
{
    const qint32 a = add_page(QStringLiteral("PA"), 400, 300, QStringLiteral("Start"));
    const qint32 b = add_page(QStringLiteral("PP"), 200, 100, QStringLiteral("Auswahl"));
    picture(QStringLiteral("P_1.BMP"), Qt::blue, QSize(50, 40));
    RVPForm* wa = open(a);
    RVPForm* wb = open(b);
    ASSERT_TRUE(wa && wb);

    PageWindowChange change;
    change.caption = QStringLiteral("Haupt (ID=1)");
    change.inner = QSize(320, 240);
    change.back_colour = QColor(Qt::yellow);
    change.picture = PageWindowChange::Picture::Clear;
    editor->page_changed(QStringLiteral("PA%1").arg(a), change);
    EXPECT_EQ(wa->windowTitle(), change.caption);
    EXPECT_EQ(wa->surface()->size(), change.inner);
    EXPECT_EQ(wa->back_color(), QColor(Qt::yellow));
    EXPECT_TRUE(wa->background().isNull());
    EXPECT_EQ(wb->windowTitle(), QStringLiteral("Auswahl (ID=2)"));

    editor->popup_resized(QStringLiteral("PP%1").arg(b), QSize(150, 90));
    EXPECT_EQ(wb->surface()->size(), QSize(150, 90));
    EXPECT_EQ(wa->surface()->size(), change.inner);
}

// A frame destroyed while it still shows a page (a program ended without closing it first):
// the MDI area's last activation signals must not reach the frame's destroyed members.
TEST_F(PageEditorWindow, AVisibleFrameWithAPageIsDestroyedCleanly)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 20);
    ASSERT_TRUE(open(p));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    editor.reset();
    window.reset();
    SUCCEED();
}

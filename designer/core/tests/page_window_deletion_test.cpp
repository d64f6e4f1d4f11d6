// A page window deleted outright (not closed) in any state: focused, with a selection, in the
// middle of a drag or a handle resize, with a rubber band: the program goes on, the editor no
// longer lists the window, and the page opens again.
#include "designer/core/tests/page_editor_fixture.h"

#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <functional>

namespace kvl::test {
namespace {

class ScalePageWindowDeletion : public PageEditorFixture {
protected:
    struct State {
        const char* name;
        std::function<void(ScalePageWindowDeletion&, RVPForm*)> enter;
    };
};

TEST_F(ScalePageWindowDeletion, AWindowCanBeDeletedInAnyState)
{
    const qint32 p = add_page(QStringLiteral("PA"), 400, 300);
    add_button(p, 10, 10);
    add_button(p, 100, 10);
    add_slider(p, false, 10, 150, 230, 48);

    const State states[] = {
        {"focused", [](ScalePageWindowDeletion&, RVPForm*) {}},
        {"focused with a selection",
         [](ScalePageWindowDeletion&, RVPForm* w) {
             QWidget* e = w->element_widget(0);
             press(w, e, centre(e));
             release(w, e, centre(e));
             press(w, w->element_widget(1), centre(w->element_widget(1)), Qt::LeftButton, Qt::ShiftModifier);
             release(w, w->element_widget(1), centre(w->element_widget(1)));
             ASSERT_EQ(w->page().selection_count(), 2);
         }},
        {"in a drag",
         [](ScalePageWindowDeletion&, RVPForm* w) {
             QWidget* e = w->element_widget(0);
             press(w, e, QPoint(15, 15));
             drag(w, e, QPoint(40, 30));
             ASSERT_EQ(w->page().selection_count(), 1);
         }},
        {"holding a handle",
         [](ScalePageWindowDeletion&, RVPForm* w) {
             QWidget* e = w->element_widget(0);
             press(w, e, centre(e));
             release(w, e, centre(e));
             const QRect so = w->handle_rect(1, Handle::SO);
             QWidget* under = at(w, so.topLeft());
             press(w, under, so.topLeft());
             drag(w, under, so.topLeft() + QPoint(11, 6));
             ASSERT_TRUE(w->SizerLabel()->isVisible());
         }},
        {"drawing a rubber band",
         [](ScalePageWindowDeletion&, RVPForm* w) {
             press(w, w->surface(), QPoint(300, 280));
             drag(w, w->surface(), QPoint(5, 5));
         }},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        RVPForm* w = open(p);
        ASSERT_TRUE(w);
        // The main window may have lost activation to another top-level window of an earlier round.
        QApplication::setActiveWindow(window.get());
        window->mdi_area()->setActiveSubWindow(w);
        w->surface()->setFocus(Qt::MouseFocusReason);
        // The window system activates the window when it gets to it (late on a busy machine).
        ASSERT_TRUE(wait_until([w] { return w->surface()->hasFocus(); }));
        s.enter(*this, w);
        ASSERT_TRUE(w->surface()->hasFocus());

        QPointer<RVPForm> guard(w);
        delete w;
        QApplication::processEvents();
        EXPECT_TRUE(guard.isNull());
        EXPECT_FALSE(editor->editor_windows().contains(w));
        EXPECT_EQ(editor->Aktive_Editorseite(), nullptr);
        EXPECT_EQ(editor->selection_count(), 0);

        // The editor goes on: the page opens again and takes a selection.
        RVPForm* again = open(p);
        ASSERT_TRUE(again);
        QWidget* e = again->element_widget(0);
        press(again, e, centre(e));
        release(again, e, centre(e));
        EXPECT_EQ(again->page().selection_count(), 1);
        again->close();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace kvl::test

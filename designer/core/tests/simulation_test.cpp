// Operating elements on page editor windows and the simulation windows, against a recording
// link queue.
#include "designer/core/tests/page_editor_fixture.h"

#include "designer/core/element_operating.h"
#include "designer/core/tooltip_machine.h"
#include "designer/core/ui/panel_simulation.h"

#include "common/ui/forms.h"

#include <QPointer>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <functional>

namespace kvl::test {
namespace {

// The device link's queue as the simulation sees it: records every text.
class RecordingQueue : public LinkQueue {
public:
    // Texts in the order they were queued. Tests clear the list between steps so that an
    // expectation covers one action only.
    QStringList lines;
    // Optional hook that runs while the sender is still inside its call, which lets a test look at
    // the state at the very moment of queueing.
    std::function<void(const QString&)> on_line;
    bool TX_Puffer_schreiben(const QString& text) override
    {
        lines.append(text);
        if (on_line)
            on_line(text);
        // Reports success for every text, so the tests here never see a queue that refuses one.
        return true;
    }
};

// Sets a PanelSimulation on top of the page editor fixture, with the recording queue as the send
// queue of the shared state. Tests prepare records, open a page, operate it with mouse input and
// then compare both the stored records and the queued texts.
class SimulationFixture : public PageEditorFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because the simulation is built from the window and the editor that
        // the base fixture provides.
        PageEditorFixture::SetUp();
        st.Sendepuffer = &queue;
        sim = std::make_unique<PanelSimulation>(st, *window, editor.get());
    }
    void TearDown() override
    {
        // A test may finish with its simulation still running, so it is ended here while the
        // window and the editor still exist.
        if (sim && sim->running())
            sim->end();
        // Destroyed before the base tears down, since the simulation was given the base's window
        // and editor.
        sim.reset();
        // The queue is a member of this fixture and goes away with it, so the state must not keep
        // pointing at it.
        st.Sendepuffer = nullptr;
        PageEditorFixture::TearDown();
    }

    // Stores mode, interlock and state in an existing button record. In these tests mode 0 is
    // inactive, 1 momentary and 2 latching. An interlock group is written as button IDs that each
    // end in a semicolon, for example "3;4;5;9;".
    void set_button(qint32 id, qint16 mode, const QString& interlock = QStringLiteral("0"), qint16 state = 0)
    {
        auto t = st.Dateien.read_button(id);
        // A failing ASSERT leaves only this helper, not the calling test, which goes on with the
        // record unchanged.
        ASSERT_TRUE(t);
        t->Mode = mode;
        t->Interlock = interlock;
        t->State = state;
        t->Command[0] = QStringLiteral("B%1=0~").arg(id);
        // The blanks around this command are missing from the texts the tests expect, so the queue
        // checks also cover the trimming.
        t->Command[1] = QStringLiteral(" B%1=1~ ").arg(id);
        ASSERT_TRUE(st.Dateien.write_button(*t));
    }
    // Stores how a slider may be operated. In these tests active 0 keeps the knob from being
    // dragged, and jump_lock 1 makes presses on the track do nothing.
    void set_slider(qint32 id, qint16 active, qint16 jump_lock = 0)
    {
        auto g = st.Dateien.read_slider(id);
        ASSERT_TRUE(g);
        g->Active = active;
        g->JumpLock = jump_lock;
        // One command for each value from 0 to 25, each different, so the queued text tells which
        // value was sent: slider 3 at 7 gives "S3=7~".
        for (int v = 0; v < 26; ++v)
            g->Commands[size_t(v)] = QStringLiteral("S%1=%2~").arg(id).arg(v);
        ASSERT_TRUE(st.Dateien.write_slider(*g));
    }
    // Reads the record again on each call, so it shows what was stored rather than what a window
    // displays. The ID must belong to an existing record, because the result is dereferenced at
    // once.
    qint16 state_of(qint32 id) { return st.Dateien.read_button(id)->State; }
    qint16 value_of(qint32 id) { return st.Dateien.read_slider(id)->Value; }
    // Switches the editor to mode 4, in which elements are operated instead of edited, and sets
    // whether commands are queued.
    void operate(bool send)
    {
        window->toolbox()->press_tool(4);
        // A click toggles the box, so it is clicked only when it differs from the wanted state.
        if (send != window->toolbox()->Check_Senden()->isChecked())
            window->toolbox()->Check_Senden()->click();
        ASSERT_EQ(st.EDIT_Modus.ControlsActive, 1);
        ASSERT_EQ(st.EDIT_Modus.SendFlag, send ? 1 : 0);
    }
    // A full press and release at the button's centre. On a momentary button this leaves two
    // commands in the queue, one for on and one for off.
    void click(RVPForm* w, qint32 button_id)
    {
        QWidget* b = w->element_widget(element(w, ElementKind::Button, button_id));
        press(w, b, centre(b));
        release(w, b, centre(b));
    }
    // A press on a horizontal track at x pixels inside it.
    void press_track(RVPForm* w, qint32 slider_id, int x)
    {
        QWidget* t = w->element_widget(element(w, ElementKind::HorizontalSlider, slider_id));
        // geometry() is relative to the parent widget, so x = 150 becomes the left edge of the
        // track plus 150. The 2 keeps the point just inside the upper edge.
        const QPoint p = t->geometry().topLeft() + QPoint(x, 2);
        press(w, t, p);
        release(w, t, p);
    }
    // Looks at the top left pixel only, which is enough to tell apart test pictures that are each
    // given a colour of their own.
    static QRgb colour_of(const QImage& img) { return img.pixel(0, 0); }

    // Declared before sim, so it is destroyed after it.
    RecordingQueue queue;
    std::unique_ptr<PanelSimulation> sim;
};

using OperatingElements = SimulationFixture;
using SimulationWindows = SimulationFixture;

// ---- mode 4 ----

TEST_F(OperatingElements, MomentaryInactiveAndLatchingButtons)
{
    const qint32 page = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 other = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 momentary = add_button(page, 10, 10);
    const qint32 inactive = add_button(page, 100, 10);
    const qint32 l1 = add_button(page, 10, 100);
    const qint32 l2 = add_button(page, 100, 100);
    const qint32 m3 = add_button(page, 200, 100);
    const qint32 l_elsewhere = add_button(other, 10, 10);
    // The group mixes both modes and both pages. Three members start switched on, so one that is
    // turned off by mistake shows up as a 0.
    const QString group = QStringLiteral("%1;%2;%3;%4;").arg(l1).arg(l2).arg(m3).arg(l_elsewhere);
    set_button(momentary, 1);
    set_button(inactive, 0);
    set_button(l1, 2, group);
    set_button(l2, 2, group, 1);
    set_button(m3, 1, group, 1);
    set_button(l_elsewhere, 2, group, 1);
    // The picture name holds the state and then the button ID: B_0_ is shown while the button is
    // off, B_1_ while it is on.
    picture(QStringLiteral("B_0_%1.BMP").arg(momentary), Qt::red);
    picture(QStringLiteral("B_1_%1.BMP").arg(momentary), Qt::green);
    picture(QStringLiteral("B_0_%1.BMP").arg(l2), Qt::blue);
    RVPForm* w = open(page);
    ASSERT_TRUE(w);
    operate(true);

    // Momentary: on while held, command 1 then 0 (trimmed), State 0 at the end.
    const int mi = element(w, ElementKind::Button, momentary);
    QWidget* b = w->element_widget(mi);
    press(w, b, centre(b));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(mi)), QColor(Qt::green).rgb());
    EXPECT_EQ(state_of(momentary), 1);
    release(w, b, centre(b));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(mi)), QColor(Qt::red).rgb());
    EXPECT_EQ(state_of(momentary), 0);
    EXPECT_EQ(queue.lines, (QStringList{QStringLiteral("B%1=1~").arg(momentary), QStringLiteral("B%1=0~").arg(momentary)}));

    // Inactive: both commands queued, nothing changes.
    queue.lines.clear();
    // Kept to compare the whole picture afterwards, since this button has no colour picture of its
    // own.
    const QImage before = w->shown_picture(element(w, ElementKind::Button, inactive));
    click(w, inactive);
    EXPECT_EQ(queue.lines, (QStringList{QStringLiteral("B%1=1~").arg(inactive), QStringLiteral("B%1=0~").arg(inactive)}));
    EXPECT_EQ(state_of(inactive), 0);
    EXPECT_EQ(w->shown_picture(element(w, ElementKind::Button, inactive)), before);

    // Latching: stays on, turns off the latching members on this window only.
    click(w, l1);
    EXPECT_EQ(state_of(l1), 1);
    EXPECT_EQ(state_of(l2), 0);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(element(w, ElementKind::Button, l2))), QColor(Qt::blue).rgb());
    EXPECT_EQ(state_of(m3), 1);          // momentary members are left alone
    EXPECT_EQ(state_of(l_elsewhere), 1); // not on this window
    click(w, l1);                        // pressing it again leaves it on
    EXPECT_EQ(state_of(l1), 1);

    // Without "Senden" nothing is queued, the states still change.
    operate(false);
    queue.lines.clear();
    click(w, l2);
    EXPECT_TRUE(queue.lines.isEmpty());
    // The interlock works in the other direction too: l1, left on by the steps above, goes off
    // when l2 is pressed. This also shows that states and groups do not depend on sending.
    EXPECT_EQ(state_of(l2), 1);
    EXPECT_EQ(state_of(l1), 0);
}

// Tests the two slider settings separately: one slider has the jump lock but a knob that can be
// dragged, the other has neither. The knob travels 230 - 37 = 193 pixels in 25 steps, which gives
// the 7.7 pixels per step.
TEST_F(OperatingElements, SliderJumpLockActiveAndDrag)
{
    const qint32 page = add_page(QStringLiteral("PA"), 800, 400);
    // Track 230 pixels (3450 twips), knob 37 pixels: one step is about 7.7 pixels.
    const qint32 locked = add_slider(page, false, 10, 10, 230, 48, 0);
    const qint32 passive = add_slider(page, false, 10, 100, 230, 48, 4);
    set_slider(locked, 1, 1);
    set_slider(passive, 0);
    RVPForm* w = open(page);
    ASSERT_TRUE(w);
    operate(true);

    // JumpLock: a press on the track changes nothing.
    const int li = element(w, ElementKind::HorizontalSlider, locked);
    const QRectF knob_before = w->page().at(li).knob;
    press_track(w, locked, 150);
    EXPECT_EQ(w->page().at(li).knob, knob_before);
    EXPECT_TRUE(queue.lines.isEmpty());
    // ... but its knob can be dragged (Active 1): right third, one sixth per move.
    QWidget* knob = w->knob_widget(li);
    // Two pixels inside the right edge, so 35 of 37, which lies well within the right third of the
    // knob.
    const QPoint grip = knob->geometry().topLeft() + QPoint(knob->width() - 2, 5);
    press(w, knob, grip);
    // The position is worked out again from the knob's current place, so the pointer stays in the
    // right third while the knob moves on. At one sixth of 37 pixels per move, twelve moves come
    // to about 74 of the 193 pixels, short of the end.
    for (int n = 0; n < 12; ++n)
        drag(w, knob, knob->geometry().topLeft() + QPoint(knob->width() - 2, 5));
    // Holds the ID of the slider while its knob is being dragged and goes back to 0 on release.
    EXPECT_EQ(st.Regler_in_Bedienung, locked);
    const int dragged = value_of(locked);
    EXPECT_GT(dragged, 0);
    // The stored value must be the one that follows from the knob's position, so record and
    // display agree. The last argument is false for a horizontal track.
    EXPECT_EQ(dragged, slider_value(w->page().at(li).geometry, w->page().at(li).knob, false));
    EXPECT_EQ(queue.lines.last(), QStringLiteral("S%1=%2~").arg(locked).arg(dragged));
    release(w, knob, knob->geometry().topLeft() + QPoint(2, 2));
    EXPECT_EQ(st.Regler_in_Bedienung, 0);

    // Active 0: the knob cannot be dragged, a press on the track moves it and queues, Value stays.
    queue.lines.clear();
    const int pi = element(w, ElementKind::HorizontalSlider, passive);
    QWidget* pknob = w->knob_widget(pi);
    const QRectF pknob_before = w->page().at(pi).knob;
    // Takes hold at the same spot that worked on the other slider, so only Active can make the
    // difference.
    press(w, pknob, pknob->geometry().topLeft() + QPoint(pknob->width() - 2, 5));
    drag(w, pknob, pknob->geometry().topLeft() + QPoint(pknob->width() - 2, 5));
    release(w, pknob, pknob->geometry().topLeft());
    EXPECT_EQ(w->page().at(pi).knob, pknob_before);
    press_track(w, passive, 0);
    EXPECT_EQ(queue.lines, QStringList{QStringLiteral("S%1=0~").arg(passive)});
    // The record still holds the 4 it was created with, although the command for 0 went out.
    EXPECT_EQ(value_of(passive), 4);
}

// Calls SET_Leveler directly to show that the comparison with the previous value is made for each
// slider on its own, not against the last text sent.
TEST_F(OperatingElements, ASliderQueuesExactlyWhenItsOwnValueChanges)
{
    const qint32 page = add_page(QStringLiteral("PA"), 800, 400);
    const qint32 a = add_slider(page, false, 10, 10, 230, 48, 0);
    const qint32 b = add_slider(page, false, 10, 100, 230, 48, 0);
    const qint32 c = add_slider(page, false, 10, 200, 230, 48, 3);
    set_slider(a, 1);
    set_slider(b, 1);
    set_slider(c, 1);
    RVPForm* w = open(page);
    ASSERT_TRUE(w);
    operate(true);
    ElementOperating& op = sim->operating();
    // Lets the operating code work on an editor window by passing its calls on to the form.
    // Project pictures are ignored, as nothing in this test depends on them.
    struct Adapter : OperatedWindow {
        RVPForm* w;
        EditorPage& elements() override { return w->page(); }
        void show_picture(int i, const QImage& p) override { w->set_picture(i, p); }
        void show_project_picture(int, const QString&) override { }
        void show_knob(int i, const QRectF& r) override { w->set_knob(i, r); }
    } ew;
    // Must be set before the first call, because the forwarding methods use this pointer.
    ew.w = w;
    const int ai = element(w, ElementKind::HorizontalSlider, a);
    const int bi = element(w, ElementKind::HorizontalSlider, b);
    const int ci = element(w, ElementKind::HorizontalSlider, c);
    op.SET_Leveler(ew, ai, 5);
    op.SET_Leveler(ew, bi, 5); // the value A sent last is still B's news
    op.SET_Leveler(ew, bi, 5); // B already shows 5: nothing
    op.SET_Leveler(ew, ci, 0); // a first move to 0 from 3
    // Four calls give three texts: the repeated 5 for b is dropped, while the equal value for a
    // does not hold back b's first one.
    EXPECT_EQ(queue.lines, (QStringList{QStringLiteral("S%1=5~").arg(a), QStringLiteral("S%1=5~").arg(b),
                                        QStringLiteral("S%1=0~").arg(c)}));
    EXPECT_EQ(value_of(a), 5);
    EXPECT_EQ(value_of(c), 0);
    // Not operating: SET_Leveler does nothing.
    window->toolbox()->press_tool(0);
    // 9 differs from the stored 5, so it is the mode that stops this call and not the rule about
    // unchanged values.
    op.SET_Leveler(ew, ai, 9);
    EXPECT_EQ(value_of(a), 5);
}

// Two separate tips are checked: the widget's own tool tip carries the ID, and the editor's
// floating tooltip lists the commands.
TEST_F(OperatingElements, EditorModeToolTipsShowTheIdAndTheCommands)
{
    const qint32 page = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 button = add_button(page, 10, 10);
    const qint32 slider = add_slider(page, false, 10, 100, 230, 48);
    set_button(button, 1);
    set_slider(slider, 1);
    st.Optionen.ED_ToolTips = 1;
    st.Optionen.ED_ToolTipProtocol = QStringLiteral("11");
    RVPForm* w = open(page);
    ASSERT_TRUE(w);
    QWidget* b = w->element_widget(element(w, ElementKind::Button, button));
    // The floating tooltip takes a request only where the cursor moved.
    QCursor::setPos(b->mapToGlobal(QPoint(2, 2)));
    hover(w, b, centre(b));
    EXPECT_EQ(b->toolTip(), QStringLiteral("ID=%1").arg(button));
    // OFF is command 0 and ON is command 1, here again without the blanks stored around it.
    EXPECT_EQ(editor->tooltip().text(), QStringLiteral("OFF= B%1=0~\r\nON  = B%1=1~").arg(button));
    QWidget* t = w->element_widget(element(w, ElementKind::HorizontalSlider, slider));
    QCursor::setPos(t->mapToGlobal(QPoint(2, 2)));
    hover(w, t, centre(t));
    const QStringList lines = editor->tooltip().text().split(QStringLiteral("\r\n"));
    // One line for each value from 0 to 25. split() keeps empty parts, so 26 also means that no
    // line break follows the last line.
    ASSERT_EQ(lines.size(), 26);
    // Numbers below 10 are filled up to two characters, which keeps the equals signs in one
    // column.
    EXPECT_EQ(lines[7], QStringLiteral("7 =S%1=7~").arg(slider));
    EXPECT_EQ(lines[12], QStringLiteral("12=S%1=12~").arg(slider));
    // ED_ToolTips 0 empties the element's own tool tip; in mode 4 there are none.
    st.Optionen.ED_ToolTips = 0;
    hover(w, b, centre(b));
    EXPECT_EQ(b->toolTip(), QString());
    st.Optionen.ED_ToolTips = 1;
    operate(false);
    // The option is back at 1 here, so the empty tip comes from mode 4 alone.
    hover(w, b, centre(b));
    EXPECT_EQ(b->toolTip(), QString());
}

// ---- simulation ----

TEST_F(SimulationWindows, StartIsRefusedWithoutAStartPage)
{
    bool properties = false;
    // Replaces the command's action with a flag, to show that a refused start leads on to the
    // project properties.
    window->set_command(DesignerCommand::ProjektEigenschaften, [&] { properties = true; });
    const qint32 page = add_page(QStringLiteral("PA"), 300, 200);
    // Three unusable start pages: none at all, an ID for which no page was added, and a page
    // marked as deleted. The real page comes last because it is marked only in its own pass.
    for (qint32 start : {0, page + 5, page}) {
        if (start == page) { // deleted
            auto p = st.Dateien.read_page(page);
            p->Deleted = 1;
            ASSERT_TRUE(st.Dateien.write_page(*p));
        }
        st.PROJEKT_Daten.StartPage = start;
        // A command is set on purpose of the check below: an empty queue then means the refusal
        // came before the command could be sent.
        st.PROJEKT_Daten.StartCommand = QStringLiteral("START~");
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_message(QStringLiteral("Startseite ???"));
        ScopedResponder guard(script);
        properties = false;
        EXPECT_FALSE(sim->start()) << start;
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        EXPECT_TRUE(properties);
        EXPECT_EQ(st.EDIT_Modus, EDIT_Modus_Typ{});
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(queue.lines.isEmpty());
        EXPECT_TRUE(sim->windows().isEmpty());
    }
}

// Follows one simulation from start to end and checks the order at the start: elements are reset
// and the start page is open before the start command is queued.
TEST_F(SimulationWindows, StartResetsMinimisesOpensThenQueuesAndEndRestores)
{
    const qint32 page = add_page(QStringLiteral("PA"), 300, 200);
    const qint32 gone = add_page(QStringLiteral("PA"), 300, 200);
    const qint32 b1 = add_button(page, 10, 10);
    const qint32 b2 = add_button(gone, 10, 10);
    const qint32 s1 = add_slider(page, false, 10, 100, 230, 48, 7);
    set_button(b1, 2, QStringLiteral("0"), 1);
    set_button(b2, 2, QStringLiteral("0"), 1);
    auto r = st.Dateien.read_button(b2);
    // A deleted record stays in the file with its state, so the reset has to reach it there
    // although no page shows it.
    r->Deleted = 1;
    ASSERT_TRUE(st.Dateien.write_button(*r));
    st.PROJEKT_Daten.StartPage = page;
    st.PROJEKT_Daten.StartCommand = QStringLiteral("  GO~  ");
    // Asks for the reset of all elements at the start. The setter test further down leaves this
    // empty and finds its states unchanged.
    st.PROJEKT_Daten.ResetAll = QStringLiteral("JA");
    // -1 stands for "nothing queued yet", which differs from a command queued while no window was
    // open.
    int windows_at_queue = -1;
    queue.on_line = [&](const QString&) { windows_at_queue = int(sim->windows().size()); };
    const Qt::WindowStates before = window->windowState();

    ASSERT_TRUE(sim->start());
    EXPECT_EQ(state_of(b1), 0);
    EXPECT_EQ(state_of(b2), 0); // deleted records too
    EXPECT_EQ(value_of(s1), 0);
    EXPECT_EQ(st.EDIT_Modus, (EDIT_Modus_Typ{1, 1, 5}));
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(sim->frame()->isVisible());
    EXPECT_EQ(queue.lines, QStringList{QStringLiteral("GO~")});
    // The start page was already open when the command went out.
    EXPECT_EQ(windows_at_queue, 1);
    ASSERT_NE(sim->Aktive_Standardseite(), nullptr);
    EXPECT_EQ(sim->Aktive_Standardseite()->page_key(), QStringLiteral("PA%1").arg(page));
    EXPECT_EQ(sim->Aktive_Standardseite()->DatSatzNo()->text(), QStringLiteral("PA%1").arg(page));
    EXPECT_EQ(Form_Tag_Anzahl(QStringLiteral("RVPForm2")), 1);

    // A QPointer turns null when the frame is deleted, so the test can still ask about it after
    // the end.
    const QPointer<Simulations_Frame> frame = sim->frame();
    frame->Design_Action6()->click();
    EXPECT_FALSE(sim->running());
    EXPECT_EQ(st.EDIT_Modus, EDIT_Modus_Typ{});
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(sim->frame(), nullptr); // the next simulation gets a window of its own
    QApplication::processEvents();
    // Sends the pending deferred deletions explicitly, so that the frame is really gone before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(sim->windows().isEmpty());
    EXPECT_EQ(window->windowState(), before);
    // Still only the start command: ending the simulation queues nothing.
    EXPECT_EQ(queue.lines.size(), 1);
}

// Takes one simulation through placement, countdown and closing. The steps build on each other,
// and the window counts hold only in this order.
TEST_F(SimulationWindows, PagesPopupsPlacementAndTimers)
{
    const qint32 first = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 second = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 bound = add_page(QStringLiteral("PP"), 100, 80);
    const qint32 free_popup = add_page(QStringLiteral("PP"), 100, 80);
    auto p = st.Dateien.read_page(first);
    // Records keep positions in twips, 15 to a pixel, so 750 here means 50 pixels.
    p->Left = 50 * 15;
    p->Top = 40 * 15;
    p->Display = -1;
    ASSERT_TRUE(st.Dateien.write_page(*p));
    auto bp = st.Dateien.read_page(bound);
    bp->Left = 30 * 15;
    bp->Top = 20 * 15;
    bp->Bound = 1;
    // Counted in tenths of a second, so two ticks without any operation close this popup.
    bp->PopupTime = 2;
    ASSERT_TRUE(st.Dateien.write_page(*bp));
    auto fp = st.Dateien.read_page(free_popup);
    fp->Bound = 0;
    ASSERT_TRUE(st.Dateien.write_page(*fp));
    st.PROJEKT_Daten.StartPage = first;
    // The countdown below is ticked by hand: the simulation's own timer stays off, as with a link.
    st.Popup_Countdown_extern = true;
    ASSERT_TRUE(sim->start());
    RVPForm2* page = sim->Aktive_Standardseite();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Seite (ID=%1)").arg(first));

    RVPForm2* popup = sim->Seite_Simulation_oeffnen(bound);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parentWidget(), page); // bound: owned by its page
    // The room taken by the window frame: the outer size less the inner one.
    const QSize diff(page->frameGeometry().width() - page->width(), page->frameGeometry().height() - page->height());
    auto expected = [&] {
        // Page corner plus the popup's record position of (30, 20) plus the frame. The page is
        // asked again on each call, so the same lambda serves after the page has moved.
        return page->frameGeometry().topLeft() + QPoint(30, 20) + QPoint(diff.width(), diff.height());
    };
    EXPECT_EQ(popup->frameGeometry().topLeft(), expected());
    // The popup follows its page.
    page->move(page->pos() + QPoint(25, 15));
    QApplication::processEvents();
    EXPECT_EQ(popup->frameGeometry().topLeft(), expected());
    // Opened again, the popup is raised, not doubled.
    EXPECT_EQ(sim->Seite_Simulation_oeffnen(bound), popup);
    RVPForm2* loose = sim->Seite_Simulation_oeffnen(free_popup);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->parentWidget(), nullptr);
    EXPECT_EQ(sim->windows().size(), 3);

    // The countdown: 2 tenths, restarted by a left release, then closed.
    EXPECT_EQ(st.Popup_Timer_Liste.size(), 2);
    // Takes entry 1 from 2 down to 1. Reading 2 after the mouse release then proves a restart and
    // not a countdown that never ran.
    st.Popup_Timer_Liste.tick();
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup->surface(), &up);
    EXPECT_EQ(st.Popup_Timer_Liste.at(1).Remaining, 2);
    // The popup may be deleted once it closes, so from here on it is reached only through a
    // pointer that turns null.
    QPointer<RVPForm2> watch = popup;
    // From 2 to 1, so the window must still be open. The next tick reaches 0 and closes it.
    st.Popup_Timer_Liste.tick();
    EXPECT_TRUE(watch && !watch->closing());
    st.Popup_Timer_Liste.tick();
    QApplication::processEvents();
    // Either outcome counts as closed, since the deletion may or may not have happened by now.
    EXPECT_TRUE(!watch || watch->closing());
    EXPECT_EQ(sim->windows().size(), 2);

    // PPOFF closes one window per key; a standard page closes the previous one and its popups.
    EXPECT_TRUE(sim->close_page(QStringLiteral("PP%1").arg(free_popup)));
    // The only window with this key has just been closed, so the second call finds none and
    // returns false.
    EXPECT_FALSE(sim->close_page(QStringLiteral("PP%1").arg(free_popup)));
    sim->Seite_Simulation_oeffnen(bound);
    sim->Seite_Simulation_oeffnen(free_popup);
    EXPECT_EQ(sim->close_popups(), 2);
    sim->Seite_Simulation_oeffnen(bound);
    sim->Seite_Simulation_oeffnen(free_popup);
    // Four windows take part: the first page with its bound and its free popup all go, and only
    // the new page is left.
    RVPForm2* next = sim->Seite_Simulation_oeffnen(second);
    QApplication::processEvents();
    ASSERT_EQ(sim->windows().size(), 1);
    EXPECT_EQ(sim->windows().first(), next);
    EXPECT_EQ(sim->Aktive_Standardseite(), next);
    EXPECT_TRUE(next->windowFlags() & Qt::FramelessWindowHint); // Display 0
}

// A bound popup normally sits relative to its page. Without a page its record position is used as
// the screen position and it gets no parent.
TEST_F(SimulationWindows, APopupWithoutAStandardPageSitsAtItsRecordPosition)
{
    const qint32 start = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 popup = add_page(QStringLiteral("PP"), 100, 80);
    auto pp = st.Dateien.read_page(popup);
    pp->Left = 70 * 15;
    pp->Top = 60 * 15;
    pp->Bound = 1;
    ASSERT_TRUE(st.Dateien.write_page(*pp));
    st.PROJEKT_Daten.StartPage = start;
    ASSERT_TRUE(sim->start());
    // The simulation needs a start page to begin, so the page is closed afterwards to leave the
    // popup with nothing to bind to.
    sim->Aktive_Standardseite()->close();
    QApplication::processEvents();
    RVPForm2* w = sim->Seite_Simulation_oeffnen(popup);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(70, 60));
}

// Covers values set from outside instead of by the mouse. Records change whether or not their page
// is open, windows that are open follow, and no command is queued.
TEST_F(SimulationWindows, SettersReachRecordsAndOpenWindows)
{
    const qint32 page = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 closed_page = add_page(QStringLiteral("PA"), 600, 400);
    const qint32 a = add_button(page, 10, 10);
    const qint32 b = add_button(page, 100, 10);
    const qint32 c = add_button(closed_page, 10, 10);
    const qint32 m = add_button(closed_page, 100, 10);
    // Two members lie on the open page and two on the closed one, so the interlock must work
    // through the records and not only through what is on screen.
    const QString group = QStringLiteral("%1;%2;%3;%4;").arg(a).arg(b).arg(c).arg(m);
    set_button(a, 2, group);
    set_button(b, 2, group, 1);
    set_button(c, 2, group, 1);
    set_button(m, 1, group, 1);
    const qint32 s = add_slider(page, true, 300, 10, 48, 230, 0);
    const qint32 s_closed = add_slider(closed_page, false, 10, 200, 230, 48, 0);
    picture(QStringLiteral("B_1_%1.BMP").arg(a), Qt::green);
    picture(QStringLiteral("B_0_%1.BMP").arg(b), Qt::blue);
    st.PROJEKT_Daten.StartPage = page;
    st.PROJEKT_Daten.ResetAll = QString(); // the states stay as set
    ASSERT_TRUE(sim->start());
    RVPForm2* w = sim->Aktive_Standardseite();
    ASSERT_TRUE(w);

    sim->Simulation_Taste_Status_setzen(a, 1);
    EXPECT_EQ(state_of(a), 1);
    EXPECT_EQ(state_of(b), 0); // on screen
    EXPECT_EQ(state_of(c), 0); // on a page not open
    EXPECT_EQ(state_of(m), 1); // momentary: left alone
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colour_of(w->shown_picture(w->page().find(ElementKind::Button, a))), QColor(Qt::green).rgb());
    EXPECT_EQ(colour_of(w->shown_picture(w->page().find(ElementKind::Button, b))), QColor(Qt::blue).rgb());
    // BUTT_OFF changes only that button.
    set_button(b, 2, group, 1);
    // b was just put back to 1, so an interlock applied when switching off would show as a 0
    // there.
    sim->Simulation_Taste_Status_setzen(a, 0);
    EXPECT_EQ(state_of(a), 0);
    EXPECT_EQ(state_of(b), 1);

    // Sliders: the open knob follows (25 is the top of a vertical track); closed pages get the record.
    sim->Simulation_Regler_Wert_setzen(s, 25);
    const EditorElement& e = w->page().at(w->page().find(ElementKind::VerticalSlider, s));
    EXPECT_EQ(value_of(s), 25);
    // A vertical track has its highest value at the top, so at 25 the upper edges of knob and
    // track coincide.
    EXPECT_EQ(e.knob.top(), e.geometry.top());
    sim->Simulation_Regler_Wert_setzen(s_closed, 12);
    EXPECT_EQ(value_of(s_closed), 12);
    EXPECT_TRUE(queue.lines.isEmpty()); // no command for values set from outside

    // IDs past the file and values outside 0..25 write nothing.
    const QByteArray buttons = file_bytes(QStringLiteral("RVP_BUTTON.DAT"));
    // The whole files are compared, so a write to any record would be noticed, not only one to the
    // records named below.
    const QByteArray sliders = file_bytes(QStringLiteral("RVP_LEVEL.DAT"));
    // m was the last button added, so m + 1 lies just past the end of the file.
    sim->Simulation_Taste_Status_setzen(m + 1, 1);
    sim->Simulation_Taste_Status_setzen(0, 1);
    sim->Simulation_Regler_Wert_setzen(s, 26);
    sim->Simulation_Regler_Wert_setzen(s, -1);
    sim->Simulation_Regler_Wert_setzen(s_closed + 1, 3);
    EXPECT_EQ(file_bytes(QStringLiteral("RVP_BUTTON.DAT")), buttons);
    EXPECT_EQ(file_bytes(QStringLiteral("RVP_LEVEL.DAT")), sliders);
}

// Works with real mouse events on a simulation window and checks that operating an element also
// restarts the countdown of the popup it is on.
TEST_F(SimulationWindows, OperatingASimulationWindowQueuesAndRestartsThePopupTimer)
{
    const qint32 page = add_page(QStringLiteral("PA"), 400, 300);
    const qint32 popup = add_page(QStringLiteral("PP"), 200, 150);
    auto pp = st.Dateien.read_page(popup);
    pp->PopupTime = 30;
    ASSERT_TRUE(st.Dateien.write_page(*pp));
    const qint32 b = add_button(popup, 10, 10);
    set_button(b, 1);
    const qint32 s = add_slider(popup, false, 10, 80, 180, 40, 0);
    set_slider(s, 1);
    st.PROJEKT_Daten.StartPage = page;
    ASSERT_TRUE(sim->start());
    queue.lines.clear();
    RVPForm2* w = sim->Seite_Simulation_oeffnen(popup);
    ASSERT_TRUE(w);
    // Ten ticks bring the entry from 30 to 20, far enough from 30 for a restart to be seen.
    for (int n = 0; n < 10; ++n)
        st.Popup_Timer_Liste.tick();
    const int entry = st.Popup_Timer_Liste.size() - 1;
    EXPECT_EQ(st.Popup_Timer_Liste.at(entry).Remaining, 20);

    QWidget* bw = w->element_widget(w->page().find(ElementKind::Button, b));
    // mouseClick sends both press and release, so a momentary button queues its on command and
    // then its off command.
    QTest::mouseClick(bw, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(queue.lines, (QStringList{QStringLiteral("B%1=1~").arg(b), QStringLiteral("B%1=0~").arg(b)}));
    EXPECT_EQ(st.Popup_Timer_Liste.at(entry).Remaining, 30);

    const int si = w->page().find(ElementKind::HorizontalSlider, s);
    QWidget* track = w->element_widget(si);
    // The last pixel of the track stands for the highest value, 25.
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() - 1, 3));
    EXPECT_EQ(value_of(s), 25);
    EXPECT_EQ(queue.lines.last(), QStringLiteral("S%1=25~").arg(s));
    // Knob drag to the start: one sixth per move, never past the end.
    QWidget* knob = w->knob_widget(si);
    QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(1, 3));
    for (int n = 0; n < 40; ++n) {
        // A move event names no button of its own; the held left button belongs in the set of
        // pressed buttons. The point x = 1 is relative to the knob, so it stays at the knob's left
        // edge while the knob moves.
        QMouseEvent mv(QEvent::MouseMove, QPointF(1, 3), knob->mapToGlobal(QPointF(1, 3)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(knob, &mv);
    }
    EXPECT_EQ(st.Regler_in_Bedienung, s);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(1, 3));
    EXPECT_EQ(st.Regler_in_Bedienung, 0);
    // Forty moves stop at 0 and do not go below it.
    EXPECT_EQ(value_of(s), 0);
    EXPECT_EQ(queue.lines.last(), QStringLiteral("S%1=0~").arg(s));
}

// Popups must be counted down by one side only. With the flag set the simulation leaves its own
// timer off, otherwise each tenth would be counted twice.
TEST_F(SimulationWindows, TheCountdownTimerStandsStillWhileTheLinkCountsDown)
{
    const qint32 page = add_page(QStringLiteral("PA"), 300, 200);
    st.PROJEKT_Daten.StartPage = page;
    ASSERT_TRUE(sim->start());
    EXPECT_TRUE(sim->popup_timer().isActive());
    // 100 milliseconds, the tenth of a second in which popup times are given.
    EXPECT_EQ(sim->popup_timer().interval(), 100);
    // The flag is set between two runs, so the second start has to look at it anew.
    sim->end();
    st.Popup_Countdown_extern = true;
    ASSERT_TRUE(sim->start());
    EXPECT_FALSE(sim->popup_timer().isActive());
}

} // namespace
} // namespace kvl::test

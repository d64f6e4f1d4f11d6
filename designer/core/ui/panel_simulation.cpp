/*
 * Runs the simulation of a project, in which pages open as windows of their own and their buttons
 * and sliders are operated with the mouse. start() enters the mode, opens the start page and puts
 * Simulations_Frame in the toolbox's place; end() closes the pages and brings main window and
 * toolbox back. The records in st_.Dateien lead: opening a page builds its elements from them, and
 * the setters write the record before they update open windows. EditorOperating passes mouse
 * events of the page editor to the same ElementOperating object. active_page_ is the standard page
 * that popups are placed on.
 */
#include "designer/core/ui/panel_simulation.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/element_operations.h"
#include "designer/core/element_pictures.h"
#include "designer/core/interlock.h"
#include "common/ui/editor_support.h"
#include "designer/core/ui/design_toolbox.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/tooltip_window.h"
#include "designer/core/tooltip_machine.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kvl {

namespace {

constexpr int kCountdownMs = 100;

QRectF record_geometry(float left, float top, float width, float height)
{
    return QRectF(left, top, width, height);
}

// Outer minus inner size of a window (0 for a window without border).
QSize frame_difference(const QWidget* w)
{
    const QRect outer = w->frameGeometry();
    return QSize(outer.width() - w->width(), outer.height() - w->height());
}

// An element window adapter for the page editor's windows.
class EditorWindow : public OperatedWindow {
public:
    // Holds only a reference, so it is made on the stack for one mouse event and must not outlive
    // the window.
    explicit EditorWindow(RVPForm& w)
        : w_(w) { }
    EditorPage& elements() override { return w_.page(); }
    void show_picture(int i, const QImage& picture) override { w_.set_picture(i, picture); }
    void show_project_picture(int i, const QString& path) override { w_.load_picture(i, false, path); }
    void show_knob(int i, const QRectF& twips) override { w_.set_knob(i, twips); }

private:
    RVPForm& w_;
};

} // namespace

// ---- Simulations_Frame ----

Simulations_Frame::Simulations_Frame()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Toolbox"));
    texts_.remember_title(this, 774);
    setAutoFillBackground(true);
    set_blink(QColor(0xE0, 0xE0, 0xE0));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    end_ = new QToolButton(this);
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(6, 6, 12, 12);
    }
    end_->setIcon(QIcon(pm));
    end_->setIconSize(QSize(24, 24));
    end_->setFixedSize(twips_to_pixels(420), twips_to_pixels(420));
    end_->setToolTip(QStringLiteral("Simulation beenden"));
    v->addWidget(end_, 0, Qt::AlignHCenter);
    label_ = new QLabel(QStringLiteral("Simulation beenden "), this);
    QFont f = label_->font();
    f.setBold(true);
    label_->setFont(f);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    texts_.remember(label_, 778);
    v->addWidget(label_);
    connect(end_, &QToolButton::clicked, this, &Simulations_Frame::end_requested);
    Sprachtexte_setzen();
    // Wide enough for the caption beside the window manager's icon and buttons.
    QFont caption_font = font();
    caption_font.setBold(true);
    // The width follows the translated title, measured in bold, but never falls below 1050 twips.
    // It is computed after Sprachtexte_setzen so that the final title is measured.
    setMinimumWidth(std::max(twips_to_pixels(1050), QFontMetrics(caption_font).horizontalAdvance(windowTitle()) + 120));
}

bool Simulations_Frame::event(QEvent* e)
{
    // The native window handle may not exist before the first show and can be replaced later, so
    // it is handed over anew on both events.
    if (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange)
        front_.keep(windowHandle());
    return QWidget::event(e);
}

void Simulations_Frame::closeEvent(QCloseEvent* e)
{
    // Closed by the window manager (its close box, a key): the simulation ends with it.
    e->accept();
    // end() may hide this frame and release it while this handler still runs; it uses deleteLater,
    // so the object lasts until control is back in the event loop.
    Q_EMIT end_requested();
}

void Simulations_Frame::stand_over(QWidget* page)
{
    front_.keep_over(page ? page->windowHandle() : nullptr);
}

void Simulations_Frame::set_blink(const QColor& colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
}

// ---- EditorOperating ----

EditorOperating::EditorOperating(PageEditor& editor, ElementOperating& operating)
    : editor_(editor), operating_(operating)
{
}

void EditorOperating::no_tooltips(RVPForm& w, int element)
{
    // Two kinds of tip are involved: the widget's own Qt tool tip with the ID, and the editor's
    // tip window with the element's command. Both have to go.
    if (QWidget* body = w.element_widget(element))
        body->setToolTip(QString());
    editor_.tooltip().hide();
}

void EditorOperating::hover(RVPForm& w, int element, QPointF)
{
    PandrelState& st = editor_.state();
    const EditorElement& e = w.page().at(element);
    // Tips appear only while Action is 0 and over an element that is not selected; otherwise those
    // still standing are removed.
    if (st.EDIT_Modus.Action != 0 || e.selected()) {
        no_tooltips(w, element);
        return;
    }
    if (QWidget* body = w.element_widget(element)) {
        // With the option off an empty text is set, which also removes an ID tip from an earlier
        // hover.
        body->setToolTip(st.Optionen.ED_ToolTips == 1 ? QStringLiteral("ID=") + QString::number(e.id) : QString());
        editor_.floating_tooltip().watch_element_tip(body);
    }
    const QString protocol = st.Optionen.ED_ToolTipProtocol;
    const int which = e.is_button() ? 0 : 1;
    // The option is a row of flags, the first character for buttons and the second for sliders:
    // "10" gives command tips on buttons only. mid() past the end gives an empty string, so a
    // short or empty option counts as off.
    if (protocol.mid(which, 1) != QLatin1String("1")) {
        editor_.tooltip().hide();
        return;
    }
    if (e.is_button()) {
        if (const auto t = st.Dateien.read_button(e.id))
            editor_.tooltip().ToolTip_anzeigen(button_command_tooltip(*t));
    } else if (const auto r = st.Dateien.read_slider(e.id)) {
        editor_.tooltip().ToolTip_anzeigen(slider_command_tooltip(*r));
    }
}

void EditorOperating::press(RVPForm& w, int element, Part part, Qt::MouseButton button, QPointF twips)
{
    // Only the left button operates elements. The knob is tested before the kind of element,
    // because a slider's knob and track share one element index and differ only in `part`.
    if (button != Qt::LeftButton)
        return;
    EditorWindow ew(w);
    if (part == Part::Knob)
        operating_.knob_press(ew, element);
    else if (w.page().at(element).is_button())
        operating_.button_press(ew, element);
    else
        operating_.track_press(ew, element, twips);
}

void EditorOperating::move(RVPForm& w, int element, Part part, Qt::MouseButtons held, QPointF twips)
{
    // Any movement takes the tips away, even when nothing is dragged; only a knob held with the
    // left button goes on to the operation.
    no_tooltips(w, element);
    if (part != Part::Knob || !(held & Qt::LeftButton))
        return;
    EditorWindow ew(w);
    operating_.knob_move(ew, element, twips);
}

void EditorOperating::release(RVPForm& w, int element, Part part, Qt::MouseButton button, QPointF)
{
    if (part == Part::Knob) {
        operating_.knob_release();
        return;
    }
    // Tracks act on the press alone, so of the bodies only a button has something to do on
    // release.
    if (button != Qt::LeftButton || !w.page().at(element).is_button())
        return;
    EditorWindow ew(w);
    operating_.button_release(ew, element);
}

// ---- PanelSimulation ----

PanelSimulation::PanelSimulation(PandrelState& st, pandrel::MDIForm1& main, PageEditor* editor, QObject* parent)
    : QObject(parent), st_(st), main_(main), operating_(st), editor_(editor)
{
    // The editor may be null; the simulation then works without a hook. The hook shares operating_
    // with the simulation windows.
    if (editor) {
        editor_hook_ = std::make_unique<EditorOperating>(*editor, operating_);
        editor->set_element_hook(editor_hook_.get());
    }
    popup_timer_.setInterval(kCountdownMs);
    connect(&popup_timer_, &QTimer::timeout, this, &PanelSimulation::countdown);
    if (Design_Toolbox* tb = main_.toolbox()) {
        tb->set_simulation_available(true);
        connect(tb, &Design_Toolbox::simulation_start_requested, this, [this] { start(); });
        connect(tb, &Design_Toolbox::simulation_end_requested, this, [this] { end(); });
    }
    // The frame exists only from start() to end(), so each handler that uses it tests frame_
    // first.
    connect(&main_, &pandrel::MDIForm1::simulation_blink, this, [this](const QColor& c) {
        if (frame_)
            frame_->set_blink(c);
    });
    // Whatever hid it, the simulation can be ended: its frame comes back.
    connect(&main_, &pandrel::MDIForm1::simulation_toolbox_wanted, this, [this] {
        if (frame_ && running() && (frame_->isHidden() || frame_->isMinimized()))
            frame_->showNormal();
    });
    // The program ends with its simulation.
    connect(&main_, &pandrel::MDIForm1::ending, this, &PanelSimulation::end);
    connect(&main_, &QObject::destroyed, this, [this] { editor_hook_.reset(); });
    // The simulation's frame does not outlive the program's end.
    connect(&main_, &pandrel::MDIForm1::closing, this, [this] {
        if (frame_)
            frame_->hide();
    });
}

PanelSimulation::~PanelSimulation()
{
    // The hook is taken off only if it is still this one, so a hook set by someone else in the
    // meantime stays.
    if (editor_ && editor_->element_hook() == editor_hook_.get())
        editor_->set_element_hook(nullptr);
    // Closed windows wait for their deletion: they go now, with the simulation they report to.
    QList<QPointer<RVPForm2>> mine;
    // Searches the loaded forms directly because windows() leaves out those that are closing, and
    // these hold a reference to this simulation too. The windows are collected first, since
    // deleting them changes the registry.
    for (QWidget* w : loaded_forms()) {
        auto* s = qobject_cast<RVPForm2*>(w);
        if (s && &s->simulation() == this)
            mine.append(s);
    }
    for (const QPointer<RVPForm2>& w : mine)
        delete w.data(); // a bound popup may have gone with its page
}

// ---- tools 5 and 6 ----

bool PanelSimulation::start()
{
    // A second start while one is running changes nothing, and without an open project there are
    // no pages to show.
    if (running() || !st_.project_open())
        return false;
    Design_Toolbox* tb = main_.toolbox();
    PanelFiles& files = st_.Dateien;
    const qint32 start_page = st_.PROJEKT_Daten.StartPage;
    const auto page = files.read_page(start_page); // fails for an ID outside the file
    if (!page || page->Deleted != 0) {
        // No start page to show: the user is led to the project properties.
        PromptService::message(&main_, text(765, QStringLiteral("Startseite")) + QStringLiteral(" ???"),
                               kDesignerCaption, QMessageBox::Critical);
        // The toolbox goes back out of simulation before the properties open. Start_Page_zuerst is
        // set only round this one command.
        if (tb)
            tb->leave_simulation();
        main_.Start_Page_zuerst = true;
        main_.run(DesignerCommand::ProjektEigenschaften);
        main_.Start_Page_zuerst = false;
        return false;
    }
    // The mode is entered before any page is opened, because Seite_Simulation_oeffnen refuses
    // while running() is false. Without a toolbox the mode is written straight into the state.
    if (tb)
        tb->enter_simulation();
    else
        st_.EDIT_Modus = EDIT_Modus_Typ{1, 1, 5};
    main_.status(text(851, QStringLiteral("Funktion =  Simulation (Senden)")));
    // The reset comes before the start page opens, because the page reads button states and slider
    // values from the records as it is built.
    if (trim_blanks(st_.PROJEKT_Daten.ResetAll) == QLatin1String("JA"))
        Simulation_Bedienelemente_zuruecksetzen();
    if (!frame_) {
        // end() gives the frame away, so each start makes and connects a new one.
        frame_ = std::make_unique<Simulations_Frame>();
        connect(frame_.get(), &Simulations_Frame::end_requested, this, &PanelSimulation::end);
    }
    if (tb) {
        // The frame takes the place of a floating toolbox; a docked one has no place of its own on
        // the screen, so the main window's corner serves. The position is read before the toolbox
        // is hidden.
        frame_->move(tb->isFloating() ? tb->screen_pos() : main_.geometry().topLeft());
        tb->hide();
    }
    frame_->show();
    keep_on_screen(frame_.get()); // wider than the toolbox it stands in for
    // Remembered before minimising, so that end() can bring back a maximised window as maximised.
    Hauptfenster_Zustand = main_.windowState();
    main_.showMinimized();
    if (!st_.Popup_Countdown_extern)
        popup_timer_.start();
    Seite_Simulation_oeffnen(start_page);
    queue_command(st_, st_.PROJEKT_Daten.StartCommand);
    return true;
}

void PanelSimulation::end()
{
    // end() is reached from the frame, the toolbox and the end of the program, possibly more than
    // once for one simulation; later calls stop here.
    if (!running())
        return;
    {
        BusyCursor busy;
        // The list is a copy taken once and walked from the last loaded window to the first, so
        // windows that drop out of windows() on closing do not shift the walk.
        const QList<RVPForm2*> open = windows();
        for (qsizetype k = open.size() - 1; k >= 0; --k) {
            const QPointer<RVPForm2> w = open[k];
            if (w)
                w->close();
        }
    }
    popup_timer_.stop();
    active_page_ = nullptr;
    // Each simulation gets a window of its own: events of the window manager still on their way
    // about the hidden one would move the next simulation's window.
    if (frame_) {
        frame_->hide();
        // release() leaves frame_ null at once, so handlers that run before the deletion no longer
        // reach the old frame.
        frame_.release()->deleteLater(); // it may be the one asking to end
    }
    st_.Regler_in_Bedienung = 0;
    // The main window first: the toolbox belongs to it, and shown while the main window is still
    // minimised the window manager would place the toolbox anew.
    main_.setWindowState(Hauptfenster_Zustand);
    main_.show();
    if (Design_Toolbox* tb = main_.toolbox()) {
        tb->leave_simulation();
        if (st_.Optionen.ED_ToolboxDock == 0)
            tb->ToolBox_Position(0);
        else
            tb->show();
    } else {
        st_.EDIT_Modus = EDIT_Modus_Typ{};
    }
}

void PanelSimulation::countdown()
{
    // Tested on each tick because the flag can be set after the timer was started; from then on
    // the list must not be counted down twice.
    if (st_.Popup_Countdown_extern) {
        popup_timer_.stop(); // the device link counts down now
        return;
    }
    st_.Popup_Timer_Liste.tick();
}

// ---- windows ----

QList<RVPForm2*> PanelSimulation::windows() const
{
    // Returns a new list of this simulation's windows that are not closing, in the order of the
    // registry. Callers can therefore close windows while they walk it.
    QList<RVPForm2*> out;
    for (QWidget* w : loaded_forms()) {
        auto* s = qobject_cast<RVPForm2*>(w);
        if (s && !s->closing() && &s->simulation() == this)
            out.append(s);
    }
    return out;
}

RVPForm2* PanelSimulation::window_of(const QString& page_key) const
{
    for (RVPForm2* w : windows()) {
        if (w->page_key() == page_key)
            return w;
    }
    return nullptr;
}

void PanelSimulation::window_activated(RVPForm2* w)
{
    // A popup that comes to the front does not become the active page: popups are placed relative
    // to the standard page beneath them.
    if (running() && w->is_standard_page()) {
        active_page_ = w;
        if (frame_)
            frame_->stand_over(w);
    }
}

void PanelSimulation::window_moved(RVPForm2* w)
{
    // Only moves of the active page count, so popups moved by RVP__Form_Moves do not start another
    // round. A receiver of RVP__FormBeforeMoves can set `cancel` to leave the popups where they
    // are.
    if (w != active_page_ || !running())
        return;
    bool cancel = false;
    RVP__FormBeforeMoves(cancel);
    if (!cancel)
        RVP__Form_Moves();
}

QPoint PanelSimulation::popup_position(const SEITE_Typ& popup) const
{
    QPoint at(twips_to_pixels(popup.Left), twips_to_pixels(popup.Top));
    if (!active_page_)
        return at; // no page to place it on: its own position
    const QWidget* p = active_page_;
    // The popup's position is measured from the page's inner area, so the frame is added. With the
    // page frame at (100, 50), a frame 8 wide and 30 high and a popup at (20, 10), the result is
    // (128, 90).
    const QSize diff = frame_difference(p);
    return p->frameGeometry().topLeft() + at + QPoint(diff.width(), diff.height());
}

void PanelSimulation::RVP__Form_Moves()
{
    // placing_ keeps a move caused in here from entering again. Positions come from the records,
    // so a popup the user has dragged returns to its recorded place when the page moves.
    if (placing_ || !active_page_)
        return;
    placing_ = true;
    for (RVPForm2* w : windows()) {
        if (!w->is_popup())
            continue;
        if (const auto rec = st_.Dateien.read_page(w->page_id()))
            w->move(popup_position(*rec));
    }
    placing_ = false;
}

// ---- opening a page ----

RVPForm2* PanelSimulation::Seite_Simulation_oeffnen(qint32 page_id)
{
    PanelFiles& files = st_.Dateien;
    // The ID is checked before the read. Deleted pages, and requests that arrive when no
    // simulation is running, open nothing and give null.
    if (!files.Datei_Seiten().valid_id(page_id))
        return nullptr;
    const auto page = files.read_page(page_id);
    if (!page || page->Deleted == 1 || !running())
        return nullptr;
    const bool popup = trim_blanks(page->Kind) == QLatin1String("PP");
    if (popup) {
        // A popup already open comes to the front instead of a second copy.
        if (RVPForm2* open = window_of(page->key())) {
            open->raise();
            open->activateWindow();
            return open;
        }
    } else {
        // A standard page closes the previous page and all its popups.
        const QList<RVPForm2*> others = windows();
        for (qsizetype k = others.size() - 1; k >= 0; --k) {
            const QPointer<RVPForm2> w = others[k];
            if (w)
                w->close();
        }
        // Cleared so that nothing is placed relative to the page just closed; the new page takes
        // over below.
        active_page_ = nullptr;
    }
    // A bound popup gets the active page as its parent and is destroyed with it. An unbound popup,
    // or one opened without an active page, has no parent.
    QWidget* owner = popup && page->Bound == 1 ? active_page_.data() : nullptr;
    auto* w = new RVPForm2(*this, owner);
    w->set_page(*page);
    if (popup) {
        w->move(popup_position(*page));
        // A time of 0 or less enters no countdown for the popup.
        if (page->PopupTime > 0)
            st_.Popup_Timer_Liste.take(w, page->key(), page->PopupTime);
        w->show();
        w->raise();
    } else {
        // Moved before active_page_ is set, so window_moved does not take this first placing for a
        // move of the active page.
        w->move(twips_to_pixels(page->Left), twips_to_pixels(page->Top));
        active_page_ = w;
        w->show();
        if (frame_)
            frame_->stand_over(w);
    }
    // One index of the project folder serves the lookups for all pictures of this page.
    const FolderIndex folder(st_.Pfad_Projekt);
    if (trim_blanks(page->NoPicture) != QLatin1String("NO"))
        w->want_background(picture_path(folder, page_picture(page_id)));
    for (const Element_Slot_Typ& slot : page->Slots) {
        // Slots without an element are skipped rather than ending the loop, as used slots may
        // follow.
        if (slot.ID <= 0)
            continue;
        if (slot.Kind == QLatin1String("BU")) {
            const auto t = files.read_button(slot.ID);
            if (!t || t->Deleted == 1)
                continue;
            EditorElement e;
            e.kind = ElementKind::Button;
            e.id = slot.ID;
            e.geometry = record_geometry(t->Left, t->Top, t->Width, t->Height);
            // ZOrder 0 puts the button in front, any other value behind. The returned index is
            // needed to ask for its picture.
            const int i = w->add_element(e, {}, {}, t->ZOrder == 0 ? 0 : 1);
            // Any other state asks for no picture, and the button keeps its template's.
            if (t->State == 0 || t->State == 1)
                w->want_picture(i, false, picture_path(folder, button_picture(slot.ID, t->State)));
        } else if (slot.Kind == QLatin1String("LE")) {
            const auto g = files.read_slider(slot.ID);
            // A slider that is neither horizontal nor vertical is left out, since its knob could
            // not be placed.
            if (!g || g->Deleted == 1 || !(g->horizontal() || g->vertical()))
                continue;
            EditorElement e;
            e.kind = g->vertical() ? ElementKind::VerticalSlider : ElementKind::HorizontalSlider;
            e.id = slot.ID;
            e.geometry = record_geometry(g->Left, g->Top, g->Width, g->Height);
            // The knob's place is derived from the track and the stored value, so e.geometry must
            // be filled first.
            e.knob = knob_geometry(e.geometry, g->vertical(), g->Value);
            const int i = w->add_element(e, {}, {}, -1);
            w->want_picture(i, false, picture_path(folder, track_picture(slot.ID)));
            w->want_picture(i, true, picture_path(folder, knob_picture(slot.ID)));
        }
    }
    // Reported last, when the background and all elements have asked for their pictures.
    main_.report_pictures_left_out(w->pictures(), trim_blanks(page->Name));
    return w;
}

// ---- setters ----

void PanelSimulation::Simulation_Taste_Status_setzen(qint32 id, qint16 state)
{
    // The record is written first and comes back in `t`, whose interlock list and mode decide what
    // follows. Then each visible copy of the button in the open windows gets the new picture.
    TASTE_Typ t;
    if (!set_button_state(st_.Dateien, id, state, &t))
        return; // IDs outside the file write nothing
    const QString list = trim_blanks(t.Interlock);
    const FolderIndex folder(st_.Pfad_Projekt);
    for (RVPForm2* w : windows()) {
        for (int i = 0; i < w->page().count(); ++i) {
            const EditorElement& e = w->page().at(i);
            if (!e.visible || !e.is_button() || e.id != id)
                continue;
            // States other than 0 and 1 leave the pictures as they are.
            if (state == 0) {
                w->show_project_picture(i, folder.find(button_picture(id, 0)));
            } else if (state == 1) {
                // The interlock is resolved in the window before this button shows its pressed
                // picture.
                if (has_interlock(list))
                    operating_.SET_Verriegelung_Action(*w, id, list, folder);
                w->show_project_picture(i, folder.find(button_picture(id, 1)));
            }
        }
    }
    // The group's other latching buttons are turned off in the records too, shown or not.
    if (state > 0 && !list.isEmpty() && t.Mode == 2) {
        for (qint32 n : parse_interlock_list(list)) {
            // The list may name the button itself, which must stay on. With 3, 5 and 7 in the list
            // and button 5 switched on, 3 and 7 are released.
            if (n != id)
                release_latching(st_.Dateien, n);
        }
    }
}

void PanelSimulation::Simulation_Verriegelung_aufloesen(RVPForm2& w, qint32 id, const QString& list)
{
    operating_.SET_Verriegelung_Action(w, id, list);
}

void PanelSimulation::Simulation_Regler_Wert_setzen(qint32 id, qint16 value)
{
    // As with buttons, the record is written before the windows: if it is refused, no knob moves
    // and the display keeps matching the records.
    REGLER_Typ r;
    if (!set_slider_value(st_.Dateien, id, value, &r))
        return; // IDs outside the file and values outside 0..25 write nothing
    for (RVPForm2* w : windows()) {
        for (int i = 0; i < w->page().count(); ++i) {
            const EditorElement& e = w->page().at(i);
            // The new knob rectangle is worked out from each element's own track and present knob,
            // as windows may show them in different places.
            if (e.visible && e.is_slider() && e.id == id)
                w->show_knob(i, knob_for_value(e.geometry, e.knob, e.vertical(), value));
        }
    }
}

void PanelSimulation::Simulation_Bedienelemente_zuruecksetzen()
{
    WriteResult r;
    {
        // The inner block ends the busy pointer before a message can appear and wait for the user.
        BusyCursor busy;
        r = reset_all_elements(st_.Dateien);
    }
    if (!r)
        PromptService::message(&main_, r.error(), kDesignerCaption, QMessageBox::Warning);
}

bool PanelSimulation::close_page(const QString& page_key)
{
    const QList<RVPForm2*> open = windows();
    // Closes the most recently loaded window with this key and stops there; false means none was
    // open.
    for (qsizetype k = open.size() - 1; k >= 0; --k) {
        if (open[k]->page_key() == page_key) {
            open[k]->close();
            return true;
        }
    }
    return false;
}

int PanelSimulation::close_popups()
{
    int n = 0;
    const QList<RVPForm2*> open = windows();
    for (qsizetype k = open.size() - 1; k >= 0; --k) {
        const QPointer<RVPForm2> w = open[k];
        // Tested again because closing one window may have closed or removed another from the
        // list. The result counts only popups closed by this loop.
        if (w && !w->closing() && w->is_popup()) {
            w->close();
            ++n;
        }
    }
    return n;
}

} // namespace kvl

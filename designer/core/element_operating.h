#pragma once
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "common/utilities.h"
#include "designer/core/editor_page.h"
#include "designer/core/pandrel_state.h"

namespace kvl {

// Operating buttons and sliders as the panel does, shared by the page editor windows (modes 4
// and 5) and the simulation windows: pictures and states of buttons, interlock groups, slider
// values from knob positions, the records written and the command lines queued.

// Queues a command line on the device link: trimmed; an empty text or no link queues nothing.
void queue_command(PandrelState& st, const QString& line);

// --- slider geometry (twips) ---
// The step length s = (track length - knob length) / 25 along the slider's axis.
double slider_step(const QRectF& track, const QRectF& knob, bool vertical);
// The value the knob shows (GET_Leveler): halves to even, within 0..25; 0 on a track no longer
// than its knob.
int slider_value(const QRectF& track, const QRectF& knob, bool vertical);
// The knob placed for a value (SET_Leveler).
QRectF knob_for_value(const QRectF& track, const QRectF& knob, bool vertical, int value);
// The knob after a press on the track at `at` (inside the track): its start at the press point,
// its end no further than the track's end.
QRectF knob_jumped(const QRectF& track, const QRectF& knob, bool vertical, QPointF at);
// One drag step with the pointer at `at` inside the knob: a sixth of the knob back in its first
// third, on in its last third, never past a track end; in the middle third it stays.
QRectF knob_dragged(const QRectF& track, const QRectF& knob, bool vertical, QPointF at);

// --- tool tips of the editor mode ---
// "OFF= <command 0>" CR LF "ON  = <command 1>".
QString button_command_tooltip(const TASTE_Typ& t);
// 26 lines "<value> =<command>" (values below 10) or "<value>=<command>", joined by CR LF.
QString slider_command_tooltip(const REGLER_Typ& r);

// Simulation_Bedienelemente_zuruecksetzen: every button record State 0, every slider record
// Value 0, deleted records included; each file is written in one piece.
[[nodiscard]] WriteResult reset_all_elements(PanelFiles& files);

// A window whose elements are operated: a page editor window or a simulation window.
class OperatedWindow {
public:
    virtual ~OperatedWindow() = default;
    virtual EditorPage& elements() = 0;
    // The picture of a button; a null image leaves the picture as it is.
    virtual void show_picture(int i, const QImage& picture) = 0;
    // A picture file of the project (path; "" for none) for a button, decoded at the size it is
    // shown, off the window thread; a missing or left-out one leaves the picture as it is. Each
    // window decodes it within its pictures' budget.
    virtual void show_project_picture(int i, const QString& path) = 0;
    virtual void show_knob(int i, const QRectF& twips) = 0;
    // Every left release on a simulation popup restarts its countdown.
    virtual void SET_POPUP_Timer_reset() { }
};

// The mouse on the elements of an operated window (ControlsActive and SendFlag of EDIT_Modus
// decide what happens). `i` is the element's place in control order.
class ElementOperating {
public:
    explicit ElementOperating(PandrelState& st)
        : st_(st) { }

    void button_press(OperatedWindow& w, int i);
    void button_release(OperatedWindow& w, int i);
    // A press on a track at `at` (twips inside the track).
    void track_press(OperatedWindow& w, int i, QPointF at);
    // The knob: press, a move with the left button held (`at` inside the knob), release.
    void knob_press(OperatedWindow& w, int i);
    void knob_move(OperatedWindow& w, int i, QPointF at);
    void knob_release();

    // The value the knob of element i shows, handed to SEND_Level_Kommando; `before` is the value
    // the knob showed before the user's action.
    int GET_Leveler(OperatedWindow& w, int i, int before);
    // Puts the knob at a value and acts as a user move to it (only while ControlsActive is 1).
    void SET_Leveler(OperatedWindow& w, int i, int value);
    // Queues the value's command when the value differs from `before` and SendFlag is 1; stores
    // the value when the slider is active.
    void SEND_Level_Kommando(OperatedWindow& w, int i, int value, int before);
    // Turns off the listed latching buttons of this window, all but `id`.
    void SET_Verriegelung_Action(OperatedWindow& w, qint32 id, const QString& list);
    void SET_Verriegelung_Action(OperatedWindow& w, qint32 id, const QString& list, const FolderIndex& pictures);

private:
    PandrelState& st_;
    qint16 drag_active_ = 0; // Active of the record read at the knob press
};

} // namespace kvl

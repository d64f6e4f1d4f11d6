/*
 * Turns mouse actions on buttons and sliders into pictures, knob positions, changed records and
 * queued command lines. The geometry functions hold no state and serve both axes through the small
 * helpers at the top. A slider action notes the old value, lets the window show the new knob, then
 * GET_Leveler reads the value back and SEND_Level_Kommando queues and stores it. ControlsActive
 * lets the mouse change pictures, knobs and button states, while SendFlag decides on queuing.
 * knob_press has to come before knob_move, since it loads drag_active_, and knob_release ends the
 * drag.
 */
#include "designer/core/element_operating.h"

#include "common/text_utils.h"
#include "common/vb_number.h"
#include "designer/core/element_operations.h"
#include "designer/core/element_pictures.h"
#include "designer/core/interlock.h"

#include <algorithm>

namespace kvl {

namespace {

// Sliders run from 0 to 25, which makes 26 values. SEND_Level_Kommando uses the value as an index
// into Commands, so a higher limit needs more entries there.
constexpr int kMaxValue = 25;

double length(const QRectF& r, bool vertical)
{
    return vertical ? r.height() : r.width();
}

double start(const QRectF& r, bool vertical)
{
    return vertical ? r.top() : r.left();
}

double end(const QRectF& r, bool vertical)
{
    return vertical ? r.bottom() : r.right();
}

// Moves the rectangle along the axis without changing its size; moving the top or left edge takes
// the opposite edge along.
QRectF with_start(QRectF r, bool vertical, double s)
{
    if (vertical)
        r.moveTop(s);
    else
        r.moveLeft(s);
    return r;
}

} // namespace

void queue_command(PandrelState& st, const QString& line)
{
    const QString text = trim_blanks(line);
    if (text.isEmpty() || !st.Sendepuffer)
        return;
    // A full queue drops the line, as the panel drops what it cannot take.
    (void)st.Sendepuffer->TX_Puffer_schreiben(text);
}

double slider_step(const QRectF& track, const QRectF& knob, bool vertical)
{
    // A track of 2600 with a knob of 100 leaves 2500 of travel, so a step is 100. A knob longer
    // than its track gives a negative step, which the callers catch.
    return (length(track, vertical) - length(knob, vertical)) / kMaxValue;
}

int slider_value(const QRectF& track, const QRectF& knob, bool vertical)
{
    const double s = slider_step(track, knob, vertical);
    // Written as a negation so that NaN is caught as well as zero and negative steps, before the
    // division.
    if (!(s > 0))
        return 0;
    // With a step of 100, a knob 260 from the track's start gives 2.6, rounded to 3. On a vertical
    // slider 25 is at the top, so the same place means 22.
    const double q = round_half_even((start(knob, vertical) - start(track, vertical)) / s);
    const double v = vertical ? kMaxValue - q : q;
    // A knob lying outside its track still yields a value within the limits.
    return int(std::clamp(v, 0.0, double(kMaxValue)));
}

QRectF knob_for_value(const QRectF& track, const QRectF& knob, bool vertical, int value)
{
    // Without any travel the step becomes 0 and the knob goes to the track's start for each value.
    const double s = std::max(0.0, slider_step(track, knob, vertical));
    const int v = std::clamp(value, 0, kMaxValue);
    // The inverse of slider_value: with a step of 100, value 10 lies 1000 from the left, or 1500
    // from the top on a vertical slider.
    return with_start(knob, vertical, start(track, vertical) + s * (vertical ? kMaxValue - v : v));
}

QRectF knob_jumped(const QRectF& track, const QRectF& knob, bool vertical, QPointF at)
{
    // The press point is relative to the track, so the track's start is added. On a track from 0
    // to 2600 with a knob of 100, a press at 2550 is pulled back to 2500.
    double s = start(track, vertical) + (vertical ? at.y() : at.x());
    if (s + length(knob, vertical) > end(track, vertical))
        s = end(track, vertical) - length(knob, vertical);
    return with_start(knob, vertical, s);
}

QRectF knob_dragged(const QRectF& track, const QRectF& knob, bool vertical, QPointF at)
{
    const double k = length(knob, vertical);
    const double third = k / 3;
    // A knob of 600 has thirds of 200 and moves by 100: a pointer at 150 takes it back, one at 450
    // takes it on.
    const double step = third / 2;
    const double p = vertical ? at.y() : at.x();
    double s = start(knob, vertical);
    if (p < third) {
        s = s > start(track, vertical) ? std::max(start(track, vertical), s - step) : start(track, vertical);
    } else if (p > 2 * third) {
        const double e = end(knob, vertical);
        // The limit applies to the knob's end, and subtracting k turns that into its start. With
        // the track's end at 2600, a knob of 600 ending at 2550 gets 2600 - 600 = 2000. A knob
        // already past the end is brought back to it.
        s = end(track, vertical) > e ? std::min(end(track, vertical), e + step) - k : end(track, vertical) - k;
    }
    return with_start(knob, vertical, s);
}

QString button_command_tooltip(const TASTE_Typ& t)
{
    // Command[1] is the line queued by a press, Command[0] the one queued by a release.
    return QStringLiteral("OFF= ") + trim_blanks(t.Command[0]) + QStringLiteral("\r\nON  = ") + trim_blanks(t.Command[1]);
}

QString slider_command_tooltip(const REGLER_Typ& r)
{
    QStringList lines;
    for (int v = 0; v < REGLER_Typ::kValues; ++v)
        lines.append(QString::number(v) + (v < 10 ? QStringLiteral(" =") : QStringLiteral("=")) + trim_blanks(r.Commands[size_t(v)]));
    return lines.join(QStringLiteral("\r\n"));
}

namespace {

// Every record of a file read, changed by `change` (true when it changed it) and written back in
// one piece when any changed.
template <typename Record, typename Change>
WriteResult change_all(RecordFile& file, Change change)
{
    QByteArray all = file.read_all();
    const int size = file.record_size();
    bool changed = false;
    // Bytes at the end that do not fill a whole record are not parsed; they go back into the file
    // as they were.
    for (qsizetype at = 0; at + size <= all.size(); at += size) {
        Record r = Record::read(all.mid(at, size));
        if (!change(r))
            continue;
        const QByteArray bytes = r.write();
        // Cut or padded with zero bytes to exactly one record, so the records behind it keep their
        // offsets.
        all.replace(at, size, bytes.left(size).leftJustified(size, '\0'));
        changed = true;
    }
    // With no record changed, the file is not written at all.
    return changed ? file.update_all(all) : WriteResult{};
}

} // namespace

WriteResult reset_all_elements(PanelFiles& files)
{
    const WriteResult buttons = change_all<TASTE_Typ>(files.Datei_Tasten(), [](TASTE_Typ& t) {
        if (t.State == 0)
            return false;
        t.State = 0;
        return true;
    });
    const WriteResult sliders = change_all<REGLER_Typ>(files.Datei_Regler(), [](REGLER_Typ& r) {
        if (r.Value == 0)
            return false;
        r.Value = 0;
        return true;
    });
    // The slider file is handled even when the button file failed. A failed button result takes
    // precedence in what is returned.
    return buttons ? sliders : buttons;
}

// ---- buttons ----

void ElementOperating::button_press(OperatedWindow& w, int i)
{
    const EditorElement e = w.elements().at(i);
    PanelFiles& files = st_.Dateien;
    if (st_.EDIT_Modus.ControlsActive == 1) {
        // A button with Mode 0 keeps its picture and state on a press, but its command is still
        // queued below.
        if (auto t = files.read_button(e.id); t && t->Mode > 0) {
            w.show_project_picture(i, FolderIndex(st_.Pfad_Projekt).find(button_picture(e.id, 1)));
            t->State = 1;
            (void)files.write_button(*t); // a failed write is announced by the files
        }
    }
    // Separate from ControlsActive: commands can be queued while pictures and states stay
    // untouched, and the other way round.
    if (st_.EDIT_Modus.SendFlag == 1) {
        if (const auto t = files.read_button(e.id))
            queue_command(st_, t->Command[1]);
    }
}

void ElementOperating::button_release(OperatedWindow& w, int i)
{
    const EditorElement e = w.elements().at(i);
    PanelFiles& files = st_.Dateien;
    if (st_.EDIT_Modus.ControlsActive == 1) {
        if (auto t = files.read_button(e.id)) {
            // Mode 1 lasts only as long as the press, so the release brings back picture 0 and
            // State 0. Mode 2 stays on with the picture shown at the press, and then turns off the
            // other buttons of its interlock list.
            if (t->Mode == 1) {
                w.show_project_picture(i, FolderIndex(st_.Pfad_Projekt).find(button_picture(e.id, 0)));
                t->State = 0;
                (void)files.write_button(*t);
            } else if (t->Mode == 2) {
                t->State = 1;
                (void)files.write_button(*t);
                if (has_interlock(t->Interlock))
                    SET_Verriegelung_Action(w, e.id, t->Interlock);
            }
        }
    }
    if (st_.EDIT_Modus.SendFlag == 1) {
        if (const auto t = files.read_button(e.id))
            queue_command(st_, t->Command[0]);
    }
    // Outside both conditions, so each release reaches the window whatever the modes are.
    w.SET_POPUP_Timer_reset();
}

void ElementOperating::SET_Verriegelung_Action(OperatedWindow& w, qint32 id, const QString& list)
{
    // Builds the folder index for this one call; a caller that already has one can pass it to the
    // other overload.
    SET_Verriegelung_Action(w, id, list, FolderIndex(st_.Pfad_Projekt));
}

void ElementOperating::SET_Verriegelung_Action(OperatedWindow& w, qint32 id, const QString& list, const FolderIndex& pictures)
{
    const QList<qint32> group = parse_interlock_list(list);
    EditorPage& page = w.elements();
    for (int k = 0; k < page.count(); ++k) {
        const EditorElement& e = page.at(k);
        // The button that triggered the action stays on even when its own ID is in the list.
        // Hidden elements and indexes below 1 are left alone.
        if (!e.visible || !e.is_button() || e.array_index < 1 || e.id == id || !group.contains(e.id))
            continue;
        // A missing picture leaves the image as it is; the state is written all the same.
        if (release_latching(st_.Dateien, e.id))
            w.show_project_picture(k, pictures.find(button_picture(e.id, 0)));
    }
}

// ---- sliders ----

void ElementOperating::track_press(OperatedWindow& w, int i, QPointF at)
{
    if (st_.EDIT_Modus.ControlsActive != 1)
        return;
    const EditorElement e = w.elements().at(i);
    // Only a record that was read and has JumpLock 1 stops the jump. Without a record the knob
    // still moves, but SEND_Level_Kommando then neither queues nor stores.
    const auto r = st_.Dateien.read_slider(e.id);
    if (r && r->JumpLock == 1)
        return;
    // Has to be taken before show_knob; afterwards the old position is gone and the change of
    // value could not be seen.
    const int before = slider_value(e.geometry, e.knob, e.vertical());
    w.show_knob(i, knob_jumped(e.geometry, e.knob, e.vertical(), at));
    GET_Leveler(w, i, before);
}

void ElementOperating::knob_press(OperatedWindow& w, int i)
{
    // Cleared first, so a press with inactive controls or an unreadable record cannot continue
    // with the value of an earlier drag.
    drag_active_ = 0;
    if (st_.EDIT_Modus.ControlsActive != 1)
        return;
    if (const auto r = st_.Dateien.read_slider(w.elements().at(i).id))
        drag_active_ = r->Active;
}

void ElementOperating::knob_move(OperatedWindow& w, int i, QPointF at)
{
    if (st_.EDIT_Modus.ControlsActive != 1 || drag_active_ != 1)
        return;
    const EditorElement e = w.elements().at(i);
    // Marks this slider as being operated until knob_release sets the ID back to 0.
    st_.Regler_in_Bedienung = e.id;
    const int before = slider_value(e.geometry, e.knob, e.vertical());
    // Each call is one step of at most a sixth of the knob, so a longer drag is made of many
    // calls, each going through GET_Leveler.
    w.show_knob(i, knob_dragged(e.geometry, e.knob, e.vertical(), at));
    GET_Leveler(w, i, before);
}

void ElementOperating::knob_release()
{
    st_.Regler_in_Bedienung = 0;
    drag_active_ = 0;
}

int ElementOperating::GET_Leveler(OperatedWindow& w, int i, int before)
{
    const EditorElement& e = w.elements().at(i);
    // Reads the knob from the page, so show_knob must already have put the new rectangle there.
    // Otherwise the value equals the old one and no command is queued.
    const int v = slider_value(e.geometry, e.knob, e.vertical());
    SEND_Level_Kommando(w, i, v, before);
    return v;
}

void ElementOperating::SET_Leveler(OperatedWindow& w, int i, int value)
{
    if (st_.EDIT_Modus.ControlsActive != 1)
        return;
    const EditorElement e = w.elements().at(i);
    const int before = slider_value(e.geometry, e.knob, e.vertical());
    // A value outside the range is limited by knob_for_value, so 30 acts like 25.
    w.show_knob(i, knob_for_value(e.geometry, e.knob, e.vertical(), value));
    GET_Leveler(w, i, before);
}

void ElementOperating::SEND_Level_Kommando(OperatedWindow& w, int i, int value, int before)
{
    auto r = st_.Dateien.read_slider(w.elements().at(i).id);
    // The range check guards the index into Commands.
    if (!r || value < 0 || value > kMaxValue)
        return;
    // A knob moved within the same step keeps its value and queues nothing, so a slow drag does
    // not repeat a command.
    if (st_.EDIT_Modus.SendFlag == 1 && value != before)
        queue_command(st_, r->Commands[size_t(value)]);
    // Storing depends on Active alone, not on SendFlag or on a changed value.
    if (r->Active > 0) {
        r->Value = qint16(value);
        (void)st_.Dateien.write_slider(*r);
    }
}

} // namespace kvl

/*
 * Converts project, page, button and slider records between fixed-layout bytes and typed fields,
 * and supplies picture names, page keys and knob positions. The order of the calls in read and
 * write is the file layout, so the two must change together. A record keeps the bytes it was read
 * from; write lays the known fields over them, which preserves what the types do not name. Sizes
 * and positions are brought into range on reading.
 */
#include "designer/core/panel_records.h"

#include "common/records.h"
#include "common/text_utils.h"

#include <cmath>

namespace kvl {

namespace {

// Reserve fields the creators fill: text "0" or blanks, or two singles of -1.
void reserve_text(RecordWriter& w, int offset, int width, const QString& value)
{
    w.seek(offset).text(width, value);
}

void reserve_minus_ones(RecordWriter& w, int offset)
{
    w.seek(offset).f32(-1.0f).f32(-1.0f);
}

} // namespace

// Keeps damaged floats out of the geometry: NaN, infinity and negative values become 0, larger
// ones become limit. With a limit of 100, 250 gives 100 and -5 gives 0.
float held_size(float value, float limit)
{
    if (!std::isfinite(value) || value < 0)
        return 0;
    return value < limit ? value : limit;
}

// Positions may be negative, so the range is -limit to limit: with 100, -250 gives -100. Infinity
// gives 0 and not the limit, as it is tested first.
float held_position(float value, float limit)
{
    if (!std::isfinite(value))
        return 0;
    return value < -limit ? -limit : (value > limit ? limit : value);
}

// ---- project ----

PROJEKT_Typ PROJEKT_Typ::read(const QByteArray& record)
{
    PROJEKT_Typ p;
    p.bytes = record.left(kSize);
    RecordReader r(record);
    p.Name = r.text_trimmed(kNameWidth);
    p.DevNr = r.i16();
    p.Tag = r.text_raw(4);
    p.StudioRef = r.text_trimmed(kStudioRefWidth);
    p.ServerIP = r.text_trimmed(15);
    p.ServerPort = r.i16();
    p.DefaultStyle = r.i16();
    p.PageWidth = held_size(r.f32(), kMaxGeometryPixels);
    p.PageHeight = held_size(r.f32(), kMaxGeometryPixels);
    p.PageLeft = held_position(r.f32(), kMaxGeometryPixels);
    p.PageTop = held_position(r.f32(), kMaxGeometryPixels);
    p.MouseVisible = r.i16();
    p.StartPage = r.i32();
    p.StartCommand = r.text_trimmed(kCommandWidth);
    p.ResetAll = r.text_trimmed(2);
    p.SmartDate = r.text_trimmed(19);
    p.PanelIP = r.text_trimmed(15);
    return p;
}

void PROJEKT_Typ::blank_reserve()
{
    RecordWriter w(kSize, bytes);
    reserve_text(w, 743, 14, QString());
    bytes = w.bytes();
}

QByteArray PROJEKT_Typ::write() const
{
    RecordWriter w(kSize, bytes);
    // Empty bytes mean the record was neither read nor blanked before, so its reserve is filled
    // here; otherwise the reserve keeps what it had.
    if (bytes.isEmpty())
        reserve_text(w, 743, 14, QString());
    w.seek(0)
        .text(kNameWidth, Name)
        .i16(DevNr)
        .text(4, Tag)
        .text(kStudioRefWidth, StudioRef)
        .text(15, ServerIP)
        .i16(ServerPort)
        .i16(DefaultStyle)
        .f32(PageWidth)
        .f32(PageHeight)
        .f32(PageLeft)
        .f32(PageTop)
        .i16(MouseVisible)
        .i32(StartPage)
        .text(kCommandWidth, StartCommand)
        .text(2, ResetAll)
        .text(19, SmartDate)
        .text(15, PanelIP);
    return w.bytes();
}

// ---- page ----

QString SEITE_Typ::key() const
{
    return page_key(Kind, ID);
}

int SEITE_Typ::free_slot() const
{
    for (int k = 0; k < kSlots; ++k) {
        // An ID of 0 marks a free slot, and the first one is returned, so gaps between used slots
        // are filled before later ones.
        if (Slots[size_t(k)].ID == 0)
            return k;
    }
    return -1;
}

int SEITE_Typ::element_count() const
{
    int n = 0;
    for (const Element_Slot_Typ& s : Slots) {
        if (s.used())
            ++n;
    }
    return n;
}

SEITE_Typ SEITE_Typ::read(const QByteArray& record)
{
    SEITE_Typ s;
    s.bytes = record.left(kSize);
    RecordReader r(record);
    s.ID = r.i16();
    s.Name = r.text_trimmed(kNameWidth);
    s.Kind = r.text_trimmed(2);
    s.Top = held_position(r.f32());
    s.Left = held_position(r.f32());
    s.Height = held_size(r.f32());
    s.Width = held_size(r.f32());
    s.BackColor = r.f32();
    // These four bytes have no field. write skips them too, so they keep their value from bytes.
    r.skip(4);
    s.Bound = r.i16();
    s.PopupTime = r.i16();
    for (Element_Slot_Typ& slot : s.Slots) {
        slot.Kind = r.text_trimmed(2);
        slot.ID = r.i32();
    }
    s.Display = r.i16();
    s.NoPicture = r.text_trimmed(2);
    // Deleted has a fixed offset; what lies between it and NoPicture has no field and survives in
    // bytes.
    r.seek(1678);
    s.Deleted = r.i16();
    return s;
}

QByteArray SEITE_Typ::write() const
{
    RecordWriter w(kSize, bytes);
    w.seek(0)
        .i16(ID)
        .text(kNameWidth, Name)
        .text(2, Kind)
        .f32(Top)
        .f32(Left)
        .f32(Height)
        .f32(Width)
        .f32(BackColor)
        .skip(4)
        .i16(Bound)
        .i16(PopupTime);
    for (const Element_Slot_Typ& slot : Slots)
        w.text(2, slot.Kind).i32(slot.ID);
    w.i16(Display).text(2, NoPicture);
    w.seek(1678).i16(Deleted);
    return w.bytes();
}

SEITE_Typ SEITE_Typ::created(qint16 id, const QString& kind, const QString& name, float top_twips, float left_twips,
                             float height_twips, float width_twips, float back_color)
{
    SEITE_Typ s;
    s.ID = id;
    s.Name = name;
    s.Kind = kind;
    s.Top = top_twips;
    s.Left = left_twips;
    s.Height = height_twips;
    s.Width = width_twips;
    s.BackColor = back_color;
    s.Bound = 1;
    s.PopupTime = 0;
    s.Display = 0;
    s.NoPicture = QStringLiteral("NO");
    s.Deleted = 0;
    s.bytes = QByteArray(kSize, '\0');
    return s;
}

// ---- button ----

TASTE_Typ TASTE_Typ::read(const QByteArray& record)
{
    TASTE_Typ t;
    t.bytes = record.left(kSize);
    RecordReader r(record);
    t.ID = r.i16();
    t.Name = r.text_trimmed(kNameWidth);
    t.PageID = r.i32();
    t.Top = held_position(r.f32());
    t.Left = held_position(r.f32());
    t.Height = held_size(r.f32());
    t.Width = held_size(r.f32());
    t.ZOrder = r.i16();
    t.Mode = r.i16();
    t.State = r.i16();
    t.Interlock = r.text_trimmed(kCommandWidth);
    r.seek(288);
    t.Command[0] = r.text_trimmed(kCommandWidth);
    t.Command[1] = r.text_trimmed(kCommandWidth);
    r.seek(644);
    t.Deleted = r.i16();
    return t;
}

QByteArray TASTE_Typ::write() const
{
    RecordWriter w(kSize, bytes);
    w.seek(0)
        .i16(ID)
        .text(kNameWidth, Name)
        .i32(PageID)
        .f32(Top)
        .f32(Left)
        .f32(Height)
        .f32(Width)
        .i16(ZOrder)
        .i16(Mode)
        .i16(State)
        .text(kCommandWidth, Interlock);
    w.seek(288).text(kCommandWidth, Command[0]).text(kCommandWidth, Command[1]);
    w.seek(644).i16(Deleted);
    return w.bytes();
}

TASTE_Typ TASTE_Typ::created(qint16 id, qint32 page_id, const QString& name, float top_twips, float left_twips)
{
    TASTE_Typ t;
    t.ID = id;
    t.Name = name;
    t.PageID = page_id;
    t.Top = top_twips;
    t.Left = left_twips;
    // In twips, 15 to a pixel at 96 dpi: 54 pixels high and 65 wide.
    t.Height = 810;
    t.Width = 975;
    t.ZOrder = 1;
    t.Mode = 1;
    t.State = 0;
    t.Interlock = QStringLiteral("0");
    RecordWriter w(kSize);
    // The text fills bytes 188 to 287, up to the first command at 288; the two singles take 488 to
    // 495, and the blanks follow at 496.
    reserve_text(w, 188, 100, QStringLiteral("0"));
    reserve_minus_ones(w, 488);
    reserve_text(w, 496, 98, QString());
    t.bytes = w.bytes();
    return t;
}

// ---- slider ----

REGLER_Typ REGLER_Typ::read(const QByteArray& record)
{
    REGLER_Typ g;
    g.bytes = record.left(kSize);
    RecordReader r(record);
    g.ID = r.i16();
    g.Name = r.text_trimmed(kNameWidth);
    // 16 bits wide here but 32 in a button; with the wrong width the fields up to the next seek
    // would shift.
    g.PageID = r.i16();
    g.Top = held_position(r.f32());
    g.Left = held_position(r.f32());
    g.Height = held_size(r.f32());
    g.Width = held_size(r.f32());
    g.ZOrder = r.i16();
    g.Orientation = r.text_trimmed(1);
    g.Active = r.i16();
    g.Value = r.i16();
    // The seek passes the reserve at 77 to 184. The commands follow one another without gaps, and
    // JumpLock is found only after the last of them has been read.
    r.seek(185);
    for (QString& c : g.Commands)
        c = r.text_trimmed(kCommandWidth);
    g.JumpLock = r.i16();
    r.seek(2835);
    g.Deleted = r.i16();
    return g;
}

QByteArray REGLER_Typ::write() const
{
    RecordWriter w(kSize, bytes);
    w.seek(0)
        .i16(ID)
        .text(kNameWidth, Name)
        .i16(PageID)
        .f32(Top)
        .f32(Left)
        .f32(Height)
        .f32(Width)
        .i16(ZOrder)
        .text(1, Orientation)
        .i16(Active)
        .i16(Value);
    w.seek(185);
    for (const QString& c : Commands)
        w.text(kCommandWidth, c);
    w.i16(JumpLock);
    w.seek(2835).i16(Deleted);
    return w.bytes();
}

REGLER_Typ REGLER_Typ::created(qint16 id, qint16 page_id, const QString& orientation, const QString& name,
                               float top_twips, float left_twips)
{
    REGLER_Typ g;
    g.ID = id;
    g.Name = name;
    g.PageID = page_id;
    g.Top = top_twips;
    g.Left = left_twips;
    // The long side, 3450 twips, follows the orientation; anything but H gives an upright slider.
    const bool h = orientation == QLatin1String("H");
    g.Height = h ? 720 : 3450;
    g.Width = h ? 3450 : 720;
    g.ZOrder = 1;
    g.Orientation = orientation;
    g.Active = 1;
    g.Value = 0;
    g.JumpLock = 0;
    RecordWriter w(kSize);
    // The reserve meets its neighbours exactly: 77 + 100 = 177, plus two singles of 4 bytes = 185,
    // where the commands begin; 2787 + 48 = 2835, where Deleted lies.
    reserve_text(w, 77, 100, QStringLiteral("0"));
    reserve_minus_ones(w, 177);
    reserve_text(w, 2787, 48, QString());
    g.bytes = w.bytes();
    return g;
}

// ---- names and geometry ----

QString page_picture(qint32 id)
{
    return QStringLiteral("P_%1.BMP").arg(id);
}

QString button_picture(qint32 id, int state)
{
    // Only state 1 has a picture of its own; other values share 0, so button 7 in state 2 gets
    // B_0_7.BMP.
    return QStringLiteral("B_%1_%2.BMP").arg(state == 1 ? 1 : 0).arg(id);
}

QString track_picture(qint32 id)
{
    return QStringLiteral("L_0_%1.BMP").arg(id);
}

QString knob_picture(qint32 id)
{
    return QStringLiteral("L_1_%1.BMP").arg(id);
}

// The knob is the track length divided by 6.1, and the rest is split into 25 steps. On a vertical
// track 610 high the knob is 100 and the travel 510: value 25 puts it at the top, value 10 lies
// 306 lower and value 0 lies 510 lower. A horizontal track counts from the left. Values from 0 to
// 25 keep the knob inside the track.
QRectF knob_geometry(const QRectF& track, bool vertical, int value)
{
    if (vertical) {
        const double h = track.height() / 6.1;
        const double top = track.top() + (track.height() - h) / 25.0 * (25 - value);
        return QRectF(track.left(), top, track.width(), h);
    }
    const double w = track.width() / 6.1;
    const double left = track.left() + (track.width() - w) / 25.0 * value;
    return QRectF(left, track.top(), w, track.height());
}

QString page_key(const QString& kind, qint32 id)
{
    return trim_blanks(kind) + QString::number(id);
}

// Reverses page_key for kinds of two characters: AB12 gives 12. If the rest is not a number the
// result is 0, which no record has as its number.
qint32 page_id_of_key(const QString& key)
{
    bool ok = false;
    const qint32 id = key.mid(2).toInt(&ok);
    return ok ? id : 0;
}

} // namespace kvl

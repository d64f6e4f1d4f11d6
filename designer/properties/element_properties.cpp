/*
 * Converts button and slider records into the text and flags a dialog edits, and writes them back.
 * Records hold sizes in twips while the fields show whole pixels, so a trip through the fields
 * loses any fraction of a pixel. A slider's commands travel apart from its other fields, through
 * LevelCommandTable: load fills the rows, edits work around the active row, and store puts them
 * back into the record. Beside this stand the rules for whether a picture gets written and which
 * file it belongs to.
 */
#include "designer/properties/element_properties.h"

#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/properties/picture_library.h"
#include "designer/properties/project_properties.h"

#include <QFileInfo>

#include <cmath>

namespace kvl {

namespace {

QString whole_pixels(float twips, int tpp)
{
    // Divides in double and cuts toward zero: 100 twips at 15 per pixel show as 6, and -100 as -6.
    return QString::number(qint64(std::trunc(double(twips) / tpp)));
}

} // namespace

bool picture_to_write(const QString& bild_quelle, bool file_exists)
{
    const QString q = trim_blanks(bild_quelle);
    // The clipboard marker is not a path, so it must be recognised before file_exists has a say.
    if (q == kFromClipboard)
        return true;
    return !q.isEmpty() && q != kPictureCancelled && file_exists;
}

bool picture_to_write(const QString& bild_quelle)
{
    const QString q = trim_blanks(bild_quelle);
    return picture_to_write(q, !q.isEmpty() && QFileInfo(q).isFile());
}

QString project_picture_path(const QString& folder, const QString& name)
{
    // Taking over the existing spelling keeps a later write from creating a second file that
    // differs only in case, where the file system tells case apart.
    const QString existing = find_file_nocase(folder, name);
    return existing.isEmpty() ? path_join(folder, name) : existing;
}

QString command_left(const QString& text)
{
    return start_command_left(text);
}

QString stored_command(const QString& text)
{
    // Trimming before the cut keeps outer blanks from using up the stored width.
    return trim_blanks(text).left(TASTE_Typ::kCommandWidth);
}

ElementGeometryFields geometry_fields(float width, float height, float left, float top, int tpp_x, int tpp_y)
{
    return {whole_pixels(width, tpp_x), whole_pixels(height, tpp_y), whole_pixels(left, tpp_x),
            whole_pixels(top, tpp_y)};
}

std::array<float, 4> geometry_twips(const ElementGeometryFields& f, int tpp_x, int tpp_y)
{
    // The callers index this array by position, so its order is fixed. A field showing 6 at 15
    // twips per pixel gives 90, even if the record held 100 before.
    return {float(Val(f.width) * tpp_x), float(Val(f.height) * tpp_y), float(Val(f.left) * tpp_x),
            float(Val(f.top) * tpp_y)};
}

ButtonFields button_fields(const TASTE_Typ& b, int tpp_x, int tpp_y)
{
    ButtonFields f;
    f.name = trim_blanks(b.Name);
    f.geometry = geometry_fields(b.Width, b.Height, b.Left, b.Top, tpp_x, tpp_y);
    f.mode = b.Mode;
    f.on = b.State != 0;
    f.interlock = trim_blanks(b.Interlock);
    f.command = {trim_blanks(b.Command[0]), trim_blanks(b.Command[1])};
    return f;
}

void take_button_fields(TASTE_Typ& b, const ButtonFields& f, int tpp_x, int tpp_y)
{
    b.State = f.on ? 1 : 0;
    b.Mode = qint16(f.mode);
    b.Interlock = trim_blanks(f.interlock);
    b.Name = trim_blanks(f.name);
    const auto g = geometry_twips(f.geometry, tpp_x, tpp_y);
    b.Width = g[0];
    b.Height = g[1];
    b.Left = g[2];
    b.Top = g[3];
    b.Command[0] = stored_command(f.command[0]);
    b.Command[1] = stored_command(f.command[1]);
}

SliderFields slider_fields(const REGLER_Typ& r, int tpp_x, int tpp_y)
{
    SliderFields f;
    f.name = trim_blanks(r.Name);
    f.geometry = geometry_fields(r.Width, r.Height, r.Left, r.Top, tpp_x, tpp_y);
    // Only the value 1 reads as set here, whereas a button counts as on for any State other than
    // 0.
    f.active = r.Active == 1;
    f.jump_lock = r.JumpLock == 1;
    // Holds the value to 0..25, the range of the command rows.
    f.value = std::clamp<int>(r.Value, 0, REGLER_Typ::kValues - 1);
    return f;
}

void take_slider_fields(REGLER_Typ& r, const SliderFields& f, int tpp_x, int tpp_y)
{
    r.Value = qint16(f.value);
    r.Active = f.active ? 1 : 0;
    r.JumpLock = f.jump_lock ? 1 : 0;
    r.Name = trim_blanks(f.name).left(REGLER_Typ::kNameWidth);
    const auto g = geometry_twips(f.geometry, tpp_x, tpp_y);
    r.Width = g[0];
    r.Height = g[1];
    r.Left = g[2];
    r.Top = g[3];
}

QRectF knob_at_corner(const QRectF& track, bool vertical)
{
    // The knob keeps the track's width and takes its share of the height: a track of 20 x 122
    // gives a knob of 20 x 20.
    if (vertical)
        return QRectF(track.left(), track.top(), track.width(), track.height() / 6.1);
    return QRectF(track.left(), track.top(), track.width() / 6.1, track.height());
}

// ---- the command table ----

void LevelCommandTable::load(const REGLER_Typ& r)
{
    active_ = 0;
    for (int v = 0; v < kRows; ++v)
        rows_[size_t(v)] = trim_blanks(r.Commands[size_t(v)]);
}

void LevelCommandTable::store(REGLER_Typ& r) const
{
    for (int v = 0; v < kRows; ++v)
        r.Commands[size_t(v)] = stored_command(rows_[size_t(v)]);
}

void LevelCommandTable::set_active(int value)
{
    // Keeps active_ a valid row index; take, clear and the moves use it without a check of their
    // own.
    active_ = std::clamp(value, 0, kRows - 1);
}

void LevelCommandTable::set_row(int value, const QString& text)
{
    if (value >= 0 && value < kRows)
        rows_[size_t(value)] = text;
}

QString LevelCommandTable::take(const QString& field)
{
    QString line = trim_blanks(field).toUpper();
    // Adds the end mark only if it is missing: "start" and "start~" both become "START~", and an
    // empty field becomes "~".
    if (!line.endsWith(QLatin1Char('~')))
        line.append(QLatin1Char('~'));
    rows_[size_t(active_)] = trim_blanks(line);
    // On the last row nothing advances, so a further take overwrites that same row.
    if (auto_advance && active_ < kRows - 1) {
        ++active_;
        const QString next = trim_blanks(rows_[size_t(active_)]);
        // An empty next row does not blank the field: the line just stored is returned and can
        // serve as a template for the new active row.
        if (!next.isEmpty())
            return next;
    }
    return line;
}

void LevelCommandTable::clear()
{
    rows_[size_t(active_)].clear();
}

bool LevelCommandTable::move_up()
{
    if (active_ < 1)
        return false;
    std::swap(rows_[size_t(active_)], rows_[size_t(active_ - 1)]);
    // The active row follows its command, so repeated calls carry one command further up.
    --active_;
    return true;
}

bool LevelCommandTable::move_down()
{
    if (active_ >= kRows - 1)
        return false;
    std::swap(rows_[size_t(active_)], rows_[size_t(active_ + 1)]);
    ++active_;
    return true;
}

JumpLockState jump_lock_after_active(bool active)
{
    return active ? JumpLockState{false, true} : JumpLockState{true, false};
}

} // namespace kvl

#pragma once
#include <QRectF>
#include <QString>
#include <array>

#include "designer/core/panel_records.h"

namespace kvl {

// Source markers of a picture row: where the picture in a preview came from.
inline const QString kFromClipboard = QStringLiteral("_ZwAblage");

// Ok writes a row's picture when it came from the clipboard (or a swap), or from a file that
// still exists: the marker is neither empty nor "_Abbrechen" and `file_exists` holds for it.
bool picture_to_write(const QString& bild_quelle, bool file_exists);
// The same, testing the file itself.
bool picture_to_write(const QString& bild_quelle);

// A picture file of the project folder: the existing file of that name in any case, else the
// name in the folder.
QString project_picture_path(const QString& folder, const QString& name);

// Leaving a command field: a text that does not end in "~" gets one (blanks only stay as they are).
QString command_left(const QString& text);
// A command as stored: trimmed, at most 100 characters.
QString stored_command(const QString& text);

// The sizes and positions shown in whole pixels, stored in twips.
struct ElementGeometryFields {
    QString width, height, left, top;
};
ElementGeometryFields geometry_fields(float width, float height, float left, float top, int tpp_x, int tpp_y);
// Twips of the four fields (numeric value x twips per pixel): width, height, left, top.
std::array<float, 4> geometry_twips(const ElementGeometryFields& f, int tpp_x, int tpp_y);

// What the button dialog edits of a button record.
struct ButtonFields {
    QString name;
    ElementGeometryFields geometry;
    int mode = 0;
    bool on = false; // "AN"
    QString interlock;
    std::array<QString, 2> command;
};
ButtonFields button_fields(const TASTE_Typ& b, int tpp_x, int tpp_y);
// Ok: the fields into the record; every other field keeps its value.
void take_button_fields(TASTE_Typ& b, const ButtonFields& f, int tpp_x, int tpp_y);

// What the slider dialog edits of a slider record (the commands through LevelCommandTable).
struct SliderFields {
    QString name;
    ElementGeometryFields geometry;
    bool active = false;
    bool jump_lock = false;
    int value = 0;
};
SliderFields slider_fields(const REGLER_Typ& r, int tpp_x, int tpp_y);
void take_slider_fields(REGLER_Typ& r, const SliderFields& f, int tpp_x, int tpp_y);

// The knob after the slider dialog's ok: at the track's top-left corner, the track's size
// except along the axis, where it is the track's length / 6.1.
QRectF knob_at_corner(const QRectF& track, bool vertical);

// The slider's table of 26 command lines (values 0 to 25) and its command editor, without
// widgets: the active row, taking a line, clearing and moving rows.
class LevelCommandTable {
public:
    static constexpr int kRows = REGLER_Typ::kValues;

    // Level_Data_laden: the trimmed commands; the active value becomes 0.
    void load(const REGLER_Typ& r);
    // Level_Data_speichern: the rows trimmed and cut to 100 into the record.
    void store(REGLER_Typ& r) const;

    int active() const { return active_; }
    void set_active(int value);
    const QString& row(int value) const { return rows_[size_t(value)]; }
    void set_row(int value, const QString& text);
    bool auto_advance = true; // "autom. Tabelle"

    // "Übernehmen" (F5, Enter): the field text upper-cased and ending in "~" goes into the
    // active row; with auto_advance the next row becomes active and its non-empty command comes
    // into the field. Returns the field text afterwards.
    QString take(const QString& field);
    // "Löschen" (F6).
    void clear();
    // "nach oben" (F7), "nach unten" (F8): false when nothing changed.
    bool move_up();
    bool move_down();

private:
    std::array<QString, kRows> rows_;
    int active_ = 0;
};

// Active and jump lock: checking "Bedienungsaktivität" clears "Sprung-Sperre" and enables it;
// clearing it checks and disables it.
struct JumpLockState {
    bool checked = false;
    bool enabled = true;
};
JumpLockState jump_lock_after_active(bool active);

} // namespace kvl

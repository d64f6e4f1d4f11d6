/*
 * Holds the response table being edited and moves single rows between it and the entry form.
 * load_row() spreads a row over a RinEntry and take_over() packs an entry into a row; both go by
 * kLayouts, since option3 decides which entry fields columns 10, 11..16 and 17..22 stand for. The
 * checks stand apart: take_over() and save() run neither RIN_Tabelle_pruefen() nor
 * RIN_Daten_pruefen(), so that is left to the caller. Edits set changed, and it stays set after
 * save() until mark_saved() is called.
 */
#include "studio/response_eib/rin_table.h"

#include "common/text_utils.h"
#include "common/vb_number.h"
#include "studio/code_libraries/port_file.h"
#include "studio/core/catalogue.h"
#include "studio/events/event_rules.h"

#include <algorithm>

namespace kvl {

namespace {

// The fields of one kind of analysis 3 and where the take-over puts them.
struct OptionLayout {
    int third = -1;     // third_check index -> column 10 (-1: no search string)
    int pos_first = -1; // val_pos index of column 11
    int pos_count = 0;  // columns 11.. that it fills
    int var_first = -1; // val_no index of column 17
    int var_count = 0;  // columns 17.. that it fills
};

// The index is option3, one less than the number quoted. The slots of the options do not overlap,
// so an entry can hold input for several options side by side. Option3 5 takes third_check[3] to
// column 10 and val_no[8..13] to columns 17..22.
constexpr OptionLayout kLayouts[kRinOptions] = {
    {0, -1, 0, -1, 0}, // "1" search
    {1, 0, 1, -1, 0},  // "2" search from a position
    {-1, 1, 1, 0, 1},  // "3" number at a position
    {2, -1, 0, 1, 1},  // "4" number after a search
    {-1, 2, 6, 2, 6},  // "5" up to six bytes from positions
    {3, -1, 0, 8, 6},  // "6" six bytes after a search
    {4, 8, 1, 14, 6},  // "7" six bytes from a position up to an end byte
};

bool nonzero(const QString& field)
{
    return Val(field) != 0;
}

// Goes by the length: "4142" passes, "414" and an empty field do not.
bool level_string_ok(const QString& hex)
{
    const QString t = trim_blanks(hex);
    return !t.isEmpty() && hex_complete(t);
}

QString zero_when_empty(const QString& cell)
{
    const QString t = trim_blanks(cell);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

RinEntry::RinEntry()
{
    reset();
}

void RinEntry::reset()
{
    // The fields name, syntax and option4 are not touched here.
    first_check.clear();
    second_check.clear();
    pos1 = QStringLiteral("0");
    pos2 = QStringLiteral("0");
    option1 = false;
    option2 = false;
    for (QString& t : third_check)
        t.clear();
    for (QString& p : val_pos)
        p = QStringLiteral("0");
    for (QString& v : val_no)
        v = QStringLiteral("0");
    option3 = 0;
}

QString& entry_field(RinEntry& e, const RinField& f)
{
    // Stands in for a field of kind None, so that callers get a valid reference. It is shared and
    // emptied on every such call, so text written to it does not last.
    static QString none;
    switch (f.kind) {
    case RinField::FirstCheck: return e.first_check;
    case RinField::Pos1: return e.pos1;
    case RinField::SecondCheck: return e.second_check;
    case RinField::Pos2: return e.pos2;
    case RinField::ThirdCheck: return e.third_check[size_t(qBound(0, f.index, 4))];
    case RinField::ValPos: return e.val_pos[size_t(qBound(0, f.index, 8))];
    case RinField::ValNo: return e.val_no[size_t(qBound(0, f.index, 19))];
    case RinField::None: break;
    }
    none.clear();
    return none;
}

bool hex_complete(const QString& hex)
{
    return hex.size() % 2 == 0;
}

// Levels are tested in order, and the first bad one is returned with its message number, text and
// level; a default RinCheck means no objection.
RinCheck RIN_Tabelle_pruefen(const RinEntry& e)
{
    // Level 1: a string and a position, unless analysis 2 follows. A linked-on level may be
    // skipped (empty), but an odd digit count would lose its last digit on saving.
    const bool level1 = e.option1 ? hex_complete(trim_blanks(e.first_check))
                                  : level_string_ok(e.first_check) && nonzero(e.pos1);
    if (!level1)
        return {1077, QStringLiteral("Analyse 1 fehlerhaft !"), 1};
    if (e.option1) {
        const bool level2 = e.option2 ? hex_complete(trim_blanks(e.second_check))
                                      : level_string_ok(e.second_check) && nonzero(e.pos2);
        if (!level2)
            return {1078, QStringLiteral("Analyse 2 fehlerhaft !"), 2};
    }
    if (e.option2 && e.option3 >= 0 && e.option3 < kRinOptions) {
        const OptionLayout& k = kLayouts[e.option3];
        bool ok = k.third < 0 || level_string_ok(e.third_check[size_t(k.third)]);
        if (k.pos_count > 0) {
            // One nonzero position is enough: option3 4 has six, and up to five of them may stay
            // 0.
            bool any = false;
            for (int i = 0; i < k.pos_count; ++i)
                any = any || nonzero(e.val_pos[size_t(k.pos_first + i)]);
            ok = ok && any;
        }
        if (k.var_count > 0) {
            bool any = false;
            for (int i = 0; i < k.var_count; ++i)
                any = any || nonzero(e.val_no[size_t(k.var_first + i)]);
            ok = ok && any;
        }
        // Message numbers run from 1079 for option3 0 to 1085 for 6, while the text shows option3
        // + 1.
        if (!ok)
            return {1079 + e.option3, QStringLiteral("Analyse 3 / Option %1 fehlerhaft !").arg(e.option3 + 1), 3};
    }
    return {};
}

// ---- table ----

RinTable::RinTable(int limit)
    : rows_(size_t(qMax(limit, 0)))
{
}

int RinTable::named_rows() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const RinRow& r) { return r.named(); }));
}

void RinTable::clear_rows()
{
    std::fill(rows_.begin(), rows_.end(), RinRow{});
}

void RinTable::take_over(int r, const RinEntry& e)
{
    changed = true;
    if (!in_table(r))
        return;
    // Built from an empty row, so cells that the chosen option does not use end up empty instead
    // of keeping older text.
    RinRow row;
    const QString name = trim_blanks(e.name);
    // A row without a name would be left out of the file, so an unnamed row 7 becomes "Analyse 7".
    row[1] = name.isEmpty() ? QStringLiteral("Analyse ") + QString::number(r) : name;
    row.marker = e.option4 ? RinMarker::NextRow : RinMarker::Single;
    const QString syntax = trim_blanks(e.syntax);
    row[3] = syntax.isEmpty() ? QStringLiteral("~") : syntax;
    row[4] = trim_blanks(e.first_check);
    row[5] = trim_blanks(e.pos1);
    row[6] = e.option1 ? QStringLiteral("1") : QStringLiteral("0");
    row[7] = trim_blanks(e.second_check);
    row[8] = trim_blanks(e.pos2);
    row[9] = e.option2 ? QStringLiteral("1") : QStringLiteral("0");
    if (e.option3 >= 0 && e.option3 < kRinOptions) {
        const OptionLayout& k = kLayouts[e.option3];
        if (k.third >= 0)
            row[10] = trim_blanks(e.third_check[size_t(k.third)]);
        for (int i = 0; i < k.pos_count; ++i)
            row[11 + i] = trim_blanks(e.val_pos[size_t(k.pos_first + i)]);
        for (int i = 0; i < k.var_count; ++i)
            row[17 + i] = trim_blanks(e.val_no[size_t(k.var_first + i)]);
        row[23] = QString::number(e.option3);
    }
    row[24] = e.option4 ? QStringLiteral("1") : QStringLiteral("0");
    // this-> is needed because the local variable hides the method row().
    this->row(r) = row;
}

RinEntry RinTable::load_row(int r) const
{
    RinEntry e;
    if (!in_table(r))
        return e;
    const RinRow& row = this->row(r);
    auto cell = [&row](int c) { return trim_blanks(row[c]); };
    e.name = cell(1);
    e.syntax = cell(3);
    e.first_check = cell(4);
    e.pos1 = zero_when_empty(row[5]);
    e.option1 = cell(6) == QLatin1String("1");
    e.second_check = cell(7);
    e.pos2 = zero_when_empty(row[8]);
    e.option2 = cell(9) == QLatin1String("1");
    const int c = int(Val(cell(23)));
    // A number outside the layouts becomes kNoOption, which keeps it from indexing kLayouts and
    // leaves the fields of analysis 3 at their defaults.
    e.option3 = c >= 0 && c < kRinOptions ? c : kNoOption;
    if (e.option3 != kNoOption) {
        const OptionLayout& k = kLayouts[e.option3];
        if (k.third >= 0)
            e.third_check[size_t(k.third)] = cell(10);
        for (int i = 0; i < k.pos_count; ++i)
            e.val_pos[size_t(k.pos_first + i)] = zero_when_empty(row[11 + i]);
        for (int i = 0; i < k.var_count; ++i)
            e.val_no[size_t(k.var_first + i)] = zero_when_empty(row[17 + i]);
    }
    e.option4 = cell(24) == QLatin1String("1");
    return e;
}

void RinTable::delete_row(int r)
{
    changed = true;
    // The rows below stay where they are; the gap closes in the file when it is written.
    if (in_table(r))
        row(r) = RinRow{};
}

int RinTable::move_up(int r)
{
    changed = true;
    // The returned number is the row's new place, or r itself where no move is possible.
    if (!in_table(r) || r == 1)
        return r;
    std::swap(row(r), row(r - 1));
    return r - 1;
}

int RinTable::move_down(int r)
{
    changed = true;
    if (!in_table(r) || r == limit())
        return r;
    std::swap(row(r), row(r + 1));
    return r + 1;
}

RinDataCheck RinTable::RIN_Daten_pruefen() const
{
    // The first missing item is reported: maker, then model, then rows. Rows without a name do not
    // count as entries.
    if (trim_blanks(header.Hersteller).isEmpty())
        return {1074, QStringLiteral("Hersteller fehlt !"), RinDataField::Maker};
    if (trim_blanks(header.Modell).isEmpty())
        return {1075, QStringLiteral("Geräte-Modell fehlt !"), RinDataField::Model};
    if (named_rows() == 0)
        return {1076, QStringLiteral("Tabelle: keine Tabellen-Eintragungen vorhanden !"), RinDataField::None};
    return {};
}

void RinTable::take_file(const RinFileContent& load)
{
    header = load.texts;
    // Cleared first, so that a file of 3 rows leaves no older content from row 4 on. Rows past the
    // table's size are ignored. The members caption and changed are left to the caller.
    clear_rows();
    for (size_t i = 0; i < load.rows.size() && i < rows_.size(); ++i)
        rows_[i] = load.rows[i];
}

Result<int> RinTable::save(const QString& path) const
{
    return RIN_Datei_speichern(path, header, rows_);
}

// ---- file names ----

RinLibrarySave rin_library_route(const QString& caption, const QString& project_folder)
{
    return library_save_route(caption, project_folder, QStringLiteral("RIN")) == LibrarySave::AskOverwrite
               ? RinLibrarySave::AskOverwrite
               : RinLibrarySave::AutoName;
}

QString rin_save_as_preset(const QString& caption)
{
    const QString c = trim_blanks(caption);
    // Compared in upper case, so a caption "a.rin" is offered again, while kNoFile or another
    // ending gives the pattern.
    if (c != RinTable::kNoFile && c.toUpper().endsWith(QLatin1String("RIN")))
        return c;
    return QStringLiteral("*.RIN");
}

std::optional<QString> rin_library_file(const QString& folder, const QString& maker, const QString& model)
{
    return Bibliotheksname_bilden(trim_blanks(folder), maker, model, QStringLiteral(".RIN"), kRinLastVersion);
}

QString rin_port_file(const QString& project_folder, int dev, int port)
{
    const QString existing = existing_port_file(project_folder, dev, port, true);
    return existing.isEmpty() ? port_file_path(project_folder, dev, port, true) : existing;
}

void RinTable::mark_saved(const QString& path)
{
    // Meant to follow a successful save(), which is const and cannot clear the flag itself.
    caption = trim_blanks(path);
    changed = false;
}

} // namespace kvl

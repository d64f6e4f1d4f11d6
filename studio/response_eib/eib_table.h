#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "studio/response_eib/eib_file.h"

namespace kvl {

// The six address boxes of the EIB editor: 0..2 main/middle/sub, 3..4 the two-level
// main/sub, 5 the number. Every change of a box is filtered (digits only, clamped to the
// box's maximum), the zero rules keep 0/0/0, 0/0 and 0 out, and the boxes of the other
// forms follow when the changed box belongs to the source group (the box that last had the
// focus, or 5 when the program set the number).
class EibAddress {
public:
    static constexpr std::array<int, 6> kMax{15, 7, 255, 15, 2047, 32767};

    const QString& box(int i) const { return boxes_[size_t(i)]; }
    const std::array<QString, 6>& boxes() const { return boxes_; }
    int source() const { return source_; }
    void set_source(int i) { source_ = i; }
    int number() const { return box(5).toInt(); }

    // A box's text changed (typed, pasted or set by the program).
    void edit(int i, const QString& text);
    // Sets the number as the program does (source 5).
    void set_number(const QString& text);
    // The arrows: +1 below 32767, -1 above 1 (source 5 either way).
    void step_up();
    void step_down();

private:
    void put(int i, const QString& text);
    int value(int i) const { return box(i).toInt(); }
    std::array<QString, 6> boxes_{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
                                  QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1")};
    int source_ = 0;
};

// The input area of one row as the editor holds it.
struct EibEntry {
    QString name; // EIB_Kommandobez
    std::array<QString, 6> address;
    int type_code = 10;      // the selected type's code
    QString type_text;       // its list text
    bool start_poll = false; // Check_StartPolling
    QString trigger = QStringLiteral("0");
    QString syntax; // EIB_KommandoSyntax
};

// The stored command line of a take-over: trimmed, upper case, "~" appended when missing
// (empty gives "~"); nullopt when it would not fit the 230-character field.
std::optional<QString> eib_take_over_line(const QString& box);

// The 250 rows of an editor, its caption and changed mark.
class EibTable {
public:
    static inline const QString kNoFile = QStringLiteral("-?-");

    EibTable();
    static bool in_table(int r) { return r >= 1 && r <= kEibRows; }
    EibRow& row(int r) { return rows_[size_t(r - 1)]; }
    const EibRow& row(int r) const { return rows_[size_t(r - 1)]; }
    const std::vector<EibRow>& rows() const { return rows_; }
    int used_rows() const;
    void clear_rows();

    // EIB_Addr_Duplicat: the first row other than `edited` whose cell 4 holds the number; 0 = none.
    int EIB_Addr_Duplicat(int number, int edited) const;
    // Writes the entry into row r; `line` is the checked command line (eib_take_over_line).
    void take_over(int r, const EibEntry& e, const QString& line);
    void delete_row(int r);
    // Exchanges row r with r - 1 / r + 1 when that exists; the row that is current afterwards.
    int move_up(int r);
    int move_down(int r);
    // The first row whose trimmed cell 4 equals the trigger text; 0 for "0" or none.
    int trigger_row(const QString& trigger) const;

    // The rows of a file replace the table's (the rows past the file emptied).
    void take_file(const EibFileContent& load);

    // Read from or written to `path`: the path is the caption, the table unchanged.
    void mark_saved(const QString& path);

    // "-?-" or the file's path; the row mutators above set `changed`.
    QString caption = kNoFile;
    bool changed = false;

private:
    std::vector<EibRow> rows_;
};

// ---- where "in Datei" writes ----
// A question before writing over the library file the table came from (caption outside the
// project folder ending in "EIB"); everything else gets a new automatic name.
enum class EibLibrarySave { AutoName,
                            AskOverwrite };
EibLibrarySave eib_library_route(const QString& caption, const QString& project_folder);
// The name "Speichern unter ..." offers.
QString eib_save_as_preset(const QString& caption, const QString& project_name);

// ---- command presets ----
enum class EibPreset { Button = 0,
                       Slider255 = 1,
                       Slider100 = 2 };
struct EibPresetText {
    int text_no;
    const char* german;
};
const std::array<EibPresetText, 3>& eib_presets();
// Digits typed into a number box as the line writes them: the digits only, without leading
// zeros; "" gives "0".
QString digits_as_number(const QString& typed);
// The command line of a preset for row r, panel and element as typed, system dev.
QString eib_preset_line(EibPreset preset, int row, const QString& panel, const QString& element, int dev);

// ---- test telegram ----
// TYP of a type code: its integer part divided by 10.
int eib_typ(int type_code);
// "SENDEIB[n] HH=.. M=.. UUU=.. INT=.. TYP=.. VAL=.." CR LF.
QByteArray eib_test_line(const QString& system, const QString& main, const QString& middle, const QString& sub,
                         const QString& number, int type_code, const QString& value);

} // namespace kvl

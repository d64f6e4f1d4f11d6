#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "studio/response_eib/rin_file.h"

namespace kvl {

// Kinds of analysis 3 (Option3 codes 0..6, shown as "1".."7").
constexpr int kRinOptions = 7;
constexpr int kNoOption = -1;

// The entry fields of one row as the analysis area holds them (texts as typed).
struct RinEntry {
    QString name;   // Bidi_Kommandobez
    QString syntax; // KVL_KommandoSyntax
    QString first_check;
    QString pos1 = QStringLiteral("0");
    bool option1 = false;
    QString second_check;
    QString pos2 = QStringLiteral("0");
    bool option2 = false;
    int option3 = 0; // code 0..6, kNoOption when none is selected
    std::array<QString, 5> third_check;
    std::array<QString, 9> val_pos;
    std::array<QString, 20> val_no;
    bool option4 = false;

    RinEntry();
    // Analyse_reset: everything but the row name, the command line and Option4.
    void reset();
    bool operator==(const RinEntry&) const = default;
};

// The entry fields the teach-in, the byte picker and the checks address.
struct RinField {
    enum Kind { None,
                FirstCheck,
                Pos1,
                SecondCheck,
                Pos2,
                ThirdCheck, // index 0..4
                ValPos,     // index 0..8
                ValNo };    // index 0..19
    Kind kind = None;
    int index = 0;
    bool operator==(const RinField&) const = default;
};
QString& entry_field(RinEntry& e, const RinField& f);

// A byte-string field is complete ("green") when it holds an even number of digits.
bool hex_complete(const QString& hex);

// The check before a take-over (RIN_Tabelle_pruefen): text_no 0 = passed; otherwise the
// message and the level (1..3) whose fields are wrong.
struct RinCheck {
    int text_no = 0;
    QString german;
    int level = 0;
    bool ok() const { return text_no == 0; }
};
RinCheck RIN_Tabelle_pruefen(const RinEntry& e);

// The checks before a file save (RIN_Daten_pruefen).
enum class RinDataField { None,
                          Maker,
                          Model };
struct RinDataCheck {
    int text_no = 0;
    QString german;
    RinDataField focus = RinDataField::None;
    bool ok() const { return text_no == 0; }
};

// The table of one response-table editor: rows 1..limit, the header texts, the caption
// ("-?-" or the file's path) and the changed flag (RIN_Daten_geaendert).
class RinTable {
public:
    static inline const QString kNoFile = QStringLiteral("-?-");

    explicit RinTable(int limit);

    int limit() const { return int(rows_.size()); }
    bool in_table(int r) const { return r >= 1 && r <= limit(); }
    RinRow& row(int r) { return rows_[size_t(r - 1)]; }
    const RinRow& row(int r) const { return rows_[size_t(r - 1)]; }
    const std::vector<RinRow>& rows() const { return rows_; }
    int named_rows() const;
    // Every cell and marker empty.
    void clear_rows();

    // The entry fields into row r (cells 1..24 and the marker). The check is the caller's.
    void take_over(int r, const RinEntry& e);
    // Row r into entry fields (the reset values where the row has none). The row name and
    // the command line come from the row as well.
    RinEntry load_row(int r) const;
    // Empties row r.
    void delete_row(int r);
    // Exchanges row r with r - 1 / r + 1 when that exists; the current row afterwards.
    int move_up(int r);
    int move_down(int r);

    RinDataCheck RIN_Daten_pruefen() const;

    // File contents: the header and the rows read replace the table's (rows past the file
    // emptied); the rows past the limit were left out by the reader.
    void take_file(const RinFileContent& load);
    Result<int> save(const QString& path) const;

    // Read from or written to `path`: the path is the caption, the table unchanged.
    void mark_saved(const QString& path);

    // "-?-" or the file's path; the row mutators above set `changed`.
    QString caption = kNoFile;
    bool changed = false;
    PortHeaderTexts header;

private:
    std::vector<RinRow> rows_;
};

// Where "in Datei" writes: a new automatic library name, or (after a question) back over the
// library file the table came from. Data from the project folder, new data and a file
// elsewhere that does not end in "RIN" get the automatic name.
enum class RinLibrarySave { AutoName,
                            AskOverwrite };
RinLibrarySave rin_library_route(const QString& caption, const QString& project_folder);
// The name "Speichern unter ..." offers.
QString rin_save_as_preset(const QString& caption);
// "<folder>/<maker model> Ver_<k>.RIN" for the smallest free k (0..999999); nullopt when all are taken.
constexpr int kRinLastVersion = 999999;
std::optional<QString> rin_library_file(const QString& folder, const QString& maker, const QString& model);
// The port file "<project>/<dev>_<port>.in" (an existing spelling of it kept).
QString rin_port_file(const QString& project_folder, int dev, int port);

} // namespace kvl

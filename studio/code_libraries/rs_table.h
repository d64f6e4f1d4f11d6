#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "studio/code_libraries/library_table.h"
#include "studio/code_libraries/port_file.h"

namespace kvl {

// The entries of the RS window's four parameter lists, position 0 first.
const QStringList& rs_baud_entries();   // "300" .. "115200"
const QStringList& rs_data_entries();   // "7", "8"
const QStringList& rs_parity_entries(); // "NONE" .. "SPACE"
const QStringList& rs_stop_entries();   // "1", "2"

// The RS-232 (or TCP) code table of one window: rows 1..N (RSC_Zeilen), the serial
// parameters its codes are sent with, and what every library table has. N starts at
// the port limit (RSC_Max_Eintraege) or, without one, at RSC_Array_Size; it grows by
// table extension (never past the port limit), loading and import.
class RsTable : public LibraryTable {
public:
    // `max_entries` = RSC_Max_Eintraege (0: none), `array_size` = RSC_Array_Size,
    // `extension` = RSC_Prog_Tabplus (5 when not above 0).
    RsTable(int max_entries, int array_size, int extension = 0);

    int max_entries() const { return max_entries_; }
    int array_size() const { return array_size_; }
    // Data rows of the grid ("Max"): the port limit or RSC_Array_Size, whichever is
    // smaller, until a redisplay adds the table's further rows.
    int grid_rows() const { return grid_rows_; }

    // --- serial parameters ---
    const RsParameter& params() const { return params_; }
    // A choice in one of the lists: two stop bits and a parity exclude each other
    // (a parity sets the stop bits to "1", two stop bits set the parity to "NONE").
    // `by_user` marks the table changed; the reader's settings do not. A position
    // outside the list changes nothing.
    enum class Param { Baud,
                       Data,
                       Parity,
                       Stop };
    void choose(Param which, int position, bool by_user = true);
    // The reader's order: baud, parity, stop bits, data bits.
    void apply_stored(const RsParameter& stored);

    // --- row commands; a row outside 1..N changes nothing ---
    // RS_Tabelle_anzeigen's state part: grid rows reach N, occupied rows counted, changed.
    int redisplay();
    // The row a copy takes (nothing outside the table).
    std::optional<Port_Zeile> copy(int s) const;
    // The clipboard row into row s; false when there is none or s is outside.
    bool paste(int s, const std::optional<Port_Zeile>& clip);
    // Empties row s (rows are not moved).
    bool delete_row(int s);
    // Rows s..N one up (s > 1): LibraryTable::move_up. Rows s..N-1 one down while s is
    // below the grid's last row; refused (397) when row N has data.
    Move move_down(int s) { return LibraryTable::move_down(s, grid_rows_); }
    // The extension offer after editing row s: s is the grid's last row and the port
    // limit, if any, lies above it.
    bool offers_extension(int s) const;
    // RS_Tabelle_erweitern: N grows by m, but never past the port limit, and the grid
    // shows every table row. Grid rows added.
    int RS_Tabelle_erweitern(int m);
    // Rows per extension: RSC_Prog_Tabplus, or 5 when that is not above 0.
    int extension_step() const { return extension_ > 0 ? extension_ : 5; }
    // The bytes of row s to send; empty when the row has no data.
    QByteArray send_bytes(int s) const;

    // --- files ---
    // Reads an RSC file (RS_RSCDatei_laden): header texts, row capacity, rows, the
    // parameters through the stop-bit rule, caption; unchanged. A bad file changes nothing.
    Result<RscFileContent> load(const QString& path);
    // Writes the table; on success the caption is the path and the table unchanged.
    Result<int> save(const QString& path);
    // Takes an import's header texts and rows; the caption stays, the parameters too.
    // Rows are padded with empty ones up to the port limit or, without one, RSC_Array_Size.
    void take_import(const PortHeaderTexts& texts, std::vector<Port_Zeile> rows, bool header_found);

private:
    void pad_rows(int n);

    int max_entries_ = 0;
    int array_size_ = 0;
    int extension_ = 0;
    int grid_rows_ = 0;
    RsParameter params_;
};

// The grid text of column 1..4 of an RS row: the name (30 characters), group " / "
// number (characters of code value + 48, so 10 shows ":"), hour meter and delay as in
// every library grid; "" for a row not occupied.
QString rs_cell_text(const Port_Zeile& row, int column);

} // namespace kvl

#pragma once
#include <QString>
#include <vector>

#include "studio/code_libraries/port_file.h"

namespace kvl {

// The close question a library window asks.
enum class LibraryCloseQuestion { None,          // closes without a question
                                  SaveAsLibrary, // save in the library format ("Speichern unter ...")
                                  SaveProject,   // 384: save into the project (the caption's .out path)
                                  Mandatory      // 381/382: maker or model missing; close without saving?
};

// How "in Datei" saves.
enum class LibraryFileSave { AutoName,    // a new table, a port file or another file: an automatic library name
                             Overwrite }; // a library file: asked, then written back to its path

// What the IR and RS-232 code tables share: rows 1..N (index 0 unused), the header
// texts, the caption ("-?-" or the file's path), the changed flag and the occupied-row
// counter, and the decisions of the save commands and the close question. `kind` is
// the library files' extension in upper case ("IRC", "RSC").
class LibraryTable {
public:
    static inline const QString kNoFile = QStringLiteral("-?-");

    explicit LibraryTable(const QString& kind)
        : kind_(kind)
    {
    }

    const std::vector<Port_Zeile>& rows() const { return rows_; }
    const Port_Zeile& row(int i) const { return rows_[size_t(i)]; }
    Port_Zeile& row(int i) { return rows_[size_t(i)]; }
    // N: the last row.
    int last_row() const { return int(rows_.size()) - 1; }
    bool in_table(int r) const { return r >= 1 && r <= last_row(); }

    QString caption = kNoFile;
    bool changed = false; // ..._Daten_geaendert
    int counter = 0;      // Datensatzcounter: occupied rows at the last refresh
    PortHeaderTexts header;

    // The state part of a table refresh: counts the occupied rows and marks the table changed.
    int refresh();

    // Shifting rows from row r: nothing (r at the table's edge), moved, or refused (397).
    enum class Move { Nothing,
                      Moved,
                      Refused };
    // Rows r..N one up (r > 1), row N emptied; refused when row r - 1 has data.
    Move move_up(int r);
    // Rows r..N-1 one down (r below `limit`), row r emptied; refused when row N has data,
    // which would fall off the table.
    Move move_down(int r, int limit);

    // Saving possible: rows counted and maker and model filled in.
    bool can_save() const;
    bool mandatory_missing() const;
    // The last three characters of the caption, trimmed and upper case ("IRC", "OUT", "-?-").
    QString caption_kind() const;
    // The caption names a library file of this kind.
    bool is_library_file() const;
    LibraryFileSave file_save_route() const;
    // The name a save dialog offers: the caption of a library file, else "*.IRC" / "*.RSC".
    QString save_as_proposal() const;
    // Any caption other than a port file's (a library file, a new table, another
    // extension) is offered the library format, so no change is dropped unasked.
    LibraryCloseQuestion close_question() const;

protected:
    std::vector<Port_Zeile> rows_;

private:
    QString kind_;
};

// The grid texts every library table shares: column 1 the name (30 characters), 3 the
// hour meter ("-", "Start", "Stop"; "" for other values), 4 the delay in number
// formatting; "" for a row that is not occupied and for other columns.
QString library_cell_text(const Port_Zeile& row, int column);

// The delay of the row editors: " = 2.5 Sekunde(n)" and " = .04 Minute(n)" (minutes cut
// to two decimals).
QString delay_seconds_text(int tenths);
QString delay_minutes_text(int tenths);

// The project's port file of a device and port: an existing file of that name in any
// case, else "<dev>_<port>.out".
QString project_port_file(const QString& project_folder, int dev, int port);

} // namespace kvl

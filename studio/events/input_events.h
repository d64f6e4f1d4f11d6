#pragma once
#include "studio/events/file_write.h"
#include "studio/events/macro_file.h"

#include <QString>
#include <vector>

namespace kvl {

// The input events "<dev>_INPUT.mac" (tag "IMAC") and the radio-remote events "<dev>_FUNK.mac"
// (tag "FMAC") of a system: macro-family files whose rows r + 1 hold event row r, all rows
// written, empty ones included.
struct EventFileKind {
    QString tag;       // exact tag of record 1
    QString name;      // header Name
    QString kategorie; // header Kategorie
    QString kurz;      // Kurzbeschreibung of every row
};
const EventFileKind& input_event_kind(); // "IMAC", "INPUT-Events", "System-Input", "Input"
const EventFileKind& radio_event_kind(); // "FMAC", "FUNK-Events", "Funk-Input", "Taste"

// The event rows of an editor, numbered from 1. A row holds a command line and its length.
class EventRows {
public:
    explicit EventRows(int count = 0);
    int count() const { return int(rows_.size()); }
    // The line trimmed ("" for a row outside 1..count()).
    QString line(int r) const;
    quint8 length(int r) const;
    // Stores the typed text trimmed (cut to 230) and its length.
    void set_line(int r, const QString& typed);
    // Empties rows first..last (those that exist).
    void clear(int first, int last);
    void clear_all() { clear(1, count()); }
    // A row with a length above 0.
    bool any() const;
    // The row as it is written (Kurzbeschreibung left to the writer).
    const MAC_Zeile& row(int r) const;
    void set_row(int r, const MAC_Zeile& z);

private:
    std::vector<MAC_Zeile> rows_;
};

// Reads the rows of records 2.. into rows 1.. when the tag of record 1 is exactly kind.tag;
// records beyond the rows are ignored, rows without a record keep their content. False (rows
// untouched) for another tag or a file that cannot be read.
bool read_event_file(const QString& path, const EventFileKind& kind, EventRows& rows);
// The file as the writer makes it: header with Zeilenanzahl = the rows, then every row.
MacroFileContent event_file_content(const EventFileKind& kind, const EventRows& rows);
// Deletes the file when no row has a length above 0; otherwise writes it with exactly
// rows.count() + 1 records (atomically).
WriteResult write_event_file(const QString& path, const EventFileKind& kind, const EventRows& rows);

inline bool IMAC_Datei_laden(const QString& path, EventRows& rows)
{
    return read_event_file(path, input_event_kind(), rows);
}
inline WriteResult IMAC_Datei_speichern(const QString& path, const EventRows& rows)
{
    return write_event_file(path, input_event_kind(), rows);
}
inline bool FMAC_Datei_laden(const QString& path, EventRows& rows)
{
    return read_event_file(path, radio_event_kind(), rows);
}
inline WriteResult FMAC_Datei_speichern(const QString& path, const EventRows& rows)
{
    return write_event_file(path, radio_event_kind(), rows);
}

// Inputs: n = 8 or 16 contacts; row i closes input i, row n + i opens it.
bool input_count_ok(int push_count);
inline int input_close_row(int i)
{
    return i;
}
inline int input_open_row(int n, int i)
{
    return n + i;
}

// Radio remotes: 4 remotes of 32 keys; key number c = 32 (r - 1) + k, row c is its press
// and row 128 + c its release.
constexpr int kRadioRemotes = 4;
constexpr int kRadioKeysPerRemote = 32;
constexpr int kRadioKeys = 128;
constexpr int kRadioRows = 256;
bool radio_count_ok(int push_count);
inline int radio_key_number(int remote, int key)
{
    return kRadioKeysPerRemote * (remote - 1) + key;
}
inline int radio_press_row(int c)
{
    return c;
}
inline int radio_release_row(int c)
{
    return kRadioKeys + c;
}
// "r:k" of key number c (1..128), as the print-out labels it.
QString radio_key_label(int c);
// Empties the press and release rows of remote r.
void clear_radio_remote(EventRows& rows, int remote);

} // namespace kvl

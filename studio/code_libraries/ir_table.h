#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <vector>

#include "studio/code_libraries/ir_packet.h"
#include "studio/code_libraries/library_table.h"
#include "studio/code_libraries/port_file.h"

namespace kvl {

// The IR window's names of the shared decisions.
using IrCloseQuestion = LibraryCloseQuestion;
using IrFileSave = LibraryFileSave;

// The IR code table of one window: rows 1..IRC_Array_Size (IRC_Zeilen) and what
// every library table has (LibraryTable).
class IrTable : public LibraryTable {
public:
    explicit IrTable(int array_size);

    int array_size() const { return array_size_; }
    // Every row empty (all zero), as a window starts.
    void clear_rows();

    IrImportKind import_kind = IrImportKind::None; // IR_Datei_Kennung
    QString origin;                                // IR_Ursprungsdaten

    // --- Multi-IRC sets ---
    // Rows r - a + 1 .. r - a + m of the set that holds row r (a, m its index and size),
    // rows outside the table left out; first > last when there are none.
    struct Span {
        int first = 1;
        int last = 0;
        int count() const { return last >= first ? last - first + 1 : 0; }
    };
    Span set_of(int r) const;
    // Copy: the set of row r (empty when r is empty or outside the table).
    std::vector<Port_Zeile> copy(int r) const;
    // Paste from row r on, overwriting; rows past the table are dropped. Rows written.
    int paste(int r, const std::vector<Port_Zeile>& rows);
    // The number to ask about before a delete (Menge_Nr); nullopt: nothing to delete.
    std::optional<int> delete_question(int r) const;
    // Empties the set of row r.
    void delete_set(int r);

    // Moving from row r (select r - 1 or r + 1 when moved); refused when it would
    // overwrite a code.
    Move move_down(int r) { return LibraryTable::move_down(r, array_size_); }

    // A Pronto code into row r; a blank name becomes "CCF-Daten " and r in number formatting.
    void set_ccf_row(int r, const QString& name, const QByteArray& packet);
    // Learned rows into r, r + 1, ...: the first keeps its name, the others get a blank one.
    // Refused (0) when they would run past the last row; otherwise the row to select.
    int take_learned(int r, const std::vector<Port_Zeile>& learned);

    // Import records into rows (IR_Importdaten_uebernehmen): the rows are made anew, records
    // with a carrier above `max_frequenz` or an unused name are skipped, consecutive records
    // of one key form a Multi-IRC set whose Menge_Nr counts the rows taken.
    struct ImportTakeOver {
        bool frequency_skipped = false; // at least one carrier above the maximum (549)
        int rows = 0;                   // rows taken
        int left_out = 0;               // no row left, or no packet could be built
    };
    ImportTakeOver IR_Importdaten_uebernehmen(const QList<IRC_Codesatz>& codes, qint16 max_frequenz);
    // After an import of any kind: the kind label, and the origin renewed at the next save.
    void mark_import(IrImportKind kind);

    // --- files ---
    // Reads an IR file; on success rows, header texts, origin and caption are taken and the
    // table is unchanged. A bad file changes nothing.
    Result<IrcFileContent> load(const QString& path);
    // Writes the table; on success the origin is fixed, the import kind cleared, the caption
    // is the path and the table unchanged. A failed write changes nothing.
    Result<int> save(const QString& path, const QDate& today = QDate::currentDate());

private:
    int array_size_ = 0;
};

} // namespace kvl

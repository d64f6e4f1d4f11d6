/*
 * Decides what a code table's commands may do: shifting rows, saving and asking at close. Two row
 * tests run side by side: occupied() looks at the name and feeds counter and the cell texts, while
 * empty() looks at the data length and guards the shifts. Saving and closing rely on counter,
 * which the shifts leave alone, so a change to the rows has to be followed by refresh().
 */
#include "studio/code_libraries/library_table.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/vb_number.h"
#include "studio/core/catalogue.h"

#include <algorithm>

namespace kvl {

int LibraryTable::refresh()
{
    // Index 0 is unused and skipped; the empty check keeps begin() + 1 within the vector.
    counter = rows_.empty() ? 0 : int(std::count_if(rows_.begin() + 1, rows_.end(), [](const Port_Zeile& z) { return z.occupied(); }));
    changed = true;
    return counter;
}

LibraryTable::Move LibraryTable::move_up(int r)
{
    if (r <= 1 || !in_table(r)) return Move::Nothing;
    if (!row(r - 1).empty()) return Move::Refused;
    // With N = 5 and r = 3, rows 3..5 land on 2..4 and the old row 5 is blanked, or it would stand
    // twice.
    std::move(rows_.begin() + r, rows_.end(), rows_.begin() + r - 1);
    rows_.back() = Port_Zeile::emptied();
    return Move::Moved;
}

LibraryTable::Move LibraryTable::move_down(int r, int limit)
{
    if (!in_table(r) || r >= limit) return Move::Nothing;
    if (!rows_.back().empty()) return Move::Refused;
    // Copying from the end keeps a row from being overwritten before it has moved on.
    std::move_backward(rows_.begin() + r, rows_.end() - 1, rows_.end());
    row(r) = Port_Zeile::emptied();
    return Move::Moved;
}

bool LibraryTable::mandatory_missing() const
{
    return trim_blanks(header.Hersteller).isEmpty() || trim_blanks(header.Modell).isEmpty();
}

bool LibraryTable::can_save() const
{
    return counter > 0 && !mandatory_missing();
}

QString LibraryTable::caption_kind() const
{
    return trim_blanks(caption).toUpper().right(3);
}

bool LibraryTable::is_library_file() const
{
    return caption != kNoFile && trim_blanks(caption).toUpper().endsWith(kind_);
}

LibraryFileSave LibraryTable::file_save_route() const
{
    return is_library_file() ? LibraryFileSave::Overwrite : LibraryFileSave::AutoName;
}

QString LibraryTable::save_as_proposal() const
{
    return is_library_file() ? trim_blanks(caption) : QStringLiteral("*.") + kind_;
}

LibraryCloseQuestion LibraryTable::close_question() const
{
    // Tested before the changed flag, so a missing maker or model is raised even for an unchanged
    // table.
    if (counter > 0 && mandatory_missing()) return LibraryCloseQuestion::Mandatory;
    if (!changed || counter <= 0) return LibraryCloseQuestion::None;
    return caption_kind() == QLatin1String("OUT") ? LibraryCloseQuestion::SaveProject : LibraryCloseQuestion::SaveAsLibrary;
}

QString library_cell_text(const Port_Zeile& row, int column)
{
    if (!row.occupied()) return QString();
    switch (column) {
    case 1: return row.name();
    case 3:
        switch (row.Zeiterfassung) {
        case 0: return QStringLiteral("-");
        case 1: return QStringLiteral("Start");
        case 2: return QStringLiteral("Stop");
        default: return QString();
        }
    case 4: return number_format(row.Verzoegerung);
    default: break;
    }
    return QString();
}

QString delay_seconds_text(int tenths)
{
    return QStringLiteral(" = ") + number_text(tenths / 10.0) + QLatin1Char(' ') + text(346, QStringLiteral("Sekunde(n)"));
}

// 25 tenths give 2500 / 600 = 4 hundredths, shown as .04.
QString delay_minutes_text(int tenths)
{
    // Cut, not rounded, to hundredths of a minute.
    const int hundredths = tenths * 100 / 600;
    return QStringLiteral(" = ") + number_text(hundredths / 100.0) + QLatin1Char(' ') + text(347, QStringLiteral("Minute(n)"));
}

// A file whose name differs only in case is reused under its own spelling.
QString project_port_file(const QString& project_folder, int dev, int port)
{
    const QString existing = existing_port_file(project_folder, dev, port, false);
    return existing.isEmpty() ? port_file_path(project_folder, dev, port, false) : existing;
}

} // namespace kvl

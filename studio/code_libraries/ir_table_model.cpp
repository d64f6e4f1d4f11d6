/*
 * Supplies what is special to IR rows in the shared library grid: the headings and the set
 * position in column 2, leaving the other columns to library_cell_text.
 */
#include "studio/code_libraries/ir_table_model.h"

namespace kvl {

QString ir_cell_text(const Port_Zeile& row, int column)
{
    // 48 is the character '0', so values 2 and 3 read "2 von 3".
    if (column == 2 && row.occupied())
        return QChar(char16_t(48 + row.Index_Gruppe)) + QStringLiteral(" von ") + QChar(char16_t(48 + row.Menge_Nr));
    return library_cell_text(row, column);
}

IrTableModel::IrTableModel(IrTable& table, QObject* parent)
    : LibraryTableModel(table,
                        {QStringLiteral("\nNr:"), QStringLiteral("\nFunktions-Name:"), QStringLiteral("Multi-IRC\nIndex/Menge"),
                         QStringLiteral("Betriebsstunden\n-Zeiterfassung"), QStringLiteral("Folgekommando-\nVerzögerung in 1/10 Sek.")},
                        parent),
      table_(table)
{
}

} // namespace kvl

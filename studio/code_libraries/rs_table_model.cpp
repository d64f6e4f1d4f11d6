/*
 * Supplies the five column headings of the RS grid and keeps a reference to the table, which
 * therefore has to outlive the model.
 */
#include "studio/code_libraries/rs_table_model.h"

namespace kvl {

RsTableModel::RsTableModel(RsTable& table, QObject* parent)
    : LibraryTableModel(table,
                        {QStringLiteral("\nNr:"), QStringLiteral("\nFunktions-Name:"), QStringLiteral("Gruppierung\nGruppe/Nr."),
                         QStringLiteral("Betriebsstunden\n-Zeiterfassung"), QStringLiteral("Folgekommando-\nVerzögerung in 1/10 Sek.")},
                        parent),
      table_(table)
{
}

} // namespace kvl

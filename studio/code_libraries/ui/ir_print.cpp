/*
 * Binds the IR table to the shared library print routine: it supplies title, port, logo and the
 * cell text function, and hands that routine's result straight back.
 */
#include "studio/code_libraries/ui/ir_print.h"

#include "studio/code_libraries/ir_table_model.h"
#include "studio/code_libraries/ui/library_print.h"

namespace kvl {

QImage ir_print_logo()
{
    return library_print_logo(QStringLiteral("IR"), 40);
}

bool IR_IRCDaten_drucken(const Druck_Einstellungen& settings, int port, const IrTable& table, const QImage& logo,
                         QWidget* parent)
{
    return print_library_table(settings, table, LibraryPrint{QStringLiteral("Kavelo IRC"), port, logo, 5, false, ir_cell_text},
                               parent);
}

} // namespace kvl

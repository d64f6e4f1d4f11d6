/*
 * Fits a dialog to its layout before centring it, since the centre depends on the size.
 */
#include "designer/properties/ui/property_context.h"

#include "common/ui/program_info.h"

#include <QLayout>
#include <QWidget>

namespace kvl {

void place_property_dialog(QWidget* dialog)
{
    if (dialog->layout())
        dialog->adjustSize();
    centre_on_screen(dialog, 600);
}

} // namespace kvl

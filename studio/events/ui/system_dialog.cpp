/*
 * Gives small dialogs a common window style, a fixed centred size and a print menu that runs the
 * caller's print function after the print setup is accepted.
 */
#include "studio/events/ui/system_dialog.h"

#include "common/settings_records.h"
#include "common/ui/print_setup.h"
#include "common/ui/program_info.h"
#include "common/ui/text_registry.h"
#include "common/vb_number.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

namespace kvl {

void make_fixed_dialog(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
}

void fix_dialog_size(QWidget* dialog, int width_twips, int height_twips)
{
    const QSize design(twips_to_pixels(width_twips), twips_to_pixels(height_twips));
    // The larger value wins per axis: a design of 200x300 pixels with a hint of 240x280 gives
    // 240x300. The layout must be complete by now.
    dialog->setFixedSize(design.expandedTo(dialog->minimumSizeHint()));
    centre_on_screen(dialog);
}

QMenuBar* make_print_menu(QWidget* dialog, TextRegistry& texts, Druck_Einstellungen& settings,
                          std::function<void()> print, QAction** action)
{
    auto* bar = new QMenuBar(dialog);
    QAction* a = bar->addAction(QStringLiteral("Drucken"));
    texts.remember(a, 889);
    // The settings are captured by reference and must outlive the dialog's menu.
    QObject::connect(a, &QAction::triggered, dialog, [dialog, &settings, print = std::move(print)] {
        if (!run_print_setup(settings, dialog))
            return;
        // Lets pending repaints happen before printing starts.
        QApplication::processEvents();
        print();
    });
    if (action)
        *action = a;
    return bar;
}

} // namespace kvl

/*
 * Two helpers for the IR dialogs: one places a dialog relative to its IR window, the other makes a
 * framed, centred value label.
 */
#include "studio/code_libraries/ui/ir_dialog_layout.h"

#include "common/vb_number.h"

#include <QLabel>
#include <QWidget>

namespace kvl {

void place_below_ir_window(QWidget* dialog, const QWidget* ir_window, int twips_below)
{
    if (!dialog || !ir_window) return;
    // move() of a top-level window takes screen coordinates, hence the mapping to global.
    const QPoint middle = ir_window->mapToGlobal(QPoint(ir_window->width() / 2, ir_window->height() / 2));
    dialog->move(middle.x() - dialog->width() / 2, middle.y() + twips_to_pixels(twips_below) - dialog->height() / 2);
}

QLabel* sunken_value_label(QWidget* parent, int min_width_px)
{
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(min_width_px);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace kvl

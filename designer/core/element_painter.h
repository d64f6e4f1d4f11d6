#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"

class QPainter;

namespace kvl {

// The colour of a stored colour field (a Single holding &H00BBGGRR).
QColor stored_colour(float colour);

// The pixel rectangle of a rectangle in twips drawn at `scale` (1 / the scale divisor):
// each edge converted on its own, so neighbouring elements meet without gaps.
QRect scaled_pixels(double left, double top, double width, double height, double scale);

// Draws pages and their elements from the records and pictures of an open project. Every call
// reads the records from the element files and loads every picture from disk again, decoded no
// larger than it is drawn (links in the folder refused); the names
// of the folder's files are listed once for the painter (reread_folder lists them again for a
// new operation). An element that cannot be read or drawn is skipped.
class ElementPainter {
public:
    ElementPainter(PanelFiles& files, QString folder);

    // The next picture lookup that needs the folder's names lists them again.
    void reread_folder() { pictures_.reread(); }

    // A button: the picture of its State (B_0_, B_1_) or the default button, stretched to its
    // rectangle.
    void draw_button(QPainter& p, const TASTE_Typ& b, double scale) const;
    // A slider: the track (L_0_ or the default of its orientation) stretched to the rectangle,
    // then the knob (L_1_ or the default) at the start of the track whatever its Value: at the
    // left and top, 1/6.1 of the length along its axis. Other orientations are not drawn.
    void draw_slider(QPainter& p, const REGLER_Typ& s, double scale) const;

    // Every element of the page in slot order, whatever its ZOrder.
    void Backgrd_Paint_Controls(QPainter& p, const SEITE_Typ& page, double scale) const;
    // The two passes of Popup_Paint_Controls: sliders and buttons of ZOrder 1 or more, then the
    // buttons of ZOrder 0, which so lie in front.
    void paint_z_order(QPainter& p, const SEITE_Typ& page, double scale) const;

    // A page's surface: `size` pixels (the page's scaled size when empty) in the page's back
    // colour, its picture (P_) at its own size times `scale` from the top left.
    QImage page_surface(const SEITE_Typ& page, double scale, QSize size = {}) const;
    // The background preview: the page's surface at full size with its elements in slot order.
    QImage background_picture(const SEITE_Typ& page) const;
    // The popup preview: a canvas of `size` pixels with the popup's surface at `scale` and its
    // elements in the two passes.
    QImage popup_picture(const SEITE_Typ& popup, double scale, QSize size) const;

private:
    void draw_slot(QPainter& p, const Element_Slot_Typ& slot, double scale, int pass) const;

    PanelFiles& files_;
    FolderIndex pictures_;
};

} // namespace kvl

#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include "common/utilities.h"

class QPainter;

namespace kvl {

// The pictures of buttons and sliders: files of the project folder, or, where an element has
// none, the default pictures of the window templates, drawn by code (one source for the editor,
// the simulation, previews and print-outs).
enum class DefaultPicture { Button,
                            HorizontalTrack,
                            HorizontalKnob,
                            VerticalTrack,
                            VerticalKnob };

// The template size in twips (975 x 810 for a button, 3450 x 720 for a horizontal track, ...).
QSizeF default_picture_twips(DefaultPicture which);
// The default picture at its template size in pixels (drawn once, then shared).
QImage default_picture(DefaultPicture which);

// A picture file of the project folder (name matched without case); a null image when the
// file is missing or unreadable. An operation that loads many pictures passes one index, so
// the folder is listed once.
QImage load_project_picture(const FolderIndex& folder, const QString& name);

// Draws a picture stretched over a rectangle, as the elements show theirs.
void draw_stretched(QPainter& p, const QRectF& target, const QImage& picture);

} // namespace kvl

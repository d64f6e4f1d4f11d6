#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>

#include "common/vb_number.h"

namespace kvl {

// Geometry of the page editor: moving, resizing and snapping elements, the handles round a
// selected element, the rubber band and the texts of the status line and the size label.
// Element geometry is in twips; the page limits are the page's client area in pixels.

struct TwipsPerPixel {
    int x = kTwipsPerPixel;
    int y = kTwipsPerPixel;
};

// The eight handles of a selected element, in the order of their arrays.
enum class Handle { NW,
                    N,
                    NO,
                    W,
                    O,
                    SW,
                    S,
                    SO };
constexpr int kHandleCount = 8;
constexpr double kHandleTwips = 120;
constexpr int kMinElementPixels = 6;
constexpr int kMaxElementPixels = 1600;

bool handle_moves_top(Handle h);
bool handle_moves_bottom(Handle h);
bool handle_moves_left(Handle h);
bool handle_moves_right(Handle h);
// Pointer moves over these handles suspend the next snap (Raster_aussetzen), held or not.
bool handle_pauses_grid(Handle h);

// The grid step in pixels: Raster_Pixel, below 1 counting as 1.
int raster_pixels(int raster_pixel);

// One move step of an element (EDIT_MoveSelectControls): Left and Top plus dx, dy, rounded to
// whole twips; the right and bottom edges stay within the page, then left and top at 0 or more
// (an element wider than the page keeps its right edge on the page's and a negative left).
QRectF moved_element(const QRectF& g, double dx, double dy, QSize page_pixels, TwipsPerPixel tpp);

// One resize step of handle h, the pointer mx, my pixels from the handle's top-left corner.
// Works on whole-pixel edges: at least 6, at most 1600 pixels, within 0 and the page size.
QRectF resized_element(const QRectF& g, Handle h, int mx, int my, QSize page_pixels, TwipsPerPixel tpp);

// Snap of an element's top-left corner: truncated (towards zero) to the grid.
QPointF snapped_corner(const QPointF& top_left, int raster_pixel, TwipsPerPixel tpp);

// The handles round an element, each 120 x 120 twips, in the order of Handle.
std::array<QRectF, kHandleCount> handle_rects(const QRectF& g);

// The size label during a resize: " L,T  W x H " in pixels (whole parts).
QString size_label_text(const QRectF& g, TwipsPerPixel tpp);
// Where the size label goes next to the dragged handle (pixels of the page).
QPoint size_label_position(const QRect& handle, const QSize& label, Handle h);

// Ctrl and Shift with an arrow key: resize steps of handle set 1 in this order; the offset is
// sign x the grid step on the axis of the handle.
struct KeyStep {
    Handle handle = Handle::S;
    int sign = 0;
    bool operator==(const KeyStep&) const = default;
};
QList<KeyStep> key_move_steps(int qt_key, bool ctrl, bool shift);

// A rubber band in whole twips, start and end swapped per axis when the end is smaller.
struct Band {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Band&) const = default;
};
Band normalised_band(QPoint start, QPoint end);
// An element is taken by a band when its top-left corner lies in it, bounds included.
bool corner_in_band(const Band& band, const QPointF& top_left);
// A band more than 100 twips wide or high also copies the background under it.
bool band_copies_background(const Band& band);

// Status line over the page background: the pointer in pixels and the grid, or, while a band
// is drawn, the band's size. y carries the blank that positive numbers get.
QString position_status_text(int x, int y, int raster_pixel);
QString band_status_text(int x, int y, int width, int height);

} // namespace kvl

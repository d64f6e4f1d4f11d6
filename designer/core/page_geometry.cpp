/*
 * Calculates the page editor's geometry as pure functions that keep no state between calls. A drag
 * goes through moved_element in twips or through resized_element, which changes to whole pixels,
 * moves the edges the handle owns and changes back. snapped_corner can then put the corner on the
 * grid, and handle_rects places the handles round the result. Rubber bands have to pass
 * normalised_band before the other band functions see them. The remaining functions supply the
 * size label, the status line and the steps for arrow keys.
 */
#include "designer/core/page_geometry.h"

#include "common/language.h"
#include "common/vb_number.h"

#include <algorithm>
#include <cmath>

namespace kvl {

bool handle_moves_top(Handle h)
{
    return h == Handle::N || h == Handle::NW || h == Handle::NO;
}

bool handle_moves_bottom(Handle h)
{
    return h == Handle::S || h == Handle::SW || h == Handle::SO;
}

bool handle_moves_left(Handle h)
{
    return h == Handle::W || h == Handle::NW || h == Handle::SW;
}

bool handle_moves_right(Handle h)
{
    return h == Handle::O || h == Handle::NO || h == Handle::SO;
}

// These are exactly the handles that move the top or the left edge, and so the corner that
// snapped_corner would pull back to the grid. O, S and SO leave that corner where it is.
bool handle_pauses_grid(Handle h)
{
    return h == Handle::N || h == Handle::W || h == Handle::NW || h == Handle::NO || h == Handle::SW;
}

int raster_pixels(int raster_pixel)
{
    return raster_pixel < 1 ? 1 : raster_pixel;
}

namespace {

// One axis of a move: the far edge within the limit first, then the near edge at 0 or more.
double moved_edge(double start, double delta, double size, double limit)
{
    // With start 2000, delta 500, size 600 and limit 3000 the far edge would reach 3100, so the
    // result is 2400. The test against 0 is an else branch, which is why an oversized element
    // keeps its negative position.
    double v = round_half_even(start + delta);
    if (v + size > limit)
        v = limit - size;
    else if (v < 0)
        v = 0;
    return v;
}

// The near edge (top or left) moved by d, the far edge fixed.
int moved_near(int near, int far, int d)
{
    // With near 90, far 100 and d 8 the new edge would be 98, leaving 2 pixels, so it is held at
    // 94. The bound at 0 comes last and wins over the size limits.
    int v = near + d;
    if (v > far - kMinElementPixels)
        v = far - kMinElementPixels;
    else if (far - v > kMaxElementPixels)
        v = far - kMaxElementPixels;
    if (v <= 0)
        v = 0;
    return v;
}

// The far edge (bottom or right) moved by d, the near edge fixed.
int moved_far(int near, int far, int d, int limit)
{
    // Mirrors moved_near: near 10, far 20 and d -12 give 8, which is raised to 16. The page limit
    // is applied last and therefore wins over the minimum size.
    int v = far + d;
    if (v < near + kMinElementPixels)
        v = near + kMinElementPixels;
    else if (v - near > kMaxElementPixels)
        v = near + kMaxElementPixels;
    if (v > limit)
        v = limit;
    return v;
}

// Edges of any float a panel file holds: held within 2^24 pixels of 0 (far off any page), so
// the pixel arithmetic of the handles cannot overflow.
int pixel_edge(double twips, int tpp)
{
    constexpr double kFarEdge = 1 << 24;
    return saturated_int32(std::clamp(round_half_even(twips / tpp), -kFarEdge, kFarEdge));
}

} // namespace

QRectF moved_element(const QRectF& g, double dx, double dy, QSize page_pixels, TwipsPerPixel tpp)
{
    const double left = moved_edge(g.left(), dx, g.width(), double(page_pixels.width()) * tpp.x);
    const double top = moved_edge(g.top(), dy, g.height(), double(page_pixels.height()) * tpp.y);
    return QRectF(left, top, g.width(), g.height());
}

QRectF resized_element(const QRectF& g, Handle h, int mx, int my, QSize page_pixels, TwipsPerPixel tpp)
{
    // Both edges are rounded, not the size. At 15 twips per pixel, left 7 and width 37 give the
    // edges 0 and 3, so 3 pixels, although the width alone would round to 2. Edges the handle does
    // not move are rounded to whole pixels too.
    int l = pixel_edge(g.left(), tpp.x);
    int r = pixel_edge(g.left() + g.width(), tpp.x);
    int t = pixel_edge(g.top(), tpp.y);
    int b = pixel_edge(g.top() + g.height(), tpp.y);
    // No handle moves two opposite edges, so on each axis at most one of the two calls runs and
    // the other edge stays as the fixed reference.
    if (handle_moves_top(h))
        t = moved_near(t, b, my);
    if (handle_moves_bottom(h))
        b = moved_far(t, b, my, page_pixels.height());
    if (handle_moves_left(h))
        l = moved_near(l, r, mx);
    if (handle_moves_right(h))
        r = moved_far(l, r, mx, page_pixels.width());
    return QRectF(double(l) * tpp.x, double(t) * tpp.y, double(r - l) * tpp.x, double(b - t) * tpp.y);
}

QPointF snapped_corner(const QPointF& top_left, int raster_pixel, TwipsPerPixel tpp)
{
    // raster_pixels keeps the step at 1 or more, so a grid of 0 does not lead to a division by
    // zero below. With 15 twips per pixel and a grid of 4 the step is 60 twips: 119 becomes 60 and
    // -59 becomes 0.
    const int steps = raster_pixels(raster_pixel);
    const double sx = round_half_even(double(tpp.x) * steps);
    const double sy = round_half_even(double(tpp.y) * steps);
    return QPointF(std::trunc(top_left.x() / sx) * sx, std::trunc(top_left.y() / sy) * sy);
}

std::array<QRectF, kHandleCount> handle_rects(const QRectF& g)
{
    const double w = kHandleTwips, h = kHandleTwips;
    const double l = g.left(), t = g.top(), ww = g.width(), hh = g.height();
    // The handles lie outside the element and touch its edges. For an element at 0,0 that is 600
    // twips wide, N starts at 240,-120. The entries must keep the order of Handle, since its
    // values serve as array indexes.
    auto at = [w, h](double x, double y) { return QRectF(x, y, w, h); };
    return {
        at(l - w, t - h),             // NW
        at(l + (ww - w) / 2, t - h),  // N
        at(l + ww, t - h),            // NO
        at(l - w, t + (hh - h) / 2),  // W
        at(l + ww, t + (hh - h) / 2), // O
        at(l - w, t + hh),            // SW
        at(l + (ww - w) / 2, t + hh), // S
        at(l + ww, t + hh),           // SO
    };
}

QString size_label_text(const QRectF& g, TwipsPerPixel tpp)
{
    auto whole = [](double twips, int per) { return QString::number(saturated_int32(twips / per)); };
    return QStringLiteral(" ") + whole(g.left(), tpp.x) + QLatin1Char(',') + whole(g.top(), tpp.y) + QStringLiteral("  ") + whole(g.width(), tpp.x) + QStringLiteral(" x ") + whole(g.height(), tpp.y) + QLatin1Char(' ');
}

QPoint size_label_position(const QRect& handle, const QSize& label, Handle h)
{
    int x = handle.left();
    int y;
    // With a handle at top 100 and 8 pixels high, the label goes to 84 for these three and to 108,
    // right below the handle, for the others, NO included.
    if (h == Handle::N || h == Handle::NW || h == Handle::W)
        y = handle.top() - 2 * handle.height();
    else
        y = handle.top() + handle.height();
    if (h == Handle::W)
        x = handle.left() - label.width();
    return QPoint(x, y);
}

QList<KeyStep> key_move_steps(int qt_key, bool ctrl, bool shift)
{
    QList<KeyStep> steps;
    // Ctrl shifts two opposite edges in turn, which moves the element by one grid step and keeps
    // its size as long as no limit is met. With Shift held as well, both lists are joined: Up then
    // gives S, N and S again, each with sign -1.
    if (ctrl) {
        switch (qt_key) {
        case Qt::Key_Up: steps << KeyStep{Handle::S, -1} << KeyStep{Handle::N, -1}; break;
        case Qt::Key_Down: steps << KeyStep{Handle::S, 1} << KeyStep{Handle::N, 1}; break;
        case Qt::Key_Left: steps << KeyStep{Handle::W, -1} << KeyStep{Handle::O, -1}; break;
        case Qt::Key_Right: steps << KeyStep{Handle::W, 1} << KeyStep{Handle::O, 1}; break;
        default: break;
        }
    }
    if (shift) {
        switch (qt_key) {
        case Qt::Key_Up: steps << KeyStep{Handle::S, -1}; break;
        case Qt::Key_Down: steps << KeyStep{Handle::S, 1}; break;
        case Qt::Key_Left: steps << KeyStep{Handle::O, -1}; break;
        case Qt::Key_Right: steps << KeyStep{Handle::O, 1}; break;
        default: break;
        }
    }
    return steps;
}

Band normalised_band(QPoint start, QPoint end)
{
    // Start 300,50 and end 100,200 become left 100, top 50, right 300 and bottom 200. Without the
    // swap corner_in_band would match nothing and the width would be negative.
    Band b{start.x(), start.y(), end.x(), end.y()};
    if (b.right < b.left)
        std::swap(b.left, b.right);
    if (b.bottom < b.top)
        std::swap(b.top, b.bottom);
    return b;
}

bool corner_in_band(const Band& band, const QPointF& top_left)
{
    return band.left <= top_left.x() && top_left.x() <= band.right && band.top <= top_left.y() && top_left.y() <= band.bottom;
}

bool band_copies_background(const Band& band)
{
    return band.width() > 100 || band.height() > 100;
}

QString position_status_text(int x, int y, int raster_pixel)
{
    return text(742, QStringLiteral("Position")) + QStringLiteral("  X=") + QString::number(x) + QStringLiteral(" / ") + QStringLiteral("Y=") + number_format(y) + QStringLiteral(" ") + QStringLiteral(" [") + text(860, QStringLiteral("Rastergitter")) + QLatin1Char('=') + QString::number(raster_pixel) + QStringLiteral("] ") + text(741, QStringLiteral("Pixel"));
}

// Repeats the X and Y part of position_status_text and puts the size where the grid stood. The
// numbers are printed as passed in, without conversion.
QString band_status_text(int x, int y, int width, int height)
{
    return text(742, QStringLiteral("Position")) + QStringLiteral("  X=") + QString::number(x) + QStringLiteral(" / ") + QStringLiteral("Y=") + number_format(y) + QStringLiteral(" ") + QStringLiteral("  ") + text(793, QStringLiteral("Größe")) + QLatin1Char('=') + QString::number(width) + QStringLiteral(" x ") + QString::number(height) + QLatin1Char(' ');
}

} // namespace kvl

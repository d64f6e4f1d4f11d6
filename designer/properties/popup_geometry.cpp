/*
 * Turns popup previews from dialog twips into whole-pixel edges and back, and moves, resizes,
 * centres and rescales them. Handle and key moves work on pixels: edges_of leads into that
 * arithmetic, rect_of leads out again, and key_step is a chain of move_handle calls. Dragging and
 * rescaling stay in twips. No state is kept between calls; each result comes from the arguments
 * alone, so the caller carries the current rectangle.
 */
#include "designer/properties/popup_geometry.h"

#include "common/vb_number.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// To the nearest pixel, held within 2^24 pixels of 0 (far off any screen): page values of a
// panel file can be any float, and the handle arithmetic must not overflow.
int nearest(double v)
{
    // With both edges held to this range, their difference is at most 2^25 and fits an int.
    constexpr double kFarEdge = 1 << 24;
    return saturated_int32(std::clamp(round_half_even(v), -kFarEdge, kFarEdge));
}

bool moves_left(Handle h)
{
    return h == Handle::W || h == Handle::NW || h == Handle::SW;
}
bool moves_right(Handle h)
{
    return h == Handle::O || h == Handle::NO || h == Handle::SO;
}
bool moves_top(Handle h)
{
    return h == Handle::N || h == Handle::NW || h == Handle::NO;
}
bool moves_bottom(Handle h)
{
    return h == Handle::S || h == Handle::SW || h == Handle::SO;
}

// The near edge (left, top) pulled to `candidate`, the far edge `far` fixed.
int limit_near(int candidate, int far, int bound)
{
    int v = candidate;
    if (v > far - kMinPopupPixels)
        v = far - kMinPopupPixels;
    else if (far - v > kMaxPopupPixels)
        v = far - kMaxPopupPixels;
    // The bound is applied last and wins over the size limits: far 3, bound 0 and candidate 1 give
    // -3 by the minimum size, then 0, which leaves 3 pixels.
    if (v <= bound)
        v = bound;
    return v;
}

// The far edge (right, bottom) pulled to `candidate`, the near edge fixed.
int limit_far(int candidate, int near, int bound)
{
    int v = candidate;
    if (v < near + kMinPopupPixels)
        v = near + kMinPopupPixels;
    else if (v - near > kMaxPopupPixels)
        v = near + kMaxPopupPixels;
    // Last again, so the bound wins over the minimum size just pulled in; with near 10, candidate
    // 12 first becomes 16.
    if (v > bound)
        v = bound;
    return v;
}

} // namespace

Edges edges_of(const QRectF& r, int tpp_x, int tpp_y)
{
    // The far edges are rounded from their own position, not from a rounded size: left 7 and width
    // 20 at 15 twips per pixel give edges 0 and 2, although 20 / 15 alone rounds to 1.
    return {nearest(r.left() / tpp_x), nearest((r.left() + r.width()) / tpp_x), nearest(r.top() / tpp_y),
            nearest((r.top() + r.height()) / tpp_y)};
}

QRectF rect_of(const Edges& e, int tpp_x, int tpp_y)
{
    return QRectF(double(e.left) * tpp_x, double(e.top) * tpp_y, double(e.right - e.left) * tpp_x,
                  double(e.bottom - e.top) * tpp_y);
}

HandleStep move_handle(const Edges& c, Handle h, int dx, int dy, const Edges& bounds)
{
    HandleStep s;
    s.edges = c;
    if (moves_left(h)) {
        const int candidate = c.left + dx;
        s.edges.left = limit_near(candidate, c.right, bounds.left);
        s.follows_x = s.edges.left == candidate;
    } else if (moves_right(h)) {
        const int candidate = c.right + dx;
        s.edges.right = limit_far(candidate, c.left, bounds.right);
        s.follows_x = s.edges.right == candidate;
    }
    // Not an else of the horizontal part: a corner handle such as NW moves one edge on each axis.
    // A handle without an edge on an axis leaves that follows flag false.
    if (moves_top(h)) {
        const int candidate = c.top + dy;
        s.edges.top = limit_near(candidate, c.bottom, bounds.top);
        s.follows_y = s.edges.top == candidate;
    } else if (moves_bottom(h)) {
        const int candidate = c.bottom + dy;
        s.edges.bottom = limit_far(candidate, c.top, bounds.bottom);
        s.follows_y = s.edges.bottom == candidate;
    }
    return s;
}

Edges key_step(const Edges& current, Arrow key, bool ctrl, bool shift, int step, const Edges& bounds)
{
    const bool vertical = key == Arrow::Up || key == Arrow::Down;
    const int d = (key == Arrow::Up || key == Arrow::Left) ? -step : step;
    const int dx = vertical ? 0 : d;
    const int dy = vertical ? d : 0;
    Edges e = current;
    if (ctrl) {
        e = move_handle(e, vertical ? Handle::S : Handle::W, dx, dy, bounds).edges;
        // Starts from the result of the first call, so this edge is limited against the opposite
        // edge's new place. Edges 100..200 with Right and step 5 become 105..200, then 105..205.
        e = move_handle(e, vertical ? Handle::N : Handle::O, dx, dy, bounds).edges;
    }
    // Works on the already moved edges: Down with Ctrl and Shift at step 5 lowers the top by 5 and
    // the bottom by 10, where limits allow.
    if (shift)
        e = move_handle(e, vertical ? Handle::S : Handle::O, dx, dy, bounds).edges;
    return e;
}

QPointF handle_position(Handle h, const QRectF& p, const QSizeF& s)
{
    const double l = p.left(), t = p.top(), w = p.width(), hgt = p.height();
    // Centres the handle on the side: left 100, width 60 and a handle 10 wide give 125, so the
    // handle spans 125 to 135 around the middle at 130.
    const double mid_x = l + (w - s.width()) / 2;
    const double mid_y = t + (hgt - s.height()) / 2;
    switch (h) {
    case Handle::NW: return {l - s.width(), t - s.height()};
    case Handle::N: return {mid_x, t - s.height()};
    case Handle::NO: return {l + w, t - s.height()};
    case Handle::W: return {l - s.width(), mid_y};
    case Handle::O: return {l + w, mid_y};
    case Handle::SW: return {l - s.width(), t + hgt};
    case Handle::S: return {mid_x, t + hgt};
    case Handle::SO: return {l + w, t + hgt};
    }
    return {};
}

QPointF drag_position(const QRectF& preview, const QPointF& start, const QPointF& pos, const Edges& bounds,
                      int tpp_x, int tpp_y)
{
    double left = std::trunc(preview.left() + (pos.x() - start.x()));
    double top = std::trunc(preview.top() + (pos.y() - start.y()));
    const double right_bound = double(bounds.right) * tpp_x;
    const double left_bound = double(bounds.left) * tpp_x;
    // The right bound is tested first and the left one only otherwise, so a preview pushed past
    // the right ends flush with it.
    if (left + preview.width() > right_bound)
        left = right_bound - preview.width();
    else if (left < left_bound)
        left = left_bound;
    const double bottom_bound = double(bounds.bottom) * tpp_y;
    const double top_bound = double(bounds.top) * tpp_y;
    if (top + preview.height() > bottom_bound)
        top = bottom_bound - preview.height();
    else if (top < top_bound)
        top = top_bound;
    return {left, top};
}

int field_from_preview(double twips, int tpp, int factor)
{
    // 1500 twips at 15 per pixel are 100 pixels; with divisor 2 the field shows 200.
    return saturated_int32(twips / tpp * factor);
}

double preview_from_field(double value, int tpp, int factor)
{
    return value * tpp / factor;
}

int centred_position(double background_twips, int factor, int tpp, int popup_field)
{
    // A background of 7935 twips at 15 per pixel and factor 1 is 529 pixels; a popup of 100 gives
    // 264.5 - 50 = 214.5, cut to 214.
    const double v = std::trunc(background_twips * factor / tpp / 2 - double(popup_field) / 2);
    return v < 0 ? 0 : saturated_int32(v);
}

bool large_page(double width_twips, double height_twips)
{
    return height_twips > kBackgroundHeight || width_twips > kBackgroundWidth + 1;
}

QRectF rescaled_preview(const QRectF& preview, const QPointF& origin, int from, int to)
{
    if (from == to || to <= 0)
        return preview;
    // Distance from the origin and size shrink alike: going from 1 to 2, a preview 1000 twips
    // right of the origin ends 500 right of it at half size.
    const double k = double(from) / double(to);
    return QRectF(origin.x() + (preview.left() - origin.x()) * k, origin.y() + (preview.top() - origin.y()) * k,
                  preview.width() * k, preview.height() * k);
}

} // namespace kvl

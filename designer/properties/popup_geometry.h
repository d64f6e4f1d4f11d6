#pragma once
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kvl {

// Arithmetic of the popup positioning: previews, handles, keys, fields, centring.
// Previews live in twips of the dialog; the handles work in whole screen pixels.

// The background preview's place and design size (twips).
constexpr double kBackgroundLeft = 1800;
constexpr double kBackgroundTop = 765;
constexpr double kBackgroundWidth = 7935;
constexpr double kBackgroundHeight = 6270;
// A popup is at least 6 and at most 1600 screen pixels wide and high.
constexpr int kMinPopupPixels = 6;
constexpr int kMaxPopupPixels = 1600;
// Ok raises a width or height field below 40 pixels to 40.
constexpr int kMinPopupField = 40;

// Edges of a rectangle in screen pixels.
struct Edges {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Edges&) const = default;
};

// The rectangle's edges to the nearest pixel (ties to even).
Edges edges_of(const QRectF& twips, int tpp_x, int tpp_y);
QRectF rect_of(const Edges& e, int tpp_x, int tpp_y);

enum class Handle { NW,
                    N,
                    NO,
                    W,
                    O,
                    SW,
                    S,
                    SO };
constexpr int kHandles = 8;

// One move of a held handle by dx, dy pixels. Each edge the handle moves takes its candidate,
// limited in this order: not closer than 6 pixels to the opposite edge, else not farther than
// 1600 from it, then not past the bounds. The handle follows the mouse along each of its axes
// whose candidate stood unchanged.
struct HandleStep {
    Edges edges;
    bool follows_x = false;
    bool follows_y = false;
};
HandleStep move_handle(const Edges& current, Handle h, int dx, int dy, const Edges& bounds);

// Ctrl and Shift with an arrow key: Ctrl moves by `step` pixels (handles S then N, or W then
// O), Shift resizes (the bottom edge by S, the right edge by O); both: the move first.
enum class Arrow { Up,
                   Down,
                   Left,
                   Right };
Edges key_step(const Edges& current, Arrow key, bool ctrl, bool shift, int step, const Edges& bounds);

// Place of a handle (its top left, twips) around the popup preview.
QPointF handle_position(Handle h, const QRectF& preview, const QSizeF& handle);

// Dragging the whole preview: its new top left (twips) for a press at `start` and the pointer
// at `pos` (both twips inside the preview), the edges kept inside the bounds.
QPointF drag_position(const QRectF& preview, const QPointF& start, const QPointF& pos, const Edges& bounds,
                      int tpp_x, int tpp_y);

// Fields hold pixels of the panel page; the preview shows them divided by the scale divisor.
int field_from_preview(double twips, int tpp, int factor);    // whole part, truncated
double preview_from_field(double value, int tpp, int factor); // twips

// Centring: half the background less half the popup, truncated; a popup larger than its
// background centres at 0 (the fields hold no sign).
int centred_position(double background_twips, int factor, int tpp, int popup_field);

// A background page is large (previewed at half size) when higher than 6270 or wider than 7936 twips.
bool large_page(double width_twips, double height_twips);

// The popup preview kept relative to the background preview's top left when the scale divisor
// changes from `from` to `to`.
QRectF rescaled_preview(const QRectF& preview, const QPointF& background_origin, int from, int to);

} // namespace kvl

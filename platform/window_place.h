#pragma once
#include <QPoint>
#include <optional>

class QWindow;

namespace kvl {

// Where the windowing system has a shown window's inner area on the screen, asked of it now
// (Qt's xcb platform); nullopt where it cannot be asked (offscreen, Wayland, a build without
// libX11, a window not made yet). A window manager that places a window again when it is shown
// can leave Qt with a stale position for it.
std::optional<QPoint> window_system_position(const QWindow* window);

} // namespace kvl

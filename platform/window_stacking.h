#pragma once

class QWindow;

namespace kvl {

// Keeps a shown or about to be shown top-level window above the others (the window manager's
// "above" state), or lets it back among them, without making its native window anew as a change
// of Qt's stay-on-top flag does on X11. False where the platform has no such state to ask for
// (offscreen, Wayland, a build without libX11, a window not made yet).
bool keep_window_above(const QWindow* window, bool above);

} // namespace kvl

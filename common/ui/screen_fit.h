#pragma once
#include <QMargins>

class QScreen;
class QWidget;

namespace kvl {

// Every top-level window of the program stands within the available area of its screen (not below
// the task bar nor past the screen's edge), its title bar included. The rule runs by itself each
// time a window is shown, resized or moved (by the program, its layout or the window manager), is
// framed by the window manager, or is taken to another screen; maximised, full-screen and minimised
// windows are the window manager's and are left alone.
//
// A window that fits keeps its size and place. One larger than the area is made smaller; where its
// content cannot shrink that far, the content scrolls in the direction it must, the window keeps
// room for the scroll bar, and its menu bar and its closing buttons (the last row of buttons)
// stay outside the scrolled part. Its frame is then moved into the area, as near to its own place
// as it fits.
//
// Fits `window` now; a window that is not shown is fitted when it is shown.
void keep_on_screen(QWidget* window);

// The screen the window stands on, or will stand on once shown where it is placed: the one under the
// middle of its frame (a window nobody has placed yet: the screen the window system gives it).
QScreen* screen_of(const QWidget* window);

// The frame the window manager puts around the window: its own once it is framed; before that the
// frame of another framed window of the program, or a usual title bar and border.
QMargins expected_frame(const QWidget* window);

// Starts the rule for the whole program (done when the application object is made).
void install_screen_fit();

} // namespace kvl

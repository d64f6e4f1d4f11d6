// Tests: another program's window on the desktop, plain X without a toolkit. It shows a window of
// 500 x 400 named by its first argument, prints "shown <window id>" once the window is mapped, and
// ends when its standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const char* title = argc > 1 ? argv[1] : "other program";
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 500, 400, 0, BlackPixel(d, screen),
                                         WhitePixel(d, screen));
    XStoreName(d, w, title);
    Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &delete_window, 1);
    XWMHints hints = {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(d, w, &hints);
    XSelectInput(d, w, StructureNotifyMask | ExposureMask);
    XMapWindow(d, w);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    std::printf("shown %lu\n", static_cast<unsigned long>(w));
    std::fflush(stdout);
    const int x = ConnectionNumber(d);
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
        fd_set in;
        FD_ZERO(&in);
        FD_SET(0, &in);
        FD_SET(x, &in);
        if (select(x + 1, &in, nullptr, nullptr, nullptr) < 0)
            break;
        if (FD_ISSET(0, &in)) {
            char buffer[64];
            if (read(0, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    XCloseDisplay(d);
    return 0;
}

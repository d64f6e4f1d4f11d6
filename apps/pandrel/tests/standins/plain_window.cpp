// Tests: another program's window on the desktop, plain X without a toolkit. It shows a window of
// 500 x 400 named by its first argument, prints "shown <window id>" once the window is mapped, and
// ends when its standard input closes. With "fight <n>" after the name, it raises its window each
// time another window of the desktop stands over it, n times, then prints "stopped fighting".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the window stands at the top of the desktop's stack.
bool on_top(Display* d, Window root, Window w)
{
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &r, &parent, &children, &n))
        return true;
    const bool top = n == 0 || children[n - 1] == w;
    if (children)
        XFree(children);
    return top;
}

} // namespace

int main(int argc, char** argv)
{
    const char* title = argc > 1 ? argv[1] : "other program";
    int fights = argc > 3 && std::strcmp(argv[2], "fight") == 0 ? std::atoi(argv[3]) : 0;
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
    const Window root = RootWindow(d, screen);
    if (fights > 0)
        XSelectInput(d, root, SubstructureNotifyMask);
    const int x = ConnectionNumber(d);
    for (;;) {
        bool restacked = false;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            restacked = restacked || e.type == ConfigureNotify || e.type == MapNotify;
        }
        if (fights > 0 && restacked && !on_top(d, root, w)) {
            XRaiseWindow(d, w);
            XFlush(d);
            if (--fights == 0) {
                XSelectInput(d, root, NoEventMask);
                std::printf("stopped fighting\n");
                std::fflush(stdout);
            }
            continue;
        }
        if (XEventsQueued(d, QueuedAlready) > 0)
            continue; // read while the stack was asked: not on the connection any more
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

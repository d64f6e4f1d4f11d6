#include "platform/window_stacking.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef KVL_HAVE_XKB
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kvl {

bool keep_window_above(const QWindow* window, bool above)
{
#ifdef KVL_HAVE_XKB
    if (!window || !window->handle() || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const Window w = Window(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above_atom = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, w, &attributes))
        return false;
    if (attributes.map_state == IsUnmapped) {
        // Not shown yet: the window manager reads the state when the window is mapped.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QList<Atom> atoms;
        if (XGetWindowProperty(display, w, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
            && data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                atoms.append(reinterpret_cast<const Atom*>(data)[i]);
        if (data)
            XFree(data);
        atoms.removeAll(above_atom);
        if (above)
            atoms.append(above_atom);
        XChangeProperty(display, w, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.constData()), int(atoms.size()));
    } else {
        // Shown: asked of the window manager.
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = above ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        e.xclient.data.l[1] = long(above_atom);
        e.xclient.data.l[3] = 1; // from an application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XFlush(display);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(above);
    return false;
#endif
}

} // namespace kvl

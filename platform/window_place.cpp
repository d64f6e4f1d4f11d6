#include "platform/window_place.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef KVL_HAVE_XKB
#include <X11/Xlib.h>
#endif

namespace kvl {

std::optional<QPoint> window_system_position(const QWindow* window)
{
#ifdef KVL_HAVE_XKB
    if (!window || !window->handle() || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, Window(window->winId()), DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QPoint(x, y);
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

} // namespace kvl

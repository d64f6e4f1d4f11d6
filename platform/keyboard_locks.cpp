#include "platform/keyboard_locks.h"

#include <QGuiApplication>

#ifdef KVL_HAVE_XKB
#include <qguiapplication_platform.h>
// After the Qt headers: Xlib defines macros such as KeyPress and Bool.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace kvl {

#ifdef KVL_HAVE_XKB
namespace {

std::optional<LockKeys> read_locks(Display* display)
{
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
        return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    // Num lock is a virtual modifier: the real modifier it is bound to (mostly Mod2).
    const unsigned num_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    LockKeys keys;
    keys.caps = (state.locked_mods & LockMask) != 0;
    keys.num = num_mask != 0 && (state.locked_mods & num_mask) != 0;
    return keys;
}

} // namespace
#endif

std::optional<LockKeys> x11_lock_keys(const QByteArray& display_name)
{
#ifdef KVL_HAVE_XKB
    Display* display = XOpenDisplay(display_name.isEmpty() ? nullptr : display_name.constData());
    if (!display)
        return std::nullopt;
    const std::optional<LockKeys> keys = read_locks(display);
    XCloseDisplay(display);
    return keys;
#else
    Q_UNUSED(display_name);
    return std::nullopt;
#endif
}

std::optional<LockKeys> platform_lock_keys()
{
#ifdef KVL_HAVE_XKB
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* display = x11->display())
            return read_locks(display);
    return x11_lock_keys({});
#else
    return std::nullopt;
#endif
}

} // namespace kvl

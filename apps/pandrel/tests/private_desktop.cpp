/*
 * Runs GUI tests on an X display of their own: a virtual X server is started, with a window
 * manager on it if wanted, and run_session() starts a test again as a child process whose
 * environment points there. Inside that child, on_private_desktop() answers true, and the free
 * functions look at and change windows through Xlib instead of Qt. They share no connection: a
 * function opens its own to the display in DISPLAY and closes it on return, so requests are synced
 * first. Built without X11, they do nothing or return empty values.
 */
#include "apps/pandrel/tests/private_desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "testing/test_support.h"

#ifdef KVL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif


namespace kvl::test {

namespace {

// run_session() sets it for the child and on_private_desktop() looks for it there; only its
// presence counts, not its value.
const char* const kSessionVariable = "KVL_PRIVATE_DESKTOP_SESSION";

#ifdef KVL_HAVE_X11
// One connection to the display for a few questions.
class XConnection {
public:
    // An empty name becomes a null pointer, which makes Xlib use DISPLAY. d_ stays null when the
    // display cannot be opened.
    explicit XConnection(const QByteArray& name = {})
        : d_(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()))
    {
    }
    ~XConnection()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    // A copy would close the same display a second time.
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* get() const { return d_; }

    // The values of a property of type `type` (32-bit items).
    QList<quint64> property(Window w, const char* name, Atom type) const
    {
        // Empty without a display, and also when the property is missing or has another type than
        // `type`.
        QList<quint64> out;
        if (!d_)
            return out;
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom atom = XInternAtom(d_, name, False);
        // The length 4096 counts 32-bit units, so a longer property is cut after 4096 items.
        if (XGetWindowProperty(d_, w, atom, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success
            && data && format == 32) {
            // Xlib hands out format 32 items as longs, which take 8 bytes on 64-bit Linux; reading
            // them as 32-bit integers would give wrong values.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                out.append(items[i]);
        }
        if (data)
            XFree(data);
        return out;
    }
    // 0 without a display; property() then returns an empty list, so the two can be chained
    // without a check.
    Window root() const { return d_ ? DefaultRootWindow(d_) : 0; }

private:
    Display* d_;
};
#endif

} // namespace

PrivateDesktop::PrivateDesktop(const QString& screen, const QStringList& window_manager_arguments)
    : PrivateDesktop(screen, Manager::Openbox, window_manager_arguments)
{
}

// Starts the server, learns its display number, then starts the window manager and waits until it
// has taken over. Where a step fails, missing_ gets the reason.
PrivateDesktop::PrivateDesktop(const QString& screen, Manager manager, const QStringList& window_manager_arguments)
{
#ifndef KVL_HAVE_X11
    Q_UNUSED(screen);
    Q_UNUSED(manager);
    Q_UNUSED(window_manager_arguments);
    missing_ = QStringLiteral("built without libX11");
#else
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    // A missing openbox matters only when it is asked for; Manager::Bare needs Xvfb alone.
    if (xvfb.isEmpty() || (openbox.isEmpty() && manager == Manager::Openbox)) {
        missing_ = xvfb.isEmpty() ? QStringLiteral("no Xvfb") : QStringLiteral("no openbox");
        return;
    }
    xvfb_ = std::make_unique<QProcess>();
    // With "-displayfd 1" the server picks a free display number itself and writes it to its
    // standard output, so test runs side by side do not fight over a number.
    xvfb_->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
    // A server that dies at once ends the wait early instead of using up the 15 seconds.
    wait_until([&] { return xvfb_->canReadLine() || xvfb_->state() == QProcess::NotRunning; }, 15000);
    if (!xvfb_->canReadLine()) {
        missing_ = QStringLiteral("Xvfb did not tell its display: ") + QString::fromLocal8Bit(xvfb_->readAllStandardError());
        return;
    }
    // The line "99\n" becomes ":99".
    display_ = ":" + xvfb_->readLine().trimmed();
    if (manager == Manager::Bare) {
        ready_ = true;
        return;
    }
    wm_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's environment is changed; this process stays on its own display.
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    wm_->setProcessEnvironment(env);
    wm_->start(openbox, QStringList{QStringLiteral("--sm-disable")} + window_manager_arguments);
    // The window manager has taken the screen once it names itself on the root window.
    XConnection x(display_);
    // The wait also ends when openbox exits, so its state is asked once more afterwards to tell
    // success from an early end.
    ready_ = x.get() && wait_until([&] {
        return !x.property(x.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty()
               || wm_->state() == QProcess::NotRunning;
    }, 15000) && wm_->state() == QProcess::Running;
    if (!ready_)
        missing_ = QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(wm_->readAllStandardError());
#endif
}

PrivateDesktop::~PrivateDesktop()
{
    // The window manager goes first, while its display still exists.
    if (wm_)
        stop_program(*wm_);
    if (xvfb_)
        stop_program(*xvfb_);
}

PrivateDesktop::Session PrivateDesktop::run_session(const QString& name, int timeout_ms) const
{
    if (!ready_)
        return {};
    // The child must load Qt's xcb platform even where the parent runs on another one, such as
    // offscreen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kSessionVariable), QStringLiteral("1"));
    return run_child_test(name, env, timeout_ms);
}

bool on_private_desktop()
{
    // The variable alone is not enough: the application must exist and really run on xcb.
    return qEnvironmentVariableIsSet(kSessionVariable) && QCoreApplication::instance()
           && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Bottom to top in both branches, so the last entry is the topmost window.
QList<quint64> stacking_order()
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return {};
    if (window_manager_runs())
        return x.property(x.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    // Without a window manager the client windows are the root's children, in stacking order.
    QList<quint64> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x.get(), x.root(), &root, &parent, &children, &n))
        return out;
    for (unsigned i = 0; i < n; ++i) {
        // Hidden and input-only windows are left out, and so are override-redirect ones such as
        // menus and tooltips, which a window manager would not manage either.
        XWindowAttributes a;
        if (XGetWindowAttributes(x.get(), children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput
            && !a.override_redirect)
            out.append(children[i]);
    }
    if (children)
        XFree(children);
    return out;
#else
    return {};
#endif
}

// The root's property names a window of the manager, and that window must carry the same property
// naming itself. If the root says 0x400001, window 0x400001 must say 0x400001 too.
bool window_manager_runs()
{
#ifdef KVL_HAVE_X11
    XConnection x;
    const QList<quint64> check = x.property(x.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !check.isEmpty() && x.property(Window(check.first()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
#else
    return false;
#endif
}

bool kept_above(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return false;
    const Atom above = XInternAtom(x.get(), "_NET_WM_STATE_ABOVE", False);
    return x.property(Window(window), "_NET_WM_STATE", XA_ATOM).contains(quint64(above));
#else
    Q_UNUSED(window);
    return false;
#endif
}

// The states come as atom numbers; compare them with those from atom().
QList<quint64> window_states(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    return x.property(Window(window), "_NET_WM_STATE", XA_ATOM);
#else
    Q_UNUSED(window);
    return {};
#endif
}

// Replaces the whole list by writing the property directly, not by a request to the window
// manager; states not in `states` are lost.
void set_window_states(quint64 window, const QList<quint64>& states)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return;
    // Format 32 data must be passed as an array of longs, whatever their size on the platform.
    QList<unsigned long> items(states.begin(), states.end());
    XChangeProperty(x.get(), Window(window), XInternAtom(x.get(), "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.constData()), int(items.size()));
    XSync(x.get(), False);
#else
    Q_UNUSED(window);
    Q_UNUSED(states);
#endif
}

// The atom is created if the server does not know it yet, so 0 means no display, not an unknown
// name.
quint64 atom(const char* name)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    return x.get() ? quint64(XInternAtom(x.get(), name, False)) : 0;
#else
    Q_UNUSED(name);
    return 0;
#endif
}

QRect screen_rect(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return {};
    Window root = 0, child = 0;
    int gx = 0, gy = 0, rx = 0, ry = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(x.get(), Window(window), &root, &gx, &gy, &w, &h, &border, &depth))
        return {};
    // XGetGeometry gives the position relative to the parent, which may be the manager's frame, so
    // only the size is taken from it. A window at (1, 20) in a borderless frame at (100, 50) is
    // found at (101, 70).
    if (!XTranslateCoordinates(x.get(), Window(window), root, 0, 0, &rx, &ry, &child))
        return {};
    return QRect(rx, ry, int(w), int(h));
#else
    Q_UNUSED(window);
    return {};
#endif
}

// Climbs from parent to parent up to the root's direct child, which is the frame if the manager
// put one around the window. Without a frame the result equals screen_rect().
QRect frame_rect(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return {};
    Window outer = Window(window);
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x.get(), outer, &root, &parent, &children, &n))
            return {};
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        outer = parent;
    }
    return screen_rect(outer);
#else
    Q_UNUSED(window);
    return {};
#endif
}

void move_on_screen(quint64 window, const QPoint& to)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return;
    XMoveWindow(x.get(), Window(window), to.x(), to.y());
    // Ensures only that the server has handled the request; a window manager may carry out the
    // move later, or differently, so callers have to wait for the result.
    XSync(x.get(), False);
#else
    Q_UNUSED(window);
    Q_UNUSED(to);
#endif
}

#ifdef KVL_HAVE_X11
namespace {

// The X server's time now: the time of a property change of a window of this connection.
Time server_time(Display* d)
{
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Must come before the property change, or its event is not reported and XWindowEvent() below
    // blocks.
    XSelectInput(d, w, PropertyChangeMask);
    const Atom name = XInternAtom(d, "KVL_TIME", False);
    // Appending nothing leaves the property's content alone but still produces the event with the
    // server's time.
    XChangeProperty(d, w, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(d, w, PropertyChangeMask, &e);
    XDestroyWindow(d, w);
    return e.xproperty.time;
}

void message_to_root(Display* d, Window w, const char* type, long l0, long l1, long l2 = 0)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    // Window managers listen on the root window with these two masks; without a manager the
    // request usually has no effect.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}

} // namespace
#endif

void click_into(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return;
    // The server ignores a focus request whose time is older than the last focus change or ahead
    // of its own clock, so a real server time is needed.
    const Time now = server_time(x.get());
    if (window_manager_runs()) {
        message_to_root(x.get(), Window(window), "_NET_ACTIVE_WINDOW", 2, long(now)); // 2: from the user
    } else {
        XRaiseWindow(x.get(), Window(window));
        // The window must be viewable here, otherwise the server answers with an error.
        XSetInputFocus(x.get(), Window(window), RevertToPointerRoot, now);
        XSync(x.get(), False);
    }
#else
    Q_UNUSED(window);
#endif
}

void lower_window(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return;
    XLowerWindow(x.get(), Window(window));
    XSync(x.get(), False);
#else
    Q_UNUSED(window);
#endif
}

void close_by_window_manager(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return;
    if (window_manager_runs()) {
        // Here the time comes first and the source (2) second, the reverse of _NET_ACTIVE_WINDOW.
        message_to_root(x.get(), Window(window), "_NET_CLOSE_WINDOW", long(server_time(x.get())), 2);
        return;
    }
    // Without one, as a task bar asks the window itself.
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = long(server_time(x.get()));
    // With an empty event mask the message goes to the client that created the window. It is a
    // request: the program decides whether the window closes.
    XSendEvent(x.get(), Window(window), False, NoEventMask, &e);
    XSync(x.get(), False);
#else
    Q_UNUSED(window);
#endif
}

void minimise_by_window_manager(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (x.get())
        message_to_root(x.get(), Window(window), "WM_CHANGE_STATE", IconicState, 0);
#else
    Q_UNUSED(window);
#endif
}

bool iconic(quint64 window)
{
#ifdef KVL_HAVE_X11
    XConnection x;
    if (!x.get())
        return false;
    const Atom wm_state = XInternAtom(x.get(), "WM_STATE", False);
    // The property's type is the atom WM_STATE as well, so the same atom serves as name and type.
    // Its first item is the state; a window without the property counts as not iconic.
    const QList<quint64> state = x.property(Window(window), "WM_STATE", wm_state);
    return !state.isEmpty() && state.first() == IconicState;
#else
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace kvl::test

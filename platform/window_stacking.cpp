#include "platform/window_stacking.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#ifdef KVL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xproto.h>
// Names of X11 that Qt's events carry too.
#undef Expose
#undef FocusIn
#undef FocusOut
#undef None
#endif

namespace kvl {

namespace {

// Raises at most this many times within a burst when the stacking changes.
constexpr int kRaisesPerBurst = 20;
constexpr int kBurstMs = 2000;

#ifdef KVL_HAVE_X11
Display* x_display()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The 32-bit items of a window's property of `type`.
QList<unsigned long> property_items(Display* d, Window w, Atom property, Atom type)
{
    QList<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success
        && data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(items[i]);
    }
    if (data)
        XFree(data);
    return out;
}

bool keeps_above(Display* d)
{
    const Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // A window manager that has gone leaves its properties behind: its check window names itself
    // only while it runs.
    const QList<unsigned long> wm = property_items(d, root, check, XA_WINDOW);
    if (wm.isEmpty() || property_items(d, Window(wm.first()), check, XA_WINDOW) != wm.mid(0, 1))
        return false;
    const QList<unsigned long> supported = property_items(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM);
    return supported.contains(XInternAtom(d, "_NET_WM_STATE", False))
           && supported.contains(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
}

// Asks the window manager to keep a shown window above the others, or to let it back.
void ask_above(Display* d, Window w, bool above)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = above ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
    e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
    e.xclient.data.l[3] = 1; // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

// The child of the root that holds `w` (its frame under a reparenting window manager); 0 when gone.
Window top_of(Display* d, Window w, Window root)
{
    for (int depth = 0; depth < 16 && w; ++depth) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return w;
        w = parent;
    }
    return 0;
}

// A window that shows on the screen and takes part in the stacking (not a menu or tool tip, which
// stay above without the window manager).
bool stacked_and_shown(Display* d, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.c_class == InputOutput
           && !a.override_redirect;
}
#endif

} // namespace

// Hears the changes of the desktop's stacking (SubstructureNotify on the root window) for every
// keeper of the program. Qt itself does not ask for them: they are taken out of its events.
class FrontKeeper::StackingWatch : public QAbstractNativeEventFilter {
public:
    static void add(FrontKeeper* k)
    {
        if (!watch_) {
            watch_ = new StackingWatch;
            QCoreApplication::instance()->installNativeEventFilter(watch_);
        }
        if (!watch_->keepers_.contains(k))
            watch_->keepers_.append(k);
        watch_->listen();
    }
    static void remove(FrontKeeper* k)
    {
        if (!watch_)
            return;
        watch_->keepers_.removeAll(k);
        if (watch_->keepers_.isEmpty()) {
            if (QCoreApplication::instance())
                QCoreApplication::instance()->removeNativeEventFilter(watch_);
            delete watch_;
            watch_ = nullptr;
        }
    }
    // The windows every keeper of the program keeps in front.
    static QList<QWindow*> all_front_windows()
    {
        QList<QWindow*> out;
        if (watch_)
            for (FrontKeeper* k : watch_->keepers_)
                out += k->front_windows();
        return out;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#ifdef KVL_HAVE_X11
        if (type != "xcb_generic_event_t" || !root_)
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t event = 0, window = 0;
        bool restacked = false;
        switch (ev->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
            event = c->event;
            window = c->window;
            restacked = true;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
            event = m->event;
            window = m->window;
            restacked = true;
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_circulate_notify_event_t*>(ev);
            event = c->event;
            window = c->window;
            restacked = true;
            break;
        }
        case XCB_UNMAP_NOTIFY:
            event = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev)->event;
            window = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev)->window;
            break;
        case XCB_CREATE_NOTIFY:
            event = reinterpret_cast<const xcb_create_notify_event_t*>(ev)->parent;
            window = reinterpret_cast<const xcb_create_notify_event_t*>(ev)->window;
            break;
        case XCB_DESTROY_NOTIFY:
            event = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->event;
            window = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
            break;
        case XCB_REPARENT_NOTIFY:
            event = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev)->event;
            window = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev)->window;
            break;
        case XCB_GRAVITY_NOTIFY:
            event = reinterpret_cast<const xcb_gravity_notify_event_t*>(ev)->event;
            window = reinterpret_cast<const xcb_gravity_notify_event_t*>(ev)->window;
            break;
        default:
            return false;
        }
        // Reported to the root for a window of the root.
        if (event != root_ || window == root_)
            return false;
        if (restacked)
            for (FrontKeeper* k : keepers_)
                k->stacking_changed();
        // Qt asks for none of these but the withdrawals it sends itself; a configure notice of the
        // root would make it read its screens anew.
        return (ev->response_type & 0x80) == 0;
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
        return false;
#endif
    }

private:
    void listen()
    {
#ifdef KVL_HAVE_X11
        Display* d = x_display();
        if (!d)
            return;
        const Window root = DefaultRootWindow(d);
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, root, &a))
            return;
        if (!(a.your_event_mask & SubstructureNotifyMask)) {
            XSelectInput(d, root, a.your_event_mask | SubstructureNotifyMask);
            XFlush(d);
        }
        root_ = root;
#endif
    }

    static inline StackingWatch* watch_ = nullptr;
    QList<FrontKeeper*> keepers_;
    unsigned long root_ = 0;
};

FrontKeeper::FrontKeeper(QObject* parent)
    : QObject(parent)
{
    check_.setSingleShot(true);
    check_.setInterval(0);
    connect(&check_, &QTimer::timeout, this, &FrontKeeper::restack_if_covered);
}

FrontKeeper::~FrontKeeper()
{
    keep(nullptr);
}

bool FrontKeeper::window_manager_keeps_above()
{
#ifdef KVL_HAVE_X11
    Display* d = x_display();
    return d && keeps_above(d);
#else
    return false;
#endif
}

void FrontKeeper::keep(QWindow* window)
{
    if (window == window_)
        return;
    modals_.clear();
    window_ = window;
    told_owner_ = 0;
    exposed_ = window && window->isExposed();
    if (!window) {
        StackingWatch::remove(this);
        if (qGuiApp) {
            qGuiApp->removeEventFilter(this);
            disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FrontKeeper::focus_changed);
        }
        return;
    }
    if (!qGuiApp)
        return;
    // The kept window's events, every window of the program that comes up, the activations and the
    // changes of the desktop's stacking.
    qGuiApp->removeEventFilter(this);
    qGuiApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FrontKeeper::focus_changed, Qt::UniqueConnection);
    StackingWatch::add(this);
    track_modals();
    bring_to_front();
}

QList<QWindow*> FrontKeeper::front_windows()
{
    QList<QWindow*> out;
    if (!window_ || !window_->isVisible() || !window_->isExposed())
        return out;
    out.append(window_);
    for (const QPointer<QWindow>& m : std::as_const(modals_))
        if (m && m->isVisible() && m->isExposed())
            out.append(m);
    return out;
}

void FrontKeeper::track_modals()
{
    if (!window_)
        return;
    // Any modal window of the program comes in front of the kept window, whichever window it
    // blocks.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w != window_ && w->isVisible() && w->modality() != Qt::NonModal && !modals_.contains(w))
            modals_.append(w);
    }
    modals_.removeIf([](const QPointer<QWindow>& m) { return !m || !m->isVisible() || m->modality() == Qt::NonModal; });
}

void FrontKeeper::keep_over(QWindow* owner)
{
    owner_ = owner;
    told_owner_ = 0;
    tell_owner();
}

void FrontKeeper::tell_owner()
{
#ifdef KVL_HAVE_X11
    Display* d = x_display();
    if (!d || !owner_ || !window_ || !window_->isExposed() || !owner_->isExposed() || told_owner_ == owner_->winId())
        return;
    told_owner_ = owner_->winId();
    XSetTransientForHint(d, Window(window_->winId()), Window(told_owner_));
    XFlush(d);
#endif
}

void FrontKeeper::bring_to_front()
{
    ++fronts_;
    tell_owner();
    const QList<QWindow*> windows = front_windows();
    if (windows.isEmpty())
        return;
#ifdef KVL_HAVE_X11
    Display* d = x_display();
    if (!d)
        return;
    if (!keeps_above(d)) {
        raise_all(windows);
        return;
    }
    for (QWindow* w : windows)
        ask_above(d, Window(w->winId()), true);
    // Among the windows kept above, the modal windows stand in front of it: a window manager raises
    // the owner of a modal window in its stead, so the kept window steps down among them.
    if (windows.size() > 1)
        window_->lower();
    else
        window_->raise();
    XFlush(d);
#endif
}

void FrontKeeper::raise_all(const QList<QWindow*>& windows)
{
    // From the bottom up: the kept window, then each modal window over it.
    for (QWindow* w : windows)
        w->raise();
#ifdef KVL_HAVE_X11
    if (Display* d = x_display())
        XFlush(d);
#endif
}

void FrontKeeper::focus_changed()
{
    track_modals();
    check_.start();
}

void FrontKeeper::stacking_changed()
{
    if (window_ && !check_.isActive())
        check_.start();
}

void FrontKeeper::restack_if_covered()
{
    ++looks_;
    tell_owner();
#ifdef KVL_HAVE_X11
    const QList<QWindow*> windows = front_windows();
    Display* d = x_display();
    if (windows.isEmpty() || !d || keeps_above(d))
        return; // the window manager keeps it
    const Window root = DefaultRootWindow(d);
    QList<Window> tops;
    for (QWindow* w : windows)
        tops.append(top_of(d, Window(w->winId()), root));
    QSet<Window> ours;
    for (QWindow* w : StackingWatch::all_front_windows())
        ours.insert(top_of(d, Window(w->winId()), root));
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &r, &parent, &children, &n))
        return;
    const QList<Window> stack(children, children + n); // from the bottom to the top
    if (children)
        XFree(children);
    bool covered = false;
    qsizetype below = -1;
    for (Window t : tops) {
        const qsizetype at = stack.indexOf(t);
        if (at < 0)
            return; // not on the screen after all
        covered = covered || at < below;
        below = at;
    }
    for (qsizetype i = stack.indexOf(tops.first()) + 1; i < stack.size() && !covered; ++i)
        covered = !ours.contains(stack[i]) && stacked_and_shown(d, stack[i]);
    if (!covered)
        return;
    if (!burst_.isValid() || burst_.elapsed() > kBurstMs) {
        burst_.start();
        raises_in_burst_ = 0;
    }
    if (++raises_in_burst_ > kRaisesPerBurst) {
        // Another program raises its own window over it in turn: once more when the burst ends.
        QTimer::singleShot(kBurstMs - int(burst_.elapsed()) + 1, this, [this] { stacking_changed(); });
        return;
    }
    ++raises_;
    raise_all(windows);
#endif
}

bool FrontKeeper::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (watched == window_) {
        switch (t) {
        case QEvent::Expose:
            // On the screen again (the window manager manages it now and hears a message for it).
            if (exposed_ == window_->isExposed())
                break;
            exposed_ = window_->isExposed();
            if (!exposed_)
                break;
            [[fallthrough]];
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            // Shown again, activated or used: in front again (its modal windows still over it).
            track_modals();
            bring_to_front();
            break;
        case QEvent::Hide:
            exposed_ = false;
            told_owner_ = 0; // shown again, it carries the owner Qt gives it
            break;
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
            track_modals();
            check_.start();
            break;
        default:
            break;
        }
        return false;
    }
    if (t == QEvent::Expose || t == QEvent::Show || t == QEvent::Hide) {
        auto* w = qobject_cast<QWindow*>(watched);
        if (w && w->isTopLevel() && w != window_) {
            if (w->modality() != Qt::NonModal) {
                // A modal window came: in front of the kept window, once it is on the screen. Only
                // when it comes: each raise uncovers part of it again, and without a window manager
                // an expose for every part would raise them for ever.
                track_modals();
                const bool shown = t == QEvent::Expose && w->isExposed();
                const bool known = exposed_modals_.contains(w);
                exposed_modals_.removeIf([w](const QPointer<QWindow>& m) { return !m || m == w; });
                if (shown)
                    exposed_modals_.append(w);
                if (shown && !known)
                    bring_to_front();
            } else if (t != QEvent::Hide) {
                check_.start(); // another window of the program came up
            }
        }
    }
    return false;
}

} // namespace kvl

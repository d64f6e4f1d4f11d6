#include "platform/clipboard_reader.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#ifdef KVL_HAVE_X11
// After the Qt headers: Xlib defines macros such as KeyPress and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kvl {

#ifdef KVL_HAVE_X11
namespace {

QString too_late()
{
    return QStringLiteral("Die Zwischenablage antwortet nicht rechtzeitig (in %1 s).");
}

class Deadline {
public:
    explicit Deadline(int ms)
        : ms_(ms)
    {
        since_.start();
    }
    int left() const { return int(std::max<qint64>(0, ms_ - since_.elapsed())); }
    int ms() const { return ms_; }

private:
    QElapsedTimer since_;
    int ms_;
};

// Xlib keeps state of its own for the whole process: one read at a time.
std::mutex& x_reads()
{
    static std::mutex m;
    return m;
}

// A connection of its own with an unmapped window that receives what the owner converts.
class SelectionReader {
public:
    explicit SelectionReader(const QByteArray& display)
        : d_(XOpenDisplay(display.isEmpty() ? nullptr : display.constData()))
    {
        if (!d_)
            return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d_, w_, PropertyChangeMask);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        property_ = XInternAtom(d_, "KVL_CLIPBOARD_PICTURE", False);
        targets_ = XInternAtom(d_, "TARGETS", False);
        incr_ = XInternAtom(d_, "INCR", False);
    }
    ~SelectionReader()
    {
        if (!d_)
            return;
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;
    bool open() const { return d_ != nullptr; }

    // The first of `wanted` that the owner offers.
    ClipboardRead format(const QByteArrayList& wanted, const ClipboardLimits& limits)
    {
        ClipboardRead r;
        const Deadline deadline(limits.deadline_ms);
        if (!convert(targets_, deadline, &r.why))
            return r;
        Atom type = None;
        int item_bits = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // One more than the bound tells an owner that offers too many.
        const int status = XGetWindowProperty(d_, w_, property_, 0, limits.max_formats, True, AnyPropertyType, &type,
                                              &item_bits, &count, &after, &data);
        QList<Atom> offered;
        if (status == Success && data && item_bits == 32 && type != incr_) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                offered.append(Atom(atoms[i]));
        }
        if (data)
            XFree(data);
        if (status != Success)
            return r;
        if (after > 0 || type == incr_) {
            XDeleteProperty(d_, w_, property_);
            r.why = QStringLiteral("Die Zwischenablage bietet zu viele Formate an (mehr als %1).").arg(limits.max_formats);
            return r;
        }
        for (const QByteArray& name : wanted) {
            const Atom atom = XInternAtom(d_, name.constData(), True);
            if (atom != None && offered.contains(atom)) {
                r.format = name;
                return r;
            }
        }
        return r;
    }

    // The bytes of `format`, written to fd as they come.
    ClipboardRead bytes(const QByteArray& format, const ClipboardLimits& limits, int fd)
    {
        ClipboardRead r;
        const Deadline deadline(limits.deadline_ms);
        if (!convert(XInternAtom(d_, format.constData(), False), deadline, &r.why))
            return r;
        Atom type = None;
        int item_bits = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w_, property_, 0, 1, False, AnyPropertyType, &type, &item_bits, &count, &after, &data)
            != Success)
            return r;
        const qint64 announced = type == incr_ && data && item_bits == 32 && count == 1
                                     ? qint64(*reinterpret_cast<const unsigned long*>(data))
                                     : 0;
        if (data)
            XFree(data);
        if (type != incr_) {
            if (!piece(limits, fd, &r))
                return r;
            r.format = format;
            return r;
        }
        // In increments: each is a new value of the property, taken by deleting it, until an
        // empty one; the announced size is a lower bound.
        if (announced > limits.max_bytes) {
            XDeleteProperty(d_, w_, property_);
            r.why = too_large(limits);
            return r;
        }
        XDeleteProperty(d_, w_, property_);
        XFlush(d_);
        for (;;) {
            XEvent ev;
            if (!wait(deadline, ev, [this](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == w_ && e.xproperty.atom == property_
                           && e.xproperty.state == PropertyNewValue;
                })) {
                r.why = too_late().arg(double(limits.deadline_ms) / 1000.0);
                r.bytes = 0;
                return r;
            }
            const qint64 before = r.bytes;
            if (!piece(limits, fd, &r)) {
                r.bytes = 0;
                return r;
            }
            if (r.bytes == before) {
                r.format = format;
                return r;
            }
        }
    }

private:
    static QString too_large(const ClipboardLimits& limits)
    {
        return QStringLiteral("Das Bild der Zwischenablage ist zu groß (mehr als %1 Bytes).").arg(limits.max_bytes);
    }

    // Waits for an event that `is` accepts until the deadline; others are passed over.
    template <typename Is>
    bool wait(const Deadline& deadline, XEvent& ev, Is is)
    {
        for (;;) {
            while (XPending(d_) > 0) {
                XNextEvent(d_, &ev);
                if (is(ev))
                    return true;
            }
            const int left = deadline.left();
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            const int n = ::poll(&p, 1, left);
            if (n < 0 && errno != EINTR)
                return false;
            if (n > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
        }
    }

    // Asks the owner for `target` into our property: false when it refused or did not answer in time.
    bool convert(Atom target, const Deadline& deadline, QString* why)
    {
        XDeleteProperty(d_, w_, property_);
        XConvertSelection(d_, clipboard_, target, property_, w_, CurrentTime);
        XFlush(d_);
        XEvent ev;
        if (!wait(deadline, ev, [this](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == w_ && e.xselection.selection == clipboard_;
            })) {
            *why = too_late().arg(double(deadline.ms()) / 1000.0);
            return false;
        }
        return ev.xselection.property != None;
    }

    // The property's value (8-bit items) appended to fd in pieces, then deleted.
    bool piece(const ClipboardLimits& limits, int fd, ClipboardRead* r)
    {
        constexpr long kPieceLongs = 256 * 1024; // 1 MB a round
        long offset = 0;
        bool ok = true;
        for (;;) {
            Atom type = None;
            int item_bits = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d_, w_, property_, offset, kPieceLongs, False, AnyPropertyType, &type, &item_bits,
                                   &count, &after, &data)
                    != Success
                || (count > 0 && item_bits != 8)) {
                if (data)
                    XFree(data);
                ok = false;
                break;
            }
            if (r->bytes + qint64(count) + qint64(after) > limits.max_bytes) {
                if (data)
                    XFree(data);
                r->why = too_large(limits);
                ok = false;
                break;
            }
            qint64 written = 0;
            while (written < qint64(count)) {
                const ssize_t n = ::write(fd, data + written, size_t(qint64(count) - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    r->why = QStringLiteral("Das Bild der Zwischenablage kann nicht abgelegt werden (%1).")
                                 .arg(QString::fromLocal8Bit(strerror(errno)));
                    ok = false;
                    break;
                }
                written += n;
            }
            if (data)
                XFree(data);
            if (!ok)
                break;
            r->bytes += qint64(count);
            offset += long(count / 4);
            if (after == 0)
                break;
        }
        XDeleteProperty(d_, w_, property_);
        XFlush(d_);
        return ok;
    }

    Display* d_;
    Window w_ = 0;
    Atom clipboard_ = None, property_ = None, targets_ = None, incr_ = None;
};

} // namespace

bool x11_clipboard_reader_built()
{
    return true;
}

ClipboardRead x11_clipboard_picture_format(const QByteArray& display, const QByteArrayList& wanted,
                                           const ClipboardLimits& limits)
{
    const std::lock_guard<std::mutex> one(x_reads());
    SelectionReader reader(display);
    if (!reader.open())
        return {};
    return reader.format(wanted, limits);
}

ClipboardRead x11_clipboard_picture(const QByteArray& display, const QByteArrayList& wanted,
                                    const ClipboardLimits& limits, int fd)
{
    const std::lock_guard<std::mutex> one(x_reads());
    SelectionReader reader(display);
    if (!reader.open())
        return {};
    const ClipboardRead offered = reader.format(wanted, limits);
    if (offered.format.isEmpty())
        return offered;
    return reader.bytes(offered.format, limits, fd);
}

#else

bool x11_clipboard_reader_built()
{
    return false;
}

ClipboardRead x11_clipboard_picture_format(const QByteArray&, const QByteArrayList&, const ClipboardLimits&)
{
    return {};
}

ClipboardRead x11_clipboard_picture(const QByteArray&, const QByteArrayList&, const ClipboardLimits&, int)
{
    return {};
}

#endif

} // namespace kvl

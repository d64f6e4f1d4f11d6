/*
 * Fetches a selection from its X owner over a connection of its own and passes the bytes to a sink
 * as they come. A read first asks for TARGETS, picks the first wanted format on that list, then
 * converts to it and lets ClipboardBytes decide after each answer whether to read on, wait for a
 * new value or stop. Both waits share one poll loop, which also watches a descriptor that
 * x11_clipboard_reads_end() makes readable for good. A mutex lets one read run at a time. Without
 * KVL_HAVE_X11 the same functions return empty results.
 */
#include "platform/clipboard_reader.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#ifdef KVL_HAVE_X11
// After the Qt headers: Xlib defines macros such as KeyPress and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kvl {

namespace {

// Must be called right after the failed write, since errno is read here.
QString cannot_keep()
{
    return QStringLiteral("Das Bild der Zwischenablage kann nicht abgelegt werden (%1).")
        .arg(QString::fromLocal8Bit(strerror(errno)));
}

// The bytes appended to a descriptor.
ClipboardBytes::Sink to_descriptor(int fd)
{
    // The lambda holds only the descriptor's number, so the caller keeps it open while the sink is
    // in use and closes it afterwards. A short write goes on where it stopped: of 1000 bytes with
    // 600 taken, the next call offers the remaining 400.
    return [fd](const char* data, qint64 n) -> QString {
        qint64 written = 0;
        while (written < n) {
            const ssize_t w = ::write(fd, data + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return cannot_keep();
            written += w;
        }
        return QString();
    };
}

} // namespace

#ifdef KVL_HAVE_X11
namespace {

class Deadline {
public:
    explicit Deadline(qint64 ms)
        : ms_(ms)
    {
        since_.start();
    }
    qint64 left() const { return std::max<qint64>(0, ms_ - since_.elapsed()); }
    qint64 ms() const { return ms_; }

private:
    QElapsedTimer since_;
    qint64 ms_;
};

// Readable once the reads are to end (the program ends).
int end_fd()
{
    // Made on first use and never read, so once written it stays readable and later polls return
    // at once as well.
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// Xlib keeps state of its own for the whole process: one read at a time.
std::mutex& x_reads()
{
    static std::mutex m;
    return m;
}

// A connection of its own with an unmapped window that receives what the owner converts.
class SelectionReader {
public:
    explicit SelectionReader(const ClipboardSource& source)
        : d_(XOpenDisplay(source.display.isEmpty() ? nullptr : source.display.constData()))
    {
        if (!d_)
            return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        // Increments are told through PropertyNotify on this window, so the mask is set before the
        // first conversion; SelectionNotify comes without one.
        XSelectInput(d_, w_, PropertyChangeMask);
        selection_ = XInternAtom(d_, source.selection.constData(), False);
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
        const Deadline step(limits.step_ms);
        if (!convert(targets_, step, &r.why))
            return r;
        PropertyAnswer a;
        unsigned char* data = nullptr;
        // One more than the bound tells an owner that offers too many.
        const int status = read_property(0, limits.max_formats, True, &a, &data);
        const OfferedFormats offered = status == Success ? read_offered_formats(a, incr_, limits.max_formats)
                                                         : OfferedFormats{};
        if (data)
            XFree(data);
        // The read with True deletes the property only when nothing was left behind it; this
        // clears it in the other cases too.
        XDeleteProperty(d_, w_, property_);
        XFlush(d_);
        r.why = offered.why;
        for (const QByteArray& name : wanted) {
            // True asks only for an atom that exists: a name nobody has interned gives None and
            // cannot be on offer.
            const Atom atom = XInternAtom(d_, name.constData(), True);
            if (atom != None && offered.atoms.contains(quint64(atom))) {
                r.format = name;
                return r;
            }
        }
        return r;
    }

    // The bytes of `format`, handed to `sink` as they come.
    ClipboardRead bytes(const QByteArray& format, const ClipboardLimits& limits, const ClipboardBytes::Sink& sink)
    {
        ClipboardRead r;
        const Deadline step(limits.step_ms);
        if (!convert(XInternAtom(d_, format.constData(), False), step, &r.why))
            return r;
        ClipboardBytes reading(limits, incr_, sink);
        // Stays Refused when the first read fails, so the loop clears the property and leaves.
        ClipboardBytes::Next next = ClipboardBytes::Next::Refused;
        {
            PropertyAnswer peek;
            unsigned char* data = nullptr;
            if (read_property(0, 1, False, &peek, &data) == Success)
                next = reading.begin(peek);
            if (data)
                XFree(data);
        }
        // In increments: the whole transfer within its bound, each piece within a step of the one
        // before.
        const Deadline whole(transfer_bound_ms(reading.announced(), limits));
        for (;;) {
            if (next == ClipboardBytes::Next::Read) {
                PropertyAnswer a;
                unsigned char* data = nullptr;
                constexpr long kRoundLongs = 256 * 1024; // 1 MB a round
                next = read_property(reading.offset(), kRoundLongs, False, &a, &data) == Success
                           ? reading.take(a)
                           : ClipboardBytes::Next::Refused;
                if (data)
                    XFree(data);
                continue;
            }
            // The value read is taken: the owner sends the next one.
            XDeleteProperty(d_, w_, property_);
            XFlush(d_);
            if (next == ClipboardBytes::Next::Done) {
                r.format = format;
                r.bytes = reading.bytes();
                return r;
            }
            if (next == ClipboardBytes::Next::Refused) {
                r.why = reading.why();
                return r;
            }
            const Deadline piece(limits.step_ms);
            XEvent ev;
            // Our own deletion raises a PropertyNotify too, with state PropertyDelete; taken for
            // the next piece, it would lead to reading a property that is gone.
            if (!wait(piece, whole, ev, [this](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == w_ && e.xproperty.atom == property_
                           && e.xproperty.state == PropertyNewValue;
                })) {
                r.why = clipboard_too_late(whole.left() == 0 ? whole.ms() : piece.ms());
                return r;
            }
            next = ClipboardBytes::Next::Read;
        }
    }

private:
    // Offset and length are in 32-bit units. Xlib allocates *data, which a->data merely points to,
    // so the caller sets it to null beforehand, uses the answer and only then calls XFree.
    int read_property(long offset, long length, Bool remove, PropertyAnswer* a, unsigned char** data)
    {
        Atom type = None;
        int item_bits = 0;
        unsigned long count = 0, after = 0;
        const int status = XGetWindowProperty(d_, w_, property_, offset, length, remove, AnyPropertyType, &type,
                                              &item_bits, &count, &after, data);
        a->type = type;
        a->item_bits = item_bits;
        a->count = count;
        a->after = after;
        a->data = *data;
        return status;
    }

    // Waits for an event that `is` accepts until either deadline; others are passed over.
    template <typename Is>
    bool wait(const Deadline& one, const Deadline& other, XEvent& ev, Is is)
    {
        for (;;) {
            // Events may already sit in Xlib's queue, where poll() on the connection would not see
            // them, so the queue is emptied before each sleep. After a timeout the loop comes here
            // once more, so an event that came in at the last moment still counts.
            while (XPending(d_) > 0) {
                XNextEvent(d_, &ev);
                if (is(ev))
                    return true;
            }
            const qint64 left = std::min(one.left(), other.left());
            if (left <= 0)
                return false;
            pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {end_fd(), POLLIN, 0}};
            const int n = ::poll(p, 2, int(left));
            if (n < 0 && errno != EINTR)
                return false;
            // A broken connection or the end descriptor stops the wait before its deadline; plain
            // input leads back to XPending.
            if (n > 0 && ((p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) || p[1].revents != 0))
                return false;
        }
    }

    // Asks the owner for `target` into our property: false when it refused or did not answer in time.
    bool convert(Atom target, const Deadline& step, QString* why)
    {
        // Clears what an earlier conversion left, so that it cannot be taken for this answer.
        XDeleteProperty(d_, w_, property_);
        XConvertSelection(d_, selection_, target, property_, w_, CurrentTime);
        XFlush(d_);
        XEvent ev;
        // PropertyNotify events that come before SelectionNotify are dropped here, among them the
        // one for the value that announces an INCR transfer, so the later wait for the first piece
        // cannot mistake it for that piece.
        if (!wait(step, step, ev, [this](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == w_ && e.xselection.selection == selection_;
            })) {
            *why = clipboard_too_late(step.ms());
            return false;
        }
        // None means that the owner refused or that the selection has no owner; `why` stays empty
        // then.
        return ev.xselection.property != None;
    }

    Display* d_;
    Window w_ = 0;
    Atom selection_ = None, property_ = None, targets_ = None, incr_ = None;
};

} // namespace

bool x11_clipboard_reader_built()
{
    return true;
}

void x11_clipboard_reads_end()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(end_fd(), &one, sizeof one);
}

QByteArray x11_display_name(void* display)
{
    if (!display)
        return {};
    const char* name = XDisplayString(static_cast<Display*>(display));
    return name ? QByteArray(name) : QByteArray();
}

ClipboardRead x11_clipboard_format(const ClipboardSource& source, const QByteArrayList& wanted,
                                   const ClipboardLimits& limits)
{
    // The reader is declared after the lock and so closes its connection before the next read may
    // start.
    const std::lock_guard<std::mutex> one(x_reads());
    SelectionReader reader(source);
    if (!reader.open())
        return {};
    return reader.format(wanted, limits);
}

ClipboardRead x11_clipboard_read(const ClipboardSource& source, const QByteArrayList& wanted,
                                 const ClipboardLimits& limits, const ClipboardBytes::Sink& sink)
{
    const std::lock_guard<std::mutex> one(x_reads());
    SelectionReader reader(source);
    if (!reader.open())
        return {};
    // Two conversions on one connection: the selection may change owner in between, and the second
    // is then up to the new owner, which may refuse the format.
    const ClipboardRead offered = reader.format(wanted, limits);
    if (offered.format.isEmpty())
        return offered;
    return reader.bytes(offered.format, limits, sink);
}

#else

bool x11_clipboard_reader_built()
{
    return false;
}

void x11_clipboard_reads_end() { }

QByteArray x11_display_name(void*)
{
    return {};
}

ClipboardRead x11_clipboard_format(const ClipboardSource&, const QByteArrayList&, const ClipboardLimits&)
{
    return {};
}

ClipboardRead x11_clipboard_read(const ClipboardSource&, const QByteArrayList&, const ClipboardLimits&,
                                 const ClipboardBytes::Sink&)
{
    return {};
}

#endif

ClipboardRead x11_clipboard_picture_format(const QByteArray& display, const QByteArrayList& wanted,
                                           const ClipboardLimits& limits)
{
    return x11_clipboard_format(ClipboardSource{display}, wanted, limits);
}

// The descriptor stays the caller's. When a transfer breaks off, bytes already written remain in
// it although the result has no format and counts 0 bytes.
ClipboardRead x11_clipboard_picture(const QByteArray& display, const QByteArrayList& wanted,
                                    const ClipboardLimits& limits, int fd)
{
    return x11_clipboard_read(ClipboardSource{display}, wanted, limits, to_descriptor(fd));
}

} // namespace kvl

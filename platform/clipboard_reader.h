#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace kvl {

// Reading another program's clipboard on the X display, on a thread of the caller's choosing (never
// the window thread): a connection of its own, each step under a deadline and within bounds, so
// that an owner offering endless formats, answering late or sending without end costs the caller
// no more than the deadline and the bounds.
struct ClipboardLimits {
    int deadline_ms = 1000;    // for the offered formats, and again for the chosen format's bytes
    int max_formats = 300;     // an owner offering more counts as offering no picture
    qint64 max_bytes = 0;      // bytes of the picture at most
};

struct ClipboardRead {
    // A picture format the clipboard offers ("image/png", ...); empty: none, or the owner did not
    // answer as asked (then `why` says how).
    QByteArray format;
    qint64 bytes = 0; // written to the descriptor
    QString why;
};

// Whether this build reads the X clipboard itself.
bool x11_clipboard_reader_built();

// The first of `wanted` (in its order) that the clipboard of display `display` ("" for $DISPLAY)
// offers: the offered formats only, no picture bytes.
ClipboardRead x11_clipboard_picture_format(const QByteArray& display, const QByteArrayList& wanted,
                                           const ClipboardLimits& limits);
// The same, then that format's bytes written to `fd` as they come (also in increments).
ClipboardRead x11_clipboard_picture(const QByteArray& display, const QByteArrayList& wanted,
                                    const ClipboardLimits& limits, int fd);

} // namespace kvl

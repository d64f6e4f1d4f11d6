#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include "platform/clipboard_answers.h"

namespace kvl {

// Reading another program's clipboard on the X display, on a thread of the caller's choosing (never
// the window thread): a connection of its own, each step under a deadline and within bounds, so
// that an owner offering endless formats, answering late, stalling or sending without end costs
// the caller no more than the deadlines and the bounds (ClipboardLimits).

struct ClipboardRead {
    // The format read (the first of those asked for that the owner offers); empty: none, or the
    // owner did not answer as asked (then `why` says how).
    QByteArray format;
    qint64 bytes = 0; // written
    QString why;
};

// Where a read goes: the display's name (as XOpenDisplay takes it) and its selection
// ("CLIPBOARD", or "PRIMARY" for the text selected last).
struct ClipboardSource {
    QByteArray display;
    QByteArray selection = "CLIPBOARD";
};

// Whether this build reads the X clipboard itself.
bool x11_clipboard_reader_built();

// Reads waiting for an owner end at once, now and later (the program ends).
void x11_clipboard_reads_end();

// The name of the display behind an Xlib connection (a `Display*`), "" without one.
QByteArray x11_display_name(void* display);

// The first of `wanted` (in its order) that the clipboard offers: the offered formats only.
ClipboardRead x11_clipboard_format(const ClipboardSource& source, const QByteArrayList& wanted,
                                   const ClipboardLimits& limits);
// The same, then that format's bytes handed to `sink` as they come (also in increments).
ClipboardRead x11_clipboard_read(const ClipboardSource& source, const QByteArrayList& wanted,
                                 const ClipboardLimits& limits, const ClipboardBytes::Sink& sink);

// The clipboard's picture formats, and the bytes written to the descriptor `fd`.
ClipboardRead x11_clipboard_picture_format(const QByteArray& display, const QByteArrayList& wanted,
                                           const ClipboardLimits& limits);
ClipboardRead x11_clipboard_picture(const QByteArray& display, const QByteArrayList& wanted,
                                    const ClipboardLimits& limits, int fd);

} // namespace kvl

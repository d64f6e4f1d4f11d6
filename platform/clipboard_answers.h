#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace kvl {

// What the clipboard's owner may cost a reader. Each step (the owner telling its formats, its first
// answer to a conversion, each piece after the one before) has `step_ms`; a transfer in increments
// in all has `step_ms` and the time its announced size takes at `min_rate`, its size taken at most
// at `max_bytes`.
struct ClipboardLimits {
    int step_ms = 1000;
    int max_formats = 300;          // an owner offering more counts as offering nothing
    qint64 max_bytes = 0;           // bytes at most
    qint64 min_rate = 4 << 20;      // bytes a second an owner sends at least
};

// One answer of the X server to a property read, as Xlib hands it over: `count` items of
// `item_bits` (8: chars, 16: shorts, 32: longs, as Xlib keeps them), `after` bytes still behind them.
struct PropertyAnswer {
    quint64 type = 0;
    int item_bits = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    const unsigned char* data = nullptr;
};

// The owner's answer to TARGETS: the atoms of the formats it offers, none (with `why`) where it
// offers more than the bound; none where its answer is no list of atoms.
struct OfferedFormats {
    QList<quint64> atoms;
    QString why;
};
OfferedFormats read_offered_formats(const PropertyAnswer& answer, quint64 incr, int max_formats);

// The time a transfer in increments may take in all when the owner announced `announced` bytes.
qint64 transfer_bound_ms(qint64 announced, const ClipboardLimits& limits);

QString clipboard_too_late(qint64 ms);
QString clipboard_too_large(const ClipboardLimits& limits);

// The bytes of the chosen format, answer by answer: in one property (read in rounds at offset()),
// or in increments (each a new value of the property, read the same way, until an empty one).
class ClipboardBytes {
public:
    enum class Next {
        Read,    // read the property again at offset()
        Wait,    // take the property (delete it) and wait for its next value
        Done,    // all bytes arrived
        Refused, // why() says why
    };
    // Where the bytes go: an error text, or "" when they were taken.
    using Sink = std::function<QString(const char* data, qint64 n)>;

    ClipboardBytes(const ClipboardLimits& limits, quint64 incr, Sink sink);

    // The first answer to the conversion, read with a length of one item: what the property holds.
    Next begin(const PropertyAnswer& peek);
    // An answer read at offset().
    Next take(const PropertyAnswer& answer);

    long offset() const { return offset_; } // in 32-bit units, as XGetWindowProperty counts
    bool incremental() const { return incremental_; }
    qint64 announced() const { return announced_; }
    qint64 bytes() const { return bytes_; }
    QString why() const { return why_; }

private:
    Next refuse(const QString& why);

    ClipboardLimits limits_;
    quint64 incr_;
    Sink sink_;
    bool incremental_ = false;
    qint64 announced_ = 0;
    qint64 bytes_ = 0;
    qint64 value_bytes_ = 0; // of the property's present value
    long offset_ = 0;
    QString why_;
};

} // namespace kvl

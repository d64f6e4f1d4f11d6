#include "platform/clipboard_answers.h"

#include <algorithm>

namespace kvl {

OfferedFormats read_offered_formats(const PropertyAnswer& answer, quint64 incr, int max_formats)
{
    OfferedFormats out;
    // An owner that offers its formats in increments, or more than one read holds, offers too many.
    if (answer.type == incr || answer.after > 0 || answer.count > (unsigned long)std::max(0, max_formats)) {
        out.why = QStringLiteral("Die Zwischenablage bietet zu viele Formate an (mehr als %1).").arg(max_formats);
        return out;
    }
    if (answer.item_bits != 32 || !answer.data)
        return out;
    const auto* items = reinterpret_cast<const unsigned long*>(answer.data);
    for (unsigned long i = 0; i < answer.count; ++i)
        if (items[i] != 0)
            out.atoms.append(quint64(items[i]));
    return out;
}

qint64 transfer_bound_ms(qint64 announced, const ClipboardLimits& limits)
{
    const qint64 size = std::clamp<qint64>(announced, 0, limits.max_bytes);
    return limits.step_ms + size * 1000 / std::max<qint64>(1, limits.min_rate);
}

QString clipboard_too_late(qint64 ms)
{
    return QStringLiteral("Die Zwischenablage antwortet nicht rechtzeitig (in %1 s).").arg(double(ms) / 1000.0);
}

QString clipboard_too_large(const ClipboardLimits& limits)
{
    return QStringLiteral("Der Inhalt der Zwischenablage ist zu groß (mehr als %1 Bytes).").arg(limits.max_bytes);
}

ClipboardBytes::ClipboardBytes(const ClipboardLimits& limits, quint64 incr, Sink sink)
    : limits_(limits), incr_(incr), sink_(std::move(sink))
{
}

ClipboardBytes::Next ClipboardBytes::refuse(const QString& why)
{
    why_ = why;
    return Next::Refused;
}

ClipboardBytes::Next ClipboardBytes::begin(const PropertyAnswer& peek)
{
    if (peek.type != incr_ || incr_ == 0)
        return Next::Read;
    // In increments; the announced size is the owner's word for what is to come.
    incremental_ = true;
    if (peek.item_bits == 32 && peek.count == 1 && peek.data)
        announced_ = qint64(*reinterpret_cast<const unsigned long*>(peek.data) & 0xFFFFFFFFul);
    if (announced_ > limits_.max_bytes)
        return refuse(clipboard_too_large(limits_));
    return Next::Wait;
}

ClipboardBytes::Next ClipboardBytes::take(const PropertyAnswer& answer)
{
    if (answer.count > 0 && (answer.item_bits != 8 || !answer.data))
        return refuse(QString());
    // Bytes still to come count too: an owner's 100 MB property is refused before it is read.
    if (bytes_ + qint64(answer.count) + qint64(answer.after) > limits_.max_bytes)
        return refuse(clipboard_too_large(limits_));
    // More of the same value follows only after some bytes, at a whole 32-bit unit.
    if (answer.after > 0 && (answer.count == 0 || answer.count % 4 != 0))
        return refuse(QString());
    if (answer.count > 0) {
        const QString failed = sink_(reinterpret_cast<const char*>(answer.data), qint64(answer.count));
        if (!failed.isEmpty())
            return refuse(failed);
    }
    bytes_ += qint64(answer.count);
    value_bytes_ += qint64(answer.count);
    if (answer.after > 0) {
        offset_ += long(answer.count / 4);
        return Next::Read;
    }
    const bool empty_value = value_bytes_ == 0;
    offset_ = 0;
    value_bytes_ = 0;
    if (!incremental_ || empty_value)
        return Next::Done;
    return Next::Wait;
}

} // namespace kvl

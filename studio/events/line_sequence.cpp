/*
 * Keeps at most one own line in the link's slot and the rest in queue_; a matching line_sent, a
 * write_failed and detach all end in delete_when_idle, which acts only once detached.
 */
#include "studio/events/line_sequence.h"

#include "studio/link/device_link.h"

namespace kvl {

LineSequence::LineSequence(DeviceLink& link, QObject* parent)
    : QObject(parent), link_(link)
{
    connect(&link_, &DeviceLink::line_sent, this, [this](const QByteArray& line) { sent(line); });
    connect(&link_, &DeviceLink::write_failed, this, [this] {
        in_slot_.clear();
        queue_.clear();
        delete_when_idle();
    });
}

void LineSequence::detach()
{
    // With the link as parent, the old owner's destruction no longer takes the waiting lines with
    // it.
    setParent(&link_);
    detached_ = true;
    delete_when_idle();
}

void LineSequence::delete_when_idle()
{
    if (detached_ && queue_.isEmpty() && !slot_holds_ours())
        deleteLater();
}

bool LineSequence::slot_holds_ours() const
{
    return !in_slot_.isEmpty() && link_.Sende_Roh() == 1 && link_.Sende_Puffer() == in_slot_;
}

void LineSequence::put(const QByteArray& line)
{
    in_slot_ = line;
    link_.put_line(line);
}

void LineSequence::send(const QByteArray& line)
{
    if (slot_holds_ours()) {
        queue_.append(line);
        return;
    }
    // Our line has left the slot, so lines still queued behind it must not follow the new one.
    queue_.clear();
    put(line);
}

void LineSequence::sent(const QByteArray& line)
{
    if (in_slot_.isEmpty() || line != in_slot_)
        return;
    in_slot_.clear();
    if (!queue_.isEmpty())
        put(queue_.takeFirst());
    delete_when_idle();
}

} // namespace kvl

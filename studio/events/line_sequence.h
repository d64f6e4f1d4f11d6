#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>

namespace kvl {

class DeviceLink;

// Puts lines into the device link's one send slot in order: a line given while the previous
// one still waits in the slot follows once the link reports that one sent, so a press and a
// release quicker than the send tick both go out. A slot emptied by someone else (the
// connection dialog's cancel, a failed write) drops what was waiting behind it.
class LineSequence : public QObject {
public:
    explicit LineSequence(DeviceLink& link, QObject* parent = nullptr);

    void send(const QByteArray& line);
    // Lines waiting behind the one in the slot.
    int waiting() const { return int(queue_.size()); }
    // The owner goes away: the sequence passes to the link, delivers what waits and then
    // deletes itself.
    void detach();

private:
    bool slot_holds_ours() const;
    void put(const QByteArray& line);
    void sent(const QByteArray& line);
    void delete_when_idle();

    DeviceLink& link_;
    QByteArray in_slot_;
    QList<QByteArray> queue_;
    bool detached_ = false;
};

} // namespace kvl

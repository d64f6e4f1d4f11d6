#pragma once
#include <QString>

namespace kvl {

// Where the designer's command lines go out: the device link supplies it. Text is complete
// lines ending in "~"; it travels as CP1252 bytes. An empty text queues nothing.
class LinkQueue {
public:
    virtual ~LinkQueue() = default;
    // Queues the lines of `text`; false when the link refused them (queue full, no link).
    virtual bool TX_Puffer_schreiben(const QString& text) = 0;
};

} // namespace kvl

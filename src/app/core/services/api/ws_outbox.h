#pragma once

#include "core/services/api/ws_message.h"

#include <QList>

namespace lirune {

// The sending side's bookkeeping: the sequence numbers of outgoing frames (the
// first frame gets 1; never reset, not on reconnect either) and the frames
// waiting for the connection (at most kCapacity; when full, new frames are
// dropped and the waiting ones stay).
class WSOutbox {
public:
    static constexpr int kCapacity = 100;

    // A copy of the frame carrying the next sequence number.
    WSMessage number(const WSMessage &message);
    qint64 lastSeq() const { return _seqCounter; }

    // Appends the frame, or drops it when the queue is full (both logged).
    void enqueue(WSMessage message);
    // Hands out every waiting frame in order and empties the queue.
    QList<WSMessage> takeAll();
    void clear() { _queue.clear(); }
    int size() const { return int(_queue.size()); }
    bool isEmpty() const { return _queue.isEmpty(); }
    const QList<WSMessage> &queued() const { return _queue; }

private:
    qint64 _seqCounter = 0;
    QList<WSMessage> _queue;
};

} // namespace lirune

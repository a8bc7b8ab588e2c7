/*
 * Numbers outgoing frames and holds waiting ones, as two independent steps: enqueue stores a frame
 * as given and assigns no number.
 */
#include "core/services/api/ws_outbox.h"

#include "core/log/log.h"

namespace lirune {

WSMessage WSOutbox::number(const WSMessage &message) {
    WSMessage numbered = message;
    numbered.seq = ++_seqCounter;
    return numbered;
}

void WSOutbox::enqueue(WSMessage message) {
    if (_queue.size() >= kCapacity) {
        LOG_LINE("WS", QStringLiteral("Queue full, dropping: ") + message.type);
        return;
    }
    // Copied because the move below may empty the message before it is logged.
    const QString type = message.type;
    _queue.append(std::move(message));
    LOG_LINE("WS", QStringLiteral("Queued message: %1 (queue: %2)").arg(type).arg(_queue.size()));
}

QList<WSMessage> WSOutbox::takeAll() { return std::exchange(_queue, {}); }

} // namespace lirune

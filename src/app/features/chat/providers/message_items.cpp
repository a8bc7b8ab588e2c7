/*
 * Fills, flattens and compares a message list kept in chunks of 64. Every added item passes
 * through chunkWithRoom, which starts a new chunk only when the last is full. Index lookup depends
 * on that: item 70 is sought in chunk 1 at place 6, so no chunk but the last may be partly filled.
 */
#include "features/chat/providers/message_items.h"

namespace lirune {

MessageItems::MessageItems(std::initializer_list<MessageItem> items) {
    reserve(qsizetype(items.size()));
    for (const MessageItem &item : items) append(item);
}

MessageItems MessageItems::fromList(const QList<MessageItem> &list) {
    MessageItems items;
    items.append(list);
    return items;
}

QList<MessageItem> MessageItems::toList() const {
    QList<MessageItem> list;
    list.reserve(_size);
    for (const Chunk &chunk : _chunks) list.append(chunk);
    return list;
}

MessageItems::Chunk &MessageItems::chunkWithRoom() {
    if (_chunks.isEmpty() || _chunks.constLast().size() == kChunkSize) {
        Chunk chunk;
        chunk.reserve(kChunkSize);
        _chunks.append(std::move(chunk));
        return _chunks.last();
    }
    Chunk &last = _chunks.last();
    // A shared chunk would copy itself on the append, and perhaps with less
    // room than a chunk needs: copy it here, at full size, once.
    if (!last.isDetached() || last.capacity() < kChunkSize) {
        Chunk own;
        own.reserve(kChunkSize);
        // Read through as_const, since a plain loop over a shared chunk would detach it and copy
        // it once more.
        for (const MessageItem &item : std::as_const(last)) own.append(item);
        last = std::move(own);
    }
    return last;
}

void MessageItems::append(const MessageItem &item) {
    chunkWithRoom().append(item);
    ++_size;
}

void MessageItems::append(MessageItem &&item) {
    chunkWithRoom().append(std::move(item));
    ++_size;
}

void MessageItems::append(const MessageItems &items) {
    // Reserves places for chunks, not items: 70 items in total need (70 + 63) / 64 = 2.
    reserve(_size + items.size());
    for (const Chunk &chunk : items._chunks)
        for (const MessageItem &item : chunk) append(item);
}

void MessageItems::append(const QList<MessageItem> &items) {
    reserve(_size + items.size());
    for (const MessageItem &item : items) append(item);
}

bool MessageItems::operator==(const MessageItems &other) const {
    if (_size != other._size) return false;
    // Compares chunk by chunk, and a chunk that both lists still share is equal without a look at
    // its items.
    if (_chunks.size() == other._chunks.size()) return _chunks == other._chunks;
    for (qsizetype i = 0; i < _size; ++i)
        if (!(at(i) == other.at(i))) return false;
    return true;
}

bool MessageItems::operator==(const QList<MessageItem> &other) const {
    if (_size != other.size()) return false;
    for (qsizetype i = 0; i < _size; ++i)
        if (!(at(i) == other.at(i))) return false;
    return true;
}

} // namespace lirune

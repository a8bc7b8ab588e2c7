#pragma once

#include "features/chat/providers/message_item.h"

#include <QList>
#include <iterator>

namespace lirune {

// The messages of a chat as a list held in fixed-size chunks. Adding items at
// the end fills the last chunk and then starts a new one: the items already
// held are never moved, so an item's address lasts as long as its chunk and
// a long list grows without copying what it holds. Copies are cheap and
// share the chunks; changing an item copies only the chunk it is in.
class MessageItems {
public:
    static constexpr qsizetype kChunkSize = 64;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MessageItem;
        using difference_type = qsizetype;
        using pointer = const MessageItem *;
        using reference = const MessageItem &;

        const_iterator() = default;
        const_iterator(const MessageItems *items, qsizetype i) : _items(items), _i(i) {}
        reference operator*() const { return _items->at(_i); }
        pointer operator->() const { return &_items->at(_i); }
        reference operator[](difference_type n) const { return _items->at(_i + n); }
        const_iterator &operator++() { ++_i; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++_i; return t; }
        const_iterator &operator--() { --_i; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --_i; return t; }
        const_iterator &operator+=(difference_type n) { _i += n; return *this; }
        const_iterator &operator-=(difference_type n) { _i -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a._i - b._i; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a._i == b._i; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a._i <=> b._i; }

    private:
        const MessageItems *_items = nullptr;
        qsizetype _i = 0;
    };
    using iterator = const_iterator;
    using value_type = MessageItem;
    using size_type = qsizetype;

    MessageItems() = default;
    MessageItems(std::initializer_list<MessageItem> items);
    static MessageItems fromList(const QList<MessageItem> &list);
    QList<MessageItem> toList() const;

    qsizetype size() const { return _size; }
    qsizetype count() const { return _size; }
    bool isEmpty() const { return _size == 0; }

    const MessageItem &at(qsizetype i) const { return _chunks.at(i / kChunkSize).at(i % kChunkSize); }
    const MessageItem &operator[](qsizetype i) const { return at(i); }
    // Copies the item's chunk first when another list shares it.
    MessageItem &operator[](qsizetype i) { return _chunks[i / kChunkSize][i % kChunkSize]; }
    const MessageItem &first() const { return at(0); }
    const MessageItem &last() const { return at(_size - 1); }
    const MessageItem &constFirst() const { return first(); }
    const MessageItem &constLast() const { return last(); }

    void append(const MessageItem &item);
    void append(MessageItem &&item);
    void append(const MessageItems &items);
    void append(const QList<MessageItem> &items);
    // Room in the chunk list for `n` items; the chunks themselves are always full size.
    void reserve(qsizetype n) { _chunks.reserve((n + kChunkSize - 1) / kChunkSize); }
    void clear() { *this = MessageItems(); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _size}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    bool operator==(const MessageItems &other) const;
    bool operator!=(const MessageItems &other) const { return !(*this == other); }
    bool operator==(const QList<MessageItem> &other) const;

private:
    using Chunk = QList<MessageItem>;
    // The chunk the next item goes into, owned by this list alone and with room.
    Chunk &chunkWithRoom();

    QList<Chunk> _chunks;
    qsizetype _size = 0;
};

} // namespace lirune

#pragma once

#include "features/chat/providers/chat_item.h"

#include <QList>
#include <QSharedPointer>
#include <initializer_list>
#include <iterator>

namespace lirune {

// A sequence of chat rows, each held by a shared pointer: copies of a list
// and the lists made from it share their rows, and moving a row to another
// place moves pointers, not rows. Reads as a list of ChatItem.
class ChatRows {
public:
    using Row = QSharedPointer<const ChatItem>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ChatItem;
        using difference_type = qsizetype;
        using pointer = const ChatItem *;
        using reference = const ChatItem &;

        const_iterator() = default;
        explicit const_iterator(const Row *at) : _at(at) {}
        reference operator*() const { return **_at; }
        pointer operator->() const { return _at->get(); }
        reference operator[](difference_type n) const { return *_at[n]; }
        const_iterator &operator++() { ++_at; return *this; }
        const_iterator operator++(int) { return const_iterator(_at++); }
        const_iterator &operator--() { --_at; return *this; }
        const_iterator operator--(int) { return const_iterator(_at--); }
        const_iterator &operator+=(difference_type n) { _at += n; return *this; }
        const_iterator &operator-=(difference_type n) { _at -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a._at - b._at; }
        friend auto operator<=>(const const_iterator &, const const_iterator &) = default;
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        const Row *_at = nullptr;
    };
    using iterator = const_iterator;
    using value_type = ChatItem;
    using size_type = qsizetype;

    ChatRows() = default;
    ChatRows(const QList<ChatItem> &rows); // NOLINT: lists of rows read as rows
    ChatRows(std::initializer_list<ChatItem> rows);

    qsizetype size() const { return _rows.size(); }
    qsizetype count() const { return _rows.size(); }
    bool isEmpty() const { return _rows.isEmpty(); }
    bool empty() const { return _rows.isEmpty(); }
    const ChatItem &at(qsizetype i) const { return *_rows.at(i); }
    const ChatItem &operator[](qsizetype i) const { return *_rows.at(i); }
    const ChatItem &first() const { return *_rows.first(); }
    const ChatItem &constFirst() const { return *_rows.constFirst(); }
    const ChatItem &last() const { return *_rows.last(); }
    const ChatItem &constLast() const { return *_rows.constLast(); }
    const_iterator begin() const { return const_iterator(_rows.constData()); }
    const_iterator end() const { return const_iterator(_rows.constData() + _rows.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // Where the rows are held: lists that share it are the same list.
    const void *constData() const { return _rows.constData(); }

    // The pointer of row i, shared with every list that holds the row.
    const Row &rowAt(qsizetype i) const { return _rows.at(i); }
    // Where a row (this very pointer, not a row of the same id) stands, or -1.
    qsizetype indexOfRow(const ChatItem *row) const;

    void reserve(qsizetype n) { _rows.reserve(n); }
    void clear() { _rows.clear(); }
    void append(const ChatItem &row);
    void append(ChatItem &&row);
    void append(Row row);
    void append(const ChatRows &rows) { _rows.append(rows._rows); }
    ChatRows &operator+=(const ChatRows &rows) {
        append(rows);
        return *this;
    }
    friend ChatRows operator+(const ChatRows &a, const ChatRows &b);
    // Row i becomes `row`.
    void replace(qsizetype i, Row row) { _rows[i] = std::move(row); }
    // The row at `from` taken out and put back at `to`, the rows between
    // shifted by one place.
    void move(qsizetype from, qsizetype to);

    QList<ChatItem> toList() const;
    // Same rows, in the same order (rows compared as ChatItem does).
    bool operator==(const ChatRows &other) const;
    bool operator!=(const ChatRows &other) const { return !(*this == other); }

    static Row makeRow(ChatItem row);

private:
    QList<Row> _rows;
};

} // namespace lirune

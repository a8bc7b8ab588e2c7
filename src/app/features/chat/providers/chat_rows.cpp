/*
 * Keeps chat rows behind shared pointers to constant items, so joining and reordering lists
 * handles pointers only. Building from plain items makes a new shared row for each, and toList()
 * copies the items out again. A changed row is a new one put in the old one's place.
 */
#include "features/chat/providers/chat_rows.h"

#include <cstring>

namespace lirune {

ChatRows::ChatRows(const QList<ChatItem> &rows) {
    _rows.reserve(rows.size());
    for (const ChatItem &row : rows) _rows.append(makeRow(row));
}

ChatRows::ChatRows(std::initializer_list<ChatItem> rows) {
    _rows.reserve(qsizetype(rows.size()));
    for (const ChatItem &row : rows) _rows.append(makeRow(row));
}

ChatRows::Row ChatRows::makeRow(ChatItem row) { return QSharedPointer<const ChatItem>::create(std::move(row)); }

// Compares addresses, so an equal row held by another pointer is not found.
qsizetype ChatRows::indexOfRow(const ChatItem *row) const {
    const Row *rows = _rows.constData();
    for (qsizetype i = 0, n = _rows.size(); i < n; ++i)
        if (rows[i].get() == row) return i;
    return -1;
}

void ChatRows::append(const ChatItem &row) { _rows.append(makeRow(row)); }
void ChatRows::append(ChatItem &&row) { _rows.append(makeRow(std::move(row))); }
void ChatRows::append(Row row) { _rows.append(std::move(row)); }

ChatRows operator+(const ChatRows &a, const ChatRows &b) {
    ChatRows out;
    out._rows.reserve(a.size() + b.size());
    out._rows.append(a._rows);
    out._rows.append(b._rows);
    return out;
}

// Both positions must be valid; they are not checked. With A B C D, moving 3 to 0 saves D, shifts
// A to C right and gives D A B C; moving 0 to 2 gives B C A D.
void ChatRows::move(qsizetype from, qsizetype to) {
    if (from == to) return;
    // The pointers are relocatable: their bytes move, no count changes.
    static_assert(QTypeInfo<Row>::isRelocatable);
    // data() detaches the list first, so the byte moves below cannot reorder another list sharing
    // the same storage.
    Row *rows = _rows.data();
    alignas(Row) unsigned char moved[sizeof(Row)];
    std::memcpy(moved, static_cast<void *>(rows + from), sizeof(Row));
    if (from > to)
        std::memmove(static_cast<void *>(rows + to + 1), static_cast<void *>(rows + to), size_t(from - to) * sizeof(Row));
    else
        std::memmove(static_cast<void *>(rows + from), static_cast<void *>(rows + from + 1),
                     size_t(to - from) * sizeof(Row));
    std::memcpy(static_cast<void *>(rows + to), moved, sizeof(Row));
}

QList<ChatItem> ChatRows::toList() const {
    QList<ChatItem> out;
    out.reserve(_rows.size());
    for (const Row &row : _rows) out.append(*row);
    return out;
}

bool ChatRows::operator==(const ChatRows &other) const {
    if (_rows.size() != other._rows.size()) return false;
    // Rows held by the same pointer are equal without a look at their fields.
    for (qsizetype i = 0; i < _rows.size(); ++i)
        if (_rows[i] != other._rows[i] && *_rows[i] != *other._rows[i]) return false;
    return true;
}

} // namespace lirune

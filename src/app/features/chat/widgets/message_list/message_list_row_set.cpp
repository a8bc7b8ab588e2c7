#include "features/chat/widgets/message_list/message_list_row_set.h"

#include "core/async/scheduler.h"
#include "features/chat/widgets/composer/reply_preview.h"

namespace lirune {

namespace {

bool sameBubbleQuote(const BubbleQuote &a, const BubbleQuote &b) {
    return a.type == b.type && a.thumbnail == b.thumbnail && a.thumbnailIsOwnFile == b.thumbnailIsOwnFile &&
           a.fileName == b.fileName && a.content == b.content && a.senderName == b.senderName;
}

} // namespace

bool MessageListRow::looksLike(const MessageListRow &o) const {
    return *item == *o.item && kind == o.kind && flags == o.flags && divider == o.divider &&
           dividerText == o.dividerText && sameBubbleQuote(quote, o.quote);
}

MessageListRow MessageListRowSet::makeRow(int i) const {
    const MessageItems &items = *_items;
    const int n = int(items.size());
    MessageListRow r;
    const MessageItem &m = items[i];
    r.item = &m;
    r.kind = message_rows::rowKind(m);
    r.flags = message_rows::groupFlags(*_items, i);
    r.divider = i + 1 >= n || _dayOf[size_t(i)] != _dayOf[size_t(i + 1)];
    if (r.divider) r.dividerText = message_rows::formatDateDivider(_dayOf[size_t(i)], _today);
    if (m.replyTo) {
        const int q = _byId.value(m.replyTo->msgId, -1);
        if (q >= 0) {
            const MessageItem &quoted = items[q];
            r.quote.type = quoted.type;
            r.quote.thumbnail = ReplyPreview::thumbForMessage(quoted);
            r.quote.thumbnailIsOwnFile =
                quoted.isMine && r.quote.thumbnail && quoted.localPath && *r.quote.thumbnail == *quoted.localPath;
            r.quote.fileName = quoted.fileName;
            r.quote.content = quoted.content;
            r.quote.senderName = quoted.senderName;
        }
    }
    r.key = message_rows::rowKeyHash(m);
    r.idKey = message_rows::idKeyHash(m);
    return r;
}

void MessageListRowSet::noteUnresolvedQuote(int i) {
    const MessageItem &m = _items->at(i);
    if (m.replyTo && !_byId.contains(m.replyTo->msgId)) _unresolvedQuotes.insert(m.replyTo->msgId, i);
}

QSet<quint64> MessageListRowSet::reset(Source messages) {
    // The old rows still read the items they were made from while they are
    // compared with the new ones.
    MessageListRowSet next;
    next._days = std::move(_days);
    next._items = std::move(messages);
    const MessageItems &items = *next._items;
    const int n = int(items.size());
    next._byId.reserve(n);
    for (int i = 0; i < n; ++i) next._byId.insert(items.at(i).id, i);
    next._dayOf.resize(size_t(n));
    for (int i = 0; i < n; ++i) next._dayOf[size_t(i)] = next._days.dayOf(items.at(i).createdAt);
    next._today = next._days.dayOf(scheduler().now());
    next._rows.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        next._rows[size_t(i)] = next.makeRow(i);
        next.noteUnresolvedQuote(i);
    }
    next._byKey.reserve(n);
    for (int i = 0; i < n; ++i) next._byKey.insert(next._rows[size_t(i)].key, i);

    QSet<quint64> changed;
    for (const MessageListRow &r : next._rows) {
        const int old = indexOfKey(r.key);
        if (old >= 0 && !_rows[size_t(old)].looksLike(r)) changed.insert(r.key);
    }
    *this = std::move(next);
    return changed;
}

std::optional<QSet<quint64>> MessageListRowSet::appendOlder(Source messages, qsizetype count) {
    const int held = size();
    const MessageItems &items = *messages;
    const int n = int(items.size());
    if (count <= 0 || held == 0 || items.size() != held + count) return std::nullopt;
    // The held list grown in place: a chunk it shared with another list may
    // have been copied, and a reset() that follows a refusal below compares
    // with the items where they are now.
    const auto pointHeldRows = [&] {
        for (int i = 0; i < held; ++i) _rows[size_t(i)].item = &items[i];
    };
    if (messages == _items) pointHeldRows();
    // The seam is where a list that is not the held one plus older items
    // shows; only what the rows keep of their items is compared.
    if (message_rows::idKeyHash(items.at(held - 1)) != _rows[size_t(held - 1)].idKey) return std::nullopt;
    // Divider texts name days relative to today: after midnight every one is made again.
    if (_days.dayOf(scheduler().now()) != _today) return std::nullopt;

    _items = std::move(messages);
    pointHeldRows();
    _dayOf.resize(size_t(n));
    for (int i = held; i < n; ++i) {
        _byId.insert(items.at(i).id, i);
        _dayOf[size_t(i)] = _days.dayOf(items.at(i).createdAt);
    }
    _rows.resize(size_t(n));
    for (int i = held; i < n; ++i) {
        _rows[size_t(i)] = makeRow(i);
        noteUnresolvedQuote(i);
        _byKey.insert(_rows[size_t(i)].key, i);
    }

    QSet<quint64> changed;
    const auto remake = [&](int i) {
        MessageListRow r = makeRow(i);
        if (!_rows[size_t(i)].looksLike(r)) changed.insert(r.key);
        _rows[size_t(i)] = std::move(r);
    };
    // The previous oldest row now has an older neighbour.
    remake(held - 1);
    // Rows whose quoted message arrived now.
    for (int i = held; i < n; ++i) {
        const QString &id = items.at(i).id;
        if (!_unresolvedQuotes.contains(id)) continue;
        const QList<int> quoting = _unresolvedQuotes.values(id);
        _unresolvedQuotes.remove(id);
        for (int q : quoting) remake(q);
    }
    return changed;
}

} // namespace lirune

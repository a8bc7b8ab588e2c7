#pragma once

#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_items.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_list/message_list_rows.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace lirune {

// One message as the list shows it: the item and what its neighbours decide.
struct MessageListRow {
    const MessageItem *item = nullptr; // in the row set's list, at the row's index
    message_rows::RowKind kind = message_rows::RowKind::bubble;
    message_rows::GroupFlags flags;
    bool divider = false;
    QString dividerText;
    BubbleQuote quote;
    quint64 key = 0;   // of the row key ("c:" + client id, else "i:" + id)
    quint64 idKey = 0; // of "i:" + id

    // Drawn the same: the same item and the same neighbour decisions.
    bool looksLike(const MessageListRow &other) const;
};

// The rows of the message list made from the chat's messages (index 0 the
// newest). Made all at once for any change, or, for older messages added at
// the oldest end, only the new rows and the held rows their arrival changes:
// the previous oldest row (its divider and group) and rows quoting a message
// that arrived.
//
// The rows read the items where the list lies and keep no copy of them: the
// list may be one its owner changes in place (older items appended), handed
// in again after every change. The items the rows were made from must stay
// readable until then (the owner keeps a list it replaces alive that long).
class MessageListRowSet {
public:
    using Source = std::shared_ptr<const MessageItems>;

    // Makes every row again; returns the keys of rows held before that now
    // look different.
    QSet<quint64> reset(Source messages);
    // `messages` is the list held now with `count` older messages added at
    // its oldest end (the same list changed in place, or another one);
    // returns the keys of held rows that now look different. Nothing (and
    // nothing changed) when that does not hold or the day changed since the
    // rows were made; reset() then.
    std::optional<QSet<quint64>> appendOlder(Source messages, qsizetype count);
    // The same for a list of the caller's: the rows share its items.
    QSet<quint64> reset(const QList<MessageItem> &messages) {
        return reset(std::make_shared<const MessageItems>(MessageItems::fromList(messages)));
    }
    std::optional<QSet<quint64>> appendOlder(const QList<MessageItem> &messages, qsizetype count) {
        return appendOlder(std::make_shared<const MessageItems>(MessageItems::fromList(messages)), count);
    }

    int size() const { return int(_rows.size()); }
    const MessageListRow &row(int i) const { return _rows[size_t(i)]; }
    const MessageListRow *rowAt(int i) const { return i >= 0 && i < size() ? &_rows[size_t(i)] : nullptr; }
    int indexOfId(const QString &id) const { return _byId.value(id, -1); }
    int indexOfKey(quint64 key) const { return _byKey.value(key, -1); }
    bool containsId(const QString &id) const { return _byId.contains(id); }
    const MessageItems &items() const { return *_items; }

private:
    MessageListRow makeRow(int i) const;
    void noteUnresolvedQuote(int i);

    Source _items = std::make_shared<const MessageItems>();
    std::vector<MessageListRow> _rows;
    std::vector<QDate> _dayOf; // the local day of each row's message
    QHash<QString, int> _byId;
    QHash<quint64, int> _byKey;
    // Quoted message id → rows quoting it while it is not in the list.
    QMultiHash<QString, int> _unresolvedQuotes;
    message_rows::LocalDays _days;
    QDate _today;
};

} // namespace lirune

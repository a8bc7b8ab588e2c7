#include "features/search/utils/local_search.h"

#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "core/utils/pinyin.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_record_mapping.h"

#include <QDateTime>
#include <QHash>

namespace lirune {
namespace {

int localSearchChatTypeNumber(ChatItemType type) {
    switch (type) {
    case ChatItemType::group: return 2;
    case ChatItemType::channel: return 3;
    case ChatItemType::private_: break;
    }
    return 1;
}

bool localSearchNameMatches(const QString &name, const QString &q) {
    return name.toLower().contains(q) || pinyin::full(name).toLower().contains(q) ||
           pinyin::initials(name).toLower().contains(q);
}

} // namespace

bool LocalSearch::chatMatches(const ChatItem &chat, const QString &query) {
    return localSearchNameMatches(chat.name, query.toLower());
}

bool LocalSearch::contactMatches(const ContactItem &c, const QString &query) {
    const QString q = query.toLower();
    return localSearchNameMatches(c.name, q) || c.username.value_or(QString()).toLower().contains(q) ||
           c.bio.value_or(QString()).toLower().contains(q);
}

QList<ChatItem> LocalSearch::matchChats(const QList<ChatItem> &chats, const QString &query, int limit) {
    QList<ChatItem> out;
    for (const ChatItem &c : chats) {
        if (out.size() >= limit) break;
        if (chatMatches(c, query)) out.append(c);
    }
    return out;
}

QList<ContactItem> LocalSearch::matchContacts(const QList<ContactItem> &contacts, const QString &query, int limit) {
    QList<ContactItem> out;
    for (const ContactItem &c : contacts) {
        if (out.size() >= limit) break;
        if (contactMatches(c, query)) out.append(c);
    }
    return out;
}

QCoro::Task<QList<MessageSearchHit>> LocalSearch::searchMessages(QString query, QList<ChatItem> chats) {
    // The query is a bound parameter of a containment test: no character of it is a wildcard.
    Query<MessageModel> q;
    // Live text messages only: a recalled message is gone, and the content of
    // a picture, album or wallet message is data, not words the user wrote.
    q.filter(MessageModelQueryFilter::contentContains(query))
        .filter(MessageModelQueryFilter::typeEqualTo(MsgType::text))
        .filter(MessageModelQueryFilter::isDeletedEqualTo(false))
        .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
        .limit(kMaxMessages);
    auto future = localDatabase().messageModels().findAll(q);
    DbResult<QList<MessageModel>> found = co_await future;
    QList<MessageSearchHit> hits;
    if (!found.ok()) co_return hits;
    QHash<QString, const ChatItem *> byId;
    for (const ChatItem &c : chats) byId.insert(c.id, &c);
    for (const MessageModel &m : found.value()) {
        // The user's own wallet messages can be stored as text holding their JSON.
        if (messageModelToItem(m).type != MessageItemType::text) continue;
        MessageSearchHit h;
        h.chatId = m.chatId;
        if (const ChatItem *chat = byId.value(m.chatId)) {
            h.chatName = chat->name;
            h.chatAvatar = chat->avatar.value_or(QString());
            h.chatType = localSearchChatTypeNumber(chat->type);
        }
        h.messageId = m.id;
        h.text = m.content;
        h.senderId = m.senderId;
        h.senderName = m.senderName;
        h.createdAt = m.createdAt.toIsoUtc();
        hits.append(std::move(h));
    }
    co_return hits;
}

QString LocalSearch::timeLabel(const QString &iso, Timestamp now) {
    if (iso.isEmpty()) return {};
    const std::optional<Timestamp> t = Timestamp::parseIso8601(iso);
    if (!t) return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t->millis()).toLocalTime();
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(now.millis()).toLocalTime();
    if (local.date() == today.date()) return local.toString(QStringLiteral("HH:mm"));
    return QStringLiteral("%1/%2").arg(local.date().month()).arg(local.date().day());
}

std::optional<std::pair<int, int>> LocalSearch::firstMatch(const QString &text, const QString &query) {
    if (query.isEmpty()) return std::nullopt;
    const qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    return std::make_pair(int(at), int(query.size()));
}

} // namespace lirune

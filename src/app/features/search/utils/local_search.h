#pragma once

#include "core/json/timestamp.h"
#include "features/chat/providers/chat_item.h"
#include "shared/providers/contact_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// One stored message that holds the query, with what the chat list knows of
// its chat (empty name and avatar, private type, for a chat not in the list).
struct MessageSearchHit {
    QString chatId;
    QString chatName;
    QString chatAvatar;
    int chatType = 1; // wire number: 1 private, 2 group, 3 channel
    QString messageId;
    QString text;
    QString senderId;
    QString senderName;
    QString createdAt; // ISO-8601
    bool operator==(const MessageSearchHit &) const = default;
};

class LocalSearch {
public:
    static constexpr int kMaxChats = 5;
    static constexpr int kMaxContacts = 5;
    static constexpr int kMaxMessages = 50;

    // A chat matches by its name, the full pinyin of its name or its initials;
    // a contact also by its user name and bio. Letter case is ignored.
    static bool chatMatches(const ChatItem &chat, const QString &query);
    static bool contactMatches(const ContactItem &contact, const QString &query);
    // The first matches in list order, at most `limit`.
    static QList<ChatItem> matchChats(const QList<ChatItem> &chats, const QString &query, int limit = kMaxChats);
    static QList<ContactItem> matchContacts(const QList<ContactItem> &contacts, const QString &query,
                                            int limit = kMaxContacts);

    // The newest stored messages whose content contains the query (any letter
    // case, every character literal), at most 50, as hits over the chat list.
    // A database failure gives no hits.
    static QCoro::Task<QList<MessageSearchHit>> searchMessages(QString query, QList<ChatItem> chats);

    // The time label of a hit: "HH:mm" on the current day, else "M/d"; empty
    // when the time is missing or does not parse.
    static QString timeLabel(const QString &iso, Timestamp now);
    // Where the first case-insensitive occurrence of the query lies in the
    // text (start, length), or none.
    static std::optional<std::pair<int, int>> firstMatch(const QString &text, const QString &query);
};

} // namespace lirune

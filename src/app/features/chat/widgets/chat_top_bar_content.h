#pragma once

#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_type.h"
#include "shared/widgets/avatar_painter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace lirune {

struct ChatItem;

// What the conversation screen's top bar shows, from the page's own fields,
// the chat details, the chat's row in the chat list, the official accounts,
// the typing members and the unread messages of the other chats.
struct ChatTopBarContent {
    enum class DetailState { loading, chat, none, failed };
    struct Inputs {
        QString chatId;
        QString pageName;
        std::optional<QString> pageAvatar;
        ChatType type = ChatType::private_;
        DetailState detailState = DetailState::loading;
        std::optional<Chat> chat;        // when detailState is chat
        std::optional<QString> rowName;  // the chat list row of this chat, when there is one
        std::optional<QString> rowAvatar;
        std::optional<QString> rowTargetId;
        std::optional<QString> rowTargetUuid;
        std::optional<QString> rowNicknameColor;
        QSet<QString> officialUsers;
        QSet<QString> officialChats;
        int typingCount = 0;
        int unreadElsewhere = 0;
    };
    // One run of the subtitle; accent runs take the accent colour, the others grey.
    struct Run {
        QString text;
        bool accent = false;
        bool operator==(const Run &) const = default;
    };

    QString title;
    QString titleStyle;    // the name style of the chat (coloured name), may be empty
    bool styledTitle = false; // ColoredNameWidget (details loaded) or plain text
    QString emojiStatus;
    bool official = false;
    AvatarSpec avatar;
    QList<Run> subtitle;
    QString badge;         // "", "1".."99", "99+"

    static ChatTopBarContent from(const Inputs &in);
    // The back button's badge for a number of unread messages in other chats.
    static QString badgeText(int unread);
    QString subtitleText() const;
};

} // namespace lirune

#include "features/chat/widgets/chat_top_bar_content.h"

namespace lirune {

namespace {
QString firstNonEmpty(std::initializer_list<std::optional<QString>> values) {
    for (const auto &v : values)
        if (v && !v->isEmpty()) return *v;
    return {};
}
} // namespace

QString ChatTopBarContent::badgeText(int unread) {
    if (unread <= 0) return {};
    if (unread > 99) return QStringLiteral("99+");
    return QString::number(unread);
}

QString ChatTopBarContent::subtitleText() const {
    QString s;
    for (const Run &r : subtitle) s += r.text;
    return s;
}

ChatTopBarContent ChatTopBarContent::from(const Inputs &in) {
    ChatTopBarContent c;
    const bool holding = in.detailState == DetailState::chat && in.chat;
    const bool privateChat = in.type == ChatType::private_;
    const std::optional<Chat> &chat = holding ? in.chat : std::nullopt;

    // Title.
    if (holding) {
        c.styledTitle = true;
        c.title = firstNonEmpty({chat->name, in.pageName});
        c.titleStyle = chat->nicknameColor.value_or(QString());
        c.emojiStatus = chat->emojiAvatar.value_or(QString());
    } else {
        c.title = in.pageName;
    }

    // Official badge.
    switch (in.detailState) {
    case DetailState::chat:
        c.official = privateChat ? (chat && chat->targetUserId && in.officialUsers.contains(*chat->targetUserId))
                                 : in.officialChats.contains(in.chatId);
        break;
    case DetailState::none: c.official = false; break;
    case DetailState::loading:
    case DetailState::failed: c.official = !privateChat && in.officialChats.contains(in.chatId); break;
    }

    // Avatar: the details, then the chat list row, then the page's own fields.
    c.avatar.size = 34;
    c.avatar.name = firstNonEmpty({chat ? chat->name : std::nullopt, in.rowName, in.pageName});
    c.avatar.imageUrl = firstNonEmpty({chat ? chat->avatar : std::nullopt, in.rowAvatar, in.pageAvatar});
    if (privateChat)
        c.avatar.colorId = firstNonEmpty({chat ? chat->targetUserId : std::nullopt, in.rowTargetId, in.chatId});
    else
        c.avatar.colorId = in.chatId;
    c.avatar.nicknameColor = firstNonEmpty({chat ? chat->nicknameColor : std::nullopt, in.rowNicknameColor});

    // Subtitle: typing members first.
    if (in.typingCount >= 1) {
        c.subtitle = {{privateChat ? QStringLiteral("正在输入...")
                                   : QString::number(in.typingCount) + QStringLiteral(" 人正在输入..."),
                       true}};
    } else {
        switch (in.detailState) {
        case DetailState::loading:
            c.subtitle = {{privateChat ? QStringLiteral("...") : QStringLiteral("加载中..."), false}};
            break;
        case DetailState::failed: break;
        case DetailState::none:
            if (privateChat) c.subtitle = {{QStringLiteral("离线"), false}};
            break;
        case DetailState::chat:
            if (!chat) break;
            if (privateChat) {
                if (chat->onlineCount >= 1) c.subtitle = {{QStringLiteral("在线"), true}};
                else c.subtitle = {{QStringLiteral("离线"), false}};
            } else if (in.type == ChatType::group) {
                c.subtitle = {{QString::number(chat->memberCount) + QStringLiteral(" 位成员"), false}};
                if (chat->onlineCount > 0) {
                    c.subtitle.append({QStringLiteral("，"), false});
                    c.subtitle.append({QString::number(chat->onlineCount) + QStringLiteral(" 位在线"), true});
                }
            } else if (chat->memberCount < 10000) {
                c.subtitle = {{QString::number(chat->memberCount) + QStringLiteral(" 订阅者"), false}};
            } else {
                c.subtitle = {{QString::number(double(chat->memberCount) / 10000.0, 'f', 1) + QStringLiteral("万订阅者"),
                               false}};
            }
            break;
        }
    }
    c.badge = badgeText(in.unreadElsewhere);
    return c;
}

} // namespace lirune

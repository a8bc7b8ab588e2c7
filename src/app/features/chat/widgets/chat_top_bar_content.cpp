/*
 * Turns the page's inputs into the finished title, flags, avatar spec, subtitle runs and badge
 * text of the top bar, without keeping state between calls. The builder first settles whether
 * loaded chat details may be used, and the title, avatar and subtitle steps all rest on that one
 * decision. Without details, the avatar falls back to the chat list row and then to the page's
 * fields, while the title goes straight to the page's name.
 */
#include "features/chat/widgets/chat_top_bar_content.h"

#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/avatar_color_id.h"

namespace lirune {

namespace {
// An absent value and an empty one are both skipped, so a blank name in the details cannot hide a
// usable fallback. Gives an empty string when nothing qualifies.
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
    // The two branches differ in type, so this makes a temporary copy of the details that the
    // reference keeps alive until the function ends. Details passed along with another state are
    // ignored.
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
        // A private chat is official through its other user, whose id comes from the details, so
        // the flag stays false while they load. Other chats are matched by their own id and can
        // show the badge at once.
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
    c.avatar.colorId = AvatarColorId::ofChat(privateChat, in.chatId, in.rowTargetUuid,
                                             firstNonEmpty({chat ? chat->targetUserId : std::nullopt, in.rowTargetId}));
    c.avatar.nicknameColor = firstNonEmpty({chat ? chat->nicknameColor : std::nullopt, in.rowNicknameColor});

    // Subtitle: typing members first.
    if (in.typingCount >= 1) {
        // Typing wins over the detail state, so it shows even while the details load or after they
        // failed.
        c.subtitle = {{privateChat ? chat_texts::text(u"typing") : chat_texts::count(u"chat_people_typing", in.typingCount),
                       true}};
    } else {
        switch (in.detailState) {
        case DetailState::loading:
            c.subtitle = {{privateChat ? QStringLiteral("...") : chat_texts::text(u"loading"), false}};
            break;
        case DetailState::failed: break;
        case DetailState::none:
            if (privateChat) c.subtitle = {{chat_texts::text(u"offline"), false}};
            break;
        case DetailState::chat:
            if (!chat) break;
            if (privateChat) {
                if (chat->onlineCount >= 1) c.subtitle = {{chat_texts::text(u"online"), true}};
                else c.subtitle = {{chat_texts::text(u"offline"), false}};
            } else if (in.type == ChatType::group) {
                c.subtitle = {{chat_texts::count(u"chat_members_count", chat->memberCount), false}};
                if (chat->onlineCount > 0) {
                    // Three runs let only the online part take the accent: 5 members with 2 online
                    // give the member count, the separator and the accented online count.
                    c.subtitle.append({chat_texts::text(u"chat_list_separator"), false});
                    c.subtitle.append({chat_texts::count(u"chat_online_count", chat->onlineCount), true});
                }
            } else if (chat->memberCount < 10000 || chat_texts::english()) {
                c.subtitle = {{chat_texts::count(u"chat_subscribers_count", chat->memberCount), false}};
            } else {
                // Counts from 10000 up are given in units of ten thousand with one decimal, so
                // 12345 becomes "1.2".
                c.subtitle = {{chat_texts::text(u"chat_subscribers_ten_thousands")
                                   .arg(QString::number(double(chat->memberCount) / 10000.0, 'f', 1)),
                               false}};
            }
            break;
        }
    }
    c.badge = badgeText(in.unreadElsewhere);
    return c;
}

} // namespace lirune

#pragma once

#include "features/chat/providers/message_content_type.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

class QImage;
class QPainter;

namespace lirune {

struct ChatItem;

// One row of the chat list, painted (no widget per row): the avatar with its
// unread badge, the name line with the chat's marks, the last message's
// preview and its time. The rules that decide what a row shows are static
// so that the list, the tests and the screenshots share them.
class ChatListItem {
public:
    static constexpr int kHeight = 76;
    static constexpr int kAvatar = 54;
    static constexpr double kAvatarRadius = 11;
    static constexpr int kLeft = 14;          // avatar's left edge
    static constexpr int kDividerInset = 82;  // the hairline starts under the text
    static constexpr int kBadgeOutside = 5;   // the badge stands out of the avatar's corner
    static constexpr QRgb kErrorRed = 0xFFE53935;
    static constexpr QRgb kIconGrey = 0xFF8A8A8A;

    enum class Badge { none, dot, count };
    // No badge at 0 or less; a muted chat shows a plain dot, others the count.
    static Badge badgeOf(qint64 unreadCount, bool isMuted);
    // The count in the pill: "99+" above 99.
    static QString badgeText(qint64 unreadCount);

    // The preview line of a row.
    struct Preview {
        std::optional<MessageContentType> icon; // the kind's icon, none for text
        QString sender;                         // "您: ", "对方: ", "Bob: " or empty
        QString text;                           // the message text or the kind's label
        bool textRed = false;                   // exactly "[红包]" or "[转账]"
        QString emptyText;                      // set only when there is no text at all
    };
    static Preview previewOf(const ChatItem &chat);
    // The text of a chat without messages, after its kind.
    static QString emptyTextOf(const ChatItem &chat);

    // How a row is painted beyond its chat.
    struct Look {
        bool official = false;
        bool selected = false;
        bool dark = false;
        bool hovered = false;
        double offset = 0; // mobile swipe: content shifted left by this many pixels
        QColor page;       // the page's background; invalid: background(dark)
    };
    static void paint(QPainter &p, const QRect &rect, const ChatItem &chat, const Look &look, const QImage &avatar);
    // The page background behind rows (also the badge's ring).
    static QColor background(bool dark);
};

} // namespace lirune

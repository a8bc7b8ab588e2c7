/*
 * Paints a normal row of the chat list and holds the rules for what it says. The static helpers
 * turn a chat into a badge kind, a badge text and a preview without touching a painter; paint then
 * lays out avatar, badge, time, name line and preview line from them. Widths are settled from the
 * outside in: the time first, then the marks, and the name and preview are elided to what is left.
 * What depends on the list, such as swipe offset, selection and page colour, arrives in the Look.
 */
#include "features/chat/widgets/chat_list/chat_list_item.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/avatar_color_id.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/official_badge.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace lirune {
namespace {

QColor chatListItemAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}

// The icon of a preview kind; false for kinds without one (text, red packet, transfer).
bool iconForKind(MessageContentType type, ChatListIcon *icon) {
    // The kinds without an icon are listed by name and there is no default, so a compiler that
    // checks enum switches can point out a kind added later. For them the output icon stays unset,
    // so callers must test the result before reading it.
    switch (type) {
    case MessageContentType::photo: *icon = ChatListIcon::picture; return true;
    case MessageContentType::video: *icon = ChatListIcon::video; return true;
    case MessageContentType::voice: *icon = ChatListIcon::mic; return true;
    case MessageContentType::file: *icon = ChatListIcon::document; return true;
    case MessageContentType::sticker: *icon = ChatListIcon::smile; return true;
    case MessageContentType::location: *icon = ChatListIcon::mapPin; return true;
    case MessageContentType::contact: *icon = ChatListIcon::contactCard; return true;
    case MessageContentType::call: *icon = ChatListIcon::phone; return true;
    case MessageContentType::redPacket:
    case MessageContentType::transfer:
    case MessageContentType::text: break;
    }
    return false;
}

} // namespace

// Muting changes the form of the badge, not whether there is one: 5 unread give a count normally
// and a bare dot when muted. Zero or a negative number gives none.
ChatListItem::Badge ChatListItem::badgeOf(qint64 unreadCount, bool isMuted) {
    if (unreadCount <= 0) return Badge::none;
    return isMuted ? Badge::dot : Badge::count;
}

QString ChatListItem::badgeText(qint64 unreadCount) {
    if (unreadCount <= 0) return {};
    // The cap keeps the pill narrow: 99 is shown as it is, 100 becomes "99+".
    return unreadCount > 99 ? QStringLiteral("99+") : QString::number(unreadCount);
}

QString ChatListItem::emptyTextOf(const ChatItem &chat) {
    switch (chat.type) {
    case ChatItemType::group: return chat_texts::text(u"chat_empty_group_row");
    case ChatItemType::channel: return chat_texts::text(u"chat_empty_channel_row");
    case ChatItemType::private_: break;
    }
    return chat_texts::text(u"chat_empty_private_row");
}

// Fills either emptyText or the sender and text parts, and paint picks its branch by whether
// emptyText is empty. The parts stay separate so that the text can be red while the sender stays
// grey.
ChatListItem::Preview ChatListItem::previewOf(const ChatItem &chat) {
    Preview out;
    QString label;
    if (chat.lastMessageType && *chat.lastMessageType != MessageContentType::text) {
        ChatListIcon icon;
        // The Preview keeps the message kind, not the icon itself; paint maps it again through
        // iconForKind.
        if (iconForKind(*chat.lastMessageType, &icon)) out.icon = chat.lastMessageType;
        label = messageContentPlaceholder(*chat.lastMessageType);
    }
    const QString last = chat.lastMessage.value_or(QString());
    // Both must be empty for the hint: a photo without a caption still has its placeholder as
    // label. The icon is dropped so that none stands before the hint.
    if (last.isEmpty() && label.isEmpty()) {
        out.icon.reset();
        out.emptyText = emptyTextOf(chat);
        return out;
    }
    // The message's own text wins over the placeholder of its kind.
    QString text = last.isEmpty() ? label : last;
    // One sender prefix goes: the sender's, else the chat name's.
    const QString sender = chat.lastMessageSender.value_or(QString());
    const QString separator = QStringLiteral(": ");
    // The else keeps this to one cut. With sender Bob in the chat Team, "Bob: Team: hi" becomes
    // "Team: hi", and the label added below makes it "Bob: Team: hi" again instead of doubling the
    // name.
    if (!sender.isEmpty() && text.startsWith(sender + separator)) text = text.mid(sender.size() + separator.size());
    else if (!chat.name.isEmpty() && text.startsWith(chat.name + separator))
        text = text.mid(chat.name.size() + separator.size());
    // If the message was nothing but the prefix, no text is left and no label is added.
    if (!text.isEmpty()) {
        if (chat.isSentByMe) out.sender = chat_texts::text(u"chat_sender_you");
        else if (chat.type == ChatItemType::private_) out.sender = chat_texts::text(u"chat_sender_peer");
        else if (!sender.isEmpty()) out.sender = sender + separator;
    }
    // Red by the stored placeholder, which is the same in every language.
    out.textRed = text == messageContentPlaceholder(MessageContentType::redPacket) ||
                  text == messageContentPlaceholder(MessageContentType::transfer);
    // This conversion comes after the red test, which has to compare the text as stored.
    out.text = shownPreviewText(text);
    return out;
}

QColor ChatListItem::background(bool dark) { return dark ? QColor(0x0D, 0x0D, 0x0D) : QColor(0xF7, 0xF7, 0xF7); }

void ChatListItem::paint(QPainter &p, const QRect &rect, const ChatItem &chat, const Look &look,
                         const QImage &avatarPicture) {
    const bool dark = look.dark;
    const QColor page = look.page.isValid() ? look.page : background(dark);
    const QColor grey = QColor::fromRgba(kIconGrey);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The clip is set before the shifted translate, so it stays on the row while the content
    // moves. An offset of 80 draws everything 80 px further left and leaves the last 80 px of the
    // row unpainted.
    p.setClipRect(rect);
    p.translate(rect.left() - look.offset, rect.top());
    const int w = rect.width();
    // The content covers the row; a swiped row shows what lies behind at its right.
    p.fillRect(QRect(0, 0, w, kHeight), page);
    // The tint is translucent and needs the page colour painted beneath it.
    if (look.selected) p.fillRect(QRect(0, 0, w, kHeight), chatListItemAlpha(theme::kAccent, dark ? 0.15 : 0.10));

    // Avatar and badge.
    const QRectF avatar(kLeft, (kHeight - kAvatar) / 2.0, kAvatar, kAvatar);
    AvatarSpec spec;
    spec.name = chat.name;
    spec.imageUrl = chat.avatar.value_or(QString());
    spec.colorId = AvatarColorId::ofChat(chat.type == ChatItemType::private_, chat.id, chat.targetUuid, chat.targetId);
    spec.nicknameColor = chat.nicknameColor.value_or(QString());
    spec.size = kAvatar;
    spec.borderRadius = kAvatarRadius;
    AvatarPainter::paint(p, avatar, spec, avatarPicture);
    const QColor rowBack = page;
    switch (badgeOf(chat.unreadCount, chat.isMuted)) {
    case Badge::dot: {
        const QRectF dot(avatar.right() + kBadgeOutside - 12, avatar.top() - kBadgeOutside, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(rowBack);
        // A disc 2 px larger in the page colour goes first and forms a ring that parts the dot
        // from the avatar.
        p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
        p.setBrush(QColor::fromRgba(kErrorRed));
        p.drawEllipse(dot);
        break;
    }
    case Badge::count: {
        const QString count = badgeText(chat.unreadCount);
        const QFont font = theme::appFont(11, QFont::DemiBold);
        // The minimum width equals the height of 18, so a single digit sits in a circle. A wider
        // text adds 5 px on either side: 22 px of text gives a pill of 32.
        const double pw = std::max(18.0, QFontMetricsF(font).horizontalAdvance(count) + 10.0);
        // The right edge is fixed at kBadgeOutside beyond the avatar, so a longer count grows to
        // the left, over the avatar.
        const QRectF pill(avatar.right() + kBadgeOutside - pw, avatar.top() - kBadgeOutside, pw, 18);
        p.setPen(QPen(rowBack, 1.5));
        p.setBrush(QColor::fromRgba(kErrorRed));
        p.drawRoundedRect(pill, 9, 9);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(pill, Qt::AlignCenter, count);
        break;
    }
    case Badge::none: break;
    }

    // Time at the right, vertically centred.
    const int right = w - 14;
    const QFont timeFont = theme::appFont(13);
    const QString time = chat.time();
    const int timeW = QFontMetrics(timeFont).horizontalAdvance(time);
    p.setFont(timeFont);
    p.setPen(grey);
    p.drawText(QRect(right - timeW, 0, timeW, kHeight), Qt::AlignRight | Qt::AlignVCenter, time);

    const int left = kDividerInset;
    // The 8 px gap goes away together with the time. In a 360 px row, right is 346; a 40 px time
    // gives 298, an empty one leaves the full 346.
    const int centreRight = right - (timeW > 0 ? timeW + 8 : 0);
    const int nameTop = 15, nameH = 23, previewTop = nameTop + nameH + 4, previewH = 20;

    // Name line: name, kind tag, emoji status, official badge, muted mark.
    int marksW = 0;
    const QFont tagFont = theme::appFont(10, QFont::Bold);
    QString tag;
    if (chat.type == ChatItemType::group) tag = chat_texts::text(u"chat_tag_group");
    else if (chat.type == ChatItemType::channel) tag = chat_texts::text(u"chat_tag_channel");
    const int tagW = tag.isEmpty() ? 0 : QFontMetrics(tagFont).horizontalAdvance(tag) + 8;
    if (tagW) marksW += 6 + tagW;
    const QString emoji = chat.emojiAvatar.value_or(QString());
    QFont emojiFont(QString::fromLatin1(theme::kEmojiFamily));
    // The product 15.3 is cut to 15, as the pixel size is a whole number.
    emojiFont.setPixelSize(int(18 * 0.85));
    const int emojiW = emoji.isEmpty() ? 0 : QFontMetrics(emojiFont).horizontalAdvance(emoji);
    if (emojiW) marksW += 4 + emojiW;
    if (look.official) marksW += 4 + 16;
    if (chat.isMuted) marksW += 4 + 16;
    const QFont nameFont = theme::appFont(16, QFont::DemiBold);
    const int nameRoom = std::max(0, centreRight - left - marksW);
    const QString name = QFontMetrics(nameFont).elidedText(chat.name, Qt::ElideRight, nameRoom);
    const int nameW = std::min(nameRoom, QFontMetrics(nameFont).horizontalAdvance(name));
    p.setFont(nameFont);
    p.setPen(ColoredNameWidget::colorFor(spec.nicknameColor, std::nullopt, dark));
    // The 2 px of slack keep the last glyph from being clipped; x below advances by nameW without
    // them.
    p.drawText(QRect(left, nameTop, nameW + 2, nameH), Qt::AlignLeft | Qt::AlignVCenter, name);
    int x = left + nameW;
    const double midY = nameTop + nameH / 2.0;
    if (tagW) {
        x += 6;
        const QRectF plate(x, midY - 8, tagW, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(chatListItemAlpha(theme::kAccent, dark ? 0.22 : 0.14));
        p.drawRoundedRect(plate, 4, 4);
        p.setPen(QColor::fromRgba(theme::kAccent));
        p.setFont(tagFont);
        p.drawText(plate, Qt::AlignCenter, tag);
        x += tagW;
    }
    if (emojiW) {
        x += 4;
        p.setFont(emojiFont);
        // Sets the pen anew, since the name or the tag has left its own colour in it.
        p.setPen(dark ? Qt::white : Qt::black);
        p.drawText(QRect(x, nameTop, emojiW + 2, nameH), Qt::AlignLeft | Qt::AlignVCenter, emoji);
        x += emojiW;
    }
    if (look.official) {
        x += 4;
        // The badge is an image, so it is told the device's pixel ratio; 1.0 stands in when the
        // painter has no device.
        OfficialBadgeImage::paint(p, QRectF(x, midY - 8, 16, 16), p.device() ? p.device()->devicePixelRatioF() : 1.0);
        x += 16;
    }
    if (chat.isMuted) {
        x += 4;
        ChatListIcons::paint(p, ChatListIcon::speakerOff, QRectF(x, midY - 8, 16, 16), chatListItemAlpha(kIconGrey, 0.6));
        x += 16;
    }

    // Preview line, with the pin mark after it.
    int previewRight = centreRight;
    if (chat.isPinned) {
        // The pin's 16 px and its 8 px gap come off the preview's room, which puts the pin's right
        // edge exactly at centreRight.
        previewRight -= 16 + 8;
        ChatListIcons::paint(p, ChatListIcon::pin, QRectF(previewRight + 8, previewTop + 2, 16, 16), grey);
    }
    const Preview preview = previewOf(chat);
    const QFont previewFont = theme::appFont(14);
    const QFontMetrics pm(previewFont);
    p.setFont(previewFont);
    int px = left;
    if (!preview.emptyText.isEmpty()) {
        p.setPen(chatListItemAlpha(kIconGrey, 0.55));
        p.drawText(QRect(px, previewTop, std::max(0, previewRight - px), previewH), Qt::AlignLeft | Qt::AlignVCenter,
                   pm.elidedText(preview.emptyText, Qt::ElideRight, std::max(0, previewRight - px)));
    } else {
        if (preview.icon) {
            ChatListIcon icon;
            if (iconForKind(*preview.icon, &icon))
                ChatListIcons::paint(p, icon, QRectF(px, previewTop + 2, 16, 16), grey);
            px += 16 + 4;
        }
        const int room = std::max(0, previewRight - px);
        const QString line = pm.elidedText(preview.sender + preview.text, Qt::ElideRight, room);
        p.setPen(grey);
        // The two-colour form needs the whole line to fit, because the elided string is cut as one
        // piece and no longer has a known border between sender and text. A line that is too long
        // is therefore drawn in grey throughout.
        if (preview.textRed && pm.horizontalAdvance(preview.sender + preview.text) <= room) {
            const int senderW = pm.horizontalAdvance(preview.sender);
            p.drawText(QRect(px, previewTop, senderW + 1, previewH), Qt::AlignLeft | Qt::AlignVCenter, preview.sender);
            p.setPen(QColor::fromRgba(kErrorRed));
            // The text starts at the measured sender width, not at the 1 px wider box above, so
            // the two parts join as one line.
            p.drawText(QRect(px + senderW, previewTop, room - senderW, previewH), Qt::AlignLeft | Qt::AlignVCenter,
                       preview.text);
        } else {
            p.drawText(QRect(px, previewTop, room, previewH), Qt::AlignLeft | Qt::AlignVCenter, line);
        }
    }

    // Hairline under the text.
    p.setPen(QPen(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 24), 0.5));
    // A 0.5 px pen centred 0.25 px above the bottom covers the row's last half pixel and stays
    // inside the clip.
    p.drawLine(QPointF(kDividerInset, kHeight - 0.25), QPointF(w, kHeight - 0.25));
    // Gives the caller its painter back without this row's clip and shift.
    p.restore();
}

} // namespace lirune

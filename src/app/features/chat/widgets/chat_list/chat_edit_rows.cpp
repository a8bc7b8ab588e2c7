/*
 * Supplies and paints the list rows shown while chats are being selected. The owner hands in the
 * chats, the chosen ids and the user's nickname; paintRow then works out the check mark, time and
 * preview from that state each time it runs. New rows reset the view, since their number and keys
 * may differ, while a new choice merely repaints the viewport because the row heights are fixed.
 */
#include "features/chat/widgets/chat_list/chat_edit_rows.h"

#include "core/async/scheduler.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/avatar_color_id.h"

#include <QPainter>
#include <QPainterPath>

namespace lirune {

// The callback repaints the viewport so that a picture arriving after a row was painted can
// appear. It holds the raw view pointer, so the view has to outlive the callback's use.
ChatEditRows::ChatEditRows(ui::VirtualListView *view)
    : _view(view), _pictures([view] { view->viewport()->update(); }) {}

void ChatEditRows::setRows(const QList<ChatItem> &rows) {
    _rows = rows;
    _view->reset();
}

void ChatEditRows::setChosen(const QStringList &ids) {
    _chosen = ids;
    _view->viewport()->update();
}

// Ages are whole elapsed units, not calendar days: a message sent 23 hours ago shows its clock
// time even if that was yesterday, and one sent 50 hours ago counts as 2 days.
QString ChatEditRows::formatTime(const std::optional<Timestamp> &time, Timestamp now) {
    if (!time) return {};
    const qint64 elapsedMs = now.millis() - time->millis();
    const qint64 minutes = elapsedMs / 60000;
    const qint64 hours = elapsedMs / 3600000;
    const qint64 days = elapsedMs / 86400000;
    const QDateTime local = time->toLocal();
    // A time later than now gives zero or a negative number of minutes and ends up here too.
    if (minutes < 1) return chat_texts::text(u"just_now");
    if (hours < 1) return chat_texts::count(u"chat_minutes_ago", minutes);
    if (days < 1) return local.toString(QStringLiteral("HH:mm"));
    if (days < 7) return chat_texts::count(u"chat_days_ago", days);
    return QStringLiteral("%1/%2").arg(local.date().month()).arg(local.date().day());
}

QString ChatEditRows::previewText(const ChatItem &chat, const QString &myNickname) {
    QString text = chat.lastMessage.value_or(QString()).trimmed();
    if (text.isEmpty()) return {};
    const QString separator = QStringLiteral(": ");
    // The first prefix that matches is cut and the loop stops, so a message that itself goes on
    // with "name: " keeps that part. With sender Bob, "Bob: Bob: hi" becomes "Bob: hi".
    for (const QString &prefix : {chat.lastMessageSender.value_or(QString()), chat.name, myNickname}) {
        if (prefix.isEmpty() || !text.startsWith(prefix + separator)) continue;
        text = text.mid(prefix.size() + separator.size()).trimmed();
        break;
    }
    // The private-chat label is joined without the separator, unlike the label of other chats
    // below, so its text has to bring its own punctuation.
    if (chat.type == ChatItemType::private_)
        return chat_texts::text(chat.isSentByMe ? u"chat_sender_you" : u"chat_sender_peer") + shownPreviewText(text);
    const QString label = chat.isSentByMe ? chat_texts::text(u"chat_you") : chat.lastMessageSender.value_or(QString());
    text = shownPreviewText(text);
    return label.isEmpty() ? text : label + separator + text;
}

void ChatEditRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const ChatItem &chat = _rows[row];
    const bool dark = theme::AppTheme::isDark();
    const bool chosen = _chosen.contains(chat.id);
    const QColor grey = QColor::fromRgba(theme::kGrey);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The clip is set in list coordinates, so it must come before the translate; from there on,
    // positions count from the row's own corner.
    p.setClipRect(rect);
    p.fillRect(rect, ChatListItem::background(dark));
    p.translate(rect.topLeft());

    // Check circle.
    const QRectF circle(16, kHeight / 2.0 - 11, 22, 22);
    if (chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(theme::kAccent));
        p.drawEllipse(circle);
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(circle.left() + 6, circle.center().y());
        tick.lineTo(circle.left() + 9.5, circle.center().y() + 3.5);
        tick.lineTo(circle.right() - 5.5, circle.center().y() - 4);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(grey, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }

    AvatarSpec spec;
    spec.name = chat.name;
    spec.imageUrl = chat.avatar.value_or(QString());
    spec.colorId = AvatarColorId::ofChat(chat.type == ChatItemType::private_, chat.id, chat.targetUuid, chat.targetId);
    spec.nicknameColor = chat.nicknameColor.value_or(QString());
    spec.size = kAvatar;
    const QRectF avatar(52, (kHeight - kAvatar) / 2.0, kAvatar, kAvatar);
    // Without an image URL no picture is requested, and the painter gets a null image along with
    // the name and colour in the spec.
    AvatarPainter::paint(p, avatar, spec, spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));

    const int left = int(avatar.right()) + 12;
    const int right = rect.width() - 14;
    const QString time = formatTime(chat.lastMessageTime, scheduler().now());
    const QFont timeFont = theme::appFont(12);
    const int timeW = QFontMetrics(timeFont).horizontalAdvance(time);
    p.setFont(timeFont);
    p.setPen(grey);
    p.drawText(QRect(right - timeW, 14, timeW, 22), Qt::AlignRight | Qt::AlignVCenter, time);

    const QFont nameFont = theme::appFont(16, QFont::DemiBold);
    const QString emoji = chat.emojiAvatar.value_or(QString());
    QFont emojiFont(QString::fromLatin1(theme::kEmojiFamily));
    emojiFont.setPixelSize(17);
    const int emojiW = emoji.isEmpty() ? 0 : QFontMetrics(emojiFont).horizontalAdvance(emoji) + 4;
    // The name gets what the time, an 8 px gap and the emoji leave. In a 360 px row, left is 116
    // and right is 346; with a 40 px time and no emoji, 182 px remain. The lower bound keeps a
    // narrow row from giving a negative width.
    const int nameRoom = std::max(0, right - timeW - 8 - left - emojiW);
    const QString name = QFontMetrics(nameFont).elidedText(chat.name, Qt::ElideRight, nameRoom);
    p.setFont(nameFont);
    p.setPen(ColoredNameWidget::colorFor(spec.nicknameColor, std::nullopt, dark));
    p.drawText(QRect(left, 14, nameRoom, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (emojiW) {
        p.setFont(emojiFont);
        // Measured from the elided name, so the emoji follows the visible text and not the full
        // name. The 4 px gap is already part of emojiW.
        p.drawText(QRect(left + QFontMetrics(nameFont).horizontalAdvance(name) + 4, 14, emojiW, 22),
                   Qt::AlignLeft | Qt::AlignVCenter, emoji);
    }

    const QString preview = previewText(chat, _myNickname);
    QFont previewFont = theme::appFont(14);
    // Italics set the hint for a chat without a message apart from a real preview.
    if (preview.isEmpty()) previewFont.setItalic(true);
    const QString line = preview.isEmpty() ? chat_texts::text(u"chat_first_message_hint") : preview;
    p.setFont(previewFont);
    p.setPen(grey);
    const int room = std::max(0, right - left);
    p.drawText(QRect(left, 40, room, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(previewFont).elidedText(line, Qt::ElideRight, room));
    p.restore();
}

} // namespace lirune
